#include "cshadow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "../../libdirectx/ldxdrawtest.h"
#include "../../libdirectx/ldxscenetestdata.h"
#include "../../libdirectx/ldxstarteddevice.h"
#include "cenginegraph.h"
#include "coreservices.h"
#include "cshadowmanager.h"
#include "cshadowprojlight.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lcmemorymanager.h"
#include "lgcamerasettings.h"
#include "lgimmediate3d.h"
#include "ldxrendertexture.h"
#include "lgobject.h"
#include "referenceimage.h"
#include "sourcetree.h"
#include "testmodeldevice.h"
#include "testtempdir.h"

namespace
{
struct sVertex
{
    P3d m_vPosition;
    float m_fU, m_fV;
    int32_t m_iShade;
};

// Immediate 3D vertices kept for the test.
class cVertexLog : public lgImmediate3D
{
public:
    explicit cVertexLog(std::vector<sVertex>* pLog) : m_pLog(pLog) {}
    bool SetVertexCount(uint32_t uCount) override
    {
        m_pLog->resize(uCount);
        return true;
    }
    void SetVertex(uint32_t uIndex, const P3d& rPosition, float fU, float fV, int32_t iRed, int32_t,
                   int32_t, int32_t) override
    {
        if (uIndex < m_pLog->size())
            (*m_pLog)[uIndex] = {rPosition, fU, fV, iRed};
    }
    void RenderWithRenderTexture(uint32_t, const lgRenderTexture*, uint32_t, uint32_t) override {}
    void RenderWithTexture(uint32_t, const lgTexture*, uint32_t, uint32_t) override {}

private:
    std::vector<sVertex>* m_pLog;
};

class cVertexDevice : public cTestModelDevice
{
public:
    lgImmediate3D* CreateImmediate3D(uint32_t uCount) override
    {
        lgImmediate3D* p = LC_NEW(cVertexLog)(&m_aVertices);
        p->SetVertexCount(uCount);
        return p;
    }
    std::vector<sVertex> m_aVertices;
};

struct sTriangle
{
    P3d m_aVertices[3];
    P3d m_vNormal;
};

// Collision services over a fixed caster sphere and the triangles the box is said to touch.
class cFakeCollision : public lgCollision
{
public:
    void CreateBoxCollider(uint32_t& rID, bool) override { rID = 77; }
    void UpdateBoxCollider(const P3d& rPosition, const P3d& rDirection, const P3d& rLengths,
                           uint32_t, bool) override
    {
        m_vBoxPosition = rPosition, m_vBoxDirection = rDirection, m_vBoxLengths = rLengths;
        ++m_uBoxUpdates;
    }
    void DestroyCollider(uint32_t& rID, bool) override { rID = 0; }
    void EnableCollider(uint32_t, bool bOn) override { m_bBoxEnabled = bOn; }
    void GetBoundingSphere(uint32_t, P3d& rCenter, float& rRadius) override
    {
        rCenter = m_vCentre;
        rRadius = m_fRadius;
    }
    void CollectReceiverTriangles(uint32_t, lgShadowReceiver& rShadow) override
    {
        if (!rShadow.ReserveVertices(static_cast<uint32_t>(3 * m_aTriangles.size())))
            return;
        for (const sTriangle& r : m_aTriangles)
            rShadow.AddReceiverTriangle(r.m_aVertices, r.m_vNormal);
    }

    P3d m_vCentre = P3d(0, 0, 0);
    float m_fRadius = 1.0f;
    std::vector<sTriangle> m_aTriangles;
    P3d m_vBoxPosition, m_vBoxDirection, m_vBoxLengths;
    uint32_t m_uBoxUpdates = 0;
    bool m_bBoxEnabled = true;
};

sLightSettings Light(int32_t eShape, float fRadius)
{
    sLightSettings s;
    s.m_eLightShape = eShape;
    s.m_fRadius = fRadius;
    s.m_eLightingMethod = E_LIGHTINGMETHOD_DYNAMIC;
    return s;
}
} // namespace

class cShadowTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (m_tShadow.IsInit())
            m_tShadow.Close();
    }
    cTestCoreServices m_tCore;
    cVertexDevice m_tDevice;
    cFakeCollision m_tCollision;
    cShadow m_tShadow;
};

TEST_F(cShadowTest, ResolutionOutsideItsRangeIsReported)
{
    sShadowSettings s;
    s.m_ShadowResolution = 600;
    m_tShadow.Init(3, s, &m_tCollision, &m_tDevice);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "Resolution must be between 32 & 512"));
    EXPECT_EQ(m_tShadow.GetColliderID(), 77u) << "its receivers come from a box collider";
}

// A caster at or beyond the light's reach is reported and keeps that reach: it casts nothing
// from that light (no receiver box of negative length, nothing drawn).
TEST_F(cShadowTest, PointLightReachIsTheZoneOrWhatTheLightHasLeft)
{
    struct sCase
    {
        float m_fDistance;
        float m_fReach;
    };
    for (const sCase& r :
         {sCase{60.0f, 40.0f}, sCase{20.0f, 50.0f}, sCase{100.0f, 0.0f}, sCase{130.0f, -30.0f}})
    {
        SCOPED_TRACE(r.m_fDistance);
        m_tCore.ClearReports();
        m_tCollision.m_uBoxUpdates = 0;
        // A wall just beyond the caster, facing the light, receives its shadow.
        const float x = r.m_fDistance + 0.5f;
        m_tCollision.m_aTriangles = {
            {{P3d(x, -1, -1), P3d(x, 1, -1), P3d(x, 0, 1)}, P3d(-1, 0, 0)}};
        m_tShadow.Init(3, sShadowSettings(), &m_tCollision, &m_tDevice);
        m_tShadow.SetLight(P3d(0, 0, 0), P3d(1, 0, 0), Light(2, 100.0f));
        m_tShadow.Update(P3d(r.m_fDistance, 0, 0));
        EXPECT_FLOAT_EQ(m_tShadow.GetRealShadowRadius(), r.m_fReach);
        EXPECT_FLOAT_EQ(m_tShadow.GetCasterDirection().x, 1.0f);
        m_tShadow.UpdateCasting(1);
        m_tShadow.SetCasterPosition(P3d(r.m_fDistance, 0, 0));
        const bool bLit = r.m_fReach > 0.0f;
        EXPECT_EQ(m_tCollision.m_uBoxUpdates, bLit ? 1u : 0u);
        EXPECT_EQ(m_tShadow.IsDrawn(), bLit);
        if (bLit)
        {
            EXPECT_FLOAT_EQ(m_tCollision.m_vBoxLengths.z, r.m_fReach);
        }
        // One report for each of the two placements.
        int32_t iReach = 0;
        for (const sTestReport& rReport : m_tCore.GetReports())
        {
            iReach += rReport.m_sExpression == "m_fRealShadowRadius > 0.f" ? 1 : 0;
        }
        EXPECT_EQ(iReach, bLit ? 0 : 2) << m_tCore.DescribeReports();
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), iReach) << m_tCore.DescribeReports();
    }
    m_tShadow.SetLight(P3d(0, 0, 0), P3d(1, 0, 0), Light(1, 100.0f));
    m_tShadow.Update(P3d(1, 0, 0));
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "incompatible light for casting shadow"));
}

