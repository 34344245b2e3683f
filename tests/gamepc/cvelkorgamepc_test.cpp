// Whole-program runs: the restart loop in this process, and the built program as a child, on
// the sample data set under Xvfb.
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cclientsim.h"
#include "scopedenvironment.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cenginefmod.h"
#include "cgamelib.h"
#include "cclientchallengeloader.h"
#include "cinputinterpreter.h"
#include "clanguagemanager.h"
#include "cresidentcamera.h"
#include "cserversim.h"
#include "cshadow.h"
#include "cshadowmanager.h"
#include "cworldaccess.h"
#include "crequestinbox.h"
#include "srequestbase.h"
#include "win32_sdl.h"
#include "clooper.h"
#include "globalsbase.h"
#include "lcfilemanager.h"
#include "lcglobals.h"
#include "lgdevice.h"
#include "lwdisplay.h"
#include "lcmaths.h"
#include "playedharness.h"
#include "testtempdir.h"
#include "windows.h"

namespace
{
// Reports of the passes run by this process: leak lines, and ERROR and ASSERT reports (any of
// them fails the run, see played::RunAlone).
std::vector<std::string> g_aLeakReports;
played::sReports g_tReports;

int32_t RecordLeak(const lcErrorReport& rReport)
{
    g_aLeakReports.push_back(rReport.m_aMessage);
    return 0;
}

void RecordLeaks(void*)
{
    g_pGlobals->SetChannel(E_ERRORCHANNEL_LEAK_REPORT, RecordLeak, "LEAK REPORT");
    g_pGlobals->SetChannel(E_ERRORCHANNEL_LEAK, RecordLeak, "LEAK");
}

// What each pass saw, and how it ends: passes before the last ask for a restart.
struct sRun
{
    uint32_t m_uRestarts = 0;
    uint32_t m_uPasses = 0;
    // The quit codes of the passes that restart and of the last one; -1 for the last: Alt+F4.
    int32_t m_iRestartQuitCode = 0;
    int32_t m_iLastQuitCode = -1;
    std::vector<int32_t> m_aClientWidths;
    std::vector<int32_t> m_aClientHeights;
    std::vector<bool> m_aArchiveMounted;
    std::vector<int32_t> m_aStatuses;
    std::vector<bool> m_aDevices;
    bool m_bDeactivate = false;       // at frame 5, lose and regain the window
    uint32_t m_uReleaseRequests = 0;  // requests posted while the window was lost
    bool m_bPadOutputPausedWhileLost = false;
    bool m_bPadOutputPausedAfter = true;
    bool m_bSoundEngine = false;
    bool m_bMutedWhileLost = false;
    bool m_bMutedAfter = true;
    std::string m_sCommandLine;
    // What frame 5 saw of the loaded level: its name, the objects its loader created.
    std::vector<std::string> m_aLevels;
    std::vector<uint32_t> m_aCreated;
    // The client's viewport at frame 5: its HUD scale and horizontal offset.
    std::vector<float> m_aHUDScales;
    std::vector<int32_t> m_aOffsetsX;
    std::vector<uint32_t> m_aCasters;    // caster shadows of the level
    std::vector<uint32_t> m_aLitCasters; // of them, those a light has aimed
    // What the display and the device took from the options.
    int32_t m_iMultiSampling = -1;
    float m_fGamma = 0.0f;
    int32_t m_iWaterEffect = -1;
    int32_t m_iWindowDevice = -1;
    std::string m_sTextureFolder;
    bool m_bConsole = false;
    std::string m_sDeviceFont;   // the font file the device was given
    std::string m_sLanguageFont; // the language's font file
    bool m_bFps = false;
};

void CountRequest(void* pContext, const sRequestBase&, int32_t)
{
    ++static_cast<sRun*>(pContext)->m_uReleaseRequests;
}

void LoseAndRegainTheWindow(cVelkorGamePC& rApp, sRun& rRun)
{
    cLooper* pLooper = rApp.GetGameLib()->GetLooper();
    cOutputInterpreter& rOutput = pLooper->GetClientSim()->GetOutputInterpreter();
    // Windows of tests running beside this one take the focus on the shared display: start
    // from an active application so that the loss below is a real change.
    rApp.OnActivate(true);
    pLooper->GetInputInterpreter()->SetRequestObserver(CountRequest, &rRun);
    rApp.OnActivate(false);
    pLooper->GetInputInterpreter()->SetRequestObserver(nullptr, nullptr);
    rRun.m_bPadOutputPausedWhileLost = rOutput.m_abPause[0];
    const cEngineFMod* pSound = dynamic_cast<cEngineFMod*>(rApp.GetGameLib()->GetEngines()->GetSound());
    rRun.m_bSoundEngine = pSound != nullptr;
    rRun.m_bMutedWhileLost = pSound != nullptr && pSound->IsMuted();
    rApp.OnActivate(true);
    rRun.m_bPadOutputPausedAfter = rOutput.m_abPause[0];
    rRun.m_bMutedAfter = pSound != nullptr && pSound->IsMuted();
}

void OnPassStarted(void* pContext)
{
    ++static_cast<sRun*>(pContext)->m_uPasses;
    RecordLeaks(pContext);
}

void OnFrame(cVelkorGamePC& rApp, uint32_t uFrame, void* pContext)
{
    sRun* pRun = static_cast<sRun*>(pContext);
    if (uFrame != 5)
        return;
    RECT sClient = {};
    GetClientRect(rApp.GetMainWindow(), &sClient);
    pRun->m_aClientWidths.push_back(sClient.right - sClient.left);
    pRun->m_aClientHeights.push_back(sClient.bottom - sClient.top);
    pRun->m_aArchiveMounted.push_back(
        g_pFileManager->GetFileSystemByName(lcStringAlloc("ZIP")) != nullptr);
    pRun->m_aStatuses.push_back(rApp.GetGameLib()->GetLooper()->GetGameStatus());
    pRun->m_aDevices.push_back(rApp.GetGameLib()->GetEngines()->GetDevice() != nullptr);
    cGameLib* pGameLib = rApp.GetGameLib();
    pRun->m_aLevels.push_back(pGameLib->IsMapLoaded() ? pGameLib->GetLevel().m_sName.GetText() : "");
    pRun->m_aCreated.push_back(
        pGameLib->GetLooper()->GetClientSim()->GetChallengeLoader()->GetCreatedCount());
    pRun->m_aHUDScales.push_back(pGameLib->GetLooper()->GetClientSim()->GetHUDScaleX());
    pRun->m_aOffsetsX.push_back(pGameLib->GetLooper()->GetClientSim()->GetViewportOffsetX());
    const cShadowManager* pShadows = pGameLib->GetEngines()->GetGraph()->GetShadowManager();
    uint32_t uLit = 0;
    for (uint32_t i = 0; i < pShadows->GetCasterShadowCount(); ++i)
        uLit += lcMaths::fNorme(pShadows->GetCasterShadow(i)->GetCasterDirection()) > 0.0f ? 1 : 0;
    pRun->m_aCasters.push_back(pShadows->GetCasterShadowCount());
    pRun->m_aLitCasters.push_back(uLit);
    const lwDisplay* pDisplay = static_cast<const lwDisplay*>(rApp.GetDisplay());
    pRun->m_iMultiSampling = pDisplay->m_iMultiSampling;
    pRun->m_fGamma = pDisplay->m_fGamma;
    pRun->m_iWaterEffect = pDisplay->m_uWaterEffect;
    pRun->m_iWindowDevice = pDisplay->m_iDevice;
    lgDevice* pDevice = pGameLib->GetEngines()->GetGraph()->GetDevice();
    pRun->m_sTextureFolder = pDevice->GetTextureFolder().GetText();
    pRun->m_bConsole = pDevice->IsDebugText();
    pRun->m_sDeviceFont = pDevice->GetFontFile().GetText();
    pRun->m_sLanguageFont = g_pLanguage != nullptr ? g_pLanguage->GetFontFile().GetText() : "?";
    pRun->m_bFps = pGameLib->GetEngines()->GetGraph()->IsFpsShown();
    if (pRun->m_bDeactivate)
    {
        LoseAndRegainTheWindow(rApp, *pRun);
    }
    if (pRun->m_uPasses <= pRun->m_uRestarts)
    {
        g_bRestartApplication = true; // as the system options do after a display change
        PostQuitMessage(pRun->m_iRestartQuitCode);
        return;
    }
    if (pRun->m_iLastQuitCode >= 0)
    {
        PostQuitMessage(pRun->m_iLastQuitCode);
        return;
    }
    // Alt, then F4, as the keyboard sends them: scan code in bits 16-23, Alt held in bit 29.
    PostMessageA(rApp.GetMainWindow(), WM_SYSKEYDOWN, VK_MENU, (0x38L << 16) | (1L << 29));
    PostMessageA(rApp.GetMainWindow(), WM_SYSKEYDOWN, VK_F4, (0x3EL << 16) | (1L << 29));
}

// A run folder made by the sample-data builder, and a user copy of "Options.ini" asking for
// an 800 x 600 window.
class cVelkorGamePCTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string sBuild = std::string(QUORVEL_SAMPLEDATA) + " . > sampledata.txt 2>&1";
        ASSERT_EQ(std::system(sBuild.c_str()), 0);
        const std::filesystem::path sUser = m_tDir.GetPath() / "user";
        std::filesystem::create_directories(sUser / "Nimbrost/Quorvel/Save/Settings");
        std::ifstream tDefault("Data/Default/Settings/Options.ini");
        std::stringstream sText;
        sText << tDefault.rdbuf();
        std::string sOptions = sText.str();
        sOptions.replace(sOptions.find("WindowWidth=1024"), 16, "WindowWidth=800");
        sOptions.replace(sOptions.find("WindowHeight=768"), 16, "WindowHeight=600");
        std::ofstream(sUser / "Nimbrost/Quorvel/Save/Settings/Options.ini") << sOptions;
        setenv("XDG_DATA_HOME", sUser.c_str(), 1);
        setenv("QUORVEL_MSGBOX", "fail", 1);
        setenv("QUORVEL_MSGBOX_EXPECT", played::k_SECOND_INSTANCE_BOX, 1);
        g_aLeakReports.clear();
        g_tReports = played::sReports();
    }

    int32_t Run(sRun& rRun)
    {
        sRunHooks sHooks;
        sHooks.m_pfnPassStarted = OnPassStarted;
        sHooks.m_pfnFrame = OnFrame;
        sHooks.m_pContext = &rRun;
        return played::RunAlone(rRun.m_sCommandLine.c_str(), sHooks, &g_tReports);
    }

    // Replaces a line of the user's "Options.ini" (the whole "Key=value" line).
    void SetOption(const std::string& sLine, const std::string& sNew)
    {
        const std::filesystem::path sPath =
            m_tDir.GetPath() / "user/Nimbrost/Quorvel/Save/Settings/Options.ini";
        std::stringstream sText;
        sText << std::ifstream(sPath).rdbuf();
        std::string sOptions = sText.str();
        const size_t uAt = sOptions.find(sLine);
        ASSERT_NE(uAt, std::string::npos) << sLine;
        sOptions.replace(uAt, sLine.size(), sNew);
        std::ofstream(sPath) << sOptions;
    }

    static std::string ErrorLog()
    {
        std::ifstream tLog("ErrorLog.txt");
        std::stringstream sText;
        sText << tLog.rdbuf();
        return sText.str();
    }

    cTestTempDir m_tDir;
};
} // namespace

