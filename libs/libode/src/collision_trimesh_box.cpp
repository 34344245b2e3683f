// Box against a triangle mesh, in two forms chosen per box: a separating-axis test with
// clipping on the axis of least penetration (trimesh_sat), or clipping each triangle by the
// box and merging nearby points (every box as created).
#include <cstdint>
#include <initializer_list>

#include "collision_std.h"
#include "collision_trimesh.h"
#include "odemath.h"

namespace
{
// Polygons of the box forms: a triangle cut by up to six planes has at most 3 + 6 corners.
constexpr int k_MAX_POLY = 9;

// Working state of one call of the separating-axis form. The box and output fields are set once,
// the best-axis fields and the triangle's N and edges are overwritten for each triangle, and count
// runs on across triangles.
struct sBoxTriangleSat
{
    const dReal* p;
    const dReal* R;
    dVector3 h;
    // Smallest overlap found so far for the current triangle, as a true length: overlaps on axes
    // that are not unit vectors are divided by the axis length before they are stored.
    dReal bestDepth;
    // Unit vector pointing from the box towards the triangle.
    dVector3 bestNormal;
    // 0 for none, 1 for the triangle's normal, 2 to 4 for box axis bestAxis - 2, and 5 to 13 for
    // box axis i crossed with edge j, stored as 5 + 3i + j. boxTriangleContacts, boxFaceContacts
    // and edgeContact decode this, so the numbering must change in all of them together.
    int bestAxis;
    // N is E0 x E1, not normalised; E0 = B - A, E1 = C - A, E2 = C - B. The signs in testEdgeAxis
    // rest on these directions.
    dVector3 N, E0, E1, E2;
    int count;
    int limit;
    dContactGeom* contacts;
    int skip;
    dxGeom* mesh;
    dxGeom* box;
};

// R is stored in rows of four, so box axis i is column i: elements i, 4 + i and 8 + i.
void boxAxis(const dReal* R, int i, dVector3 out)
{
    out[0] = R[i];
    out[1] = R[4 + i];
    out[2] = R[8 + i];
    out[3] = 0;
}

void sub3(dVector3 out, const dReal* a, const dReal* b)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
    out[3] = 0;
}

// The two axes other than i, in ascending order: 0 gives 1 and 2, 1 gives 0 and 2, 2 gives 0 and
// 1.
void otherAxes(int i, int& k, int& m)
{
    k = i == 0 ? 1 : 0;
    m = i == 2 ? 1 : 2;
}

// Sutherland-Hodgman step on points relative to the plane (n, d): kept where n . x + d >= 0.
void clipPolygonToPlane(const dVector3 in[], int inCount, dVector3 out[], int& outCount,
                        const dVector4 plane)
{
    outCount = 0;
    for (int i1 = 0; i1 < inCount && outCount < k_MAX_POLY; i1++)
    {
        // Each edge runs from the previous corner to the current one, so the first pass handles
        // the closing edge from the last corner to the first.
        const int i0 = i1 == 0 ? inCount - 1 : i1 - 1;
        const dReal d0 = dDot(plane, in[i0]) + plane[3];
        const dReal d1 = dDot(plane, in[i1]) + plane[3];
        // A corner exactly on the plane is kept here, and the strict comparisons below then add no
        // crossing for it, so it is not emitted twice.
        if (d0 >= 0)
        {
            for (int k = 0; k < 3; k++)
                out[outCount][k] = in[i0][k];
            outCount++;
        }
        if (((d0 > 0 && d1 < 0) || (d0 < 0 && d1 > 0)) && outCount < k_MAX_POLY)
        {
            // With d0 = 1 and d1 = -3 the factor is 1 / 4, so the crossing lies a quarter of the
            // way from i0 to i1.
            for (int k = 0; k < 3; k++)
                out[outCount][k] = in[i0][k] - (in[i0][k] - in[i1][k]) * d0 / (d0 - d1);
            outCount++;
        }
    }
}

// ---- separating-axis form

