/*
 * Checks how a pair of geoms is dispatched to its collider and how a geom keeps its body, its
 * placement and its dirty marks. The collision tests place a few geoms, hand two of them and a
 * limit on contacts to sCollision::run, then read the returned count and the records. A space
 * compares bounding boxes, so where one takes part the test first cleans it and asks for the lone
 * geom's box. The other tests read flags, lists and pointers directly after a call that changes
 * them.
 */
#include "collision_kernel.h"

#include "collision_quadtreespace.h"
#include "collisiontest.h"
#include "world.h"

namespace
{
// A geom of a user class: the table holds nothing for it but the space and transform rows.
struct dxUserGeom : public dxGeom
{
    explicit dxUserGeom(dSpaceID space) : dxGeom(space, 1) { type = dFirstUserClass; }
    // Needs a placement, since it reads pos. The result is a cube of half size 1, stored as min
    // and max per axis: at x = 100, aabb[0] is 99 and aabb[1] is 101.
    void computeAABB() override
    {
        for (int i = 0; i < 3; i++)
        {
            aabb[2 * i] = pos[i] - 1;
            aabb[2 * i + 1] = pos[i] + 1;
        }
    }
};
} // namespace

TEST(dCollide, SameGeomOrSameBodyGivesNothing)
{
    cTestCoreServices services;
    dGeomID a = dCreateSphere(nullptr, 1);
    dGeomID b = dCreateSphere(nullptr, 1);
    sCollision c;
    EXPECT_EQ(c.run(a, a, 1), 0);
    // This contact is the control for the check below: the spheres stay where they are, so a later
    // 0 can come only from the shared body.
    EXPECT_EQ(c.run(a, b, 1), 1) << "two coincident spheres touch";

    dxWorld* w = dWorldCreate();
    dxBody* body = dBodyCreate(w);
    dGeomSetBody(a, body);
    dGeomSetBody(b, body);
    EXPECT_EQ(c.run(a, b, 1), 0);
    dGeomDestroy(a);
    dGeomDestroy(b);
    dWorldDestroy(w);
}

TEST(dCollide, ReversedEntryMirrorsTheRecords)
{
    cTestCoreServices services;
    dGeomID sphere = dCreateSphere(nullptr, 1);
    dGeomID box = dCreateBox(nullptr, 2, 2, 2);
    // The centre lies 0.5 outside the face x = 1 and within the box's Y and Z range, so the
    // contact normal runs along X and the depth is 1 - 0.5 = 0.5.
    placeGeom(sphere, 1.5f, 0.2f, 0);

    sCollision direct;
    ASSERT_EQ(direct.run(sphere, box, 1), 1);
    sCollision reversed;
    ASSERT_EQ(reversed.run(box, sphere, 1), 1);
    EXPECT_EQ(reversed[0].g1, box);
    EXPECT_EQ(reversed[0].g2, sphere);
    for (int i = 0; i < 3; i++)
    {
        // Exact comparison is right here: reversing a record only flips signs and swaps the geoms,
        // so no rounding can creep in.
        EXPECT_EQ(reversed[0].normal[i], -direct[0].normal[i]);
        EXPECT_EQ(reversed[0].pos[i], direct[0].pos[i]);
    }
    EXPECT_EQ(reversed[0].depth, direct[0].depth);
    EXPECT_NEAR(reversed[0].normal[0], -1, 1e-6f) << "from the sphere into the box";
    dGeomDestroy(sphere);
    dGeomDestroy(box);
}

