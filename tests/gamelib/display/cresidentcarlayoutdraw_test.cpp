// The in-race display drawn through the graph engine's HUD table on a started device, compared
// with reference pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../libdirectx/ldx2dfixture.h"
#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cresidentcarlayout.h"
#include "cresidentobject.h"
#include "lgcamerasettings.h"
#include "sourcetree.h"

namespace
{
// The device and the graph's screen rectangle both take this size, so changing it alters the drawn
// frames and calls for new reference pictures.
constexpr int32_t k_WIDTH = 400;
constexpr int32_t k_HEIGHT = 300;

// The context is the address given to SetClock, here the fixture's m_dNow, so engine time moves
// only when that member changes and ReadClock is called.
double TestClock(void* pContext)
{
    return *static_cast<double*>(pContext);
}

// A framed plain picture of the sample data's kind.
void WritePlain(const std::string& sName, uint32_t w, uint32_t h, uint32_t uColour)
{
    WriteTestPicture("Graph/" + sName, w, h,
                     [&](uint32_t x, uint32_t y) -> uint32_t
                     {
                         // The frame is one pixel wide; a 6 x 6 picture keeps a 4 x 4 inside of
                         // the given colour. It makes a picture's edges visible when it is scaled
                         // or placed wrongly.
                         const bool bFrame = x == 0 || y == 0 || x + 1 == w || y + 1 == h;
                         return bFrame ? 0xFFFFFFFFu : uColour;
                     });
}

// One local player's car display and the element list its car would draw.
struct sDisplay
{
    // Declared before the layout because Init is handed this array's address: members are
    // destroyed in reverse order, so the array outlives the layout.
    lcArray<sInterfaceObject> m_aElements;
    cResidentCarLayout m_tLayout;
    sRaceRecord m_sRecord;
};
} // namespace