bool testFaceAxis(sBoxTriangleSat& s, const dVector3 D, int i)
{
    dVector3 a;
    boxAxis(s.R, i, a);
    // Corner projections are measured from the box centre, so the box itself covers -h[i] to h[i].
    const dReal q0 = dDot(a, D);
    const dReal q1 = q0 + dDot(a, s.E0);
    const dReal q2 = q0 + dDot(a, s.E1);
    dReal min = q0, max = q0;
    for (dReal q : {q1, q2})
    {
        min = q < min ? q : min;
        max = q > max ? q : max;
    }
    // Overlap measured from either side. With h = 1 and a triangle spanning 0.7 to 2, dmin is 0.3
    // and dmax is 3, so the depth is 0.3 along +a.
    const dReal dmin = s.h[i] - min;
    const dReal dmax = max + s.h[i];
    if (dmin < 0 || dmax < 0)
        return false;
    // A smaller dmax means the triangle lies towards -a; the normal is then reversed so that it
    // still points from box to triangle.
    const bool flip = dmax < dmin;
    const dReal depth = flip ? dmax : dmin;
    if (depth < s.bestDepth)
    {
        s.bestAxis = 2 + i;
        s.bestDepth = depth;
        for (int k = 0; k < 3; k++)
            s.bestNormal[k] = flip ? -a[k] : a[k];
    }
    return true;
}

// Tests the axis L = box axis i x edge j. Both ends of the edge project to the same value on L, so
// two numbers, q0 and q1, span the whole triangle.
bool testEdgeAxis(sBoxTriangleSat& s, const dVector3 D, int i, int j)
{
    dVector3 a, L;
    boxAxis(s.R, i, a);
    const dReal* E = j == 0 ? s.E0 : (j == 1 ? s.E1 : s.E2);
    dCross(L, a, E);
    int k, m;
    otherAxes(i, k, m);
    dVector3 ak, am;
    boxAxis(s.R, k, ak);
    boxAxis(s.R, m, am);
    // Box axis i is perpendicular to L and adds nothing. The part of axis k along L equals, up to
    // sign, the part of axis m along E, which is why the two are swapped here.
    const dReal rbox = s.h[k] * dFabs(dDot(am, E)) + s.h[m] * dFabs(dDot(ak, E));
    const dReal q0 = dDot(L, D);
    const dReal an = dDot(a, s.N);
    // The corner off edge E0 is C, and L . E1 equals a . N. For E1 and E2 the same product appears
    // with its sign reversed, because the vector to the odd corner is then E0.
    const dReal q1 = j == 0 ? q0 + an : q0 - an;
    const dReal min = q0 < q1 ? q0 : q1;
    const dReal max = q0 < q1 ? q1 : q0;
    const dReal dmin = rbox - min;
    const dReal dmax = max + rbox;
    if (dmin < 0 || dmax < 0)
        return false;
    dReal depth = dmin;
    if (dmax < dmin)
    {
        depth = dmax;
        L[0] = -L[0];
        L[1] = -L[1];
        L[2] = -L[2];
    }
    // L is not a unit vector, so its overlap becomes a length only after this division. An edge
    // parallel to the box axis gives zero length, and such an axis is never chosen.
    const dReal len = dSqrt(dDot(L, L));
    // An edge axis must beat the best depth by a factor of 1.5, which favours face contacts with
    // their several points. Against a face depth of 0.3, an edge depth of 0.25 loses (0.375) and
    // 0.19 wins (0.285).
    if (len > 0 && (depth / len) * 1.5f < s.bestDepth)
    {
        s.bestAxis = 5 + 3 * i + j;
        s.bestDepth = depth / len;
        for (int c = 0; c < 3; c++)
            s.bestNormal[c] = L[c] / len;
    }
    return true;
}

