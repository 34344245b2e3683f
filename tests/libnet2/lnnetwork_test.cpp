#include <gtest/gtest.h>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "nettestsupport.h"

#include <map>
#include <memory>
#include <random>
#include <cstring>

namespace
{
// One network object with its own clock and the activity it owns.
struct sNode
{
    lnNetwork m_tNetwork;
    sTestClock m_sClock;
    cTestActivity* m_pActivity = nullptr;
    lnSocketUDP* Socket() { return m_tNetwork.GetOpenSocket(); }
};

class lnNetworkTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        m_aNodes.clear();
        EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tServices.DescribeReports();
    }

    sNode& Open(uint16_t uPort = 0)
    {
        m_aNodes.push_back(std::make_unique<sNode>());
        sNode& rNode = *m_aNodes.back();
        rNode.m_tNetwork.SetClock(&sTestClock::Read, &rNode.m_sClock);
        rNode.m_pActivity = LC_NEW(cTestActivity)();
        EXPECT_TRUE(rNode.m_tNetwork.Open(rNode.m_pActivity, uPort));
        return rNode;
    }

    std::vector<uintptr_t> Handles() const
    {
        std::vector<uintptr_t> aHandles;
        for (const auto& rpNode : m_aNodes)
            if (rpNode->m_tNetwork.GetOpenSocket())
                aHandles.push_back(rpNode->m_tNetwork.GetOpenSocket()->GetHandle());
        for (uintptr_t uHandle : m_aExtraHandles)
            aHandles.push_back(uHandle);
        return aHandles;
    }

    // One pass of every node, each clock moving by iStep ms first.
    void Pump(int iPasses = 1, int64_t iStep = 5)
    {
        for (int i = 0; i < iPasses; ++i)
        {
            for (auto& rpNode : m_aNodes)
            {
                rpNode->m_sClock.m_iNow += iStep;
                rpNode->m_tNetwork.Update();
            }
            WaitForTraffic(Handles(), 500);
        }
    }

    bool PumpUntil(const std::function<bool()>& rDone, int iMaxPasses = 2000, int64_t iStep = 5)
    {
        for (int i = 0; i < iMaxPasses && !rDone(); ++i)
            Pump(1, iStep);
        return rDone();
    }

    // The client's side of the handshake: asks every 50 ms for at most 5 s.
    bool Connect(sNode& rClient, const sNode& rServer)
    {
        uint16_t uPort = const_cast<sNode&>(rServer).Socket()->GetLocalPort();
        int64_t iStart = rClient.m_sClock.m_iNow;
        int64_t iLastAsk = iStart - 50;
        while (rClient.m_sClock.m_iNow - iStart < 5000)
        {
            if (rClient.m_sClock.m_iNow - iLastAsk >= 50)
            {
                rClient.Socket()->AskForID(inet_addr("127.0.0.1"), uPort);
                iLastAsk = rClient.m_sClock.m_iNow;
            }
            Pump(1, 10);
            if (rClient.Socket()->GetID() != 0 && !rClient.m_pActivity->m_aStarted.empty())
                return true;
        }
        return false;
    }

    cTestCoreServices m_tServices;
    std::vector<std::unique_ptr<sNode>> m_aNodes;
    std::vector<uintptr_t> m_aExtraHandles;
};

std::vector<uint8_t> Numbered(uint32_t uIndex, uint32_t uSize)
{
    std::vector<uint8_t> a(uSize < 4 ? 4 : uSize, uint8_t(uIndex * 7));
    lnWriteU32(a.data(), uIndex);
    return a;
}
}

