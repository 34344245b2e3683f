#pragma once
// The walks shared by the quadtree and octree spaces and by their plus twins. A block type B
// supplies its bounds tests (Inside: box held, closed; MeetsFile: closed; MeetsQuery: the test a
// query descent uses) and kChildCount; the walks below are written once for both shapes.
#include <new>

#include "collision_space.h"
#include "memory.h"
#include "objects.h"
#include "stable_groups.h"
#include "world.h"

// Navigation shared by moving and plus blocks.
template <class B> struct dxTreeNav
{
    B* self() { return static_cast<B*>(this); }

    // Builds this block and, depth-first, its subtree: a block takes the places of all its
    // children (from next) before any child builds its own.
    void Create(const dReal* Center, const dReal* Extents, B* parent, int Depth, B*& next)
    {
        B* b = self();
        b->SetBounds(Center, Extents);
        b->Parent = parent;
        if (Depth <= 0)
            return;
        b->Children = next;
        next += B::kChildCount;
        for (int c = 0; c < B::kChildCount; c++)
        {
            dVector3 childCenter;
            dVector3 childExtents;
            B::ChildBox(Center, Extents, c, childCenter, childExtents);
            b->Children[c].Create(childCenter, childExtents, b, Depth - 1, next);
        }
    }

    // The smallest block of this subtree that holds the box.
    B* GetBlockChild(const dReal* aabb)
    {
        B* b = self();
        while (b->Children)
        {
            B* inside = nullptr;
            for (int i = 0; i < B::kChildCount; i++)
            {
                if (b->Children[i].Inside(aabb))
                {
                    inside = &b->Children[i];
                    break;
                }
            }
            if (!inside)
                break;
            b = inside;
        }
        return b;
    }

    // The smallest block that holds the box, climbing first; the root when none does.
    B* GetBlock(const dReal* aabb)
    {
        B* b = self();
        while (!b->Inside(aabb) && b->Parent)
            b = b->Parent;
        return b->Inside(aabb) ? b->GetBlockChild(aabb) : b;
    }

    // The block a geom filed in b belongs to once its box has changed.
    B* Refile(const dReal* aabb)
    {
        B* b = self();
        if (b->Inside(aabb))
            return b->GetBlockChild(aabb);
        if (b->Parent)
            return b->Parent->GetBlock(aabb);
        return b;
    }

    template <class F> void ForEachBlock(F f)
    {
        f(self());
        if (self()->Children)
            for (int i = 0; i < B::kChildCount; i++)
                self()->Children[i].ForEachBlock(f);
    }
};

// Blocks of a moving tree: each geom lives in the smallest block that holds its box.
template <class B, class PB> struct dxTreeBlockOps : dxTreeNav<B>
{
    using dxTreeNav<B>::self;

    void AddGeom(dxGeom* g)
    {
        B* b = self();
        g->block_next = b->First;
        b->First = g;
        g->tome = b;
        for (B* p = b; p; p = p->Parent)
            p->GeomCount++;
    }

    void DelGeom(dxGeom* g)
    {
        B* b = self();
        dxGeom** link = &b->First;
        while (*link && *link != g)
            link = &(*link)->block_next;
        if (*link)
            *link = g->block_next;
        g->block_next = nullptr;
        g->tome = nullptr;
        for (B* p = b; p; p = p->Parent)
            p->GeomCount--;
    }

    void Collide(void* data, dNearCallback* callback)
    {
        B* b = self();
        for (dxGeom* g = b->First; g; g = g->block_next)
        {
            if (g->gflags & GEOM_ENABLED)
                CollideGeom(g, g->block_next, data, callback);
        }
        if (b->Children)
            for (int i = 0; i < B::kChildCount; i++)
                if (b->Children[i].GeomCount > 1)
                    b->Children[i].Collide(data, callback);
    }

    void CollideGeom(dxGeom* g, dxGeom* start, void* data, dNearCallback* callback)
    {
        for (dxGeom* p = start; p; p = p->block_next)
        {
            if (p->gflags & GEOM_ENABLED)
                collideAABBs(g, p, data, callback);
        }
        CollideChildren(g, data, callback);
    }

    void CollideChildren(dxGeom* g, void* data, dNearCallback* callback)
    {
        B* b = self();
        if (!b->Children)
            return;
        for (int i = 0; i < B::kChildCount; i++)
        {
            B* c = &b->Children[i];
            if (c->GeomCount <= 0)
                continue;
            // A block holding one geom of its own is entered without a box test.
            if ((c->GeomCount == 1 && c->First) || c->MeetsQuery(g->aabb))
                c->CollideGeom(g, c->First, data, callback);
        }
    }

    void BuildStableGroups()
    {
        B* b = self();
        for (dxGeom* g = b->First; g; g = g->block_next)
        {
            if (g->gflags & GEOM_ENABLED)
                BuildStableGroupsGeom(g, g->block_next);
        }
        if (b->Children)
            for (int i = 0; i < B::kChildCount; i++)
                if (b->Children[i].GeomCount > 1)
                    b->Children[i].BuildStableGroups();
    }

    void BuildStableGroupsGeom(dxGeom* g, dxGeom* start)
    {
        B* b = self();
        for (dxGeom* p = start; p; p = p->block_next)
        {
            if (p->gflags & GEOM_ENABLED)
                stableGroupPair(g, p);
        }
        if (!b->Children)
            return;
        for (int i = 0; i < B::kChildCount; i++)
        {
            B* c = &b->Children[i];
            if (c->GeomCount <= 0)
                continue;
            if ((c->GeomCount == 1 && c->First) || c->MeetsQuery(g->aabb))
                c->BuildStableGroupsGeom(g, c->First);
        }
    }

    // Links this block and its subtree to the same-placed blocks of a plus tree; a plus tree
    // of smaller depth leaves the deeper blocks unlinked (queries then start at its root).
    void SetLinkedBlock(PB* pb)
    {
        B* b = self();
        b->LinkedBlock = pb;
        if (b->Children)
            for (int i = 0; i < B::kChildCount; i++)
                b->Children[i].SetLinkedBlock(pb && pb->Children ? &pb->Children[i] : nullptr);
    }

    void ClearLinkedBlock()
    {
        this->ForEachBlock([](B* b) { b->LinkedBlock = nullptr; });
    }
};