bool boxTriangleSeparatingAxes(sBoxTriangleSat& s, const dVector3 A, const dVector3 B,
                               const dVector3 C)
{
    s.bestDepth = dInfinity;
    s.bestAxis = 0;
    sub3(s.E0, B, A);
    sub3(s.E1, C, A);
    sub3(s.E2, C, B);
    dCross(s.N, s.E0, s.E1);
    s.N[3] = 0;
    dVector3 D;
    sub3(D, A, s.p);

    dReal rbox = 0;
    for (int i = 0; i < 3; i++)
    {
        dVector3 a;
        boxAxis(s.R, i, a);
        rbox += dFabs(dDot(a, s.N)) * s.h[i];
    }
    // N . D is minus the height of the box centre above the triangle's plane, scaled by the length
    // of N. For a unit N, a box reach of 0.5 and a height of 0.3 leave a depth of 0.2. The test is
    // one-sided: a centre behind the plane only makes the depth larger.
    const dReal depth = rbox + dDot(s.N, D);
    if (depth < 0)
        return false;
    const dReal L = dSqrt(dDot(s.N, s.N));
    if (L > 0 && depth / L < s.bestDepth)
    {
        s.bestAxis = 1;
        s.bestDepth = depth / L;
        for (int k = 0; k < 3; k++)
            s.bestNormal[k] = -s.N[k] / L;
    }
    for (int i = 0; i < 3; i++)
        if (!testFaceAxis(s, D, i))
            return false;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            if (!testEdgeAxis(s, D, i, j))
                return false;
    return true;
}

// Claims the next output slot and fills everything except pos and depth, which the caller must
// set. It does not look at the limit: callers must make sure that count is below it.
dContactGeom* nextContact(sBoxTriangleSat& s)
{
    dContactGeom* c = CONTACT(s.contacts, s.count, s.skip);
    s.count++;
    c->g1 = s.mesh;
    c->g2 = s.box;
    c->normal[0] = s.bestNormal[0];
    c->normal[1] = s.bestNormal[1];
    c->normal[2] = s.bestNormal[2];
    c->normal[3] = 0;
    return c;
}

// Makes one contact midway between the closest points of two lines, one along the box edge and one
// along the triangle edge. The loop in collideBoxTrimeshSAT has already ensured a free slot.
void edgeContact(sBoxTriangleSat& s, const dVector3 A, const dVector3 B, const dVector3 C)
{
    dVector3 Pa;
    for (int k = 0; k < 3; k++)
        Pa[k] = s.p[k];
    for (int i = 0; i < 3; i++)
    {
        dVector3 a;
        boxAxis(s.R, i, a);
        // Moves Pa to the box corner furthest along the normal. On the edge's own axis the product
        // is about zero and either sign will do, since Pa only has to lie on the edge's line.
        const dReal sign = dDot(a, s.bestNormal) > 0 ? 1.0f : -1.0f;
        for (int k = 0; k < 3; k++)
            Pa[k] += sign * s.h[i] * a[k];
    }
    // Undoes 5 + 3i + j: bestAxis 10 gives triangle edge 2 here and box axis 1 below.
    const int edge = (s.bestAxis - 5) % 3;
    // A corner that lies on the chosen edge: A for E0, C for E1, B for E2.
    const dReal* Pb = edge == 0 ? A : (edge == 1 ? C : B);
    dVector3 ub;
    const dReal* E = edge == 0 ? s.E0 : (edge == 1 ? s.E1 : s.E2);
    for (int k = 0; k < 4; k++)
        ub[k] = k < 3 ? E[k] : 0;
    dNormalise3(ub);
    dVector3 ua;
    boxAxis(s.R, (s.bestAxis - 5) / 3, ua);
    dVector3 w;
    sub3(w, Pb, Pa);
    const dReal ab = dDot(ua, ub), q1 = dDot(ua, w), q2 = -dDot(ub, w);
    // The squared sine of the angle between the edges. Parallel edges make it zero; t1 and t2 then
    // stay zero, which avoids the division.
    const dReal d = 1 - ab * ab;
    dReal t1 = 0, t2 = 0;
    if (d > 0)
    {
        t1 = (q1 + ab * q2) / d;
        t2 = (ab * q1 + q2) / d;
    }
    dContactGeom* c = nextContact(s);
    for (int k = 0; k < 3; k++)
        c->pos[k] = ((Pa[k] + t1 * ua[k]) + (Pb[k] + t2 * ub[k])) * 0.5f;
    c->pos[3] = 0;
    c->depth = s.bestDepth;
}

