// Colliders between spheres, capsules, rays, planes and boxes (box-box lives in its own file).
#include "collision_std.h"
#include "collision_util.h"
#include "odemath.h"

namespace
{
// Fills the geom pair of a contact. The colliders call it before their hit tests, so g1 and g2 may
// be written even when 0 is returned; each further contact needs its own call.
void setContact(dContactGeom* c, dxGeom* o1, dxGeom* o2)
{
    c->g1 = o1;
    c->g2 = o2;
}

// Point of a capsule's axis: centre + t * axis.
void axisPoint(dReal* out, const dxGeom* g, dReal t)
{
    // Column 2 of R is the capsule's direction. R is stored in rows of four, so that column sits
    // at indices 2, 6 and 10.
    for (int i = 0; i < 3; i++)
        out[i] = g->pos[i] + t * g->R[4 * i + 2];
    out[3] = 0;
}
} // namespace

int dCollideSphereSphere(dxGeom* o1, dxGeom* o2, int, dContactGeom* contact, int)
{
    dxSphere* s1 = static_cast<dxSphere*>(o1);
    dxSphere* s2 = static_cast<dxSphere*>(o2);
    setContact(contact, o1, o2);
    return dCollideSpheres(o1->pos, s1->radius, o2->pos, s2->radius, contact);
}

int dCollideSpherePlane(dxGeom* o1, dxGeom* o2, int, dContactGeom* contact, int)
{
    dxSphere* sphere = static_cast<dxSphere*>(o1);
    dxPlane* plane = static_cast<dxPlane*>(o2);
    setContact(contact, o1, o2);
    dReal k = dDot(o1->pos, plane->p);
    // How far the sphere's lowest point lies below the plane. For the plane z = 0 and a sphere of
    // radius 1 at z = 0.75 it is 0 - 0.75 + 1 = 0.25. A depth of exactly 0 still gives a contact.
    dReal depth = plane->p[3] - k + sphere->radius;
    if (depth < 0)
        return 0;
    for (int i = 0; i < 3; i++)
    {
        contact->normal[i] = plane->p[i];
        contact->pos[i] = o1->pos[i] - plane->p[i] * sphere->radius;
    }
    contact->depth = depth;
    return 1;
}

// Clamps the sphere centre to the box in the box's own frame. If a coordinate had to be clamped,
// the centre is outside and the clamped point is the nearest box point; otherwise the nearest face
// decides.
int dCollideSphereBox(dxGeom* o1, dxGeom* o2, int, dContactGeom* contact, int)
{
    dxSphere* sphere = static_cast<dxSphere*>(o1);
    dxBox* box = static_cast<dxBox*>(o2);
    setContact(contact, o1, o2);
    const dReal* c = o1->pos;
    const dReal* bp = o2->pos;
    const dReal* R = o2->R;
    dReal p[3] = {c[0] - bp[0], c[1] - bp[1], c[2] - bp[2]};
    dReal v[3], h[3];
    bool onborder = false;
    for (int i = 0; i < 3; i++)
    {
        v[i] = dDotColumn(p, R, i);
        h[i] = 0.5f * box->side[i];
        if (v[i] < -h[i])
        {
            v[i] = -h[i];
            onborder = true;
        }
        else if (v[i] > h[i])
        {
            v[i] = h[i];
            onborder = true;
        }
    }

    if (!onborder)
    {
        // Centre inside: push out through the nearest face.
        int axis = 0;
        // With half sides (1, 2, 3) and v = (0.9, -0.5, 0) the distances to the faces are 0.1, 1.5
        // and 3, so axis 0 wins with mind = 0.1. On a tie the lower axis stays.
        dReal mind = h[0] - dFabs(v[0]);
        for (int i = 1; i < 3; i++)
        {
            dReal d = h[i] - dFabs(v[i]);
            if (d < mind)
            {
                mind = d;
                axis = i;
            }
        }
        dReal sign = v[axis] > 0 ? 1.0f : -1.0f;
        for (int i = 0; i < 3; i++)
        {
            contact->pos[i] = c[i];
            contact->normal[i] = R[4 * i + axis] * sign;
        }
        // The sphere is clear only once its centre has passed the face by a whole radius, hence
        // the sum.
        contact->depth = mind + sphere->radius;
        return 1;
    }

    dReal q[3];
    dMultiply0_331(q, R, v);
    dReal r[3];
    for (int i = 0; i < 3; i++)
    {
        q[i] += bp[i];
        r[i] = c[i] - q[i];
    }
    dReal depth = sphere->radius - dSqrt(dDot(r, r));
    if (depth < 0)
        return 0;
    for (int i = 0; i < 3; i++)
    {
        contact->pos[i] = q[i];
        contact->normal[i] = r[i];
    }
    dNormalise3(contact->normal);
    contact->depth = depth;
    return 1;
}

