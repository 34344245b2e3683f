#pragma once
#include "opc_basemodel.h"

namespace Opcode
{
// The model the triangle meshes use.
class Model : public BaseModel
{
public:
    // False, with nothing changed, for a missing or invalid mesh, a vertex index past the
    // vertex count, or a leaf limit other than 1; false after the release when a tree cannot
    // be built.
    bool Build(const ModelCreate& create) override;
    // Size of the optimized tree's node array; 0 without one.
    udword GetUsedBytes() const override;
};
} // namespace Opcode
