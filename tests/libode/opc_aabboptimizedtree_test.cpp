/*
 * Turns one generic box tree into four optimized forms, with or without leaf nodes and with float
 * or quantized boxes, and checks their node counts, child order, bounds, walks and refits.
 * BuildGeneric comes first because the forms are built from the generic tree, not from the mesh.
 * The float forms then serve as the reference for the quantized ones, compared node by node at
 * equal indices. Each test declares its services object first, so it exists before the trees
 * allocate and is destroyed after them.
 */
#include <gtest/gtest.h>

#include "coreservices.h"
#include "opc_aabbcollisiontree.h"
#include "opc_aabbnoleaftree.h"
#include "opc_aabbquantizednoleaftree.h"
#include "opc_aabbquantizedtree.h"
#include "opc_aabbtree.h"
#include "opc_aabbtreeoftrianglesbuilder.h"
#include "opc_testmesh.h"

using namespace Opcode;
using opctest::sTestMesh;

namespace
{
// The builder keeps a pointer to the mesh, so the mesh must outlive the build. A limit of 1 asks
// for one triangle per leaf, but the rules decide whether splitting happens at all. A failed
// ASSERT_TRUE here leaves only this helper; the calling test goes on.
void BuildGeneric(const sTestMesh& m, AABBTree& tree, AABBTreeOfTrianglesBuilder& b, udword rules)
{
    b.mSettings.mRules = rules;
    b.mSettings.mLimit = 1;
    b.mNbPrimitives = m.NbTris();
    b.mIMesh = &m.mesh;
    ASSERT_TRUE(tree.Build(&b));
}

// With limit 1 these rules give a complete tree, which the optimized forms need; rules of 0 leave
// one undivided node instead.
constexpr udword k_RULES_38 = SPLIT_SPLATTER_POINTS | SPLIT_BEST_AXIS | SPLIT_GEOM_CENTER;

// pUser must point to an int, which the caller sets to zero first. Returning true lets the walk go
// on to the remaining nodes.
bool CountNodes(const void*, void* pUser)
{
    ++*static_cast<int*>(pUser);
    return true;
}
} // namespace

TEST(AABBOptimizedTree, TwoTrianglesInEachForm)
{
    cTestCoreServices services;
    sTestMesh m;
    // The triangle with the larger x is added first on purpose. The split along x puts it on the
    // positive side, so primitive 0 is expected in the positive child and primitive 1 in the
    // negative one.
    m.AddTriangle(Point(10, 0, 0), Point(11, 0, 0), Point(10, 1, 0));
    m.AddTriangle(Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0));
    m.Finish();
    AABBTree generic;
    AABBTreeOfTrianglesBuilder b;
    BuildGeneric(m, generic, b, k_RULES_38);

    AABBCollisionTree collision;
    ASSERT_TRUE(collision.Build(&generic));
    // n triangles give 2n - 1 nodes with leaves and n - 1 without: here 3 and 1.
    ASSERT_EQ(collision.GetNbNodes(), 3u);
    const AABBCollisionNode* c = collision.GetNodes();
    // Only the positive child is looked up through a pointer; the negative one is expected right
    // behind it, at c[2].
    EXPECT_EQ(c[0].GetPos(), &c[1]);
    EXPECT_TRUE(c[1].IsLeaf());
    EXPECT_EQ(c[1].GetPrimitive(), 0u);
    EXPECT_EQ(c[2].GetPrimitive(), 1u);
    EXPECT_EQ(collision.GetUsedBytes(), 3 * sizeof(AABBCollisionNode));

    AABBNoLeafTree noLeaf;
    ASSERT_TRUE(noLeaf.Build(&generic));
    ASSERT_EQ(noLeaf.GetNbNodes(), 1u);
    // Both children of the only node are leaves, so their triangle numbers sit in the node itself
    // and no further nodes are stored.
    EXPECT_TRUE(noLeaf.GetNodes()[0].HasPosLeaf());
    EXPECT_TRUE(noLeaf.GetNodes()[0].HasNegLeaf());
    EXPECT_EQ(noLeaf.GetNodes()[0].GetPosPrimitive(), 0u);
    EXPECT_EQ(noLeaf.GetNodes()[0].GetNegPrimitive(), 1u);
    EXPECT_EQ(noLeaf.GetUsedBytes(), sizeof(AABBNoLeafNode));
}

