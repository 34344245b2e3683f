// Flat-ended cylinder against box (separating axes, then side or cap clipping) and against
// sphere. The cylinder is always the first geom; normals point from the other geom into it.
#include <cmath>

#include "collision_std.h"
#include "collision_util.h"
#include "objects.h"
#include "odemath.h"

namespace
{
// Each clip of a convex polygon by a plane adds at most one vertex. A quad cut by the cap plane
// and eight rim sides has at most 4 + 9 = 13, which fits.
constexpr int k_CAP_POINTS = 16;

// Working state of one cylinder-box test. dCollideCylinderBox sets the geoms, contact, flags and
// skip first, because initCylinderBox reads the geoms to derive the rest. The axis tests then fill
// the best fields, and one of the two clipping routines turns those into contacts and count.
struct sCylinderBoxData
{
    dMatrix3 cylR;
    dVector3 cylPos;
    dVector3 cylAxis;
    dReal cylRadius;
    dReal cylLength;
    dVector3 rimNormals[8];
    dMatrix3 boxR;
    dVector3 boxPos;
    dVector3 boxHalf;
    dVector3 corners[8];
    dVector3 diff;
    // Unit axis of least overlap, pointing from the cylinder towards the box; contacts carry its
    // negation.
    dVector3 bestNormal;
    dReal bestDepth;
    // Half extents of the two solids along bestNormal, kept so that the clipping routines can
    // measure depths from the solids' centres.
    dReal bestBoxRadius;
    dReal bestCylRadius;
    // 0 while no axis has been recorded; 1 to 3 box axes, 4 the cylinder axis, 5 to 7 their cross
    // products, 8 to 15 corners, 16 to 39 box edges against the two rims.
    int bestAxis;
    dVector3 edge[2];
    dReal edgeDepth[2];
    dxGeom* box;
    dxGeom* cyl;
    dContactGeom* contact;
    int flags;
    int skip;
    int count;
};

void copy3(dReal* out, const dReal* a)
{
    out[0] = a[0];
    out[1] = a[1];
    out[2] = a[2];
    out[3] = 0;
}

void initCylinderBox(sCylinderBoxData& d)
{
    const dxCylinder* cyl = static_cast<const dxCylinder*>(d.cyl);
    const dxBox* box = static_cast<const dxBox*>(d.box);
    for (int i = 0; i < 12; i++)
    {
        d.cylR[i] = d.cyl->R[i];
        d.boxR[i] = d.box->R[i];
    }
    copy3(d.cylPos, d.cyl->pos);
    dGetColumn(d.cylAxis, d.cylR, 2);
    d.cylRadius = cyl->radius;
    d.cylLength = cyl->lz;
    copy3(d.boxPos, d.box->pos);
    for (int i = 0; i < 3; i++)
        d.boxHalf[i] = box->side[i] * 0.5f;
    d.boxHalf[3] = 0;

    // k_EDGES in testCylinderBoxSeparatingAxes names corners by their place in this table, so the
    // two must change together.
    static const int k_CORNER_SIGNS[8][3] = {{-1, 1, -1}, {1, 1, -1}, {-1, -1, -1}, {1, -1, -1},
                                             {1, 1, 1},   {1, -1, 1}, {-1, -1, 1},  {-1, 1, 1}};
    for (int c = 0; c < 8; c++)
    {
        dReal local[3];
        for (int i = 0; i < 3; i++)
            local[i] = k_CORNER_SIGNS[c][i] * d.boxHalf[i];
        dMultiply0_331(d.corners[c], d.boxR, local);
        for (int i = 0; i < 3; i++)
            d.corners[c][i] += d.boxPos[i];
        d.corners[c][3] = 0;
    }
    for (int i = 0; i < 3; i++)
        d.diff[i] = d.cylPos[i] - d.boxPos[i];
    d.diff[3] = 0;
    dSetZero(d.bestNormal, 4);
    d.bestDepth = dInfinity;
    d.bestBoxRadius = 0;
    d.bestCylRadius = 0;
    d.bestAxis = 0;
    d.count = 0;

    // Sides of the octagon that touches the rim circle, in cylinder space.
    float angle = 0.3926991f;
    // The angles start at 22.5 degrees and go in steps of 45. The normals point inward, so a point
    // is kept when its product with the normal plus the radius is not negative. The octagon's
    // corners reach about 1.08 radii from the centre.
    for (int i = 0; i < 8; i++)
    {
        d.rimNormals[i][0] = -std::cos(angle);
        d.rimNormals[i][1] = -std::sin(angle);
        d.rimNormals[i][2] = 0;
        d.rimNormals[i][3] = 0;
        angle += 0.7853982f;
    }
}

// false when the axis separates the solids.
bool testCylinderBoxAxis(sCylinderBoxData& d, const dReal* axis, int id)
{
    // An axis with almost no length has no usable direction, so it is passed over as not
    // separating.
    if (dSqrt(dDot(axis, axis)) < 1e-5f)
        return true;
    dVector3 n;
    copy3(n, axis);
    dNormalise3(n);

    dReal c = dDot(d.cylAxis, n);
    if (c > 1)
        c = 1; // one-sided: below -1 the extent becomes NaN and the axis drops out
    // The cylinder's half extent along n: the tilted disc plus the tilted half length. Upright
    // with length 4 and n along z, it is 0 + 2 = 2. With a box half height of 1 and centres 2.5
    // apart, the depth is 2 + 1 - 2.5 = 0.5.
    dReal rc = d.cylRadius * dSqrt(1 - c * c) + dFabs(d.cylLength * 0.5f * c);
    dReal rb = dFabs(dDotColumn(n, d.boxR, 0)) * d.boxHalf[0] +
               dFabs(dDotColumn(n, d.boxR, 1)) * d.boxHalf[1] +
               dFabs(dDotColumn(n, d.boxR, 2)) * d.boxHalf[2];
    dReal dist = dDot(d.diff, n);
    if (dFabs(dist) > rc + rb)
        return false;
    dReal depth = rc + rb - dFabs(dist);
    // The strict comparison lets the axis tested earlier win a tie.
    if (depth < d.bestDepth)
    {
        d.bestDepth = depth;
        copy3(d.bestNormal, n);
        d.bestAxis = id;
        d.bestBoxRadius = rb;
        d.bestCylRadius = rc;
        // dist is positive when the cylinder lies on the positive side of the box, so n is turned
        // round to point at the box.
        if (dist > 0)
        {
            for (int i = 0; i < 3; i++)
                d.bestNormal[i] = -d.bestNormal[i];
        }
    }
    return true;
}

// Builds the axis for a box edge against a cap's rim: it is perpendicular both to the edge and to
// the rim's tangent near the point where the edge's line meets the cap plane.
bool testEdgeCircleAxis(sCylinderBoxData& d, const dReal* capCentre, const dReal* A, const dReal* B,
                        int id)
{
    dVector3 e;
    for (int i = 0; i < 3; i++)
        e[i] = B[i] - A[i];
    e[3] = 0;
    dNormalise3(e);
    dReal k = dDot(e, d.cylAxis);
    if (dFabs(k) < 1e-5f)
        return true; // edge parallel to the cap plane
    dReal ma[3] = {capCentre[0] - A[0], capCentre[1] - A[1], capCentre[2] - A[2]};
    // Distance along the edge's line to the cap plane. It is not limited to the edge's own length,
    // and the check on k above keeps the divisor away from zero.
    dReal t = dDot(ma, d.cylAxis) / k;
    dReal mp[3];
    for (int i = 0; i < 3; i++)
        mp[i] = capCentre[i] - (A[i] + e[i] * t);
    dReal tangent[3], candidate[3];
    // mp lies in the cap plane, so its cross product with the cylinder axis is the rim's tangent
    // direction. If the line passes through the cap centre, both products vanish and
    // testCylinderBoxAxis passes the axis over.
    dCross(tangent, mp, d.cylAxis);
    dCross(candidate, tangent, e);
    return testCylinderBoxAxis(d, candidate, id);
}

// Stops at the first separating axis. If none is found, the axis with the smallest overlap is left
// in d for the contact routines.
bool testCylinderBoxSeparatingAxes(sCylinderBoxData& d)
{
    d.bestDepth = dInfinity;
    d.bestAxis = 0;
    d.bestBoxRadius = 0;
    d.bestCylRadius = 0;
    d.count = 0;

    dReal axis[3];
    for (int i = 0; i < 3; i++)
    {
        dGetColumn(axis, d.boxR, i);
        if (!testCylinderBoxAxis(d, axis, 1 + i))
            return false;
    }
    if (!testCylinderBoxAxis(d, d.cylAxis, 4))
        return false;
    for (int i = 0; i < 3; i++)
    {
        dReal column[4];
        dGetColumn(column, d.boxR, i);
        dCross(axis, d.cylAxis, column);
        // A box axis parallel to the cylinder gives a cross product near zero; it is left out
        // rather than normalised from rounding noise.
        if (dDot(axis, axis) > 1e-6f && !testCylinderBoxAxis(d, axis, 5 + i))
            return false;
    }
    for (int c = 0; c < 8; c++)
    {
        dReal toCorner[3], inner[3];
        for (int i = 0; i < 3; i++)
            toCorner[i] = d.corners[c][i] - d.cylPos[i];
        dCross(inner, d.cylAxis, toCorner);
        // The double cross product keeps the part of toCorner at right angles to the cylinder
        // axis, reversed: the radial line through this corner.
        dCross(axis, d.cylAxis, inner);
        if (dDot(axis, axis) > 1e-6f && !testCylinderBoxAxis(d, axis, 8 + c))
            return false;
    }

    static const int k_EDGES[12][2] = {{1, 0}, {1, 3}, {2, 3}, {2, 0}, {4, 1}, {4, 7},
                                       {0, 7}, {5, 3}, {5, 6}, {2, 6}, {4, 5}, {6, 7}};
    for (int cap = 0; cap < 2; cap++)
    {
        dReal sign = cap == 0 ? 1.0f : -1.0f;
        dReal centre[3];
        for (int i = 0; i < 3; i++)
            centre[i] = d.cylPos[i] + sign * d.cylAxis[i] * d.cylLength * 0.5f;
        for (int e = 0; e < 12; e++)
        {
            if (!testEdgeCircleAxis(d, centre, d.corners[k_EDGES[e][0]], d.corners[k_EDGES[e][1]],
                                    16 + 12 * cap + e))
                return false;
        }
    }
    return true;
}

void writeContact(sCylinderBoxData& d, int k, const dReal* pos, dReal depth)
{
    dContactGeom* c = CONTACT(d.contact, k, d.skip);
    for (int i = 0; i < 3; i++)
    {
        c->pos[i] = pos[i];
        c->normal[i] = -d.bestNormal[i];
    }
    c->depth = depth;
    c->g1 = d.cyl;
    c->g2 = d.box;
}

// The contact lies on the cylinder's curved side: the side line clipped to the box.
bool clipCylinderToBox(sCylinderBoxData& d)
{
    dVector3 v;
    // Takes the part of bestNormal at right angles to the axis, which points to the side line
    // nearest the box. The caller comes here only when the cosine is below 0.9, so v keeps a
    // length of at least about 0.43 before it is normalised.
    dReal k = dDot(d.cylAxis, d.bestNormal);
    for (int i = 0; i < 3; i++)
        v[i] = d.bestNormal[i] - d.cylAxis[i] * k;
    v[3] = 0;
    dNormalise3(v);
    dReal half = d.cylLength * 0.5f;
    for (int i = 0; i < 3; i++)
    {
        dReal p = d.cylPos[i] + d.cylRadius * v[i];
        // The ends are held relative to the box centre, because the face planes and the depth
        // below are measured from there.
        d.edge[0][i] = p + d.cylAxis[i] * half - d.boxPos[i];
        d.edge[1][i] = p - d.cylAxis[i] * half - d.boxPos[i];
    }
    d.edge[0][3] = d.edge[1][3] = 0;

    for (int sign = 1; sign >= -1; sign -= 2)
        for (int i = 0; i < 3; i++)
        {
            dVector4 plane;
            dGetColumn(plane, d.boxR, i);
            for (int j = 0; j < 3; j++)
                plane[j] *= static_cast<dReal>(sign);
            plane[3] = d.boxHalf[i];
            // The line is cut by the six faces in turn, each call shortening what the one before
            // left. Once nothing remains, there is no contact.
            if (!dClipEdgeToPlane(d.edge[0], d.edge[1], plane))
                return false;
        }

    for (int e = 0; e < 2; e++)
    {
        // Along bestNormal the box starts at -bestBoxRadius, seen from its centre. With the
        // cylinder above a box of half height 1, an end at z = 0.75 gives -0.75 + 1 = 0.25. This
        // must come before the ends move to world space.
        d.edgeDepth[e] = dDot(d.edge[e], d.bestNormal) + d.bestBoxRadius;
        if (d.edgeDepth[e] < 0)
            d.edgeDepth[e] = 0;
        for (int i = 0; i < 3; i++)
            d.edge[e][i] += d.boxPos[i];
    }

    int maxc = dMaxContacts(d.flags);
    if (maxc >= 2)
    {
        writeContact(d, 0, d.edge[0], d.edgeDepth[0]);
        writeContact(d, 1, d.edge[1], d.edgeDepth[1]);
        d.count = 2;
    }
    else
    {
        // With room for one contact the deeper end is kept; equal depths keep the first.
        int e = d.edgeDepth[1] > d.edgeDepth[0] ? 1 : 0;
        writeContact(d, 0, d.edge[e], d.edgeDepth[e]);
        d.count = 1;
    }
    return true;
}

// Inverse of a 3x3 rotation through its cofactors; the identity when nearly singular.
void invertRotation(const dReal* R, dReal* out)
{
    dReal det = R[0] * (R[5] * R[10] - R[6] * R[9]) - R[1] * (R[4] * R[10] - R[6] * R[8]) +
                R[2] * (R[4] * R[9] - R[5] * R[8]);
    if (dFabs(det) < 0.0005f)
    {
        dRSetIdentity(out);
        return;
    }
    dReal inv = 1.0f / det;
    // out must not be the same array as R, since R is still read after the first elements of out
    // are written.
    out[0] = (R[5] * R[10] - R[6] * R[9]) * inv;
    out[1] = (R[2] * R[9] - R[1] * R[10]) * inv;
    out[2] = (R[1] * R[6] - R[2] * R[5]) * inv;
    out[4] = (R[6] * R[8] - R[4] * R[10]) * inv;
    out[5] = (R[0] * R[10] - R[2] * R[8]) * inv;
    out[6] = (R[2] * R[4] - R[0] * R[6]) * inv;
    out[8] = (R[4] * R[9] - R[5] * R[8]) * inv;
    out[9] = (R[1] * R[8] - R[0] * R[9]) * inv;
    out[10] = (R[0] * R[5] - R[1] * R[4]) * inv;
    out[3] = out[7] = out[11] = 0;
}

// Keeps at most maxc of the cap contacts: the deepest and those spread around it.
int chooseCapContacts(int n, const dReal* xy, const dReal* depth, int maxc, int* chosen)
{
    if (n <= maxc)
    {
        for (int i = 0; i < n; i++)
            chosen[i] = i;
        return n;
    }
    int deepest = 0;
    for (int i = 1; i < n; i++)
        if (depth[i] > depth[deepest])
            deepest = i;
    // chosen receives indices into xy and depth, not points. The deepest point is handed over as
    // the one to build the selection around.
    cullPoints(n, xy, maxc, deepest, chosen);
    return maxc;
}

// Box axes ordered by the normal in box space: b[0] the face axis, b[1] and b[2] spanning it.
void orderBoxAxes(const dReal* nb, int b[3])
{
    dReal ax = dFabs(nb[0]), ay = dFabs(nb[1]), az = dFabs(nb[2]);
    static const int k_ORDERS[6][3] = {{1, 0, 2}, {1, 2, 0}, {2, 1, 0},
                                       {0, 1, 2}, {0, 2, 1}, {2, 0, 1}};
    int order;
    if (ay > ax)
        order = ax > az ? 0 : (ay > az ? 1 : 2);
    else
        order = ay > az ? 3 : (ax > az ? 4 : 5);
    // The axes come out in falling order of size: nb = (0.1, -0.9, 0.3) selects row 1, which is
    // {1, 2, 0}.
    for (int i = 0; i < 3; i++)
        b[i] = k_ORDERS[order][i];
}

// The box face facing the cap, in cap space (relative to the cap centre, cylinder axes).
void boxFaceInCapSpace(const sCylinderBoxData& d, const dReal* capCentre, dVector3 quad[4])
{
    dMatrix3 inv;
    invertRotation(d.boxR, inv);
    dVector3 nb;
    dMultiply0_331(nb, inv, d.bestNormal);
    int b[3];
    orderBoxAxes(nb, b);

    dVector3 F, c0, c1, c2;
    dGetColumn(c0, d.boxR, b[0]);
    dGetColumn(c1, d.boxR, b[1]);
    dGetColumn(c2, d.boxR, b[2]);
    // bestNormal runs from the cylinder to the box, so the face turned towards the cap is on the
    // opposite side of the box.
    dReal faceSign = nb[b[0]] > 0 ? -1.0f : 1.0f;
    for (int i = 0; i < 3; i++)
        F[i] = d.boxPos[i] + faceSign * d.boxHalf[b[0]] * c0[i];
    // The sign pairs go round the face corner by corner; a crossed order would not be a convex
    // polygon for the clipping.
    const dReal s1[4] = {1, -1, -1, 1};
    const dReal s2[4] = {-1, -1, 1, 1};
    dMatrix3 cylInv;
    invertRotation(d.cylR, cylInv);
    for (int q = 0; q < 4; q++)
    {
        dReal world[3];
        for (int i = 0; i < 3; i++)
            world[i] = F[i] + s1[q] * d.boxHalf[b[1]] * c1[i] + s2[q] * d.boxHalf[b[2]] * c2[i] -
                       capCentre[i];
        // After this the cap lies in the plane z = 0 with its centre at the origin, as the cap
        // plane and the rim normals expect.
        dMultiply0_331(quad[q], cylInv, world);
        quad[q][3] = 0;
    }
}

// Clips the face by the cap plane, then by the eight sides of the rim octagon; the result
// is left in listA (na points).
void clipFaceByCap(const sCylinderBoxData& d, const dVector3 quad[4], const dVector4 capPlane,
                   dVector3 listA[k_CAP_POINTS], int& na)
{
    dVector3 listB[k_CAP_POINTS] = {};
    int nbPoints = 0;
    dClipPolyToPlane(quad, 4, listA, na, capPlane);
    for (int i = 0; i < 8; i++)
    {
        dVector4 rim = {d.rimNormals[i][0], d.rimNormals[i][1], d.rimNormals[i][2], d.cylRadius};
        // The two lists swap roles at each step. The first clip left its result in listA, and the
        // eighth, with i = 7, writes there again; an odd number of sides would end in listB.
        if (i % 2 == 0)
            dClipPolyToPlane(listA, na, listB, nbPoints, rim);
        else
            dClipPolyToPlane(listB, nbPoints, listA, na, rim);
    }
}

// The contact lies on a cap: the box face clipped by the cap plane and the rim octagon.
void clipBoxToCylinder(sCylinderBoxData& d)
{
    dReal half = d.cylLength * 0.5f;
    dVector3 capCentre;
    // Selects the cap on the box's side. With the top cap the plane's normal is -z, so clipping
    // keeps the part of the face at or below the cap, which is where the box enters the cylinder.
    dReal side = dDot(d.cylAxis, d.bestNormal) > 0 ? 1.0f : -1.0f;
    for (int i = 0; i < 3; i++)
        capCentre[i] = d.cylPos[i] + side * d.cylAxis[i] * half;
    capCentre[3] = 0;
    const dVector4 capPlane = {0, 0, -side, 0};

    dVector3 quad[4];
    boxFaceInCapSpace(d, capCentre, quad);
    dVector3 listA[k_CAP_POINTS] = {};
    int na = 0;
    clipFaceByCap(d, quad, capPlane, listA, na);

    dReal world[k_CAP_POINTS][3];
    dReal xy[2 * k_CAP_POINTS];
    dReal depth[k_CAP_POINTS];
    int n = 0;
    for (int j = 0; j < na; j++)
    {
        dReal w[3];
        dMultiply0_331(w, d.cylR, listA[j]);
        for (int i = 0; i < 3; i++)
            w[i] += capCentre[i];
        dReal rel[3] = {w[0] - d.cylPos[0], w[1] - d.cylPos[1], w[2] - d.cylPos[2]};
        // The cylinder ends at bestCylRadius along bestNormal from its centre. With an extent of
        // 2, a point at 1.7 is 0.3 deep; points at or beyond the end are dropped, and if all go,
        // no contact is written.
        dReal dep = d.bestCylRadius - dDot(rel, d.bestNormal);
        if (dep > 0)
        {
            for (int i = 0; i < 3; i++)
                world[n][i] = w[i];
            xy[2 * n] = listA[j][0];
            xy[2 * n + 1] = listA[j][1];
            depth[n] = dep;
            n++;
        }
    }

    int chosen[k_CAP_POINTS];
    int kept = chooseCapContacts(n, xy, depth, dMaxContacts(d.flags), chosen);
    for (int k = 0; k < kept; k++)
        writeContact(d, k, world[chosen[k]], depth[chosen[k]]);
    d.count = kept;
}
} // namespace

