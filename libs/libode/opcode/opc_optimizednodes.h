#pragma once
// Node records of the optimized trees. A link word is as wide as an address: either the
// address of a record of the same array (bit 0 clear) or a triangle, index x 2 + 1.
#include <cstdint>

#include "opc_point.h"

namespace Opcode
{
inline bool IsTriangleLink(uintptr_t uLink) { return uLink & 1; }
inline udword LinkTriangle(uintptr_t uLink) { return udword(uLink >> 1); }
inline uintptr_t MakeTriangleLink(udword uTriangle) { return (uintptr_t(uTriangle) << 1) | 1; }

// Leaf forms: a leaf holds one triangle; an inner record points at its first child, and the
// second child is the record right after it.
struct AABBCollisionNode
{
    bool IsLeaf() const { return IsTriangleLink(mData); }
    udword GetPrimitive() const { return LinkTriangle(mData); }
    const AABBCollisionNode* GetPos() const
    {
        return reinterpret_cast<const AABBCollisionNode*>(mData);
    }
    const AABBCollisionNode* GetNeg() const { return GetPos() + 1; }

    Point mCenter;
    Point mExtents;
    uintptr_t mData = 0;
};

// No-leaf forms: each side is either a triangle or a child record.
// The float form is 32 bytes, so that a record never spans two cache lines of an array aligned
// to 32: its links are 32-bit words, a triangle as index x 2 + 1, a child (which always follows
// its parent) as its distance in records x 2.
struct AABBNoLeafNode
{
    bool HasPosLeaf() const { return mPosData & 1; }
    bool HasNegLeaf() const { return mNegData & 1; }
    udword GetPosPrimitive() const { return mPosData >> 1; }
    udword GetNegPrimitive() const { return mNegData >> 1; }
    const AABBNoLeafNode* GetPos() const { return this + (mPosData >> 1); }
    const AABBNoLeafNode* GetNeg() const { return this + (mNegData >> 1); }

    Point mCenter;
    Point mExtents;
    udword mPosData = 0;
    udword mNegData = 0;
};

// Box in 16-bit integers; read back with the tree's coefficients.
struct QuantizedAABB
{
    sword mCenter[3] = {};
    uword mExtents[3] = {};
};

struct AABBQuantizedNode
{
    bool IsLeaf() const { return IsTriangleLink(mData); }
    udword GetPrimitive() const { return LinkTriangle(mData); }
    const AABBQuantizedNode* GetPos() const
    {
        return reinterpret_cast<const AABBQuantizedNode*>(mData);
    }
    const AABBQuantizedNode* GetNeg() const { return GetPos() + 1; }
    // Largest raw extent, compared between nodes of the same tree.
    uword GetSize() const
    {
        uword u = mAABB.mExtents[0];
        if (mAABB.mExtents[1] > u)
            u = mAABB.mExtents[1];
        if (mAABB.mExtents[2] > u)
            u = mAABB.mExtents[2];
        return u;
    }

    QuantizedAABB mAABB;
    uintptr_t mData = 0;
};

struct AABBQuantizedNoLeafNode
{
    bool HasPosLeaf() const { return IsTriangleLink(mPosData); }
    bool HasNegLeaf() const { return IsTriangleLink(mNegData); }
    udword GetPosPrimitive() const { return LinkTriangle(mPosData); }
    udword GetNegPrimitive() const { return LinkTriangle(mNegData); }
    const AABBQuantizedNoLeafNode* GetPos() const
    {
        return reinterpret_cast<const AABBQuantizedNoLeafNode*>(mPosData);
    }
    const AABBQuantizedNoLeafNode* GetNeg() const
    {
        return reinterpret_cast<const AABBQuantizedNoLeafNode*>(mNegData);
    }

    QuantizedAABB mAABB;
    uintptr_t mPosData = 0;
    uintptr_t mNegData = 0;
};

// Read-back of a quantized box.
inline void Dequantize(const QuantizedAABB& q, const Point& centerCoeff, const Point& extentsCoeff,
                       Point& center, Point& extents)
{
    for (int i = 0; i < 3; ++i)
    {
        center[i] = float(q.mCenter[i]) * centerCoeff[i];
        extents[i] = float(q.mExtents[i]) * extentsCoeff[i];
    }
}
} // namespace Opcode
