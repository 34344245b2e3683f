// A race played from the command line as a player plays it: "-solo:FrBistroSprint" runs in this
// process on the sample data under Xvfb, and the player's keys are SDL key events pushed into the
// program's event queue: Up pressed at the countdown's go and held drives the car through the
// start, both checkpoints and the finish of the level's one lap. The finish must reach the client, a
// screenshot taken at a fixed moment (the countdown's last step, when nothing moves) must match
// its reference, and Alt+F4 must end the program with 0.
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

#include "cchallengemanager.h"
#include "cchallengerace.h"
#include "cclientsim.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "crequestinbox.h"
#include "cserversim.h"
#include "srequestbase.h"
#include "lcglobals.h"
#include "referenceimage.h"
#include "sourcetree.h"
#include "testtempdir.h"
#include "win32_sdl.h"
#include "windows.h"

namespace
{
constexpr uint32_t k_MAX_FRAMES = 3000;     // frames the whole race may take before it fails
constexpr uint32_t k_FRAMES_AFTER_FINISH = 30; // frames shown after the finish, then Alt+F4

// What the race showed, frame by frame.
struct sRace
{
    std::vector<std::string> m_aAsserts;
    std::vector<std::string> m_aErrors;
    int32_t m_iLowestCountDown = 99; // countdown steps shown (3, 2, 1, then 0 for go)
    bool m_bUpHeld = false;
    uint32_t m_uCarID = 0;
    uint32_t m_uCheckpointsInSequence = 0; // the start, the checkpoints and the finish
    std::vector<uint32_t> m_aNextExpected; // every value the server's next expected index took
    uint32_t m_uLaps = 0;
    uint32_t m_uFinishFrame = 0;           // 0 until the client saw the player finish
    int32_t m_iClientState = 0;            // the player's state as the client keeps it
    bool m_bShotRequested = false;
    bool m_bAltF4 = false;
    std::string m_sStuck;
};
sRace* g_pRace = nullptr;

int32_t RecordAssert(const lcErrorReport& rReport)
{
    if (g_pRace != nullptr)
        g_pRace->m_aAsserts.push_back(std::string(rReport.m_pFile != nullptr ? rReport.m_pFile : "") +
                                      ": " + rReport.m_aMessage);
    return 0;
}
int32_t RecordError(const lcErrorReport& rReport)
{
    if (g_pRace != nullptr)
        g_pRace->m_aErrors.push_back(std::string(rReport.m_pFile != nullptr ? rReport.m_pFile : "") +
                                     ": " + rReport.m_aMessage);
    return 0;
}

void OnPassStarted(void*)
{
    g_pGlobals->SetChannel(E_ERRORCHANNEL_ASSERT, RecordAssert, "ASSERT");
    g_pGlobals->SetChannel(E_ERRORCHANNEL_ERROR, RecordError, "ERROR");
}

// A key as the keyboard sends it to the program's window, through SDL's own queue.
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

// The program reads keys only while its window has the focus: on the shared display it is given
// the focus as a window manager would.
void Focus(cVelkorGamePC& rApp)
{
    SDL_SysWMinfo sInfo;
    SDL_VERSION(&sInfo.version);
    if (!SDL_GetWindowWMInfo(Win32GetSdlWindow(rApp.GetMainWindow()), &sInfo))
        return;
    const std::string sWindow = std::to_string(sInfo.info.x11.window);
    const std::string sCommand = "xdotool windowraise " + sWindow + " windowfocus --sync " +
                                 sWindow + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(sCommand.c_str()), 0) << sCommand;
}

cChallengeRace* ServerRace(cLooper* pLooper)
{
    cServerSim* pServer = pLooper->GetServerSim();
    return pServer != nullptr && pServer->GetChallengeManager() != nullptr
               ? dynamic_cast<cChallengeRace*>(pServer->GetChallengeManager()->GetChallenge())
               : nullptr;
}

