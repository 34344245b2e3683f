#pragma once
#include "opc_aabboptimizedtree.h"
#include "opc_optimizednodes.h"

namespace Opcode
{
// Leaf form with 16-bit boxes: 2n - 1 records; read a box back with the two coefficients.
class AABBQuantizedTree : public AABBOptimizedTree
{
public:
    ~AABBQuantizedTree() override;
    bool Build(const AABBTree* pTree) override;
    bool Refit(const MeshInterface*) override { return false; }
    bool Walk(WalkingCallback pCallback, void* pUserData) const override;
    udword GetUsedBytes() const override { return mNbNodes * udword(sizeof(AABBQuantizedNode)); }

    const AABBQuantizedNode* GetNodes() const { return mNodes; }
    const Point& GetCenterCoeff() const { return mCenterCoeff; }
    const Point& GetExtentsCoeff() const { return mExtentsCoeff; }

private:
    AABBQuantizedNode* mNodes = nullptr; // owned
    Point mCenterCoeff;
    Point mExtentsCoeff;
};
} // namespace Opcode
