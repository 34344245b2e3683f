#include "ldxreflectionmanager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "coreservices.h"
#include "ldxobject.h"
#include "lgreflector.h"

namespace
{
// A reflection manager without a device: reflectors and requests only (the camera at the origin).
class ldxReflectionManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_sReflections.Init(nullptr, nullptr, true); }
    void TearDown() override { m_sReflections.Close(); }
    static lgMatrix At(float x, float y, float z)
    {
        lgMatrix m;
        m.SetPosition(P3d(x, y, z));
        return m;
    }
    static lgReflector Mirror(P3d vNormal, uint8_t uRed = 128)
    {
        lgReflector s;
        s.m_vNormal = vNormal;
        s.m_BlendColor.red = uRed;
        return s;
    }
    uint32_t Counter(uint32_t uId) const { return m_sReflections.GetReflector(uId).m_uRefCounter; }

    cTestCoreServices m_sCore;
    ldxReflectionManager m_sReflections;
};
} // namespace

TEST_F(ldxReflectionManagerTest, MirrorsOfOnePlaneAndColourShareAReflectorUntilOneLeavesThePlane)
{
    const lgReflector sUp = Mirror(P3d(0, 1, 0));
    uint32_t a = m_sReflections.AddReflector(sUp, At(0, 2, 0));
    uint32_t b = m_sReflections.AddReflector(sUp, At(5, 2, -3));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 1u);
    EXPECT_EQ(Counter(1), 2u);
    // Another colour, or another plane, makes a reflector of its own (the free element first).
    uint32_t c = m_sReflections.AddReflector(Mirror(P3d(0, 1, 0), 200), At(0, 2, 0));
    EXPECT_EQ(c, 2u);
    EXPECT_EQ(m_sReflections.GetReflectorCount(), 2u);
    // b moves up: it splits from a into a new element with the plane through its position.
    m_sReflections.UpdateReflector(b, At(5, 3, -3));
    EXPECT_EQ(b, 3u);
    EXPECT_EQ(Counter(1), 1u);
    EXPECT_EQ(Counter(3), 1u);
    const float* pPlane = m_sReflections.GetReflector(3).m_afPlane;
    EXPECT_FLOAT_EQ(pPlane[1], 1.0f);
    EXPECT_FLOAT_EQ(pPlane[3], -3.0f);
    // Its mirror: (1, 5, 2) seen in the plane y = 3 is (1, 1, 2).
    const P3d v = m_sReflections.GetReflector(3).m_mReflection.TransformCoord(P3d(1, 5, 2));
    EXPECT_NEAR(v.x, 1.0f, 1e-5f);
    EXPECT_NEAR(v.y, 1.0f, 1e-5f);
    EXPECT_NEAR(v.z, 2.0f, 1e-5f);
    // Moving within its plane changes nothing; back down it joins a again and 3 is free.
    m_sReflections.UpdateReflector(b, At(-7, 3, 9));
    EXPECT_EQ(b, 3u);
    m_sReflections.UpdateReflector(b, At(5, 2, -3));
    EXPECT_EQ(b, 1u);
    EXPECT_EQ(Counter(1), 2u);
    EXPECT_EQ(Counter(3), 0u);
    // A freed element is taken again: the array keeps its length.
    m_sReflections.ReleaseReflector(c);
    EXPECT_EQ(m_sReflections.AddReflector(Mirror(P3d(1, 0, 0)), At(0, 0, 0)), 2u);
    EXPECT_EQ(m_sReflections.GetReflectorCount(), 3u);
    EXPECT_TRUE(m_sCore.GetReports().empty()) << m_sCore.DescribeReports();
}

TEST_F(ldxReflectionManagerTest, NormalsThatDifferByNoMoreThanTheThresholdCountAsOnePlane)
{
    const float k = 0.99f, s = std::sqrt(1.0f - k * k);
    m_sReflections.AddReflector(Mirror(P3d(0, 1, 0)), At(0, 0, 0));
    EXPECT_EQ(m_sReflections.AddReflector(Mirror(P3d(s, k, 0)), At(4, 0, 0)), 1u);
    EXPECT_EQ(m_sReflections.AddReflector(Mirror(P3d(0.15f, 0.98863f, 0)), At(4, 0, 0)), 2u);
    // A zero normal is no mirror.
    lgReflector sNone;
    EXPECT_FALSE(sNone.Exist());
}

TEST_F(ldxReflectionManagerTest, OnlyMirrorsFacingTheCameraAreRequestedAndShareTheirRequest)
{
    ldxObject aFloor[2], sCeiling;
    aFloor[0].SetMatrix(At(0, -2, 5));
    aFloor[1].SetMatrix(At(3, -2, 5));
    sCeiling.SetMatrix(At(0, -2, 5));
    const uint32_t uFloor = m_sReflections.AddReflector(Mirror(P3d(0, 1, 0)), At(0, -2, 5));
    const uint32_t uBack = m_sReflections.AddReflector(Mirror(P3d(0, -1, 0)), At(0, -2, 5));
    m_sReflections.RequestReflection(uBack, &sCeiling); // seen from behind
    EXPECT_EQ(m_sReflections.GetRequestCount(), 0u);
    m_sReflections.RequestReflection(uFloor, &aFloor[0]);
    m_sReflections.RequestReflection(uFloor, &aFloor[1]);
    ASSERT_EQ(m_sReflections.GetRequestCount(), 1u);
    EXPECT_EQ(m_sReflections.GetRequestReflector(0), uFloor);
    EXPECT_EQ(m_sReflections.GetRequestObjectCount(0), 2u);
    m_sReflections.ClearRequests();
    EXPECT_EQ(m_sReflections.GetRequestCount(), 0u);
}
