/*
 * Finds where each triangle crosses the line shared by the two planes and compares the two
 * intervals. TriTriOverlap first rejects a pair when one triangle lies strictly on one side of the
 * other's plane, and reuses those signed distances in ComputeInterval. When one triangle's
 * distances are all 0, CoplanarTriTri takes over with edge crossings and point containment in a
 * two-dimensional projection.
 */
#include "opc_tritrioverlap.h"

#include "lcmaths.h"

namespace Opcode
{
namespace
{
constexpr float k_EPSILON = 1e-6f;

float Snap(float d) { return lcMaths::fAbs(d) < k_EPSILON ? 0.0f : d; }

// Interval parameters of one triangle on the line where the planes meet.
struct sInterval
{
    // The interval ends are A + B / X0 and A + C / X1, left undivided.
    float A, B, C, X0, X1;
};

// False when all three distances are 0 (the coplanar case).
bool ComputeInterval(const float p[3], const float d[3], float d0d1, float d0d2, sInterval& r)
{
    // The base vertex is alone on its side of the plane or on it, so X0 and X1 are non-zero and
    // share a sign. For p = {0, 4, 2}, d = {1, 1, -1} the base is vertex 2: A = 2, B = 2, C = -2,
    // X0 = X1 = -2, ends 1 and 3.
    if (d0d1 > 0.0f)
        r = {p[2], (p[0] - p[2]) * d[2], (p[1] - p[2]) * d[2], d[2] - d[0], d[2] - d[1]};
    else if (d0d2 > 0.0f)
        r = {p[1], (p[0] - p[1]) * d[1], (p[2] - p[1]) * d[1], d[1] - d[0], d[1] - d[2]};
    else if (d[1] * d[2] > 0.0f || d[0] != 0.0f)
        r = {p[0], (p[1] - p[0]) * d[0], (p[2] - p[0]) * d[0], d[0] - d[1], d[0] - d[2]};
    else if (d[1] != 0.0f)
        r = {p[1], (p[0] - p[1]) * d[1], (p[2] - p[1]) * d[1], d[1] - d[0], d[1] - d[2]};
    else if (d[2] != 0.0f)
        r = {p[2], (p[0] - p[2]) * d[2], (p[1] - p[2]) * d[2], d[2] - d[0], d[2] - d[1]};
    else
        return false;
    return true;
}

void Sort(float& a, float& b)
{
    if (a > b)
    {
        const float t = a;
        a = b;
        b = t;
    }
}

// Edge (P, Q) of the first triangle against edge (R, S) of the second, projected on (i0, i1).
bool EdgeEdge(const Point& P, const Point& Q, const Point& R, const Point& S, int i0, int i1)
{
    const float Ax = Q[i0] - P[i0], Ay = Q[i1] - P[i1];
    const float Bx = R[i0] - S[i0], By = R[i1] - S[i1];
    const float Cx = P[i0] - R[i0], Cy = P[i1] - R[i1];
    // The lines cross at d / f along PQ and e / f along RS. P (0, 0), Q (4, 0), R (1, -1), S (1,
    // 1) give f = 8, d = 2, e = 4: a quarter and a half. Parallel edges have f = 0 and count as
    // not crossing.
    const float f = Ay * Bx - Ax * By;
    const float d = By * Cx - Bx * Cy;
    if ((f > 0.0f && d >= 0.0f && d <= f) || (f < 0.0f && d <= 0.0f && d >= f))
    {
        const float e = Ax * Cy - Ay * Cx;
        if (f > 0.0f)
            return e >= 0.0f && e <= f;
        return e >= f && e <= 0.0f;
    }
    return false;
}

bool EdgeAgainstTriangle(const Point& P, const Point& Q, const Point& U0, const Point& U1,
                         const Point& U2, int i0, int i1)
{
    return EdgeEdge(P, Q, U0, U1, i0, i1) || EdgeEdge(P, Q, U1, U2, i0, i1) ||
           EdgeEdge(P, Q, U2, U0, i0, i1);
}

float EdgeSide(const Point& R, const Point& S, const Point& V, int i0, int i1)
{
    const float a = S[i1] - R[i1];
    const float b = -(S[i0] - R[i0]);
    const float c = -a * R[i0] - b * R[i1];
    return a * V[i0] + b * V[i1] + c;
}

bool PointInTriangle(const Point& V, const Point& U0, const Point& U1, const Point& U2, int i0,
                     int i1)
{
    const float s0 = EdgeSide(U0, U1, V, i0, i1);
    const float s1 = EdgeSide(U1, U2, V, i0, i1);
    const float s2 = EdgeSide(U2, U0, V, i0, i1);
    // Comparing against s0 accepts either winding; a point on an edge gives 0 and is left to the
    // inclusive edge tests.
    return s0 * s1 > 0.0f && s0 * s2 > 0.0f;
}
} // namespace

bool CoplanarTriTri(const Point& N, const Point& V0, const Point& V1, const Point& V2,
                    const Point& U0, const Point& U1, const Point& U2)
{
    // Drop the component of largest magnitude (the sign is cleared by hand).
    const float ax = N.x < 0.0f ? -N.x : N.x;
    const float ay = N.y < 0.0f ? -N.y : N.y;
    const float az = N.z < 0.0f ? -N.z : N.z;
    int i0, i1;
    if (ax > ay)
    {
        i0 = ax > az ? 1 : 0;
        i1 = 2 - (ax > az ? 0 : 1);
    }
    else
    {
        i0 = 0;
        i1 = az > ay ? 1 : 2;
    }

    if (EdgeAgainstTriangle(V0, V1, U0, U1, U2, i0, i1) ||
        EdgeAgainstTriangle(V1, V2, U0, U1, U2, i0, i1) ||
        EdgeAgainstTriangle(V2, V0, U0, U1, U2, i0, i1))
        return true;
    // With no edges crossing, one triangle holds the other entirely or not at all, so one vertex
    // of each is enough.
    return PointInTriangle(V0, U0, U1, U2, i0, i1) || PointInTriangle(U0, V0, V1, V2, i0, i1);
}

bool TriTriOverlap(const Point& V0, const Point& V1, const Point& V2, const Point& U0,
                   const Point& U1, const Point& U2)
{
    const Point N1 = (V1 - V0) ^ (V2 - V0);
    const float d1 = -(N1 | V0);
    const float du[3] = {Snap((N1 | U0) + d1), Snap((N1 | U1) + d1), Snap((N1 | U2) + d1)};
    const float du0du1 = du[0] * du[1];
    const float du0du2 = du[0] * du[2];
    if (du0du1 > 0.0f && du0du2 > 0.0f)
        return false;

    const Point N2 = (U1 - U0) ^ (U2 - U0);
    const float d2 = -(N2 | U0);
    const float dv[3] = {Snap((N2 | V0) + d2), Snap((N2 | V1) + d2), Snap((N2 | V2) + d2)};
    const float dv0dv1 = dv[0] * dv[1];
    const float dv0dv2 = dv[0] * dv[2];
    if (dv0dv1 > 0.0f && dv0dv2 > 0.0f)
        return false;

    const Point D = N1 ^ N2;
    int k = 0;
    float max = lcMaths::fAbs(D.x);
    if (lcMaths::fAbs(D.y) > max)
    {
        k = 1;
        max = lcMaths::fAbs(D.y);
    }
    if (lcMaths::fAbs(D.z) > max)
        k = 2;

    const float vp[3] = {V0[k], V1[k], V2[k]};
    const float up[3] = {U0[k], U1[k], U2[k]};
    sInterval iv, iu;
    if (!ComputeInterval(vp, dv, dv0dv1, dv0dv2, iv))
        return CoplanarTriTri(N1, V0, V1, V2, U0, U1, U2);
    // Snapping works on unnormalised distances, so this triangle can be all zero when the other
    // one is not.
    if (!ComputeInterval(up, du, du0du1, du0du2, iu))
        return CoplanarTriTri(N1, V0, V1, V2, U0, U1, U2);

    const float xx = iv.X0 * iv.X1;
    const float yy = iu.X0 * iu.X1;
    const float xxyy = xx * yy;
    // Both intervals are scaled by xxyy, which is positive because X0 and X1 share a sign, so
    // comparisons keep their meaning.
    float isect1[2] = {iv.A * xxyy + iv.B * iv.X1 * yy, iv.A * xxyy + iv.C * iv.X0 * yy};
    float isect2[2] = {iu.A * xxyy + iu.B * xx * iu.X1, iu.A * xxyy + iu.C * xx * iu.X0};
    Sort(isect1[0], isect1[1]);
    Sort(isect2[0], isect2[1]);
    return !(isect1[1] < isect2[0] || isect2[1] < isect1[0]);
}
} // namespace Opcode
