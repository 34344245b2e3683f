#include "cclientchallenge.h"

#include "canimmanager.h"
#include "cengineodecollision.h"
#include "cresident.h"
#include "racefixture.h"
#include "screationorders.h"

namespace
{
using cClientChallengeTest = cRaceFixture;
} // namespace

// The sample race level's zones reach the client challenge as their creation orders.
TEST_F(cClientChallengeTest, KeepsTheLevelsZonesAndSwitchesTheirCollisionWithTheGame)
{
    StartRace(1, 1.0f);
    const cClientChallenge::sZone& rArea = m_tClient.GetGameArea();
    ASSERT_NE(rArea.m_uResID, 0u);
    EXPECT_EQ(rArea.m_vHalfSizes, P3d(200.0f, 60.0f, 200.0f)) << "GameArea.ini";
    EXPECT_NE(m_tClient.GetCameraArea().m_uResID, 0u);
    EXPECT_NE(m_tClient.GetMinimap().m_uResID, 0u);
    EXPECT_NE(m_tClient.GetFogID(), 0u);
    EXPECT_EQ(m_tClient.GetDetectionZones().GetSize(), 2u) << "the AIDetect and AIRepulsor zones";

    const uint32_t uAreaObject =
        m_pLooper->GetWorldAccess()->GetResident(rArea.m_uResID)->GetMainObjectID();
    ASSERT_NE(uAreaObject, 0u);
    sOrderGameStart* pStart = NewOrderOf<sOrderGameStart>();
    pStart->m_uStart = 1;
    m_tClient.ProcessOrder(pStart);
    EXPECT_FALSE(m_pEngines->GetCollision()->IsObjectEnabled(uAreaObject)) << "during play";
    pStart->m_uStart = 0;
    m_tClient.ProcessOrder(pStart);
    EXPECT_TRUE(m_pEngines->GetCollision()->IsObjectEnabled(uAreaObject)) << "the editor picks it";
    FreeOrder(pStart);

    // A second minimap is reported and replaces the first.
    sOrderMinimapCreate* pMinimap = NewOrderOf<sOrderMinimapCreate>();
    pMinimap->m_uID = 4000;
    m_tCore.ClearReports();
    m_tClient.ProcessOrder(pMinimap);
    FreeOrder(pMinimap);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "Minimap object already exists"))
        << m_tCore.DescribeReports();
    EXPECT_EQ(m_tClient.GetMinimap().m_uResID, 4000u);

    // Destroying a zone forgets it; a detection zone leaves the list.
    sOrderDestroy* pDestroy = NewOrderOf<sOrderDestroy>();
    pDestroy->m_uResidentID = rArea.m_uResID;
    m_tClient.ProcessOrder(pDestroy);
    EXPECT_EQ(m_tClient.GetGameArea().m_uResID, 0u);
    pDestroy->m_uResidentID = m_tClient.GetDetectionZones()[0];
    m_tClient.ProcessOrder(pDestroy);
    EXPECT_EQ(m_tClient.GetDetectionZones().GetSize(), 1u);
    FreeOrder(pDestroy);
}

// A count-down go stamps the start time only when the scoring asks for it; in solo nothing
// is driven locally.
TEST_F(cClientChallengeTest, CountDownGoStampsTheStartTimeWhenTheScoringAsksForIt)
{
    StartRace(1, 1.0f);
    struct sRow
    {
        bool m_bShowScores;
        float m_fStep;
        bool m_bStamped;
    };
    const sRow aRows[] = {{true, 1.0f, false}, {true, 0.0f, true}, {false, 0.0f, false}};
    for (const sRow& r : aRows)
    {
        SCOPED_TRACE(r.m_fStep);
        m_tClient.Init(m_pLooper->GetWorldAccess(), m_pEngines, m_pLooper->GetClientSim());
        Params().m_sRaceParams.m_sScoring.m_bShowScores = r.m_bShowScores;
        sOrderValidation* pOrder = NewOrderOf<sOrderValidation>();
        pOrder->m_iKind = 0;
        pOrder->m_fValue = r.m_fStep;
        pOrder->m_uFlag = 1;
        m_tClient.MarkLocallyDriven(12);
        m_tClient.ProcessOrder(pOrder);
        FreeOrder(pOrder);
        EXPECT_EQ(m_tClient.GetStartTime() >= 0.0, r.m_bStamped);
        EXPECT_EQ(m_tClient.GetLocallyDriven().GetSize(), 0u);
    }
}
