#include "memory.h"

#include "lcmemorymanager.h"

// The blocks are filed under the hook's own source name, as the rest of the program expects.
namespace
{
constexpr const char* k_HOOK_FILE = "libs/libcore/lcmemextern";
}

void* dAlloc(size_t size)
{
    return lcMemoryManager::g_pMemory->Alloc(static_cast<uint32_t>(size), k_HOOK_FILE, 11,
                                             k_ALLOCATOR_DEFAULT, k_MEMKIND_RAW);
}

void dFree(void* ptr, size_t)
{
    lcMemoryManager::g_pMemory->Free(ptr);
}

void* dRealloc(void* ptr, size_t, size_t newsize)
{
    return lcMemoryManager::g_pMemory->Realloc(ptr, static_cast<uint32_t>(newsize), k_HOOK_FILE, 23,
                                               k_ALLOCATOR_DEFAULT);
}
