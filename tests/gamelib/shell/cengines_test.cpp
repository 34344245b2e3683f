#include "cengines.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <png.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "coreservices.h"
#include "cdatabank.h"
#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "joint.h"
#include "objects.h"
#include "cenginegraph.h"
#include "cshadowmanager.h"
#include "cshadowprojlight.h"
#include "cstringmanager.h"
#include "databanktestfiles.h"
#include "estrings.h"
#include "expectedboxes.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lghud.h"
#include "lctime.h"
#include "windows.h"
#include "testmodeldevice.h"
#include "testtempdir.h"
#include "../../libdirectx/ldxstarteddevice.h"

TEST(cEngines, FullScreenFramePeriodStaysWithinItsRange)
{
    struct sCase
    {
        int32_t m_iRate;
        double m_dPeriod;
    };
    const sCase aCases[] = {
        {0, 0.015},
        {1, 0.015},
        {40, 0.015},
        {60, static_cast<double>(1.0f / 60.0f - 0.01f)},
        {75, static_cast<double>(1.0f / 75.0f - 0.01f)},
        {100, 0.0},
        {144, 0.0},
        {-5, 0.0},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_iRate);
        EXPECT_DOUBLE_EQ(cEngines::FullScreenFramePeriod(r.m_iRate), r.m_dPeriod);
    }
}

namespace
{
// Each reading moves the clock on by its step.
struct sSteppingClock
{
    static double Read(void* pContext)
    {
        sSteppingClock* p = static_cast<sSteppingClock*>(pContext);
        ++p->m_iReads;
        p->m_dNow += p->m_dStep;
        return p->m_dNow;
    }
    double m_dNow = 0.0;
    double m_dStep = 0.001;
    int32_t m_iReads = 0;
};
} // namespace

TEST(cEngines, TickWaitsHalfAFramePeriodAndClockPausesWithoutJump)
{
    cTestTempDir tDir;
    cTestCoreServices tCore;
    sSteppingClock tClock;
    cEngines* pEngines = LC_NEW(cEngines)();
    pEngines->SetClock(sSteppingClock::Read, &tClock);
    pEngines->StartServices();

    tClock.m_iReads = 0;
    const double dStart = pEngines->GetEngineTime();
    pEngines->Update();
    EXPECT_GE(pEngines->GetEngineTime() - dStart, 0.0075);
    EXPECT_EQ(tClock.m_iReads, 8) << "spins 1 ms readings until 7.5 ms passed";

    tClock.m_dStep = -1.0;
    tClock.m_iReads = 0;
    pEngines->Update();
    EXPECT_EQ(tClock.m_iReads, 1) << "a clock going backwards does not hold the frame";
    tClock.m_dStep = 0.001;

    pEngines->ReadClock();
    const double dBefore = pEngines->GetTime();
    pEngines->PauseClock();
    pEngines->ReadClock();
    pEngines->PauseClock(); // a second pause keeps the first start
    pEngines->ReadClock();
    EXPECT_DOUBLE_EQ(pEngines->GetTime(), dBefore);
    pEngines->ResumeClock();
    EXPECT_DOUBLE_EQ(pEngines->GetTime(), dBefore);
    pEngines->ResumeClock(); // nothing without a pause
    pEngines->ReadClock();
    EXPECT_NEAR(pEngines->GetTime(), dBefore + 0.001, 1e-12);

    pEngines->Shutdown();
    LC_DELETE(pEngines);
}

// Start-up reads the texture folder from the user's options file, else the default one; when
// neither opens, "pOptionsIni" is reported once and the start goes on.
TEST(cEngines, AnOptionsFileThatOpensNowhereIsReportedAtStart)
{
    cTestTempDir tDir;
    cTestUserHome tHome;
    cTestCoreServices tCore;
    struct sCase
    {
        const char* m_pName;
        std::filesystem::path m_sOptions; // empty: no options file anywhere
        int32_t m_iReports;
    };
    const sCase aCases[] = {
        {"no options file", "", 1},
        {"the default copy", "Default/Settings/Options.ini", 0},
        {"the user's copy", tHome.UserFolder() / "Save/Settings/Options.ini", 0},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        std::filesystem::remove_all("Default");
        std::filesystem::remove_all(tHome.UserFolder());
        if (!r.m_sOptions.empty())
        {
            WriteTestFile(r.m_sOptions, "[Graph]\nTexturesDir=\"low\"\n");
        }
        tCore.ClearReports();
        cEngines* pEngines = LC_NEW(cEngines)();
        pEngines->StartServices();
        int32_t iReports = 0;
        for (const sTestReport& rReport : tCore.GetReports())
        {
            iReports += rReport.m_iChannel == E_ERRORCHANNEL_ASSERT &&
                                rReport.m_sExpression == "pOptionsIni"
                            ? 1
                            : 0;
        }
        EXPECT_EQ(iReports, r.m_iReports) << tCore.DescribeReports();
        // Started solo, the link already names a server to ask: this machine.
        EXPECT_EQ(pEngines->GetNet()->GetStatus(), E_NET_STATUS_SOLO);
        EXPECT_TRUE(pEngines->GetNet()->IsRemoteValid());
        pEngines->Shutdown();
        LC_DELETE(pEngines);
    }
}

