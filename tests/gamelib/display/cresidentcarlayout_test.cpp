#include "cresidentcarlayout.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "../menus/menutestscreen.h"
#include "cdatabank.h"
#include "cresidentobject.h"
#include "lcglobals.h"

namespace
{
double TestClock(void* pContext)
{
    return *static_cast<double*>(pContext);
}

// A display on the menu test device (pictures 100 x 50 unless sized, texts 10 pixels a
// character), its clock in m_dNow, the car's element list in m_aElements.
class cResidentCarLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cEngines* p = m_tScreen.m_pEngines;
        p->SetClock(&TestClock, &m_dNow);
        p->ReadClock();
        p->GetGraph()->SetScreenRect({768, 0, 0, 1024});
        sGameParams& r = Params();
        r.m_sRaceParams.m_eRaceMode = 1;
        r.m_sRaceParams.m_sScoring.m_eRankingKind = 4;
        r.m_sRaceParams.m_sScoring.m_iResultType = 1;
        const char* apNames[4] = {"Ann", "Bertrand-Alexandre-Maximilien", "Cy", "Dee"};
        for (uint32_t i = 0; i < 4; ++i)
        {
            r.sPlayers[i].m_sPlayerInfo.m_bActive = true;
            r.sPlayers[i].m_sPlayerInfo.m_sName.AssignText(apNames[i]);
            r.sPlayers[i].m_sPlayerInfo.m_eTeam = static_cast<int32_t>(i);
        }
        cDataBank* pBank = p->GetDataBank();
        for (uint32_t t = 0; t < 9; ++t)
            for (uint32_t k = 0; k < 7; ++k)
                pBank->m_asTeamLayout[t][k].AssignText(
                    ("HUD/In/Team" + std::to_string(t) + "_" + std::to_string(k) + ".png").c_str());
        m_tScreen.m_tDevice.m_aSizes["HUD/In/AdvancementBar.png"] = {256, 16};
        m_tScreen.m_tDevice.m_aSizes["Minimap.png"] = {200, 100};
        for (uint32_t t = 0; t < 9; ++t)
            for (uint32_t k = 0; k < 7; ++k)
                m_tScreen.m_tDevice.m_aSizes["HUD/In/Team" + std::to_string(t) + "_" +
                                             std::to_string(k) + ".png"] = {16, 16};
        m_sInfos.m_eRaceMode = 1;
        m_sInfos.m_uRounds = 3;
        m_sInfos.m_tTimeLimit = 60.0;
        m_sInfos.m_auRelations[0] = 2;
        m_sInfos.m_auRelations[1] = 1;
        m_sInfos.m_auRelations[2] = 1;
        m_sInfos.m_auRelations[3] = 1;
        m_sInfos.m_sMinimap.m_bValid = true;
        m_sInfos.m_sMinimap.m_sName.AssignText("Minimap.png");
        m_sInfos.m_sMinimap.m_vMin = P3d(-100.0f, 0.0f, -50.0f);
        m_sInfos.m_sMinimap.m_vMax = P3d(100.0f, 10.0f, 50.0f);
        Params().m_sRaceParams.m_iRaceStyle = 1;
        m_tScreen.m_tCore.ClearReports();
    }
    sGameParams& Params() { return m_tScreen.m_pEngines->GetDataBank()->GetLocalGameParams(); }
    void Start(int32_t iStyle, int32_t iTeam = 0)
    {
        m_sInfos.m_eRaceStyle = iStyle;
        Params().m_sRaceParams.m_iRaceStyle = iStyle;
        m_tLayout.Init(m_tScreen.m_pEngines, &m_aElements, m_sInfos, iTeam);
    }
    void Tick(double dSeconds)
    {
        m_dNow += dSeconds;
        m_tScreen.m_pEngines->ReadClock();
        m_tLayout.Update(m_sPlayer, nullptr);
    }
    std::string Name(uint32_t uID) const
    {
        const auto it = m_tScreen.m_tDevice.m_aNames.find(uID);
        return it != m_tScreen.m_tDevice.m_aNames.end() ? it->second : "";
    }
    std::string Text(uint32_t uID) const { return m_tScreen.Text(uID); }
    // The registered elements, each as its picture name or its text.
    std::vector<std::string> Elements(bool bVisibleOnly) const
    {
        std::vector<std::string> a;
        for (uint32_t i = 0; i < m_aElements.GetSize(); ++i)
        {
            if (bVisibleOnly && m_aElements[i].m_uVisible == 0)
                continue;
            const uint32_t uID = m_aElements[i].m_uHUDID;
            const std::string s = Name(uID);
            a.push_back(s.rfind("font:", 0) == 0 ? Text(uID) : s);
        }
        return a;
    }
    bool Has(const std::string& s, bool bVisibleOnly = false) const
    {
        for (const std::string& r : Elements(bVisibleOnly))
            if (r == s)
                return true;
        return false;
    }
    uint32_t Find(const std::string& s) const
    {
        for (uint32_t i = 0; i < m_aElements.GetSize(); ++i)
        {
            const uint32_t uID = m_aElements[i].m_uHUDID;
            if (Name(uID) == s || Text(uID) == s)
                return uID;
        }
        return 0;
    }
    // The element registered right after that one (a row's value after its label).
    uint32_t After(const std::string& s) const
    {
        for (uint32_t i = 0; i + 1 < m_aElements.GetSize(); ++i)
            if (m_aElements[i].m_uHUDID == Find(s))
                return m_aElements[i + 1].m_uHUDID;
        return 0;
    }
    bool Visible(const std::string& s) const { return m_tLayout.IsElementVisible(Find(s)); }
    lgHud* Hud(uint32_t uID) const { return m_tScreen.Hud(uID); }

    bool WrongCheckpointShown() const
    {
        return m_tLayout.IsElementVisible(Find("Wrong checkpoint !"));
    }

    cMenuTestScreen m_tScreen;
    double m_dNow = 100.0;
    lcArray<sInterfaceObject> m_aElements;
    sChallengeInitInfos m_sInfos;
    sRaceRecord m_sPlayer;
    cResidentCarLayout m_tLayout; // last: goes before the services
};
} // namespace

TEST(cResidentCarLayoutFormat, RaceTimesAreMinutesSecondsAndTruncatedHundredths)
{
    cTestCoreServices tCore;
    const struct
    {
        float m_fSeconds;
        const char* m_pText;
    } k_aCASES[] = {
        {75.5f, "01:15:50"},
        {5939.5f, "98:59:50"},
        {5940.0f, "--:--:--"},
        {1.0e9f, "--:--:--"},
        {59.999f, "00:59:99"},
        {0.0f, "00:00:00"},
        {3600.0f, "60:00:00"},
        {0.009f, "00:00:00"},
        // A remaining time run out and an unset best time read as nothing done.
        {-0.5f, "00:00:00"},
        {-FLT_MAX, "00:00:00"},
        {std::numeric_limits<float>::quiet_NaN(), "00:00:00"},
        {std::numeric_limits<float>::infinity(), "00:00:00"},
    };
    lcStringAlloc s;
    for (const auto& r : k_aCASES)
    {
        SCOPED_TRACE(r.m_fSeconds);
        cResidentCarLayout::FormatRaceTime(s, r.m_fSeconds);
        EXPECT_STREQ(s.GetText(), r.m_pText);
    }
}

