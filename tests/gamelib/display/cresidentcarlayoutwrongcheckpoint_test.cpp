// The "Wrong checkpoint !" notice of a car's display: hidden until the rules report a gate
// taken out of order, shown for a second, hidden again by a new start, and shown only by the
// styles that drive gates in sequence.
#include "cresidentcarlayout.h"

#include <gtest/gtest.h>

#include <string>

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

// A display on the menu test device (no localised pictures, so messages are text lines), its
// clock in m_dNow.
class cResidentCarLayoutWrongCheckpointTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cEngines* p = m_tScreen.m_pEngines;
        p->SetClock(&TestClock, &m_dNow);
        p->ReadClock();
        p->GetGraph()->SetScreenRect({768, 0, 0, 1024});
        sGameParams& r = p->GetDataBank()->GetLocalGameParams();
        r.m_sRaceParams.m_eRaceMode = 1;
        r.m_sRaceParams.m_sScoring.m_eRankingKind = 4;
        r.m_sRaceParams.m_sScoring.m_iResultType = 1;
        r.sPlayers[0].m_sPlayerInfo.m_bActive = true;
        r.sPlayers[0].m_sPlayerInfo.m_sName.AssignText("Ann");
        m_sInfos.m_eRaceMode = 1;
        m_sInfos.m_uRounds = 3;
        m_sInfos.m_tTimeLimit = 60.0;
        m_tScreen.m_tCore.ClearReports();
    }
    void Start(int32_t iStyle)
    {
        m_sInfos.m_eRaceStyle = iStyle;
        m_tScreen.m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_iRaceStyle =
            iStyle;
        m_tLayout.Init(m_tScreen.m_pEngines, &m_aElements, m_sInfos, 0);
    }
    void Tick(double dSeconds)
    {
        m_dNow += dSeconds;
        m_tScreen.m_pEngines->ReadClock();
        m_tLayout.Update(m_sPlayer, nullptr);
    }
    // The registered element showing that text, 0 when none does.
    uint32_t Find(const std::string& s) const
    {
        for (uint32_t i = 0; i < m_aElements.GetSize(); ++i)
        {
            if (m_tScreen.Text(m_aElements[i].m_uHUDID) == s)
            {
                return m_aElements[i].m_uHUDID;
            }
        }
        return 0;
    }
    bool Shown() const { return m_tLayout.IsElementVisible(Find("Wrong checkpoint !")); }

    cMenuTestScreen m_tScreen;
    double m_dNow = 100.0;
    lcArray<sInterfaceObject> m_aElements;
    sChallengeInitInfos m_sInfos;
    sRaceRecord m_sPlayer;
    cResidentCarLayout m_tLayout; // last: goes before the services
};
} // namespace

TEST_F(cResidentCarLayoutWrongCheckpointTest, TheNoticeShowsForASecondAndANewStartHidesIt)
{
    Start(1);
    ASSERT_NE(Find("Wrong checkpoint !"), 0u) << "the race display has the notice";
    EXPECT_FALSE(Shown());
    Tick(0.5);
    EXPECT_FALSE(Shown()) << "nothing shows it before a wrong gate";
    m_tLayout.ShowWrongCheckpoint();
    EXPECT_TRUE(Shown());
    Tick(0.9);
    EXPECT_TRUE(Shown());
    // A second wrong gate restarts the second.
    m_tLayout.ShowWrongCheckpoint();
    Tick(0.9);
    EXPECT_TRUE(Shown());
    Tick(0.2);
    EXPECT_FALSE(Shown()) << "a second after the last wrong gate";
    // A restart of the race clears a notice still showing.
    m_tLayout.ShowWrongCheckpoint();
    m_tLayout.Reset();
    EXPECT_FALSE(Shown());
    Tick(0.1);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(m_tScreen.m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0)
        << m_tScreen.m_tCore.DescribeReports();
}

// The styles that drive gates in sequence show the notice; the others never do, even when
// asked, since they have no gate order to break.
TEST_F(cResidentCarLayoutWrongCheckpointTest, OnlyGateStylesShowTheNotice)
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
