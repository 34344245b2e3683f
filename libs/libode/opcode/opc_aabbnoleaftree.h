#pragma once
#include "opc_aabboptimizedtree.h"
#include "opc_optimizednodes.h"

namespace Opcode
{
class AABBTreeNode;

// No-leaf form with float boxes: n - 1 records, triangles folded into their parents' links.
// The form every triangle mesh uses; the only one that refits.
class AABBNoLeafTree : public AABBOptimizedTree
{
public:
    ~AABBNoLeafTree() override;
    bool Build(const AABBTree* pTree) override;
    bool Refit(const MeshInterface* pMesh) override;
    bool Walk(WalkingCallback pCallback, void* pUserData) const override;
    udword GetUsedBytes() const override { return mNbNodes * udword(sizeof(AABBNoLeafNode)); }

    const AABBNoLeafNode* GetNodes() const { return mNodes; }

    // Pre-order copy of the inner nodes of a complete generic tree of at least 2 triangles;
    // every child record lies after its parent.
    static void Flatten(AABBNoLeafNode* pNodes, const AABBTreeNode* pRoot);

private:
    void* mBlock = nullptr;           // owned; holds the records
    AABBNoLeafNode* mNodes = nullptr; // in mBlock, aligned to a record's size
};
} // namespace Opcode
