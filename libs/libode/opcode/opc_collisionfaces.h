#pragma once
#include "opc_container.h"

namespace Opcode
{
// One stabbed triangle: hit point = origin + mDistance x direction
// = (1 - mU - mV) A + mU B + mV C.
struct CollisionFace
{
    udword mFaceID;
    float mDistance;
    float mU;
    float mV;
};
static_assert(sizeof(CollisionFace) == 4 * sizeof(udword));

// A container whose entries are consecutive CollisionFace records.
class CollisionFaces : public Container
{
public:
    void AddFace(const CollisionFace& face)
    {
        Add(face.mFaceID).Add(face.mDistance).Add(face.mU).Add(face.mV);
    }
    udword GetNbFaces() const { return GetNbEntries() >> 2; }
    CollisionFace* GetFaces() const { return reinterpret_cast<CollisionFace*>(GetEntries()); }
};
} // namespace Opcode
