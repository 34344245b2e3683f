#pragma once
// One transport message in its own 1264-byte "Network packet" block: a 2-byte header
// (size 0-10, packet id 11-14, reliable 15), then the payload. Little-endian on the wire.
#include <cstdint>

constexpr uint32_t k_NET_BLOCK_SIZE = 1264;   // every datagram and message block
constexpr uint32_t k_NET_DATAGRAM_LIMIT = 1264;   // a datagram is shorter than this
constexpr uint32_t k_NET_RELIABLE_LIMIT = 1250;   // a reliable container before its trailer
constexpr uint32_t k_PACKET_DIGITS_ID = 4;
constexpr uint32_t k_PACKET_HEADER_SIZE = 2;
constexpr uint32_t k_RELIABLE_MARKER = 0xBAADBEEF;
constexpr uint32_t k_RELIABLE_TRAILER_SIZE = 14;
constexpr uint32_t k_ACK_ENTRY_SIZE = 8;
constexpr uint32_t k_RTT_ANSWER_ENTRY_SIZE = 12;
constexpr uint32_t k_MAX_ACKS_PER_BLOCK = 127;
constexpr uint32_t k_MAX_RTT_ANSWERS_SENT = 8;

enum ePacket : uint32_t
{
    ePacket_Unknown = 0,
    ePacket_GetIP = 1,
    ePacket_AskingForConnection = 2,
    ePacket_ConnectionAvailable = 3,
    ePacket_AskForID = 4,
    ePacket_EndOfConnection = 5,
    ePacket_CheckRTT = 6,
    ePacket_CheckRTT_Answer = 7,
    ePacket_GivesID = 8,
    ePacket_ReliableData = 9,
    ePacket_AcknowledgeReliables = 10,
    ePacket_UserMessage = 11,
    ePacket_VoiceMessage = 12,
    ePacket_MAX = 13,
};

// {u32 sequence number, u32 time of receipt}, as carried by AcknowledgeReliables.
struct sAckEntry
{
    uint32_t m_uSequence;
    uint32_t m_uTime;
};
static_assert(sizeof(sAckEntry) == k_ACK_ENTRY_SIZE);

// {u32 probe number, u32 probe send time, u32 time of receipt}, as carried by CheckRTT_Answer.
struct sRTTAnswer
{
    uint32_t m_uProbe;
    uint32_t m_uSendTime;
    uint32_t m_uReceiveTime;
};
static_assert(sizeof(sRTTAnswer) == k_RTT_ANSWER_ENTRY_SIZE);

// Index of the "Network packet" allocator; 0 until the first network object registers it.
extern uint32_t g_uNetworkPacketAllocator;

// Little-endian fields at any alignment; inline, as every datagram check reads many of them.
inline uint16_t lnReadU16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

inline uint32_t lnReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void lnWriteU16(uint8_t* p, uint16_t uValue)
{
    p[0] = uint8_t(uValue);
    p[1] = uint8_t(uValue >> 8);
}

inline void lnWriteU32(uint8_t* p, uint32_t uValue)
{
    p[0] = uint8_t(uValue);
    p[1] = uint8_t(uValue >> 8);
    p[2] = uint8_t(uValue >> 16);
    p[3] = uint8_t(uValue >> 24);
}

// Builds a header word; a size of 2048 or more or an id above 15 is asserted and masked.
uint16_t lnPacketHeader(uint32_t uSize, uint32_t uId, bool bReliable);

// Name of a packet id for the logs; "unknown packet ID" for 13 and above.
const char* lnPacketName(uint32_t uId);

class lnPacket
{
public:
    // A block from the "Network packet" allocator; null when the memory manager has none.
    static lnPacket* Create();
    static void Destroy(lnPacket*& rpPacket);   // null-safe, clears the pointer

    uint32_t GetSize() const { return lnReadU16(m_aBytes) & 0x7FF; }
    uint32_t GetPacketID() const { return (lnReadU16(m_aBytes) >> 11) & 0xF; }
    bool IsReliable() const { return (lnReadU16(m_aBytes) & 0x8000) != 0; }
    const uint8_t* GetPayload() const { return m_aBytes + k_PACKET_HEADER_SIZE; }
    uint32_t GetPayloadSize() const { return GetSize() - k_PACKET_HEADER_SIZE; }
    uint8_t* GetBytes() { return m_aBytes; }
    const uint8_t* GetBytes() const { return m_aBytes; }

    // Writes a whole message: header and payload (pPayload may be null when uSize is 0).
    bool Set(uint32_t uId, bool bReliable, const void* pPayload, uint32_t uSize);
    // Writes a CheckRTT_Answer message with uCount (1..255) entries.
    void SetRTTAnswers(const sRTTAnswer* pAnswers, uint32_t uCount);
    // A ReliableData trailer carrying the marker (only meaningful for a 14-byte id-9 message).
    bool IsValidReliable() const;

private:
    uint8_t m_aBytes[k_NET_BLOCK_SIZE];
};
static_assert(sizeof(lnPacket) == k_NET_BLOCK_SIZE);
