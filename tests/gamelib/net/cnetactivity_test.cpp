#include "cnetactivity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "cnet.h"
#include "coreservices.h"
#include "lcglobals.h"
#include "lnendpoint.h"
#include "lnengine.h"
#include "lnpacket.h"
#include "lnsocketudp.h"
#include "netloopback.h"

// Upstream control on the host's record of a joined client. The host's transport runs on a
// clock of the test; its endpoint's retransmission time-out is moved by round-trip answers
// fed to its sender, as the client's answers would.
namespace
{
class cNetActivityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_tHost.Init();
        m_tClient.Init();
        ASSERT_TRUE(HostOnFreePort(m_tHost));
        ASSERT_TRUE(JoinOnLoopback(m_tClient, m_tHost));
        m_iNow = lnEngine::GetTimeMs();
        m_tHost.SetClock(&Read, this);
        m_pEndPoint = m_tHost.GetNetwork().GetOpenSocket()->FindEndPoint(1);
        ASSERT_NE(m_pEndPoint, nullptr);
    }
    void TearDown() override
    {
        m_tClient.Close();
        m_tHost.Close();
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    }
    static int64_t Read(void* p) { return static_cast<cNetActivityTest*>(p)->m_iNow; }
    // Round-trip samples of iMs until the time-out passes the test.
    template <typename tDone> void FeedRoundTrips(int64_t iMs, tDone bDone)
    {
        lnPacket* pAnswer = lnPacket::Create();
        for (int i = 0; i < 200 && !bDone(m_pEndPoint->GetSender().GetRTTInfo().m_iRTO); ++i)
        {
            sRTTAnswer sAnswer = {uint32_t(i), uint32_t(m_iNow - iMs), uint32_t(m_iNow)};
            pAnswer->SetRTTAnswers(&sAnswer, 1);
            m_pEndPoint->GetSender().ReceiveRTTAnswers(*pAnswer, m_iNow);
        }
        lnPacket::Destroy(pAnswer);
    }
    uint32_t Rate() const
    {
        const lnEndPointSender& r = m_pEndPoint->GetSender();
        return r.GetStats(E_SENDER_STATS_RELIABLE_SENT).GetWindowBytes() +
               r.GetStats(E_SENDER_STATS_UNRELIABLE_SENT).GetWindowBytes();
    }
    const sEndpointStats& Record() { return m_tHost.GetActivity()->GetEndpointStats(1); }

    cTestCoreServices m_tCore;
    cNet m_tHost;
    cNet m_tClient;
    int64_t m_iNow = 0;
    lnEndPoint* m_pEndPoint = nullptr;
};
} // namespace

TEST_F(cNetActivityTest, AnUnregisteredEndpointIsNeverControlled)
{
    FeedRoundTrips(900, [](int64_t iRTO) { return iRTO > 650; });
    m_tHost.Update();
    EXPECT_FALSE(m_tHost.GetActivity()->IsAnyWorkstationBlocked());
    EXPECT_FALSE(m_tHost.GetActivity()->HasEndpointStats(1));
}

TEST_F(cNetActivityTest, ABlockCutsTheCeilingAndTheUnblockedEstimateClimbsBackStepByStep)
{
    m_tHost.AddWorkstation(1);
    // About 10000 bytes sent in the last second.
    const std::vector<uint8_t> aLoad(1000, 7);
    for (int i = 0; i < 10; ++i)
        m_tHost.GetNetwork().SendMessage(aLoad.data(), 1000, 1, k_SEND_KIND_UNRELIABLE);
    m_tHost.Update();
    EXPECT_FALSE(Record().IsBlocked()) << "time-out 232 at the start";
    m_iNow += 10;
    FeedRoundTrips(900, [](int64_t iRTO) { return iRTO > 650; });
    m_tHost.Update();
    const float fMeasured = std::clamp(float(Rate()), 1500.0f, 128000.0f);
    ASSERT_GT(fMeasured, 10000.0f);
    const float fCeiling = std::clamp(fMeasured * 0.7f, 1500.0f, 128000.0f);
    const float fRestart = std::clamp(fCeiling / 3.0f, 1500.0f, 128000.0f);
    EXPECT_TRUE(m_tHost.GetActivity()->IsAnyWorkstationBlocked());
    EXPECT_FLOAT_EQ(Record().m_fMaxUpstream, fCeiling);
    EXPECT_EQ(Record().m_fUpstream, 0.0f);
    EXPECT_FLOAT_EQ(Record().m_fRestartUpstream, fRestart);
    EXPECT_EQ(Record().m_fProbeTimer, 4000.0f) << "blocked at the ceiling: the period doubles";
    EXPECT_EQ(Record().m_iLastStepTime, m_iNow) << "step timing restarted";
    // Still blocked: nothing moves.
    m_iNow += 3000;
    m_tHost.Update();
    EXPECT_EQ(Record().m_fUpstream, 0.0f);
    // Unblocked: the estimate resumes at a third of the ceiling.
    FeedRoundTrips(0, [](int64_t iRTO) { return iRTO <= 650; });
    m_tHost.Update();
    EXPECT_FALSE(Record().IsBlocked());
    EXPECT_FLOAT_EQ(Record().m_fUpstream, fRestart);
    EXPECT_EQ(Record().m_fRestartUpstream, 0.0f);
    // Below the ceiling: 1000 more every 2 seconds, not before.
    m_iNow += 2000;
    m_tHost.Update();
    EXPECT_FLOAT_EQ(Record().m_fUpstream, fRestart);
    m_iNow += 1;
    m_tHost.Update();
    EXPECT_FLOAT_EQ(Record().m_fUpstream, fRestart + 1000.0f);
    // A reset returns the stream part; the blocked flag is not touched.
    m_tHost.GetActivity()->ResetStats();
    EXPECT_EQ(Record().m_fUpstream, 128000.0f);
    EXPECT_EQ(Record().m_fMaxUpstream, 128000.0f);
    EXPECT_EQ(Record().m_fProbeTimer, 2000.0f);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "blocked 9"));
}

// Before the session knows whether it serves or joins (asking for its id), a peer's record and
// an end of connection have no reader: both are dropped without an assertion or a queued record.
TEST(cNetActivityBeforeTheSession, APeersRecordAndAnEndAreDroppedQuietly)
{
    cTestCoreServices tCore;
    cNetActivity tActivity;
    lnPacket tMessage;
    const uint8_t aRecord[16] = {5, 16, 0, 0};
    ASSERT_TRUE(tMessage.Set(8, true, aRecord, sizeof(aRecord)));
    for (const cNetActivity::E_STATUS eStatus : {cNetActivity::eNone, cNetActivity::eAskingForID})
    {
        tActivity.m_Status = eStatus;
        tActivity.ReceiveMessage(&tMessage, nullptr);
        tActivity.EndConnection(1);
    }
    EXPECT_EQ(tActivity.GetReceivedRequests().GetSize(), 0u);
    EXPECT_EQ(tActivity.GetReceivedOrders().GetSize(), 0u);
    EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << tCore.DescribeReports();
}
