#include "cshadow.h"

#include <gtest/gtest.h>

#include <vector>

#include "../../libdirectx/ldxdrawtest.h"
#include "../../libdirectx/ldxscenetestdata.h"
#include "../../libdirectx/ldxstarteddevice.h"
#include "cenginegraph.h"
#include "coreservices.h"
#include "cshadowmanager.h"
#include "cshadowprojlight.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lgcamerasettings.h"
#include "lgimmediate3d.h"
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

// A caster at or beyond the light's reach (a car in the air on a jump level) casts no shadow
// from that light: no report, no receiver box of negative length, nothing drawn.
TEST_F(cShadowTest, PointLightReachIsTheZoneOrWhatTheLightHasLeft)
{
    struct sCase
    {
        float m_fDistance;
        float m_fReach;
    };
    for (const sCase& r :
         {sCase{60.0f, 40.0f}, sCase{20.0f, 50.0f}, sCase{100.0f, 0.0f}, sCase{130.0f, 0.0f}})
    {
        SCOPED_TRACE(r.m_fDistance);
        m_tCore.ClearReports();
        m_tCollision.m_uBoxUpdates = 0;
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
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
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
    for (cShadow* p :
         {static_cast<cShadow*>(pPicture), static_cast<cShadow*>(pPool), pFirst, pSecond})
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
    ASSERT_EQ(m_pShadow->GetVertexCount(), 6u) << "the ground under the road receives";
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
