/*
 * Builds and reads one datagram in a fixed block, keeping the header words and the messages in the
 * same byte array. A sender creates a container and fills it with AddMessage or AddAcks, which
 * raise the length and the message count in step, until a trailer or a voice message closes it. On
 * receipt, Check walks the messages against the number of bytes that arrived. NextMessage and
 * Split then walk them again and leave out those whose size does not suit their id. All these
 * walks rely on the length in the header, so Check comes first for a datagram from a peer.
 */
#include "lnpacketcontainer.h"

#include "lcglobals.h"
#include "lcmemorymanager.h"

#include <cstring>
#include <new>

namespace
{
// The exact size a message of this id must have, given its bytes; false for an id that
// never travels or a size that lies.
bool IsMessageSizeExact(uint32_t uId, uint32_t uSize, const uint8_t* pMessage)
{
    // Sizes include the 2-byte message header: GivesID carries a 4-byte id, so it must be exactly
    // 6.
    switch (uId)
    {
    case ePacket_GetIP: return uSize == 10;
    case ePacket_AskingForConnection: return true;
    case ePacket_ConnectionAvailable: return uSize == 8;
    case ePacket_AskForID:
    case ePacket_EndOfConnection: return uSize == 2;
    case ePacket_CheckRTT: return uSize == 10;
    case ePacket_CheckRTT_Answer:
        // The count byte sits at offset 2, so the size is tested for at least 3 before that byte
        // is read.
        return uSize >= 3 && pMessage[2] >= 1 && uSize == 3 + k_RTT_ANSWER_ENTRY_SIZE * pMessage[2];
    case ePacket_GivesID: return uSize == 6;
    case ePacket_ReliableData:
        return uSize == k_RELIABLE_TRAILER_SIZE && lnReadU32(pMessage + 2) == k_RELIABLE_MARKER;
    case ePacket_AcknowledgeReliables:
        return uSize >= 3 && pMessage[2] >= 1 && pMessage[2] <= k_MAX_ACKS_PER_BLOCK
               && uSize == 3 + k_ACK_ENTRY_SIZE * pMessage[2];
    case ePacket_UserMessage:
    case ePacket_VoiceMessage: return true;
    default: return false;
    }
}
}

lnPacketContainer* lnPacketContainer::CreateEmpty()
{
    lcMemoryManager* pMemory = lcMemoryManager::g_pMemory;
    LC_ASSERT(pMemory != nullptr);
    if (!pMemory)
        return nullptr;
    void* pBlock = pMemory->Alloc(k_NET_BLOCK_SIZE, __FILE__, __LINE__, g_uNetworkPacketAllocator,
                                  k_MEMKIND_RAW);
    // Without parentheses the placement new leaves the bytes unset, so a block from here needs
    // Init or a receive before its header means anything.
    return pBlock ? new (pBlock) lnPacketContainer : nullptr;
}

lnPacketContainer* lnPacketContainer::Create(uint32_t uFlags)
{
    lnPacketContainer* pContainer = CreateEmpty();
    if (pContainer)
        pContainer->Init(uFlags);
    return pContainer;
}

void lnPacketContainer::Destroy(lnPacketContainer*& rpContainer)
{
    if (!rpContainer)
        return;
    // The class holds only a byte array, so the block goes back without a destructor call.
    lcMemoryManager::g_pMemory->Free(rpContainer);
    rpContainer = nullptr;
}

void lnPacketContainer::Init(uint32_t uFlags)
{
    // 4 + 2 gives the 6 bytes of the header itself. The control word is written whole, which also
    // clears the closed bit and the count: for a reliable container it becomes 0x40765002.
    SetA(4);
    SetControl(2u | (k_CONTAINER_TAG << 12) | ((uFlags & 3u) << 30));
}

void lnPacketContainer::SetFlags(uint32_t uFlags)
{
    SetControl((GetControl() & 0x3FFFFFFFu) | ((uFlags & 3u) << 30));
}

bool lnPacketContainer::IsValid() const
{
    // A + S can far exceed the block, so this bound must hold before the length serves as an
    // offset.
    return ((GetControl() >> 12) & 0x7FF) == k_CONTAINER_TAG
           && GetTotalSize() < k_NET_DATAGRAM_LIMIT;
}

