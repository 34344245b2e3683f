#include "cnet.h"

#include <gtest/gtest.h>

#include <winsock2.h>

#include <cstring>
#include <vector>

#include "cnetactivity.h"
#include "coreservices.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lnendpoint.h"
#include "lnengine.h"
#include "lnpacketcontainer.h"
#include "lnsocketudp.h"
#include "netloopback.h"
#include "sorder.h"
#include "srequestbase.h"
#include "udprelay.h"

namespace
{
struct sManualClock
{
    int64_t m_iNow = 5000000;
    static int64_t Read(void* p) { return static_cast<sManualClock*>(p)->m_iNow; }
};

class cNetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_tHost.Init();
        m_tClient.Init();
        m_tCore.ClearReports();
    }
    void TearDown() override
    {
        m_tClient.Close();
        m_tHost.Close();
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    }
    // Both sides pumped until the condition holds (a few hundred passes at most).
    bool PumpUntil(bool (*pDone)(cNetTest&), int iPasses = 400)
    {
        for (int i = 0; i < iPasses && !pDone(*this); ++i)
        {
            m_tHost.Update();
            m_tClient.Update();
            WaitForLoopback({&m_tHost, &m_tClient});
        }
        return pDone(*this);
    }
    void Connect()
    {
        ASSERT_TRUE(HostOnFreePort(m_tHost));
        ASSERT_TRUE(JoinOnLoopback(m_tClient, m_tHost));
    }
    static sRequestBase* Status(int32_t iStatus)
    {
        return NewRequest(sRequestGameStatus(1, iStatus));
    }
    // One reliable request from the client, pumped until the host has it, then taken away.
    void SendOneRequest()
    {
        sRequestBase* pAsk = Status(3);
        m_tClient.SendRequest(pAsk, true);
        FreeRequest(pAsk);
        ASSERT_TRUE(PumpUntil([](cNetTest& r) {
            lcArray<sRequestBase*>& a = r.m_tHost.GetActivity()->GetReceivedRequests();
            return a.GetSize() >= 1 && a.Last()->m_eRequestType == E_REQUESTTYPE_GAMESTATUS;
        }));
        lcArray<sRequestBase*>& a = m_tHost.GetActivity()->GetReceivedRequests();
        FreeRequest(a.Last());
        a.RemoveRange(a.GetSize() - 1, a.GetSize());
        lcArray<int32_t>& aSenders = m_tHost.GetActivity()->GetReceivedRequestSenders();
        aSenders.RemoveRange(aSenders.GetSize() - 1, aSenders.GetSize());
    }

public:
    cTestCoreServices m_tCore;
    cNet m_tHost;
    cNet m_tClient;
};
} // namespace

