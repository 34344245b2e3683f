#pragma once
#include <cstdint>

#include "opc_aabb.h"

namespace Opcode
{
class AABBTreeBuilder;

// Node of the generic tree. The children are a pair: the second is stored right after the
// first. A pair taken from the tree's pool is marked by bit 0 of the link and is not freed
// with its parent; a pair allocated on its own is.
class AABBTreeNode
{
public:
    AABBTreeNode() = default;
    ~AABBTreeNode();
    AABBTreeNode(const AABBTreeNode&) = delete;
    AABBTreeNode& operator=(const AABBTreeNode&) = delete;

    AABBTreeNode* GetPos() const { return reinterpret_cast<AABBTreeNode*>(mPos & ~uintptr_t(1)); }
    AABBTreeNode* GetNeg() const
    {
        AABBTreeNode* p = GetPos();
        return p ? p + 1 : nullptr;
    }
    bool IsLeaf() const { return (mPos & ~uintptr_t(1)) == 0; }
    const AABB* GetAABB() const { return &mBV; }
    const udword* GetPrimitives() const { return mNodePrimitives; }
    udword GetNbPrimitives() const { return mNbPrimitives; }

    // Box, split and the same for both children, depth first, positive first.
    void BuildHierarchy(AABBTreeBuilder* pBuilder);
    // False for a missing builder, rules without an axis rule or a pair that cannot be had;
    // the node then stays a leaf.
    bool Subdivide(AABBTreeBuilder* pBuilder);
    // Moves the primitives above the split value to the front of the run; returns their count.
    udword Split(udword uAxis, AABBTreeBuilder* pBuilder);

protected:
    AABB mBV;
    uintptr_t mPos = 0;
    udword* mNodePrimitives = nullptr; // run inside the tree's index list
    udword mNbPrimitives = 0;

private:
    udword ChooseSplit(AABBTreeBuilder* pBuilder, bool& bFailed);
};
} // namespace Opcode
