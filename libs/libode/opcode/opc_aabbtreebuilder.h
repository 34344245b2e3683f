#pragma once
#include "opc_aabb.h"
#include "opc_buildsettings.h"

namespace Opcode
{
class AABBTreeNode;

// What the subdivision of the generic tree asks of the kind of primitive it splits.
class AABBTreeBuilder
{
public:
    virtual ~AABBTreeBuilder() = default;
    // Box of a run of primitives; false (box untouched) for a missing or empty run.
    virtual bool ComputeGlobalBox(const udword* pPrimitives, udword uNb, AABB& box) const = 0;
    // The box centre on the axis.
    virtual float GetSplitValue(const udword* pPrimitives, udword uNb, const AABB& box,
                                udword uAxis) const;
    virtual float GetPrimitiveValue(udword uIndex, udword uAxis) const = 0;
    // True while the run is larger than the leaf limit.
    virtual bool ValidateSubdivision(const udword* pPrimitives, udword uNb, const AABB& box) const;

    BuildSettings mSettings;
    udword mNbPrimitives = 0;
    AABBTreeNode* mNodeBase = nullptr; // the tree's pool while a complete tree is built
    udword mCount = 0;                 // nodes created, root included
};
} // namespace Opcode
