#include "lgmatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "coreservices.h"
#include "lcglobals.h"

namespace
{
const float k_fPi = 3.14159265358979f;

void ExpectP3d(const P3d& v, float x, float y, float z, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, fTolerance);
    EXPECT_NEAR(v.y, y, fTolerance);
    EXPECT_NEAR(v.z, z, fTolerance);
}

::testing::AssertionResult Near(const lgMatrix& a, const lgMatrix& b, float fTolerance = 1e-5f)
{
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t c = 0; c < 4; ++c)
            if (std::fabs(a(r, c) - b(r, c)) > fTolerance)
                return ::testing::AssertionFailure()
                       << "(" << r << "," << c << ") " << a(r, c) << " vs " << b(r, c);
    return ::testing::AssertionSuccess();
}

// Rotation about y by an angle in radians, translated.
lgMatrix Placement(float fYaw, const P3d& rPosition)
{
    float c = std::cos(fYaw), s = std::sin(fYaw);
    return lgMatrix(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, rPosition.x, rPosition.y, rPosition.z, 1);
}
} // namespace

TEST(lgMatrix, WritesSetTheChangedFlagAndSelfAssignmentDoesNot)
{
    lgMatrix m;
    EXPECT_TRUE(m.IsChanged());
    m.SetChanged(false);
    m = m;
    EXPECT_FALSE(m.IsChanged());
    lgMatrix other;
    m = other;
    EXPECT_TRUE(m.IsChanged());
    m.SetChanged(false);
    m.Move(1.0f, 0); // type 0: nothing but the flag
    EXPECT_TRUE(m.IsChanged());
    EXPECT_TRUE(Near(m, lgMatrix()));
}

// The product is computed four floats at a time: it must give D3DX's floats bit for bit (the
// simulation repeats itself only if it does), rounding included, and a product into one of its
// own operands must read them before writing.
TEST(lgMatrix, ProductGivesD3DXFloatsBitForBit)
{
    std::mt19937 rng(55);
    std::uniform_real_distribution<float> d(-1000.0f, 1000.0f);
    for (int k = 0; k < 200; ++k)
    {
        lgMatrix a, b;
        for (int i = 0; i < 16; ++i)
        {
            // Mixed magnitudes make the order of the additions show in the last bits.
            a.GetData()[i] = d(rng) * (i % 3 == 0 ? 1e-4f : 1.0f);
            b.GetData()[i] = d(rng) * (i % 5 == 0 ? 1e3f : 1.0f);
        }
        // D3DX's product written out: each float summed from the left.
        float expected[16];
        for (uint32_t r = 0; r < 4; ++r)
            for (uint32_t c = 0; c < 4; ++c)
                expected[4 * r + c] = a(r, 0) * b(0, c) + a(r, 1) * b(1, c) +
                                      a(r, 2) * b(2, c) + a(r, 3) * b(3, c);
        lgMatrix p = a * b;
        EXPECT_EQ(std::memcmp(p.GetData(), &expected, sizeof(expected)), 0) << "pair " << k;
        a.SetChanged(false);
        a = a * b;
        EXPECT_EQ(std::memcmp(a.GetData(), &expected, sizeof(expected)), 0) << "in place " << k;
        EXPECT_TRUE(a.IsChanged());
    }
}

TEST(lgMatrix, InvertWritesTheInverseAndRefusesItselfAndSingularMatrices)
{
    cTestCoreServices sCore;
    lgMatrix m = Placement(0.5f, P3d(1, 2, 3)), mInverse;
    mInverse.SetChanged(false);
    m.Invert(mInverse);
    EXPECT_FALSE(mInverse.IsChanged());
    EXPECT_TRUE(Near(m * mInverse, lgMatrix()));
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0);
    m.Invert(m);
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 1);
    lgMatrix mSingular(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    mSingular.Invert(mInverse);
    EXPECT_TRUE(sCore.HasReport(E_ERRORCHANNEL_ASSERT, "")) << sCore.DescribeReports();
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 2);
}

TEST(lgMatrix, BlendSlerpMovesPositionAndRotationByTheRatio)
{
    cTestCoreServices sCore;
    lgMatrix mFrom = Placement(0.0f, P3d(0, 0, 0)), mTo = Placement(k_fPi / 2, P3d(10, 0, 0));
    lgMatrix m = mFrom;
    m.BlendSlerp(mTo, 0.0f);
    EXPECT_TRUE(Near(m, mFrom));
    m.BlendSlerp(mTo, -0.5f);
    EXPECT_TRUE(Near(m, mFrom));
    EXPECT_TRUE(sCore.HasReport(E_ERRORCHANNEL_TRACE, "ratio should be >= 0 : -0.5"));
    m.BlendSlerp(mTo, 0.5f);
    EXPECT_TRUE(Near(m, Placement(k_fPi / 4, P3d(5, 0, 0))));
    m = mFrom;
    m.BlendSlerp(mTo, 1.0f);
    EXPECT_TRUE(Near(m, mTo));
}

