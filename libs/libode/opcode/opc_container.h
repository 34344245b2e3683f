#pragma once
#include <cstring>

#include "stdafx.h"

namespace Opcode
{
// Growable list of 32-bit entries (floats are stored by their bits). Reset keeps the
// storage, so a list that has held n entries takes n more without allocating.
class Container
{
public:
    Container() = default;
    ~Container() { Empty(); }
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    // When the list cannot grow the value is dropped (the count stays).
    Container& Add(udword uEntry)
    {
        if (mCurNbEntries == mMaxNbEntries && !Resize())
            return *this;
        mEntries[mCurNbEntries++] = uEntry;
        return *this;
    }
    Container& Add(float fEntry)
    {
        udword u;
        std::memcpy(&u, &fEntry, sizeof(u));
        return Add(u);
    }
    void Reset() { mCurNbEntries = 0; }
    void Empty(); // storage freed, capacity and count 0
    bool Resize(); // room for at least one more entry; false when no storage was given

    udword GetNbEntries() const { return mCurNbEntries; }
    udword GetCapacity() const { return mMaxNbEntries; }
    udword* GetEntries() const { return mEntries; }
    udword GetEntry(udword i) const { return mEntries[i]; }

private:
    udword mMaxNbEntries = 0;
    udword mCurNbEntries = 0;
    udword* mEntries = nullptr; // owned; null while the capacity is 0
    float mGrowthFactor = 2.0f;
};
} // namespace Opcode
