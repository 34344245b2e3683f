/*
 * Checks the contacts between pairs of primitive shapes against values worked out by hand, then
 * sweeps random placements for rules that hold across pairs. The hand-worked tests place a few
 * shapes, run one pair through sCollision and compare the position, normal and depth of its
 * records. The normal points from the second shape into the first, so swapping the arguments flips
 * it. For rays, depth is the distance travelled, not penetration. The sweeps use fixed seeds and
 * count how often shapes touched, so they cannot pass on empty results.
 */
#include "collision_std.h"

#include <random>

#include "collisiontest.h"

namespace
{
struct sExpect
{
    dReal pos[3];
    dReal normal[3];
    dReal depth;
};

void expectContact(const dContactGeom& c, const sExpect& e, dReal tol = 1e-4f)
{
    for (int i = 0; i < 3; i++)
    {
        EXPECT_NEAR(c.pos[i], e.pos[i], tol) << "pos " << i;
        EXPECT_NEAR(c.normal[i], e.normal[i], tol) << "normal " << i;
    }
    EXPECT_NEAR(c.depth, e.depth, tol);
}

// Geoms of every primitive class, owned for one test.
struct sShapes
{
    dGeomID sphere = dCreateSphere(nullptr, 1);
    dGeomID sphere2 = dCreateSphere(nullptr, 1);
    dGeomID box = dCreateBox(nullptr, 2, 2, 2);
    dGeomID box2 = dCreateBox(nullptr, 1, 1, 1);
    // The length 2 covers only the straight part: the axis runs from z = -1 to 1, and the round
    // caps carry the surface on to -2 and 2.
    dGeomID capsule = dCreateCCylinder(nullptr, 1, 2);
    dGeomID capsule2 = dCreateCCylinder(nullptr, 1, 2);
    dGeomID cylinder = dCreateCylinder(nullptr, 1, 2);
    // The plane z = 0, solid below it.
    dGeomID plane = dCreatePlane(nullptr, 0, 0, 1, 0);
    dGeomID ray = dCreateRay(nullptr, 10);
    ~sShapes()
    {
        for (dGeomID g : all())
            dGeomDestroy(g);
    }
    // The destructor and the random sweep both work from this list, so a geom added above must be
    // added here too, or it is neither freed nor swept.
    std::vector<dGeomID> all() const
    {
        return {sphere, sphere2, box, box2, capsule, capsule2, cylinder, plane, ray};
    }
};
} // namespace

TEST(dCollideSphereSphere, ContactInTheMiddleOfTheOverlap)
{
    cTestCoreServices services;
    sShapes s;
    struct sCase
    {
        const char* m_pName;
        dReal m_fX;
        int m_iCount;
        sExpect m_sContact;
    };
    // The contact lies midway between the two surfaces. At distance 1.5 these are at x = 1 and x =
    // 0.5, giving 0.75 and a depth of 2 - 1.5 = 0.5. Exact touching still counts as a hit, with
    // depth 0. Coincident centres give no direction, so a fixed +x normal is expected with the
    // full depth of 2.
    const sCase cases[] = {
        {"overlapping", 1.5f, 1, {{0.75f, 0, 0}, {-1, 0, 0}, 0.5f}},
        {"touching", 2.0f, 1, {{1, 0, 0}, {-1, 0, 0}, 0}},
        {"apart", 2.1f, 0, {}},
        {"coincident", 0, 1, {{0, 0, 0}, {1, 0, 0}, 2}},
    };
    for (const sCase& k : cases)
    {
        SCOPED_TRACE(k.m_pName);
        placeGeom(s.sphere2, k.m_fX, 0, 0);
        sCollision c;
        ASSERT_EQ(c.run(s.sphere, s.sphere2, 1), k.m_iCount);
        if (k.m_iCount)
            expectContact(c[0], k.m_sContact);
    }
}

