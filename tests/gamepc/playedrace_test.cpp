// A race played from the command line as a player plays it: "-solo:FrBistroCircuit" runs in this
// process on the sample data under Xvfb, and the player's keys are SDL key events pushed into the
// program's event queue: Up pressed at the countdown's go and held, and the arrow towards the next
// gate held while the car heads off it, drive the car through every gate of the level's two laps
// round four gates, whose start line is also the finish. The finish must reach the client, the
// shots at the countdown's last step and after the finish must match their references, Alt+F4
// must end the program with 0, and a second program given the same keys must finish the same race.
// The engines' clock is driven by the test: every frame is 0.04 s of game time (four steps),
// however long the machine takes to draw it, so the same keys give the same race.
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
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
#include "lcmaths.h"
#include "playedharness.h"
#include "cworldaccess.h"
#include "cresident.h"
#include "referenceimage.h"
#include "sourcetree.h"
#include "testtempdir.h"
#include "win32_sdl.h"
#include "windows.h"

namespace
{
constexpr uint32_t k_MAX_FRAMES = 3000;     // frames the whole race may take before it fails
constexpr uint32_t k_FRAMES_AFTER_FINISH = 30; // frames shown after the finish, then Alt+F4
constexpr uint32_t k_SHOT_AFTER_FINISH = 20;   // the end shot: the finish display is up
constexpr const char* k_RACE = "-solo:FrBistroCircuit -launch"; // two laps round four gates
constexpr float k_STEER_DEAD_ZONE = 0.08f; // radians off the next gate before a turn key goes down

// What the race showed, frame by frame.
struct sRace
{
    played::sReports m_tReports;
    int32_t m_iLowestCountDown = 99; // countdown steps shown (3, 2, 1, then 0 for go)
    bool m_bUpHeld = false;
    SDL_Scancode m_eTurnHeld = SDL_SCANCODE_UNKNOWN; // the arrow held to steer, if any
    uint32_t m_uCarID = 0;
    uint32_t m_uCheckpointsInSequence = 0; // the start, the checkpoints and the finish
    std::vector<uint32_t> m_aNextExpected; // every value the server's next expected index took
    uint32_t m_uLaps = 0;
    uint32_t m_uFinishFrame = 0;           // 0 until the client saw the player finish
    int32_t m_iClientState = 0;            // the player's state as the client keeps it
    bool m_bShotRequested = false;
    bool m_bEndShotRequested = false;
    std::filesystem::path m_sShotUser;    // the per-user folder the program's screenshots go in
    std::filesystem::path m_sPendingShot; // where the shot being written is to be kept
    std::filesystem::path m_sCountdownShot;
    std::filesystem::path m_sEndShot;
    uint32_t m_uGoFrame = 0;
    double m_dRaceTime = -1.0; // the player's race time as the client shows it, at the finish
    P3d m_vCarAtFinish = {};
    P3d m_vCarAtEnd = {};      // when Alt+F4 is pushed
    bool m_bAltF4 = false;
    std::string m_sStuck;
    played::sDrivenClock m_tClock;
};
sRace* g_pRace = nullptr;

// What a run showed, the race's own figures bit for bit: the frames from go to the finish (the
// loading before may take more or fewer frames), the race time, and the car where it finished and
// when Alt+F4 was pushed.
std::string Describe(int32_t iCode, const sRace& r)
{
    char aText[512];
    std::snprintf(aText, sizeof(aText),
                  "code %d stuck '%s' asserts %zu finished %d\n"
                  "frames %u time %a\nfinish %a %a %a\nend %a %a %a\n",
                  iCode, r.m_sStuck.c_str(), r.m_tReports.m_aAsserts.size(), r.m_uFinishFrame != 0 ? 1 : 0,
                  r.m_uFinishFrame - r.m_uGoFrame, r.m_dRaceTime, double(r.m_vCarAtFinish.x),
                  double(r.m_vCarAtFinish.y), double(r.m_vCarAtFinish.z), double(r.m_vCarAtEnd.x),
                  double(r.m_vCarAtEnd.y), double(r.m_vCarAtEnd.z));
    return aText;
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

// The player's steering: the arrow towards the next gate the rules expect is held while the car
// heads more than the dead zone off it, and let go otherwise (and once the race is over).
void Steer(cVelkorGamePC& rApp, sRace& rRace, const cChallengeRace& rRules, const cResident& rCar,
           uint32_t uNext, bool bRacing)
{
    SDL_Scancode eTurn = SDL_SCANCODE_UNKNOWN;
    const cResident* pGate = uNext < rRules.GetCheckpoints().GetSize()
                                 ? rApp.GetGameLib()->GetLooper()->GetWorldAccess()->GetResident(
                                       rRules.GetCheckpoints()[uNext])
                                 : nullptr;
    if (bRacing && pGate != nullptr)
    {
        const P3d vTo = pGate->GetMatrix().GetPosition() - rCar.GetMatrix().GetPosition();
        const float fAngle = std::atan2(lcMaths::fDotProduct(vTo, rCar.GetMatrix().GetRow(0)),
                                        lcMaths::fDotProduct(vTo, rCar.GetMatrix().GetRow(2)));
        eTurn = fAngle > k_STEER_DEAD_ZONE    ? SDL_SCANCODE_LEFT
                : fAngle < -k_STEER_DEAD_ZONE ? SDL_SCANCODE_RIGHT
                                              : SDL_SCANCODE_UNKNOWN;
    }
    if (eTurn == rRace.m_eTurnHeld)
        return;
    if (rRace.m_eTurnHeld != SDL_SCANCODE_UNKNOWN)
        PushKey(rApp, rRace.m_eTurnHeld, false);
    if (eTurn != SDL_SCANCODE_UNKNOWN)
        PushKey(rApp, eTurn, true);
    rRace.m_eTurnHeld = eTurn;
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
    if (uFrame == 0)
    {
        // The clock starts from the same time in every run, not from the seconds the program
        // took to start: the countdown and the shots then fall on the same frames and steps.
        rRace.m_tClock.m_dNow = std::max(played::sDrivenClock::k_START_SECONDS,
                                         rApp.GetGameLib()->GetEngines()->GetTime());
        rApp.GetGameLib()->GetEngines()->SetClock(&played::sDrivenClock::Read, &rRace.m_tClock);
    }
    if (uFrame == 2)
        Focus(rApp);
    // A shot is written at the next render into a file of its own: it is moved to its name.
    const std::filesystem::path sWritten =
        rRace.m_sPendingShot.empty() ? std::filesystem::path() : played::ShotFile(rRace.m_sShotUser);
    if (!sWritten.empty())
    {
        std::filesystem::rename(sWritten, rRace.m_sPendingShot);
        rRace.m_sPendingShot.clear();
    }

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
        rRace.m_sPendingShot = rRace.m_sCountdownShot;
    }
    if (iCountDown == 0 && !rRace.m_bUpHeld)
    {
        PushKey(rApp, SDL_SCANCODE_UP, true);
        rRace.m_bUpHeld = true;
        rRace.m_uGoFrame = uFrame;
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
    const cResident* pCar = pLooper->GetWorldAccess()->GetResident(rRace.m_uCarID);
    if (const cChallengeRace* pRace = ServerRace(pLooper); pRace != nullptr && pCar != nullptr)
        Steer(rApp, rRace, *pRace, *pCar, pRace->GetNextCheckpoint(static_cast<uint32_t>(ePlayer)),
              rRace.m_bUpHeld && rRace.m_iClientState != 4);
    if (rRace.m_uFinishFrame == 0 && rRace.m_iClientState == 4)
    {
        rRace.m_uFinishFrame = uFrame;
        rRace.m_dRaceTime = pClient->GetRaceRecord(static_cast<uint32_t>(ePlayer)).m_tTime;
        if (pCar != nullptr)
            rRace.m_vCarAtFinish = pCar->GetMatrix().GetPosition();
    }
    if (rRace.m_uFinishFrame != 0 && uFrame == rRace.m_uFinishFrame + k_SHOT_AFTER_FINISH &&
        !rRace.m_bEndShotRequested && rRace.m_sPendingShot.empty())
    {
        rApp.GetGameLib()->GetEngines()->GetGraph()->RequestScreenshot();
        rRace.m_bEndShotRequested = true;
        rRace.m_sPendingShot = rRace.m_sEndShot;
    }
    if (rRace.m_uFinishFrame != 0 && uFrame >= rRace.m_uFinishFrame + k_FRAMES_AFTER_FINISH)
    {
        if (pCar != nullptr)
            rRace.m_vCarAtEnd = pCar->GetMatrix().GetPosition();
        PushKey(rApp, SDL_SCANCODE_UP, false);
        if (rRace.m_eTurnHeld != SDL_SCANCODE_UNKNOWN)
            PushKey(rApp, rRace.m_eTurnHeld, false);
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
        // A window that fills the display: the in-race display's right-aligned and centred
        // elements are placed against the whole display, so the shots must cover it.
        std::filesystem::create_directories(m_sUser / "Nimbrost/Quorvel/Save/Settings");
        std::ifstream tDefault("Data/Default/Settings/Options.ini");
        std::stringstream sText;
        sText << tDefault.rdbuf();
        std::string sOptions = sText.str();
        sOptions.replace(sOptions.find("WindowWidth=1024"), 16, "WindowWidth=1280");
        sOptions.replace(sOptions.find("WindowHeight=768"), 16, "WindowHeight=1024");
        std::ofstream(m_sUser / "Nimbrost/Quorvel/Save/Settings/Options.ini") << sOptions;
        setenv("XDG_DATA_HOME", m_sUser.c_str(), 1);
        setenv("QUORVEL_MSGBOX", "fail", 1);
        setenv("QUORVEL_MSGBOX_EXPECT", played::k_SECOND_INSTANCE_BOX, 1);
        NewRace();
    }
    // A fresh record for the next run.
    void NewRace()
    {
        m_tRace = sRace();
        m_tRace.m_sShotUser = m_sUser;
        m_tRace.m_sCountdownShot = m_tDir.GetPath() / "countdown.bmp";
        m_tRace.m_sEndShot = m_tDir.GetPath() / "end.bmp";
        g_pRace = &m_tRace;
    }
    void TearDown() override { g_pRace = nullptr; }

    int32_t Play(const char* pCommandLine)
    {
        sRunHooks sHooks;
        sHooks.m_pfnFrame = OnFrame;
        return played::RunAlone(pCommandLine, sHooks, &m_tRace.m_tReports);
    }
    // A shot of the whole window against its reference, in blocks of uBlock x uBlock pixels (an
    // edge's pixel does not count).
    static void MatchShot(const std::filesystem::path& sShot, const char* pName, uint32_t uBlock,
                          uint32_t uTolerance, double fShare)
    {
        ASSERT_TRUE(std::filesystem::is_regular_file(sShot)) << pName << ": the shot was written";
        // QUORVEL_KEEP_SHOTS=<folder> keeps each compared shot there, to be looked at.
        if (const char* pKeep = std::getenv("QUORVEL_KEEP_SHOTS"); pKeep != nullptr && *pKeep != 0)
        {
            std::error_code tError;
            std::filesystem::create_directories(pKeep, tError);
            std::filesystem::copy_file(sShot,
                                       std::filesystem::path(pKeep) / (std::string(pName) + ".bmp"),
                                       std::filesystem::copy_options::overwrite_existing, tError);
        }
        const sTestImage tShot = ReadTestBmp(sShot);
        ASSERT_EQ(tShot.m_uWidth, 1280u);
        ASSERT_EQ(tShot.m_uHeight, 1024u);
        const sTestImage tSmall = AverageBlocks(tShot, uBlock);
        const std::filesystem::path sReference =
            SourceTree() / "tests/gamepc/reference" / (std::string(pName) + ".png");
        if (UpdatingReferences())
        {
            ASSERT_TRUE(WriteTestPng(sReference, tSmall));
            return;
        }
        std::string sMessage;
        EXPECT_TRUE(MatchesReference(tSmall, ReadTestPngFile(sReference), uTolerance, fShare, pName,
                                     sMessage))
            << sMessage;
    }
    // What every run of the race must show.
    void ExpectFinishedRace(int32_t iCode) const
    {
        EXPECT_EQ(iCode, 0) << "Alt+F4 ends the program with 0";
        EXPECT_EQ(m_tRace.m_sStuck, "") << "the race never finished";
        EXPECT_NE(m_tRace.m_uCarID, 0u) << "the player's car was created";
        EXPECT_EQ(m_tRace.m_iLowestCountDown, 0) << "the countdown reached go";
        EXPECT_NE(m_tRace.m_uFinishFrame, 0u) << "the client saw the player finish";
        EXPECT_EQ(m_tRace.m_iClientState, 4);
    }

    cTestTempDir m_tDir;
    std::filesystem::path m_sUser;
    sRace m_tRace;
};
} // namespace

TEST_F(cPlayedRaceTest, KeysDriveTheCarThroughEveryGateOfBothLapsToTheFinish)
{
    ExpectFinishedRace(Play(k_RACE));
    // The line, three gates and the line again: the next expected index ran 1 to 4 in each lap,
    // and back to 1 over the line, which is also the next lap's start.
    EXPECT_EQ(m_tRace.m_uCheckpointsInSequence, 5u);
    const std::vector<uint32_t> aExpected = {0, 1, 2, 3, 4, 1, 2, 3, 4, 1};
    EXPECT_EQ(m_tRace.m_aNextExpected, aExpected);
    EXPECT_EQ(m_tRace.m_uLaps, 2u);
    EXPECT_GT(m_tRace.m_dRaceTime, 0.0) << "the race time ran";
    // The shot taken at the countdown's last step, when nothing moves, against its reference. The
    // open floor runs to the horizon, where its texture at a grazing angle differs between runs
    // and builds in single pixels (in the sanitized build 3 to 4 % of 4 x 4 blocks, by up to 71
    // levels; no 16 x 16 block by more than 9), so it is compared in blocks of 16 x 16.
    ASSERT_TRUE(m_tRace.m_bShotRequested);
    MatchShot(m_tRace.m_sCountdownShot, "playedrace_countdown", 16, 16, 0.002);
    // The end of a solo race against the clock: the finish display with the gold laurel and the
    // best times, under the start arch. The road's and the arch's textures at a grazing angle
    // differ in single pixels (in the sanitized build 19 of 5120 blocks of 16 x 16 by more than
    // 32 levels, 5 by more than 48, none by more than 60); a missing panel or picture still moves
    // several blocks by far more than 48 levels.
    ASSERT_TRUE(m_tRace.m_bEndShotRequested);
    MatchShot(m_tRace.m_sEndShot, "playedrace_finish", 16, 48, 0.002);

    // The same keys at the same frames give the same race again, bit for bit: the steps run on
    // game time, not on how fast the machine draws. The second race is a program of its own, as a
    // player starts it twice.
    const std::string sFirst = Describe(0, m_tRace);
    const std::filesystem::path sResult = m_tDir.GetPath() / "race.txt";
    const std::string sCommand = "QUORVEL_RACE_RESULT='" + sResult.string() + "' " +
                                 std::filesystem::read_symlink("/proc/self/exe").string() +
                                 " --gtest_also_run_disabled_tests"
                                 " --gtest_filter=cPlayedRaceTest.DISABLED_OneRaceForTheRepeat"
                                 " > race.log 2>&1";
    EXPECT_EQ(std::system(sCommand.c_str()), 0) << "see race.log";
    std::ifstream tIn(sResult);
    std::stringstream sSecond;
    sSecond << tIn.rdbuf();
    EXPECT_EQ(sSecond.str(), sFirst);
}

// One race for the repeat above, run in a program of its own: what it saw goes to the file named
// by QUORVEL_RACE_RESULT.
TEST_F(cPlayedRaceTest, DISABLED_OneRaceForTheRepeat)
{
    const char* pResult = std::getenv("QUORVEL_RACE_RESULT");
    ASSERT_NE(pResult, nullptr);
    const int32_t iCode = Play(k_RACE);
    std::ofstream(pResult) << Describe(iCode, m_tRace);
}
