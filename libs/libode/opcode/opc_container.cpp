/*
 * Grows and frees the entry storage. The old block is freed only after its entries are copied, so
 * a failed allocation leaves the list intact.
 */
#include "opc_container.h"

namespace Opcode
{
void Container::Empty()
{
    OpcFree(mEntries);
    mEntries = nullptr;
    mMaxNbEntries = 0;
    mCurNbEntries = 0;
}

bool Container::Resize()
{
    // With a factor of 2 the capacities run 2, 4, 8 and so on.
    udword uNewMax = mMaxNbEntries ? udword(float(mMaxNbEntries) * mGrowthFactor) : 2;
    if (uNewMax < mCurNbEntries + 1)
        uNewMax = mCurNbEntries + 1;

    udword* pNew = static_cast<udword*>(
        OpcAlloc(size_t(uNewMax) * sizeof(udword), k_OPC_SOURCE_STDAFX, k_OPC_LINE_STDAFX));
    if (!pNew)
        return false;
    if (mCurNbEntries)
        std::memcpy(pNew, mEntries, mCurNbEntries * sizeof(udword));
    OpcFree(mEntries);
    mEntries = pNew;
    mMaxNbEntries = uNewMax;
    return true;
}
} // namespace Opcode
