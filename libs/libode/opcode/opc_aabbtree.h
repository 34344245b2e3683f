#pragma once
#include "opc_aabbtreenode.h"

namespace Opcode
{
// The generic tree: its root plus the index list and, for complete trees (limit 1), the
// pool from which every child pair is taken. Owns the list, the pool and pool-less nodes.
class AABBTree : public AABBTreeNode
{
public:
    AABBTree() = default;
    ~AABBTree() { Release(); }

    // False for a missing builder or no primitives.
    bool Build(AABBTreeBuilder* pBuilder);
    void Release();

    udword GetNbNodes() const { return mTotalNbNodes; }
    udword GetNbPrimitives() const { return mNbPrimitives; }
    const udword* GetIndices() const { return mIndices; }

private:
    udword* mIndices = nullptr;    // owned
    AABBTreeNode* mPool = nullptr; // owned; 2n - 1 nodes for a complete tree
    udword mPoolSize = 0;
    udword mTotalNbNodes = 0;
};
} // namespace Opcode