TEST_F(cVelkorGamePCTest, OpensTheConfiguredWindowRunsFramesAndEndsOnAltF4)
{
    sRun tRun;
    EXPECT_EQ(Run(tRun), 0);
    ASSERT_EQ(tRun.m_uPasses, 1u);
    ASSERT_EQ(tRun.m_aClientWidths.size(), 1u) << "frames ran";
    EXPECT_EQ(tRun.m_aClientWidths[0], 803);
    EXPECT_EQ(tRun.m_aClientHeights[0], 603);
    EXPECT_TRUE(tRun.m_aArchiveMounted[0]);
    EXPECT_TRUE(tRun.m_aDevices[0]) << "frames are cleared and presented by the device";
    // The 800 x 600 render window is smaller than the 1024 x 768 layout: half-scale HUD,
    // centred in the window's width.
    EXPECT_EQ(tRun.m_aHUDScales[0], 0.5f) << "the client's viewport follows the window";
    EXPECT_EQ(tRun.m_aOffsetsX[0], (800 - 512) / 2) << "the render window is 800 wide";
    EXPECT_EQ(tRun.m_aStatuses[0], E_GAMESTATUS_OFFGAME) << "the status order came back";
    EXPECT_EQ(g_pGamePC, nullptr);
    EXPECT_EQ(g_pGlobals, nullptr);
    EXPECT_TRUE(g_aLeakReports.empty()) << g_aLeakReports.front();
    EXPECT_EQ(ErrorLog().find("ERROR"), std::string::npos) << ErrorLog();
}

