/*
 * Manages a model's two trees: both are freed together, and the optimized one can be replaced or
 * refitted to the mesh. CreateTree leaves the new tree empty, so the caller must build it before
 * use.
 */
#include "opc_basemodel.h"

#include "opc_aabbcollisiontree.h"
#include "opc_aabbnoleaftree.h"
#include "opc_aabbquantizednoleaftree.h"
#include "opc_aabbquantizedtree.h"
#include "opc_aabbtree.h"

namespace Opcode
{
bool BaseModel::Refit()
{
    return mTree ? mTree->Refit(mIMesh) : false;
}

void BaseModel::Release()
{
    OpcDelete(mSource);
    OpcDelete(mTree);
}

bool BaseModel::CreateTree(bool bNoLeaf, bool bQuantized)
{
    OpcDelete(mTree);
    // The single-node bit goes too: a model that has a tree must not be answered as one lone
    // triangle.
    mModelCode &= ~(MODEL_NO_LEAF | MODEL_QUANTIZED | MODEL_SINGLE_NODE);
    if (bNoLeaf)
        mModelCode |= MODEL_NO_LEAF;
    if (bQuantized)
        mModelCode |= MODEL_QUANTIZED;

    if (bNoLeaf && bQuantized)
        mTree = OpcNew<AABBQuantizedNoLeafTree>(k_OPC_SOURCE_BASEMODEL, 106);
    else if (bNoLeaf)
        mTree = OpcNew<AABBNoLeafTree>(k_OPC_SOURCE_BASEMODEL, 107);
    else if (bQuantized)
        mTree = OpcNew<AABBQuantizedTree>(k_OPC_SOURCE_BASEMODEL, 111);
    else
        mTree = OpcNew<AABBCollisionTree>(k_OPC_SOURCE_BASEMODEL, 112);
    return mTree != nullptr;
}
} // namespace Opcode