TEST(dCollideSphereBox, NearestFaceInsideClosestPointOutside)
{
    cTestCoreServices services;
    sShapes s;
    struct sCase
    {
        const char* m_pName;
        dReal m_aPos[3];
        int m_iCount;
        sExpect m_sContact;
    };
    // With the centre outside, the contact is the closest box point: off the corner it is (1, 1,
    // 0), 0.70711 away, so the depth is 1 - 0.70711. With the centre inside, the contact is the
    // centre itself and the depth is the radius plus the distance to the nearest face: from z =
    // -0.7 that is 1 + 0.3 = 1.3. At the box centre all faces tie and -x is expected.
    const sCase cases[] = {
        {"beside a face", {1.5f, 0.2f, 0}, 1, {{1, 0.2f, 0}, {1, 0, 0}, 0.5f}},
        {"centre inside", {0.5f, 0.1f, 0}, 1, {{0.5f, 0.1f, 0}, {1, 0, 0}, 1.5f}},
        {"inside, below", {0.1f, 0, -0.7f}, 1, {{0.1f, 0, -0.7f}, {0, 0, -1}, 1.3f}},
        {"box centre", {0, 0, 0}, 1, {{0, 0, 0}, {-1, 0, 0}, 2}},
        {"apart", {2.1f, 0, 0}, 0, {}},
        {"off a corner", {1.5f, 1.5f, 0}, 1, {{1, 1, 0}, {0.70711f, 0.70711f, 0}, 0.29289f}},
    };
    for (const sCase& k : cases)
    {
        SCOPED_TRACE(k.m_pName);
        placeGeom(s.sphere, k.m_aPos[0], k.m_aPos[1], k.m_aPos[2]);
        sCollision c;
        ASSERT_EQ(c.run(s.sphere, s.box, 1), k.m_iCount);
        if (k.m_iCount)
            expectContact(c[0], k.m_sContact);
    }
}

TEST(dCollideSpherePlane, PointBelowTheCentre)
{
    cTestCoreServices services;
    sShapes s;
    placeGeom(s.sphere, 3, 0, 0.5f);
    sCollision c;
    ASSERT_EQ(c.run(s.sphere, s.plane, 1), 1);
    expectContact(c[0], {{3, 0, -0.5f}, {0, 0, 1}, 0.5f});
    placeGeom(s.sphere, 3, 0, 1.01f);
    EXPECT_EQ(c.run(s.sphere, s.plane, 1), 0);
    // Depth is the radius minus the height over the plane, 1 - (-20) = 21, with no limit for deep
    // positions. The plane is passed first here, so the normal flips to -z.
    placeGeom(s.sphere, 3, 0, -20);
    ASSERT_EQ(c.run(s.plane, s.sphere, 1), 1) << "deep inside the solid side";
    EXPECT_NEAR(c[0].depth, 21, 1e-4f);
    EXPECT_NEAR(c[0].normal[2], -1, 1e-6f);
}

TEST(dCollideBoxPlane, DeepestCornerThenItsCheapestEdges)
{
    cTestCoreServices services;
    sShapes s;
    placeGeom(s.box2, 0, 0, 0.4f);
    struct sCase
    {
        int m_iFlags;
        int m_iCount;
    };
    // The cube's bottom is at 0.4 - 0.5 = -0.1, so its four lower corners are equally deep. The
    // order is part of the check: a starting corner, then its neighbour along y, then its
    // neighbour along x.
    const sExpect corners[3] = {{{0.5f, 0.5f, -0.1f}, {0, 0, 1}, 0.1f},
                                {{0.5f, -0.5f, -0.1f}, {0, 0, 1}, 0.1f},
                                {{-0.5f, 0.5f, -0.1f}, {0, 0, 1}, 0.1f}};
    // A count of 0 is treated as 1, and asking for 5 still gives 3: the fourth corner is not
    // reported.
    for (const sCase& k : {sCase{0, 1}, sCase{1, 1}, sCase{2, 2}, sCase{3, 3}, sCase{5, 3}})
    {
        SCOPED_TRACE(k.m_iFlags);
        sCollision c;
        ASSERT_EQ(c.run(s.box2, s.plane, k.m_iFlags), k.m_iCount);
        for (int i = 0; i < c.n; i++)
            expectContact(c[i], corners[i]);
    }
    // Tilted: the later corners are shallower; those above the plane are not reported.
    rotateGeom(s.box2, 1, 0, 0, 0.3f);
    sCollision c;
    int n = c.run(s.box2, s.plane, 3);
    ASSERT_GE(n, 1);
    for (int i = 1; i < n; i++)
        EXPECT_LE(c[i].depth, c[0].depth);
    expectContactConvention(c, s.box2, s.plane, 3);
}