// Finds the corner furthest below the plane, then adds up to two neighbouring corners, each one
// box edge away, so at most three contacts come back.
int dCollideBoxPlane(dxGeom* o1, dxGeom* o2, int flags, dContactGeom* contact, int skip)
{
    dxBox* box = static_cast<dxBox*>(o1);
    dxPlane* plane = static_cast<dxPlane*>(o2);
    const dReal* n = plane->p;
    const dReal* R = o1->R;
    const dReal* side = box->side;
    setContact(contact, o1, o2);

    dReal A[3], B[3];
    for (int i = 0; i < 3; i++)
    {
        // A[i] is the signed rise along the normal over the full side i, and B[i] its size. Half
        // the sum of B is how far the box reaches from its centre along the normal.
        A[i] = side[i] * dDotColumn(n, R, i);
        B[i] = dFabs(A[i]);
    }
    // An upright box with sides of 2 at z = 0.5 over the plane z = 0 has B = (0, 0, 2), so depth =
    // 0 + 1 - 0.5 = 0.5.
    dReal depth = plane->p[3] + 0.5f * (B[0] + B[1] + B[2]) - dDot(n, o1->pos);
    if (depth < 0)
        return 0;

    int maxc = flags & static_cast<int>(NUMC_MASK);
    if (maxc < 1)
        maxc = 1;
    if (maxc > 3)
        maxc = 3;

    // The deepest corner.
    dReal P[3];
    for (int j = 0; j < 3; j++)
    {
        P[j] = o1->pos[j];
        // On each axis, step half a side against the normal. For the box above, A = (0, 0, 2)
        // gives the steps +, +, - and the corner (1, 1, -0.5).
        for (int i = 0; i < 3; i++)
            P[j] += (A[i] > 0 ? -0.5f : 0.5f) * side[i] * R[4 * j + i];
    }
    for (int i = 0; i < 3; i++)
    {
        contact->pos[i] = P[i];
        contact->normal[i] = n[i];
    }
    contact->depth = depth;
    if (maxc == 1)
        return 1;

    // Walk from the deepest corner along the edges with the smallest projections.
    int edge1;
    // edge1 is the axis with the smallest B and edge2 the next one: neighbours along these edges
    // rise least from the deepest corner.
    if (B[0] < B[1])
        edge1 = B[2] < B[0] ? 2 : 0;
    else
        edge1 = B[2] < B[1] ? 2 : 1;
    int edge2;
    if (edge1 == 0)
        edge2 = B[1] < B[2] ? 1 : 2;
    else if (edge1 == 2)
        edge2 = B[0] < B[1] ? 0 : 1;
    else
        edge2 = B[0] < B[2] ? 0 : 2;

    const int edges[2] = {edge1, edge2};
    int ret = 1;
    for (int e = 0; e < maxc - 1; e++)
    {
        int j = edges[e];
        depth -= B[j];
        if (depth < 0)
            break;
        dContactGeom* c = CONTACT(contact, ret, skip);
        // The sign undoes the step taken for P, so this crosses the whole side to the other end of
        // the edge. Both extra corners start from P, not from each other.
        dReal s = A[j] > 0 ? side[j] : -side[j];
        for (int i = 0; i < 3; i++)
        {
            c->pos[i] = P[i] + s * R[4 * i + j];
            c->normal[i] = n[i];
        }
        c->depth = depth;
        setContact(c, o1, o2);
        ret++;
    }
    return ret;
}

int dCollideCCylinderSphere(dxGeom* o1, dxGeom* o2, int, dContactGeom* contact, int)
{
    dxCCylinder* cc = static_cast<dxCCylinder*>(o1);
    dxSphere* sphere = static_cast<dxSphere*>(o2);
    setContact(contact, o1, o2);
    dReal lz2 = cc->lz * 0.5f;
    dReal d[3] = {o2->pos[0] - o1->pos[0], o2->pos[1] - o1->pos[1], o2->pos[2] - o1->pos[2]};
    dReal alpha = dDotColumn(d, o1->R, 2);
    // Past an end of the segment, the end itself is nearest: with lz = 4 a projection of 3 is cut
    // back to 2, the centre of the cap.
    if (alpha > lz2)
        alpha = lz2;
    if (alpha < -lz2)
        alpha = -lz2;
    dVector3 a;
    axisPoint(a, o1, alpha);
    return dCollideSpheres(a, cc->radius, o2->pos, sphere->radius, contact);
}

