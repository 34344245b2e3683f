#include "lgfrustum.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "coreservices.h"
#include "lcglobals.h"
#include "lgfps.h"
#include "lgmatrix.h"

TEST(lgFrustum, SpheresAreSortedIntoTheirPlane)
{
    cTestCoreServices sCore;
    lgFrustum sFrustum;
    // 90 degrees both ways: the side planes are x = +-z and y = +-z.
    sFrustum.SetPerspective(1.0f, 100.0f, 2.0f, 2.0f);
    lgMatrix mCamera; // at the origin looking along +z
    sFrustum.Update(mCamera);
    struct sCase
    {
        const char* m_pName;
        P3d m_vCentre;
        float m_fRadius;
        int32_t m_iResult;
        float m_fDistance;
    } aCases[] = {
        {"ahead", {0, 0, 50}, 1, lgFrustum::k_VISIBLE, 49},
        {"large sphere sorts by its far side", {0, 0, 101}, 25, lgFrustum::k_VISIBLE, 125},
        {"straddling the near plane", {0, 0, 0.5f}, 1, lgFrustum::k_VISIBLE, -0.5f},
        {"between eye and near plane", {0, 0, 0.2f}, 0.1f, lgFrustum::k_OUT_NEAR, 0},
        {"behind the eye: the side planes come first", {0, 0, -5}, 1, lgFrustum::k_OUT_RIGHT, 0},
        {"beyond far", {0, 0, 150}, 1, lgFrustum::k_OUT_FAR, 0},
        {"right", {60, 0, 50}, 1, lgFrustum::k_OUT_RIGHT, 0},
        {"left", {-60, 0, 50}, 1, lgFrustum::k_OUT_LEFT, 0},
        {"bottom", {0, -60, 50}, 1, lgFrustum::k_OUT_BOTTOM, 0},
        {"top", {0, 60, 50}, 1, lgFrustum::k_OUT_TOP, 0},
        {"right and beyond far: right first", {500, 0, 150}, 1, lgFrustum::k_OUT_RIGHT, 0},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        float fDistance = 12345.0f;
        EXPECT_EQ(sFrustum.TestSphere(r.m_vCentre, r.m_fRadius, fDistance), r.m_iResult);
        if (r.m_iResult == lgFrustum::k_VISIBLE)
        {
            EXPECT_NEAR(fDistance, r.m_fDistance, 1e-4f);
        }
    }
    // Moved camera: at (0, 0, 100) looking back along -z (half turn about y).
    lgMatrix mBack(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 100, 1);
    sFrustum.Update(mBack);
    float fDistance = 0;
    EXPECT_EQ(sFrustum.TestSphere(P3d(0, 0, 50), 1, fDistance), lgFrustum::k_VISIBLE);
    EXPECT_NEAR(fDistance, 49, 1e-4f);
    EXPECT_EQ(sFrustum.TestSphere(P3d(0, 0, 99.5f), 0.1f, fDistance), lgFrustum::k_OUT_NEAR);
    EXPECT_EQ(sFrustum.TestSphere(P3d(0, 0, -50), 1, fDistance), lgFrustum::k_OUT_FAR);

    lgFrustum sOrtho;
    sOrtho.SetAlwaysVisible();
    fDistance = 7.0f;
    EXPECT_EQ(sOrtho.TestSphere(P3d(0, 0, -1000), 1, fDistance), lgFrustum::k_VISIBLE);
    EXPECT_EQ(fDistance, 7.0f);
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0);
    lgFrustum sUnset;
    sUnset.TestSphere(P3d(0, 0, 0), 1, fDistance);
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 1);
}