TEST_F(cResidentCarLayoutTest, EachRaceStyleBuildsItsRows)
{
    // What Init registers beside the common elements: the labels of the rows, the bar, the
    // minimap and the checkpoint picture.
    const struct
    {
        int32_t m_iStyle;
        std::set<std::string> m_aRows;
    } k_aCASES[] = {
        {0, {}},
        {1, {"check", "LAP", "TIME", "BEST", "bar"}},
        {2, {"SCORE", "TIME", "map", "bar"}},
        {3, {"SCORE", "TIME", "map", "bar"}},
        {4, {"SCORE", "TIME", "map", "bar"}},
        {5, {"TIME", "map"}},
        {6, {"SCORE", "TOTAL", "TIME", "bar", "ROUND"}},
        {7, {"SCORE", "TIME", "map", "bar"}},
        {8, {"SCORE", "TIME", "bar", "ROUND"}},
        {9, {"check", "LAP", "TIME", "BEST", "bar"}},
        {10, {"TIME", "BALLS", "map", "bar"}},
        {11, {"TIME", "LIVES", "map", "bar"}},
        {12, {"TIME"}},
        {13, {"check", "LAP", "TIME", "BEST", "bar"}},
        {14, {"TIME", "bar", "HEIGHT"}},
        {15, {"SCORE", "TIME", "map", "bar"}},
        {16, {"check", "TIME", "map", "bar"}},
        {17, {"map", "TIME", "bar"}},
        {18, {"check", "LAP", "bar", "TIME", "map"}},
        {19, {"GATES", "TIME", "bar"}},
    };
    for (const auto& r : k_aCASES)
    {
        SCOPED_TRACE(r.m_iStyle);
        m_aElements.FreeAll();
        cResidentCarLayout* pLayout = LC_NEW(cResidentCarLayout)();
        m_sInfos.m_eRaceStyle = r.m_iStyle;
        Params().m_sRaceParams.m_iRaceStyle = r.m_iStyle;
        pLayout->Init(m_tScreen.m_pEngines, &m_aElements, m_sInfos, 0);
        std::set<std::string> aRows;
        for (const std::string& s : Elements(false))
        {
            if (s == "LAP" || s == "TIME" || s == "BEST" || s == "SCORE" || s == "TOTAL" ||
                s == "ROUND" || s == "LIVES" || s == "BALLS" || s == "HEIGHT" || s == "GATES")
                aRows.insert(s);
            aRows.insert(s == "HUD/In/AdvancementBar.png" ? "bar" : "");
            aRows.insert(s == "Minimap.png" ? "map" : "");
            aRows.insert(s == "HUD/In/DefaultValidateCheckpoint.png" ? "check" : "");
        }
        aRows.erase("");
        EXPECT_EQ(aRows, r.m_aRows);
        EXPECT_EQ(m_tScreen.m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0)
            << m_tScreen.m_tCore.DescribeReports();
        // Every HUD object is registered once.
        EXPECT_EQ(pLayout->GetElementCount(), m_aElements.GetSize());
        LC_DELETE(pLayout);
        m_tScreen.m_tCore.ClearReports();
    }
    // In a duel only the first team's display has the checkpoint and the lap row.
    m_aElements.FreeAll();
    cResidentCarLayout* pLayout = LC_NEW(cResidentCarLayout)();
    m_sInfos.m_eRaceStyle = 18;
    pLayout->Init(m_tScreen.m_pEngines, &m_aElements, m_sInfos, 1);
    EXPECT_FALSE(Has("LAP"));
    EXPECT_FALSE(Has("HUD/In/DefaultValidateCheckpoint.png"));
    EXPECT_TRUE(Has("TIME"));
    LC_DELETE(pLayout);
    // A style beyond the table is reported; the display still starts with its common elements.
    m_aElements.FreeAll();
    pLayout = LC_NEW(cResidentCarLayout)();
    m_sInfos.m_eRaceStyle = 25;
    pLayout->Init(m_tScreen.m_pEngines, &m_aElements, m_sInfos, 0);
    EXPECT_TRUE(pLayout->IsInit());
    EXPECT_TRUE(m_tScreen.m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "unmanaged racestyle"));
    EXPECT_FALSE(Has("TIME"));
    LC_DELETE(pLayout);
}

TEST_F(cResidentCarLayoutTest, ScalesFollowTheScreenHeightAndTheViewCount)
{
    const struct
    {
        int32_t m_iHeight;
        bool m_bLarge, m_bSplit;
        float m_fView, m_fAx, m_fCx, m_fCy;
    } k_aCASES[] = {
        {600, true, false, 1.0f, 1.0f, 1.0f, 1.0f},
        {768, true, true, 1.0f, 0.5f, 0.3f, 0.4f},
        {1080, true, false, 1.40625f, 1.0f, 1.0f, 1.0f},
        {600, false, false, 1.0f, 0.6f, 0.6f, 0.6f},
        {600, false, true, 1.0f, 0.3f, 0.2f, 0.25f},
    };
    for (const auto& r : k_aCASES)
    {
        SCOPED_TRACE(r.m_iHeight);
        m_tScreen.m_pEngines->GetGraph()->SetScreenRect({r.m_iHeight, 0, 0, 1024});
        m_sInfos.m_bFullSize = r.m_bLarge;
        m_sInfos.m_bMoreThanOneLocalPlayer = r.m_bSplit;
        m_sInfos.m_eRaceStyle = 0;
        lcArray<sInterfaceObject> aElements;
        cResidentCarLayout* p = LC_NEW(cResidentCarLayout)();
        p->Init(m_tScreen.m_pEngines, &aElements, m_sInfos, 0);
        EXPECT_FLOAT_EQ(p->GetViewScale(), r.m_fView);
        EXPECT_FLOAT_EQ(p->GetScaleA()[0], r.m_fAx * r.m_fView);
        EXPECT_FLOAT_EQ(p->GetScaleC()[0], r.m_fCx * r.m_fView);
        EXPECT_FLOAT_EQ(p->GetScaleC()[1], r.m_fCy * r.m_fView);
        LC_DELETE(p);
    }
}

