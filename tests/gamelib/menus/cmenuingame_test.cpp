#include "cmenuingame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenuingamecontinue.h"
#include "cmenureplay.h"
#include "cnet.h"
#include "coffgame.h"
#include "coffgamepc.h"
#include "coreservices.h"
#include "creplaymanager.h"
#include "cserversim.h"
#include "databanktestfiles.h"
#include "frontendtest.h"
#include "lcmemorymanager.h"
#include "lghud.h"
#include "menutestscreen.h"
#include "netloopback.h"
#include "slevelinfo.h"
#include "smenustate.h"
#include "sorder.h"
#include "srequestbase.h"
#include "testmodeldevice.h"
#include "testtempdir.h"

// The in-game menus on a whole game library with the PC front end: the buttons each game
// situation offers, and the continue button's guard and effect.
namespace
{
double g_dNow = 0.0;
// Each read moves a millisecond on: a tick of the engines waits for the clock to move.
double TestClock(void*)
{
    g_dNow += 0.001;
    return g_dNow;
}

class cMenuIngameTest : public cFrontEndTest<cMenuTestDevice>
{
protected:
    void SetUp() override
    {
        cFrontEndTest::SetUp();
        Net().SetLocalPort(0); // a host here takes any free port: the default may be in use
        g_dNow = 10.0;
        Engines().SetClock(TestClock, nullptr);
        Engines().ReadClock();
    }
    void TearDown() override
    {
        Net().SetStatus(E_NET_STATUS_SOLO);
        Client().GetIngameMenu()->Close();
        Client().GetContinueMenu()->Close();
        cFrontEndTest::TearDown();
    }
    cClientSim& Client() const { return *m_pGameLib->GetLooper()->GetClientSim(); }
    sGameParams& Params() const { return Bank().GetLocalGameParams(); }
    // The pause menu built afresh: its buttons' values, hidden ones marked by a minus.
    std::vector<int32_t> Buttons()
    {
        cMenuIngame& rMenu = *Client().GetIngameMenu();
        rMenu.Close();
        rMenu.Open(nullptr);
        std::vector<int32_t> aValues;
        for (uint32_t u = 0; u < rMenu.GetButtonCount(); ++u)
        {
            const sMenuButton& r = rMenu.GetButton(u);
            aValues.push_back(r.m_bVisible != 0 ? r.m_iValue : -r.m_iValue);
        }
        return aValues;
    }
};
} // namespace

TEST_F(cMenuIngameTest, ThePauseMenuOffersWhatTheGameAllows)
{
    cReplayManager& rReplay = *m_pGameLib->GetLooper()->GetServerSim()->GetReplayManager();
    rReplay.SetReplayFile("save/user/demos/last_replay.dem"); // where a level's run is recorded
    struct sCase
    {
        const char* m_pName;
        E_NET_STATUS m_eNet;
        bool m_bReplayOption;
        int32_t m_eReplayMode;
        int32_t m_iBattle;
        uint32_t m_uBattleStep;
        std::vector<int32_t> m_aValues; // a minus: created hidden
    };
    const std::vector<sCase> aCases = {
        {"solo, replays off", E_NET_STATUS_SOLO, false, E_REPLAY_RECORD, 4, 0, {0, 1, 4}},
        {"solo, recording", E_NET_STATUS_SOLO, true, E_REPLAY_RECORD, 4, 0, {0, 1, 2, 4}},
        {"solo, replays on, not recording", E_NET_STATUS_SOLO, true, E_REPLAY_NONE, 4, 0, {0, 1, 4}},
        {"battle, fourth step", E_NET_STATUS_SOLO, true, E_REPLAY_RECORD, 2, 3, {0, 3, 4}},
        {"battle, last step", E_NET_STATUS_SOLO, true, E_REPLAY_RECORD, 2, 4, {0, 4}},
        {"network client: the host restarts", E_NET_STATUS_CLIENT_INTERNET, true, E_REPLAY_RECORD, 4, 0,
         {0, -1, 4}},
    };
    cNet tHost; // the game a client joins
    tHost.Init();
    ASSERT_TRUE(HostOnFreePort(tHost));
    for (const sCase& r : aCases)
    {
        if (r.m_eNet == E_NET_STATUS_CLIENT_INTERNET)
            ASSERT_TRUE(JoinOnLoopback(Net(), tHost, r.m_eNet));
        else
            Net().SetStatus(r.m_eNet);
        Engines().GetDataBank()->m_sOptions.m_bEnableReplay = r.m_bReplayOption;
        rReplay.SetMode(r.m_eReplayMode);
        Params().m_iBattleSeries = r.m_iBattle;
        Params().m_uDefiChallengeIndex = r.m_uBattleStep;
        ASSERT_EQ(rReplay.GetMode(), r.m_eReplayMode);
        ASSERT_EQ(Engines().GetNet()->GetStatus(), r.m_eNet) << r.m_pName;
        EXPECT_EQ(Buttons(), r.m_aValues) << r.m_pName;
        EXPECT_EQ(Client().GetIngameMenu()->GetHighlightedValue(), cMenuIngame::k_RESUME)
            << r.m_pName;
        if (r.m_eNet == E_NET_STATUS_CLIENT_INTERNET)
        {
            // A client leaves as if its host were lost: its session ends here.
            cMenuIngame& rMenu = *Client().GetIngameMenu();
            rMenu.HighlightButtonByValue(cMenuIngame::k_WAITING_ROOM);
            rMenu.OnMove(k_MOVE_VALIDATE, 0, nullptr);
            EXPECT_EQ(Net().GetStatus(), E_NET_STATUS_SOLO);
        }
        rReplay.SetMode(E_REPLAY_NONE);
        Net().SetStatus(E_NET_STATUS_SOLO);
    }
    tHost.Close();
}