// The shadow's direction is the light's: a sun taking over from a lamp, or from another sun,
// aims the shadow and its receiver box its own way.
TEST_F(cShadowTest, ADirectionalLightAimsTheShadowWhateverLightCameBefore)
{
    const P3d vSun(0.6f, -0.8f, 0.0f);
    struct sCase
    {
        const char* m_pName;
        sLightSettings m_sBefore;
        P3d m_vBeforePosition, m_vBeforeDirection;
    };
    const sCase aCases[] = {
        {"after a lamp beside the caster", Light(2, 100.0f), P3d(-10, 1, 0), P3d(0, -1, 0)},
        {"after a sun straight above", Light(cShadow::k_SHAPE_DIRECTIONAL, 0.0f), P3d(0, 0, 0),
         P3d(0, -1, 0)},
    };
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pName);
        m_tShadow.Init(3, sShadowSettings(), &m_tCollision, &m_tDevice);
        m_tShadow.SetLight(c.m_vBeforePosition, c.m_vBeforeDirection, c.m_sBefore);
        m_tShadow.UpdateCasting(1);
        m_tShadow.SetCasterPosition(P3d(0, 1, 0));
        m_tShadow.SetLight(P3d(0, 0, 0), vSun, Light(cShadow::k_SHAPE_DIRECTIONAL, 0.0f));
        m_tShadow.SetCasterPosition(P3d(0, 1.5f, 0)); // moved: new receivers at the next step
        EXPECT_NEAR(m_tShadow.GetCasterDirection().x, vSun.x, 1e-6f);
        EXPECT_NEAR(m_tShadow.GetCasterDirection().y, vSun.y, 1e-6f);
        m_tShadow.UpdateCasting(1);
        ASSERT_TRUE(m_tShadow.NeedsReceivers());
        EXPECT_NEAR(m_tCollision.m_vBoxDirection.x, vSun.x, 1e-6f) << "the box lies along the sun";
        EXPECT_NEAR(m_tCollision.m_vBoxDirection.y, vSun.y, 1e-6f);
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
        m_tShadow.Close();
    }
}

// Each check reports the expression and comment the players' reports show.
TEST_F(cShadowTest, ChecksReportTheirOwnExpressionAndComment)
{
    const float fNaN = std::nanf("");
    const auto Placed = [this](cShadow& r)
    {
        r.Init(3, sShadowSettings(), &m_tCollision, &m_tDevice);
        r.SetLight(P3d(0, 0, 0), P3d(0, -1, 0), Light(cShadow::k_SHAPE_DIRECTIONAL, 0.0f));
        r.Update(P3d(0, 1, 0));
    };
    struct sCase
    {
        const char* m_pName;
        std::function<void(cShadow*&)> m_fAct;
        std::vector<std::string> m_aExpected; // "expression | comment", in order
    };
    const sCase aCases[] = {
        {"destroyed while open",
         [](cShadow*& p)
         {
             LC_DELETE(p);
             p = nullptr;
         },
         {"m_bInit==false | close before destroy"}},
        {"a resolution of 600",
         [this](cShadow*& p)
         {
             p->Close();
             sShadowSettings s;
             s.m_ShadowResolution = 600;
             p->Init(3, s, &m_tCollision, &m_tDevice);
         },
         {"(m_sShadowSettings.m_ShadowResolution>=32) && "
          "(m_sShadowSettings.m_ShadowResolution<=512) | Resolution must be between 32 & 512"}},
        {"closed twice",
         [](cShadow*& p)
         {
             p->Close();
             p->Close();
         },
         {"m_bInit | init before close"}},
        {"a position out of the world",
         [&](cShadow*& p) { p->Update(P3d(fNaN, 0, 0)); },
         {"_finite(m_fCastedPosition.x) | No comment"}},
        {"a caster's sphere out of the world",
         [&](cShadow*& p)
         {
             m_tCollision.m_vCentre = P3d(0, fNaN, 0);
             p->Update(P3d(0, 0, 0));
         },
         {"_finite(m_fCastedPosition.y) | No comment",
          "_finite(pSphere->m_fCenter.y) | No comment"}},
        {"a light out of the world",
         [&](cShadow*& p)
         {
             const sLightSettings s = Light(cShadow::k_SHAPE_DIRECTIONAL, 0.0f);
             p->SetLight(P3d(0, 0, fNaN), P3d(0, -1, 0), s);
         },
         {"_finite(m_fCasterPosition.z) | No comment"}},
        {"a caster without size",
         [this](cShadow*& p)
         {
             m_tCollision.m_fRadius = 0.0f;
             p->UpdateCasting(1);
         },
         {"m_fObjectRadius > 0.f | No comment"}},
        {"a caster of endless size",
         [this](cShadow*& p)
         {
             m_tCollision.m_fRadius = INFINITY;
             p->UpdateCasting(1);
         },
         {"_finite(m_fObjectRadius) | No comment"}},
        {"receivers without a light",
         [this](cShadow*& p)
         {
             p->Close();
             p->Init(3, sShadowSettings(), &m_tCollision, &m_tDevice);
             p->BuildReceivers();
         },
         {"lcMaths::fNorme(m_fCasterDirection)>0.f | No comment"}},
        {"a receiver before the decal has a size",
         [](cShadow*& p)
         {
             const P3d a[3] = {P3d(0, 0, 0), P3d(1, 0, 0), P3d(0, 0, 1)};
             p->AddReceiverTriangle(a, P3d(0, 1, 0));
         },
         {"m_fObjectRadius > 0.001f | No comment"}},
        {"a caster beyond the lamp's reach",
         [](cShadow*& p)
         {
             p->SetLight(P3d(0, 0, 0), P3d(1, 0, 0), Light(2, 100.0f));
             p->Update(P3d(120, 0, 0));
         },
         {"m_fRealShadowRadius > 0.f | No comment"}},
        {"a light shadow given a light",
         [this](cShadow*& p)
         {
             p->Close();
             LC_DELETE(p);
             sLightSettings s = Light(3, 100.0f);
             s.m_fConeAngle = 1.0f;
             cShadowProjLight* pLight = LC_NEW(cShadowProjLight)();
             pLight->Init(4, sShadowSettings(), s, nullptr, &m_tCollision, &m_tDevice, nullptr,
                          nullptr);
             p = pLight;
             p->SetLight(P3d(0, 0, 0), P3d(0, -1, 0), s);
         },
         {"m_bShadow | No comment"}},
    };
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pName);
        m_tCollision.m_vCentre = P3d(0, 0, 0);
        m_tCollision.m_fRadius = 1.0f;
        cShadow* p = LC_NEW(cShadow)();
        Placed(*p);
        m_tCore.ClearReports();
        c.m_fAct(p);
        EXPECT_EQ(m_tCore.DescribeAssertions(), c.m_aExpected);
        if (p != nullptr)
        {
            if (p->IsInit())
                p->Close();
            LC_DELETE(p);
        }
    }
}