TEST_F(cResidentCarLayoutTest, TimedPicturesHideAfterOneSecond)
{
    Start(1);
    const std::string k_aIMAGES[4] = {"HUD/In/DefaultValidateStart.png", "HUD/In/Validate1.png",
                                      "HUD/In/Validate2.png", "HUD/In/Validate3.png"};
    m_tLayout.ShowCountdownStep(3, false);
    EXPECT_TRUE(Visible(k_aIMAGES[3]));
    Tick(0.5);
    // A new step hides the others and restarts the second.
    m_tLayout.ShowCountdownStep(2, false);
    EXPECT_FALSE(Visible(k_aIMAGES[3]));
    EXPECT_TRUE(Visible(k_aIMAGES[2]));
    Tick(0.9);
    EXPECT_TRUE(Visible(k_aIMAGES[2]));
    Tick(0.2);
    EXPECT_FALSE(Visible(k_aIMAGES[2]));
    // An out-of-range step (a peer's order may carry any) is traced, raises no box and shows
    // nothing.
    m_tLayout.ShowCountdownStep(4, false);
    m_tLayout.ShowCountdownStep(-7, true);
    EXPECT_TRUE(m_tScreen.m_tCore.HasReport(E_ERRORCHANNEL_TRACE,
                                            "iCountdown >= 0 && iCountdown < k_COUNTDOWN_NUM_IMAGES"));
    EXPECT_EQ(m_tScreen.m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0);
    for (const std::string& s : k_aIMAGES)
        EXPECT_FALSE(Visible(s)) << s;
    // Waiting for players shows only in a network game.
    m_tLayout.ShowCountdownStep(-2, false);
    EXPECT_FALSE(Visible("Waiting for Players..."));
    m_tLayout.ShowCountdownStep(-2, true);
    EXPECT_TRUE(Visible("Waiting for Players..."));
    m_tLayout.ShowCountdownStep(0, true);
    EXPECT_FALSE(Visible("Waiting for Players..."));

    m_tLayout.ShowCheckpointPassed();
    m_tLayout.ShowScoreEvent(m_tLayout.GetLapPicture());
    EXPECT_TRUE(Visible("HUD/In/DefaultValidateCheckpoint.png"));
    EXPECT_TRUE(Visible("HUD/In/Defaultlap.png"));
    Tick(1.01);
    EXPECT_FALSE(Visible("HUD/In/DefaultValidateCheckpoint.png"));
    EXPECT_FALSE(Visible("HUD/In/Defaultlap.png"));
}

TEST_F(cResidentCarLayoutTest, TrackingMessagesWaitASecondOutsideTheArea)
{
    Start(1);
    m_sPlayer.m_iOffCourse = 2;
    Tick(0.0);
    Tick(1.0);
    EXPECT_FALSE(Visible("...Lost ?"));
    Tick(0.01);
    EXPECT_TRUE(Visible("...Lost ?"));
    // Wrong way at once, and the wait starts again.
    m_sPlayer.m_iOffCourse = 1;
    Tick(0.0);
    EXPECT_TRUE(Visible("Wrong Way !"));
    EXPECT_FALSE(Visible("...Lost ?"));
    m_sPlayer.m_iOffCourse = 2;
    Tick(0.5);
    Tick(0.6);
    EXPECT_TRUE(Visible("Wrong Way !"));
    Tick(0.5);
    EXPECT_FALSE(Visible("Wrong Way !"));
    EXPECT_TRUE(Visible("...Lost ?"));
    m_sPlayer.m_iOffCourse = 7;
    Tick(0.0);
    EXPECT_TRUE(m_tScreen.m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "unknown tracking message"));
    EXPECT_TRUE(Visible("...Lost ?"));
}

TEST_F(cResidentCarLayoutTest, CountTextCountsDownAndStopsAtZero)
{
    m_sInfos.m_tTimeLimit = 3.0;
    Start(12);
    const uint32_t uCount = Find("( 3)");
    ASSERT_NE(uCount, 0u);
    m_tLayout.ShowCountText(true);
    EXPECT_TRUE(m_tLayout.IsElementVisible(uCount));
    const struct
    {
        double m_dAfter;
        const char* m_pText;
    } k_aSTEPS[] = {{0.5, "( 3)"}, {1.0, "( 2)"}, {1.0, "( 1)"}, {1.0, "( 0)"},
                    // Long after the duration the count stays at 0 instead of wrapping.
                    {1.5, "( 0)"}, {100.0, "( 0)"}};
    for (const auto& r : k_aSTEPS)
    {
        Tick(r.m_dAfter);
        EXPECT_EQ(Text(uCount), r.m_pText) << m_dNow;
    }
    m_sPlayer.m_bAllFinished = true;
    Tick(0.0);
    EXPECT_FALSE(m_tLayout.IsElementVisible(uCount));
}

TEST_F(cResidentCarLayoutTest, FinishShowsTheLaurelOfTheRankAndRankPicturesOnlyForRealRanks)
{
    const struct
    {
        int32_t m_iRank;
        const char* m_pShown;
        int32_t m_iRankPicture; // -1: none
    } k_aCASES[] = {
        {1, "HUD/In/laurier_or.png", 0},
        {2, "HUD/In/laurier_argent.png", 1},
        {5, "HUD/In/DefaultValidateFinish.png", 4},
        {8, "HUD/In/DefaultValidateFinish.png", 7},
        // Ranks outside 1..8 change no rank picture.
        {0, "", -1},
        {9, "HUD/In/DefaultValidateFinish.png", -1},
        {-1, "HUD/In/DefaultValidateFinish.png", -1},
    };
    for (const auto& r : k_aCASES)
    {
        SCOPED_TRACE(r.m_iRank);
        m_aElements.FreeAll();
        cResidentCarLayout* p = LC_NEW(cResidentCarLayout)();
        m_sInfos.m_eRaceStyle = 1;
        p->Init(m_tScreen.m_pEngines, &m_aElements, m_sInfos, 0);
        p->ShowFinish(r.m_iRank);
        EXPECT_TRUE(p->IsFinished());
        std::vector<std::string> aShown;
        for (const char* s : {"HUD/In/laurier_or.png", "HUD/In/laurier_argent.png",
                              "HUD/In/laurier_bronze.png", "HUD/In/DefaultValidateFinish.png"})
            if (p->IsElementVisible(Find(s)))
                aShown.push_back(s);
        EXPECT_EQ(aShown, r.m_pShown[0] != 0 ? std::vector<std::string>{r.m_pShown}
                                             : std::vector<std::string>{});
        int32_t iRankShown = -1;
        for (int32_t k = 0; k < 8; ++k)
            if (p->IsElementVisible(Find("HUD/In/Rank" + std::to_string(k + 1) + ".png")))
                iRankShown = k;
        EXPECT_EQ(iRankShown, r.m_iRankPicture);
        EXPECT_FALSE(p->IsElementVisible(Find("HUD/In/fond_jauge01.png")));
        p->Reset();
        EXPECT_FALSE(p->IsFinished());
        EXPECT_TRUE(p->IsElementVisible(Find("HUD/In/fond_jauge01.png")));
        EXPECT_FALSE(p->IsElementVisible(Find("HUD/In/DefaultValidateFinish.png")));
        LC_DELETE(p);
    }
}

