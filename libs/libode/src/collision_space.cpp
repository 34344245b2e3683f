/*
 * Keeps geoms in a space's linked list, brings their boxes up to date and reports candidate pairs
 * to a callback. The base space owns the list, its count and the getGeom cache; the simple space
 * adds a list of dirty geoms and a cached array of enabled ones. A geom enters through add, is
 * cleaned by cleanGeoms, and is then paired by collide within one space or by dSpaceCollide2
 * across two objects. The passes here send each pair through collideAABBs, which applies the cheap
 * rejections before the callback. The plain functions at the end forward to the space's methods.
 */
#include "collision_space.h"

#include "memory.h"
#include "objects.h"

void collideAABBs(dxGeom* g1, dxGeom* g2, void* data, dNearCallback* callback)
{
    dxBody* b1 = g1->body;
    dxBody* b2 = g2->body;
    // Two geoms without a body both hold null, which is not a shared body, so the second test lets
    // such a pair go on.
    if (b1 == b2 && b1)
        return;
    // Both bodies must exist and be disabled; a disabled body against a geom without one still
    // passes.
    if (b1 && b2 && (b1->flags & dxBodyDisabled) && (b2->flags & dxBodyDisabled))
        return;
    // One direction is enough: either geom's category matching the other's collide bits keeps the
    // pair.
    if (!((g1->category_bits & g2->collide_bits) || (g1->collide_bits & g2->category_bits)))
        return;
    if (dAABBsApart(g1->aabb, g2->aabb))
        return;
    // Each geom gets the other's box and may refuse the pair.
    if (!g1->AABBTest(g2, g2->aabb) || !g2->AABBTest(g1, g1->aabb))
        return;
    callback(data, g1, g2);
}

dxSpace::dxSpace(dSpaceID space) : dxGeom(space, 0) {}

dxSpace::~dxSpace()
{
    // The derived part is already gone here, so virtual calls reach dxSpace::remove. A space with
    // its own filing must release its geoms in its own destructor.
    releaseGeoms();
}

void dxSpace::releaseGeoms()
{
    if (cleanup)
    {
        // Each destructor takes its geom out of this space through remove.
        while (first)
            delete first;
    }
    else
    {
        // Removing the head moves first on to the next geom, which ends the loop.
        while (first)
            remove(first);
    }
}

void dxSpace::computeAABB()
{
    if (!first)
    {
        for (int i = 0; i < 6; i++)
            aabb[i] = 0;
        return;
    }
    // Starts inside out, so the first geom's bounds replace these.
    dReal box[6] = {dInfinity, -dInfinity, dInfinity, -dInfinity, dInfinity, -dInfinity};
    for (dxGeom* g = first; g; g = g->next)
    {
        g->recomputeAABB();
        for (int j = 0; j < 6; j += 2)
        {
            if (g->aabb[j] < box[j])
                box[j] = g->aabb[j];
            if (g->aabb[j + 1] > box[j + 1])
                box[j + 1] = g->aabb[j + 1];
        }
    }
    for (int i = 0; i < 6; i++)
        aabb[i] = box[i];
}

dxGeom* dxSpace::getGeom(int i)
{
    // Makes a walk over i = 0, 1, 2... cost one step per call. Reaching the end leaves
    // current_geom null, which turns the cache off and sends the next call back to the head.
    if (current_geom && current_index == i - 1)
    {
        current_geom = current_geom->next;
        current_index = i;
        return current_geom;
    }
    dxGeom* g = first;
    for (int j = 0; j < i; j++)
    {
        if (!g)
            return nullptr;
        g = g->next;
    }
    current_geom = g;
    current_index = i;
    return g;
}

void dxSpace::buildStableGroups()
{
    dDebug(0, "buildStableGroups not yet implemented on this space");
}

void dxSpace::add(dxGeom* g)
{
    g->parent_space = this;
    g->next = first;
    // tome holds the address of the pointer that leads to this geom, either first or the previous
    // geom's next, so detaching needs no search.
    g->tome = &first;
    if (first)
        first->tome = &g->next;
    first = g;
    count++;
    // A new head shifts every index by one, so the cached position no longer holds.
    current_geom = nullptr;
    g->gflags |= GEOM_DIRTY | GEOM_AABB_BAD;
    dGeomMoved(this);
}

void dxSpace::detachFromList(dxGeom* g)
{
    dxGeom** link = static_cast<dxGeom**>(g->tome);
    // The following geom inherits the link that led to g, which keeps its tome valid once g is
    // gone.
    if (g->next)
        g->next->tome = g->tome;
    *link = g->next;
    count--;
    g->next = nullptr;
    g->tome = nullptr;
    g->parent_space = nullptr;
    current_geom = nullptr;
}

void dxSpace::remove(dxGeom* g)
{
    detachFromList(g);
    dGeomMoved(this);
}

void dxSpace::dirty(dxGeom*) {}

dxSimpleSpace::dxSimpleSpace(dSpaceID space) : dxSpace(space)
{
    type = dSimpleSpaceClass;
}

// A geom is dirty exactly while it is on the list: it goes on when it turns dirty (added, or
// reported by dGeomMoved) and off when cleaned or removed. Each geom's box depends on its own
// placement alone, so the order of cleaning changes nothing.
void dxSimpleSpace::add(dxGeom* g)
{
    dxSpace::add(g);
    DirtyList.push(g);
    EnabledStale = true;
}

