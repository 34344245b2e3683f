#pragma once
#include "opc_point.h"

namespace Opcode
{
struct IndexedTriangle
{
    udword mVRef[3];
};

// The three vertices of one triangle, in index order.
struct VertexPointers
{
    const Point* mVertex[3];
};

// Where the application keeps a mesh: triangle records of three vertex indices and vertices
// of three floats (or doubles), each at its own stride. Never owns the arrays; they must
// outlive every model built on it.
class MeshInterface
{
public:
    void SetNbTriangles(udword n) { mNbTris = n; }
    void SetNbVertices(udword n) { mNbVerts = n; }
    void SetPointers(const IndexedTriangle* pTris, const void* pVerts)
    {
        mTris = pTris;
        mVerts = pVerts;
    }
    void SetStrides(udword uTriStride, udword uVertexStride)
    {
        mTriStride = uTriStride;
        mVertexStride = uVertexStride;
    }
    bool IsValid() const { return mNbTris && mNbVerts && mTris && mVerts; }
    udword GetNbTriangles() const { return mNbTris; }
    udword GetNbVertices() const { return mNbVerts; }

    // No bounds test: i must be below the triangle count and its indices below the vertex
    // count. Double-precision vertices come through one shared buffer, valid until the next
    // such fetch anywhere.
    // Single-precision fetches are inline: the colliders make one per tested triangle.
    void GetTriangle(VertexPointers& vp, udword i) const
    {
        if (!mSingle)
        {
            GetDoubleTriangle(vp, i);
            return;
        }
        const udword* pRef = reinterpret_cast<const IndexedTriangle*>(
                                 reinterpret_cast<const ubyte*>(mTris) + size_t(i) * mTriStride)
                                 ->mVRef;
        const ubyte* pVerts = static_cast<const ubyte*>(mVerts);
        for (int k = 0; k < 3; ++k)
            vp.mVertex[k] =
                reinterpret_cast<const Point*>(pVerts + size_t(pRef[k]) * mVertexStride);
    }
    void GetDoubleTriangle(VertexPointers& vp, udword i) const;
    // Index of the first triangle that names a vertex at or past the vertex count, or the
    // triangle count when every index is in range.
    udword FindBadTriangle() const;

    udword mNbTris = 0;
    udword mNbVerts = 0;
    const IndexedTriangle* mTris = nullptr;
    const void* mVerts = nullptr;
    udword mTriStride = 12;
    udword mVertexStride = 12;
    bool mSingle = true;
};
} // namespace Opcode