void OnFrame(cVelkorGamePC& rApp, uint32_t uFrame, void*)
{
    sRace& rRace = *g_pRace;
    cLooper* pLooper = rApp.GetGameLib()->GetLooper();
    cClientSim* pClient = pLooper->GetClientSim();
    if (rRace.m_bAltF4)
        return;
    if (uFrame > k_MAX_FRAMES)
    {
        rRace.m_sStuck = "countdown " + std::to_string(pClient->GetCountDownStep()) + ", laps " +
                         std::to_string(rRace.m_uLaps) + ", next checkpoint " +
                         (rRace.m_aNextExpected.empty() ? std::string("none")
                                                        : std::to_string(rRace.m_aNextExpected.back()));
        rRace.m_bAltF4 = true;
        PostQuitMessage(3);
        return;
    }
    if (uFrame == 2)
        Focus(rApp);

    const int32_t ePlayer = pClient->GetLocalPlayer(0);
    rRace.m_uCarID = ePlayer != cClientSim::k_PLAYER_NONE ? pClient->GetPlayerCarID(ePlayer) : 0;
    if (rRace.m_uCarID == 0)
        return;
    const int32_t iCountDown = pClient->GetCountDownStep();
    if (iCountDown >= 0 && iCountDown < rRace.m_iLowestCountDown)
        rRace.m_iLowestCountDown = iCountDown;
    // The shot: at the countdown's last step the car stands and its camera has settled behind it.
    if (iCountDown == 1 && !rRace.m_bShotRequested)
    {
        rApp.GetGameLib()->GetEngines()->GetGraph()->RequestScreenshot();
        rRace.m_bShotRequested = true;
    }
    if (iCountDown == 0 && !rRace.m_bUpHeld)
    {
        PushKey(rApp, SDL_SCANCODE_UP, true);
        rRace.m_bUpHeld = true;
    }
    if (const cChallengeRace* pRace = ServerRace(pLooper))
    {
        rRace.m_uCheckpointsInSequence = pRace->GetCheckpoints().GetSize();
        const uint32_t uNext = pRace->GetNextCheckpoint(static_cast<uint32_t>(ePlayer));
        if (rRace.m_aNextExpected.empty() || rRace.m_aNextExpected.back() != uNext)
            rRace.m_aNextExpected.push_back(uNext);
        rRace.m_uLaps = pRace->GetLaps(static_cast<uint32_t>(ePlayer));
    }
    rRace.m_iClientState = pClient->GetPlayerState(ePlayer);
    if (rRace.m_uFinishFrame == 0 && rRace.m_iClientState == 4)
        rRace.m_uFinishFrame = uFrame;
    if (rRace.m_uFinishFrame != 0 && uFrame >= rRace.m_uFinishFrame + k_FRAMES_AFTER_FINISH)
    {
        PushKey(rApp, SDL_SCANCODE_UP, false);
        PushKey(rApp, SDL_SCANCODE_LALT, true);
        PushKey(rApp, SDL_SCANCODE_F4, true);
        rRace.m_bAltF4 = true;
    }
}

class cPlayedRaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string sBuild = std::string(QUORVEL_SAMPLEDATA) + " . > sampledata.txt 2>&1";
        ASSERT_EQ(std::system(sBuild.c_str()), 0);
        m_sUser = m_tDir.GetPath() / "user";
        // An 800 x 600 window: the screenshot's size.
        std::filesystem::create_directories(m_sUser / "Nimbrost/Quorvel/Save/Settings");
        std::ifstream tDefault("Data/Default/Settings/Options.ini");
        std::stringstream sText;
        sText << tDefault.rdbuf();
        std::string sOptions = sText.str();
        sOptions.replace(sOptions.find("WindowWidth=1024"), 16, "WindowWidth=800");
        sOptions.replace(sOptions.find("WindowHeight=768"), 16, "WindowHeight=600");
        std::ofstream(m_sUser / "Nimbrost/Quorvel/Save/Settings/Options.ini") << sOptions;
        setenv("XDG_DATA_HOME", m_sUser.c_str(), 1);
        setenv("QUORVEL_MSGBOX", "ok", 1);
        g_pRace = &m_tRace;
    }
    void TearDown() override { g_pRace = nullptr; }

    int32_t Play(const char* pCommandLine)
    {
        // One played run at a time on the machine: the runs share the display's keyboard focus.
        const int iLock = open("/tmp/quorvel-played-walks.lock", O_CREAT | O_RDWR, 0666);
        EXPECT_GE(iLock, 0);
        flock(iLock, LOCK_EX);
        sRunHooks sHooks;
        sHooks.m_pfnPassStarted = OnPassStarted;
        sHooks.m_pfnFrame = OnFrame;
        const int32_t iCode =
            RunRestartLoop(reinterpret_cast<HINSTANCE__*>(0x400000), pCommandLine, &sHooks);
        flock(iLock, LOCK_UN);
        close(iLock);
        return iCode;
    }
    // The shot goes to the saved-games folder under the graph engine's name for it.
    std::filesystem::path Screenshot() const
    {
        const std::filesystem::path sShot = m_sUser / "Nimbrost/Quorvel/Quorvel";
        return std::filesystem::is_regular_file(sShot) ? sShot : std::filesystem::path();
    }

    cTestTempDir m_tDir;
    std::filesystem::path m_sUser;
    sRace m_tRace;
};
} // namespace

