/*
 * Links resting bodies into circular lists through group_next, so that waking one member can reach
 * the rest. A null link means no ring. Candidate pairs pass cheap flag, mask and box tests before
 * the geoms are collided, and a touching pair has its rings spliced.
 */
#include "stable_groups.h"

#include "collision_space.h"
#include "objects.h"

namespace
{
bool inRingOf(dxBody* a, dxBody* b)
{
    for (dxBody* m = a->group_next; m && m != a; m = m->group_next)
    {
        if (m == b)
            return true;
    }
    return false;
}
} // namespace

void resetStableGroupLinks(dxSpace* space)
{
    for (dxGeom* g = space->first; g; g = g->next)
    {
        if (g->body)
            g->body->group_next = nullptr;
    }
}

void joinStableGroups(dxBody* a, dxBody* b)
{
    // Exchanging the successors of two members of one ring would split it in two.
    if (inRingOf(a, b))
        return;
    // Swapping successors merges two rings; a lone body counts as its own successor. With a->x->a
    // and b alone, the result is a->b->x->a.
    dxBody* an = a->group_next;
    dxBody* bn = b->group_next;
    a->group_next = bn ? bn : b;
    b->group_next = an ? an : a;
}

void stableGroupPair(dxGeom* g, dxGeom* p)
{
    dxBody* a = g->body;
    dxBody* b = p->body;
    if (!a || !b || a == b)
        return;
    // Only g's body must be disabled; p's body may be awake, and stepping it then wakes the ring.
    const uint32_t rest = dxBodyDisabled | dxBodyStableGroupCandidate;
    if ((a->flags & rest) != rest || !(b->flags & dxBodyStableGroupCandidate))
        return;
    if (!((g->category_bits & p->collide_bits) || (g->collide_bits & p->category_bits)))
        return;
    if (dAABBsApart(g->aabb, p->aabb))
        return;
    dContact contact;
    if (dCollide(g, p, static_cast<int>(CONTACT_TEST_ONLY | 1u), &contact.geom, sizeof(dContact)) <
        1)
        return;
    joinStableGroups(a, b);
}
