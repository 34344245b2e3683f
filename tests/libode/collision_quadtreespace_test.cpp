/*
 * Checks how the quadtree spaces lay out their blocks, file geoms in them, find pairs, and let go
 * of geoms, bodies and linked trees. A geom added or moved waits in the space's DirtyList until
 * dSpaceClean files it, so the tests clean before they read tome, GeomCount or pairs. The moving
 * tree keeps a geom in one block and counts it in every block above; the plus tree lists a static
 * geom in each leaf it reaches and marks it during a query so that it is tested once. Linked trees
 * point at each other's blocks, and either may be destroyed first.
 */
#include "collision_quadtreespace.h"

#include "collisiontest.h"
#include "world.h"

namespace
{
const dVector3 k_CENTRE = {0, 0, 0, 0};
// Half sizes: the root runs from -10 to 10 on X and Z. The large Y value sets no limit, as the
// case at a height of 5000 shows.
const dVector3 k_EXTENTS = {10, 100, 10, 0};

// Depth 0 is the root alone, depth 1 has 5 blocks and depth 2 has 1 + 4 + 16 = 21. The caller
// destroys the tree.
dxQuadTreeSpace* makeTree(int depth)
{
    return static_cast<dxQuadTreeSpace*>(dQuadTreeSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, depth));
}

size_t countPairs(dSpaceID space)
{
    sPairRecorder rec;
    dSpaceCollide(space, &rec, &sPairRecorder::callback);
    return rec.pairs.size();
}
} // namespace

TEST(dxQuadTreeSpace, BlocksAreLaidOutDepthFirst)
{
    cTestCoreServices services;
    dxQuadTreeSpace* tree = makeTree(2);
    Block* b = tree->Blocks;
    EXPECT_EQ(b[0].Children, &b[1]);
    // Blocks sit in one array, four children together, and each child's subtree is placed before
    // the next child's: the grandchildren start at 5, 9, 13 and 17. Tests below rely on these
    // indices.
    EXPECT_EQ(b[1].Children, &b[5]) << "child 0 takes the next four places";
    EXPECT_EQ(b[2].Children, &b[9]);
    EXPECT_EQ(b[5].Children, nullptr);
    EXPECT_EQ(b[5].Parent, &b[1]);
    // Child 2i + j: i the X half, j the Z half.
    EXPECT_EQ(b[3].MinX, 0);
    // b[3] is child 2 of the root, and 2 = 2 * 1 + 0 means the upper X half and the lower Z half.
    EXPECT_EQ(b[3].MaxZ, 0);
    EXPECT_EQ(b[5].MinX, -10);
    EXPECT_EQ(b[5].MaxX, -5);
    EXPECT_EQ(b[5].MinZ, -10);
    EXPECT_EQ(b[5].MaxZ, -5);
    // The space's own box is infinite, so a box test against the space cannot drop geoms lying
    // outside the root.
    for (int i = 0; i < 6; i += 2)
    {
        EXPECT_EQ(tree->aabb[i], -dInfinity);
        EXPECT_EQ(tree->aabb[i + 1], dInfinity);
    }
    dSpaceDestroy(tree);
}

TEST(dxQuadTreeSpace, GeomsAreFiledByXAndZAlone)
{
    cTestCoreServices services;
    dxQuadTreeSpace* tree = makeTree(1);
    Block* root = &tree->Blocks[0];
    struct sCase
    {
        const char* m_pName;
        dReal m_aBox[6];
        Block* m_pExpected;
    };
    // A geom goes down only into a child that holds its whole X and Z range. X 1 to 2 with Z -3 to
    // -2 fits child 2; X -1 to 1 fits no child and stays in the root. A box on the outer edge
    // counts as inside, and one beyond the root is kept in the root.
    const sCase cases[] = {
        {"upper X, lower Z", {1, 2, 0, 1, -3, -2}, &root->Children[2]},
        {"across the X middle", {-1, 1, 0, 1, -3, -2}, root},
        {"touching the root's edge", {-10, -9, 0, 1, 1, 2}, &root->Children[1]},
        {"far above", {1, 2, 5000, 5001, 1, 2}, &root->Children[3]},
        {"outside the root", {11, 12, 0, 1, 1, 2}, root},
    };
    for (const sCase& k : cases)
    {
        SCOPED_TRACE(k.m_pName);
        const dReal* b = k.m_aBox;
        dGeomID g = makeBoxGeom(tree, b[0], b[1], b[2], b[3], b[4], b[5]);
        dSpaceClean(tree);
        EXPECT_EQ(g->tome, k.m_pExpected);
        dGeomDestroy(g);
        // The geom may have sat in a child, so a 0 here also shows that removal lowers the counts
        // up to the root.
        EXPECT_EQ(root->GeomCount, 0);
    }
    dSpaceDestroy(tree);
}

