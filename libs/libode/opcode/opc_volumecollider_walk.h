/*
 * Picks one of four tree layouts and one of two triangle policies, then starts the matching walk
 * of VolumeCollider at the root. The casts rely on HasLeafNodes and IsQuantized describing the
 * tree's real type. The current model and the touched list must be set before the call.
 */
#pragma once
// Body of VolumeCollider::WalkModelTree, kept apart so that the tree headers stay out of
// the collider's own header.
#include "opc_aabbcollisiontree.h"
#include "opc_aabbnoleaftree.h"
#include "opc_aabbquantizednoleaftree.h"
#include "opc_aabbquantizedtree.h"
#include "opc_basemodel.h"

namespace Opcode
{
template <class D> void VolumeCollider::WalkModelTree(D& d)
{
    const AABBOptimizedTree* pTree = mCurrentModel->GetTree();
    // An empty tree adds nothing to the list.
    if (!pTree || !pTree->GetNbNodes())
        return;
    // Read once and turned into a template argument, so the walk does not ask again per triangle.
    const bool bPrim = !SkipPrimitiveTests();
    const bool bQuantized = mCurrentModel->IsQuantized();
    if (mCurrentModel->HasLeafNodes() && !bQuantized)
    {
        const AABBCollisionNode* pRoot = static_cast<const AABBCollisionTree*>(pTree)->GetNodes();
        bPrim ? WalkLeafForm<D, true>(d, pRoot) : WalkLeafForm<D, false>(d, pRoot);
    }
    else if (mCurrentModel->HasLeafNodes())
    {
        const AABBQuantizedTree* pQ = static_cast<const AABBQuantizedTree*>(pTree);
        // GetNodeBox dequantizes with these members, so they must be set before the walk starts.
        mCenterCoeff = pQ->GetCenterCoeff();
        mExtentsCoeff = pQ->GetExtentsCoeff();
        bPrim ? WalkLeafForm<D, true>(d, pQ->GetNodes()) : WalkLeafForm<D, false>(d, pQ->GetNodes());
    }
    else if (!bQuantized)
    {
        const AABBNoLeafNode* pRoot = static_cast<const AABBNoLeafTree*>(pTree)->GetNodes();
        bPrim ? WalkNoLeafForm<D, true>(d, pRoot) : WalkNoLeafForm<D, false>(d, pRoot);
    }
    else
    {
        const AABBQuantizedNoLeafTree* pQ = static_cast<const AABBQuantizedNoLeafTree*>(pTree);
        mCenterCoeff = pQ->GetCenterCoeff();
        mExtentsCoeff = pQ->GetExtentsCoeff();
        bPrim ? WalkNoLeafForm<D, true>(d, pQ->GetNodes())
              : WalkNoLeafForm<D, false>(d, pQ->GetNodes());
    }
}
} // namespace Opcode
