/*
 * Fetches triangles whose vertices may be doubles and scans a mesh for vertex indices out of
 * range. Both jobs reach their records through the strides of the mesh.
 */
#include "opc_meshinterface.h"

namespace Opcode
{
namespace
{
Point gVertexCache[3];

const IndexedTriangle* TriangleAt(const MeshInterface& mesh, udword i)
{
    // Strides count bytes, hence the byte pointer: at stride 16, triangle 3 starts at byte 48.
    return reinterpret_cast<const IndexedTriangle*>(reinterpret_cast<const ubyte*>(mesh.mTris) +
                                                    size_t(i) * mesh.mTriStride);
}
} // namespace

void MeshInterface::GetDoubleTriangle(VertexPointers& vp, udword i) const
{
    const IndexedTriangle* pTri = TriangleAt(*this, i);
    const ubyte* pVerts = static_cast<const ubyte*>(mVerts);
    for (int k = 0; k < 3; ++k)
    {
        const ubyte* pVertex = pVerts + size_t(pTri->mVRef[k]) * mVertexStride;
        if (mSingle)
        {
            vp.mVertex[k] = reinterpret_cast<const Point*>(pVertex);
            continue;
        }
        const double* pD = reinterpret_cast<const double*>(pVertex);
        gVertexCache[k] = Point(float(pD[0]), float(pD[1]), float(pD[2]));
        // Points into the shared buffer rather than the mesh, so a caller that needs the vertices
        // after another fetch must copy them.
        vp.mVertex[k] = &gVertexCache[k];
    }
}

udword MeshInterface::FindBadTriangle() const
{
    for (udword i = 0; i < mNbTris; ++i)
    {
        const IndexedTriangle* pTri = TriangleAt(*this, i);
        // The indices are unsigned, so one upper test is enough: with 8 vertices, 7 passes and 8
        // fails.
        if (pTri->mVRef[0] >= mNbVerts || pTri->mVRef[1] >= mNbVerts ||
            pTri->mVRef[2] >= mNbVerts)
            return i;
    }
    return mNbTris;
}
} // namespace Opcode