TEST_F(cNetTest, ClientJoinsRequestsGoUpWithTheirSenderAndOrdersComeDownToRegisteredClients)
{
    Connect();
    EXPECT_EQ(m_tHost.GetMyWorkstationID(), 0);
    EXPECT_EQ(m_tClient.GetMyWorkstationID(), 1);
    EXPECT_EQ(m_tClient.GetActivity()->m_Status, cNetActivity::eClient);
    EXPECT_NE(m_tClient.GetBoundPort(), m_tHost.GetBoundPort()) << "a client opens on port 0";

    // Up: reliable and unreliable requests, each tagged with the workstation it came from. Only
    // the streamed records (car states, tracked states, voice) may come unreliably: any other
    // that does is what a stranger forging the client's address sends, and is refused.
    sRequestBase* pFirst = Status(3);
    sRequestBase* pSecond = Status(4);
    sRequestCarState sCar(0);
    m_tClient.SendRequest(pFirst, true);
    m_tClient.SendRequest(pSecond, false);
    m_tClient.SendRequest(&sCar, false);
    FreeRequest(pFirst);
    FreeRequest(pSecond);
    ASSERT_TRUE(PumpUntil([](cNetTest& r) {
        return r.m_tHost.GetActivity()->GetReceivedRequests().GetSize() == 2 &&
               r.m_tHost.GetActivity()->GetRefusedCount() == 1;
    }));
    cNetActivity* pHostActivity = m_tHost.GetActivity();
    const uint32_t aeTypes[2] = {E_REQUESTTYPE_GAMESTATUS, E_REQUESTTYPE_CARSTATE};
    for (uint32_t i = 0; i < 2; ++i)
    {
        const sRequestBase* pGot = pHostActivity->GetReceivedRequests()[i];
        EXPECT_EQ(pGot->m_eRequestType, aeTypes[i]);
        EXPECT_EQ(pHostActivity->GetReceivedRequestSenders()[i], 1);
    }
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "record 26 from workstation 1 refused: it came unreliably"))
        << m_tCore.DescribeReports();

    // Down: a broadcast reaches only registered workstations; a targeted order its endpoint.
    sOrder* pOrder = NewOrder(54, 8);
    m_tHost.SendOrder(pOrder, cNet::k_TARGET_ALL, true);
    for (int i = 0; i < 40; ++i)
    {
        m_tHost.Update();
        m_tClient.Update();
        WaitForLoopback({&m_tHost, &m_tClient});
    }
    EXPECT_EQ(m_tClient.GetActivity()->GetReceivedOrders().GetSize(), 0u) << "not registered yet";
    m_tHost.AddWorkstation(1);
    m_tHost.SendOrder(pOrder, cNet::k_TARGET_ALL, true);
    m_tHost.SendToWorkstations(pOrder, true, 1); // left out: nothing more
    m_tHost.SendOrder(pOrder, 1, false); // not a streamed order: refused
    m_tHost.SendOrder(pOrder, 7, true); // nobody there
    FreeOrder(pOrder);
    sOrder* pValues = NewOrder(106, GetOrderCatalogueEntry(106).m_uMinSize);
    pValues->SetLatestWins(true);
    m_tHost.SendOrder(pValues, 1, false);
    FreeOrder(pValues);
    ASSERT_TRUE(PumpUntil([](cNetTest& r) {
        return r.m_tClient.GetActivity()->GetReceivedOrders().GetSize() >= 2;
    }));
    for (int i = 0; i < 40; ++i)
    {
        m_tHost.Update();
        m_tClient.Update();
        WaitForLoopback({&m_tHost, &m_tClient});
    }
    EXPECT_EQ(m_tClient.GetActivity()->GetReceivedOrders().GetSize(), 2u);
    EXPECT_EQ(m_tClient.GetActivity()->GetReceivedOrders()[0]->GetType(), 54u);
    EXPECT_EQ(m_tClient.GetActivity()->GetReceivedOrders()[1]->GetType(), 106u);
    EXPECT_EQ(m_tClient.GetActivity()->GetRefusedCount(), 1u);
}

TEST_F(cNetTest, StatusChangesOpenAndCloseTheTransport)
{
    m_tHost.SetStatus(E_NET_STATUS_SOLO);
    EXPECT_FALSE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "Net Status from 0 to 0"));
    ASSERT_TRUE(HostOnFreePort(m_tHost));
    // A second host on the same port cannot open: it stays solo with nothing left open.
    cNet tSecond;
    tSecond.Init();
    tSecond.SetLocalPort(m_tHost.GetBoundPort());
    tSecond.SetStatus(E_NET_STATUS_SERVER);
    EXPECT_EQ(tSecond.GetStatus(), E_NET_STATUS_SOLO);
    EXPECT_EQ(tSecond.GetActivity(), nullptr);
    EXPECT_EQ(tSecond.GetMyWorkstationID(), -1);
    tSecond.Close();
    // Closing the host tells its client: the client queues one "server lost" order. The client
    // has sent a request, as a joining client does at once: the host's end acknowledges it,
    // and only an end that does counts (anyone may forge the host's address).
    ASSERT_TRUE(JoinOnLoopback(m_tClient, m_tHost));
    SendOneRequest();
    m_tHost.SetStatus(E_NET_STATUS_SOLO);
    EXPECT_EQ(m_tHost.GetActivity(), nullptr);
    ASSERT_TRUE(PumpUntil([](cNetTest& r) {
        return r.m_tClient.GetActivity()->GetReceivedOrders().GetSize() == 1;
    }));
    const sOrder* pLost = m_tClient.GetActivity()->GetReceivedOrders()[0];
    EXPECT_EQ(pLost->GetType(), 63u);
    EXPECT_EQ(pLost->GetSize(), 8u);
    EXPECT_EQ(pLost->GetResidentID(), 0u);
    EXPECT_EQ(pLost->GetMark(), sOrder::k_MARK_SERVER);
    EXPECT_EQ(m_tClient.GetStatus(), E_NET_STATUS_CLIENT_LAN) << "until the game leaves";
}