// A narrowed frustum keeps the spheres inside the cone round the given slopes only, never more
// than the view's own window.
TEST(lgFrustum, NarrowingKeepsTheConeWithinTheWindow)
{
    cTestCoreServices sCore;
    lgFrustum sFrustum;
    sFrustum.SetPerspective(1.0f, 100.0f, 2.0f, 2.0f); // slopes -1..1 both ways
    lgMatrix mCamera;
    sFrustum.Narrow(0.0f, 0.5f, -0.25f, 0.25f);
    sFrustum.Update(mCamera);
    struct sCase
    {
        const char* m_pName;
        P3d m_vCentre;
        int32_t m_iResult;
    } aCases[] = {
        {"inside the cone", {10, 0, 50}, lgFrustum::k_VISIBLE},
        {"beyond the right slope", {40, 0, 50}, lgFrustum::k_OUT_RIGHT},
        {"left of the cone's left side", {-10, 0, 50}, lgFrustum::k_OUT_LEFT},
        {"above", {10, 20, 50}, lgFrustum::k_OUT_TOP},
        {"below", {10, -20, 50}, lgFrustum::k_OUT_BOTTOM},
        {"beyond far", {10, 0, 150}, lgFrustum::k_OUT_FAR},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        float fDistance = 0.0f;
        EXPECT_EQ(sFrustum.TestSphere(r.m_vCentre, 1.0f, fDistance), r.m_iResult);
    }
    // Slopes wider than the window leave the window as it was.
    sFrustum.Narrow(-5.0f, 5.0f, -5.0f, 5.0f);
    sFrustum.Update(mCamera);
    float fDistance = 0.0f;
    EXPECT_EQ(sFrustum.TestSphere(P3d(45, 0, 50), 1.0f, fDistance), lgFrustum::k_VISIBLE);
    EXPECT_EQ(sFrustum.TestSphere(P3d(60, 0, 50), 1.0f, fDistance), lgFrustum::k_OUT_RIGHT);
    // A turned camera carries the narrowed cone with it.
    lgMatrix mBack(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 100, 1);
    sFrustum.Narrow(0.0f, 0.5f, -0.25f, 0.25f);
    sFrustum.Update(mBack);
    EXPECT_EQ(sFrustum.TestSphere(P3d(-10, 0, 50), 1.0f, fDistance), lgFrustum::k_VISIBLE);
    EXPECT_EQ(sFrustum.TestSphere(P3d(10, 0, 50), 1.0f, fDistance), lgFrustum::k_OUT_LEFT);
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0);
}

// A mirror's clip plane leaves out the spheres wholly behind it or lying in it, whatever side of
// the view they are on, and keeps those that reach across it; a new lens takes the plane away.
TEST(lgFrustum, AClipPlaneLeavesOutSpheresWhollyBehindIt)
{
    cTestCoreServices sCore;
    lgFrustum sFrustum;
    sFrustum.SetPerspective(1.0f, 100.0f, 2.0f, 2.0f);
    lgMatrix mCamera;
    const float afPlane[4] = {0.0f, 2.0f, 0.0f, -2.0f}; // y = 1, kept above; the normal unscaled
    sFrustum.SetWorldClipPlane(afPlane);
    sFrustum.Update(mCamera);
    struct sCase
    {
        const char* m_pName;
        P3d m_vCentre;
        float m_fRadius;
        int32_t m_iResult;
    } aCases[] = {
        {"above the plane", {0, 5, 50}, 1, lgFrustum::k_VISIBLE},
        {"reaching across it", {0, 0.5f, 50}, 1, lgFrustum::k_VISIBLE},
        {"touching it from below", {0, -0.9f, 50}, 2, lgFrustum::k_VISIBLE},
        {"wholly below it", {0, -1.5f, 50}, 2, lgFrustum::k_OUT_NEAR},
        {"a point in it", {0, 1, 50}, 0, lgFrustum::k_OUT_NEAR},
        {"a point a hundredth above it", {0, 1.01f, 50}, 0, lgFrustum::k_VISIBLE},
        {"below it and out to the right: the side first", {60, -5, 50}, 1, lgFrustum::k_OUT_RIGHT},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        float fDistance = 0.0f;
        EXPECT_EQ(sFrustum.TestSphere(r.m_vCentre, r.m_fRadius, fDistance), r.m_iResult);
    }
    float fDistance = 0.0f;
    sFrustum.Narrow(-0.5f, 0.5f, -0.5f, 0.5f);
    sFrustum.Update(mCamera);
    EXPECT_EQ(sFrustum.TestSphere(P3d(0, -1.5f, 50), 2, fDistance), lgFrustum::k_OUT_NEAR);
    sFrustum.SetPerspective(1.0f, 100.0f, 2.0f, 2.0f);
    sFrustum.Update(mCamera);
    EXPECT_EQ(sFrustum.TestSphere(P3d(0, -1.5f, 50), 2, fDistance), lgFrustum::k_VISIBLE);
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0);
}

