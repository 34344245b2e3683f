#include "cshadow.h"

#include <gtest/gtest.h>

#include <vector>

#include "coreservices.h"
#include "cshadowmanager.h"
#include "cshadowprojlight.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lgimmediate3d.h"
#include "testmodeldevice.h"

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
    void SetVertex(uint32_t uIndex, const P3d& rPosition, float fU, float fV, int32_t iRed,
                   int32_t, int32_t, int32_t) override
    {
        if (uIndex < m_pLog->size())
            (*m_pLog)[uIndex] = {rPosition, fU, fV, iRed};
    }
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
    void GetBoundingSphere(uint32_t, P3d& rCenter, float& rRadius) override
    {
        rCenter = P3d(0, 0, 0);
        rRadius = m_fRadius;
    }
    void CollectReceiverTriangles(uint32_t, lgShadowReceiver& rShadow) override
    {
        if (!rShadow.ReserveVertices(static_cast<uint32_t>(3 * m_aTriangles.size())))
            return;
        for (const sTriangle& r : m_aTriangles)
            rShadow.AddReceiverTriangle(r.m_aVertices, r.m_vNormal);
    }

    float m_fRadius = 1.0f;
    std::vector<sTriangle> m_aTriangles;
    P3d m_vBoxPosition, m_vBoxDirection, m_vBoxLengths;
    uint32_t m_uBoxUpdates = 0;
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

TEST_F(cShadowTest, PointLightReachIsTheZoneOrWhatTheLightHasLeft)
{
    struct sCase
    {
        float m_fDistance;
        float m_fReach;
        bool m_bReported;
    };
    for (const sCase& r : {sCase{60.0f, 40.0f, false}, sCase{20.0f, 50.0f, false},
                           sCase{100.0f, 0.0f, true}})
    {
        SCOPED_TRACE(r.m_fDistance);
        m_tCore.ClearReports();
        m_tShadow.Init(3, sShadowSettings(), &m_tCollision, &m_tDevice);
        m_tShadow.SetLight(P3d(0, 0, 0), P3d(1, 0, 0), Light(2, 100.0f));
        m_tShadow.Update(P3d(r.m_fDistance, 0, 0));
        EXPECT_FLOAT_EQ(m_tShadow.GetRealShadowRadius(), r.m_fReach);
        EXPECT_EQ(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "m_fRealShadowRadius > 0.f"),
                  r.m_bReported);
        EXPECT_FLOAT_EQ(m_tShadow.GetCasterDirection().x, 1.0f);
    }
    m_tShadow.SetLight(P3d(0, 0, 0), P3d(1, 0, 0), Light(1, 100.0f));
    m_tShadow.Update(P3d(1, 0, 0));
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "incompatible light for casting shadow"));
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
    EXPECT_NEAR(a[0].m_vPosition.y, 1.1f, 1e-5f) << "lifted off the surface along its normal";

    // It moved since the last step: new receivers once more; then, still and computed, none.
    m_tShadow.UpdateCasting(1);
    EXPECT_TRUE(m_tShadow.NeedsReceivers());
    m_tShadow.SetCasterPosition(P3d(0, 1, 0));
    m_tShadow.UpdateCasting(1);
    EXPECT_FALSE(m_tShadow.NeedsReceivers());
    EXPECT_EQ(m_tCollision.m_uBoxUpdates, 2u);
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

    cShadow* pFirst = tManager.AddShadow(8, sOwn);
    cShadow* pSecond = tManager.AddShadow(8, sOwn);
    EXPECT_EQ(tManager.FindCasterShadow(8), pSecond) << "searched from the last";
    EXPECT_EQ(tManager.FindCasterShadow(9), nullptr);
    EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << tCore.DescribeReports();

    tManager.Close();
    EXPECT_EQ(tManager.GetCasterShadowCount(), 0u) << "the residents delete their shadows";
    for (cShadow* p : {static_cast<cShadow*>(pPicture), static_cast<cShadow*>(pPool), pFirst,
                       pSecond})
    {
        p->Close();
        LC_DELETE(p);
    }
}