// In keep-away the finish of a player touched by a thrown object says why his game ended,
// above the rank; a new start hides it, and no other race style has it.
TEST_F(cResidentCarLayoutTest, KeepAwaySaysWhyThePlayerIsOut)
{
    Start(10);
    const uint32_t uText = Find("Hit by a thrown object: you are out");
    ASSERT_NE(uText, 0u);
    EXPECT_FALSE(m_tLayout.IsElementVisible(uText));
    m_tLayout.ShowFinish(4);
    EXPECT_FALSE(m_tLayout.IsElementVisible(uText)) << "a survivor's finish says nothing of it";
    m_tLayout.Reset();
    m_tLayout.ShowHitOut();
    m_tLayout.ShowFinish(8);
    EXPECT_TRUE(m_tLayout.IsElementVisible(uText));
    EXPECT_TRUE(m_tLayout.IsElementVisible(Find("HUD/In/DefaultValidateFinish.png")));
    EXPECT_LT(Hud(uText)->m_iOffsetY, Hud(Find("HUD/In/DefaultValidateFinish.png"))->m_iOffsetY)
        << "above the finish picture";
    m_tLayout.Reset();
    EXPECT_FALSE(m_tLayout.IsElementVisible(uText));

    m_aElements.FreeAll();
    cResidentCarLayout* p = LC_NEW(cResidentCarLayout)();
    m_sInfos.m_eRaceStyle = 11;
    p->Init(m_tScreen.m_pEngines, &m_aElements, m_sInfos, 0);
    p->ShowHitOut();
    EXPECT_EQ(Find("Hit by a thrown object: you are out"), 0u);
    LC_DELETE(p);
    EXPECT_EQ(m_tScreen.m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0)
        << m_tScreen.m_tCore.DescribeReports();
}

TEST_F(cResidentCarLayoutTest, ResultsAreListedByRankInArrivalOrderForEqualRanks)
{
    Start(1);
    m_tLayout.ShowFinish(1);
    const struct
    {
        uint32_t m_uPlayer;
        int32_t m_iRank;
        double m_tTime;
    } k_aRESULTS[] = {{2, 3, 75.5}, {0, 1, 61.0}, {1, 2, 70.25}, {3, 2, 71.0}};
    for (const auto& r : k_aRESULTS)
    {
        sRaceRecord s;
        s.m_iFinalRank = r.m_iRank;
        s.m_tTime = r.m_tTime;
        m_tLayout.AddPlayerResult(s, r.m_uPlayer);
    }
    // Rows from the top: rank, name (cut to 18), time; every text of a row on one line.
    const std::vector<std::vector<std::string>> k_aEXPECTED = {
        {"1 - ", "Ann", "01:01:00"},
        {"2 - ", "Bertrand-Alexandre", "01:10:25"},
        {"2 - ", "Dee", "01:11:00"},
        {"3 - ", "Cy", "01:15:50"}};
    std::vector<std::vector<std::string>> aRows;
    std::vector<int32_t> aY;
    for (uint32_t k = 0; k < 4; ++k)
    {
        const sLayoutResultRow& r = m_tLayout.GetResultRow(k);
        ASSERT_TRUE(r.m_uUsed);
        aY.push_back(Hud(r.m_uRankText)->m_iOffsetY);
        EXPECT_EQ(Hud(r.m_uNameText)->m_iOffsetY, aY.back());
        EXPECT_EQ(Hud(r.m_uValueText)->m_iOffsetY, aY.back());
        EXPECT_TRUE(m_tLayout.IsElementVisible(r.m_uRankText)); // no ranking: rank column
        EXPECT_TRUE(m_tLayout.IsElementVisible(r.m_uValueText));
    }
    std::vector<uint32_t> aOrder = {0, 1, 2, 3};
    std::sort(aOrder.begin(), aOrder.end(), [&](uint32_t a, uint32_t b) { return aY[a] < aY[b]; });
    for (uint32_t k : aOrder)
    {
        const sLayoutResultRow& r = m_tLayout.GetResultRow(k);
        aRows.push_back({Text(r.m_uRankText), Text(r.m_uNameText), Text(r.m_uValueText)});
    }
    EXPECT_EQ(aRows, k_aEXPECTED);
    EXPECT_EQ(aY[aOrder[1]] - aY[aOrder[0]], 30);
    // Three columns centred in the view (texts placed by their middles): the ranks and the
    // names start on one line each, the values end on one, a gap after the longest name.
    const auto Left = [&](uint32_t u) { return Hud(u)->m_iOffsetX - Hud(u)->m_iWidth / 2; };
    const auto Right = [&](uint32_t u) { return Left(u) + Hud(u)->m_iWidth; };
    const sLayoutResultRow& rFirst = m_tLayout.GetResultRow(0);
    int32_t iNamesEnd = 0;
    for (uint32_t k = 0; k < 4; ++k)
    {
        SCOPED_TRACE(k);
        const sLayoutResultRow& r = m_tLayout.GetResultRow(k);
        EXPECT_NEAR(Left(r.m_uRankText), Left(rFirst.m_uRankText), 1);
        EXPECT_NEAR(Left(r.m_uNameText), Left(rFirst.m_uNameText), 1);
        EXPECT_NEAR(Right(r.m_uValueText), Right(rFirst.m_uValueText), 1);
        EXPECT_GE(Left(r.m_uNameText), Right(r.m_uRankText) - 1);
        iNamesEnd = std::max(iNamesEnd, Right(r.m_uNameText));
    }
    for (uint32_t k = 0; k < 4; ++k)
        EXPECT_GE(Left(m_tLayout.GetResultRow(k).m_uValueText), iNamesEnd + 16) << k;
    EXPECT_NEAR(Left(rFirst.m_uRankText) + Right(rFirst.m_uValueText), 0, 2) << "centred";

    // The title one row above the first, and an opaque panel behind the title and the rows,
    // wide enough for the longest rank and name, so no text reads against the scene.
    const uint32_t uTitle = m_tLayout.GetResultTitle();
    EXPECT_EQ(Text(uTitle), "Results");
    EXPECT_TRUE(m_tLayout.IsElementVisible(uTitle));
    EXPECT_EQ(Hud(uTitle)->m_iOffsetY, aY[aOrder[0]] - 30);
    const uint32_t uPanel = Find("HUD/In/ResultTable.png");
    ASSERT_NE(uPanel, 0u);
    EXPECT_TRUE(m_tLayout.IsElementVisible(uPanel));
    const lgHud* pPanel = Hud(uPanel);
    EXPECT_LT(pPanel->m_Layer, Hud(uTitle)->m_Layer) << "drawn behind the texts";
    const sLayoutResultRow& rLong = m_tLayout.GetResultRow(1);
    const float fPanelHalf = static_cast<float>(pPanel->m_iWidth) * pPanel->m_fScaleX / 2.0f;
    EXPECT_EQ(pPanel->m_iOffsetX, 0);
    EXPECT_LE(-fPanelHalf, static_cast<float>(Left(rLong.m_uRankText)));
    EXPECT_GE(fPanelHalf, static_cast<float>(Right(rLong.m_uValueText)));
    EXPECT_GE(fPanelHalf, static_cast<float>(Right(rLong.m_uNameText)));
    const float fHalf = static_cast<float>(pPanel->m_iHeight) * pPanel->m_fScaleY / 2.0f;
    EXPECT_LE(static_cast<float>(pPanel->m_iOffsetY) - fHalf, static_cast<float>(Hud(uTitle)->m_iOffsetY) - 12.0f);
    EXPECT_GE(static_cast<float>(pPanel->m_iOffsetY) + fHalf, static_cast<float>(aY[aOrder[3]]) + 12.0f);

    // A ninth result has no row: it is reported and dropped.
    for (uint32_t k = 4; k < 8; ++k)
        m_tLayout.AddPlayerResult(sRaceRecord(), k);
    m_tScreen.m_tCore.ClearReports();
    sRaceRecord sNinth;
    sNinth.m_iFinalRank = 1;
    m_tLayout.AddPlayerResult(sNinth, 0);
    EXPECT_TRUE(m_tScreen.m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "uSlotIndex<k_MAX_PLAYERS"));
    EXPECT_EQ(Text(m_tLayout.GetResultRow(0).m_uRankText), "3 - "); // the first arrival's
    EXPECT_EQ(Text(m_tLayout.GetResultRow(0).m_uNameText), "Cy");

    // The reset hides and frees every row, and the title and panel with them.
    m_tLayout.Reset();
    for (uint32_t k = 0; k < 8; ++k)
    {
        EXPECT_FALSE(m_tLayout.GetResultRow(k).m_uUsed);
        EXPECT_FALSE(m_tLayout.IsElementVisible(m_tLayout.GetResultRow(k).m_uNameText));
    }
    EXPECT_FALSE(m_tLayout.IsElementVisible(uTitle));
    EXPECT_FALSE(m_tLayout.IsElementVisible(uPanel));
}