// The user's options file names the texture folder; one that leaves it out or empty (written by
// hand) takes the default copy's, where an empty folder would leave every texture unfound.
TEST(cEngines, AUserOptionsFileWithoutATextureFolderTakesTheDefaultCopys)
{
    cTestTempDir tDir;
    cTestUserHome tHome;
    cTestCoreServices tCore;
    struct sCase
    {
        const char* m_pName;
        const char* m_pUser; // null: no user file
        const char* m_pFolder;
    };
    const sCase aCases[] = {
        {"the user's folder", "[Graph]\nTexturesDir=\"low\"\n", "low"},
        {"no folder in the user's file", "[Graph]\nDisplayConsole=1\n", "high"},
        {"an empty folder in the user's file", "[Graph]\nTexturesDir=\"\"\n", "high"},
        {"no user file", nullptr, "high"},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        std::filesystem::remove_all(tHome.UserFolder());
        WriteTestFile("Default/Settings/Options.ini", "[Graph]\nTexturesDir=\"high\"\n");
        if (r.m_pUser != nullptr)
        {
            WriteTestFile(tHome.UserFolder() / "Save/Settings/Options.ini", r.m_pUser);
        }
        tCore.ClearReports();
        cEngines* pEngines = LC_NEW(cEngines)();
        pEngines->StartServices();
        EXPECT_STREQ(pEngines->GetTexturesDir().GetText(), r.m_pFolder);
        for (const sTestReport& rReport : tCore.GetReports())
        {
            EXPECT_NE(rReport.m_sExpression, "pOptionsIni");
        }
        pEngines->Shutdown();
        LC_DELETE(pEngines);
    }
}

// With NativeResolution the options take the desktop's current mode whatever the file holds,
// and the switch is cleared, so that options saved later keep that mode; without it the file's
// mode stays.
TEST(cEngines, NativeResolutionPutsTheDesktopModeInTheOptions)
{
    cTestTempDir tDir;
    cTestUserHome tHome;
    cTestCoreServices tCore;
    DEVMODEA sDesktop = {};
    sDesktop.dmSize = sizeof(sDesktop);
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &sDesktop))
    {
        GTEST_SKIP() << "no display (run under xvfb-run)";
    }
    ASSERT_NE(sDesktop.dmPelsWidth, 320u);
    for (const bool bNative : {true, false})
    {
        SCOPED_TRACE(bNative);
        WriteTestFile("Default/Settings/Options.ini",
                      std::string("[Graph]\nTexturesDir=\"high\"\nWindowWidth=320\n"
                                  "WindowHeight=200\nWindowDepth=16\nRefreshRate=50\n"
                                  "NativeResolution=") +
                          (bNative ? "1" : "0") + "\n");
        cEngines* pEngines = LC_NEW(cEngines)();
        pEngines->StartServices();
        const sGameOptions& r = pEngines->GetDataBank()->m_sOptions;
        const int32_t aiExpected[4] = {bNative ? static_cast<int32_t>(sDesktop.dmPelsWidth) : 320,
                                       bNative ? static_cast<int32_t>(sDesktop.dmPelsHeight) : 200,
                                       bNative ? static_cast<int32_t>(sDesktop.dmBitsPerPel) : 16,
                                       bNative ? static_cast<int32_t>(sDesktop.dmDisplayFrequency)
                                               : 50};
        EXPECT_EQ(r.m_iWindowWidth, aiExpected[0]);
        EXPECT_EQ(r.m_iWindowHeight, aiExpected[1]);
        EXPECT_EQ(r.m_iWindowDepth, aiExpected[2]);
        EXPECT_EQ(r.m_iRefreshRate, aiExpected[3]);
        EXPECT_FALSE(r.m_bNativeResolution);
        pEngines->Shutdown();
        LC_DELETE(pEngines);
    }
}

