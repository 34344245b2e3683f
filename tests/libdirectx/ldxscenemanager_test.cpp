#include "ldxscenemanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "coreservices.h"
#include "d3d9testing.h"
#include "d3dx9.h"
#include "ldxbatch.h"
#include "ldxdrawtest.h"
#include "ldxdevice.h"
#include "ldxlightmanager.h"
#include "ldxobject.h"
#include "ldxreflectionmanager.h"
#include "ldxscenetestdata.h"
#include "ldxshadergraph.h"
#include "ldxshader.h"
#include "ldxshadermanager.h"
#include "ldxsortedgraph.h"
#include "ldxtechniquegroup.h"
#include "ldxrendergraph.h"
#include "ldxlayergraph.h"
#include "ldxlightmanager.h"
#include "ldxmaterial.h"
#include "ldxmaterialcar.h"
#include "lgbillboard.h"
#include "lgmaterial.h"
#include "lganimmanager.h"
#include "lgobjectatomic.h"
#include "lgobjectmain.h"
#include "lglensflare.h"
#include "lgfog.h"
#include "lgreflector.h"
#include "lgskybox.h"
#include "ldxlensflaremain.h"
#include "ldxtexture.h"
#include "lgcamerasettings.h"
#include "ldxstarteddevice.h"
#include "lgresourcecache.h"
#include "sourcetree.h"
#include "testtempdir.h"

namespace
{
constexpr uint32_t k_WIDTH = 160;
constexpr uint32_t k_HEIGHT = 120;

// Two flat strips of one material, from x0 to x1 and from -x1 to -x0 along z 0..20 at height h,
// two quads each: one mesh part whose box spans the gap between them. Twelve vertices, as a
// strip of the straight has, so that the level's lightmap file fits it.
lgObjectAtomic* TestStripPair(float x0, float x1, float h, uint32_t uMaterial)
{
    lgObjectAtomic* pAtomic = g_pDevice->CreateAtomic();
    lgVerticeComponents sComponents;
    for (uint8_t u : {E_VERTEX, E_NORMAL, E_TEXTCOORD0uv, E_TEXTCOORD1uv})
        sComponents.m_Formats.Add(u);
    pAtomic->SetComponents(sComponents);
    pAtomic->AllocateVertices(12);
    const P3d vUp(0, 1, 0);
    lgMaterialSubset* pSubset = g_pDevice->CreateMaterialSubset();
    pSubset->SetMaterialId(uMaterial);
    for (float fSide : {-1.0f, 1.0f})
    {
        const uint16_t uBase = static_cast<uint16_t>(pAtomic->GetHeader().m_NbVertices);
        for (uint32_t r = 0; r <= 2; ++r)
            for (float x : {x0, x1})
            {
                const float aUv[2] = {(x - x0) / (x1 - x0), 2.5f * (float)r};
                pAtomic->AddVertex(P3d(fSide * x, h, 10.0f * (float)r), &vUp, aUv);
            }
        for (uint16_t r = 0; r < 2; ++r)
        {
            const uint16_t a = static_cast<uint16_t>(uBase + 2 * r);
            // Facing up on both sides: the left strip's x runs the other way.
            if (fSide > 0.0f)
                pSubset->m_aTriangles.Add({{a, uint16_t(a + 2), uint16_t(a + 1)}});
            else
                pSubset->m_aTriangles.Add({{a, uint16_t(a + 1), uint16_t(a + 2)}});
            if (fSide > 0.0f)
                pSubset->m_aTriangles.Add({{uint16_t(a + 1), uint16_t(a + 2), uint16_t(a + 3)}});
            else
                pSubset->m_aTriangles.Add({{uint16_t(a + 1), uint16_t(a + 3), uint16_t(a + 2)}});
        }
    }
    pAtomic->AddSubset(pSubset);
    pAtomic->m_uNode = 1;
    pAtomic->m_vSphereCentre = P3d(0, h, 10);
    pAtomic->m_fSphereRadius = std::sqrt(x1 * x1 + 100.0f);
    return pAtomic;
}

// "track/gate.ldo": the straight's materials and nodes, its road and curb each a pair of strips
// far apart (the road 10 to 14 units each side of the middle, the curb beyond it), a unit up.
void WriteTestGate()
{
    ldxObjectMain* p = TestStraightFrame();
    p->AddAtomic(TestStripPair(10.0f, 14.0f, 1.0f, 0));
    p->AddAtomic(TestStripPair(14.0f, 14.5f, 1.1f, 1));
    p->m_vSphereCentre = P3d(0, 1, 10);
    p->m_fSphereRadius = 18.0f;
    WriteBytes("GFX/models/track/gate.ldo", WriteObjectFile({p}));
    LC_DELETE(p);
}
} // namespace

// A started device on a hidden window, a cache, the level "Test" on disk, the basic effect.
class ldxSceneManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_sGraphics.Start(k_WIDTH, k_HEIGHT))
            GTEST_SKIP() << "no display (run under xvfb-run)";
        m_pDevice = m_sGraphics.m_pDevice;
        m_pCache = m_sGraphics.m_pCache;
        m_pDevice->GetTextureFolder().AssignText(k_pTEST_TEXTURES);
    }

public:
    ldxObject* PlaceObject(const char* pFile) { return Place(pFile); }
    // The level, the effect, and three straights at depths 0, 10 and 20 whose road (material 0,
    // shared) is transparent.
    bool TransparentRoads(std::vector<ldxObject*>& rObjects);

protected:
    ldxObject* Place(const char* pFile)
    {
        lgObject* p = m_pCache->GetObject(lcStringAlloc(pFile), lcStringAlloc(""));
        if (p == nullptr)
            return nullptr;
        p->SetLighting(sObjectLighting()); // lightmapped
        m_pDevice->SetObjectVisible(p, true);
        return static_cast<ldxObject*>(p);
    }
    // A straight lying 40 ahead and one standing across the road at 56, x along the road's side.
    void FloorAndStandingWall(ldxObject* pFloor, ldxObject* pWall, float x = 0.0f)
    {
        lgMatrix m;
        m.SetPosition(P3d(0.0f, 0.0f, 40.0f));
        pFloor->SetMatrix(m);
        D3DXMATRIX mStand;
        D3DXMatrixRotationX(&mStand, -1.5707964f);
        std::memcpy(m.GetData(), &mStand, sizeof(float) * 16);
        m.SetPosition(P3d(x, 0.0f, 56.0f));
        pWall->SetMatrix(m);
    }
    // The device loaded the sample effects at start-up.
    bool LoadEffect()
    {
        const ldxShaderManager* pShaders = m_pDevice->GetShaderManager();
        return pShaders != nullptr && pShaders->GetShader(E_SHADER_BASIC) != nullptr &&
               pShaders->GetShader(E_SHADER_BASIC)->GetEffect() != nullptr;
    }
    // The part seen from behind its start, above the road, looking down its length.
    void DrawFrame()
    {
        lgCameraSettings sSettings;
        sSettings.m_aClearColor[2] = 90;
        const sScreenRect sRect = {(int32_t)k_HEIGHT, 0, 0, (int32_t)k_WIDTH};
        m_pDevice->SetViewCamera(0, sRect, sSettings);
        m_pDevice->SetViewCamera(lgDevice::k_MAIN_CAMERA_VIEW, sRect, sSettings);
        lgMatrix mCamera;
        mCamera.SetFromDirection(P3d(0.0f, -5.0f, 12.0f), P3d(0.0f, 5.0f, -5.0f));
        m_pDevice->SetViewMatrix(0, mCamera);
        m_pDevice->BeginScene();
        m_pDevice->SelectView(0);
        m_pDevice->PrepareView(true);
        m_uDrawn = m_pDevice->GetSceneManager()->RenderScene(m_pDevice->GetView(0));
        m_pDevice->EndScene();
    }
    // A straight at z 40 and pOther at vOther, both drawn in a first frame (four draws), then the
    // straight made a floor mirror and the frame drawn again with its mirrored pass.
    void DrawAMirrorFloorBeside(const char* pOther, const P3d& vOther)
    {
        ldxObject* pFloor = Place("track/straight.ldo");
        ldxObject* pBeside = Place(pOther);
        ASSERT_NE(pBeside, nullptr);
        lgMatrix m;
        m.SetPosition(P3d(0.0f, 0.0f, 40.0f));
        pFloor->SetMatrix(m);
        m.SetPosition(vOther);
        pBeside->SetMatrix(m);
        m_pDevice->LoadLightmaps("Test");
        DrawFrame();
        EXPECT_EQ(m_uDrawn, 4u); // both objects are in the view
        lgReflector sMirror;
        sMirror.m_vNormal = P3d(0.0f, 1.0f, 0.0f);
        ASSERT_TRUE(pFloor->SetReflector(sMirror));
        DrawFrame();
        EXPECT_EQ(m_pDevice->GetSceneManager()->GetFrameCounts().m_uReflections, 1u);
    }

    std::filesystem::path m_sBuildFolder = std::filesystem::current_path(); // before m_sTemp
    cTestTempDir m_sTemp;
    cTestCoreServices m_sCore;
    sStartedDevice m_sGraphics;
    ldxDevice* m_pDevice = nullptr;      // m_sGraphics'
    lgResourceCache* m_pCache = nullptr; // m_sGraphics'
    cTestCoreServices* m_pCore = &m_sCore;
    uint32_t m_uDrawn = 0;
};

// Regenerate the reference (in build/) with: QUORVEL_UPDATE_REFERENCES=1 xvfb-run -a
// -s "-screen 0 1280x1024x24" ctest -R ldxSceneManagerTest.TexturedLightmappedTrackPart
TEST_F(ldxSceneManagerTest, TexturedLightmappedTrackPartMatchesItsReference)
{
    WriteTestLevel();
    ldxObject* pPart = Place("track/straight.ldo");
    ASSERT_NE(pPart, nullptr) << m_pCore->DescribeReports();
    m_pDevice->LoadLightmaps("Test");
    ASSERT_NE(m_pDevice->GetLightmapTexture(), nullptr) << m_pCore->DescribeReports();
    EXPECT_TRUE(pPart->GetBatch(0)->UsesLightmap());
    EXPECT_EQ(pPart->GetLightingDatas().m_uLightingMode, 2u);
    ASSERT_TRUE(LoadEffect());
    DrawFrame();
    EXPECT_EQ(m_uDrawn, 2u);
    // llvmpipe draws the same pixels every run; the tolerance absorbs rounding of other builds.
    ExpectReference(m_pDevice->GetD3dDevice(), ReadRenderTarget(m_pDevice->GetD3dDevice()),
                    "ldxscene_trackpart", 6, 0.005, m_sBuildFolder);
}

TEST_F(ldxSceneManagerTest, LightmapCoordinatesReachTheBatchesInReverseOrder)
{
    WriteTestLevel();
    ldxObject* pPart = Place("track/straight.ldo");
    ASSERT_NE(pPart, nullptr);
    m_pDevice->LoadLightmaps("Test");
    // Batch 1 (the curb, x from -4 to -3.5) took the file's first atomic.
    ID3DXMesh* pMesh = pPart->GetBatch(1)->GetMesh();
    void* pVertices = nullptr;
    ASSERT_TRUE(SUCCEEDED(pMesh->LockVertexBuffer(D3DLOCK_READONLY, &pVertices)));
    float aVertex[10];
    std::memcpy(aVertex, static_cast<const uint8_t*>(pVertices) + 40 * 3, sizeof(aVertex));
    pMesh->UnlockVertexBuffer();
    EXPECT_FLOAT_EQ(aVertex[0], -3.5f);
    EXPECT_FLOAT_EQ(aVertex[8], 0.5f / 8.0f);  // (x + 4) / 8
    EXPECT_FLOAT_EQ(aVertex[9], 4.0f / 20.0f); // z / 20, second row
}