int dCollideCCylinderBox(dxGeom* o1, dxGeom* o2, int, dContactGeom* contact, int)
{
    dxCCylinder* cc = static_cast<dxCCylinder*>(o1);
    dxBox* box = static_cast<dxBox*>(o2);
    setContact(contact, o1, o2);
    dReal lz2 = cc->lz * 0.5f;
    dVector3 p1, p2, pl, pb;
    axisPoint(p1, o1, lz2);
    axisPoint(p2, o1, -lz2);
    dClosestLineBoxPoints(p1, p2, o2->pos, o2->R, box->side, pl, pb);
    // The nearest box point enters as a sphere of radius 0, so only the capsule's radius adds to
    // the depth.
    return dCollideSpheres(pl, cc->radius, pb, 0, contact);
}

int dCollideCCylinderPlane(dxGeom* o1, dxGeom* o2, int flags, dContactGeom* contact, int skip)
{
    dxCCylinder* cc = static_cast<dxCCylinder*>(o1);
    dxPlane* plane = static_cast<dxPlane*>(o2);
    setContact(contact, o1, o2);
    const dReal* n = plane->p;
    // Picks the end that lies lower along the normal; the other end cannot be deeper, so a miss
    // here settles the pair. An upright capsule with lz = 2 and radius 0.5 at z = 1.25 over z = 0
    // has its lower end at z = 0.25 and depth 0 - 0.25 + 0.5 = 0.25.
    dReal sign = dDotColumn(n, o1->R, 2) > 0 ? -1.0f : 1.0f;
    dReal lz2 = cc->lz * 0.5f;

    dVector3 p;
    axisPoint(p, o1, sign * lz2);
    dReal depth = plane->p[3] - dDot(p, n) + cc->radius;
    if (depth < 0)
        return 0;
    for (int i = 0; i < 3; i++)
    {
        contact->normal[i] = n[i];
        contact->pos[i] = p[i] - cc->radius * n[i];
    }
    contact->depth = depth;

    int ncontacts = 1;
    if ((flags & static_cast<int>(NUMC_MASK)) >= 2)
    {
        axisPoint(p, o1, -sign * lz2);
        depth = plane->p[3] - dDot(p, n) + cc->radius;
        if (depth >= 0)
        {
            dContactGeom* c2 = CONTACT(contact, 1, skip);
            for (int i = 0; i < 3; i++)
            {
                c2->normal[i] = n[i];
                c2->pos[i] = p[i] - cc->radius * n[i];
            }
            c2->depth = depth;
            setContact(c2, o1, o2);
            ncontacts = 2;
        }
    }
    return ncontacts;
}

