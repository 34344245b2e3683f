/*
 * Checks the low-level collision geometry helpers against configurations small enough to solve by
 * hand: sphere contacts, closest points between two segments or a segment and a box, and clipping
 * against a plane. Each test passes plain arrays to one function and compares the results through
 * expectVec or directly. The tests share no state, though a test may reuse its own arrays for a
 * later step.
 */
#include "collision_util.h"

#include <gtest/gtest.h>

#include "odemath.h"

namespace
{
void expectVec(const dReal* v, dReal x, dReal y, dReal z, dReal tol = 1e-5f)
{
    EXPECT_NEAR(v[0], x, tol);
    EXPECT_NEAR(v[1], y, tol);
    EXPECT_NEAR(v[2], z, tol);
}
} // namespace

TEST(dCollideSpheres, OverlapTouchAndMiss)
{
    // Two spheres of radius 1 placed 1.5 apart overlap by 1 + 1 - 1.5 = 0.5. The normal points
    // from the second sphere towards the first, and the position is the middle of the overlap,
    // which spans x = 0.5 to 1.
    const dVector3 p1 = {0, 0, 0, 0};
    dVector3 p2 = {1.5f, 0, 0, 0};
    dContactGeom c;
    ASSERT_EQ(dCollideSpheres(p1, 1, p2, 1, &c), 1);
    expectVec(c.normal, -1, 0, 0);
    expectVec(c.pos, 0.75f, 0, 0);
    EXPECT_NEAR(c.depth, 0.5f, 1e-6f);

    // A distance equal to the sum of the radii still counts as a contact, with depth 0.
    p2[0] = 2;
    ASSERT_EQ(dCollideSpheres(p1, 1, p2, 1, &c), 1);
    EXPECT_EQ(c.depth, 0);

    p2[0] = 2.001f;
    c.depth = 42;
    EXPECT_EQ(dCollideSpheres(p1, 1, p2, 1, &c), 0);
    EXPECT_EQ(c.depth, 42) << "a miss leaves the record alone";
}

TEST(dClosestLineSegmentPoints, EndPointsEdgesAndCrossings)
{
    struct sCase
    {
        const char* m_pName;
        dVector3 a1, a2, b1, b2;
        dReal cp1[3], cp2[3];
    };
    // For the parallel pair, every x from 1 to 2 gives the same distance, so expecting x = 1 pins
    // which of the tied answers is returned.
    const sCase cases[] = {
        {"crossing", {0, 0, 0, 0}, {2, 0, 0, 0}, {1, -1, 1, 0}, {1, 1, 1, 0}, {1, 0, 0}, {1, 0, 1}},
        {"end points",
         {0, 0, 0, 0},
         {1, 0, 0, 0},
         {2, 1, 0, 0},
         {3, 1, 0, 0},
         {1, 0, 0},
         {2, 1, 0}},
        {"end point on an edge",
         {0, 0, 0, 0},
         {2, 0, 0, 0},
         {1, 1, 0, 0},
         {1, 3, 0, 0},
         {1, 0, 0},
         {1, 1, 0}},
        {"parallel overlap",
         {0, 0, 0, 0},
         {2, 0, 0, 0},
         {1, 1, 0, 0},
         {3, 1, 0, 0},
         {1, 0, 0},
         {1, 1, 0}},
        {"zero length",
         {0, 0, 0, 0},
         {0, 0, 0, 0},
         {1, 1, 0, 0},
         {1, 1, 0, 0},
         {0, 0, 0},
         {1, 1, 0}},
    };
    for (const sCase& k : cases)
    {
        SCOPED_TRACE(k.m_pName);
        dVector3 cp1, cp2;
        dClosestLineSegmentPoints(k.a1, k.a2, k.b1, k.b2, cp1, cp2);
        expectVec(cp1, k.cp1[0], k.cp1[1], k.cp1[2]);
        expectVec(cp2, k.cp2[0], k.cp2[1], k.cp2[2]);
    }
}

