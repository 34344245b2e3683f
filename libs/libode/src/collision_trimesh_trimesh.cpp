// Mesh against mesh: the tree-against-tree query lists triangle pairs; each intersecting pair
// gets its contact from a cascade of depth estimates driven by how far each point moved since
// the meshes' previous transforms.
#include <cmath>

#include "collision_trimesh.h"
#include "odemath.h"
#include "opc_tritrioverlap.h"

namespace
{
// A triangle cut by the three planes of clippingStage has at most 3 + 3 = 6 corners, so 8 is
// enough room.
constexpr int k_MAX_CLIP = 8;

// State shared by all pairs of one call. Here count is both the number of contacts written and the
// index of the next slot, and inv holds the inverses of the current transforms that motion()
// needs.
struct sMeshPair
{
    dxTriMesh* mesh[2];
    Opcode::Matrix4x4 inv[2];
    int limit;
    dContactGeom* contacts;
    int skip;
    int count;
};

void setVec(dReal* out, dReal x, dReal y, dReal z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = 0;
}

void sub(dReal* out, const dReal* a, const dReal* b)
{
    setVec(out, a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

double dot(const dReal* a, const dReal* b)
{
    return double(a[0]) * b[0] + double(a[1]) * b[1] + double(a[2]) * b[2];
}

// False (v unchanged) for a zero vector: the stage that needs it finds nothing.
bool normaliseVector3(dReal* v)
{
    const double len = std::sqrt(dot(v, v));
    if (!(len > 0))
        return false;
    for (int k = 0; k < 3; k++)
        v[k] = dReal(v[k] / len);
    return true;
}

// Points are row vectors multiplied from the left, so the translation sits in row 3 and takes
// effect through x[3] = 1.
void transformRowVector4(const dReal x[4], const Opcode::Matrix4x4& M, dReal out[4])
{
    for (int j = 0; j < 4; j++)
        out[j] = x[0] * M.m[0][j] + x[1] * M.m[1][j] + x[2] * M.m[2][j] + x[3] * M.m[3][j];
}

// Inverse of a row-vector transform whose last column is (0, 0, 0, 1).
void invertMatrix4(const Opcode::Matrix4x4& M, Opcode::Matrix4x4& out)
{
    // Builds the inverse from cofactors. The minor for inv[i][j] leaves out row j and column i,
    // which already includes the transpose, and the determinant then comes from the first row. M
    // must be invertible.
    const float(*m)[4] = M.m;
    float inv[4][4];
    for (int i = 0; i < 4; i++)
    {
        for (int j = 0; j < 4; j++)
        {
            float minor[3][3];
            for (int r = 0, mr = 0; r < 4; r++)
            {
                if (r == j)
                    continue;
                for (int c = 0, mc = 0; c < 4; c++)
                    if (c != i)
                        minor[mr][mc++] = m[r][c];
                mr++;
            }
            const float det3 = minor[0][0] * (minor[1][1] * minor[2][2] - minor[1][2] * minor[2][1]) -
                               minor[0][1] * (minor[1][0] * minor[2][2] - minor[1][2] * minor[2][0]) +
                               minor[0][2] * (minor[1][0] * minor[2][1] - minor[1][1] * minor[2][0]);
            inv[i][j] = ((i + j) % 2 ? -det3 : det3);
        }
    }
    double det = 0;
    for (int k = 0; k < 4; k++)
        det += double(m[0][k]) * inv[k][0];
    const double recip = 1.0 / det;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 3; j++)
            out.m[i][j] = float(inv[i][j] * recip);
    // The last column is set exactly instead of computed, so rounding cannot disturb the fourth
    // coordinate of transformed points.
    out.m[0][3] = out.m[1][3] = out.m[2][3] = 0;
    out.m[3][3] = 1;
}

// Displacement of world point X of mesh k since that mesh's previous transform.
void motion(const sMeshPair& c, int k, const dReal* X, dReal* out)
{
    const dReal x4[4] = {X[0], X[1], X[2], 1};
    dReal local[4], prev[4];
    // Takes the point into the mesh's own coordinates and out again through last_trans, which
    // gives where that same piece of the mesh was before. After a shift of 0.1 along x the result
    // is (0.1, 0, 0).
    transformRowVector4(x4, c.inv[k], local);
    transformRowVector4(local, c.mesh[k]->Data->last_trans, prev);
    setVec(out, X[0] - prev[0], X[1] - prev[1], X[2] - prev[2]);
}

// Whether the line through p along d (both ways) crosses the triangle.
bool examineContactPoint(const dVector3 T[3], const dReal* d, const dReal* p)
{
    dVector3 e1, e2, q, s, r;
    sub(e1, T[1], T[0]);
    sub(e2, T[2], T[0]);
    dCross(q, d, e2);
    const double det = dot(e1, q);
    // With unit d, det is twice the triangle's area as seen along d. A line almost parallel to the
    // face, or a triangle that looks smaller than 0.0005 in area, therefore counts as a miss.
    if (det > -0.001 && det < 0.001)
        return false;
    sub(s, p, T[0]);
    const double u = dot(s, q) / det;
    if (u < 0 || u > 1)
        return false;
    dCross(r, s, e1);
    const double v = dot(d, r) / det;
    return v >= 0 && u + v <= 1;
}

// Takes a normal n and stores its reverse. A negative depth or a full buffer drops the contact,
// while a depth of exactly 0 is accepted.
void generateContact(sMeshPair& c, const dReal* P, const dReal* n, dReal depth)
{
    if (depth < 0 || c.count >= c.limit)
        return;
    bool duplicate = false;
    for (int i = 0; i < c.count; i++)
    {
        dContactGeom* r = CONTACT(c.contacts, i, c.skip);
        dVector3 d;
        sub(d, P, r->pos);
        // Contacts closer than 0.1 whose normals are nearly parallel, in either sense, are merged.
        // The older one keeps its position and takes depth and normal from the newcomer only if
        // that is deeper: 0.02 followed by 0.05 becomes 0.05.
        if (dot(d, d) < 0.01 && std::fabs(dot(n, r->normal)) > 0.99)
        {
            duplicate = true;
            if (depth > r->depth)
            {
                r->depth = depth;
                setVec(r->normal, -n[0], -n[1], -n[2]);
            }
        }
    }
    if (duplicate)
        return;
    dContactGeom* r = CONTACT(c.contacts, c.count, c.skip);
    setVec(r->pos, P[0], P[1], P[2]);
    setVec(r->normal, -n[0], -n[1], -n[2]);
    r->depth = depth;
    r->g1 = c.mesh[0];
    r->g2 = c.mesh[1];
    c.count++;
}

// ---- triangle intersection with its segment

struct sInterval
{
    dReal isect[2];
    dVector3 point[2];
};

// The corner v0 must be the one whose distance differs from the other two, or both divisions fail.
// Each crossing is interpolated from v0: distances 1 and -3 put it a quarter of the way along the
// edge.
void isect2(const dReal* v0, const dReal* v1, const dReal* v2, dReal p0, dReal p1, dReal p2,
            dReal d0, dReal d1, dReal d2, sInterval& out)
{
    dReal t = d0 / (d0 - d1);
    out.isect[0] = p0 + (p1 - p0) * t;
    for (int k = 0; k < 3; k++)
        out.point[0][k] = v0[k] + (v1[k] - v0[k]) * t;
    t = d0 / (d0 - d2);
    out.isect[1] = p0 + (p2 - p0) * t;
    for (int k = 0; k < 3; k++)
        out.point[1][k] = v0[k] + (v2[k] - v0[k]) * t;
    out.point[0][3] = out.point[1][3] = 0;
}

// False when all three distances are 0 (coplanar).
bool computeIntervalsIsectLine(const dVector3 v[3], const dReal p[3], const dReal d[3],
                               sInterval& out)
{
    // Two distances of the same sign leave the third corner alone on its side, and that corner is
    // passed first. For (2, 1, -1) it is v[2]. For (0, 0, 3) the last case also passes v[2], and
    // both crossings land on the corners lying in the plane.
    if (d[0] * d[1] > 0)
        isect2(v[2], v[0], v[1], p[2], p[0], p[1], d[2], d[0], d[1], out);
    else if (d[0] * d[2] > 0)
        isect2(v[1], v[0], v[2], p[1], p[0], p[2], d[1], d[0], d[2], out);
    else if (d[1] * d[2] > 0 || d[0] != 0)
        isect2(v[0], v[1], v[2], p[0], p[1], p[2], d[0], d[1], d[2], out);
    else if (d[1] != 0)
        isect2(v[1], v[0], v[2], p[1], p[0], p[2], d[1], d[0], d[2], out);
    else if (d[2] != 0)
        isect2(v[2], v[0], v[1], p[2], p[0], p[1], d[2], d[0], d[1], out);
    else
        return false;
    return true;
}

void planeDistances(const dVector3 n, const dVector3 on, const dVector3 v[3], dReal out[3])
{
    const dReal d = -dDot(n, on);
    for (int k = 0; k < 3; k++)
    {
        out[k] = dDot(n, v[k]) + d;
        // Snapping to exactly 0 lets touching corners pass the sign tests and makes the zero
        // checks in computeIntervalsIsectLine meaningful. The normals passed in are not
        // normalised, so this limit scales with the triangle's size.
        if (std::fabs(double(out[k])) < 1e-6)
            out[k] = 0;
    }
}

// Swaps only the line coordinates, not the matching points. The returned flag tells the caller
// which point belongs to the lower end.
int sortPair(dReal* isect)
{
    if (isect[0] > isect[1])
    {
        const dReal t = isect[0];
        isect[0] = isect[1];
        isect[1] = t;
        return 1;
    }
    return 0;
}

bool triTriIntersectWithIsectLine(const dVector3 A[3], const dVector3 B[3], bool& coplanar,
                                  dVector3 S0, dVector3 S1)
{
    coplanar = false;
    dVector3 e1, e2, N1, N2;
    sub(e1, A[1], A[0]);
    sub(e2, A[2], A[0]);
    dCross(N1, e1, e2);
    dReal du[3];
    planeDistances(N1, A[0], B, du);
    if (du[0] * du[1] > 0 && du[0] * du[2] > 0)
        return false;
    sub(e1, B[1], B[0]);
    sub(e2, B[2], B[0]);
    dCross(N2, e1, e2);
    dReal dv[3];
    planeDistances(N2, B[0], A, dv);
    if (dv[0] * dv[1] > 0 && dv[0] * dv[2] > 0)
        return false;

    dVector3 D;
    dCross(D, N1, N2);
    int index = 0;
    dReal max = dFabs(D[0]);
    if (dFabs(D[1]) > max)
    {
        max = dFabs(D[1]);
        index = 1;
    }
    if (dFabs(D[2]) > max)
        index = 2;
    // The coordinate in which D is largest stands in for the position along the common line; it
    // keeps the order of points and avoids a full projection.
    const dReal vp[3] = {A[0][index], A[1][index], A[2][index]};
    const dReal up[3] = {B[0][index], B[1][index], B[2][index]};

    sInterval ia, ib;
    if (!computeIntervalsIsectLine(A, vp, dv, ia))
    {
        coplanar = true;
        const Opcode::Point n(N1[0], N1[1], N1[2]);
        auto P = [](const dVector3 v) { return Opcode::Point(v[0], v[1], v[2]); };
        return Opcode::CoplanarTriTri(n, P(A[0]), P(A[1]), P(A[2]), P(B[0]), P(B[1]), P(B[2]));
    }
    if (!computeIntervalsIsectLine(B, up, du, ib))
        return false; // B lies in A's plane but A does not lie in B's: a sliver; no segment
    const int smallest1 = sortPair(ia.isect);
    const int smallest2 = sortPair(ib.isect);
    if (ia.isect[1] < ib.isect[0] || ib.isect[1] < ia.isect[0])
        return false;
    const dReal* p0;
    const dReal* p1;
    // The shared segment runs from the larger lower end to the smaller upper end. With A covering
    // 1 to 4 and B covering 2 to 6, S0 comes from B at 2 and S1 from A at 4.
    if (ib.isect[0] < ia.isect[0])
    {
        p0 = smallest1 == 0 ? ia.point[0] : ia.point[1];
        if (ib.isect[1] < ia.isect[1])
            p1 = smallest2 == 0 ? ib.point[1] : ib.point[0];
        else
            p1 = smallest1 == 0 ? ia.point[1] : ia.point[0];
    }
    else
    {
        p0 = smallest2 == 0 ? ib.point[0] : ib.point[1];
        if (ib.isect[1] > ia.isect[1])
            p1 = smallest1 == 0 ? ia.point[1] : ia.point[0];
        else
            p1 = smallest2 == 0 ? ib.point[1] : ib.point[0];
    }
    setVec(S0, p0[0], p0[1], p0[2]);
    setVec(S1, p1[0], p1[1], p1[2]);
    return true;
}

// ---- depth stages

struct sPairState
{
    const dVector3* P;  // penetrating triangle
    const dVector3* S;  // struck triangle
    dVector3 mP[3];     // penetrating vertices' motions
    int penetrating;    // 0: first mesh's triangle, 1: second's
    dVector3 n;         // working normal
    dVector3 C;         // intersection midpoint
    dVector3 eA, eB, e;
    dVector3 nA, nB;
    dVector4 clipped[k_MAX_CLIP];
    dVector3 clippedMotion[k_MAX_CLIP];
    int clippedCount;
    bool made;
};

void contact(sMeshPair& c, sPairState& s, const dReal* P, const dReal* n, dReal depth)
{
    generateContact(c, P, n, depth);
    // Set even if generateContact merged or refused the contact: made means that a stage has
    // answered for this pair and later stages must not run.
    s.made = true;
}

// Measures how far V lies behind the midpoint along the working normal. It is accepted only if the
// vertex moved at least that far along the normal and its line along the normal meets the struck
// triangle.
bool simpleUnclippedTest(const sPairState& s, const dReal* V, const dReal* m, dReal& depth)
{
    dVector3 cv;
    sub(cv, s.C, V);
    double d = dot(cv, s.n);
    if (!(d >= 0))
        return false;
    const double c = std::fabs(dot(m, s.n));
    if (d == 0)
        d = c < 1e-8 ? c : 1e-8;
    // For tiny motions a depth up to twice the motion is cut down to the motion. With c = 1e-4, a
    // depth of 1.5e-4 would otherwise fail c >= d; it becomes 1e-4 and passes.
    if (c < 2.5e-4 && d < 2 * c)
        d = c;
    if (!(d > 0 && c >= d && examineContactPoint(s.S, s.n, V)))
        return false;
    depth = dReal(d);
    return true;
}

void vertexStage(sMeshPair& c, sPairState& s)
{
    for (int k = 0; k < 3; k++)
    {
        dReal depth;
        if (simpleUnclippedTest(s, s.P[k], s.mP[k], depth))
            contact(c, s, s.P[k], s.n, depth);
    }
}

// Keeps the side where N·p >= K, with a slack in proportion to K, and counts points on the plane
// as inside. The polygon is changed in place, and count becomes 0 when nothing is left.
void clipConvexPolygonAgainstPlane(dVector4 poly[], int& count, const dReal* N, dReal K)
{
    dReal t[k_MAX_CLIP];
    int inside = 0;
    for (int i = 0; i < count; i++)
    {
        t[i] = dDot(N, poly[i]) - K + dFabs(K) * 1e-8f;
        inside += t[i] >= 0;
    }
    if (inside == count)
        return;
    if (inside == 0)
    {
        count = 0;
        return;
    }
    dVector4 out[k_MAX_CLIP];
    int n = 0;
    for (int i = 0; i < count && n < k_MAX_CLIP; i++)
    {
        const int j = i + 1 == count ? 0 : i + 1;
        if (t[i] >= 0)
        {
            for (int k = 0; k < 4; k++)
                out[n][k] = poly[i][k];
            n++;
        }
        if ((t[i] >= 0) != (t[j] >= 0) && n < k_MAX_CLIP)
        {
            // Crossing from the inside point toward its neighbour.
            const int in = t[i] >= 0 ? i : j, outP = t[i] >= 0 ? j : i;
            // The inside value is never negative here and the outside one always is, so the
            // divisor cannot be 0. Values 1 and -3 give f = 0.25.
            const dReal f = t[in] / (t[in] - t[outP]);
            for (int k = 0; k < 4; k++)
                out[n][k] = poly[in][k] + (poly[outP][k] - poly[in][k]) * f;
            n++;
        }
    }
    for (int i = 0; i < n; i++)
        for (int k = 0; k < 4; k++)
            poly[i][k] = out[i][k];
    count = n;
}

void clippingStage(sMeshPair& c, sPairState& s)
{
    s.clippedCount = 3;
    for (int k = 0; k < 3; k++)
        setVec(s.clipped[k], s.P[k][0], s.P[k][1], s.P[k][2]);
    const int edges[3][2] = {{0, 1}, {2, 0}, {1, 2}};
    for (const auto& edge : edges)
    {
        dVector3 dir, normal, mid;
        sub(dir, s.S[edge[1]], s.S[edge[0]]);
        dCross(normal, dir, s.n);
        // An edge of zero length or parallel to the working normal defines no plane. Clearing the
        // count makes this stage, and slidingStage later, find nothing.
        if (!normaliseVector3(normal))
        {
            s.clippedCount = 0;
            return;
        }
        setVec(normal, -normal[0], -normal[1], -normal[2]);
        for (int k = 0; k < 3; k++)
            mid[k] = (s.S[edge[0]][k] + s.S[edge[1]][k]) * 0.5f;
        clipConvexPolygonAgainstPlane(s.clipped, s.clippedCount, normal, dDot(normal, mid));
    }
    const dReal* other = s.penetrating == 0 ? s.eB : s.eA;
    for (int i = 0; i < s.clippedCount; i++)
    {
        dReal* q = s.clippedMotion[i];
        motion(c, s.penetrating, s.clipped[i], q);
        // Subtracting the other mesh's motion at C leaves the corner's motion relative to that
        // mesh. slidingStage reads these values again.
        sub(q, q, other);
        dVector3 cq;
        sub(cq, s.C, s.clipped[i]);
        double d = dot(cq, s.n);
        if (!(d >= 0))
            continue;
        const double cm = std::fabs(dot(q, s.n));
        if (d == 0)
            d = cm < 1e-8 ? cm : 1e-8;
        if (cm < 2.5e-4 && 2 * cm > d)
            d = cm;
        // Unlike simpleUnclippedTest, there is no d > 0 condition, so a corner level with C that
        // has no motion along the normal still yields a contact of depth 0 and ends the cascade.
        if (cm >= d)
            contact(c, s, s.clipped[i], s.n, dReal(d));
    }
}

// Faces nearly perpendicular: returns true when the pair is settled.
bool perpendicularStage(sMeshPair& c, sPairState& s)
{
    // With almost no relative motion the pair is decided at once: either a contact at C as deep as
    // the motion along the normal, or, below 1e-12, no contact at all. Both return true, so the
    // caller stops.
    if (std::sqrt(dot(s.e, s.e)) < 1e-8)
    {
        const double g = std::fabs(dot(s.n, s.e));
        if (g <= 1e-12)
            return true;
        dVector3 n = {s.n[0], s.n[1], s.n[2], 0};
        if (normaliseVector3(n))
            contact(c, s, s.C, n, dReal(g));
        return true;
    }
    dVector3 n;
    dCross(n, s.nA, s.nB);
    n[3] = 0;
    if (!normaliseVector3(n))
        return false;
    // Replaces the shared working normal with the direction lying in both faces. The change stays
    // in place when this stage returns false, so stillStage then measures along it.
    setVec(s.n, n[0], n[1], n[2]);
    double best = 0, bestC = 0;
    int bestK = -1;
    for (int k = 0; k < 3; k++)
    {
        for (int l = 0; l < 3; l++)
        {
            dVector3 d;
            sub(d, s.S[l], s.P[k]);
            const double h = dot(d, s.n);
            // Picks the smallest separation by absolute value over all nine vertex pairs; a
            // negative winner is made positive below by turning the normal round.
            if (bestK < 0 || std::fabs(h) < std::fabs(best))
            {
                best = h;
                bestK = k;
                bestC = std::fabs(dot(s.mP[k], s.n));
            }
        }
    }
    if (best < 0)
    {
        setVec(s.n, -s.n[0], -s.n[1], -s.n[2]);
        best = -best;
    }
    if (best > 0 && bestC >= best)
    {
        contact(c, s, s.P[bestK], s.n, dReal(best));
        return true;
    }
    return false;
}

// Looks along the relative motion instead of a face normal. The candidate with the smallest
// absolute distance wins first and is only then checked for being positive and covered by its own
// motion, so a negative winner ends the stage without a contact.
bool motionStage(sMeshPair& c, sPairState& s, const dVector3 w)
{
    double best = dInfinity, bestC = 0;
    int bestK = -1;
    for (int k = 0; k < 3; k++)
    {
        for (int l = 0; l < 3; l++)
        {
            dVector3 d;
            sub(d, s.S[l], s.P[k]);
            const double h = dot(d, w);
            if (examineContactPoint(s.S, w, s.P[k]) && std::fabs(h) < std::fabs(best))
            {
                best = h;
                bestK = k;
                bestC = std::fabs(dot(s.mP[k], w));
            }
        }
    }
    if (bestK >= 0 && best > 0 && bestC >= best)
    {
        contact(c, s, s.P[bestK], w, dReal(best));
        return true;
    }
    return false;
}

// Depends on clippingStage having run for this pair, since it measures that polygon and its
// motions again, now along w.
void slidingStage(sMeshPair& c, sPairState& s, const dVector3 w)
{
    for (int i = 0; i < s.clippedCount; i++)
    {
        dVector3 cq;
        sub(cq, s.C, s.clipped[i]);
        double d = dot(cq, w);
        if (!(d >= 0))
            continue;
        const double cm = std::fabs(dot(s.clippedMotion[i], w));
        if (cm < 2.5e-4 && 2 * cm > d)
            d = cm;
        if (cm >= d)
            contact(c, s, s.clipped[i], w, dReal(d));
    }
}

// For pairs almost at rest, where motion cannot confirm a depth. Corners up to 2.5e-4 behind C are
// taken as they are, and one exactly level with C gets a token 5e-6.
void stillStage(sMeshPair& c, sPairState& s)
{
    for (int k = 0; k < 3; k++)
    {
        dVector3 cp;
        sub(cp, s.C, s.P[k]);
        const dReal d = dReal(dot(cp, s.n));
        if (d == 0)
            contact(c, s, s.P[k], s.n, 5e-6f);
        else if (d > 0 && d <= 2.5e-4f)
            contact(c, s, s.P[k], s.n, d);
    }
}

void lastResort(sMeshPair& c, sPairState& s)
{
    int nearest = -1;
    double best = 0;
    for (int i = 0; i < c.count; i++)
    {
        dVector3 d;
        sub(d, CONTACT(c.contacts, i, c.skip)->pos, s.C);
        const double d2 = dot(d, d);
        if (nearest < 0 || d2 < best)
        {
            best = d2;
            nearest = i;
        }
    }
    if (nearest >= 0 && CONTACT(c.contacts, nearest, c.skip)->depth > 0)
    {
        const dContactGeom* r = CONTACT(c.contacts, nearest, c.skip);
        // Stored normals are reversed, so this one is turned back before contact() reverses it
        // again; the copy then agrees with its source. The source may come from an earlier
        // triangle pair.
        const dVector3 n = {-r->normal[0], -r->normal[1], -r->normal[2], 0};
        contact(c, s, s.C, n, r->depth);
        return;
    }
    // With no contact to copy, the face normal more strongly opposed to the relative motion is
    // used with a token depth.
    const dReal* n = -dot(s.e, s.nA) > -dot(s.e, s.nB) ? s.nA : s.nB;
    contact(c, s, s.C, n, 1e-8f);
}

// Stored normals are only rotated into world space, so their length is kept. Without them the
// normal is built from world-space corners, which fails for a triangle of zero area.
bool faceNormal(dxTriMesh* mesh, int tri, const dVector3 v[3], dVector3 out)
{
    const dReal* normals = mesh->Data->Normals;
    if (normals)
    {
        dMultiply0_331(out, mesh->R, normals + 3 * tri);
        out[3] = 0;
        return true;
    }
    dVector3 e1, e2;
    sub(e1, v[1], v[0]);
    sub(e2, v[2], v[0]);
    dCross(out, e1, e2);
    out[3] = 0;
    return normaliseVector3(out);
}

void choosePenetrating(const sMeshPair& c, sPairState& s, const dVector3 A[3], const dVector3 B[3])
{
    dVector3 mA[3], mB[3];
    double dA = 0, dB = 0;
    for (int k = 0; k < 3; k++)
    {
        motion(c, 0, A[k], mA[k]);
        sub(mA[k], mA[k], s.eB);
        motion(c, 1, B[k], mB[k]);
        sub(mB[k], mB[k], s.eA);
        dA += std::fabs(dot(mA[k], s.nB));
        dB += std::fabs(dot(mB[k], s.nA));
    }
    bool second;
    // When neither sum is significant, the mesh whose point at C moved further is taken instead; a
    // tie goes to the first mesh.
    if (dA > 1e-8 || dB > 1e-8)
        second = dB > dA;
    else
        second = std::sqrt(dot(s.eB, s.eB)) > std::sqrt(dot(s.eA, s.eA));
    s.penetrating = second ? 1 : 0;
    s.P = second ? B : A;
    s.S = second ? A : B;
    for (int k = 0; k < 3; k++)
        setVec(s.mP[k], second ? mB[k][0] : mA[k][0], second ? mB[k][1] : mA[k][1],
               second ? mB[k][2] : mA[k][2]);
    const dReal* n = second ? s.nA : s.nB;
    setVec(s.n, n[0], n[1], n[2]);
}

void processPair(sMeshPair& c, int i, int j, const dVector3 A[3], const dVector3 B[3])
{
    sPairState s = {};
    bool coplanar;
    dVector3 S0 = {}, S1 = {};
    if (!triTriIntersectWithIsectLine(A, B, coplanar, S0, S1))
        return;
    if (!faceNormal(c.mesh[0], i, A, s.nA) || !faceNormal(c.mesh[1], j, B, s.nB))
        return; // zero-area triangle without stored normals: no direction to push along
    // Coplanar triangles have no crossing segment, so C and the stages cannot be used. Parallel
    // faces get a single contact at the average of the six corners, measured along the second
    // face's normal.
    if (coplanar)
    {
        if (std::fabs(dot(s.nA, s.nB)) > 0.999)
        {
            dVector3 pos, d;
            for (int k = 0; k < 3; k++)
                pos[k] = dReal(double(A[0][k] + A[1][k] + A[2][k] + B[0][k] + B[1][k] + B[2][k]) / 6.0);
            sub(d, A[1], B[1]);
            contact(c, s, pos, s.nB, dReal(std::fabs(dot(d, s.nB))));
        }
        return;
    }
    for (int k = 0; k < 3; k++)
        s.C[k] = (S0[k] + S1[k]) * 0.5f;
    motion(c, 0, s.C, s.eA);
    motion(c, 1, s.C, s.eB);
    sub(s.e, s.eA, s.eB);
    choosePenetrating(c, s, A, B);

    vertexStage(c, s);
    if (s.made)
        return;
    // Second attempt, with the penetrating triangle's own normal. It stays the working normal for
    // clippingStage.
    const dReal* own = s.penetrating == 0 ? s.nA : s.nB;
    setVec(s.n, own[0], own[1], own[2]);
    vertexStage(c, s);
    if (s.made)
        return;
    clippingStage(c, s);
    if (s.made)
        return;
    if (std::fabs(dot(s.nA, s.nB)) < 0.01 && perpendicularStage(c, s))
        return;
    if (s.made)
        return;
    dVector3 w;
    // e is the first mesh's motion minus the second's, so the sign makes w point back against the
    // penetrating mesh's relative motion.
    const dReal sign = s.penetrating == 0 ? -1.0f : 1.0f;
    setVec(w, sign * s.e[0], sign * s.e[1], sign * s.e[2]);
    if (normaliseVector3(w))
    {
        if (motionStage(c, s, w) || s.made)
            return;
        if (std::fabs(dot(s.nA, s.e)) < 0.01 && std::fabs(dot(s.nB, s.e)) < 0.01)
            slidingStage(c, s, w);
        if (s.made)
            return;
    }
    if (std::sqrt(dot(s.e, s.e)) < 1e-5)
        stillStage(c, s);
    if (s.made)
        return;
    lastResort(c, s);
}
} // namespace

int dCollideTrimeshTrimesh(dGeomID o1, dGeomID o2, int flags, dContactGeom* contact, int skip)
{
    dxTriMesh* m1 = static_cast<dxTriMesh*>(o1);
    dxTriMesh* m2 = static_cast<dxTriMesh*>(o2);
    Opcode::BVTCache& cache = dxTriMesh::treeCache;
    cache.Model0 = &m1->Data->BVTree;
    cache.Model1 = &m2->Data->BVTree;
    Opcode::Matrix4x4 M1, M2;
    makeMeshMatrix(m1->pos, m1->R, M1);
    makeMeshMatrix(m2->pos, m2->R, M2);

    Opcode::AABBTreeCollider& collider = dxTriMesh::treeCollider;
    if (!collider.Collide(cache, &M1, &M2) || !collider.GetContactStatus())
        return 0;
    const int nbPairs = static_cast<int>(collider.GetNbPairs());
    if (nbPairs == 0)
        return 0;

    sMeshPair c;
    c.mesh[0] = m1;
    c.mesh[1] = m2;
    // The inverses are computed once here because motion() uses them several times for every
    // intersecting pair.
    invertMatrix4(M1, c.inv[0]);
    invertMatrix4(M2, c.inv[1]);
    c.limit = dTriMeshLimit(flags);
    c.contacts = contact;
    c.skip = skip;
    c.count = 0;
    const Opcode::Pair* pairs = collider.GetPairs();
    // The count carries over between pairs, so generateContact can merge contacts from
    // neighbouring triangles and the loop ends as soon as the buffer is full.
    for (int p = 0; p < nbPairs && c.count < c.limit; p++)
    {
        dVector3 A[3], B[3];
        fetchTriangle(m1, static_cast<int>(pairs[p].id0), m1->pos, m1->R, A);
        fetchTriangle(m2, static_cast<int>(pairs[p].id1), m2->pos, m2->R, B);
        processPair(c, static_cast<int>(pairs[p].id0), static_cast<int>(pairs[p].id1), A, B);
    }
    return c.count;
}