TEST_F(lnNetworkTest, HandshakeGivesIdsInOrderAndARepeatedAskGivesNoSecondId)
{
    sNode& rServer = Open();
    sNode& rFirst = Open();
    sNode& rSecond = Open();
    ASSERT_TRUE(Connect(rFirst, rServer));
    ASSERT_TRUE(Connect(rSecond, rServer));
    // Asking again, as a client does every 50 ms until answered, changes nothing.
    for (int i = 0; i < 5; ++i)
        rFirst.Socket()->AskForID(inet_addr("127.0.0.1"), rServer.Socket()->GetLocalPort());
    Pump(20);
    EXPECT_EQ(rFirst.Socket()->GetID(), 1);
    EXPECT_EQ(rSecond.Socket()->GetID(), 2);
    EXPECT_EQ(rFirst.m_pActivity->m_aStarted, std::vector<int32_t>{1});
    EXPECT_EQ(rSecond.m_pActivity->m_aStarted, std::vector<int32_t>{2});
    EXPECT_EQ(rServer.m_pActivity->m_aNew, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(rServer.Socket()->GetNbEndPoints(), 2u);
    // The GivesID was acknowledged: nothing waits for a resend on the server.
    for (uint32_t i = 0; i < rServer.Socket()->GetNbEndPoints(); ++i)
        EXPECT_EQ(rServer.Socket()->GetEndPoint(i)->GetSender().GetNbResends(), 0u);
}

TEST_F(lnNetworkTest, ReliableMessagesArriveOnceInOrderAndUnreliableOnesAsSent)
{
    sNode& rServer = Open();
    sNode& rClient = Open();
    ASSERT_TRUE(Connect(rClient, rServer));
    const uint32_t k_uCount = 400;
    for (uint32_t i = 0; i < k_uCount; ++i)
    {
        std::vector<uint8_t> a = Numbered(i, 4 + (i * 37) % 1238);   // up to the largest reliable payload
        rClient.m_tNetwork.SendMessage(a.data(), uint32_t(a.size()), k_SEND_TO_ALL, k_SEND_KIND_RELIABLE);
        if (i % 4 == 0)
        {
            std::vector<uint8_t> b = Numbered(i, 8);
            rClient.m_tNetwork.SendMessage(b.data(), 8, k_SEND_TO_ALL, k_SEND_KIND_UNRELIABLE);
        }
        if (i % 25 == 0)
            Pump();
    }
    std::vector<sReceived>& rGot = rServer.m_pActivity->m_aReceived;
    auto reliableCount = [&] {
        return std::count_if(rGot.begin(), rGot.end(), [](const sReceived& r) { return r.m_bReliable; });
    };
    ASSERT_TRUE(PumpUntil([&] { return reliableCount() == k_uCount; }));
    Pump(10);
    uint32_t uNext = 0, uUnreliable = 0;
    for (const sReceived& r : rGot)
    {
        EXPECT_EQ(r.m_iFrom, 1);
        if (!r.m_bReliable)
        {
            ++uUnreliable;
            continue;
        }
        ASSERT_EQ(lnReadU32(r.m_aPayload.data()), uNext);
        EXPECT_EQ(r.m_aPayload, Numbered(uNext, 4 + (uNext * 37) % 1238));
        ++uNext;
    }
    EXPECT_EQ(uNext, k_uCount);
    EXPECT_EQ(uUnreliable, k_uCount / 4);   // loopback loses nothing
    EXPECT_EQ(rClient.Socket()->GetEndPoint(0)->GetSender().GetNbResends(), 0u);
}

TEST_F(lnNetworkTest, BurstsFromTwoClientsInOnePassArriveWholeOnceAndInOrder)
{
    // Each client's pass sends 40 datagrams at once, so the server's socket holds 80 from two
    // peers: more than one read of the socket takes, and more than one pass reads (16384 bytes).
    sNode& rServer = Open();
    sNode& rFirst = Open();
    sNode& rSecond = Open();
    ASSERT_TRUE(Connect(rFirst, rServer));
    ASSERT_TRUE(Connect(rSecond, rServer));
    const uint32_t k_uReliable = 28, k_uUnreliable = 48;   // 28 + 48 / 4 datagrams a client
    auto reliable = [](int32_t iClient, uint32_t i) { return Numbered(iClient * 1000 + i, 700 + (i * 13) % 100); };
    auto unreliable = [](int32_t iClient, uint32_t i) { return Numbered(iClient * 1000 + i, 290 + i % 7); };
    std::vector<sReceived>& rGot = rServer.m_pActivity->m_aReceived;
    for (uint32_t uRound = 0; uRound < 2; ++uRound)
    {
        rGot.clear();
        for (sNode* pClient : {&rFirst, &rSecond})
        {
            int32_t iClient = pClient->Socket()->GetID();
            for (uint32_t i = 0; i < k_uReliable; ++i)
            {
                std::vector<uint8_t> a = reliable(iClient, i);
                pClient->m_tNetwork.SendMessage(a.data(), uint32_t(a.size()), k_SEND_TO_ALL, k_SEND_KIND_RELIABLE);
            }
            for (uint32_t i = 0; i < k_uUnreliable; ++i)
            {
                std::vector<uint8_t> a = unreliable(iClient, i);
                pClient->m_tNetwork.SendMessage(a.data(), uint32_t(a.size()), k_SEND_TO_ALL, k_SEND_KIND_UNRELIABLE);
            }
        }
        // Both clients send first; then the server reads with no pass of theirs in between.
        rFirst.m_tNetwork.Update();
        rSecond.m_tNetwork.Update();
        for (int i = 0; i < 20; ++i)
        {
            rServer.m_sClock.m_iNow += 1;
            rServer.m_tNetwork.Update();
        }
        std::map<int32_t, uint32_t> aNextReliable, aNextUnreliable;
        for (const sReceived& r : rGot)
        {
            SCOPED_TRACE(r.m_iFrom);
            uint32_t& ruNext = r.m_bReliable ? aNextReliable[r.m_iFrom] : aNextUnreliable[r.m_iFrom];
            ASSERT_EQ(r.m_aPayload, r.m_bReliable ? reliable(r.m_iFrom, ruNext) : unreliable(r.m_iFrom, ruNext));
            ++ruNext;
        }
        for (int32_t iClient : {1, 2})
        {
            EXPECT_EQ(aNextReliable[iClient], k_uReliable);
            EXPECT_EQ(aNextUnreliable[iClient], k_uUnreliable);
        }
        Pump(5);   // the acknowledgements go back
        EXPECT_EQ(rFirst.Socket()->GetEndPoint(0)->GetSender().GetNbResends(), 0u);
        EXPECT_EQ(rSecond.Socket()->GetEndPoint(0)->GetSender().GetNbResends(), 0u);
    }
}

TEST_F(lnNetworkTest, SilentPeerIsLostAfter13500msAndACleanCloseAtOnce)
{
    sNode& rServer = Open();
    sNode& rQuiet = Open();
    sNode& rPolite = Open();
    ASSERT_TRUE(Connect(rQuiet, rServer));
    ASSERT_TRUE(Connect(rPolite, rServer));
    Pump(5);
    // The polite client closes: its endpoint goes in the server's next pass.
    rPolite.m_tNetwork.Close();
    WaitForTraffic(Handles(), 20000);
    rServer.m_tNetwork.Update();
    EXPECT_EQ(rServer.m_pActivity->m_aEnded, std::vector<int32_t>{2});
    EXPECT_EQ(rServer.Socket()->GetNbEndPoints(), 1u);
    // The quiet one stops talking (its process is gone): only the server's clock moves on.
    m_tServices.ClearReports();
    int64_t iLast = rServer.Socket()->GetEndPoint(0)->GetReceiver().GetLastReceiveTime();
    rServer.m_sClock.m_iNow = iLast + 13500;
    rServer.m_tNetwork.Update();
    EXPECT_EQ(rServer.Socket()->GetNbEndPoints(), 1u);
    rServer.m_sClock.m_iNow = iLast + 13501;
    rServer.m_tNetwork.Update();
    EXPECT_EQ(rServer.m_pActivity->m_aEnded, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(rServer.Socket()->GetNbEndPoints(), 0u);
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_TRACE, "No message received for 13 s : disconnect endpoint"));
}

