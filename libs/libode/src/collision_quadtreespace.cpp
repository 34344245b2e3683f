/*
 * Supplies the box arithmetic of the quadtree and quadtree-plus spaces: splitting a box into four
 * over X and Z, setting a block's bounds and testing a geom's box against them. Both block types
 * split through one helper, so equal root boxes give equal blocks in either tree. The space
 * constructors only hand their arguments and a class constant to the tree bases.
 */
#include "collision_quadtreespace.h"

namespace
{
// Child 2i + j: i selects the lower or upper half in X, j in Z; Y is not divided.
void quadChildBox(const dReal* Center, const dReal* Extents, int c, dReal* childCenter,
                  dReal* childExtents)
{
    // c must be 0 to 3: 2 gives i = 1, j = 0, the upper half in X and the lower in Z.
    int i = c / 2;
    int j = c % 2;
    childExtents[0] = Extents[0] / 2;
    // Y goes down whole, so every child keeps the parent's height and centre there.
    childExtents[1] = Extents[1];
    childExtents[2] = Extents[2] / 2;
    childExtents[3] = 0;
    // With centre 100 and extent 40 the child extent is 20, and the centre is 80 for i = 0 or 120
    // for i = 1. Extents is read after childExtents is written, so the two must be different
    // arrays.
    childCenter[0] = Center[0] - Extents[0] + childExtents[0] + i * Extents[0];
    childCenter[1] = Center[1];
    childCenter[2] = Center[2] - Extents[2] + childExtents[2] + j * Extents[2];
    childCenter[3] = 0;
}
} // namespace

void Block::ChildBox(const dReal* Center, const dReal* Extents, int c, dReal* childCenter,
                     dReal* childExtents)
{
    quadChildBox(Center, Extents, c, childCenter, childExtents);
}

void Block::SetBounds(const dReal* Center, const dReal* Extents)
{
    MinX = Center[0] - Extents[0];
    MaxX = Center[0] + Extents[0];
    MinZ = Center[2] - Extents[2];
    MaxZ = Center[2] + Extents[2];
}

bool Block::Inside(const dReal* aabb) const
{
    // Elements 2 and 3 of aabb, the Y bounds, are skipped. Boxes lying exactly on the bounds count
    // as inside.
    return aabb[0] >= MinX && aabb[1] <= MaxX && aabb[4] >= MinZ && aabb[5] <= MaxZ;
}

bool Block::MeetsQuery(const dReal* aabb) const
{
    // Closed, unlike the octree's query test: a box that only touches an edge of the block still
    // meets it.
    return !(aabb[0] > MaxX || MinX > aabb[1] || aabb[4] > MaxZ || MinZ > aabb[5]);
}

void PlusBlock::ChildBox(const dReal* Center, const dReal* Extents, int c, dReal* childCenter,
                         dReal* childExtents)
{
    quadChildBox(Center, Extents, c, childCenter, childExtents);
}

void PlusBlock::SetBounds(const dReal* Center, const dReal* Extents)
{
    MinX = Center[0] - Extents[0];
    MaxX = Center[0] + Extents[0];
    MinZ = Center[2] - Extents[2];
    MaxZ = Center[2] + Extents[2];
}

bool PlusBlock::Inside(const dReal* aabb) const
{
    return aabb[0] >= MinX && aabb[1] <= MaxX && aabb[4] >= MinZ && aabb[5] <= MaxZ;
}

bool PlusBlock::MeetsFile(const dReal* aabb) const
{
    // A box touching the line between two neighbouring blocks meets both of them, so one geom can
    // belong to several leaves.
    return !(aabb[0] > MaxX || MinX > aabb[1] || aabb[4] > MaxZ || MinZ > aabb[5]);
}

dxQuadTreeSpace::dxQuadTreeSpace(dSpaceID space, const dVector3 Center, const dVector3 Extents,
                                 int Depth)
    : dxTreeSpace(space, Center, Extents, Depth, dQuadTreeSpaceClass)
{
}

dxGeom* dxQuadTreeSpace::getGeom(int)
{
    dDebug(0, "dxQuadTreeSpace::getGeom() not yet implemented");
}

dxQuadTreePlusSpace::dxQuadTreePlusSpace(dSpaceID space, const dVector3 Center,
                                         const dVector3 Extents, int Depth)
    : dxPlusTreeSpace(space, Center, Extents, Depth, dQuadTreePlusSpaceClass)
{
}

dxGeom* dxQuadTreePlusSpace::getGeom(int)
{
    dDebug(0, "dxQuadTreePlusSpace::getGeom() not yet implemented");
}

void dxQuadTreePlusSpace::collide(void*, dNearCallback*)
{
    dDebug(0, "dxQuadTreePlusSpace::collide() not yet implemented");
}

dSpaceID dQuadTreeSpaceCreate(dSpaceID space, const dVector3 Center, const dVector3 Extents,
                              int Depth)
{
    return new dxQuadTreeSpace(space, Center, Extents, Depth);
}

// The space is made with new; dSpaceDestroy deletes it.
dSpaceID dQuadTreePlusSpaceCreate(dSpaceID space, const dVector3 Center, const dVector3 Extents,
                                  int Depth)
{
    return new dxQuadTreePlusSpace(space, Center, Extents, Depth);
}
