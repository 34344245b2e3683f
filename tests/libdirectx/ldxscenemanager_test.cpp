#include "ldxscenemanager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "coreservices.h"
#include "d3d9testing.h"
#include "d3dx9.h"
#include "ldxbatch.h"
#include "ldxdevice.h"
#include "ldxobject.h"
#include "ldxscenetestdata.h"
#include "ldxtexture.h"
#include "lgcamerasettings.h"
#include "ldxstarteddevice.h"
#include "lgresourcecache.h"
#include "sourcetree.h"
#include "testtempdir.h"

namespace
{
// The effect files of the sample data, included files from the same folder.
class cEffectFolder : public ID3DXInclude
{
public:
    HRESULT Open(D3DXINCLUDE_TYPE, LPCSTR pName, LPCVOID, LPCVOID* ppData, UINT* pBytes) override
    {
        std::ifstream tIn(SourceTree() / "tools/sampledata/effects" / pName, std::ios::binary);
        if (!tIn)
            return E_FAIL;
        m_sText.assign(std::istreambuf_iterator<char>(tIn), std::istreambuf_iterator<char>());
        *ppData = m_sText.data();
        *pBytes = static_cast<UINT>(m_sText.size());
        return S_OK;
    }
    HRESULT Close(LPCVOID) override { return S_OK; }

private:
    std::string m_sText;
};

constexpr uint32_t k_WIDTH = 160;
constexpr uint32_t k_HEIGHT = 120;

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
    void TearDown() override
    {
        if (m_pEffect != nullptr)
            m_pEffect->Release();
    }
    ldxObject* Place(const char* pFile)
    {
        lgObject* p = m_pCache->GetObject(lcStringAlloc(pFile), lcStringAlloc(""));
        if (p == nullptr)
            return nullptr;
        p->SetLighting(sObjectLighting()); // lightmapped
        m_pDevice->SetObjectVisible(p, true);
        return static_cast<ldxObject*>(p);
    }
    bool LoadEffect()
    {
        std::ifstream tIn(SourceTree() / "tools/sampledata/effects/linear/BasicShaders.fxo",
                          std::ios::binary);
        const std::string sText((std::istreambuf_iterator<char>(tIn)),
                                std::istreambuf_iterator<char>());
        cEffectFolder sInclude;
        ID3DXBuffer* pErrors = nullptr;
        const HRESULT hr = D3DXCreateEffect(m_pDevice->GetD3dDevice(), sText.data(),
                                            (UINT)sText.size(), nullptr, &sInclude, 0x801,
                                            nullptr, &m_pEffect, &pErrors);
        if (pErrors != nullptr)
            pErrors->Release();
        return SUCCEEDED(hr);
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
        const ldxTexture* pLightmap = static_cast<const ldxTexture*>(m_pDevice->GetLightmapTexture());
        m_uDrawn = m_pDevice->GetSceneManager()->RenderScene(
            m_pDevice->GetView(0), m_pEffect, pLightmap != nullptr ? pLightmap->GetD3dTexture() : nullptr);
        m_pDevice->EndScene();
    }
    sTestImage ReadBackBuffer()
    {
        IDirect3DSurface9* pTarget = nullptr;
        m_pDevice->GetD3dDevice()->GetRenderTarget(0, &pTarget);
        D3DSURFACE_DESC sDesc;
        pTarget->GetDesc(&sDesc);
        sTestImage s{sDesc.Width, sDesc.Height, std::vector<uint8_t>(sDesc.Width * sDesc.Height * 4)};
        D3DLOCKED_RECT sLocked;
        pTarget->LockRect(&sLocked, nullptr, D3DLOCK_READONLY);
        for (uint32_t y = 0; y < sDesc.Height; ++y)
            for (uint32_t x = 0; x < sDesc.Width; ++x)
            {
                const uint8_t* p = static_cast<const uint8_t*>(sLocked.pBits) + y * sLocked.Pitch + 4 * x;
                uint8_t* q = &s.m_aRgba[4 * (y * sDesc.Width + x)];
                q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = 255;
            }
        pTarget->UnlockRect();
        pTarget->Release();
        return s;
    }
    // A PNG through the stand-in's decoder.
    bool ReadPng(const std::filesystem::path& sPath, sTestImage& rImage)
    {
        std::ifstream tIn(sPath, std::ios::binary);
        const std::vector<uint8_t> a((std::istreambuf_iterator<char>(tIn)),
                                     std::istreambuf_iterator<char>());
        IDirect3DTexture9* pTexture = nullptr;
        D3DXIMAGE_INFO sInfo;
        if (a.empty() || FAILED(D3DXCreateTextureFromFileInMemoryEx(
                             m_pDevice->GetD3dDevice(), a.data(), (UINT)a.size(),
                             D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_UNKNOWN,
                             D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, &sInfo,
                             nullptr, &pTexture)))
            return false;
        rImage = {sInfo.Width, sInfo.Height, std::vector<uint8_t>(sInfo.Width * sInfo.Height * 4)};
        D3DLOCKED_RECT sLocked;
        pTexture->LockRect(0, &sLocked, nullptr, D3DLOCK_READONLY);
        for (uint32_t y = 0; y < sInfo.Height; ++y)
            for (uint32_t x = 0; x < sInfo.Width; ++x)
            {
                const uint8_t* p = static_cast<const uint8_t*>(sLocked.pBits) + y * sLocked.Pitch + 4 * x;
                uint8_t* q = &rImage.m_aRgba[4 * (y * sInfo.Width + x)];
                q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3];
            }
        pTexture->UnlockRect(0);
        pTexture->Release();
        return true;
    }

    std::filesystem::path m_sBuildFolder = std::filesystem::current_path(); // before m_sTemp
    cTestTempDir m_sTemp;
    cTestCoreServices m_sCore;
    sStartedDevice m_sGraphics;
    ldxDevice* m_pDevice = nullptr;      // m_sGraphics'
    lgResourceCache* m_pCache = nullptr; // m_sGraphics'
    cTestCoreServices* m_pCore = &m_sCore;
    ID3DXEffect* m_pEffect = nullptr;
    uint32_t m_uDrawn = 0;
};
} // namespace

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
    const sTestImage sDrawn = ReadBackBuffer();
    const std::filesystem::path sReference =
        SourceTree() / "tests/libdirectx/reference/ldxscene_trackpart.png";
    if (UpdatingReferences())
    {
        ASSERT_TRUE(WriteTestPng(sReference, sDrawn));
        GTEST_SKIP() << "reference written: " << sReference;
    }
    sTestImage sExpected;
    ASSERT_TRUE(ReadPng(sReference, sExpected)) << sReference;
    std::string sMessage;
    // llvmpipe draws the same pixels every run; the tolerance absorbs rounding of other builds.
    EXPECT_TRUE(MatchesReference(sDrawn, sExpected, 6, 0.005,
                                 (m_sBuildFolder / "ldxscene_trackpart").string(), sMessage))
        << sMessage;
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