TEST(lgFps, CountsOneSecondSamplesAndKeepsAPositiveDelta)
{
    cTestCoreServices sCore;
    lgFps sFps;
    // 31 frames, the last at 1.02 s.
    for (int i = 1; i <= 30; ++i)
        sFps.Update(i * 0.02);
    EXPECT_EQ(sFps.GetFps(), 0u);
    sFps.Update(1.02);
    EXPECT_EQ(sFps.GetFps(), 31u);
    EXPECT_NEAR(sFps.GetFrameDelta(), 0.42, 1e-9);
    sFps.Update(1.02);
    EXPECT_EQ(sFps.GetFrameDelta(), 9.999999974752427e-07);
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0);
}

namespace
{
// Writes the failed expression where the parent of a death test reads it.
int32_t PrintAssertion(const lcErrorReport& rReport)
{
    std::fprintf(stderr, "assert: %s\n", rReport.m_pExpression);
    return 0;
}
} // namespace

// Time going backwards ends the program after its report, even when the answer goes on.
TEST(lgFpsDeathTest, TimeGoingBackwardsEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    cTestCoreServices sCore;
    lgFps sFps;
    sFps.Update(1.02);
    sFps.Update(1.02); // the same time twice is no fault
    EXPECT_EXIT(
        {
            g_pGlobals->SetChannel(E_ERRORCHANNEL_ASSERT, &PrintAssertion, "ASSERT");
            sFps.Update(1.0);
        },
        ::testing::ExitedWithCode(255), "assert: time >= m_fLastFrameTime");
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0);
}

// A counter started at 5 s: a sample closes only past a whole second, and the next one counts
// from zero again.
TEST(lgFps, StartedSamplesCloseOnlyPastOneSecond)
{
    cTestCoreServices sCore;
    lgFps sFps;
    sFps.Start(5.0);
    EXPECT_EQ(sFps.GetFrameDelta(), 0.0);
    sFps.Update(5.5);
    EXPECT_EQ(sFps.GetFps(), 0u) << "half a second after the start, not 5.5 s after 0";
    EXPECT_EQ(sFps.GetFrameDelta(), 0.5);
    sFps.Update(6.0);
    EXPECT_EQ(sFps.GetFps(), 0u) << "exactly one second does not close the sample";
    sFps.Update(6.25);
    EXPECT_EQ(sFps.GetFps(), 3u) << "ceil(3 / 1.25)";
    sFps.Update(7.25);
    EXPECT_EQ(sFps.GetFps(), 3u);
    sFps.Update(7.75);
    EXPECT_EQ(sFps.GetFps(), 2u) << "ceil(2 / 1.5): the second sample counted from zero";
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << sCore.DescribeReports();
}