namespace
{
bool IsMapped(const char* pLibrary)
{
    std::ifstream tMaps("/proc/self/maps");
    std::string sLine;
    while (std::getline(tMaps, sLine))
    {
        if (sLine.find(pLibrary) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}

// Exits with 0 when none of the window, picture and sound libraries is mapped before or after
// the services' start and stop, and each is mapped once the program calls it; otherwise with
// the number of the first step that went wrong.
void StartAndStopWithoutAWindow()
{
    const char* const apLIBRARIES[] = {"libSDL2", "libpng16", "libvorbisfile"};
    int iFailed = 0;
    const auto check = [&iFailed](int iStep, bool bExpected, const char* pLibrary) {
        iFailed = iFailed == 0 && IsMapped(pLibrary) != bExpected ? iStep : iFailed;
    };
    for (const char* pLibrary : apLIBRARIES)
    {
        check(1, false, pLibrary);
    }
    {
        cTestTempDir tDir;
        cTestUserHome tHome;
        cTestCoreServices tCore;
        CopySampleData();
        cEngines* pEngines = LC_NEW(cEngines)();
        pEngines->StartServices();
        pEngines->Shutdown();
        LC_DELETE(pEngines);
    }
    for (const char* pLibrary : apLIBRARIES)
    {
        check(2, false, pLibrary);
    }
    SDL_GetTicks();
    check(3, true, apLIBRARIES[0]);
    const png_byte aSignature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    iFailed = iFailed == 0 && png_sig_cmp(aSignature, 0, 8) != 0 ? 4 : iFailed;
    check(4, true, apLIBRARIES[1]);
    iFailed = iFailed == 0 && ov_clear(nullptr) != 0 ? 5 : iFailed;
    check(5, true, apLIBRARIES[2]);
    std::exit(iFailed);
}
} // namespace

// A game with no window (the headless race) never pays for mapping SDL, libpng and libvorbisfile
// (and the fifty libraries they need); the stand-ins open each on their first call to it. Run in
// a fresh process of its own.
TEST(cEnginesDeathTest, ServicesStartAndStopWithoutOpeningTheWindowPictureAndSoundLibraries)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartAndStopWithoutAWindow(), ::testing::ExitedWithCode(0), "");
}

namespace
{
// Engines started on the performance counter (no injected clock), as the program runs them.
cEngines* StartEnginesOnTheRealClock()
{
    LARGE_INTEGER tFrequency;
    LARGE_INTEGER tNow;
    QueryPerformanceFrequency(&tFrequency);
    QueryPerformanceCounter(&tNow);
    lcSetTimerOrigin(tNow.QuadPart, 1000.0 / static_cast<double>(tFrequency.QuadPart));
    cEngines* pEngines = LC_NEW(cEngines)();
    pEngines->StartServices();
    return pEngines;
}
} // namespace

// The program's start-up on a window: the device starts before the collision, physics and graph
// engines, and the graph engine starts on it, its console taking the display channel's lines.
TEST(cEngines, StartUpOnAWindowStartsTheGraphEngineOnTheDevice)
{
    cTestTempDir tDir;
    cTestCoreServices tCore;
    HWND hWindow = D3d9TestCreateWindow(64, 48);
    if (hWindow == nullptr)
        GTEST_SKIP() << "no display (run under xvfb-run)";
    InstallSampleEffects();
    cEngines* pEngines = LC_NEW(cEngines)();
    ASSERT_TRUE(pEngines->Init(hWindow));
    cEngineGraph* pGraph = pEngines->GetGraph();
    ASSERT_NE(pGraph, nullptr);
    EXPECT_TRUE(pGraph->IsInit());
    ASSERT_NE(pEngines->GetDevice(), nullptr);
    EXPECT_EQ(pGraph->GetDevice(), pEngines->GetDevice());
    EXPECT_EQ(pEngines->GetDevice()->GetResourceCache(), pGraph->GetResourceCache());
    EXPECT_TRUE(pGraph->IsFpsShown());
    EXPECT_EQ(g_pEngines, pEngines);
    LC_REPORT(E_ERRORCHANNEL_DISPLAY, 0, "after start-up");
    ASSERT_EQ(pGraph->GetConsoleShown(), 1u);
    EXPECT_STREQ(pGraph->GetConsoleLine(0).GetText(), "after start-up");
    pEngines->Shutdown();
    LC_DELETE(pEngines);
    D3d9TestDestroyWindow(hWindow);
}