TEST_F(ldxSceneManagerTest, LightmapOfAnotherSceneOrNoFileLoadsNoTexture)
{
    WriteTestLevel(2);
    ASSERT_NE(Place("track/straight.ldo"), nullptr);
    m_pDevice->LoadLightmaps("Test");
    EXPECT_EQ(m_pDevice->GetLightmapTexture(), nullptr);
    EXPECT_TRUE(m_pCore->HasReport(E_ERRORCHANNEL_ERROR, "lightmap has 2 objects, scene has 1"));

    m_pCore->ClearReports();
    m_pDevice->LoadLightmaps("Elsewhere");
    EXPECT_EQ(m_pDevice->GetLightmapTexture(), nullptr);
    EXPECT_TRUE(m_pCore->HasReport(E_ERRORCHANNEL_ERROR, "lightmap has 0 objects, scene has 1"));
}

// A refused file has one report, and none of what was read before the damage is applied,
// even when its object count matches the scene.
TEST_F(ldxSceneManagerTest, ARefusedLightmapFileIsReportedOnceAndAppliesNothing)
{
    WriteTestLevel();
    ldxObject* pPart = Place("track/straight.ldo");
    ASSERT_NE(pPart, nullptr);
    const std::filesystem::path sFile("gfx/Lightmaps/Test.ldl");
    std::filesystem::resize_file(sFile, std::filesystem::file_size(sFile) - 1);
    m_pCore->ClearReports();
    m_pDevice->LoadLightmaps("Test");
    EXPECT_EQ(m_pDevice->GetLightmapTexture(), nullptr);
    EXPECT_FALSE(pPart->GetBatch(0)->UsesLightmap());
    EXPECT_FALSE(pPart->GetBatch(1)->UsesLightmap());
    EXPECT_EQ(m_pCore->GetReports().size(), 1u) << m_pCore->DescribeReports();
    EXPECT_TRUE(m_pCore->HasReport(E_ERRORCHANNEL_ERROR,
                                   "Lightmap file gfx/Lightmaps/Test.ldl refused: "))
        << m_pCore->DescribeReports();
}

TEST_F(ldxSceneManagerTest, VisibleListKeepsOrderAndHiddenObjectsAreNotDrawn)
{
    WriteTestLevel();
    ldxObject* a = Place("track/straight.ldo");
    ldxObject* b = Place("track/straight.ldo");
    ASSERT_NE(b, nullptr);
    const lcArray<lgObject*>& rList = m_pDevice->GetSceneManager()->GetVisibleList();
    ASSERT_EQ(rList.GetSize(), 2u);
    EXPECT_EQ(rList[0], a);
    ASSERT_TRUE(LoadEffect());
    DrawFrame();
    EXPECT_EQ(m_uDrawn, 4u);
    m_pDevice->SetObjectVisible(a, false);
    EXPECT_FALSE(a->HasState(lgObject::k_STATE_SHOWN));
    DrawFrame();
    EXPECT_EQ(m_uDrawn, 2u);
    // Behind the camera: culled.
    lgMatrix mFar;
    mFar.SetPosition(P3d(0, 0, -100));
    b->SetMatrix(mFar);
    DrawFrame();
    EXPECT_EQ(m_uDrawn, 0u);
    EXPECT_FALSE(b->HasState(lgObject::k_STATE_IN_VIEW));
}

TEST_F(ldxSceneManagerTest, HighDetailWaterIsReadInPlaceOfTheRequestedModel)
{
    ldxObjectMain* pWater = TestStraight();
    WriteBytes("GFX/models/geometry/GER_Eau_High.ldo", WriteObjectFile({pWater}));
    LC_DELETE(pWater);
    ASSERT_EQ(m_pDevice->GetCaps().m_uShaderLevel, 4u);
    lgObject* p = m_pCache->GetObject(lcStringAlloc("GEOMETRY/ger_eau.ldo"), lcStringAlloc(""));
    ASSERT_NE(p, nullptr) << m_pCore->DescribeReports();
    // Filed under the requested name, so the next request finds it without reading.
    EXPECT_STREQ(p->GetMainObject()->GetFileName().GetText(), "GEOMETRY/ger_eau.ldo");
    EXPECT_EQ(m_pCache->FindLine(lcStringAlloc("geometry/GER_Eau.ldo"), lcStringAlloc("")), 0);
    m_pCache->ReleaseObject(p);
    // Other names are read as asked.
    EXPECT_EQ(m_pCache->GetObject(lcStringAlloc("geometry/GER_Eau_Puit.ldo"), lcStringAlloc("")),
              nullptr);
    // A requested model whose high-detail copy is missing: one report that names both.
    pWater = TestStraight();
    WriteBytes("GFX/models/geometry/ANT_Eau.ldo", WriteObjectFile({pWater}));
    LC_DELETE(pWater);
    m_pCore->ClearReports();
    EXPECT_EQ(m_pCache->GetObject(lcStringAlloc("geometry/ANT_Eau.ldo"), lcStringAlloc("")),
              nullptr);
    EXPECT_EQ(m_pCore->GetReports().size(), 1u) << m_pCore->DescribeReports();
    EXPECT_TRUE(m_pCore->HasReport(E_ERRORCHANNEL_ERROR,
                                   "Object file geometry/ANT_Eau.ldo refused: its high-detail model "
                                   "GFX/models/geometry/ANT_Eau_High.ldo cannot be read"))
        << m_pCore->DescribeReports();
}

TEST_F(ldxSceneManagerTest, CacheGoneFirstTakesTheLightmapAndTheVisibleObjects)
{
    WriteTestLevel();
    ASSERT_NE(Place("track/straight.ldo"), nullptr);
    m_pDevice->LoadLightmaps("Test");
    ASSERT_NE(m_pDevice->GetLightmapTexture(), nullptr);
    LC_DELETE(m_sGraphics.m_pCache);
    EXPECT_EQ(m_pDevice->GetSceneManager()->GetVisibleList().GetSize(), 0u);
    m_pDevice->UnloadLightmaps();
    EXPECT_EQ(m_pDevice->GetLightmapTexture(), nullptr);
}

namespace
{
// The straights placed along the road at these depths (the camera looks along +z from z 12).
std::vector<ldxObject*> PlaceAt(ldxSceneManagerTest& rTest, std::initializer_list<float> aZ);
} // namespace

TEST_F(ldxSceneManagerTest, AnInstanceHasItsCellsBeforeItsFirstCull)
{
    WriteTestLevel();
    ldxObject* p = Place("track/straight.ldo");
    ASSERT_NE(p, nullptr);
    ASSERT_GE(p->GetBatchCount(), 2u);
    for (uint32_t i = 0; i < p->GetBatchCount(); ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_TRUE(p->GetBatch(i)->HasCells());
        EXPECT_FALSE(p->GetBatch(i)->IsFiled());
        EXPECT_EQ(p->GetBatch(i)->GetCells()[0]->m_pObject, p);
        EXPECT_EQ(p->GetBatch(i)->GetCells()[0]->m_uBatch, i);
    }
    m_pCache->ReleaseObject(p);
}

// Cells are built once per batch: asking again is the check of the cell builder, and the batch
// keeps one cell per subset.
TEST_F(ldxSceneManagerTest, BuildingCellsTwiceIsReportedAndKeepsOneCellPerSubset)
{
    WriteTestLevel();
    ldxObject* p = Place("track/straight.ldo");
    ASSERT_NE(p, nullptr);
    ldxBatch* pBatch = p->GetBatch(0);
    const uint32_t uCells = pBatch->GetCells().GetSize();
    ASSERT_GT(uCells, 0u);
    m_sCore.ClearReports();
    pBatch->BuildRenderCells(p, 0);
    const std::vector<sTestReport> aReports = m_sCore.GetReports();
    ASSERT_EQ(aReports.size(), 1u) << m_sCore.DescribeReports();
    EXPECT_EQ(aReports[0].m_iChannel, E_ERRORCHANNEL_ASSERT);
    EXPECT_EQ(aReports[0].m_sExpression, "m_aRenderCells.empty() && !m_MaterialSubsets.empty()");
    EXPECT_EQ(pBatch->GetCells().GetSize(), uCells);
    m_sCore.ClearReports();
    m_pCache->ReleaseObject(p);
}

TEST_F(ldxSceneManagerTest, EachCellIsFiledInTheGraphItsMaterialAndObjectChoose)
{
    WriteTestLevel();
    ldxSceneManager* pScene = m_pDevice->GetSceneManager();
    struct sRow
    {
        const char* m_pName;
        uint32_t m_uStyle; // added to the road material's style
        int m_iSetup;      // 0 plain, 1 late alpha, 2 lens flare, 3 reflector holds the camera
        int m_iGraph;      // 0..9 shader graph, 10 transparent, 11 late, 12 flares, 13 layers
    };
    const sRow aRows[] = {
        {"plain", 0, 0, E_SHADER_BASIC},
        {"environment map", lgMaterial::k_STYLE_ENV_MAP, 0, E_SHADER_BASICENVMAP},
        {"bump", lgMaterial::k_STYLE_BUMP, 0, E_SHADER_BASICBUMPMAP},
        {"bump and environment", lgMaterial::k_STYLE_BUMP | lgMaterial::k_STYLE_ENV_MAP, 0,
         E_SHADER_BASICBUMPENVMAP},
        {"car paint before bump", lgMaterial::k_STYLE_CAR_PAINT | lgMaterial::k_STYLE_BUMP, 0,
         E_SHADER_CAR},
        {"water", lgMaterial::k_STYLE_WATER, 0, E_SHADER_WATER},
        {"sky box", lgMaterial::k_STYLE_SKYBOX, 0, E_SHADER_IMMEDIATE3D},
        {"shiny before glass", lgMaterial::k_STYLE_SHINY_ILLUM | lgMaterial::k_STYLE_CAR_GLASS, 0,
         E_SHADER_SHINYILLUM},
        {"alpha", lgMaterial::k_STYLE_ALPHA, 0, 10},
        {"alpha, late", lgMaterial::k_STYLE_ALPHA, 1, 11},
        {"alpha, lens flare", lgMaterial::k_STYLE_ALPHA, 2, 12},
        {"lens flare without alpha", 0, 2, E_SHADER_BASIC},
        {"alpha, reflector holds the camera", lgMaterial::k_STYLE_ALPHA, 3, 13},
        {"opaque, reflector holds the camera", 0, 3, 13},
    };
    ASSERT_TRUE(LoadEffect());
    for (const sRow& r : aRows)
    {
        SCOPED_TRACE(r.m_pName);
        ldxObject* p = Place("track/straight.ldo");
        ASSERT_NE(p, nullptr);
        lgMaterial* pRoad = p->GetMainObject()->GetMaterialList()[0];
        const uint32_t uStyle = pRoad->m_Style;
        pRoad->m_Style |= r.m_uStyle;
        p->RefreshCells(); // its cells were made with the instance
        if (r.m_iSetup == 1)
        {
            sObjectLighting sLate;
            sLate.m_uFlags = sObjectLighting::k_LATE_ALPHA;
            p->SetLighting(sLate);
        }
        else if (r.m_iSetup == 2)
            p->SetLensFlareMode();
        else if (r.m_iSetup == 3)
        {
            lgReflector sMirror;
            sMirror.m_vNormal = P3d(0.0f, 1.0f, 0.0f);
            ASSERT_TRUE(p->SetReflector(sMirror));
        }
        DrawFrame();
        ASSERT_TRUE(p->GetBatch(0)->IsFiled());
        const sRenderCell* pCell = p->GetBatch(0)->GetCells()[0];
        ASSERT_TRUE(pCell->IsLinked());
        const ldxRenderGraph* apGraphs[] = {pScene->GetTransparentGraph(),
                                            pScene->GetLateTransparentGraph(),
                                            pScene->GetLensFlareGraph(), pScene->GetLayerGraph()};
        const ldxRenderGraph* pExpected =
            r.m_iGraph < 10 ? pScene->GetShaderGraph(r.m_iGraph) : apGraphs[r.m_iGraph - 10];
        EXPECT_EQ(pCell->m_pNode, pExpected);
        if (r.m_iGraph >= 10 && r.m_iGraph <= 12)
        {
            EXPECT_EQ(static_cast<const ldxSortedGraph*>(pExpected)->GetFirst(), pCell);
        }
        // The curb keeps its plain material: the basic graph.
        EXPECT_EQ(p->GetBatch(1)->GetCells()[0]->m_pNode,
                  r.m_iSetup == 3 ? apGraphs[3] : pScene->GetShaderGraph(E_SHADER_BASIC));
        pRoad->m_Style = uStyle; // the definition may go with its last instance
        m_pCache->ReleaseObject(p);
    }
    // Every cell left the queue with its object.
    EXPECT_EQ(pScene->GetTransparentGraph()->GetFirst(), nullptr);
    EXPECT_EQ(pScene->GetLayerGraph()->GetFirst(1), nullptr);
    // The rows give the road styles no real material has (car paint without specular or lights):
    // their effects refuse the keys, and nothing else is reported.
    for (const sTestReport& r : m_pCore->GetReports())
        EXPECT_TRUE(r.m_sMessage == "Technique not found" ||
                    r.m_sMessage.starts_with("Technique to use 1 max ranged light"))
            << r.m_sMessage;
}

