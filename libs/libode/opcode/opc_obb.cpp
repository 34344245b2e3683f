/*
 * Turns a box's axes into a rigid transform, and tests containment by moving one box into the
 * other's frame, where the outer box is axis-aligned around the origin.
 */
#include "opc_obb.h"

#include "lcmaths.h"
#include "opc_matrix4x4.h"

namespace Opcode
{
void OBB::ToMatrix(Matrix4x4& dest) const
{
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            dest.m[i][j] = mRot.m[i][j];
        dest.m[i][3] = 0.0f;
        dest.m[3][i] = 0.0f;
    }
    dest.m[3][3] = 1.0f;
}

bool OBB::IsInside(const OBB& outer) const
{
    Matrix4x4 outerToWorld;
    outer.ToMatrix(outerToWorld);
    outerToWorld.SetTrans(outer.mCenter);
    Matrix4x4 worldToOuter;
    InvertPRMatrix(worldToOuter, outerToWorld);

    const Point c = mCenter * worldToOuter;
    Matrix3x3 rot;
    worldToOuter.GetRotation(rot);
    const Matrix3x3 r = mRot * rot;

    for (int j = 0; j < 3; ++j)
    {
        // Inner half size along outer axis j, less the outer one. Half sizes 1 and 3 give f = -2,
        // so the centre may lie from -2 to 2.
        const float f = lcMaths::fAbs(r.m[0][j] * mExtents.x) +
                        lcMaths::fAbs(r.m[1][j] * mExtents.y) +
                        lcMaths::fAbs(r.m[2][j] * mExtents.z) - outer.mExtents[j];
        if (f > c[j] || -f < c[j])
            return false;
    }
    return true;
}
} // namespace Opcode
