/*
 * Creates and destroys worlds and bodies and keeps the links between them consistent. Bodies sit
 * in an intrusive list headed by the world, and may also be linked to geoms, joints and a stable
 * group ring, so destroying one undoes these links before its memory is freed. The remaining
 * functions set pose and mass, keeping derived values in step, and enable or disable bodies, which
 * works on whole rings when waking.
 */
#include "world.h"

#include <cmath>
#include <new>

#include "joint.h"
#include "memory.h"
#include "step.h"

namespace
{
// Mode 0 turns automatic disabling off and 1 turns it on; any other value also restarts the
// countdown when contact with other bodies is lost.
void setAutoDisableFlags(dxBody* b, int32_t mode)
{
    b->flags &= ~(dxBodyAutoDisable | dxBodyRestartIdleOnLeavingContact);
    if (mode == 1)
        b->flags |= dxBodyAutoDisable;
    else if (mode != 0)
        b->flags |= dxBodyAutoDisable | dxBodyRestartIdleOnLeavingContact;
}

void reloadCountdowns(dxBody* b)
{
    b->adis_stepsleft = b->adis.idle_steps;
    b->adis_timeleft = b->adis.idle_time;
}

// Geoms keep their place: each gets its own copy of the body's pose and no body.
void detachGeoms(dxBody* b)
{
    dxGeom* g = b->geom;
    while (g)
    {
        // The successor is read first because detaching the geom takes it off the body's list.
        dxGeom* next = dGeomGetBodyNext(g);
        dGeomSetBody(g, nullptr);
        g = next;
    }
}

bool isFinite(const dReal* a, int n)
{
    for (int i = 0; i < n; i++)
        if (!std::isfinite(a[i]))
            return false;
    return true;
}
} // namespace

dxWorld* dWorldCreate()
{
    dxWorld* w = static_cast<dxWorld*>(dAlloc(sizeof(dxWorld)));
    new (w) dxWorld();
    w->firstbody = nullptr;
    w->firstjoint = nullptr;
    w->nb = 0;
    w->nj = 0;
    dSetZero(w->gravity, 4);
    w->global_erp = 0.2f;
    w->global_cfm = 1e-5f;
    // Squared, since the step compares these limits with squared velocities.
    const dReal threshold = 0.001f * 0.001f;
    w->adis.horizontal_threshold = threshold;
    w->adis.vertical_threshold = threshold;
    w->adis.angular_threshold = threshold;
    w->adis.idle_time = 0;
    w->adis.idle_steps = 10;
    w->adis_mode = 0;
    w->qs.num_iterations = 20;
    w->qs.w = 1.3f;
    w->contactp.max_vel = dInfinity;
    w->contactp.min_depth = 0;
    return w;
}

void dWorldDestroy(dxWorld* w)
{
    dxBody* b = w->firstbody;
    while (b)
    {
        dxBody* next = b->next;
        // Geoms outlive the world's bodies, so they must let go of the body before its memory is
        // freed.
        detachGeoms(b);
        dFree(b, sizeof(dxBody));
        b = next;
    }
    dxJoint* j = w->firstjoint;
    while (j)
    {
        dxJoint* next = j->next;
        if (j->flags & dJOINT_INGROUP)
        {
            // The group owns the memory; leave a deactivated joint that emptying skips.
            j->world = nullptr;
            // The bodies are already freed at this point, so the surviving joint must not keep
            // pointers to them.
            j->node[0].body = nullptr;
            j->node[0].next = nullptr;
            j->node[1].body = nullptr;
            j->node[1].next = nullptr;
            dMessage(0, "warning: destroying world containing grouped joints");
        }
        else
        {
            dFree(j, static_cast<size_t>(j->joint_class->size));
        }
        j = next;
    }
    // Both take the world as their argument, so they run before its own memory goes.
    dxWorldScratchFree(w);
    dxShuffleTableFree(w);
    dFree(w, sizeof(dxWorld));
}

dxBody* dBodyCreate(dxWorld* w)
{
    dxBody* b = static_cast<dxBody*>(dAlloc(sizeof(dxBody)));
    new (b) dxBody();
    b->world = w;
    b->userdata = nullptr;
    b->tag = 0;
    b->firstjoint = nullptr;
    b->group_next = nullptr;
    b->flags = 0;
    dSetZero(b->gravity, 4);
    b->own_step = 0;
    b->geom = nullptr;
    b->mass.mass = 1;
    dSetZero(b->mass.c, 4);
    dRSetIdentity(b->mass.I);
    // Unit mass with identity inertia is its own inverse, so the inverse fields agree with the
    // mass from the start.
    dRSetIdentity(b->invI);
    b->invMass = 1;
    dSetZero(b->pos, 4);
    dQSetIdentity(b->q);
    dRSetIdentity(b->R);
    dSetZero(b->lvel, 4);
    dSetZero(b->avel, 4);
    dSetZero(b->facc, 4);
    dSetZero(b->tacc, 4);
    dSetZero(b->finite_rot_axis, 4);
    b->max_linear_speed = dInfinity;
    b->max_angular_speed = dInfinity;

    b->next = w->firstbody;
    // tome holds the address of whichever pointer leads to this body, the list head or the
    // previous body's next. Removal can then unlink it without walking the list.
    b->tome = &w->firstbody;
    if (w->firstbody)
        w->firstbody->tome = &b->next;
    w->firstbody = b;
    w->nb++;

    // The world's settings are copied before the countdowns are loaded, since those are taken from
    // the body's own copy.
    b->adis = w->adis;
    reloadCountdowns(b);
    b->adis_left_contact = 0;
    setAutoDisableFlags(b, w->adis_mode);
    return b;
}

