#pragma once
#include <cstddef>
#include <cstdint>

// Header of every order, 8 bytes, little-endian, followed by the byte-packed payload. Word 0:
// type (bits 0-6), latest-wins (bit 7), total size in bytes (bits 8-18), resident id (bits
// 19-31, 0 the world). Word 1: sender mark (bits 0-3, E_PLAYERS UNKNOWN/SERVER/CLIENT) and the
// simulation loop at which it applies (bits 4-31, 0 not stamped). Orders are allocated with
// their exact size through the memory manager; the stage that ends the journey frees them.
struct sOrder
{
    static constexpr uint32_t k_MAX_SIZE = 1200; // every size stays below
    static constexpr uint32_t k_MARK_BUILT = 10;
    static constexpr uint32_t k_MARK_SERVER = 11;
    static constexpr uint32_t k_MARK_CLIENT = 12;

    uint32_t GetType() const { return m_uWord0 & 0x7Fu; }
    bool IsLatestWins() const { return ((m_uWord0 >> 7) & 1u) != 0; }
    uint32_t GetSize() const { return (m_uWord0 >> 8) & 0x7FFu; }
    uint32_t GetResidentID() const { return m_uWord0 >> 19; }
    uint32_t GetMark() const { return m_uWord1 & 0xFu; }
    uint32_t GetLoop() const { return m_uWord1 >> 4; }
    bool IsStamped() const { return m_uWord1 >= 16; }

    // Type and size, keeping the latest-wins bit and the resident id; mark SERVER, loop kept.
    void SetTypeAndSize(uint32_t uType, uint32_t uSize);
    void SetResidentID(uint32_t uID); // 13 bits
    void SetLatestWins(bool bLatestWins);
    // Issued by the local server side: mark SERVER and, when not stamped yet, the loop.
    void StampServer(uint32_t uLoop);
    void StampClient(uint32_t uLoop); // an order the client applies to its own world alone

    uint32_t m_uWord0 = 0;
    uint32_t m_uWord1 = k_MARK_BUILT;
};
static_assert(sizeof(sOrder) == 8, "order header");
static_assert(offsetof(sOrder, m_uWord1) == 4);

// Allocates a zero-filled order of uSize bytes (header included) through the memory manager,
// with the header of a built order of that type and size. Null when uSize is below 8 or not
// below 1200, after an assertion.
sOrder* NewOrder(uint32_t uType, uint32_t uSize, uint32_t uResidentID = 0);
void FreeOrder(sOrder* pOrder); // null-safe

// Order 68: the game status (3 resume, 4 pause for the clock) and the workstation that asked.
struct sOrderGameStatus : sOrder
{
    static constexpr uint32_t k_TYPE = 68;
    int32_t m_iStatus;
    int32_t m_iWorkstation;
};
static_assert(sizeof(sOrderGameStatus) == 16);

// Order 70: a held control of a playing player, for that player's car (host only).
#pragma pack(push, 1)
struct sOrderCarControl : sOrder
{
    static constexpr uint32_t k_TYPE = 70;
    int32_t m_iControl;
    uint8_t m_uValue;
};
#pragma pack(pop)
static_assert(sizeof(sOrderCarControl) == 13);

// World steps: 74 before the server step (collision detection), 76 after the server post-step.
constexpr uint32_t k_ORDER_WORLD_PRESTEP = 74;
constexpr uint32_t k_ORDER_WORLD_POSTSTEP = 76;
