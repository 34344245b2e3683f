// Box-box: separating-axis test over 15 axes, then one edge-edge point or the incident face
// clipped against the reference face, culled to the number of contacts wanted.
#include <cmath>

#include "collision_std.h"
#include "collision_util.h"
#include "odemath.h"

namespace
{
constexpr int k_MAX_CLIP = 8;
constexpr int k_MAX_CULL = 16;

// Parameters of the closest points of two lines (pa + alpha ua, pb + beta ub).
void dLineClosestApproach(const dReal* pa, const dReal* ua, const dReal* pb, const dReal* ub,
                          dReal* alpha, dReal* beta)
{
    dReal p[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
    dReal uaub = dDot(ua, ub);
    dReal q1 = dDot(ua, p);
    dReal q2 = -dDot(ub, p);
    dReal d = 1 - uaub * uaub;
    if (d <= 0.0001f)
    {
        *alpha = 0;
        *beta = 0;
        return;
    }
    d = 1.0f / d;
    *alpha = (q1 + uaub * q2) * d;
    *beta = (uaub * q1 + q2) * d;
}

// Chops the polygon q (nq points) by the line x[dir] = sign * h, keeping the side where
// sign * x[dir] < h; writes to r and stops once k_MAX_CLIP points exist.
int chopPolygon(const dReal* q, int nq, int dir, int sign, dReal h, dReal* r)
{
    int nr = 0;
    for (int i = 0; i < nq; i++)
    {
        const dReal* pq = q + 2 * i;
        const dReal* nextq = q + 2 * ((i + 1) % nq);
        bool inside = sign * pq[dir] < h;
        if (inside)
        {
            r[2 * nr] = pq[0];
            r[2 * nr + 1] = pq[1];
            if (++nr == k_MAX_CLIP)
                return nr;
        }
        if (inside != (sign * nextq[dir] < h))
        {
            dReal* pr = r + 2 * nr;
            pr[1 - dir] = pq[1 - dir] + (nextq[1 - dir] - pq[1 - dir]) / (nextq[dir] - pq[dir]) *
                                            (sign * h - pq[dir]);
            pr[dir] = sign * h;
            if (++nr == k_MAX_CLIP)
                return nr;
        }
    }
    return nr;
}

// Clips the quadrilateral p (4 points) against the rectangle +-h[0] x +-h[1]: x first, low side
// first; clipping stops as soon as k_MAX_CLIP points exist. Returns the points left in ret.
int intersectRectQuad(const dReal h[2], const dReal p[8], dReal ret[16])
{
    dReal bufA[2 * k_MAX_CLIP];
    dReal bufB[2 * k_MAX_CLIP];
    for (int i = 0; i < 8; i++)
        bufA[i] = p[i];
    dReal* q = bufA;
    dReal* r = bufB;
    int nq = 4;
    for (int dir = 0; dir <= 1 && nq < k_MAX_CLIP; dir++)
    {
        for (int sign = -1; sign <= 1 && nq < k_MAX_CLIP; sign += 2)
        {
            nq = chopPolygon(q, nq, dir, sign, h[dir], r);
            dReal* t = q;
            q = r;
            r = t;
        }
    }
    for (int i = 0; i < 2 * nq; i++)
        ret[i] = q[i];
    return nq;
}
} // namespace

void cullPoints(int n, const dReal p[], int m, int i0, int iret[])
{
    dReal a, cx, cy, q;
    if (n == 1)
    {
        cx = p[0];
        cy = p[1];
    }
    else if (n == 2)
    {
        cx = 0.5f * (p[0] + p[2]);
        cy = 0.5f * (p[1] + p[3]);
    }
    else
    {
        a = 0;
        cx = 0;
        cy = 0;
        for (int i = 0; i < n - 1; i++)
        {
            q = p[i * 2] * p[i * 2 + 3] - p[i * 2 + 2] * p[i * 2 + 1];
            a += q;
            cx += q * (p[i * 2] + p[i * 2 + 2]);
            cy += q * (p[i * 2 + 1] + p[i * 2 + 3]);
        }
        q = p[n * 2 - 2] * p[1] - p[0] * p[n * 2 - 1];
        if (std::fabs(a + q) < 1e-12f)
        {
            // Collinear points have no area: their mean stands in for the centroid.
            cx = 0;
            cy = 0;
            for (int i = 0; i < n; i++)
            {
                cx += p[i * 2];
                cy += p[i * 2 + 1];
            }
            cx /= static_cast<dReal>(n);
            cy /= static_cast<dReal>(n);
        }
        else
        {
            a = 1.0f / (3.0f * (a + q));
            cx = a * (cx + q * (p[n * 2 - 2] + p[0]));
            cy = a * (cy + q * (p[n * 2 - 1] + p[1]));
        }
    }

    dReal A[k_MAX_CULL];
    for (int i = 0; i < n; i++)
        A[i] = std::atan2(p[i * 2 + 1] - cy, p[i * 2] - cx);

    int avail[k_MAX_CULL];
    for (int i = 0; i < n; i++)
        avail[i] = 1;
    avail[i0] = 0;
    iret[0] = i0;
    iret++;
    for (int j = 1; j < m; j++)
    {
        a = static_cast<dReal>(j) * (2 * dPI / static_cast<dReal>(m)) + A[i0];
        if (a > dPI)
            a -= 2 * dPI;
        dReal maxdiff = 1e9f;
        int chosen = -1;
        for (int i = 0; i < n; i++)
        {
            if (avail[i])
            {
                dReal diff = std::fabs(A[i] - a);
                if (diff > dPI)
                    diff = 2 * dPI - diff;
                if (diff < maxdiff)
                {
                    maxdiff = diff;
                    chosen = i;
                }
            }
        }
        if (chosen < 0)
        {
            // No angle compared (NaN): take the first point still available.
            for (int i = 0; i < n && chosen < 0; i++)
                if (avail[i])
                    chosen = i;
        }
        *iret = chosen;
        avail[chosen] = 0;
        iret++;
    }
}

namespace
{
// The two boxes in box 1's frame, shared by the steps of one box-box call.
struct sBoxPair
{
    const dReal* p1;
    const dReal* R1;
    const dReal* p2;
    const dReal* R2;
    dReal p[3];  // p2 - p1
    dReal pp[3]; // p in box 1's frame
    dReal A[3];  // half sides
    dReal B[3];
    dReal R[9]; // R[3i + j] = u_i . v_j
    dReal Q[9]; // |R|
};

// The axis of least overlap found so far.
struct sBoxAxis
{
    dReal s = -dInfinity;
    const dReal* normalR = nullptr; // a column of R1 or R2, or null for an edge axis
    dReal normalC[3] = {0, 0, 0};   // edge axis in box 1's frame
    bool invert = false;
    int code = 0;
};

void setupBoxPair(sBoxPair& b, const dReal* side1, const dReal* side2)
{
    for (int i = 0; i < 3; i++)
    {
        b.p[i] = b.p2[i] - b.p1[i];
        b.A[i] = side1[i] * 0.5f;
        b.B[i] = side2[i] * 0.5f;
    }
    dMultiply1_331(b.pp, b.R1, b.p);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
        {
            b.R[3 * i + j] = dDotColumns(b.R1, i, b.R2, j);
            b.Q[3 * i + j] = dFabs(b.R[3 * i + j]);
        }
}

// Face axes of both boxes: false when one separates them.
bool testFaceAxes(const sBoxPair& b, sBoxAxis& best)
{
    for (int i = 0; i < 3; i++)
    {
        dReal e = b.pp[i];
        dReal t = b.A[i] + b.B[0] * b.Q[3 * i] + b.B[1] * b.Q[3 * i + 1] + b.B[2] * b.Q[3 * i + 2];
        dReal s = dFabs(e) - t;
        if (s > 0)
            return false;
        if (s > best.s)
        {
            best.s = s;
            best.normalR = b.R1 + i;
            best.invert = e < 0;
            best.code = 1 + i;
        }
    }
    for (int j = 0; j < 3; j++)
    {
        dReal e = dDotColumn(b.p, b.R2, j);
        dReal t = b.A[0] * b.Q[j] + b.A[1] * b.Q[3 + j] + b.A[2] * b.Q[6 + j] + b.B[j];
        dReal s = dFabs(e) - t;
        if (s > 0)
            return false;
        if (s > best.s)
        {
            best.s = s;
            best.normalR = b.R2 + j;
            best.invert = e < 0;
            best.code = 4 + j;
        }
    }
    return true;
}

// Edge axes u_i x v_j: false when one separates the boxes. Near ties go to the face axes.
bool testEdgeAxes(const sBoxPair& b, sBoxAxis& best)
{
    const dReal fudge = 1.05f;
    for (int i = 0; i < 3; i++)
    {
        int i1 = i == 0 ? 1 : 0;
        int i2 = i == 2 ? 1 : 2;
        for (int j = 0; j < 3; j++)
        {
            int j1 = j == 0 ? 1 : 0;
            int j2 = j == 2 ? 1 : 2;
            // u_i x v_j in box 1's frame: (0, -R2j, R1j), (R2j, 0, -R0j), (-R1j, R0j, 0).
            dReal n[3];
            n[i] = 0;
            n[(i + 1) % 3] = -b.R[3 * ((i + 2) % 3) + j];
            n[(i + 2) % 3] = b.R[3 * ((i + 1) % 3) + j];
            dReal e = dDot(n, b.pp);
            dReal t = b.A[i1] * b.Q[3 * i2 + j] + b.A[i2] * b.Q[3 * i1 + j] +
                      b.B[j1] * b.Q[3 * i + j2] + b.B[j2] * b.Q[3 * i + j1];
            dReal s = dFabs(e) - t;
            if (s > 0)
                return false;
            dReal l = dSqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (l > 0)
            {
                s /= l;
                if (s * fudge > best.s)
                {
                    best.s = s;
                    best.normalR = nullptr;
                    for (int k = 0; k < 3; k++)
                        best.normalC[k] = n[k] / l;
                    best.invert = e < 0;
                    best.code = 7 + 3 * i + j;
                }
            }
        }
    }
    return true;
}

// Crossed edges: one contact midway between the edges' closest points.
int boxBoxEdgeContact(const sBoxPair& b, const dReal* normal, int code, dContactGeom* contact)
{
    dReal pa[3], pb[3], ua[3], ub[3];
    for (int i = 0; i < 3; i++)
    {
        pa[i] = b.p1[i];
        pb[i] = b.p2[i];
    }
    for (int j = 0; j < 3; j++)
    {
        dReal sa = dDotColumn(normal, b.R1, j) > 0 ? 1.0f : -1.0f;
        dReal sb = dDotColumn(normal, b.R2, j) > 0 ? -1.0f : 1.0f;
        for (int i = 0; i < 3; i++)
        {
            pa[i] += sa * b.A[j] * b.R1[4 * i + j];
            pb[i] += sb * b.B[j] * b.R2[4 * i + j];
        }
    }
    dGetColumn(ua, b.R1, (code - 7) / 3);
    dGetColumn(ub, b.R2, (code - 7) % 3);
    dReal alpha, beta;
    dLineClosestApproach(pa, ua, pb, ub, &alpha, &beta);
    for (int i = 0; i < 3; i++)
    {
        dReal qa = pa[i] + ua[i] * alpha;
        dReal qb = pb[i] + ub[i] * beta;
        contact->pos[i] = 0.5f * (qa + qb);
    }
    return 1;
}

// The reference face (box a) and the incident box (box b) of a face contact.
struct sFaceFrame
{
    const dReal *Ra, *Rb, *pa, *pb, *Sa, *Sb;
    dReal nref[3];    // reference face normal, towards box b
    int codeN;        // reference face's normal axis
    int code1, code2; // its other two axes
    int a1, a2;       // axes spanning the incident face
    dReal center[3];  // incident face centre relative to pa
};

void setupFaceFrame(const sBoxPair& b, const dReal* normal, int code, sFaceFrame& f)
{
    bool first = code <= 3;
    f.Ra = first ? b.R1 : b.R2;
    f.Rb = first ? b.R2 : b.R1;
    f.pa = first ? b.p1 : b.p2;
    f.pb = first ? b.p2 : b.p1;
    f.Sa = first ? b.A : b.B;
    f.Sb = first ? b.B : b.A;
    for (int i = 0; i < 3; i++)
        f.nref[i] = first ? normal[i] : -normal[i];

    // The incident face: the axis of box b most parallel to the normal.
    dReal nr[3], anr[3];
    dMultiply1_331(nr, f.Rb, f.nref);
    for (int i = 0; i < 3; i++)
        anr[i] = dFabs(nr[i]);
    int lanr;
    if (anr[1] > anr[0])
        lanr = anr[1] > anr[2] ? 1 : 2;
    else
        lanr = anr[0] > anr[2] ? 0 : 2;
    f.a1 = lanr == 0 ? 1 : 0;
    f.a2 = lanr == 2 ? 1 : 2;
    dReal sign = nr[lanr] < 0 ? 1.0f : -1.0f;
    for (int i = 0; i < 3; i++)
        f.center[i] = f.pb[i] - f.pa[i] + sign * f.Sb[lanr] * f.Rb[4 * i + lanr];

    f.codeN = first ? code - 1 : code - 4;
    f.code1 = f.codeN == 0 ? 1 : 0;
    f.code2 = f.codeN == 2 ? 1 : 2;
}

// Writes the kept points (at most the flags' count, culled around the deepest).
int writeFaceContacts(const dReal* point, const dReal* dep, dReal* ret, int cnum, const dReal* pa,
                      int flags, dContactGeom* contact, int skip)
{
    int maxc = flags & static_cast<int>(NUMC_MASK);
    if (maxc > cnum)
        maxc = cnum;
    if (maxc < 1)
        maxc = 1;
    int iret[k_MAX_CLIP];
    if (cnum <= maxc)
    {
        for (int j = 0; j < cnum; j++)
            iret[j] = j;
    }
    else
    {
        int deepest = 0;
        for (int i = 1; i < cnum; i++)
            if (dep[i] > dep[deepest])
                deepest = i;
        cullPoints(cnum, ret, maxc, deepest, iret);
        cnum = maxc;
    }
    for (int j = 0; j < cnum; j++)
    {
        dContactGeom* con = CONTACT(contact, j, skip);
        for (int i = 0; i < 3; i++)
            con->pos[i] = point[iret[j] * 3 + i] + pa[i];
        con->depth = dep[iret[j]];
    }
    return cnum;
}

// Face contact: the incident face clipped by the reference face's rectangle, points below
// the reference face kept.
int boxBoxFaceContacts(const sBoxPair& b, const dReal* normal, int code, int flags,
                       dContactGeom* contact, int skip)
{
    sFaceFrame f;
    setupFaceFrame(b, normal, code, f);

    // The incident face's corners in the reference face's 2D frame.
    dReal c1 = dDotColumn(f.center, f.Ra, f.code1);
    dReal c2 = dDotColumn(f.center, f.Ra, f.code2);
    dReal m11 = dDotColumns(f.Ra, f.code1, f.Rb, f.a1);
    dReal m12 = dDotColumns(f.Ra, f.code1, f.Rb, f.a2);
    dReal m21 = dDotColumns(f.Ra, f.code2, f.Rb, f.a1);
    dReal m22 = dDotColumns(f.Ra, f.code2, f.Rb, f.a2);
    dReal k1 = m11 * f.Sb[f.a1];
    dReal k2 = m21 * f.Sb[f.a1];
    dReal k3 = m12 * f.Sb[f.a2];
    dReal k4 = m22 * f.Sb[f.a2];
    const dReal quad[8] = {c1 - k1 - k3, c2 - k2 - k4, c1 - k1 + k3, c2 - k2 + k4,
                           c1 + k1 + k3, c2 + k2 + k4, c1 + k1 - k3, c2 + k2 - k4};
    const dReal rect[2] = {f.Sa[f.code1], f.Sa[f.code2]};
    dReal ret[16];
    int n = intersectRectQuad(rect, quad, ret);
    if (n < 1)
        return 0;

    // Back onto the incident face; keep the points below the reference face.
    dReal point[3 * k_MAX_CLIP];
    dReal dep[k_MAX_CLIP];
    dReal det1 = 1.0f / (m11 * m22 - m12 * m21);
    m11 *= det1;
    m12 *= det1;
    m21 *= det1;
    m22 *= det1;
    int cnum = 0;
    for (int j = 0; j < n; j++)
    {
        dReal l1 = m22 * (ret[j * 2] - c1) - m12 * (ret[j * 2 + 1] - c2);
        dReal l2 = -m21 * (ret[j * 2] - c1) + m11 * (ret[j * 2 + 1] - c2);
        for (int i = 0; i < 3; i++)
            point[cnum * 3 + i] = f.center[i] + l1 * f.Rb[4 * i + f.a1] + l2 * f.Rb[4 * i + f.a2];
        dep[cnum] = f.Sa[f.codeN] - dDot(f.nref, point + cnum * 3);
        if (dep[cnum] >= 0)
        {
            ret[cnum * 2] = ret[j * 2];
            ret[cnum * 2 + 1] = ret[j * 2 + 1];
            cnum++;
        }
    }
    if (cnum < 1)
        return 0;
    return writeFaceContacts(point, dep, ret, cnum, f.pa, flags, contact, skip);
}
} // namespace

int dBoxBox(const dVector3 p1, const dMatrix3 R1, const dVector3 side1, const dVector3 p2,
            const dMatrix3 R2, const dVector3 side2, dVector3 normal, dReal* depth,
            int* return_code, int flags, dContactGeom* contact, int skip)
{
    sBoxPair b;
    b.p1 = p1;
    b.R1 = R1;
    b.p2 = p2;
    b.R2 = R2;
    setupBoxPair(b, side1, side2);
    sBoxAxis best;
    if (!testFaceAxes(b, best) || !testEdgeAxes(b, best) || !best.code)
        return 0;
    *return_code = best.code;

    if (flags & static_cast<int>(CONTACT_TEST_ONLY))
    {
        for (int i = 0; i < 3; i++)
        {
            contact->pos[i] = 0;
            contact->normal[i] = 0;
            normal[i] = 0;
        }
        contact->depth = 0;
        return 1;
    }

    // The normal in world coordinates, from box 1 towards box 2.
    if (best.normalR)
    {
        normal[0] = best.normalR[0];
        normal[1] = best.normalR[4];
        normal[2] = best.normalR[8];
    }
    else
    {
        dMultiply0_331(normal, R1, best.normalC);
    }
    if (best.invert)
    {
        for (int i = 0; i < 3; i++)
            normal[i] = -normal[i];
    }
    *depth = -best.s;

    if (best.code > 6)
    {
        contact->depth = *depth;
        return boxBoxEdgeContact(b, normal, best.code, contact);
    }
    return boxBoxFaceContacts(b, normal, best.code, flags, contact, skip);
}

int dCollideBoxBox(dxGeom* o1, dxGeom* o2, int flags, dContactGeom* contact, int skip)
{
    dxBox* b1 = static_cast<dxBox*>(o1);
    dxBox* b2 = static_cast<dxBox*>(o2);
    dVector3 normal;
    dReal depth;
    int code;
    int num = dBoxBox(o1->pos, o1->R, b1->side, o2->pos, o2->R, b2->side, normal, &depth, &code,
                      flags, contact, skip);
    for (int i = 0; i < num; i++)
    {
        dContactGeom* c = CONTACT(contact, i, skip);
        c->normal[0] = -normal[0];
        c->normal[1] = -normal[1];
        c->normal[2] = -normal[2];
        c->g1 = o1;
        c->g2 = o2;
    }
    return num;
}
