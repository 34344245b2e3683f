#pragma once
#include "opc_buildsettings.h"

namespace Opcode
{
class AABBTree;
class AABBOptimizedTree;
class MeshInterface;

enum ModelFlag : udword
{
    MODEL_QUANTIZED = 1,   // the optimized tree stores 16-bit boxes
    MODEL_NO_LEAF = 2,     // the optimized tree folds triangles into their parents
    MODEL_SINGLE_NODE = 4, // one triangle and no tree: colliders test triangle 0 directly
};

// Build request of a model.
struct ModelCreate
{
    const MeshInterface* mIMesh = nullptr;
    BuildSettings mSettings;
    bool mNoLeaf = true;
    bool mQuantized = false;
    bool mKeepOriginal = false;
};

// The collision structure of one mesh: the mesh interface (borrowed) and the trees (owned).
class BaseModel
{
public:
    BaseModel() = default;
    virtual ~BaseModel() { Release(); }
    BaseModel(const BaseModel&) = delete;
    BaseModel& operator=(const BaseModel&) = delete;

    virtual bool Build(const ModelCreate& create) = 0;
    virtual udword GetUsedBytes() const = 0;
    // Refits the optimized tree; false without one, or for a form that does not refit.
    virtual bool Refit();

    void Release();

    bool HasLeafNodes() const { return !(mModelCode & MODEL_NO_LEAF); }
    bool IsQuantized() const { return mModelCode & MODEL_QUANTIZED; }
    bool HasSingleNode() const { return mModelCode & MODEL_SINGLE_NODE; }
    udword GetModelCode() const { return mModelCode; }
    const AABBOptimizedTree* GetTree() const { return mTree; }
    const AABBTree* GetSourceTree() const { return mSource; }
    const MeshInterface* GetMeshInterface() const { return mIMesh; }

protected:
    // Replaces the optimized tree by an empty one of the form the two bits name.
    bool CreateTree(bool bNoLeaf, bool bQuantized);

    const MeshInterface* mIMesh = nullptr;
    udword mModelCode = 0;
    AABBTree* mSource = nullptr;          // owned; null unless kept after a build
    AABBOptimizedTree* mTree = nullptr;   // owned; null before a build and for one triangle
};
} // namespace Opcode
