// Loading every model of the sample data set through the resource cache, and drawing a level of
// those models through the device's scene (the basic effect's textured lightmap technique)
// against the same meshes and textures drawn with direct OpenGL calls. Run from build/ under
// Xvfb after the sample data was built (build/run/Data); QUORVEL_SOURCE_DIR names the source
// tree (default "..") for the model list and the effect files.
#include "d3d9testing.h"
#include "d3dx9.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "ldxbatch.h"
#include "ldxdevice.h"
#include "ldxobject.h"
#include "ldxscenemanager.h"
#include "ldxshader.h"
#include "ldxshadermanager.h"
#include "ldxtexture.h"
#include "lgcamerasettings.h"
#include "lgmaterial.h"
#include "lgobjectmain.h"
#include "lgresourcecache.h"
#include "lzfilesystemzip.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Taken once, before the benchmarks move into run/.
std::filesystem::path SourceTree()
{
    static const std::filesystem::path s_sTree = [] {
        const char* p = std::getenv("QUORVEL_SOURCE_DIR");
        return std::filesystem::absolute(p != nullptr ? p : "..");
    }();
    return s_sTree;
}

// The models the sample data builder writes, from its manifest.
std::vector<std::string> SampleModels()
{
    std::ifstream tIn(SourceTree() / "tools/sampledata/manifest.txt");
    std::vector<std::string> a;
    std::string sLine;
    while (std::getline(tIn, sLine))
    {
        const size_t uAt = sLine.find("gen:model ");
        if (uAt != std::string::npos && sLine[0] != '#')
            a.push_back(sLine.substr(uAt + 10) + ".ldo");
    }
    return a;
}

// The game's services over the sample data, a started device and a cache.
struct sWorld
{
    std::filesystem::path m_sPrevious = std::filesystem::current_path();
    lcGlobals* m_pGlobals = nullptr;
    HWND m_hWnd = nullptr;
    ldxDevice* m_pDevice = nullptr;
    lgResourceCache* m_pCache = nullptr;
    std::string m_sError;

    bool Open(int iWidth, int iHeight)
    {
        SourceTree();
        const std::vector<std::string> aModels = SampleModels();
        std::error_code tError;
        std::filesystem::current_path("run", tError);
        if (tError || aModels.empty())
            return Fail("no sample data (build the sample_data target, run from build/)");
        m_pGlobals = new lcGlobals();
        for (int32_t i = 0; i < E_ERRORCHANNEL_LOG + 1; ++i)
            if (i != E_ERRORCHANNEL_LEAK_REPORT && i != E_ERRORCHANNEL_LEAK)
                m_pGlobals->SetChannel(i, nullptr, m_pGlobals->GetChannel(i)->m_pName);
        if (!MountDataArchive(lcStringAlloc("Data/")))
            return Fail("Data/ does not mount");
        m_hWnd = D3d9TestCreateWindow(iWidth, iHeight);
        if (m_hWnd == nullptr)
            return Fail("no display (run under xvfb-run)");
        m_pDevice = LC_NEW(ldxDevice)();
        if (!m_pDevice->Init(m_hWnd))
            return Fail("no device");
        m_pDevice->GetTextureFolder().AssignText("Graph/Maps/high/");
        m_pCache = LC_NEW(lgResourceCache)(m_pDevice);
        m_pDevice->SetResourceCache(m_pCache);
        return true;
    }
    bool Fail(const char* p)
    {
        m_sError = p;
        return false;
    }
    // The device loaded the effects of the sample data at start-up.
    bool LoadEffect()
    {
        const ldxShaderManager* p = m_pDevice->GetShaderManager();
        return p != nullptr && p->GetShader(E_SHADER_BASIC) != nullptr &&
               p->GetShader(E_SHADER_BASIC)->GetEffect() != nullptr;
    }
    // The basic effect draws the level's lightmap (its coordinates stay those of the models).
    void SetLightmap(lgTexture* pLightmap)
    {
        m_pDevice->GetShaderManager()->GetShader(E_SHADER_BASIC)->SetLightMap(
            static_cast<ldxTexture*>(pLightmap)->GetD3dTexture());
    }
    void Close()
    {
        if (m_pDevice != nullptr)
            m_pDevice->UnloadLightmaps();
        LC_DELETE(m_pCache);
        if (m_pDevice != nullptr)
            m_pDevice->Close();
        LC_DELETE(m_pDevice);
        if (m_hWnd != nullptr)
            D3d9TestDestroyWindow(m_hWnd);
        delete m_pGlobals;
        std::filesystem::current_path(m_sPrevious);
    }
};

