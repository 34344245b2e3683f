/*
 * Supplies the default subdivision policy: runs are cut at the box centre until they fit mLimit.
 */
#include "opc_aabbtreebuilder.h"

namespace Opcode
{
float AABBTreeBuilder::GetSplitValue(const udword*, udword, const AABB& box, udword uAxis) const
{
    return box.mCenter[int(uAxis)];
}

bool AABBTreeBuilder::ValidateSubdivision(const udword*, udword uNb, const AABB&) const
{
    return uNb > mSettings.mLimit;
}
} // namespace Opcode