TEST_F(ldxSceneManagerTest, TechniqueFlagsFollowTheMaterialAndTheObject)
{
    WriteTestLevel();
    ASSERT_TRUE(LoadEffect());
    ldxObject* p = Place("track/straight.ldo");
    ASSERT_NE(p, nullptr);
    DrawFrame();
    const sRenderCell* pCell = p->GetBatch(0)->GetCells()[0];
    // Textured and lit (the object holds a light set).
    EXPECT_EQ(pCell->m_uTechnique, sRenderCell::k_TECH_TEXTURED | sRenderCell::k_TECH_LIT);
    m_pDevice->LoadLightmaps("Test");
    EXPECT_EQ(pCell->m_uTechnique, sRenderCell::k_TECH_TEXTURED | sRenderCell::k_TECH_LIGHTMAP);
    EXPECT_TRUE(pCell->IsLinked()); // filed again into its new group
    const ldxShaderGraph* pBasic = m_pDevice->GetSceneManager()->GetShaderGraph(E_SHADER_BASIC);
    bool bFound = false;
    for (uint32_t g = 0; g < pBasic->GetGroupCount(); ++g)
        for (const auto& rEntry : pBasic->GetGroup(g)->GetMaterials())
            for (const sRenderCell* c = rEntry.second->m_pNext; c != nullptr; c = c->m_pNext)
                bFound = bFound || (c == pCell && pBasic->GetGroup(g)->GetKey() == 3u);
    EXPECT_TRUE(bFound);
    // Lit besides its lightmap (once the lightmaps are switched on again): both; kept off the
    // lightmaps by its settings: lit alone, light set or not. Each key is one the basic effect
    // has: nothing is reported.
    struct sRow
    {
        uint8_t m_uSettings;
        bool m_bLightmapsAgain;
        uint32_t m_uTechnique;
    };
    const sRow aRows[] = {
        {sObjectLighting::k_LIT, true, sRenderCell::k_TECH_LIGHTMAP | sRenderCell::k_TECH_LIT},
        {sObjectLighting::k_NO_LIGHTMAP, false, sRenderCell::k_TECH_LIT},
    };
    for (const sRow& r : aRows)
    {
        sObjectLighting sSettings;
        sSettings.m_uFlags = r.m_uSettings;
        p->SetLighting(sSettings);
        if (r.m_bLightmapsAgain)
            m_pDevice->EnableLightmaps(true);
        DrawFrame();
        EXPECT_EQ(pCell->m_uTechnique, sRenderCell::k_TECH_TEXTURED | r.m_uTechnique)
            << int(r.m_uSettings);
    }
    EXPECT_EQ(m_pCore->GetReports().size(), 0u) << m_pCore->DescribeReports();
}

TEST_F(ldxSceneManagerTest, TransparentRunsSetTheMaterialOnlyWhenItChanges)
{
    WriteTestLevel();
    ASSERT_TRUE(LoadEffect());
    const lgMaterial* pRoad = nullptr;
    {
        // Road transparent, curb opaque: a run of three road cells, one material.
        std::vector<ldxObject*> a = PlaceAt(*this, {0.0f, 10.0f, 20.0f});
        lgMaterial* pMaterial = a[0]->GetMainObject()->GetMaterialList()[0];
        pRoad = pMaterial;
        pMaterial->m_Style |= lgMaterial::k_STYLE_ALPHA;
        for (ldxObject* p : a)
            p->RefreshCells(); // their cells were made with the instances
        DrawFrame();
        const ldxSceneManager::sFrameCounts& r = m_pDevice->GetSceneManager()->GetFrameCounts();
        EXPECT_EQ(r.m_uDrawn, 6u);
        EXPECT_EQ(r.m_uBegins, 2u);       // the curb group, the transparent run
        EXPECT_EQ(r.m_uMaterialSets, 2u); // once each per pass
        // Farthest first.
        const ldxSortedGraph* pGraph = m_pDevice->GetSceneManager()->GetTransparentGraph();
        std::vector<const ldxObject*> aOrder;
        for (const sRenderCell* c = pGraph->GetFirst(); c != nullptr; c = c->m_pNext)
            aOrder.push_back(c->m_pObject);
        EXPECT_EQ(aOrder, (std::vector<const ldxObject*>{a[2], a[1], a[0]}));
        // Both transparent: road and curb alternate along the list, each cell sets its own.
        a[0]->GetMainObject()->GetMaterialList()[1]->m_Style |= lgMaterial::k_STYLE_ALPHA;
        for (ldxObject* p : a)
            p->RefreshCells();
        DrawFrame();
        EXPECT_EQ(r.m_uDrawn, 6u);
        EXPECT_EQ(r.m_uBegins, 1u);
        EXPECT_EQ(r.m_uMaterialSets, 6u);
        std::vector<const lgMaterial*> aMaterials;
        for (const sRenderCell* c = pGraph->GetFirst(); c != nullptr; c = c->m_pNext)
            aMaterials.push_back(c->m_sMatParams.m_pMaterial);
        ASSERT_EQ(aMaterials.size(), 6u);
        for (size_t i = 0; i + 1 < aMaterials.size(); ++i)
            EXPECT_NE(aMaterials[i], aMaterials[i + 1]);
        for (size_t i = 0; i < 2; ++i)
            a[0]->GetMainObject()->GetMaterialList()[i]->m_Style &= ~lgMaterial::k_STYLE_ALPHA;
    }
    EXPECT_NE(pRoad, nullptr);
}

// Opaque cells are drawn nearer first, so the depth test spares the shading of what they hide;
// cells at one depth keep the group's own order (the last filed first), so coplanar surfaces
// keep which of them shows.
TEST_F(ldxSceneManagerTest, OpaqueCellsAreDrawnNearerFirstAndTiesKeepTheirOrder)
{
    WriteTestLevel();
    ASSERT_TRUE(LoadEffect());
    struct sRow
    {
        const char* m_pName;
        std::vector<float> m_aZ;         // placed in this order
        std::vector<size_t> m_aExpected; // the road cells' objects, by place index
    };
    const sRow aRows[] = {
        {"placed near to far", {0.0f, 10.0f, 20.0f}, {0, 1, 2}},
        {"placed far to near", {20.0f, 10.0f, 0.0f}, {2, 1, 0}},
        {"placed in between", {10.0f, 30.0f, 0.0f}, {2, 0, 1}},
        {"two at one place: the last filed first", {10.0f, 10.0f, 0.0f}, {2, 1, 0}},
    };
    ldxSceneManager* pScene = m_pDevice->GetSceneManager();
    const ldxShaderGraph* pBasic = pScene->GetShaderGraph(E_SHADER_BASIC);
    for (const sRow& r : aRows)
    {
        SCOPED_TRACE(r.m_pName);
        std::vector<ldxObject*> a;
        for (float z : r.m_aZ)
        {
            a.push_back(Place("track/straight.ldo"));
            ASSERT_NE(a.back(), nullptr);
            lgMatrix m;
            m.SetPosition(P3d(0.0f, 0.0f, z));
            a.back()->SetMatrix(m);
        }
        DrawFrame();
        EXPECT_EQ(m_uDrawn, 2 * a.size());
        const ldxSceneManager::sFrameCounts& rCounts = pScene->GetFrameCounts();
        EXPECT_EQ(rCounts.m_uBegins, 1u);       // one group
        EXPECT_EQ(rCounts.m_uMaterialSets, 2u); // road and curb, once each
        ASSERT_EQ(pBasic->GetGroupCount(), 1u);
        const ldxTechniqueGroup& rGroup = *pBasic->GetGroup(0);
        // Unsorted: material after material, each list as filed.
        std::vector<const sRenderCell*> aFiled;
        for (const auto& rEntry : rGroup.GetMaterials())
            for (const sRenderCell* c = rEntry.second->m_pNext; c != nullptr; c = c->m_pNext)
                aFiled.push_back(c);
        const lcArray<const sRenderCell*>& rKept = pScene->OrderGroup(rGroup, false);
        EXPECT_EQ(
            std::vector<const sRenderCell*>(rKept.GetData(), rKept.GetData() + rKept.GetSize()),
            aFiled);
        const lcArray<const sRenderCell*>& rOrder = pScene->OrderGroup(rGroup, true);
        ASSERT_EQ(rOrder.GetSize(), 2 * a.size());
        // Each material's cells in one run, nearer first.
        const lgMaterial* pFirst = rOrder[0]->m_sMatParams.m_pMaterial;
        for (size_t m = 0; m < 2; ++m)
        {
            std::vector<const ldxObject*> aObjects, aExpected;
            for (size_t i = 0; i < a.size(); ++i)
            {
                const sRenderCell* c = rOrder[uint32_t(m * a.size() + i)];
                EXPECT_EQ(c->m_sMatParams.m_pMaterial == pFirst, m == 0);
                aObjects.push_back(c->m_pObject);
                aExpected.push_back(a[r.m_aExpected[i]]);
            }
            EXPECT_EQ(aObjects, aExpected) << "material run " << m;
        }
        for (ldxObject* p : a)
            m_pCache->ReleaseObject(p);
    }
}