// A sun straight above a caster of radius 1 at height 1: the decal is 2.4 wide, and reaches
// 50 units down (the zone radius), fading to nothing at the end of its reach.
TEST_F(cShadowTest, ReceiverTrianglesFacingTheLightBecomeFadingDecalVertices)
{
    m_tShadow.Init(3, sShadowSettings(), &m_tCollision, &m_tDevice);
    m_tShadow.SetLight(P3d(0, 0, 0), P3d(0, -1, 0), Light(cShadow::k_SHAPE_DIRECTIONAL, 0.0f));
    m_tShadow.Update(P3d(0, 1, 0));
    const sTriangle tUnder = {{P3d(-0.5f, 1, -0.5f), P3d(0.5f, 1, -0.5f), P3d(0, -49, 0.5f)},
                              P3d(0, 1, 0)};
    sTriangle tAway = tUnder;
    tAway.m_vNormal = P3d(0, -1, 0);
    sTriangle tAside = tUnder;
    for (P3d& v : tAside.m_aVertices)
        v.x += 10.0f;
    m_tCollision.m_aTriangles = {tAway, tAside, tUnder};

    m_tShadow.UpdateCasting(1);
    ASSERT_TRUE(m_tShadow.NeedsReceivers()) << "never computed: the box collects receivers";
    EXPECT_TRUE(m_tCollision.m_bBoxEnabled);
    EXPECT_EQ(m_tCollision.m_uBoxUpdates, 1u);
    EXPECT_FLOAT_EQ(m_tCollision.m_vBoxLengths.x, 2.4f);
    EXPECT_FLOAT_EQ(m_tCollision.m_vBoxLengths.z, 50.0f);
    m_tShadow.SetCasterPosition(P3d(0, 1, 0));
    ASSERT_EQ(m_tShadow.GetVertexCount(), 3u) << "only the facing triangle under the caster";
    EXPECT_TRUE(m_tShadow.IsDrawn());
    const std::vector<sVertex>& a = m_tDevice.m_aVertices;
    EXPECT_EQ(a[0].m_iShade, 255) << "at the caster: full strength";
    EXPECT_EQ(a[2].m_iShade, 0) << "at the end of the reach: nothing";
    EXPECT_NEAR(a[0].m_fU, 1.7f / 2.4f, 1e-5f);
    EXPECT_NEAR(a[0].m_fV, 1.7f / 2.4f, 1e-5f);
    EXPECT_NEAR(a[0].m_vPosition.y, 1.0f + cShadow::k_DECAL_LIFT, 1e-5f)
        << "lifted just off the surface along its normal";

    // It moved since the last step: new receivers once more; then, still and computed, none.
    m_tShadow.UpdateCasting(1);
    EXPECT_TRUE(m_tShadow.NeedsReceivers());
    m_tShadow.SetCasterPosition(P3d(0, 1, 0));
    m_tShadow.UpdateCasting(1);
    EXPECT_FALSE(m_tShadow.NeedsReceivers());
    EXPECT_FALSE(m_tCollision.m_bBoxEnabled) << "a box with nothing to collect is switched off";
    EXPECT_EQ(m_tCollision.m_uBoxUpdates, 2u);
}

