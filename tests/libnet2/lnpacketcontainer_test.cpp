/*
 * Checks the byte format of packet containers from both sides: containers filled through
 * AddMessage and AddAcks, and raw datagrams copied into one by FromBytes. Check judges a datagram
 * as a whole against the number of bytes received; Split then cuts it into lnPacket objects, which
 * the test has to destroy itself. The containers belong to the fixture, which frees them after
 * each test. A message header has 16 bits, low byte first: the size including the header in bits 0
 * to 10, the id in bits 11 to 14 and the reliable mark in bit 15.
 */
#include <gtest/gtest.h>

#include "coreservices.h"
#include "lcglobals.h"
#include "lnnetwork.h"
#include "lnpacketcontainer.h"

#include <cstring>
#include <vector>

namespace
{
// Core services plus a network object, which registers the "Network packet" allocator.
class lnPacketContainerTest : public ::testing::Test
{
protected:
    lnPacketContainer* Fresh(uint32_t uFlags)
    {
        lnPacketContainer* p = lnPacketContainer::Create(uFlags);
        m_apContainers.push_back(p);
        return p;
    }
    // Clears the whole block first, so that the bytes behind a short or lying datagram are zeros
    // and not leftovers. aBytes must fit into k_NET_BLOCK_SIZE.
    lnPacketContainer* FromBytes(const std::vector<uint8_t>& aBytes)
    {
        lnPacketContainer* p = Fresh(0);
        std::memset(p->GetBytes(), 0, k_NET_BLOCK_SIZE);
        std::memcpy(p->GetBytes(), aBytes.data(), aBytes.size());
        return p;
    }
    static std::vector<uint8_t> Bytes(const lnPacketContainer& r)
    {
        return std::vector<uint8_t>(r.GetBytes(), r.GetBytes() + r.GetTotalSize());
    }
    void TearDown() override
    {
        for (lnPacketContainer*& p : m_apContainers)
            lnPacketContainer::Destroy(p);
    }

    // The order of the members matters: the services are built before the network object and torn
    // down after it. The containers go earlier still, in TearDown.
    cTestCoreServices m_tServices;
    lnNetwork m_tNetwork;
    std::vector<lnPacketContainer*> m_apContainers;
};

using lnPacketContainer_ = lnPacketContainerTest;
}

TEST_F(lnPacketContainerTest, FreshContainersAndFirstMessagesHaveTheirExactBytes)
{
    // A length word of 4, then the control word 0x00765002, both low byte first. The total is the
    // length plus the 2 at the low end of the control word, 6 bytes. A reliable container differs
    // only in the top bits, 0x40 in the last byte.
    EXPECT_EQ(Bytes(*Fresh(k_FLAGS_UNRELIABLE)), (std::vector<uint8_t>{0x04, 0x00, 0x02, 0x50, 0x76, 0x00}));
    EXPECT_EQ(Bytes(*Fresh(k_FLAGS_RELIABLE)), (std::vector<uint8_t>{0x04, 0x00, 0x02, 0x50, 0x76, 0x40}));
    lnPacketContainer* pAsk = Fresh(k_FLAGS_UNRELIABLE);
    ASSERT_TRUE(pAsk->AddMessage(nullptr, 0, ePacket_AskForID));
    // An empty message adds just its header: the length goes from 4 to 6, the count, which starts
    // at bit 23, becomes 1 and turns 0x76 into 0xF6, and the header 0x2002 reads as size 2, id 4.
    EXPECT_EQ(Bytes(*pAsk), (std::vector<uint8_t>{0x06, 0x00, 0x02, 0x50, 0xF6, 0x00, 0x02, 0x20}));
    EXPECT_TRUE(pAsk->Check(8));
}