void unitCross(dVector4 out, const dVector3 a, const dVector3 b)
{
    dCross(out, a, b);
    out[3] = 0;
    dNormalise3(out);
}

// Clips the box face that most squarely faces the triangle by the triangle's plane and its three
// side planes; each remaining corner becomes a contact. Points are kept relative to A. Four
// corners and four cuts give at most eight points, within k_MAX_POLY.
void triangleFaceContacts(sBoxTriangleSat& s, const dVector3 A, const dVector3 B,
                          const dVector3 C)
{
    dVector3 fn;
    for (int k = 0; k < 3; k++)
        fn[k] = -s.bestNormal[k];
    dReal r[3];
    dVector3 axes[3];
    for (int i = 0; i < 3; i++)
    {
        boxAxis(s.R, i, axes[i]);
        r[i] = dDot(axes[i], fn);
    }
    int f, u, w;
    if (dFabs(r[1]) > dFabs(r[0]))
    {
        const bool y = dFabs(r[1]) > dFabs(r[2]);
        f = y ? 1 : 2;
        u = 0;
        w = y ? 2 : 1;
    }
    else
    {
        const bool x = dFabs(r[0]) > dFabs(r[2]);
        f = x ? 0 : 2;
        u = x ? 1 : 0;
        w = x ? 2 : 1;
    }
    dVector3 c;
    // Of the two faces across axis f, this takes the one turned towards the triangle, against fn.
    const dReal sf = r[f] > 0 ? -s.h[f] : s.h[f];
    for (int k = 0; k < 3; k++)
        c[k] = s.p[k] - A[k] + sf * axes[f][k];
    dVector3 poly[k_MAX_POLY], tmp[k_MAX_POLY];
    // The signs walk round the rectangle corner by corner. The clipper joins neighbours in the
    // array, so another order could make the outline cross itself.
    const dReal su[4] = {1, -1, -1, 1}, sw[4] = {-1, -1, 1, 1};
    for (int n = 0; n < 4; n++)
        for (int k = 0; k < 3; k++)
            poly[n][k] = c[k] + su[n] * s.h[u] * axes[u][k] + sw[n] * s.h[w] * axes[w][k];
    int count = 4;

    dVector3 BA, CB, AC, negN;
    sub3(BA, B, A);
    sub3(CB, C, B);
    sub3(AC, A, C);
    for (int k = 0; k < 3; k++)
        negN[k] = -s.N[k];
    negN[3] = 0;
    dVector4 planes[4];
    for (int k = 0; k < 4; k++)
        planes[0][k] = negN[k];
    dNormalise3(planes[0]);
    // The offset is zero because A is the origin of these points; this plane keeps what lies below
    // the triangle.
    planes[0][3] = 0;
    unitCross(planes[1], s.N, BA);
    unitCross(planes[2], s.N, CB);
    // This plane passes through B. Its normal is perpendicular to CB, so A - C gives the same
    // product as A - B. The planes on either side of it pass through A and keep offset zero.
    planes[2][3] = dDot(AC, planes[2]);
    unitCross(planes[3], s.N, AC);
    for (const dVector4& plane : planes)
    {
        int outCount;
        clipPolygonToPlane(poly, count, tmp, outCount, plane);
        for (int n = 0; n < outCount; n++)
            for (int k = 0; k < 3; k++)
                poly[n][k] = tmp[n][k];
        count = outCount;
    }
    for (int n = 0; n < count && s.count < s.limit; n++)
    {
        dContactGeom* contact = nextContact(s);
        for (int k = 0; k < 3; k++)
            contact->pos[k] = A[k] + poly[n][k];
        contact->pos[3] = 0;
        const dReal depth = -dDot(fn, poly[n]);
        contact->depth = depth > 0 ? depth : 0;
    }
}