void BM_LoadEverySampleModel(benchmark::State& rState)
{
    sWorld sWorld;
    if (!sWorld.Open(64, 48))
    {
        rState.SkipWithError(sWorld.m_sError.c_str());
        sWorld.Close();
        return;
    }
    const std::vector<std::string> aModels = SampleModels();
    size_t uLoaded = 0;
    std::string sMissing;
    for (auto _ : rState)
    {
        // A fresh cache each time: files, definitions, instances with their meshes, textures.
        lgResourceCache* pCache = LC_NEW(lgResourceCache)(sWorld.m_pDevice);
        uLoaded = 0;
        for (const std::string& s : aModels)
        {
            const bool bLoaded = pCache->GetObject(lcStringAlloc(s.c_str()), lcStringAlloc("")) != nullptr;
            uLoaded += bLoaded;
            if (!bLoaded)
                sMissing = s;
        }
        LC_DELETE(pCache);
    }
    if (uLoaded != aModels.size())
        rState.SkipWithError((sMissing + " does not load").c_str());
    rState.counters["models"] = (double)uLoaded;
    rState.SetItemsProcessed(rState.iterations() * (int64_t)aModels.size());
    sWorld.Close();
}
BENCHMARK(BM_LoadEverySampleModel)->Unit(benchmark::kMillisecond);

// A level of lightmapped models: track parts, tables and arches on a grid in front of the camera.
const char* const k_apLEVEL[] = {"geometry/Track_Straight.ldo", "geometry/Track_Curve.ldo",
                                 "geometry/Track_Looping.ldo", "geometry/Bistro_Table.ldo",
                                 "geometry/Race_Checkpoint.ldo", "geometry/Barrel.ldo"};
constexpr int k_LEVEL_SIDE = 12; // 144 objects

bool PlaceLevel(sWorld& rWorld)
{
    for (int i = 0; i < k_LEVEL_SIDE * k_LEVEL_SIDE; ++i)
    {
        lgObject* p = rWorld.m_pCache->GetObject(lcStringAlloc(k_apLEVEL[i % 6]), lcStringAlloc(""));
        if (p == nullptr)
            return false;
        lgMatrix m;
        m.SetPosition(P3d(-150.0f + 25.0f * (i % k_LEVEL_SIDE), 0, 30.0f + 25.0f * (i / k_LEVEL_SIDE)));
        p->SetMatrix(m);
        p->SetLighting(sObjectLighting());
        rWorld.m_pDevice->SetObjectVisible(p, true);
    }
    // Every batch takes the lightmapped technique; the coordinates stay those of the models.
    const lcArray<lgObject*>& rVisible = rWorld.m_pDevice->GetSceneManager()->GetVisibleList();
    for (uint32_t i = 0; i < rVisible.GetSize(); ++i)
        for (uint32_t b = 0; b < static_cast<ldxObject*>(rVisible[i])->GetBatchCount(); ++b)
            static_cast<ldxObject*>(rVisible[i])->GetBatch(b)->SetLightingMode(true, false);
    const sScreenRect sRect = {240, 0, 0, 320};
    lgCameraSettings sSettings;
    rWorld.m_pDevice->SetViewCamera(0, sRect, sSettings);
    lgMatrix mCamera;
    mCamera.SetFromDirection(P3d(0, -0.4f, 1), P3d(0, 40, -20));
    rWorld.m_pDevice->SetViewMatrix(0, mCamera);
    rWorld.m_pDevice->SelectView(0);
    return rWorld.LoadEffect();
}

// The back buffer's pixels (B, G, R, A), to check that both paths draw the same picture.
std::vector<uint8_t> ReadPixels(IDirect3DDevice9* pDevice)
{
    IDirect3DSurface9* pTarget = nullptr;
    pDevice->GetRenderTarget(0, &pTarget);
    D3DSURFACE_DESC sDesc;
    pTarget->GetDesc(&sDesc);
    D3DLOCKED_RECT sLocked;
    pTarget->LockRect(&sLocked, nullptr, D3DLOCK_READONLY);
    const uint8_t* p = static_cast<const uint8_t*>(sLocked.pBits);
    std::vector<uint8_t> a(p, p + sLocked.Pitch * sDesc.Height);
    pTarget->UnlockRect();
    pTarget->Release();
    return a;
}

