#include "cenginegraph.h"
#include "cengines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "../../libdirectx/ldxscenetestdata.h"
#include "../../libdirectx/ldxdrawtest.h"
#include "../../libdirectx/ldxstarteddevice.h"
#include "coreservices.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lgcamerasettings.h"
#include "lghud.h"
#include "lgobject.h"
#include "lgshapemanager.h"
#include "referenceimage.h"
#include "sourcetree.h"
#include "testmodeldevice.h"
#include "testtempdir.h"
#include "windows.h"

namespace
{
// A device that writes down the frame calls the graph engine makes, in order.
class cFrameLogDevice : public cTestModelDevice
{
public:
    bool SetRenderViews(const sScreenRect& rScreen, uint32_t uCount,
                        const sScreenRect* pViews) override
    {
        m_sScreen = rScreen;
        m_aViews.assign(pViews, pViews + uCount);
        return true;
    }
    bool CheckDevice() override { return Log("CheckDevice"), m_bDeviceOk; }
    void BeginScene() override { Log("BeginScene"); }
    void PrepareView(bool bClear) override { Log(bClear ? "PrepareView clear" : "PrepareView"); }
    void SelectView(uint32_t uView) override { Log("SelectView " + std::to_string(uView)); }
    void RenderScene() override { Log("RenderScene"); }
    void RenderLateAlpha() override { Log("RenderLateAlpha"); }
    void RenderTimeWarp() override { Log("RenderTimeWarp"); }
    void SwapSpriteBuffers() override { Log("SwapSpriteBuffers"); }
    void RenderOverlays() override { Log("RenderOverlays"); }
    void EndScene() override { Log("EndScene"); }
    // Writes an empty file where the real device writes its picture.
    void SaveScreenshot(const char* pName) override
    {
        Log(std::string("SaveScreenshot ") + pName);
        const std::filesystem::path sPath =
            std::filesystem::path(getenv("XDG_DATA_HOME")) / "Nimbrost/Quorvel" / pName;
        std::filesystem::create_directories(sPath.parent_path());
        std::ofstream(sPath) << "";
    }
    void Present() override { Log("Present"); }
    void DrawDebugText(const char* pText, uint32_t uX, uint32_t uY) override
    {
        m_aTexts.push_back(std::string(pText) + " @" + std::to_string(uX) + "," +
                           std::to_string(uY));
    }
    void Log(const std::string& s) { m_aLog.push_back(s); }

    bool m_bDeviceOk = true;
    sScreenRect m_sScreen = {};
    std::vector<sScreenRect> m_aViews;
    std::vector<std::string> m_aLog;
    std::vector<std::string> m_aTexts;
};

// A HUD that writes down where and when it was drawn.
class cLogHud : public lgHud
{
public:
    cLogHud(std::vector<std::string>* pLog, const char* pName) : m_pLog(pLog), m_sName(pName) {}
    int32_t ComputePosition(const sViewRect& rView, const sViewRect& rTotal) override
    {
        m_sLastRect = rView;
        m_sLastTotal = rTotal;
        return 0;
    }
    void FitToView() override { ++m_uFits; }
    void Render() override { m_pLog->push_back(m_sName); }

    std::vector<std::string>* m_pLog;
    std::string m_sName;
    sViewRect m_sLastRect = {};
    sViewRect m_sLastTotal = {};
    uint32_t m_uFits = 0;
};

double TestClock(void* pContext)
{
    return *static_cast<double*>(pContext);
}

bool SameRect(const sScreenRect& a, const sScreenRect& b)
{
    return a.m_iBottom == b.m_iBottom && a.m_iTop == b.m_iTop && a.m_iLeft == b.m_iLeft &&
           a.m_iRight == b.m_iRight;
}
} // namespace