TEST_F(cNetTest, AClientWithoutAnAnsweringServerIsSoloAfterFiveSecondsOfAsking)
{
    // A bound socket that never answers stands for the silent server.
    cNet tMute;
    tMute.Init();
    ASSERT_TRUE(HostOnFreePort(tMute));
    const uint16_t uPort = tMute.GetBoundPort();
    struct sContext
    {
        sManualClock m_tClock;
        int32_t m_iPasses = 0;
    } tContext;
    m_tClient.SetClock(&sManualClock::Read, &tContext.m_tClock);
    m_tClient.SetLocalPort(0);
    m_tClient.SetRemote("127.0.0.1", uPort);
    m_tClient.SetConnectYield(
        [](void* p) {
            sContext* pContext = static_cast<sContext*>(p);
            pContext->m_tClock.m_iNow += 10;
            ++pContext->m_iPasses;
        },
        &tContext);
    const int64_t iStart = tContext.m_tClock.m_iNow;
    m_tClient.SetStatus(E_NET_STATUS_CLIENT_INTERNET);
    EXPECT_EQ(m_tClient.GetStatus(), E_NET_STATUS_SOLO);
    EXPECT_EQ(m_tClient.GetActivity(), nullptr);
    EXPECT_EQ(tContext.m_tClock.m_iNow - iStart, 5000);
    EXPECT_EQ(tContext.m_iPasses, 500);
    // The mute host heard about one ask every 50 ms.
    tMute.Update();
    EXPECT_EQ(tMute.GetNetwork().GetOpenSocket()->GetNbEndPoints(), 1u);
    tMute.Close();
}

TEST_F(cNetTest, ALostRegisteredClientIsReportedOnceAndADroppedOneNot)
{
    Connect();
    m_tHost.AddWorkstation(1);
    // Lost: the client leaves; the host queues one "workstation lost" request with its id.
    m_tClient.SetStatus(E_NET_STATUS_SOLO);
    ASSERT_TRUE(PumpUntil([](cNetTest& r) {
        return r.m_tHost.GetActivity()->GetReceivedRequests().GetSize() == 1;
    }));
    const sRequestBase* pLost = m_tHost.GetActivity()->GetReceivedRequests()[0];
    EXPECT_EQ(pLost->m_eRequestType, E_REQUESTTYPE_WORKSTATIONLOST);
    EXPECT_EQ(pLost->m_ePlayer, E_PLAYERS::E_PLAYER_SERVER);
    EXPECT_EQ(pLost->m_uSize, 12u);
    uint32_t uID = 0;
    std::memcpy(&uID, reinterpret_cast<const uint8_t*>(pLost) + 8, 4);
    EXPECT_EQ(uID, 1u);
    EXPECT_TRUE(CheckRequestSize(pLost));
    EXPECT_EQ(m_tHost.GetActivity()->GetReceivedRequestSenders()[0], 0) << "made on the host";
    // Dropped on purpose: the client hears the end, the host queues nothing.
    ASSERT_TRUE(JoinOnLoopback(m_tClient, m_tHost));
    SendOneRequest();
    const int32_t iSecond = m_tClient.GetMyWorkstationID();
    m_tHost.AddWorkstation(iSecond);
    m_tHost.DisconnectClient(iSecond);
    EXPECT_EQ(m_tHost.GetNetwork().GetOpenSocket()->GetNbEndPoints(), 0u);
    ASSERT_TRUE(PumpUntil([](cNetTest& r) {
        return r.m_tClient.GetActivity()->GetReceivedOrders().GetSize() == 1;
    }));
    EXPECT_EQ(m_tClient.GetActivity()->GetReceivedOrders()[0]->GetType(), 63u);
    EXPECT_EQ(m_tHost.GetActivity()->GetReceivedRequests().GetSize(), 1u);
}