// The level placed in a started world and the level's lightmap texture; null with the
// benchmark skipped (the world then closed) when something is missing.
lgTexture* OpenLevel(benchmark::State& rState, sWorld& rWorld)
{
    if (!rWorld.Open(320, 240) || !PlaceLevel(rWorld))
    {
        rState.SkipWithError(rWorld.m_sError.empty() ? "level" : rWorld.m_sError.c_str());
        rWorld.Close();
        return nullptr;
    }
    rWorld.m_pDevice->GetTextureFolder().AssignText("gfx/Lightmaps/");
    lgTexture* p = rWorld.m_pCache->GetTexture(lcStringAlloc("FrBistroDayRace_lgt0000"), 2, true);
    rWorld.m_pDevice->GetTextureFolder().AssignText("Graph/Maps/high/");
    return p;
}

void BM_DrawLevelThroughTheDevice(benchmark::State& rState)
{
    sWorld sWorld;
    lgTexture* pLightmap = OpenLevel(rState, sWorld);
    if (pLightmap == nullptr)
        return;
    sWorld.SetLightmap(pLightmap);
    uint32_t uDrawn = 0;
    for (auto _ : rState)
    {
        uDrawn = sWorld.m_pDevice->GetSceneManager()->RenderScene(sWorld.m_pDevice->GetView(0));
        D3d9TestFinish(sWorld.m_pDevice->GetD3dDevice());
    }
    rState.counters["subsets"] = uDrawn;
    sWorld.m_pCache->ReleaseTexture(pLightmap);
    sWorld.Close();
}
BENCHMARK(BM_DrawLevelThroughTheDevice)->Unit(benchmark::kMillisecond);

void BM_DrawLevelWithDirectOpenGl(benchmark::State& rState)
{
    sWorld sWorld;
    lgTexture* pLightmap = OpenLevel(rState, sWorld);
    if (pLightmap == nullptr)
        return;
    const ldxRenderView& rView = sWorld.m_pDevice->GetView(0);
    uint32_t uDrawn = 0;
    {
        cD3d9DirectGlMeshes sDirect(sWorld.m_pDevice->GetD3dDevice());
        // The same subsets the device draws: those of the objects in view.
        const lcArray<lgObject*>& rVisible = sWorld.m_pDevice->GetSceneManager()->GetVisibleList();
        lgMatrix mWorld;
        for (uint32_t i = 0; i < rVisible.GetSize(); ++i)
        {
            ldxObject* pObject = static_cast<ldxObject*>(rVisible[i]);
            if (!pObject->Cull(rView.GetFrustum()))
                continue;
            const lcArray<lgMaterial*>& rMaterials = pObject->GetMainObject()->GetMaterialList();
            for (uint32_t b = 0; b < pObject->GetBatchCount(); ++b)
            {
                ldxBatch* pBatch = pObject->GetBatch(b);
                if (pBatch->IsEmpty())
                    continue;
                pObject->GetAtomicMatrix(b, mWorld);
                const lgMatrix mAll = mWorld * rView.GetViewProjection();
                for (uint32_t s = 0; s < pBatch->GetMaterialSubsets().GetSize(); ++s)
                {
                    const uint32_t uId = pBatch->GetMaterialSubsets()[s];
                    const ldxTexture* pTexture = static_cast<const ldxTexture*>(rMaterials[uId]->GetTexture());
                    sDirect.Add(pBatch->GetMesh(), uId, mAll.GetData(), pTexture->GetD3dTexture(),
                                static_cast<ldxTexture*>(pLightmap)->GetD3dTexture());
                }
            }
        }
        // Both paths must draw the same picture.
        IDirect3DDevice9* pD3d = sWorld.m_pDevice->GetD3dDevice();
        const uint32_t uClear = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
        pD3d->Clear(0, nullptr, uClear, 0xFF000000u, 1.0f, 0);
        sWorld.SetLightmap(pLightmap);
        sWorld.m_pDevice->GetSceneManager()->RenderScene(rView);
        const std::vector<uint8_t> aDevice = ReadPixels(pD3d);
        pD3d->Clear(0, nullptr, uClear, 0xFF000000u, 1.0f, 0);
        sDirect.Draw();
        const std::vector<uint8_t> aDirect = ReadPixels(pD3d);
        size_t uDiffering = 0;
        for (size_t i = 0; i + 3 < aDevice.size() && aDevice.size() == aDirect.size(); i += 4)
            uDiffering += std::abs(int(aDevice[i + 1]) - int(aDirect[i + 1])) > 8;
        rState.counters["differing_pixels"] = (double)uDiffering;
        for (auto _ : rState)
            uDrawn = sDirect.Draw();
    }
    rState.counters["subsets"] = uDrawn;
    sWorld.m_pCache->ReleaseTexture(pLightmap);
    sWorld.Close();
}
BENCHMARK(BM_DrawLevelWithDirectOpenGl)->Unit(benchmark::kMillisecond);
} // namespace