// A graph engine on a logging device, its screen 1024 x 768, its clock in m_dNow; the per-user
// folders lie in a folder of the test's own.
class cEngineGraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* pData = getenv("XDG_DATA_HOME");
        m_bDataSet = pData != nullptr;
        m_sSavedData = pData != nullptr ? pData : "";
        setenv("XDG_DATA_HOME", m_tDir.GetPath().c_str(), 1);
        m_pGraph = LC_NEW(cEngineGraph)();
        m_pGraph->Init(nullptr, &m_tDevice);
        m_pGraph->SetClock(&TestClock, &m_dNow);
        m_pGraph->SetScreenRect({768, 0, 0, 1024});
        m_pGraph->SetRenderViews(1);
        m_tDevice.m_aLog.clear();
    }
    void TearDown() override
    {
        m_pGraph->Close();
        LC_DELETE(m_pGraph);
        if (m_bDataSet)
            setenv("XDG_DATA_HOME", m_sSavedData.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    // "Save/Screenshots/YYMMDD_" of today.
    static std::string TodaysShots()
    {
        SYSTEMTIME tNow;
        GetLocalTime(&tNow);
        char aPrefix[64];
        snprintf(aPrefix, sizeof(aPrefix), "Save/Screenshots/%02d%02d%02d_", tNow.wYear - 2000,
                 tNow.wMonth, tNow.wDay);
        return aPrefix;
    }
    cLogHud* AddHud(uint32_t uID, const char* pName, int32_t iLayer)
    {
        cLogHud* p = LC_NEW(cLogHud)(&m_aDrawn, pName);
        p->m_uID = uID;
        p->m_Layer = iLayer;
        m_pGraph->SetHUD(uID, p);
        return p;
    }

    cTestTempDir m_tDir;
    bool m_bDataSet = false;
    std::string m_sSavedData;
    cTestCoreServices m_tCore;
    cFrameLogDevice m_tDevice;
    cEngineGraph* m_pGraph = nullptr;
    double m_dNow = 10.0;
    std::vector<std::string> m_aDrawn;
};

TEST_F(cEngineGraphTest, SplitScreenLayoutsCoverTheScreenAsDescribed)
{
    struct sCase
    {
        uint32_t m_uCount;
        bool m_bHorizontal;
        std::vector<sScreenRect> m_aViews; // bottom, top, left, right
    };
    const std::vector<sCase> aCases = {
        {0, false, {{768, 0, 0, 1024}}},
        {1, false, {{768, 0, 0, 1024}}},
        {2, false, {{768, 0, 512, 1024}, {768, 0, 0, 512}}}, // view 0 on the right
        {2, true, {{384, 0, 0, 1024}, {768, 384, 0, 1024}}}, // view 0 above
        {3, false, {{768, 0, 0, 512}, {384, 0, 512, 1024}, {768, 384, 512, 1024}}},
        {4,
         false,
         {{384, 0, 0, 512}, {384, 0, 512, 1024}, {768, 384, 0, 512}, {768, 384, 512, 1024}}},
    };
    for (const sCase& r : aCases)
    {
        m_pGraph->SetSplitHorizontal(r.m_bHorizontal);
        m_pGraph->SetRenderViews(r.m_uCount);
        const std::string sCase = std::to_string(r.m_uCount) + (r.m_bHorizontal ? " stacked" : "");
        ASSERT_EQ(m_tDevice.m_aViews.size(), r.m_aViews.size()) << sCase;
        EXPECT_TRUE(SameRect(m_tDevice.m_sScreen, {768, 0, 0, 1024})) << sCase;
        for (size_t i = 0; i < r.m_aViews.size(); ++i)
        {
            EXPECT_TRUE(SameRect(m_pGraph->GetViewRect(static_cast<uint32_t>(i)), r.m_aViews[i]))
                << sCase << ", view " << i;
            EXPECT_TRUE(SameRect(m_tDevice.m_aViews[i], r.m_aViews[i])) << sCase << ", view " << i;
        }
    }
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();

    m_pGraph->SetRenderViews(5);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "unmanaged number of render views"));
    EXPECT_TRUE(SameRect(m_pGraph->GetViewRect(3), {768, 0, 0, 1024}))
        << "an unmanaged count keeps whole-screen views";
}

TEST_F(cEngineGraphTest, FrameDrawsOnlyViewsWhoseCameraWasPlacedThisFrame)
{
    m_pGraph->SetRenderViews(3);
    m_tDevice.m_aLog.clear();
    m_pGraph->SetViewCameraPlaced(0);
    m_pGraph->SetViewCameraPlaced(2);
    m_pGraph->RequestScreenshot();
    m_pGraph->Render();
    const std::vector<std::string> aFirst = {
        "CheckDevice",     "BeginScene",      "PrepareView clear", "SelectView 0",
        "RenderScene",     "RenderLateAlpha", "SelectView 2",      "RenderScene",
        "RenderLateAlpha", "SelectView 4",    "RenderTimeWarp",    "SwapSpriteBuffers",
        "RenderOverlays",  "EndScene",
        "SaveScreenshot " + TodaysShots() + "Quorvel000.bmp",     "Present"};
    EXPECT_EQ(m_tDevice.m_aLog, aFirst);

    // Nothing placed the cameras again, the screenshot was taken, and a lost device skips the
    // beginning of the scene but still ends and presents the frame.
    m_tDevice.m_aLog.clear();
    m_tDevice.m_bDeviceOk = false;
    m_pGraph->Render();
    const std::vector<std::string> aSecond = {
        "CheckDevice",    "SelectView 4", "RenderTimeWarp", "SwapSpriteBuffers",
        "RenderOverlays", "EndScene",     "Present"};
    EXPECT_EQ(m_tDevice.m_aLog, aSecond);
}

