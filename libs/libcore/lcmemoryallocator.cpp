/*
 * Gives each pool its node size, doubling from 32 to 65,536 bytes.
 */
#include "lcmemoryallocator.h"

lcMemoryAllocator::lcMemoryAllocator(const char* pName) : m_pName(pName)
{
    for (uint32_t k = 0; k < k_POOL_COUNT; ++k)
    {
        m_aNodeSizes[k] = k_SMALLEST_NODE << k;
        m_aPools[k].SetNodeSize(m_aNodeSizes[k]);
    }
}