// A hostile peer speaking the transport correctly but lying in its records.
TEST_F(cNetTest, MalformedRecordsFromAClientAreRefusedAndTraced)
{
    ASSERT_TRUE(HostOnFreePort(m_tHost));
    ASSERT_TRUE(JoinOnLoopback(m_tClient, m_tHost));
    lnNetwork& rClientNetwork = m_tClient.GetNetwork();
    auto request = [](uint8_t uType, uint16_t uSizeField, uint32_t uLength) {
        std::vector<uint8_t> a(uLength, 0);
        if (uLength >= 1)
            a[0] = uType;
        if (uLength >= 2)
            a[1] = 11;
        if (uLength >= 4)
            std::memcpy(a.data() + 2, &uSizeField, 2);
        return a;
    };
    struct sCase
    {
        const char* m_pName;
        std::vector<uint8_t> m_aBytes;
    };
    const sCase k_aCases[] = {
        {"empty", {}},
        {"shorter than a header", request(26, 4, 4)},
        {"size field below 8", request(26, 4, 16)},
        {"size field larger than the bytes", request(26, 2000, 16)},
        {"size field smaller than the bytes", request(26, 16, 24)},
        {"size of another type", request(26, 12, 12)},
        {"oversized record of a fixed type", request(26, 1000, 1000)},
    };
    for (const sCase& r : k_aCases)
    {
        rClientNetwork.SendMessage(r.m_aBytes.data(), uint32_t(r.m_aBytes.size()), k_SEND_TO_ALL,
                                   k_SEND_KIND_RELIABLE);
    }
    // A good one behind them all: the stream is not stalled by the bad ones.
    const std::vector<uint8_t> aGood = request(26, 16, 16);
    rClientNetwork.SendMessage(aGood.data(), 16, k_SEND_TO_ALL, k_SEND_KIND_RELIABLE);
    ASSERT_TRUE(PumpUntil([](cNetTest& r) {
        return r.m_tHost.GetActivity()->GetReceivedRequests().GetSize() >= 1;
    }));
    EXPECT_EQ(m_tHost.GetActivity()->GetReceivedRequests().GetSize(), 1u);
    EXPECT_EQ(m_tHost.GetActivity()->GetReceivedRequestSenders()[0], 1);
    EXPECT_EQ(m_tHost.GetActivity()->GetRefusedCount(), uint32_t(std::size(k_aCases)));
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "refused"));

    // The same on the client for orders from a lying server.
    m_tHost.AddWorkstation(1);
    auto order = [](uint32_t uType, uint32_t uSizeField, uint32_t uLength) {
        std::vector<uint8_t> a(uLength, 0);
        const uint32_t uWord0 = uType | (uSizeField << 8);
        std::memcpy(a.data(), &uWord0, std::min<uint32_t>(4, uLength));
        return a;
    };
    // The last: "server lost", which only a client's own network activity makes.
    const std::vector<uint8_t> aOrders[] = {order(54, 4, 8), order(54, 100, 8), order(54, 8, 12),
                                            order(54, 1210, 1210), order(63, 8, 8)};
    for (const std::vector<uint8_t>& a : aOrders)
    {
        m_tHost.GetNetwork().SendMessage(a.data(), uint32_t(a.size()), 1, k_SEND_KIND_RELIABLE);
    }
    const std::vector<uint8_t> aGoodOrder = order(54, 8, 8);
    m_tHost.GetNetwork().SendMessage(aGoodOrder.data(), 8, 1, k_SEND_KIND_RELIABLE);
    ASSERT_TRUE(PumpUntil([](cNetTest& r) {
        return r.m_tClient.GetActivity()->GetReceivedOrders().GetSize() >= 1;
    }));
    EXPECT_EQ(m_tClient.GetActivity()->GetReceivedOrders().GetSize(), 1u);
    EXPECT_EQ(m_tClient.GetActivity()->GetRefusedCount(), uint32_t(std::size(aOrders)));
}