TEST(dxQuadTreeSpace, MovingAGeomUpdatesTheCountsOfBothPaths)
{
    cTestCoreServices services;
    dxQuadTreeSpace* tree = makeTree(2);
    Block* b = tree->Blocks;
    dGeomID g = makeBoxGeom(tree, -9, -8, 0, 1, -9, -8);
    dGeomID other = makeBoxGeom(tree, 8, 9, 0, 1, 8, 9);
    dSpaceClean(tree);
    // b[5] is the lowest corner leaf, child 0 of child 0. The other box goes to the opposite
    // corner, under b[4].
    EXPECT_EQ(g->tome, &b[5]);
    EXPECT_EQ(b[1].GeomCount, 1);
    EXPECT_EQ(b[0].GeomCount, 2);

    placeGeom(g, 8.2f, 0.5f, 8.5f);
    // Moving only queues the geom; its block and the counts stay as they were until the clean.
    EXPECT_EQ(tree->DirtyList.getSize(), 1);
    dSpaceClean(tree);
    EXPECT_EQ(tree->DirtyList.getSize(), 0);
    EXPECT_EQ(g->tome, other->tome);
    EXPECT_EQ(b[5].GeomCount, 0);
    EXPECT_EQ(b[1].GeomCount, 0);
    // A block counts the geoms of its whole subtree: both boxes are in one leaf below b[4], so
    // b[4] has 2 while b[1] drops to 0.
    EXPECT_EQ(b[4].GeomCount, 2);
    EXPECT_EQ(b[0].GeomCount, 2);
    EXPECT_EQ(countPairs(tree), 1u);
    dSpaceDestroy(tree);
}

TEST(dxQuadTreeSpace, PairsAtEveryDepthAndTheSiblingBoundary)
{
    cTestCoreServices services;
    for (int depth : {0, 1, 3})
    {
        SCOPED_TRACE(depth);
        dxQuadTreeSpace* tree = makeTree(depth);
        makeBoxGeom(tree, -1, 1, 0, 1, -1, 1);
        makeBoxGeom(tree, 0.5f, 3, 0, 1, 0.5f, 3);
        makeBoxGeom(tree, 2.5f, 4, 0, 1, 2.5f, 4);
        dGeomID disabled = makeBoxGeom(tree, 0, 1, 0, 1, 0, 1);
        disabled->gflags &= ~GEOM_ENABLED;
        dSpaceClean(tree);
        // The first box overlaps the second on 0.5 to 1, and the second overlaps the third on 2.5
        // to 3. The first and third are apart, and the disabled box would add two pairs if it were
        // not skipped. At depth 3 the three boxes sit on three different levels, so pairs are also
        // found between a block and its ancestors.
        EXPECT_EQ(countPairs(tree), 2u);
        dSpaceDestroy(tree);
    }
    // Boxes meeting only on the boundary of two sibling blocks are not paired.
    dxQuadTreeSpace* tree = makeTree(1);
    // This box fits child 1 and the next one child 3. Siblings are not compared with each other,
    // so the shared face x = 0 gives no pair, though the box test itself accepts touching boxes.
    makeBoxGeom(tree, -1, 0, 0, 1, 1, 2);
    makeBoxGeom(tree, 0, 1, 0, 1, 1, 2);
    dSpaceClean(tree);
    EXPECT_EQ(countPairs(tree), 0u);
    dSpaceDestroy(tree);
}

TEST(dxQuadTreeSpace, RemovingAGeomTakesItsBodyOutOfItsGroup)
{
    cTestCoreServices services;
    dxWorld* w = dWorldCreate();
    dxBody* a = dBodyCreate(w);
    dxBody* b = dBodyCreate(w);
    // A ring of two bodies, linked by hand. When one leaves, the other would be alone, so both
    // links must become null.
    a->group_next = b;
    b->group_next = a;
    dxQuadTreeSpace* tree = makeTree(1);
    // The tree is not cleaned, so the sphere is still in the DirtyList when it is removed.
    dGeomID g = dCreateSphere(tree, 1);
    dGeomSetBody(g, a);
    dSpaceRemove(tree, g);
    EXPECT_EQ(a->group_next, nullptr);
    EXPECT_EQ(b->group_next, nullptr);
    EXPECT_EQ(g->parent_space, nullptr);
    EXPECT_EQ(g->tome, nullptr);
    EXPECT_EQ(tree->Blocks[0].GeomCount, 0);
    EXPECT_EQ(tree->DirtyList.getSize(), 0) << "its dirty entry went with it";
    dGeomDestroy(g);
    dSpaceDestroy(tree);
    dWorldDestroy(w);
}

