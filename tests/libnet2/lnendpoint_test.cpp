#include <gtest/gtest.h>

#include "../fuzz/lnfuzzharness.h"
#include "coreservices.h"
#include "lcglobals.h"
#include "lnrttinfo.h"
#include "nettestsupport.h"

#include <random>

namespace
{
// One endpoint whose peer is a raw socket of the test: what the sender emits can be read
// back, and datagrams "from the peer" go through the socket's receive path.
class lnEndPointTest : public ::testing::Test
{
protected:
    lnEndPointTest() : m_tHarness(m_tPeer.GetPort()) {}
    void TearDown() override
    {
        EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tServices.DescribeReports();
    }

    // Messages of every datagram the peer received since the last call: {id, payload}.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> Drain(std::vector<bool>* pReliable = nullptr)
    {
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> aMessages;
        std::vector<uint8_t> aData;
        sockaddr_in sFrom;
        WaitForTraffic({m_tPeer.GetHandle()}, 2000);
        while (m_tPeer.Receive(aData, &sFrom))
        {
            lnPacketContainer* p = lnPacketContainer::CreateEmpty();
            std::memcpy(p->GetBytes(), aData.data(), aData.size());
            EXPECT_TRUE(p->Check(uint32_t(aData.size())));
            if (pReliable)
                pReliable->push_back(p->IsReliable());
            std::vector<lnPacket*> aSplit;
            p->Split(aSplit);
            for (lnPacket*& rp : aSplit)
            {
                aMessages.push_back({rp->GetPacketID(), std::vector<uint8_t>(rp->GetPayload(), rp->GetPayload() + rp->GetPayloadSize())});
                lnPacket::Destroy(rp);
            }
            lnPacketContainer::Destroy(p);
            WaitForTraffic({m_tPeer.GetHandle()}, 200);
        }
        return aMessages;
    }
    static size_t Count(const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& a, uint32_t uId)
    {
        return size_t(std::count_if(a.begin(), a.end(), [&](const auto& r) { return r.first == uId; }));
    }
    void Feed(const std::vector<uint8_t>& aDatagram)
    {
        m_tHarness.Receive(aDatagram.data(), uint32_t(aDatagram.size()));
    }
    lnEndPointSender& Sender() { return m_tHarness.GetEndPoint().GetSender(); }
    void At(int64_t iNow) { m_tHarness.SetTime(iNow); }

    cTestCoreServices m_tServices;
    lnNetwork m_tNetwork;
    cRawSocket m_tPeer;
    cNetFuzzHarness m_tHarness;
};
}

TEST(lnRTTInfo, EstimateFollowsTheSamplesWithinItsBounds)
{
    lnRTTInfo sInfo;
    EXPECT_EQ(sInfo.m_iRTO, 232);
    sInfo.AddSample(1100, 1000);
    EXPECT_EQ(sInfo.m_iRTO, 112);   // 1.125 x the first sample
    EXPECT_EQ(sInfo.m_iMin, 100);
    EXPECT_EQ(sInfo.m_iMax, 100);
    struct sCase { int64_t m_iSample; int64_t m_iMinRTO; int64_t m_iMaxRTO; };
    const sCase k_aCases[] = {{0, 10, 900}, {5000, 10, 900}, {1, 10, 900}};
    for (const sCase& rCase : k_aCases)
    {
        for (int i = 0; i < 60; ++i)
            sInfo.AddSample(10000 + rCase.m_iSample, 10000);
        EXPECT_GE(sInfo.m_iRTO, rCase.m_iMinRTO);
        EXPECT_LE(sInfo.m_iRTO, rCase.m_iMaxRTO);
    }
    EXPECT_EQ(sInfo.m_iMin, 1);      // the sample of 0 never counts as the smallest
    EXPECT_EQ(sInfo.m_iMax, 5000);
    lnRTTInfo sFast;
    for (int i = 0; i < 60; ++i)
        sFast.AddSample(10001, 10000);
    EXPECT_EQ(sFast.m_iRTO, 10);
    lnRTTInfo sSlow;
    for (int i = 0; i < 60; ++i)
        sSlow.AddSample(15000, 10000);
    EXPECT_EQ(sSlow.m_iRTO, 900);
}