TEST_F(ldxSceneManagerTest, MovingATransparentObjectResortsItsCellsAndLeavingTheViewUnfilesThem)
{
    std::vector<ldxObject*> a;
    ASSERT_TRUE(TransparentRoads(a));
    lgMaterial* pRoad = a[0]->GetMainObject()->GetMaterialList()[0];
    DrawFrame();
    const ldxSortedGraph* pGraph = m_pDevice->GetSceneManager()->GetTransparentGraph();
    lgMatrix m;
    m.SetPosition(P3d(0, 0, 30));
    a[0]->SetMatrix(m); // nearest becomes farthest
    DrawFrame();
    std::vector<const ldxObject*> aOrder;
    for (const sRenderCell* c = pGraph->GetFirst(); c != nullptr; c = c->m_pNext)
        aOrder.push_back(c->m_pObject);
    EXPECT_EQ(aOrder, (std::vector<const ldxObject*>{a[0], a[2], a[1]}));
    m.SetPosition(P3d(0, 0, -100)); // behind the camera
    a[2]->SetMatrix(m);
    m_pDevice->SetObjectVisible(a[1], false);
    DrawFrame();
    aOrder.clear();
    for (const sRenderCell* c = pGraph->GetFirst(); c != nullptr; c = c->m_pNext)
        aOrder.push_back(c->m_pObject);
    EXPECT_EQ(aOrder, (std::vector<const ldxObject*>{a[0]}));
    EXPECT_EQ(m_pDevice->GetSceneManager()->GetFrameCounts().m_uDrawn, 2u);
    pRoad->m_Style &= ~lgMaterial::k_STYLE_ALPHA;
}

TEST_F(ldxSceneManagerTest, AReflectionPassDrawsTheSceneAgainAndRefillsTheTransparentGraphs)
{
    WriteTestLevel();
    ASSERT_TRUE(LoadEffect());
    ASSERT_TRUE(m_pDevice->GetCaps().m_bStencil);
    std::vector<ldxObject*> a = PlaceAt(*this, {0.0f, 10.0f, 20.0f});
    lgMaterial* pRoad = a[0]->GetMainObject()->GetMaterialList()[0];
    pRoad->m_Style |= lgMaterial::k_STYLE_ALPHA;
    for (ldxObject* p : a)
        p->RefreshCells(); // their cells were made with the instances
    // A mirror turned away from the camera: its two cells make layer 1, but nothing is requested.
    lgReflector sMirror;
    sMirror.m_vNormal = P3d(0.0f, -1.0f, 0.0f);
    ASSERT_TRUE(a[1]->SetReflector(sMirror));
    ASSERT_EQ(a[1]->GetLayer(), 1u);
    DrawFrame();
    // Without a request the mirror is drawn as a plain object: 3 opaque curbs, 3 transparent
    // roads.
    EXPECT_EQ(m_uDrawn, 6u);
    const ldxSortedGraph* pGraph = m_pDevice->GetSceneManager()->GetTransparentGraph();
    auto Triples = [&]()
    {
        std::vector<std::pair<const ldxObject*, float>> aList;
        for (const sRenderCell* c = pGraph->GetFirst(); c != nullptr; c = c->m_pNext)
            aList.push_back({c->m_pObject, c->m_fSortKey});
        return aList;
    };
    const auto aBefore = Triples();
    ASSERT_EQ(aBefore.size(), 2u);
    // Facing the camera, the reflector is requested while the camera is inside its box.
    sMirror.m_vNormal = P3d(0.0f, 1.0f, 0.0f);
    ASSERT_TRUE(a[1]->SetReflector(sMirror));
    DrawFrame();
    // The scene (2 + 2), the reflected scene without layer 1 and without the two roads, which
    // lie in the mirror's plane (2 curbs), the reflector's surface (2).
    EXPECT_EQ(m_uDrawn, 8u);
    EXPECT_EQ(m_pDevice->GetReflectionManager()->GetRequestCount(), 0u);
    EXPECT_EQ(Triples(), aBefore);
    EXPECT_TRUE(a[2]->HasState(lgObject::k_STATE_IN_VIEW));
    pRoad->m_Style &= ~lgMaterial::k_STYLE_ALPHA;
}

TEST_F(ldxSceneManagerTest, SnapshotRefillRestoresTheListWhateverTheCullDidMeanwhile)
{
    std::vector<ldxObject*> a;
    ASSERT_TRUE(TransparentRoads(a));
    lgMaterial* pRoad = a[0]->GetMainObject()->GetMaterialList()[0];
    DrawFrame();
    ldxSortedGraph* pGraph = m_pDevice->GetSceneManager()->GetTransparentGraph();
    pGraph->TakeSnapshot();
    ASSERT_EQ(pGraph->GetSnapshot().GetSize(), 3u);
    // What a mirrored cull may do: one object leaves, another gets another distance.
    a[0]->UnfileCells();
    a[2]->GetBatch(0)->FileCells(1.0f);
    pGraph->RefillFromSnapshot();
    std::vector<std::pair<const ldxObject*, float>> aList;
    for (const sRenderCell* c = pGraph->GetFirst(); c != nullptr; c = c->m_pNext)
        aList.push_back({c->m_pObject, c->m_fSortKey});
    ASSERT_EQ(aList.size(), 3u);
    EXPECT_EQ(aList[0].first, a[2]);
    EXPECT_EQ(aList[1].first, a[1]);
    EXPECT_EQ(aList[2].first, a[0]);
    EXPECT_GT(aList[0].second, aList[1].second);
    EXPECT_TRUE(a[0]->GetBatch(0)->IsFiled());
    pRoad->m_Style &= ~lgMaterial::k_STYLE_ALPHA;
}

bool ldxSceneManagerTest::TransparentRoads(std::vector<ldxObject*>& rObjects)
{
    WriteTestLevel();
    if (!LoadEffect())
        return false;
    rObjects = PlaceAt(*this, {0.0f, 10.0f, 20.0f});
    rObjects[0]->GetMainObject()->GetMaterialList()[0]->m_Style |= lgMaterial::k_STYLE_ALPHA;
    for (ldxObject* p : rObjects)
        p->RefreshCells(); // their cells were made with the instances
    return true;
}

namespace
{
std::vector<ldxObject*> PlaceAt(ldxSceneManagerTest& rTest, std::initializer_list<float> aZ)
{
    std::vector<ldxObject*> a;
    for (float z : aZ)
    {
        ldxObject* p = rTest.PlaceObject("track/straight.ldo");
        lgMatrix m;
        m.SetPosition(P3d(0, 0, z));
        p->SetMatrix(m);
        a.push_back(p);
    }
    return a;
}
} // namespace

TEST_F(ldxSceneManagerTest, TheSkyboxIsAnInwardCubeOfSixFacesDrawnThroughTheQueue)
{
    WriteTestLevel();
    ASSERT_TRUE(LoadEffect());
    lgSkybox sNone;
    m_pDevice->CreateSkybox(sNone); // scale 0: nothing
    EXPECT_EQ(m_pDevice->GetSkybox(), nullptr);
    m_pDevice->DeleteSkybox();

    lgSkybox sSky;
    sSky.m_fScale = 100.0f;
    sSky.m_vPosition = P3d(0, 0, 12);
    const char* apFaces[6] = {"road.png", "curb.png", "road.png", "curb.png", "road.png", "curb"};
    for (uint32_t i = 0; i < 6; ++i)
        sSky.m_asFaces[i].AssignText(apFaces[i]);
    m_pDevice->CreateSkybox(sSky);
    const lgObject* pSky = m_pDevice->GetSkybox();
    ASSERT_NE(pSky, nullptr);
    EXPECT_EQ(m_pDevice->GetSceneManager()->GetVisibleList()[0], pSky);
    const lgObjectMain* pMain = pSky->GetMainObject();
    EXPECT_STREQ(pMain->GetFileName().GetText(), "Skybox");
    EXPECT_NEAR(pMain->m_fSphereRadius, 141.42136f, 1e-3f);
    ASSERT_EQ(pMain->GetMaterialList().GetSize(), 6u);
    const lgMaterial* pFace = pMain->GetMaterialList()[1];
    EXPECT_NE(pFace->m_Style & lgMaterial::k_STYLE_SKYBOX, 0u);
    EXPECT_FLOAT_EQ(pFace->m_fSelfIllum, 1.0f);
    EXPECT_EQ(pFace->GetAmbientColor(), 0xFFFFFFFFu);
    EXPECT_STREQ(pFace->GetTextureName().GetText(), "curb.png");
    const lgObjectAtomic* pAtomic = pMain->GetAtomicList()[0];
    ASSERT_EQ(pAtomic->GetHeader().m_NbVertices, 24u);
    EXPECT_EQ(pAtomic->GetHeader().m_NbTriangles, 12u);
    // Vertex: position, normal, uv (32 bytes). Face 0 (z = -1) looks along +z, face 1 (x = +1)
    // along -x; every corner at plus or minus the scale.
    float a[8];
    std::memcpy(a, pAtomic->GetVertices(), sizeof(a));
    EXPECT_FLOAT_EQ(a[0], 100.0f);
    EXPECT_FLOAT_EQ(a[2], -100.0f);
    EXPECT_FLOAT_EQ(a[5], 1.0f);
    EXPECT_FLOAT_EQ(a[6], 1.0f);
    EXPECT_FLOAT_EQ(a[7], 1.0f);
    std::memcpy(a, pAtomic->GetVertices() + 4 * 32, sizeof(a));
    EXPECT_FLOAT_EQ(a[3], -1.0f);
    EXPECT_FLOAT_EQ(a[0], 100.0f);
    // Up (face 2) starts its texture at (0, 0).
    std::memcpy(a, pAtomic->GetVertices() + 8 * 32, sizeof(a));
    EXPECT_FLOAT_EQ(a[4], -1.0f);
    EXPECT_FLOAT_EQ(a[6], 0.0f);
    EXPECT_FLOAT_EQ(a[7], 0.0f);

    DrawFrame();
    EXPECT_EQ(m_uDrawn, 6u);
    const ldxObject* pObject = static_cast<const ldxObject*>(pSky);
    EXPECT_EQ(pObject->GetBatch(0)->GetCells()[0]->m_pNode,
              m_pDevice->GetSceneManager()->GetShaderGraph(E_SHADER_IMMEDIATE3D));
    m_pDevice->DeleteSkybox();
    EXPECT_EQ(m_pDevice->GetSkybox(), nullptr);
    EXPECT_EQ(m_pDevice->GetSceneManager()->GetVisibleList().GetSize(), 0u);
    DrawFrame();
    EXPECT_EQ(m_uDrawn, 0u);
}

