#include "ldxobject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "coreservices.h"
#include "ldxbatch.h"
#include "ldxdevice.h"
#include "ldxobjectfiletestdata.h"
#include "ldxstarteddevice.h"
#include "lgmaterial.h"
#include "lgfrustum.h"
#include "lgresourcecache.h"
#include "testtempdir.h"

namespace
{
// Instances of definitions built in code, on a device that was never started: their batches keep
// no mesh, which the behaviours below do not need.
class ldxObjectTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (lgObject* p : m_aObjects)
            m_sDevice.m_pDevice->DeleteObject(p);
        for (lgObjectMain* p : m_aDefinitions)
            LC_DELETE(p);
    }
    ldxObject* Make(ldxObjectMain* pDefinition)
    {
        m_aDefinitions.push_back(pDefinition);
        ldxObject* p = static_cast<ldxObject*>(pDefinition->Instantiate());
        m_aObjects.push_back(p);
        return p;
    }

    cTestCoreServices m_sCore;
    sUnstartedDevice m_sDevice;
    std::vector<lgObjectMain*> m_aDefinitions;
    std::vector<lgObject*> m_aObjects;
};
} // namespace

TEST_F(ldxObjectTest, EveryAtomicHasABatchSoCullingMatchesTheDefinition)
{
    ldxObject* p = Make(TestDefinition("a.ldo")); // three atomics, the middle one empty
    m_sCore.ClearReports();                       // its texture is missing
    ASSERT_EQ(p->GetBatchCount(), 3u);
    EXPECT_TRUE(p->GetBatch(1)->IsEmpty());
    EXPECT_EQ(p->CountMeshBatches(), 3u);
    // The batch of atomic 2 (on "Wheel", (1, 2, 3) under "Body") carries its node matrix.
    lgMatrix m;
    p->GetAtomicMatrix(2, m);
    EXPECT_EQ(m.GetPosition(), P3d(1, 2, 3));

    // A camera at (0, 0, 10) looking down its z axis, towards the origin.
    lgFrustum sFrustum;
    sFrustum.SetPerspective(0.1f, 100.0f, 0.2f, 0.2f);
    sFrustum.Update(lgMatrix(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 10, 1));
    EXPECT_TRUE(p->Cull(sFrustum));
    EXPECT_TRUE(p->HasState(lgObject::k_STATE_IN_VIEW));
    lgMatrix mBehind;
    mBehind.SetPosition(P3d(0, 0, 50)); // behind the camera
    p->SetMatrix(mBehind);
    EXPECT_FALSE(p->Cull(sFrustum));
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_sCore.DescribeReports();
}

TEST_F(ldxObjectTest, LightingSettingsAndModes)
{
    ldxObject* p = Make(TestDefinition("a.ldo"));
    EXPECT_EQ(p->GetLightingDatas().m_uLightingMode, 1u);
    ASSERT_NE(p->GetLightingDatas().m_pLightSet, nullptr);
    EXPECT_EQ(p->GetLightingDatas().m_pLightSet[3], 1.0f);      // ambient alpha
    EXPECT_EQ(p->GetLightingDatas().m_pLightSet[4 + 9], 1.0f);  // direction (0, 1, 0)
    EXPECT_EQ(p->GetLightingDatas().m_pLightSet[38 + 10], -1.0f); // ranged radius

    // Not lightmapped, two ranged lights: a 62-float set; the same settings again keep it.
    sObjectLighting sSettings;
    sSettings.m_uFlags = sObjectLighting::k_NO_LIGHTMAP;
    sSettings.m_uRangedLights = 2;
    sSettings.m_fVisibleDistance = 50;
    p->SetLighting(sSettings);
    const float* pSet = p->GetLightingDatas().m_pLightSet;
    EXPECT_EQ(p->GetLightingDatas().m_uMaxRangedLights, 2);
    EXPECT_EQ(pSet[50 + 10], -1.0f);
    p->SetLighting(sSettings);
    EXPECT_EQ(p->GetLightingDatas().m_pLightSet, pSet);
    EXPECT_EQ(p->GetVisibleDistance(), 50.0f);

    // Lightmapped objects switch modes with the scene's lightmaps; others keep mode 1.
    p->SetLightingMode(true);
    EXPECT_EQ(p->GetLightingDatas().m_uLightingMode, 1u);
    p->SetLighting(sObjectLighting());
    p->SetLightingMode(true);
    EXPECT_EQ(p->GetLightingDatas().m_uLightingMode, 2u);
    EXPECT_EQ(p->GetLightingDatas().m_pLightSet, nullptr);
    EXPECT_TRUE(p->GetBatch(0)->UsesLightmap());
    p->SetLightingMode(false);
    EXPECT_EQ(p->GetLightingDatas().m_uLightingMode, 1u);
    EXPECT_FALSE(p->GetBatch(0)->UsesLightmap());
}

