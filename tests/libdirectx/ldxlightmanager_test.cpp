#include "ldxlightmanager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "coreservices.h"
#include "lcglobals.h"

namespace
{
// A light manager without a device; lights are given by shape, method, colour and placement.
class ldxLightManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_sLights.Init(nullptr); }
    void TearDown() override
    {
        for (int32_t i : m_aiAdded)
            m_sLights.RemoveLight(i);
        m_sLights.Close();
    }
    void Add(int32_t iId, int32_t eShape, int32_t eMethod, uint32_t uColor, P3d vPosition,
             P3d vDirection = P3d(0, -1, 0), float fRadius = 10.0f, float fCone = 0.5f,
             P3d vLengths = P3d())
    {
        sLightSettings s;
        s.m_eLightShape = eShape;
        s.m_eLightingMethod = eMethod;
        s.m_uColor = uColor;
        s.m_fRadius = fRadius;
        s.m_fConeAngle = fCone;
        s.m_vLengths = vLengths;
        m_sLights.AddLight(iId, s);
        m_sLights.SetLightPlacement(iId, vPosition, vDirection);
        m_aiAdded.push_back(iId);
    }
    // The set of a sphere at the centre with radius 1: dynamic and every static light.
    std::vector<float> Select(uint32_t uRanged, P3d vCentre = P3d(), float fRadius = 1.0f,
                              bool bDynamic = true, uint32_t uStatic = 1, bool bBoxTest = true)
    {
        std::vector<float> a(uRanged == 2 ? 62 : 50, -7.0f);
        m_sLights.SelectLights(a.data(), uRanged, vCentre, fRadius, bDynamic, uStatic, bBoxTest);
        return a;
    }

    cTestCoreServices m_sCore;
    ldxLightManager m_sLights;
    std::vector<int32_t> m_aiAdded;
};

constexpr uint32_t k_RED = 0xFF0000FFu, k_GREEN = 0xFF00FF00u, k_BLUE = 0xFFFF0000u;
constexpr int32_t k_STATIC = E_LIGHTINGMETHOD_STATIC, k_DYNAMIC = E_LIGHTINGMETHOD_DYNAMIC;
constexpr uint32_t k_DIR0 = 4, k_DIR1 = 21, k_RANGED0 = 38, k_RANGED1 = 50;
} // namespace

TEST_F(ldxLightManagerTest, LightsKeepTheirDescriptorAsFloatsAndBadOnesAreReported)
{
    sLightSettings s;
    s.m_eLightShape = E_LIGHTSHAPE_SPOT;
    s.m_uColor = 0x80FF3300u; // R 0x00, G 0x33, B 0xFF, A 0x80
    s.m_fRadius = 5.0f;
    s.m_fConeAngle = 0.25f;
    s.m_vLengths = P3d(2, 4, 6);
    m_sLights.AddLight(3, s);
    m_aiAdded.push_back(3);
    const ldxLight* p = m_sLights.FindLight(3);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->m_bOn);
    EXPECT_FLOAT_EQ(p->m_afColor[1], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(p->m_afColor[2], 1.0f);
    EXPECT_FLOAT_EQ(p->m_afColor[3], 0x80 / 255.0f);
    EXPECT_FLOAT_EQ(p->m_fCos, std::cos(0.25f));
    EXPECT_FLOAT_EQ(p->m_fSin, std::sin(0.25f));
    EXPECT_EQ(p->m_vHalfLengths, P3d(1, 2, 3));
    EXPECT_TRUE(m_sCore.GetReports().empty()) << m_sCore.DescribeReports();

    // Method 3 adds nothing; a second light under an id replaces the first, reported.
    s.m_eLightingMethod = 3;
    m_sLights.AddLight(4, s);
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ERROR, "unsupported lighting method"));
    EXPECT_EQ(m_sLights.FindLight(4), nullptr);
    s.m_eLightingMethod = k_DYNAMIC;
    m_sLights.AddLight(3, s);
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ASSERT, "Light already exists. Remove it first"));
    EXPECT_EQ(m_sLights.FindLight(3)->m_eLightingMethod, k_DYNAMIC);
    EXPECT_EQ(m_sLights.GetLightCount(), 1u);
    // A spot needs a radius and a cone; an id must be above 0.
    m_sCore.ClearReports();
    s.m_fRadius = 0.0f;
    m_sLights.AddLight(0, s);
    m_aiAdded.push_back(0);
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ASSERT), 2) << m_sCore.DescribeReports();

    // Absent ids: nothing to switch, place or read.
    EXPECT_EQ(m_sLights.SetLightOn(9, false), nullptr);
    EXPECT_EQ(m_sLights.SetLightPlacement(9, P3d(1, 1, 1), P3d()), nullptr);
    P3d vPosition(5, 5, 5), vDirection(5, 5, 5);
    m_sLights.GetLightPlacement(9, vPosition, vDirection);
    EXPECT_EQ(vPosition, P3d());
    EXPECT_EQ(vDirection, P3d());
    m_sLights.RemoveLight(9);
}