TEST(cEngines, IdleTickSleepsInsteadOfSpinning)
{
    cTestTempDir tDir;
    cTestCoreServices tCore;
    cEngines* pEngines = StartEnginesOnTheRealClock();
    pEngines->Update();
    const std::clock_t tCpuStart = std::clock();
    const double dStart = pEngines->GetEngineTime();
    for (int32_t i = 0; i < 10; ++i)
    {
        pEngines->Update();
    }
    const double dWall = pEngines->GetEngineTime() - dStart;
    const double dCpu = static_cast<double>(std::clock() - tCpuStart) / CLOCKS_PER_SEC;
    EXPECT_GE(dWall, 10 * 0.0075);
    EXPECT_LT(dCpu, 0.5 * dWall) << "the frame limiter holds a core while it waits";
    pEngines->Shutdown();
    LC_DELETE(pEngines);
    lcSetTimerOrigin(0, 0.0);
}

// A frame that itself took longer than the half period must not be held again at its next tick
// (the wait is counted from the previous tick, not from that tick's reading of the clock).
TEST(cEngines, TickAfterALongFrameDoesNotWait)
{
    cTestTempDir tDir;
    cTestCoreServices tCore;
    cEngines* pEngines = StartEnginesOnTheRealClock();
    // A tick that waited would sleep at least the whole 7 ms of the 7.5 ms half period; one that
    // does not can still lose a few milliseconds to a busy machine's scheduler, so the shortest of
    // ten is compared with 6 ms.
    double dShortest = 1.0;
    for (int32_t i = 0; i < 10; ++i)
    {
        pEngines->Update();
        const double dFrameEnd = pEngines->GetEngineTime() + 0.010;
        while (GetTimeSeconds() < dFrameEnd)
        {
        }
        const double dBefore = GetTimeSeconds();
        pEngines->Update();
        dShortest = std::min(dShortest, pEngines->GetEngineTime() - dBefore);
    }
    EXPECT_LT(dShortest, 0.006) << "a tick 10 ms after the last one waited";
    pEngines->Shutdown();
    LC_DELETE(pEngines);
    lcSetTimerOrigin(0, 0.0);
}

TEST(cEngines, OwnerTableGrowsToTheIdAndForgetsDestroyedObjects)
{
    cTestTempDir tDir;
    cTestCoreServices tCore;
    cEngines* pEngines = LC_NEW(cEngines)();
    pEngines->StartServices();

    tCore.ClearReports(); // the start reports the missing data files of this empty folder
    pEngines->RegisterObject(10, 77);
    for (uint32_t u = 1; u < 10; ++u)
    {
        EXPECT_EQ(pEngines->GetObject(u), 0u) << u;
    }
    EXPECT_EQ(pEngines->GetObject(10), 77u);
    EXPECT_EQ(pEngines->GetObject(500), 0u) << "beyond the table: no owner";
    EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << tCore.DescribeReports();

    pEngines->RegisterObject(3, 5);
    pEngines->DestroyObject(10);
    EXPECT_EQ(pEngines->GetObject(10), 0u);
    EXPECT_EQ(pEngines->GetObject(3), 5u);
    EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << tCore.DescribeReports();

    EXPECT_EQ(pEngines->GetObject(0), 0u);
    EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ASSERT), 1) << "id 0 is never an object";
    pEngines->Shutdown();
    LC_DELETE(pEngines);
}

// Resetting an object's batches restarts that object's particle systems and no other's; an id
// without a graph object is reported.
TEST(cEngines, ResetGraphObjectBatchesRestartsThatObjectOnly)
{
    cTestTempDir tDir;
    cTestCoreServices tCore;
    cEngines* pEngines = LC_NEW(cEngines)();
    pEngines->StartServices();
    tCore.ClearReports(); // the start reports the missing data files of this empty folder
    cTestMeshDefinition* pSparks = LC_NEW(cTestMeshDefinition)("Cars/Sparkle.ldo", {});
    auto* pLeft = static_cast<cTestMeshObject*>(pSparks->Instantiate());
    auto* pRight = static_cast<cTestMeshObject*>(pSparks->Instantiate());
    pEngines->GetGraph()->FileWorldObject(4, pLeft);
    pEngines->GetGraph()->FileWorldObject(5, pRight);

    pEngines->ResetGraphObjectBatches(5);
    pEngines->ResetGraphObjectBatches(5);
    EXPECT_EQ(pRight->GetRestarts(), 2u);
    EXPECT_EQ(pLeft->GetRestarts(), 0u);
    EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << tCore.DescribeReports();
    pEngines->ResetGraphObjectBatches(9);
    EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ASSERT), 1) << "no graph object 9";
    EXPECT_EQ(pLeft->GetRestarts() + pRight->GetRestarts(), 2u);

    pEngines->GetGraph()->EmptyWorldObjects();
    LC_DELETE(pLeft);
    LC_DELETE(pRight);
    LC_DELETE(pSparks);
    pEngines->Shutdown();
    LC_DELETE(pEngines);
}

