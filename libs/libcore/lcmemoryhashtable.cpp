/*
 * Holds the rarely taken paths of the table of live blocks: creating it, doubling its buckets and
 * reporting a header that is not linked. The inline Insert calls Grow before linking, and Remove
 * ends in ReportMissing when its walk finds nothing. The buckets come straight from the C heap,
 * because a request to the memory manager would come back into this table.
 */
#include "lcmemoryhashtable.h"

#include "lcglobals.h"
#include "lcmemorymanager.h"

#include <cstdlib>

namespace
{
int32_t ErrorChannel()
{
    // Before the manager has set g_pMemory, the fixed channel constant is used.
    return lcMemoryManager::g_pMemory != nullptr ? lcMemoryManager::g_pMemory->GetErrorChannel()
                                                 : E_ERRORCHANNEL_MEMORY_ERROR;
}
} // namespace

lcMemoryHashTable::lcMemoryHashTable()
    : m_apBuckets(static_cast<sMemoryBlockHeader**>(
          std::calloc(k_BUCKET_COUNT, sizeof(sMemoryBlockHeader*))))
{
}

lcMemoryHashTable::~lcMemoryHashTable()
{
    std::free(m_apBuckets);
}

void lcMemoryHashTable::Grow()
{
    if (m_uBucketBits >= k_MAX_BUCKET_BITS)
    {
        return;
    }
    const uint32_t uOldCount = m_uBucketCount;
    sMemoryBlockHeader** apOld = m_apBuckets;
    auto** apNew =
        static_cast<sMemoryBlockHeader**>(std::calloc(uOldCount * 2u, sizeof(sMemoryBlockHeader*)));
    if (apNew == nullptr)
    {
        return; // longer chains, still correct
    }
    // Count and bits must both change before the loop, as BucketOf computes the new positions from
    // them.
    m_apBuckets = apNew;
    m_uBucketCount = uOldCount * 2u;
    ++m_uBucketBits;
    for (uint32_t u = 0; u < uOldCount; ++u)
    {
        sMemoryBlockHeader* pHeader = apOld[u];
        while (pHeader != nullptr)
        {
            // Saved first, because linking into the new bucket overwrites m_pNext.
            sMemoryBlockHeader* pNext = pHeader->m_pNext;
            sMemoryBlockHeader*& rHead = m_apBuckets[BucketOf(pHeader)];
            pHeader->m_pNext = rHead;
            rHead = pHeader;
            pHeader = pNext;
        }
    }
    std::free(apOld);
}

bool lcMemoryHashTable::ReportMissing(sMemoryBlockHeader* pHeader)
{
    const int32_t iChannel = ErrorChannel();
    const unsigned long long uAddress = reinterpret_cast<uintptr_t>(pHeader);
    // Two sites, so that the line tells an empty bucket from a chain without the header.
    if (m_apBuckets[BucketOf(pHeader)] == nullptr)
    {
        LC_REPORT(iChannel, -iChannel, "pointer 0x%llx not found in hash map...", uAddress);
    }
    else
    {
        LC_REPORT(iChannel, -iChannel, "pointer 0x%llx not found in hash map...", uAddress);
    }
    // Then once more for the caller's pointer.
    LC_REPORT(iChannel, -iChannel, "pointer 0x%llx not found in hash map...", uAddress + 32);
    return false;
}