// A tree space used to free its blocks and then walk its geoms' block pointers as list links.
TEST(dxQuadTreeSpace, DestroyingItWithGeomsInsideDetachesOrDestroysThem)
{
    cTestCoreServices services;
    dxWorld* w = dWorldCreate();
    dxBody* a = dBodyCreate(w);
    dxBody* b = dBodyCreate(w);
    a->group_next = b;
    b->group_next = a;

    dxQuadTreeSpace* tree = makeTree(2);
    dSpaceSetCleanup(tree, 0);
    // This box is filed two levels down while the next one stays in the root, so detaching has to
    // reach geoms at different depths.
    dGeomID g1 = makeBoxGeom(tree, 1, 2, 0, 1, 1, 2);
    dGeomID g2 = makeBoxGeom(tree, -5, 5, 0, 1, -5, 5);
    dGeomSetBody(g1, a);
    dSpaceClean(tree);
    dSpaceDestroy(tree);
    for (dGeomID g : {g1, g2})
    {
        // The geoms outlive the space, and any of these pointers left set would lead into freed
        // blocks or back to the space.
        EXPECT_EQ(g->parent_space, nullptr);
        EXPECT_EQ(g->tome, nullptr);
        EXPECT_EQ(g->next, nullptr);
        EXPECT_EQ(g->block_next, nullptr);
    }
    EXPECT_EQ(a->group_next, nullptr) << "the body left its ring";
    EXPECT_EQ(b->group_next, nullptr);
    dGeomDestroy(g1);
    dGeomDestroy(g2);

    // Cleanup 1: the geoms are destroyed; the services' leak check proves it.
    dxQuadTreeSpace* owning = makeTree(3);
    for (int i = 0; i < 10; i++)
        makeBoxGeom(owning, -9.0f + static_cast<dReal>(i), -8.5f + static_cast<dReal>(i), 0, 1, 0,
                    1);
    dSpaceClean(owning);
    dSpaceDestroy(owning);
    dWorldDestroy(w);
}

TEST(dxQuadTreePlusSpace, StaticGeomsLiveInEveryLeafTheyReach)
{
    cTestCoreServices services;
    auto* plus = static_cast<dxQuadTreePlusSpace*>(
        dQuadTreePlusSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 1));
    PlusBlock* root = &plus->Blocks[0];
    // X 1 to 3 is in the upper half and Z -1 to 1 crosses the middle, hence two leaves.
    dGeomID wide = makeBoxGeom(plus, 1, 3, 0, 1, -1, 1); // children 2 and 3
    dGeomID outside = makeBoxGeom(plus, 20, 21, 0, 1, 0, 1);
    dSpaceClean(plus);
    // tome names the root even though the geom is listed in leaves; it does not tell where a
    // static geom is found.
    EXPECT_EQ(wide->tome, root);
    EXPECT_EQ(root->Children[2].Geoms->getSize(), 1);
    EXPECT_EQ(root->Children[3].Geoms->getSize(), 1);
    EXPECT_EQ(root->Children[0].Geoms->getSize(), 0);
    EXPECT_EQ(root->GeomCount, 1) << "counted once; the geom outside the root not at all";

    dGeomID query = makeBoxGeom(nullptr, 0, 4, 0, 1, -2, 2);
    dReal box[6];
    // The query geom is in no space, so nothing else refreshes its box before the collision.
    dGeomGetAABB(query, box);
    sPairRecorder rec;
    dSpaceCollide2(query, plus, &rec, &sPairRecorder::callback);
    EXPECT_EQ(rec.pairs.size(), 1u) << "tested once although in two leaves";

    // This box does overlap the outside geom, so the empty result is due to that geom being in no
    // leaf.
    dGeomID farQuery = makeBoxGeom(nullptr, 19, 22, 0, 1, -1, 2);
    dGeomGetAABB(farQuery, box);
    sPairRecorder none;
    dSpaceCollide2(farQuery, plus, &none, &sPairRecorder::callback);
    EXPECT_TRUE(none.pairs.empty()) << "a geom outside the root is never reported";

    // A disabled static geom is skipped and not marked.
    wide->gflags &= ~GEOM_ENABLED;
    // A query leaves its mark in block_next. Clearing it first makes the null check below prove
    // that no new mark was written.
    wide->block_next = nullptr;
    dSpaceCollide2(query, plus, &none, &sPairRecorder::callback);
    EXPECT_TRUE(none.pairs.empty());
    EXPECT_EQ(wide->block_next, nullptr);
    wide->gflags |= GEOM_ENABLED;

    // A resting body queries nothing; a query without a body does.
    dxWorld* w = dWorldCreate();
    dxBody* body = dBodyCreate(w);
    dGeomSetBody(query, body);
    body->flags |= dxBodyDisabled;
    dSpaceCollide2(query, plus, &none, &sPairRecorder::callback);
    EXPECT_TRUE(none.pairs.empty());

    // Moving the static geom refiles it.
    placeGeom(wide, -2, 0.5f, -5);
    dSpaceClean(plus);
    // The box is now X -3 to -1 and Z -6 to -4, inside child 0 alone. The old leaves must drop it,
    // and the root still counts it once.
    EXPECT_EQ(root->Children[2].Geoms->getSize(), 0);
    EXPECT_EQ(root->Children[0].Geoms->getSize(), 1);
    EXPECT_EQ(root->Children[1].Geoms->getSize(), 0);
    EXPECT_EQ(root->GeomCount, 1);

    dGeomDestroy(query);
    dGeomDestroy(farQuery);
    dGeomDestroy(outside);
    dSpaceDestroy(plus);
    dWorldDestroy(w);
}