TEST(cEngines, BattleTableAndMessageBoxes)
{
    struct sCase
    {
        uint32_t m_uWorld;
        uint32_t m_uBattle;
        int32_t m_iChallenge;
    };
    const sCase aCases[] = {{0, 0, 2}, {0, 4, 1}, {1, 1, 19}, {2, 0, 29}, {3, 4, 38}};
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_iChallenge);
        EXPECT_EQ(static_cast<int32_t>(cEngines::GetDefiChallenge(r.m_uWorld, r.m_uBattle)),
                  r.m_iChallenge);
    }

    cTestTempDir tDir;
    cTestCoreServices tCore;
    cEngines* pEngines = LC_NEW(cEngines)();
    pEngines->StartServices();
    EXPECT_FALSE(pEngines->ShowMessageBox(E_STRINGS(1), E_STRINGS(2), E_STRINGS(3)));
    // Without string tables the modal box has nothing to show.
    cStringManager* pSaved = g_pStrings;
    g_pStrings = nullptr;
    EXPECT_EQ(pEngines->ShowModalMessageBox(E_STRINGS(449), E_STRINGS(450), E_STRINGS(444)), -1);
    EXPECT_TRUE(tCore.HasReport(E_ERRORCHANNEL_TRACE, "Modal message box failed"));
    // The aborted network game's box: the player reads its title and text.
    cStringManager tStrings;
    g_pStrings = &tStrings;
    tCore.ClearReports();
    testing::internal::CaptureStderr();
    int32_t iAnswer = -2;
    {
        const cExpectedBoxes tBox("You are the last online");
        iAnswer = pEngines->ShowModalMessageBox(E_STRINGS(449), E_STRINGS(450), E_STRINGS(444));
    }
    const std::string sShown = testing::internal::GetCapturedStderr();
    g_pStrings = pSaved;
    EXPECT_EQ(iAnswer, 0) << "its button was pressed";
    EXPECT_NE(sShown.find("[msgbox] Multiplayer\nYou are the last online player, the game has been "
                          "aborted.\n"),
              std::string::npos)
        << sShown;
    EXPECT_EQ(tCore.GetReports().size(), 0u) << tCore.DescribeReports();
    pEngines->Shutdown();
    LC_DELETE(pEngines);
}

namespace
{
// A HUD element that keeps the last text it was given.
class cTextHud : public lgHud
{
public:
    int32_t SetText(const lcStringAlloc& rText) override
    {
        m_sText = rText.GetText();
        return 0;
    }
    std::string m_sText;
};
} // namespace

