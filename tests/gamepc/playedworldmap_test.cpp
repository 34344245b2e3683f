// The challenge screens played as a user plays them: the program runs in this process on the
// sample data under Xvfb with a new profile, the keys are SDL key events pushed into the
// program's event queue and the click goes through the X server (xdotool). From the main menu
// the walk opens the world map (Adventure) and goes back, opens the battle selection and goes
// back, opens the arcade and goes back, opens the world map again and clicks the day race, the
// one race a new profile has open: its level must load with the player's car. A screenshot of
// each of the three screens must match its reference, and Alt+F4 must end the program with 0.
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenu.h"
#include "coffgame.h"
#include "coffgamepc.h"
#include "lcglobals.h"
#include "referenceimage.h"
#include "sourcetree.h"
#include "testtempdir.h"
#include "win32_sdl.h"
#include "windows.h"

namespace
{
constexpr uint32_t k_MAX_FRAMES = 4000;    // frames the whole walk may take before it fails
constexpr uint32_t k_SETTLE_FRAMES = 10;   // frames a screen is shown before its shot
constexpr uint32_t k_REPEAT_FRAMES = 20;   // a key the program missed is pressed again
constexpr uint32_t k_SHOT_SCALE = 4;       // shots are compared in blocks of 4 x 4
// The window fills the display, so that the device's shot (its frame stretched over the screen)
// is the frame as drawn; the menus keep scale 1 and are centred 128 pixels in from both sides.
constexpr int32_t k_WIDTH = 1280;
constexpr int32_t k_HEIGHT = 1024;
constexpr int32_t k_CENTRING = 128;

// One step of the walk: the key it presses (again every k_REPEAT_FRAMES while not done), the
// shot it takes, or the click it makes, until its condition holds.
struct sStep
{
    const char* m_pName;
    int32_t m_iPage;       // the step is done when this page shows (and the value below)...
    int32_t m_iValue;      // ...with this button value highlighted; -2 any
    SDL_Scancode m_eKey;   // SDL_SCANCODE_UNKNOWN: none
    const char* m_pShot;   // the shot's name, or null
    bool m_bClickDayRace;  // click the day race's picture on the world map
};

// Main menu values: 0 Adventure, 1 Arcade, 2 Battle; world map challenge c has value c + 3.
const sStep k_aWALK[] = {
    {"the main menu", 1, -2, SDL_SCANCODE_UNKNOWN, nullptr, false},
    {"down to Adventure", 1, 0, SDL_SCANCODE_DOWN, nullptr, false},
    {"Return opens the world map", 2, -2, SDL_SCANCODE_RETURN, nullptr, false},
    {"the world map's Amateur page", 2, -2, SDL_SCANCODE_UNKNOWN, "worldmap_amateur", false},
    {"Escape goes back to the main menu", 1, -2, SDL_SCANCODE_ESCAPE, nullptr, false},
    {"down to Battle", 1, 2, SDL_SCANCODE_DOWN, nullptr, false},
    {"Return opens the battles", 23, -2, SDL_SCANCODE_RETURN, nullptr, false},
    {"down to the first battle", 23, 1, SDL_SCANCODE_DOWN, nullptr, false},
    {"the battle selection", 23, -2, SDL_SCANCODE_UNKNOWN, "battle", false},
    {"Escape goes back again", 1, -2, SDL_SCANCODE_ESCAPE, nullptr, false},
    {"up to Arcade", 1, 1, SDL_SCANCODE_UP, nullptr, false},
    {"Return opens the arcade", 24, -2, SDL_SCANCODE_RETURN, nullptr, false},
    {"down to the first tile", 24, 6, SDL_SCANCODE_DOWN, nullptr, false},
    {"the arcade grid", 24, -2, SDL_SCANCODE_UNKNOWN, "arcade", false},
    {"Escape leaves the arcade", 1, -2, SDL_SCANCODE_ESCAPE, nullptr, false},
    {"up to Adventure", 1, 0, SDL_SCANCODE_UP, nullptr, false},
    {"Return opens the world map again", 2, -2, SDL_SCANCODE_RETURN, nullptr, false},
    {"a click on the day race leaves the front end", -1, -2, SDL_SCANCODE_UNKNOWN, nullptr, true},
};
constexpr uint32_t k_STEPS = sizeof(k_aWALK) / sizeof(k_aWALK[0]);

struct sWalk
{
    uint32_t m_uStep = 0;
    uint32_t m_uStepFrame = 0; // first frame of the current step
    uint32_t m_uShotFrame = 0; // frame the shot was asked for, 0 none
    std::filesystem::path m_sUser;
    std::vector<std::string> m_aShots; // names of the shots written
    std::vector<std::string> m_aAsserts;
    std::vector<std::string> m_aErrors;
    std::string m_sLevel;    // the level the game loaded
    bool m_bCarMade = false; // the player's car exists in that level
    bool m_bAdventure = false;
    uint32_t m_uComputers = 0; // computer drivers the server took in
    bool m_bAltF4 = false;
    std::string m_sStuck;
};
sWalk* g_pWalk = nullptr;

int32_t RecordAssert(const lcErrorReport& rReport)
{
    if (g_pWalk != nullptr)
        g_pWalk->m_aAsserts.push_back(std::string(rReport.m_pFile != nullptr ? rReport.m_pFile : "") +
                                      ": " + rReport.m_aMessage);
    return 0;
}
int32_t RecordError(const lcErrorReport& rReport)
{
    if (g_pWalk != nullptr)
        g_pWalk->m_aErrors.push_back(std::string(rReport.m_pFile != nullptr ? rReport.m_pFile : "") +
                                     ": " + rReport.m_aMessage);
    return 0;
}

void OnPassStarted(void*)
{
    g_pGlobals->SetChannel(E_ERRORCHANNEL_ASSERT, RecordAssert, "ASSERT");
    g_pGlobals->SetChannel(E_ERRORCHANNEL_ERROR, RecordError, "ERROR");
}

std::string WindowId(cVelkorGamePC& rApp)
{
    SDL_SysWMinfo sInfo;
    SDL_VERSION(&sInfo.version);
    if (!SDL_GetWindowWMInfo(Win32GetSdlWindow(rApp.GetMainWindow()), &sInfo))
        return "";
    return std::to_string(sInfo.info.x11.window);
}

// The program reads keys only while its window has the focus: on the shared display it is given
// the focus as a window manager would.
void Focus(cVelkorGamePC& rApp)
{
    const std::string sWindow = WindowId(rApp);
    const std::string sCommand = "xdotool windowraise " + sWindow + " windowfocus --sync " +
                                 sWindow + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(sCommand.c_str()), 0) << sCommand;
}