// The straight inside a sky box whose six faces have six colours: the sky fills what the road
// leaves, nothing of the clear colour shows. Regenerate with QUORVEL_UPDATE_REFERENCES=1 (see
// ldxshader_test.cpp).
TEST_F(ldxSceneManagerTest, SkyboxFillsTheViewAroundTheTrackAndMatchesItsReference)
{
    WriteTestLevel();
    ASSERT_TRUE(LoadEffect());
    ASSERT_NE(Place("track/straight.ldo"), nullptr);
    m_pDevice->LoadLightmaps("Test");
    const uint8_t aaColours[6][3] = {{200, 60, 60},  {60, 200, 60},  {90, 140, 230},
                                     {120, 90, 60},  {230, 200, 60}, {200, 90, 200}};
    lgSkybox sSky;
    sSky.m_fScale = 200.0f;
    for (uint32_t i = 0; i < 6; ++i)
    {
        sTestImage sFace{16, 16, std::vector<uint8_t>(16 * 16 * 4, 255)};
        for (size_t p = 0; p < sFace.m_aRgba.size(); p += 4)
            std::memcpy(&sFace.m_aRgba[p], aaColours[i], 3);
        const std::string sName = "sky" + std::to_string(i) + ".png";
        ASSERT_TRUE(WriteTestPng(std::filesystem::path(k_pTEST_TEXTURES) / sName, sFace));
        sSky.m_asFaces[i].AssignText(sName.c_str());
    }
    m_pDevice->CreateSkybox(sSky);
    DrawFrame();
    EXPECT_EQ(m_pCore->GetReports().size(), 0u) << m_pCore->DescribeReports();
    const sTestImage sDrawn = ReadRenderTarget(m_pDevice->GetD3dDevice());
    // The clear colour is (0, 0, 90): no pixel keeps it.
    uint32_t uClear = 0;
    for (size_t p = 0; p < sDrawn.m_aRgba.size(); p += 4)
        uClear += sDrawn.m_aRgba[p] == 0 && sDrawn.m_aRgba[p + 1] == 0 &&
                          sDrawn.m_aRgba[p + 2] == 90
                      ? 1
                      : 0;
    EXPECT_EQ(uClear, 0u);
    ExpectReference(m_pDevice->GetD3dDevice(), sDrawn, "ldxscene_skybox", 6, 0.005,
                    m_sBuildFolder);
    m_pDevice->DeleteSkybox();
}

TEST_F(ldxSceneManagerTest, AnimatedMaterialsGiveTheirCellsTheFrameAtTheObjectsClock)
{
    WriteTestLevel();
    ASSERT_TRUE(LoadEffect());
    std::filesystem::create_directories("GFX/Anims/Materials");
    std::ofstream("GFX/Anims/Materials/Road.lda")
        << "[General]\nNbFrames = 2\nTotalTime = 2\nType = MATERIAL\n"
           "[KeyFrame0]\nTime = 0\nSelfIllum = 0\n[KeyFrame1]\nTime = 1\nSelfIllum = 1\n"
           "T = 0.5,0,0\n";
    ldxObject* a = Place("track/straight.ldo");
    ASSERT_NE(a, nullptr);
    lgMaterial* pRoad = a->GetMainObject()->GetMaterialList()[0];
    pRoad->m_Style |= lgMaterial::k_STYLE_ANIMATED;
    pRoad->m_iAnimation =
        (int32_t)m_pDevice->GetAnimManager()->AddAnimation(lcStringAlloc("Materials/Road"));
    // The first instance's cells were made before the material became animated.
    for (uint32_t i = 0; i < a->GetBatchCount(); ++i)
        a->GetBatch(i)->BuildRenderCells(a, i);
    ldxObject* b = Place("track/straight.ldo"); // made after the change: an animated instance
    ASSERT_TRUE(b->AnimateMaterials(0.5f));
    DrawFrame();
    const sRenderCell* pCell = b->GetBatch(0)->GetCells()[0];
    ASSERT_NE(pCell->m_sMatParams.m_pMaterialAnime, nullptr);
    EXPECT_NE(pCell->m_uTechnique & sRenderCell::k_TECH_MATERIAL_ANIM, 0u);
    EXPECT_FLOAT_EQ(pCell->m_sMatParams.m_pMaterialAnime->m_fSelfIllum, 0.5f);
    EXPECT_FLOAT_EQ(pCell->m_sMatParams.m_pMaterialAnime->m_mTexture(3, 0), 0.25f);
    EXPECT_FLOAT_EQ(pCell->m_sMatParams.m_pMaterialAnime->m_fTime, 0.5f);
    // The first instance keeps its clock at 0: key frame 0.
    EXPECT_FLOAT_EQ(a->GetBatch(0)->GetCells()[0]->m_sMatParams.m_pMaterialAnime->m_fSelfIllum,
                    0.0f);
    pRoad->m_Style &= ~lgMaterial::k_STYLE_ANIMATED;
}

TEST_F(ldxSceneManagerTest, ALensFlareIsAnAlphaQuadFiledWithTheFlaresAndDrawnLate)
{
    WriteTestLevel();
    ASSERT_TRUE(LoadEffect());
    lgLensFlare sFlare;
    sFlare.m_sTextureName.AssignText("curb.png");
    sFlare.m_afLengths[0] = 4.0f;
    sFlare.m_afLengths[1] = 2.0f;
    sFlare.m_uColor = 0xFF8040C0u;
    ldxLensFlareMain sMain;
    sMain.BuildLensFlare(sFlare);
    EXPECT_STREQ(sMain.GetFileName().GetText(), sFlare.GetKey().GetText());
    EXPECT_NEAR(sMain.m_fSphereRadius, 2.2360680f, 1e-5f);
    const lgMaterial* pMaterial = sMain.GetMaterialList()[0];
    EXPECT_EQ(pMaterial->m_Style & (lgMaterial::k_STYLE_ALPHA | lgMaterial::k_STYLE_LENS_FLARE),
              lgMaterial::k_STYLE_ALPHA | lgMaterial::k_STYLE_LENS_FLARE);
    EXPECT_EQ(pMaterial->GetAmbientColor(), 0xFF8040C0u);
    const lgObjectAtomic* pAtomic = sMain.GetAtomicList()[0];
    ASSERT_EQ(pAtomic->GetHeader().m_NbVertices, 4u);
    EXPECT_TRUE(pAtomic->IsLensFlare());
    float a[8];
    std::memcpy(a, pAtomic->GetVertices() + 2 * 32, sizeof(a)); // (w/2, h/2), uv (1, 1)
    EXPECT_FLOAT_EQ(a[0], 2.0f);
    EXPECT_FLOAT_EQ(a[1], 1.0f);
    EXPECT_FLOAT_EQ(a[6], 1.0f);
    EXPECT_FLOAT_EQ(a[7], 1.0f);
    // Same texture, lengths and colour: the same key.
    lgLensFlare sOther;
    sOther.m_sTextureName.AssignText("curb.png");
    sOther.m_afLengths[0] = 4.0f;
    sOther.m_afLengths[1] = 2.0f;
    sOther.m_uColor = 0xFF8040C0u;
    EXPECT_STREQ(sOther.GetKey().GetText(), sFlare.GetKey().GetText());
    sOther.m_uColor = 0xFF8040C1u;
    EXPECT_STRNE(sOther.GetKey().GetText(), sFlare.GetKey().GetText());

    ldxObject* pFlare = static_cast<ldxObject*>(sMain.Instantiate());
    EXPECT_EQ(sMain.GetInstanceCount(), 0u);
    EXPECT_TRUE(pFlare->HasState(lgObject::k_STATE_LENS_FLARE | lgObject::k_STATE_BILLBOARD));
    lgMatrix m;
    m.SetPosition(P3d(0, 0, 10));
    pFlare->SetMatrix(m);
    m_pDevice->SetObjectVisible(pFlare, true);
    DrawFrame();
    EXPECT_EQ(m_uDrawn, 0u); // not in the scene pass
    ASSERT_TRUE(pFlare->GetBatch(0)->HasCells());
    EXPECT_EQ(m_pDevice->GetSceneManager()->GetLensFlareGraph()->GetFirst(),
              pFlare->GetBatch(0)->GetCells()[0]);
    // Not seen by any view yet: intensity 0, not drawn.
    EXPECT_EQ(m_pDevice->GetSceneManager()->RenderLateAlpha(), 0u);
    EXPECT_TRUE(pFlare->SetLensFlareIntensity(1.0f));
    EXPECT_EQ(m_pDevice->GetSceneManager()->RenderLateAlpha(), 1u);
    m_pDevice->DeleteObject(pFlare);
}

// A white flare, seen by the camera at the middle of the view, adds its picture to the scene
// behind it in proportion to its intensity, over whatever stands in front (the occlusion test of
// the game decides what hides it); at intensity 0 it is not drawn at all.
TEST_F(ldxSceneManagerTest, ALensFlareAddsItsPictureInProportionToItsIntensity)
{
    WriteTestLevel();
    ASSERT_TRUE(LoadEffect());
    ASSERT_NE(Place("track/straight.ldo"), nullptr);
    m_pDevice->LoadLightmaps("Test");
    sTestImage sPicture{16, 16, std::vector<uint8_t>(16 * 16 * 4, 255)};
    for (size_t p = 0; p < sPicture.m_aRgba.size(); p += 4)
        sPicture.m_aRgba[p + 2] = 0; // yellow, opaque
    ASSERT_TRUE(WriteTestPng(std::filesystem::path(k_pTEST_TEXTURES) / "flare.png", sPicture));
    lgLensFlare sFlare;
    sFlare.m_sTextureName.AssignText("flare.png");
    sFlare.m_afLengths[0] = 2.0f;
    sFlare.m_afLengths[1] = 2.0f;
    sFlare.m_uColor = 0xFFFFFFFFu;
    lgObject* pObject = m_pCache->GetLensFlareObject(sFlare);
    ASSERT_NE(pObject, nullptr);
    ldxObject* pFlare = static_cast<ldxObject*>(pObject);
    // On the camera's axis, 6.5 in front of it, a little above the road.
    lgMatrix m;
    m.SetPosition(P3d(0.0f, 2.5f, 1.0f));
    pFlare->SetMatrix(m);
    m_pDevice->SetObjectVisible(pFlare, true);
    struct sRow
    {
        float m_fIntensity;
        uint32_t m_uDrawn;
    };
    const sRow aRows[] = {{0.0f, 0u}, {0.5f, 1u}, {1.0f, 1u}};
    int32_t aaCentre[3][3] = {};
    int32_t aaEdge[3][3] = {};
    for (uint32_t r = 0; r < 3; ++r)
    {
        pFlare->SetLensFlareIntensity(aRows[r].m_fIntensity);
        DrawFrame();
        EXPECT_EQ(m_pDevice->GetSceneManager()->RenderLateAlpha(), aRows[r].m_uDrawn);
        const sTestImage sDrawn = ReadRenderTarget(m_pDevice->GetD3dDevice());
        const uint8_t* pCentre = &sDrawn.m_aRgba[4 * ((k_HEIGHT / 2) * k_WIDTH + k_WIDTH / 2)];
        const uint8_t* pEdge = &sDrawn.m_aRgba[4 * ((k_HEIGHT / 2) * k_WIDTH + 4)];
        for (uint32_t c = 0; c < 3; ++c)
        {
            aaCentre[r][c] = pCentre[c];
            aaEdge[r][c] = pEdge[c];
        }
    }
    EXPECT_EQ(m_pCore->GetReports().size(), 0u) << m_pCore->DescribeReports();
    // Added light: red and green grow by the intensity times 255, blue stays.
    EXPECT_NEAR(aaCentre[1][0], std::min(255, aaCentre[0][0] + 128), 3);
    EXPECT_NEAR(aaCentre[1][1], std::min(255, aaCentre[0][1] + 128), 3);
    EXPECT_NEAR(aaCentre[1][2], aaCentre[0][2], 3);
    EXPECT_NEAR(aaCentre[2][0], std::min(255, aaCentre[0][0] + 255), 3);
    EXPECT_NEAR(aaCentre[2][1], std::min(255, aaCentre[0][1] + 255), 3);
    // The quad is two units wide, far from the view's edge, which keeps the scene's colours.
    for (uint32_t c = 0; c < 3; ++c)
        EXPECT_EQ(aaEdge[2][c], aaEdge[0][c]) << "channel " << c;
    m_pCache->ReleaseObject(pObject);
}