TEST(lgMatrix, BlendAxesTurnsZThenYAndStopsOnParallelAxes)
{
    cTestCoreServices sCore;
    // z axes at 90 degrees, y axes equal: half a turn of the z axis, y untouched.
    lgMatrix m = Placement(0.0f, P3d(0, 0, 0));
    m.BlendAxes(Placement(k_fPi / 2, P3d(4, 0, 0)), 0.5f);
    EXPECT_TRUE(Near(m, Placement(k_fPi / 4, P3d(2, 0, 0))));
    // Parallel z axes: no z turn, but the y axis still turns (roll about z by 90 degrees).
    lgMatrix mRolled(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    m = lgMatrix();
    m.BlendAxes(mRolled, 1.0f);
    EXPECT_TRUE(Near(m, mRolled));
    m = lgMatrix();
    m.BlendAxes(mRolled, 0.0f);
    EXPECT_TRUE(Near(m, lgMatrix()));
}

TEST(lgMatrix, BlendPositionTakesTheTargetRotation)
{
    cTestCoreServices sCore;
    lgMatrix m = Placement(0.0f, P3d(0, 0, 0));
    m.BlendPosition(Placement(1.0f, P3d(8, 4, 0)), 0.25f);
    EXPECT_TRUE(Near(m, Placement(1.0f, P3d(2, 1, 0))));
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0);
    m.BlendPosition(Placement(1.0f, P3d(8, 4, 0)), 1.0f);
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 1);
}

TEST(lgMatrix, MoveStepsInTheLocalOrWorldFrame)
{
    cTestCoreServices sCore;
    // Facing +x (a quarter turn about y puts the forward axis along +x), at (1, 2, 3).
    const lgMatrix mStart = Placement(k_fPi / 2, P3d(1, 2, 3));
    ExpectP3d(mStart.GetRow(2), 1, 0, 0);
    struct sCase
    {
        uint32_t m_uType;
        P3d m_vPosition;
    } aTranslations[] = {
        {1, {3, 2, 3}},  {2, {-1, 2, 3}}, // forward (local z)
        {5, {1, 4, 3}},  {6, {1, 0, 3}},  // up (local y)
        {13, {3, 2, 3}},                  // horizontal forward, world
        {19, {1, 4, 3}}, {20, {1, 0, 3}},
    };
    for (const sCase& r : aTranslations)
    {
        SCOPED_TRACE(r.m_uType);
        lgMatrix m = mStart;
        m.Move(2.0f, r.m_uType);
        ExpectP3d(m.GetPosition(), r.m_vPosition.x, r.m_vPosition.y, r.m_vPosition.z);
    }
    // Types 9 and 21 are the same step, and so are 10 and 22.
    lgMatrix a = mStart, b = mStart;
    a.Move(30.0f, 9);
    b.Move(30.0f, 21);
    EXPECT_TRUE(Near(a, b));
    a = mStart;
    b = mStart;
    a.Move(30.0f, 10);
    b.Move(30.0f, 22);
    EXPECT_TRUE(Near(a, b));
    // A world turn keeps the position; upside down it turns the same way on screen.
    a = mStart;
    a.Move(90.0f, 17);
    ExpectP3d(a.GetPosition(), 1, 2, 3);
    ExpectP3d(a.GetRow(2), 0, 0, -1);
    // A vertical axis moves (almost) nothing horizontally.
    lgMatrix mUp(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1);
    mUp.Move(5.0f, 13);
    ExpectP3d(mUp.GetPosition(), 0, 0, 0, 1e-3f);
    // Unknown types are reported and change nothing.
    a = mStart;
    a.Move(1.0f, 23);
    EXPECT_TRUE(Near(a, mStart));
    EXPECT_TRUE(sCore.HasReport(E_ERRORCHANNEL_ERROR, "unknown movement"));
}

TEST(lgMatrix, SetFromDirectionAndTranslate)
{
    lgMatrix m;
    m.SetFromDirection(P3d(0, 5, 0), P3d(1, 2, 3));
    ExpectP3d(m.GetRow(0), 1, 0, 0); // straight up: side is x
    ExpectP3d(m.GetRow(2), 0, 1, 0);
    ExpectP3d(m.GetPosition(), 1, 2, 3);

    lgMatrix mFacingX = Placement(k_fPi / 2, P3d(0, 0, 0));
    lgMatrix mLocal = mFacingX, mWorld = mFacingX, mReplace = mFacingX;
    mLocal.Translate(P3d(0, 0, 1), lgMatrix::k_TRANSLATE_LOCAL);
    mWorld.Translate(P3d(0, 0, 1), lgMatrix::k_TRANSLATE_WORLD);
    mReplace.Translate(P3d(0, 0, 1), 0);
    ExpectP3d(mLocal.GetPosition(), 1, 0, 0);
    ExpectP3d(mWorld.GetPosition(), 0, 0, 1);
    EXPECT_TRUE(Near(mReplace, lgMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1)));
}

TEST(lgQuaternion, SetFromMatrixCoversEveryBranch)
{
    struct sCase
    {
        const char* m_pName;
        lgMatrix m_m;
        float w, x, y, z;
    } aCases[] = {
        {"identity", lgMatrix(), 1, 0, 0, 0},
        // Half turns have a trace of -1 and take the three other branches.
        {"half turn about y", lgMatrix(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1), 0, 0, 1,
         0},
        {"half turn about x", lgMatrix(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1), 0, 1, 0,
         0},
        {"half turn about z", lgMatrix(-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), 0, 0, 0,
         1},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        lgQuaternion q;
        q.SetFromMatrix(r.m_m);
        EXPECT_NEAR(q.m_fW, r.w, 1e-6f);
        EXPECT_NEAR(q.m_fX, r.x, 1e-6f);
        EXPECT_NEAR(q.m_fY, r.y, 1e-6f);
        EXPECT_NEAR(q.m_fZ, r.z, 1e-6f);
    }
}