// The display and the device start with the options the player saved, at the first start and
// again after a restart; a saved file without the texture folder key takes the default copy's
// folder ("Graph/Maps//" would find no texture). The device is given the language's font file.
TEST_F(cVelkorGamePCTest, TheDisplayAndTheDeviceStartWithTheSavedOptions)
{
    SetOption("WaterEffect=1", "WaterEffect=0");
    SetOption("MultiSampling=0", "MultiSampling=2");
    SetOption("Gamma=1.000000", "Gamma=1.500000");
    SetOption("WindowDevice=0", "WindowDevice=1");
    SetOption("DisplayConsole=0", "DisplayConsole=1");
    SetOption("TexturesDir=\"high\"", "");
    // The chosen language names a font definition file (a loose file wins over the archive's).
    std::filesystem::create_directories("Data/Bin/settings");
    std::ofstream("Data/Bin/settings/localization.ini") << "[Default]\ncsv=\"\"\nfontfile=\"\"\n"
                                                           "[English]\ncsv=\"\"\n"
                                                           "fontfile=\"EnglishFonts.ini\"\n";
    sRun tRun;
    tRun.m_uRestarts = 1;
    EXPECT_EQ(Run(tRun), 0);
    ASSERT_EQ(tRun.m_uPasses, 2u);
    ASSERT_EQ(tRun.m_aClientWidths.size(), 2u) << "frames ran in both passes";
    // What the second pass saw, after the restart.
    EXPECT_EQ(tRun.m_iWaterEffect, 0) << "water effect off is kept";
    EXPECT_EQ(tRun.m_iMultiSampling, 2);
    EXPECT_FLOAT_EQ(tRun.m_fGamma, 1.5f);
    EXPECT_EQ(tRun.m_iWindowDevice, 1);
    EXPECT_TRUE(tRun.m_bConsole);
    EXPECT_TRUE(tRun.m_bFps) << "the console's overlay carries the frame rate";
    EXPECT_EQ(tRun.m_sTextureFolder, "Graph/Maps/high/");
    EXPECT_EQ(tRun.m_sLanguageFont, "Bin/settings/EnglishFonts.ini");
    EXPECT_EQ(tRun.m_sDeviceFont, tRun.m_sLanguageFont);
    EXPECT_TRUE(g_aLeakReports.empty()) << g_aLeakReports.front();
}

