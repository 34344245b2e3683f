/*
 * Builds a model in two stages: a generic tree over the mesh's triangles, then the optimized tree
 * derived from it. The request is checked before the old trees are released, so a refused one
 * costs nothing.
 */
#include "opc_model.h"

#include "opc_aabboptimizedtree.h"
#include "opc_aabbtree.h"
#include "opc_aabbtreeoftrianglesbuilder.h"
#include "opc_meshinterface.h"

namespace Opcode
{
namespace
{
constexpr int32_t k_SOURCE_TREE_LINE = 168;
}

bool Model::Build(const ModelCreate& create)
{
    const MeshInterface* pMesh = create.mIMesh;
    if (!pMesh || !pMesh->IsValid() || create.mSettings.mLimit != 1)
        return false;
    // Indices come from asset files: one past the vertex array would read foreign memory in
    // every later query.
    if (pMesh->FindBadTriangle() != pMesh->GetNbTriangles())
        return false;

    Release();
    mIMesh = pMesh;
    if (pMesh->GetNbTriangles() == 1)
    {
        // Assigned rather than or-ed, which also drops the form bits of an earlier build.
        mModelCode = MODEL_SINGLE_NODE;
        return true;
    }

    mSource = OpcNew<AABBTree>(k_OPC_SOURCE_MODEL, k_SOURCE_TREE_LINE);
    if (!mSource)
        return false;
    AABBTreeOfTrianglesBuilder builder;
    builder.mSettings = create.mSettings;
    builder.mNbPrimitives = pMesh->GetNbTriangles();
    builder.mIMesh = pMesh;
    // On failure the source tree stays in mSource and is freed by the next Release.
    if (!mSource->Build(&builder))
        return false;

    if (!CreateTree(create.mNoLeaf, create.mQuantized) || !mTree->Build(mSource))
        return false;
    // Only now can the source go, since the optimized tree is built from it.
    if (!create.mKeepOriginal)
        OpcDelete(mSource);
    return true;
}

udword Model::GetUsedBytes() const
{
    return mTree ? mTree->GetUsedBytes() : 0;
}
} // namespace Opcode