// Each test starts displays with StartDisplays, may trigger events on their layouts, then passes
// the frame from Draw to Expect. The players, pictures and clock are fixed in SetUp, so a frame
// depends only on the style, the number of views and those events.
class cResidentCarLayoutDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteBlockFont("Arial_12", 1); // the device's default font, read at start
        // A skip returns from SetUp here, with m_pEngines still null; GoogleTest runs TearDown all
        // the same.
        if (!m_sGraphics.Start(k_WIDTH, k_HEIGHT))
            GTEST_SKIP() << "no display (run under xvfb-run)";
        m_pDevice = m_sGraphics.m_pDevice;
        m_pDevice->GetTextureFolder().AssignText("Graph/Maps/high/");
        WriteBlockFont("Arial Black_24", 2);   // the rows, results and panels
        WriteBlockFont("Arial Black_24_D", 2); // the messages
        WriteBlockFont("Bauhaus 93_20b", 1);   // the gauge's and the waiting message
        WritePictures();
        m_pEngines = LC_NEW(cEngines)();
        m_pEngines->StartServices();
        m_pEngines->GetGraph()->Init(m_pEngines, m_pDevice);
        // The engines keep reading m_dNow through this pointer, so it has to live until they are
        // deleted in TearDown.
        m_pEngines->SetClock(&TestClock, &m_dNow);
        m_pEngines->ReadClock();
        // The height comes first and the width last in this rectangle.
        m_pEngines->GetGraph()->SetScreenRect({k_HEIGHT, 0, 0, k_WIDTH});
        SetUpGame();
        // Both tests end by expecting no error reports, so whatever setup raised must be dropped
        // before they begin.
        m_tCore.ClearReports(); // the data bank misses its files here
    }
    void TearDown() override
    {
        m_aDisplays.clear();
        // Null after a skipped start, when there is nothing to shut down.
        if (m_pEngines != nullptr)
        {
            m_pEngines->Shutdown();
            LC_DELETE(m_pEngines);
        }
    }
    void WritePictures()
    {
        WritePlain("HUD/In/fond_jauge01.png", 128, 32, 0xFF282838);
        WritePlain("HUD/In/ressort_jauge.png", 128, 32, 0xFFF0C828);
        WritePlain("HUD/In/fond_jauge_blink.png", 128, 32, 0xFFF03C28);
        WritePlain("HUD/In/laurier_or.png", 64, 64, 0xFFF0C828);
        WritePlain("HUD/In/laurier_argent.png", 64, 64, 0xFFC8C8D2);
        WritePlain("HUD/In/laurier_bronze.png", 64, 64, 0xFFC8783C);
        WritePlain("HUD/In/laurier_or_small.png", 24, 24, 0xFFF0C828);
        WritePlain("HUD/In/laurier_argent_small.png", 24, 24, 0xFFC8C8D2);
        WritePlain("HUD/In/laurier_bronze_small.png", 24, 24, 0xFFC8783C);
        WritePlain("HUD/In/Reticule.png", 32, 32, 0xFFF02828);
        for (const char* p : {"HUD/In/Validate1.png", "HUD/In/Validate2.png", "HUD/In/Validate3.png",
                              "HUD/In/DefaultValidateStart.png"})
            WritePlain(p, 64, 64, 0xFF50C850);
        for (const char* p : {"HUD/In/DefaultValidateFinish.png", "HUD/In/Defaultlap.png",
                              "HUD/In/DefaultGoalBleu.png", "HUD/In/Defaultpoint.png",
                              "HUD/In/Defaultout.png"})
            WritePlain(p, 128, 32, 0xFF8050C8);
        WritePlain("HUD/In/AdvancementBar.png", 200, 12, 0xFFC8C8D2);
        WritePlain("HUD/In/DefaultValidateCheckpoint.png", 128, 32, 0xFF50C850);
        WritePlain("HUD/In/Defaultgoal.png", 128, 32, 0xFF2850F0);
        WritePlain("HUD/In/Minimap.png", 120, 90, 0xFF3C6E3C);
        WritePlain("HUD/In/ResultTable.png", 16, 16, 0xFF000000);
        for (uint32_t i = 1; i <= 8; ++i)
            WritePlain("HUD/In/Rank" + std::to_string(i) + ".png", 20, 20, 0xFFDCB93C);
        // One colour for each of the nine team indices, so a marker drawn for the wrong team shows
        // up in the comparison.
        const uint32_t auTeam[9] = {0xFF1E73FF, 0xFFFF6339, 0xFF1B6D03, 0xFF0000DC, 0xFF3C3535,
                                    0xFF00E8F0, 0xFFE68DFF, 0xFFD2DCDC, 0xFFFFFFFF};
        const char* apKinds[7] = {"Cross", "Object", "Car", "Opponent", "Target", "Bar", "BarOther"};
        const uint32_t auSizes[7] = {8, 6, 10, 10, 12, 14, 12};
        // Writes 63 pictures, named by kind and team: t = 2 and k = 6 give BarOther2.png, 12 x 12
        // in 0xFF1B6D03. SetUpGame builds the same names, so the two kind lists must stay alike.
        for (uint32_t t = 0; t < 9; ++t)
            for (uint32_t k = 0; k < 7; ++k)
                WritePlain("HUD/In/" + std::string(apKinds[k]) + std::to_string(t) + ".png",
                           auSizes[k], auSizes[k], auTeam[t]);
    }
    void SetUpGame()
    {
        cDataBank* pBank = m_pEngines->GetDataBank();
        // The order matters here: a kind's position is the second index into m_asTeamLayout, so
        // Opponent goes to [t][3].
        const char* apKinds[7] = {"Cross", "Object", "Car", "Opponent", "Target", "Bar", "BarOther"};
        for (uint32_t t = 0; t < 9; ++t)
            for (uint32_t k = 0; k < 7; ++k)
                pBank->m_asTeamLayout[t][k].AssignText(
                    ("HUD/In/" + std::string(apKinds[k]) + std::to_string(t) + ".png").c_str());
        sGameParams& r = pBank->GetLocalGameParams();
        r.m_sRaceParams.m_eRaceMode = 1;
        r.m_sRaceParams.m_sScoring.m_eRankingKind = 4;
        r.m_sRaceParams.m_sScoring.m_iResultType = 1;
        const char* apNames[4] = {"Ann", "Bob", "Cyd", "Dee"};
        for (uint32_t i = 0; i < 4; ++i)
        {
            r.sPlayers[i].m_sPlayerInfo.m_bActive = true;
            r.sPlayers[i].m_sPlayerInfo.m_sName.AssignText(apNames[i]);
            // Teams alternate: Ann and Cyd are in team 0, Bob and Dee in team 1.
            r.sPlayers[i].m_sPlayerInfo.m_eTeam = static_cast<int32_t>(i % 2);
        }
    }
    // The displays of players 0 .. uViews - 1, each in its own view, with a fixed state.
    void StartDisplays(int32_t iStyle, uint32_t uViews)
    {
        // The style is given twice, here in the data bank and below in the display's own start
        // information; the two must agree.
        m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_iRaceStyle = iStyle;
        m_pEngines->GetGraph()->SetRenderViews(uViews);
        for (uint32_t v = 0; v < uViews; ++v)
        {
            sChallengeInitInfos s;
            s.m_eRaceStyle = iStyle;
            s.m_eRaceMode = 1;
            s.m_uRounds = 3;
            s.uScoreMax = 5;
            s.m_tTimeLimit = 120.0;
            s.m_bFullSize = false; // 400 x 300 is a small screen
            s.m_bMoreThanOneLocalPlayer = uViews > 1;
            s.m_sMinimap.m_bValid = true;
            s.m_sMinimap.m_sName.AssignText("HUD/In/Minimap.png");
            // The map covers 200 by 150 units and its picture is 120 x 90, so both axes come to
            // 0.6 pixels a unit. The positions in FillRecord all lie inside these bounds.
            s.m_sMinimap.m_vMin = P3d(-100.0f, 0.0f, -75.0f);
            s.m_sMinimap.m_vMax = P3d(100.0f, 10.0f, 75.0f);
            s.m_auObjectCounts[8] = iStyle == 3 ? 1 : 0; // the ball
            // The display's own player gets 2 and the others 1; display 1 has 1, 2, 1, 1.
            for (uint32_t i = 0; i < 4; ++i)
                s.m_auRelations[i] = i == v ? 2 : 1;
            // Allocated singly so that the element array's address, kept through Init, stays valid
            // when m_aDisplays grows.
            auto p = std::make_unique<sDisplay>();
            p->m_tLayout.Init(m_pEngines, &p->m_aElements, s, static_cast<int32_t>(v % 2));
            FillRecord(p->m_sRecord, v, iStyle);
            m_aDisplays.push_back(std::move(p));
        }
    }
    static void FillRecord(sRaceRecord& r, uint32_t v, int32_t iStyle)
    {
        r.m_tTime = 75.5 + 10.0 * v;
        r.m_tSecondTime = 61.25;
        r.m_iLaps = 1;
        // In style 11 the scores of displays 0 to 3 are 3, 2, 1 and 3, which includes a tie; other
        // styles use 2 throughout.
        r.m_iScore = iStyle == 11 ? 3 - static_cast<int32_t>(v % 3) : 2;
        // Four different values, so the order of the players is unambiguous: 1, 3, 0, 2 from the
        // furthest on.
        const float afProgress[4] = {0.4f, 0.65f, 0.2f, 0.5f};
        for (uint32_t i = 0; i < 4; ++i)
        {
            r.m_afAdvancements[i] = afProgress[i];
            const P3d vCar(-80.0f + 50.0f * static_cast<float>(i), 0.0f,
                           -50.0f + 30.0f * static_cast<float>(i));
            // The display's own car goes nine slots higher than the others. For display 1 the cars
            // fill slots 0, 10, 2 and 3.
            r.m_aavPositions[i == v ? 9 + i : i].Add(vCar);
        }
        r.m_aavPositions[35].Add(P3d(10.0f, 0.0f, 20.0f));
    }
    // One frame: every display refreshed, its visible elements queued in its view.
    sTestImage Draw()
    {
        cEngineGraph* pGraph = m_pEngines->GetGraph();
        lgCameraSettings sSettings;
        sSettings.m_aClearColor[0] = 40, sSettings.m_aClearColor[1] = 60;
        sSettings.m_aClearColor[2] = 90;
        m_pDevice->SetViewCamera(cEngineGraph::k_MAIN_CAMERA_VIEW, pGraph->GetScreenRect(),
                                 sSettings);
        for (uint32_t v = 0; v < m_aDisplays.size(); ++v)
        {
            sDisplay& d = *m_aDisplays[v];
            // Even displays are paired with display 1 and odd ones with display 0, so with four
            // views the opponent is always from the other team. A single display has none.
            const sRaceRecord* pOpponent = m_aDisplays.size() > 1 ? &m_aDisplays[1 - v % 2]->m_sRecord
                                                                 : nullptr;
            // Update has to come first, since the scale and the visible flags read below are taken
            // from the layout after it.
            d.m_tLayout.Update(d.m_sRecord, pOpponent);
            // The car scales the gauge's fill by its tank: two thirds here.
            const float* C = d.m_tLayout.GetScaleC();
            // Only the first factor is shortened, so the gauge empties along one axis and keeps
            // its other size.
            m_pEngines->SetHUDScale(d.m_tLayout.GetGaugeFill(), 0.66f * C[0], C[1]);
            m_pDevice->SetViewCamera(v, pGraph->GetViewRect(v), sSettings);
            pGraph->SetViewCameraPlaced(v);
            for (uint32_t i = 0; i < d.m_aElements.GetSize(); ++i)
                if (d.m_aElements[i].m_uVisible != 0)
                    pGraph->DrawHUD(d.m_aElements[i].m_uHUDID, v);
        }
        // The HUD elements were only queued above; the target is read back after this call, or the
        // picture would lack them.
        pGraph->Render();
        return ReadRenderTarget(m_pDevice->GetD3dDevice());
    }
    void Expect(const sTestImage& rDrawn, const std::string& sName)
    {
        const std::filesystem::path sReference =
            SourceTree() / "tests/gamelib/display/reference" / (sName + ".png");
        // In update mode the drawn frame replaces the reference and nothing is compared, so such a
        // run proves only that the file could be written.
        if (UpdatingReferences())
        {
            EXPECT_TRUE(WriteTestPng(sReference, rDrawn)) << sReference;
            return;
        }
        sTestImage sExpected;
        // A missing reference ends this function only; the calling test goes on to its next case.
        ASSERT_TRUE(ReadTestPng(m_pDevice->GetD3dDevice(), sReference, sExpected)) << sReference;
        std::string sMessage;
        // llvmpipe draws the same pixels every run; the tolerance absorbs rounding elsewhere.
        EXPECT_TRUE(MatchesReference(rDrawn, sExpected, 6, 0.005,
                                     (m_sBuildFolder / sName).string(), sMessage))
            << sName << ": " << sMessage;
    }

    // Members are initialised in declaration order, so the path is read before m_tDir is
    // constructed.
    std::filesystem::path m_sBuildFolder = std::filesystem::current_path(); // before m_tDir
    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
    sStartedDevice m_sGraphics;
    ldxDevice* m_pDevice = nullptr; // m_sGraphics'
    cEngines* m_pEngines = nullptr;
    // Nothing in this fixture advances it, so a timed message raised before Draw is still within
    // its time when the frame is drawn.
    double m_dNow = 50.0;
    std::vector<std::unique_ptr<sDisplay>> m_aDisplays; // before the engines go
};