TEST_F(lnNetworkTest, IdsComeOnlyFromAServerAndOnlyFromTheServerAsked)
{
    sNode& rServer = Open();
    sNode& rClient = Open();
    cRawSocket tStranger;
    const auto aGives = Datagram(k_FLAGS_RELIABLE, {{ePacket_GivesID, U32Bytes(5)}}, 1);
    const auto aAsk = Datagram(k_FLAGS_UNRELIABLE, {{ePacket_AskForID, {}}});
    // Before it asked anyone, the client takes no id.
    tStranger.SendTo(aGives, rClient.Socket()->GetLocalPort());
    Pump(3);
    EXPECT_EQ(rClient.Socket()->GetNbEndPoints(), 0u);
    // Asking the server does not let a stranger answer.
    rClient.Socket()->AskForID(inet_addr("127.0.0.1"), rServer.Socket()->GetLocalPort());
    tStranger.SendTo(aGives, rClient.Socket()->GetLocalPort());
    // A client-mode socket gives no id either.
    tStranger.SendTo(aAsk, rClient.Socket()->GetLocalPort());
    Pump(20);
    EXPECT_EQ(rClient.Socket()->GetID(), 1);
    ASSERT_EQ(rClient.Socket()->GetNbEndPoints(), 1u);
    EXPECT_EQ(ntohs(reinterpret_cast<const sockaddr_in*>(rClient.Socket()->GetEndPoint(0)->GetAddress())->sin_port),
              rServer.Socket()->GetLocalPort());
    // Once it has its id, a further GivesID from its own server endpoint changes nothing
    // on the server side: a server never takes an id.
    const auto aGivesToServer = Datagram(k_FLAGS_RELIABLE, {{ePacket_GivesID, U32Bytes(9)}}, 1);
    tStranger.SendTo(aAsk, rServer.Socket()->GetLocalPort());
    Pump(5);
    tStranger.SendTo(aGivesToServer, rServer.Socket()->GetLocalPort());
    Pump(5);
    EXPECT_EQ(rServer.Socket()->GetID(), 0);
    EXPECT_TRUE(rServer.m_pActivity->m_aStarted.empty());
}

