/*
 * Defines the basic collision shapes and the transform geom that wraps another geom, each with the
 * world box that the spaces use for pruning. The constructors set the type and dimensions;
 * computeAABB derives the box from pos and R, where R is stored in rows of four values. Setters
 * that change a dimension call dGeomMoved, because the stored box no longer fits. The transform
 * works by lending its combined placement to the wrapped geom for the length of a call and then
 * putting the geom's own back.
 */
#include "collision_std.h"

#include <cstring>

#include "odemath.h"

dxSphere::dxSphere(dSpaceID space, dReal r) : dxGeom(space, 1), radius(r)
{
    type = dSphereClass;
}

void dxSphere::computeAABB()
{
    for (int i = 0; i < 3; i++)
    {
        aabb[2 * i] = pos[i] - radius;
        aabb[2 * i + 1] = pos[i] + radius;
    }
}

dxBox::dxBox(dSpaceID space, dReal lx, dReal ly, dReal lz) : dxGeom(space, 1)
{
    type = dBoxClass;
    side[0] = lx;
    side[1] = ly;
    side[2] = lz;
    side[3] = 0;
}

void dxBox::computeAABB()
{
    for (int i = 0; i < 3; i++)
    {
        const dReal* row = R + 4 * i;
        // Half the box's reach along world axis i: each side contributes its projection, and
        // absolute values pick the farthest corner. Sides 2 by 2 turned 45 degrees about Z reach
        // 0.5 * (1.414 + 1.414) = 1.414 in X.
        dReal e =
            0.5f * (dFabs(row[0] * side[0]) + dFabs(row[1] * side[1]) + dFabs(row[2] * side[2]));
        aabb[2 * i] = pos[i] - e;
        aabb[2 * i + 1] = pos[i] + e;
    }
}

dxCCylinder::dxCCylinder(dSpaceID space, dReal r, dReal length)
    : dxGeom(space, 1), radius(r), lz(length)
{
    type = dCCylinderClass;
}

void dxCCylinder::computeAABB()
{
    for (int i = 0; i < 3; i++)
    {
        // Column 2 of R is the long axis, and lz leaves out the round caps. With radius 1 and lz 4
        // along world Z, the reach is 2 + 1 = 3 in Z and 1 in X and Y.
        dReal e = 0.5f * dFabs(R[4 * i + 2] * lz) + radius;
        aabb[2 * i] = pos[i] - e;
        aabb[2 * i + 1] = pos[i] + e;
    }
}

dxCylinder::dxCylinder(dSpaceID space, dReal r, dReal length)
    : dxGeom(space, 1), radius(r), lz(length)
{
    type = dCylinderClass;
}

void dxCylinder::computeAABB()
{
    for (int i = 0; i < 3; i++)
    {
        const dReal* row = R + 4 * i;
        // Bounds the box of sides 2r, 2r and lz around the cylinder, so the result can be loose: a
        // 45 degree turn about its own axis gives 1.414r sideways where r would do.
        dReal e = dFabs(row[0] * radius) + dFabs(row[1] * radius) + 0.5f * dFabs(row[2] * lz);
        aabb[2 * i] = pos[i] - e;
        aabb[2 * i + 1] = pos[i] + e;
    }
}

void makePlaneNormalUnitLength(dReal p[4])
{
    dReal l = p[0] * p[0] + p[1] * p[1] + p[2] * p[2];
    if (l > 0)
    {
        l = 1.0f / dSqrt(l);
        // The fourth value is scaled along with the normal, which keeps the plane where it was:
        // (0, 2, 0, 6) becomes (0, 1, 0, 3).
        for (int i = 0; i < 4; i++)
            p[i] *= l;
    }
    else
    {
        // A zero normal has no direction, so the plane X = 0 takes its place.
        p[0] = 1;
        p[1] = p[2] = p[3] = 0;
    }
}

dxPlane::dxPlane(dSpaceID space, dReal a, dReal b, dReal c, dReal d) : dxGeom(space, 0)
{
    type = dPlaneClass;
    p[0] = a;
    p[1] = b;
    p[2] = c;
    p[3] = d;
    makePlaneNormalUnitLength(p);
}

