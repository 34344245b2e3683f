/*
 * Builds the binary tree from the top down over one shared index list. BuildHierarchy computes a
 * node's box, lets Subdivide cut its run, then recurses into both children. Subdivide gets the cut
 * from ChooseSplit, whose axis rules use Split to reorder the run in place, so each child is a
 * contiguous slice of its parent's run. Bit 0 of mPos records whether a pair came from the
 * builder's pool, and the destructor frees only pairs that did not.
 */
#include "opc_aabbtreenode.h"

#include <utility>

#include "opc_aabbtreebuilder.h"

namespace Opcode
{
namespace
{
// First axis wins ties: axis 1 replaces 0 only when strictly larger, and so on.
udword LargestAxis(const Point& p)
{
    udword uAxis = p.y > p.x ? 1 : 0;
    return p.z > p[int(uAxis)] ? 2 : uAxis;
}

udword SmallestAxis(const float aValues[3])
{
    udword uAxis = aValues[1] < aValues[0] ? 1 : 0;
    return aValues[2] < aValues[uAxis] ? 2 : uAxis;
}
} // namespace

AABBTreeNode::~AABBTreeNode()
{
    if (mPos && !(mPos & 1))
    {
        AABBTreeNode* pPair = GetPos();
        OpcDeleteArray(pPair, 2);
    }
    // The primitives pointer is only cleared, not freed, because it points into the tree's index
    // list.
    mPos = 0;
    mNodePrimitives = nullptr;
    mNbPrimitives = 0;
}

void AABBTreeNode::BuildHierarchy(AABBTreeBuilder* pBuilder)
{
    // The box must come before Subdivide, which reads mBV for the axis choice and the split value.
    pBuilder->ComputeGlobalBox(mNodePrimitives, mNbPrimitives, mBV);
    Subdivide(pBuilder);
    if (IsLeaf())
        return;
    GetPos()->BuildHierarchy(pBuilder);
    GetNeg()->BuildHierarchy(pBuilder);
}

udword AABBTreeNode::Split(udword uAxis, AABBTreeBuilder* pBuilder)
{
    const float fSplit = pBuilder->GetSplitValue(mNodePrimitives, mNbPrimitives, mBV, uAxis);
    udword uNbPos = 0;
    for (udword i = 0; i < mNbPrimitives; ++i)
    {
        // Slots before uNbPos hold values above fSplit. A value equal to it stays negative, so a
        // run lying entirely on the split value yields 0.
        if (pBuilder->GetPrimitiveValue(mNodePrimitives[i], uAxis) > fSplit)
        {
            std::swap(mNodePrimitives[i], mNodePrimitives[uNbPos]);
            ++uNbPos;
        }
    }
    return uNbPos;
}

// Positive count of the split made by the first axis rule present; 0 when the split found
// nothing valid. bFailed when no axis rule is present.
udword AABBTreeNode::ChooseSplit(AABBTreeBuilder* pBuilder, bool& bFailed)
{
    const udword uRules = pBuilder->mSettings.mRules;
    const udword n = mNbPrimitives;
    if (uRules & SPLIT_LARGEST_AXIS)
        return Split(LargestAxis(mBV.mExtents), pBuilder);

    if (uRules & SPLIT_SPLATTER_POINTS)
    {
        Point means(0.0f, 0.0f, 0.0f);
        for (udword i = 0; i < n; ++i)
            for (udword a = 0; a < 3; ++a)
                means[int(a)] += pBuilder->GetPrimitiveValue(mNodePrimitives[i], a);
        means = means * (1.0f / float(n));
        Point vars(0.0f, 0.0f, 0.0f);
        for (udword i = 0; i < n; ++i)
        {
            for (udword a = 0; a < 3; ++a)
            {
                const float d = pBuilder->GetPrimitiveValue(mNodePrimitives[i], a) - means[int(a)];
                vars[int(a)] += d * d;
            }
        }
        // Dividing by n - 1 needs at least two primitives; Subdivide returns earlier for a single
        // one.
        vars = vars * (1.0f / float(n - 1));
        return Split(LargestAxis(vars), pBuilder);
    }

    if (uRules & SPLIT_BALANCED)
    {
        float aRatios[3];
        for (udword a = 0; a < 3; ++a)
        {
            // Squared distance from an even cut: with n = 10 and counts 9, 6 and 2 the values are
            // 0.16, 0.01 and 0.09, so axis 1 wins. The winner is split again because later trials
            // reordered the run.
            const float r = float(Split(a, pBuilder)) / float(n) - 0.5f;
            aRatios[a] = r * r;
        }
        return Split(SmallestAxis(aRatios), pBuilder);
    }

    if (uRules & SPLIT_BEST_AXIS)
    {
        udword aOrder[3] = {0, 1, 2};
        for (int iPass = 0; iPass < 3; ++iPass)
            for (int j = 0; j < 2; ++j)
                if (mBV.mExtents[int(aOrder[j + 1])] > mBV.mExtents[int(aOrder[j])])
                    std::swap(aOrder[j], aOrder[j + 1]);
        for (udword a : aOrder)
        {
            const udword uNbPos = Split(a, pBuilder);
            if (uNbPos && uNbPos != n)
                return uNbPos;
        }
        return 0;
    }

    if (uRules & SPLIT_FIFTY)
        return n / 2;

    bFailed = true;
    return 0;
}

bool AABBTreeNode::Subdivide(AABBTreeBuilder* pBuilder)
{
    if (!pBuilder)
        return false;
    if (mNbPrimitives == 1 || !pBuilder->ValidateSubdivision(mNodePrimitives, mNbPrimitives, mBV))
        return true;

    bool bFailed = false;
    udword uNbPos = ChooseSplit(pBuilder, bFailed);
    if (bFailed)
        return false;
    if (!uNbPos || uNbPos == mNbPrimitives)
    {
        // A limit of 1 demands single-primitive leaves, so the run is then halved as it lies: 5
        // gives 2 and 3.
        if (pBuilder->mSettings.mLimit != 1)
            return true;
        uNbPos = mNbPrimitives / 2;
    }

    AABBTreeNode* pPair;
    if (pBuilder->mNodeBase)
    {
        // mCount includes the root, which takes no pool slot: a count of 1 puts the pair at 0 and
        // 1, and the next count, 3, at 2 and 3.
        pPair = pBuilder->mNodeBase + (pBuilder->mCount - 1);
        mPos = reinterpret_cast<uintptr_t>(pPair) | 1;
    }
    else
    {
        pPair = OpcNewArray<AABBTreeNode>(2, k_OPC_SOURCE_STDAFX, k_OPC_LINE_STDAFX);
        if (!pPair)
            return false;
        mPos = reinterpret_cast<uintptr_t>(pPair);
    }
    pBuilder->mCount += 2;

    pPair[0].mNodePrimitives = mNodePrimitives;
    pPair[0].mNbPrimitives = uNbPos;
    pPair[1].mNodePrimitives = mNodePrimitives + uNbPos;
    pPair[1].mNbPrimitives = mNbPrimitives - uNbPos;
    return true;
}
} // namespace Opcode
