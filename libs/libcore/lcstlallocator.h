#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "lcmemorymanager.h"

// Storage of the standard containers, taken from the "STL Allocator" of the memory manager.
template <class T> class lcStlAllocator
{
public:
    using value_type = T;
    static_assert(alignof(T) <= 16, "the memory manager aligns blocks on 16 bytes");

    lcStlAllocator() noexcept = default;
    template <class U> lcStlAllocator(const lcStlAllocator<U>&) noexcept {}

    // A request beyond 32 bits is made too large to serve, so the manager reports it.
    T* allocate(size_t uCount)
    {
        assert(lcMemoryManager::g_pMemory != NULL);
        const size_t uBytes = uCount * sizeof(T);
        const bool bFits = uCount <= UINT32_MAX / sizeof(T);
        return static_cast<T*>(
            lcMemoryManager::g_pMemory->Alloc(bFits ? static_cast<uint32_t>(uBytes) : UINT32_MAX,
                                              __FILE__, __LINE__, k_ALLOCATOR_STL, k_MEMKIND_RAW));
    }

    void deallocate(T* p, size_t) noexcept
    {
        if (p != nullptr)
        {
            lcMemoryManager::g_pMemory->Free(p);
        }
    }

    template <class U> bool operator==(const lcStlAllocator<U>&) const noexcept { return true; }
};
