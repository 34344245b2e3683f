/*
 * Builds the compressed no-leaf tree in two stages. A temporary float tree is flattened first,
 * since the scales are computed from all of its boxes before any one can be quantized. Each record
 * is then converted at the same index, with the parent-relative links turned into direct pointers
 * into the final array.
 */
#include "opc_aabbquantizednoleaftree.h"

#include "opc_aabbnoleaftree.h"
#include "opc_aabbtree.h"
#include "opc_quantizer.h"

namespace Opcode
{
namespace
{
void WalkNode(const AABBQuantizedNoLeafNode* pNode, WalkingCallback pCallback, void* pUserData)
{
    if (!pCallback(pNode, pUserData))
        return;
    if (!pNode->HasPosLeaf())
        WalkNode(pNode->GetPos(), pCallback, pUserData);
    if (!pNode->HasNegLeaf())
        WalkNode(pNode->GetNeg(), pCallback, pUserData);
}

uintptr_t MapLink(bool bLeaf, udword uTriangle, const AABBNoLeafNode* pChild,
                  const AABBNoLeafNode* pTemp, AABBQuantizedNoLeafNode* pNodes)
{
    if (bLeaf)
        return MakeTriangleLink(uTriangle);
    // Both arrays share one order, so the child's index in the temporary array is also its index
    // in the final one. The result is an absolute address, so the final records must not be moved
    // or copied elsewhere without remapping.
    return reinterpret_cast<uintptr_t>(&pNodes[pChild - pTemp]);
}
} // namespace

AABBQuantizedNoLeafTree::~AABBQuantizedNoLeafTree() { OpcDeleteArray(mNodes, mNbNodes); }

bool AABBQuantizedNoLeafTree::Build(const AABBTree* pTree)
{
    if (!IsComplete(pTree, 2))
        return false;
    OpcDeleteArray(mNodes, mNbNodes);
    mNbNodes = pTree->GetNbPrimitives() - 1;

    AABBNoLeafNode* pTemp =
        OpcNewArray<AABBNoLeafNode>(mNbNodes, k_OPC_SOURCE_STDAFX, k_OPC_LINE_STDAFX);
    mNodes =
        OpcNewArray<AABBQuantizedNoLeafNode>(mNbNodes, k_OPC_SOURCE_STDAFX, k_OPC_LINE_STDAFX);
    if (!pTemp || !mNodes)
    {
        // Either allocation may have failed, so both arrays are released while mNbNodes still
        // holds their length; it is zeroed only afterwards. The previous tree is already gone by
        // now.
        OpcDeleteArray(pTemp, mNbNodes);
        OpcDeleteArray(mNodes, mNbNodes);
        mNbNodes = 0;
        return false;
    }
    AABBNoLeafTree::Flatten(pTemp, pTree);

    const QuantizationScales s = ComputeQuantizationScales(pTemp, mNbNodes);
    mCenterCoeff = s.mCenterCoeff;
    mExtentsCoeff = s.mExtentsCoeff;
    for (udword i = 0; i < mNbNodes; ++i)
    {
        // The scales in s are the ones whose coefficients were stored above; boxes can be read
        // back only with that matching pair.
        QuantizeBox(mNodes[i].mAABB, pTemp[i].mCenter, pTemp[i].mExtents, s);
        const AABBNoLeafNode& t = pTemp[i];
        mNodes[i].mPosData = MapLink(t.HasPosLeaf(), t.GetPosPrimitive(), t.GetPos(), pTemp, mNodes);
        mNodes[i].mNegData = MapLink(t.HasNegLeaf(), t.GetNegPrimitive(), t.GetNeg(), pTemp, mNodes);
    }
    OpcDeleteArray(pTemp, mNbNodes);
    return true;
}

bool AABBQuantizedNoLeafTree::Walk(WalkingCallback pCallback, void* pUserData) const
{
    if (!pCallback)
        return false;
    if (mNodes)
        WalkNode(mNodes, pCallback, pUserData);
    return true;
}
} // namespace Opcode