TEST(dClosestLineBoxPoints, PassingThroughMeetsAtTheEntry)
{
    dMatrix3 R;
    dRSetIdentity(R);
    const dVector3 c = {0, 0, 0, 0};
    // Full edge lengths, so the faces lie at -1 and 1 on each axis.
    const dVector3 side = {2, 2, 2, 0};
    struct sCase
    {
        const char* m_pName;
        dVector3 p1, p2;
        dReal l[3], b[3];
    };
    const sCase cases[] = {
        {"beside a face", {3, -1, 0, 0}, {3, 1, 0, 0}, {3, -1, 0}, {1, -1, 0}},
        {"above a corner", {2, 2, 2, 0}, {3, 3, 3, 0}, {2, 2, 2}, {1, 1, 1}},
        {"parallel over a face", {-5, 0, 2, 0}, {5, 0, 2, 0}, {-1, 0, 2}, {-1, 0, 1}},
        {"through", {-3, 0.5f, 0, 0}, {3, 0.5f, 0, 0}, {-1, 0.5f, 0}, {-1, 0.5f, 0}},
    };
    for (const sCase& k : cases)
    {
        SCOPED_TRACE(k.m_pName);
        dVector3 l, b;
        dClosestLineBoxPoints(k.p1, k.p2, c, R, side, l, b);
        dReal dl[3] = {l[0] - b[0], l[1] - b[1], l[2] - b[2]};
        dReal expected[3] = {k.l[0] - k.b[0], k.l[1] - k.b[1], k.l[2] - k.b[2]};
        EXPECT_NEAR(dLength(dl), dLength(expected), 1e-5f) << "closest distance";
        expectVec(b, k.b[0], k.b[1], k.b[2]);
        // In the parallel case the line point is checked only through its distance to b.
        if (std::string(k.m_pName) != "parallel over a face")
            expectVec(l, k.l[0], k.l[1], k.l[2]);
    }
}

TEST(dClipEdgeToPlane, MovesThePointBehindOntoThePlane)
{
    const dVector4 plane = {0, 0, 1, 0};
    dVector3 e0 = {0, 0, -1, 0};
    dVector3 e1 = {0, 0, 1, 0};
    // The end points are clipped in place: z runs from -1 to 1, so the crossing lies halfway and
    // e0 moves to z = 0.
    EXPECT_TRUE(dClipEdgeToPlane(e0, e1, plane));
    expectVec(e0, 0, 0, 0);
    expectVec(e1, 0, 0, 1);

    dVector3 on = {0, 0, 0, 0};
    dVector3 behind = {0, 0, -1, 0};
    EXPECT_TRUE(dClipEdgeToPlane(on, behind, plane)) << "a point on the plane changes nothing";
    expectVec(behind, 0, 0, -1);

    dVector3 b0 = {1, 0, -1, 0};
    dVector3 b1 = {2, 0, -2, 0};
    EXPECT_FALSE(dClipEdgeToPlane(b0, b1, plane));
    expectVec(b0, 1, 0, -1);
}

TEST(dClipPolyToPlane, KeepsTheFrontHalf)
{
    const dVector3 square[4] = {{1, 1, 0, 0}, {-1, 1, 0, 0}, {-1, -1, 0, 0}, {1, -1, 0, 0}};
    const dVector4 plane = {1, 0, 0, 0};
    dVector3 out[8];
    int n = 0;
    dClipPolyToPlane(square, 4, out, n, plane);
    // Two corners survive and two edges cross x = 0, which makes four points. The assert ends the
    // test before unwritten entries of out could be read.
    ASSERT_EQ(n, 4);
    // Starts with the last corner when it is in front.
    expectVec(out[0], 1, -1, 0);
    expectVec(out[1], 1, 1, 0);
    expectVec(out[2], 0, 1, 0);
    expectVec(out[3], 0, -1, 0);
}
