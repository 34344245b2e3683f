/*
 * Computes sphere contacts, nearest points between two segments or between a segment and a box,
 * and cuts of edges and polygons by a plane. Nothing is kept between calls; results go to arrays
 * the caller owns. The segment pair query tries two end points, then an end against an edge, then
 * edge against edge, and each step relies on the earlier ones having failed. The box query works
 * in box coordinates and maps its result back.
 */
#include "collision_util.h"

#include "odemath.h"

int dCollideSpheres(const dVector3 p1, dReal r1, const dVector3 p2, dReal r2, dContactGeom* c)
{
    dReal d[3] = {p1[0] - p2[0], p1[1] - p2[1], p1[2] - p2[2]};
    dReal dist = dSqrt(dDot(d, d));
    if (dist > r1 + r2)
        return 0;
    // Coincident centres give no direction and would divide by zero below, so the x axis serves as
    // the normal.
    if (dist <= 0)
    {
        c->pos[0] = p1[0];
        c->pos[1] = p1[1];
        c->pos[2] = p1[2];
        c->normal[0] = 1;
        c->normal[1] = 0;
        c->normal[2] = 0;
        c->depth = r1 + r2;
        return 1;
    }
    dReal d1 = 1.0f / dist;
    for (int i = 0; i < 3; i++)
        c->normal[i] = d[i] * d1;
    // The contact lies midway between the two surfaces. With r1 = 1, r2 = 2 and dist = 2.5, k is
    // -0.75: the point sits 0.75 from p1 towards p2, and the depth is 0.5.
    dReal k = 0.5f * (r2 - r1 - dist);
    for (int i = 0; i < 3; i++)
        c->pos[i] = p1[i] + c->normal[i] * k;
    c->depth = r1 + r2 - dist;
    return 1;
}

namespace
{
void setPoint(dReal* out, const dReal* a)
{
    out[0] = a[0];
    out[1] = a[1];
    out[2] = a[2];
}

void setAlong(dReal* out, const dReal* a, dReal k, const dReal* v)
{
    out[0] = a[0] + k * v[0];
    out[1] = a[1] + k * v[1];
    out[2] = a[2] + k * v[2];
}

void sub(dReal* out, const dReal* a, const dReal* b)
{
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}
} // namespace

namespace
{
// Steps of dClosestLineSegmentPoints; each answers true when its case applies.
struct sSegmentPair
{
    const dReal *a1, *a2, *b1, *b2;
    dReal A[3], B[3];
    // Digits 1 to 4 stand for the vectors a1 to b1, a1 to b2, a2 to b1 and a2 to b2; da is the dot
    // product with A, db with B.
    dReal da1, db1, da2, db2, da3, db3, da4, db4;
};

// Two ends are nearest when neither can slide into its own segment and come closer. For a1 and b1,
// b1 must not be ahead of a1 along A, nor a1 ahead of b1 along B. cp1 and cp2 are written only on
// success.
bool endPointPairs(const sSegmentPair& s, dReal* cp1, dReal* cp2)
{
    const dReal* pa = nullptr;
    const dReal* pb = nullptr;
    if (s.da1 <= 0 && s.db1 >= 0)
    {
        pa = s.a1;
        pb = s.b1;
    }
    else if (s.da2 <= 0 && s.db2 <= 0)
    {
        pa = s.a1;
        pb = s.b2;
    }
    else if (s.da3 >= 0 && s.db3 >= 0)
    {
        pa = s.a2;
        pb = s.b1;
    }
    else if (s.da4 >= 0 && s.db4 <= 0)
    {
        pa = s.a2;
        pb = s.b2;
    }
    else
    {
        return false;
    }
    setPoint(cp1, pa);
    setPoint(cp2, pb);
    return true;
}

// An end point of segment b against the inside of segment a, and the other way round.
bool endPointEdgePairs(const sSegmentPair& s, dReal* cp1, dReal* cp2)
{
    dReal n[3];
    dReal la = dDot(s.A, s.A);
    if (s.da1 >= 0 && s.da3 <= 0)
    {
        dReal k = s.da1 / la;
        for (int i = 0; i < 3; i++)
            n[i] = s.b1[i] - s.a1[i] - k * s.A[i];
        // n runs from the foot on a to b1; a non-negative product means that moving from b1 into b
        // leads no closer. For b2 the inside lies the other way, so the sign flips.
        if (dDot(s.B, n) >= 0)
        {
            setAlong(cp1, s.a1, k, s.A);
            setPoint(cp2, s.b1);
            return true;
        }
    }
    if (s.da2 >= 0 && s.da4 <= 0)
    {
        dReal k = s.da2 / la;
        for (int i = 0; i < 3; i++)
            n[i] = s.b2[i] - s.a1[i] - k * s.A[i];
        if (dDot(s.B, n) <= 0)
        {
            setAlong(cp1, s.a1, k, s.A);
            setPoint(cp2, s.b2);
            return true;
        }
    }
    dReal lb = dDot(s.B, s.B);
    if (s.db1 <= 0 && s.db2 >= 0)
    {
        dReal k = -s.db1 / lb;
        for (int i = 0; i < 3; i++)
            n[i] = -(s.b1[i] - s.a1[i]) - k * s.B[i];
        if (dDot(s.A, n) >= 0)
        {
            setPoint(cp1, s.a1);
            setAlong(cp2, s.b1, k, s.B);
            return true;
        }
    }
    if (s.db3 <= 0 && s.db4 >= 0)
    {
        dReal k = -s.db3 / lb;
        for (int i = 0; i < 3; i++)
            n[i] = -(s.b1[i] - s.a2[i]) - k * s.B[i];
        if (dDot(s.A, n) <= 0)
        {
            setPoint(cp1, s.a2);
            setAlong(cp2, s.b1, k, s.B);
            return true;
        }
    }
    return false;
}
} // namespace