TEST_F(ldxObjectTest, SuperobjectCandidatesAndClocks)
{
    ldxObjectMain* pWater = TestDefinition("water.ldo");
    pWater->GetMaterialList()[0]->m_Style |= lgMaterial::k_STYLE_WATER;
    ldxObject* w = Make(pWater);
    ldxObject* p = Make(TestDefinition("a.ldo"));
    for (ldxObject* o : {w, p})
    {
        o->SetLighting(sObjectLighting());
        o->SetStatic(true);
    }
    EXPECT_TRUE(p->HasState(lgObject::k_STATE_SUPEROBJECT));
    EXPECT_FALSE(w->HasState(lgObject::k_STATE_SUPEROBJECT));
    EXPECT_FALSE(w->HasState(lgObject::k_STATE_MERGEABLE));
    p->SetBillboard();
    EXPECT_FALSE(p->HasState(lgObject::k_STATE_SUPEROBJECT));

    // The material clock runs only with an animated material and never goes below 0.
    EXPECT_FALSE(p->AnimateMaterials(1.0f));
    ldxObjectMain* pAnimated = TestDefinition("anim.ldo");
    pAnimated->GetMaterialList()[1]->m_Style |= lgMaterial::k_STYLE_ANIMATED;
    ldxObject* a = Make(pAnimated);
    EXPECT_TRUE(a->AnimateMaterials(0.5f));
    EXPECT_TRUE(a->AnimateMaterials(-2.0f));
    EXPECT_EQ(a->GetMaterialClock(), 0.0f);

    a->SetLensFlareMode();
    EXPECT_TRUE(a->HasState(lgObject::k_STATE_LENS_FLARE | lgObject::k_STATE_BILLBOARD));
    EXPECT_EQ(a->GetLightingDatas().m_pLightSet, nullptr);
    a->SetLensFlareColors(0xFF0000FFu, 0x80FFFF00u);
    EXPECT_EQ(a->GetLensFlareColors()[0], 1.0f);
    EXPECT_EQ(a->GetLensFlareColors()[3], 1.0f);
    EXPECT_EQ(a->GetLensFlareColors()[5], 1.0f);
    EXPECT_FLOAT_EQ(a->GetLensFlareColors()[7], 128.0f / 255.0f);
}

TEST_F(ldxObjectTest, BoundsAndCollisionMeshes)
{
    ldxObjectMain* pDefinition = TestDefinition("a.ldo");
    ldxObject* p = Make(pDefinition);
    P3d vMin, vMax;
    p->GetBoundingBox(vMin, vMax);
    EXPECT_EQ(vMin, P3d(-2, 0, -2));
    EXPECT_EQ(vMax, P3d(2, 0, 2));

    // A model whose vertices all lie below -100000 reports the starting maximum.
    ldxObjectMain* pDeep = LC_NEW(ldxObjectMain)();
    lgObjectAtomic* pAtomic = TestQuad(1.0f, 0, 0);
    for (uint32_t v = 0; v < 4; ++v)
    {
        float y = -200000.0f;
        std::memcpy(pAtomic->GetVertices() + v * 40 + 4, &y, 4);
    }
    pDeep->AddMaterial(TestMaterial("M", nullptr, 0xFFFFFFFFu));
    pDeep->AddAtomic(pAtomic);
    Make(pDeep)->GetBoundingBox(vMin, vMax);
    EXPECT_EQ(vMax.y, -100000.0f);

    // Collision mesh: node matrices applied to positions, their rotation to face normals.
    ldxObjectMain* pArm = LC_NEW(ldxObjectMain)();
    pArm->AddMaterial(TestMaterial("M", nullptr, 0xFFFFFFFFu));
    pArm->AddNode(0, lgMatrix(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1), lcStringAlloc("Arm"));
    pArm->AddAtomic(TestQuad(1.0f, 0, 1));
    lcArray<sTriangleList*> aLists;
    EXPECT_EQ(Make(pArm)->BuildCollisionMesh(aLists), 2u);
    ASSERT_EQ(aLists.GetSize(), 1u);
    EXPECT_EQ(aLists[0]->m_aPositions[0], P3d(4, 4, 5)); // corner (-1, 0, -1)
    EXPECT_EQ(aLists[0]->m_aNormals[0], P3d(-1, 0, 0));
    EXPECT_EQ(aLists[0]->m_aTriangles.GetSize(), 6u);

    for (uint32_t i = 0; i < aLists.GetSize(); ++i)
        LC_DELETE(aLists[i]);
    aLists.FreeAll();

    // A degenerate face takes the normalised sum of its vertices' normals: vertex 1 moves onto
    // the line from vertex 0 to vertex 2 of face (0, 2, 1) and gets the normal (1, 0, 0).
    lgObjectAtomic* pQuad = TestQuad(1.0f, 0, 1);
    const float aOrigin[3] = {0, 0, 0}, aSide[3] = {1, 0, 0};
    std::memcpy(pQuad->GetVertices() + 40, aOrigin, 12);
    std::memcpy(pQuad->GetVertices() + 40 + 12, aSide, 12);
    EXPECT_EQ(pQuad->BuildCollisionMesh(aLists), 2u);
    const P3d n = aLists[0]->m_aNormals[0];
    EXPECT_NEAR(n.x, 1.0f / std::sqrt(5.0f), 1e-6f);
    EXPECT_NEAR(n.y, 2.0f / std::sqrt(5.0f), 1e-6f);
    EXPECT_EQ(aLists[0]->m_aNormals[1], P3d(0, 1, 0));
    LC_DELETE(aLists[0]);
    aLists.FreeAll();
    LC_DELETE(pQuad);
}

