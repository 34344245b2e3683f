/*
 * Sets up the root, the triangle index list and, for one-triangle leaves, a node pool, then lets
 * BuildHierarchy split the root. Release undoes all of this and also runs at the start of each
 * accepted build.
 */
#include "opc_aabbtree.h"

#include "opc_aabbtreebuilder.h"

namespace Opcode
{
bool AABBTree::Build(AABBTreeBuilder* pBuilder)
{
    if (!pBuilder || !pBuilder->mNbPrimitives)
        return false;
    Release();
    // The count starts at 1 for the root, which is this object itself.
    pBuilder->mCount = 1;

    const udword n = pBuilder->mNbPrimitives;
    mIndices = static_cast<udword*>(
        OpcAlloc(size_t(n) * sizeof(udword), k_OPC_SOURCE_STDAFX, k_OPC_LINE_STDAFX));
    if (!mIndices)
        return false;
    for (udword i = 0; i < n; ++i)
        mIndices[i] = i;
    mNodePrimitives = mIndices;
    mNbPrimitives = n;

    pBuilder->mNodeBase = nullptr;
    // Only a limit of one triangle per leaf gives a node count known in advance, 2n - 1.
    if (pBuilder->mSettings.mLimit == 1)
    {
        mPoolSize = 2 * n - 1;
        mPool = OpcNewArray<AABBTreeNode>(mPoolSize, k_OPC_SOURCE_STDAFX, k_OPC_LINE_STDAFX);
        pBuilder->mNodeBase = mPool;
    }

    BuildHierarchy(pBuilder);
    pBuilder->mNodeBase = nullptr;
    mTotalNbNodes = pBuilder->mCount;
    return true;
}

void AABBTree::Release()
{
    // The root's own pair: freed here when it was allocated alone, dropped when pooled.
    if (mPos && !(mPos & 1))
    {
        AABBTreeNode* pPair = GetPos();
        OpcDeleteArray(pPair, 2);
    }
    // Cleared before the pool is freed, since a pooled pair lies inside it.
    mPos = 0;
    OpcDeleteArray(mPool, mPoolSize);
    mPoolSize = 0;
    OpcFree(mIndices);
    mIndices = nullptr;
    mNodePrimitives = nullptr;
    mNbPrimitives = 0;
    mTotalNbNodes = 0;
}
} // namespace Opcode
