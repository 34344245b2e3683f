#pragma once
// Geometric routines shared by the colliders; they work on plain vectors, not on geoms.
// A clipping plane is (nx, ny, nz, d) with signed distance n . x + d (note the plus sign).
#include "collision_kernel.h"

// 1 and pos, normal, depth filled when the spheres touch; else 0, c untouched.
int dCollideSpheres(const dVector3 p1, dReal r1, const dVector3 p2, dReal r2, dContactGeom* c);
void dClosestLineSegmentPoints(const dVector3 a1, const dVector3 a2, const dVector3 b1,
                               const dVector3 b2, dVector3 cp1, dVector3 cp2);
// side holds the box's full side lengths.
void dClosestLineBoxPoints(const dVector3 p1, const dVector3 p2, const dVector3 c, const dMatrix3 R,
                           const dVector3 side, dVector3 lret, dVector3 bret);
bool dClipEdgeToPlane(dVector3 e0, dVector3 e1, const dVector4 plane);
// out must hold twice count corners.
void dClipPolyToPlane(const dVector3 in[], int count, dVector3 out[], int& outCount,
                      const dVector4 plane);

// Column i of a rotation (a geom's local axis i in world coordinates).
inline dReal dDotColumn(const dReal* v, const dReal* R, int i)
{
    return v[0] * R[i] + v[1] * R[4 + i] + v[2] * R[8 + i];
}
inline dReal dDotColumns(const dReal* R1, int i, const dReal* R2, int j)
{
    return R1[i] * R2[j] + R1[4 + i] * R2[4 + j] + R1[8 + i] * R2[8 + j];
}
inline void dGetColumn(dReal* out, const dReal* R, int i)
{
    out[0] = R[i];
    out[1] = R[4 + i];
    out[2] = R[8 + i];
}
// Most records a collider may write for a flags word (0 counts as 1).
inline int dMaxContacts(int flags)
{
    int n = flags & static_cast<int>(NUMC_MASK);
    return n < 1 ? 1 : n;
}