// A key as the keyboard sends it to the window, through SDL's own queue.
void PushKey(cVelkorGamePC& rApp, SDL_Scancode eCode, bool bDown)
{
    SDL_Event tEvent = {};
    tEvent.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
    tEvent.key.windowID = SDL_GetWindowID(Win32GetSdlWindow(rApp.GetMainWindow()));
    tEvent.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    tEvent.key.keysym.scancode = eCode;
    tEvent.key.keysym.sym = SDL_GetKeyFromScancode(eCode);
    SDL_PushEvent(&tEvent);
}
void Press(cVelkorGamePC& rApp, SDL_Scancode eCode)
{
    PushKey(rApp, eCode, true);
}
// The menus act on the release.
void Tap(cVelkorGamePC& rApp, SDL_Scancode eCode)
{
    PushKey(rApp, eCode, true);
    PushKey(rApp, eCode, false);
}

// The day race's picture: its grid place in the sample championship, the middle of its 54 x 36
// picture, in the centred menu frame.
void ClickDayRace(cVelkorGamePC& rApp)
{
    const sChampionshipLayout& r =
        rApp.GetGameLib()->GetLooper()->GetClientSim()->GetChampionshipLayout(4);
    const int32_t iX = k_CENTRING + 80 + 18 * r.m_iColumn + 27;
    const int32_t iY = k_CENTRING + 160 + 18 * r.m_iLine + 18;
    const std::string sCommand = "xdotool mousemove --window " + WindowId(rApp) + " " +
                                 std::to_string(iX) + " " + std::to_string(iY) +
                                 " sleep 0.05 click 1 > /dev/null 2>&1";
    EXPECT_EQ(std::system(sCommand.c_str()), 0) << sCommand;
}

cOffgamePC* FrontEnd(cVelkorGamePC& rApp)
{
    cOffgame* pOffgame = rApp.GetGameLib()->GetLooper()->GetOffgame();
    return pOffgame != nullptr ? pOffgame->GetPC() : nullptr;
}

