#pragma once
// Reliable containers of one peer that arrived ahead of their turn, in rising sequence order,
// and the hand-over of those that follow the last delivered one without a gap.
#include <cstdint>
#include <vector>

class lnPacketContainer;

struct lnReceivedEntry
{
    lnPacketContainer* m_pContainer;   // owned
    int64_t m_iTime;                   // time of receipt
    uint32_t m_uSequence;
};

constexpr uint32_t k_RECEIVE_WINDOW = 256;   // sequences stored: last delivered + 1 .. + 256

class lnReceivedPacketsList
{
public:
    ~lnReceivedPacketsList();
    // In the window: stores the container and returns true; a duplicate is destroyed (also
    // true: taken). Outside the window: false, nothing changes.
    bool Store(lnPacketContainer* pContainer, uint32_t uSequence, int64_t iNow);
    bool IsInWindow(uint32_t uSequence) const;
    bool IsDelivered(uint32_t uSequence) const;
    // Moves the gap-free run after the last delivered sequence to the hand-over array.
    void Deliver();
    std::vector<lnPacketContainer*>& GetContainersToGive() { return m_ReliableContainersToGiveToHighLevel; }
    uint32_t GetLastDelivered() const { return m_uLastDelivered; }
    uint32_t GetNbStored() const { return uint32_t(m_aEntries.size()); }
    void Clear();

private:
    std::vector<lnReceivedEntry> m_aEntries;   // rising sequence, at most k_RECEIVE_WINDOW
    uint32_t m_uLastDelivered = 0;
    std::vector<lnPacketContainer*> m_ReliableContainersToGiveToHighLevel;   // one pass
};
