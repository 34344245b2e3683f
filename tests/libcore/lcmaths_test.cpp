/*
 * Checks the vector and random helpers of lcMaths against results worked out by hand. Exact
 * comparison is used where the result is representable, a tolerance of 1e-6 where rounding can
 * enter.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "lcmaths.h"

// The sign is that of (a x b) . reference: for a = (1,0,0) and b = (0,0,1) the cross product is
// (0,-1,0), so an upward reference gives -pi/2 and a downward one +pi/2.
TEST(lcMaths, SignedAngleTakesItsSignFromTheReference)
{
    struct sCase
    {
        P3d m_vA;
        P3d m_vB;
        P3d m_vReference;
        float m_fAngle;
    };
    const float fHalfPi = lcMaths::k_PI / 2.0f;
    const sCase aCases[] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, -fHalfPi},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, fHalfPi},
        {{1, 0, 0}, {2, 0, 0}, {0, 1, 0}, 0.0f},
        {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, lcMaths::k_PI},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0.0f},
        {{1, 0, 0}, {0, 0, 1}, {1, 0, 0}, 0.0f}, // reference across a x b: no sign, no angle
    };
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(c.m_fAngle);
        EXPECT_NEAR(lcMaths::fSignedAngle(c.m_vA, c.m_vB, c.m_vReference), c.m_fAngle, 1e-6f);
    }
}

TEST(lcMaths, BuildBasisAroundAVerticalAndAFlatDirection)
{
    P3d vForward, vThird, vSide;
    lcMaths::BuildBasis(P3d(0, 5, 0), vForward, vThird, vSide);
    EXPECT_EQ(vForward, P3d(0, 1, 0));
    EXPECT_EQ(vSide, P3d(1, 0, 0));
    EXPECT_EQ(vThird, P3d(0, 0, -1));

    lcMaths::BuildBasis(P3d(0, 0, 2), vForward, vThird, vSide);
    EXPECT_EQ(vForward, P3d(0, 0, 1));
    EXPECT_EQ(vSide, P3d(1, 0, 0));
    // For the flat direction just the right angles of vThird are checked, so its sign is left open
    // here.
    EXPECT_NEAR(lcMaths::fDotProduct(vThird, vForward), 0.0f, 1e-6f);
    EXPECT_NEAR(lcMaths::fDotProduct(vThird, vSide), 0.0f, 1e-6f);
}

TEST(lcMaths, NormalizeReturnsTheLengthAndLeavesZeroAlone)
{
    P3d v(3, 0, 4);
    EXPECT_FLOAT_EQ(v.Normalize(), 5.0f);
    EXPECT_FLOAT_EQ(lcMaths::fNorme(v), 1.0f);
    P3d vZero;
    EXPECT_EQ(vZero.Normalize(), 0.0f);
    EXPECT_EQ(vZero, P3d(0, 0, 0));
    EXPECT_EQ(lcMaths::fAbs(-2.5f), 2.5f);
    EXPECT_EQ(lcMaths::fSqrt(16.0f), 4.0f);
}

// The draws depend on shared generator state, so each expected run must directly follow its
// lcSrand call.
TEST(lcMaths, RandomFollowsTheRunTimeSequence)
{
    // First draws of the C run-time generator seeded with 0, and with 1.
    lcSrand(0);
    EXPECT_EQ(lcRand(), 38);
    EXPECT_EQ(lcRand(), 7719);
    EXPECT_EQ(lcRand(), 21238);
    lcSrand(1);
    EXPECT_EQ(lcRand(), 41);
    EXPECT_EQ(lcRand(), 18467);
    EXPECT_EQ(lcRand(), 6334);
    // The range check goes on from the sequence of seed 1.
    for (int i = 0; i < 1000; ++i)
    {
        const int32_t iDraw = lcRand();
        ASSERT_GE(iDraw, 0);
        ASSERT_LE(iDraw, 0x7FFF);
    }
}