// Through a relay that drops a tenth of the datagrams and duplicates and reorders others,
// every reliable request and order arrives once and in order.
TEST_F(cNetTest, ThroughALossyRelayReliableRecordsArriveOnceAndInOrder)
{
    ASSERT_TRUE(HostOnFreePort(m_tHost));
    struct sLink
    {
        cUdpRelay m_tRelay;
        cNet* m_pHost;
    } tLink{cUdpRelay(m_tHost.GetBoundPort(), 1234), &m_tHost};
    m_tClient.SetLocalPort(0);
    m_tClient.SetRemote("127.0.0.1", tLink.m_tRelay.GetPort());
    m_tClient.SetConnectYield(
        [](void* p) {
            sLink* pLink = static_cast<sLink*>(p);
            pLink->m_tRelay.Pump();
            pLink->m_pHost->Update();
            pLink->m_tRelay.Pump();
        },
        &tLink);
    m_tClient.SetStatus(E_NET_STATUS_CLIENT_LAN);
    m_tClient.SetConnectYield(nullptr, nullptr);
    ASSERT_EQ(m_tClient.GetStatus(), E_NET_STATUS_CLIENT_LAN);
    m_tHost.AddWorkstation(m_tClient.GetMyWorkstationID());
    constexpr int32_t k_COUNT = 150;
    for (int32_t i = 0; i < k_COUNT; ++i)
    {
        sRequestGameStatus sUp(1, i);
        m_tClient.SendRequest(&sUp, true);
        sOrder* pDown = NewOrder(54, 8);
        pDown->m_uWord1 = (uint32_t(i + 1) << 4) | sOrder::k_MARK_SERVER;
        m_tHost.SendOrder(pDown, cNet::k_TARGET_ALL, true);
        FreeOrder(pDown);
        if (i % 10 == 0)
        {
            m_tClient.Update();
            m_tHost.Update();
        }
    }
    cNetActivity* pHost = m_tHost.GetActivity();
    cNetActivity* pClient = m_tClient.GetActivity();
    for (int i = 0; i < 5000 && (pHost->GetReceivedRequests().GetSize() < uint32_t(k_COUNT) ||
                                 pClient->GetReceivedOrders().GetSize() < uint32_t(k_COUNT));
         ++i)
    {
        m_tClient.Update();
        tLink.m_tRelay.Pump();
        m_tHost.Update();
        tLink.m_tRelay.Pump();
        WaitForLoopback({&m_tHost, &m_tClient}, 500);
    }
    ASSERT_EQ(pHost->GetReceivedRequests().GetSize(), uint32_t(k_COUNT));
    ASSERT_EQ(pClient->GetReceivedOrders().GetSize(), uint32_t(k_COUNT));
    for (int32_t i = 0; i < k_COUNT; ++i)
    {
        const sRequestGameStatus* pUp = RequestAs<sRequestGameStatus>(pHost->GetReceivedRequests()[uint32_t(i)]);
        ASSERT_NE(pUp, nullptr);
        EXPECT_EQ(pUp->m_iStatus, i);
        EXPECT_EQ(pClient->GetReceivedOrders()[uint32_t(i)]->GetLoop(), uint32_t(i + 1));
    }
    EXPECT_GT(tLink.m_tRelay.m_uDropped, 0u);
    EXPECT_GT(tLink.m_tRelay.m_uDuplicated, 0u);
    EXPECT_GT(tLink.m_tRelay.m_uReordered, 0u);
}

namespace
{
// Real time moved on by the test, so that both sides keep talking while seconds go by.
struct sOffsetClock
{
    int64_t m_iOffset = 0;
    static int64_t Read(void* p) { return lnEngine::GetTimeMs() + static_cast<sOffsetClock*>(p)->m_iOffset; }
};
} // namespace

// A connection that takes no seat (its workstation never registered by the player manager)
// within 20 s is closed, so that idle connections cannot hold every id; a seated one stays.
TEST_F(cNetTest, AConnectionThatTakesNoSeatWithinTwentySecondsIsClosed)
{
    sOffsetClock tClock;
    cNet tSeated;
    tSeated.Init();
    for (cNet* p : {&m_tHost, &m_tClient, &tSeated})
        p->SetClock(&sOffsetClock::Read, &tClock);
    Connect();
    ASSERT_TRUE(JoinOnLoopback(tSeated, m_tHost));
    m_tHost.AddWorkstation(tSeated.GetMyWorkstationID());
    // The client has sent a request, as a joining client does: the host's end acknowledges it,
    // which is how the client knows the end for the host's.
    sRequestBase* pAsk = Status(3);
    m_tClient.SendRequest(pAsk, true);
    FreeRequest(pAsk);
    const auto Seconds = [&](int iCount) {
        for (int i = 0; i < 2 * iCount; ++i)
        {
            tClock.m_iOffset += 500;
            m_tHost.Update();
            m_tClient.Update();
            tSeated.Update();
            WaitForLoopback({&m_tHost, &m_tClient, &tSeated});
        }
    };
    lnSocketUDP* pSocket = m_tHost.GetNetwork().GetOpenSocket();
    Seconds(19);
    EXPECT_EQ(pSocket->GetNbEndPoints(), 2u) << "19 s: both still served";
    Seconds(3);
    ASSERT_EQ(pSocket->GetNbEndPoints(), 1u);
    EXPECT_EQ(pSocket->GetEndPoint(0)->GetID(), tSeated.GetMyWorkstationID());
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_LOG, "Workstation 1 closed: no seat taken within 20 s"))
        << m_tCore.DescribeReports();
    ASSERT_GE(m_tClient.GetActivity()->GetReceivedOrders().GetSize(), 1u) << "the client heard the end";
    EXPECT_EQ(m_tClient.GetActivity()->GetReceivedOrders().Last()->GetType(), 63u) << "server lost";
    tSeated.Close();
}
