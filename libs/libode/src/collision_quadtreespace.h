#pragma once
// Quadtree space (moving geoms) and quadtree-plus space (static geoms). Both divide the X-Z
// plane; Y is the game's up axis and plays no part in filing or pruning. Field order is binding.
#include "collision_treespace.h"

struct PlusBlock;
struct dxQuadTreePlusSpace;

struct Block : dxTreeBlockOps<Block, PlusBlock>
{
    static constexpr int kChildCount = 4;

    dReal MinX = 0;
    dReal MaxX = 0;
    dReal MinZ = 0;
    dReal MaxZ = 0;
    dxGeom* First = nullptr; // chained through block_next, newest first
    int32_t GeomCount = 0;   // geoms in this block and all blocks below
    Block* Parent = nullptr;
    Block* Children = nullptr; // four consecutive blocks, null for a leaf
    PlusBlock* LinkedBlock = nullptr;

    static void ChildBox(const dReal* Center, const dReal* Extents, int c, dReal* childCenter,
                         dReal* childExtents);
    void SetBounds(const dReal* Center, const dReal* Extents);
    bool Inside(const dReal* aabb) const;
    bool MeetsQuery(const dReal* aabb) const;
};

struct PlusBlock : dxPlusBlockOps<PlusBlock>
{
    static constexpr int kChildCount = 4;

    dReal MinX = 0;
    dReal MaxX = 0;
    dReal MinZ = 0;
    dReal MaxZ = 0;
    dArray<dxGeom*>* Geoms = nullptr; // leaves only; owned
    int32_t GeomCount = 0;            // geoms filed in some leaf below, each counted once
    PlusBlock* Parent = nullptr;
    PlusBlock* Children = nullptr;

    static void ChildBox(const dReal* Center, const dReal* Extents, int c, dReal* childCenter,
                         dReal* childExtents);
    void SetBounds(const dReal* Center, const dReal* Extents);
    bool Inside(const dReal* aabb) const;
    bool MeetsFile(const dReal* aabb) const;
    bool MeetsQuery(const dReal* aabb) const { return MeetsFile(aabb); }
};

struct dxQuadTreeSpace : dxTreeSpace<Block, dxQuadTreePlusSpace>
{
    dxQuadTreeSpace(dSpaceID space, const dVector3 Center, const dVector3 Extents, int Depth);
    dxGeom* getGeom(int i) override;
};

struct dxQuadTreePlusSpace : dxPlusTreeSpace<PlusBlock, dxQuadTreeSpace>
{
    dxQuadTreePlusSpace(dSpaceID space, const dVector3 Center, const dVector3 Extents, int Depth);
    dxGeom* getGeom(int i) override;
    void collide(void* data, dNearCallback* callback) override;
};