// A floor's triangle far larger than the decal's square is drawn only over the square: the rest
// shows nothing (the silhouette's border is clear) yet would be blended pixel by pixel on screen.
TEST_F(cShadowTest, AReceiverLargerThanTheDecalIsCutToTheDecalsSquare)
{
    struct sCase
    {
        const char* m_szName;
        sTriangle m_tTriangle;
        float m_fArea; // of the square's part under the triangle; the square is 2.4 wide
    };
    const sCase aCases[] = {
        {"covering the square",
         {{P3d(-50, 1, -50), P3d(0, 1, 100), P3d(50, 1, -50)}, P3d(0, 1, 0)},
         2.4f * 2.4f},
        {"over half of it", {{P3d(0, 1, -50), P3d(0, 1, 100), P3d(50, 1, -50)}, P3d(0, 1, 0)},
         1.2f * 2.4f},
    };
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        if (m_tShadow.IsInit())
            m_tShadow.Close();
        m_tShadow.Init(3, sShadowSettings(), &m_tCollision, &m_tDevice);
        m_tShadow.SetLight(P3d(0, 0, 0), P3d(0, -1, 0),
                           Light(cShadow::k_SHAPE_DIRECTIONAL, 0.0f));
        m_tShadow.Update(P3d(0, 1, 0));
        m_tCollision.m_aTriangles = {c.m_tTriangle};
        m_tShadow.UpdateCasting(1);
        m_tShadow.SetCasterPosition(P3d(0, 1, 0));
        const uint32_t uCount = m_tShadow.GetVertexCount();
        ASSERT_GE(uCount, 3u);
        ASSERT_EQ(uCount % 3, 0u);
        EXPECT_TRUE(m_tShadow.IsDrawn());
        const std::vector<sVertex>& a = m_tDevice.m_aVertices;
        float fArea = 0.0f;
        for (uint32_t i = 0; i < uCount; ++i)
        {
            EXPECT_GE(a[i].m_fU, -1e-4f);
            EXPECT_LE(a[i].m_fU, 1.0f + 1e-4f);
            EXPECT_GE(a[i].m_fV, -1e-4f);
            EXPECT_LE(a[i].m_fV, 1.0f + 1e-4f);
            EXPECT_EQ(a[i].m_iShade, 255) << "level with the caster: full strength";
            if (i % 3 == 2)
            {
                const P3d vCross = lcMaths::CrossProduct(a[i - 1].m_vPosition - a[i - 2].m_vPosition,
                                                         a[i].m_vPosition - a[i - 2].m_vPosition);
                fArea += 0.5f * lcMaths::fNorme(vCross);
                EXPECT_GT(vCross.y, 0.0f) << "turned as the receiver is";
            }
        }
        EXPECT_NEAR(fArea, c.m_fArea, 1e-3f);
    }
}

TEST(cShadowManager, ProjectivePictureLightsTakeFixedSettingsAndShadowsAreFoundByCaster)
{
    cTestCoreServices tCore;
    cVertexDevice tDevice;
    cFakeCollision tCollision;
    cShadowManager tManager;
    EXPECT_EQ(g_pShadowManager, &tManager);
    sShadowSettings sOwn;
    sOwn.m_ShadowResolution = 64;
    sOwn.m_fZoneRadius = 10.0f;
    sOwn.m_fStrength = 100.0f;
    tManager.Init(sOwn, &tCollision, &tDevice, nullptr, nullptr);

    sLightSettings sPicture = Light(3, 100.0f);
    sPicture.m_fConeAngle = 1.0f;
    sPicture.m_eLightingMethod = E_LIGHTINGMETHOD_PROJECTIVE_PICTURE;
    cShadowProjLight* pPicture = tManager.AddProjLight(4, sPicture, nullptr);
    EXPECT_EQ(pPicture->GetSettings().m_ShadowResolution, 256);
    EXPECT_FLOAT_EQ(pPicture->GetSettings().m_fZoneRadius, 55.0f);
    EXPECT_FLOAT_EQ(pPicture->GetSettings().m_fStrength, 255.0f);
    EXPECT_FLOAT_EQ(pPicture->GetRealShadowRadius(), 55.0f);
    sLightSettings sPool = sPicture;
    sPool.m_eLightingMethod = E_LIGHTINGMETHOD_PROJECTIVE_LIGHT;
    cShadowProjLight* pPool = tManager.AddProjLight(5, sPool, nullptr);
    EXPECT_FLOAT_EQ(pPool->GetSettings().m_fZoneRadius, 15.0f) << "the manager's, plus 5";

    // A cone that is no cone is reported by the text of its own check.
    std::vector<cShadowProjLight*> apCones;
    for (const auto& [fAngle, szCheck] :
         {std::pair{0.0f, "m_sLightSettings.m_fConeAngle > 0.f"},
          std::pair{3.5f, "m_sLightSettings.m_fConeAngle < k_PI"}})
    {
        sLightSettings sCone = sPool;
        sCone.m_fConeAngle = fAngle;
        tCore.ClearReports();
        apCones.push_back(tManager.AddProjLight(6, sCone, nullptr));
        EXPECT_EQ(tCore.DescribeAssertions(),
                  std::vector<std::string>{std::string(szCheck) + " | No comment"});
    }
    tCore.ClearReports();

    cShadow* pFirst = tManager.AddShadow(8, sOwn);
    cShadow* pSecond = tManager.AddShadow(8, sOwn);
    EXPECT_EQ(tManager.FindCasterShadow(8), pSecond) << "searched from the last";
    EXPECT_EQ(tManager.FindCasterShadow(9), nullptr);
    EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << tCore.DescribeReports();

    tManager.Close();
    EXPECT_EQ(tManager.GetCasterShadowCount(), 0u) << "the residents delete their shadows";
    for (cShadow* p : {static_cast<cShadow*>(pPicture), static_cast<cShadow*>(pPool),
                       static_cast<cShadow*>(apCones[0]), static_cast<cShadow*>(apCones[1]),
                       pFirst, pSecond})
    {
        p->Close();
        LC_DELETE(p);
    }
}

