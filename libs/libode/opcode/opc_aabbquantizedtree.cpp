/*
 * Builds the compressed tree that keeps its leaves, by way of a temporary float tree in the same
 * record order. The whole float tree must exist first because one set of scales is computed over
 * all its boxes. Boxes are then quantized record by record, while child pointers are redirected
 * from the temporary array to the final one.
 */
#include "opc_aabbquantizedtree.h"

#include "opc_aabbcollisiontree.h"
#include "opc_aabbtree.h"
#include "opc_quantizer.h"

namespace Opcode
{
namespace
{
void WalkNode(const AABBQuantizedNode* pNode, WalkingCallback pCallback, void* pUserData)
{
    if (!pCallback(pNode, pUserData) || pNode->IsLeaf())
        return;
    WalkNode(pNode->GetPos(), pCallback, pUserData);
    WalkNode(pNode->GetNeg(), pCallback, pUserData);
}
} // namespace

AABBQuantizedTree::~AABBQuantizedTree() { OpcDeleteArray(mNodes, mNbNodes); }

bool AABBQuantizedTree::Build(const AABBTree* pTree)
{
    if (!IsComplete(pTree, 1))
        return false;
    OpcDeleteArray(mNodes, mNbNodes);
    mNbNodes = 2 * pTree->GetNbPrimitives() - 1;

    AABBCollisionNode* pTemp =
        OpcNewArray<AABBCollisionNode>(mNbNodes, k_OPC_SOURCE_STDAFX, k_OPC_LINE_STDAFX);
    mNodes = OpcNewArray<AABBQuantizedNode>(mNbNodes, k_OPC_SOURCE_STDAFX, k_OPC_LINE_STDAFX);
    if (!pTemp || !mNodes)
    {
        OpcDeleteArray(pTemp, mNbNodes);
        OpcDeleteArray(mNodes, mNbNodes);
        mNbNodes = 0;
        return false;
    }
    AABBCollisionTree::Flatten(pTemp, pTree);

    const QuantizationScales s = ComputeQuantizationScales(pTemp, mNbNodes);
    mCenterCoeff = s.mCenterCoeff;
    mExtentsCoeff = s.mExtentsCoeff;
    for (udword i = 0; i < mNbNodes; ++i)
    {
        QuantizeBox(mNodes[i].mAABB, pTemp[i].mCenter, pTemp[i].mExtents, s);
        // A leaf's link names a triangle and stays valid when copied. An inner link points into
        // pTemp, which is freed below, so it is rebuilt from the child's index: a pair at pTemp[3]
        // becomes a pointer to mNodes[3]. The negative child needs no link of its own, as it
        // follows its sibling.
        if (pTemp[i].IsLeaf())
            mNodes[i].mData = pTemp[i].mData;
        else
            mNodes[i].mData = reinterpret_cast<uintptr_t>(&mNodes[pTemp[i].GetPos() - pTemp]);
    }
    OpcDeleteArray(pTemp, mNbNodes);
    return true;
}

bool AABBQuantizedTree::Walk(WalkingCallback pCallback, void* pUserData) const
{
    if (!pCallback)
        return false;
    if (mNodes)
        WalkNode(mNodes, pCallback, pUserData);
    return true;
}
} // namespace Opcode
