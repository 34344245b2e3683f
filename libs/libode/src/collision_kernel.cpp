/*
 * Finds the collider for a pair of geoms by their class numbers and keeps the state geoms share:
 * pose, body link, enabled flag and stale box. Constructing a geom fills the collider table if it
 * is empty, so dCollide can rely on it afterwards. A pair involving a space goes through
 * dSpaceCollide2, whose callback re-enters dCollide for the pairs found and packs their contacts
 * into one array. A pose is either the geom's own allocation or borrowed from its body, and
 * attaching or detaching switches between the two.
 */
#include "collision_kernel.h"

#include <cstring>

#include "collision_space.h"
#include "collision_std.h"
#include "collision_util.h"
#include "memory.h"
#include "objects.h"
#include "odemath.h"
#include "world.h"

namespace
{
struct dColliderEntry
{
    dColliderFn* fn;
    int reverse;
};

// Process-wide, as the library's close step must find it: one entry per ordered class pair.
dColliderEntry colliders[dGeomNumClasses][dGeomNumClasses];
bool colliders_initialized = false;

void setAllColliders(int i, dColliderFn* fn)
{
    for (int j = 0; j < dGeomNumClasses; j++)
        setCollider(i, j, fn);
}

// The working record of one space-against-geom collider call.
struct SpaceGeomColliderData
{
    int flags;
    dContactGeom* contact;
    int skip;
};

// Spends a shared contact budget. With room for 8 and a pair yielding 3, contact advances by 3
// records of skip bytes and 5 remain; once the count bits reach zero, later pairs are not tested.
void spaceGeomCollider(void* data, dxGeom* o1, dxGeom* o2)
{
    SpaceGeomColliderData* d = static_cast<SpaceGeomColliderData*>(data);
    if (d->flags & NUMC_MASK)
    {
        int n = dCollide(o1, o2, d->flags, d->contact, d->skip);
        d->contact = CONTACT(d->contact, n, d->skip);
        d->flags -= n;
    }
}
} // namespace

// Being noexcept, a null result makes the new expression yield null without running the
// constructor.
void* dBase::operator new(size_t size) noexcept
{
    return dAlloc(size);
}

void dBase::operator delete(void* p, size_t size)
{
    dFree(p, size);
}

// The first registration wins, so the order of calls decides which collider a pair gets. For i ==
// j the first branch fills the entry, the second finds it taken, and reverse stays 0.
void setCollider(int i, int j, dColliderFn* fn)
{
    if (colliders[i][j].fn == nullptr)
    {
        colliders[i][j].fn = fn;
        colliders[i][j].reverse = 0;
    }
    if (colliders[j][i].fn == nullptr)
    {
        colliders[j][i].fn = fn;
        colliders[j][i].reverse = 1;
    }
}

bool dCollidersFilled()
{
    return colliders_initialized;
}

void initColliders()
{
    if (colliders_initialized)
        return;
    colliders_initialized = true;
    memset(colliders, 0, sizeof(colliders));

    // Spaces come first so that no later registration can claim a pair that includes a space.
    for (int i = dFirstSpaceClass; i <= dLastSpaceClass; i++)
        setAllColliders(i, &dCollideSpaceGeom);

    setCollider(dSphereClass, dSphereClass, &dCollideSphereSphere);
    setCollider(dSphereClass, dBoxClass, &dCollideSphereBox);
    setCollider(dSphereClass, dPlaneClass, &dCollideSpherePlane);
    setCollider(dBoxClass, dBoxClass, &dCollideBoxBox);
    setCollider(dBoxClass, dPlaneClass, &dCollideBoxPlane);
    setCollider(dCCylinderClass, dSphereClass, &dCollideCCylinderSphere);
    setCollider(dCCylinderClass, dBoxClass, &dCollideCCylinderBox);
    setCollider(dCCylinderClass, dCCylinderClass, &dCollideCCylinderCCylinder);
    setCollider(dCCylinderClass, dPlaneClass, &dCollideCCylinderPlane);
    setCollider(dRayClass, dSphereClass, &dCollideRaySphere);
    setCollider(dRayClass, dBoxClass, &dCollideRayBox);
    setCollider(dRayClass, dCCylinderClass, &dCollideRayCCylinder);
    setCollider(dRayClass, dPlaneClass, &dCollideRayPlane);
    setCollider(dCylinderClass, dBoxClass, &dCollideCylinderBox);
    setCollider(dCylinderClass, dSphereClass, &dCollideCylinderSphere);
    // The triangle-mesh rows are entered by the mesh geom's own colliders.

    setAllColliders(dGeomTransformClass, &dCollideTransform);
}

void dCloseCollisionKernel()
{
    // The next geom constructed wipes and refills the table, which also drops entries added from
    // outside initColliders.
    colliders_initialized = false;
}

dxGeom::dxGeom(dSpaceID space, int is_placeable)
{
    initColliders();
    type = -1;
    gflags = GEOM_DIRTY | GEOM_AABB_BAD | GEOM_ENABLED;
    if (is_placeable)
    {
        gflags |= GEOM_PLACEABLE;
        dxPosR* posr = static_cast<dxPosR*>(dAlloc(sizeof(dxPosR)));
        pos = posr->pos;
        R = posr->R;
        pos[0] = pos[1] = pos[2] = pos[3] = 0;
        dRSetIdentity(R);
    }
    // add runs before the derived constructor, while type is still -1 and computeAABB is not yet
    // callable.
    if (space)
        space->add(this);
}

dxGeom::~dxGeom()
{
    if (parent_space)
        parent_space->remove(this);
    // Must precede bodyRemove, which clears body: a borrowed pose would then look owned and be
    // freed here.
    if ((gflags & GEOM_PLACEABLE) && !body && pos)
        dFree(pos, sizeof(dxPosR));
    bodyRemove();
}

