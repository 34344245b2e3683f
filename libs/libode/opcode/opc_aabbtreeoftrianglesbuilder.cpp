/*
 * Answers the geometric questions of a tree build over triangles: the box around a run of them,
 * the coordinate to split that run at, and the coordinate that stands for one triangle. Vertices
 * are fetched by triangle index through mIMesh, which must be set first because no method tests
 * it.
 */
#include "opc_aabbtreeoftrianglesbuilder.h"

#include "opc_meshinterface.h"

namespace Opcode
{
bool AABBTreeOfTrianglesBuilder::ComputeGlobalBox(const udword* pPrimitives, udword uNb,
                                                  AABB& box) const
{
    if (!pPrimitives || !uNb)
        return false;
    // Inverted bounds, so that the first vertex read replaces both.
    Point min(MAX_FLOAT, MAX_FLOAT, MAX_FLOAT);
    Point max(-MAX_FLOAT, -MAX_FLOAT, -MAX_FLOAT);
    VertexPointers vp;
    for (udword i = 0; i < uNb; ++i)
    {
        mIMesh->GetTriangle(vp, pPrimitives[i]);
        for (int k = 0; k < 3; ++k)
        {
            for (int a = 0; a < 3; ++a)
            {
                const float v = (*vp.mVertex[k])[a];
                if (v < min[a])
                    min[a] = v;
                // Not an else-if: the first vertex has to set min and max alike.
                if (v > max[a])
                    max[a] = v;
            }
        }
    }
    box.SetMinMax(min, max);
    return true;
}

float AABBTreeOfTrianglesBuilder::GetSplitValue(const udword* pPrimitives, udword uNb,
                                                const AABB& box, udword uAxis) const
{
    if (!(mSettings.mRules & SPLIT_GEOM_CENTER))
        return AABBTreeBuilder::GetSplitValue(pPrimitives, uNb, box, uAxis);
    float fSum = 0.0f;
    VertexPointers vp;
    for (udword i = 0; i < uNb; ++i)
    {
        mIMesh->GetTriangle(vp, pPrimitives[i]);
        fSum += (*vp.mVertex[0])[int(uAxis)];
        fSum += (*vp.mVertex[1])[int(uAxis)];
        fSum += (*vp.mVertex[2])[int(uAxis)];
    }
    // Each triangle adds three coordinates, so two triangles summing to 12 give 12 / 6 = 2. A run
    // of 0 would divide by zero.
    return fSum / float(uNb * 3);
}

float AABBTreeOfTrianglesBuilder::GetPrimitiveValue(udword uIndex, udword uAxis) const
{
    VertexPointers vp;
    mIMesh->GetTriangle(vp, uIndex);
    const int a = int(uAxis);
    return ((*vp.mVertex[0])[a] + (*vp.mVertex[1])[a] + (*vp.mVertex[2])[a]) * 0.33333334f;
}
} // namespace Opcode