TEST(dCollide, EmptyEntriesGiveNothing)
{
    cTestCoreServices services;
    dGeomID plane1 = dCreatePlane(nullptr, 0, 1, 0, 0);
    dGeomID plane2 = dCreatePlane(nullptr, 0, 1, 0, 0.5f);
    dGeomID ray1 = dCreateRay(nullptr, 10);
    dGeomID ray2 = dCreateRay(nullptr, 10);
    dGeomID cyl1 = dCreateCylinder(nullptr, 1, 2);
    dGeomID cyl2 = dCreateCylinder(nullptr, 1, 2);
    dGeomID capsule = dCreateCCylinder(nullptr, 1, 2);
    dGeomID sphere = dCreateSphere(nullptr, 1);
    dxUserGeom* user = new dxUserGeom(nullptr);
    struct sCase
    {
        const char* m_pName;
        dGeomID a;
        dGeomID b;
    };
    // The geoms keep their default placement and so lie on top of each other. With room for four
    // contacts, a 0 must come from the dispatch and not from distance or a full buffer.
    const sCase cases[] = {
        {"plane-plane", plane1, plane2},     {"ray-ray", ray1, ray2},
        {"cylinder-cylinder", cyl1, cyl2},   {"cylinder-capsule", cyl1, capsule},
        {"capsule-cylinder", capsule, cyl1}, {"cylinder-plane", cyl1, plane1},
        {"ray-cylinder", ray1, cyl1},        {"user-sphere", user, sphere},
        {"sphere-user", sphere, user},
    };
    for (const sCase& k : cases)
    {
        SCOPED_TRACE(k.m_pName);
        sCollision c;
        EXPECT_EQ(c.run(k.a, k.b, 4), 0);
    }
    for (dGeomID g : {plane1, plane2, ray1, ray2, cyl1, cyl2, capsule, sphere})
        dGeomDestroy(g);
    // Destroyed apart from the others because a braced list of dGeomID and dxUserGeom pointers has
    // no single element type for the loop to deduce.
    dGeomDestroy(user);
}

TEST(dCollide, TransformAgainstSpaceUsesTheSpaceCollider)
{
    cTestCoreServices services;
    dSpaceID space = dSimpleSpaceCreate(nullptr);
    dGeomID inSpace = dCreateSphere(space, 1);
    dGeomID user = new dxUserGeom(space);
    // The user geom's box, 99 to 101 on X, is far from the transform, so the one contact expected
    // below comes from inSpace.
    placeGeom(user, 100, 0, 0);
    dGeomID transform = dCreateGeomTransform(nullptr);
    dGeomID wrapped = dCreateSphere(nullptr, 1);
    dGeomTransformSetGeom(transform, wrapped);
    // With cleanup on, the transform destroys the wrapped sphere, which is why the end of the test
    // destroys only the transform.
    dGeomTransformSetCleanup(transform, 1);
    placeGeom(wrapped, 0, 0, 1);
    // The wrapped sphere ends up at (0.5, 0, 1). Its distance to the sphere at the origin is about
    // 1.12, less than the radius sum 2, so they overlap.
    placeGeom(transform, 0.5f, 0, 0);
    dSpaceClean(space);
    dReal box[6];
    // The values in box are not used; the call brings the transform's own box up to date, as no
    // space cleans it.
    dGeomGetAABB(transform, box);

    sCollision c;
    ASSERT_EQ(c.run(transform, space, 4), 1);
    EXPECT_EQ(c[0].g1, wrapped) << "info mode 0 names the wrapped geom";
    EXPECT_EQ(c[0].g2, inSpace);
    EXPECT_GT(c[0].normal[2], 0) << "from the space's sphere towards the wrapped one";

    // A user-class geom reaches the space row too, and the transform row.
    ASSERT_EQ(c.run(space, transform, 4), 1);
    EXPECT_EQ(c[0].g1, inSpace);
    dGeomDestroy(transform);
    dSpaceDestroy(space);
}

TEST(dCollideSpaceGeom, StopsWhenTheRoomIsUsedUp)
{
    cTestCoreServices services;
    dSpaceID space = dSimpleSpaceCreate(nullptr);
    for (int i = 0; i < 5; i++)
        placeGeom(dCreateSphere(space, 1), 0.1f * static_cast<dReal>(i), 0, 0);
    dGeomID probe = dCreateSphere(nullptr, 1);
    dSpaceClean(space);
    dReal box[6];
    dGeomGetAABB(probe, box);

    struct sCase
    {
        int m_iFlags;
        int m_iExpected;
    };
    // Five spheres at x = 0 to 0.4 overlap the probe. Room for 3 cuts the count to 3, room for 16
    // still gives 5, and room for 0 must write nothing.
    for (const sCase& k : {sCase{3, 3}, sCase{5, 5}, sCase{16, 5}, sCase{0, 0}})
    {
        SCOPED_TRACE(k.m_iFlags);
        sCollision c;
        EXPECT_EQ(c.run(space, probe, k.m_iFlags), k.m_iExpected);
        for (int i = 0; i < c.n; i++)
            EXPECT_EQ(c[i].g2, probe);
    }
    dGeomDestroy(probe);
    dSpaceDestroy(space);
}

