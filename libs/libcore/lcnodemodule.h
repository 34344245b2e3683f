#pragma once
#include <cstdint>
#include <vector>

#include "lcdelegate.h"     // lcDelegate, held by value
#include "lcstlallocator.h" // lcStlAllocator, the containers' storage

class lcNode;
class lcNodeModule;

// A link between two nodes, referenced from the outgoing list of its start and the incoming
// list of its end. The creator leaves the second-reference flag at 1; removing the first list
// entry clears it, removing the second destroys the link (made with LC_NEW).
class lcNodeLink
{
public:
    virtual ~lcNodeLink() = default;
    // Called each time one of the two list entries holding the link is removed.
    virtual void OnUnlink(lcNode* pFrom, lcNode* pTo);

    uint8_t m_uSecondReference = 1;
};

struct sNodeLinkEntry
{
    lcNode* m_pNode;     // the node at the other end, borrowed
    lcNodeLink* m_pLink; // shared with the other end's list
};

// Argument of the depth delegate: a node moved from one depth list to another.
struct sNodeDepthChange
{
    uint32_t m_uIndex;
    uint32_t m_uOldDepth;
    uint32_t m_uNewDepth;
};

using lcNodeDepthDelegate = lcDelegate<const sNodeDepthChange*, uint32_t>;

// A node of the graph, living in slot GetIndex() of its module. Its depth is the length of the
// longest chain of links from a node without incoming links (0 for such a node).
class lcNode
{
public:
    using tLinkList = std::vector<sNodeLinkEntry, lcStlAllocator<sNodeLinkEntry>>;

    explicit lcNode(uint32_t uIndex) : m_uIndex(uIndex) {}
    // Forgets both lists without touching the linked nodes or links: lcNodeModule::RemoveNode
    // removes a node cleanly.
    virtual ~lcNode() = default;

    uint32_t GetIndex() const { return m_uIndex; }
    uint32_t GetDepth() const { return m_uDepth; }
    void SetDepth(uint32_t uDepth) { m_uDepth = uDepth; }
    const tLinkList& GetIncoming() const { return m_aIncoming; }
    const tLinkList& GetOutgoing() const { return m_aOutgoing; }
    // The end node of outgoing link uLink (its link number), null past the end.
    lcNode* GetOutgoingNode(uint32_t uLink) const;

    // Raises this node to at least uDepth and its descendants below it, telling the delegate.
    void RaiseDepth(uint32_t uDepth, const lcNodeDepthDelegate& rDelegate);
    // Depth = 1 + the deepest parent (0 without one), then the same for every child that moved.
    void RecomputeDepth(const lcNodeDepthDelegate& rDelegate);
    // uDirection 0 incoming, 1 outgoing; refused when the depths would break the order.
    bool AddLinkEntry(lcNode* pOther, lcNodeLink* pLink, uint8_t uDirection);
    // Removes the first entry of that list naming pOther; false when there is none.
    bool RemoveLinkEntry(lcNode* pOther, uint8_t uDirection);
    // Whether pTarget can be reached along outgoing links: an iterative depth-first search
    // that visits each node once, so it is linear in the graph and always complete.
    bool IsReachable(const lcNode* pTarget) const;

private:
    uint32_t m_uIndex;
    uint32_t m_uDepth = 0;
    tLinkList m_aIncoming;
    tLinkList m_aOutgoing;
};

// A directed acyclic graph whose nodes live in numbered slots, with one list of node indices
// per depth. Walking the depth lists in ascending order (depth order) visits every node after
// all of its predecessors. Owns its nodes and links; links that would close a cycle are
// refused. Storage comes from the memory manager. Main thread only.
class lcNodeModule
{
public:
    using tIndexList = std::vector<uint32_t, lcStlAllocator<uint32_t>>;
    using tFactory = lcNode* (*)(uint32_t uIndex); // a new node (LC_NEW) for the slot

    explicit lcNodeModule(tFactory pFactory);
    ~lcNodeModule(); // removes every node and link
    lcNodeModule(const lcNodeModule&) = delete;
    lcNodeModule& operator=(const lcNodeModule&) = delete;

    // A node in slot uIndex at depth 0; null (the factory's node destroyed) when the slot is
    // taken. The table grows to the index; the slots skipped join the free list.
    lcNode* AddNode(uint32_t uIndex);
    void RemoveNode(uint32_t uIndex); // its links first; nothing for an empty slot
    // Links uFrom to uTo and takes the link object; false, with the link left to the caller,
    // when a slot is empty, when uFrom is uTo or when the link would close a cycle.
    bool AddLink(uint32_t uFrom, uint32_t uTo, lcNodeLink* pLink);
    // Removes the link between the two nodes whatever their order; false when none.
    bool RemoveLink(lcNode* pA, lcNode* pB);
    // Removes every node and link and forgets the depth lists, the table and the free list.
    void RemoveAll();

    lcNode* GetNode(uint32_t uIndex) const; // null for an empty slot or past the table
    uint32_t GetTableSize() const { return static_cast<uint32_t>(m_apNodes.size()); }
    uint32_t GetDepthCount() const { return static_cast<uint32_t>(m_aDepthLists.size()); }
    uint32_t GetNodeCountAtDepth(uint32_t uDepth) const; // 0 past the end
    // The k-th index of depth list uDepth; the caller stays below GetNodeCountAtDepth.
    uint32_t GetNodeIndexAtDepth(uint32_t uDepth, uint32_t uK) const;
    const tIndexList& GetFreeList() const { return m_aFree; }
    // The slot a "next free" request gets: the most recently freed one, else the table end.
    uint32_t GetNextFreeSlot() const;

private:
    uint32_t OnDepthChange(const sNodeDepthChange* pChange);
    void RemoveFromDepthList(uint32_t uDepth, uint32_t uIndex);
    void RemoveFromFreeList(uint32_t uIndex);

    std::vector<tIndexList, lcStlAllocator<tIndexList>> m_aDepthLists;
    tFactory m_pFactory;
    std::vector<lcNode*, lcStlAllocator<lcNode*>> m_apNodes; // owned; null = free slot
    tIndexList m_aFree;
};
