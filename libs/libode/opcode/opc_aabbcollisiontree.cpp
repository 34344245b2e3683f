/*
 * Copies a complete generic tree into one array in which each inner record points to a
 * side-by-side pair of children. Build checks the tree, sizes the array and hands it to Flatten,
 * whose recursion shares one counter of the next free record. Walk then follows those pointers
 * depth first.
 */
#include "opc_aabbcollisiontree.h"

#include "opc_aabbtree.h"

namespace Opcode
{
namespace
{
void FlattenNode(AABBCollisionNode* pNodes, udword r, const AABBTreeNode* pNode, udword& uNext)
{
    pNodes[r].mCenter = pNode->GetAABB()->mCenter;
    pNodes[r].mExtents = pNode->GetAABB()->mExtents;
    if (pNode->IsLeaf())
    {
        pNodes[r].mData = MakeTriangleLink(pNode->GetPrimitives()[0]);
        return;
    }
    // Both children are reserved before either subtree is written, so they stay adjacent and one
    // pointer serves for both. With 3 triangles the root takes record 0 and its children 1 and 2;
    // the inner child's pair lands at 3 and 4.
    const udword p = uNext;
    uNext += 2;
    pNodes[r].mData = reinterpret_cast<uintptr_t>(&pNodes[p]);
    FlattenNode(pNodes, p, pNode->GetPos(), uNext);
    FlattenNode(pNodes, p + 1, pNode->GetNeg(), uNext);
}

void WalkNode(const AABBCollisionNode* pNode, WalkingCallback pCallback, void* pUserData)
{
    if (!pCallback(pNode, pUserData) || pNode->IsLeaf())
        return;
    WalkNode(pNode->GetPos(), pCallback, pUserData);
    WalkNode(pNode->GetNeg(), pCallback, pUserData);
}
} // namespace

AABBCollisionTree::~AABBCollisionTree() { OpcDeleteArray(mNodes, mNbNodes); }

void AABBCollisionTree::Flatten(AABBCollisionNode* pNodes, const AABBTreeNode* pRoot)
{
    udword uNext = 1;
    FlattenNode(pNodes, 0, pRoot, uNext);
}

bool AABBCollisionTree::Build(const AABBTree* pTree)
{
    if (!IsComplete(pTree, 1))
        return false;
    const udword uNeeded = 2 * pTree->GetNbPrimitives() - 1;
    // An array of the right size is overwritten in place, so a rebuild with the same triangle
    // count allocates nothing.
    if (uNeeded != mNbNodes || !mNodes)
    {
        OpcDeleteArray(mNodes, mNbNodes);
        mNbNodes = uNeeded;
        mNodes = OpcNewArray<AABBCollisionNode>(uNeeded, k_OPC_SOURCE_STDAFX, k_OPC_LINE_STDAFX);
        if (!mNodes)
        {
            mNbNodes = 0;
            return false;
        }
    }
    Flatten(mNodes, pTree);
    return true;
}

bool AABBCollisionTree::Walk(WalkingCallback pCallback, void* pUserData) const
{
    if (!pCallback)
        return false;
    if (mNodes)
        WalkNode(mNodes, pCallback, pUserData);
    return true;
}
} // namespace Opcode
