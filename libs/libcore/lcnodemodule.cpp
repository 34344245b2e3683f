/*
 * Maintains an acyclic graph of nodes in numbered slots and keeps each node's depth in step with
 * the per-depth index lists. Adding a link first rules out a cycle, then pushes the end node and
 * its descendants deeper, and only then enters the link in both nodes' lists; removing one takes
 * out both entries and then recomputes depths. Depth changes travel through the delegate to
 * OnDepthChange, which moves the index between lists. The search, the entry checks and the choice
 * of parent in RemoveLink all rely on a link leading to a strictly greater depth.
 */
#include "lcnodemodule.h"

#include <algorithm>

#include "lcglobals.h"

namespace
{
template <typename tList> using tStack = std::vector<tList, lcStlAllocator<tList>>;
}

void lcNodeLink::OnUnlink(lcNode* pFrom, lcNode* pTo)
{
    (void)pFrom;
    (void)pTo;
}

lcNode* lcNode::GetOutgoingNode(uint32_t uLink) const
{
    return uLink < m_aOutgoing.size() ? m_aOutgoing[uLink].m_pNode : nullptr;
}

// Iterative, so that a long chain cannot exhaust the stack.
void lcNode::RaiseDepth(uint32_t uDepth, const lcNodeDepthDelegate& rDelegate)
{
    struct sRaise
    {
        lcNode* m_pNode;
        uint32_t m_uDepth;
    };
    tStack<sRaise> aWork;
    aWork.push_back({this, uDepth});
    while (!aWork.empty())
    {
        // Copied, not referenced, because the pop and the later pushes would invalidate a
        // reference into the vector.
        const sRaise sTop = aWork.back();
        aWork.pop_back();
        lcNode* pNode = sTop.m_pNode;
        // A node already deep enough has descendants that are deep enough too, so the whole branch
        // can be skipped. With A, B, C chained at depths 0, 1, 2, raising A to 2 gives 2, 3, 4;
        // raising it to 0 changes nothing.
        if (pNode->m_uDepth >= sTop.m_uDepth)
        {
            continue;
        }
        const sNodeDepthChange sChange = {pNode->m_uIndex, pNode->m_uDepth, sTop.m_uDepth};
        rDelegate.Call(&sChange);
        pNode->m_uDepth = sTop.m_uDepth;
        // Pushed in reverse so that the first outgoing link is popped, and thus followed, first.
        for (auto it = pNode->m_aOutgoing.rbegin(); it != pNode->m_aOutgoing.rend(); ++it)
        {
            aWork.push_back({it->m_pNode, sTop.m_uDepth + 1});
        }
    }
}

void lcNode::RecomputeDepth(const lcNodeDepthDelegate& rDelegate)
{
    tStack<lcNode*> aWork;
    aWork.push_back(this);
    while (!aWork.empty())
    {
        lcNode* pNode = aWork.back();
        aWork.pop_back();
        uint32_t uNew = 0;
        for (const sNodeLinkEntry& rEntry : pNode->m_aIncoming)
        {
            // A parent may itself still be waiting for its new depth; when it changes, it pushes
            // this node again, so the values settle. With links A to B, B to C and A to C at
            // depths 0, 1, 2, removing A to B takes B to 0 and then C to 1.
            uNew = std::max(uNew, rEntry.m_pNode->m_uDepth + 1);
        }
        if (uNew == pNode->m_uDepth)
        {
            continue;
        }
        const sNodeDepthChange sChange = {pNode->m_uIndex, pNode->m_uDepth, uNew};
        rDelegate.Call(&sChange);
        pNode->m_uDepth = uNew;
        for (auto it = pNode->m_aOutgoing.rbegin(); it != pNode->m_aOutgoing.rend(); ++it)
        {
            aWork.push_back(it->m_pNode);
        }
    }
}

bool lcNode::AddLinkEntry(lcNode* pOther, lcNodeLink* pLink, uint8_t uDirection)
{
    // AddLink raises the end node beforehand, so neither test refuses a link that it adds.
    if ((uDirection == 0 && m_uDepth < pOther->m_uDepth) ||
        (uDirection == 1 && m_uDepth >= pOther->m_uDepth))
    {
        return false;
    }
    (uDirection == 0 ? m_aIncoming : m_aOutgoing).push_back({pOther, pLink});
    return true;
}