bool lnPacketContainer::AddMessage(const void* pPayload, uint32_t uSize, uint32_t uId)
{
    // The count has 7 bits. A 128th message would carry into bit 30 and turn an unreliable
    // container into a reliable one.
    if (IsClosed() || GetNbPackets() >= k_MAX_PACKETS_PER_CONTAINER)
        return false;
    uint32_t uLimit = k_NET_DATAGRAM_LIMIT;
    // The trailer is measured against the full datagram limit, the other messages of a reliable
    // container against the reliable limit.
    if (uId == ePacket_ReliableData)
        Close();
    else if (IsReliable())
        uLimit = k_NET_RELIABLE_LIMIT;
    uint32_t uLength = GetTotalSize();
    // The limit itself is excluded: in an empty container of 6 bytes a payload of 1255 makes 1263
    // and fits, while 1256 is refused.
    if (uLength + uSize + k_PACKET_HEADER_SIZE >= uLimit)
        return false;
    CountOneMore();
    uint32_t uMessageSize = uSize + k_PACKET_HEADER_SIZE;
    lnWriteU16(m_aBytes + uLength, lnPacketHeader(uMessageSize, uId, IsReliable()));
    if (uSize > 0)
        std::memcpy(m_aBytes + uLength + k_PACKET_HEADER_SIZE, pPayload, uSize);
    if (uId == ePacket_VoiceMessage)
    {
        // A voice message keeps its size in S and closes the container.
        SetA(GetA() + 2);
        // The 2 that S held since Init has just moved into A, so S can take the whole message. A
        // 50-byte voice message in an empty container turns 4 + 2 into 6 + 50, 56 in all.
        SetS(uMessageSize);
        Close();
    }
    else
    {
        SetA(GetA() + uMessageSize);
    }
    return true;
}

bool lnPacketContainer::AddMessage(const lnPacket& rPacket)
{
    return AddMessage(rPacket.GetPayload(), rPacket.GetPayloadSize(), rPacket.GetPacketID());
}

uint32_t lnPacketContainer::AddAcks(const sAckEntry* pEntries, uint32_t uCount)
{
    LC_ASSERT(IsReliable() == false);
    uint32_t uLength = GetTotalSize();
    // Past this test at least one entry fits, so the room computed below can neither wrap below
    // zero nor come out as 0.
    if (uCount == 0 || uLength + 3 + k_ACK_ENTRY_SIZE >= k_NET_DATAGRAM_LIMIT
        || GetNbPackets() >= k_MAX_PACKETS_PER_CONTAINER)
        return 0;
    // Keep the finished datagram at 1263 bytes or less, so that the peer accepts it.
    uint32_t uRoom = (k_NET_DATAGRAM_LIMIT - 1 - uLength - 3) / k_ACK_ENTRY_SIZE;
    // In an empty container 1264 - 1 - 6 - 3 leaves 1254 bytes for entries. Those that do not fit
    // stay with the caller, who learns the number placed from the result.
    uint32_t uNbAcks = uCount < uRoom ? uCount : uRoom;
    uNbAcks = uNbAcks < k_MAX_ACKS_PER_BLOCK ? uNbAcks : k_MAX_ACKS_PER_BLOCK;
    LC_ASSERT(uNbAcks > 0);
    uint32_t uSize = 3 + k_ACK_ENTRY_SIZE * uNbAcks;
    LC_ASSERT(uSize < 1024);
    CountOneMore();
    uint8_t* p = m_aBytes + uLength;
    lnWriteU16(p, lnPacketHeader(uSize, ePacket_AcknowledgeReliables, false));
    p[2] = uint8_t(uNbAcks);
    p += 3;
    for (uint32_t i = 0; i < uNbAcks; ++i, p += k_ACK_ENTRY_SIZE)
    {
        lnWriteU32(p, pEntries[i].m_uSequence);
        lnWriteU32(p + 4, pEntries[i].m_uTime);
    }
    SetA(GetA() + uSize);
    return uNbAcks;
}