TEST_F(lnPacketContainerTest, VoiceMessageClosesTheContainerButAcksStillFit)
{
    lnPacketContainer* p = Fresh(k_FLAGS_UNRELIABLE);
    uint8_t aVoice[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_TRUE(p->AddMessage(aVoice, sizeof(aVoice), ePacket_VoiceMessage));
    // The length word reads as it would for an empty message, 4 + 2. The 10 voice bytes show only
    // in the total, 6 + 2 + 10 = 18.
    EXPECT_EQ(lnReadU16(p->GetBytes()), 6);
    EXPECT_EQ(p->GetTotalSize(), 18u);
    EXPECT_TRUE(p->IsClosed());
    EXPECT_FALSE(p->AddMessage(nullptr, 0, ePacket_UserMessage));
    sAckEntry sAck = {7, 1234};
    EXPECT_EQ(p->AddAcks(&sAck, 1), 1u);
    // One entry costs 2 bytes of header, 1 of count and 8 of data: 18 + 11 = 29.
    EXPECT_EQ(p->GetTotalSize(), 29u);
    EXPECT_TRUE(p->Check(29));
}

TEST_F(lnPacketContainerTest, LimitsOfLengthAndCount)
{
    std::vector<uint8_t> aPayload(1300, 0xAB);
    // Unreliable: length + n + 2 reaching 1264 is refused, 1263 accepted.
    lnPacketContainer* pUnreliable = Fresh(k_FLAGS_UNRELIABLE);
    // 6 + 1256 + 2 = 1264. A refusal leaves the container as it was, since the next call on it
    // ends at exactly 1263.
    EXPECT_FALSE(pUnreliable->AddMessage(aPayload.data(), 1256, ePacket_UserMessage));
    EXPECT_TRUE(pUnreliable->AddMessage(aPayload.data(), 1255, ePacket_UserMessage));
    EXPECT_EQ(pUnreliable->GetTotalSize(), 1263u);
    EXPECT_TRUE(pUnreliable->Check(1263));
    // Reliable: refused at 1250, but the 14-byte trailer always fits.
    lnPacketContainer* pReliable = Fresh(k_FLAGS_RELIABLE);
    // 6 + 1242 + 2 = 1250. The accepted 1241 bytes make 1249, and the 14 of the trailer bring that
    // to 1263, the same ceiling as for unreliable containers.
    EXPECT_FALSE(pReliable->AddMessage(aPayload.data(), 1242, ePacket_UserMessage));
    EXPECT_TRUE(pReliable->AddMessage(aPayload.data(), 1241, ePacket_UserMessage));
    uint8_t aTrailer[12];
    lnWriteU32(aTrailer, k_RELIABLE_MARKER);
    lnWriteU32(aTrailer + 4, 1);
    lnWriteU32(aTrailer + 8, 0);
    EXPECT_TRUE(pReliable->AddMessage(aTrailer, 12, ePacket_ReliableData));
    EXPECT_EQ(pReliable->GetTotalSize(), 1263u);
    EXPECT_TRUE(pReliable->Check(1263));
    EXPECT_TRUE(pReliable->HasValidTrailer());
    EXPECT_EQ(pReliable->GetReliableSequence(), 1u);
    // 127 messages, then no more.
    lnPacketContainer* pMany = Fresh(k_FLAGS_UNRELIABLE);
    // Empty messages keep the total at 6 + 127 * 2 = 260 bytes, so it is the count and not the
    // length that refuses the next one.
    for (int i = 0; i < 127; ++i)
        ASSERT_TRUE(pMany->AddMessage(nullptr, 0, ePacket_UserMessage));
    EXPECT_FALSE(pMany->AddMessage(nullptr, 0, ePacket_UserMessage));
    EXPECT_EQ(pMany->GetNbPackets(), 127u);
    EXPECT_TRUE(pMany->Check(pMany->GetTotalSize()));
}

TEST_F(lnPacketContainerTest, AcknowledgementsNeverMakeADatagramThePeerRejects)
{
    std::vector<sAckEntry> aAcks(400);
    for (uint32_t i = 0; i < aAcks.size(); ++i)
        aAcks[i] = {i + 1, 1000 + i};
    // Every starting length: the result stays at 1263 bytes or less and passes the checks.
    for (uint32_t uPayload = 0; uPayload < 1255; uPayload += 1)
    {
        lnPacketContainer* p = Fresh(k_FLAGS_UNRELIABLE);
        std::vector<uint8_t> aPayload(uPayload, 1);
        ASSERT_TRUE(p->AddMessage(aPayload.data(), uPayload, ePacket_UserMessage));
        // 400 entries are more than can ever fit, so AddAcks has to take a part and return how
        // many. From a payload of 1245 on, the total is at least 1253 and even one entry, 11
        // bytes, would pass 1263.
        uint32_t uTaken = p->AddAcks(aAcks.data(), uint32_t(aAcks.size()));
        EXPECT_LE(uTaken, 127u);
        ASSERT_LE(p->GetTotalSize(), 1263u) << uPayload;
        ASSERT_TRUE(p->Check(p->GetTotalSize())) << uPayload;
        // Freed here to keep more than a thousand containers from piling up. The entry has to be
        // popped as well, or TearDown would destroy the container a second time.
        lnPacketContainer::Destroy(m_apContainers.back());
        m_apContainers.pop_back();
    }
    lnPacketContainer* pEmpty = Fresh(k_FLAGS_UNRELIABLE);
    EXPECT_EQ(pEmpty->AddAcks(aAcks.data(), 400), 127u);
    EXPECT_EQ(pEmpty->GetTotalSize(), 6u + 3 + 8 * 127);
}

TEST_F(lnPacketContainerTest, EachMessageKindRoundTripsThroughSplit)
{
    struct sCase { uint32_t m_uId; std::vector<uint8_t> m_aPayload; };
    // Split drops a message whose size does not suit its id, so payloads with a fixed layout match
    // it: 8 bytes for CheckRTT, 1 + 12 for one answer, 1 + 8 for one acknowledgement.
    const sCase k_aCases[] = {
        {ePacket_GetIP, std::vector<uint8_t>(8, 0x11)},
        {ePacket_AskingForConnection, {1, 2, 3}},
        {ePacket_ConnectionAvailable, {127, 0, 0, 1, 0x4C, 0x0D}},
        {ePacket_AskForID, {}},
        {ePacket_EndOfConnection, {}},
        {ePacket_CheckRTT, {1, 0, 0, 0, 2, 0, 0, 0}},
        {ePacket_CheckRTT_Answer, {1, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0}},
        {ePacket_AcknowledgeReliables, {1, 9, 0, 0, 0, 8, 0, 0, 0}},
        {ePacket_UserMessage, {42, 43, 44}},
        {ePacket_VoiceMessage, {9, 9}},
    };
    for (const sCase& rCase : k_aCases)
    {
        SCOPED_TRACE(lnPacketName(rCase.m_uId));
        lnPacketContainer* p = Fresh(k_FLAGS_UNRELIABLE);
        ASSERT_TRUE(p->AddMessage(rCase.m_aPayload.data(), uint32_t(rCase.m_aPayload.size()), rCase.m_uId));
        ASSERT_TRUE(p->Check(p->GetTotalSize()));
        std::vector<lnPacket*> aMessages;
        ASSERT_EQ(p->Split(aMessages), 1u);
        EXPECT_EQ(aMessages[0]->GetPacketID(), rCase.m_uId);
        EXPECT_FALSE(aMessages[0]->IsReliable());
        EXPECT_EQ(std::vector<uint8_t>(aMessages[0]->GetPayload(),
                                       aMessages[0]->GetPayload() + aMessages[0]->GetPayloadSize()),
                  rCase.m_aPayload);
        lnPacket::Destroy(aMessages[0]);
    }
    // GivesID travels reliably, followed by its trailer.
    lnPacketContainer* p = Fresh(k_FLAGS_RELIABLE);
    uint8_t aId[4] = {2, 0, 0, 0};
    ASSERT_TRUE(p->AddMessage(aId, 4, ePacket_GivesID));
    uint8_t aTrailer[12] = {0xEF, 0xBE, 0xAD, 0xBA, 1, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(p->AddMessage(aTrailer, 12, ePacket_ReliableData));
    // 6 + (2 + 4) + (2 + 12) = 26 bytes.
    EXPECT_TRUE(p->Check(26));
    std::vector<lnPacket*> aMessages;
    // By default the trailer comes out as a packet of its own. Split does not use up the
    // container, so the same one can be cut again below.
    ASSERT_EQ(p->Split(aMessages), 2u);
    EXPECT_TRUE(aMessages[0]->IsReliable());
    EXPECT_EQ(aMessages[0]->GetPacketID(), uint32_t(ePacket_GivesID));
    EXPECT_TRUE(aMessages[1]->IsValidReliable());
    for (lnPacket*& rp : aMessages)
        lnPacket::Destroy(rp);
    // Handed over without its trailer; an unreliable container loses nothing that way.
    aMessages.clear();
    ASSERT_EQ(p->Split(aMessages, false), 1u);
    EXPECT_EQ(aMessages[0]->GetPacketID(), uint32_t(ePacket_GivesID));
    EXPECT_EQ(lnReadU32(aMessages[0]->GetPayload()), 2u);
    lnPacket::Destroy(aMessages[0]);
    aMessages.clear();
    lnPacketContainer* pUnreliable = Fresh(k_FLAGS_UNRELIABLE);
    ASSERT_TRUE(pUnreliable->AddMessage(aId, 4, ePacket_UserMessage));
    // The payload has the bytes of a trailer but the id of a user message, and it must still come
    // out: the id decides, not the content.
    ASSERT_TRUE(pUnreliable->AddMessage(aTrailer, 12, ePacket_UserMessage));
    ASSERT_EQ(pUnreliable->Split(aMessages, false), 2u);
    for (lnPacket*& rp : aMessages)
        lnPacket::Destroy(rp);
}

TEST_F(lnPacketContainerTest, MalformedDatagramsAreRejectedWhole)
{
    // Built from a good reliable datagram {GivesID 1, trailer seq 1} and a good unreliable one.
    const std::vector<uint8_t> k_aReliable = {0x18, 0x00, 0x02, 0x50, 0x76, 0x41,   // A 24, S 2, 2 msgs
                                              0x06, 0xC0, 0x01, 0x00, 0x00, 0x00,   // GivesID 1
                                              0x0E, 0xC8, 0xEF, 0xBE, 0xAD, 0xBA,   // trailer
                                              0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const std::vector<uint8_t> k_aAsk = {0x06, 0x00, 0x02, 0x50, 0xF6, 0x00, 0x02, 0x20};
    // The bytes are taken by value, so each case changes its own copy and the good datagram stays
    // good for the next.
    auto with = [](std::vector<uint8_t> a, size_t uAt, uint8_t uValue) {
        a[uAt] = uValue;
        return a;
    };
    // The length is written last because it depends on the final size; the control word already
    // accounts for 2 bytes, hence size - 2. uCount must stay below 128, or the shift by 23 would
    // reach the flag bits.
    auto message = [](uint16_t uHeader, std::vector<uint8_t> aPayload, uint32_t uCount = 1) {
        std::vector<uint8_t> a = {0, 0, 0x02, 0x50, 0x76, 0x00};
        a.push_back(uint8_t(uHeader));
        a.push_back(uint8_t(uHeader >> 8));
        a.insert(a.end(), aPayload.begin(), aPayload.end());
        lnWriteU16(a.data(), uint16_t(a.size() - 2));
        uint32_t uControl = lnReadU32(a.data() + 2) | (uCount << 23);
        lnWriteU32(a.data() + 2, uControl);
        return a;
    };
    // m_uReceived 0: as many bytes as the datagram declares.
    struct sCase { const char* m_pName; std::vector<uint8_t> m_aBytes; uint32_t m_uReceived; };
    // Most cases change one byte of a good datagram. Size 4 runs past the end because only 2 bytes
    // are left, and sizes 1 and 0 are smaller than the header itself. With byte 5 set to 1 the
    // count reads 3 while one message is there. 0xA0 is 0x20 with the reliable mark added, 0x40 is
    // 0xC0 with it removed.
    const sCase k_aCases[] = {
        {"bad tag", with(k_aAsk, 3, 0x40), 8},
        {"A+S larger than received", k_aAsk, 7},
        {"A+S smaller than received", k_aAsk, 9},
        {"shorter than a container header", {0x04, 0x00}, 2},
        {"size past the end", with(k_aAsk, 6, 0x04), 8},
        {"size 1", with(k_aAsk, 6, 0x01), 8},
        {"size 0", with(k_aAsk, 6, 0x00), 8},
        {"message count lies", with(k_aAsk, 5, 0x01), 8},
        {"trailer in an unreliable datagram",
         message(0x480E, {0xEF, 0xBE, 0xAD, 0xBA, 1, 0, 0, 0, 0, 0, 0, 0}), 0},
        {"reliable without its marker", with(k_aReliable, 14, 0x00), 26},
        {"a second message behind the trailer",
         [&] { auto a = k_aReliable; a.insert(a.end(), {0x02, 0x20}); a[0] = 26; a[5] |= 0x01; return a; }(), 0},
        {"flags 3", with(k_aReliable, 5, 0xC1), 26},
        {"a message marked reliable in an unreliable datagram", with(k_aAsk, 7, 0xA0), 8},
        {"a message marked unreliable in a reliable datagram", with(k_aReliable, 7, 0x40), 26},
    };
    // The unchanged datagrams have to pass first; otherwise a rejection below would not show that
    // the changed field caused it.
    ASSERT_TRUE(FromBytes(k_aReliable)->Check(26));
    // The same message builder makes datagrams that pass when nothing lies.
    ASSERT_TRUE(FromBytes(message(0x500B, {1, 1, 0, 0, 0, 1, 0, 0, 0}))->Check(17));
    ASSERT_TRUE(FromBytes(k_aAsk)->Check(8));
    for (const sCase& rCase : k_aCases)
    {
        SCOPED_TRACE(rCase.m_pName);
        uint32_t uReceived = rCase.m_uReceived ? rCase.m_uReceived : uint32_t(rCase.m_aBytes.size());
        EXPECT_FALSE(FromBytes(rCase.m_aBytes)->Check(uReceived));
    }
    // The walk itself stops at a size field of 0.
    lnPacketContainer* pZero = FromBytes(with(k_aAsk, 6, 0x00));
    // Split runs here without a Check before it. A size of 0 would never move the position
    // forward, so the walk has to end by itself, and it leaves no packets to destroy.
    std::vector<lnPacket*> aMessages;
    EXPECT_EQ(pZero->Split(aMessages), 0u);
}

TEST_F(lnPacketContainerTest, AMessageOfTheWrongSizeIsDroppedAloneAndTheRestIsRead)
{
    // A good user message, the message under test, a good user message; reliable, so the
    // datagram also carries its trailer, as a stalled stream would.
    struct sCase { const char* m_pName; uint16_t m_uHeader; std::vector<uint8_t> m_aPayload; };
    // The headers hold the true size, so only the content or the id is wrong: 0x3009 is id 6 with
    // 2 + 7 bytes, one short of 10. A count of 2 answers needs 27 bytes but has 15. The last case
    // has the right size for 128 entries, 3 + 1024, and fails only because 128 is above the limit.
    const sCase k_aCases[] = {
        {"id 0", 0x0002, {}},
        {"id 13", 0x6802, {}},
        {"AskForID with a payload", 0x2003, {1}},
        {"CheckRTT too short", 0x3009, {1, 2, 3, 4, 5, 6, 7}},
        {"CheckRTT too long", 0x300B, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"GivesID too long", 0x4007, {1, 2, 3, 4, 5}},
        {"answer count lies", 0x380F, {2, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}},
        {"answer count 0", 0x3803, {0}},
        {"answer count 255 in 15 bytes", 0x380F, {255, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}},
        {"ack count lies", 0x500B, {9, 1, 0, 0, 0, 1, 0, 0, 0}},
        {"ack count 0", 0x5003, {0}},
        {"ack count 128", 0x5003 + 8 * 128, std::vector<uint8_t>(1 + 8 * 128, 0x80)},
    };
    auto datagram = [](uint16_t uHeader, const std::vector<uint8_t>& aPayload) {
        std::vector<uint8_t> a = {0, 0, 0x02, 0x50, 0x76, 0x40};   // reliable, 4 messages
        auto add = [&](uint16_t uH, const std::vector<uint8_t>& aP) {
            a.push_back(uint8_t(uH));
            a.push_back(uint8_t(uH >> 8));
            a.insert(a.end(), aP.begin(), aP.end());
        };
        add(0xD805, {0xA1, 0xA2, 0xA3});   // reliable user message
        // The table gives headers without the reliable mark; it is added here because Check
        // rejects a datagram whose messages disagree with its flags.
        add(uint16_t(uHeader | 0x8000), aPayload);
        add(0xD804, {0xB1, 0xB2});
        add(0xC80E, {0xEF, 0xBE, 0xAD, 0xBA, 7, 0, 0, 0, 0, 0, 0, 0});
        lnWriteU16(a.data(), uint16_t(a.size() - 2));
        // Four messages: the two good ones, the one under test and the trailer. The count bits are
        // 0 in the starting bytes, so or-ing is enough.
        lnWriteU32(a.data() + 2, lnReadU32(a.data() + 2) | (4u << 23));
        return a;
    };
    for (const sCase& rCase : k_aCases)
    {
        SCOPED_TRACE(rCase.m_pName);
        std::vector<uint8_t> aBytes = datagram(rCase.m_uHeader, rCase.m_aPayload);
        lnPacketContainer* p = FromBytes(aBytes);
        // A bad message does not fail the datagram: Check passes and the sequence number stays
        // readable. Only Split leaves the message out.
        ASSERT_TRUE(p->Check(uint32_t(aBytes.size())));
        EXPECT_EQ(p->GetReliableSequence(), 7u);
        std::vector<lnPacket*> aMessages;
        // The trailer is not asked for and the middle message is dropped, which leaves two; the
        // first bytes 0xA1 and 0xB1 show that they are the outer ones, in order.
        ASSERT_EQ(p->Split(aMessages, false), 2u);
        EXPECT_EQ(aMessages[0]->GetPacketID(), uint32_t(ePacket_UserMessage));
        EXPECT_EQ(aMessages[0]->GetPayload()[0], 0xA1);
        EXPECT_EQ(aMessages[1]->GetPacketID(), uint32_t(ePacket_UserMessage));
        EXPECT_EQ(aMessages[1]->GetPayload()[0], 0xB1);
        for (lnPacket*& rp : aMessages)
            lnPacket::Destroy(rp);
    }
    // The exact sizes pass: 3 + 12 n for answers, 3 + 8 n with n up to 127 for acks, 10 for CheckRTT.
    const sCase k_aExact[] = {
        {"two answers", 0x381B, std::vector<uint8_t>(25, 2)},
        {"127 acks", uint16_t(0x5003 + 8 * 127), [] { std::vector<uint8_t> a(1 + 8 * 127, 0); a[0] = 127; return a; }()},
        {"CheckRTT", 0x300A, std::vector<uint8_t>(8, 1)},
        {"GivesID", 0x4006, {1, 0, 0, 0}},
    };
    // Taken by value, because the payload may be written to below and the table is const.
    for (sCase rCase : k_aExact)
    {
        SCOPED_TRACE(rCase.m_pName);
        if (rCase.m_uHeader >> 11 == ePacket_CheckRTT_Answer)
            rCase.m_aPayload[0] = 2;
        std::vector<uint8_t> aBytes = datagram(rCase.m_uHeader, rCase.m_aPayload);
        lnPacketContainer* p = FromBytes(aBytes);
        ASSERT_TRUE(p->Check(uint32_t(aBytes.size())));
        std::vector<lnPacket*> aMessages;
        // Now the middle message survives, so three come out, again without the trailer.
        ASSERT_EQ(p->Split(aMessages, false), 3u);
        // The shift binds tighter than the mask, so this takes the four id bits: 0x381B >> 11 is
        // 7.
        EXPECT_EQ(aMessages[1]->GetPacketID(), uint32_t(rCase.m_uHeader >> 11 & 0xF));
        for (lnPacket*& rp : aMessages)
            lnPacket::Destroy(rp);
    }
}
