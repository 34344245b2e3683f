#pragma once
// Caches the callers own and hand to every volume query. Only the touched list is used; the
// other fields serve temporal coherence, which the system never performs.
#include "opc_container.h"
#include "opc_obb.h"

namespace Opcode
{
class Model;

struct VolumeCache
{
    Container TouchedPrimitives; // result of the last query made with this cache
    const Opcode::Model* Model = nullptr;
};

struct OBBCache : VolumeCache
{
    OBBCache() { FatBox.mRot.Identity(); }
    OBB FatBox;
    float FatCoeff = 1.1f;
};

struct SphereCache : VolumeCache
{
    Point Center;
    float FatRadius2 = 0.0f;
    float FatCoeff = 1.1f;
};
} // namespace Opcode
