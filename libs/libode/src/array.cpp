/*
 * Keeps size apart from capacity, so setSize reaches the allocator only when n exceeds anum.
 */
#include "array.h"

#include "memory.h"

#include <cstdint>

void dArrayBase::setSize(int32_t n, int32_t elemsize)
{
    if (n < 0)
        return;
    if (n > anum)
    {
        if (local)
            dDebug(0, "setSize() out of space in LOCAL array");
        // Doubles from 1, so n = 5 gives 8; above INT32_MAX / 2 it takes n itself to avoid
        // overflow.
        int32_t newanum = 1;
        while (newanum < n)
            newanum = (newanum > INT32_MAX / 2) ? n : newanum * 2;
        size_t oldbytes = static_cast<size_t>(anum) * static_cast<size_t>(elemsize);
        size_t newbytes = static_cast<size_t>(newanum) * static_cast<size_t>(elemsize);
        data = data ? dRealloc(data, oldbytes, newbytes) : dAlloc(newbytes);
        anum = newanum;
    }
    size = n;
}

void dArrayBase::freeAll(int32_t elemsize)
{
    // The byte count comes from the capacity, so elemsize must match the one used to grow.
    if (data && !local)
        dFree(data, static_cast<size_t>(anum) * static_cast<size_t>(elemsize));
    // Local storage stays attached with its capacity.
    if (!local)
    {
        data = nullptr;
        anum = 0;
    }
    size = 0;
}

void dArrayBase::setLocal(void* storage, int32_t capacity)
{
    data = storage;
    anum = capacity;
    size = 0;
    local = true;
}
