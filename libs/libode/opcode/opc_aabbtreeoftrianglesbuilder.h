#pragma once
#include "opc_aabbtreebuilder.h"

namespace Opcode
{
class MeshInterface;

// Builder over the triangles of a mesh interface (borrowed for the build).
class AABBTreeOfTrianglesBuilder : public AABBTreeBuilder
{
public:
    bool ComputeGlobalBox(const udword* pPrimitives, udword uNb, AABB& box) const override;
    // With SPLIT_GEOM_CENTER the mean of the run's vertex coordinates, else the box centre.
    float GetSplitValue(const udword* pPrimitives, udword uNb, const AABB& box,
                        udword uAxis) const override;
    // Centroid coordinate.
    float GetPrimitiveValue(udword uIndex, udword uAxis) const override;

    const MeshInterface* mIMesh = nullptr;
};
} // namespace Opcode
