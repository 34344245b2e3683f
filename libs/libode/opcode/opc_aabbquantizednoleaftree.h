#pragma once
#include "opc_aabboptimizedtree.h"
#include "opc_optimizednodes.h"

namespace Opcode
{
// No-leaf form with 16-bit boxes: n - 1 records; read a box back with the two coefficients.
class AABBQuantizedNoLeafTree : public AABBOptimizedTree
{
public:
    ~AABBQuantizedNoLeafTree() override;
    bool Build(const AABBTree* pTree) override;
    bool Refit(const MeshInterface*) override { return false; }
    bool Walk(WalkingCallback pCallback, void* pUserData) const override;
    udword GetUsedBytes() const override
    {
        return mNbNodes * udword(sizeof(AABBQuantizedNoLeafNode));
    }

    const AABBQuantizedNoLeafNode* GetNodes() const { return mNodes; }
    const Point& GetCenterCoeff() const { return mCenterCoeff; }
    const Point& GetExtentsCoeff() const { return mExtentsCoeff; }

private:
    AABBQuantizedNoLeafNode* mNodes = nullptr; // owned
    Point mCenterCoeff;
    Point mExtentsCoeff;
};
} // namespace Opcode