// Regenerate the references with: cd build && QUORVEL_UPDATE_REFERENCES=1 xvfb-run -a -s
// "-screen 0 1280x1024x24" ctest -R cResidentCarLayoutDrawTest
TEST_F(cResidentCarLayoutDrawTest, RaceBallGameAndDeathMatchInOneAndFourViewsMatchTheirReferences)
{
    const struct
    {
        int32_t m_iStyle;
        const char* m_pName;
    } k_aCASES[] = {{1, "race"}, {3, "carball"}, {11, "deathmatch"}};
    for (const auto& r : k_aCASES)
    {
        // Three styles with two view counts give six pictures, from cresidentcarlayout_race1 to
        // cresidentcarlayout_deathmatch4.
        for (uint32_t uViews : {1u, 4u})
        {
            const std::string sName =
                std::string("cresidentcarlayout_") + r.m_pName + std::to_string(uViews);
            SCOPED_TRACE(sName);
            // Draw uses a display's index as its view number, so the last case's displays must be
            // gone before new ones are added.
            m_aDisplays.clear();
            StartDisplays(r.m_iStyle, uViews);
            // A checkpoint or a goal just passed, up for its second.
            for (auto& p : m_aDisplays)
            {
                // The death match raises no event and is drawn with its standing elements alone.
                if (r.m_iStyle == 1)
                    p->m_tLayout.ShowCheckpointPassed();
                else if (r.m_iStyle == 3)
                    p->m_tLayout.ShowScoreEvent(p->m_tLayout.GetScorePicture(0));
            }
            Expect(Draw(), sName);
        }
    }
    // Reports are not cleared between cases, so this covers all six.
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

TEST_F(cResidentCarLayoutDrawTest, ResultTableAfterTheRaceMatchesItsReference)
{
    StartDisplays(1, 1);
    cResidentCarLayout& rLayout = m_aDisplays[0]->m_tLayout;
    rLayout.ShowFinish(2);
    // Listed by rank, not by player number, so a table that ignored the rank given could not pass
    // by listing players 0 to 3. Player 0, whose display this is, comes second, as ShowFinish was
    // told.
    const struct
    {
        uint32_t m_uPlayer;
        int32_t m_iRank;
        double m_tTime;
    } k_aRESULTS[] = {{1, 1, 142.37}, {0, 2, 147.5}, {3, 3, 151.02}, {2, 4, 163.9}};
    for (const auto& r : k_aRESULTS)
    {
        sRaceRecord s;
        s.m_iFinalRank = r.m_iRank;
        s.m_tTime = r.m_tTime;
        rLayout.AddPlayerResult(s, r.m_uPlayer);
    }
    // Draw hands this record to Update, so the flag must be set before the frame is drawn.
    m_aDisplays[0]->m_sRecord.m_bAllFinished = true;
    Expect(Draw(), "cresidentcarlayout_results");
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}
