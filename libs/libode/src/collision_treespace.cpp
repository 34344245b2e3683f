/*
 * Holds the non-template helpers of the tree spaces: taking a geom out of a space's dirty list and
 * geom list, and linking a moving tree to a plus tree.
 */
#include "collision_octreespace.h"
#include "collision_quadtreespace.h"

void dRemoveFromDirtyList(dArray<dxGeom*>& list, dxGeom* g)
{
    for (int32_t i = 0; i < list.getSize(); i++)
    {
        if (list[i] == g)
        {
            for (int32_t j = i + 1; j < list.getSize(); j++)
                list[j - 1] = list[j];
            list.setSize(list.getSize() - 1);
            return;
        }
    }
}

void dUnlinkFromSpaceList(dxSpace* space, dxGeom* g)
{
    // link addresses the pointer that leads to g, so unlinking the head needs no special case.
    dxGeom** link = &space->first;
    while (*link && *link != g)
        link = &(*link)->next;
    if (*link)
    {
        *link = g->next;
        space->count--;
    }
}

int dSpaceLinkTrees(dSpaceID moving, dSpaceID plus)
{
    // The type tags justify the static casts; mixed shapes or swapped arguments link nothing and
    // return 0.
    if (moving->type == dQuadTreeSpaceClass && plus->type == dQuadTreePlusSpaceClass)
    {
        dLinkTreeSpaces(static_cast<dxQuadTreeSpace*>(moving),
                        static_cast<dxQuadTreePlusSpace*>(plus));
        return 1;
    }
    if (moving->type == dOctTreeSpaceClass && plus->type == dOctTreePlusSpaceClass)
    {
        dLinkTreeSpaces(static_cast<dxOctTreeSpace*>(moving),
                        static_cast<dxOctTreePlusSpace*>(plus));
        return 1;
    }
    return 0;
}