int dCollideCylinderBox(dxGeom* o1, dxGeom* o2, int flags, dContactGeom* contact, int skip)
{
    sCylinderBoxData d;
    d.cyl = o1;
    d.box = o2;
    d.contact = contact;
    d.flags = flags;
    d.skip = skip;
    initCylinderBox(d);
    if (!testCylinderBoxSeparatingAxes(d) || d.bestAxis == 0)
        return 0;

    if (flags & static_cast<int>(CONTACT_TEST_ONLY))
    {
        // For a plain yes or no query the clipping is skipped. The position is just the world
        // origin; the normal and depth are those of the best axis.
        dReal origin[3] = {0, 0, 0};
        writeContact(d, 0, origin, d.bestDepth);
        return 1;
    }

    // 0.9 corresponds to about 26 degrees. A normal closer than that to the cylinder axis is
    // treated as a cap contact, others as contacts on the curved side.
    if (dFabs(dDot(d.bestNormal, d.cylAxis)) < 0.9f)
    {
        if (!clipCylinderToBox(d))
            return 0;
    }
    else
    {
        clipBoxToCylinder(d);
    }
    return d.count;
}

// Rotates v by q, with the scalar part in q[0]; a q that is not of unit length also scales the
// result by its squared length. out may be v itself, because v is read in full before out is
// written. A quarter turn about z takes (1, 0, 0) to (0, 1, 0).
void dQuatTransform(const dQuaternion q, const dReal* v, dReal* out)
{
    // t = q (0, v); out = vector part of t q*.
    dReal tw = -q[1] * v[0] - q[2] * v[1] - q[3] * v[2];
    dReal tx = q[0] * v[0] + q[2] * v[2] - q[3] * v[1];
    dReal ty = q[0] * v[1] + q[3] * v[0] - q[1] * v[2];
    dReal tz = q[0] * v[2] + q[1] * v[1] - q[2] * v[0];
    out[0] = -tw * q[1] + tx * q[0] - ty * q[3] + tz * q[2];
    out[1] = -tw * q[2] + ty * q[0] - tz * q[1] + tx * q[3];
    out[2] = -tw * q[3] + tz * q[0] - tx * q[2] + ty * q[1];
}

