#include "lcmemoryallocator.h"

lcMemoryAllocator::lcMemoryAllocator(const char* pName) : m_pName(pName)
{
    for (uint32_t k = 0; k < k_POOL_COUNT; ++k)
    {
        m_aNodeSizes[k] = k_SMALLEST_NODE << k;
        m_aPools[k].SetNodeSize(m_aNodeSizes[k]);
    }
}

uint32_t lcMemoryAllocator::CountAlloc(uint32_t uBytes)
{
    const uint32_t uSerial = m_uAllocationCounter++;
    m_uCurrentBytes += uBytes;
    if (m_uCurrentBytes > m_uPeakBytes)
    {
        m_uPeakBytes = m_uCurrentBytes;
    }
    ++m_uCurrentBlocks;
    if (m_uCurrentBlocks > m_uPeakBlocks)
    {
        m_uPeakBlocks = m_uCurrentBlocks;
    }
    return uSerial;
}

void lcMemoryAllocator::CountFree(uint32_t uBytes)
{
    m_uCurrentBytes -= uBytes;
    --m_uCurrentBlocks;
}
