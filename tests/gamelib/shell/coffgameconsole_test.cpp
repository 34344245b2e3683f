#include "coffgameconsole.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cengines.h"
#include "cenginegraph.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cclientsim.h"
#include "sorder.h"
#include <cstring>
#include "cmenu.h"
#include "coffgame.h"
#include "coffgameeditor.h"
#include "coffgamepc.h"
#include "lcglobals.h"
#include "smenustate.h"
#include "coreservices.h"
#include "databanktestfiles.h"
#include "../menus/frontendtest.h"
#include "lckeys.h"
#include "lcmemorymanager.h"
#include "testmodeldevice.h"
#include "testtempdir.h"
#include "fmodtesting.h"
#include "testwav.h"

// The pad-driven front end on a whole game library: pages put into its slots, moved by the
// left sticks of the pads with their repeat, switched as they ask.
namespace
{
double g_dNow = 0.0;
double TestClock(void*)
{
    return g_dNow;
}

// A page that keeps what reached it.
class cRecordingPage : public cMenu
{
public:
    explicit cRecordingPage(std::vector<std::string>* pLog) : m_pLog(pLog) {}
    void Open(sMenuDatas*) override { m_pLog->push_back("open"); }
    void OnShow(sMenuDatas*) override { m_pLog->push_back("show"); }
    void Close() override
    {
        m_pLog->push_back("close");
        cMenu::Close();
    }
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override
    {
        m_pLog->push_back("move " + std::to_string(eMove) + " pad " + std::to_string(iPlayer));
        if (eMove == k_MOVE_VALIDATE)
            pState->m_iPage = 1; // the next page
    }

private:
    std::vector<std::string>* m_pLog;
};

class cOffgameConsoleTest : public cFrontEndTest<>
{
protected:
    int32_t Launcher() const override { return E_LAUNCHER_CONSOLE; }
    void SetUp() override
    {
        cFrontEndTest::SetUp();
        g_dNow = 5.0;
        Engines().SetClock(TestClock, nullptr);
        Engines().ReadClock();
        ASSERT_NE(Console(), nullptr);
        Console()->PutPage(0, LC_NEW(cRecordingPage)(&m_aLog));
        Console()->PutPage(1, LC_NEW(cRecordingPage)(&m_aLog));
        Offgame().ShowPage(0);
        m_aLog.clear();
    }
    cOffgameConsole* Console() const { return Offgame().GetConsole(); }
    // The left stick of pad iPad at (x, y), at time dTime.
    void Stick(double dTime, int32_t iPad, int32_t iX, int32_t iY)
    {
        g_dNow = dTime;
        Engines().ReadClock();
        sInputEvent sEvent;
        sEvent.m_eType = E_INPUTEVENT::E_INPUTEVENT_PAD_ANALOGLEFT;
        sEvent.m_eKey = E_KEYS::lkPAD_LEFTANALOGBUTTON;
        sEvent.m_eModifiers = 8 + iPad;
        sEvent.m_iValue = iX;
        sEvent.m_iY = iY;
        Offgame().OnAnalogStick(sEvent);
    }

    std::vector<std::string> m_aLog;
};
} // namespace

TEST_F(cOffgameConsoleTest, AHeldStickMovesAtOnceThenAfterAPauseThenSteadily)
{
    // Right held from 5.0 s: a move at once, at 5.3 s, then every 0.1 s; back in the dead band
    // it stops, and the next push moves at once again.
    Stick(5.00, 1, 40, 0);
    Stick(5.20, 1, 40, 0);  // still waiting for the repeat
    Stick(5.31, 1, 40, 0);
    Stick(5.35, 1, 40, 0);
    Stick(5.42, 1, 40, 0);
    Stick(5.50, 1, 25, 0);  // inside the dead band of 25
    Stick(5.55, 1, 0, -30); // down, at once
    Stick(5.60, 2, -26, 3); // another pad, left
    Stick(5.61, 1, 10, 10); // the key of a stick that is not the left one is not read
    const std::vector<std::string> aExpected = {"move 4 pad 1", "move 4 pad 1", "move 4 pad 1",
                                                "move 6 pad 1", "move 3 pad 2"};
    EXPECT_EQ(m_aLog, aExpected);
}

