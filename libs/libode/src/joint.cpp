/*
 * Creates joints, links them to worlds and bodies, and manages groups that free their joints in
 * bulk. A joint comes from the heap or from a group's arena stack, joins its world's list at once
 * and its bodies' lists on attachment. Grouped joints are released by emptying the group, which
 * finds them by walking the arenas, so the block sizes used in that walk must match those used at
 * allocation.
 */
#include "joint.h"

#include <cstring>
#include <new>

#include "memory.h"

namespace
{
// A 64-bit arena header takes 16 bytes; blocks start 16-byte aligned.
constexpr int32_t k_MAX_ALLOC_SIZE =
    dOBSTACK_ARENA_SIZE - static_cast<int32_t>(sizeof(dObStackArena)) - dOBSTACK_ALIGN + 1;

// Aligns the address rather than the offset, since the arena itself may start off the boundary.
// With 16-byte alignment, an arena at address 8 and ofs 16 give address 24, rounded to 32, so the
// offset returned is 24.
int32_t alignOffset(const dObStackArena* arena, int32_t ofs)
{
    uintptr_t p = reinterpret_cast<uintptr_t>(arena) + static_cast<uintptr_t>(ofs);
    uintptr_t aligned = (p + (dOBSTACK_ALIGN - 1)) & ~static_cast<uintptr_t>(dOBSTACK_ALIGN - 1);
    return ofs + static_cast<int32_t>(aligned - p);
}

dObStackArena* newArena()
{
    dObStackArena* a = static_cast<dObStackArena*>(dAlloc(dOBSTACK_ARENA_SIZE));
    a->next = nullptr;
    a->used = alignOffset(a, static_cast<int32_t>(sizeof(dObStackArena)));
    return a;
}

// tome holds the address of whichever pointer leads to j, the list head or the previous joint's
// next, so no search is needed. j->world must be set.
void unlinkFromWorld(dxJoint* j)
{
    *j->tome = j->next;
    if (j->next)
        j->next->tome = j->tome;
    j->next = nullptr;
    j->tome = nullptr;
    j->world->nj--;
}

void removeNode(dxBody* b, dxJoint* j)
{
    dxJointNode** link = &b->firstjoint;
    while (*link)
    {
        if ((*link)->joint == j)
        {
            *link = (*link)->next;
            return;
        }
        link = &(*link)->next;
    }
}
} // namespace

dObStack::~dObStack()
{
    freeAll();
}

void dObStack::freeAll()
{
    dObStackArena* a = first;
    while (a)
    {
        dObStackArena* next = a->next;
        dFree(a, dOBSTACK_ARENA_SIZE);
        a = next;
    }
    first = nullptr;
    last = nullptr;
    current_arena = nullptr;
    current_ofs = 0;
}

void* dObStack::alloc(int32_t num_bytes)
{
    // The unsigned comparison also catches negative sizes. dDebug ends the process, so nothing
    // below runs with a bad size.
    if (static_cast<uint32_t>(num_bytes) > static_cast<uint32_t>(k_MAX_ALLOC_SIZE))
        dDebug(0, "num_bytes too large");
    if (!first)
    {
        first = newArena();
        last = first;
    }
    else if (last->used + num_bytes > dOBSTACK_ARENA_SIZE)
    {
        // Arenas kept from before an emptying are reused in order before any new one.
        if (!last->next)
            last->next = newArena();
        last = last->next;
        // Emptying a group resets only the first arena, so a kept one still carries its old fill
        // mark until it is reached here.
        last->used = alignOffset(last, static_cast<int32_t>(sizeof(dObStackArena)));
    }
    char* block = reinterpret_cast<char*>(last) + last->used;
    last->used = alignOffset(last, last->used + num_bytes);
    return block;
}

void* dObStack::rewind()
{
    current_arena = first;
    if (!first)
        return nullptr;
    current_ofs = alignOffset(first, static_cast<int32_t>(sizeof(dObStackArena)));
    if (current_ofs >= first->used)
        return nullptr;
    return reinterpret_cast<char*>(first) + current_ofs;
}

// Blocks carry no stored size: num_bytes must be the size the current block was allocated with, or
// the walk lands in the wrong place.
void* dObStack::next(int32_t num_bytes)
{
    if (!current_arena)
        return nullptr;
    current_ofs = alignOffset(current_arena, current_ofs + num_bytes);
    if (current_ofs >= current_arena->used)
    {
        // Arenas after last may be left from before an emptying, and their contents are stale.
        if (current_arena == last)
            return nullptr;
        current_arena = current_arena->next;
        if (!current_arena)
            return nullptr;
        current_ofs = alignOffset(current_arena, static_cast<int32_t>(sizeof(dObStackArena)));
        if (current_ofs >= current_arena->used)
            return nullptr;
    }
    return reinterpret_cast<char*>(current_arena) + current_ofs;
}

// The class supplies the record size, and the whole record is zeroed so that the joint starts
// without bodies or flags. The class's init runs last but for feedback, when world, list links and
// flags are already set.
dxJoint* createJoint(dxWorld* w, dxJointGroup* group, dxJointClass* vtable)
{
    dxJoint* j;
    if (group)
    {
        j = static_cast<dxJoint*>(group->stack.alloc(vtable->size));
        group->num++;
    }
    else
    {
        j = static_cast<dxJoint*>(dAlloc(static_cast<size_t>(vtable->size)));
    }
    memset(static_cast<void*>(j), 0, static_cast<size_t>(vtable->size));
    j->world = w;
    j->node[0].joint = j;
    j->node[1].joint = j;

    j->next = w->firstjoint;
    j->tome = &w->firstjoint;
    if (w->firstjoint)
        w->firstjoint->tome = &j->next;
    w->firstjoint = j;
    w->nj++;

    j->joint_class = vtable;
    if (group)
        j->flags |= dJOINT_INGROUP;
    if (vtable->init)
        vtable->init(j);
    j->feedback = nullptr;
    return j;
}