// A battle's standing lists every present player once, by battle rank from the top, with the
// cumulated points; a later standing replaces the former one instead of adding rows.
TEST_F(cResidentCarLayoutTest, TheBattleStandingListsEveryPlayerByRankWithThePoints)
{
    Start(1);
    m_tLayout.ShowFinish(1);
    const struct
    {
        uint32_t m_auPoints[8];
        uint32_t m_auRanks[8];
        std::vector<std::vector<std::string>> m_aRows; // from the top
    } k_aSTANDINGS[] = {
        {{10, 18, 8, 18}, {3, 1, 4, 2, 5, 6, 7, 8},
         {{"1 -", "Bertrand-Alexandre", " 18"}, {"2 -", "Dee", " 18"}, {"3 -", "Ann", " 10"}, {"4 -", "Cy", "  8"}}},
        {{20, 18, 8, 24}, {2, 3, 4, 1, 5, 6, 7, 8},
         {{"1 -", "Dee", " 24"}, {"2 -", "Ann", " 20"}, {"3 -", "Bertrand-Alexandre", " 18"}, {"4 -", "Cy", "  8"}}},
    };
    for (const auto& r : k_aSTANDINGS)
    {
        m_tLayout.ShowBattleStanding(r.m_auPoints, r.m_auRanks);
        std::vector<std::pair<int32_t, std::vector<std::string>>> aShown;
        for (uint32_t k = 0; k < 8; ++k)
        {
            const sLayoutResultRow& rRow = m_tLayout.GetResultRow(k);
            if (!m_tLayout.IsElementVisible(rRow.m_uValueText))
                continue;
            EXPECT_TRUE(m_tLayout.IsElementVisible(rRow.m_uRankText)) << k;
            EXPECT_TRUE(m_tLayout.IsElementVisible(rRow.m_uNameText)) << k;
            aShown.push_back({Hud(rRow.m_uValueText)->m_iOffsetY,
                              {Text(rRow.m_uRankText), Text(rRow.m_uNameText), Text(rRow.m_uValueText)}});
        }
        std::sort(aShown.begin(), aShown.end());
        std::vector<std::vector<std::string>> aRows;
        for (const auto& rShown : aShown)
            aRows.push_back(rShown.second);
        EXPECT_EQ(aRows, r.m_aRows);
    }
}

// A ranked battle game's rows hold their players' names from the start; the standing shows them
// whole, as the race results do.
TEST_F(cResidentCarLayoutTest, TheStandingOfARankedBattleGameShowsWholeNames)
{
    Params().m_sRaceParams.m_sScoring.m_eRankingKind = 0;
    Start(1);
    m_tLayout.ShowFinish(1);
    const uint32_t auPoints[8] = {10, 8, 6, 5}, auRanks[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    m_tLayout.ShowBattleStanding(auPoints, auRanks);
    const char* apNames[4] = {"Ann", "Bertrand-Alexandre", "Cy", "Dee"};
    for (uint32_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(Text(m_tLayout.GetResultRow(k).m_uNameText), apNames[k]);
        EXPECT_TRUE(m_tLayout.IsElementVisible(m_tLayout.GetResultRow(k).m_uNameText));
    }
}

TEST_F(cResidentCarLayoutTest, RankedChallengesPrefillWholeNames)
{
    Params().m_sRaceParams.m_sScoring.m_eRankingKind = 3;
    m_sInfos.m_eChampionType = 3;
    m_sInfos.m_afMedalThresholds[0] = 1.0f, m_sInfos.m_afMedalThresholds[1] = 2.0f, m_sInfos.m_afMedalThresholds[2] = 9.0f;
    Start(1);
    EXPECT_EQ(Text(m_tLayout.GetResultRow(1).m_uNameText), "Bertrand-Alexandre");
    EXPECT_TRUE(m_tLayout.GetResultRow(1).m_uUsed);
    // The medal targets of a position challenge are ranks; a ninth place is reported, empty.
    EXPECT_TRUE(Visible("1st"));
    EXPECT_TRUE(Visible("2nd"));
    EXPECT_TRUE(m_tScreen.m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "unmanaged rank 9 for medal 2"));
}

