/*
 * Supplies the three-dimensional box arithmetic behind the octree and octree-plus spaces:
 * splitting a box into eight, setting a block's bounds and testing a geom's box against them. Both
 * block types forward to the same helpers, so the two trees divide space alike. The tree bases
 * from collision_treespace.h take these block types as template arguments, and the space
 * constructors only pass their arguments and a class constant on to them. A tested box is six
 * values: min and max X, then Y, then Z.
 */
#include "collision_octreespace.h"

namespace
{
// Child 4i + 2j + k: i, j, k select the lower or upper half in X, Y and Z.
void octChildBox(const dReal* Center, const dReal* Extents, int c, dReal* childCenter,
                 dReal* childExtents)
{
    // c must be 0 to 7; 5 gives {1, 0, 1}: upper half in X, lower in Y, upper in Z.
    const int index[3] = {c / 4, (c / 2) % 2, c % 2};
    for (int a = 0; a < 3; a++)
    {
        // Extents are half sizes. The outputs must not be the input arrays, because Extents[a] is
        // read again after childExtents[a] is written.
        childExtents[a] = Extents[a] / 2;
        // With centre 0 and extent 8 the child extent is 4, and the centre becomes -8 + 4 = -4 for
        // index 0 or -4 + 8 = 4 for index 1.
        childCenter[a] = (Center[a] - Extents[a]) + childExtents[a] + index[a] * Extents[a];
    }
    childExtents[3] = 0;
    childCenter[3] = 0;
}

void octSetBounds(dReal* Min, dReal* Max, const dReal* Center, const dReal* Extents)
{
    for (int a = 0; a < 3; a++)
    {
        Min[a] = Center[a] - Extents[a];
        Max[a] = Center[a] + Extents[a];
    }
    Min[3] = Max[3] = 0;
}

// Inclusive: a box lying exactly on the bounds is still inside.
bool octInside(const dReal* Min, const dReal* Max, const dReal* aabb)
{
    return aabb[0] >= Min[0] && aabb[1] <= Max[0] && aabb[2] >= Min[1] && aabb[3] <= Max[1] &&
           aabb[4] >= Min[2] && aabb[5] <= Max[2];
}

// Touching counts here: a box from X = -1 to 0 meets both [-8, 0] and [0, 8] on that axis, whereas
// octMeetsOpen accepts only the first.
bool octMeetsClosed(const dReal* Min, const dReal* Max, const dReal* aabb)
{
    return !(aabb[0] > Max[0] || Min[0] > aabb[1] || aabb[2] > Max[1] || Min[1] > aabb[3] ||
             aabb[4] > Max[2] || Min[2] > aabb[5]);
}

// Touching on a face does not count.
bool octMeetsOpen(const dReal* Min, const dReal* Max, const dReal* aabb)
{
    return aabb[0] < Max[0] && aabb[1] > Min[0] && aabb[2] < Max[1] && aabb[3] > Min[1] &&
           aabb[4] < Max[2] && aabb[5] > Min[2];
}
} // namespace

void OctreeBlock::ChildBox(const dReal* Center, const dReal* Extents, int c, dReal* childCenter,
                           dReal* childExtents)
{
    octChildBox(Center, Extents, c, childCenter, childExtents);
}

void OctreeBlock::SetBounds(const dReal* Center, const dReal* Extents)
{
    octSetBounds(Min, Max, Center, Extents);
}

bool OctreeBlock::Inside(const dReal* aabb) const
{
    return octInside(Min, Max, aabb);
}

bool OctreeBlock::MeetsQuery(const dReal* aabb) const
{
    return octMeetsOpen(Min, Max, aabb);
}

void OctreePlusBlock::ChildBox(const dReal* Center, const dReal* Extents, int c, dReal* childCenter,
                               dReal* childExtents)
{
    octChildBox(Center, Extents, c, childCenter, childExtents);
}

void OctreePlusBlock::SetBounds(const dReal* Center, const dReal* Extents)
{
    octSetBounds(Min, Max, Center, Extents);
}

bool OctreePlusBlock::Inside(const dReal* aabb) const
{
    return octInside(Min, Max, aabb);
}

bool OctreePlusBlock::MeetsFile(const dReal* aabb) const
{
    return octMeetsClosed(Min, Max, aabb);
}

bool OctreePlusBlock::MeetsQuery(const dReal* aabb) const
{
    return octMeetsOpen(Min, Max, aabb);
}

dxOctTreeSpace::dxOctTreeSpace(dSpaceID space, const dVector3 Center, const dVector3 Extents,
                               int Depth)
    : dxTreeSpace(space, Center, Extents, Depth, dOctTreeSpaceClass)
{
}

dxGeom* dxOctTreeSpace::getGeom(int)
{
    dDebug(0, "dxOctTreeSpace::getGeom() not yet implemented");
}

dxOctTreePlusSpace::dxOctTreePlusSpace(dSpaceID space, const dVector3 Center,
                                       const dVector3 Extents, int Depth)
    : dxPlusTreeSpace(space, Center, Extents, Depth, dOctTreePlusSpaceClass)
{
}

dxGeom* dxOctTreePlusSpace::getGeom(int)
{
    dDebug(0, "dxOctTreePlusSpace::getGeom() not yet implemented");
}

void dxOctTreePlusSpace::collide(void*, dNearCallback*)
{
    dDebug(0, "dxOctTreePlusSpace::collide() not yet implemented");
}

// The space is made with new; dSpaceDestroy deletes it.
dSpaceID dOctTreeSpaceCreate(dSpaceID space, const dVector3 Center, const dVector3 Extents,
                             int Depth)
{
    return new dxOctTreeSpace(space, Center, Extents, Depth);
}

dSpaceID dOctTreePlusSpaceCreate(dSpaceID space, const dVector3 Center, const dVector3 Extents,
                                 int Depth)
{
    return new dxOctTreePlusSpace(space, Center, Extents, Depth);
}
