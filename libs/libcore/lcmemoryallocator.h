#pragma once
#include <cstdint>

#include "lcmemorynodealloc.h" // held by value: the pools

// One named allocator of the memory manager: statistics and the twelve node pools of
// 32 x 2^k bytes (32 .. 65,536). Allocated from the C heap by whoever registers it; the
// memory manager owns it once added. Not locked: the manager calls it under its lock.
class lcMemoryAllocator
{
public:
    static constexpr uint32_t k_POOL_COUNT = 12;
    static constexpr uint32_t k_SMALLEST_NODE = 32;

    explicit lcMemoryAllocator(const char* pName = "!Unnamed allocator!");
    lcMemoryAllocator(const lcMemoryAllocator&) = delete;
    lcMemoryAllocator& operator=(const lcMemoryAllocator&) = delete;

    void SetName(const char* pName) { m_pName = pName; } // the text must outlive the manager
    const char* GetName() const { return m_pName; }

    // Counts one request of uBytes (requested size plus the 32-byte header) and returns the
    // serial number it gets: the allocation counter before the request. Inline: every
    // allocation passes here.
    uint32_t CountAlloc(uint32_t uBytes)
    {
        m_uCurrentBytes += uBytes;
        m_uPeakBytes = m_uCurrentBytes > m_uPeakBytes ? m_uCurrentBytes : m_uPeakBytes;
        ++m_uCurrentBlocks;
        m_uPeakBlocks = m_uCurrentBlocks > m_uPeakBlocks ? m_uCurrentBlocks : m_uPeakBlocks;
        return m_uAllocationCounter++;
    }
    void CountFree(uint32_t uBytes)
    {
        m_uCurrentBytes -= uBytes;
        --m_uCurrentBlocks;
    }

    lcMemoryNodeAlloc& GetPool(uint32_t uPool) { return m_aPools[uPool]; }
    const lcMemoryNodeAlloc& GetPool(uint32_t uPool) const { return m_aPools[uPool]; }
    uint32_t GetNodeSize(uint32_t uPool) const { return m_aNodeSizes[uPool]; }

    uint32_t GetAllocationCounter() const { return m_uAllocationCounter; }
    uint32_t GetCurrentBytes() const { return m_uCurrentBytes; }
    uint32_t GetPeakBytes() const { return m_uPeakBytes; }
    uint32_t GetCurrentBlocks() const { return m_uCurrentBlocks; }
    uint32_t GetPeakBlocks() const { return m_uPeakBlocks; }

private:
    const char* m_pName;               // borrowed, usually a literal
    uint32_t m_uAllocationCounter = 1; // counts every Alloc and Realloc
    uint32_t m_uCurrentBytes = 0;      // requested sizes plus 32 per live block
    uint32_t m_uPeakBytes = 0;
    uint32_t m_uCurrentBlocks = 0;
    uint32_t m_uPeakBlocks = 0;
    lcMemoryNodeAlloc m_aPools[k_POOL_COUNT];
    uint32_t m_aNodeSizes[k_POOL_COUNT];
};