// Every shot is a dated bitmap of its own: three shots leave three files, none overwritten.
TEST_F(cEngineGraphTest, EachScreenshotIsANewDatedBitmap)
{
    for (int i = 0; i < 3; ++i)
    {
        m_pGraph->RequestScreenshot();
        m_pGraph->Render();
        m_pGraph->Render(); // no request: no shot
    }
    const std::filesystem::path sShots = m_tDir.GetPath() / "Nimbrost/Quorvel";
    for (const char* pNumber : {"000", "001", "002"})
    {
        EXPECT_TRUE(std::filesystem::is_regular_file(sShots / (TodaysShots() + "Quorvel" + pNumber + ".bmp")))
            << pNumber;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sShots / "Save/Screenshots"),
                            std::filesystem::directory_iterator()),
              3);
}

TEST_F(cEngineGraphTest, HudsAreDrawnLayerByLayerThenTheMainViewOnceQueued)
{
    m_pGraph->SetRenderViews(2);
    AddHud(1, "v0 layer1", 1);
    AddHud(2, "v1 layer0", 0);
    AddHud(3, "v0 layer0", 0);
    AddHud(4, "main layer0", 0);
    AddHud(5, "v1 layer1", 1);
    m_pGraph->DrawHUD(4, cEngineGraph::k_MAIN_CAMERA_VIEW);
    m_pGraph->DrawHUD(1, 0);
    m_pGraph->DrawHUD(5, 1);
    m_pGraph->DrawHUD(2, 1);
    m_pGraph->DrawHUD(3, 0);
    m_pGraph->DrawHUD(3, 0);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "A HUD was asked to be drawn twice"));
    EXPECT_EQ(m_pGraph->GetQueuedHUDCount(0), 2u);
    m_pGraph->RenderOverlays();
    const std::vector<std::string> aOrder = {"v0 layer0", "v1 layer0", "v0 layer1", "v1 layer1",
                                             "main layer0"};
    EXPECT_EQ(m_aDrawn, aOrder);

    // Queued HUDs are drawn once: the callers queue them again each frame.
    m_aDrawn.clear();
    m_pGraph->RenderOverlays();
    EXPECT_TRUE(m_aDrawn.empty());
    EXPECT_EQ(m_pGraph->GetQueuedHUDCount(0), 0u);
}

TEST_F(cEngineGraphTest, HudRectanglesFollowTheViewAndTheInsetOfTheWholeScreen)
{
    m_pGraph->SetRenderViews(2); // view 0 is the right half
    cLogHud* pPlain = AddHud(1, "plain", 0);
    cLogHud* pInset = AddHud(2, "inset", 0);
    pInset->m_iFrameMode = 1;
    cLogHud* pFill = AddHud(3, "fill", 0);
    pFill->m_bFillView = true;
    cLogHud* pNoId = AddHud(4, "no id", 0);
    for (uint32_t u = 1; u <= 4; ++u)
    {
        m_pGraph->DrawHUD(u, 0);
    }
    pNoId->m_uID = 0;
    m_pGraph->RenderOverlays();

    EXPECT_EQ(pPlain->m_sLastRect.left, 512u);
    EXPECT_EQ(pPlain->m_sLastRect.right, 1024u);
    EXPECT_EQ(pPlain->m_sLastTotal.right, 1024u);
    // 5% of the whole screen's 1024 pixels is 51.2, truncated after the move.
    EXPECT_EQ(pInset->m_sLastRect.left, 563u);
    EXPECT_EQ(pInset->m_sLastRect.right, 972u);
    EXPECT_EQ(pInset->m_sLastRect.top, 38u);
    EXPECT_EQ(pInset->m_sLastRect.bottom, 729u);
    EXPECT_EQ(pFill->m_iWidth, 512);
    EXPECT_EQ(pFill->m_iHeight, 768);
    EXPECT_EQ(pFill->m_uFits, 1u);
    EXPECT_EQ(m_aDrawn, (std::vector<std::string>{"plain", "inset", "fill"}))
        << "a HUD whose identifier is 0 is skipped";
}

TEST_F(cEngineGraphTest, DestroyedHudLeavesItsListAndTheTable)
{
    AddHud(7, "seven", 2);
    m_pGraph->DrawHUD(7, 0);
    m_pGraph->DestroyHUD(7);
    EXPECT_EQ(m_pGraph->GetHUD(7), nullptr);
    EXPECT_EQ(m_pGraph->GetQueuedHUDCount(0), 0u);
    m_pGraph->RenderOverlays();
    EXPECT_TRUE(m_aDrawn.empty());
}

