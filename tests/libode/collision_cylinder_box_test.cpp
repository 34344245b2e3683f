#include "collision_std.h"

#include "collisiontest.h"
#include "world.h"

TEST(dCollideCylinderBox, SideContactGivesBothEndsOfTheClippedLine)
{
    cTestCoreServices services;
    dGeomID cyl = dCreateCylinder(nullptr, 1, 2);
    dGeomID box = dCreateBox(nullptr, 2, 2, 2);
    placeGeom(box, 1.9f, 0, 0);
    sCollision c;
    ASSERT_EQ(c.run(cyl, box, 4), 2);
    for (int i = 0; i < 2; i++)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(c[i].pos[0], 1, 1e-5f);
        EXPECT_NEAR(dFabs(c[i].pos[2]), 1, 1e-5f);
        EXPECT_NEAR(c[i].normal[0], -1, 1e-5f) << "from the box into the cylinder";
        EXPECT_NEAR(c[i].depth, 0.1f, 1e-5f);
    }
    EXPECT_NEAR(c[0].pos[2], -c[1].pos[2], 1e-5f);
    expectContactConvention(c, cyl, box, 4);

    // A box reaching only the upper half: the lower end is clipped onto the box face.
    placeGeom(box, 1.9f, 0, 1.5f);
    ASSERT_EQ(c.run(cyl, box, 4), 2);
    EXPECT_NEAR(c[0].pos[2], 1, 1e-5f);
    EXPECT_NEAR(c[1].pos[2], 0.5f, 1e-5f);

    placeGeom(box, 2.1f, 0, 0);
    EXPECT_EQ(c.run(cyl, box, 4), 0);
    dGeomDestroy(cyl);
    dGeomDestroy(box);
}

TEST(dCollideCylinderBox, CapContactClipsTheFaceByTheRimOctagon)
{
    cTestCoreServices services;
    dGeomID cyl = dCreateCylinder(nullptr, 1, 2);
    dGeomID box = dCreateBox(nullptr, 2, 2, 2);
    placeGeom(box, 0, 0, 1.9f);
    sCollision c;
    // The octagon around the rim reaches past the square face on the axes: its four diagonal
    // corners and two points on each side of the square remain.
    ASSERT_EQ(c.run(cyl, box, 16), 12);
    int diagonal = 0;
    for (int i = 0; i < 12; i++)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(c[i].pos[2], 0.9f, 1e-5f) << "on the box face";
        EXPECT_NEAR(c[i].normal[2], -1, 1e-5f);
        EXPECT_NEAR(c[i].depth, 0.1f, 1e-5f);
        EXPECT_LE(dFabs(c[i].pos[0]), 1 + 1e-5f);
        EXPECT_LE(dFabs(c[i].pos[1]), 1 + 1e-5f);
        dReal r = dSqrt(c[i].pos[0] * c[i].pos[0] + c[i].pos[1] * c[i].pos[1]);
        EXPECT_LE(r, 1.0823922f + 1e-4f);
        diagonal += dFabs(r - 1.0823922f) < 1e-4f;
    }
    EXPECT_EQ(diagonal, 4);
    // The reversed pair mirrors the records.
    ASSERT_EQ(c.run(box, cyl, 16), 12);
    EXPECT_NEAR(c[0].normal[2], 1, 1e-5f);
    EXPECT_EQ(c[0].g1, box);
    dGeomDestroy(cyl);
    dGeomDestroy(box);
}

// The collider used to write 2 or up to 13 records whatever the caller allowed.
TEST(dCollideCylinderBox, NeverWritesMoreRecordsThanAllowed)
{
    cTestCoreServices services;
    dGeomID cyl = dCreateCylinder(nullptr, 1, 2);
    dGeomID box = dCreateBox(nullptr, 2, 2, 2);
    struct sCase
    {
        const char* m_pName;
        dReal m_aBox[3];
        int m_iFlags;
        int m_iCount;
    };
    const sCase cases[] = {
        {"cap, 1", {0, 0, 1.9f}, 1, 1},
        {"cap, 3", {0, 0, 1.9f}, 3, 3},
        {"cap, 0 counts as 1", {0, 0, 1.9f}, 0, 1},
        {"side, 1", {1.9f, 0, 0}, 1, 1},
        {"cap, test only", {0, 0, 1.9f}, static_cast<int>(CONTACT_TEST_ONLY | 1u), 1},
        {"side, test only", {1.9f, 0, 0}, static_cast<int>(CONTACT_TEST_ONLY | 1u), 1},
    };
    for (const sCase& k : cases)
    {
        SCOPED_TRACE(k.m_pName);
        placeGeom(box, k.m_aBox[0], k.m_aBox[1], k.m_aBox[2]);
        sCollision c;
        ASSERT_EQ(c.run(cyl, box, k.m_iFlags), k.m_iCount);
        expectContactConvention(c, cyl, box, k.m_iFlags);
        for (int i = 0; i < c.n; i++)
            EXPECT_NEAR(c[i].depth, 0.1f, 1e-4f) << "kept contacts are real ones";
    }
    // With one record allowed, the side contact keeps the deeper end.
    placeGeom(box, 1.9f, 0, 1.5f);
    rotateGeom(box, 0, 0, 1, 0.05f);
    sCollision all;
    ASSERT_EQ(all.run(cyl, box, 2), 2);
    sCollision one;
    ASSERT_EQ(one.run(cyl, box, 1), 1);
    EXPECT_EQ(one[0].depth, std::max(all[0].depth, all[1].depth));
    dGeomDestroy(cyl);
    dGeomDestroy(box);
}