void dBodyDestroy(dxBody* b)
{
    // Comes first, while the ring is intact; otherwise a neighbour's group_next would point at
    // freed memory.
    dBodyLeaveStableGroup(b);
    detachGeoms(b);

    dxJointNode* n = b->firstjoint;
    while (n)
    {
        // The joint's other node points at this body; clear it before detaching the joint.
        n->joint->node[(n == &n->joint->node[0]) ? 1 : 0].body = nullptr;
        // Saved before the link is cleared, or the walk would stop after one joint.
        dxJointNode* next = n->next;
        n->next = nullptr;
        removeJointReferencesFromAttachedBodies(n->joint);
        n = next;
    }

    dxWorld* w = b->world;
    *b->tome = b->next;
    if (b->next)
        b->next->tome = b->tome;
    b->next = nullptr;
    b->tome = nullptr;
    // dxProcessIslands sizes its arrays by this count, so it must match the length of the list.
    w->nb--;
    dFree(b, sizeof(dxBody));
}

void dBodySetPosition(dxBody* b, dReal x, dReal y, dReal z)
{
    b->pos[0] = x;
    b->pos[1] = y;
    b->pos[2] = z;
    for (dxGeom* g = b->geom; g; g = dGeomGetBodyNext(g))
        dGeomMoved(g);
}

void dBodySetRotation(dxBody* b, const dMatrix3 R)
{
    // The matrix goes through a normalised quaternion and is rebuilt from it, so q and R describe
    // the same rotation even when the input is slightly off orthonormal.
    dQuaternion q;
    dRtoQ(R, q);
    dNormalise4(q);
    for (int i = 0; i < 4; i++)
        b->q[i] = q[i];
    dQtoR(b->q, b->R);
    for (dxGeom* g = b->geom; g; g = dGeomGetBodyNext(g))
        dGeomMoved(g);
}

void dBodySetMass(dxBody* b, const dMass* mass)
{
    // Bad tuning data must not turn an island into NaN: keep the previous mass instead.
    if (!std::isfinite(mass->mass) || !isFinite(mass->c, 3) || !isFinite(mass->I, 12) ||
        !dMassCheck(mass))
        return;
    b->mass = *mass;
    // An inertia matrix that cannot be inverted falls back to an identity inverse, while the given
    // mass and inertia are still stored.
    if (!dInvertPDMatrix(b->mass.I, b->invI))
        dRSetIdentity(b->invI);
    b->invMass = dRecip(b->mass.mass);
}

void dBodyEnable(dxBody* b)
{
    // Wakes the whole ring. The countdowns are reloaded afterwards because a body without a ring
    // has only its flag cleared there.
    dBodyEnableStableGroup(b);
    reloadCountdowns(b);
    b->adis_left_contact = 0;
}

void dBodyDisable(dxBody* b)
{
    // Velocities, accumulated forces and ring links are left as they are, unlike automatic
    // disabling, which zeroes the motion and forces.
    b->flags |= dxBodyDisabled;
}

void dBodyEnableStableGroup(dxBody* b)
{
    if (!b->group_next)
    {
        b->flags &= ~dxBodyDisabled;
        return;
    }
    // Clearing each link as the walk passes dissolves the ring; the walk ends back at b.
    dxBody* cur = b;
    while (cur)
    {
        cur->flags &= ~dxBodyDisabled;
        reloadCountdowns(cur);
        // Read before the link is cleared. Back at b the link is already null, so b is handled a
        // second time, harmlessly, and the loop ends.
        dxBody* next = cur->group_next;
        cur->group_next = nullptr;
        cur = next;
    }
}

void dBodyLeaveStableGroup(dxBody* b)
{
    if (!b->group_next)
        return;
    // Links run one way, so the predecessor is found by going round. When b leaves a->b->c->a, the
    // walk goes from c to a, and a is linked to c.
    dxBody* pred = b->group_next;
    while (pred->group_next != b && pred != b)
        pred = pred->group_next;
    pred->group_next = b->group_next;
    b->group_next = nullptr;
    // When b leaves a pair, the other body would point at itself; null is the mark for a body
    // without a ring.
    if (pred->group_next == pred)
        pred->group_next = nullptr;
}