TEST_F(lnEndPointTest, ProbesTheRoundTripAfter200QuietMillisecondsAndLearnsFromTheAnswer)
{
    At(100100);
    m_tHarness.Pass();
    EXPECT_EQ(Count(Drain(), ePacket_CheckRTT), 1u);
    At(100300);
    m_tHarness.Pass();
    EXPECT_EQ(Count(Drain(), ePacket_CheckRTT), 0u);   // not strictly later than 200 ms
    At(100301);
    m_tHarness.Pass();
    auto aSent = Drain();
    ASSERT_EQ(Count(aSent, ePacket_CheckRTT), 1u);
    // The peer answers the probe 40 ms later.
    const std::vector<uint8_t>& rProbe = aSent[0].second;
    std::vector<uint8_t> aAnswer = {1};
    aAnswer.insert(aAnswer.end(), rProbe.begin(), rProbe.end());
    aAnswer.insert(aAnswer.end(), {0, 0, 0, 0});
    At(100341);
    Feed(Datagram(k_FLAGS_UNRELIABLE, {{ePacket_CheckRTT_Answer, aAnswer}}));
    EXPECT_EQ(Sender().GetRTTInfo().m_iLast, 40);
    EXPECT_EQ(Sender().GetRTTInfo().m_iRTO, 45);
}

TEST_F(lnEndPointTest, MoreThanEightAnswersSendThoseAtPositionsKMinus9ToKMinus2)
{
    At(100100);
    m_tHarness.Pass();
    Drain();
    for (uint32_t uProbe = 0; uProbe < 12; ++uProbe)
    {
        std::vector<uint8_t> aProbe = U32Bytes(uProbe);
        aProbe.insert(aProbe.end(), {0, 0, 0, 0});
        Feed(Datagram(k_FLAGS_UNRELIABLE, {{ePacket_CheckRTT, aProbe}}));
    }
    At(100110);
    m_tHarness.Pass();
    auto aSent = Drain();
    ASSERT_EQ(Count(aSent, ePacket_CheckRTT_Answer), 1u);
    auto it = std::find_if(aSent.begin(), aSent.end(), [](const auto& r) { return r.first == ePacket_CheckRTT_Answer; });
    ASSERT_EQ(it->second[0], 8u);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(lnReadU32(it->second.data() + 1 + 12 * i), 3 + i);
}

TEST_F(lnEndPointTest, ResendsOnTheTimeOutCongestsAfterTenSendsAndFailsAfter301)
{
    int64_t iNow = 100100;
    At(iNow);
    uint8_t aData[3] = {1, 2, 3};
    Sender().Send(aData, 3, true, ePacket_UserMessage);
    m_tHarness.Pass();
    std::vector<bool> aReliable;
    auto aSent = Drain(&aReliable);
    ASSERT_EQ(Count(aSent, ePacket_ReliableData), 1u);
    EXPECT_EQ(lnReadU32(aSent.back().second.data() + 4), 1u);   // first sequence number
    // No resend until strictly later than the time-out of 232 ms.
    At(iNow + 232);
    m_tHarness.Pass();
    EXPECT_EQ(Count(Drain(), ePacket_ReliableData), 0u);
    At(iNow + 233);
    m_tHarness.Pass();
    EXPECT_EQ(Count(Drain(), ePacket_ReliableData), 1u);
    // Ten sends in all: the user's unreliable messages of a pass are dropped, control data
    // still leaves.
    iNow += 233;
    for (int i = 2; i < 10; ++i)
    {
        iNow += 233;
        At(iNow);
        m_tHarness.Pass();
    }
    Drain();
    EXPECT_FALSE(Sender().IsCongested());
    Sender().Send(aData, 3, false, ePacket_UserMessage);
    iNow += 1;
    At(iNow);
    m_tHarness.Pass();
    EXPECT_TRUE(Sender().IsCongested());
    EXPECT_EQ(Count(Drain(), ePacket_UserMessage), 0u);
    // Sent 301 times: the next pass gives the peer up.
    // The peer stays in touch (probes) but never acknowledges.
    const auto aKeepAlive = Datagram(k_FLAGS_UNRELIABLE, {{ePacket_CheckRTT, std::vector<uint8_t>(8, 0)}});
    for (int i = 10; i < 301; ++i)
    {
        iNow += 233;
        At(iNow);
        Feed(aKeepAlive);
        ASSERT_TRUE(m_tHarness.Pass()) << i;
    }
    iNow += 1;
    At(iNow);
    EXPECT_FALSE(m_tHarness.Pass());
}