TEST(cEngines, HudServicesChangeTheElementOfTheGraphEnginesTable)
{
    cTestTempDir tDir;
    cTestCoreServices tCore;
    cEngines* pEngines = LC_NEW(cEngines)();
    pEngines->StartServices();
    tCore.ClearReports();
    cTextHud* pHud = LC_NEW(cTextHud)();
    pHud->m_sColor = {10, 20, 30, 255};
    pHud->m_bCameraCoordinates = true;
    pEngines->GetGraph()->SetHUD(3, pHud);
    ASSERT_EQ(pEngines->GetHUD(3), pHud);
    EXPECT_EQ(pEngines->GetHUD(2), nullptr);

    pEngines->SetHUDOpacity(3, 0.5f);
    EXPECT_EQ(pHud->m_sColor.a, 127) << "trunc(0.5 x 255)";
    EXPECT_EQ(pHud->m_sColor.r, 10);
    EXPECT_EQ(pHud->m_sColor.b, 30);
    pEngines->SetHUDOpacity(3, 1.5f);
    EXPECT_EQ(pHud->m_sColor.a, 127) << "an opacity above 1 is refused";
    EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ASSERT), 1) << tCore.DescribeReports();

    pEngines->SetHUDPosition(3, 40.0f, -12.0f);
    float fX = 0.0f, fY = 0.0f;
    pEngines->GetHUDPosition(3, fX, fY);
    EXPECT_EQ(fX, 40.0f);
    EXPECT_EQ(fY, -12.0f);
    EXPECT_FALSE(pHud->m_bCameraCoordinates);

    pHud->m_iFrameMode = 2;
    pEngines->SetHUDAlignment(3, 1, 0, 6, true);
    EXPECT_EQ(pHud->m_iAlignX, 1);
    EXPECT_EQ(pHud->m_iAlignY, 0);
    EXPECT_EQ(pHud->m_Layer, 6);
    EXPECT_TRUE(pHud->m_bUseScale);
    EXPECT_EQ(pHud->m_iFrameMode, 0);
    pEngines->SetHUDScale(3, 2.0f, 0.5f);
    EXPECT_EQ(pHud->m_fScaleX, 2.0f);
    EXPECT_EQ(pHud->m_fScaleY, 0.5f);
    pEngines->SetHUDText(3, lcStringAlloc("Lap 2/3"));
    EXPECT_EQ(pHud->m_sText, "Lap 2/3");

    // Services on an id without an element do nothing; the scale reports it.
    pEngines->SetHUDText(9, lcStringAlloc("none"));
    pEngines->SetHUDPosition(9, 1.0f, 1.0f);
    pEngines->SetHUDScale(9, 1.0f, 1.0f);
    EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ASSERT), 2) << tCore.DescribeReports();
    pEngines->Shutdown();
    LC_DELETE(pEngines);
}

TEST(cEngines, ShadowCasterPositionMovesTheLastProjectorOfThatLightOnly)
{
    cTestTempDir tDir;
    cTestCoreServices tCore;
    cEngines* pEngines = LC_NEW(cEngines)();
    pEngines->StartServices();
    cShadowManager* pManager = pEngines->GetGraph()->GetShadowManager();
    pManager->Init(sShadowSettings(), nullptr, nullptr, nullptr, nullptr);
    tCore.ClearReports();
    sLightSettings sLight;
    sLight.m_eLightShape = 3;
    sLight.m_fConeAngle = 1.0f;
    sLight.m_fRadius = 40.0f;
    sLight.m_eLightingMethod = E_LIGHTINGMETHOD_PROJECTIVE_LIGHT;
    cShadowProjLight* pOlder = pManager->AddProjLight(7, sLight, nullptr);
    cShadowProjLight* pNewer = pManager->AddProjLight(7, sLight, nullptr);
    cShadowProjLight* pOther = pManager->AddProjLight(8, sLight, nullptr);

    // Without a light manager the projector keeps its initial direction, +z.
    pEngines->SetShadowCasterPosition(7, P3d(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(pNewer->GetCastedPosition(), P3d(1.0f, 2.0f, 4.0f));
    EXPECT_EQ(pOlder->GetCastedPosition(), P3d(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(pOther->GetCastedPosition(), P3d(0.0f, 0.0f, 0.0f));
    pEngines->SetShadowCasterPosition(9, P3d(5.0f, 5.0f, 5.0f)); // no shadow: nothing
    EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << tCore.DescribeReports();
    pEngines->SetShadowCasterPosition(7, P3d(NAN, 0.0f, 0.0f));
    EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ASSERT), 1) << "a position that is not finite";

    for (cShadowProjLight* p : {pOlder, pNewer, pOther})
    {
        pManager->RemoveShadow(p);
        p->Close();
        LC_DELETE(p);
    }
    pEngines->Shutdown();
    LC_DELETE(pEngines);
}

namespace
{
// The facade started without a window, with one 1 kg box body of id m_uBox.
class cEnginesPhysicsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pEngines = LC_NEW(cEngines)();
        m_pEngines->StartServices();
        sCollisionSpaceSettings sSpaces;
        m_pEngines->GetCollision()->SetMainSpaceSettings(sSpaces);
        m_uBox = m_pEngines->GetObjectIDs().GetID();
        sCollisionObjectSettings sSolid;
        sSolid.m_eCollisionType = E_COLLISION_TYPES(E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID);
        m_pEngines->GetCollision()->CreateBox(m_uBox, sSolid, P3d(1, 1, 1));
        sPhysicObjectSettings sBody;
        sBody.m_fMass = 1.0f;
        sBody.m_mInertia = cEngineODEPhysics::GetBoxInertia(P3d(1, 1, 1), 1.0f);
        m_pEngines->GetPhysics()->AddPhysicObject(m_uBox, sBody);
        ASSERT_NE(m_pEngines->GetPhysics()->GetBody(m_uBox), nullptr) << m_tCore.DescribeReports();
        m_tCore.ClearReports(); // the start reports the missing data files of this empty folder
    }
    void TearDown() override
    {
        m_pEngines->GetPhysics()->RemovePhysicObject(m_uBox);
        m_pEngines->DestroyObject(m_uBox);
        m_pEngines->Shutdown();
        LC_DELETE(m_pEngines);
    }
    dxBody& Body() const { return *m_pEngines->GetPhysics()->GetBody(m_uBox); }

    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
    cEngines* m_pEngines = nullptr;
    uint32_t m_uBox = 0;
};
} // namespace