TEST(dxQuadTreePlusSpace, PassCounterWrapClearsOldMarks)
{
    cTestCoreServices services;
    auto* plus = static_cast<dxQuadTreePlusSpace*>(
        dQuadTreePlusSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 1));
    dGeomID wide = makeBoxGeom(plus, 1, 3, 0, 1, -1, 1);
    dSpaceClean(plus);
    dGeomID query = makeBoxGeom(nullptr, 0, 4, 0, 1, -2, 2);
    dReal box[6];
    dGeomGetAABB(query, box);
    // A mark left from an old pass 0 by the same query geom.
    wide->block_next = query;
    wide->test_pass = 0;
    // The next query raises the counter, which wraps to 0 and equals the planted mark. If the wrap
    // did not clear old marks, the geom would seem already tested and its pair would be lost.
    plus->pass = 0xFFFFFFFFu;
    sPairRecorder rec;
    dSpaceCollide2(query, plus, &rec, &sPairRecorder::callback);
    EXPECT_EQ(plus->pass, 0u);
    EXPECT_EQ(rec.pairs.size(), 1u);
    dGeomDestroy(query);
    dSpaceDestroy(plus);
}

TEST(dxQuadTreePlusSpace, EitherLinkedSpaceMayGoFirst)
{
    cTestCoreServices services;
    dxQuadTreeSpace* moving = makeTree(2);
    auto* plus = static_cast<dxQuadTreePlusSpace*>(
        dQuadTreePlusSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 2));
    // Both trees have the same extents and depth, so block i of one covers the same area as block
    // i of the other.
    ASSERT_EQ(dSpaceLinkTrees(moving, plus), 1);
    EXPECT_EQ(moving->Blocks[5].LinkedBlock, &plus->Blocks[5]);
    EXPECT_EQ(moving->linked_space, plus);
    EXPECT_EQ(plus->linked_space, moving);

    dGeomID g = makeBoxGeom(moving, -9, -8, 0, 1, -9, -8);
    dGeomID s1 = makeBoxGeom(plus, -8.5f, -7, 0, 1, -8.5f, -7);
    dSpaceClean(moving);
    dSpaceClean(plus);
    sPairRecorder rec;
    dSpaceCollide2(moving, plus, &rec, &sPairRecorder::callback);
    EXPECT_EQ(rec.pairs.size(), 1u) << "the query starts at the linked leaf";

    // Taken out first so that s1 outlives the plus space and can be used again below.
    dSpaceRemove(plus, s1);
    dSpaceDestroy(plus);
    EXPECT_EQ(moving->linked_space, nullptr);
    // Every one of the 21 blocks must lose its link, or a later query would start from a freed
    // block.
    for (int i = 0; i < 21; i++)
        EXPECT_EQ(moving->Blocks[i].LinkedBlock, nullptr);

    // Another, unlinked plus space is queried from its root.
    dSpaceID other = dQuadTreePlusSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 2);
    dSpaceAdd(other, s1);
    dSpaceClean(other);
    sPairRecorder again;
    dSpaceCollide2(moving, other, &again, &sPairRecorder::callback);
    EXPECT_EQ(again.pairs.size(), 1u);

    // Destroying the moving space first clears the plus space's link.
    dxQuadTreeSpace* second = makeTree(2);
    auto* otherPlus = static_cast<dxQuadTreePlusSpace*>(other);
    ASSERT_EQ(dSpaceLinkTrees(second, other), 1);
    dSpaceDestroy(second);
    // The link is cleared from this side too, so destroying the plus space later does not touch
    // the freed tree.
    EXPECT_EQ(otherPlus->linked_space, nullptr);
    (void)g;
    dSpaceDestroy(other);
    dSpaceDestroy(moving);
}