// A mirror floor with a wall standing on it, seen from above the floor: the wall's mirror image
// lies in the floor, blended with the floor's colour by the blend colour (128: one half).
// Regenerate with QUORVEL_UPDATE_REFERENCES=1 (see ldxshader_test.cpp).
TEST_F(ldxSceneManagerTest, AMirrorFloorShowsTheWallStandingOnIt)
{
    WriteTestLevel(2);
    ASSERT_TRUE(LoadEffect());
    ldxObject* pFloor = Place("track/straight.ldo");
    ldxObject* pWall = Place("track/straight.ldo");
    ASSERT_NE(pWall, nullptr);
    D3DXMATRIX mStand;
    D3DXMatrixRotationX(&mStand, -1.5707964f);
    lgMatrix m;
    std::memcpy(m.GetData(), &mStand, sizeof(float) * 16);
    m.SetPosition(P3d(0.0f, 0.0f, 16.0f));
    pWall->SetMatrix(m);
    m_pDevice->LoadLightmaps("Test");
    ASSERT_NE(m_pDevice->GetLightmapTexture(), nullptr) << m_pCore->DescribeReports();
    lgReflector sMirror;
    sMirror.m_vNormal = P3d(0.0f, 1.0f, 0.0f);
    ASSERT_TRUE(pFloor->SetReflector(sMirror));
    DrawFrame();
    // The wall (2), the mirrored scene without the floor's layer (2), the floor blended (2).
    EXPECT_EQ(m_uDrawn, 6u);
    EXPECT_EQ(m_pCore->GetReports().size(), 0u) << m_pCore->DescribeReports();
    ExpectReference(m_pDevice->GetD3dDevice(), ReadRenderTarget(m_pDevice->GetD3dDevice()),
                    "ldxscene_mirrorfloor", 6, 0.005, m_sBuildFolder);
}

// The mirrored pass draws only what can be seen through the reflector: a wall standing well
// to the side of a small mirror is in both views but not in the mirror's cone.
TEST_F(ldxSceneManagerTest, TheMirroredPassLeavesOutWhatTheMirrorCannotShow)
{
    WriteTestLevel(3);
    ASSERT_TRUE(LoadEffect());
    ldxObject* pFloor = Place("track/straight.ldo");
    ldxObject* pBehind = Place("track/straight.ldo");
    ldxObject* pAside = Place("track/straight.ldo");
    ASSERT_NE(pAside, nullptr);
    FloorAndStandingWall(pFloor, pAside, 45.0f);
    FloorAndStandingWall(pFloor, pBehind);
    m_pDevice->LoadLightmaps("Test");
    DrawFrame();
    EXPECT_EQ(m_uDrawn, 6u); // every straight is in the view
    lgReflector sMirror;
    sMirror.m_vNormal = P3d(0.0f, 1.0f, 0.0f);
    ASSERT_TRUE(pFloor->SetReflector(sMirror));
    DrawFrame();
    // The two walls (2 + 2), the wall behind the mirror mirrored (2), the floor blended (2).
    EXPECT_EQ(m_pDevice->GetSceneManager()->GetFrameCounts().m_uReflections, 1u);
    EXPECT_EQ(m_uDrawn, 8u);
    EXPECT_EQ(m_pCore->GetReports().size(), 0u) << m_pCore->DescribeReports();
}

// A small mirror in the middle of the view: its mirrored pass is rasterised inside the mirror's
// bounds only, and the picture is the one the whole view gave (the reference was drawn without
// those bounds), the wall behind it reflected. Regenerate with QUORVEL_UPDATE_REFERENCES=1.
TEST_F(ldxSceneManagerTest, ASmallMirrorShowsItsWholeReflectionWithinItsBounds)
{
    WriteTestLevel(2);
    ASSERT_TRUE(LoadEffect());
    ldxObject* pFloor = Place("track/straight.ldo");
    ldxObject* pWall = Place("track/straight.ldo");
    ASSERT_NE(pWall, nullptr);
    FloorAndStandingWall(pFloor, pWall);
    m_pDevice->LoadLightmaps("Test");
    lgReflector sMirror;
    sMirror.m_vNormal = P3d(0.0f, 1.0f, 0.0f);
    ASSERT_TRUE(pFloor->SetReflector(sMirror));
    DrawFrame();
    EXPECT_EQ(m_pDevice->GetSceneManager()->GetFrameCounts().m_uReflections, 1u);
    DWORD uScissor = TRUE;
    m_pDevice->GetD3dDevice()->GetRenderState(D3DRS_SCISSORTESTENABLE, &uScissor);
    EXPECT_EQ(uScissor, (DWORD)FALSE) << "the pass leaves the scissor test off";
    EXPECT_EQ(m_pCore->GetReports().size(), 0u) << m_pCore->DescribeReports();
    ExpectReference(m_pDevice->GetD3dDevice(), ReadRenderTarget(m_pDevice->GetD3dDevice()),
                    "ldxscene_smallmirror", 6, 0.005, m_sBuildFolder);
}

// A part lying wholly on the far side of a mirror floor (under it, seen beside it in the view)
// is in the mirrored view's cone, yet the mirror's plane clips all of it: the mirrored pass
// leaves it out, while the wall standing on the floor, half above it, is still reflected. The
// reference was drawn with the part culled against the cone alone. Regenerate with
// QUORVEL_UPDATE_REFERENCES=1.
TEST_F(ldxSceneManagerTest, TheMirroredPassLeavesOutWhatLiesBehindTheMirrorsPlane)
{
    WriteTestLevel(3);
    ASSERT_TRUE(LoadEffect());
    ldxObject* pFloor = Place("track/straight.ldo");
    ldxObject* pWall = Place("track/straight.ldo");
    ldxObject* pUnder = Place("track/straight.ldo");
    ASSERT_NE(pUnder, nullptr);
    FloorAndStandingWall(pFloor, pWall);
    lgMatrix m;
    m.SetPosition(P3d(0.0f, -12.0f, 40.0f)); // its sphere (radius 11) ends a unit under the floor
    pUnder->SetMatrix(m);
    m_pDevice->LoadLightmaps("Test");
    lgReflector sMirror;
    sMirror.m_vNormal = P3d(0.0f, 1.0f, 0.0f);
    ASSERT_TRUE(pFloor->SetReflector(sMirror));
    DrawFrame();
    EXPECT_EQ(m_pDevice->GetSceneManager()->GetFrameCounts().m_uReflections, 1u);
    // The wall and the part (2 + 2), the wall mirrored (2), the floor blended (2).
    EXPECT_EQ(m_uDrawn, 8u);
    EXPECT_EQ(m_pCore->GetReports().size(), 0u) << m_pCore->DescribeReports();
    ExpectReference(m_pDevice->GetD3dDevice(), ReadRenderTarget(m_pDevice->GetD3dDevice()),
                    "ldxscene_mirrorplane", 6, 0.005, m_sBuildFolder);
}

// A flat straight held above the eye, along the view: the spheres of the straight and of its
// road and curb reach down into the view, its flat vertex boxes lie wholly above the view's top.
// From the frame after its cells are made, it is left out of the queue, and the picture is the
// one drawn without it.
TEST_F(ldxSceneManagerTest, APieceWhoseBoxLiesOutOfTheViewIsLeftOutThoughItsSphereReachesIn)
{
    WriteTestLevel(2);
    ASSERT_TRUE(LoadEffect());
    ldxObject* pRoad = Place("track/straight.ldo");
    ldxObject* pAbove = Place("track/straight.ldo");
    ASSERT_NE(pAbove, nullptr);
    lgMatrix m;
    m.SetPosition(P3d(0.0f, 14.0f, -5.0f));
    pAbove->SetMatrix(m);
    m_pDevice->LoadLightmaps("Test");
    DrawFrame(); // a piece's cells (and with them its effect) are made when it is first filed
    DrawFrame();
    const lgFrustum& rFrustum = m_pDevice->GetView(0).GetFrustum();
    for (uint32_t b = 0; b < pAbove->GetBatchCount(); ++b)
    {
        const lgObjectAtomic* pAtomic = pAbove->GetBatch(b)->GetAtomic();
        float fDistance = 0.0f;
        EXPECT_GT(rFrustum.TestSphere(m.TransformCoord(pAtomic->m_vSphereCentre),
                                      pAtomic->m_fSphereRadius, fDistance),
                  0)
            << "atomic " << b << "'s sphere reaches into the view";
        EXPECT_FALSE(pAbove->GetBatch(b)->IsFiled()) << "atomic " << b;
    }
    EXPECT_TRUE(pRoad->GetBatch(0)->IsFiled());
    EXPECT_EQ(m_uDrawn, 2u); // the road's two atomics
    const sTestImage sWith = ReadRenderTarget(m_pDevice->GetD3dDevice());
    m_pDevice->SetObjectVisible(pAbove, false);
    DrawFrame();
    EXPECT_EQ(m_uDrawn, 2u);
    EXPECT_TRUE(sWith.m_aRgba == ReadRenderTarget(m_pDevice->GetD3dDevice()).m_aRgba);
    EXPECT_EQ(m_pCore->GetReports().size(), 0u) << m_pCore->DescribeReports();
}

// A flat straight lying beside a mirror floor, in the cube round the floor's sphere but beyond
// the floor's own edges: no ray through the floor meets its image, and the mirrored pass, bounded
// by the corners of the floor's mesh, leaves it out. The reference was drawn with the pass
// bounded by the floor's sphere, which drew the straight's two atomics mirrored. Regenerate with
// QUORVEL_UPDATE_REFERENCES=1.
TEST_F(ldxSceneManagerTest, TheMirroredPassIsBoundedByTheMirrorsMeshNotItsSphere)
{
    WriteTestLevel(2);
    ASSERT_TRUE(LoadEffect());
    ASSERT_NO_FATAL_FAILURE(DrawAMirrorFloorBeside("track/straight.ldo", P3d(20.0f, 0.5f, 40.0f)));
    // The straight beside (2), nothing mirrored, the floor blended (2).
    EXPECT_EQ(m_uDrawn, 4u);
    EXPECT_EQ(m_pCore->GetReports().size(), 0u) << m_pCore->DescribeReports();
    ExpectReference(m_pDevice->GetD3dDevice(), ReadRenderTarget(m_pDevice->GetD3dDevice()),
                    "ldxscene_mirrormesh", 6, 0.005, m_sBuildFolder);
}

