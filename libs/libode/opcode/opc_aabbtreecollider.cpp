/*
 * Finds overlapping triangle pairs of two models by descending both trees at once. The public
 * Collide checks that the models fit together and casts the trees to the type their flags select;
 * InitQuery then derives the relative transforms before any test runs. Box tests prune the
 * descent, and surviving leaves reach one of three triangle tests, which record hits through
 * AddPair. The walks share one cached triangle, mLeafVerts with mLeafIndex, already moved into the
 * other model's frame, so FetchLeaf must come right before the walk that uses it.
 */
#include "opc_aabbtreecollider.h"

#include <cstring>
#include <type_traits>

#include "lcmaths.h"
#include "opc_aabbcollisiontree.h"
#include "opc_aabbnoleaftree.h"
#include "opc_aabbquantizednoleaftree.h"
#include "opc_aabbquantizedtree.h"
#include "opc_matrix4x4.h"
#include "opc_meshinterface.h"
#include "opc_model.h"
#include "opc_triboxoverlap.h"
#include "opc_tritrioverlap.h"

namespace Opcode
{
namespace
{
// True when |t| > r, compared on raw bits: non-negative IEEE floats sort like unsigned integers,
// and the mask clears the sign of t. For t = -2 and r = 1.5 this compares 0x40000000 with
// 0x3FC00000 and reports separation. r must not be negative. Equality is not separation, so
// touching boxes overlap.
bool SeparatedBits(float t, float r)
{
    udword uT, uR;
    std::memcpy(&uT, &t, sizeof(uT));
    std::memcpy(&uR, &r, sizeof(uR));
    return (uT & 0x7FFFFFFF) > uR;
}

// Leaf-form nodes hold one primitive or two children, so the node itself is asked IsLeaf; in the
// other forms each side is asked separately.
template <class Node> constexpr bool k_LEAF_FORM =
    std::is_same_v<Node, AABBCollisionNode> || std::is_same_v<Node, AABBQuantizedNode>;

void FetchMoved(const MeshInterface* pMesh, udword uIndex, const Matrix3x3& rot,
                const Point& trans, Point aOut[3])
{
    VertexPointers vp;
    pMesh->GetTriangle(vp, uIndex);
    for (int k = 0; k < 3; ++k)
        aOut[k] = *vp.mVertex[k] * rot + trans;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Entry points

bool AABBTreeCollider::Collide(BVTCache& cache, const Matrix4x4* pWorld0,
                               const Matrix4x4* pWorld1)
{
    const Model* pModel0 = cache.Model0;
    const Model* pModel1 = cache.Model1;
    if (!pModel0 || !pModel1)
        return false;
    const bool bSingle = pModel0->HasSingleNode() || pModel1->HasSingleNode();
    // Two real trees are walked by one template, so both must have the same node form; a
    // one-triangle model has no tree to match, and its partner may have either form.
    if (!bSingle)
    {
        if (pModel0->HasLeafNodes() != pModel1->HasLeafNodes())
            return false;
        if (pModel0->IsQuantized() != pModel1->IsQuantized())
            return false;
    }
    mIMesh0 = pModel0->GetMeshInterface();
    mIMesh1 = pModel1->GetMeshInterface();
    if (!mIMesh0 || !mIMesh1)
        return false;
    if (bSingle)
    {
        CollideSingle(cache, pWorld0, pWorld1);
        return true;
    }

    const AABBOptimizedTree* pTree0 = pModel0->GetTree();
    const AABBOptimizedTree* pTree1 = pModel1->GetTree();
    if (!pTree0 || !pTree1)
    {
        // Nothing can be walked without both trees, but InitQuery still runs so that the pairs and
        // counters of the previous query do not linger.
        InitQuery(pWorld0, pWorld1);
        return true;
    }
    // These casts are unchecked: the two flags alone tell the concrete tree type, and testing
    // model 0 is enough because of the equality checks above.
    if (!pModel0->HasLeafNodes() && pModel0->IsQuantized())
        return Collide(static_cast<const AABBQuantizedNoLeafTree*>(pTree0),
                       static_cast<const AABBQuantizedNoLeafTree*>(pTree1), pWorld0, pWorld1,
                       &cache);
    if (!pModel0->HasLeafNodes())
        return Collide(static_cast<const AABBNoLeafTree*>(pTree0),
                       static_cast<const AABBNoLeafTree*>(pTree1), pWorld0, pWorld1, &cache);
    if (pModel0->IsQuantized())
        return Collide(static_cast<const AABBQuantizedTree*>(pTree0),
                       static_cast<const AABBQuantizedTree*>(pTree1), pWorld0, pWorld1, &cache);
    return Collide(static_cast<const AABBCollisionTree*>(pTree0),
                   static_cast<const AABBCollisionTree*>(pTree1), pWorld0, pWorld1, &cache);
}

bool AABBTreeCollider::Collide(const AABBCollisionTree* pTree0, const AABBCollisionTree* pTree1,
                               const Matrix4x4* pWorld0, const Matrix4x4* pWorld1,
                               BVTCache* pCache)
{
    return CollideTrees(pTree0, pTree1, pWorld0, pWorld1, pCache);
}

bool AABBTreeCollider::Collide(const AABBNoLeafTree* pTree0, const AABBNoLeafTree* pTree1,
                               const Matrix4x4* pWorld0, const Matrix4x4* pWorld1,
                               BVTCache* pCache)
{
    return CollideTrees(pTree0, pTree1, pWorld0, pWorld1, pCache);
}

bool AABBTreeCollider::Collide(const AABBQuantizedTree* pTree0, const AABBQuantizedTree* pTree1,
                               const Matrix4x4* pWorld0, const Matrix4x4* pWorld1,
                               BVTCache* pCache)
{
    return CollideTrees(pTree0, pTree1, pWorld0, pWorld1, pCache);
}

bool AABBTreeCollider::Collide(const AABBQuantizedNoLeafTree* pTree0,
                               const AABBQuantizedNoLeafTree* pTree1, const Matrix4x4* pWorld0,
                               const Matrix4x4* pWorld1, BVTCache* pCache)
{
    return CollideTrees(pTree0, pTree1, pWorld0, pWorld1, pCache);
}

template <class Tree>
bool AABBTreeCollider::CollideTrees(const Tree* pTree0, const Tree* pTree1,
                                    const Matrix4x4* pWorld0, const Matrix4x4* pWorld1,
                                    BVTCache* pCache)
{
    InitQuery(pWorld0, pWorld1);
    // The cached pair is retried first, since one hit is enough in first-contact mode. The range
    // checks reject ids left by a query on larger meshes; a fresh cache holds 0 and 1, so triangle
    // 0 is tried against triangle 1. On a hit the cache already names the pair and the walk is
    // skipped.
    if (pCache && FirstContactEnabled() && TemporalCoherenceEnabled() &&
        pCache->id0 < mIMesh0->GetNbTriangles() && pCache->id1 < mIMesh1->GetNbTriangles())
    {
        PrimTest(pCache->id0, pCache->id1);
        if (GetContactStatus())
            return true;
    }

    const auto* a = pTree0->GetNodes();
    const auto* b = pTree1->GetNodes();
    if constexpr (std::is_same_v<Tree, AABBQuantizedTree> ||
                  std::is_same_v<Tree, AABBQuantizedNoLeafTree>)
    {
        // GetBox reads these members for quantized nodes, so they must be set before the first box
        // is read back.
        mCenterCoeff0 = pTree0->GetCenterCoeff();
        mExtentsCoeff0 = pTree0->GetExtentsCoeff();
        mCenterCoeff1 = pTree1->GetCenterCoeff();
        mExtentsCoeff1 = pTree1->GetExtentsCoeff();
    }
    if constexpr (std::is_same_v<Tree, AABBQuantizedTree>)
    {
        Point ca, ea, cb, eb;
        GetBox(a, 0, ca, ea);
        GetBox(b, 1, cb, eb);
        CollideNodes(a, b, ca, ea, cb, eb);
    }
    else if constexpr (std::is_same_v<Tree, AABBCollisionTree>)
        CollideNodes(a, b);
    else
        CollideNodesNoLeaf(a, b);

    // Entries 0 and 1 are the first pair recorded; the status is checked first because the list is
    // empty without a hit.
    if (pCache && GetContactStatus())
    {
        pCache->id0 = mPairs.GetEntry(0);
        pCache->id1 = mPairs.GetEntry(1);
    }
    return true;
}

// One side has a single triangle and no tree: that triangle is walked down the other tree.
void AABBTreeCollider::CollideSingle(BVTCache& cache, const Matrix4x4* pWorld0,
                                     const Matrix4x4* pWorld1)
{
    InitQuery(pWorld0, pWorld1);
    const Model* pModel0 = cache.Model0;
    const Model* pModel1 = cache.Model1;
    if (pModel0->HasSingleNode() && pModel1->HasSingleNode())
    {
        PrimTest(0, 0);
        return;
    }
    const bool bTree1 = pModel0->HasSingleNode();
    const Model* pTreeModel = bTree1 ? pModel1 : pModel0;
    const AABBOptimizedTree* pTree = pTreeModel->GetTree();
    if (!pTree || !pTree->GetNbNodes())
        return;
    // iTreeModel names the side that has the tree. The lone triangle, index 0 of the other mesh,
    // is moved into the tree's frame so that the boxes need no rotation.
    const int iTreeModel = bTree1 ? 1 : 0;
    if (bTree1)
        FetchLeaf(0, mIMesh0, mR0to1, mT0to1);
    else
        FetchLeaf(0, mIMesh1, mR1to0, mT1to0);

    if (!pTreeModel->HasLeafNodes() && pTreeModel->IsQuantized())
    {
        const auto* p = static_cast<const AABBQuantizedNoLeafTree*>(pTree);
        (iTreeModel ? mCenterCoeff1 : mCenterCoeff0) = p->GetCenterCoeff();
        (iTreeModel ? mExtentsCoeff1 : mExtentsCoeff0) = p->GetExtentsCoeff();
        TriangleAgainstTree(p, iTreeModel);
    }
    else if (!pTreeModel->HasLeafNodes())
        TriangleAgainstTree(static_cast<const AABBNoLeafTree*>(pTree), iTreeModel);
    else if (pTreeModel->IsQuantized())
    {
        const auto* p = static_cast<const AABBQuantizedTree*>(pTree);
        (iTreeModel ? mCenterCoeff1 : mCenterCoeff0) = p->GetCenterCoeff();
        (iTreeModel ? mExtentsCoeff1 : mExtentsCoeff0) = p->GetExtentsCoeff();
        TriangleAgainstTree(p, iTreeModel);
    }
    else
        TriangleAgainstTree(static_cast<const AABBCollisionTree*>(pTree), iTreeModel);
}

template <class Tree> void AABBTreeCollider::TriangleAgainstTree(const Tree* pTree, int iTreeModel)
{
    if (iTreeModel == 1)
        CollideTriBox(pTree->GetNodes());
    else
        CollideBoxTri(pTree->GetNodes());
}

// ---------------------------------------------------------------------------------------------
// Query set-up and tests

void AABBTreeCollider::InitQuery(const Matrix4x4* pWorld0, const Matrix4x4* pWorld1)
{
    Collider::InitQuery();
    mNbBVBVTests = 0;
    mNbPrimPrimTests = 0;
    mNbBVPrimTests = 0;
    mPairs.Reset();

    Matrix4x4 inv0, inv1;
    inv0.Identity();
    inv1.Identity();
    if (pWorld0)
        InvertPRMatrix(inv0, *pWorld0);
    if (pWorld1)
        InvertPRMatrix(inv1, *pWorld1);
    // Points are row vectors, so the left factor applies first: model 0 to world, then world to
    // model 1. With model 0 at x = 5 and model 1 at x = 2, both unrotated, mT0to1 is (3, 0, 0) and
    // mT1to0 is (-3, 0, 0). A null matrix counts as identity and drops out of the product.
    const Matrix4x4 w0to1 = pWorld0 ? *pWorld0 * inv1 : inv1;
    const Matrix4x4 w1to0 = pWorld1 ? *pWorld1 * inv0 : inv0;
    w0to1.GetRotation(mR0to1);
    mT0to1 = w0to1.GetTrans();
    w1to0.GetRotation(mR1to0);
    mT1to0 = w1to0.GetTrans();
    // The small bias keeps nearly parallel edges from faking a separation: their cross product is
    // close to zero, and rounding noise could exceed an equally tiny radius. It enlarges radii, so
    // it errs towards overlap and costs at most extra visits.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            mAR.m[i][j] = lcMaths::fAbs(mR1to0.m[i][j]) + 1e-6f;
}

bool AABBTreeCollider::BoxBoxOverlap(const Point& ca, const Point& ea, const Point& cb,
                                     const Point& eb)
{
    ++mNbBVBVTests;
    const float(*R)[3] = mR1to0.m;
    const float(*A)[3] = mAR.m;
    // Separating-axis test in model 0's frame: T runs from the centre of box A to that of box B,
    // and row i of R is axis i of B. The radii below assume unit axes, hence world matrices
    // without scale.
    const Point T = cb * mR1to0 + mT1to0 - ca;

    for (int i = 0; i < 3; ++i)
        if (SeparatedBits(T[i], ea[i] + eb.x * A[0][i] + eb.y * A[1][i] + eb.z * A[2][i]))
            return false;
    for (int i = 0; i < 3; ++i)
        if (SeparatedBits(T.x * R[i][0] + T.y * R[i][1] + T.z * R[i][2],
                          ea.x * A[i][0] + ea.y * A[i][1] + ea.z * A[i][2] + eb[i]))
            return false;
    // Skipping the nine edge axes can only let some separate boxes through to deeper tests. The
    // counter is 1 on the first box test of a query, the two roots, and that one is done in full
    // whatever the setting.
    if (!mFullBoxBoxTest && mNbBVBVTests != 1)
        return true;

    // Axes A0 x Bi, A1 x Bi, A2 x Bi; the B radius uses the two other axes of B.
    for (int i = 0; i < 3; ++i)
    {
        // For i = 1, j is 2 and k is 0, so lo = 0 and hi = 2, and the first radius takes eb.x *
        // A[2][0] + eb.z * A[0][0]: each extent of B goes with the row of the other axis. The axes
        // are not normalised, as both sides of the comparison scale alike.
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        const int lo = j < k ? j : k, hi = j < k ? k : j;
        if (SeparatedBits(T.z * R[i][1] - T.y * R[i][2],
                          ea.y * A[i][2] + ea.z * A[i][1] + eb[lo] * A[hi][0] + eb[hi] * A[lo][0]))
            return false;
        if (SeparatedBits(T.x * R[i][2] - T.z * R[i][0],
                          ea.x * A[i][2] + ea.z * A[i][0] + eb[lo] * A[hi][1] + eb[hi] * A[lo][1]))
            return false;
        if (SeparatedBits(T.y * R[i][0] - T.x * R[i][1],
                          ea.x * A[i][1] + ea.y * A[i][0] + eb[lo] * A[hi][2] + eb[hi] * A[lo][2]))
            return false;
    }
    return true;
}

bool AABBTreeCollider::TriBoxOverlap(const Point& c, const Point& h)
{
    // Shifting the triangle by -c puts the box at the origin. c must be in the frame that
    // mLeafVerts was moved into.
    ++mNbBVPrimTests;
    return TriBoxOverlapAtOrigin(mLeafVerts[0] - c, mLeafVerts[1] - c, mLeafVerts[2] - c, h,
                                 mFullPrimBoxTest);
}

void AABBTreeCollider::FetchLeaf(udword uIndex, const MeshInterface* pMesh, const Matrix3x3& rot,
                                 const Point& trans)
{
    mLeafIndex = uIndex;
    FetchMoved(pMesh, uIndex, rot, trans, mLeafVerts);
}

void AABBTreeCollider::AddPair(udword id0, udword id1)
{
    // Two consecutive entries per pair, model 0's id first: GetPairs reads the storage as Pair and
    // GetNbPairs halves the count.
    mPairs.Add(id0).Add(id1);
    mFlags |= Contact;
}

// Works in model 0's frame and moves model 1's triangle on each call, leaving the cached leaf
// untouched.
void AABBTreeCollider::PrimTest(udword id0, udword id1)
{
    VertexPointers vp;
    mIMesh0->GetTriangle(vp, id0);
    const Point v0 = *vp.mVertex[0], v1 = *vp.mVertex[1], v2 = *vp.mVertex[2];
    Point u[3];
    FetchMoved(mIMesh1, id1, mR1to0, mT1to0, u);
    ++mNbPrimPrimTests;
    if (TriTriOverlap(v0, v1, v2, u[0], u[1], u[2]))
        AddPair(id0, id1);
}

// The cached triangle is model 0's, already in model 1's frame, so the mesh vertices of model 1
// are used as stored.
void AABBTreeCollider::PrimTestTriIndex(udword id1)
{
    VertexPointers vp;
    mIMesh1->GetTriangle(vp, id1);
    ++mNbPrimPrimTests;
    if (TriTriOverlap(mLeafVerts[0], mLeafVerts[1], mLeafVerts[2], *vp.mVertex[0],
                      *vp.mVertex[1], *vp.mVertex[2]))
        AddPair(mLeafIndex, id1);
}

// Mirror case: the cache holds model 1's triangle in model 0's frame, so mLeafIndex becomes the
// second id of the pair.
void AABBTreeCollider::PrimTestIndexTri(udword id0)
{
    VertexPointers vp;
    mIMesh0->GetTriangle(vp, id0);
    ++mNbPrimPrimTests;
    if (TriTriOverlap(mLeafVerts[0], mLeafVerts[1], mLeafVerts[2], *vp.mVertex[0],
                      *vp.mVertex[1], *vp.mVertex[2]))
        AddPair(id0, mLeafIndex);
}

void AABBTreeCollider::GetBox(const AABBCollisionNode* p, int, Point& c, Point& e) const
{
    c = p->mCenter;
    e = p->mExtents;
}

void AABBTreeCollider::GetBox(const AABBNoLeafNode* p, int, Point& c, Point& e) const
{
    c = p->mCenter;
    e = p->mExtents;
}

void AABBTreeCollider::GetBox(const AABBQuantizedNode* p, int iModel, Point& c, Point& e) const
{
    // Each model has its own coefficients; the wrong iModel would read the box back with the other
    // model's scale.
    Dequantize(p->mAABB, iModel ? mCenterCoeff1 : mCenterCoeff0,
               iModel ? mExtentsCoeff1 : mExtentsCoeff0, c, e);
}

void AABBTreeCollider::GetBox(const AABBQuantizedNoLeafNode* p, int iModel, Point& c,
                              Point& e) const
{
    Dequantize(p->mAABB, iModel ? mCenterCoeff1 : mCenterCoeff0,
               iModel ? mExtentsCoeff1 : mExtentsCoeff0, c, e);
}

// ---------------------------------------------------------------------------------------------
// Walks

void AABBTreeCollider::CollideNodes(const AABBCollisionNode* a, const AABBCollisionNode* b)
{
    if (!BoxBoxOverlap(a->mCenter, a->mExtents, b->mCenter, b->mExtents))
        return;
    if (a->IsLeaf() && b->IsLeaf())
    {
        PrimTest(a->GetPrimitive(), b->GetPrimitive());
        return;
    }
    if (a->IsLeaf())
    {
        CollideNodes(a, b->GetNeg());
        if (IsContactFound())
            return;
        CollideNodes(a, b->GetPos());
        return;
    }
    if (b->IsLeaf())
    {
        CollideNodes(a->GetNeg(), b);
        if (IsContactFound())
            return;
        CollideNodes(a->GetPos(), b);
        return;
    }
    const AABBCollisionNode* aSides[2] = {a->GetNeg(), a->GetPos()};
    const AABBCollisionNode* bSides[2] = {b->GetNeg(), b->GetPos()};
    for (int i = 0; i < 2; ++i)
    {
        for (int j = 0; j < 2; ++j)
        {
            // i + j is 0 only for the first pair, before which this call has tested no children;
            // the remaining pairs are skipped once IsContactFound is true.
            if (i + j && IsContactFound())
                return;
            CollideNodes(aSides[i], bSides[j]);
        }
    }
}

void AABBTreeCollider::CollideNodes(const AABBQuantizedNode* a, const AABBQuantizedNode* b,
                                    const Point& ca, const Point& ea, const Point& cb,
                                    const Point& eb)
{
    if (!BoxBoxOverlap(ca, ea, cb, eb))
        return;
    if (a->IsLeaf() && b->IsLeaf())
    {
        PrimTest(a->GetPrimitive(), b->GetPrimitive());
        return;
    }
    Point c, e;
    // One node is opened per step, and a leaf is not opened: of two inner nodes the larger goes,
    // and a tie opens b. Sizes 9 and 4 open a, 4 and 4 open b. The box of the closed node is
    // passed on, which saves reading it back again.
    if (b->IsLeaf() || (!a->IsLeaf() && a->GetSize() > b->GetSize()))
    {
        GetBox(a->GetNeg(), 0, c, e);
        CollideNodes(a->GetNeg(), b, c, e, cb, eb);
        if (IsContactFound())
            return;
        GetBox(a->GetPos(), 0, c, e);
        CollideNodes(a->GetPos(), b, c, e, cb, eb);
        return;
    }
    GetBox(b->GetNeg(), 1, c, e);
    CollideNodes(a, b->GetNeg(), ca, ea, c, e);
    if (IsContactFound())
        return;
    GetBox(b->GetPos(), 1, c, e);
    CollideNodes(a, b->GetPos(), ca, ea, c, e);
}

template <class Node> void AABBTreeCollider::CollideNodesNoLeaf(const Node* a, const Node* b)
{
    Point ca, ea, cb, eb;
    GetBox(a, 0, ca, ea);
    GetBox(b, 1, cb, eb);
    if (!BoxBoxOverlap(ca, ea, cb, eb))
        return;
    // Each side of a no-leaf node is a triangle or a further node. The two calls cover all four
    // side pairs, a's positive side first, which also fixes the order in which pairs are recorded.
    CollideSideOfA(a, true, b);
    if (IsContactFound())
        return;
    CollideSideOfA(a, false, b);
}

template <class Node> void AABBTreeCollider::CollideSideOfA(const Node* a, bool bPos, const Node* b)
{
    if (bPos ? a->HasPosLeaf() : a->HasNegLeaf())
    {
        // Fetched once for both sides of b: neither CollideTriBox nor PrimTestTriIndex writes the
        // cache, so it still holds for the negative side.
        FetchLeaf(bPos ? a->GetPosPrimitive() : a->GetNegPrimitive(), mIMesh0, mR0to1, mT0to1);
        if (b->HasPosLeaf())
            PrimTestTriIndex(b->GetPosPrimitive());
        else
            CollideTriBox(b->GetPos());
        if (IsContactFound())
            return;
        if (b->HasNegLeaf())
            PrimTestTriIndex(b->GetNegPrimitive());
        else
            CollideTriBox(b->GetNeg());
        return;
    }
    const Node* aChild = bPos ? a->GetPos() : a->GetNeg();
    if (b->HasPosLeaf())
    {
        FetchLeaf(b->GetPosPrimitive(), mIMesh1, mR1to0, mT1to0);
        CollideBoxTri(aChild);
    }
    else
        CollideNodesNoLeaf(aChild, b->GetPos());
    if (IsContactFound())
        return;
    if (b->HasNegLeaf())
    {
        // The cache must be filled again right here, as the work on b's positive side may have
        // left another triangle in it.
        FetchLeaf(b->GetNegPrimitive(), mIMesh1, mR1to0, mT1to0);
        CollideBoxTri(aChild);
    }
    else
        CollideNodesNoLeaf(aChild, b->GetNeg());
}

// The cached model-0 triangle (in model 1's frame) against a model-1 subtree.
template <class Node> void AABBTreeCollider::CollideTriBox(const Node* b)
{
    // One cached triangle serves the whole subtree, since nothing below this call fetches another.
    Point c, e;
    GetBox(b, 1, c, e);
    if (!TriBoxOverlap(c, e))
        return;
    if constexpr (k_LEAF_FORM<Node>)
    {
        if (b->IsLeaf())
        {
            PrimTestTriIndex(b->GetPrimitive());
            return;
        }
        CollideTriBox(b->GetPos());
        if (IsContactFound())
            return;
        CollideTriBox(b->GetNeg());
    }
    else
    {
        // A leaf side has no box of its own in this node form, so its triangle is tested directly.
        if (b->HasPosLeaf())
            PrimTestTriIndex(b->GetPosPrimitive());
        else
            CollideTriBox(b->GetPos());
        if (IsContactFound())
            return;
        if (b->HasNegLeaf())
            PrimTestTriIndex(b->GetNegPrimitive());
        else
            CollideTriBox(b->GetNeg());
    }
}

// The cached model-1 triangle (in model 0's frame) against a model-0 subtree.
template <class Node> void AABBTreeCollider::CollideBoxTri(const Node* a)
{
    Point c, e;
    GetBox(a, 0, c, e);
    if (!TriBoxOverlap(c, e))
        return;
    if constexpr (k_LEAF_FORM<Node>)
    {
        if (a->IsLeaf())
        {
            PrimTestIndexTri(a->GetPrimitive());
            return;
        }
        CollideBoxTri(a->GetPos());
        if (IsContactFound())
            return;
        CollideBoxTri(a->GetNeg());
    }
    else
    {
        // As in CollideTriBox, a leaf side skips the box test, and the positive side goes first.
        if (a->HasPosLeaf())
            PrimTestIndexTri(a->GetPosPrimitive());
        else
            CollideBoxTri(a->GetPos());
        if (IsContactFound())
            return;
        if (a->HasNegLeaf())
            PrimTestIndexTri(a->GetNegPrimitive());
        else
            CollideBoxTri(a->GetNeg());
    }
}
} // namespace Opcode