// Clips the triangle, taken relative to the box centre, by the touched face and the four sides
// around it. Each remaining corner becomes a contact whose depth is its distance below that face.
void boxFaceContacts(sBoxTriangleSat& s, const dVector3 A, const dVector3 B, const dVector3 C)
{
    const int f = s.bestAxis - 2;
    int u, w;
    otherAxes(f, u, w);
    dVector3 au, aw;
    boxAxis(s.R, u, au);
    boxAxis(s.R, w, aw);
    dVector3 poly[k_MAX_POLY], tmp[k_MAX_POLY];
    sub3(poly[0], A, s.p);
    sub3(poly[1], B, s.p);
    sub3(poly[2], C, s.p);
    int count = 3;
    // The first plane keeps what lies below the touched face, the others what lies between the
    // side faces. Three corners and five cuts give at most eight points.
    const dVector4 planes[5] = {
        {-s.bestNormal[0], -s.bestNormal[1], -s.bestNormal[2], s.h[f]},
        {au[0], au[1], au[2], s.h[u]},
        {-au[0], -au[1], -au[2], s.h[u]},
        {aw[0], aw[1], aw[2], s.h[w]},
        {-aw[0], -aw[1], -aw[2], s.h[w]},
    };
    for (const dVector4& plane : planes)
    {
        int outCount;
        clipPolygonToPlane(poly, count, tmp, outCount, plane);
        for (int n = 0; n < outCount; n++)
            for (int k = 0; k < 3; k++)
                poly[n][k] = tmp[n][k];
        count = outCount;
    }
    for (int n = 0; n < count && s.count < s.limit; n++)
    {
        dContactGeom* contact = nextContact(s);
        for (int k = 0; k < 3; k++)
            contact->pos[k] = poly[n][k] + s.p[k];
        contact->pos[3] = 0;
        // With h = 1, a point 0.7 along the normal is 0.3 deep.
        const dReal depth = s.h[f] - dDot(s.bestNormal, poly[n]);
        contact->depth = depth > 0 ? depth : 0;
    }
}

void boxTriangleContacts(sBoxTriangleSat& s, const dVector3 A, const dVector3 B,
                         const dVector3 C)
{
    if (s.bestAxis >= 5)
        edgeContact(s, A, B, C);
    else if (s.bestAxis == 1)
        triangleFaceContacts(s, A, B, C);
    else
        boxFaceContacts(s, A, B, C);
}

// ---- candidate search shared by both forms

// Runs the box query; returns the candidate count, or -1 when the call is already answered
// (result in `answer`).
int findCandidates(dxTriMesh* mesh, dxBox* box, int flags, int& answer,
                   const Opcode::udword*& triangles)
{
    Opcode::OBB query;
    query.mCenter = Opcode::Point(box->pos[0], box->pos[1], box->pos[2]);
    query.mExtents = Opcode::Point(box->side[0] * 0.5f, box->side[1] * 0.5f, box->side[2] * 0.5f);
    // The transpose of R: row i of the query's matrix is box axis i, as the tree library's
    // row-vector form needs.
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            query.mRot.m[i][j] = box->R[4 * j + i];
    Opcode::Matrix4x4 meshMatrix;
    makeMeshMatrix(mesh->pos, mesh->R, meshMatrix);

    Opcode::OBBCollider& collider = dxTriMesh::obbCollider;
    // The cache is shared by every box and mesh, so a result left by another pair must not be
    // reused.
    collider.SetTemporalCoherence(false);
    const bool testOnly = (flags & CONTACT_TEST_ONLY) != 0;
    const bool recordTouched = (flags & CONTACT_TOUCHED_TRIANGLES) != 0;
    // Stopping at the first hit is enough for a yes or no, but would leave the list of touched
    // triangles short, so recording turns it off.
    collider.SetFirstContact(testOnly && !recordTouched);
    const bool ran = collider.Collide(dxTriMesh::defaultBoxCache, query, &mesh->Data->BVTree,
                                      nullptr, &meshMatrix);
    if (testOnly && !recordTouched)
    {
        answer = ran && collider.GetContactStatus() ? 1 : 0;
        return -1;
    }
    const int n = ran && collider.GetContactStatus()
                      ? static_cast<int>(collider.GetNbTouchedPrimitives())
                      : 0;
    // Points into the shared collider's own storage; the capsule collider uses the same one, so
    // the list must be read before the next box or capsule query.
    triangles = collider.GetTouchedPrimitives();
    if (recordTouched)
        dTriMeshRecordTouched(mesh, n, triangles);
    // A test-only call that also records has searched the whole tree, yet still answers 1 rather
    // than the count.
    if (n == 0 || testOnly)
    {
        answer = n == 0 ? 0 : 1;
        return -1;
    }
    return n;
}