namespace
{
void setCylinderSphereContact(dContactGeom* c, dxGeom* cyl, dxGeom* sphere)
{
    c->g1 = cyl;
    c->g2 = sphere;
}

// Contact on the top (sign 1) or bottom (sign -1) face under the sphere centre (X, Y, Z).
int capFaceContact(const dQuaternion Q, const dReal* c, const dReal* local, dReal h, dReal rs,
                   dReal sign, dContactGeom* contact)
{
    // The normal points from the sphere into the cylinder, so it is down for the top face and up
    // for the bottom one.
    dReal down[3] = {0, 0, -sign};
    dQuatTransform(Q, down, contact->normal);
    dNormalise3(contact->normal);
    dReal onFace[3] = {local[0], local[1], sign * h};
    dReal w[3];
    dQuatTransform(Q, onFace, w);
    for (int i = 0; i < 3; i++)
        contact->pos[i] = c[i] + w[i];
    // With h = 1, rs = 0.5 and a centre at height 1.3 over the top face, depth = 0.5 - 0.3 = 0.2.
    // The range is not checked here; the callers do that.
    contact->depth = rs - (sign * local[2] - h);
    return 1;
}

// Tests the rim point nearest the sphere centre. With r = 1, h = 1 and rs = 0.6, a centre at (1.3,
// 0, 1.4) is 0.5 from the rim point (1, 0, 1), so the depth is 0.1.
int rimContact(const dQuaternion Q, const dReal* c, const dReal* s, const dReal* local, dReal r,
               dReal h, dReal rs, dReal sign, dContactGeom* contact)
{
    dReal u[4] = {local[0], local[1], 0, 0};
    dNormalise3(u);
    dReal P[3] = {r * u[0], r * u[1], sign * h};
    dReal diff[3] = {P[0] - local[0], P[1] - local[1], P[2] - local[2]};
    dReal dist = dSqrt(dDot(diff, diff));
    if (dist >= rs)
        return 0;
    dReal w[3];
    dQuatTransform(Q, P, w);
    for (int i = 0; i < 3; i++)
    {
        contact->pos[i] = c[i] + w[i];
        contact->normal[i] = contact->pos[i] - s[i];
    }
    dNormalise3(contact->normal);
    contact->depth = rs - dist;
    return 1;
}
// The sphere centre lies between the cap planes: a side contact, or, with the centre inside
// the cylinder's square, a cap contact chosen by the relative motion.
int sideBandContact(dxGeom* cylGeom, dxGeom* sphereGeom, const dQuaternion Q, const dReal* local,
                    dContactGeom* contact)
{
    const dxCylinder* cyl = static_cast<const dxCylinder*>(cylGeom);
    dReal r = cyl->radius;
    dReal h = cyl->lz * 0.5f;
    dReal rs = static_cast<const dxSphere*>(sphereGeom)->radius;
    const dReal* c = cylGeom->pos;
    const dReal* s = sphereGeom->pos;
    dReal X = local[0], Y = local[1];
    dReal D = dSqrt(X * X + Y * Y);
    if (D > rs + r)
        return 0;
    if (dFabs(X) <= r && dFabs(Y) <= r)
    {
        dReal v[4] = {0, 0, 0, 0};
        if (sphereGeom->body)
            for (int i = 0; i < 3; i++)
                v[i] += sphereGeom->body->lvel[i];
        if (cylGeom->body)
            for (int i = 0; i < 3; i++)
                v[i] -= cylGeom->body->lvel[i];
        dReal a[4];
        dGetColumn(a, cylGeom->R, 2);
        dNormalise3(v);
        dNormalise3(a);
        // v is the sphere's velocity relative to the cylinder. Movement against the axis means
        // that the sphere came in from the top, so it is pushed back out there.
        dReal sign = dDot(a, v) < 0 ? 1.0f : -1.0f;
        return capFaceContact(Q, c, local, h, rs, sign, contact);
    }
    dReal axisPoint[3] = {0, 0, local[2]};
    dReal w[3];
    dQuatTransform(Q, axisPoint, w);
    dReal n[4];
    for (int i = 0; i < 3; i++)
        n[i] = s[i] - (c[i] + w[i]);
    n[3] = 0;
    dNormalise3(n);
    contact->depth = rs + r - D;
    for (int i = 0; i < 3; i++)
    {
        // Midway between the two surfaces along n. With r = 1, rs = 0.5 and D = 1.3 the step is (1
        // - 0.5 - 1.3) / 2 = -0.4, so the point is 0.9 from the axis, between 0.8 and 1.
        contact->pos[i] = s[i] + n[i] * (r - rs - D) * 0.5f;
        contact->normal[i] = -n[i];
    }
    return 1;
}
} // namespace