TEST(dCollideBoxBox, FaceContactsAreCulledToTheCountWanted)
{
    cTestCoreServices services;
    sShapes s;
    dGeomID b1 = dCreateBox(nullptr, 1, 1, 1);
    placeGeom(s.box2, 0, 0, 0.9f);
    sCollision c;
    ASSERT_EQ(c.run(b1, s.box2, 4), 4);
    for (int i = 0; i < 4; i++)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(dFabs(c[i].pos[0]), 0.5f, 1e-5f);
        EXPECT_NEAR(dFabs(c[i].pos[1]), 0.5f, 1e-5f);
        // The contacts sit on the lower face of box 2, at 0.9 - 0.5 = 0.4, which is 0.1 below the
        // top of box 1.
        EXPECT_NEAR(c[i].pos[2], 0.4f, 1e-5f);
        EXPECT_NEAR(c[i].normal[2], -1, 1e-6f) << "from box 2 into box 1";
        EXPECT_NEAR(c[i].depth, 0.1f, 1e-5f);
    }
    ASSERT_EQ(c.run(b1, s.box2, 1), 1);
    ASSERT_EQ(c.run(b1, s.box2, 2), 2);
    EXPECT_NEAR(c[0].pos[0], -c[1].pos[0], 1e-5f) << "the second is the opposite corner";
    EXPECT_NEAR(c[0].pos[1], -c[1].pos[1], 1e-5f);

    placeGeom(s.box2, 0, 0, 1.1f);
    EXPECT_EQ(c.run(b1, s.box2, 4), 0);

    placeGeom(s.box2, 0, 0, 0.9f);
    // The low bits still hold the count wanted. A test-only run reports that the boxes touch and
    // which geoms they are, but leaves position, normal and depth at zero.
    ASSERT_EQ(c.run(b1, s.box2, static_cast<int>(CONTACT_TEST_ONLY | 1u)), 1);
    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ(c[0].pos[i], 0);
        EXPECT_EQ(c[0].normal[i], 0);
    }
    EXPECT_EQ(c[0].depth, 0);
    EXPECT_EQ(c[0].g1, b1);

    // A small box sunk in a big one's face: the clip keeps its whole bottom face.
    placeGeom(s.box2, 0.2f, -0.1f, 1.3f);
    // The big box ends at z = 1 and the small one starts at 0.8, hence depth 0.2. The small face
    // spans x from -0.3 to 0.7 and y from -0.6 to 0.4, wholly inside the big face, so its four
    // corners are all there is even with 8 allowed.
    ASSERT_EQ(c.run(s.box, s.box2, 8), 4);
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(c[i].depth, 0.2f, 1e-5f);
    dGeomDestroy(b1);
}

TEST(dCollideBoxBox, CrossedEdgesGiveOnePointBetweenThem)
{
    cTestCoreServices services;
    dGeomID b1 = dCreateBox(nullptr, 1, 1, 1);
    dGeomID b2 = dCreateBox(nullptr, 1, 1, 1);
    rotateGeom(b1, 1, 0, 0, dPI / 4);
    rotateGeom(b2, 0, 1, 0, dPI / 4);
    placeGeom(b2, 0, 0, 1.4f);
    sCollision c;
    // Each cube stands on edge, with its edge half a diagonal, 0.70711, from its centre. The top
    // edge of b1 runs along x at 0.7071 and the bottom edge of b2 along y at 1.4 - 0.7071 =
    // 0.6929. They overlap by 0.0142, and the single contact is halfway, at 0.7.
    ASSERT_EQ(c.run(b1, b2, 4), 1);
    expectContact(c[0], {{0, 0, 0.7f}, {0, 0, -1}, 0.014214f}, 2e-3f);
    dGeomDestroy(b1);
    dGeomDestroy(b2);
}

