#pragma once
#include "stdafx.h"

namespace Opcode
{
class AABBTree;
class MeshInterface;

// Called with each visited node record; false skips everything below it.
typedef bool (*WalkingCallback)(const void* pCurrent, void* pUserData);

// A flat array of node records mirroring a complete generic tree (one triangle per leaf).
class AABBOptimizedTree
{
public:
    virtual ~AABBOptimizedTree() = default;
    // False for a missing or incomplete generic tree.
    virtual bool Build(const AABBTree* pTree) = 0;
    // Recomputes the boxes from the mesh; only the no-leaf form refits, the others answer false.
    virtual bool Refit(const MeshInterface* pMesh) = 0;
    // Depth first; false for a missing callback.
    virtual bool Walk(WalkingCallback pCallback, void* pUserData) const = 0;
    virtual udword GetUsedBytes() const = 0;

    udword GetNbNodes() const { return mNbNodes; }

protected:
    // The tree is complete and holds at least uMinPrimitives triangles.
    static bool IsComplete(const AABBTree* pTree, udword uMinPrimitives);

    udword mNbNodes = 0;
};
} // namespace Opcode