int dCollideCCylinderCCylinder(dxGeom* o1, dxGeom* o2, int flags, dContactGeom* contact, int skip)
{
    dxCCylinder* c1 = static_cast<dxCCylinder*>(o1);
    dxCCylinder* c2 = static_cast<dxCCylinder*>(o2);
    setContact(contact, o1, o2);
    const dReal* pos1 = o1->pos;
    const dReal* pos2 = o2->pos;
    dReal lz1 = c1->lz * 0.5f;
    dReal lz2 = c2->lz * 0.5f;
    dReal axis1[3], axis2[3];
    dGetColumn(axis1, o1->R, 2);
    dGetColumn(axis2, o2->R, 2);

    dReal a1a2 = dDot(axis1, axis2);
    // For unit axes this is the squared sine of the angle between them, so the parallel branch
    // covers angles up to about 0.18 degrees.
    dReal det = 1.0f - a1a2 * a1a2;
    if (det < 1e-5f)
    {
        // Nearly parallel: contacts at the ends of the overlap of the two segments.
        if (a1a2 < 0)
        {
            // Offsets along axis1 are reused, shifted by k, along axis2. Without the flip, opposed
            // axes would put capsule 2's points on the wrong side of its centre.
            a1a2 = -a1a2;
            for (int i = 0; i < 3; i++)
                axis2[i] = -axis2[i];
        }
        dReal q[3] = {pos1[0] - pos2[0], pos1[1] - pos2[1], pos1[2] - pos2[2]};
        dReal k = dDot(axis1, q);
        dReal a1lo = -lz1;
        dReal a1hi = lz1;
        // Capsule 2's extent, measured along axis1 from pos1. With half lengths of 1 and pos2
        // lying 0.5 ahead, k = -0.5 and the extent is -0.5 to 1.5; its overlap with -1 to 1 is
        // -0.5 to 1.
        dReal a2lo = -lz2 - k;
        dReal a2hi = lz2 - k;
        dReal lo = a1lo > a2lo ? a1lo : a2lo;
        dReal hi = a1hi < a2hi ? a1hi : a2hi;
        if (lo <= hi)
        {
            dVector3 sphere1, sphere2;
            int num_contacts = flags & static_cast<int>(NUMC_MASK);
            if (num_contacts >= 2 && lo < hi)
            {
                for (int i = 0; i < 3; i++)
                {
                    sphere1[i] = pos1[i] + lo * axis1[i];
                    sphere2[i] = pos2[i] + (lo + k) * axis2[i];
                }
                int n1 = dCollideSpheres(sphere1, c1->radius, sphere2, c2->radius, contact);
                // Two contacts are reported only if both ends of the overlap hit. Otherwise
                // control falls to the midpoint test below, which reuses the first contact.
                if (n1)
                {
                    for (int i = 0; i < 3; i++)
                    {
                        sphere1[i] = pos1[i] + hi * axis1[i];
                        sphere2[i] = pos2[i] + (hi + k) * axis2[i];
                    }
                    dContactGeom* c2nd = CONTACT(contact, 1, skip);
                    int n2 = dCollideSpheres(sphere1, c1->radius, sphere2, c2->radius, c2nd);
                    if (n2)
                    {
                        setContact(c2nd, o1, o2);
                        return 2;
                    }
                }
            }
            dReal alpha1 = (lo + hi) * 0.5f;
            dReal alpha2 = alpha1 + k;
            for (int i = 0; i < 3; i++)
            {
                sphere1[i] = pos1[i] + alpha1 * axis1[i];
                sphere2[i] = pos2[i] + alpha2 * axis2[i];
            }
            return dCollideSpheres(sphere1, c1->radius, sphere2, c2->radius, contact);
        }
    }

    // Reached by axes at an angle, and by parallel segments that do not overlap along their
    // direction.
    dVector3 a1, a2, b1, b2, sphere1, sphere2;
    axisPoint(a1, o1, lz1);
    axisPoint(a2, o1, -lz1);
    axisPoint(b1, o2, lz2);
    axisPoint(b2, o2, -lz2);
    dClosestLineSegmentPoints(a1, a2, b1, b2, sphere1, sphere2);
    return dCollideSpheres(sphere1, c1->radius, sphere2, c2->radius, contact);
}

namespace
{
// Ray against a sphere; mode set: the ray starts inside and looks for the exit only.
int raySphereHelper(dxRay* ray, const dReal* centre, dReal radius, int mode, dContactGeom* contact)
{
    const dReal* o = ray->pos;
    dReal w[3];
    dGetColumn(w, ray->R, 2);
    dReal q[3] = {o[0] - centre[0], o[1] - centre[1], o[2] - centre[2]};
    // Solves alpha * alpha + 2 * B * alpha + C = 0 for the distance along the ray; C is negative
    // for a start inside the sphere. From 3 away, aimed at the centre of a unit sphere, B = -3, C
    // = 8 and k = 1, so the near hit is at 3 - 1 = 2.
    dReal B = dDot(q, w);
    dReal C = dDot(q, q) - radius * radius;
    dReal k = B * B - C;
    if (k < 0)
        return 0;
    k = dSqrt(k);
    dReal alpha;
    // A ray that starts inside a capsule may start outside this cap's sphere. The near root then
    // lies within the capsule and is passed over for the far one.
    if (mode && C >= 0)
    {
        alpha = -B + k;
        if (alpha < 0)
            return 0;
    }
    else
    {
        alpha = -B - k;
        if (alpha < 0)
        {
            alpha = -B + k;
            if (alpha < 0)
                return 0;
        }
    }
    if (alpha > ray->length)
        return 0;
    for (int i = 0; i < 3; i++)
        contact->pos[i] = o[i] + alpha * w[i];
    // For a start inside, the normal is turned inward so that it faces back against the ray.
    dReal nsign = (C < 0 || mode) ? -1.0f : 1.0f;
    for (int i = 0; i < 3; i++)
        contact->normal[i] = nsign * (contact->pos[i] - centre[i]);
    dNormalise3(contact->normal);
    contact->depth = alpha;
    return 1;
}
} // namespace