TEST(cullPoints, KeepsTheFirstAndSpreadsTheRest)
{
    // A square: from corner 0 the best second pick is the opposite corner.
    const dReal square[8] = {1, 1, -1, 1, -1, -1, 1, -1};
    int iret[4];
    // Picks 2 of the 4 points, stored as x, y pairs, starting from index 0.
    cullPoints(4, square, 2, 0, iret);
    EXPECT_EQ(iret[0], 0);
    EXPECT_EQ(iret[1], 2);

    // Collinear points have no area; the choice must still be made among them.
    const dReal line[10] = {0, 0, 1, 0, 2, 0, 3, 0, 4, 0};
    // The -1 entries would show up any slot that cullPoints left unwritten.
    int chosen[3] = {-1, -1, -1};
    cullPoints(5, line, 3, 2, chosen);
    EXPECT_EQ(chosen[0], 2);
    for (int i = 1; i < 3; i++)
    {
        EXPECT_GE(chosen[i], 0);
        EXPECT_LT(chosen[i], 5);
        EXPECT_NE(chosen[i], 2);
    }
    EXPECT_NE(chosen[1], chosen[2]);

    // Identical points: every pick is a distinct valid index.
    const dReal same[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    int picks[4] = {-1, -1, -1, -1};
    cullPoints(4, same, 4, 1, picks);
    // Sorted because the order of the later picks does not matter; equality with 0 to 3 proves
    // that they are distinct and in range.
    std::vector<int> sortedPicks(picks, picks + 4);
    std::sort(sortedPicks.begin(), sortedPicks.end());
    EXPECT_EQ(sortedPicks, (std::vector<int>{0, 1, 2, 3}));
}

TEST(dCollideCCylinder, SphereBoxCapsuleAndPlanePairs)
{
    cTestCoreServices services;
    sShapes s;
    sCollision c;

    // Sphere beside the capsule's axis, and beyond its end.
    placeGeom(s.sphere, 1.5f, 0, 0.5f);
    // The capsule acts as a sphere centred on the axis point nearest the other centre. Beside the
    // axis that is (0, 0, 0.5); beyond the end it is clamped to z = 1, so a centre at 2.5 is 1.5
    // away and the contact is midway, at 1.75.
    ASSERT_EQ(c.run(s.capsule, s.sphere, 1), 1);
    expectContact(c[0], {{0.75f, 0, 0.5f}, {-1, 0, 0}, 0.5f});
    placeGeom(s.sphere, 0, 0, 2.5f);
    ASSERT_EQ(c.run(s.capsule, s.sphere, 1), 1);
    expectContact(c[0], {{0, 0, 1.75f}, {0, 0, -1}, 0.5f});

    // Capsule standing on a box.
    placeGeom(s.capsule, 0.2f, 0, 2.8f);
    // The lower tip is at 2.8 - 2 = 0.8 and the box top at 1: depth 0.2, contact midway at 0.9.
    ASSERT_EQ(c.run(s.capsule, s.box, 1), 1);
    expectContact(c[0], {{0.2f, 0, 0.9f}, {0, 0, 1}, 0.2f});

    // Parallel capsules side by side: the two ends of the overlap.
    placeGeom(s.capsule, 0, 0, 0);
    placeGeom(s.capsule2, 1.8f, 0, 1);
    // The axes span z from -1 to 1 and from 0 to 2, so they run side by side from 0 to 1. Two
    // contacts mark those ends; a single one goes to the middle, 0.5.
    ASSERT_EQ(c.run(s.capsule, s.capsule2, 2), 2);
    expectContact(c[0], {{0.9f, 0, 0}, {-1, 0, 0}, 0.2f});
    expectContact(c[1], {{0.9f, 0, 1}, {-1, 0, 0}, 0.2f});
    ASSERT_EQ(c.run(s.capsule, s.capsule2, 1), 1);
    expectContact(c[0], {{0.9f, 0, 0.5f}, {-1, 0, 0}, 0.2f});
    // Crossed capsules: one point.
    rotateGeom(s.capsule2, 1, 0, 0, dPI / 2);
    placeGeom(s.capsule2, 1.8f, 0, 0);
    ASSERT_EQ(c.run(s.capsule, s.capsule2, 2), 1);
    expectContact(c[0], {{0.9f, 0, 0}, {-1, 0, 0}, 0.2f});

    // Lying on the plane: both ends when two are allowed.
    rotateGeom(s.capsule, 0, 1, 0, dPI / 2);
    placeGeom(s.capsule, 0, 0, 0.9f);
    ASSERT_EQ(c.run(s.capsule, s.plane, 2), 2);
    // Both ends are equally deep, so either may come first; the sign is read from the first record
    // and the second must be the other end.
    dReal end = c[0].pos[0] > 0 ? 1.0f : -1.0f;
    expectContact(c[0], {{end, 0, -0.1f}, {0, 0, 1}, 0.1f});
    expectContact(c[1], {{-end, 0, -0.1f}, {0, 0, 1}, 0.1f});
    EXPECT_EQ(c.run(s.capsule, s.plane, 1), 1);
}

TEST(dCollideRay, HitsReportDistanceAndFacingNormal)
{
    cTestCoreServices services;
    sShapes s;
    sCollision c;
    // Ray along +x from (-5, 0, 0), exactly.
    const dMatrix3 alongX = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0};
    dGeomSetRotation(s.ray, alongX);
    placeGeom(s.ray, -5, 0, 0);
    ASSERT_EQ(c.run(s.ray, s.sphere, 1), 1);
    expectContact(c[0], {{-1, 0, 0}, {-1, 0, 0}, 4});
    ASSERT_EQ(c.run(s.ray, s.box, 1), 1);
    expectContact(c[0], {{-1, 0, 0}, {-1, 0, 0}, 4});
    ASSERT_EQ(c.run(s.ray, s.capsule, 1), 1);
    expectContact(c[0], {{-1, 0, 0}, {-1, 0, 0}, 4});
    EXPECT_EQ(c.run(s.ray, s.plane, 1), 0) << "parallel to the plane";

    // Starting inside the sphere: the exit point, normal pointing inwards.
    placeGeom(s.ray, 0, 0, 0);
    ASSERT_EQ(c.run(s.ray, s.sphere, 1), 1);
    expectContact(c[0], {{1, 0, 0}, {-1, 0, 0}, 1});

    // Beyond its length: nothing.
    placeGeom(s.ray, -12, 0, 0);
    // The ray is 10 long, so from -12 it ends at x = -2, one short of both surfaces.
    EXPECT_EQ(c.run(s.ray, s.sphere, 1), 0);
    EXPECT_EQ(c.run(s.ray, s.box, 1), 0);

    // Along the capsule's axis from below: its cap; down onto the plane from above.
    rotateGeom(s.ray, 0, 1, 0, 0);
    placeGeom(s.ray, 0, 0, -5);
    ASSERT_EQ(c.run(s.ray, s.capsule, 1), 1);
    expectContact(c[0], {{0, 0, -2}, {0, 0, -1}, 3});
    // A half turn about x points the ray straight down, so from z = 5 it reaches the plane at
    // distance 5.
    rotateGeom(s.ray, 1, 0, 0, dPI);
    placeGeom(s.ray, 0, 0, 5);
    ASSERT_EQ(c.run(s.ray, s.plane, 1), 1);
    expectContact(c[0], {{0, 0, 0}, {0, 0, 1}, 5});
    ASSERT_EQ(c.run(s.plane, s.ray, 1), 1);
    EXPECT_NEAR(c[0].normal[2], -1, 1e-6f);
}