TEST_F(cMenuIngameTest, ContinueWaitsALittleTakesOnlyLocalPlayersAndGoesOnThroughTheBattle)
{
    m_pGameLib->GetLooper()->SetupPlayers(1, 0);
    ASSERT_NE(Client().GetLocalPlayer(0), cClientSim::k_PLAYER_NONE);
    Params().m_iBattleSeries = 1;
    Params().m_uDefiChallengeIndex = 1;
    cMenuIngameContinue& rContinue = *Client().GetContinueMenu();
    rContinue.Open(nullptr);
    rContinue.OnShow(nullptr);
    EXPECT_EQ(rContinue.GetHighlightedValue(), cMenuIngameContinue::k_VALUE);

    g_dNow += 1.0; // within the delay
    Engines().ReadClock();
    rContinue.OnMove(k_MOVE_VALIDATE, 0, nullptr);
    EXPECT_EQ(Params().m_uDefiChallengeIndex, 1u) << "a held key does not skip the results";

    g_dNow += 1.0;
    Engines().ReadClock();
    rContinue.OnMove(k_MOVE_VALIDATE, 1, nullptr); // no second local player
    rContinue.OnMove(k_MOVE_BACK, 0, nullptr);
    EXPECT_EQ(Params().m_uDefiChallengeIndex, 1u);

    rContinue.OnMove(k_MOVE_VALIDATE, 0, nullptr);
    EXPECT_EQ(Params().m_uDefiChallengeIndex, 2u);
    EXPECT_EQ(Params().m_eChallenge, cEngines::GetDefiChallenge(1, 2));
    EXPECT_STREQ(Params().m_sLevelName.GetText(), GetChallengeName(cEngines::GetDefiChallenge(1, 2)));
    EXPECT_EQ(Params().m_sRaceParams.m_iRaceStyle,
              Engines().GetDataBank()->m_asLevelInfos[cEngines::GetDefiChallenge(1, 2)].m_iRaceStyle)
        << "the next level's rules";
    EXPECT_NE(Page(), 31) << "the front end shows a page for the next step";

    // Outside a battle the game goes back to the arcade grid.
    Params().m_iBattleSeries = 4;
    rContinue.OnShow(nullptr);
    g_dNow += 2.0;
    Engines().ReadClock();
    rContinue.OnMove(k_MOVE_VALIDATE, 0, nullptr);
    EXPECT_EQ(Params().m_uDefiChallengeIndex, 5u);
    EXPECT_EQ(Page(), 24);

    // A host goes back to its waiting room, where its players sit for the next race.
    Net().SetStatus(E_NET_STATUS_SERVER);
    rContinue.OnShow(nullptr);
    g_dNow += 2.0;
    Engines().ReadClock();
    rContinue.OnMove(k_MOVE_VALIDATE, 0, nullptr);
    EXPECT_EQ(Page(), 14);
    Net().SetStatus(E_NET_STATUS_SOLO);
}

// The continue button takes its player as a player number, not as a local index: the one local
// player, sitting in the fourth slot, continues with its number; number 0 is nobody local.
TEST_F(cMenuIngameTest, ContinueTakesTheLocalPlayerByItsPlayerNumber)
{
    sOrderLocalPlayer* pLocal = NewOrderOf<sOrderLocalPlayer>(0);
    pLocal->m_iWorkstation = -1;
    pLocal->m_iLocalIndex = 0;
    pLocal->m_iPlayer = 3;
    pLocal->m_uComputerDriver = 0;
    Client().ProcessOrder(pLocal);
    ASSERT_EQ(Client().GetLocalPlayer(0), 3);
    Params().m_iBattleSeries = 1;
    Params().m_uDefiChallengeIndex = 1;
    cMenuIngameContinue& rContinue = *Client().GetContinueMenu();
    rContinue.Open(nullptr);
    rContinue.OnShow(nullptr);
    g_dNow += 2.0;
    Engines().ReadClock();
    rContinue.OnMove(k_MOVE_VALIDATE, 0, nullptr);
    EXPECT_EQ(Params().m_uDefiChallengeIndex, 1u) << "player 0 is not local";
    rContinue.OnMove(k_MOVE_VALIDATE, 3, nullptr);
    EXPECT_EQ(Params().m_uDefiChallengeIndex, 2u) << "player 3 is, through local index 0";
}

