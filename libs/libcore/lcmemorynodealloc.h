#pragma once
#include <cstdint>

// A pool of nodes of one size, carved from C-heap blocks. Each growth obtains twice as many
// nodes as the one before (2, 4, 8 ...); the blocks go back to the C heap only when the pool
// is destroyed. A new block's nodes are handed out in address order once the free list runs
// dry, as if linked in front of it, but each is only touched when handed out: linking a large
// block up front wrote to every node (and faulted in every page) of memory mostly not yet
// needed. Not locked: the memory manager calls it under its own lock.
class lcMemoryNodeAlloc
{
public:
    lcMemoryNodeAlloc() = default;
    ~lcMemoryNodeAlloc(); // frees every block obtained, live nodes included
    lcMemoryNodeAlloc(const lcMemoryNodeAlloc&) = delete;
    lcMemoryNodeAlloc& operator=(const lcMemoryNodeAlloc&) = delete;

    void SetNodeSize(uint32_t uNodeSize); // once, before the first Take; a multiple of 32
    // A free node, growing the pool when none is left; null after a reported failure.
    // Inline: one pop or push is the whole cost of a small allocation.
    void* Take()
    {
        if (m_pFreeHead == nullptr && !Refill())
        {
            return nullptr;
        }
        void* pNode = m_pFreeHead;
        m_pFreeHead = *static_cast<void**>(pNode);
        m_uBytesInUse += m_uNodeSize;
        m_uPeakBytesInUse = m_uBytesInUse > m_uPeakBytesInUse ? m_uBytesInUse : m_uPeakBytesInUse;
        return pNode;
    }
    void Give(void* pNode) // a node that Take returned
    {
        *static_cast<void**>(pNode) = m_pFreeHead;
        m_pFreeHead = pNode;
        m_uBytesInUse -= m_uNodeSize;
    }

    uint32_t GetNodeSize() const { return m_uNodeSize; }
    uint32_t GetGrowthCount() const { return m_uGrowthCount; }
    uint32_t GetBlockCount() const { return m_uBlockCount; }
    uint32_t GetBytesInUse() const { return m_uBytesInUse; }
    uint32_t GetPeakBytesInUse() const { return m_uPeakBytesInUse; }

private:
    bool Refill();      // the next unused node of the last block, else GrowForTake
    bool GrowForTake(); // doubles the growth count and obtains that many nodes
    bool Grow(uint32_t uNodes);
    bool KeepBlock(void* pBlock);

    void* m_pFreeHead = nullptr; // a free node starts with the pointer to the next free node
    unsigned char* m_pUnused = nullptr;    // nodes of the last block never handed out: from here
    unsigned char* m_pUnusedEnd = nullptr; // to here, after those of the free list
    uint32_t m_uNodeSize = 0;    // bytes
    uint32_t m_uGrowthCount = 1; // doubled before each growth: the nodes obtained by it
    uint32_t m_uBlockCount = 0;  // C-heap blocks obtained
    uint32_t m_uBytesInUse = 0;  // node size times the nodes handed out
    uint32_t m_uPeakBytesInUse = 0;
    void** m_apBlocks = nullptr; // owned, C heap
    uint32_t m_uBlockListCount = 0;
    uint32_t m_uBlockListCapacity = 0;
};