TEST_F(cEngineGraphTest, ConsoleKeepsFifteenLinesAndForgetsOneEveryThreeSeconds)
{
    for (int i = 1; i <= 17; ++i)
    {
        m_pGraph->AddConsoleLine(lcStringAlloc(("line " + std::to_string(i)).c_str()));
    }
    ASSERT_EQ(m_pGraph->GetConsoleShown(), 15u);
    EXPECT_STREQ(m_pGraph->GetConsoleLine(0).GetText(), "line 3");
    EXPECT_STREQ(m_pGraph->GetConsoleLine(14).GetText(), "line 17");

    m_dNow = 12.5;
    m_pGraph->RenderOverlays();
    EXPECT_EQ(m_pGraph->GetConsoleShown(), 15u);
    ASSERT_EQ(m_tDevice.m_aTexts.size(), 15u);
    EXPECT_EQ(m_tDevice.m_aTexts[0], "line 3 @80,30");
    EXPECT_EQ(m_tDevice.m_aTexts[14], "line 17 @80,198");

    m_dNow = 13.5; // more than 3 s after the first line
    m_pGraph->RenderOverlays();
    EXPECT_EQ(m_pGraph->GetConsoleShown(), 14u);
    EXPECT_STREQ(m_pGraph->GetConsoleLine(0).GetText(), "line 4");
    m_dNow = 15.0; // the clock restarted at the expiry
    m_pGraph->RenderOverlays();
    EXPECT_EQ(m_pGraph->GetConsoleShown(), 14u);
}