int dxGeom::AABBTest(dxGeom*, dReal[6])
{
    return 1;
}

// Unlinks the geom from its body's chain but leaves pos and R pointing at the body's pose; the
// caller must replace them if the geom lives on.
void dxGeom::bodyRemove()
{
    if (body)
    {
        dxGeom** last = &body->geom;
        for (dxGeom* g = body->geom; g; g = g->body_next)
        {
            if (g == this)
            {
                *last = g->body_next;
                break;
            }
            last = &g->body_next;
        }
        body = nullptr;
        body_next = nullptr;
    }
}

void dGeomDestroy(dxGeom* g)
{
    delete g;
}

void dGeomSetBody(dxGeom* g, dxBody* b)
{
    if (b)
    {
        // Only a geom without a body owns its pose; pos is the first member of dxPosR, so it is
        // also the address to free.
        if (!g->body && g->pos)
            dFree(g->pos, sizeof(dxPosR));
        g->pos = b->pos;
        g->R = b->R;
        dGeomMoved(g);
        if (g->body != b)
        {
            g->bodyRemove();
            g->body = b;
            g->body_next = b->geom;
            b->geom = g;
        }
    }
    else if (g->body)
    {
        // The pose is copied out before bodyRemove clears body, so the geom stays where the body
        // left it.
        dxPosR* posr = static_cast<dxPosR*>(dAlloc(sizeof(dxPosR)));
        memcpy(posr->pos, g->body->pos, sizeof(dVector3));
        memcpy(posr->R, g->body->R, sizeof(dMatrix3));
        g->pos = posr->pos;
        g->R = posr->R;
        g->bodyRemove();
    }
}

dxBody* dGeomGetBody(dxGeom* g)
{
    return g->body;
}

dxGeom* dGeomGetBodyNext(dxGeom* g)
{
    return g->body_next;
}

void dGeomSetPosition(dxGeom* g, dReal x, dReal y, dReal z)
{
    if (g->body)
    {
        dBodySetPosition(g->body, x, y, z);
    }
    else
    {
        g->pos[0] = x;
        g->pos[1] = y;
        g->pos[2] = z;
        dGeomMoved(g);
    }
}

void dGeomSetRotation(dxGeom* g, const dMatrix3 R)
{
    if (g->body)
    {
        dBodySetRotation(g->body, R);
    }
    else
    {
        memcpy(g->R, R, sizeof(dMatrix3));
        dGeomMoved(g);
    }
}

const dReal* dGeomGetPosition(dxGeom* g)
{
    return g->pos;
}

const dReal* dGeomGetRotation(dxGeom* g)
{
    return g->R;
}

void dGeomGetAABB(dxGeom* g, dReal aabb[6])
{
    g->recomputeAABB();
    memcpy(aabb, g->aabb, 6 * sizeof(dReal));
}

int dGeomGetClass(dxGeom* g)
{
    return g->type;
}

dxSpace* dGeomGetSpace(dxGeom* g)
{
    return g->parent_space;
}

void dGeomMoved(dxGeom* g)
{
    // Report upwards until a geom that its space already knows to be dirty.
    while (g && g->parent_space && !(g->gflags & GEOM_DIRTY))
    {
        g->gflags |= GEOM_DIRTY | GEOM_AABB_BAD;
        g->parent_space->dirty(g);
        g = g->parent_space;
    }
    // The spaces above still need their own boxes refreshed.
    while (g)
    {
        // A geom can be dirty yet have a fresh box, since recomputeAABB clears only GEOM_AABB_BAD,
        // so the flag is set again up to the root.
        g->gflags |= GEOM_DIRTY | GEOM_AABB_BAD;
        g = g->parent_space;
    }
}

void dGeomEnable(dxGeom* g)
{
    if (g->gflags & GEOM_ENABLED)
        return;
    g->gflags |= GEOM_ENABLED;
    if (g->parent_space)
        g->parent_space->enabledChanged();
}

void dGeomDisable(dxGeom* g)
{
    if (!(g->gflags & GEOM_ENABLED))
        return;
    g->gflags &= ~GEOM_ENABLED;
    if (g->parent_space)
        g->parent_space->enabledChanged();
}

int dCollide(dxGeom* o1, dxGeom* o2, int flags, dContactGeom* contact, int skip)
{
    if (o1 == o2)
        return 0;
    // Two geoms without a body both hold null here and are still tested.
    if (o1->body == o2->body && o1->body)
        return 0;

    const dColliderEntry& ce = colliders[o1->type][o2->type];
    if (!ce.fn)
        return 0;
    if (!ce.reverse)
        return ce.fn(o1, o2, flags, contact, skip);

    // The collider expects the opposite class order. For a box against a sphere it runs as sphere
    // against box, then normals are negated and g1 and g2 swapped to match the caller's order.
    int count = ce.fn(o2, o1, flags, contact, skip);
    for (int i = 0; i < count; i++)
    {
        dContactGeom* c = CONTACT(contact, i, skip);
        c->normal[0] = -c->normal[0];
        c->normal[1] = -c->normal[1];
        c->normal[2] = -c->normal[2];
        dxGeom* tmp = c->g1;
        c->g1 = c->g2;
        c->g2 = tmp;
    }
    return count;
}

int dCollideSpaceGeom(dxGeom* o1, dxGeom* o2, int flags, dContactGeom* contact, int skip)
{
    SpaceGeomColliderData data = {flags, contact, skip};
    dSpaceCollide2(o1, o2, &data, &spaceGeomCollider);
    // The callback lowers only the copy in data, so the difference is the number of contacts
    // written: 8 allowed and 5 left gives 3.
    return (flags & NUMC_MASK) - (data.flags & NUMC_MASK);
}