TEST_F(ldxLightManagerTest, TheSetTakesTheLaterAmbientAndTheLaterUnboxedDirectionalLight)
{
    Add(1, E_LIGHTSHAPE_AMBIENT, k_STATIC, k_RED, P3d());
    Add(2, E_LIGHTSHAPE_AMBIENT, k_STATIC, k_GREEN, P3d());
    Add(3, E_LIGHTSHAPE_DIRECTIONAL, k_STATIC, k_BLUE, P3d(), P3d(0, -1, 0));
    Add(4, E_LIGHTSHAPE_DIRECTIONAL, k_STATIC, k_RED, P3d(), P3d(1, 0, 0));
    // Without the box test the last light without box takes slot 0; a boxed one is ignored.
    Add(5, E_LIGHTSHAPE_DIRECTIONAL, k_STATIC, k_GREEN, P3d(), P3d(0, 0, 1), 1, 1, P3d(4, 4, 4));
    std::vector<float> a = Select(1, P3d(), 1.0f, true, 1, false);
    EXPECT_EQ(std::vector<float>(a.begin(), a.begin() + 4), (std::vector<float>{0, 1, 0, 1}));
    const std::vector<float> aSlot0(a.begin() + k_DIR0, a.begin() + k_DIR0 + 17);
    EXPECT_EQ(aSlot0,
              (std::vector<float>{1, 0, 0, 1, 0, 0, 0, 1, -1, -0.0f, -0.0f, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(a[k_DIR1 + 3], 0.0f);
    // With the box test the first unboxed light keeps slot 0 and the boxed one that holds the
    // sphere takes slot 1, its box written as corners.
    a = Select(1, P3d(2.5f, 0, 0), 1.0f);
    EXPECT_EQ(a[k_DIR0 + 2], 1.0f); // light 3, blue
    EXPECT_EQ(a[k_DIR1 + 1], 1.0f); // light 5, green
    EXPECT_EQ(std::vector<float>(a.begin() + k_DIR1 + 11, a.begin() + k_DIR1 + 17),
              (std::vector<float>{-2, -2, -2, 2, 2, 2}));
    // A sphere that misses the box leaves slot 1 empty.
    a = Select(1, P3d(3.5f, 0, 0), 0.4f);
    EXPECT_EQ(a[k_DIR1 + 3], 0.0f);
    // Static lights stay out of an object that takes none, dynamic ones out of one that takes
    // no dynamic light; static directional lights only reach the directional slots.
    a = Select(1, P3d(), 1.0f, true, 0);
    EXPECT_EQ(std::vector<float>(a.begin(), a.begin() + 4), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(a[k_DIR0 + 3], 0.0f);
    a = Select(1, P3d(), 1.0f, true, 2);
    EXPECT_EQ(a[0], 0.0f);
    EXPECT_EQ(a[k_DIR0 + 3], 1.0f);
}

TEST_F(ldxLightManagerTest, RangedLightsCompeteByDistanceOverRadiusAndTiesKeepTheEarlier)
{
    // Sphere at the origin, radius 1. Lights 1 and 2 stand at 4 with radius 8 (0.5), light 3 at
    // 3 with radius 3 (1.0), light 4 at exactly radius + 1 (not a candidate).
    Add(1, E_LIGHTSHAPE_POINT, k_DYNAMIC, k_RED, P3d(4, 0, 0), P3d(), 8.0f);
    Add(2, E_LIGHTSHAPE_POINT, k_DYNAMIC, k_GREEN, P3d(0, 4, 0), P3d(), 8.0f);
    Add(3, E_LIGHTSHAPE_POINT, k_DYNAMIC, k_BLUE, P3d(0, 0, 3), P3d(), 3.0f);
    Add(4, E_LIGHTSHAPE_POINT, k_DYNAMIC, k_BLUE, P3d(0, 0, -5), P3d(), 4.0f);
    std::vector<float> a = Select(1);
    EXPECT_EQ(std::vector<float>(a.begin() + k_RANGED0, a.begin() + k_RANGED0 + 12),
              (std::vector<float>{1, 0, 0, 1, 0, 0, 0, 4, 0, 0, 8, 2}));
    a = Select(2);
    EXPECT_EQ(a[k_RANGED0], 1.0f);     // light 1
    EXPECT_EQ(a[k_RANGED1 + 1], 1.0f); // light 2, equal ranking: the earlier stays first
    // A better light pushes the best to the second slot.
    Add(5, E_LIGHTSHAPE_POINT, k_DYNAMIC, k_BLUE, P3d(0, -1, 0), P3d(), 8.0f);
    a = Select(2);
    EXPECT_EQ(a[k_RANGED0 + 2], 1.0f); // light 5
    EXPECT_EQ(a[k_RANGED1], 1.0f);     // light 1
    m_sLights.SetLightOn(5, false);
    m_sLights.SetLightOn(1, false);
    m_sLights.SetLightOn(2, false);
    a = Select(1);
    EXPECT_EQ(a[k_RANGED0 + 7], 0.0f); // light 3 at (0, 0, 3)
    EXPECT_EQ(a[k_RANGED0 + 9], 3.0f);
    // Without dynamic lights no ranged slot is filled: empty, radius -1.
    a = Select(1, P3d(), 1.0f, false);
    EXPECT_EQ(a[k_RANGED0 + 3], 0.0f);
    EXPECT_EQ(a[k_RANGED0 + 10], -1.0f);
}

TEST_F(ldxLightManagerTest, SpotLightsReachSpheresInsideTheirConeAndWriteItsCosine)
{
    // A spot at (0, 10, 0) looking down with a half angle of 0.3 radians.
    Add(1, E_LIGHTSHAPE_SPOT, k_DYNAMIC, k_RED, P3d(0, 10, 0), P3d(0, -1, 0), 20.0f, 0.3f);
    const struct
    {
        P3d m_vCentre;
        float m_fRadius;
        bool m_bLit;
    } aRows[] = {
        {P3d(0, 0, 0), 0.5f, true},    // on the axis
        {P3d(2.5f, 0, 0), 0.5f, true}, // inside: tan 0.3 x 10 = 3.09
        {P3d(4.0f, 0, 0), 0.5f, false},
        {P3d(3.5f, 0, 0), 1.0f, true},  // the sphere reaches into the cone
        {P3d(0, 12, 0), 0.5f, false},   // behind the apex
        {P3d(0, 10.2f, 0), 0.5f, true}, // holds the apex
        {P3d(0, -90, 0), 0.5f, true},   // no length limit
    };
    for (const auto& r : aRows)
    {
        SCOPED_TRACE(r.m_vCentre.x + r.m_vCentre.y);
        const std::vector<float> a = Select(1, r.m_vCentre, r.m_fRadius);
        EXPECT_EQ(a[k_RANGED0 + 3] != 0.0f, r.m_bLit);
        if (r.m_bLit)
        {
            EXPECT_FLOAT_EQ(a[k_RANGED0 + 11], std::cos(0.3f));
            EXPECT_EQ(a[k_RANGED0 + 5], 1.0f); // negated direction
        }
    }
}

TEST_F(ldxLightManagerTest, ClosingWithLightsLeftIsReported)
{
    Add(1, E_LIGHTSHAPE_AMBIENT, k_STATIC, k_RED, P3d());
    P3d vPosition, vDirection;
    m_sLights.GetLightPlacement(1, vPosition, vDirection);
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ASSERT, "Ambient lights don't have position"));
    m_aiAdded.clear();
    m_sCore.ClearReports();
    m_sLights.Close();
    EXPECT_TRUE(
        m_sCore.HasReport(E_ERRORCHANNEL_ASSERT, "Lights have not been removed from LightManager"));
    m_sLights.Init(nullptr);
}