// A solo Resume ticks the engines once: their clock reads the time after the pause.
// The pointer reaches the pause menu of a network game (which keeps running under it) as it
// reaches the solo one: a move highlights the button under it, a click acts. The buttons are
// laid out by hand in rows of 40 pixels from the top of a 1024 x 768 client area.
TEST_F(cMenuIngameTest, TheNetworkPauseMenuTakesThePointer)
{
    Net().SetStatus(E_NET_STATUS_SERVER);
    Client().ToggleNetworkPauseMenu();
    ASSERT_TRUE(Client().IsNetworkPauseMenuOpen());
    cMenuIngame& rMenu = *Client().GetIngameMenu();
    ASSERT_GE(rMenu.GetButtonCount(), 3u);
    for (uint32_t u = 0; u < rMenu.GetButtonCount(); ++u)
    {
        const sMenuButton& r = rMenu.GetButton(u);
        for (uint32_t uID : {r.m_uOff, r.m_uOn})
            if (lgHud* p = uID != 0 ? Engines().GetHUD(uID) : nullptr)
            {
                p->m_bUseScale = false;
                p->m_iScreenX = 100;
                p->m_iScreenY = 100 + 40 * static_cast<int32_t>(u);
                p->m_iWidth = 200;
                p->m_iHeight = 30;
            }
    }
    const auto Pointer = [this](uint32_t uRow, int32_t iButtons)
    {
        sRequestMouseEvent sPointer;
        sPointer.m_iX = 150;
        sPointer.m_iY = 768 - (115 + 40 * static_cast<int32_t>(uRow)); // from the bottom
        sPointer.m_iWidth = 1024;
        sPointer.m_iHeight = 768;
        sPointer.m_iButtons = iButtons;
        Client().ProcessLocalRequest(NewRequest(sPointer));
    };
    const uint32_t uLast = rMenu.GetButtonCount() - 1;
    Pointer(uLast, 0);
    EXPECT_EQ(rMenu.GetHighlightedValue(), cMenuIngame::k_WAITING_ROOM);
    EXPECT_TRUE(Client().IsNetworkPauseMenuOpen()) << "a move only highlights";
    Pointer(0, 1);
    EXPECT_FALSE(Client().IsNetworkPauseMenuOpen()) << "a click on Resume goes back to the game";
}

TEST_F(cMenuIngameTest, ASoloResumeTicksTheEnginesOnce)
{
    cMenuIngame& rMenu = *Client().GetIngameMenu();
    rMenu.Open(nullptr);
    const double dPaused = Engines().GetEngineTime();
    g_dNow += 30.0; // the player stayed in the pause menu
    rMenu.OnMove(k_MOVE_BACK, 0, nullptr);
    EXPECT_NEAR(Engines().GetEngineTime(), dPaused + 30.0, 0.01);
}

// Next Battle on the pause menu steps the battle on: the next challenge, whose level file is
// read and whose rules replace those of the level just played.
TEST_F(cMenuIngameTest, NextBattleTakesTheNextChallengeAndItsLevelsRules)
{
    m_pGameLib->GetLooper()->SetupPlayers(1, 0);
    Params().m_iBattleSeries = 2;
    Params().m_uDefiChallengeIndex = 1;
    const E_CHALLENGES eNext = cEngines::GetDefiChallenge(2, 2);
    sLevelInfo& rRecord = Engines().GetDataBank()->m_asLevelInfos[eNext];
    rRecord = sLevelInfo(); // not read yet
    sRaceParams& rRace = Params().m_sRaceParams;
    rRace.m_iRaceStyle = -1; // the rules of the level just played
    rRace.m_iRounds = -1;
    rRace.m_iDefaultCamera = -1;
    rRace.m_eCarType = E_CAR_TYPES(7);

    cMenuIngame& rMenu = *Client().GetIngameMenu();
    rMenu.Close();
    rMenu.Open(nullptr);
    rMenu.HighlightButtonByValue(cMenuIngame::k_NEXT_BATTLE);
    ASSERT_EQ(rMenu.GetHighlightedValue(), cMenuIngame::k_NEXT_BATTLE);
    rMenu.OnMove(k_MOVE_VALIDATE, 0, nullptr);

    EXPECT_EQ(Params().m_uDefiChallengeIndex, 2u);
    EXPECT_EQ(Params().m_eChallenge, eNext);
    EXPECT_STREQ(Params().m_sLevelName.GetText(), GetChallengeName(eNext));
    EXPECT_STREQ(rRecord.m_sName.GetText(), GetChallengeName(eNext)) << "the level file was read";
    ASSERT_NE(rRecord.m_iRaceStyle, E_RACESTYLE_MAX);
    EXPECT_EQ(rRace.m_iRaceStyle, rRecord.m_iRaceStyle);
    EXPECT_EQ(rRace.m_iRounds, rRecord.m_sRules.m_iRounds);
    EXPECT_EQ(rRace.m_iDefaultCamera, rRecord.m_sRules.m_iDefaultCamera);
    EXPECT_EQ(rRace.m_eCarType.Get(), rRecord.m_sRules.m_eCarType.Get());
}
