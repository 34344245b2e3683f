#pragma once
// Octree space (moving geoms) and octree-plus space (static geoms): the quadtree scheme in three
// dimensions, eight children per block. Field order is binding.
#include "collision_treespace.h"

struct OctreePlusBlock;
struct dxOctTreePlusSpace;

struct OctreeBlock : dxTreeBlockOps<OctreeBlock, OctreePlusBlock>
{
    static constexpr int kChildCount = 8;

    dVector3 Min = {};
    dVector3 Max = {};
    dxGeom* First = nullptr;
    int32_t GeomCount = 0;
    OctreeBlock* Parent = nullptr;
    OctreeBlock* Children = nullptr; // eight consecutive blocks, null for a leaf
    OctreePlusBlock* LinkedBlock = nullptr;

    static void ChildBox(const dReal* Center, const dReal* Extents, int c, dReal* childCenter,
                         dReal* childExtents);
    void SetBounds(const dReal* Center, const dReal* Extents);
    bool Inside(const dReal* aabb) const;
    bool MeetsQuery(const dReal* aabb) const; // open on all three axes
};

struct OctreePlusBlock : dxPlusBlockOps<OctreePlusBlock>
{
    static constexpr int kChildCount = 8;

    dVector3 Min = {};
    dVector3 Max = {};
    dArray<dxGeom*>* Geoms = nullptr; // leaves only; owned
    int32_t GeomCount = 0;
    OctreePlusBlock* Parent = nullptr;
    OctreePlusBlock* Children = nullptr;

    static void ChildBox(const dReal* Center, const dReal* Extents, int c, dReal* childCenter,
                         dReal* childExtents);
    void SetBounds(const dReal* Center, const dReal* Extents);
    bool Inside(const dReal* aabb) const;
    bool MeetsFile(const dReal* aabb) const;  // closed
    bool MeetsQuery(const dReal* aabb) const; // open
};

struct dxOctTreeSpace : dxTreeSpace<OctreeBlock, dxOctTreePlusSpace>
{
    dxOctTreeSpace(dSpaceID space, const dVector3 Center, const dVector3 Extents, int Depth);
    dxGeom* getGeom(int i) override;
};

struct dxOctTreePlusSpace : dxPlusTreeSpace<OctreePlusBlock, dxOctTreeSpace>
{
    dxOctTreePlusSpace(dSpaceID space, const dVector3 Center, const dVector3 Extents, int Depth);
    dxGeom* getGeom(int i) override;
    void collide(void* data, dNearCallback* callback) override;
};
