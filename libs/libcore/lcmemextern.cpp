/*
 * Passes C-style allocation calls on to the memory manager's default allocator.
 */
#include "lcmemextern.h"

#include "lcmemorymanager.h"

#include <cstdint>

void* lcMemExternAlloc(size_t uSize)
{
    assert(lcMemoryManager::g_pMemory != NULL);
    // The reader's own requests carry this source, not the caller's.
    const uint32_t uRequest = uSize <= UINT32_MAX ? static_cast<uint32_t>(uSize) : UINT32_MAX;
    return lcMemoryManager::g_pMemory->Alloc(uRequest, "lcmemextern", 11, k_ALLOCATOR_DEFAULT,
                                             k_MEMKIND_RAW);
}

void lcMemExternFree(void* p)
{
    if (p != nullptr)
    {
        lcMemoryManager::g_pMemory->Free(p);
    }
}
