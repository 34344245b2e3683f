/*
 * Builds generic box trees under different split rules and checks their shape, their boxes and the
 * order of their triangle indices. sBuilt bundles the builder with its tree, and CheckNode walks
 * the result from the root, testing each node against the mesh and counting nodes and leaves. The
 * services object comes first in each test because it checks for leaks when the trees are gone.
 */
#include <gtest/gtest.h>

#include "coreservices.h"
#include "opc_aabbtree.h"
#include "opc_aabbtreeoftrianglesbuilder.h"
#include "opc_testmesh.h"

using namespace Opcode;
using opctest::sTestMesh;

namespace
{
// The builder is declared before the tree, so it is destroyed after it, and it stays at hand for a
// rebuild. It points to the mesh of the caller, which must therefore live as long as the builder
// is used.
struct sBuilt
{
    AABBTreeOfTrianglesBuilder builder;
    AABBTree tree;
    // A constructor can't use the fatal ASSERT macros, so the result is kept here for the test to
    // check.
    bool m_bOk = false;
    sBuilt(const sTestMesh& m, udword uRules, udword uLimit = 1)
    {
        builder.mSettings.mRules = uRules;
        builder.mSettings.mLimit = uLimit;
        builder.mNbPrimitives = m.NbTris();
        builder.mIMesh = &m.mesh;
        m_bOk = tree.Build(&builder);
    }
};

constexpr udword k_RULES_38 = SPLIT_SPLATTER_POINTS | SPLIT_BEST_AXIS | SPLIT_GEOM_CENTER;

// Every node's box holds its triangles and its children's runs partition its own.
void CheckNode(const sTestMesh& m, const AABBTreeNode* pNode, int& leaves, int& nodes)
{
    // The counters are only added to, so callers pass them in as zero.
    ++nodes;
    const AABB& box = *pNode->GetAABB();
    for (udword i = 0; i < pNode->GetNbPrimitives(); ++i)
    {
        for (int k = 0; k < 3; ++k)
        {
            // Centre-extents form rounds the bounds by an ulp or so.
            const opctest::sVec v = m.Vertex(pNode->GetPrimitives()[i], k);
            const double p[3] = {v.x, v.y, v.z};
            for (int a = 0; a < 3; ++a)
            {
                // The tolerance grows with the coordinate, as float rounding does: about 1.1e-4 at
                // 10 and 1e-5 at 0.
                const double tol = 1e-5 * (1.0 + std::fabs(p[a]));
                EXPECT_LE(box.GetMin()[a], p[a] + tol);
                EXPECT_GE(box.GetMax()[a], p[a] - tol);
            }
        }
    }
    if (pNode->IsLeaf())
    {
        ++leaves;
        return;
    }
    // Children own no index lists; they point into the run of their parent. The positive child
    // starts where the parent starts and the negative one follows it directly. With 5 triangles
    // split 2 and 3, the negative run starts at offset 2.
    EXPECT_EQ(pNode->GetPos()->GetPrimitives(), pNode->GetPrimitives());
    EXPECT_EQ(pNode->GetNeg()->GetPrimitives(),
              pNode->GetPrimitives() + pNode->GetPos()->GetNbPrimitives());
    EXPECT_EQ(pNode->GetPos()->GetNbPrimitives() + pNode->GetNeg()->GetNbPrimitives(),
              pNode->GetNbPrimitives());
    CheckNode(m, pNode->GetPos(), leaves, nodes);
    CheckNode(m, pNode->GetNeg(), leaves, nodes);
}
} // namespace

TEST(AABBTree, TwoTrianglesSplitOnTheAxisOfLargestVariance)
{
    cTestCoreServices services;
    sTestMesh m;
    m.AddTriangle(Point(10, 0, 0), Point(11, 0, 0), Point(10, 1, 0));
    m.AddTriangle(Point(0, 0, 0), Point(1, 0, 0), Point(0, 1, 0));
    m.Finish();
    // The triangle centres differ only in x, about 10.33 against 0.33, so x is the one axis with
    // any variance. Triangle 0 lies above the split value and goes to the positive side.
    sBuilt b(m, k_RULES_38);
    ASSERT_TRUE(b.m_bOk);
    EXPECT_EQ(b.tree.GetNbNodes(), 3u);
    ASSERT_FALSE(b.tree.IsLeaf());
    EXPECT_EQ(b.tree.GetPos()->GetPrimitives()[0], 0u); // the triangle at x = 10
    EXPECT_EQ(b.tree.GetNeg()->GetPrimitives()[0], 1u);
    // The root spans x from 0 to 11, which gives centre 5.5 and half size 5.5.
    EXPECT_FLOAT_EQ(b.tree.GetAABB()->mCenter.x, 5.5f);
    EXPECT_FLOAT_EQ(b.tree.GetAABB()->mExtents.x, 5.5f);
}

