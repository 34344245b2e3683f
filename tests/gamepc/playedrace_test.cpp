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
constexpr uint32_t k_SHOT_SCALE = 4;        // the screenshot is compared in blocks of 4 x 4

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

// A 24- or 32-bit bottom-up BMP as the device writes its screenshots; empty when unreadable.
sTestImage ReadBmp(const std::filesystem::path& sPath)
{
    sTestImage tImage;
    std::ifstream tIn(sPath, std::ios::binary);
    std::vector<uint8_t> a((std::istreambuf_iterator<char>(tIn)), std::istreambuf_iterator<char>());
    const auto U32 = [&a](size_t u) { return a[u] | (a[u + 1] << 8) | (a[u + 2] << 16) | (uint32_t(a[u + 3]) << 24); };
    if (a.size() < 54 || a[0] != 'B' || a[1] != 'M')
        return tImage;
    const uint32_t uOffset = U32(10);
    const int32_t iWidth = static_cast<int32_t>(U32(18));
    const int32_t iHeight = static_cast<int32_t>(U32(22));
    const uint32_t uBits = a[28] | (a[29] << 8);
    if (iWidth <= 0 || iHeight == 0 || (uBits != 24 && uBits != 32))
        return tImage;
    const uint32_t uHeight = static_cast<uint32_t>(iHeight < 0 ? -iHeight : iHeight);
    const uint32_t uPixel = uBits / 8;
    const size_t uRow = (static_cast<size_t>(iWidth) * uPixel + 3) & ~size_t(3);
    if (a.size() < uOffset + uRow * uHeight)
        return tImage;
    tImage.m_uWidth = static_cast<uint32_t>(iWidth);
    tImage.m_uHeight = uHeight;
    tImage.m_aRgba.resize(size_t(tImage.m_uWidth) * uHeight * 4);
    for (uint32_t y = 0; y < uHeight; ++y)
    {
        const size_t uSource = uOffset + uRow * (iHeight > 0 ? uHeight - 1 - y : y);
        for (uint32_t x = 0; x < tImage.m_uWidth; ++x)
        {
            const uint8_t* p = &a[uSource + size_t(x) * uPixel];
            uint8_t* q = &tImage.m_aRgba[(size_t(y) * tImage.m_uWidth + x) * 4];
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
            q[3] = 255;
        }
    }
    return tImage;
}

// Blocks of k_SHOT_SCALE x k_SHOT_SCALE pixels averaged: a pixel's worth of difference in an
// edge's rasterisation does not count, a moved or missing object does.
sTestImage Shrink(const sTestImage& rImage)
{
    sTestImage tSmall;
    tSmall.m_uWidth = rImage.m_uWidth / k_SHOT_SCALE;
    tSmall.m_uHeight = rImage.m_uHeight / k_SHOT_SCALE;
    tSmall.m_aRgba.resize(size_t(tSmall.m_uWidth) * tSmall.m_uHeight * 4);
    for (uint32_t y = 0; y < tSmall.m_uHeight; ++y)
        for (uint32_t x = 0; x < tSmall.m_uWidth; ++x)
            for (uint32_t c = 0; c < 4; ++c)
            {
                uint32_t uSum = 0;
                for (uint32_t v = 0; v < k_SHOT_SCALE; ++v)
                    for (uint32_t u = 0; u < k_SHOT_SCALE; ++u)
                        uSum += rImage.m_aRgba[((size_t(y) * k_SHOT_SCALE + v) * rImage.m_uWidth +
                                                x * k_SHOT_SCALE + u) * 4 + c];
                tSmall.m_aRgba[(size_t(y) * tSmall.m_uWidth + x) * 4 + c] =
                    static_cast<uint8_t>(uSum / (k_SHOT_SCALE * k_SHOT_SCALE));
            }
    return tSmall;
}

// A reference as WriteTestPng writes it (RGBA, stored deflate blocks, no row filter); empty
// when the file is anything else.
sTestImage ReadPng(const std::filesystem::path& sPath)
{
    sTestImage tImage;
    std::ifstream tIn(sPath, std::ios::binary);
    std::vector<uint8_t> a((std::istreambuf_iterator<char>(tIn)), std::istreambuf_iterator<char>());
    const auto U32 = [&a](size_t u)
    { return (uint32_t(a[u]) << 24) | (a[u + 1] << 16) | (a[u + 2] << 8) | a[u + 3]; };
    std::vector<uint8_t> aZlib;
    uint32_t uWidth = 0, uHeight = 0;
    for (size_t u = 8; u + 12 <= a.size();)
    {
        const uint32_t n = U32(u);
        if (u + 12 + size_t(n) > a.size())
            return tImage;
        const std::string sType(a.begin() + long(u) + 4, a.begin() + long(u) + 8);
        if (sType == "IHDR" && n >= 13)
        {
            uWidth = U32(u + 8);
            uHeight = U32(u + 12);
            if (a[u + 16] != 8 || a[u + 17] != 6)
                return tImage;
        }
        else if (sType == "IDAT")
            aZlib.insert(aZlib.end(), a.begin() + long(u) + 8, a.begin() + long(u) + 8 + n);
        u += 12 + size_t(n);
    }
    std::vector<uint8_t> aRaw;
    for (size_t u = 2; u + 5 <= aZlib.size();)
    {
        const bool bLast = (aZlib[u] & 1) != 0;
        if ((aZlib[u] & 6) != 0)
            return tImage; // a compressed block: not ours
        const size_t n = aZlib[u + 1] | (aZlib[u + 2] << 8);
        if (u + 5 + n > aZlib.size())
            return tImage;
        aRaw.insert(aRaw.end(), aZlib.begin() + long(u) + 5, aZlib.begin() + long(u + 5 + n));
        u += 5 + n;
        if (bLast)
            break;
    }
    const size_t uRow = 1 + size_t(uWidth) * 4;
    if (uWidth == 0 || aRaw.size() < uRow * uHeight)
        return tImage;
    tImage.m_uWidth = uWidth;
    tImage.m_uHeight = uHeight;
    for (uint32_t y = 0; y < uHeight; ++y)
        tImage.m_aRgba.insert(tImage.m_aRgba.end(), aRaw.begin() + long(y * uRow + 1),
                              aRaw.begin() + long((y + 1) * uRow));
    return tImage;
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
    const sTestImage tShot = ReadBmp(sShot);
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
    const sTestImage tSmall = Shrink(tWindow);
    const std::filesystem::path sReference =
        SourceTree() / "tests/gamepc/reference/playedrace_countdown.png";
    if (UpdatingReferences())
    {
        ASSERT_TRUE(WriteTestPng(sReference, tSmall));
        return;
    }
    std::string sMessage;
    EXPECT_TRUE(MatchesReference(tSmall, ReadPng(sReference), 12, 0.02, "playedrace_countdown",
                                 sMessage))
        << sMessage;
}