TEST(AABBOptimizedTree, EveryFormRefusesIncompleteTrees)
{
    cTestCoreServices services;
    sTestMesh m;
    opctest::MakeRandomSoup(m, 9, 6, 3.0f);
    AABBTree generic;
    AABBTreeOfTrianglesBuilder b;
    BuildGeneric(m, generic, b, 0); // one node over six triangles
    AABBCollisionTree t0;
    AABBNoLeafTree t1;
    AABBQuantizedTree t2;
    AABBQuantizedNoLeafTree t3;
    // Going through the base class runs the same two refusals, an undivided tree and a null one,
    // on all four forms.
    AABBOptimizedTree* forms[] = {&t0, &t1, &t2, &t3};
    for (AABBOptimizedTree* p : forms)
    {
        EXPECT_FALSE(p->Build(&generic));
        EXPECT_FALSE(p->Build(nullptr));
    }
}

TEST(AABBOptimizedTree, QuantizedBoxesHoldTheirFloatBoxes)
{
    cTestCoreServices services;
    sTestMesh m;
    opctest::MakeRandomSoup(m, 21, 300, 8.0f);
    AABBTree generic;
    AABBTreeOfTrianglesBuilder b;
    BuildGeneric(m, generic, b, k_RULES_38);

    AABBNoLeafTree plain;
    AABBQuantizedNoLeafTree quantized;
    ASSERT_TRUE(plain.Build(&generic));
    ASSERT_TRUE(quantized.Build(&generic));
    ASSERT_EQ(plain.GetNbNodes(), m.NbTris() - 1);
    ASSERT_EQ(quantized.GetNbNodes(), plain.GetNbNodes());
    for (udword i = 0; i < plain.GetNbNodes(); ++i)
    {
        const AABBNoLeafNode& f = plain.GetNodes()[i];
        const AABBQuantizedNoLeafNode& q = quantized.GetNodes()[i];
        Point c, e;
        Dequantize(q.mAABB, quantized.GetCenterCoeff(), quantized.GetExtentsCoeff(), c, e);
        for (int a = 0; a < 3; ++a)
        {
            // The flat-axis test expects 0xFFFF together with a zero coefficient. These triangles
            // have thickness on all axes, so their extents must stay below it.
            ASSERT_LT(q.mAABB.mExtents[a], 0xFFFF);
            // There is no tolerance here: quantizing must round outward. A box smaller than its
            // float box by even one step could make a query miss a triangle.
            EXPECT_LE(c[a] - e[a], f.mCenter[a] - f.mExtents[a]) << "node " << i;
            EXPECT_GE(c[a] + e[a], f.mCenter[a] + f.mExtents[a]) << "node " << i;
        }
        // Same shape: triangles in the same places, children at the same indices.
        EXPECT_EQ(q.HasPosLeaf(), f.HasPosLeaf());
        // The leaf flag decides whether the positive side is read as a triangle number or as a
        // child. The two trees own separate node arrays, so children are compared as offsets from
        // the start of their array, not as pointers.
        if (f.HasPosLeaf())
            EXPECT_EQ(q.GetPosPrimitive(), f.GetPosPrimitive());
        else
            EXPECT_EQ(q.GetPos() - quantized.GetNodes(), f.GetPos() - plain.GetNodes());
    }

    AABBCollisionTree plainLeaf;
    AABBQuantizedTree quantizedLeaf;
    ASSERT_TRUE(plainLeaf.Build(&generic));
    ASSERT_TRUE(quantizedLeaf.Build(&generic));
    // Walking must reach as many nodes as the build stored: for 300 triangles, 299 without leaves
    // and 599 with them.
    int n0 = 0, n1 = 0, n2 = 0, n3 = 0;
    EXPECT_TRUE(plain.Walk(CountNodes, &n0));
    EXPECT_TRUE(quantized.Walk(CountNodes, &n1));
    EXPECT_TRUE(plainLeaf.Walk(CountNodes, &n2));
    EXPECT_TRUE(quantizedLeaf.Walk(CountNodes, &n3));
    EXPECT_EQ(n0, int(m.NbTris() - 1));
    EXPECT_EQ(n1, n0);
    EXPECT_EQ(n2, int(2 * m.NbTris() - 1));
    EXPECT_EQ(n3, n2);
    EXPECT_FALSE(plain.Walk(nullptr, nullptr));
}

