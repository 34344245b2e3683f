/*
 * Checks the bounds, flags and plane parameters of the primitive geoms against values worked out
 * by hand. Each test brings up its own core services first, then creates geoms, poses them through
 * the shared helpers and compares what the library reports. Bounds pass through expectBox, which
 * serves both the primitive and the transform tests. The geoms must be destroyed before the
 * services object at the top of the test goes out of scope.
 */
#include "collision_std.h"

#include "collision_quadtreespace.h"
#include "collisiontest.h"

namespace
{
struct sBoxCase
{
    const char* m_pName;
    dGeomID m_pGeom;
    // Bounds in the order dGeomGetAABB writes them: min x, max x, min y, max y, min z, max z.
    dReal m_aExpected[6];
};

void expectBox(const sBoxCase& k)
{
    // Names the case in a failure message, since one loop sends many geoms through the same
    // EXPECT.
    SCOPED_TRACE(k.m_pName);
    dReal box[6];
    dGeomGetAABB(k.m_pGeom, box);
    for (int i = 0; i < 6; i++)
        EXPECT_NEAR(box[i], k.m_aExpected[i], 1e-5f) << "bound " << i;
}
} // namespace

TEST(dxGeom, BoundingBoxesOfThePrimitives)
{
    cTestCoreServices services;
    dGeomID sphere = dCreateSphere(nullptr, 1);
    placeGeom(sphere, 2, 3, 4);
    dGeomID box = dCreateBox(nullptr, 2, 4, 6);
    rotateGeom(box, 0, 0, 1, dPI / 2);
    dGeomID capsule = dCreateCCylinder(nullptr, 0.5f, 2);
    // The capsule's axis is its local z, so after this turn x reaches half the length plus the
    // radius: 2 / 2 + 0.5 = 1.5.
    rotateGeom(capsule, 0, 1, 0, dPI / 2);
    dGeomID cylinder = dCreateCylinder(nullptr, 1, 4);
    rotateGeom(cylinder, 1, 0, 0, dPI / 2);
    dGeomID ray = dCreateRay(nullptr, 10);
    rotateGeom(ray, 0, 1, 0, -dPI / 2);
    const dReal inf = dInfinity;
    const sBoxCase cases[] = {
        {"sphere", sphere, {1, 3, 2, 4, 3, 5}},
        {"box turned about z", box, {-2, 2, -1, 1, -3, 3}},
        {"capsule along x", capsule, {-1.5f, 1.5f, -0.5f, 0.5f, -0.5f, 0.5f}},
        {"cylinder along y", cylinder, {-1, 1, -2, 2, -1, 1}},
        {"ray along -x", ray, {-10, 0, 0, 0, 0, 0}},
    };
    for (const sBoxCase& k : cases)
        expectBox(k);

    // A plane is bounded only on the axis its normal lies along, from 5 below to 5 above its
    // surface. {0, 2, 0, 2} is made unit first, which puts the surface at y = 1 and the bounds at
    // -4 and 6. A slanted normal leaves all six bounds infinite.
    struct sPlaneCase
    {
        dReal p[4];
        dReal m_aExpected[6];
    };
    const sPlaneCase planes[] = {
        {{0, 0, 1, 0}, {-inf, inf, -inf, inf, -5, 5}},
        {{0, 0, -1, 2}, {-inf, inf, -inf, inf, -7, 3}},
        {{0, 2, 0, 2}, {-inf, inf, -4, 6, -inf, inf}},
        {{-1, 0, 0, 1}, {-6, 4, -inf, inf, -inf, inf}},
        {{0, 0.6f, 0.8f, 1}, {-inf, inf, -inf, inf, -inf, inf}},
    };
    for (const sPlaneCase& k : planes)
    {
        dGeomID plane = dCreatePlane(nullptr, k.p[0], k.p[1], k.p[2], k.p[3]);
        sBoxCase c = {"plane", plane, {}};
        for (int i = 0; i < 6; i++)
            c.m_aExpected[i] = k.m_aExpected[i];
        expectBox(c);
        dGeomDestroy(plane);
    }
    for (dGeomID g : {sphere, box, capsule, cylinder, ray})
        dGeomDestroy(g);
}

TEST(dxPlane, NormalIsMadeUnitAndAZeroNormalBecomesX)
{
    cTestCoreServices services;
    // The normal has length 5 and the distance is divided by it too: 10 / 5 = 2.
    dGeomID plane = dCreatePlane(nullptr, 0, 3, 4, 10);
    // Points into the geom itself, so the later dGeomPlaneSetParams shows through it.
    const dReal* p = static_cast<dxPlane*>(plane)->p;
    EXPECT_NEAR(p[1], 0.6f, 1e-6f);
    EXPECT_NEAR(p[2], 0.8f, 1e-6f);
    EXPECT_NEAR(p[3], 2.0f, 1e-6f);
    // A zero normal cannot be scaled to unit length; the distance 7 is dropped along with it.
    dGeomPlaneSetParams(plane, 0, 0, 0, 7);
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 0);
    EXPECT_EQ(plane->pos, nullptr) << "a plane is not placeable";
    dGeomDestroy(plane);
}