// Contacts are written triangle by triangle with no merging, so neighbouring triangles may each
// add their own. The search stops at the limit, and a limit of 0 yields no contacts.
int collideBoxTrimeshSAT(dxTriMesh* mesh, dxBox* box, int flags, dContactGeom* contact, int skip)
{
    sBoxTriangleSat s = {};
    s.p = box->pos;
    s.R = box->R;
    for (int i = 0; i < 3; i++)
        s.h[i] = box->side[i] * 0.5f;
    s.bestDepth = dInfinity;
    s.limit = dTriMeshLimit(flags);
    s.contacts = contact;
    s.skip = skip;
    s.mesh = mesh;
    s.box = box;

    int answer = 0;
    const Opcode::udword* triangles = nullptr;
    const int n = findCandidates(mesh, box, flags, answer, triangles);
    if (n < 0)
        return answer;
    for (int i = 0; i < n && s.count < s.limit; i++)
    {
        dVector3 v[3];
        fetchTriangle(mesh, static_cast<int>(triangles[i]), mesh->pos, mesh->R, v);
        // Axis 0 means that no axis gave a usable normal, so there is nothing to build a contact
        // from.
        if (boxTriangleSeparatingAxes(s, v[0], v[1], v[2]) && s.bestAxis != 0)
            boxTriangleContacts(s, v[0], v[1], v[2]);
    }
    return s.count;
}

// ---- clipping form

// In-place clip of a convex polygon (four floats per point, capacity k_MAX_POLY) keeping
// n . x - d >= 0 (with a relative margin); a NaN distance counts as outside.
void clipConvexPolygonToPlane(const dReal* n, dVector4 poly[], int& count, dReal d)
{
    dReal s[k_MAX_POLY];
    int inside = 0;
    for (int k = 0; k < count; k++)
    {
        s[k] = dDot(n, poly[k]) - d + 1e-8f * dFabs(d);
        if (s[k] >= 0)
            inside++;
    }
    if (inside == count)
        return;
    if (inside == 0)
    {
        count = 0;
        return;
    }
    dVector4 out[k_MAX_POLY];
    int outCount = 0;
    for (int a = 0; a < count && outCount < k_MAX_POLY; a++)
    {
        const int b = a + 1 == count ? 0 : a + 1;
        const bool inA = s[a] >= 0, inB = s[b] >= 0;
        if (inA)
        {
            for (int k = 0; k < 4; k++)
                out[outCount][k] = poly[a][k];
            outCount++;
        }
        if (inA != inB && outCount < k_MAX_POLY)
        {
            // With s[a] = 3 and s[b] = -1, t is 0.25: the crossing lies a quarter of the way from
            // b to a.
            const dReal t = s[b] / (s[b] - s[a]);
            for (int k = 0; k < 4; k++)
                out[outCount][k] = poly[b][k] + (poly[a][k] - poly[b][k]) * t;
            outCount++;
        }
    }
    for (int k = 0; k < outCount; k++)
        for (int c = 0; c < 4; c++)
            poly[k][c] = out[k][c];
    count = outCount;
}

