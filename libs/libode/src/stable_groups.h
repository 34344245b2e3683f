#pragma once
// Stable groups: rings of resting bodies that touch, woken together (dBodyEnableStableGroup).
// Only the quadtree and octree spaces build them, through their tree walk.
#include "common.h"

// Every body of the space's geoms leaves its ring (links cleared).
void resetStableGroupLinks(dxSpace* space);
// One pair met by the walk: joins the two bodies' rings when g's body rests, both are
// candidates, the bit masks allow the pair, the boxes meet and the geoms touch.
void stableGroupPair(dxGeom* g, dxGeom* p);
// Joins the rings of a and b; nothing when they already share a ring.
void joinStableGroups(dxBody* a, dxBody* b);
