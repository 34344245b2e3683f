/*
 * Routes raw array storage through the global memory manager and lends out one static block for
 * refused indexes.
 */
#include "lcarray.h"

#include "lcmemorymanager.h"

namespace
{
// Answer to a refused index: callers may write to it, nothing reads it back as data.
alignas(16) unsigned char s_aScratch[k_ARRAY_SCRATCH_SIZE];
} // namespace

void* lcArrayResizeBlock(void* pBlock, uint64_t uBytes)
{
    lcMemoryManager* pMemory = lcMemoryManager::g_pMemory;
    LC_ASSERT(pMemory != nullptr, "lcMemoryManager::g_pMemory != NULL");
    // The size is cast to 32 bits below: 0x100000000 would become 0, so it gets null and the old
    // block stays untouched.
    if (pMemory == nullptr || uBytes > 0xFFFFFFFFull)
    {
        return nullptr;
    }
    const auto uSize = static_cast<uint32_t>(uBytes);
    if (pBlock == nullptr)
    {
        return pMemory->Alloc(uSize, __FILE__, __LINE__, k_ALLOCATOR_DEFAULT, k_MEMKIND_RAW);
    }
    return pMemory->Realloc(pBlock, uSize, __FILE__, __LINE__, k_ALLOCATOR_DEFAULT);
}

void lcArrayFreeBlock(void* pBlock)
{
    if (pBlock == nullptr)
    {
        return;
    }
    lcMemoryManager* pMemory = lcMemoryManager::g_pMemory;
    LC_ASSERT(pMemory != nullptr, "lcMemoryManager::g_pMemory != NULL");
    if (pMemory != nullptr)
    {
        pMemory->Free(pBlock);
    }
}

void* lcArrayScratch(uint32_t uBytes)
{
    // Wipes what an earlier refused write left; the block is shared, so pointers handed out before
    // see zeros too.
    std::memset(s_aScratch, 0, sizeof(s_aScratch));
    return s_aScratch;
}
