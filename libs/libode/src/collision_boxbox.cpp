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
}  // namespace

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

int dBoxBox(const dVector3 p1, const dMatrix3 R1, const dVector3 side1, const dVector3 p2,
            const dMatrix3 R2, const dVector3 side2, dVector3 normal, dReal* depth,
            int* return_code, int flags, dContactGeom* contact, int skip)
{
    dReal p[3], pp[3], normalC[3] = {0, 0, 0};
    const dReal* normalR = nullptr;
    dReal A[3], B[3], R[9], Q[9];
    bool invert_normal = false;
    int code = 0;

    for (int i = 0; i < 3; i++)
    {
        p[i] = p2[i] - p1[i];
        A[i] = side1[i] * 0.5f;
        B[i] = side2[i] * 0.5f;
    }
    dMultiply1_331(pp, R1, p);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
        {
            R[3 * i + j] = dDotColumns(R1, i, R2, j);
            Q[3 * i + j] = dFabs(R[3 * i + j]);
        }

    dReal s = -dInfinity;
    // Face axes of box 1 and box 2.
    for (int i = 0; i < 3; i++)
    {
        dReal e = pp[i];
        dReal t = A[i] + B[0] * Q[3 * i] + B[1] * Q[3 * i + 1] + B[2] * Q[3 * i + 2];
        dReal s2 = dFabs(e) - t;
        if (s2 > 0)
            return 0;
        if (s2 > s)
        {
            s = s2;
            normalR = R1 + i;
            invert_normal = e < 0;
            code = 1 + i;
        }
    }
    for (int j = 0; j < 3; j++)
    {
        dReal e = dDotColumn(p, R2, j);
        dReal t = A[0] * Q[j] + A[1] * Q[3 + j] + A[2] * Q[6 + j] + B[j];
        dReal s2 = dFabs(e) - t;
        if (s2 > 0)
            return 0;
        if (s2 > s)
        {
            s = s2;
            normalR = R2 + j;
            invert_normal = e < 0;
            code = 4 + j;
        }
    }

    // Edge axes u_i x v_j, written in box 1's frame.
    const dReal fudge = 1.05f;
    for (int i = 0; i < 3; i++)
    {
        int i1 = i == 0 ? 1 : 0;
        int i2 = i == 2 ? 1 : 2;
        for (int j = 0; j < 3; j++)
        {
            int j1 = j == 0 ? 1 : 0;
            int j2 = j == 2 ? 1 : 2;
            dReal n[3];
            n[i] = 0;
            // u_i x v_j in box 1 coordinates: (0, -R2j, R1j), (R2j, 0, -R0j), (-R1j, R0j, 0).
            if (i == 0)
            {
                n[1] = -R[6 + j];
                n[2] = R[3 + j];
            }
            else if (i == 1)
            {
                n[0] = R[6 + j];
                n[2] = -R[j];
            }
            else
            {
                n[0] = -R[3 + j];
                n[1] = R[j];
            }
            dReal e = dDot(n, pp);
            dReal t = A[i1] * Q[3 * i2 + j] + A[i2] * Q[3 * i1 + j] + B[j1] * Q[3 * i + j2] +
                      B[j2] * Q[3 * i + j1];
            dReal s2 = dFabs(e) - t;
            if (s2 > 0)
                return 0;
            dReal l = dSqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (l > 0)
            {
                s2 /= l;
                if (s2 * fudge > s)
                {
                    s = s2;
                    normalR = nullptr;
                    for (int k = 0; k < 3; k++)
                        normalC[k] = n[k] / l;
                    invert_normal = e < 0;
                    code = 7 + 3 * i + j;
                }
            }
        }
    }

    if (!code)
        return 0;

    if (flags & static_cast<int>(CONTACT_TEST_ONLY))
    {
        for (int i = 0; i < 3; i++)
        {
            contact->pos[i] = 0;
            contact->normal[i] = 0;
            normal[i] = 0;
        }
        contact->depth = 0;
        *return_code = code;
        return 1;
    }

    if (normalR)
    {
        normal[0] = normalR[0];
        normal[1] = normalR[4];
        normal[2] = normalR[8];
    }
    else
    {
        dMultiply0_331(normal, R1, normalC);
    }
    if (invert_normal)
    {
        for (int i = 0; i < 3; i++)
            normal[i] = -normal[i];
    }
    *depth = -s;

    if (code > 6)
    {
        // Edge-edge: the midpoint of the edges' closest points.
        dReal pa[3], pb[3], ua[3], ub[3];
        for (int i = 0; i < 3; i++)
            pa[i] = p1[i];
        for (int j = 0; j < 3; j++)
        {
            dReal sign = dDotColumn(normal, R1, j) > 0 ? 1.0f : -1.0f;
            for (int i = 0; i < 3; i++)
                pa[i] += sign * A[j] * R1[4 * i + j];
        }
        for (int i = 0; i < 3; i++)
            pb[i] = p2[i];
        for (int j = 0; j < 3; j++)
        {
            dReal sign = dDotColumn(normal, R2, j) > 0 ? -1.0f : 1.0f;
            for (int i = 0; i < 3; i++)
                pb[i] += sign * B[j] * R2[4 * i + j];
        }
        dGetColumn(ua, R1, (code - 7) / 3);
        dGetColumn(ub, R2, (code - 7) % 3);
        dReal alpha, beta;
        dLineClosestApproach(pa, ua, pb, ub, &alpha, &beta);
        for (int i = 0; i < 3; i++)
        {
            pa[i] += ua[i] * alpha;
            pb[i] += ub[i] * beta;
            contact->pos[i] = 0.5f * (pa[i] + pb[i]);
        }
        contact->depth = *depth;
        *return_code = code;
        return 1;
    }

    // Face case: the reference face belongs to box 1 (codes 1-3) or box 2 (codes 4-6).
    const dReal *Ra, *Rb, *pa, *pb, *Sa, *Sb;
    if (code <= 3)
    {
        Ra = R1;
        Rb = R2;
        pa = p1;
        pb = p2;
        Sa = A;
        Sb = B;
    }
    else
    {
        Ra = R2;
        Rb = R1;
        pa = p2;
        pb = p1;
        Sa = B;
        Sb = A;
    }

    dReal nr[3], anr[3], normal2[3];
    if (code <= 3)
    {
        for (int i = 0; i < 3; i++)
            normal2[i] = normal[i];
    }
    else
    {
        for (int i = 0; i < 3; i++)
            normal2[i] = -normal[i];
    }
    dMultiply1_331(nr, Rb, normal2);
    for (int i = 0; i < 3; i++)
        anr[i] = dFabs(nr[i]);

    // The incident face: the axis of box b most parallel to the normal.
    int lanr, a1, a2;
    if (anr[1] > anr[0])
    {
        if (anr[1] > anr[2])
        {
            a1 = 0;
            lanr = 1;
            a2 = 2;
        }
        else
        {
            a1 = 0;
            a2 = 1;
            lanr = 2;
        }
    }
    else
    {
        if (anr[0] > anr[2])
        {
            lanr = 0;
            a1 = 1;
            a2 = 2;
        }
        else
        {
            a1 = 0;
            a2 = 1;
            lanr = 2;
        }
    }

    dReal center[3];
    if (nr[lanr] < 0)
    {
        for (int i = 0; i < 3; i++)
            center[i] = pb[i] - pa[i] + Sb[lanr] * Rb[4 * i + lanr];
    }
    else
    {
        for (int i = 0; i < 3; i++)
            center[i] = pb[i] - pa[i] - Sb[lanr] * Rb[4 * i + lanr];
    }

    int codeN = code <= 3 ? code - 1 : code - 4;
    int code1, code2;
    if (codeN == 0)
    {
        code1 = 1;
        code2 = 2;
    }
    else if (codeN == 1)
    {
        code1 = 0;
        code2 = 2;
    }
    else
    {
        code1 = 0;
        code2 = 1;
    }

    // The incident face's corners in the reference face's 2D frame.
    dReal quad[8];
    dReal c1 = dDotColumn(center, Ra, code1);
    dReal c2 = dDotColumn(center, Ra, code2);
    dReal m11 = dDotColumns(Ra, code1, Rb, a1);
    dReal m12 = dDotColumns(Ra, code1, Rb, a2);
    dReal m21 = dDotColumns(Ra, code2, Rb, a1);
    dReal m22 = dDotColumns(Ra, code2, Rb, a2);
    {
        dReal k1 = m11 * Sb[a1];
        dReal k2 = m21 * Sb[a1];
        dReal k3 = m12 * Sb[a2];
        dReal k4 = m22 * Sb[a2];
        quad[0] = c1 - k1 - k3;
        quad[1] = c2 - k2 - k4;
        quad[2] = c1 - k1 + k3;
        quad[3] = c2 - k2 + k4;
        quad[4] = c1 + k1 + k3;
        quad[5] = c2 + k2 + k4;
        quad[6] = c1 + k1 - k3;
        quad[7] = c2 + k2 - k4;
    }

    dReal rect[2] = {Sa[code1], Sa[code2]};
    dReal ret[16];
    int n = intersectRectQuad(rect, quad, ret);
    if (n < 1)
        return 0;

    // Map the clipped points back onto the incident face and keep those below the reference.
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
        dReal k1 = m22 * (ret[j * 2] - c1) - m12 * (ret[j * 2 + 1] - c2);
        dReal k2 = -m21 * (ret[j * 2] - c1) + m11 * (ret[j * 2 + 1] - c2);
        for (int i = 0; i < 3; i++)
            point[cnum * 3 + i] = center[i] + k1 * Rb[4 * i + a1] + k2 * Rb[4 * i + a2];
        dep[cnum] = Sa[codeN] - dDot(normal2, point + cnum * 3);
        if (dep[cnum] >= 0)
        {
            ret[cnum * 2] = ret[j * 2];
            ret[cnum * 2 + 1] = ret[j * 2 + 1];
            cnum++;
        }
    }
    if (cnum < 1)
        return 0;

    int maxc = flags & static_cast<int>(NUMC_MASK);
    if (maxc > cnum)
        maxc = cnum;
    if (maxc < 1)
        maxc = 1;

    if (cnum <= maxc)
    {
        for (int j = 0; j < cnum; j++)
        {
            dContactGeom* con = CONTACT(contact, j, skip);
            for (int i = 0; i < 3; i++)
                con->pos[i] = point[j * 3 + i] + pa[i];
            con->depth = dep[j];
        }
    }
    else
    {
        int i1 = 0;
        dReal maxdepth = dep[0];
        for (int i = 1; i < cnum; i++)
        {
            if (dep[i] > maxdepth)
            {
                maxdepth = dep[i];
                i1 = i;
            }
        }
        int iret[k_MAX_CLIP];
        cullPoints(cnum, ret, maxc, i1, iret);
        for (int j = 0; j < maxc; j++)
        {
            dContactGeom* con = CONTACT(contact, j, skip);
            for (int i = 0; i < 3; i++)
                con->pos[i] = point[iret[j] * 3 + i] + pa[i];
            con->depth = dep[iret[j]];
        }
        cnum = maxc;
    }
    *return_code = code;
    return cnum;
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
