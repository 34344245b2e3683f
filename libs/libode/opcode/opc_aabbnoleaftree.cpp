#include "opc_aabbnoleaftree.h"

#include "opc_aabbtree.h"
#include "opc_meshinterface.h"

namespace Opcode
{
namespace
{
void FlattenNode(AABBNoLeafNode* pNodes, udword r, const AABBTreeNode* pNode, udword& uNext);

uintptr_t FlattenSide(AABBNoLeafNode* pNodes, const AABBTreeNode* pChild, udword& uNext)
{
    if (pChild->IsLeaf())
        return MakeTriangleLink(pChild->GetPrimitives()[0]);
    const udword p = uNext++;
    FlattenNode(pNodes, p, pChild, uNext);
    return reinterpret_cast<uintptr_t>(&pNodes[p]);
}

void FlattenNode(AABBNoLeafNode* pNodes, udword r, const AABBTreeNode* pNode, udword& uNext)
{
    pNodes[r].mCenter = pNode->GetAABB()->mCenter;
    pNodes[r].mExtents = pNode->GetAABB()->mExtents;
    pNodes[r].mPosData = FlattenSide(pNodes, pNode->GetPos(), uNext);
    pNodes[r].mNegData = FlattenSide(pNodes, pNode->GetNeg(), uNext);
}

void WalkNode(const AABBNoLeafNode* pNode, WalkingCallback pCallback, void* pUserData)
{
    if (!pCallback(pNode, pUserData))
        return;
    if (!pNode->HasPosLeaf())
        WalkNode(pNode->GetPos(), pCallback, pUserData);
    if (!pNode->HasNegLeaf())
        WalkNode(pNode->GetNeg(), pCallback, pUserData);
}

void SideBounds(const MeshInterface* pMesh, uintptr_t uLink, Point& min, Point& max)
{
    if (IsTriangleLink(uLink))
    {
        VertexPointers vp;
        pMesh->GetTriangle(vp, LinkTriangle(uLink));
        min = max = *vp.mVertex[0];
        for (int k = 1; k < 3; ++k)
        {
            for (int a = 0; a < 3; ++a)
            {
                const float v = (*vp.mVertex[k])[a];
                if (v < min[a])
                    min[a] = v;
                if (v > max[a])
                    max[a] = v;
            }
        }
        return;
    }
    const AABBNoLeafNode* pChild = reinterpret_cast<const AABBNoLeafNode*>(uLink);
    min = pChild->mCenter - pChild->mExtents;
    max = pChild->mCenter + pChild->mExtents;
}
} // namespace

AABBNoLeafTree::~AABBNoLeafTree() { OpcDeleteArray(mNodes, mNbNodes); }

void AABBNoLeafTree::Flatten(AABBNoLeafNode* pNodes, const AABBTreeNode* pRoot)
{
    udword uNext = 1;
    FlattenNode(pNodes, 0, pRoot, uNext);
}

bool AABBNoLeafTree::Build(const AABBTree* pTree)
{
    if (!IsComplete(pTree, 2))
        return false;
    const udword uNeeded = pTree->GetNbPrimitives() - 1;
    if (uNeeded != mNbNodes || !mNodes)
    {
        OpcDeleteArray(mNodes, mNbNodes);
        mNbNodes = uNeeded;
        mNodes = OpcNewArray<AABBNoLeafNode>(uNeeded, k_OPC_SOURCE_STDAFX, k_OPC_LINE_STDAFX);
        if (!mNodes)
        {
            mNbNodes = 0;
            return false;
        }
    }
    Flatten(mNodes, pTree);
    return true;
}

bool AABBNoLeafTree::Refit(const MeshInterface* pMesh)
{
    if (!pMesh)
        return false;
    for (udword i = mNbNodes; i--;)
    {
        AABBNoLeafNode& node = mNodes[i];
        Point posMin, posMax, negMin, negMax;
        SideBounds(pMesh, node.mPosData, posMin, posMax);
        SideBounds(pMesh, node.mNegData, negMin, negMax);
        Point min, max;
        for (int a = 0; a < 3; ++a)
        {
            min[a] = posMin[a] < negMin[a] ? posMin[a] : negMin[a];
            max[a] = posMax[a] > negMax[a] ? posMax[a] : negMax[a];
        }
        node.mCenter = (min + max) * 0.5f;
        node.mExtents = (max - min) * 0.5f;
    }
    return true;
}

bool AABBNoLeafTree::Walk(WalkingCallback pCallback, void* pUserData) const
{
    if (!pCallback)
        return false;
    if (mNodes)
        WalkNode(mNodes, pCallback, pUserData);
    return true;
}
} // namespace Opcode