// A set of points is out of view only when all of them lie outside one plane: boxes that
// straddle a plane, or lie outside two planes at once with no single plane behind them all, stay.
TEST(lgFrustum, PointsAreOutOnlyWhenAllLieOutsideOnePlane)
{
    cTestCoreServices sCore;
    lgFrustum sFrustum;
    sFrustum.SetPerspective(1.0f, 100.0f, 2.0f, 2.0f); // x = +-z, y = +-z
    sFrustum.Update(lgMatrix());
    struct sCase
    {
        const char* m_pName;
        P3d m_aPoints[2]; // the ends of a segment
        bool m_bInView;
    } aCases[] = {
        {"ahead", {{0, 0, 40}, {0, 0, 60}}, true},
        {"right of the view", {{60, -1, 50}, {70, 1, 50}}, false},
        {"above the view", {{0, 60, 50}, {-5, 70, 40}}, false},
        {"beyond far", {{0, 0, 120}, {0, 0, 150}}, false},
        {"before near", {{0, 0, 0.2f}, {0, 0, 0.5f}}, false},
        {"across the right plane", {{40, 0, 50}, {60, 0, 50}}, true},
        {"across the view, ends right and left", {{60, 0, 50}, {-60, 0, 50}}, true},
        {"right and above, no plane behind both", {{60, 0, 50}, {0, 60, 50}}, true},
        {"a point on the top plane", {{0, 50, 50}, {0, 60, 50}}, true},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        EXPECT_EQ(sFrustum.TestPoints(r.m_aPoints, 2), r.m_bInView);
    }
    // The clip plane y >= 10 leaves out what lies wholly under it.
    const float afPlane[4] = {0.0f, 2.0f, 0.0f, -20.0f};
    sFrustum.SetWorldClipPlane(afPlane);
    const P3d aUnder[2] = {P3d(0, 0, 50), P3d(0, 9, 50)};
    const P3d aAcross[2] = {P3d(0, 0, 50), P3d(0, 11, 50)};
    EXPECT_FALSE(sFrustum.TestPoints(aUnder, 2));
    EXPECT_TRUE(sFrustum.TestPoints(aAcross, 2));
    // A flat part lying in the plane is left out with what lies under it; a hundredth above, kept.
    const P3d aInPlane[2] = {P3d(-5, 10, 50), P3d(5, 10, 60)};
    const P3d aJustAbove[2] = {P3d(-5, 10, 50), P3d(5, 10.01f, 60)};
    EXPECT_FALSE(sFrustum.TestPoints(aInPlane, 2));
    EXPECT_TRUE(sFrustum.TestPoints(aJustAbove, 2));
    lgFrustum sOrtho;
    sOrtho.SetAlwaysVisible();
    const P3d aBehind[1] = {P3d(0, 0, -1000)};
    EXPECT_TRUE(sOrtho.TestPoints(aBehind, 1));
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0);
}

// The planes carried into an object's space leave out exactly the boxes whose placed corners
// TestPoints leaves out: an oracle over boxes strewn round a narrowed view with a clip plane,
// seen from a turned, scaled and moved object.
TEST(lgFrustum, PlanesInAnObjectsSpaceAgreeWithTheCornersTest)
{
    cTestCoreServices sCore;
    lgFrustum sFrustum;
    sFrustum.SetPerspective(1.0f, 100.0f, 2.0f, 1.5f);
    const float afPlane[4] = {0.0f, 1.0f, 0.5f, -3.0f};
    sFrustum.SetWorldClipPlane(afPlane);
    sFrustum.Narrow(-0.3f, 0.1f, -0.2f, 0.25f);
    lgMatrix mCamera(0.8f, 0, -0.6f, 0, 0, 1, 0, 0, 0.6f, 0, 0.8f, 0, 5, 2, -3, 1);
    sFrustum.Update(mCamera);
    // The object: a quarter turn about y, doubled along its x, moved.
    const lgMatrix mPlace(0, 0, -2, 0, 0, 1, 0, 0, 1, 0, 0, 0, 7, -1, 20, 1);
    float aafPlanes[lgFrustum::k_MAX_PLANES][4];
    ASSERT_EQ(sFrustum.GetPlanes(mPlace, aafPlanes), 7u);
    uint32_t uSeed = 12345u, uIn = 0, uOut = 0;
    const auto Next = [&uSeed](float fLow, float fHigh)
    {
        uSeed = uSeed * 1664525u + 1013904223u;
        return fLow + (fHigh - fLow) * static_cast<float>(uSeed >> 8) / 16777216.0f;
    };
    for (int i = 0; i < 2000; ++i)
    {
        const P3d vMin(Next(-60, 60), Next(-20, 20), Next(-60, 60));
        const P3d vMax = vMin + P3d(Next(0, 8), Next(0, 8), Next(0, 8));
        P3d aCorners[8];
        for (int k = 0; k < 8; ++k)
            aCorners[k] = mPlace.TransformCoord(
                P3d(k & 1 ? vMax.x : vMin.x, k & 2 ? vMax.y : vMin.y, k & 4 ? vMax.z : vMin.z));
        const bool bInView = sFrustum.TestPoints(aCorners, 8);
        ASSERT_EQ(lgFrustum::IsBoxOutside(aafPlanes, 7, vMin, vMax), !bInView) << "box " << i;
        (bInView ? uIn : uOut) += 1;
    }
    EXPECT_GT(uIn, 50u);
    EXPECT_GT(uOut, 50u);
    lgFrustum sOrtho;
    sOrtho.SetAlwaysVisible();
    EXPECT_EQ(sOrtho.GetPlanes(mPlace, aafPlanes), 0u);
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0);
}