// Gravity modes: 0 none, 1 the world's, any other the body's own vector.
TEST_F(cEnginesPhysicsTest, GravityModeChoosesWhichGravityTheBodyFeels)
{
    const struct
    {
        int32_t m_iMode;
        bool m_bNoGravity, m_bOwnGravity;
    } k_aCases[] = {{0, true, false}, {1, false, false}, {2, false, true}, {1, false, false}};
    for (const auto& r : k_aCases)
    {
        m_pEngines->SetPhysicObjectGravityMode(m_uBox, r.m_iMode);
        EXPECT_EQ((Body().flags & dxBodyNoGravity) != 0, r.m_bNoGravity) << r.m_iMode;
        EXPECT_EQ((Body().flags & dxBodyOwnGravity) != 0, r.m_bOwnGravity) << r.m_iMode;
    }
    // Its own gravity pulls the body along +x in a step.
    m_pEngines->SetPhysicObjectGravityMode(m_uBox, 2);
    m_pEngines->SetPhysicObjectGravity(m_uBox, P3d(5, 0, 0));
    m_pEngines->StepPhysicsWorld(0.1);
    EXPECT_NEAR(Body().lvel[0], 0.5, 1e-4);
    EXPECT_NEAR(Body().lvel[1], 0.0, 1e-6);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// A body woken again starts its idle count afresh: both counters reloaded and its idle mark
// (left contact) cleared, so it does not fall asleep a step early.
TEST_F(cEnginesPhysicsTest, EnablingABodyAgainReloadsItsIdleCountersAndClearsItsIdleMark)
{
    m_pEngines->SetPhysicObjectEnabled(m_uBox, false);
    EXPECT_NE(Body().flags & dxBodyDisabled, 0);
    Body().adis_timeleft = 0;
    Body().adis_stepsleft = 0;
    Body().adis_left_contact = 1;
    m_pEngines->SetPhysicObjectEnabled(m_uBox, true);
    EXPECT_EQ(Body().flags & dxBodyDisabled, 0);
    EXPECT_EQ(Body().adis_timeleft, Body().adis.idle_time);
    EXPECT_EQ(Body().adis_stepsleft, Body().adis.idle_steps);
    EXPECT_EQ(Body().adis_left_contact, 0);
}

// World forces add as they are; body-frame forces and torques turn with the body.
TEST_F(cEnginesPhysicsTest, RelativeForcesTurnWithTheBody)
{
    sPhysicObjectState sState;
    sState.m_vLinearVelocity = P3d(1, 2, 3);
    sState.m_vAngularVelocity = P3d(0, 0, 0);
    sState.m_mMatrix.SetRow(0, P3d(0, 0, -1)); // body x is world -z
    sState.m_mMatrix.SetRow(1, P3d(0, 1, 0));
    sState.m_mMatrix.SetRow(2, P3d(1, 0, 0));
    sState.m_mMatrix.SetPosition(P3d(0, 4, 0));
    m_pEngines->SetPhysicObjectState(m_uBox, sState);
    EXPECT_FLOAT_EQ(Body().lvel[1], 2.0f);
    EXPECT_NEAR(Body().pos[1], 4.0, 1e-5) << "the collision object placed the body";
    m_pEngines->AddPhysicObjectForce(m_uBox, P3d(1, 0, 0));
    m_pEngines->AddPhysicObjectRelForce(m_uBox, P3d(1, 0, 0));
    EXPECT_NEAR(Body().facc[0], 1.0, 1e-5);
    EXPECT_NEAR(std::fabs(Body().facc[2]), 1.0, 1e-5) << "the body's x is along world z";
    m_pEngines->AddPhysicObjectRelTorque(m_uBox, P3d(0, 0, 2));
    EXPECT_NEAR(std::fabs(Body().tacc[0]), 2.0, 1e-5);
    EXPECT_NEAR(Body().tacc[2], 0.0, 1e-5);
}

// A negative speed limit and an id without a body are reported and change nothing.
TEST_F(cEnginesPhysicsTest, BadLimitsAndUnknownIdsAreReportedOnce)
{
    m_pEngines->SetPhysicObjectMaxSpeeds(m_uBox, 30.0f, 8.0f);
    EXPECT_FLOAT_EQ(Body().max_linear_speed, 30.0f);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0);
    m_pEngines->SetPhysicObjectMaxSpeeds(m_uBox, -1.0f, 8.0f);
    EXPECT_FLOAT_EQ(Body().max_linear_speed, 30.0f);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 1);
    m_tCore.ClearReports();
    m_pEngines->AddPhysicObjectForce(m_uBox + 100, P3d(1, 0, 0));
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 1);
    EXPECT_NE(m_tCore.DescribeReports().find("physic object not found"), std::string::npos)
        << m_tCore.DescribeReports();
    m_tCore.ClearReports();
    m_pEngines->SetJointSuspension(999, 0.5f, 0.0f);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 1);
    EXPECT_NE(m_tCore.DescribeReports().find("Joint not found"), std::string::npos)
        << m_tCore.DescribeReports();
}