int dCollideCylinderSphere(dxGeom* o1, dxGeom* o2, int, dContactGeom* contact, int)
{
    dxCylinder* cyl = static_cast<dxCylinder*>(o1);
    dxSphere* sphere = static_cast<dxSphere*>(o2);
    const dReal* c = o1->pos;
    const dReal* s = o2->pos;
    dReal r = cyl->radius;
    dReal h = cyl->lz * 0.5f;
    dReal rs = sphere->radius;
    setCylinderSphereContact(contact, o1, o2);

    // The body's orientation only when the geom is placed by that body directly (a wrapped
    // cylinder carries the body but its own final rotation).
    dQuaternion Q;
    if (o1->body && o1->R == o1->body->R)
    {
        for (int i = 0; i < 4; i++)
            Q[i] = o1->body->q[i];
    }
    else
    {
        dRtoQ(o1->R, Q);
    }
    // The inverse quaternion takes world offsets into the cylinder's frame. The identity remains
    // if Q is all zero, which avoids dividing by zero.
    dQuaternion Qi = {1, 0, 0, 0};
    dReal qq = Q[0] * Q[0] + Q[1] * Q[1] + Q[2] * Q[2] + Q[3] * Q[3];
    if (qq > 0)
    {
        Qi[0] = Q[0] / qq;
        Qi[1] = -Q[1] / qq;
        Qi[2] = -Q[2] / qq;
        Qi[3] = -Q[3] / qq;
    }
    dReal rel[3] = {s[0] - c[0], s[1] - c[1], s[2] - c[2]};
    dReal local[3];
    dQuatTransform(Qi, rel, local);
    dReal X = local[0], Y = local[1], Z = local[2];

    // A centre level with a cap plane counts as between them, so the code below handles only
    // centres strictly beyond a cap.
    if (Z - h <= 0 && -h - Z <= 0)
        return sideBandContact(o1, o2, Q, local, contact);

    dReal sign = Z - h > 0 ? 1.0f : -1.0f;
    if (sign * Z - h >= rs)
        return 0;
    dReal D = dSqrt(X * X + Y * Y);
    // Over the disc the face is nearest; from the radius outward the rim is.
    if (D < r)
        return capFaceContact(Q, c, local, h, rs, sign, contact);
    return rimContact(Q, c, s, local, r, h, rs, sign, contact);
}