bool lnPacketContainer::Check(uint32_t uReceived) const
{
    uint32_t uLength = GetTotalSize();
    if (uLength != uReceived || uLength < k_CONTAINER_HEADER_SIZE || !IsValid())
        return false;
    uint32_t uFlags = GetFlags();
    bool bReliable = uFlags == k_FLAGS_RELIABLE;
    // Flag value 3 has no meaning and is refused. A reliable datagram needs at least 6 + 14 = 20
    // bytes.
    if (uFlags == 3 || (bReliable && uLength < k_CONTAINER_HEADER_SIZE + k_RELIABLE_TRAILER_SIZE))
        return false;
    uint32_t uAt = k_CONTAINER_HEADER_SIZE;
    uint32_t uCount = 0;
    // A reliable datagram of 26 bytes with a GivesID is walked as 6 to 12, then the trailer from
    // 12 to 26, and must announce 2 messages.
    while (uAt < uLength)
    {
        if (uLength - uAt < k_PACKET_HEADER_SIZE)
            return false;
        uint16_t uHeader = lnReadU16(m_aBytes + uAt);
        uint32_t uSize = uHeader & 0x7FF;
        uint32_t uId = (uHeader >> 11) & 0xF;
        // A size of 0 would keep the walk on the same spot for ever, and one beyond the rest would
        // lead it out of the datagram.
        if (uSize < k_PACKET_HEADER_SIZE || uSize > uLength - uAt)
            return false;
        // Each message carries its container's reliable flag: the game tells by it how a
        // record came, so an unreliable datagram cannot pass one off as reliable.
        if (((uHeader & 0x8000) != 0) != bReliable)
            return false;
        bool bLast = uAt + uSize == uLength;
        // The trailer closes a reliable datagram and appears nowhere else. Any other message
        // whose size is not exact is dropped alone by Split: the rest of the datagram, and
        // the reliable stream behind it, still goes through.
        if ((uId == ePacket_ReliableData) != (bReliable && bLast))
            return false;
        if (uId == ePacket_ReliableData && !IsMessageSizeExact(uId, uSize, m_aBytes + uAt))
            return false;
        ++uCount;
        uAt += uSize;
    }
    return uCount == GetNbPackets() && (!bReliable || uCount >= 1);
}

const lnPacket* lnPacketContainer::NextMessage(uint32_t& ruAt, bool bWithTrailer) const
{
    uint32_t uLength = GetTotalSize();
    if (uLength >= k_NET_DATAGRAM_LIMIT)
        return nullptr;
    // The trailer is the last message, so a shorter end is enough to hide it.
    if (!bWithTrailer && IsReliable() && HasValidTrailer())
        uLength -= k_RELIABLE_TRAILER_SIZE;
    if (ruAt < k_CONTAINER_HEADER_SIZE)
        ruAt = k_CONTAINER_HEADER_SIZE;
    while (ruAt + k_PACKET_HEADER_SIZE <= uLength)
    {
        const uint8_t* pMessage = m_aBytes + ruAt;
        uint32_t uSize = lnReadU16(pMessage) & 0x7FF;
        if (uSize < k_PACKET_HEADER_SIZE || uSize > uLength - ruAt)
            break;
        // The position moves on before the size test, so a dropped message is passed over and a
        // returned one leaves ruAt at its successor.
        ruAt += uSize;
        uint32_t uId = (lnReadU16(pMessage) >> 11) & 0xF;
        if (!IsMessageSizeExact(uId, uSize, pMessage))
        {
            LC_TRACE("%s message of %d bytes dropped: not its size", lnPacketName(uId), int32_t(uSize));
            continue;
        }
        // A message has the layout of a message block: header, then payload.
        return reinterpret_cast<const lnPacket*>(pMessage);
    }
    // With the position at the end, a further call returns null again.
    ruAt = uLength;
    return nullptr;
}

uint32_t lnPacketContainer::Split(std::vector<lnPacket*>& raOutput, bool bWithTrailer) const
{
    // The trailer, when not wanted, is never copied: one block fewer per container handed over.
    uint32_t uAt = 0;
    uint32_t uCount = 0;
    while (const lnPacket* pMessage = NextMessage(uAt, bWithTrailer))
    {
        lnPacket* pPacket = lnPacket::Create();
        // When memory runs out the count falls short, and the blocks already appended still belong
        // to the caller.
        if (!pPacket)
            break;
        std::memcpy(pPacket->GetBytes(), pMessage->GetBytes(), pMessage->GetSize());
        raOutput.push_back(pPacket);
        ++uCount;
    }
    return uCount;
}

uint32_t lnPacketContainer::GetReliableSequence() const
{
    uint32_t uLength = GetTotalSize();
    // 0 stands for no sequence: it lies outside the receive window, which starts at 1 or above.
    if (uLength < k_CONTAINER_HEADER_SIZE + k_RELIABLE_TRAILER_SIZE || uLength >= k_NET_BLOCK_SIZE)
        return 0;
    return lnReadU32(m_aBytes + uLength - 8);
}

bool lnPacketContainer::HasValidTrailer() const
{
    uint32_t uLength = GetTotalSize();
    if (uLength < k_CONTAINER_HEADER_SIZE + k_RELIABLE_TRAILER_SIZE || uLength >= k_NET_BLOCK_SIZE)
        return false;
    const uint8_t* pTrailer = m_aBytes + uLength - k_RELIABLE_TRAILER_SIZE;
    uint16_t uHeader = lnReadU16(pTrailer);
    return (uHeader & 0x7FF) == k_RELIABLE_TRAILER_SIZE
           && ((uHeader >> 11) & 0xF) == ePacket_ReliableData
           && lnReadU32(pTrailer + 2) == k_RELIABLE_MARKER;
}