// In a ranked race every active player's row holds its name from the start. Those rows
// have no place in the table before their results: the table shows none of them at the finish,
// and each result then takes its player's own row, so even eight players all get theirs.
TEST_F(cResidentCarLayoutTest, RankedResultsTakeTheirPlayersRowsAndNoRowShowsBeforeItsResult)
{
    Params().m_sRaceParams.m_sScoring.m_eRankingKind = 3;
    m_sInfos.m_eChampionType = 3;
    const char* apMore[4] = {"Eve", "Fay", "Gus", "Hal"};
    for (uint32_t i = 4; i < 8; ++i)
    {
        Params().sPlayers[i].m_sPlayerInfo.m_bActive = true;
        Params().sPlayers[i].m_sPlayerInfo.m_sName.AssignText(apMore[i - 4]);
    }
    Start(1);
    m_tLayout.ShowFinish(2);
    for (uint32_t k = 0; k < 8; ++k)
        EXPECT_FALSE(m_tLayout.IsElementVisible(m_tLayout.GetResultRow(k).m_uNameText)) << k;
    EXPECT_FALSE(m_tLayout.IsElementVisible(m_tLayout.GetResultTitle())) << "an empty table shows no title";
    m_tScreen.m_tCore.ClearReports();
    for (uint32_t k = 0; k < 8; ++k)
    {
        sRaceRecord s;
        s.m_iFinalRank = static_cast<int32_t>(8 - k);
        s.m_tTime = 60.0 + k;
        m_tLayout.AddPlayerResult(s, k);
    }
    EXPECT_EQ(m_tScreen.m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0)
        << m_tScreen.m_tCore.DescribeReports();
    const char* apNames[8] = {"Ann", "Bertrand-Alexandre", "Cy", "Dee", "Eve", "Fay", "Gus", "Hal"};
    for (uint32_t k = 0; k < 8; ++k)
    {
        SCOPED_TRACE(k);
        const sLayoutResultRow& r = m_tLayout.GetResultRow(k);
        EXPECT_EQ(Text(r.m_uNameText), apNames[k]);
        EXPECT_TRUE(m_tLayout.IsElementVisible(r.m_uNameText));
        EXPECT_TRUE(m_tLayout.IsElementVisible(r.m_uValueText));
        // Ranked or not, a player reads his place in the table.
        EXPECT_TRUE(m_tLayout.IsElementVisible(r.m_uRankText));
        EXPECT_EQ(Text(r.m_uRankText), std::to_string(8 - k) + " - ");
        // Placed by rank from the top: rank 8 - k on line 7 - k.
        EXPECT_EQ(Hud(r.m_uNameText)->m_iOffsetY, -10 + 30 * static_cast<int32_t>(7 - k));
    }
}

TEST_F(cResidentCarLayoutTest, ChampionshipPanelCountsUpAndItsResetLeavesTheOtherElements)
{
    cDataBank* pBank = m_tScreen.m_pEngines->GetDataBank();
    Start(1);
    const uint32_t uBefore = m_aElements.GetSize();
    std::vector<uint8_t> aVisible;
    for (uint32_t i = 0; i < uBefore; ++i)
        aVisible.push_back(m_aElements[i].m_uVisible);
    sChampionshipLayout asTable[46];
    asTable[5].m_sBackground.AssignText("Cops.png");
    sChampionshipLayoutResults sResults;
    sResults.m_fScore = 3000.0f;
    sResults.m_auUnlockedBonuses.Add(0);
    sResults.m_auUnlockedBonuses.Add(12); // the none type is reported and gets no picture
    sResults.m_aeUnlockedChallenges.Add(5);
    const bool bBonusData = pBank->GetCarBonusData(E_CARBONUS_TYPE(0)) != nullptr;
    m_tLayout.ShowChampionshipResults(asTable, sResults);
    EXPECT_TRUE(m_tScreen.m_tCore.HasReport(E_ERRORCHANNEL_ASSERT,
                                            "eCarBonus!=E_CARBONUS_TYPE_NONE"));
    const uint32_t uCounter = Find("SCORE : 0");
    ASSERT_NE(uCounter, 0u);
    const uint32_t uUnlock = Find("Cops unlocked");
    ASSERT_NE(uUnlock, 0u);
    EXPECT_EQ(Hud(uUnlock)->m_iOffsetY, 165);
    const uint32_t uPicture = Find("Hud/Off/Cops.png");
    ASSERT_NE(uPicture, 0u);
    EXPECT_EQ(Hud(uPicture)->m_iOffsetY, 165);
    EXPECT_LT(Hud(uPicture)->m_iOffsetX, 0); // left of its text
    EXPECT_EQ(Hud(Find("Bonus unlocked"))->m_iOffsetY, 55);
    EXPECT_EQ(m_aElements.GetSize(), uBefore + 4 + (bBonusData ? 1 : 0) + 1);
    // Count-up: one simulation step at a time, never past the target.
    Tick(0.0);
    const int32_t iFirst = std::stoi(Text(uCounter).substr(8));
    EXPECT_GT(iFirst, 0);
    EXPECT_LT(iFirst, 3000);
    for (int i = 0; i < 1000; ++i)
        Tick(0.0);
    EXPECT_EQ(Text(uCounter), "SCORE : 3000");

    // A reset removes exactly the panel's entries; the others keep their place and visibility.
    sResults.m_fScore = 5000.0f;
    m_tLayout.ShowChampionshipResults(asTable, sResults);
    Tick(0.0);
    // Ids come back once more than 100 wait: make the panel's ids the next ones handed out.
    lcIdManager& rIds = m_tScreen.m_pEngines->GetHUDIDs();
    std::vector<uint32_t> aSpare;
    for (int i = 0; i < 101; ++i)
        aSpare.push_back(rIds.GetID());
    for (uint32_t u : aSpare)
        rIds.ReleaseID(u);
    const uint32_t uPanel = m_aElements.GetSize() - uBefore;
    m_tLayout.Reset();
    ASSERT_EQ(m_aElements.GetSize(), uBefore);
    // Reset itself restores the race display; compare with it reset without a panel.
    for (uint32_t i = 0; i < uBefore; ++i)
        EXPECT_EQ(m_aElements[i].m_uVisible, aVisible[i]) << Name(m_aElements[i].m_uHUDID);
    // The destroyed counter's id goes to a new HUD: the count-up must leave it alone.
    std::vector<uint32_t> aReused;
    for (uint32_t i = 0; i < uPanel; ++i)
    {
        aReused.push_back(rIds.GetID());
        m_tScreen.m_pEngines->CreateHUDText(aReused.back(), "arial_black24", 24.0f, 24.0f, nullptr,
                                            true);
        m_tScreen.m_pEngines->SetHUDText(aReused.back(), lcStringAlloc("other"));
    }
    EXPECT_NE(std::find(aReused.begin(), aReused.end(), uCounter), aReused.end());
    for (int i = 0; i < 10; ++i)
        Tick(0.0);
    for (uint32_t u : aReused)
        EXPECT_EQ(Text(u), "other") << u;
}