void dClosestLineSegmentPoints(const dVector3 a1, const dVector3 a2, const dVector3 b1,
                               const dVector3 b2, dVector3 cp1, dVector3 cp2)
{
    sSegmentPair s;
    s.a1 = a1;
    s.a2 = a2;
    s.b1 = b1;
    s.b2 = b2;
    sub(s.A, a2, a1);
    sub(s.B, b2, b1);
    dReal t[3];
    sub(t, b1, a1);
    s.da1 = dDot(s.A, t);
    s.db1 = dDot(s.B, t);
    sub(t, b2, a1);
    s.da2 = dDot(s.A, t);
    s.db2 = dDot(s.B, t);
    sub(t, b1, a2);
    s.da3 = dDot(s.A, t);
    s.db3 = dDot(s.B, t);
    sub(t, b2, a2);
    s.da4 = dDot(s.A, t);
    s.db4 = dDot(s.B, t);
    if (endPointPairs(s, cp1, cp2) || endPointEdgePairs(s, cp1, cp2))
        return;

    // Edge against edge.
    dReal la = dDot(s.A, s.A);
    dReal lb = dDot(s.B, s.B);
    dReal k = dDot(s.A, s.B);
    dReal det = la * lb - k * k;
    if (det <= 0)
    {
        setPoint(cp1, a1);
        setPoint(cp2, b1);
        return;
    }
    det = 1.0f / det;
    // Solves for the fractions at which the connecting vector is perpendicular to both segments.
    // With A = (4,0,0), B = (0,4,0) and b1 - a1 = (1,-2,1), da1 = 4 and db1 = -8 give alpha 0.25
    // and beta 0.5.
    dReal alpha = (lb * s.da1 - k * s.db1) * det;
    dReal beta = (k * s.da1 - la * s.db1) * det;
    setAlong(cp1, a1, alpha, s.A);
    setAlong(cp2, b1, beta, s.B);
}

namespace
{
// Parameter t in [0, 1] of the segment point closest to the box: walks the slab boundaries
// from t = 0 while the squared distance still decreases. s, v are the start and direction in
// box coordinates, made non-negative per axis.
dReal closestSegmentParameter(const dReal* s, const dReal* v, const dReal* h)
{
    dReal v2[3], tanchor[3];
    // -1 below the slab, 0 within it, 1 above. Outside, tanchor is the t of the boundary the
    // distance is measured from; inside, that of the exit.
    int region[3];
    for (int i = 0; i < 3; i++)
    {
        v2[i] = v[i] * v[i];
        if (v[i] > 0)
        {
            if (s[i] < -h[i])
            {
                region[i] = -1;
                tanchor[i] = (-h[i] - s[i]) / v[i];
            }
            else
            {
                region[i] = (s[i] > h[i]) ? 1 : 0;
                tanchor[i] = (h[i] - s[i]) / v[i];
            }
        }
        else
        {
            region[i] = 0;
            tanchor[i] = 2; // never reached
        }
    }

    dReal t = 0;
    // Half the derivative of the squared distance; an axis within its slab adds nothing.
    dReal dd2dt = 0;
    for (int i = 0; i < 3; i++)
        dd2dt -= (region[i] ? v2[i] : 0) * tanchor[i];
    if (dd2dt >= 0)
        return 0;
    do
    {
        dReal next_t = 1;
        for (int i = 0; i < 3; i++)
            if (tanchor[i] > t && tanchor[i] < 1 && tanchor[i] < next_t)
                next_t = tanchor[i];

        dReal next_dd2dt = 0;
        for (int i = 0; i < 3; i++)
            next_dd2dt += (region[i] ? v2[i] : 0) * (next_t - tanchor[i]);

        if (next_dd2dt >= 0)
        {
            // The derivative is linear between boundaries, so the slope m gives its zero. A single
            // moving axis with s = -3, v = 4, h = 1 has tanchor 0.5 and dd2dt -8; m is 16 and t is
            // 0.5, on the face.
            dReal m = (next_dd2dt - dd2dt) / (next_t - t);
            return t - dd2dt / m;
        }
        for (int i = 0; i < 3; i++)
        {
            if (tanchor[i] == next_t)
            {
                tanchor[i] = (h[i] - s[i]) / v[i];
                region[i]++;
            }
        }
        t = next_t;
        dd2dt = next_dd2dt;
    } while (t < 1);
    return t;
}
} // namespace