// Bit i of the corner number picks the side on axis i: corner 5, binary 101, is plus, minus, plus.
void boxCorners(const dReal* p, const dVector3 h, const dReal* R, dVector3 out[8])
{
    for (int c = 0; c < 8; c++)
    {
        for (int k = 0; k < 3; k++)
        {
            out[c][k] = p[k];
            for (int i = 0; i < 3; i++)
            {
                const dReal sign = (c >> i) & 1 ? 1.0f : -1.0f;
                out[c][k] += sign * h[i] * R[4 * k + i];
            }
        }
        out[c][3] = 0;
    }
}

dReal segmentDistance(const dReal* X, const dReal* P, const dReal* Q)
{
    dVector3 pq, px, closest;
    sub3(pq, Q, P);
    sub3(px, X, P);
    // t is left undivided and compared with len2. A segment of zero length gives t = 0 and takes
    // P, so the division is never reached with len2 zero.
    const dReal t = dDot(px, pq), len2 = dDot(pq, pq);
    for (int k = 0; k < 3; k++)
        closest[k] = t <= 0 ? P[k] : (t >= len2 ? Q[k] : P[k] + pq[k] * t / len2);
    dVector3 d;
    sub3(d, X, closest);
    return dSqrt(dDot(d, d));
}

// Adds a candidate to the contacts of this call, merging it into an earlier one that lies
// within sqrt(0.001). The merge count is kept in g1 until the call ends.
void addMergedContact(dContactGeom* contact, int skip, int& count, const dReal* X,
                      const dReal* normal, dReal depth)
{
    for (int i = 0; i < count; i++)
    {
        dContactGeom* c = CONTACT(contact, i, skip);
        double d2 = 0;
        for (int k = 0; k < 3; k++)
        {
            const double d = double(c->pos[k]) - double(X[k]);
            d2 += d * d;
        }
        if (d2 < 0.001)
        {
            // Normals and depths are summed, and collideBoxTrimeshClip turns the sums into a unit
            // normal and a mean depth. The position stays that of the first point.
            for (int k = 0; k < 4; k++)
                c->normal[k] += normal[k];
            c->depth += depth;
            c->g1 = reinterpret_cast<dxGeom*>(reinterpret_cast<uintptr_t>(c->g1) + 1);
            return;
        }
    }
    dContactGeom* c = CONTACT(contact, count, skip);
    for (int k = 0; k < 4; k++)
    {
        c->pos[k] = X[k];
        c->normal[k] = normal[k];
    }
    c->depth = depth;
    c->g1 = reinterpret_cast<dxGeom*>(uintptr_t(1));
    count++;
}

// The six inward planes of the box (normal, offset): kept where normal . x - offset >= 0.
void boxClipPlanes(const dReal* p, const dReal* R, const dVector3 h, dVector4 planes[6])
{
    for (int l = 0; l < 2; l++)
    {
        // For a box at the origin with h = 1, the first plane has normal -1 on its axis and offset
        // -1: a point at 0.5 gives 0.5 and stays, a point at 2 gives -1 and is cut.
        const dReal sign = l == 0 ? -1.0f : 1.0f;
        for (int i = 0; i < 3; i++)
        {
            dVector4& plane = planes[l * 3 + i];
            dVector3 facePoint;
            for (int k = 0; k < 3; k++)
            {
                plane[k] = sign * R[4 * k + i];
                facePoint[k] = p[k] - sign * h[i] * R[4 * k + i];
            }
            plane[3] = dDot(plane, facePoint);
        }
    }
}

// How far the box reaches behind the triangle's plane (unit normal m, offset e).
dReal depthBehindPlane(const dReal* p, const dVector3 h, const dReal* R, const dVector3 m, dReal e)
{
    dVector3 corners[8];
    boxCorners(p, h, R, corners);
    // Starts at zero, so a box wholly in front of the plane yields depth 0.
    dReal V = 0;
    for (const dVector3& k : corners)
    {
        const dReal dist = dDot(m, k) - e;
        if (dist < 0.00001f && -dist > V)
            V = -dist;
    }
    return V;
}