TEST_F(cResidentCarLayoutTest, MinimapMarkersFollowTheCarsInsideTheArea)
{
    Start(11);
    // The own car in list 9 (the player is slot 0); opponents in lists 1 to 3.
    const struct
    {
        P3d m_vPosition;
        bool m_bShown;
    } k_aCASES[] = {
        {P3d(0.0f, 0.0f, 0.0f), true},
        {P3d(-100.0f, 5.0f, -50.0f), true}, // on the edge
        {P3d(100.0f, 5.0f, 50.0f), true},
        {P3d(100.5f, 0.0f, 0.0f), false},
        {P3d(0.0f, 0.0f, -50.5f), false},
    };
    for (const auto& r : k_aCASES)
    {
        m_sPlayer.m_aavPositions[9].RemoveAll();
        m_sPlayer.m_aavPositions[9].Add(r.m_vPosition);
        Tick(0.0);
        const uint32_t uOwn = Find("HUD/In/Team0_2.png");
        ASSERT_NE(uOwn, 0u);
        EXPECT_EQ(m_tLayout.IsElementVisible(uOwn), r.m_bShown) << r.m_vPosition.x;
    }
    // Centre of the area: half the map's size plus its offset, times scale B.
    m_sPlayer.m_aavPositions[9].RemoveAll();
    m_sPlayer.m_aavPositions[9].Add(P3d(0.0f, 0.0f, 0.0f));
    Tick(0.0);
    EXPECT_EQ(Hud(Find("HUD/In/Team0_2.png"))->m_iOffsetX, 100 + 3);
    EXPECT_EQ(Hud(Find("HUD/In/Team0_2.png"))->m_iOffsetY, 50 + 3);
    // Fewer positions than markers: the rest hide. After the finish every marker hides.
    m_sPlayer.m_aavPositions[1].Add(P3d(0.0f, 0.0f, 0.0f));
    Tick(0.0);
    EXPECT_TRUE(Visible("HUD/In/Team1_3.png"));
    m_sPlayer.m_aavPositions[1].RemoveAll();
    Tick(0.0);
    EXPECT_FALSE(Visible("HUD/In/Team1_3.png"));
    m_tLayout.ShowFinish(2);
    Tick(0.0);
    EXPECT_FALSE(Visible("HUD/In/Team0_2.png"));
}

TEST_F(cResidentCarLayoutTest, MinimapOfAnAreaWithoutExtentShowsNoMarker)
{
    m_sInfos.m_sMinimap.m_vMax.x = m_sInfos.m_sMinimap.m_vMin.x;
    Start(11);
    m_sPlayer.m_aavPositions[9].Add(P3d(-100.0f, 0.0f, 0.0f));
    Tick(0.0);
    EXPECT_FALSE(Visible("HUD/In/Team0_2.png"));
    EXPECT_EQ(m_tScreen.m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0);
}

TEST_F(cResidentCarLayoutTest, PositionBarRanksTheOwnTeamAndEqualProgressNeverPushesItDown)
{
    Start(1);
    const struct
    {
        float m_afProgress[4];
        int32_t m_iRank;
    } k_aCASES[] = {
        {{0.5f, 0.2f, 0.1f, 0.0f}, 0},
        {{0.5f, 0.6f, 0.1f, 0.0f}, 1},
        {{0.5f, 0.5f, 0.5f, 0.7f}, 1},
        {{0.1f, 0.6f, 0.7f, 0.8f}, 3},
        {{-1.0f, -1.0f, -1.0f, -1.0f}, -1}, // nobody present: no rank picture
    };
    for (const auto& r : k_aCASES)
    {
        for (uint32_t i = 0; i < 8; ++i)
            m_sPlayer.m_afAdvancements[i] = i < 4 ? r.m_afProgress[i] : -1.0f;
        Tick(0.0);
        EXPECT_EQ(m_tLayout.GetShownRank(), r.m_iRank) << r.m_afProgress[0];
    }
    // The own marker moves along the bar: (bar width - marker width) x progress + bar x.
    for (uint32_t i = 0; i < 8; ++i)
        m_sPlayer.m_afAdvancements[i] = i == 0 ? 0.5f : -1.0f;
    Tick(0.0);
    EXPECT_EQ(Hud(Find("HUD/In/Team0_5.png"))->m_iOffsetX, 10 + (256 - 16) / 2);
    EXPECT_TRUE(Visible("HUD/In/Rank1.png"));
    EXPECT_EQ(Hud(Find("HUD/In/Rank1.png"))->m_iOffsetX, 10 + (256 - 16) / 2);
}

TEST_F(cResidentCarLayoutTest, MessagesWithoutTheirPictureBecomeTextLines)
{
    Start(1);
    // No localised picture exists here: the low-power message is its text and the plain
    // blink picture, the picture at the gauge's place, the text's three lines above it, the
    // last nearest.
    const uint32_t uText = Find("Low Power.");
    ASSERT_NE(uText, 0u);
    EXPECT_EQ(Hud(uText)->m_iOffsetY, 64 + 2 * 22);
    ASSERT_NE(Find("Release"), 0u);
    EXPECT_EQ(Hud(Find("Release"))->m_iOffsetY, 64 + 22);
    ASSERT_NE(Find("Accelerator button."), 0u);
    EXPECT_EQ(Hud(Find("Accelerator button."))->m_iOffsetY, 64);
    const uint32_t uBlink = Find("HUD/In/fond_jauge_blink.png");
    EXPECT_EQ(Hud(uBlink)->m_iOffsetX, -42);
    EXPECT_EQ(Hud(Find("Wrong Way !"))->m_iOffsetY, 130);
    m_tLayout.StartGaugeBlink(true);
    EXPECT_TRUE(m_tLayout.IsElementVisible(uText));
    // The full gauge flashes once for 0.3 s.
    m_tLayout.SetGaugeState(1);
    m_tLayout.StartGaugeBlink(false);
    EXPECT_TRUE(m_tLayout.IsElementVisible(m_tLayout.GetFullFlash()));
    Tick(0.29);
    EXPECT_TRUE(m_tLayout.IsElementVisible(m_tLayout.GetFullFlash()));
    Tick(0.02);
    EXPECT_FALSE(m_tLayout.IsElementVisible(m_tLayout.GetFullFlash()));
}

TEST_F(cResidentCarLayoutTest, LapAndScoreTextsStayWithinTheirCounts)
{
    Start(1);
    const struct
    {
        int32_t m_iLaps;
        const char* m_pText;
    } k_aLAPS[] = {{0, "1/3"}, {2, "3/3"}, {3, "3/3"}, {7, "3/3"}};
    for (const auto& r : k_aLAPS)
    {
        m_sPlayer.m_iLaps = r.m_iLaps;
        m_sPlayer.m_tTime = 75.5;
        Tick(0.0);
        EXPECT_EQ(Text(After("LAP")), r.m_pText);
    }
    EXPECT_TRUE(Has("01:15:50", true));
}