TEST_F(lnEndPointTest, AnAcknowledgementRetiresItsContainerAndUnknownOnesAreIgnored)
{
    At(100100);
    uint8_t aData[2] = {7, 7};
    Sender().Send(aData, 2, true, ePacket_UserMessage);
    m_tHarness.Pass();
    Sender().Send(aData, 2, true, ePacket_UserMessage);
    At(100105);
    m_tHarness.Pass();
    ASSERT_EQ(Sender().GetNbResends(), 2u);
    auto ack = [](uint32_t uSequence) {
        // One entry: {sequence, time of receipt}.
        std::vector<uint8_t> a = {1};
        auto b = U32Bytes(uSequence);
        a.insert(a.end(), b.begin(), b.end());
        a.insert(a.end(), {0, 0, 0, 0});
        return Datagram(k_FLAGS_UNRELIABLE, {{ePacket_AcknowledgeReliables, a}});
    };
    At(100130);
    Feed(ack(7));
    EXPECT_EQ(Sender().GetNbResends(), 2u);
    Feed(ack(2));
    EXPECT_EQ(Sender().GetNbResends(), 1u);
    EXPECT_EQ(Sender().GetRTTInfo().m_iLast, 25);
    Feed(ack(2));
    Feed(ack(1));
    EXPECT_EQ(Sender().GetNbResends(), 0u);
    // The oldest retired first: the one left is still the newer, and its ack retires it.
    Sender().Send(aData, 2, true, ePacket_UserMessage);
    m_tHarness.Pass();
    Sender().Send(aData, 2, true, ePacket_UserMessage);
    m_tHarness.Pass();
    Feed(ack(3));
    EXPECT_EQ(Sender().GetNbResends(), 1u);
    Feed(ack(4));
    EXPECT_EQ(Sender().GetNbResends(), 0u);
}

// One acknowledgement message naming several containers out of order, one twice and one
// unknown: exactly those named retire, and the round-trip samples follow the resend list,
// oldest first, so the last sample is that of the newest retired container.
TEST_F(lnEndPointTest, OneAcknowledgementMessageRetiresEveryNamedContainerOldestFirst)
{
    uint8_t aData[2] = {7, 7};
    for (int64_t iSent : {100100, 100105, 100110, 100115})
    {
        At(iSent);
        Sender().Send(aData, 2, true, ePacket_UserMessage);
        m_tHarness.Pass();
    }
    ASSERT_EQ(Sender().GetNbResends(), 4u);
    auto acks = [](std::initializer_list<uint32_t> aSequences) {
        std::vector<uint8_t> a = {uint8_t(aSequences.size())};
        for (uint32_t uSequence : aSequences)
        {
            auto b = U32Bytes(uSequence);
            a.insert(a.end(), b.begin(), b.end());
            a.insert(a.end(), {0, 0, 0, 0});
        }
        return Datagram(k_FLAGS_UNRELIABLE, {{ePacket_AcknowledgeReliables, a}});
    };
    At(100130);
    Feed(acks({3, 1, 3, 9}));
    EXPECT_EQ(Sender().GetNbResends(), 2u);
    EXPECT_EQ(Sender().GetRTTInfo().m_iLast, 20);   // container 3, sent at 100110
    EXPECT_EQ(Sender().GetRTTInfo().m_iMax, 30);    // container 1 was sampled too
    At(100140);
    Feed(acks({4, 1, 2}));
    EXPECT_EQ(Sender().GetNbResends(), 0u);
    EXPECT_EQ(Sender().GetRTTInfo().m_iLast, 25);   // container 4, sent at 100115
    // Containers made after the retirements carry the next sequence numbers.
    At(100150);
    Sender().Send(aData, 2, true, ePacket_UserMessage);
    m_tHarness.Pass();
    Feed(acks({5}));
    EXPECT_EQ(Sender().GetNbResends(), 0u);
}

TEST_F(lnEndPointTest, ReplayedRandomAndMutatedDatagramsNeverCrashOrGrowMemory)
{
    std::vector<std::vector<uint8_t>> aSeeds = NetFuzzSeeds();
    std::mt19937 tRandom(1212);
    uint32_t uBaseline = lcMemoryManager::g_pMemory->GetLiveBlockCount();
    uint32_t uPeak = 0;
    std::vector<uint8_t> aData;
    for (int iRun = 0; iRun < 30000; ++iRun)
    {
        uint32_t uKind = tRandom() % 3;
        if (uKind == 0)
        {
            aData.resize(tRandom() % 1400);
            for (uint8_t& r : aData)
                r = uint8_t(tRandom());
        }
        else
        {
            aData = aSeeds[tRandom() % aSeeds.size()];
            for (uint32_t n = 1 + tRandom() % 3; n > 0; --n)
                aData[tRandom() % aData.size()] = uint8_t(tRandom());
            if (uKind == 2 && aData.size() > 12)
            {
                // A sequence number anywhere, near or far.
                lnWriteU32(aData.data() + aData.size() - 8, tRandom() % 2 ? tRandom() % 600 : uint32_t(tRandom()));
            }
        }
        m_tHarness.Feed(aData.data(), aData.size());
        uint32_t uLive = lcMemoryManager::g_pMemory->GetLiveBlockCount() - uBaseline;
        uPeak = std::max(uPeak, uLive);
        ASSERT_LE(uLive, 300u) << "run " << iRun;
    }
    EXPECT_GT(uPeak, 2u);   // something was stored on the way
    // Drain the peer's socket so that its queue does not hold the test up.
    Drain();
}