// Blocks of a plus tree: each geom is listed in every leaf its box meets.
template <class PB> struct dxPlusBlockOps : dxTreeNav<PB>
{
    using dxTreeNav<PB>::self;

    void AddObject(dxGeom* g, bool top)
    {
        PB* b = self();
        if (top)
        {
            g->block_next = nullptr;
            g->test_pass = 0;
            g->tome = b;
            for (PB* p = b->Parent; p; p = p->Parent)
                p->GeomCount++;
            if (!b->Parent && !b->MeetsFile(g->aabb))
                return; // outside the root: filed nowhere
        }
        b->GeomCount++;
        if (b->Children)
        {
            for (int i = 0; i < PB::kChildCount; i++)
                if (b->Children[i].MeetsFile(g->aabb))
                    b->Children[i].AddObject(g, false);
        }
        else
        {
            b->Geoms->push(g);
        }
    }

    bool DelObject(dxGeom* g, bool top)
    {
        PB* b = self();
        if (top)
        {
            g->tome = nullptr;
            g->block_next = nullptr;
            g->test_pass = 0;
            for (PB* p = b->Parent; p; p = p->Parent)
                p->GeomCount--;
        }
        if (b->Children)
        {
            bool found = false;
            for (int i = 0; i < PB::kChildCount; i++)
                if (b->Children[i].DelObject(g, false))
                    found = true;
            if (found)
                b->GeomCount--;
            return found;
        }
        dArray<dxGeom*>& geoms = *b->Geoms;
        for (int32_t i = 0; i < geoms.getSize(); i++)
        {
            if (geoms[i] == g)
            {
                for (int32_t j = i + 1; j < geoms.getSize(); j++)
                    geoms[j - 1] = geoms[j];
                geoms.setSize(geoms.getSize() - 1);
                b->GeomCount--;
                return true;
            }
        }
        return false;
    }

    void Collide(dxGeom* g, void* data, dNearCallback* callback, uint32_t pass)
    {
        PB* b = self();
        if (b->Children)
        {
            for (int i = 0; i < PB::kChildCount; i++)
            {
                PB* c = &b->Children[i];
                if (c->GeomCount == 0)
                    continue;
                if (c->GeomCount == 1 || c->MeetsQuery(g->aabb))
                    c->Collide(g, data, callback, pass);
            }
            return;
        }
        dArray<dxGeom*>& geoms = *b->Geoms;
        for (int32_t i = 0; i < geoms.getSize(); i++)
        {
            dxGeom* p = geoms[i];
            if (!(p->gflags & GEOM_ENABLED))
                continue;
            // Already tested in this pass through another leaf.
            if (p->block_next == g && p->test_pass == pass)
                continue;
            collideAABBs(g, p, data, callback);
            p->block_next = g;
            p->test_pass = pass;
        }
    }

    void ClearMarks()
    {
        this->ForEachBlock(
            [](PB* b)
            {
                if (!b->Children)
                    for (int32_t i = 0; i < b->Geoms->getSize(); i++)
                    {
                        (*b->Geoms)[i]->block_next = nullptr;
                        (*b->Geoms)[i]->test_pass = 0;
                    }
            });
    }

    void FreeGeomArrays()
    {
        this->ForEachBlock(
            [](PB* b)
            {
                if (b->Geoms)
                {
                    b->Geoms->~dArray<dxGeom*>();
                    dFree(b->Geoms, sizeof(dArray<dxGeom*>));
                    b->Geoms = nullptr;
                }
            });
    }
};

