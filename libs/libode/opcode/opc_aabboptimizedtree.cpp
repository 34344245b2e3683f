/*
 * Shared entry check for the flat trees' Build methods.
 */
#include "opc_aabboptimizedtree.h"

#include "opc_aabbtree.h"

namespace Opcode
{
bool AABBOptimizedTree::IsComplete(const AABBTree* pTree, udword uMinPrimitives)
{
    if (!pTree)
        return false;
    const udword n = pTree->GetNbPrimitives();
    // One triangle per leaf means 2n - 1 nodes, so 4 triangles need 7.
    return n >= uMinPrimitives && pTree->GetNbNodes() == 2 * n - 1;
}
} // namespace Opcode
