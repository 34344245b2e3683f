/*
 * Routes the library's allocations and releases to the global memory manager.
 */
#include "stdafx.h"

#include "lcmemorymanager.h"

namespace Opcode
{
void* OpcAlloc(size_t uSize, const char* pSource, int32_t iLine)
{
    lcMemoryManager* pMemory = lcMemoryManager::g_pMemory;
    // The size is narrowed to 32 bits below, so a larger request fails instead of being truncated.
    if (!pMemory || uSize > UINT32_MAX)
        return nullptr;
    return pMemory->Alloc(static_cast<uint32_t>(uSize), pSource, iLine, k_ALLOCATOR_DEFAULT,
                          k_MEMKIND_OBJECT);
}

void OpcFree(void* p)
{
    if (p && lcMemoryManager::g_pMemory)
        lcMemoryManager::g_pMemory->Free(p);
}
} // namespace Opcode