TEST_F(cVelkorGamePCTest, LosingTheWindowReleasesHeldControlsAndPausesPadOutput)
{
    sRun tRun;
    tRun.m_bDeactivate = true;
    EXPECT_EQ(Run(tRun), 0);
    EXPECT_GE(tRun.m_uReleaseRequests, 1u) << "the free camera and held car controls are released";
    EXPECT_TRUE(tRun.m_bPadOutputPausedWhileLost);
    EXPECT_FALSE(tRun.m_bPadOutputPausedAfter);
    ASSERT_TRUE(tRun.m_bSoundEngine) << "the sample options enable sound";
    EXPECT_TRUE(tRun.m_bMutedWhileLost);
    EXPECT_FALSE(tRun.m_bMutedAfter);
    EXPECT_TRUE(g_aLeakReports.empty()) << g_aLeakReports.front();
}

TEST_F(cVelkorGamePCTest, RestartBuildsANewPassTwiceWithoutLeaks)
{
    sRun tRun;
    tRun.m_uRestarts = 2;
    EXPECT_EQ(Run(tRun), 0);
    ASSERT_EQ(tRun.m_uPasses, 3u);
    ASSERT_EQ(tRun.m_aClientWidths.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(tRun.m_aClientWidths[i], 803) << "each pass opens its window again";
        EXPECT_TRUE(tRun.m_aArchiveMounted[i]) << "each pass mounts the archive again";
        EXPECT_TRUE(tRun.m_aDevices[i]);
    }
    EXPECT_FALSE(g_bRestartApplication);
    EXPECT_TRUE(g_aLeakReports.empty()) << g_aLeakReports.front();
}