namespace
{
// An OBJECT track of two key frames: from the origin at 0 to (0, y, 0) at the total time.
void WriteRisingTrack(const std::string& sName, double tTotal, float y)
{
    const std::filesystem::path sPath = "GFX/Anims/Objects/" + sName + ".lda";
    std::filesystem::create_directories(sPath.parent_path());
    std::ofstream(sPath) << "[General]\nNbFrames=2\nTotalTime=" << tTotal
                         << "\nType=OBJECT\n[KeyFrame0]\nTime=0\nS=1,1,1\nR=0,0,0\nT=0,0,0\n"
                            "[KeyFrame1]\nTime="
                         << tTotal << "\nS=1,1,1\nR=0,0,0\nT=0," << y << ",0\n";
}
} // namespace

// The files of atomics 0 and 2 animate them; atomic 1 has none. The clock wraps at the product
// of the totals in milliseconds; each animated batch is its frame times its node matrix.
TEST_F(ldxObjectTest, AtomicAnimationsMoveTheirBatchesAndWrapAtThePeriod)
{
    cTestTempDir tDir;
    WriteRisingTrack("mill0", 2.0, 4.0f);
    WriteRisingTrack("mill2", 3.0, 6.0f);
    ldxObjectMain* pMill = TestDefinition("geometry/mill.ldo");
    pMill->SetHasAnimation(true);
    pMill->LoadAtomicAnimations();
    m_sCore.ClearReports(); // the empty atomic's missing texture
    ASSERT_TRUE(pMill->HasAtomicAnimation()) << m_sCore.DescribeReports();
    EXPECT_DOUBLE_EQ(pMill->GetAtomicAnimationPeriod(), 6000.0) << "2000 x 3000 / 1000";
    ldxObject* p = Make(pMill);
    lgMatrix mStill;
    p->GetAtomicMatrix(1, mStill);

    ASSERT_TRUE(p->AnimateAtomics(0.5f));
    lgMatrix m;
    p->GetAtomicMatrix(2, m);
    EXPECT_NEAR(m.GetPosition().y, 2.0f + 1.0f, 1e-4f) << "its node at y 2, risen 6 x 0.5 / 3";
    EXPECT_NEAR(m.GetPosition().x, 1.0f, 1e-4f);
    p->GetAtomicMatrix(0, m);
    EXPECT_NEAR(m.GetPosition().y, 1.0f, 1e-4f) << "risen 4 x 0.5 / 2";
    p->GetAtomicMatrix(1, m);
    EXPECT_EQ(m.GetPosition(), mStill.GetPosition()) << "no file: its node matrix";

    // 0.5 + 5999.4 + 0.3 passes the period once: 0.2 s.
    p->AnimateAtomics(5999.4f);
    p->AnimateAtomics(0.3f);
    EXPECT_NEAR(p->GetAtomicClock(), 0.2f, 2e-3f);
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_sCore.DescribeReports();

    // Without any file the flag is cleared with a report, and nothing animates.
    ldxObjectMain* pStill = TestDefinition("geometry/still.ldo");
    pStill->SetHasAnimation(true);
    m_sCore.ClearReports();
    pStill->LoadAtomicAnimations();
    EXPECT_FALSE(pStill->HasAnimation());
    EXPECT_NE(m_sCore.DescribeReports().find("Atomic anim files not found for object still"),
              std::string::npos)
        << m_sCore.DescribeReports();
    EXPECT_FALSE(Make(pStill)->AnimateAtomics(1.0f));
}