// Every ordered pair of primitives, in random placements: the convention holds and no record
// beyond the limit is written, for every count and with the test-only bit.
TEST(dCollide, EveryPrimitivePairKeepsTheConvention)
{
    cTestCoreServices services;
    sShapes s;
    // The fixed seed makes a failing trial repeatable, and the trace names its pair, flags and
    // trial number.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> coord(-1.6f, 1.6f);
    std::uniform_real_distribution<float> angle(-dPI, dPI);
    std::vector<dGeomID> geoms = s.all();
    const int flagsList[] = {0, 1, 2, 3, 4, 8, 16, static_cast<int>(CONTACT_TEST_ONLY | 1u)};
    int touching = 0;
    for (int trial = 0; trial < 300; trial++)
    {
        for (dGeomID g : geoms)
        {
            // A plane has no position to set, so it stays at z = 0 while the others move around
            // it.
            if (g == s.plane)
                continue;
            placeGeom(g, coord(rng), coord(rng), coord(rng));
            // The offset still gives a usable axis if all three draws are zero.
            rotateGeom(g, coord(rng), coord(rng), coord(rng) + 0.01f, angle(rng));
        }
        // Pairs of a geom with itself are included: 9 * 9 pairs with 8 flag values make 648 runs a
        // trial.
        for (dGeomID a : geoms)
            for (dGeomID b : geoms)
                for (int flags : flagsList)
                {
                    SCOPED_TRACE(testing::Message() << "classes " << a->type << "-" << b->type
                                                    << " flags " << flags << " trial " << trial);
                    sCollision c;
                    c.run(a, b, flags);
                    expectContactConvention(c, a, b, flags);
                    touching += c.n > 0;
                    // Stops at the first failure, so that one broken collider does not flood the
                    // log.
                    if (testing::Test::HasFailure())
                        return;
                }
    }
    EXPECT_GT(touching, 1000);
}