void dxSimpleSpace::remove(dxGeom* g)
{
    // The flag tells whether g is on the dirty list. Leaving it there would have the next cleaning
    // visit a geom that is no longer in the space.
    if (g->gflags & GEOM_DIRTY)
        dRemoveFromDirtyList(DirtyList, g);
    dxSpace::remove(g);
    EnabledStale = true;
}

const dArray<dxGeom*>& dxSimpleSpace::enabledGeoms()
{
    if (EnabledStale)
    {
        Enabled.setSize(0);
        for (dxGeom* g = first; g; g = g->next)
        {
            if (g->gflags & GEOM_ENABLED)
                Enabled.push(g);
        }
        EnabledStale = false;
    }
    return Enabled;
}

void dxSimpleSpace::dirty(dxGeom* g)
{
    DirtyList.push(g);
}

void dxSpace::cleanDirtyGeom(dxGeom* g)
{
    // A nested space's box is built from its geoms, so those are cleaned first.
    if (dGeomIsSpace(g))
        static_cast<dxSpace*>(g)->cleanGeoms();
    g->recomputeAABB();
    g->gflags &= ~(GEOM_DIRTY | GEOM_AABB_BAD);
}

void dxSimpleSpace::cleanGeoms()
{
    lock_count++;
    // The size is read again each round, so a geom pushed during the loop is cleaned too.
    for (int32_t i = 0; i < DirtyList.getSize(); i++)
        cleanDirtyGeom(DirtyList[i]);
    DirtyList.setSize(0);
    lock_count--;
}

void dxSimpleSpace::collide(void* data, dNearCallback* callback)
{
    lock_count++;
    for (dxGeom* g1 = first; g1; g1 = g1->next)
    {
        if (!(g1->gflags & GEOM_ENABLED))
            continue;
        // Starting after g1 visits each pair once: a list a, b, c gives ab, ac and bc.
        for (dxGeom* g2 = g1->next; g2; g2 = g2->next)
        {
            if (g2->gflags & GEOM_ENABLED)
                collideAABBs(g1, g2, data, callback);
        }
    }
    lock_count--;
}

void dxSimpleSpace::collide2(void* data, dxGeom* geom, dNearCallback* callback)
{
    lock_count++;
    for (dxGeom* g = first; g; g = g->next)
    {
        // Only the space's own geoms are checked here; dSpaceCollide2 checks the queried geom's
        // flag before calling.
        if (g->gflags & GEOM_ENABLED)
            collideAABBs(g, geom, data, callback);
    }
    lock_count--;
}

void dSpaceCollide2(dxGeom* o1, dxGeom* o2, void* data, dNearCallback* callback)
{
    dxSpace* s1 = dGeomIsSpace(o1) ? static_cast<dxSpace*>(o1) : nullptr;
    dxSpace* s2 = dGeomIsSpace(o2) ? static_cast<dxSpace*>(o2) : nullptr;
    if (s1 && s2)
    {
        if (s1 == s2)
        {
            s1->collide(data, callback);
            return;
        }
        // Walk the smaller space, query the other.
        dxSpace* walked = s1->count < s2->count ? s1 : s2;
        // With 3 and 50 geoms, the 3 are walked and the 50 queried. On a tie s1 is queried.
        dxSpace* queried = walked == s1 ? s2 : s1;
        if (queried->type == dHashSpaceClass)
        {
            static_cast<dxHashSpace*>(queried)->collide2List(data, walked->first, callback);
            return;
        }
        for (dxGeom* g = walked->first; g; g = g->next)
        {
            if (g->gflags & GEOM_ENABLED)
                queried->collide2(data, g, callback);
        }
    }
    else if (s1)
    {
        if (o2->gflags & GEOM_ENABLED)
            s1->collide2(data, o2, callback);
    }
    else if (s2)
    {
        if (o1->gflags & GEOM_ENABLED)
            s2->collide2(data, o1, callback);
    }
    else
    {
        // Two plain geoms go straight to the callback, without the enabled, category or box tests.
        callback(data, o1, o2);
    }
}

dSpaceID dSimpleSpaceCreate(dSpaceID space)
{
    return new dxSimpleSpace(space);
}

void dSpaceDestroy(dSpaceID space)
{
    delete space;
}

void dSpaceSetCleanup(dSpaceID space, int mode)
{
    space->cleanup = mode;
}

int dSpaceGetCleanup(dSpaceID space)
{
    return space->cleanup;
}

void dSpaceAdd(dSpaceID space, dGeomID g)
{
    space->add(g);
}

void dSpaceRemove(dSpaceID space, dGeomID g)
{
    space->remove(g);
}

int dSpaceGetNumGeoms(dSpaceID space)
{
    return space->count;
}

dGeomID dSpaceGetGeom(dSpaceID space, int i)
{
    return space->getGeom(i);
}

void dSpaceClean(dSpaceID space)
{
    space->cleanGeoms();
}

void dSpaceCollide(dSpaceID space, void* data, dNearCallback* callback)
{
    space->collide(data, callback);
}

void dSpaceBuildStableGroups(dSpaceID space)
{
    space->buildStableGroups();
}