TEST_F(lnNetworkTest, ServerTakesAtMostSevenClientsAndFourNewOnesASecond)
{
    sNode& rServer = Open();
    std::vector<std::unique_ptr<cRawSocket>> aAskers;
    const auto aAsk = Datagram(k_FLAGS_UNRELIABLE, {{ePacket_AskForID, {}}});
    for (int i = 0; i < 9; ++i)
        aAskers.push_back(std::make_unique<cRawSocket>());
    auto askAll = [&] {
        for (auto& rpAsker : aAskers)
            rpAsker->SendTo(aAsk, rServer.Socket()->GetLocalPort());
        WaitForTraffic(Handles(), 20000);
        rServer.m_tNetwork.Update();
        rServer.m_tNetwork.Update();
    };
    askAll();
    EXPECT_EQ(rServer.m_pActivity->m_aNew, (std::vector<int32_t>{1, 2, 3, 4}));
    rServer.m_sClock.m_iNow += 999;
    askAll();
    EXPECT_EQ(rServer.Socket()->GetNbEndPoints(), 4u);
    rServer.m_sClock.m_iNow += 1;
    askAll();
    EXPECT_EQ(rServer.Socket()->GetNbEndPoints(), 7u);
    rServer.m_sClock.m_iNow += 2000;
    askAll();
    EXPECT_EQ(rServer.m_pActivity->m_aNew, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(lnNetworkTest, ReliableContainersAreHandedOverInSequenceWithinTheWindow)
{
    sNode& rServer = Open();
    cRawSocket tPeer;
    const uint16_t uPort = rServer.Socket()->GetLocalPort();
    tPeer.SendTo(Datagram(k_FLAGS_UNRELIABLE, {{ePacket_AskForID, {}}}), uPort);
    WaitForTraffic(Handles(), 20000);
    rServer.m_tNetwork.Update();
    ASSERT_EQ(rServer.Socket()->GetNbEndPoints(), 1u);
    lnEndPoint* pEndPoint = rServer.Socket()->GetEndPoint(0);
    std::vector<sReceived>& rGot = rServer.m_pActivity->m_aReceived;
    auto send = [&](uint32_t uSequence) {
        tPeer.SendTo(Datagram(k_FLAGS_RELIABLE, {{ePacket_UserMessage, U32Bytes(uSequence)}}, uSequence), uPort);
        WaitForTraffic(Handles(), 20000);
        rServer.m_tNetwork.Update();
    };
    send(3);
    EXPECT_TRUE(rGot.empty());
    send(1);
    ASSERT_EQ(rGot.size(), 1u);
    send(3);   // a duplicate of a stored one, in a later pass: acknowledged again
    send(2);
    ASSERT_EQ(rGot.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(lnReadU32(rGot[i].m_aPayload.data()), i + 1);
    send(2);   // a resend of a delivered one: acknowledged again, not delivered
    send(4 + 256);   // beyond the window: neither stored nor acknowledged
    send(0xFFFFFFF0u);
    EXPECT_EQ(rGot.size(), 3u);
    EXPECT_EQ(pEndPoint->GetReceiver().GetNbStored(), 0u);
    EXPECT_EQ(pEndPoint->GetReceiver().GetLastDelivered(), 3u);
    send(4 + 255);   // the far edge of the window is stored
    EXPECT_EQ(pEndPoint->GetReceiver().GetNbStored(), 1u);
    // Acknowledged: every arrival inside the window or already delivered, nothing beyond.
    std::vector<uint8_t> aData;
    sockaddr_in sFrom;
    std::vector<uint32_t> aAcked;
    while (tPeer.Receive(aData, &sFrom))
    {
        lnPacketContainer* p = lnPacketContainer::CreateEmpty();
        std::memcpy(p->GetBytes(), aData.data(), aData.size());
        ASSERT_TRUE(p->Check(uint32_t(aData.size())));
        std::vector<lnPacket*> aMessages;
        p->Split(aMessages);
        for (lnPacket*& rp : aMessages)
        {
            if (rp->GetPacketID() == ePacket_AcknowledgeReliables)
                for (uint32_t i = 0; i < rp->GetPayload()[0]; ++i)
                    aAcked.push_back(lnReadU32(rp->GetPayload() + 1 + 8 * i));
            lnPacket::Destroy(rp);
        }
        lnPacketContainer::Destroy(p);
    }
    EXPECT_EQ(aAcked, (std::vector<uint32_t>{3, 1, 3, 2, 2, 259}));
}

TEST_F(lnNetworkTest, ThroughALossyRelayEveryReliableMessageArrivesOnceAndInOrder)
{
    sNode& rServer = Open();
    sNode& rClient = Open();
    cLossyRelay tRelay(rServer.Socket()->GetLocalPort(), 20261212);
    for (uintptr_t uHandle : tRelay.Handles())
        m_aExtraHandles.push_back(uHandle);
    // Connect through the relay: the client asks the relay's address.
    bool bConnected = false;
    for (int i = 0; i < 500 && !bConnected; ++i)
    {
        if (i % 5 == 0)
            rClient.Socket()->AskForID(inet_addr("127.0.0.1"), tRelay.GetPort());
        Pump(1, 10);
        tRelay.Pump();
        m_aExtraHandles = tRelay.Handles();
        bConnected = !rClient.m_pActivity->m_aStarted.empty();
    }
    ASSERT_TRUE(bConnected);
    const uint32_t k_uCount = 600;
    uint32_t uSent = 0;
    std::vector<sReceived>& rAtServer = rServer.m_pActivity->m_aReceived;
    std::vector<sReceived>& rAtClient = rClient.m_pActivity->m_aReceived;
    for (int iPass = 0; iPass < 20000; ++iPass)
    {
        for (int k = 0; k < 3 && uSent < k_uCount; ++k, ++uSent)
        {
            std::vector<uint8_t> a = Numbered(uSent, 4 + (uSent * 53) % 600);
            rClient.m_tNetwork.SendMessage(a.data(), uint32_t(a.size()), k_SEND_TO_ALL, k_SEND_KIND_RELIABLE);
            rServer.m_tNetwork.SendMessage(a.data(), uint32_t(a.size()), k_SEND_TO_ALL, k_SEND_KIND_RELIABLE);
            std::vector<uint8_t> b = Numbered(uSent, 6);
            rClient.m_tNetwork.SendMessage(b.data(), 6, k_SEND_TO_ALL, k_SEND_KIND_UNRELIABLE);
        }
        Pump(1, 5);
        tRelay.Pump();
        m_aExtraHandles = tRelay.Handles();
        bool bDone = uSent == k_uCount
                     && rServer.Socket()->GetNbEndPoints() == 1 && rClient.Socket()->GetNbEndPoints() == 1
                     && rServer.Socket()->GetEndPoint(0)->GetSender().GetNbResends() == 0
                     && rClient.Socket()->GetEndPoint(0)->GetSender().GetNbResends() == 0;
        if (bDone)
            break;
    }
    ASSERT_EQ(rServer.Socket()->GetNbEndPoints(), 1u);
    ASSERT_EQ(rClient.Socket()->GetNbEndPoints(), 1u);
    EXPECT_EQ(rServer.Socket()->GetEndPoint(0)->GetSender().GetNbResends(), 0u);
    EXPECT_EQ(rClient.Socket()->GetEndPoint(0)->GetSender().GetNbResends(), 0u);
    EXPECT_GT(tRelay.m_uDropped, 100u);
    EXPECT_GT(tRelay.m_uDuplicated, 20u);
    EXPECT_GT(tRelay.m_uReordered, 20u);
    for (const std::vector<sReceived>* pGot : {&rAtServer, &rAtClient})
    {
        uint32_t uNext = 0;
        for (const sReceived& r : *pGot)
        {
            if (!r.m_bReliable)
            {
                EXPECT_EQ(r.m_aPayload.size(), 6u);
                continue;
            }
            ASSERT_EQ(lnReadU32(r.m_aPayload.data()), uNext);
            EXPECT_EQ(r.m_aPayload, Numbered(uNext, 4 + (uNext * 53) % 600));
            ++uNext;
        }
        EXPECT_EQ(uNext, k_uCount);
    }
    // The round trip was measured along the way.
    EXPECT_LT(rClient.Socket()->GetEndPoint(0)->GetSender().GetRTTInfo().m_iMin, 900);
}

TEST_F(lnNetworkTest, ConnectionProbeEndOfConnectionAndUnknownIds)
{
    sNode& rServer = Open();
    sNode& rClient = Open();
    ASSERT_TRUE(Connect(rClient, rServer));
    cRawSocket tProbe;
    m_aExtraHandles = {tProbe.GetHandle()};
    // Only a server answers a connection probe, with its address and port.
    const auto aProbe = Datagram(k_FLAGS_UNRELIABLE, {{ePacket_AskingForConnection, {}}});
    tProbe.SendTo(aProbe, rClient.Socket()->GetLocalPort());
    tProbe.SendTo(aProbe, rServer.Socket()->GetLocalPort());
    Pump(3);
    std::vector<uint8_t> aData;
    sockaddr_in sFrom;
    std::vector<uint16_t> aAnswers;
    while (tProbe.Receive(aData, &sFrom))
    {
        ASSERT_EQ(aData.size(), 14u);
        EXPECT_EQ(aData[7] >> 3, int(ePacket_ConnectionAvailable));
        aAnswers.push_back(lnReadU16(aData.data() + 12));
        EXPECT_EQ(ntohs(sFrom.sin_port), rServer.Socket()->GetLocalPort());
    }
    EXPECT_EQ(aAnswers, std::vector<uint16_t>{rServer.Socket()->GetLocalPort()});
    // No reflection: one datagram of 127 probes gets one answer, and an address two a second.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> aProbes(127, {ePacket_AskingForConnection, {}});
    for (int i = 0; i < 4; ++i)
        tProbe.SendTo(Datagram(k_FLAGS_UNRELIABLE, aProbes), rServer.Socket()->GetLocalPort());
    Pump(3);
    uint32_t uAnswers = 0;
    while (tProbe.Receive(aData, &sFrom))
        ++uAnswers;
    EXPECT_EQ(uAnswers, 1u) << "one more this second: two in all";
    Pump(1, 1000);
    tProbe.SendTo(aProbe, rServer.Socket()->GetLocalPort());
    Pump(3);
    EXPECT_TRUE(tProbe.Receive(aData, &sFrom)) << "a second later the address is answered again";
    // An id nobody has sends nothing.
    uint8_t aData4[4] = {1, 2, 3, 4};
    rServer.m_tNetwork.SendMessage(aData4, 4, 42, k_SEND_KIND_RELIABLE);
    EXPECT_EQ(rServer.Socket()->GetEndPoint(0)->GetSender().GetNbResends(), 0u);
    Pump(3);
    EXPECT_EQ(rServer.Socket()->GetEndPoint(0)->GetSender().GetNbResends(), 0u);
    // An EndOfConnection that acknowledges nothing the server sent (anyone who forges the
    // peer's address can send that) is ignored; one that acknowledges the server's last
    // reliable container removes the peer at once, and what follows it in the datagram is dropped.
    cRawSocket tPeer;
    m_aExtraHandles = {tPeer.GetHandle()};
    tPeer.SendTo(Datagram(k_FLAGS_UNRELIABLE, {{ePacket_AskForID, {}}}), rServer.Socket()->GetLocalPort());
    Pump(2);
    ASSERT_EQ(rServer.Socket()->GetNbEndPoints(), 2u);
    const std::vector<uint8_t> aAckOf1 = {1, 1, 0, 0, 0, 0, 0, 0, 0};   // the GivesID container
    const std::vector<uint8_t> aAckOf9 = {1, 9, 0, 0, 0, 0, 0, 0, 0};   // never sent
    for (const auto& aAck : {std::vector<uint8_t>{}, aAckOf9})
    {
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> aEnd = {{ePacket_EndOfConnection, {}}};
        if (!aAck.empty())
            aEnd.push_back({ePacket_AcknowledgeReliables, aAck});
        tPeer.SendTo(Datagram(k_FLAGS_UNRELIABLE, aEnd), rServer.Socket()->GetLocalPort());
        Pump(2);
        EXPECT_EQ(rServer.Socket()->GetNbEndPoints(), 2u) << aAck.size();
    }
    size_t uBefore = rServer.m_pActivity->m_aReceived.size();
    tPeer.SendTo(Datagram(k_FLAGS_UNRELIABLE, {{ePacket_UserMessage, {1}}, {ePacket_EndOfConnection, {}},
                                               {ePacket_UserMessage, {2}}, {ePacket_AcknowledgeReliables, aAckOf1}}),
                 rServer.Socket()->GetLocalPort());
    Pump(2);
    EXPECT_EQ(rServer.Socket()->GetNbEndPoints(), 1u);
    EXPECT_EQ(rServer.m_pActivity->m_aEnded, std::vector<int32_t>{2});
    // The message before it was kept by the receiver, and went with the endpoint.
    EXPECT_EQ(rServer.m_pActivity->m_aReceived.size(), uBefore);
}

// A player who quits and rejoins at once from the same port: the host must let the old peer
// go on its close, not after the silence limit, and give the new one an id.
TEST_F(lnNetworkTest, AClosingPeerGoesAtOnceAndRejoinsFromTheSamePort)
{
    sNode& rServer = Open();
    sNode& rClient = Open();
    ASSERT_TRUE(Connect(rClient, rServer));
    const uint16_t uPort = rClient.Socket()->GetLocalPort();
    uint8_t aLast[4] = {9, 8, 7, 6};
    rClient.m_tNetwork.SendMessage(aLast, 4, k_SEND_TO_ALL, k_SEND_KIND_RELIABLE);
    rClient.m_tNetwork.Close();
    Pump(2);
    EXPECT_EQ(rServer.Socket()->GetNbEndPoints(), 0u);
    EXPECT_EQ(rServer.m_pActivity->m_aEnded, std::vector<int32_t>{1});
    // What the peer said just before its end still reached the game.
    ASSERT_FALSE(rServer.m_pActivity->m_aReceived.empty());
    EXPECT_EQ(rServer.m_pActivity->m_aReceived.back().m_aPayload, std::vector<uint8_t>(aLast, aLast + 4));
    rClient.m_pActivity = LC_NEW(cTestActivity)();
    ASSERT_TRUE(rClient.m_tNetwork.Open(rClient.m_pActivity, uPort));
    ASSERT_TRUE(Connect(rClient, rServer));
    EXPECT_EQ(rClient.Socket()->GetID(), 2);
    EXPECT_EQ(rServer.m_pActivity->m_aNew, (std::vector<int32_t>{1, 2}));
}

// An end is taken only with a sequence from the peer's receive window; a stranger who forges
// the peer's address does not know it, and gets nothing: no end, no acknowledgement.
TEST_F(lnNetworkTest, AnEndOutsideThePeersWindowChangesNothing)
{
    sNode& rServer = Open();
    cRawSocket tPeer;
    m_aExtraHandles = {tPeer.GetHandle()};
    const uint16_t uServer = rServer.Socket()->GetLocalPort();
    tPeer.SendTo(Datagram(k_FLAGS_UNRELIABLE, {{ePacket_AskForID, {}}}), uServer);
    Pump(2);
    ASSERT_EQ(rServer.Socket()->GetNbEndPoints(), 1u);
    std::vector<uint8_t> aData;
    sockaddr_in sFrom;
    while (tPeer.Receive(aData, &sFrom))
    {
    }
    struct sForged
    {
        const char* m_pWhat;
        std::vector<uint8_t> m_aDatagram;
    };
    const sForged aForged[] = {
        {"sequence 0", Datagram(k_FLAGS_RELIABLE, {{ePacket_EndOfConnection, {}}}, 0)},
        {"one past the window", Datagram(k_FLAGS_RELIABLE, {{ePacket_EndOfConnection, {}}}, k_RECEIVE_WINDOW + 1)},
        {"far beyond", Datagram(k_FLAGS_RELIABLE, {{ePacket_EndOfConnection, {}}}, 0xFFFFFFFFu)},
        {"unreliable, acknowledging nothing", Datagram(k_FLAGS_UNRELIABLE, {{ePacket_EndOfConnection, {}}})},
    };
    for (const sForged& r : aForged)
    {
        SCOPED_TRACE(r.m_pWhat);
        tPeer.SendTo(r.m_aDatagram, uServer);
        Pump(3);
        EXPECT_EQ(rServer.Socket()->GetNbEndPoints(), 1u);
        EXPECT_TRUE(rServer.m_pActivity->m_aEnded.empty());
        while (tPeer.Receive(aData, &sFrom))
        {
            lnPacketContainer* pBlock = lnPacketContainer::CreateEmpty();
            std::memcpy(pBlock->GetBytes(), aData.data(), aData.size());
            std::vector<lnPacket*> aMessages;
            if (pBlock->Check(uint32_t(aData.size())))
                pBlock->Split(aMessages);
            for (lnPacket*& rpMessage : aMessages)
            {
                EXPECT_NE(rpMessage->GetPacketID(), uint32_t(ePacket_AcknowledgeReliables));
                lnPacket::Destroy(rpMessage);
            }
            lnPacketContainer::Destroy(pBlock);
        }
    }
    // The first sequence of the window ends the peer; the message before the end reaches
    // the game, the one after it does not; the same address then gets a new id.
    tPeer.SendTo(Datagram(k_FLAGS_RELIABLE, {{ePacket_UserMessage, {1}}, {ePacket_EndOfConnection, {}},
                                             {ePacket_UserMessage, {2}}}, 1),
                 uServer);
    Pump(2);
    EXPECT_EQ(rServer.Socket()->GetNbEndPoints(), 0u);
    EXPECT_EQ(rServer.m_pActivity->m_aEnded, std::vector<int32_t>{1});
    ASSERT_EQ(rServer.m_pActivity->m_aReceived.size(), 1u);
    EXPECT_EQ(rServer.m_pActivity->m_aReceived[0].m_aPayload, std::vector<uint8_t>{1});
    tPeer.SendTo(Datagram(k_FLAGS_UNRELIABLE, {{ePacket_AskForID, {}}}), uServer);
    Pump(2);
    EXPECT_EQ(rServer.m_pActivity->m_aNew, (std::vector<int32_t>{1, 2}));
}

TEST_F(lnNetworkTest, AFloodOfForeignDatagramsNeitherClosesTheSocketNorHoldsAPass)
{
    sNode& rServer = Open();
    sNode& rClient = Open();
    ASSERT_TRUE(Connect(rClient, rServer));
    cRawSocket tFlood;
    // Room for the whole flood in the server's receive queue.
    int iQueue = 212992;
    setsockopt(SOCKET(rServer.Socket()->GetHandle()), SOL_SOCKET, SO_RCVBUF,
               reinterpret_cast<const char*>(&iQueue), sizeof(iQueue));
    std::vector<uint8_t> aLong(1500, 0x33), aJunk(8, 0x44);
    for (int i = 0; i < 300; ++i)
        tFlood.SendTo(i % 30 ? aJunk : aLong, rServer.Socket()->GetLocalPort());
    WaitForTraffic(Handles(), 100000);
    rServer.m_tNetwork.Update();
    // One pass reads at most 256 datagrams and leaves the socket readable for the next.
    EXPECT_TRUE(rServer.Socket()->GetMode() & k_SOCKET_READABLE);
    Pump(5);
    EXPECT_EQ(rServer.m_tNetwork.GetNbSockets(), 1u);
    uint8_t aHello[5] = {'h', 'e', 'l', 'l', 'o'};
    rClient.m_tNetwork.SendMessage(aHello, 5, k_SEND_TO_ALL, k_SEND_KIND_RELIABLE);
    ASSERT_TRUE(PumpUntil([&] { return !rServer.m_pActivity->m_aReceived.empty(); }));
    EXPECT_EQ(rServer.m_pActivity->m_aReceived[0].m_aPayload.size(), 5u);
}

TEST_F(lnNetworkTest, OpenOnAPortInUseFailsWithItsReportAndLeavesTheActivityToTheCaller)
{
    sNode& rServer = Open();
    lnNetwork tSecond;
    cTestActivity* pActivity = LC_NEW(cTestActivity)();
    EXPECT_FALSE(tSecond.Open(pActivity, rServer.Socket()->GetLocalPort()));
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ERROR, "BIND ERROR"));
    EXPECT_EQ(tSecond.GetActivity(), nullptr);
    EXPECT_EQ(tSecond.GetNbSockets(), 0u);
    // The same activity can open another network object.
    EXPECT_TRUE(tSecond.Open(pActivity, 0));
    EXPECT_EQ(pActivity->GetSocket(), tSecond.GetOpenSocket());
    EXPECT_TRUE(tSecond.Close());
    EXPECT_EQ(tSecond.GetActivity(), nullptr);
}

TEST_F(lnNetworkTest, AMessageOfTheWrongSizeDoesNotStallTheReliableStream)
{
    sNode& rServer = Open();
    cRawSocket tPeer;
    const uint16_t uPort = rServer.Socket()->GetLocalPort();
    tPeer.SendTo(Datagram(k_FLAGS_UNRELIABLE, {{ePacket_AskForID, {}}}), uPort);
    WaitForTraffic(Handles(), 20000);
    rServer.m_tNetwork.Update();
    ASSERT_EQ(rServer.Socket()->GetNbEndPoints(), 1u);
    std::vector<sReceived>& rGot = rServer.m_pActivity->m_aReceived;
    // Sequence 1 carries a user message, an acknowledgement whose count says 200 entries in
    // 9 bytes, and another user message; it is resent as a sender would until acknowledged.
    std::vector<uint8_t> aBad = Datagram(k_FLAGS_RELIABLE,
                                         {{ePacket_UserMessage, U32Bytes(11)},
                                          {ePacket_AcknowledgeReliables, {1, 5, 0, 0, 0, 6, 0, 0, 0}},
                                          {ePacket_UserMessage, U32Bytes(12)}},
                                         1);
    aBad[6 + 6 + 2] = 200;
    for (int i = 0; i < 3; ++i)
    {
        tPeer.SendTo(aBad, uPort);
        WaitForTraffic(Handles(), 20000);
        rServer.m_tNetwork.Update();
    }
    tPeer.SendTo(Datagram(k_FLAGS_RELIABLE, {{ePacket_UserMessage, U32Bytes(13)}}, 2), uPort);
    WaitForTraffic(Handles(), 20000);
    rServer.m_tNetwork.Update();
    ASSERT_EQ(rGot.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(lnReadU32(rGot[i].m_aPayload.data()), 11 + i);
    // Both sequences are acknowledged: the sender stops resending them.
    std::vector<uint8_t> aData;
    sockaddr_in sFrom;
    std::vector<uint32_t> aAcked;
    while (tPeer.Receive(aData, &sFrom))
    {
        lnPacketContainer* p = lnPacketContainer::CreateEmpty();
        std::memcpy(p->GetBytes(), aData.data(), aData.size());
        ASSERT_TRUE(p->Check(uint32_t(aData.size())));
        std::vector<lnPacket*> aMessages;
        p->Split(aMessages);
        for (lnPacket*& rp : aMessages)
        {
            if (rp->GetPacketID() == ePacket_AcknowledgeReliables)
                for (uint32_t i = 0; i < rp->GetPayload()[0]; ++i)
                    aAcked.push_back(lnReadU32(rp->GetPayload() + 1 + 8 * i));
            lnPacket::Destroy(rp);
        }
        lnPacketContainer::Destroy(p);
    }
    EXPECT_NE(std::find(aAcked.begin(), aAcked.end(), 1u), aAcked.end());
    EXPECT_NE(std::find(aAcked.begin(), aAcked.end(), 2u), aAcked.end());
}
