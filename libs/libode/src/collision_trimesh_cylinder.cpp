// Flat-ended cylinder against a triangle mesh: separating axes per triangle, then the side
// line clipped by the triangle's prism or the triangle clipped by the cap's octagon.
#include <cmath>
#include <initializer_list>

#include "collision_std.h"
#include "collision_trimesh.h"
#include "collision_util.h"
#include "objects.h"
#include "odemath.h"

namespace
{
constexpr int k_MAX_LOCAL = 32;
constexpr int k_CLIP_POINTS = 12;

// Contacts wait here until the triangle loop ends, because near-duplicates are dropped before
// anything is written out. The normal keeps its cylinder-to-triangle sense and is reversed only in
// the copy to the caller.
struct sLocalContact
{
    dVector3 pos;
    dVector3 normal;
    dReal depth;
    int32_t keep;
};

// The shape fields are filled once per collision call. The best-axis fields, triNormal and the
// edges are overwritten for each triangle, while local and localCount build up across triangles.
struct sCylinderTrimeshData
{
    dMatrix3 R;
    dQuaternion q;
    dQuaternion qInv;
    dVector3 p;
    dVector3 axis;
    dReal radius;
    dReal length;
    dVector3 rim[8];
    dReal bestDepth;
    dReal bestRadius;
    int bestAxis;
    dVector3 normal;    // best axis, from the cylinder toward the triangle
    dVector3 triNormal;
    dVector3 E0, E1, E2;
    int room;           // local contacts allowed: min(limit, 32)
    int localCount;
    sLocalContact local[k_MAX_LOCAL];
};

void setVec(dVector3 out, dReal x, dReal y, dReal z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = 0;
}

void sub(dVector3 out, const dReal* a, const dReal* b)
{
    setVec(out, a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

void cross(dVector3 out, const dReal* a, const dReal* b)
{
    dCross(out, a, b);
    out[3] = 0;
}

void initCylinderTrimesh(sCylinderTrimeshData& d, dxCylinder* cyl, int flags)
{
    for (int i = 0; i < 12; i++)
        d.R[i] = cyl->R[i];
    if (cyl->body)
        for (int i = 0; i < 4; i++)
            d.q[i] = cyl->body->q[i];
    else
        dRtoQ(cyl->R, d.q);
    setVec(d.p, cyl->pos[0], cyl->pos[1], cyl->pos[2]);
    setVec(d.axis, cyl->R[2], cyl->R[6], cyl->R[10]);
    d.radius = cyl->radius;
    d.length = cyl->lz;
    // The angles start at pi/8 and step by pi/4, and each vector points inward. With the radius as
    // plane offset the eight sides touch the circle, so the octagon encloses it and its corners
    // stand about 1.08 radii out.
    dReal a = 0.3926991f;
    for (int i = 0; i < 8; i++)
    {
        setVec(d.rim[i], -dCos(a), -dSin(a), 0);
        a += 0.7853982f;
    }
    const int limit = dTriMeshLimit(flags);
    d.room = limit < k_MAX_LOCAL ? limit : k_MAX_LOCAL;
    d.localCount = 0;
}

bool addLocal(sCylinderTrimeshData& d, const dReal* pos, dReal depth)
{
    if (d.localCount >= d.room)
        return false;
    sLocalContact& c = d.local[d.localCount++];
    setVec(c.pos, pos[0], pos[1], pos[2]);
    setVec(c.normal, d.normal[0], d.normal[1], d.normal[2]);
    c.depth = depth;
    c.keep = 1;
    return true;
}

// Projects both shapes on the axis, relative to the cylinder's centre, and returns false only when
// it finds a gap. A nearly zero candidate, such as the cross product of parallel vectors, counts
// as no gap and leaves the best axis alone.
bool testAxis(sCylinderTrimeshData& d, const dVector3 V[3], const dReal* candidate, int id,
              bool noFlip)
{
    dVector3 a = {candidate[0], candidate[1], candidate[2], 0};
    const dReal len = dSqrt(dDot(a, a));
    if (len < 1e-5f)
        return true;
    for (int k = 0; k < 3; k++)
        a[k] /= len;
    const dReal c = dDot(d.axis, a);
    const dReal half = d.length * 0.5f;
    // Half extent of the cylinder along a: the disc adds radius times sine, the length adds half
    // times cosine. Radius 1 and length 4 give 2 along the axis and 1 across it. Rounding can push
    // c slightly past 1, hence the special case and the dFabs under the root.
    const dReal rc = c > 1 ? dFabs(half) : d.radius * dSqrt(dFabs(1 - c * c)) + dFabs(half * c);
    dReal max = -dInfinity, min = dInfinity;
    for (int k = 0; k < 3; k++)
    {
        dVector3 rel;
        sub(rel, V[k], d.p);
        const dReal proj = dDot(rel, a);
        max = proj > max ? proj : max;
        min = proj < min ? proj : min;
    }
    const dReal centre = (max + min) * 0.5f;
    // A triangle spanning 0.5 to 1.5 against rc = 1 has centre 1 and reach 1.5, so the overlap
    // below is 0.5.
    const dReal reach = (max - min) * 0.5f + rc;
    if (dFabs(centre) > reach)
        return false;
    const dReal depth = reach - dFabs(centre);
    // On a tie the earlier axis stays, so the order of tests in testSeparatingAxes is also a
    // priority order, with the triangle's normal first.
    if (depth < d.bestDepth)
    {
        d.bestDepth = depth;
        d.bestRadius = rc;
        setVec(d.normal, a[0], a[1], a[2]);
        d.bestAxis = id;
        // Turns the normal toward the triangle. The triangle's own normal is passed with noFlip
        // because testOneTriangleVsCylinder has already rejected cylinders centred behind the
        // plane, so the negated normal points the right way.
        if (centre < 0 && !noFlip)
            setVec(d.normal, -a[0], -a[1], -a[2]);
    }
    return true;
}

// Finds P, where the edge's line pierces the cap's plane, and takes the circle's tangent direction
// there; the candidate axis is perpendicular to both that tangent and the edge. With the cap
// centre 3 above P0 along the axis and f2 = 0.5, P lies 6 along the edge. An edge parallel to the
// cap has no such point and is skipped as not separating.
bool testCircleToEdgeAxis(sCylinderTrimeshData& d, const dVector3 V[3], const dReal* m,
                          const dReal* P0, const dReal* P1, int id)
{
    dVector3 k;
    sub(k, P1, P0);
    dNormalise3(k);
    const dReal f2 = dDot(k, d.axis);
    if (dFabs(f2) < 1e-5f)
        return true;
    dVector3 rel;
    sub(rel, m, P0);
    const dReal f1 = dDot(rel, d.axis);
    dVector3 P, tangent, candidate;
    for (int i = 0; i < 3; i++)
        P[i] = P0[i] + k[i] * f1 / f2;
    P[3] = 0;
    sub(rel, m, P);
    cross(tangent, rel, d.axis);
    cross(candidate, tangent, k);
    return testAxis(d, V, candidate, id, false);
}

// Needs E1, triNormal and bestDepth set by the caller, and fills E0 and E2 itself. A bestAxis
// still 0 afterwards means that no axis gave a usable depth.
bool testSeparatingAxes(sCylinderTrimeshData& d, const dVector3 V[3])
{
    sub(d.E0, V[1], V[0]);
    sub(d.E2, V[0], V[2]);
    const dReal half = d.length * 0.5f;
    dVector3 T, B;
    for (int k = 0; k < 3; k++)
    {
        T[k] = d.p[k] + d.axis[k] * half;
        B[k] = d.p[k] - d.axis[k] * half;
    }
    T[3] = B[3] = 0;
    d.bestAxis = 0;

    const dVector3 negN = {-d.triNormal[0], -d.triNormal[1], -d.triNormal[2], 0};
    if (!testAxis(d, V, negN, 1, true))
        return false;
    const dReal* edges[3] = {d.E0, d.E1, d.E2};
    dVector3 v, w;
    for (int i = 0; i < 3; i++)
    {
        cross(v, d.axis, edges[i]);
        if (!testAxis(d, V, v, 2 + i, false))
            return false;
    }
    for (int i = 0; i < 3; i++)
    {
        sub(w, V[i], T);
        cross(v, w, d.axis);
        // Crossing with the unit axis twice leaves the part of w perpendicular to it, negated: the
        // radial direction between the vertex and the cylinder's axis line. Starting from T or any
        // other point of that line gives the same result.
        cross(w, v, d.axis);
        if (!testAxis(d, V, w, 11 + i, false))
            return false;
    }
    if (!testAxis(d, V, d.axis, 14, false))
        return false;
    const dReal* caps[2] = {T, B};
    for (int c = 0; c < 2; c++)
    {
        if (!testCircleToEdgeAxis(d, V, caps[c], V[0], V[1], 15 + 3 * c) ||
            !testCircleToEdgeAxis(d, V, caps[c], V[1], V[2], 16 + 3 * c) ||
            !testCircleToEdgeAxis(d, V, caps[c], V[0], V[2], 17 + 3 * c))
            return false;
    }
    return true;
}

void clipCylinderEdgeToTriangle(sCylinderTrimeshData& d, const dVector3 V[3])
{
    // Removing the axial part of the normal leaves the direction to the side line lying deepest
    // toward the triangle. The caller comes here only when the cosine is below 0.9, so w is then
    // at least about 0.43 long.
    const dReal t = dDot(d.axis, d.normal);
    dVector3 w;
    for (int k = 0; k < 3; k++)
        w[k] = d.normal[k] - d.axis[k] * t;
    w[3] = 0;
    const double len = std::sqrt(double(w[0]) * w[0] + double(w[1]) * w[1] + double(w[2]) * w[2]);
    if (len < 1e-5)
        return;
    const dReal half = d.length * 0.5f;
    dVector3 C0, C1;
    for (int k = 0; k < 3; k++)
    {
        const dReal P = d.p[k] + d.radius * dReal(w[k] / len);
        C0[k] = P + d.axis[k] * half - V[0][k];
        C1[k] = P - d.axis[k] * half - V[0][k];
    }
    C0[3] = C1[3] = 0;
    const dReal* n = d.triNormal;
    dVector4 planes[4];
    // The planes work relative to V[0]. The first keeps what lies behind the triangle's face, the
    // other three what lies inside its edges, with a small slack so that a line running exactly
    // along an edge survives rounding.
    setVec(planes[0], -n[0], -n[1], -n[2]);
    planes[0][3] = 0;
    cross(planes[1], n, d.E0);
    planes[1][3] = 1e-5f;
    cross(planes[2], n, d.E1);
    planes[2][3] = -(dDot(planes[2], d.E0) - 1e-5f);
    cross(planes[3], n, d.E2);
    planes[3][3] = 1e-5f;
    for (const dVector4& plane : planes)
        if (!dClipEdgeToPlane(C0, C1, plane))
            return;
    for (dReal* C : {C0, C1})
    {
        dVector3 rel;
        for (int k = 0; k < 3; k++)
        {
            C[k] += V[0][k];
            rel[k] = C[k] - d.p[k];
        }
        // A point at the full extent bestRadius has depth bestDepth, and each unit short of it
        // costs one unit. With bestRadius 1 and bestDepth 0.2, a point at 0.9 gets 0.1.
        const dReal depth = d.bestDepth - d.bestRadius + dDot(rel, d.normal);
        addLocal(d, C, depth > 0 ? depth : 0);
    }
}

// Handles a cap facing the triangle: the triangle is moved into the frame of the nearer cap, cut
// to the part on the body's side of it and inside the octagon, and the remaining corners are moved
// back to world space as contacts.
void clipCylinderToTriangle(sCylinderTrimeshData& d, const dVector3 V[3])
{
    dVector3 A[k_CLIP_POINTS] = {}, B[k_CLIP_POINTS] = {};
    const dReal half = d.length * 0.5f;
    const bool top = dDot(d.axis, d.normal) > 0;
    dVector3 capCentre;
    for (int k = 0; k < 3; k++)
        capCentre[k] = d.p[k] + (top ? half : -half) * d.axis[k];
    capCentre[3] = 0;
    const dVector4 capPlane = {0, 0, top ? -1.0f : 1.0f, 0};

    const dReal n2 = d.q[0] * d.q[0] + d.q[1] * d.q[1] + d.q[2] * d.q[2] + d.q[3] * d.q[3];
    if (n2 > 0)
    {
        d.qInv[0] = d.q[0] / n2;
        for (int k = 1; k < 4; k++)
            d.qInv[k] = -d.q[k] / n2;
    }
    else
    {
        d.qInv[0] = 1;
        d.qInv[1] = d.qInv[2] = d.qInv[3] = 0;
    }
    dVector3 tri[3];
    for (int k = 0; k < 3; k++)
    {
        dVector3 rel;
        sub(rel, V[k], capCentre);
        dQuatTransform(d.qInv, rel, tri[k]);
        tri[k][3] = 0;
    }
    // Clipping a triangle by nine planes leaves at most 3 + 9 corners; each step bounds it.
    int countA = 0, countB = 0;
    dVector3 scratch[2 * k_CLIP_POINTS];
    auto clip = [&](const dVector3* in, int inCount, dVector3* out, int& outCount,
                    const dVector4 plane) {
        dClipPolyToPlane(in, inCount, scratch, outCount, plane);
        outCount = outCount > k_CLIP_POINTS ? k_CLIP_POINTS : outCount;
        for (int i = 0; i < outCount; i++)
            setVec(out[i], scratch[i][0], scratch[i][1], scratch[i][2]);
    };
    clip(tri, 3, A, countA, capPlane);
    // The passes alternate between the two buffers, so after an even number of planes the result
    // is back in A, which the loop below reads.
    for (int i = 0; i < 8; i++)
    {
        const dVector4 plane = {d.rim[i][0], d.rim[i][1], d.rim[i][2], d.radius};
        if (i % 2 == 0)
            clip(A, countA, B, countB, plane);
        else
            clip(B, countB, A, countA, plane);
    }
    for (int i = 0; i < countA; i++)
    {
        dVector3 W;
        dQuatTransform(d.q, A[i], W);
        dVector3 rel;
        for (int k = 0; k < 3; k++)
        {
            W[k] += capCentre[k];
            rel[k] = W[k] - d.p[k];
        }
        W[3] = 0;
        const dReal depth = d.bestRadius - dFabs(dDot(rel, d.normal));
        if (depth > 0)
            addLocal(d, W, depth);
    }
}

void testOneTriangleVsCylinder(sCylinderTrimeshData& d, const dVector3 V[3])
{
    dVector3 v01;
    sub(d.E1, V[2], V[1]);
    sub(v01, V[0], V[1]);
    cross(d.triNormal, d.E1, v01);
    dNormalise3(d.triNormal);
    // Makes the mesh one-sided: a cylinder whose centre is behind the triangle's plane gets no
    // contact from it, even if the shapes overlap.
    if (dDot(d.triNormal, d.p) - dDot(d.triNormal, V[0]) < 0)
        return;
    d.bestDepth = dInfinity;
    if (!testSeparatingAxes(d, V) || d.bestAxis == 0)
        return;
    if (dFabs(dDot(d.normal, d.axis)) < 0.9f)
        clipCylinderEdgeToTriangle(d, V);
    else
        clipCylinderToTriangle(d, V);
}

bool isNear(const sLocalContact& a, const sLocalContact& b)
{
    for (int k = 0; k < 3; k++)
        if (!(dFabs(a.pos[k] - b.pos[k]) < 1e-4f) || !(dFabs(a.normal[k] - b.normal[k]) < 1e-4f))
            return false;
    return true;
}
} // namespace

int dCollideCylinderTrimesh(dGeomID o1, dGeomID o2, int flags, dContactGeom* contact, int skip)
{
    dxCylinder* cyl = static_cast<dxCylinder*>(o1);
    dxTriMesh* mesh = static_cast<dxTriMesh*>(o2);
    sCylinderTrimeshData d;
    initCylinderTrimesh(d, cyl, flags);

    Opcode::OBB query;
    query.mCenter = Opcode::Point(d.p[0], d.p[1], d.p[2]);
    query.mExtents = Opcode::Point(d.radius, d.radius, d.length * 0.5f);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            query.mRot.m[i][j] = d.R[4 * j + i];
    Opcode::Matrix4x4 meshMatrix;
    makeMeshMatrix(mesh->pos, mesh->R, meshMatrix);
    Opcode::OBBCollider& collider = dxTriMesh::obbCollider;
    collider.SetTemporalCoherence(false);
    collider.SetFirstContact(false);
    const bool ran = collider.Collide(dxTriMesh::defaultBoxCache, query, &mesh->Data->BVTree,
                                      nullptr, &meshMatrix);
    const int n = ran ? static_cast<int>(collider.GetNbTouchedPrimitives()) : 0;
    const Opcode::udword* triangles = collider.GetTouchedPrimitives();
    if (flags & CONTACT_TOUCHED_TRIANGLES)
        dTriMeshRecordTouched(mesh, n, triangles);
    if (n == 0)
        return 0;
    // This answer rests on the box query alone; the separating axes are not tried.
    if (flags & CONTACT_TEST_ONLY)
        return 1;

    for (int i = 0; i < n && d.localCount < d.room; i++)
    {
        dVector3 v[3];
        fetchTriangle(mesh, static_cast<int>(triangles[i]), mesh->pos, mesh->R, v);
        testOneTriangleVsCylinder(d, v);
    }
    if (d.localCount == 0)
        return 0;
    // Of two near-equal contacts the deeper stays, and on equal depth the earlier one.
    for (int i = 0; i < d.localCount; i++)
    {
        for (int j = i + 1; j < d.localCount; j++)
        {
            if (!isNear(d.local[i], d.local[j]))
                continue;
            if (d.local[j].depth > d.local[i].depth)
                d.local[i].keep = 0;
            else
                d.local[j].keep = 0;
        }
    }
    int written = 0;
    for (int i = 0; i < d.localCount && written < d.room; i++)
    {
        if (!d.local[i].keep)
            continue;
        dContactGeom* c = CONTACT(contact, written++, skip);
        setVec(c->pos, d.local[i].pos[0], d.local[i].pos[1], d.local[i].pos[2]);
        setVec(c->normal, -d.local[i].normal[0], -d.local[i].normal[1], -d.local[i].normal[2]);
        c->depth = d.local[i].depth;
        c->g1 = cyl;
        c->g2 = mesh;
    }
    return written;
}