int dCollideRaySphere(dxGeom* o1, dxGeom* o2, int, dContactGeom* contact, int)
{
    dxRay* ray = static_cast<dxRay*>(o1);
    dxSphere* sphere = static_cast<dxSphere*>(o2);
    setContact(contact, o1, o2);
    return raySphereHelper(ray, o2->pos, sphere->radius, 0, contact);
}

// Slab test in the box's frame: the ray enters at the largest near-face distance, leaves at the
// smallest far-face distance, and misses when entry comes after exit.
int dCollideRayBox(dxGeom* o1, dxGeom* o2, int, dContactGeom* contact, int)
{
    dxRay* ray = static_cast<dxRay*>(o1);
    dxBox* box = static_cast<dxBox*>(o2);
    setContact(contact, o1, o2);

    dReal tmp[3], w[3], s[3], v[3], sign[3], h[3];
    for (int i = 0; i < 3; i++)
        tmp[i] = o1->pos[i] - o2->pos[i];
    dMultiply1_331(s, o2->R, tmp);
    dGetColumn(w, o1->R, 2);
    dMultiply1_331(v, o2->R, w);
    for (int i = 0; i < 3; i++)
    {
        if (v[i] < 0)
        {
            // Mirroring the axis leaves v non-negative, so the near face is at -h and the far one
            // at h. sign keeps the original direction, so that the normal points against the ray.
            s[i] = -s[i];
            v[i] = -v[i];
            sign[i] = 1;
        }
        else
        {
            sign[i] = -1;
        }
        h[i] = 0.5f * box->side[i];
    }
    // The ray starts outside a slab and runs away from it, or has no direction.
    if ((s[0] < -h[0] && v[0] <= 0) || s[0] > h[0] || (s[1] < -h[1] && v[1] <= 0) || s[1] > h[1] ||
        (s[2] < -h[2] && v[2] <= 0) || s[2] > h[2] || (v[0] == 0 && v[1] == 0 && v[2] == 0))
        return 0;

    dReal lo = -dInfinity;
    dReal hi = dInfinity;
    int nlo = 0;
    int nhi = 0;
    for (int i = 0; i < 3; i++)
    {
        // A ray parallel to this slab sets no bound; the rejection above has already ensured that
        // it starts between the two faces.
        if (v[i] != 0)
        {
            dReal k = (-h[i] - s[i]) / v[i];
            if (k > lo)
            {
                lo = k;
                nlo = i;
            }
            k = (h[i] - s[i]) / v[i];
            if (k < hi)
            {
                hi = k;
                nhi = i;
            }
        }
    }
    if (lo > hi)
        return 0;
    dReal alpha;
    int n;
    // With half sides of 1, s = (-3, 0, 0) and v = (1, 0, 0) give lo = 2 and hi = 4, so the hit is
    // at 2. A negative lo means a start inside, and the exit face is taken.
    if (lo >= 0)
    {
        alpha = lo;
        n = nlo;
    }
    else
    {
        alpha = hi;
        n = nhi;
    }
    if (alpha < 0 || alpha > ray->length)
        return 0;
    for (int i = 0; i < 3; i++)
    {
        contact->pos[i] = o1->pos[i] + alpha * w[i];
        contact->normal[i] = o2->R[4 * i + n] * sign[n];
    }
    contact->depth = alpha;
    return 1;
}