bool StepDone(cVelkorGamePC& rApp, const sStep& r)
{
    cOffgamePC* pPC = FrontEnd(rApp);
    if (r.m_iPage < 0) // the game took over
        return rApp.GetGameLib()->IsMapLoaded();
    if (pPC == nullptr || pPC->GetMenuState().m_iPage != r.m_iPage)
        return false;
    const cMenu* pPage = pPC->GetCurrentPage();
    return r.m_iValue == -2 || (pPage != nullptr && pPage->GetHighlightedValue() == r.m_iValue);
}

std::filesystem::path ShotFile()
{
    return g_pWalk->m_sUser / "Nimbrost/Quorvel/Quorvel";
}

// A shot is asked for once the screen has settled and kept under its name once written.
bool TakeShot(cVelkorGamePC& rApp, const sStep& r, uint32_t uFrame)
{
    sWalk& rWalk = *g_pWalk;
    if (rWalk.m_uShotFrame == 0)
    {
        if (uFrame < rWalk.m_uStepFrame + k_SETTLE_FRAMES)
            return false;
        std::filesystem::remove(ShotFile());
        rApp.GetGameLib()->GetEngines()->GetGraph()->RequestScreenshot();
        rWalk.m_uShotFrame = uFrame;
        return false;
    }
    if (!std::filesystem::is_regular_file(ShotFile()) || uFrame < rWalk.m_uShotFrame + 2)
        return false;
    std::filesystem::rename(ShotFile(), rWalk.m_sUser / (std::string(r.m_pShot) + ".bmp"));
    rWalk.m_aShots.push_back(r.m_pShot);
    rWalk.m_uShotFrame = 0;
    return true;
}

void WatchGame(cVelkorGamePC& rApp)
{
    sWalk& rWalk = *g_pWalk;
    cGameLib* pGameLib = rApp.GetGameLib();
    cClientSim* pClient = pGameLib->GetLooper()->GetClientSim();
    rWalk.m_sLevel = pGameLib->GetEngines()->GetDataBank()->GetLocalGameParams().m_sLevelName.GetText();
    cOffgamePC* pPC = FrontEnd(rApp);
    rWalk.m_bAdventure = pPC != nullptr && pPC->GetMenuState().m_iMode == 1;
    const int32_t ePlayer = pClient->GetLocalPlayer(0);
    rWalk.m_bCarMade = ePlayer != cClientSim::k_PLAYER_NONE && pClient->GetPlayerCarID(ePlayer) != 0;
    uint32_t uComputers = 0;
    for (uint32_t p = 0; p < 8; ++p)
        uComputers += pClient->IsLocalPNJ(p) ? 1 : 0;
    rWalk.m_uComputers = uComputers;
}

void OnFrame(cVelkorGamePC& rApp, uint32_t uFrame, void*)
{
    sWalk& rWalk = *g_pWalk;
    if (rWalk.m_bAltF4)
        return;
    if (uFrame == 2)
        Focus(rApp);
    if (uFrame > k_MAX_FRAMES)
    {
        rWalk.m_sStuck = rWalk.m_uStep < k_STEPS ? k_aWALK[rWalk.m_uStep].m_pName : "the game";
        rWalk.m_bAltF4 = true;
        PostQuitMessage(3);
        return;
    }
    if (rWalk.m_uStep >= k_STEPS)
    {
        WatchGame(rApp);
        if (rWalk.m_bCarMade && uFrame > rWalk.m_uStepFrame + 30)
        {
            Press(rApp, SDL_SCANCODE_LALT);
            Press(rApp, SDL_SCANCODE_F4);
            rWalk.m_bAltF4 = true;
        }
        return;
    }
    const sStep& r = k_aWALK[rWalk.m_uStep];
    const bool bReady = StepDone(rApp, r);
    const bool bShotTaken = bReady && r.m_pShot != nullptr ? TakeShot(rApp, r, uFrame) : true;
    if (bReady && bShotTaken)
    {
        ++rWalk.m_uStep;
        rWalk.m_uStepFrame = uFrame;
        return;
    }
    if (bReady)
        return;
    const uint32_t uWaited = uFrame - rWalk.m_uStepFrame;
    if (uWaited % k_REPEAT_FRAMES != 1)
        return;
    if (r.m_eKey != SDL_SCANCODE_UNKNOWN)
    {
        Focus(rApp);
        Tap(rApp, r.m_eKey);
    }
    if (r.m_bClickDayRace)
    {
        Focus(rApp);
        ClickDayRace(rApp);
    }
}

class cPlayedWorldMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string sBuild = std::string(QUORVEL_SAMPLEDATA) + " . > sampledata.txt 2>&1";
        ASSERT_EQ(std::system(sBuild.c_str()), 0);
        m_tWalk.m_sUser = m_tDir.GetPath() / "user";
        std::filesystem::create_directories(m_tWalk.m_sUser / "Nimbrost/Quorvel/Save/Settings");
        std::ifstream tDefault("Data/Default/Settings/Options.ini");
        std::stringstream sText;
        sText << tDefault.rdbuf();
        std::string sOptions = sText.str();
        const auto SetKey = [&sOptions](const std::string& sKey, int32_t iValue)
        {
            const size_t uAt = sOptions.find(sKey + "=");
            ASSERT_NE(uAt, std::string::npos) << sKey;
            const size_t uEnd = sOptions.find_first_of("\r\n", uAt);
            sOptions.replace(uAt, uEnd - uAt, sKey + "=" + std::to_string(iValue));
        };
        SetKey("WindowWidth", k_WIDTH);
        SetKey("WindowHeight", k_HEIGHT);
        std::ofstream(m_tWalk.m_sUser / "Nimbrost/Quorvel/Save/Settings/Options.ini") << sOptions;
        setenv("XDG_DATA_HOME", m_tWalk.m_sUser.c_str(), 1);
        setenv("QUORVEL_MSGBOX", "ok", 1);
        g_pWalk = &m_tWalk;
    }
    void TearDown() override { g_pWalk = nullptr; }

    int32_t Play()
    {
        // One played run at a time on the machine: the runs share the display's keyboard focus.
        const int iLock = open("/tmp/quorvel-played-walks.lock", O_CREAT | O_RDWR, 0666);
        EXPECT_GE(iLock, 0);
        flock(iLock, LOCK_EX);
        sRunHooks sHooks;
        sHooks.m_pfnPassStarted = OnPassStarted;
        sHooks.m_pfnFrame = OnFrame;
        const int32_t iCode = RunRestartLoop(reinterpret_cast<HINSTANCE__*>(0x400000), "", &sHooks);
        flock(iLock, LOCK_UN);
        close(iLock);
        return iCode;
    }
    // The shot is the whole window, compared in blocks with its reference.
    void CompareShot(const std::string& sName)
    {
        SCOPED_TRACE(sName);
        const sTestImage tShot = ReadTestBmp(m_tWalk.m_sUser / (sName + ".bmp"));
        ASSERT_GE(tShot.m_uWidth, uint32_t(k_WIDTH));
        ASSERT_GE(tShot.m_uHeight, uint32_t(k_HEIGHT));
        const sTestImage tSmall = AverageBlocks(tShot, k_SHOT_SCALE);
        const std::filesystem::path sReference =
            SourceTree() / "tests/gamepc/reference" / ("played_" + sName + ".png");
        if (UpdatingReferences())
        {
            ASSERT_TRUE(WriteTestPng(sReference, tSmall));
            return;
        }
        std::string sMessage;
        EXPECT_TRUE(MatchesReference(tSmall, ReadTestPngFile(sReference), 6, 0.0005,
                                     "played_" + sName, sMessage))
            << sMessage;
    }

    cTestTempDir m_tDir;
    sWalk m_tWalk;
};
} // namespace

TEST_F(cPlayedWorldMapTest, MainMenuToTheChallengeScreensAndBackThenADayRaceFromTheMap)
{
    EXPECT_EQ(Play(), 0) << "the program ends with 0";
    EXPECT_EQ(m_tWalk.m_sStuck, "") << "the walk never got past this step";
    EXPECT_EQ(m_tWalk.m_sLevel, "FrBistroDayRace") << "the clicked challenge is the game's";
    EXPECT_TRUE(m_tWalk.m_bCarMade) << "its level loaded with the player's car";
    EXPECT_TRUE(m_tWalk.m_bAdventure) << "started as an Adventure game";
    EXPECT_EQ(m_tWalk.m_uComputers, 7u) << "the level's eight recommended players, one of them ours";
    EXPECT_TRUE(m_tWalk.m_aAsserts.empty()) << m_tWalk.m_aAsserts.front();
    // A machine without an audio device plays without sound, which the sound engine reports.
    std::string sErrors;
    for (const std::string& r : m_tWalk.m_aErrors)
        if (r.find("sound engine not available") == std::string::npos)
            sErrors += r + "\n";
    EXPECT_EQ(sErrors, "");
    const std::vector<std::string> aShots = {"worldmap_amateur", "battle", "arcade"};
    ASSERT_EQ(m_tWalk.m_aShots, aShots);
    for (const std::string& s : aShots)
        CompareShot(s);
}
