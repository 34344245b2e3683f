#pragma once
// Tables indexed by object id receive ids one by one, each one above the last: grown to the
// exact size every time, a level's objects would copy the table once per object.
#include <cstdint>

#include "lcarray.h"

// EnsureIndex with the capacity at least doubled whenever it must grow.
template <typename T> void GrowTableToIndex(lcArray<T>& rTable, uint32_t uIndex)
{
    if (uIndex >= rTable.GetCapacity())
    {
        const uint32_t uDouble = rTable.GetCapacity() * 2;
        rTable.Reserve(uIndex + 1 > uDouble ? uIndex + 1 : uDouble);
    }
    rTable.EnsureIndex(uIndex);
}