// Closing the engine and starting it again (a second start closes first) keeps what the console
// shows: the lines written before are not lost.
TEST_F(cEngineGraphTest, ConsoleKeepsItsLinesThroughCloseAndInit)
{
    m_pGraph->AddConsoleLine(lcStringAlloc("Engines Init"));
    m_pGraph->AddConsoleLine(lcStringAlloc("GameLoop Init"));
    m_pGraph->Close();
    m_pGraph->Init(nullptr, &m_tDevice);
    m_pGraph->Init(nullptr, &m_tDevice);
    ASSERT_EQ(m_pGraph->GetConsoleShown(), 2u);
    EXPECT_STREQ(m_pGraph->GetConsoleLine(0).GetText(), "Engines Init");
    EXPECT_STREQ(m_pGraph->GetConsoleLine(1).GetText(), "GameLoop Init");
    m_pGraph->AddConsoleLine(lcStringAlloc("third"));
    EXPECT_STREQ(m_pGraph->GetConsoleLine(2).GetText(), "third");
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// Each misuse reports the engine's own expression text, and what it guards is skipped or, for a
// HUD found in another view's list, still drawn.
TEST_F(cEngineGraphTest, MisusesReportTheirOwnExpressions)
{
    struct sCase
    {
        const char* m_pExpression;
        std::function<void()> m_fnMisuse;
    };
    const sCase aCases[] = {
        {"CameraIndex <= k_MAX_LOCAL_VIEWS", [&] { m_pGraph->DrawHUD(1, 5); }},
        {"pHUD", [&] { m_pGraph->DrawHUD(99, 0); }},
        {"MaxLayers > layer",
         [&]
         {
             AddHud(2, "deep", k_Max_Layers);
             m_pGraph->DrawHUD(2, 0);
         }},
        {"pObject", [&] { m_pGraph->GetWorldObject(42); }},
        {"pObject", [&] { m_pGraph->SetObjectVisible(42, true); }},
        {"m_apWorldObjects[_ObjectID.ID] != NULL", [&] { m_pGraph->DestroyWorldObject(42); }},
        {"CameraIndex < k_MAX_LOCAL_VIEWS", [&] { m_pGraph->SetViewCameraPlaced(4); }},
        {"pHUD->GetCameraIndex() == uCameraIndex",
         [&]
         {
             AddHud(3, "moved", 0)->m_uCameraIndex = 0;
             m_pGraph->DrawHUD(3, 0);
             static_cast<cLogHud*>(m_pGraph->GetHUD(3))->m_uCameraIndex = 1;
             m_pGraph->RenderOverlays();
         }},
    };
    AddHud(1, "one", 0);
    for (const sCase& rCase : aCases)
    {
        m_tCore.ClearReports();
        rCase.m_fnMisuse();
        EXPECT_EQ(m_tCore.DescribeAssertions(),
                  std::vector<std::string>{std::string(rCase.m_pExpression) + " | No comment"})
            << m_tCore.DescribeReports();
    }
    EXPECT_EQ(m_aDrawn, std::vector<std::string>{"moved"});
}

// Destroyed while still started: "close before destroy", with the engine's expression.
TEST(cEngineGraphLifecycle, DestroyBeforeCloseIsReportedWithItsExpression)
{
    cTestCoreServices tCore;
    cFrameLogDevice tDevice;
    cEngineGraph* pGraph = LC_NEW(cEngineGraph)();
    pGraph->Init(nullptr, &tDevice);
    tCore.ClearReports();
    LC_DELETE(pGraph);
    // The shadow manager it owns, still started too, reports its own.
    const std::vector<sTestReport> aReports = tCore.GetReports();
    const auto pOwn =
        std::find_if(aReports.begin(), aReports.end(),
                     [](const sTestReport& r)
                     { return r.m_sFile.find("cenginegraph.cpp") != std::string::npos; });
    ASSERT_NE(pOwn, aReports.end()) << tCore.DescribeReports();
    EXPECT_EQ(pOwn->m_iChannel, E_ERRORCHANNEL_ASSERT);
    EXPECT_EQ(pOwn->m_sExpression, "m_bInit==false");
    EXPECT_EQ(pOwn->m_sMessage, "close before destroy");
    EXPECT_EQ(g_pGraphEngine, nullptr);
}

TEST_F(cEngineGraphTest, DebugTextsCountNegativePlacesFromTheFarEdgesAndLastOneFrame)
{
    m_pGraph->AddDebugText("first", 10, 20);
    m_pGraph->AddDebugText("corner", -100, -20);
    m_pGraph->RenderOverlays();
    EXPECT_EQ(m_tDevice.m_aTexts, (std::vector<std::string>{"corner @924,748", "first @10,20"}));
    EXPECT_EQ(m_pGraph->GetDebugTextCount(), 0u);

    m_tDevice.m_aTexts.clear();
    m_pGraph->ShowFps(true);
    m_pGraph->RenderOverlays();
    ASSERT_EQ(m_tDevice.m_aTexts.size(), 1u);
    EXPECT_EQ(m_tDevice.m_aTexts[0].substr(0, 6), "FPS : ");
    EXPECT_NE(m_tDevice.m_aTexts[0].find("@944,748"), std::string::npos);
}

// The frame counter starts at the graph engine's start and counts on the running clock; console
// lines expire on the game clock. Through a pause the rate stays true (on the game clock the
// paused frames would all fall into the first sample after it) and the console keeps its lines.
TEST(cEngineGraphClocks, APauseKeepsTheConsoleAndTheFrameRateTrue)
{
    cTestTempDir tDir;
    cTestCoreServices tCore;
    cFrameLogDevice tDevice;
    double dNow = 5.0;
    cEngines* pEngines = LC_NEW(cEngines)();
    pEngines->SetClock(&TestClock, &dNow);
    pEngines->StartServices();
    tCore.ClearReports(); // the data bank finds no sample data here
    pEngines->ReadClock();
    cEngineGraph* pGraph = pEngines->GetGraph();
    pGraph->Init(pEngines, &tDevice);
    pGraph->SetScreenRect({768, 0, 0, 1024});
    pGraph->SetRenderViews(1);
    pGraph->ShowFps(true);
    const auto Frames = [&](int iCount)
    {
        for (int i = 0; i < iCount; ++i)
        {
            dNow += 0.03;
            pEngines->ReadClock();
            tDevice.m_aTexts.clear();
            pGraph->RenderOverlays();
        }
    };
    const auto Fps = [&] { return tDevice.m_aTexts.empty() ? "" : tDevice.m_aTexts.back(); };

    Frames(1);
    EXPECT_EQ(Fps(), "FPS : 0 @944,748") << "no sample is complete a frame after the start";
    Frames(50);
    EXPECT_EQ(Fps(), "FPS : 34 @944,748") << "34 frames in 1.02 s";
    pGraph->AddConsoleLine(lcStringAlloc("paused"));
    pEngines->PauseClock();
    Frames(334);
    EXPECT_EQ(pGraph->GetConsoleShown(), 1u) << "ten seconds of pause expire no line";
    EXPECT_EQ(Fps(), "FPS : 34 @944,748");
    pEngines->ResumeClock();
    Frames(40);
    EXPECT_EQ(Fps(), "FPS : 34 @944,748");
    EXPECT_EQ(pGraph->GetConsoleShown(), 1u);
    Frames(70);
    EXPECT_EQ(pGraph->GetConsoleShown(), 0u) << "three seconds of game after the line";
    EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << tCore.DescribeReports();
    pEngines->Shutdown();
    LC_DELETE(pEngines);
}

// A game that draws no frame (headless) still queues a driver's text every step: the queue
// stays bounded until a pass draws and empties it.
TEST_F(cEngineGraphTest, DebugTextsQueuedWithoutAFrameStayBounded)
{
    for (uint32_t i = 0; i < 100000; ++i)
    {
        m_pGraph->AddDebugText("advancement : 0.5", 450, 450);
    }
    EXPECT_EQ(m_pGraph->GetDebugTextCount(), cEngineGraph::k_MAX_DEBUG_TEXTS);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
    m_pGraph->RenderOverlays();
    EXPECT_EQ(m_pGraph->GetDebugTextCount(), 0u);
    m_pGraph->AddDebugText("next", 1, 1);
    EXPECT_EQ(m_pGraph->GetDebugTextCount(), 1u);
}

TEST_F(cEngineGraphTest, DisplayChannelReportsBecomeConsoleLines)
{
    lcErrorReport sReport(g_pGlobals->GetChannel(E_ERRORCHANNEL_DISPLAY), "file", 1, nullptr);
    sReport.Format("Championscore : %d", 12);
    ASSERT_NE(g_pGlobals->GetChannel(E_ERRORCHANNEL_DISPLAY)->m_pCallback, nullptr);
    g_pGlobals->GetChannel(E_ERRORCHANNEL_DISPLAY)->m_pCallback(sReport);
    ASSERT_EQ(m_pGraph->GetConsoleShown(), 1u);
    EXPECT_STREQ(m_pGraph->GetConsoleLine(0).GetText(), "Championscore : 12");
}

// ---- Drawn frames.

namespace
{
constexpr int32_t k_DRAW_WIDTH = 320;
constexpr int32_t k_DRAW_HEIGHT = 240;

// Each view's camera: placement as (direction, position).
struct sViewCamera
{
    P3d m_vDirection;
    P3d m_vPosition;
};
const sViewCamera k_aCAMERAS[4] = {
    {P3d(0.0f, -5.0f, 12.0f), P3d(0.0f, 5.0f, -6.0f)},  // behind the start
    {P3d(0.0f, -1.0f, 0.05f), P3d(0.0f, 30.0f, 10.0f)}, // above
    {P3d(-1.0f, -0.3f, 0.0f), P3d(24.0f, 6.0f, 10.0f)}, // from the side
    {P3d(0.0f, -5.0f, -12.0f), P3d(0.0f, 5.0f, 26.0f)}, // beyond the end
};
} // namespace

// Three lightmapped straights side by side, drawn by the graph engine on a started device.
class cEngineGraphDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_sGraphics.Start(k_DRAW_WIDTH, k_DRAW_HEIGHT))
            GTEST_SKIP() << "no display (run under xvfb-run)";
        m_pDevice = m_sGraphics.m_pDevice;
        // The graph engine brings its own resource cache, as in the game.
        m_pDevice->SetResourceCache(nullptr);
        LC_DELETE(m_sGraphics.m_pCache);
        m_pDevice->GetTextureFolder().AssignText(k_pTEST_TEXTURES);
        WriteTestLevel(3);
        m_pGraph = LC_NEW(cEngineGraph)();
        m_pGraph->Init(nullptr, m_pDevice);
        for (uint32_t u = 1; u <= 3; ++u)
        {
            lgObject* p = m_pGraph->CreateNamedWorldObject(u, "track/straight.ldo", "", true);
            ASSERT_NE(p, nullptr) << m_tCore.DescribeReports();
            p->SetLighting(sObjectLighting()); // lightmapped
            lgMatrix m;
            m.SetPosition(P3d(9.0f * (static_cast<float>(u) - 2.0f), 0.0f, 0.0f));
            m_pGraph->SetObjectMatrix(u, m);
        }
        m_pDevice->LoadLightmaps("Test");
        ASSERT_NE(m_pDevice->GetLightmapTexture(), nullptr) << m_tCore.DescribeReports();
        m_pGraph->SetScreenRect({k_DRAW_HEIGHT, 0, 0, k_DRAW_WIDTH});
    }
    void TearDown() override
    {
        if (m_pGraph != nullptr)
        {
            m_pGraph->Close();
            LC_DELETE(m_pGraph);
        }
    }
    // One frame of uViews views, each from its own camera, the screen cleared dark blue.
    sTestImage DrawViews(uint32_t uViews)
    {
        m_pGraph->SetRenderViews(uViews);
        lgCameraSettings sSettings;
        sSettings.m_aClearColor[0] = 20, sSettings.m_aClearColor[1] = 30;
        sSettings.m_aClearColor[2] = 90;
        m_pDevice->SetViewCamera(cEngineGraph::k_MAIN_CAMERA_VIEW, m_pGraph->GetScreenRect(),
                                 sSettings);
        for (uint32_t v = 0; v < uViews; ++v)
        {
            m_pDevice->SetViewCamera(v, m_pGraph->GetViewRect(v), sSettings);
            lgMatrix mCamera;
            mCamera.SetFromDirection(k_aCAMERAS[v].m_vDirection, k_aCAMERAS[v].m_vPosition);
            m_pDevice->SetViewMatrix(v, mCamera);
            m_pGraph->SetViewCameraPlaced(v);
        }
        m_pGraph->Render();
        return ReadRenderTarget(m_pDevice->GetD3dDevice());
    }

    std::filesystem::path m_sBuildFolder = std::filesystem::current_path(); // before m_tDir
    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
    sStartedDevice m_sGraphics;
    ldxDevice* m_pDevice = nullptr; // m_sGraphics'
    cEngineGraph* m_pGraph = nullptr;
};

