/*
 * Checks where a request posted to the inbox ends up, using the server sim's game status as the
 * probe: a status request that arrives changes it, one routed elsewhere leaves it alone. The same
 * engines and looper are tried solo, as a client joined to a second net, and as a host whose
 * activity queues requests for the next tick. The last test builds its own routing objects and
 * only checks what their destruction reports.
 */
#include "crequestinbox.h"

#include <gtest/gtest.h>

#include "cdatabank.h"
#include "cengines.h"
#include "clooper.h"
#include "cchallengemanager.h"
#include "cnetactivity.h"
#include "corderinbox.h"
#include "coreservices.h"
#include "cserversim.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "netloopback.h"
#include "srequestbase.h"
#include "testtempdir.h"

namespace
{
// The inbox inside a main loop over engines without a render device; the server side's
// game status shows whether a status request reached it. Leaks fail the test.
class cRequestInboxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pEngines = LC_NEW(cEngines)();
        m_pEngines->StartServices();
        m_pLooper = LC_NEW(cLooper)();
        m_pLooper->Init(m_pEngines);
        // Reports from start-up are dropped here, so the exact counts in the tests cover the test
        // body alone.
        m_tCore.ClearReports();
    }
    void TearDown() override
    {
        // This also runs when an ASSERT ended a test early, so a net left hosting or joined is put
        // back to solo before the looper and then the engines it was initialised with are taken
        // down.
        m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
        m_pLooper->PostGameStatus(0);
        m_pLooper->Close();
        LC_DELETE(m_pLooper);
        m_pEngines->Shutdown();
        LC_DELETE(m_pEngines);
    }
    sRequestBase* StatusRequest(int32_t iStatus)
    {
        return NewRequest(sRequestGameStatus(-1, iStatus));
    }
    int32_t ServerStatus() const { return m_pLooper->GetServerSim()->GetGameStatus(); }

    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
    cEngines* m_pEngines = nullptr;
    cLooper* m_pLooper = nullptr;
};
} // namespace

TEST_F(cRequestInboxTest, HostRoutesEveryRequestToTheLocalServer)
{
    cRequestInbox* pInbox = m_pLooper->GetRequestInbox();
    // The statuses alternate 1, 3, 1, so each post has to change the value; a lost request would
    // leave the previous one visible.
    pInbox->PostRequest(StatusRequest(1), false);
    EXPECT_EQ(ServerStatus(), 1) << "unreliable reaches the server like reliable";
    pInbox->PostRequest(StatusRequest(3), true);
    EXPECT_EQ(ServerStatus(), 3);
    pInbox->PostToServer(StatusRequest(1));
    EXPECT_EQ(ServerStatus(), 1);
    EXPECT_EQ(m_pLooper->GetGameStatus(), 1) << "the status order came back";

    sRequestBase* pNone = StatusRequest(3);
    // The type is overwritten after construction, so only the type is wrong. The count of 1 also
    // shows that the three posts before it raised no assertion.
    pNone->m_eRequestType = E_REQUESTTYPE_NONE;
    pInbox->PostRequest(pNone, true);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 1) << "type none is reported";
}

TEST_F(cRequestInboxTest, LocalAndNetworkClientRequestsNeverReachTheLocalServer)
{
    cRequestInbox* pInbox = m_pLooper->GetRequestInbox();
    pInbox->PostLocalRequest(StatusRequest(3));
    EXPECT_EQ(ServerStatus(), 0);

    cNet tHost;
    tHost.Init();
    ASSERT_TRUE(HostOnFreePort(tHost));
    ASSERT_TRUE(JoinOnLoopback(*m_pEngines->GetNet(), tHost, E_NET_STATUS_CLIENT_INTERNET));
    // The same call reached the local server in the solo test; with the net joined as a client the
    // status stays 0.
    pInbox->PostRequest(StatusRequest(3), true);
    pInbox->PostLocalRequest(StatusRequest(3));
    EXPECT_EQ(ServerStatus(), 0) << "sent to the remote server and freed";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0);
    m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
    tHost.Close();
}

TEST_F(cRequestInboxTest, ServerTakesRequestsFromTheNetworkInArrivalOrder)
{
    ASSERT_TRUE(HostOnFreePort(*m_pEngines->GetNet()));
    cNetActivity* pActivity = m_pEngines->GetNet()->GetActivity();
    // Game status is the host's own decision: here its own activity queues them, as it does
    // the workstation-lost request (from any other workstation they are refused).
    pActivity->ReceiveRequest(StatusRequest(3), 0);
    // 3 is queued before 1, so a final 1 proves the order; taken the other way round, the status
    // would end at 3.
    pActivity->ReceiveRequest(StatusRequest(1), 0);
    m_pLooper->Tick();
    EXPECT_EQ(ServerStatus(), 1);
    EXPECT_EQ(pActivity->GetReceivedRequests().GetSize(), 0u);
}

// The routing classes and the challenge manager destroyed while initialised report the
// expression "m_bInit==false" with "close before destroy".
TEST_F(cRequestInboxTest, DestroyedBeforeCloseReportsTheExpression)
{
    m_tCore.ClearReports();
    cRequestInbox* pRequests = LC_NEW(cRequestInbox)();
    // Null arguments are enough, since nothing uses the object between its initialisation and its
    // destruction.
    pRequests->Init(nullptr, nullptr, nullptr);
    LC_DELETE(pRequests);
    cOrderInbox* pOrders = LC_NEW(cOrderInbox)();
    pOrders->Init(nullptr, nullptr, nullptr);
    LC_DELETE(pOrders);
    cChallengeManager* pChallenges = LC_NEW(cChallengeManager)();
    pChallenges->Init(nullptr, nullptr, nullptr, nullptr, nullptr);
    LC_DELETE(pChallenges);
    const std::vector<sTestReport> aReports = m_tCore.GetReports();
    ASSERT_EQ(aReports.size(), 3u) << m_tCore.DescribeReports();
    for (const sTestReport& r : aReports)
    {
        EXPECT_EQ(r.m_iChannel, E_ERRORCHANNEL_ASSERT);
        EXPECT_EQ(r.m_sExpression, "m_bInit==false") << r.m_sFile;
        EXPECT_NE(r.m_sMessage.find("close before destroy"), std::string::npos) << r.m_sMessage;
    }
}