namespace
{
constexpr int k_SHADOW_WIDTH = 320;
constexpr int k_SHADOW_HEIGHT = 240;
constexpr uint32_t k_FLOOR = 1;
constexpr uint32_t k_CASTER = 2;

// Pixels whose red, green and blue differ by more than 30 together between two pictures.
uint32_t CountChanged(const sTestImage& rA, const sTestImage& rB)
{
    uint32_t uChanged = 0;
    for (size_t i = 0; i + 3 < rA.m_aRgba.size() && i + 3 < rB.m_aRgba.size(); i += 4)
    {
        const int iA = rA.m_aRgba[i] + rA.m_aRgba[i + 1] + rA.m_aRgba[i + 2];
        const int iB = rB.m_aRgba[i] + rB.m_aRgba[i + 1] + rB.m_aRgba[i + 2];
        uChanged += iA > iB + 30 || iB > iA + 30 ? 1 : 0;
    }
    return uChanged;
}

// The alpha of what later frames read of a render texture, rows top first.
std::vector<uint8_t> Alpha(const lgRenderTexture* pTexture)
{
    const ldxRenderTexture* p = static_cast<const ldxRenderTexture*>(pTexture);
    IDirect3DSurface9* pSurface = nullptr;
    p->GetReadTexture()->GetSurfaceLevel(0, &pSurface);
    D3DLOCKED_RECT s;
    std::vector<uint8_t> a(p->GetWidth() * p->GetHeight());
    pSurface->LockRect(&s, nullptr, D3DLOCK_READONLY);
    for (uint32_t y = 0; y < p->GetHeight(); ++y)
        for (uint32_t x = 0; x < p->GetWidth(); ++x)
            a[y * p->GetWidth() + x] =
                static_cast<const uint8_t*>(s.pBits)[y * s.Pitch + 4 * x + 3];
    pSurface->UnlockRect();
    pSurface->Release();
    return a;
}
} // namespace

// A straight hovering 3 m across the road of another, under a slanted sun, drawn by the graph
// engine on a started device: its blurred silhouette is laid over the road triangles below.
class cShadowDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_sGraphics.Start(k_SHADOW_WIDTH, k_SHADOW_HEIGHT))
            GTEST_SKIP() << "no display (run under xvfb-run)";
        m_pDevice = m_sGraphics.m_pDevice;
        m_pDevice->SetResourceCache(nullptr);
        LC_DELETE(m_sGraphics.m_pCache);
        m_pDevice->GetTextureFolder().AssignText(k_pTEST_TEXTURES);
        WriteTestLevel(2); // a lightmap for each straight
        m_pGraph = LC_NEW(cEngineGraph)();
        m_pGraph->Init(nullptr, m_pDevice);
        for (uint32_t u : {k_FLOOR, k_CASTER})
        {
            lgObject* p = m_pGraph->CreateNamedWorldObject(u, "track/straight.ldo", "", true);
            ASSERT_NE(p, nullptr) << m_tCore.DescribeReports();
            p->SetLighting(sObjectLighting());
        }
        lgMatrix mCaster;
        mCaster.SetFromDirection(P3d(1.0f, 0.0f, 0.0f), P3d(-10.0f, 3.0f, 10.0f));
        m_pGraph->SetObjectMatrix(k_CASTER, mCaster);
        m_pDevice->LoadLightmaps("Test");
        m_pGraph->SetScreenRect({k_SHADOW_HEIGHT, 0, 0, k_SHADOW_WIDTH});
        m_pGraph->SetRenderViews(1);
        lgCameraSettings sSettings;
        sSettings.m_aClearColor[0] = 20, sSettings.m_aClearColor[1] = 30;
        sSettings.m_aClearColor[2] = 90;
        m_pDevice->SetViewCamera(cEngineGraph::k_MAIN_CAMERA_VIEW, m_pGraph->GetScreenRect(),
                                 sSettings);
        m_pDevice->SetViewCamera(0, m_pGraph->GetViewRect(0), sSettings);
        lgMatrix mCamera;
        mCamera.SetFromDirection(P3d(0.6f, -0.5f, 0.6f), P3d(-9.0f, 9.0f, -3.0f));
        m_pDevice->SetViewMatrix(0, mCamera);

        // The caster's sphere seen from its placement: the straight's middle, turned along x.
        m_tCollision.m_vCentre = P3d(10.0f, 0.0f, 0.0f);
        m_tCollision.m_fRadius = 11.0f;
        const P3d aRoad[4] = {P3d(-3.5f, 0, 0), P3d(3.5f, 0, 0), P3d(-3.5f, 0, 20),
                              P3d(3.5f, 0, 20)};
        m_tCollision.m_aTriangles = {{{aRoad[0], aRoad[2], aRoad[1]}, P3d(0, 1, 0)},
                                     {{aRoad[1], aRoad[2], aRoad[3]}, P3d(0, 1, 0)}};
        m_sSettings.m_ShadowResolution = 128;
        // The game's blur: the silhouette softened into a texture a quarter of its side. Its
        // pass leaves clamped addressing behind, which the road's tiled textures must not take
        // up in the frames after (the lighter-pixel check below).
        m_sSettings.m_iBlurValue = 2;
        m_sSettings.m_fStrength = 0.6f * 255.0f;
        m_pGraph->GetShadowManager()->Init(m_sSettings, &m_tCollision, m_pDevice,
                                           m_pGraph->GetResourceCache(), nullptr);
        m_sSun.m_eLightShape = cShadow::k_SHAPE_DIRECTIONAL;
        m_sSun.m_eLightingMethod = E_LIGHTINGMETHOD_DYNAMIC;
    }
    void TearDown() override
    {
        if (m_pShadow != nullptr)
        {
            m_pGraph->GetShadowManager()->RemoveShadow(m_pShadow);
            m_pShadow->Close();
            LC_DELETE(m_pShadow);
        }
        if (m_pGraph != nullptr)
        {
            m_pGraph->Close();
            LC_DELETE(m_pGraph);
        }
    }
    // The caster placed, its casting updated before the collision pass, placed again as the
    // next frame does; then the frame.
    sTestImage DrawFrame(uint32_t uCaster = k_CASTER, const P3d& rAt = P3d(-10.0f, 3.0f, 10.0f))
    {
        const P3d vSunDirection(0.35f, -1.0f, 0.25f);
        for (uint32_t i = 0; i < 2; ++i)
        {
            m_pGraph->UpdateObjectShadows(uCaster, rAt, P3d(0.0f, 100.0f, 0.0f), vSunDirection,
                                          m_sSun);
            m_pGraph->GetShadowManager()->UpdateCasting(1);
        }
        m_pGraph->UpdateObjectShadows(uCaster, rAt, P3d(0.0f, 100.0f, 0.0f), vSunDirection,
                                      m_sSun);
        m_pGraph->SetViewCameraPlaced(0);
        m_pGraph->Render();
        return ReadRenderTarget(m_pDevice->GetD3dDevice());
    }

    // A frame that differs from two same ones before it is shown a frame late (the device skips
    // repeated frames): what a change gives is read from the frame after it.
    sTestImage DrawSettled(uint32_t uCaster = k_CASTER, const P3d& rAt = P3d(-10.0f, 3.0f, 10.0f))
    {
        DrawFrame(uCaster, rAt);
        return DrawFrame(uCaster, rAt);
    }
    // The caster turned about the vertical by the angle from its first placement, at rAt; its
    // sphere's centre, the straight's middle, turns with it.
    void PlaceCaster(float fDegrees, const P3d& rAt)
    {
        const float a = fDegrees * 3.14159265f / 180.0f;
        const P3d vAlong(std::cos(a), 0.0f, std::sin(a));
        lgMatrix m;
        m.SetFromDirection(vAlong, rAt);
        m_pGraph->SetObjectMatrix(k_CASTER, m);
        m_tCollision.m_vCentre = vAlong * 10.0f;
    }
    void SetCamera(const P3d& rEye, const P3d& rDirection)
    {
        lgMatrix m;
        m.SetFromDirection(rDirection, rEye);
        m_pDevice->SetViewMatrix(0, m);
    }
    bool Matches(const sTestImage& rDrawn, const sTestImage& rExpected, uint32_t uTolerance,
                 double fShare, const std::string& sName)
    {
        std::string sMessage;
        const bool b = MatchesReference(rDrawn, rExpected, uTolerance, fShare,
                                        (m_sBuildFolder / sName).string(), sMessage);
        if (!b)
            ADD_FAILURE() << sMessage;
        return b;
    }

    std::filesystem::path m_sBuildFolder = std::filesystem::current_path(); // before m_tDir
    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
    sStartedDevice m_sGraphics;
    ldxDevice* m_pDevice = nullptr; // m_sGraphics'
    cEngineGraph* m_pGraph = nullptr;
    cFakeCollision m_tCollision;
    sShadowSettings m_sSettings;
    sLightSettings m_sSun;
    cShadow* m_pShadow = nullptr;
};