// Regenerate the references with: cd build && QUORVEL_UPDATE_REFERENCES=1 xvfb-run -a -s
// "-screen 0 1280x1024x24" ctest -R cEngineGraphDrawTest
TEST_F(cEngineGraphDrawTest, SplitScreenOfTwoThreeAndFourViewsMatchesItsReferences)
{
    for (uint32_t uViews : {2u, 3u, 4u})
    {
        const std::string sName = "cenginegraph_split" + std::to_string(uViews);
        const sTestImage sDrawn = DrawViews(uViews);
        const std::filesystem::path sReference =
            SourceTree() / "tests/gamelib/graph/reference" / (sName + ".png");
        if (UpdatingReferences())
        {
            EXPECT_TRUE(WriteTestPng(sReference, sDrawn)) << sReference;
            continue;
        }
        sTestImage sExpected;
        ASSERT_TRUE(ReadTestPng(m_pDevice->GetD3dDevice(), sReference, sExpected)) << sReference;
        std::string sMessage;
        // llvmpipe draws the same pixels every run; the tolerance absorbs rounding elsewhere.
        EXPECT_TRUE(MatchesReference(sDrawn, sExpected, 6, 0.005, (m_sBuildFolder / sName).string(),
                                     sMessage))
            << sMessage;
    }
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// Under the time warp's blend the objects with the warp-look flag are drawn again, so they keep
// the look they have without the warp while the rest of each view changes.
TEST_F(cEngineGraphDrawTest, WarpLookObjectsKeepTheirPixelsUnderTheTimeWarpInEveryView)
{
    m_pGraph->SetObjectRenderFlag(2, lgObject::k_RENDER_WARP_LOOK, true);
    m_pGraph->SetObjectRenderFlag(99, lgObject::k_RENDER_WARP_LOOK, true); // no such object
    EXPECT_TRUE(m_pGraph->HasObjectRenderFlag(2, lgObject::k_RENDER_WARP_LOOK));
    EXPECT_FALSE(m_pGraph->HasObjectRenderFlag(1, lgObject::k_RENDER_WARP_LOOK));
    EXPECT_FALSE(m_pGraph->HasObjectRenderFlag(99, lgObject::k_RENDER_WARP_LOOK));
    DrawViews(2); // the first frame of a texture may sample it before its smaller levels exist
    const sTestImage sPlain = DrawViews(2);
    // Where the flagged straight alone is drawn: the pixels it owns.
    m_pGraph->SetObjectVisible(1, false);
    m_pGraph->SetObjectVisible(3, false);
    const sTestImage sAlone = DrawViews(2);
    m_pGraph->SetObjectVisible(2, false);
    const sTestImage sNone = DrawViews(2);
    for (uint32_t u = 1; u <= 3; ++u)
        m_pGraph->SetObjectVisible(u, true);
    ASSERT_TRUE(m_pDevice->SetTimeWarp(0.8f));
    const sTestImage sWarped = DrawViews(2);
    ASSERT_TRUE(m_pDevice->SetTimeWarp(0.0f));

    auto Differ = [](const sTestImage& a, const sTestImage& b, size_t i, int iBy)
    {
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a.m_aRgba[i + c]) - int(b.m_aRgba[i + c])) > iBy)
                return true;
        return false;
    };
    uint32_t uOwned = 0, uOwnedChanged = 0, uRest = 0, uRestChanged = 0;
    for (size_t i = 0; i + 3 < sPlain.m_aRgba.size(); i += 4)
    {
        const bool bOwned = Differ(sAlone, sNone, i, 0) && !Differ(sAlone, sPlain, i, 0);
        (bOwned ? uOwned : uRest) += 1;
        (bOwned ? uOwnedChanged : uRestChanged) += Differ(sWarped, sPlain, i, 6) ? 1 : 0;
    }
    ASSERT_GT(uOwned, static_cast<uint32_t>(k_DRAW_WIDTH * k_DRAW_HEIGHT / 50));
    EXPECT_LT(uOwnedChanged, uOwned / 100) << "the flagged straight keeps its look";
    EXPECT_GT(uRestChanged, uRest / 3) << "the rest of the views is warped";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// The debug shapes (the editor's selection boxes among them) are drawn into every view after the
