/*
 * Advances a world by one step. Bodies idle for long enough are disabled first, then the joint
 * graph is flooded from the enabled bodies to split it into islands, which go to the iterative
 * solver together; speeds are clamped afterwards. The working arrays come from a stack-like chain
 * of blocks owned by the world, marked before the first array is taken and released at the end.
 * Body and joint tags serve as visited marks during the flood, so they are cleared before it
 * starts.
 */
#include "step.h"

#include "memory.h"
#include "world.h"

struct dxScratchBlock
{
    dxScratchBlock* next;
    size_t size; // bytes of data after the header
    size_t used;
    size_t pad; // keeps the data 16-byte aligned
};

namespace
{
constexpr size_t k_SCRATCH_BLOCK = 64 * 1024;

char* blockData(dxScratchBlock* b)
{
    return reinterpret_cast<char*>(b) + sizeof(dxScratchBlock);
}

// Sums the data sizes without the headers. dxScratchAlloc uses the total as a lower bound for a
// new block, so blocks of 64 KiB, 64 KiB and 128 KiB follow each other when the requests are
// small.
size_t heldBytes(const dxWorld* world)
{
    size_t held = 0;
    for (const dxScratchBlock* b = world->scratch.first; b; b = b->next)
        held += b->size;
    return held;
}

void reloadCountdowns(dxBody* b)
{
    b->adis_stepsleft = b->adis.idle_steps;
    b->adis_timeleft = b->adis.idle_time;
}

// A null n->body means the joint's other side is not a body, so contact with static geometry does
// not count here.
bool touchesOtherBodyByContact(const dxBody* b)
{
    for (dxJointNode* n = b->firstjoint; n; n = n->next)
    {
        if (n->body && n->joint->joint_class->typenum == dJointTypeContact)
            return true;
    }
    return false;
}

void clampSpeed(dReal* v, dReal limit)
{
    // A velocity of (3, 0, 4) has speed 5; with a limit of 2.5 it is scaled by 0.5 to (1.5, 0, 2),
    // keeping its direction. An infinite limit leaves it unchanged.
    dReal speed = dSqrt(dDot(v, v));
    if (speed > limit)
    {
        dReal k = limit / speed;
        v[0] *= k;
        v[1] *= k;
        v[2] *= k;
    }
}
} // namespace

dxScratchMark dxScratchGetMark(dxWorld* world)
{
    // The block is null before the first allocation and after a release to such a mark;
    // dxScratchAlloc then starts again at the first block of the chain.
    dxScratchBlock* b = world->scratch.current;
    return {b, b ? b->used : 0};
}

void* dxScratchAlloc(dxWorld* world, size_t bytes)
{
    // Rounding up to a multiple of 16 (20 becomes 32) keeps the next allocation aligned. A zero
    // request still takes 16 bytes, so it gets storage of its own, as happens for the joint array
    // in a world without joints.
    bytes = (bytes + 15) & ~static_cast<size_t>(15);
    if (bytes == 0)
        bytes = 16;
    dxScratchBlock* cur = world->scratch.current;
    if (!cur || cur->used + bytes > cur->size)
    {
        // A request must fit in one block, so the tail of the current block stays unused. The next
        // block in the chain is tried first; if it is missing or too small, a new one is linked in
        // before it and the small one stays available further on.
        dxScratchBlock** link = cur ? &cur->next : &world->scratch.first;
        dxScratchBlock* b = *link;
        if (!b || b->size < bytes)
        {
            // At least as large as all blocks so far: a growing world adds few blocks, and
            // touches few fresh pages.
            size_t size = bytes > k_SCRATCH_BLOCK ? bytes : k_SCRATCH_BLOCK;
            const size_t held = heldBytes(world);
            size = size > held ? size : held;
            dxScratchBlock* nb =
                static_cast<dxScratchBlock*>(dAlloc(sizeof(dxScratchBlock) + size));
            nb->size = size;
            nb->next = b;
            *link = nb;
            b = nb;
        }
        // Release resets only the block it returns to, so a later block still carries the fill
        // level of its previous use.
        b->used = 0;
        world->scratch.current = b;
        cur = b;
    }
    void* p = blockData(cur) + cur->used;
    cur->used += bytes;
    return p;
}

void dxScratchRelease(dxWorld* world, dxScratchMark mark)
{
    // Blocks after the mark stay linked for reuse, which makes all pointers handed out since the
    // mark invalid without freeing anything.
    world->scratch.current = mark.block;
    if (mark.block)
        mark.block->used = mark.used;
}

void dxWorldScratchFree(dxWorld* world)
{
    dxScratchBlock* b = world->scratch.first;
    while (b)
    {
        dxScratchBlock* next = b->next;
        dFree(b, sizeof(dxScratchBlock) + b->size);
        b = next;
    }
    world->scratch.first = nullptr;
    world->scratch.current = nullptr;
}