// A flat straight lying beside a mirror floor, in the floor's plane and within the mirrored
// view's cone: its road lies in the mirror's plane (its image is itself, seen from its back) and
// is left out of the mirrored pass; its curb, a little above the plane, is still drawn in it. The
// reference was drawn with the road drawn mirrored too. Regenerate with
// QUORVEL_UPDATE_REFERENCES=1.
TEST_F(ldxSceneManagerTest, APartLyingInTheMirrorsPlaneIsLeftOutOfTheMirroredPass)
{
    WriteTestLevel(2);
    ASSERT_TRUE(LoadEffect());
    ldxObject* pFloor = Place("track/straight.ldo");
    ldxObject* pBeside = Place("track/straight.ldo");
    ASSERT_NE(pBeside, nullptr);
    lgMatrix m;
    m.SetPosition(P3d(0.0f, 0.0f, 40.0f));
    pFloor->SetMatrix(m);
    m.SetPosition(P3d(8.0f, 0.0f, 40.0f)); // its road's far edge reaches into the floor's cone
    pBeside->SetMatrix(m);
    m_pDevice->LoadLightmaps("Test");
    lgReflector sMirror;
    sMirror.m_vNormal = P3d(0.0f, 1.0f, 0.0f);
    ASSERT_TRUE(pFloor->SetReflector(sMirror));
    DrawFrame();
    EXPECT_EQ(m_pDevice->GetSceneManager()->GetFrameCounts().m_uReflections, 1u);
    // The straight beside (2), its curb mirrored (1), the floor blended (2).
    EXPECT_EQ(m_uDrawn, 5u);
    EXPECT_EQ(m_pCore->GetReports().size(), 0u) << m_pCore->DescribeReports();
    ExpectReference(m_pDevice->GetD3dDevice(), ReadRenderTarget(m_pDevice->GetD3dDevice()),
                    "ldxscene_mirrorinplane", 6, 0.005, m_sBuildFolder);
}

// A gate of two strip pairs a unit above a mirror floor, further along: each of its two mesh
// parts has its pieces either side of the floor's reflection and its box across it. The
// mirrored pass leaves both parts out (their triangles all lie outside the mirrored view; the
// code before drew them, their boxes reaching in), and the picture is the one the code before
// drew (the reference). Regenerate with QUORVEL_UPDATE_REFERENCES=1.
TEST_F(ldxSceneManagerTest, AMeshPartAroundTheMirrorsViewIsLeftOutOfTheMirroredPass)
{
    WriteTestLevel(2);
    WriteTestGate();
    ASSERT_TRUE(LoadEffect());
    ASSERT_NO_FATAL_FAILURE(DrawAMirrorFloorBeside("track/gate.ldo", P3d(0.0f, 0.0f, 55.0f)));
    // The gate (2), nothing mirrored, the floor blended (2).
    EXPECT_EQ(m_uDrawn, 4u);
    EXPECT_EQ(m_pCore->GetReports().size(), 0u) << m_pCore->DescribeReports();
    ExpectReference(m_pDevice->GetD3dDevice(), ReadRenderTarget(m_pDevice->GetD3dDevice()),
                    "ldxscene_mirrorgate", 6, 0.005, m_sBuildFolder);
}

// A mirror ceiling above the eye, facing down to it: its sphere reaches into the view, its flat
// mesh lies wholly above the view's top, so none of its pixels can show. It makes no mirrored
// pass; once it faces the view from below its edge, it makes one.
TEST_F(ldxSceneManagerTest, AMirrorWhoseMeshIsOutOfTheViewMakesNoPass)
{
    WriteTestLevel(2);
    ASSERT_TRUE(LoadEffect());
    ASSERT_NE(Place("track/straight.ldo"), nullptr);
    ldxObject* pCeiling = Place("track/straight.ldo");
    ASSERT_NE(pCeiling, nullptr);
    lgMatrix m;
    m.SetPosition(P3d(0.0f, 14.0f, -5.0f));
    pCeiling->SetMatrix(m);
    m_pDevice->LoadLightmaps("Test");
    lgReflector sMirror;
    sMirror.m_vNormal = P3d(0.0f, -1.0f, 0.0f);
    ASSERT_TRUE(pCeiling->SetReflector(sMirror));
    DrawFrame();
    const P3d vCentre = m.TransformCoord(P3d(0.0f, 0.0f, 10.0f));
    float fDistance = 0.0f;
    ASSERT_GT(m_pDevice->GetView(0).GetFrustum().TestSphere(vCentre, 11.0f, fDistance), 0)
        << "the ceiling's sphere reaches into the view";
    EXPECT_EQ(m_pDevice->GetSceneManager()->GetFrameCounts().m_uReflections, 0u);
    EXPECT_EQ(m_uDrawn, 2u); // the road's two atomics
    const sTestImage sWith = ReadRenderTarget(m_pDevice->GetD3dDevice());
    m_pDevice->SetObjectVisible(pCeiling, false);
    DrawFrame();
    EXPECT_TRUE(sWith.m_aRgba == ReadRenderTarget(m_pDevice->GetD3dDevice()).m_aRgba);
    // Lowered to 8 above the road ahead, its underside is in the view: it is mirrored again.
    m_pDevice->SetObjectVisible(pCeiling, true);
    m.SetPosition(P3d(0.0f, 8.0f, 20.0f));
    pCeiling->SetMatrix(m);
    DrawFrame();
    EXPECT_EQ(m_pDevice->GetSceneManager()->GetFrameCounts().m_uReflections, 1u);
    EXPECT_EQ(m_pCore->GetReports().size(), 0u) << m_pCore->DescribeReports();
}

// The straight under the level's exponential fog: the road fades into the fog colour with its
// distance. Regenerate with QUORVEL_UPDATE_REFERENCES=1 (see ldxshader_test.cpp).
TEST_F(ldxSceneManagerTest, TableFogFadesTheRoadIntoTheFogColour)
{
    WriteTestLevel();
    ASSERT_TRUE(LoadEffect());
    ASSERT_NE(Place("track/straight.ldo"), nullptr);
    m_pDevice->LoadLightmaps("Test");
    lgFog sFog;
    sFog.m_iType = 2;
    sFog.m_fDensity = 0.12f;
    sFog.m_aColor[0] = 200, sFog.m_aColor[1] = 190, sFog.m_aColor[2] = 170;
    m_pDevice->SetTableFog(sFog);
    DrawFrame();
    EXPECT_EQ(m_pCore->GetReports().size(), 0u) << m_pCore->DescribeReports();
    ExpectReference(m_pDevice->GetD3dDevice(), ReadRenderTarget(m_pDevice->GetD3dDevice()),
                    "ldxscene_fog", 6, 0.005, m_sBuildFolder);
    // Fog off: the frame is the plain one.
    sFog.m_iType = 0;
    m_pDevice->SetTableFog(sFog);
    DrawFrame();
    ExpectReference(m_pDevice->GetD3dDevice(), ReadRenderTarget(m_pDevice->GetD3dDevice()),
                    "ldxscene_trackpart", 6, 0.005, m_sBuildFolder);
}

// The straight's road and curb are its two atomics, each with its own sphere: a curb whose sphere
// lies behind the camera is left out of the queue while the road is drawn.
TEST_F(ldxSceneManagerTest, EachAtomicOfAnObjectIsCulledWithItsOwnSphere)
{
    WriteTestLevel();
    ASSERT_TRUE(LoadEffect());
    ldxObject* p = Place("track/straight.ldo");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetBatchCount(), 2u);
    DrawFrame();
    const uint32_t uBoth = m_uDrawn;
    EXPECT_TRUE(p->GetBatch(0)->IsFiled());
    EXPECT_TRUE(p->GetBatch(1)->IsFiled());
    lgObjectAtomic* pCurb = p->GetMainObject()->GetAtomicList()[1];
    const P3d vCentre = pCurb->m_vSphereCentre;
    pCurb->m_vSphereCentre = P3d(0.0f, 0.0f, -100.0f); // behind the camera
    DrawFrame();
    EXPECT_TRUE(p->HasState(lgObject::k_STATE_IN_VIEW)) << "the object's own sphere is in view";
    EXPECT_TRUE(p->GetBatch(0)->IsFiled());
    EXPECT_FALSE(p->GetBatch(1)->IsFiled());
    EXPECT_LT(m_uDrawn, uBoth);
    pCurb->m_vSphereCentre = vCentre;
    DrawFrame();
    EXPECT_TRUE(p->GetBatch(1)->IsFiled());
    EXPECT_EQ(m_uDrawn, uBoth);
    EXPECT_EQ(m_pCore->CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_pCore->DescribeReports();
}