// scene: a magenta box around the middle straight shows in both halves of a split screen.
TEST_F(cEngineGraphDrawTest, DebugShapesAreDrawnInEveryViewAfterTheScene)
{
    const auto CountMagenta = [](const sTestImage& rImage, uint32_t uLeft, uint32_t uRight)
    {
        uint32_t uCount = 0;
        for (uint32_t y = 0; y < rImage.m_uHeight; ++y)
            for (uint32_t x = uLeft; x < uRight; ++x)
            {
                const uint8_t* p =
                    &rImage.m_aRgba[4 * (static_cast<size_t>(y) * rImage.m_uWidth + x)];
                uCount += p[0] > 180 && p[1] < 90 && p[2] > 180 ? 1 : 0;
            }
        return uCount;
    };
    const uint32_t uHalf = k_DRAW_WIDTH / 2;
    DrawViews(2);
    const sTestImage sPlain = DrawViews(2);
    lgShapeManager* pShapes = m_pDevice->GetShapeManager();
    ASSERT_NE(pShapes, nullptr);
    pShapes->AddBox(7, P3d(-4.0f, 0.0f, 0.0f), P3d(4.0f, 2.0f, 20.0f), P3d(1.0f, 0.0f, 1.0f));
    const sTestImage sBoxed = DrawViews(2);
    EXPECT_LT(CountMagenta(sPlain, 0, uHalf) + CountMagenta(sPlain, uHalf, k_DRAW_WIDTH), 5u);
    EXPECT_GT(CountMagenta(sBoxed, 0, uHalf), 50u) << "the left view";
    EXPECT_GT(CountMagenta(sBoxed, uHalf, k_DRAW_WIDTH), 50u) << "the right view";
    pShapes->RemoveShape(7);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// A model that is missing gives the player one report, whichever way a world object asks for
// it, and never an assertion box; asking again says nothing more.
TEST_F(cEngineGraphTest, AMissingModelGivesOneReportAndNoBox)
{
    EXPECT_EQ(m_pGraph->CreateWorldObject(5, "gone.ldo"), nullptr);
    EXPECT_EQ(m_pGraph->CreateNamedWorldObject(6, "gone.ldo", "Body", true), nullptr);
    EXPECT_EQ(m_pGraph->CreateNamedWorldObject(7, "lost.ldo", "", false), nullptr);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 2) << m_tCore.DescribeReports();
}