bool lcNode::RemoveLinkEntry(lcNode* pOther, uint8_t uDirection)
{
    tLinkList& rList = uDirection == 0 ? m_aIncoming : m_aOutgoing;
    auto it = std::find_if(rList.begin(), rList.end(),
                           [pOther](const sNodeLinkEntry& r) { return r.m_pNode == pOther; });
    if (it == rList.end())
    {
        return false;
    }
    // Saved before the erase, which invalidates the iterator.
    lcNodeLink* pLink = it->m_pLink;
    rList.erase(it);
    // The owner of the list is passed first, so the two calls made for one link by RemoveLink have
    // the ends swapped: parent and child, then child and parent.
    pLink->OnUnlink(this, pOther);
    if (pLink->m_uSecondReference != 0)
    {
        pLink->m_uSecondReference = 0;
    }
    else
    {
        LC_DELETE(pLink);
    }
    return true;
}

bool lcNode::IsReachable(const lcNode* pTarget) const
{
    // Links always lead deeper, so nodes at or below the target's depth cannot lead to it.
    tStack<const lcNode*> aWork;
    tStack<uint8_t> aVisited; // by node index
    aWork.push_back(this);
    while (!aWork.empty())
    {
        const lcNode* pNode = aWork.back();
        aWork.pop_back();
        for (const sNodeLinkEntry& rEntry : pNode->m_aOutgoing)
        {
            const lcNode* pNext = rEntry.m_pNode;
            if (pNext == pTarget)
            {
                return true;
            }
            // With a target at depth 3, a node at depth 3 or more is dropped here, since its links
            // lead to 4 or deeper. The target itself was tested above.
            if (pNext->m_uDepth >= pTarget->m_uDepth)
            {
                continue;
            }
            // The table grows only as far as the highest index met: index 7 makes it 8 entries
            // long, with the new ones marked unvisited.
            if (pNext->m_uIndex >= aVisited.size())
            {
                aVisited.resize(static_cast<size_t>(pNext->m_uIndex) + 1, 0);
            }
            if (aVisited[pNext->m_uIndex] != 0)
            {
                continue;
            }
            aVisited[pNext->m_uIndex] = 1;
            aWork.push_back(pNext);
        }
    }
    return false;
}

lcNodeModule::lcNodeModule(tFactory pFactory) : m_pFactory(pFactory) {}

lcNodeModule::~lcNodeModule()
{
    RemoveAll();
}

lcNode* lcNodeModule::AddNode(uint32_t uIndex)
{
    lcNode* pNode = m_pFactory(uIndex);
    RemoveFromFreeList(uIndex);
    if (uIndex >= m_apNodes.size())
    {
        // With a table of 3 and index 5, slots 3 and 4 become free and the table grows to 6. Slot
        // 5 is not listed as free, because it is filled below.
        for (uint32_t u = static_cast<uint32_t>(m_apNodes.size()); u < uIndex; ++u)
        {
            m_aFree.push_back(u);
        }
        m_apNodes.resize(static_cast<size_t>(uIndex) + 1, nullptr);
    }
    if (m_apNodes[uIndex] != nullptr)
    {
        LC_DELETE(pNode);
        return nullptr;
    }
    m_apNodes[uIndex] = pNode;
    if (m_aDepthLists.empty())
    {
        m_aDepthLists.emplace_back();
    }
    m_aDepthLists[0].push_back(uIndex);
    pNode->SetDepth(0);
    return pNode;
}

void lcNodeModule::RemoveNode(uint32_t uIndex)
{
    lcNode* pNode = GetNode(uIndex);
    if (pNode == nullptr)
    {
        return;
    }
    // Each round removes one entry from the front node's pair, so the list shrinks until it is
    // empty, even with several links to the same node.
    while (!pNode->GetIncoming().empty())
    {
        RemoveLink(pNode, pNode->GetIncoming().front().m_pNode);
    }
    while (!pNode->GetOutgoing().empty())
    {
        RemoveLink(pNode, pNode->GetOutgoing().front().m_pNode);
    }
    // The depth is read only now, because losing incoming links may have moved the node to a
    // shallower list.
    RemoveFromDepthList(pNode->GetDepth(), uIndex);
    m_aFree.push_back(uIndex);
    LC_DELETE(pNode);
    m_apNodes[uIndex] = nullptr;
}

