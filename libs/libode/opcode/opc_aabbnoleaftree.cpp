/*
 * Flattens the inner nodes of a generic tree into one aligned array, folding each leaf into its
 * parent's link as a triangle number. Build reserves records through a shared counter and writes
 * child links as distances from the parent. Because a child always lies after its parent, Refit
 * can recompute the boxes in a single backward pass without recursion.
 */
#include "opc_aabbnoleaftree.h"

#include "opc_aabbtree.h"
#include "opc_meshinterface.h"

namespace Opcode
{
namespace
{
void FlattenNode(AABBNoLeafNode* pNodes, udword r, const AABBTreeNode* pNode, udword& uNext);

udword FlattenSide(AABBNoLeafNode* pNodes, udword r, const AABBTreeNode* pChild, udword& uNext)
{
    // A leaf gets no record of its own, which is why n triangles need only n - 1 records.
    if (pChild->IsLeaf())
        return udword(MakeTriangleLink(pChild->GetPrimitives()[0]));
    const udword p = uNext++;
    FlattenNode(pNodes, p, pChild, uNext);
    // The distance in records is shifted left to leave the low bit clear, unlike a triangle link.
    // A child at record 5 under a parent at 2 is stored as 6. Being relative, the link does not
    // depend on where the array lies.
    return (p - r) << 1;
}

void FlattenNode(AABBNoLeafNode* pNodes, udword r, const AABBTreeNode* pNode, udword& uNext)
{
    pNodes[r].mCenter = pNode->GetAABB()->mCenter;
    pNodes[r].mExtents = pNode->GetAABB()->mExtents;
    pNodes[r].mPosData = FlattenSide(pNodes, r, pNode->GetPos(), uNext);
    pNodes[r].mNegData = FlattenSide(pNodes, r, pNode->GetNeg(), uNext);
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

void SideBounds(const MeshInterface* pMesh, bool bLeaf, udword uTriangle,
                const AABBNoLeafNode* pChild, Point& min, Point& max)
{
    // A leaf side has no stored box, so its bounds come from the mesh's current vertices: start at
    // the first vertex, then widen by the other two. pChild means nothing in this case and is not
    // read.
    if (bLeaf)
    {
        VertexPointers vp;
        pMesh->GetTriangle(vp, uTriangle);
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
    min = pChild->mCenter - pChild->mExtents;
    max = pChild->mCenter + pChild->mExtents;
}
} // namespace

AABBNoLeafTree::~AABBNoLeafTree() { OpcFree(mBlock); }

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
        // The old block goes before the new one is requested, so a failed allocation leaves an
        // empty tree with a count of 0, not the previous one.
        OpcFree(mBlock);
        mBlock = nullptr;
        mNodes = nullptr;
        mNbNodes = 0;
        // Aligned to a record's size: a walk reads one cache line per record.
        constexpr uintptr_t k_ALIGN = sizeof(AABBNoLeafNode);
        // The extra record's worth of bytes leaves room to move the start up to the next boundary.
        // The mask works only while the record size is a power of two: with 32, a block at 0x1008
        // puts the first record at 0x1020. mBlock keeps the original address, the one that must be
        // freed.
        mBlock = OpcAlloc(uNeeded * sizeof(AABBNoLeafNode) + k_ALIGN, k_OPC_SOURCE_STDAFX,
                          k_OPC_LINE_STDAFX);
        if (!mBlock)
            return false;
        mNbNodes = uNeeded;
        mNodes = reinterpret_cast<AABBNoLeafNode*>(
            (reinterpret_cast<uintptr_t>(mBlock) + k_ALIGN - 1) & ~(k_ALIGN - 1));
        for (udword i = 0; i < uNeeded; ++i)
            new (mNodes + i) AABBNoLeafNode();
    }
    Flatten(mNodes, pTree);
    return true;
}

bool AABBNoLeafTree::Refit(const MeshInterface* pMesh)
{
    if (!pMesh)
        return false;
    // Runs from last to first so that both child boxes are already fresh when their parent reads
    // them; forward order would merge stale boxes. Links are untouched, so the mesh must keep its
    // triangle numbering. With no records the loop is skipped and the answer is still true.
    for (udword i = mNbNodes; i--;)
    {
        AABBNoLeafNode& node = mNodes[i];
        Point posMin, posMax, negMin, negMax;
        SideBounds(pMesh, node.HasPosLeaf(), node.GetPosPrimitive(), node.GetPos(), posMin, posMax);
        SideBounds(pMesh, node.HasNegLeaf(), node.GetNegPrimitive(), node.GetNeg(), negMin, negMax);
        Point min, max;
        for (int a = 0; a < 3; ++a)
        {
            min[a] = posMin[a] < negMin[a] ? posMin[a] : negMin[a];
            max[a] = posMax[a] > negMax[a] ? posMax[a] : negMax[a];
        }
        // If one side spans 0 to 2 on an axis and the other 1 to 6, the union is 0 to 6: centre 3,
        // extent 3.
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