// Number of blocks of a full tree of the given depth with k children per block.
inline int32_t dTreeBlockCount(int k, int depth)
{
    int32_t n = 0;
    int32_t level = 1;
    for (int i = 0; i <= depth; i++)
    {
        n += level;
        level *= k;
    }
    return n;
}

template <class B> B* dAllocBlocks(int depth)
{
    int32_t n = dTreeBlockCount(B::kChildCount, depth);
    B* blocks = static_cast<B*>(dAlloc(sizeof(B) * static_cast<size_t>(n)));
    for (int32_t i = 0; i < n; i++)
        new (&blocks[i]) B();
    return blocks;
}

void dUnlinkFromSpaceList(dxSpace* space, dxGeom* g);

// A moving tree space (quadtree or octree).
template <class B, class PS> struct dxTreeSpace : public dxSpace
{
    PS* linked_space = nullptr; // the linked plus space, or null
    B* Blocks = nullptr;        // all blocks, element 0 the root
    dArray<dxGeom*> DirtyList;  // reported dirty since the last cleaning pass

    dxTreeSpace(dSpaceID space, const dVector3 Center, const dVector3 Extents, int Depth, int cls)
        : dxSpace(space)
    {
        type = cls;
        Blocks = dAllocBlocks<B>(Depth);
        B* next = Blocks + 1;
        Blocks[0].Create(Center, Extents, nullptr, Depth, next);
        for (int i = 0; i < 6; i += 2)
        {
            aabb[i] = -dInfinity;
            aabb[i + 1] = dInfinity;
        }
    }

    ~dxTreeSpace() override
    {
        if (linked_space)
            linked_space->linked_space = nullptr;
        // Geoms go while the blocks that file them still exist.
        releaseGeoms();
        dFree(Blocks, 0);
    }

    void computeAABB() override {}

    void buildStableGroups() override
    {
        cleanGeoms();
        resetStableGroupLinks(this);
        lock_count++;
        Blocks[0].BuildStableGroups();
        lock_count--;
    }

    void add(dxGeom* g) override
    {
        g->gflags |= GEOM_DIRTY | GEOM_AABB_BAD;
        DirtyList.push(g);
        g->parent_space = this;
        g->next = first;
        first = g;
        count++;
        B* root = &Blocks[0];
        B* b = root->Inside(g->aabb) ? root->GetBlockChild(g->aabb) : root;
        b->AddGeom(g);
        current_geom = nullptr;
        dGeomMoved(this);
    }

    void remove(dxGeom* g) override
    {
        if (g->body && g->body->group_next)
            dBodyLeaveStableGroup(g->body);
        dUnlinkFromSpaceList(this, g);
        if (g->tome)
            static_cast<B*>(g->tome)->DelGeom(g);
        dRemoveFromDirtyList(DirtyList, g);
        g->next = nullptr;
        g->block_next = nullptr;
        g->tome = nullptr;
        g->parent_space = nullptr;
        current_geom = nullptr;
        dGeomMoved(this);
    }

    void dirty(dxGeom* g) override { DirtyList.push(g); }

    void cleanGeoms() override
    {
        lock_count++;
        for (int32_t i = 0; i < DirtyList.getSize(); i++)
        {
            dxGeom* g = DirtyList[i];
            cleanDirtyGeom(g);
            B* b = static_cast<B*>(g->tome);
            B* nb = b->Refile(g->aabb);
            if (nb != b)
            {
                b->DelGeom(g);
                nb->AddGeom(g);
            }
        }
        DirtyList.setSize(0);
        lock_count--;
    }

    void collide(void* data, dNearCallback* callback) override
    {
        lock_count++;
        Blocks[0].Collide(data, callback);
        lock_count--;
    }

    // The geom passed in comes first in every pair.
    void collide2(void* data, dxGeom* geom, dNearCallback* callback) override
    {
        lock_count++;
        if (geom->parent_space == this && geom->tome)
        {
            B* b = static_cast<B*>(geom->tome);
            for (dxGeom* p = b->First; p; p = p->block_next)
            {
                if (p != geom && (p->gflags & GEOM_ENABLED))
                    collideAABBs(geom, p, data, callback);
            }
            b->CollideChildren(geom, data, callback);
            for (B* up = b->Parent; up; up = up->Parent)
                for (dxGeom* p = up->First; p; p = p->block_next)
                    if (p->gflags & GEOM_ENABLED)
                        collideAABBs(geom, p, data, callback);
        }
        else
        {
            Blocks[0].CollideGeom(geom, Blocks[0].First, data, callback);
        }
        lock_count--;
    }
};