// A hinge-2 joint takes the suspension; another kind is reported with the Part's text.
TEST_F(cEnginesPhysicsTest, SuspensionGoesToHinge2JointsOnly)
{
    uint32_t uBall = 0;
    m_pEngines->GetPhysics()->CreateJoint(uBall, m_uBox, 0, E_JOINT_TYPES::E_JOINT_TYPE_BALL);
    ASSERT_NE(uBall, 0u);
    m_pEngines->SetJointSuspension(uBall, 0.5f, 0.0f);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 1);
    ASSERT_EQ(m_tCore.GetReports().size(), 1u);
    EXPECT_EQ(m_tCore.GetReports()[0].m_sExpression,
              "DJointToEJoint(dJointGetType(iJoint)) == E_JOINT_TYPES::E_JOINT_TYPE_HINGE2");
    m_pEngines->GetPhysics()->DestroyJoint(uBall);
    m_tCore.ClearReports();
    uint32_t uHinge = 0;
    m_pEngines->GetPhysics()->CreateJoint(uHinge, m_uBox, 0, E_JOINT_TYPES::E_JOINT_TYPE_HINGE2);
    ASSERT_NE(uHinge, 0u);
    m_pEngines->SetJointSuspension(uHinge, 0.25f, 0.0f);
    EXPECT_FLOAT_EQ(static_cast<dxJointHinge2*>(m_pEngines->GetPhysics()->GetJoint(uHinge))->susp_cfm,
                    0.25f);
    m_pEngines->GetPhysics()->DestroyJoint(uHinge);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// A dummy object has an owner and a frame but no shape: it is a DUMMY without geometry.
TEST_F(cEnginesPhysicsTest, DummyObjectHasAnOwnerAndAFrameButNoShape)
{
    const uint32_t uID = m_pEngines->GetObjectIDs().GetID();
    m_pEngines->CreateDummyObject(uID, 42);
    EXPECT_EQ(m_pEngines->GetObject(uID), 42u);
    cEngineODECollision* pCollision = m_pEngines->GetCollision();
    ASSERT_TRUE(pCollision->HasObject(uID));
    EXPECT_EQ(pCollision->GetObjectType(uID), E_PRIMITIVES::E_PRIMITIVE_DUMMY);
    lgMatrix mAt;
    mAt.SetPosition(P3d(1, 2, 3));
    m_pEngines->SetCollisionObjectMatrix(uID, mAt);
    lgMatrix mRead;
    m_pEngines->GetObjectMatrix(uID, mRead);
    EXPECT_EQ(mRead.GetPosition().y, 2.0f) << "the frame keeps its place";
    m_pEngines->DestroyObject(uID);
    EXPECT_FALSE(pCollision->HasObject(uID));
    m_pEngines->CreateDummyObject(0, 1);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 1)
        << "id 0 names no object\n" << m_tCore.DescribeReports();
}