TEST(AABBTree, SplitRulesShapeTheTree)
{
    struct sCase
    {
        const char* m_pName;
        int m_iIdentical;  // copies of one triangle, or 0 for a random soup of 5
        udword m_uRules;
        udword m_uLimit;
        // A complete tree over n triangles has 2n - 1 nodes: 5 for three and 9 for five.
        udword m_uNodes;
        udword m_uRootPos; // positive count at the root
    };
    // No plane can separate identical triangles, so that case relies on halving by count: 3 become
    // 1 and 2. A root count of 0 means that the case makes no claim about the first split.
    const sCase cases[] = {
        {"identical triangles are halved", 3, k_RULES_38, 1, 5, 1},
        {"no axis rule leaves one leaf", 0, 0, 1, 1, 5},
        {"fifty splits 2 and 3", 0, SPLIT_FIFTY, 1, 9, 2},
        {"largest axis makes a complete tree", 0, SPLIT_LARGEST_AXIS, 1, 9, 0},
        {"balanced makes a complete tree", 0, SPLIT_BALANCED, 1, 9, 0},
        {"limit 2 stops early", 3, k_RULES_38, 2, 1, 3},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        cTestCoreServices services;
        sTestMesh m;
        if (c.m_iIdentical)
        {
            for (int i = 0; i < c.m_iIdentical; ++i)
                m.AddTriangle(Point(0, 0, 0), Point(3, 0, 0), Point(0, 3, 0));
            m.Finish();
        }
        else
            opctest::MakeRandomSoup(m, 5, 5, 4.0f);
        sBuilt b(m, c.m_uRules, c.m_uLimit);
        ASSERT_TRUE(b.m_bOk);
        EXPECT_EQ(b.tree.GetNbNodes(), c.m_uNodes);
        if (c.m_uRootPos)
        {
            // A root that was never split has no positive child, so its own count is compared
            // instead.
            const udword pos = b.tree.IsLeaf() ? b.tree.GetNbPrimitives()
                                               : b.tree.GetPos()->GetNbPrimitives();
            EXPECT_EQ(pos, c.m_uRootPos);
        }
        int leaves = 0, nodes = 0;
        CheckNode(m, &b.tree, leaves, nodes);
        // The nodes reached by recursion must agree with the count that the tree reports.
        EXPECT_EQ(udword(nodes), c.m_uNodes);
    }
}

TEST(AABBTree, LargeMeshGivesACompleteTreeWithEveryTriangleOnce)
{
    cTestCoreServices services;
    sTestMesh m;
    opctest::MakeTerrain(m, 20, 15, 1.0f, 3);
    sBuilt b(m, k_RULES_38);
    ASSERT_TRUE(b.m_bOk);
    EXPECT_EQ(b.tree.GetNbNodes(), 2 * m.NbTris() - 1);
    int leaves = 0, nodes = 0;
    CheckNode(m, &b.tree, leaves, nodes);
    EXPECT_EQ(udword(leaves), m.NbTris());
    // Counting uses per triangle finds both faults that a split could cause in the index list: a
    // triangle lost and a triangle listed twice.
    std::vector<int> seen(m.NbTris(), 0);
    for (udword i = 0; i < m.NbTris(); ++i)
        ++seen[b.tree.GetIndices()[i]];
    for (int s : seen)
        EXPECT_EQ(s, 1);

    // Rebuilding releases the first build (the services check for leaks).
    EXPECT_TRUE(b.tree.Build(&b.builder));
    EXPECT_FALSE(b.tree.Build(nullptr));
}