// Regenerate the reference with: cd build && QUORVEL_UPDATE_REFERENCES=1 xvfb-run -a -s
// "-screen 0 1280x1024x24" ctest -R cShadowDrawTest
TEST_F(cShadowDrawTest, CasterSilhouetteDarkensOnlyTheRoadBelowItAndMatchesItsReference)
{
    DrawFrame(); // the first frame of a texture may sample it before its smaller levels exist
    const sTestImage sBare = DrawFrame();
    m_pShadow = m_pGraph->GetShadowManager()->AddShadow(k_CASTER, m_sSettings);
    ASSERT_NE(m_pShadow->GetRenderTexture(), nullptr) << m_tCore.DescribeReports();
    ASSERT_NE(m_pShadow->GetBlurredTexture(), nullptr) << "blur value 2: a softened copy";
    const sTestImage sShadowed = DrawFrame();
    EXPECT_EQ(m_pShadow->GetVertexCount(), 6u) << "both road triangles receive";
    const ldxRenderTexture* pRead =
        static_cast<const ldxRenderTexture*>(m_pShadow->GetBlurredTexture());
    EXPECT_NE(pRead->GetReadTexture(), pRead->GetTexture())
        << "the decal reads a copy of the blurred silhouette, never a target";

    // The shadow only darkens, and over a band of the road.
    uint32_t uDarker = 0, uLighter = 0;
    for (size_t i = 0; i + 3 < sBare.m_aRgba.size(); i += 4)
    {
        const int iBare = sBare.m_aRgba[i] + sBare.m_aRgba[i + 1] + sBare.m_aRgba[i + 2];
        const int iShadowed =
            sShadowed.m_aRgba[i] + sShadowed.m_aRgba[i + 1] + sShadowed.m_aRgba[i + 2];
        uDarker += iShadowed < iBare - 30 ? 1 : 0;
        uLighter += iShadowed > iBare + 6 ? 1 : 0;
    }
    EXPECT_GT(uDarker, static_cast<uint32_t>(k_SHADOW_WIDTH * k_SHADOW_HEIGHT / 100));
    EXPECT_EQ(uLighter, 0u);

    const std::string sName = "cshadow_caster";
    const std::filesystem::path sReference =
        SourceTree() / "tests/gamelib/graph/reference" / (sName + ".png");
    if (UpdatingReferences())
    {
        EXPECT_TRUE(WriteTestPng(sReference, sShadowed)) << sReference;
        return;
    }
    sTestImage sExpected;
    ASSERT_TRUE(ReadTestPng(m_pDevice->GetD3dDevice(), sReference, sExpected)) << sReference;
    std::string sMessage;
    // llvmpipe draws the same pixels every run; the tolerance absorbs rounding elsewhere.
    EXPECT_TRUE(MatchesReference(sShadowed, sExpected, 6, 0.005, (m_sBuildFolder / sName).string(),
                                 sMessage))
        << sMessage;
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// The lower straight casting onto the ground a few centimetres under its road (a track part
// laid on a floor, or on a wider road): the ground there is in the road's shadow, but the road
// hides it, so no road pixel may darken.
TEST_F(cShadowDrawTest, ARoadsShadowOnTheGroundJustUnderItStaysHiddenByTheRoad)
{
    m_tCollision.m_vCentre = P3d(0.0f, 0.0f, 10.0f);
    const float y = -0.04f;
    const P3d aGround[4] = {P3d(-6, y, -2), P3d(6, y, -2), P3d(-6, y, 22), P3d(6, y, 22)};
    m_tCollision.m_aTriangles = {{{aGround[0], aGround[2], aGround[1]}, P3d(0, 1, 0)},
                                 {{aGround[1], aGround[2], aGround[3]}, P3d(0, 1, 0)}};
    const P3d vAt(1.0f, 0.0f, 0.0f);
    DrawFrame(k_FLOOR, vAt);
    const sTestImage sBare = DrawFrame(k_FLOOR, vAt);
    m_pShadow = m_pGraph->GetShadowManager()->AddShadow(k_FLOOR, m_sSettings);
    const sTestImage sShadowed = DrawFrame(k_FLOOR, vAt);
    ASSERT_GE(m_pShadow->GetVertexCount(), 6u) << "both ground triangles receive, each cut to the square";
    WriteTestPng(m_sBuildFolder / "cshadow_ground_under_road.png", sShadowed);

    // Only pixels of the drawn road count: the clear colour around it shows the decal.
    uint32_t uRoad = 0, uDarker = 0;
    for (size_t i = 0; i + 3 < sBare.m_aRgba.size(); i += 4)
    {
        if (sBare.m_aRgba[i] == 20 && sBare.m_aRgba[i + 1] == 30 && sBare.m_aRgba[i + 2] == 90)
            continue;
        ++uRoad;
        const int iBare = sBare.m_aRgba[i] + sBare.m_aRgba[i + 1] + sBare.m_aRgba[i + 2];
        const int iShadowed =
            sShadowed.m_aRgba[i] + sShadowed.m_aRgba[i + 1] + sShadowed.m_aRgba[i + 2];
        uDarker += iShadowed < iBare - 30 ? 1 : 0;
    }
    EXPECT_GT(uRoad, static_cast<uint32_t>(k_SHADOW_WIDTH * k_SHADOW_HEIGHT / 10));
    EXPECT_LT(uDarker, uRoad / 200) << "of " << uRoad << " road pixels";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// A caster that only moves keeps its silhouette and only its decal moves; one turned by less
// than two texels of its softened silhouette (three degrees here, more than one such texel)
// keeps it too. Either frame is the one a silhouette drawn afresh gives.
TEST_F(cShadowDrawTest, ACasterMovedOrTurnedSlightlyKeepsItsSilhouetteAndLooksAsIfRedrawn)
{
    DrawSettled();
    m_pShadow = m_pGraph->GetShadowManager()->AddShadow(k_CASTER, m_sSettings);
    const sTestImage sFirst = DrawSettled();
    uint32_t uMade = m_pShadow->GetSilhouetteCount();
    ASSERT_EQ(uMade, 1u) << "drawn once for the frame's three placements";
    struct sCase
    {
        const char* m_pName;
        float m_fDegrees;
        P3d m_vAt;
    };
    for (const sCase& r : {sCase{"moved 3 along the road", 0.0f, P3d(-10.0f, 3.0f, 7.0f)},
                           sCase{"turned by a degree", 1.0f, P3d(-10.0f, 3.0f, 7.0f)},
                           sCase{"turned by three degrees more", 4.0f, P3d(-10.0f, 3.0f, 7.0f)},
                           sCase{"moved back and up", 1.0f, P3d(-10.0f, 3.5f, 10.0f)}})
    {
        SCOPED_TRACE(r.m_pName);
        PlaceCaster(r.m_fDegrees, r.m_vAt);
        const sTestImage sKept = DrawSettled(k_CASTER, r.m_vAt);
        EXPECT_EQ(m_pShadow->GetSilhouetteCount(), uMade) << "the silhouette is kept";
        m_pShadow->ForgetSilhouette();
        const sTestImage sFresh = DrawSettled(k_CASTER, r.m_vAt);
        EXPECT_EQ(m_pShadow->GetSilhouetteCount(), ++uMade);
        Matches(sKept, sFresh, 12, 0.002, "cshadow_kept");
        if (r.m_fDegrees == 0.0f)
        {
            EXPECT_GT(CountChanged(sKept, sFirst), uint32_t{k_SHADOW_WIDTH * k_SHADOW_HEIGHT / 100})
                << "the decal moved with the caster";
        }
    }
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// Turned further, the caster's shadow takes its new shape; after the device lost its targets
// (a reset makes them again, empty) the shadow is drawn again as it was.
TEST_F(cShadowDrawTest, ACasterTurnedFurtherOrALostTargetDrawsTheSilhouetteAgain)
{
    DrawSettled();
    m_pShadow = m_pGraph->GetShadowManager()->AddShadow(k_CASTER, m_sSettings);
    const sTestImage sAlong = DrawSettled();
    const uint32_t uMade = m_pShadow->GetSilhouetteCount();
    const P3d vAt(-10.0f, 3.0f, 10.0f);
    PlaceCaster(15.0f, vAt);
    const sTestImage sTurned = DrawSettled(k_CASTER, vAt);
    EXPECT_EQ(m_pShadow->GetSilhouetteCount(), uMade + 1);
    EXPECT_GT(CountChanged(sTurned, sAlong), uint32_t{k_SHADOW_WIDTH * k_SHADOW_HEIGHT / 100})
        << "the shadow turned with its caster";
    m_pShadow->ForgetSilhouette();
    const sTestImage sFresh = DrawSettled(k_CASTER, vAt);
    Matches(sTurned, sFresh, 2, 0.0, "cshadow_turned");

    const uint32_t uGeneration = m_pShadow->GetBlurredTexture()->GetGeneration();
    m_pGraph->SetRenderViews(1); // the next frame resets the device, after its placements
    DrawFrame(k_CASTER, vAt);
    ASSERT_NE(m_pShadow->GetBlurredTexture()->GetGeneration(), uGeneration) << "a reset";
    const uint32_t uBeforeLoss = m_pShadow->GetSilhouetteCount();
    const sTestImage sRestored = DrawSettled(k_CASTER, vAt);
    EXPECT_EQ(m_pShadow->GetSilhouetteCount(), uBeforeLoss + 1);
    Matches(sRestored, sFresh, 2, 0.0, "cshadow_restored");
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// A shadow whose decal lies outside the view draws no silhouette and changes no pixel, even
// when its receiver, a long road, runs on into the view; seen, it is drawn.
TEST_F(cShadowDrawTest, AShadowOutOfTheViewDrawsNothingEvenOverAReceiverReachingIntoIt)
{
    const P3d aRoad[4] = {P3d(-3.5f, 0, -80), P3d(3.5f, 0, -80), P3d(-3.5f, 0, 20),
                          P3d(3.5f, 0, 20)};
    m_tCollision.m_aTriangles = {{{aRoad[0], aRoad[2], aRoad[1]}, P3d(0, 1, 0)},
                                 {{aRoad[1], aRoad[2], aRoad[3]}, P3d(0, 1, 0)}};
    struct sView
    {
        const char* m_pName;
        P3d m_vEye, m_vDirection;
        bool m_bSeen;
    };
    const sView asViews[] = {
        {"the road ahead, the shadow behind", P3d(0, 6, -30), P3d(0, -0.3f, -1), false},
        {"the shadow behind, to the side", P3d(30, 6, 10), P3d(1, -0.3f, 0), false},
        {"looking at the shadow", P3d(-9, 9, -3), P3d(0.6f, -0.5f, 0.6f), true}};
    std::vector<sTestImage> aBare;
    for (const sView& r : asViews)
    {
        SetCamera(r.m_vEye, r.m_vDirection);
        aBare.push_back(DrawSettled());
    }
    m_pShadow = m_pGraph->GetShadowManager()->AddShadow(k_CASTER, m_sSettings);
    for (size_t i = 0; i < std::size(asViews); ++i)
    {
        SCOPED_TRACE(asViews[i].m_pName);
        SetCamera(asViews[i].m_vEye, asViews[i].m_vDirection);
        const sTestImage sFrame = DrawSettled();
        EXPECT_GT(m_pShadow->GetVertexCount(), 0u) << "the road receives";
        if (asViews[i].m_bSeen)
        {
            EXPECT_GT(CountChanged(sFrame, aBare[i]),
                      uint32_t{k_SHADOW_WIDTH * k_SHADOW_HEIGHT / 100});
            EXPECT_EQ(m_pShadow->GetSilhouetteCount(), 1u);
        }
        else
        {
            Matches(sFrame, aBare[i], 0, 0.0, "cshadow_out_of_view");
            EXPECT_EQ(m_pShadow->GetSilhouetteCount(), 0u) << "no silhouette drawn";
        }
    }
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// Far away the shadow takes a silhouette of half the side, which shows what the full one
// shows: its softened texture is the full one's at half the size. Near again, the full one,
// still matching the caster, is taken back as it was.
TEST_F(cShadowDrawTest, AFarCasterTakesASmallerSilhouetteShowingTheSameShadow)
{
    m_sSettings.m_ShadowResolution = 512;
    const P3d vLook(0.6f, -0.5f, 0.6f), vNear(-9.0f, 9.0f, -3.0f);
    const P3d vFar = vNear - vLook * (75.0f / lcMaths::fNorme(vLook));
    SetCamera(vFar, vLook);
    DrawSettled();
    const sTestImage sBare = DrawSettled();
    m_pShadow = m_pGraph->GetShadowManager()->AddShadow(k_CASTER, m_sSettings);
    SetCamera(vNear, vLook);
    DrawSettled();
    ASSERT_EQ(m_pShadow->GetSilhouetteLevel(), 0u) << "a decal of hundreds of pixels";
    const lgRenderTexture* pFull = m_pShadow->GetBlurredTexture();
    const std::vector<uint8_t> aFull = Alpha(pFull);
    const uint32_t uMade = m_pShadow->GetSilhouetteCount();

    SetCamera(vFar, vLook);
    const sTestImage sFar = DrawSettled();
    ASSERT_EQ(m_pShadow->GetSilhouetteLevel(), 1u) << "a decal of about 45 pixels";
    EXPECT_EQ(m_pShadow->GetSilhouetteCount(), uMade + 1);
    EXPECT_GT(CountChanged(sFar, sBare), 10u) << "the far shadow darkens the road";
    const lgRenderTexture* pHalf = m_pShadow->GetBlurredTexture();
    ASSERT_NE(pHalf, pFull);
    const std::vector<uint8_t> aHalf = Alpha(pHalf);
    const uint32_t uSide = static_cast<const ldxRenderTexture*>(pHalf)->GetWidth();
    ASSERT_EQ(aFull.size(), 4u * aHalf.size());
    // Each texel against the mean of the four full-size texels it covers.
    uint32_t uFar = 0, uCovered = 0;
    int iWorst = 0;
    for (uint32_t y = 0; y < uSide; ++y)
        for (uint32_t x = 0; x < uSide; ++x)
        {
            const uint32_t f = 2 * y * 2 * uSide + 2 * x;
            const int iMean =
                (aFull[f] + aFull[f + 1] + aFull[f + 2 * uSide] + aFull[f + 2 * uSide + 1] + 2) / 4;
            const int iDelta = std::abs(iMean - aHalf[y * uSide + x]);
            iWorst = std::max(iWorst, iDelta);
            uFar += iDelta > 24 ? 1 : 0;
            uCovered += aHalf[y * uSide + x] > 128 ? 1 : 0;
        }
    EXPECT_GT(uCovered, uSide * uSide / 10) << "the silhouette shows";
    EXPECT_LT(uFar, uSide * uSide / 100) << "worst " << iWorst;

    SetCamera(vNear, vLook);
    DrawSettled();
    EXPECT_EQ(m_pShadow->GetSilhouetteLevel(), 0u);
    EXPECT_EQ(m_pShadow->GetBlurredTexture(), pFull);
    EXPECT_EQ(m_pShadow->GetSilhouetteCount(), uMade + 1) << "the full one was kept";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}