void dInternalHandleAutoDisabling(dxWorld* world, dReal stepsize)
{
    // A disabled body that a force wakes here skips the idle test in this pass, so its countdowns
    // do not move until the next one.
    for (dxBody* b = world->firstbody; b; b = b->next)
    {
        if (b->flags & dxBodyDisabled)
        {
            if (b->flags & dxBodyWakeOnForce)
            {
                dReal f = dDot(b->facc, b->facc) + dDot(b->tacc, b->tacc);
                if (f > 0.1f)
                    b->flags &= ~dxBodyDisabled;
            }
            continue;
        }
        if (!(b->flags & dxBodyAutoDisable))
            continue;

        bool idle = true;
        // The thresholds are compared with squared speeds, which avoids square roots; y is the
        // vertical axis.
        if (b->lvel[0] * b->lvel[0] + b->lvel[2] * b->lvel[2] > b->adis.horizontal_threshold)
            idle = false;
        else if (b->lvel[1] * b->lvel[1] > b->adis.vertical_threshold)
            idle = false;
        else if (dDot(b->avel, b->avel) > b->adis.angular_threshold)
            idle = false;

        if (idle)
        {
            b->adis_stepsleft--;
            b->adis_timeleft -= (b->flags & dxBodyOwnStep) ? b->own_step : stepsize;
            if (b->flags & dxBodyRestartIdleOnLeavingContact)
            {
                // Losing the last contact with another body restarts the countdown once. The flag
                // then stays set until such a contact returns, so a body idling without one can
                // still run its countdown out.
                if (touchesOtherBodyByContact(b))
                {
                    b->adis_left_contact = 0;
                }
                else if (!b->adis_left_contact)
                {
                    b->adis_left_contact = 1;
                    reloadCountdowns(b);
                }
            }
        }
        else
        {
            reloadCountdowns(b);
        }

        // Both countdowns must fall below zero. With 10 idle steps and an idle time of 0, the time
        // is negative after the first idle step, but the steps reach -1 only at the eleventh in a
        // row.
        if (b->adis_stepsleft < 0 && b->adis_timeleft < 0)
        {
            b->flags |= dxBodyDisabled;
            dSetZero(b->lvel, 4);
            dSetZero(b->avel, 4);
            dSetZero(b->facc, 4);
            dSetZero(b->tacc, 4);
        }
    }
}

void dxProcessIslands(dxWorld* world, dReal stepsize)
{
    if (world->nb <= 0)
        return;
    // Must run before the islands are built, because the disabled flag decides which bodies can
    // seed one.
    dInternalHandleAutoDisabling(world, stepsize);

    const dxScratchMark mark = dxScratchGetMark(world);
    const size_t nb = static_cast<size_t>(world->nb);
    const size_t nj = static_cast<size_t>(world->nj);
    // Every island's members follow the previous island's: a body or joint is in one island.
    dxBody** body = static_cast<dxBody**>(dxScratchAlloc(world, nb * sizeof(dxBody*)));
    dxJoint** joint = static_cast<dxJoint**>(dxScratchAlloc(world, nj * sizeof(dxJoint*)));
    // Each push needs both a joint and a body not yet tagged, so the smaller of the two counts
    // bounds the stack.
    dxBody** stack =
        static_cast<dxBody**>(dxScratchAlloc(world, (nb < nj ? nb : nj) * sizeof(dxBody*)));
    dxIslandRef* islands =
        static_cast<dxIslandRef*>(dxScratchAlloc(world, nb * sizeof(dxIslandRef)));
    int nislands = 0;

    for (dxBody* b = world->firstbody; b; b = b->next)
        b->tag = 0;
    for (dxJoint* j = world->firstjoint; j; j = j->next)
        j->tag = 0;

    // The islands are found first, then stepped together: waking a stable group reads no body's
    // motion, and the step changes no link between bodies, so which bodies seed an island is the
    // same as when each island is stepped as soon as it is found.
    int btotal = 0;
    int jtotal = 0;
    for (dxBody* seed = world->firstbody; seed; seed = seed->next)
    {
        // Only seeding skips disabled bodies. One reached through a joint still joins the island
        // and is woken with it below.
        if (seed->tag || (seed->flags & dxBodyDisabled))
            continue;
        seed->tag = 1;
        dReal s = (seed->flags & dxBodyOwnStep) ? seed->own_step : 0;
        dxBody** ibody = body + btotal;
        dxJoint** ijoint = joint + jtotal;
        int bcount = 0;
        int jcount = 0;
        int stacksize = 0;
        ibody[bcount++] = seed;
        dxBody* cur = seed;
        for (;;)
        {
            for (dxJointNode* n = cur->firstjoint; n; n = n->next)
            {
                // A joint between two bodies is met from both ends; the tag keeps it from being
                // collected twice.
                if (n->joint->tag)
                    continue;
                n->joint->tag = 1;
                ijoint[jcount++] = n->joint;
                dxBody* other = n->body;
                if (other && !other->tag)
                {
                    other->tag = 1;
                    stack[stacksize++] = other;
                    // The last own-step body found sets the island's step, whatever its value.
                    if (other->flags & dxBodyOwnStep)
                        s = other->own_step;
                }
            }
            if (stacksize == 0)
                break;
            cur = stack[--stacksize];
            ibody[bcount++] = cur;
        }
        // If the seed has an own step of 0.02 and a body found later has 0.01, the island uses
        // 0.01. If the last one found is zero or negative, the world's stepsize applies.
        islands[nislands++] = {world, ibody, bcount, ijoint, jcount, (s > 0) ? s : stepsize};
        btotal += bcount;
        jtotal += jcount;
        // Waking a ring can enable bodies outside this island. Those later in the world's list can
        // still seed an island in this step; untagged ones already passed wait for the next step.
        for (int i = 0; i < bcount; i++)
            dBodyEnableStableGroup(ibody[i]);
    }

    dRandSetSeed(0);
    dxQuickStepIslands(islands, nislands);

    // The stepper numbered the bodies within their islands; every stepped body is tagged again.
    for (int i = 0; i < btotal; i++)
    {
        dxBody* b = body[i];
        b->tag = 1;
        clampSpeed(b->lvel, b->max_linear_speed);
        clampSpeed(b->avel, b->max_angular_speed);
    }
    dxScratchRelease(world, mark);
}