TEST(dGeomMoved, ReportsOnceButMarksEverySpaceAbove)
{
    cTestCoreServices services;
    dVector3 centre = {0, 0, 0, 0};
    dVector3 extents = {10, 10, 10, 0};
    dSpaceID outer = dSimpleSpaceCreate(nullptr);
    auto* tree = static_cast<dxQuadTreeSpace*>(dQuadTreeSpaceCreate(outer, centre, extents, 1));
    dGeomID g = dCreateSphere(tree, 1);
    // Cleaning the outer space also cleans the tree nested in it, so both start unmarked.
    dSpaceClean(outer);
    EXPECT_EQ(tree->DirtyList.getSize(), 0);
    EXPECT_EQ(tree->gflags & GEOM_DIRTY, 0u);

    dGeomMoved(g);
    EXPECT_EQ(tree->DirtyList.getSize(), 1);
    EXPECT_NE(tree->gflags & GEOM_DIRTY, 0u);
    EXPECT_NE(outer->gflags & GEOM_AABB_BAD, 0u);

    // The space cleans the outer space's flags; the geom is still dirty for its tree.
    outer->gflags &= ~(GEOM_DIRTY | GEOM_AABB_BAD);
    // The report to the tree is skipped but the walk up the parents is not. Stopping early at a
    // dirty geom would leave the outer space unaware that its box is stale.
    dGeomMoved(g);
    EXPECT_EQ(tree->DirtyList.getSize(), 1) << "an already dirty geom is not reported again";
    EXPECT_NE(outer->gflags & GEOM_DIRTY, 0u);
    EXPECT_NE(outer->gflags & GEOM_AABB_BAD, 0u);
    dSpaceDestroy(outer);
}

TEST(dGeomSetBody, UnbindingKeepsThePlacementWithoutAMoveMark)
{
    cTestCoreServices services;
    dSpaceID space = dSimpleSpaceCreate(nullptr);
    dGeomID g = dCreateBox(space, 1, 1, 1);
    dxWorld* w = dWorldCreate();
    dxBody* body = dBodyCreate(w);
    dGeomSetBody(g, body);
    // Compares addresses, not coordinates: a bound geom uses the body's own position block.
    EXPECT_EQ(g->pos, body->pos);
    EXPECT_EQ(body->geom, g);
    dBodySetPosition(body, 1, 2, 3);
    dMatrix3 R;
    dRFromAxisAndAngle(R, 0, 1, 0, 0.5f);
    dBodySetRotation(body, R);
    // Clears the marks left by moving the body, so that the flag check after unbinding sees only
    // what unbinding does.
    dSpaceClean(space);

    dGeomSetBody(g, nullptr);
    EXPECT_EQ(dGeomGetBody(g), nullptr);
    EXPECT_EQ(body->geom, nullptr);
    // The geom now has its own block holding the same values. Its box is therefore still right,
    // and no dirty mark is needed.
    EXPECT_NE(g->pos, body->pos);
    EXPECT_EQ(g->gflags & GEOM_DIRTY, 0u);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(g->pos[i], body->pos[i]);
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(g->R[i], body->R[i]);

    // Placing an unbound geom writes its own block and marks it.
    dGeomSetPosition(g, 5, 0, 0);
    EXPECT_EQ(body->pos[0], 1);
    EXPECT_NE(g->gflags & GEOM_DIRTY, 0u);
    dSpaceDestroy(space);
    dWorldDestroy(w);
}

TEST(initColliders, TheCloseStepLetsTheNextGeomFillTheTableAgain)
{
    cTestCoreServices services;
    dGeomID a = dCreateSphere(nullptr, 1);
    EXPECT_TRUE(dCollidersFilled());
    dCloseCollisionKernel();
    EXPECT_FALSE(dCollidersFilled());
    dGeomID b = dCreateSphere(nullptr, 1);
    EXPECT_TRUE(dCollidersFilled());
    sCollision c;
    // Sphere a was made before the table was closed and b after it; both must work with the
    // refilled table.
    EXPECT_EQ(c.run(a, b, 1), 1);
    dGeomDestroy(a);
    dGeomDestroy(b);
}