TEST(AABBOptimizedTree, FlatAxisQuantizesToZeroCoefficient)
{
    cTestCoreServices services;
    sTestMesh m;
    opctest::MakeTerrain(m, 4, 4, 1.0f, 1);
    // Vertices are stored as x, y, z in one float array, so the y values sit at 1, 4, 7 and so on.
    for (size_t i = 1; i < m.aVerts.size(); i += 3)
        m.aVerts[i] = 0.0f; // every box flat in y, centred on y = 0
    AABBTree generic;
    AABBTreeOfTrianglesBuilder b;
    BuildGeneric(m, generic, b, k_RULES_38);
    AABBQuantizedTree q;
    ASSERT_TRUE(q.Build(&generic));
    // The flatness is carried by the zero coefficient, while the stored extent holds its top value
    // instead of 0.
    EXPECT_EQ(q.GetExtentsCoeff().y, 0.0f);
    EXPECT_EQ(q.GetCenterCoeff().y, 0.0f);
    for (udword i = 0; i < q.GetNbNodes(); ++i)
        EXPECT_EQ(q.GetNodes()[i].mAABB.mExtents[1], 0xFFFF);
}

TEST(AABBOptimizedTree, NoLeafRefitFollowsMovedVertices)
{
    cTestCoreServices services;
    sTestMesh m;
    opctest::MakeTerrain(m, 6, 6, 1.0f, 2);
    AABBTree generic;
    AABBTreeOfTrianglesBuilder b;
    BuildGeneric(m, generic, b, k_RULES_38);
    AABBNoLeafTree t;
    ASSERT_TRUE(t.Build(&generic));
    // The values change in place without resizing the array, so the mesh still points at valid
    // storage and Refit reads the moved heights.
    for (size_t i = 1; i < m.aVerts.size(); i += 3)
        m.aVerts[i] += 5.0f;
    EXPECT_FALSE(t.Refit(nullptr));
    ASSERT_TRUE(t.Refit(&m.mesh));
    // The root box is the box of all vertices again.
    float minY = 1e30f, maxY = -1e30f;
    for (size_t i = 1; i < m.aVerts.size(); i += 3)
    {
        minY = std::min(minY, m.aVerts[i]);
        maxY = std::max(maxY, m.aVerts[i]);
    }
    // Nodes store centre and half size, so the bounds are rebuilt as centre minus and plus extent;
    // rounding in that form calls for a float comparison with slack.
    EXPECT_FLOAT_EQ(t.GetNodes()[0].mCenter.y - t.GetNodes()[0].mExtents.y, minY);
    EXPECT_FLOAT_EQ(t.GetNodes()[0].mCenter.y + t.GetNodes()[0].mExtents.y, maxY);
    AABBCollisionTree c;
    EXPECT_FALSE(c.Refit(&m.mesh));
}

// Small triangles far from the origin: a centre step is coarser than 65535 plain extent steps,
// so the extent scale is capped to keep every read-back box around its float box.
TEST(AABBOptimizedTree, QuantizedBoxesHoldSmallTrianglesFarFromTheOrigin)
{
    cTestCoreServices services;
    sTestMesh m;
    for (int i = 0; i < 64; i++)
    {
        // Floats near 10000 are about 0.001 apart, so these x steps and widths are at the limit of
        // what a coordinate can hold there.
        const float x = 10000.0f + 0.001f * float(i % 8), z = 0.001f * float(i / 8);
        m.AddTriangle(Point(x, 0, z), Point(x + 0.0005f, 0.0001f, z), Point(x, 0.0002f, z + 0.0005f));
    }
    m.Finish();
    AABBTree generic;
    AABBTreeOfTrianglesBuilder b;
    BuildGeneric(m, generic, b, k_RULES_38);
    AABBQuantizedTree quantized;
    ASSERT_TRUE(quantized.Build(&generic));
    AABBCollisionTree plain;
    ASSERT_TRUE(plain.Build(&generic));
    for (udword i = 0; i < plain.GetNbNodes(); ++i)
    {
        Point c, e;
        // Index i must mean the same node in both trees, which holds because both are built from
        // the same generic tree.
        Dequantize(quantized.GetNodes()[i].mAABB, quantized.GetCenterCoeff(),
                   quantized.GetExtentsCoeff(), c, e);
        const AABBCollisionNode& f = plain.GetNodes()[i];
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_LE(c[a] - e[a], f.mCenter[a] - f.mExtents[a]) << "node " << i << " axis " << a;
            EXPECT_GE(c[a] + e[a], f.mCenter[a] + f.mExtents[a]) << "node " << i << " axis " << a;
        }
    }
}
