#include "lcmemoryhashtable.h"

#include "lcglobals.h"
#include "lcmemorymanager.h"

#include <cstdlib>

namespace
{
int32_t ErrorChannel()
{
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
