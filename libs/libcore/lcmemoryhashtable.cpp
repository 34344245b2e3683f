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

uint32_t lcMemoryHashTable::BucketOf(const sMemoryBlockHeader* pHeader)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pHeader) >> 5) & (k_BUCKET_COUNT - 1);
}

void lcMemoryHashTable::Insert(sMemoryBlockHeader* pHeader)
{
    sMemoryBlockHeader*& rHead = m_apBuckets[BucketOf(pHeader)];
    pHeader->m_pNext = rHead;
    rHead = pHeader;
    ++m_uCount;
}

bool lcMemoryHashTable::Remove(sMemoryBlockHeader* pHeader)
{
    if (Unlink(pHeader))
    {
        return true;
    }
    const int32_t iChannel = ErrorChannel();
    LC_REPORT(iChannel, -iChannel, "pointer 0x%llx not found in hash map...",
              static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pHeader) + 32));
    return false;
}

bool lcMemoryHashTable::Unlink(sMemoryBlockHeader* pHeader)
{
    const unsigned long long uAddress = reinterpret_cast<uintptr_t>(pHeader);
    sMemoryBlockHeader** ppLink = &m_apBuckets[BucketOf(pHeader)];
    if (*ppLink == nullptr)
    {
        const int32_t iChannel = ErrorChannel();
        LC_REPORT(iChannel, -iChannel, "pointer 0x%llx not found in hash map...", uAddress);
        return false;
    }
    while (*ppLink != nullptr)
    {
        if (*ppLink == pHeader)
        {
            *ppLink = pHeader->m_pNext;
            --m_uCount;
            return true;
        }
        ppLink = &(*ppLink)->m_pNext;
    }
    const int32_t iChannel = ErrorChannel();
    LC_REPORT(iChannel, -iChannel, "pointer 0x%llx not found in hash map...", uAddress);
    return false;
}
