#pragma once
#include "opc_collider.h"
#include "opc_container.h"
#include "opc_matrix3x3.h"
#include "opc_optimizednodes.h"

namespace Opcode
{
class AABBCollisionTree;
class AABBNoLeafTree;
class AABBQuantizedTree;
class AABBQuantizedNoLeafTree;
class Matrix4x4;
class Model;

// The query record of the tree-against-tree collider, owned by the caller. id0 and id1 keep
// the first pair of the last query that found contact (temporal coherence only).
struct BVTCache
{
    udword id0 = 0;
    udword id1 = 1;
    const Model* Model0 = nullptr; // borrowed
    const Model* Model1 = nullptr; // borrowed
};

// A pair of overlapping triangles: id0 of model 0, id1 of model 1.
struct Pair
{
    udword id0;
    udword id1;
};

// Lists every pair of overlapping triangles of two models, each placed by its own rigid
// transform, by walking both trees together. A one-triangle model (no tree) is tested as
// one triangle against the other tree, or against the other triangle.
class AABBTreeCollider : public Collider
{
public:
    AABBTreeCollider() = default;
    const char* ValidateSettings() override { return ValidateTemporalCoherence(mFlags); }

    // pWorld0 and pWorld1 carry the models into the world (null: identity). False, with the
    // previous result kept, for a missing model or mesh or two tree forms that differ.
    bool Collide(BVTCache& cache, const Matrix4x4* pWorld0 = nullptr,
                 const Matrix4x4* pWorld1 = nullptr);

    udword GetNbPairs() const { return mPairs.GetNbEntries() >> 1; }
    const Pair* GetPairs() const { return reinterpret_cast<const Pair*>(mPairs.GetEntries()); }
    // Frees the pair storage (the next query grows it again).
    void ReleasePairs() { mPairs.Empty(); }
    udword GetPairsCapacity() const { return mPairs.GetCapacity(); }

    void SetFullBoxBoxTest(bool b) { mFullBoxBoxTest = b; }
    void SetFullPrimBoxTest(bool b) { mFullPrimBoxTest = b; }
    udword GetNbBVBVTests() const { return mNbBVBVTests; }
    udword GetNbPrimPrimTests() const { return mNbPrimPrimTests; }
    udword GetNbBVPrimTests() const { return mNbBVPrimTests; }

protected:
    bool Collide(const AABBCollisionTree* pTree0, const AABBCollisionTree* pTree1,
                 const Matrix4x4* pWorld0, const Matrix4x4* pWorld1, BVTCache* pCache);
    bool Collide(const AABBNoLeafTree* pTree0, const AABBNoLeafTree* pTree1,
                 const Matrix4x4* pWorld0, const Matrix4x4* pWorld1, BVTCache* pCache);
    bool Collide(const AABBQuantizedTree* pTree0, const AABBQuantizedTree* pTree1,
                 const Matrix4x4* pWorld0, const Matrix4x4* pWorld1, BVTCache* pCache);
    bool Collide(const AABBQuantizedNoLeafTree* pTree0, const AABBQuantizedNoLeafTree* pTree1,
                 const Matrix4x4* pWorld0, const Matrix4x4* pWorld1, BVTCache* pCache);

    using Collider::InitQuery;
    void InitQuery(const Matrix4x4* pWorld0, const Matrix4x4* pWorld1);

    bool BoxBoxOverlap(const Point& ca, const Point& ea, const Point& cb, const Point& eb);
    bool TriBoxOverlap(const Point& c, const Point& h);
    void FetchLeaf(udword uIndex, const MeshInterface* pMesh, const Matrix3x3& rot,
                   const Point& trans);
    void PrimTest(udword id0, udword id1);
    void PrimTestTriIndex(udword id1);
    void PrimTestIndexTri(udword id0);

    // The walks, one per node form (boxes read back with the model's own coefficients).
    void CollideNodes(const AABBCollisionNode* a, const AABBCollisionNode* b);
    void CollideNodes(const AABBQuantizedNode* a, const AABBQuantizedNode* b, const Point& ca,
                      const Point& ea, const Point& cb, const Point& eb);
    template <class Node> void CollideNodesNoLeaf(const Node* a, const Node* b);
    template <class Node> void CollideSideOfA(const Node* a, bool bPos, const Node* b);
    template <class Node> void CollideTriBox(const Node* b);
    template <class Node> void CollideBoxTri(const Node* a);

    void GetBox(const AABBCollisionNode* p, int, Point& c, Point& e) const;
    void GetBox(const AABBNoLeafNode* p, int, Point& c, Point& e) const;
    void GetBox(const AABBQuantizedNode* p, int iModel, Point& c, Point& e) const;
    void GetBox(const AABBQuantizedNoLeafNode* p, int iModel, Point& c, Point& e) const;

private:
    void CollideSingle(BVTCache& cache, const Matrix4x4* pWorld0, const Matrix4x4* pWorld1);
    template <class Tree> void TriangleAgainstTree(const Tree* pTree, int iTreeModel);
    template <class Tree> bool CollideTrees(const Tree* pTree0, const Tree* pTree1,
                                            const Matrix4x4* pWorld0, const Matrix4x4* pWorld1,
                                            BVTCache* pCache);
    void AddPair(udword id0, udword id1);

    Container mPairs; // (id0, id1) per overlapping pair; storage kept between queries
    const MeshInterface* mIMesh0 = nullptr;
    const MeshInterface* mIMesh1 = nullptr;
    udword mNbBVBVTests = 0;
    udword mNbPrimPrimTests = 0;
    udword mNbBVPrimTests = 0;
    Matrix3x3 mAR;
    Matrix3x3 mR0to1;
    Matrix3x3 mR1to0;
    Point mT0to1;
    Point mT1to0;
    Point mCenterCoeff0;
    Point mExtentsCoeff0;
    Point mCenterCoeff1;
    Point mExtentsCoeff1;
    Point mLeafVerts[3];
    udword mLeafIndex = 0;
    bool mFullBoxBoxTest = true;
    bool mFullPrimBoxTest = true;
};
} // namespace Opcode
