/*
 * Puts the reliable containers of one peer back in order. Store sorts early arrivals by sequence,
 * and Deliver moves those whose turn has come to the hand-over array. Both depend on the last
 * delivered number, which sets the window and the next sequence expected. Containers in either
 * array are owned here until the caller takes them out, and Clear frees the rest.
 */
#include "lnreceivedpacketslist.h"

#include "lnpacketcontainer.h"

#include <algorithm>

lnReceivedPacketsList::~lnReceivedPacketsList()
{
    Clear();
}

// With 10 delivered, 11 to 266 are in the window. The 64-bit sum cannot wrap near the top of the
// range.
bool lnReceivedPacketsList::IsInWindow(uint32_t uSequence) const
{
    // Sequence numbers do not wrap (2^32 containers are out of reach of a session).
    return uSequence > m_uLastDelivered && uint64_t(uSequence) <= uint64_t(m_uLastDelivered) + k_RECEIVE_WINDOW;
}

bool lnReceivedPacketsList::IsDelivered(uint32_t uSequence) const
{
    return uSequence >= 1 && uSequence <= m_uLastDelivered;
}

bool lnReceivedPacketsList::Store(lnPacketContainer* pContainer, uint32_t uSequence, int64_t iNow)
{
    if (!IsInWindow(uSequence))
        return false;
    // In order, the usual case: the newest goes last.
    if (m_aEntries.empty() || m_aEntries.back().m_uSequence < uSequence)
    {
        m_aEntries.push_back({pContainer, iNow, uSequence});
        return true;
    }
    auto it = std::lower_bound(m_aEntries.begin(), m_aEntries.end(), uSequence,
                               [](const lnReceivedEntry& rEntry, uint32_t uValue) {
                                   return rEntry.m_uSequence < uValue;
                               });
    if (it != m_aEntries.end() && it->m_uSequence == uSequence)
    {
        lnPacketContainer::Destroy(pContainer);
        return true;
    }
    m_aEntries.insert(it, {pContainer, iNow, uSequence});
    return true;
}

void lnReceivedPacketsList::Deliver()
{
    size_t uTaken = 0;
    // With 4 delivered and 5, 6 and 8 stored, 5 and 6 move and 8 waits for 7.
    while (uTaken < m_aEntries.size() && m_aEntries[uTaken].m_uSequence == m_uLastDelivered + 1)
    {
        m_ReliableContainersToGiveToHighLevel.push_back(m_aEntries[uTaken].m_pContainer);
        ++m_uLastDelivered;
        ++uTaken;
    }
    m_aEntries.erase(m_aEntries.begin(), m_aEntries.begin() + std::ptrdiff_t(uTaken));
}

void lnReceivedPacketsList::Clear()
{
    for (lnReceivedEntry& rEntry : m_aEntries)
        lnPacketContainer::Destroy(rEntry.m_pContainer);
    m_aEntries.clear();
    for (lnPacketContainer*& rpContainer : m_ReliableContainersToGiveToHighLevel)
        lnPacketContainer::Destroy(rpContainer);
    m_ReliableContainersToGiveToHighLevel.clear();
}