// For shallow contacts of every solid pair, moving the geoms apart along the reported normal
// reduces the penetration: the normal points from the second geom into the first.
TEST(dCollide, MovingAlongTheNormalSeparatesShallowContacts)
{
    cTestCoreServices services;
    sShapes s;
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> coord(-1.6f, 1.6f);
    std::uniform_real_distribution<float> angle(-dPI, dPI);
    // The ray is left out because its depth is a distance, which says nothing about separation.
    std::vector<dGeomID> solids = {s.sphere, s.box, s.box2, s.capsule, s.cylinder, s.plane};
    int checked = 0;
    for (int trial = 0; trial < 3000; trial++)
    {
        for (dGeomID g : solids)
        {
            if (g == s.plane)
                continue;
            placeGeom(g, coord(rng), coord(rng), coord(rng));
            rotateGeom(g, coord(rng), coord(rng), coord(rng) + 0.01f, angle(rng));
        }
        for (dGeomID a : solids)
            for (dGeomID b : solids)
            {
                if (a == b)
                    continue;
                sCollision c;
                // Keeps to depths between 0.001 and 0.1: below that rounding could decide the
                // result, and for deep overlaps a small move along one normal need not help.
                if (c.run(a, b, 8) == 0 || c.maxDepth() < 1e-3f || c.maxDepth() > 0.1f)
                    continue;
                dReal before = c.maxDepth();
                dReal n[3] = {c[0].normal[0], c[0].normal[1], c[0].normal[2]};
                // The normal points into a, so a moves along it. The plane cannot be moved, so
                // when it is a, b moves the opposite way instead.
                dGeomID moved = a == s.plane ? b : a;
                dReal sign = a == s.plane ? -1.0f : 1.0f;
                const dReal* p = dGeomGetPosition(moved);
                dReal back[3] = {p[0], p[1], p[2]};
                // Half the depth, so 0.1 gives a move of 0.05: the shapes need only overlap less,
                // not part.
                dReal k = sign * 0.5f * before;
                placeGeom(moved, back[0] + k * n[0], back[1] + k * n[1], back[2] + k * n[2]);
                sCollision after;
                after.run(a, b, 8);
                EXPECT_LT(after.maxDepth(), before)
                    << "classes " << a->type << "-" << b->type << " trial " << trial;
                // Put back so that the remaining pairs of this trial see the same placement.
                placeGeom(moved, back[0], back[1], back[2]);
                checked++;
                if (testing::Test::HasFailure())
                    return;
            }
    }
    // Guards against the depth filter rejecting nearly everything and leaving the test with
    // nothing to check.
    EXPECT_GT(checked, 200);
}
