#pragma once
// One UDP datagram in a 1264-byte "Network packet" block:
//   bytes 0-1  u16 A, first part of the length
//   bytes 2-5  u32 control: S (0-10), closed (11), tag 0x765 (12-22), message count (23-29),
//              flags (30-31: 0 unreliable, 1 reliable, 2 broadcast)
//   bytes 6..  the messages, back to back.
// The length is A + S. A reliable container ends with a 14-byte ReliableData trailer.
#include "lnpacket.h"

#include <cstdint>
#include <vector>

constexpr uint32_t k_FLAGS_UNRELIABLE = 0;
constexpr uint32_t k_FLAGS_RELIABLE = 1;
constexpr uint32_t k_FLAGS_BROADCAST = 2;
constexpr uint32_t k_CONTAINER_HEADER_SIZE = 6;
constexpr uint32_t k_CONTAINER_TAG = 0x765;
constexpr uint32_t k_MAX_PACKETS_PER_CONTAINER = 127;

class lnPacketContainer
{
public:
    // A fresh container (A = 4, S = 2, no message) with the given flags; null without memory.
    static lnPacketContainer* Create(uint32_t uFlags);
    // An uninitialised block for a receive.
    static lnPacketContainer* CreateEmpty();
    static void Destroy(lnPacketContainer*& rpContainer);   // null-safe, clears the pointer

    void Init(uint32_t uFlags);
    bool AddMessage(const void* pPayload, uint32_t uSize, uint32_t uId);
    bool AddMessage(const lnPacket& rPacket);   // a whole message block (header re-written)
    uint32_t AddAcks(const sAckEntry* pEntries, uint32_t uCount);   // entries placed
    // Copies every message into its own block, appended in datagram order. Only for a
    // container that passed Check(); returns the count. A message whose size is not exact for
    // its id (or whose id never travels) is dropped alone, with a trace. Without the trailer,
    // the ReliableData message that ends a reliable container is left out.
    uint32_t Split(std::vector<lnPacket*>& raOutput, bool bWithTrailer = true) const;
    // The same messages read in place, without a copy: the next one from ruAt (start at 0),
    // or null after the last. A message seen here is valid while the container lives.
    const lnPacket* NextMessage(uint32_t& ruAt, bool bWithTrailer) const;
    lnPacket* NextMessage(uint32_t& ruAt, bool bWithTrailer)
    {
        return const_cast<lnPacket*>(static_cast<const lnPacketContainer*>(this)->NextMessage(ruAt, bWithTrailer));
    }

    // Everything a datagram from a peer must satisfy before any of it is used: the length
    // equals the bytes received, the tag, each message's size within what is left, the
    // message count, and the exact trailer of a reliable datagram.
    bool Check(uint32_t uReceived) const;

    bool IsValid() const;
    bool IsReliable() const { return (GetControl() & 0x40000000u) != 0; }
    bool IsClosed() const { return (GetControl() & 0x800u) != 0; }
    uint32_t GetFlags() const { return GetControl() >> 30; }
    void SetFlags(uint32_t uFlags);
    uint32_t GetTotalSize() const { return lnReadU16(m_aBytes) + (GetControl() & 0x7FF); }
    uint32_t GetNbPackets() const { return (GetControl() >> 23) & 0x7F; }
    // Trailer fields of a reliable container (Check() passed, or built here).
    uint32_t GetReliableSequence() const;
    bool HasValidTrailer() const;

    uint8_t* GetBytes() { return m_aBytes; }
    const uint8_t* GetBytes() const { return m_aBytes; }

private:
    uint32_t GetControl() const { return lnReadU32(m_aBytes + 2); }
    void SetControl(uint32_t uControl) { lnWriteU32(m_aBytes + 2, uControl); }
    void SetA(uint32_t uA) { lnWriteU16(m_aBytes, uint16_t(uA)); }
    uint32_t GetA() const { return lnReadU16(m_aBytes); }
    void SetS(uint32_t uS) { SetControl((GetControl() & ~0x7FFu) | (uS & 0x7FF)); }
    void CountOneMore() { SetControl(GetControl() + (1u << 23)); }
    void Close() { SetControl(GetControl() | 0x800u); }

    uint8_t m_aBytes[k_NET_BLOCK_SIZE];
};
static_assert(sizeof(lnPacketContainer) == k_NET_BLOCK_SIZE);