// One candidate triangle: clipped by the box, each remaining point a contact (merged with
// earlier ones nearby) with the depth of the box behind the plane, capped by the distance to
// the triangle's edges.
void clipTriangleContacts(dxTriMesh* mesh, dxBox* box, const dVector3 h, const dVector4 planes[6],
                          int tri, int limit, dContactGeom* contact, int skip, int& count)
{
    dVector3 v[3];
    fetchTriangle(mesh, tri, mesh->pos, mesh->R, v);
    dVector3 E0, E1, N;
    sub3(E0, v[1], v[0]);
    sub3(E1, v[2], v[0]);
    dCross(N, E0, E1);
    // A zero-area triangle has no plane to push along.
    const dReal nn = dDot(N, N);
    // nn is the product of the squared edge lengths times the squared sine of their angle, so this
    // compares the angle alone and does not depend on the mesh's scale.
    if (nn <= 1e-12f * (dDot(E0, E0) * dDot(E1, E1)))
        return;

    dVector4 poly[k_MAX_POLY];
    for (int k = 0; k < 3; k++)
        for (int c = 0; c < 4; c++)
            poly[k][c] = v[k][c];
    int polyCount = 3;
    for (int i = 0; i < 6 && polyCount > 0; i++)
        clipConvexPolygonToPlane(planes[i], poly, polyCount, planes[i][3]);
    if (polyCount == 0)
        return;

    const dReal inv = 1.0f / dSqrt(nn);
    const dVector3 m = {N[0] * inv, N[1] * inv, N[2] * inv, 0};
    const dReal V = depthBehindPlane(box->pos, h, box->R, m, dDot(N, v[0]) * inv);
    const dVector4 normal = {-m[0], -m[1], -m[2], 0};
    // Once the limit is reached, later points are not even merged into existing contacts.
    for (int i = 0; i < polyCount && count < limit; i++)
    {
        dReal depth = V;
        for (int k = 0; k < 3; k++)
        {
            const dReal d = segmentDistance(poly[i], v[k], v[(k + 1) % 3]);
            // With V = 0.2, a point 0.05 from the nearest edge gets depth 0.05; a triangle corner
            // inside the box lies on two edges and gets 0.
            depth = d < depth ? d : depth;
        }
        addMergedContact(contact, skip, count, poly[i], normal, depth);
    }
}

// Gathers merged contacts over all candidates, then finishes them in a second pass. Until that
// pass, g1 holds a merge count and not a geom.
int collideBoxTrimeshClip(dxTriMesh* mesh, dxBox* box, int flags, dContactGeom* contact, int skip)
{
    dVector3 h;
    for (int i = 0; i < 3; i++)
        h[i] = box->side[i] * 0.5f;
    h[3] = 0;
    dVector4 planes[6];
    boxClipPlanes(box->pos, box->R, h, planes);

    int answer = 0;
    const Opcode::udword* triangles = nullptr;
    const int n = findCandidates(mesh, box, flags, answer, triangles);
    if (n < 0)
        return answer;
    const int limit = dTriMeshLimit(flags);
    int count = 0;
    for (int t = 0; t < n; t++)
        clipTriangleContacts(mesh, box, h, planes, static_cast<int>(triangles[t]), limit, contact,
                             skip, count);
    for (int i = 0; i < count; i++)
    {
        dContactGeom* c = CONTACT(contact, i, skip);
        // The count must be read before g1 receives the mesh. Two merged points of depth 0.02 and
        // 0.04 end as one contact of 0.03.
        const uintptr_t merged = reinterpret_cast<uintptr_t>(c->g1);
        dNormalise3(c->normal);
        c->depth /= static_cast<dReal>(merged);
        c->g1 = mesh;
        c->g2 = box;
    }
    return count;
}
} // namespace

int dCollideBoxTrimesh(dGeomID o1, dGeomID o2, int flags, dContactGeom* contact, int skip)
{
    dxTriMesh* mesh = static_cast<dxTriMesh*>(o1);
    dxBox* box = static_cast<dxBox*>(o2);
    if (box->trimesh_sat)
        return collideBoxTrimeshSAT(mesh, box, flags, contact, skip);
    return collideBoxTrimeshClip(mesh, box, flags, contact, skip);
}