void dxPlane::computeAABB()
{
    // Unbounded on all axes unless the normal lies exactly along one of them.
    for (int i = 0; i < 6; i += 2)
    {
        aabb[i] = -dInfinity;
        aabb[i + 1] = dInfinity;
    }
    // An axis-aligned plane gets a slab 10 units thick on its axis.
    for (int axis = 0; axis < 3; axis++)
    {
        int o1 = (axis + 1) % 3;
        int o2 = (axis + 2) % 3;
        if (p[o1] != 0 || p[o2] != 0)
            continue;
        if (p[axis] == 1)
        {
            // For (0, 1, 0, 3) the slab runs from Y = -2 to 8.
            aabb[2 * axis] = p[3] - 5;
            aabb[2 * axis + 1] = p[3] + 5;
        }
        else if (p[axis] == -1)
        {
            // With the normal reversed the plane lies at -p[3]: (0, -1, 0, 3) sits at Y = -3, and
            // the slab runs from -8 to 2.
            aabb[2 * axis] = -p[3] - 5;
            aabb[2 * axis + 1] = 5 - p[3];
        }
    }
}

dxRay::dxRay(dSpaceID space, dReal l) : dxGeom(space, 1), length(l)
{
    type = dRayClass;
}

void dxRay::computeAABB()
{
    for (int i = 0; i < 3; i++)
    {
        // The ray runs along column 2 of R. The end may lie below the start, so the two are
        // ordered: start 5, direction -1 and length 3 give 2 to 5.
        dReal e = pos[i] + R[4 * i + 2] * length;
        aabb[2 * i] = pos[i] < e ? pos[i] : e;
        aabb[2 * i + 1] = pos[i] < e ? e : pos[i];
    }
}

dxGeomTransform::dxGeomTransform(dSpaceID space) : dxGeom(space, 1)
{
    type = dGeomTransformClass;
    dSetZero(final_pos, 4);
    dRSetIdentity(final_R);
}

dxGeomTransform::~dxGeomTransform()
{
    // The wrapped geom is destroyed here only while cleanup is set; otherwise it outlives the
    // transform.
    if (obj && cleanup)
        delete obj;
}

// Places the wrapped geom in the world: its offset is turned by R and moved by pos, and its
// rotation is applied before the transform's. obj must not be null; both callers check first.
void dxGeomTransform::computeFinalTx()
{
    dMultiply0_331(final_pos, R, obj->pos);
    for (int i = 0; i < 3; i++)
        final_pos[i] += pos[i];
    final_pos[3] = 0;
    dMultiply0_333(final_R, R, obj->R);
}

void dxGeomTransform::computeAABB()
{
    if (!obj)
    {
        for (int i = 0; i < 6; i++)
            aabb[i] = 0;
        return;
    }
    // pos and R are pointers, so pointing them at the combined placement makes obj compute its
    // world box without copying. They must be restored afterwards, since obj's own placement is
    // the offset that computeFinalTx reads. obj->aabb keeps the world box.
    dReal* posbak = obj->pos;
    dReal* Rbak = obj->R;
    computeFinalTx();
    obj->pos = final_pos;
    obj->R = final_R;
    obj->computeAABB();
    memcpy(aabb, obj->aabb, sizeof(aabb));
    obj->pos = posbak;
    obj->R = Rbak;
}

int dCollideTransform(dxGeom* o1, dxGeom* o2, int flags, dContactGeom* contact, int skip)
{
    dxGeomTransform* tr = static_cast<dxGeomTransform*>(o1);
    if (!tr->obj)
        return 0;
    dxGeom* obj = tr->obj;
    dReal* posbak = obj->pos;
    dReal* Rbak = obj->R;
    dxBody* bodybak = obj->body;
    // computeAABB fills final_pos and final_R as well, so they are computed again only while the
    // box is marked out of date.
    if (tr->gflags & GEOM_AABB_BAD)
        tr->computeFinalTx();
    obj->pos = tr->final_pos;
    obj->R = tr->final_R;
    // The transform's body, so that the same-body rule applies to the wrapped geom.
    obj->body = tr->body;

    int n = dCollide(obj, o2, flags, contact, skip);
    // With infomode set, contacts name the transform as g1 in place of the wrapped geom. Only the
    // n contacts found are touched.
    if (tr->infomode)
    {
        for (int i = 0; i < n; i++)
            CONTACT(contact, i, skip)->g1 = tr;
    }

    // Put back even when nothing was hit, or the next computeFinalTx would treat the world
    // placement as the offset.
    obj->pos = posbak;
    obj->R = Rbak;
    obj->body = bodybak;
    return n;
}

