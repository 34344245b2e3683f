/*
 * Finds the triangles a sphere touches. InitQuery moves the centre into model space, empties the
 * touched list in the caller's cache and settles a one-triangle model itself; otherwise Collide
 * hands over to WalkModelTree. Box and triangle tests both compare squared distances with
 * mRadius2, so no square root is taken. The triangle distance is the minimum of a quadratic in two
 * edge parameters, found by first deciding which region of the triangle's plane the centre
 * projects into.
 */
#include "opc_spherecollider.h"

#include "lcmaths.h"
#include "opc_matrix4x4.h"
#include "opc_meshinterface.h"
#include "opc_model.h"

namespace Opcode
{
namespace
{
// Squared distance of the parameter point (u, v) of the triangle's plane.
struct sTriDistance
{
    // With D running from the centre to vertex 0, the a terms are dot products of the two edges,
    // the b terms those of D with each edge, and c is D squared. Q then expands the squared length
    // of D + u * E0 + v * E1.
    float a00, a01, a11, b0, b1, c;

    float Q(float u, float v) const
    {
        return u * (a00 * u + a01 * v + 2.0f * b0) + v * (a01 * u + a11 * v + 2.0f * b1) + c;
    }
    // This is Q(1, 0), and Vertex2 is Q(0, 1).
    float Vertex1() const { return a00 + 2.0f * b0 + c; }
    float Vertex2() const { return a11 + 2.0f * b1 + c; }
    // Minimum along edge 0-1, reached at u = -b0 / a00. Callers get here only with b0 < 0 and a00
    // + b0 > 0, which keeps the divisor above 0; Edge1 follows the same rule with b1 and a11.
    float Edge0() const { return -b0 * b0 / a00 + c; }
    float Edge1() const { return -b1 * b1 / a11 + c; }
};

// Regions with s + t <= det: inside the triangle or nearest to edges 0-1 or 0-2, or vertex 0.
float InnerRegions(const sTriDistance& q, float s, float t, float det)
{
    // s and t are u and v still multiplied by det, so their signs alone choose the region.
    if (s < 0.0f)
    {
        if (t < 0.0f && q.b0 < 0.0f)
            return -q.b0 >= q.a00 ? q.Vertex1() : q.Edge0();
        if (q.b1 >= 0.0f)
            return q.c;
        return -q.b1 >= q.a11 ? q.Vertex2() : q.Edge1();
    }
    if (t < 0.0f)
    {
        if (q.b0 >= 0.0f)
            return q.c;
        return -q.b0 >= q.a00 ? q.Vertex1() : q.Edge0();
    }
    // Avoids dividing by zero for a triangle without area; MAX_FLOAT stands for too far away.
    if (det == 0.0f)
        return MAX_FLOAT;
    const float inv = 1.0f / det;
    return q.Q(s * inv, t * inv);
}

// Regions with s + t > det: nearest to edge 1-2 or beyond it.
float OuterRegions(const sTriDistance& q, float s, float t)
{
    // Squared length of edge 1-2, the divisor for positions along it.
    const float den = q.a00 - 2.0f * q.a01 + q.a11;
    if (s < 0.0f)
    {
        const float m0 = q.a01 + q.b0, m1 = q.a11 + q.b1;
        // The minimum lies on edge 1-2, with u as the share of vertex 1. Reaching den means u >=
        // 1, which is clamped to that vertex.
        if (m1 > m0)
        {
            if (m1 - m0 >= den)
                return q.Vertex1();
            const float u = (m1 - m0) / den;
            return q.Q(u, 1.0f - u);
        }
        if (m1 <= 0.0f)
            return q.Vertex2();
        return q.b1 >= 0.0f ? q.c : q.Edge1();
    }
    if (t < 0.0f)
    {
        const float m0 = q.a01 + q.b1, m1 = q.a00 + q.b0;
        if (m1 > m0)
        {
            if (m1 - m0 >= den)
                return q.Vertex2();
            const float v = (m1 - m0) / den;
            return q.Q(1.0f - v, v);
        }
        if (m1 <= 0.0f)
            return q.Vertex1();
        return q.b0 >= 0.0f ? q.c : q.Edge0();
    }
    const float n = q.a11 + q.b1 - q.a01 - q.b0;
    if (n <= 0.0f)
        return q.Vertex2();
    if (n >= den)
        return q.Vertex1();
    const float u = n / den;
    return q.Q(u, 1.0f - u);
}
} // namespace

bool SphereCollider::Collide(SphereCache& cache, const Sphere& sphere, const Model* pModel,
                             const Matrix4x4*, const Matrix4x4* pWorldM)
{
    if (!Setup(pModel))
        return false;
    if (InitQuery(cache, sphere, pWorldM))
        return true;
    WalkModelTree(*this);
    return true;
}

bool SphereCollider::InitQuery(SphereCache& cache, const Sphere& sphere, const Matrix4x4* pWorldM)
{
    VolumeCollider::InitQuery();
    mRadius2 = sphere.mRadius * sphere.mRadius;
    mCenter = sphere.mCenter;
    // Only the centre is transformed, so the radius stays right only if the matrix keeps lengths.
    if (pWorldM)
    {
        Matrix4x4 worldToModel;
        InvertPRMatrix(worldToModel, *pWorldM);
        mCenter = sphere.mCenter * worldToModel;
    }
    mTouchedPrimitives = &cache.TouchedPrimitives;
    if (mCurrentModel->HasSingleNode())
    {
        if (!SkipPrimitiveTests())
        {
            mTouchedPrimitives->Reset();
            TestPrimitive(0, Contact);
        }
        return true;
    }
    mTouchedPrimitives->Reset();
    return false;
}

// Adds up the squared distance from the centre to the box over the axes where it lies outside,
// stopping once the sum is too large. A centre at x = 3 and a box from -1 to 1 give 2 * 2 = 4,
// which a radius of 2 still accepts.
bool SphereCollider::SphereBoxOverlap(const Point& c, const Point& e)
{
    ++mNbVolumeBVTests;
    float d = 0.0f;
    for (int a = 0; a < 3; ++a)
    {
        float s = (mCenter[a] - c[a]) + e[a];
        if (s < 0.0f)
        {
            d += s * s;
            if (d > mRadius2)
                return false;
            continue;
        }
        s = (mCenter[a] - c[a]) - e[a];
        if (s > 0.0f)
        {
            d += s * s;
            if (d > mRadius2)
                return false;
        }
    }
    return d <= mRadius2;
}

// A sphere is convex, so holding all eight corners means holding the whole box. A corner exactly
// on the surface counts as outside.
bool SphereCollider::ContainsBox(const Point& c, const Point& e) const
{
    for (int iz = 0; iz < 2; ++iz)
    {
        for (int iy = 0; iy < 2; ++iy)
        {
            for (int ix = 0; ix < 2; ++ix)
            {
                const Point corner(ix ? c.x - e.x : c.x + e.x, iy ? c.y - e.y : c.y + e.y,
                                   iz ? c.z - e.z : c.z + e.z);
                if ((corner - mCenter).SquareMagnitude() >= mRadius2)
                    return false;
            }
        }
    }
    return true;
}

void SphereCollider::TestPrimitive(udword uTriangle, udword uFlag)
{
    VertexPointers vp;
    mIMesh->GetTriangle(vp, uTriangle);
    if (SphereTriOverlap(*vp.mVertex[0], *vp.mVertex[1], *vp.mVertex[2]))
    {
        mFlags |= uFlag;
        mTouchedPrimitives->Add(uTriangle);
    }
}

bool SphereCollider::SphereTriOverlap(const Point& v0, const Point& v1, const Point& v2)
{
    ++mNbVolumePrimTests;
    // Cheap test first: one vertex in reach makes the region search unnecessary.
    if ((v2 - mCenter).SquareMagnitude() <= mRadius2 ||
        (v1 - mCenter).SquareMagnitude() <= mRadius2 ||
        (v0 - mCenter).SquareMagnitude() <= mRadius2)
        return true;

    const Point D = v0 - mCenter;
    const Point E0 = v1 - v0;
    const Point E1 = v2 - v0;
    sTriDistance q;
    q.a00 = E0 | E0;
    q.a01 = E0 | E1;
    q.a11 = E1 | E1;
    q.b0 = D | E0;
    q.b1 = D | E1;
    q.c = D | D;
    // The exact value cannot be negative, but rounding may make it so; the same goes for dist2
    // below.
    const float det = lcMaths::fAbs(q.a00 * q.a11 - q.a01 * q.a01);
    const float s = q.a01 * q.b1 - q.a11 * q.b0;
    const float t = q.a01 * q.b0 - q.a00 * q.b1;
    const float dist2 = s + t <= det ? InnerRegions(q, s, t, det) : OuterRegions(q, s, t);
    return lcMaths::fAbs(dist2) < mRadius2;
}
} // namespace Opcode