bool lcNodeModule::AddLink(uint32_t uFrom, uint32_t uTo, lcNodeLink* pLink)
{
    lcNode* pFrom = GetNode(uFrom);
    lcNode* pTo = GetNode(uTo);
    // The search runs from the end back to the start: if uTo already leads to uFrom, the new link
    // would close a cycle. IsReachable does not test its own starting node, hence the separate
    // check for equal nodes.
    if (pFrom == nullptr || pTo == nullptr || pFrom == pTo || pTo->IsReachable(pFrom))
    {
        return false;
    }
    const lcNodeDepthDelegate tDelegate(this, &lcNodeModule::OnDepthChange);
    // This must precede the entries, as AddLinkEntry refuses an outgoing link to a node that is
    // not deeper. The start is not below pTo, so its own depth stays put during the raise.
    pTo->RaiseDepth(pFrom->GetDepth() + 1, tDelegate);
    if (!pFrom->AddLinkEntry(pTo, pLink, 1))
    {
        return false;
    }
    return pTo->AddLinkEntry(pFrom, pLink, 0);
}

bool lcNodeModule::RemoveLink(lcNode* pA, lcNode* pB)
{
    // Linked nodes never share a depth, so the shallower one is the start of the link. At equal
    // depths there is no link, and the lookup below fails.
    lcNode* pParent = pA->GetDepth() <= pB->GetDepth() ? pA : pB;
    lcNode* pChild = pParent == pA ? pB : pA;
    if (!pParent->RemoveLinkEntry(pChild, 1))
    {
        return false;
    }
    pChild->RemoveLinkEntry(pParent, 0);
    // Runs after both entries are gone, since the new depth is computed from the remaining
    // incoming list.
    pChild->RecomputeDepth(lcNodeDepthDelegate(this, &lcNodeModule::OnDepthChange));
    return true;
}

void lcNodeModule::RemoveAll()
{
    // RemoveNode leaves the table size alone but adds each slot to the free list, so that list is
    // cleared after the loop, together with the table it refers to.
    for (uint32_t u = 0; u < m_apNodes.size(); ++u)
    {
        RemoveNode(u);
    }
    m_apNodes.clear();
    m_aDepthLists.clear();
    m_aFree.clear();
}

lcNode* lcNodeModule::GetNode(uint32_t uIndex) const
{
    return uIndex < m_apNodes.size() ? m_apNodes[uIndex] : nullptr;
}

uint32_t lcNodeModule::GetNodeCountAtDepth(uint32_t uDepth) const
{
    return uDepth < m_aDepthLists.size() ? static_cast<uint32_t>(m_aDepthLists[uDepth].size()) : 0;
}

uint32_t lcNodeModule::GetNodeIndexAtDepth(uint32_t uDepth, uint32_t uK) const
{
    LC_ASSERT(uK < GetNodeCountAtDepth(uDepth));
    return uK < GetNodeCountAtDepth(uDepth) ? m_aDepthLists[uDepth][uK] : 0;
}

uint32_t lcNodeModule::GetNextFreeSlot() const
{
    // Only reports the slot; it stays on the free list until AddNode fills it. After freeing 2 and
    // then 5, the answer is 5.
    return m_aFree.empty() ? GetTableSize() : m_aFree.back();
}

uint32_t lcNodeModule::OnDepthChange(const sNodeDepthChange* pChange)
{
    RemoveFromDepthList(pChange->m_uOldDepth, pChange->m_uIndex);
    // Lists are added up to the new depth: with 2 lists, a move to depth 4 adds 3. Emptied lists
    // stay until RemoveAll, so the depth count can include empty ones.
    while (m_aDepthLists.size() <= pChange->m_uNewDepth)
    {
        m_aDepthLists.emplace_back();
    }
    m_aDepthLists[pChange->m_uNewDepth].push_back(pChange->m_uIndex);
    return 0;
}

void lcNodeModule::RemoveFromDepthList(uint32_t uDepth, uint32_t uIndex)
{
    if (uDepth >= m_aDepthLists.size())
    {
        return;
    }
    tIndexList& rList = m_aDepthLists[uDepth];
    auto it = std::find(rList.begin(), rList.end(), uIndex);
    if (it != rList.end())
    {
        rList.erase(it);
    }
}

void lcNodeModule::RemoveFromFreeList(uint32_t uIndex)
{
    auto it = std::find(m_aFree.begin(), m_aFree.end(), uIndex);
    if (it != m_aFree.end())
    {
        m_aFree.erase(it);
    }
}
