/*
 * Keeps the inline Take supplied: when the free list is empty, Refill puts exactly one node on it,
 * cut from the unused tail of the last block, and a new block is obtained once that tail is used
 * up. The node size must be set first, since block sizes and the step between nodes derive from
 * it.
 */
#include "lcmemorynodealloc.h"

#include "lcglobals.h"
#include "lcmemorymanager.h"

#include <cstdlib>

lcMemoryNodeAlloc::~lcMemoryNodeAlloc()
{
    for (uint32_t i = 0; i < m_uBlockListCount; ++i)
    {
        std::free(m_apBlocks[i]);
    }
    std::free(m_apBlocks);
}

void lcMemoryNodeAlloc::SetNodeSize(uint32_t uNodeSize)
{
    m_uNodeSize = uNodeSize;
}

bool lcMemoryNodeAlloc::Refill()
{
    // Both pointers start out null, so the very first request also takes the growth path and
    // obtains 2 nodes.
    if (m_pUnused == m_pUnusedEnd && !GrowForTake())
    {
        return false;
    }
    *reinterpret_cast<void**>(m_pUnused) = nullptr;
    m_pFreeHead = m_pUnused;
    m_pUnused += m_uNodeSize;
    return true;
}

bool lcMemoryNodeAlloc::GrowForTake()
{
    m_uGrowthCount *= 2;
    return Grow(m_uGrowthCount);
}

bool lcMemoryNodeAlloc::Grow(uint32_t uNodes)
{
    ++m_uBlockCount;
    const uint64_t uBytes = static_cast<uint64_t>(uNodes) * m_uNodeSize;
    unsigned char* pBlock = static_cast<unsigned char*>(std::malloc(uBytes));
    if (pBlock == nullptr || !KeepBlock(pBlock))
    {
        // Either malloc failed and this does nothing, or the block could not be recorded and the
        // destructor would never find it.
        std::free(pBlock);
        const int32_t iChannel = lcMemoryManager::g_pMemory != nullptr
                                     ? lcMemoryManager::g_pMemory->GetErrorChannel()
                                     : E_ERRORCHANNEL_MEMORY_ERROR;
        LC_REPORT(iChannel, -iChannel, "can't allocate %llu bytes",
                  static_cast<unsigned long long>(uBytes));
        return false;
    }
    // Growth only happens on an empty free list, so the block's nodes simply come next.
    m_pUnused = pBlock;
    m_pUnusedEnd = pBlock + uBytes;
    return true;
}

bool lcMemoryNodeAlloc::KeepBlock(void* pBlock)
{
    if (m_uBlockListCount == m_uBlockListCapacity)
    {
        const uint32_t uCapacity = m_uBlockListCapacity == 0 ? 2 : m_uBlockListCapacity * 2;
        // The result goes to a local first: on failure the old list stays valid and the destructor
        // still needs it.
        void** apBlocks = static_cast<void**>(std::realloc(m_apBlocks, uCapacity * sizeof(void*)));
        if (apBlocks == nullptr)
        {
            return false;
        }
        m_apBlocks = apBlocks;
        m_uBlockListCapacity = uCapacity;
    }
    m_apBlocks[m_uBlockListCount++] = pBlock;
    return true;
}