// A named part (a car's "DUMMY BONUS", where its rockets leave) is where the object is now: its
// matrix in the object's space carried by the object's placement, not the world origin.
TEST_F(cEngineGraphTest, NamedPartMatrixFollowsTheObjectIntoTheWorld)
{
    lgMatrix mDummy;
    mDummy.SetPosition(P3d(0.0f, 1.0f, 2.0f));
    m_tDevice.AddModel("car.ldo", {});
    m_tDevice.AddNodes("car.ldo", {{"DUMMY BONUS", mDummy}});
    ASSERT_NE(m_pGraph->CreateWorldObject(5, "car.ldo"), nullptr) << m_tCore.DescribeReports();
    const int32_t iPart = m_pGraph->GetObjectAtomicIndex(5, "dummy bonus");
    ASSERT_GT(iPart, 0);
    lgMatrix mPlaced;
    mPlaced.SetFromDirection(P3d(1.0f, 0.0f, 0.0f), P3d(100.0f, 0.0f, 50.0f)); // turned
    m_pGraph->SetObjectMatrix(5, mPlaced);
    lgMatrix mPart;
    m_pGraph->GetObjectAtomicMatrix(5, iPart, mPart);
    const P3d vExpected = (mDummy * mPlaced).GetPosition();
    EXPECT_NEAR(mPart.GetPosition().x, vExpected.x, 1e-4f);
    EXPECT_NEAR(mPart.GetPosition().y, 1.0f, 1e-4f);
    EXPECT_NEAR(mPart.GetPosition().z, vExpected.z, 1e-4f);
    EXPECT_GT(lcMaths::fNorme(mPart.GetPosition() - P3d(100.0f, 0.0f, 50.0f)), 1.5f)
        << "the part keeps its offset from the car";
    EXPECT_NEAR(lcMaths::fNorme(mPart.GetPosition() - P3d(100.0f, 1.0f, 50.0f)), 2.0f, 1e-4f);
    m_pGraph->DestroyWorldObject(5);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}