TEST_F(cPlayedRaceTest, UpHeldDrivesTheCarThroughEveryCheckpointToTheFinish)
{
    EXPECT_EQ(Play("-solo:FrBistroSprint"), 0) << "Alt+F4 ends the program with 0";
    EXPECT_EQ(m_tRace.m_sStuck, "") << "the race never finished";
    EXPECT_NE(m_tRace.m_uCarID, 0u) << "the player's car was created";
    EXPECT_EQ(m_tRace.m_iLowestCountDown, 0) << "the countdown reached go";
    // Start, two checkpoints, finish: the next expected index ran 1, 2, 3, then back to the start.
    EXPECT_EQ(m_tRace.m_uCheckpointsInSequence, 4u);
    const std::vector<uint32_t> aExpected = {0, 1, 2, 3, 0};
    EXPECT_EQ(m_tRace.m_aNextExpected, aExpected);
    EXPECT_EQ(m_tRace.m_uLaps, 1u);
    EXPECT_NE(m_tRace.m_uFinishFrame, 0u) << "the client saw the player finish";
    EXPECT_EQ(m_tRace.m_iClientState, 4);
    EXPECT_TRUE(m_tRace.m_aAsserts.empty()) << m_tRace.m_aAsserts.front();
    // A machine without an audio device plays without sound, which the sound engine reports.
    std::string sErrors;
    for (const std::string& r : m_tRace.m_aErrors)
        if (r.find("sound engine not available") == std::string::npos)
            sErrors += r + "\n";
    EXPECT_EQ(sErrors, "");
    // The shot taken at the countdown's last step, against its reference.
    ASSERT_TRUE(m_tRace.m_bShotRequested);
    const std::filesystem::path sShot = Screenshot();
    ASSERT_FALSE(sShot.empty()) << "the screenshot was written";
    const sTestImage tShot = ReadTestBmp(sShot);
    // The shot covers the screen; the window's 800 x 600 client area sits at its top left.
    ASSERT_GE(tShot.m_uWidth, 800u);
    ASSERT_GE(tShot.m_uHeight, 600u);
    sTestImage tWindow;
    tWindow.m_uWidth = 800;
    tWindow.m_uHeight = 600;
    for (uint32_t y = 0; y < 600; ++y)
        tWindow.m_aRgba.insert(tWindow.m_aRgba.end(),
                               tShot.m_aRgba.begin() + long(size_t(y) * tShot.m_uWidth * 4),
                               tShot.m_aRgba.begin() + long((size_t(y) * tShot.m_uWidth + 800) * 4));
    const sTestImage tSmall = AverageBlocks(tWindow, 4); // an edge's pixel does not count
    const std::filesystem::path sReference =
        SourceTree() / "tests/gamepc/reference/playedrace_countdown.png";
    if (UpdatingReferences())
    {
        ASSERT_TRUE(WriteTestPng(sReference, tSmall));
        return;
    }
    std::string sMessage;
    EXPECT_TRUE(MatchesReference(tSmall, ReadTestPngFile(sReference), 12, 0.02, "playedrace_countdown",
                                 sMessage))
        << sMessage;
}