// The candy hunt's score row: two teams read their scores against each other; with more teams
// (a battle, every player on his own) the row reads the own score against the winning score.
TEST_F(cResidentCarLayoutTest, TheCandyScoreReadsAgainstTheOpponentOrTheWinningScore)
{
    const struct
    {
        int32_t m_aeTeams[4];
        std::vector<std::string> m_aTexts; // own, between, other
    } k_aCASES[] = {
        {{0, 1, 2, 3}, {"2", "/", "5"}},
        {{0, 0, 1, 1}, {"2", "-", "3"}},
    };
    for (const auto& r : k_aCASES)
    {
        SCOPED_TRACE(r.m_aTexts[1]);
        for (uint32_t i = 0; i < 4; ++i)
            Params().sPlayers[i].m_sPlayerInfo.m_eTeam = r.m_aeTeams[i];
        m_aElements.FreeAll();
        cResidentCarLayout* p = LC_NEW(cResidentCarLayout)();
        m_sInfos.m_eRaceStyle = 2;
        m_sInfos.uScoreMax = 5;
        Params().m_sRaceParams.m_iRaceStyle = 2;
        p->Init(m_tScreen.m_pEngines, &m_aElements, m_sInfos, 0);
        sRaceRecord sOwn, sOpponent;
        sOwn.m_iScore = 2;
        sOpponent.m_iScore = 3;
        p->Update(sOwn, &sOpponent);
        const uint32_t uLabel = Find("SCORE");
        ASSERT_NE(uLabel, 0u);
        std::vector<std::string> aTexts;
        int32_t iX = Hud(uLabel)->m_iOffsetX;
        for (uint32_t i = 0; i + 1 < m_aElements.GetSize(); ++i)
        {
            if (m_aElements[i].m_uHUDID != uLabel)
                continue;
            for (uint32_t k = 1; k <= 3; ++k)
            {
                const uint32_t uText = m_aElements[i + k].m_uHUDID;
                aTexts.push_back(Text(uText));
                EXPECT_TRUE(p->IsElementVisible(uText));
                EXPECT_EQ(Hud(uText)->m_iOffsetY, Hud(uLabel)->m_iOffsetY) << "on the label's line";
                EXPECT_GT(Hud(uText)->m_iOffsetX, iX) << "left to right";
                iX = Hud(uText)->m_iOffsetX;
            }
        }
        EXPECT_EQ(aTexts, r.m_aTexts);
        EXPECT_EQ(m_tScreen.m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0)
            << m_tScreen.m_tCore.DescribeReports();
        LC_DELETE(p);
    }
}

TEST_F(cResidentCarLayoutTest, ValuesOutOfTheirRangeAreShownWithoutOverflow)
{
    // Medal targets read from a level file: huge, negative, not a number.
    sChallengeInitInfos sMedals = m_sInfos;
    sMedals.m_eRaceStyle = 0;
    sMedals.m_eChampionType = 2;
    sMedals.m_afMedalThresholds[0] = 3.0e38f;
    sMedals.m_afMedalThresholds[1] = -3.0e38f;
    sMedals.m_afMedalThresholds[2] = std::numeric_limits<float>::quiet_NaN();
    lcArray<sInterfaceObject> aMedals;
    cResidentCarLayout* p = LC_NEW(cResidentCarLayout)();
    p->Init(m_tScreen.m_pEngines, &aMedals, sMedals, 0);
    std::set<std::string> aTexts;
    for (uint32_t i = 0; i < aMedals.GetSize(); ++i)
        aTexts.insert(Text(aMedals[i].m_uHUDID));
    EXPECT_TRUE(aTexts.count("2147483647"));
    EXPECT_TRUE(aTexts.count("-2147483648"));
    EXPECT_TRUE(aTexts.count("  0"));
    LC_DELETE(p);

    m_sInfos.m_tTimeLimit = 1.0e300;
    Start(1);
    // A progress past the goal keeps the marker at the bar's end.
    for (uint32_t i = 0; i < 8; ++i)
        m_sPlayer.m_afAdvancements[i] = i == 0 ? 1.0e30f : -1.0f;
    Tick(0.0);
    EXPECT_EQ(Hud(Find("HUD/In/Team0_5.png"))->m_iOffsetX, 10 + 256 - 16);
    m_tLayout.ShowCountText(true);
    Tick(0.0);
    EXPECT_NE(Find("(2147483647)"), 0u);
}

// The "Wrong checkpoint !" notice: hidden until the rules report a gate taken out of order,
// shown for a second, hidden again by a new start.
TEST_F(cResidentCarLayoutTest, TheWrongCheckpointNoticeShowsForASecondAndANewStartHidesIt)
{
    Start(1);
    ASSERT_NE(Find("Wrong checkpoint !"), 0u) << "the race display has the notice";
    EXPECT_FALSE(WrongCheckpointShown());
    Tick(0.5);
    EXPECT_FALSE(WrongCheckpointShown()) << "nothing shows it before a wrong gate";
    m_tLayout.ShowWrongCheckpoint();
    EXPECT_TRUE(WrongCheckpointShown());
    Tick(0.9);
    EXPECT_TRUE(WrongCheckpointShown());
    // A second wrong gate restarts the second.
    m_tLayout.ShowWrongCheckpoint();
    Tick(0.9);
    EXPECT_TRUE(WrongCheckpointShown());
    Tick(0.2);
    EXPECT_FALSE(WrongCheckpointShown()) << "a second after the last wrong gate";
    // A restart of the race clears a notice still showing.
    m_tLayout.ShowWrongCheckpoint();
    m_tLayout.Reset();
    EXPECT_FALSE(WrongCheckpointShown());
    Tick(0.1);
    EXPECT_FALSE(WrongCheckpointShown());
    EXPECT_EQ(m_tScreen.m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0)
        << m_tScreen.m_tCore.DescribeReports();
}

// The styles that drive gates in sequence show the notice; the others never do, even when
// asked, since they have no gate order to break.
TEST_F(cResidentCarLayoutTest, OnlyGateStylesShowTheWrongCheckpointNotice)
{
    const struct
    {
        int32_t m_iStyle;
        bool m_bShown;
    } k_aROWS[] = {
        {1, true},   // race
        {9, true},   // downhill
        {13, true},  // weakest link
        {3, false},  // car-ball
        {11, false}, // death-match
    };
    for (const auto& rRow : k_aROWS)
    {
        SCOPED_TRACE(rRow.m_iStyle);
        lcArray<sInterfaceObject> aElements;
        cResidentCarLayout tLayout;
        m_sInfos.m_eRaceStyle = rRow.m_iStyle;
        m_tScreen.m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_iRaceStyle =
            rRow.m_iStyle;
        tLayout.Init(m_tScreen.m_pEngines, &aElements, m_sInfos, 0);
        tLayout.Reset();
        tLayout.ShowWrongCheckpoint();
        m_dNow += 0.1;
        m_tScreen.m_pEngines->ReadClock();
        tLayout.Update(m_sPlayer, nullptr);
        bool bShown = false;
        for (uint32_t i = 0; i < aElements.GetSize(); ++i)
        {
            const uint32_t uID = aElements[i].m_uHUDID;
            bShown = bShown || (m_tScreen.Text(uID) == "Wrong checkpoint !" &&
                                tLayout.IsElementVisible(uID));
        }
        EXPECT_EQ(bShown, rRow.m_bShown);
    }
}
