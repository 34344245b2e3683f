/*
 * Builds and checks single transport messages inside fixed-size blocks. Create hands out a block
 * with an empty header, Set or SetRTTAnswers fills it, and Destroy returns it to the memory
 * manager, which must still exist then. The size in a header counts the header itself.
 */
#include "lnpacket.h"

#include "lcglobals.h"
#include "lcmemorymanager.h"

#include <cstring>
#include <new>

uint32_t g_uNetworkPacketAllocator = 0;

namespace
{
// Indexed by packet id, so the order must follow the enum. The 4-bit id field can also hold 13 to
// 15, which have no entry here.
const char* const k_aPacketNames[ePacket_MAX] = {
    "ePacket_Unknown",          "ePacket_GetIP",          "ePacket_AskingForConnection",
    "ePacket_ConnectionAvailable", "ePacket_AskForID",    "ePacket_EndOfConnection",
    "ePacket_CheckRTT",         "ePacket_CheckRTT_Answer", "ePacket_GivesID",
    "ePacket_ReliableData",     "ePacket_AcknowledgeReliables", "ePacket_UserMessage",
    "ePacket_VoiceMessage",
};
}

uint16_t lnPacketHeader(uint32_t uSize, uint32_t uId, bool bReliable)
{
    LC_ASSERT((uSize < 2048) && (uId < (1u << k_PACKET_DIGITS_ID)), "Size is %d and id is %d",
              int32_t(uSize), int32_t(uId));
    // A reliable user message with 10 payload bytes has size 12 and id 11: 0x000C | 0x5800 |
    // 0x8000 = 0xD80C.
    return uint16_t((uSize & 0x7FF) | ((uId & 0xF) << 11) | (bReliable ? 0x8000 : 0));
}

const char* lnPacketName(uint32_t uId)
{
    return uId < ePacket_MAX ? k_aPacketNames[uId] : "unknown packet ID";
}

lnPacket* lnPacket::Create()
{
    lcMemoryManager* pMemory = lcMemoryManager::g_pMemory;
    LC_ASSERT(pMemory != nullptr);
    if (!pMemory)
        return nullptr;
    void* pBlock = pMemory->Alloc(k_NET_BLOCK_SIZE, __FILE__, __LINE__, g_uNetworkPacketAllocator,
                                  k_MEMKIND_RAW);
    if (!pBlock)
        return nullptr;
    lnPacket* pPacket = new (pBlock) lnPacket;
    // Only the header is cleared; the other bytes stay undefined, and the payload size means
    // nothing until a message is written.
    lnWriteU16(pPacket->m_aBytes, 0);
    return pPacket;
}

void lnPacket::Destroy(lnPacket*& rpPacket)
{
    if (!rpPacket)
        return;
    lcMemoryManager::g_pMemory->Free(rpPacket);
    rpPacket = nullptr;
}

bool lnPacket::Set(uint32_t uId, bool bReliable, const void* pPayload, uint32_t uSize)
{
    // The largest payload is 1261 bytes, for a message of 1263. A refused message leaves the block
    // unchanged.
    if (uSize + k_PACKET_HEADER_SIZE >= k_NET_BLOCK_SIZE)
        return false;
    lnWriteU16(m_aBytes, lnPacketHeader(uSize + k_PACKET_HEADER_SIZE, uId, bReliable));
    if (uSize > 0)
        std::memcpy(m_aBytes + k_PACKET_HEADER_SIZE, pPayload, uSize);
    return true;
}

void lnPacket::SetRTTAnswers(const sRTTAnswer* pAnswers, uint32_t uCount)
{
    LC_ASSERT(uCount > 0 && uCount < 256);
    uCount = uCount > 255 ? 255 : uCount;
    uint32_t uSize = 3 + k_RTT_ANSWER_ENTRY_SIZE * uCount;
    // Three bytes precede the entries, so 105 fit: 3 + 12 * 105 = 1263, while 106 would need 1275.
    // Entries beyond that are left out.
    if (uSize >= k_NET_BLOCK_SIZE)
        uCount = (k_NET_BLOCK_SIZE - 4) / k_RTT_ANSWER_ENTRY_SIZE, uSize = 3 + 12 * uCount;
    lnWriteU16(m_aBytes, lnPacketHeader(uSize, ePacket_CheckRTT_Answer, false));
    m_aBytes[2] = uint8_t(uCount);
    uint8_t* p = m_aBytes + 3;
    for (uint32_t i = 0; i < uCount; ++i, p += k_RTT_ANSWER_ENTRY_SIZE)
    {
        lnWriteU32(p, pAnswers[i].m_uProbe);
        lnWriteU32(p + 4, pAnswers[i].m_uSendTime);
        lnWriteU32(p + 8, pAnswers[i].m_uReceiveTime);
    }
}

bool lnPacket::IsValidReliable() const
{
    // The marker sits right after the header; the exact size keeps another id-9 message from
    // passing as a trailer.
    return GetPacketID() == ePacket_ReliableData && GetSize() == k_RELIABLE_TRAILER_SIZE
           && lnReadU32(m_aBytes + 2) == k_RELIABLE_MARKER;
}
