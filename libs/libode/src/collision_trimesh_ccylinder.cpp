// Capsule against a triangle mesh: up to 19 separating axes per triangle, two contacts from
// the capsule's segment moved onto its surface and clipped by the triangle's prism, at most
// eight in all with near-duplicates dropped.
#include "collision_std.h"
#include "collision_trimesh.h"
#include "collision_util.h"
#include "odemath.h"

namespace
{
constexpr int k_MAX_LOCAL = 8;

struct sLocalContactData
{
    dVector3 pos;
    dVector3 normal;
    dReal depth;
    // Cleared for the losing one of two near-duplicates; such entries are skipped on output.
    int32_t keep;
};

// State of one capsule against all candidate triangles. N, rel and the best-axis fields belong to
// the current triangle; local and localCount build up over the call.
struct sCapsuleTrimesh
{
    const dReal* R;
    const dReal* p;
    dVector3 C;   // axis
    dReal r;
    dReal size;   // 2r + lz
    dVector3 N;
    dVector3 rel[3]; // triangle vertices relative to p
    // Minus the overlap, so zero or below: the largest value is the shallowest penetration.
    dReal bestDepth;
    dVector3 bestNormal;
    int bestAxis;
    // With bestHalf, the triangle's span along bestNormal, measured from the capsule's centre: it
    // starts at bestCenter - bestHalf.
    dReal bestCenter;
    dReal bestHalf;
    sLocalContactData local[k_MAX_LOCAL];
    int localCount;
};

// Half the straight part, without the caps: r = 0.5 and lz = 2 give size 3 and a result of 1.
dReal halfSegment(const sCapsuleTrimesh& s) { return s.size * 0.5f - s.r; }

void setVec(dVector3 out, dReal x, dReal y, dReal z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = 0;
}

// Projects capsule and triangle on one axis and returns false when there is a gap. An axis too
// short to normalise counts as not separating. noFlip keeps the axis direction as given.
bool capsuleTestAxis(sCapsuleTrimesh& s, const dVector3 axis, int k, bool noFlip)
{
    dVector3 v = {axis[0], axis[1], axis[2], 0};
    if (dLength(v) < 0.00001f)
        return true;
    dNormalise3(v);
    const dReal rc = dFabs(dDot(v, s.C)) * halfSegment(s) + s.r;
    dReal min = dInfinity, max = -dInfinity;
    for (const dVector3& q : s.rel)
    {
        const dReal d = dDot(q, v);
        min = d < min ? d : min;
        max = d > max ? d : max;
    }
    const dReal c = (max + min) * 0.5f;
    const dReal t = (max - min) * 0.5f;
    if (dFabs(c) > rc + t)
        return false;
    // With rc = 1 and a triangle spanning 0.6 to 1.4, c is 1 and t is 0.4, so depth is -0.4: the
    // triangle reaches 0.4 into the capsule.
    const dReal depth = dFabs(c) - (rc + t);
    if (depth > s.bestDepth)
    {
        s.bestDepth = depth;
        s.bestCenter = c;
        s.bestHalf = t;
        setVec(s.bestNormal, v[0], v[1], v[2]);
        s.bestAxis = k;
        // Turns the normal to point from the capsule to the triangle; the centre changes sign with
        // it, while the half width stays the same.
        if (c < 0 && !noFlip)
        {
            setVec(s.bestNormal, -v[0], -v[1], -v[2]);
            s.bestCenter = -c;
        }
    }
    return true;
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

bool tryAxis(sCapsuleTrimesh& s, const dVector3 v, int k)
{
    return dDot(v, v) <= 0.000001f || capsuleTestAxis(s, v, k, false);
}

// Tries the triangle's normal first, then the cross products and point directions, and stops at
// the first gap. Only a strictly shallower axis replaces the best one, so the normal wins ties.
bool capsuleTriangleSeparatingAxes(sCapsuleTrimesh& s, const dVector3 V[3], const dVector3 E[3])
{
    s.bestAxis = 0;
    s.bestDepth = -dInfinity;
    const dReal hs = halfSegment(s);
    dVector3 cp[2];
    for (int k = 0; k < 3; k++)
    {
        cp[0][k] = s.p[k] + hs * s.C[k];
        cp[1][k] = s.p[k] - hs * s.C[k];
    }
    cp[0][3] = cp[1][3] = 0;
    for (int k = 0; k < 3; k++)
        sub(s.rel[k], V[k], s.p);

    const dVector3 negN = {-s.N[0], -s.N[1], -s.N[2], 0};
    if (!capsuleTestAxis(s, negN, 1, true))
        return false;
    dVector3 v, w;
    for (int i = 0; i < 3; i++)
    {
        // Parallel vectors give a product near zero, which tryAxis passes over without rejecting
        // the triangle.
        cross(v, s.C, E[i]);
        if (!tryAxis(s, v, 2 + i))
            return false;
    }
    for (int c = 0; c < 2; c++)
    {
        for (int i = 0; i < 3; i++)
        {
            sub(w, cp[c], V[i]);
            // Crossing twice with the edge leaves the part of w perpendicular to it: the direction
            // between the edge's line and the cap centre.
            cross(v, w, E[i]);
            cross(w, v, E[i]);
            if (!tryAxis(s, w, 5 + 3 * c + i))
                return false;
        }
    }
    for (int i = 0; i < 3; i++)
    {
        // The same double cross product, now between each corner and the capsule's axis line.
        sub(w, V[i], cp[0]);
        cross(v, w, s.C);
        cross(w, v, s.C);
        if (!tryAxis(s, w, 11 + i))
            return false;
    }
    for (int c = 0; c < 2; c++)
    {
        for (int i = 0; i < 3; i++)
        {
            sub(v, V[i], cp[c]);
            if (!tryAxis(s, v, 14 + 3 * c + i))
                return false;
        }
    }
    return true;
}

// Adds up to two contacts for one triangle. The capsule's segment is shifted by the radius along
// the best normal, then clipped to the part below the triangle and within its sides.
void capsuleTriangleContacts(sCapsuleTrimesh& s, const dVector3 V[3], int room)
{
    dVector3 E[3];
    sub(E[0], V[1], V[0]);
    sub(E[1], V[2], V[1]);
    sub(E[2], V[0], V[2]);
    cross(s.N, E[0], E[1]);
    dNormalise3(s.N);
    // The mesh is one-sided: a capsule whose centre lies behind the triangle's plane gets no
    // contact from it.
    if (dDot(s.N, s.p) - dDot(s.N, V[0]) < 0)
        return;
    if (!capsuleTriangleSeparatingAxes(s, V, E) || s.bestAxis == 0)
        return;

    const dReal hs = halfSegment(s);
    dVector3 P0, P1;
    for (int k = 0; k < 3; k++)
    {
        const dReal T = s.p[k] + s.r * s.bestNormal[k];
        // Kept relative to V[0], so planes through that corner need no offset beyond the small
        // tolerance.
        P0[k] = T + hs * s.C[k] - V[0][k];
        P1[k] = T - hs * s.C[k] - V[0][k];
    }
    P0[3] = P1[3] = 0;

    dVector4 planes[4];
    setVec(planes[0], -s.N[0], -s.N[1], -s.N[2]);
    planes[0][3] = 0;
    cross(planes[1], s.N, E[0]);
    planes[1][3] = 0.00001f;
    cross(planes[2], s.N, E[1]);
    // This side passes through V[1], which is E[0] away from the origin V[0], hence the extra
    // term.
    planes[2][3] = -(dDot(E[0], planes[2]) - 0.00001f);
    cross(planes[3], s.N, E[2]);
    planes[3][3] = 0.00001f;
    for (const dVector4& plane : planes)
        if (!dClipEdgeToPlane(P0, P1, plane))
            return;

    dReal depth[2];
    dVector3* ends[2] = {&P0, &P1};
    for (int e = 0; e < 2; e++)
    {
        dVector3 rel;
        for (int k = 0; k < 3; k++)
        {
            (*ends[e])[k] += V[0][k];
            rel[k] = (*ends[e])[k] - s.p[k];
        }
        // Depth is how far the point lies beyond the triangle's near end: with centre 1 and half
        // width 0.4, a point at 1 is 0.4 deep.
        const dReal d = dDot(rel, s.bestNormal) - (s.bestCenter - s.bestHalf);
        depth[e] = d > 0 ? d : 0;
    }
    for (int e = 0; e < 2 && s.localCount < room; e++)
    {
        sLocalContactData& c = s.local[s.localCount++];
        setVec(c.pos, (*ends[e])[0], (*ends[e])[1], (*ends[e])[2]);
        setVec(c.normal, s.bestNormal[0], s.bestNormal[1], s.bestNormal[2]);
        c.depth = depth[e];
        c.keep = 1;
    }
}

bool isNearContact(const sLocalContactData& a, const sLocalContactData& b)
{
    // Written as a negated less-than so that a NaN difference counts as not near.
    for (int k = 0; k < 3; k++)
        if (!(dFabs(a.pos[k] - b.pos[k]) < 0.0001f) || !(dFabs(a.normal[k] - b.normal[k]) < 0.0001f))
            return false;
    return true;
}
} // namespace

int dCollideCCylinderTrimesh(dGeomID o1, dGeomID o2, int flags, dContactGeom* contact, int skip)
{
    dxTriMesh* mesh = static_cast<dxTriMesh*>(o1);
    dxCCylinder* capsule = static_cast<dxCCylinder*>(o2);
    sCapsuleTrimesh s = {};
    s.R = capsule->R;
    s.p = capsule->pos;
    s.r = capsule->radius;
    s.size = 2 * capsule->radius + capsule->lz;
    setVec(s.C, capsule->R[2], capsule->R[6], capsule->R[10]);
    s.bestDepth = -dInfinity;

    const dReal hs = halfSegment(s);
    Opcode::OBB query;
    query.mCenter = Opcode::Point(s.p[0], s.p[1], s.p[2]);
    // The box must enclose the round caps too, so its long half side is the half segment plus the
    // radius.
    query.mExtents = Opcode::Point(s.r, s.r, s.r + hs);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            query.mRot.m[i][j] = s.R[4 * j + i];
    Opcode::Matrix4x4 meshMatrix;
    makeMeshMatrix(mesh->pos, mesh->R, meshMatrix);
    Opcode::OBBCollider& collider = dxTriMesh::obbCollider;
    collider.SetTemporalCoherence(false);
    collider.SetFirstContact(false);
    const bool ran = collider.Collide(dxTriMesh::defaultBoxCache, query, &mesh->Data->BVTree,
                                      nullptr, &meshMatrix);
    const int n = ran && collider.GetContactStatus()
                      ? static_cast<int>(collider.GetNbTouchedPrimitives())
                      : 0;
    const Opcode::udword* triangles = collider.GetTouchedPrimitives();
    int room = dTriMeshLimit(flags);
    // room never exceeds the local array's size, which keeps every write to local within bounds.
    room = room > k_MAX_LOCAL ? k_MAX_LOCAL : room;

    for (int i = 0; i < n && s.localCount < room; i++)
    {
        dVector3 v[3];
        fetchTriangle(mesh, static_cast<int>(triangles[i]), mesh->pos, mesh->R, v);
        capsuleTriangleContacts(s, v, room);
    }
    if (s.localCount == 0)
        return 0;
    if (s.localCount > 1)
    {
        for (int i = 0; i < s.localCount; i++)
        {
            for (int j = i + 1; j < s.localCount; j++)
            {
                if (!isNearContact(s.local[i], s.local[j]))
                    continue;
                // The deeper of two near-duplicates survives; at equal depth the earlier one does.
                if (s.local[j].depth > s.local[i].depth)
                    s.local[i].keep = 0;
                else
                    s.local[j].keep = 0;
            }
        }
    }
    int written = 0;
    for (int i = 0; i < s.localCount && written < room; i++)
    {
        if (!s.local[i].keep)
            continue;
        dContactGeom* c = CONTACT(contact, written++, skip);
        c->depth = s.local[i].depth;
        setVec(c->normal, s.local[i].normal[0], s.local[i].normal[1], s.local[i].normal[2]);
        setVec(c->pos, s.local[i].pos[0], s.local[i].pos[1], s.local[i].pos[2]);
        c->g1 = capsule;
        c->g2 = mesh;
    }
    return written;
}