// A pass ended with a failure code ends the program with it; only the last pass's code counts.
TEST_F(cVelkorGamePCTest, TheProgramEndsWithTheLastPassesQuitCode)
{
    struct sCase
    {
        uint32_t m_uRestarts;
        int32_t m_iRestartQuitCode, m_iLastQuitCode, m_iExpected;
    };
    const sCase aCases[] = {{0, 0, 3, 3}, {1, 0, 4, 4}, {1, 7, 0, 0}};
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(testing::Message() << r.m_uRestarts << " restarts, last code " << r.m_iLastQuitCode);
        sRun tRun;
        tRun.m_uRestarts = r.m_uRestarts;
        tRun.m_iRestartQuitCode = r.m_iRestartQuitCode;
        tRun.m_iLastQuitCode = r.m_iLastQuitCode;
        EXPECT_EQ(Run(tRun), r.m_iExpected);
        EXPECT_EQ(tRun.m_uPasses, r.m_uRestarts + 1);
    }
}

TEST_F(cVelkorGamePCTest, SoloLevelOnTheCommandLineIsLoadedThroughTheLevelLoader)
{
    sRun tRun;
    tRun.m_sCommandLine = "-solo:FrBistroDayRace -launch";
    EXPECT_EQ(Run(tRun), 0);
    ASSERT_EQ(tRun.m_aLevels.size(), 1u) << "frames ran";
    EXPECT_EQ(tRun.m_aLevels[0], "FrBistroDayRace");
    EXPECT_GE(tRun.m_aStatuses[0], E_GAMESTATUS_INGAME) << "started (paused when the window lost focus)";
    EXPECT_GE(tRun.m_aCreated[0], 10u) << "the level's objects were created";
    // The day's sun reaches every caster: the counter and the road cast shadows far from the
    // lamp, as the car does.
    EXPECT_GE(tRun.m_aCasters[0], 4u);
    EXPECT_EQ(tRun.m_aLitCasters[0], tRun.m_aCasters[0]);
    EXPECT_NE(ErrorLog().find("Level Bin/Levels/FrBistroDayRace.ini:"), std::string::npos)
        << ErrorLog();
    // Every model, texture and the lightmap the level names are in the sample data and match
    // the scene, and the player's car finds its wheel objects: nothing is reported (RunAlone).
    EXPECT_TRUE(g_tReports.m_aErrors.empty() && g_tReports.m_aAsserts.empty());
    EXPECT_TRUE(g_aLeakReports.empty()) << g_aLeakReports.front();
}