namespace
{
// Ray against the capsule's infinite cylinder. Returns 1 with the contact written, 0 for no
// hit, or -1 when a cap must be tested (cap set to its offset along the axis).
int rayCapsuleSide(dxRay* ray, dxCCylinder* cc, const dReal* q, dReal C, int inside,
                   dContactGeom* contact, dReal& cap)
{
    const dReal* o = ray->pos;
    const dReal* a = cc->pos;
    dReal lz2 = cc->lz * 0.5f;
    dReal wc[3], w[3];
    dGetColumn(wc, cc->R, 2);
    dGetColumn(w, ray->R, 2);
    dReal uv = dDot(wc, w);
    dReal rv[3];
    // rv and q are the ray's direction and start offset with the part along the axis removed, both
    // negated. Setting their distance from the axis equal to the radius gives the quadratic in A,
    // B and C.
    for (int i = 0; i < 3; i++)
        rv[i] = uv * wc[i] - w[i];
    dReal A = dDot(rv, rv);
    dReal B = 2 * dDot(q, rv);
    dReal disc = B * B - 4 * A * C;
    if (disc < 0)
    {
        // From outside, missing the infinite cylinder means missing the caps too, because they lie
        // within it.
        if (!inside)
            return 0;
        cap = uv < 0 ? -lz2 : lz2;
        return -1;
    }
    disc = dSqrt(disc);
    dReal alpha = (-B - disc) / (2 * A);
    if (alpha < 0)
    {
        alpha = (-B + disc) / (2 * A);
        if (alpha < 0)
            return 0;
    }
    if (alpha > ray->length)
        return 0;
    for (int i = 0; i < 3; i++)
        contact->pos[i] = o[i] + alpha * w[i];
    dReal pa[3] = {contact->pos[0] - a[0], contact->pos[1] - a[1], contact->pos[2] - a[2]};
    dReal kk = dDot(wc, pa);
    if (kk < -lz2 || kk > lz2)
    {
        // The crossing is past an end of the capsule, which leaves the cap there: with lz2 = 2 and
        // kk = 3, cap becomes 2.
        cap = kk < 0 ? -lz2 : lz2;
        return -1;
    }
    dReal nsign = inside ? -1.0f : 1.0f;
    for (int i = 0; i < 3; i++)
        contact->normal[i] = nsign * (contact->pos[i] - (a[i] + kk * wc[i]));
    dNormalise3(contact->normal);
    contact->depth = alpha;
    return 1;
}
} // namespace

int dCollideRayCCylinder(dxGeom* o1, dxGeom* o2, int, dContactGeom* contact, int)
{
    dxRay* ray = static_cast<dxRay*>(o1);
    dxCCylinder* cc = static_cast<dxCCylinder*>(o2);
    setContact(contact, o1, o2);
    const dReal* o = o1->pos;
    const dReal* a = o2->pos;
    dReal lz2 = cc->lz * 0.5f;
    dReal r = cc->radius;
    dReal wc[3];
    dGetColumn(wc, o2->R, 2);

    dReal cs[3] = {o[0] - a[0], o[1] - a[1], o[2] - a[2]};
    dReal k = dDot(cs, wc);
    dReal q[3];
    for (int i = 0; i < 3; i++)
        q[i] = k * wc[i] - cs[i];
    dReal C = dDot(q, q) - r * r;

    int inside = 0;
    if (C < 0)
    {
        // The nearest axis point tells whether the start is in the capsule. With r = 1 and lz2 =
        // 2, a start on the axis at k = 2.5 is 0.5 from the end and inside; at k = 3.5 it is 1.5
        // away and outside.
        dReal kc = k < -lz2 ? -lz2 : (k > lz2 ? lz2 : k);
        dReal r2[3];
        for (int i = 0; i < 3; i++)
            r2[i] = a[i] + kc * wc[i] - o[i];
        inside = dDot(r2, r2) < r * r ? 1 : 0;
    }

    dReal cap;
    if (!inside && C < 0)
    {
        // Beside the capsule within its infinite cylinder: only a cap can be hit.
        cap = k < 0 ? -lz2 : lz2;
    }
    else
    {
        int side = rayCapsuleSide(ray, cc, q, C, inside, contact, cap);
        if (side >= 0)
            return side;
    }
    dVector3 capCentre;
    axisPoint(capCentre, o2, cap);
    return raySphereHelper(ray, capCentre, r, inside, contact);
}

int dCollideRayPlane(dxGeom* o1, dxGeom* o2, int, dContactGeom* contact, int)
{
    dxRay* ray = static_cast<dxRay*>(o1);
    dxPlane* plane = static_cast<dxPlane*>(o2);
    setContact(contact, o1, o2);
    const dReal* n = plane->p;
    dReal w[3];
    dGetColumn(w, o1->R, 2);
    dReal alpha = plane->p[3] - dDot(n, o1->pos);
    // Must be read before the division below can change alpha's sign. A positive alpha means a
    // start under the plane, and the normal is flipped to face it.
    dReal nsign = alpha > 0 ? -1.0f : 1.0f;
    dReal k = dDot(n, w);
    if (k == 0)
        return 0;
    // Straight down from z = 2 onto z = 0, alpha = -2 and k = -1, so the hit is 2 along the ray.
    alpha /= k;
    if (alpha < 0 || alpha > ray->length)
        return 0;
    for (int i = 0; i < 3; i++)
    {
        contact->pos[i] = o1->pos[i] + alpha * w[i];
        contact->normal[i] = nsign * n[i];
    }
    contact->depth = alpha;
    return 1;
}