// A triangle is out only when no point of it lies in the volume: one whose corners lie outside
// different planes may still cross the view, or pass beside a corner of it.
TEST(lgFrustum, ATriangleIsOutWhenNoPointOfItIsInTheVolume)
{
    cTestCoreServices sCore;
    lgFrustum sFrustum;
    sFrustum.SetPerspective(1.0f, 100.0f, 2.0f, 2.0f);   // x = +-z, y = +-z
    const float afPlane[4] = {0.0f, 2.0f, 0.0f, -20.0f}; // y >= 10 kept
    sFrustum.SetWorldClipPlane(afPlane);
    sFrustum.Update(lgMatrix());
    float aafPlanes[lgFrustum::k_MAX_PLANES][4];
    const uint32_t uPlanes = sFrustum.GetPlanes(lgMatrix(), aafPlanes);
    ASSERT_EQ(uPlanes, 7u);
    struct sCase
    {
        const char* m_pName;
        P3d m_aCorners[3];
        bool m_bOutside;
    } aCases[] = {
        {"ahead, above the clip plane", {{0, 20, 50}, {5, 20, 50}, {0, 25, 55}}, false},
        {"right of the view", {{60, 20, 50}, {70, 20, 50}, {60, 25, 55}}, true},
        {"covering the view, every corner outside",
         {{-900, 12, 50}, {900, 12, 50}, {0, 12, 5000}},
         false},
        {"beside the top right corner, its corners out right and top",
         {{60, 45, 50}, {45, 60, 50}, {60, 60, 50}},
         true},
        {"across the top right corner", {{60, 35, 50}, {35, 60, 50}, {60, 60, 50}}, false},
        {"under the clip plane", {{0, 5, 50}, {5, 9, 50}, {0, 9, 55}}, true},
        {"in the clip plane", {{-5, 10, 50}, {5, 10, 50}, {0, 10, 60}}, true},
        {"a hundredth above it", {{-5, 10.01f, 50}, {5, 10.01f, 50}, {0, 10.01f, 60}}, false},
        {"reaching across it", {{0, 5, 50}, {5, 15, 50}, {0, 5, 55}}, false},
        {"before the near plane", {{0, 0.2f, 0.5f}, {0.1f, 0.3f, 0.5f}, {0, 0.3f, 0.6f}}, true},
        {"a point in the view", {{0, 20, 50}, {0, 20, 50}, {0, 20, 50}}, false},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        EXPECT_EQ(lgFrustum::IsTriangleOutside(aafPlanes, uPlanes, r.m_aCorners[0], r.m_aCorners[1],
                                               r.m_aCorners[2]),
                  r.m_bOutside);
    }
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0);
}
