#include "collision_octreespace.h"

#include "collision_quadtreespace.h"
#include "collisiontest.h"

namespace
{
const dVector3 k_CENTRE = {0, 0, 0, 0};
const dVector3 k_EXTENTS = {10, 10, 10, 0};

size_t countPairs(dSpaceID space)
{
    sPairRecorder rec;
    dSpaceCollide(space, &rec, &sPairRecorder::callback);
    return rec.pairs.size();
}
} // namespace

TEST(dxOctTreeSpace, EightChildrenDividingAllThreeAxes)
{
    cTestCoreServices services;
    auto* tree = static_cast<dxOctTreeSpace*>(dOctTreeSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 2));
    OctreeBlock* b = tree->Blocks;
    EXPECT_EQ(b[0].Children, &b[1]);
    EXPECT_EQ(b[1].Children, &b[9]);
    EXPECT_EQ(b[2].Children, &b[17]);
    // Child 4i + 2j + k: i, j, k the X, Y and Z halves.
    const OctreeBlock& c5 = b[0].Children[5];
    EXPECT_EQ(c5.Min[0], 0);
    EXPECT_EQ(c5.Max[1], 0);
    EXPECT_EQ(c5.Min[2], 0);
    EXPECT_EQ(c5.Max[2], 10);

    // Y takes part in filing here.
    dGeomID g = makeBoxGeom(tree, 1, 2, 1, 2, -2, -1);
    dGeomID h = makeBoxGeom(tree, 1, 2, -1, 1, -2, -1);
    dSpaceClean(tree);
    EXPECT_EQ(g->tome, &b[0].Children[6].Children[1]);
    EXPECT_EQ(h->tome, &b[0]) << "across the Y middle";
    dSpaceDestroy(tree);
}

// A geom touching a child's box only on a face is carried into it by the quadtree (closed
// test), not by the octree (open test).
TEST(dxOctTreeSpace, FaceTouchingDoesNotCarryAQueryIntoAChild)
{
    cTestCoreServices services;
    const dVector3 quadExtents = {10, 10, 10, 0};
    dSpaceID trees[2] = {dOctTreeSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 1),
                         dQuadTreeSpaceCreate(nullptr, k_CENTRE, quadExtents, 1)};
    const size_t expected[2] = {0, 1};
    for (int t = 0; t < 2; t++)
    {
        SCOPED_TRACE(t == 0 ? "octree" : "quadtree");
        dSpaceID tree = trees[t];
        makeBoxGeom(tree, -1, 0, -2, -1, -2, 1); // across z = 0: the root
        makeBoxGeom(tree, 0, 1, -2, -1, -2, -1); // touches the first on the face x = 0
        makeBoxGeom(tree, 3, 4, -2, -1, -2, -1); // same child, so that it holds two
        dSpaceClean(tree);
        EXPECT_EQ(countPairs(tree), expected[t]);
        dSpaceDestroy(tree);
    }
}

TEST(dxOctTreePlusSpace, QueriesFindStaticGeomsOnceAndEitherSpaceMayGoFirst)
{
    cTestCoreServices services;
    auto* moving =
        static_cast<dxOctTreeSpace*>(dOctTreeSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 2));
    auto* plus =
        static_cast<dxOctTreePlusSpace*>(dOctTreePlusSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 2));
    ASSERT_EQ(dSpaceLinkTrees(moving, plus), 1);
    EXPECT_EQ(dSpaceLinkTrees(plus, moving), 0) << "the moving tree comes first";
    dGeomID wide = makeBoxGeom(plus, -6, 6, -1, 1, -1, 1); // many leaves
    dGeomID g = makeBoxGeom(moving, 2, 3, -0.5f, 0.5f, -0.5f, 0.5f);
    dGeomID far = makeBoxGeom(moving, 8, 9, 8, 9, 8, 9);
    dSpaceClean(moving);
    dSpaceClean(plus);
    EXPECT_GT(plus->Blocks[0].GeomCount, 0);
    sPairRecorder rec;
    dSpaceCollide2(moving, plus, &rec, &sPairRecorder::callback);
    ASSERT_EQ(rec.pairs.size(), 1u);
    EXPECT_EQ(rec.pairs[0], std::make_pair(std::min(g, wide), std::max(g, wide)));

    dSpaceSetCleanup(plus, 0);
    dSpaceDestroy(plus);
    EXPECT_EQ(moving->linked_space, nullptr);
    for (int i = 0; i < 73; i++)
        EXPECT_EQ(moving->Blocks[i].LinkedBlock, nullptr);
    EXPECT_EQ(wide->parent_space, nullptr) << "cleanup 0 detaches";
    dGeomDestroy(wide);
    (void)far;
    dSpaceDestroy(moving);
}