// A plus tree space (static geometry, answers only collide2).
template <class PB, class MS> struct dxPlusTreeSpace : public dxSpace
{
    MS* linked_space = nullptr;   // the linked moving space, or null
    PB* Blocks = nullptr;         // element 0 the root
    dxGeom* query_geom = nullptr; // geom of the current or last collide2
    uint32_t pass = 0;            // number of the current collide2 pass
    dArray<dxGeom*> DirtyList;

    dxPlusTreeSpace(dSpaceID space, const dVector3 Center, const dVector3 Extents, int Depth,
                    int cls)
        : dxSpace(space)
    {
        type = cls;
        Blocks = dAllocBlocks<PB>(Depth);
        PB* next = Blocks + 1;
        Blocks[0].Create(Center, Extents, nullptr, Depth, next);
        Blocks[0].ForEachBlock(
            [](PB* b)
            {
                if (!b->Children)
                {
                    b->Geoms = static_cast<dArray<dxGeom*>*>(dAlloc(sizeof(dArray<dxGeom*>)));
                    new (b->Geoms) dArray<dxGeom*>();
                }
            });
        for (int i = 0; i < 6; i += 2)
        {
            aabb[i] = -dInfinity;
            aabb[i + 1] = dInfinity;
        }
    }

    ~dxPlusTreeSpace() override
    {
        if (linked_space)
        {
            linked_space->Blocks[0].ClearLinkedBlock();
            linked_space->linked_space = nullptr;
            linked_space = nullptr;
        }
        releaseGeoms();
        Blocks[0].FreeGeomArrays();
        dFree(Blocks, 0);
    }

    void computeAABB() override {}

    void add(dxGeom* g) override
    {
        g->gflags |= GEOM_DIRTY | GEOM_AABB_BAD;
        DirtyList.push(g);
        g->parent_space = this;
        g->next = first;
        first = g;
        count++;
        PB* root = &Blocks[0];
        PB* top = root->Inside(g->aabb) ? root->GetBlockChild(g->aabb) : root;
        top->AddObject(g, true);
        current_geom = nullptr;
        dGeomMoved(this);
    }

    void remove(dxGeom* g) override
    {
        dUnlinkFromSpaceList(this, g);
        if (g->tome)
            static_cast<PB*>(g->tome)->DelObject(g, true);
        dRemoveFromDirtyList(DirtyList, g);
        g->test_pass = 0;
        g->next = nullptr;
        g->block_next = nullptr;
        g->tome = nullptr;
        g->parent_space = nullptr;
        current_geom = nullptr;
        dGeomMoved(this);
    }

    void dirty(dxGeom* g) override { DirtyList.push(g); }

    void cleanGeoms() override
    {
        lock_count++;
        for (int32_t i = 0; i < DirtyList.getSize(); i++)
        {
            dxGeom* g = DirtyList[i];
            cleanDirtyGeom(g);
            PB* old = static_cast<PB*>(g->tome);
            PB* top = old->Refile(g->aabb);
            // Always refiled: the leaves the box reaches may change within the same top block.
            old->DelObject(g, true);
            top->AddObject(g, true);
        }
        DirtyList.setSize(0);
        lock_count--;
    }

    void collide2(void* data, dxGeom* geom, dNearCallback* callback) override
    {
        // A resting body is never tested against static geometry.
        if (geom->body && (geom->body->flags & dxBodyDisabled))
            return;
        lock_count++;
        pass++;
        query_geom = geom;
        if (pass == 0)
            Blocks[0].ClearMarks();
        PB* start = &Blocks[0];
        if (linked_space && geom->parent_space == linked_space && geom->tome)
        {
            auto* moving = static_cast<decltype(linked_space->Blocks)>(geom->tome);
            if (moving->LinkedBlock)
                start = moving->LinkedBlock;
        }
        start->Collide(geom, data, callback, pass);
        lock_count--;
    }
};

// Links a moving tree and a plus tree built with the same centre, extents and depth.
template <class MS, class PS> void dLinkTreeSpaces(MS* moving, PS* plus)
{
    moving->linked_space = plus;
    plus->linked_space = moving;
    moving->Blocks[0].SetLinkedBlock(&plus->Blocks[0]);
}