void dClosestLineBoxPoints(const dVector3 p1, const dVector3 p2, const dVector3 c, const dMatrix3 R,
                           const dVector3 side, dVector3 lret, dVector3 bret)
{
    dReal tmp[3], s[3], v[3], sign[3], h[3];
    sub(tmp, p1, c);
    dMultiply1_331(s, R, tmp);
    sub(tmp, p2, p1);
    dMultiply1_331(v, R, tmp);
    for (int i = 0; i < 3; i++)
    {
        // The box is symmetric about its centre, so mirroring an axis leaves t unchanged; sign
        // lets the box point be mirrored back.
        if (v[i] < 0)
        {
            s[i] = -s[i];
            v[i] = -v[i];
            sign[i] = -1;
        }
        else
        {
            sign[i] = 1;
        }
        h[i] = 0.5f * side[i];
    }

    dReal t = closestSegmentParameter(s, v, h);
    for (int i = 0; i < 3; i++)
        lret[i] = p1[i] + t * (p2[i] - p1[i]);
    for (int i = 0; i < 3; i++)
    {
        tmp[i] = sign[i] * (s[i] + t * v[i]);
        if (tmp[i] < -h[i])
            tmp[i] = -h[i];
        else if (tmp[i] > h[i])
            tmp[i] = h[i];
    }
    dMultiply0_331(s, R, tmp);
    for (int i = 0; i < 3; i++)
        bret[i] = s[i] + c[i];
}

// Ends strictly on opposite sides get the one behind moved onto the plane, in place. False means
// both are behind, and neither is changed.
bool dClipEdgeToPlane(dVector3 e0, dVector3 e1, const dVector4 plane)
{
    dReal d0 = dDot(plane, e0) + plane[3];
    dReal d1 = dDot(plane, e1) + plane[3];
    if (d0 < 0 && d1 < 0)
        return false;
    if (d0 > 0 && d1 > 0)
        return true;
    if ((d0 > 0 && d1 < 0) || (d0 < 0 && d1 > 0))
    {
        dReal x[3];
        for (int i = 0; i < 3; i++)
            x[i] = e0[i] - (e0[i] - e1[i]) * d0 / (d0 - d1);
        setPoint(d0 < 0 ? e0 : e1, x);
    }
    return true;
}

// Starts with the closing edge, from last corner to first, and keeps the winding. out must not
// overlap in, because corners are written before later ones are read. A count of 0 gives an empty
// result.
void dClipPolyToPlane(const dVector3 in[], int count, dVector3 out[], int& outCount,
                      const dVector4 plane)
{
    outCount = 0;
    for (int i0 = count - 1, i1 = 0; i1 < count; i0 = i1, i1++)
    {
        dReal d0 = dDot(plane, in[i0]) + plane[3];
        dReal d1 = dDot(plane, in[i1]) + plane[3];
        if (d0 >= 0)
        {
            setPoint(out[outCount], in[i0]);
            outCount++;
        }
        // The strict tests keep a corner lying on the plane from being emitted again as a
        // crossing.
        if ((d0 > 0 && d1 < 0) || (d0 < 0 && d1 > 0))
        {
            for (int i = 0; i < 3; i++)
                out[outCount][i] = in[i0][i] - (in[i0][i] - in[i1][i]) * d0 / (d0 - d1);
            outCount++;
        }
    }
}
