#pragma once
#include "opc_matrix3x3.h"

namespace Opcode
{
class Matrix4x4;

// Oriented box: the rows of mRot are its axes in the parent frame, mExtents its half sizes.
class OBB
{
public:
    // Rigid transform with this box's rotation and no translation.
    void ToMatrix(Matrix4x4& dest) const;
    // True when this box lies entirely inside `outer` (touching faces count as inside).
    bool IsInside(const OBB& outer) const;

    Point mCenter;
    Point mExtents;
    Matrix3x3 mRot;
};
} // namespace Opcode