dGeomID dCreateSphere(dSpaceID space, dReal radius)
{
    return new dxSphere(space, radius);
}

dGeomID dCreateBox(dSpaceID space, dReal lx, dReal ly, dReal lz)
{
    return new dxBox(space, lx, ly, lz);
}

dGeomID dCreateCCylinder(dSpaceID space, dReal radius, dReal length)
{
    return new dxCCylinder(space, radius, length);
}

dGeomID dCreateCylinder(dSpaceID space, dReal radius, dReal length)
{
    return new dxCylinder(space, radius, length);
}

dGeomID dCreatePlane(dSpaceID space, dReal a, dReal b, dReal c, dReal d)
{
    return new dxPlane(space, a, b, c, d);
}

dGeomID dCreateRay(dSpaceID space, dReal length)
{
    return new dxRay(space, length);
}

dGeomID dCreateGeomTransform(dSpaceID space)
{
    return new dxGeomTransform(space);
}

void dGeomSphereSetRadius(dGeomID g, dReal radius)
{
    static_cast<dxSphere*>(g)->radius = radius;
    dGeomMoved(g);
}

void dGeomBoxSetLengths(dGeomID g, dReal lx, dReal ly, dReal lz)
{
    dxBox* b = static_cast<dxBox*>(g);
    b->side[0] = lx;
    b->side[1] = ly;
    b->side[2] = lz;
    dGeomMoved(g);
}

void dGeomCCylinderSetParams(dGeomID g, dReal radius, dReal length)
{
    dxCCylinder* c = static_cast<dxCCylinder*>(g);
    c->radius = radius;
    c->lz = length;
    dGeomMoved(g);
}

void dGeomCylinderSetParams(dGeomID g, dReal radius, dReal length)
{
    dxCylinder* c = static_cast<dxCylinder*>(g);
    c->radius = radius;
    c->lz = length;
    dGeomMoved(g);
}

void dGeomPlaneSetParams(dGeomID g, dReal a, dReal b, dReal c, dReal d)
{
    dxPlane* pl = static_cast<dxPlane*>(g);
    pl->p[0] = a;
    pl->p[1] = b;
    pl->p[2] = c;
    pl->p[3] = d;
    // computeAABB compares the normal's components with exactly 1 and -1, so new parameters are
    // brought to unit length as in the constructor.
    makePlaneNormalUnitLength(pl->p);
    dGeomMoved(g);
}

void dGeomRaySetLength(dGeomID g, dReal length)
{
    static_cast<dxRay*>(g)->length = length;
    dGeomMoved(g);
}

void dGeomRaySetParams(dGeomID g, int firstContact, int backfaceCull)
{
    // Each option sets or clears its own bit and leaves the other flags alone. The ray's box does
    // not depend on them, so dGeomMoved is not needed.
    g->gflags = firstContact ? (g->gflags | RAY_FIRSTCONTACT) : (g->gflags & ~RAY_FIRSTCONTACT);
    g->gflags = backfaceCull ? (g->gflags | RAY_BACKFACECULL) : (g->gflags & ~RAY_BACKFACECULL);
}

void dGeomRaySetClosestHit(dGeomID g, int closestHit)
{
    g->gflags = closestHit ? (g->gflags | RAY_CLOSEST_HIT) : (g->gflags & ~RAY_CLOSEST_HIT);
}

void dGeomTransformSetGeom(dGeomID g, dGeomID obj)
{
    dxGeomTransform* tr = static_cast<dxGeomTransform*>(g);
    if (tr->obj && tr->cleanup)
        delete tr->obj;
    tr->obj = obj;
}

void dGeomTransformSetCleanup(dGeomID g, int mode)
{
    // Read when the wrapped geom is replaced and when the transform is destroyed, so the mode in
    // force at that moment decides.
    static_cast<dxGeomTransform*>(g)->cleanup = mode;
}

void dGeomTransformSetInfo(dGeomID g, int mode)
{
    static_cast<dxGeomTransform*>(g)->infomode = mode;
}
