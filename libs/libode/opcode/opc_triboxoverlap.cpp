/*
 * Separating axis test between a triangle and a box centred on the origin with half sizes h. The
 * box axes and the triangle's plane come first, then the nine cross products of edges and box axes
 * if asked for. Without those, a pair separated only along such an axis is reported as
 * overlapping. Mere contact counts as overlap.
 */
#include "opc_triboxoverlap.h"

#include "lcmaths.h"

namespace Opcode
{
namespace
{
bool SeparatedOnBoxAxes(const Point& v0, const Point& v1, const Point& v2, const Point& h)
{
    for (int a = 0; a < 3; ++a)
    {
        float min = v0[a], max = v0[a];
        if (v1[a] < min)
            min = v1[a];
        if (v1[a] > max)
            max = v1[a];
        if (v2[a] < min)
            min = v2[a];
        if (v2[a] > max)
            max = v2[a];
        if (min > h[a] || max < -h[a])
            return true;
    }
    return false;
}

bool SeparatedByPlane(const Point& v0, const Point& v1, const Point& v2, const Point& h)
{
    const Point e0 = v1 - v0;
    const Point e1 = v2 - v1;
    const Point n = e0 ^ e1;
    // The plane is n | p + d = 0. vmin and vmax are the box corners lying furthest against and
    // along the normal, so the box misses the plane only if both are on one side. A zero normal
    // separates nothing.
    const float d = -(n | v0);
    Point vmin, vmax;
    for (int q = 0; q < 3; ++q)
    {
        if (n[q] > 0.0f)
        {
            vmin[q] = -h[q];
            vmax[q] = h[q];
        }
        else
        {
            vmin[q] = h[q];
            vmax[q] = -h[q];
        }
    }
    return (n | vmin) + d > 0.0f || (n | vmax) + d < 0.0f;
}

bool Separated(float p, float q, float r)
{
    const float min = p < q ? p : q;
    const float max = p < q ? q : p;
    return min > r || max < -r;
}

// Axes edge x (1,0,0), edge x (0,1,0), edge x (0,0,1), each tested on the two vertices that
// give distinct projections for that edge (a and b).
bool SeparatedOnEdgeAxes(const Point& e, const Point& a, const Point& b, const Point& aX,
                         const Point& bX, const Point& aZ, const Point& bZ, const Point& h)
{
    // The absolute edge components give the box's half width projected on each axis.
    const float fx = lcMaths::fAbs(e.x), fy = lcMaths::fAbs(e.y), fz = lcMaths::fAbs(e.z);
    if (Separated(e.z * a.y - e.y * a.z, e.z * b.y - e.y * b.z, fz * h.y + fy * h.z))
        return true;
    if (Separated(e.x * aX.z - e.z * aX.x, e.x * bX.z - e.z * bX.x, fz * h.x + fx * h.z))
        return true;
    return Separated(e.y * aZ.x - e.x * aZ.y, e.y * bZ.x - e.x * bZ.y, fy * h.x + fx * h.y);
}
} // namespace

bool TriBoxOverlapAtOrigin(const Point& v0, const Point& v1, const Point& v2, const Point& h,
                           bool bEdgeAxes)
{
    if (SeparatedOnBoxAxes(v0, v1, v2, h) || SeparatedByPlane(v0, v1, v2, h))
        return false;
    if (!bEdgeAxes)
        return true;
    const Point e0 = v1 - v0;
    const Point e1 = v2 - v1;
    const Point e2 = v0 - v2;
    // Both ends of an edge project to the same value on an axis perpendicular to it, so one end
    // and the opposite vertex are enough. For e0, v0 and v1 coincide, leaving the pairs v0, v2 or
    // v1, v2.
    if (SeparatedOnEdgeAxes(e0, v0, v2, v0, v2, v1, v2, h))
        return false;
    if (SeparatedOnEdgeAxes(e1, v0, v2, v0, v2, v0, v1, h))
        return false;
    return !SeparatedOnEdgeAxes(e2, v0, v1, v0, v1, v1, v2, h);
}
} // namespace Opcode
