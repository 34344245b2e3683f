#pragma once
#include "opc_aabboptimizedtree.h"
#include "opc_optimizednodes.h"

namespace Opcode
{
class AABBTreeNode;

// Leaf form with float boxes: 2n - 1 records.
class AABBCollisionTree : public AABBOptimizedTree
{
public:
    ~AABBCollisionTree() override;
    bool Build(const AABBTree* pTree) override;
    bool Refit(const MeshInterface*) override { return false; }
    bool Walk(WalkingCallback pCallback, void* pUserData) const override;
    udword GetUsedBytes() const override { return mNbNodes * udword(sizeof(AABBCollisionNode)); }

    const AABBCollisionNode* GetNodes() const { return mNodes; }

    // Pre-order copy of a complete generic tree into 2n - 1 records, children in pairs.
    static void Flatten(AABBCollisionNode* pNodes, const AABBTreeNode* pRoot);

private:
    AABBCollisionNode* mNodes = nullptr; // owned
};
} // namespace Opcode