// Optimising the scene chooses the lights of a static object once: a later change of the lights
// reaches only the objects that move, until the static one starts to move too.
TEST_F(ldxSceneManagerTest, StaticObjectsKeepTheLightsChosenWhenTheSceneIsOptimised)
{
    WriteTestLevel();
    ASSERT_TRUE(LoadEffect());
    ldxObject* pStill = Place("track/straight.ldo");
    ldxObject* pMoving = Place("track/straight.ldo");
    ASSERT_NE(pStill, nullptr);
    ASSERT_NE(pMoving, nullptr);
    ASSERT_NE(pStill, pMoving);
    pStill->SetStatic(true);
    ldxLightManager* pLights = m_pDevice->GetLightManager();
    const auto Ambient = [pLights](int32_t iID, uint32_t uColor)
    {
        sLightSettings s;
        s.m_eLightShape = E_LIGHTSHAPE_AMBIENT;
        s.m_eLightingMethod = E_LIGHTINGMETHOD_STATIC;
        s.m_uColor = uColor;
        pLights->AddLight(iID, s);
        pLights->SetLightPlacement(iID, P3d(0, 0, 0), P3d(0, -1, 0));
    };
    const auto Red = [](const ldxObject* p) { return p->GetLightingDatas().m_pLightSet[0]; };
    const auto Green = [](const ldxObject* p) { return p->GetLightingDatas().m_pLightSet[1]; };
    Ambient(1, 0xFF0000FFu); // red
    m_pDevice->OptimizeScene();
    ASSERT_NE(pStill->GetLightingDatas().m_pLightSet, nullptr);
    EXPECT_FLOAT_EQ(Red(pStill), 1.0f);
    pLights->RemoveLight(1);
    Ambient(2, 0xFF00FF00u); // green
    DrawFrame();
    EXPECT_FLOAT_EQ(Green(pMoving), 1.0f) << "a moving object chooses its lights every frame";
    EXPECT_FLOAT_EQ(Red(pStill), 1.0f) << "the static one keeps them";
    EXPECT_FLOAT_EQ(Green(pStill), 0.0f);
    pStill->SetStatic(false);
    DrawFrame();
    EXPECT_FLOAT_EQ(Green(pStill), 1.0f);
    pLights->RemoveLight(2);
    EXPECT_EQ(m_pCore->CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_pCore->DescribeReports();
}

// A billboard is the quad of its own picture at its lengths, turned to the camera whatever the
// object's turn: its left half (red) lies on the view's left and its right half (blue) on the
// view's right, and it spans its width of the view.
TEST_F(ldxSceneManagerTest, ABillboardShowsItsOwnPictureFacingTheCameraFromAnyTurn)
{
    WriteTestLevel();
    ASSERT_TRUE(LoadEffect());
    sTestImage sPicture{16, 16, std::vector<uint8_t>(16 * 16 * 4, 0)};
    for (uint32_t p = 0; p < 16 * 16; ++p)
    {
        const bool bLeft = p % 16 < 8;
        sPicture.m_aRgba[4 * p + (bLeft ? 0 : 2)] = 255;
        sPicture.m_aRgba[4 * p + 3] = 255;
    }
    ASSERT_TRUE(WriteTestPng(std::filesystem::path(k_pTEST_TEXTURES) / "sign.png", sPicture));
    lgBillboard sSign;
    sSign.m_sFileName.AssignText("sign.png");
    sSign.m_afLengths[0] = 2.0f;
    sSign.m_afLengths[1] = 1.0f;
    sSign.m_bHasTransparency = false;
    lgObject* pObject = m_pCache->GetBillboardObject(sSign);
    ASSERT_NE(pObject, nullptr) << m_pCore->DescribeReports();
    ldxObject* pBillboard = static_cast<ldxObject*>(pObject);
    ASSERT_TRUE(pBillboard->SetBillboard());
    sObjectLighting sLighting;
    sLighting.m_uFlags = sObjectLighting::k_NO_LIGHTMAP;
    pBillboard->SetLighting(sLighting);
    m_pDevice->SetObjectVisible(pBillboard, true);
    for (const float fTurn : {0.0f, 1.2f, 3.1f})
    {
        SCOPED_TRACE(fTurn);
        // On the camera's axis, 6.5 in front of it.
        D3DXMATRIX mTurn;
        D3DXMatrixRotationY(&mTurn, fTurn);
        lgMatrix m;
        std::memcpy(m.GetData(), &mTurn, sizeof(float) * 16);
        m.SetPosition(P3d(0.0f, 2.5f, 1.0f));
        pBillboard->SetMatrix(m);
        DrawFrame();
        const sTestImage sDrawn = ReadRenderTarget(m_pDevice->GetD3dDevice());
        auto Pixel = [&](uint32_t x) { return &sDrawn.m_aRgba[4 * ((k_HEIGHT / 2) * k_WIDTH + x)]; };
        const uint8_t* pLeft = Pixel(k_WIDTH / 2 - 8);
        const uint8_t* pRight = Pixel(k_WIDTH / 2 + 8);
        EXPECT_GT(pLeft[0], pLeft[2] + 60) << "red on the left";
        EXPECT_GT(pRight[2], pRight[0] + 60) << "blue on the right";
        uint32_t uWidth = 0;
        for (uint32_t x = 0; x < k_WIDTH; ++x)
            uWidth += (Pixel(x)[0] > 150 && Pixel(x)[2] < 100) ||
                              (Pixel(x)[2] > 150 && Pixel(x)[0] < 100)
                          ? 1
                          : 0;
        // 2 units at 6.5 units, the view 90 degrees wide: about 2 / 13 of its width.
        EXPECT_NEAR(static_cast<float>(uWidth), k_WIDTH * 2.0f / 13.0f, 6.0f);
    }
    EXPECT_EQ(m_pCore->GetReports().size(), 0u) << m_pCore->DescribeReports();
    m_pCache->ReleaseObject(pObject);
}

// A see-through billboard is drawn after the mirror floor's reflection pass, which turned it to
// the mirrored camera (below the floor, looking up): it must face the view's own camera again by
// then, and so show as tall as it does without the mirror.
TEST_F(ldxSceneManagerTest, ABillboardDrawnAfterAReflectionFacesTheViewsOwnCamera)
{
    WriteTestLevel();
    ASSERT_TRUE(LoadEffect());
    ldxObject* pFloor = Place("track/straight.ldo");
    ASSERT_NE(pFloor, nullptr);
    m_pDevice->LoadLightmaps("Test");
    sTestImage sPicture{16, 16, std::vector<uint8_t>(16 * 16 * 4, 0)};
    for (uint32_t p = 0; p < 16 * 16; ++p)
    {
        sPicture.m_aRgba[4 * p] = 255;
        sPicture.m_aRgba[4 * p + 3] = 255;
    }
    ASSERT_TRUE(WriteTestPng(std::filesystem::path(k_pTEST_TEXTURES) / "redsign.png", sPicture));
    lgBillboard sSign;
    sSign.m_sFileName.AssignText("redsign.png");
    sSign.m_afLengths[0] = 2.0f;
    sSign.m_afLengths[1] = 2.0f;
    sSign.m_bHasTransparency = true;
    lgObject* pObject = m_pCache->GetBillboardObject(sSign);
    ASSERT_NE(pObject, nullptr) << m_pCore->DescribeReports();
    ldxObject* pBillboard = static_cast<ldxObject*>(pObject);
    ASSERT_TRUE(pBillboard->SetBillboard());
    sObjectLighting sLighting;
    sLighting.m_uFlags = sObjectLighting::k_NO_LIGHTMAP;
    pBillboard->SetLighting(sLighting);
    m_pDevice->SetObjectVisible(pBillboard, true);
    lgMatrix m;
    m.SetPosition(P3d(0.0f, 2.5f, 1.0f)); // on the camera's axis, 6.5 in front of it
    pBillboard->SetMatrix(m);
    // The red run through the middle of the view, up and down from its centre.
    const auto Height = [&]()
    {
        const sTestImage sDrawn = ReadRenderTarget(m_pDevice->GetD3dDevice());
        const auto Red = [&](uint32_t y)
        {
            const uint8_t* p = &sDrawn.m_aRgba[4 * (y * k_WIDTH + k_WIDTH / 2)];
            return p[0] > 150 && p[1] < 100 && p[2] < 100;
        };
        uint32_t uTop = k_HEIGHT / 2, uBottom = k_HEIGHT / 2;
        if (!Red(uTop))
            return 0u;
        while (uTop > 0 && Red(uTop - 1))
            --uTop;
        while (uBottom + 1 < k_HEIGHT && Red(uBottom + 1))
            ++uBottom;
        return uBottom - uTop + 1;
    };
    DrawFrame();
    const uint32_t uPlain = Height();
    // 2 units at 6.5 units, the view 90 degrees wide (80 pixels of focal length): about 25.
    EXPECT_NEAR(static_cast<float>(uPlain), 80.0f * 2.0f / 6.5f, 4.0f);
    lgReflector sMirror;
    sMirror.m_vNormal = P3d(0.0f, 1.0f, 0.0f);
    ASSERT_TRUE(pFloor->SetReflector(sMirror));
    DrawFrame();
    EXPECT_EQ(m_pDevice->GetSceneManager()->GetFrameCounts().m_uReflections, 1u);
    // Turned to the mirrored camera, it would lean by 45 degrees and lose a third of its height.
    EXPECT_NEAR(static_cast<float>(Height()), static_cast<float>(uPlain), 1.0f);
    EXPECT_EQ(m_pCore->GetReports().size(), 0u) << m_pCore->DescribeReports();
    m_pCache->ReleaseObject(pObject);
}

// A car-paint object is drawn in the two colours it holds: the road painted with red, then with
// blue, shows that colour at the middle of the view; without colours it keeps the effect's white.
// The game lights every atomic with one ranged light, and the car effects have techniques for
// two only: an object made in car paint keeps two, and draws in its paint without a report.
TEST_F(ldxSceneManagerTest, AnObjectMadeInCarPaintKeepsTwoRangedLightsWhenLitWithOne)
{
    WriteTestLevel();
    ASSERT_TRUE(LoadEffect());
    ldxObject* pFirst = Place("track/straight.ldo");
    ASSERT_NE(pFirst, nullptr) << m_pCore->DescribeReports();
    lgMaterial* pRoad = pFirst->GetMainObject()->GetMaterialList()[0];
    pRoad->SetCarPaint(true);
    ldxMaterialCar* pPaint = dynamic_cast<ldxMaterialCar*>(static_cast<ldxMaterial*>(pRoad)->GetBlock());
    ASSERT_NE(pPaint, nullptr);
    pPaint->m_fLuminosity = 1.0f;
    pRoad->m_Style |= lgMaterial::k_STYLE_SPECULAR;
    m_pDevice->SetObjectVisible(pFirst, false);
    pFirst->SetShown(false);
    ldxObject* pCar = Place("track/straight.ldo"); // made from the painted definition
    ASSERT_NE(pCar, nullptr);
    ASSERT_NE(pCar, pFirst);
    sObjectLighting sLighting;
    sLighting.m_uFlags = sObjectLighting::k_NO_LIGHTMAP;
    sLighting.m_uRangedLights = 1;
    pCar->SetLighting(sLighting);
    pCar->SetLensFlareColors(0xFF0000FFu, 0xFF000080u); // red
    sLightSettings sWhite;
    sWhite.m_eLightShape = E_LIGHTSHAPE_AMBIENT;
    sWhite.m_uColor = 0xFFFFFFFFu;
    m_pDevice->GetLightManager()->AddLight(1, sWhite);
    DrawFrame();
    const sTestImage sDrawn = ReadRenderTarget(m_pDevice->GetD3dDevice());
    m_pDevice->GetLightManager()->RemoveLight(1);
    const uint8_t* p = &sDrawn.m_aRgba[4 * ((k_HEIGHT / 2) * k_WIDTH + k_WIDTH / 2)];
    EXPECT_EQ(m_pCore->GetReports().size(), 0u) << m_pCore->DescribeReports();
    EXPECT_GT(int32_t(p[0]), int32_t(p[2]) + 40) << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
}

TEST_F(ldxSceneManagerTest, ACarPaintObjectIsDrawnInTheColoursItHolds)
{
    WriteTestLevel();
    ASSERT_TRUE(LoadEffect());
    ldxObject* pPart = Place("track/straight.ldo");
    ASSERT_NE(pPart, nullptr) << m_pCore->DescribeReports();
    lgMaterial* pRoad = pPart->GetMainObject()->GetMaterialList()[0];
    pRoad->SetCarPaint(true); // no material file: the block's defaults
    ldxMaterialCar* pCar = dynamic_cast<ldxMaterialCar*>(static_cast<ldxMaterial*>(pRoad)->GetBlock());
    ASSERT_NE(pCar, nullptr);
    pCar->m_fLuminosity = 1.0f;
    pRoad->m_Style |= lgMaterial::k_STYLE_SPECULAR; // the car effect's techniques are specular
    sObjectLighting sLighting;
    sLighting.m_uFlags = sObjectLighting::k_NO_LIGHTMAP;
    sLighting.m_uRangedLights = 2;
    pPart->SetLighting(sLighting);
    ldxLightManager* pLights = m_pDevice->GetLightManager();
    sLightSettings sWhite;
    sWhite.m_eLightShape = E_LIGHTSHAPE_AMBIENT;
    sWhite.m_uColor = 0xFFFFFFFFu;
    pLights->AddLight(1, sWhite);
    auto Centre = [&]()
    {
        DrawFrame();
        const sTestImage sDrawn = ReadRenderTarget(m_pDevice->GetD3dDevice());
        const uint8_t* p = &sDrawn.m_aRgba[4 * ((k_HEIGHT / 2) * k_WIDTH + k_WIDTH / 2)];
        return std::vector<int32_t>{p[0], p[1], p[2]};
    };
    const std::vector<int32_t> aWhite = Centre();
    pPart->SetLensFlareColors(0xFF0000FFu, 0xFF000080u); // red, then dark red at grazing angles
    const std::vector<int32_t> aRed = Centre();
    pPart->SetLensFlareColors(0xFFFF0000u, 0xFF800000u);
    const std::vector<int32_t> aBlue = Centre();
    pLights->RemoveLight(1);
    EXPECT_EQ(m_pCore->GetReports().size(), 0u) << m_pCore->DescribeReports();
    EXPECT_GT(aRed[0], aRed[2] + 40) << aRed[0] << "," << aRed[1] << "," << aRed[2];
    EXPECT_GT(aBlue[2], aBlue[0] + 40) << aBlue[0] << "," << aBlue[1] << "," << aBlue[2];
    EXPECT_LT(std::abs(aWhite[0] - aWhite[2]), 40) << "white paint keeps the road's grey";
}
