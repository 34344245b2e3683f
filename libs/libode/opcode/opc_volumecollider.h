#pragma once
#include "opc_collider.h"
#include "opc_container.h"
#include "opc_optimizednodes.h"

namespace Opcode
{
// Base of the colliders that list the triangles a volume touches. The list belongs to the
// cache handed to the query; the collider only points at it.
class VolumeCollider : public Collider
{
public:
    ~VolumeCollider() override { mTouchedPrimitives = nullptr; }

    udword GetNbTouchedPrimitives() const
    {
        return mTouchedPrimitives ? mTouchedPrimitives->GetNbEntries() : 0;
    }
    const udword* GetTouchedPrimitives() const
    {
        return mTouchedPrimitives ? mTouchedPrimitives->GetEntries() : nullptr;
    }
    udword GetNbVolumeBVTests() const { return mNbVolumeBVTests; }
    udword GetNbVolumePrimTests() const { return mNbVolumePrimTests; }

protected:
    void InitQuery() override
    {
        Collider::InitQuery();
        mNbVolumeBVTests = 0;
        mNbVolumePrimTests = 0;
    }

    // Lists every triangle under a node, positive side first, until ContactFound holds.
    void Dump(const AABBCollisionNode* pNode) { DumpLeafForm(pNode); }
    void Dump(const AABBNoLeafNode* pNode) { DumpNoLeafForm(pNode); }
    void Dump(const AABBQuantizedNode* pNode) { DumpLeafForm(pNode); }
    void Dump(const AABBQuantizedNoLeafNode* pNode) { DumpNoLeafForm(pNode); }

    template <class Node> void DumpLeafForm(const Node* pNode)
    {
        while (!pNode->IsLeaf())
        {
            DumpLeafForm(pNode->GetPos());
            if (IsContactFound())
                return;
            pNode = pNode->GetNeg();
        }
        mTouchedPrimitives->Add(pNode->GetPrimitive());
    }

    template <class Node> void DumpNoLeafForm(const Node* pNode)
    {
        for (;;)
        {
            if (pNode->HasPosLeaf())
                mTouchedPrimitives->Add(pNode->GetPosPrimitive());
            else
                DumpNoLeafForm(pNode->GetPos());
            if (IsContactFound())
                return;
            if (pNode->HasNegLeaf())
            {
                mTouchedPrimitives->Add(pNode->GetNegPrimitive());
                return;
            }
            pNode = pNode->GetNeg();
        }
    }

    void GetNodeBox(const AABBCollisionNode* p, Point& c, Point& e) const
    {
        c = p->mCenter;
        e = p->mExtents;
    }
    void GetNodeBox(const AABBNoLeafNode* p, Point& c, Point& e) const
    {
        c = p->mCenter;
        e = p->mExtents;
    }
    void GetNodeBox(const AABBQuantizedNode* p, Point& c, Point& e) const
    {
        Dequantize(p->mAABB, mCenterCoeff, mExtentsCoeff, c, e);
    }
    void GetNodeBox(const AABBQuantizedNoLeafNode* p, Point& c, Point& e) const
    {
        Dequantize(p->mAABB, mCenterCoeff, mExtentsCoeff, c, e);
    }

    // Reaching a triangle: tested by the derived collider, or listed on the boxes alone.
    template <class D, bool bPrimTests> void ReachTriangle(D& d, udword uTriangle)
    {
        if constexpr (bPrimTests)
            d.TestPrimitive(uTriangle, Contact);
        else
        {
            mFlags |= Contact;
            mTouchedPrimitives->Add(uTriangle);
        }
    }

    // The shared walk of the leaf forms. D provides NodeOverlap and NodeInside on a node's
    // box and TestPrimitive on a triangle.
    template <class D, bool bPrimTests, class Node> void WalkLeafForm(D& d, const Node* pNode)
    {
        for (;;)
        {
            Point c, e;
            GetNodeBox(pNode, c, e);
            if (!d.NodeOverlap(c, e))
                return;
            if (d.NodeInside(c, e))
            {
                mFlags |= Contact;
                Dump(pNode);
                return;
            }
            if (pNode->IsLeaf())
            {
                ReachTriangle<D, bPrimTests>(d, pNode->GetPrimitive());
                return;
            }
            WalkLeafForm<D, bPrimTests>(d, pNode->GetPos());
            if (IsContactFound())
                return;
            pNode = pNode->GetNeg();
        }
    }

    template <class D, bool bPrimTests, class Node> void WalkNoLeafForm(D& d, const Node* pNode)
    {
        for (;;)
        {
            Point c, e;
            GetNodeBox(pNode, c, e);
            if (!d.NodeOverlap(c, e))
                return;
            if (d.NodeInside(c, e))
            {
                mFlags |= Contact;
                Dump(pNode);
                return;
            }
            if (pNode->HasPosLeaf())
                ReachTriangle<D, bPrimTests>(d, pNode->GetPosPrimitive());
            else
                WalkNoLeafForm<D, bPrimTests>(d, pNode->GetPos());
            if (IsContactFound())
                return;
            if (pNode->HasNegLeaf())
            {
                ReachTriangle<D, bPrimTests>(d, pNode->GetNegPrimitive());
                return;
            }
            pNode = pNode->GetNeg();
        }
    }

    // Walks the model's tree in the form its code names; the quantized forms take their
    // coefficients first.
    template <class D> void WalkModelTree(D& d);

    Container* mTouchedPrimitives = nullptr; // borrowed from the cache of the current query
    Point mCenterCoeff;
    Point mExtentsCoeff;
    udword mNbVolumeBVTests = 0;
    udword mNbVolumePrimTests = 0;
};
} // namespace Opcode

#include "opc_volumecollider_walk.h"