// A solo race played with the keyboard: once the car stands on the grid, Up is held down through
// the X server (xdotool) and the car must drive forward down its lane while the view of the
// player's camera stays close behind it.
struct sDrive
{
    unsigned long m_uWindow = 0;
    uint32_t m_uFrames = 0;      // frames since the game started
    uint32_t m_uHeldFrames = 0;  // frames since Up went down
    bool m_bHeld = false;
    bool m_bIntroSkipped = false;
    P3d m_vStart = P3d(0, 0, 0); // the car when Up went down
    P3d m_vEnd = P3d(0, 0, 0);
    P3d m_vView = P3d(0, 0, 0);  // the view's camera at the end
    uint32_t m_uCar = 0;
    std::string m_sFailure;
};
constexpr uint32_t k_DRIVE_WAIT = 3000;  // frames the car may take to reach the grid
constexpr uint32_t k_DRIVE_FRAMES = 3000; // frames Up may be held before the car has driven
// Up is held until the car is this far from its start: a count of frames would let it drive off
// the floor on a slow machine, where every frame carries more simulation steps.
constexpr float k_DRIVE_DISTANCE = 20.0f;

void XDoTool(const sDrive& rDrive, const std::string& sArguments)
{
    const std::string sWindow = std::to_string(rDrive.m_uWindow);
    const std::string sCommand = "xdotool windowraise " + sWindow + " windowfocus --sync " +
                                 sWindow + " " + sArguments + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(sCommand.c_str()), 0) << sCommand;
}

void OnDriveFrame(cVelkorGamePC& rApp, uint32_t uFrame, void* pContext)
{
    sDrive& r = *static_cast<sDrive*>(pContext);
    cLooper* pLooper = rApp.GetGameLib()->GetLooper();
    cClientSim* pClient = pLooper->GetClientSim();
    if (uFrame == 2)
    {
        SDL_SysWMinfo sInfo;
        SDL_VERSION(&sInfo.version);
        if (SDL_GetWindowWMInfo(Win32GetSdlWindow(rApp.GetMainWindow()), &sInfo))
            r.m_uWindow = sInfo.info.x11.window;
    }
    const uint32_t uCar = pClient->GetPlayerCarID(0);
    if (pLooper->GetGameStatus() < E_GAMESTATUS_INGAME || uCar == 0)
        return;
    ++r.m_uFrames;
    // A key skips the level's intro, as a player would; the client then answers the start
    // countdown on its own.
    if (!r.m_bIntroSkipped && r.m_uFrames > 30)
    {
        XDoTool(r, "key Up");
        r.m_bIntroSkipped = true;
    }
    const cResident* pCar = pLooper->GetWorldAccess()->GetResident(uCar);
    const bool bPlaying = pClient->GetPlayerState(0) == 3;
    if (!r.m_bHeld)
    {
        if (!bPlaying || pCar == nullptr)
        {
            if (r.m_uFrames > k_DRIVE_WAIT)
            {
                r.m_sFailure = "the car never started";
                PostMessageA(rApp.GetMainWindow(), WM_SYSKEYDOWN, VK_MENU, (0x38L << 16) | (1L << 29));
                PostMessageA(rApp.GetMainWindow(), WM_SYSKEYDOWN, VK_F4, (0x3EL << 16) | (1L << 29));
            }
            return;
        }
        r.m_uCar = uCar;
        r.m_vStart = pCar->GetMatrix().GetPosition();
        XDoTool(r, "keydown Up");
        r.m_bHeld = true;
        return;
    }
    if (++r.m_uHeldFrames % 60 == 0)
        XDoTool(r, "keydown Up"); // again, should another window have taken the keyboard
    const bool bDriven =
        pCar != nullptr && lcMaths::fNorme(pCar->GetMatrix().GetPosition() - r.m_vStart) >= k_DRIVE_DISTANCE;
    if (!bDriven && r.m_uHeldFrames < k_DRIVE_FRAMES)
        return;
    if (pCar != nullptr)
        r.m_vEnd = pCar->GetMatrix().GetPosition();
    const cResidentCamera* pCamera = dynamic_cast<const cResidentCamera*>(
        pLooper->GetWorldAccess()->GetResident(pClient->GetViewCamera(0)));
    if (pCamera != nullptr)
        r.m_vView = pCamera->GetViewMatrix().GetPosition();
    XDoTool(r, "keyup Up");
    r.m_uHeldFrames = 0;
    r.m_bHeld = false;
    r.m_uFrames = 0;
    PostMessageA(rApp.GetMainWindow(), WM_SYSKEYDOWN, VK_MENU, (0x38L << 16) | (1L << 29));
    PostMessageA(rApp.GetMainWindow(), WM_SYSKEYDOWN, VK_F4, (0x3EL << 16) | (1L << 29));
}