dxJoint* dJointCreateBall(dxWorld* w, dxJointGroup* group)
{
    return createJoint(w, group, &dx_ball_class);
}

dxJoint* dJointCreateHinge(dxWorld* w, dxJointGroup* group)
{
    return createJoint(w, group, &dx_hinge_class);
}

dxJoint* dJointCreateSlider(dxWorld* w, dxJointGroup* group)
{
    return createJoint(w, group, &dx_slider_class);
}

dxJoint* dJointCreateContact(dxWorld* w, dxJointGroup* group, const dContact* c)
{
    dxJointContact* j = static_cast<dxJointContact*>(createJoint(w, group, &dx_contact_class));
    j->contact = *c;
    return j;
}

dxJoint* dJointCreateHinge2(dxWorld* w, dxJointGroup* group)
{
    return createJoint(w, group, &dx_hinge2_class);
}

dxJoint* dJointCreateFixed(dxWorld* w, dxJointGroup* group)
{
    return createJoint(w, group, &dx_fixed_class);
}

// The bodies and the world must let go of the joint before its memory is freed, or their lists
// would point into it.
void dJointDestroy(dxJoint* j)
{
    if (j->flags & dJOINT_INGROUP)
        return;
    removeJointReferencesFromAttachedBodies(j);
    if (j->world)
        unlinkFromWorld(j);
    dFree(j, static_cast<size_t>(j->joint_class->size));
}

void removeJointReferencesFromAttachedBodies(dxJoint* j)
{
    for (int i = 0; i < 2; i++)
    {
        if (j->node[i].body)
            removeNode(j->node[i].body, j);
    }
    for (int i = 0; i < 2; i++)
    {
        j->node[i].body = nullptr;
        j->node[i].next = nullptr;
    }
}

void dJointAttach(dxJoint* j, dxBody* body1, dxBody* body2)
{
    if (j->node[0].body || j->node[1].body)
        removeJointReferencesFromAttachedBodies(j);
    // A lone body always goes into node[0]. Attaching (null, b) stores b first and sets
    // dJOINT_REVERSE to record the swap.
    if (!body1)
    {
        body1 = body2;
        body2 = nullptr;
        j->flags |= dJOINT_REVERSE;
    }
    else
    {
        j->flags &= ~dJOINT_REVERSE;
    }
    j->node[0].body = body1;
    j->node[1].body = body2;
    // The nodes are crossed: body1's list gets node[1], whose body field is body2. Walking a
    // body's list therefore yields the bodies at the other ends, which dAreConnectedExcluding
    // relies on.
    if (body1)
    {
        j->node[1].next = body1->firstjoint;
        body1->firstjoint = &j->node[1];
    }
    else
    {
        j->node[1].next = nullptr;
    }
    if (body2)
    {
        j->node[0].next = body2->firstjoint;
        body2->firstjoint = &j->node[0];
    }
    else
    {
        j->node[0].next = nullptr;
    }
}

int dJointGetType(dxJoint* j)
{
    return j->joint_class->typenum;
}

int dAreConnectedExcluding(dxBody* a, dxBody* b)
{
    for (dxJointNode* n = a->firstjoint; n; n = n->next)
    {
        if (n->body == b && dJointGetType(n->joint) != dJointTypeContact)
            return 1;
    }
    return 0;
}

dxJointGroup* dJointGroupCreate()
{
    dxJointGroup* g = static_cast<dxJointGroup*>(dAlloc(sizeof(dxJointGroup)));
    new (g) dxJointGroup();
    g->num = 0;
    return g;
}

void dJointGroupEmpty(dxJointGroup* group)
{
    // Detach newest first: walk the arenas in creation order, then undo backwards.
    if (group->num > 0)
    {
        group->order.setSize(group->num);
        dxJoint** list = group->order.getData();
        int n = 0;
        dxJoint* j = static_cast<dxJoint*>(group->stack.rewind());
        while (j && n < group->num)
        {
            list[n++] = j;
            j = static_cast<dxJoint*>(group->stack.next(j->joint_class->size));
        }
        // Joints attached in creation order sit newest first in their bodies' lists, so going
        // backwards finds each near the head.
        for (int i = n - 1; i >= 0; i--)
        {
            if (list[i]->world)
            {
                removeJointReferencesFromAttachedBodies(list[i]);
                unlinkFromWorld(list[i]);
            }
        }
    }
    group->num = 0;
    dObStack& s = group->stack;
    // The arenas stay chained for reuse, so pointers to the group's former joints must be dropped:
    // new joints will overwrite them.
    s.last = s.first;
    if (s.first)
        s.first->used = alignOffset(s.first, static_cast<int32_t>(sizeof(dObStackArena)));
}

// Emptying comes first because the destructor frees the arenas, while world and body lists may
// still point at joints inside them.
void dJointGroupDestroy(dxJointGroup* group)
{
    dJointGroupEmpty(group);
    group->~dxJointGroup();
    dFree(group, sizeof(dxJointGroup));
}