TEST_F(cOffgameConsoleTest, APageAskingForAnotherClosesAndTheOtherIsOpenedAndShown)
{
    Offgame().OnMenuOrder(k_MOVE_UP, 0); // stays: nothing opens or closes
    Offgame().OnMenuOrder(k_MOVE_VALIDATE, 3);
    const std::vector<std::string> aExpected = {"move 5 pad 0", "move 10 pad 3", "close", "open",
                                                "show"};
    EXPECT_EQ(m_aLog, aExpected);
    EXPECT_EQ(Console()->GetMenuState().m_iPage, 1);
}

// The switch changes front ends as the launcher changes: the console's pages go with it, the
// editor takes its picture's id, and nothing is reported on the way.
TEST_F(cOffgameConsoleTest, TheSwitchMovesBetweenTheConsoleTheEditorAndThePCFrontEnds)
{
    m_tCore.ClearReports();
    Offgame().SetKind(E_LAUNCHER_EDITOR);
    EXPECT_EQ(Offgame().GetConsole(), nullptr);
    ASSERT_NE(Offgame().GetEditor(), nullptr);
    const uint32_t uHUD = Offgame().GetEditor()->GetHUD();
    EXPECT_NE(uHUD, 0u);
    Offgame().Tick();
    Offgame().SetKind(E_LAUNCHER_PC);
    EXPECT_EQ(Offgame().GetEditor(), nullptr);
    ASSERT_NE(Offgame().GetPC(), nullptr);
    EXPECT_EQ(Offgame().GetPC()->GetMenuState().m_iPage, 1);
    Offgame().SetKind(E_LAUNCHER_CONSOLE);
    EXPECT_EQ(Offgame().GetPC(), nullptr);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// The host's level load takes the screen from the console front end.
TEST_F(cOffgameConsoleTest, ALevelLoadLeavesTheConsolePages)
{
    ASSERT_EQ(Console()->GetMenuState().m_iPage, 0);
    sOrderLevelLoad* pLoad = NewOrderOf<sOrderLevelLoad>(0);
    std::memset(pLoad->m_aLevelName, 0, sizeof(pLoad->m_aLevelName));
    m_pGameLib->GetLooper()->GetClientSim()->ProcessOrder(pLoad);
    EXPECT_EQ(Console()->GetMenuState().m_iPage, k_PAGE_NONE);
}

// The sounds cheat unloads the console's interface sounds and loads them again: sounds that
// could not load while sound was off play once it is on, and a playing one stops.
TEST_F(cOffgameConsoleTest, TheSoundsCheatLoadsTheInterfaceSoundsAgain)
{
    FSOUND_Testing_SetDeviceless(true);
    WriteTestFile("data2.bin", std::string("\xAA\xCC\xBB\xAA\0\0\0\0\x04\0\0\0", 12));
    const std::vector<uint8_t> aWav =
        MakeTestWav(22050, 1, 22050, [](int i, int) { return int16_t(i % 200 * 100 - 10000); });
    for (const char* p : {"Sounds/2d/offgame/validate.wav", "Sounds/2d/offgame/roll.wav",
                          "Sounds/2d/offgame/no_roll.wav", "Sounds/2d/offgame/change_line.wav"})
    {
        WriteTestFile(p, std::string(aWav.begin(), aWav.end()));
    }
    Engines().EnableSound(true);
    ASSERT_NE(Engines().GetSound(), nullptr) << m_tCore.DescribeReports();
    cMenu::PlaySound(1);
    EXPECT_EQ(FSOUND_Testing_CountPlaying("2d/offgame/validate.wav"), 0)
        << "loaded while sound was off";
    m_pGameLib->ApplyCheatCode(2);
    cMenu::PlaySound(1);
    EXPECT_EQ(FSOUND_Testing_CountPlaying("2d/offgame/validate.wav"), 1);
    m_pGameLib->ApplyCheatCode(2);
    EXPECT_EQ(FSOUND_Testing_CountPlaying("2d/offgame/validate.wav"), 0)
        << "the playing sound was unloaded";
    cMenu::PlaySound(1);
    EXPECT_EQ(FSOUND_Testing_CountPlaying("2d/offgame/validate.wav"), 1);
    Engines().EnableSound(false);
    FSOUND_Testing_SetDeviceless(false);
}