// Holds Up in -solo:FrBistroDayRace through the X server until the car has driven 20 m, then quits.
void DriveDayRace(sDrive& rDrive)
{
    ASSERT_EQ(std::system("command -v xdotool > /dev/null"), 0) << "xdotool is needed";
    sRunHooks sHooks;
    sHooks.m_pfnPassStarted = RecordLeaks;
    sHooks.m_pfnFrame = OnDriveFrame;
    sHooks.m_pContext = &rDrive;
    EXPECT_EQ(played::RunAlone("-solo:FrBistroDayRace -launch", sHooks, &g_tReports), 0);
    ASSERT_EQ(rDrive.m_sFailure, "");
    ASSERT_NE(rDrive.m_uCar, 0u) << "the player's car was on the grid";
    EXPECT_TRUE(g_aLeakReports.empty()) << g_aLeakReports.front();
}

TEST_F(cVelkorGamePCTest, UpDrivesThePlayersCar)
{
    sDrive tDrive;
    DriveDayRace(tDrive);
    const P3d vMove = tDrive.m_vEnd - tDrive.m_vStart;
    // The grid faces +z: the car drives its 20 m forward and stays on the floor. The computer
    // drivers beside it on the grid may bump it aside by a few metres, but not turn it round.
    EXPECT_GT(vMove.z, 0.8f * k_DRIVE_DISTANCE) << "from z " << tDrive.m_vStart.z << " to "
                                                << tDrive.m_vEnd.z;
    EXPECT_LT(std::abs(vMove.x), 0.5f * vMove.z) << "from x " << tDrive.m_vStart.x << " to "
                                                 << tDrive.m_vEnd.x;
    EXPECT_GT(tDrive.m_vEnd.y, -1.0f) << "the floor holds the car";
}

// The player drives from the grid seen from behind his car: no track camera takes the view there.
TEST_F(cVelkorGamePCTest, TheViewFollowsTheDrivenCar)
{
    sDrive tDrive;
    DriveDayRace(tDrive);
    // The chase camera follows: the view stays within 20 m of the car, behind it.
    const P3d vGap = tDrive.m_vEnd - tDrive.m_vView;
    EXPECT_LT(lcMaths::fNorme(vGap), 20.0f) << "view at z " << tDrive.m_vView.z;
    EXPECT_GT(vGap.z, 0.0f) << "the view looks at the car from behind";
}

namespace
{
// The problems a whole-program run wrote on its output: every message box (caption and text)
// except those naming an expected text, and every error or assertion line.
std::string OutputProblems(const std::string& sFile, const std::string& sExpectedBox)
{
    std::ifstream tOut(sFile);
    std::vector<std::string> aLines;
    for (std::string sLine; std::getline(tOut, sLine);)
        aLines.push_back(sLine);
    std::string sProblems;
    for (size_t i = 0; i < aLines.size(); ++i)
    {
        const std::string& rLine = aLines[i];
        if (rLine.rfind("[msgbox] ", 0) == 0 && rLine.rfind("[msgbox] ->", 0) != 0)
        {
            const std::string sText = i + 1 < aLines.size() ? aLines[i + 1] : "";
            if (rLine.find(sExpectedBox) == std::string::npos && sText.find(sExpectedBox) == std::string::npos)
                sProblems += "box: " + rLine + " / " + sText + "\n";
        }
        else if (rLine.find("ERROR") != std::string::npos || rLine.find("ASSERT") != std::string::npos)
            sProblems += rLine + "\n";
    }
    return sProblems;
}
} // namespace