// A total of 1 ms or less is reported and still takes part in the period, as every recorded
// animation does: 2000 x 0.5 / 1000 = 1 s.
TEST_F(ldxObjectTest, AnAnimationOfOneMillisecondOrLessIsReportedAndCountsInThePeriod)
{
    cTestTempDir tDir;
    WriteRisingTrack("flap0", 2.0, 1.0f);
    WriteRisingTrack("flap1", 0.0005, 1.0f);
    ldxObjectMain* pFlap = TestDefinition("geometry/flap.ldo");
    pFlap->SetHasAnimation(true);
    m_sCore.ClearReports();
    pFlap->LoadAtomicAnimations();
    Make(pFlap); // the fixture deletes it
    ASSERT_TRUE(pFlap->HasAtomicAnimation());
    EXPECT_NEAR(pFlap->GetAtomicAnimationPeriod(), 1.0, 1e-6); // totals are read as floats
    bool bReported = false;
    for (const sTestReport& r : m_sCore.GetReports())
        bReported =
            bReported ||
            (r.m_iChannel == E_ERRORCHANNEL_ERROR && r.m_sExpression == "tAnimPeriod > 0.001f" &&
             r.m_sMessage.find("Animation total time < 1 ms not supported") != std::string::npos);
    EXPECT_TRUE(bReported) << m_sCore.DescribeReports();
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_sCore.DescribeReports();
}

// The user flags: bit 0 also marks the object's render options (bit 3); bit 1 set turns the
// materials of its batches icy (ambient R 0, G 204, B 255 and a full environment coefficient)
// and unfiles its cells. Clearing bit 1 leaves the materials as they are.
TEST(ldxObjectFlags, FlagBitsMarkTheRenderOptionsAndTurnTheMaterialsIcy)
{
    cTestTempDir tDir;
    cTestCoreServices tCore;
    sStartedDevice sGraphics;
    if (!sGraphics.Start(64, 48))
        GTEST_SKIP() << "no display (run under xvfb-run)";
    ldxObjectMain* pDefinition = TestDefinition("flags.ldo");
    for (uint32_t i = 0; i < pDefinition->GetMaterialList().GetSize(); ++i)
        pDefinition->GetMaterialList()[i]->m_Style |= lgMaterial::k_STYLE_ENV_MAP;
    ldxObject* p = static_cast<ldxObject*>(pDefinition->Instantiate());
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->GetBatch(0)->HasCells());
    tCore.ClearReports(); // the road's texture is missing
    const lgMaterial* pRoad = pDefinition->GetMaterialList()[0];
    const uint32_t uRoad = pRoad->GetAmbientColor();

    p->SetFlags(1, true);
    EXPECT_EQ(p->GetUserFlags(), 1u);
    EXPECT_EQ(p->GetRenderOptions() & 8u, 8u);
    EXPECT_EQ(pRoad->GetAmbientColor(), uRoad) << "bit 0 leaves the materials";
    p->SetFlags(1, false);
    EXPECT_EQ(p->GetUserFlags(), 0u);
    EXPECT_EQ(p->GetRenderOptions() & 8u, 0u);

    p->SetFlags(2, false);
    EXPECT_EQ(pRoad->GetAmbientColor(), uRoad) << "clearing bit 1 changes nothing";
    p->SetFlags(2, true);
    EXPECT_EQ(p->GetUserFlags(), 2u);
    EXPECT_EQ(p->GetRenderOptions() & 8u, 0u);
    for (uint32_t i = 0; i < pDefinition->GetMaterialList().GetSize(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(pDefinition->GetMaterialList()[i]->GetAmbientColor(), 0xFFFFCC00u);
        EXPECT_EQ(pDefinition->GetMaterialList()[i]->m_fEnvCoefficient, 1.0f);
    }
    EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << tCore.DescribeReports();
    sGraphics.m_pDevice->DeleteObject(p);
    LC_DELETE(pDefinition);
}