TEST(dxGeomTransform, PlacesItsGeomInItsFrameAndCanNameItself)
{
    cTestCoreServices services;
    dGeomID transform = dCreateGeomTransform(nullptr);
    dReal empty[6];
    dGeomGetAABB(transform, empty);
    for (dReal v : empty)
        EXPECT_EQ(v, 0) << "no geom: a zero box";

    dGeomID sphere = dCreateSphere(nullptr, 1);
    placeGeom(sphere, 0, 0, 2);
    dGeomTransformSetGeom(transform, sphere);
    dGeomTransformSetCleanup(transform, 1);
    placeGeom(transform, 5, 0, 0);
    expectBox({"transform", transform, {4, 6, -1, 1, 1, 3}});
    EXPECT_EQ(sphere->pos[0], 0) << "the wrapped geom keeps its offset";

    // The sphere's centre is at z = 0 + 2, so its lowest point, z = 1, lies 0.5 under this plane.
    dGeomID ground = dCreatePlane(nullptr, 0, 0, 1, 1.5f);
    sCollision c;
    ASSERT_EQ(c.run(transform, ground, 1), 1);
    EXPECT_EQ(c[0].g1, sphere);
    EXPECT_NEAR(c[0].depth, 0.5f, 1e-5f);
    dGeomTransformSetInfo(transform, 1);
    ASSERT_EQ(c.run(transform, ground, 1), 1);
    EXPECT_EQ(c[0].g1, transform);
    ASSERT_EQ(c.run(ground, transform, 1), 1);
    EXPECT_EQ(c[0].g2, transform) << "reversed pairs keep the transform's name";
    EXPECT_NEAR(c[0].normal[2], -1, 1e-6f);

    // Rotating the transform carries the offset with it.
    rotateGeom(transform, 0, 1, 0, dPI / 2);
    // The offset (0, 0, 2) now points along +x, which moves the centre to x = 5 + 2 = 7.
    expectBox({"turned", transform, {6, 8, -1, 1, -1, 1}});
    dGeomDestroy(ground);
    dGeomDestroy(transform); // destroys the sphere too (cleanup 1)
}

TEST(dxBox, ChangingASizeMarksTheGeomAndItsSpacesMoved)
{
    cTestCoreServices services;
    dSpaceID outer = dSimpleSpaceCreate(nullptr);
    dSpaceID inner = dSimpleSpaceCreate(outer);
    dGeomID box = dCreateBox(inner, 1, 1, 1);
    dGeomID capsule = dCreateCCylinder(inner, 1, 1);
    dGeomID ray = dCreateRay(inner, 1);
    struct sCase
    {
        const char* m_pName;
        dGeomID m_pGeom;
        void (*m_pChange)(dGeomID);
    };
    const sCase cases[] = {
        {"box", box, [](dGeomID g) { dGeomBoxSetLengths(g, 2, 3, 4); }},
        {"capsule", capsule, [](dGeomID g) { dGeomCCylinderSetParams(g, 2, 3); }},
        {"ray", ray, [](dGeomID g) { dGeomRaySetLength(g, 5); }},
    };
    for (const sCase& k : cases)
    {
        SCOPED_TRACE(k.m_pName);
        // The previous case left both spaces dirty; without this the checks below would pass
        // whatever the change did.
        dSpaceClean(outer);
        ASSERT_EQ(k.m_pGeom->gflags & GEOM_DIRTY, 0u);
        k.m_pChange(k.m_pGeom);
        EXPECT_NE(k.m_pGeom->gflags & GEOM_AABB_BAD, 0u);
        EXPECT_NE(inner->gflags & GEOM_DIRTY, 0u);
        EXPECT_NE(outer->gflags & GEOM_DIRTY, 0u);
    }
    // Ray options live in the flag word and move nothing.
    dSpaceClean(outer);
    dGeomRaySetParams(ray, 1, 1);
    dGeomRaySetClosestHit(ray, 1);
    EXPECT_EQ(ray->gflags & (RAY_FIRSTCONTACT | RAY_BACKFACECULL | RAY_CLOSEST_HIT),
              RAY_FIRSTCONTACT | RAY_BACKFACECULL | RAY_CLOSEST_HIT);
    EXPECT_EQ(ray->gflags & GEOM_DIRTY, 0u);
    dGeomRaySetParams(ray, 0, 1);
    EXPECT_EQ(ray->gflags & RAY_FIRSTCONTACT, 0u);
    dSpaceDestroy(outer);
}