TEST(dCollideCylinderSphere, SideCapRimAndInside)
{
    cTestCoreServices services;
    dGeomID cyl = dCreateCylinder(nullptr, 1, 2);
    dGeomID sphere = dCreateSphere(nullptr, 0.5f);
    struct sCase
    {
        const char* m_pName;
        dReal m_aPos[3];
        int m_iCount;
        dReal m_aContact[3];
        dReal m_aNormal[3];
        dReal m_fDepth;
    };
    const sCase cases[] = {
        {"beside", {1.3f, 0, 0.2f}, 1, {0.9f, 0, 0.2f}, {-1, 0, 0}, 0.2f},
        {"beside, touching", {1.5f, 0, 0}, 1, {1.0f, 0, 0}, {-1, 0, 0}, 0},
        {"above the cap", {0.3f, 0, 1.4f}, 1, {0.3f, 0, 1}, {0, 0, -1}, 0.1f},
        {"above, touching the cap plane", {0.3f, 0, 1.5f}, 0, {}, {}, 0},
        {"below the cap", {0, 0.2f, -1.3f}, 1, {0, 0.2f, -1}, {0, 0, 1}, 0.2f},
        {"over the rim", {1.2f, 0, 1.2f}, 1, {1, 0, 1}, {-0.70711f, 0, -0.70711f}, 0.21716f},
        // Inside with no motion: the zero velocity becomes (1, 0, 0), the axis has x = 0,
        // so the bottom face is chosen.
        {"inside", {0, 0, 0.5f}, 1, {0, 0, -1}, {0, 0, 1}, 2.0f},
        // Outside the circle but inside the square: still pushed out through a cap.
        {"square corner", {0.9f, 0.9f, 0}, 1, {0.9f, 0.9f, -1}, {0, 0, 1}, 1.5f},
    };
    for (const sCase& k : cases)
    {
        SCOPED_TRACE(k.m_pName);
        placeGeom(sphere, k.m_aPos[0], k.m_aPos[1], k.m_aPos[2]);
        sCollision c;
        ASSERT_EQ(c.run(cyl, sphere, 1), k.m_iCount);
        if (!k.m_iCount)
            continue;
        for (int i = 0; i < 3; i++)
        {
            EXPECT_NEAR(c[0].pos[i], k.m_aContact[i], 1e-4f);
            EXPECT_NEAR(c[0].normal[i], k.m_aNormal[i], 1e-4f);
        }
        EXPECT_NEAR(c[0].depth, k.m_fDepth, 1e-4f);
        expectContactConvention(c, cyl, sphere, 1);
    }
    dGeomDestroy(cyl);
    dGeomDestroy(sphere);
}

// A wrapped cylinder carries its transform's body but is turned by its own offset rotation:
// its contacts must match those of a plain cylinder placed at the same world pose.
TEST(dCollideCylinderSphere, WrappedCylinderUsesItsOwnRotation)
{
    cTestCoreServices services;
    dxWorld* w = dWorldCreate();
    dxBody* body = dBodyCreate(w);
    dGeomID transform = dCreateGeomTransform(nullptr);
    dGeomID wrapped = dCreateCylinder(nullptr, 1, 2);
    rotateGeom(wrapped, 0, 1, 0, dPI / 2); // axis along world x
    dGeomTransformSetGeom(transform, wrapped);
    dGeomTransformSetCleanup(transform, 1);
    dGeomSetBody(transform, body);
    dGeomID plain = dCreateCylinder(nullptr, 1, 2);
    rotateGeom(plain, 0, 1, 0, dPI / 2);
    dGeomID sphere = dCreateSphere(nullptr, 0.5f);
    placeGeom(sphere, 1.3f, 0.2f, 0); // beyond the flat end at x = 1

    dReal box[6];
    dGeomGetAABB(transform, box);
    sCollision viaTransform;
    ASSERT_EQ(viaTransform.run(transform, sphere, 1), 1);
    sCollision direct;
    ASSERT_EQ(direct.run(plain, sphere, 1), 1);
    for (int i = 0; i < 3; i++)
    {
        EXPECT_NEAR(viaTransform[0].pos[i], direct[0].pos[i], 1e-5f);
        EXPECT_NEAR(viaTransform[0].normal[i], direct[0].normal[i], 1e-5f);
    }
    EXPECT_NEAR(viaTransform[0].depth, direct[0].depth, 1e-5f);
    EXPECT_NEAR(direct[0].depth, 0.2f, 1e-5f);
    dGeomDestroy(sphere);
    dGeomDestroy(plain);
    dGeomDestroy(transform);
    dWorldDestroy(w);
}