// "-loadpack" loads every level of pack 0 (every challenge) in challenge order, then quits,
// with no message box and no error on the way (the lightmap of each level matches its scene).
TEST(cVelkorGamePC, ProgramQuitsWithCodeZeroAfterABatchLoad)
{
    cTestTempDir tDir;
    const std::string sBuild = std::string(QUORVEL_SAMPLEDATA) + " . > sampledata.txt 2>&1";
    ASSERT_EQ(std::system(sBuild.c_str()), 0);
    // Another copy of the program on a shared machine asks whether to start a second one.
    const std::string sOtherCopy = "is already running";
    const std::string sRun = "XDG_DATA_HOME=\"" + tDir.GetPath().string() +
                             "/user\" QUORVEL_MSGBOX=fail QUORVEL_MSGBOX_EXPECT=\"ok:" + sOtherCopy +
                             "\" " + QUORVEL_PROGRAM + " -loadpack > out.txt 2>&1";
    const int iLock = open("/tmp/quorvel-played-walks.lock", O_CREAT | O_RDWR, 0666);
    ASSERT_GE(iLock, 0);
    flock(iLock, LOCK_EX);
    const int iStatus = std::system(sRun.c_str());
    flock(iLock, LOCK_UN);
    close(iLock);
    ASSERT_TRUE(WIFEXITED(iStatus));
    EXPECT_EQ(WEXITSTATUS(iStatus), 0);
    EXPECT_EQ(OutputProblems("out.txt", sOtherCopy), "");
    std::ifstream tLog("ErrorLog.txt");
    std::vector<std::string> aLoaded;
    std::string sLine;
    std::string sProblems;
    while (std::getline(tLog, sLine))
    {
        const size_t uAt = sLine.find("Level Bin/Levels/");
        if (uAt != std::string::npos)
            aLoaded.push_back(sLine.substr(uAt + 17, sLine.find(".ini:", uAt) - uAt - 17));
        else if (sLine.find("ERROR") != std::string::npos || sLine.find("ASSERT") != std::string::npos)
            sProblems += sLine + "\n";
    }
    ASSERT_EQ(aLoaded.size(), 46u) << "every challenge's level";
    for (int32_t i = 0; i < 46; ++i)
        EXPECT_EQ(aLoaded[i], GetChallengeName(i)) << i;
    EXPECT_EQ(sProblems, "");
}

TEST(cVelkorGamePC, SecondInstanceStopsWhenTheUserCancels)
{
    cTestTempDir tDir;
    // A run folder as a player has it: the box asked about is the only one.
    const std::string sBuild = std::string(QUORVEL_SAMPLEDATA) + " . > sampledata.txt 2>&1";
    ASSERT_EQ(std::system(sBuild.c_str()), 0);
    // The first instance is this test: it holds the lock where the program looks for it,
    // in the per-user folder they share.
    const std::filesystem::path sUser = tDir.GetPath() / "user";
    std::filesystem::create_directories(sUser);
    cScopedEnvironment tUser("XDG_DATA_HOME", sUser.c_str());
    HANDLE hMutex = CreateMutexA(nullptr, TRUE, "Quorvel - Nimbrost");
    ASSERT_NE(hMutex, nullptr);
    const std::string sRun = "QUORVEL_MSGBOX=fail QUORVEL_MSGBOX_EXPECT='cancel:" +
                             std::string(played::k_SECOND_INSTANCE) + "' " +
                             QUORVEL_PROGRAM + " > out.txt 2>&1";
    const int iStatus = std::system(sRun.c_str());
    CloseHandle(hMutex);
    ASSERT_TRUE(WIFEXITED(iStatus));
    EXPECT_EQ(WEXITSTATUS(iStatus), 0);
    std::ifstream tOut("out.txt");
    std::stringstream sText;
    sText << tOut.rdbuf();
    EXPECT_NE(sText.str().find("Quorvel is already running. Do you still want to launch another one ?"),
              std::string::npos)
        << sText.str();
}
