#pragma once
// A render device that draws nothing and whose object files are hand-made collision models:
// the graph side the engine adapters need, for tests and benchmarks without a screen.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lcmemorymanager.h"
#include "lcstring.h"
#include "lgbillboard.h"
#include "lgcamerasettings.h"
#include "lgdevice.h"
#include "lgfog.h"
#include "lglensflare.h"
#include "lgmatrix.h"
#include "lgobject.h"
#include "lgobjectatomic.h"
#include "lgobjectmain.h"
#include "lgskybox.h"
#include "lgreflector.h"
#include "lgresourcecache.h"
#include "lgtexture.h"

// One mesh part given by hand: vertices and index triples; face normals are computed.
struct sTestMeshPart
{
    std::vector<P3d> m_afVertices;
    std::vector<uint32_t> m_auIndices;
};

// A model of hand-made parts; its instances hand them out as collision meshes.
class cTestMeshDefinition : public lgObjectMain
{
public:
    // pObject: the object's name (its first node), for files that hold several objects.
    cTestMeshDefinition(const char* pFile, std::vector<sTestMeshPart> aParts,
                        const char* pObject = nullptr)
        : m_aParts(std::move(aParts))
    {
        SetFileName(lcStringAlloc(pFile));
        if (pObject != nullptr)
        {
            AddNode(0, lgMatrix(), lcStringAlloc(pObject));
        }
    }
    lgObject* Instantiate() override;
    const std::vector<sTestMeshPart>& GetParts() const { return m_aParts; }

private:
    std::vector<sTestMeshPart> m_aParts;
};

class cTestMeshObject : public lgObject
{
public:
    bool AnimateAtomics(float) override
    {
        ++m_uAtomicSteps;
        return false;
    }
    uint32_t GetAtomicSteps() const { return m_uAtomicSteps; } // how often its key frames moved
    bool AnimateMaterials(float) override { return false; }
    void SetMatrix(const lgMatrix&) override {}
    void GetMatrix(lgMatrix& rOut) const override { rOut.SetIdentity(); }
    int32_t FindDummy(const lcStringAlloc&) const override { return -1; }
    void GetDummyMatrix(uint32_t, lgMatrix& rOut) const override { rOut.SetIdentity(); }
    bool SetLighting(const sObjectLighting& rLighting) override
    {
        if (s_bRefuseLighting)
        {
            return false;
        }
        m_sLighting = rLighting;
        m_bLightingSet = true;
        return true;
    }
    // While set, every instance refuses the lighting settings it is given.
    static inline bool s_bRefuseLighting = false;
    // The last lighting settings given; false until some were.
    bool GetLighting(sObjectLighting& rOut) const
    {
        rOut = m_sLighting;
        return m_bLightingSet;
    }
    bool SetReflector(const lgReflector& rSettings) override
    {
        m_sReflector = rSettings;
        ++m_uReflectors;
        return true;
    }
    // The last reflector given and how many were.
    const lgReflector& GetReflector() const { return m_sReflector; }
    uint32_t GetReflectorCount() const { return m_uReflectors; }
    bool SetBillboard() override
    {
        m_bBillboard = true;
        return true;
    }
    bool IsBillboard() const { return m_bBillboard; }
    void SetLensFlareColors(uint32_t uFirst, uint32_t uSecond) override
    {
        m_auColors[0] = uFirst;
        m_auColors[1] = uSecond;
    }
    // The two colours last given (0 until then).
    uint32_t GetColor(uint32_t uIndex) const { return m_auColors[uIndex]; }
    void SetRenderFlag(uint32_t uFlag, bool bOn) override
    {
        const uint32_t uBit = 1u << uFlag;
        m_uRenderFlags = bOn ? (m_uRenderFlags | uBit) : (m_uRenderFlags & ~uBit);
    }
    bool HasRenderFlag(uint32_t uFlag) const override { return (m_uRenderFlags >> uFlag) & 1u; }
    void ResetParticles() override { ++m_uRestarts; }
    uint32_t GetRestarts() const { return m_uRestarts; } // how often the batches started again
    uint32_t BuildCollisionMesh(lcArray<sTriangleList*>& rList) override
    {
        uint32_t uTotal = 0;
        for (const sTestMeshPart& rPart : Parts())
        {
            sTriangleList* pOut = LC_NEW(sTriangleList)();
            rList.Add(pOut);
            for (const P3d& v : rPart.m_afVertices)
            {
                pOut->m_aPositions.Add(v);
            }
            for (size_t i = 0; i + 2 < rPart.m_auIndices.size(); i += 3)
            {
                const P3d a = rPart.m_afVertices[rPart.m_auIndices[i]];
                const P3d b = rPart.m_afVertices[rPart.m_auIndices[i + 1]] - a;
                const P3d c = rPart.m_afVertices[rPart.m_auIndices[i + 2]] - a;
                P3d n(b.y * c.z - b.z * c.y, b.z * c.x - b.x * c.z, b.x * c.y - b.y * c.x);
                n.Normalize();
                for (size_t k = 0; k < 3; ++k)
                {
                    pOut->m_aTriangles.Add(rPart.m_auIndices[i + k]);
                }
                pOut->m_aNormals.Add(n);
                ++uTotal;
            }
        }
        return uTotal;
    }
    void GetBoundingSphere(P3d& rCenter, float& rRadius) const override
    {
        P3d fMin, fMax;
        GetBoundingBox(fMin, fMax);
        rCenter = (fMin + fMax) * 0.5f;
        const P3d d = fMax - rCenter;
        rRadius = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }
    void GetBoundingBox(P3d& rMin, P3d& rMax) const override
    {
        rMin = P3d(1e9f, 1e9f, 1e9f);
        rMax = P3d(-1e9f, -1e9f, -1e9f);
        for (const sTestMeshPart& rPart : Parts())
        {
            for (const P3d& v : rPart.m_afVertices)
            {
                rMin = P3d(std::fmin(rMin.x, v.x), std::fmin(rMin.y, v.y), std::fmin(rMin.z, v.z));
                rMax = P3d(std::fmax(rMax.x, v.x), std::fmax(rMax.y, v.y), std::fmax(rMax.z, v.z));
            }
        }
    }

private:
    uint32_t m_uRenderFlags = 0;
    uint32_t m_uRestarts = 0;
    uint32_t m_uAtomicSteps = 0;
    lgReflector m_sReflector;
    uint32_t m_uReflectors = 0;
    bool m_bBillboard = false;
    uint32_t m_auColors[2] = {0, 0};
    sObjectLighting m_sLighting;
    bool m_bLightingSet = false;
    const std::vector<sTestMeshPart>& Parts() const
    {
        return static_cast<const cTestMeshDefinition*>(GetMainObject())->GetParts();
    }
};

inline lgObject* cTestMeshDefinition::Instantiate()
{
    lgObject* pObject = LC_NEW(cTestMeshObject)();
    pObject->Init(this);
    AddInstance(pObject);
    return pObject;
}

// A texture of any name, with no image: nothing is drawn with it.
class cTestTexture : public lgTexture
{
public:
    bool Load(const lcStringAlloc& rName, uint32_t, bool) override
    {
        m_sName.Assign(rName);
        m_uWidth = m_uHeight = 1;
        return true;
    }
};

// A render device that draws nothing: its object files are the models filed with AddModel, and
// every texture it is asked for exists.
class cTestModelDevice : public lgDevice
{
public:
    void AddModel(const char* pFile, std::vector<sTestMeshPart> aParts)
    {
        m_aModels.emplace_back(pFile, std::move(aParts));
    }
    // A file of several objects of these names, each of these parts.
    void AddNamedModels(const char* pFile, std::vector<std::string> aNames,
                        std::vector<sTestMeshPart> aParts)
    {
        m_aNamed.push_back({pFile, std::move(aNames), std::move(aParts)});
    }
    // Named nodes, each with its matrix in the model's space, for a model added with AddModel
    // (a track part's exit, for one).
    void AddNodes(const char* pFile, std::vector<std::pair<std::string, lgMatrix>> aNodes)
    {
        m_aNodes.emplace_back(pFile, std::move(aNodes));
    }
    // Every file that was not added holds this model instead of being missing.
    void SetAnyFileModel(std::vector<sTestMeshPart> aParts)
    {
        m_aAnyFile = std::move(aParts);
        m_bAnyFile = true;
    }
    bool LoadObjectFile(const lcStringAlloc& rName, lcArray<lgObjectMain*>& rList) override
    {
        for (const sNamedModels& r : m_aNamed)
        {
            if (r.m_sFile == rName.GetText())
            {
                for (const std::string& sName : r.m_aNames)
                {
                    rList.Add(LC_NEW(cTestMeshDefinition)(r.m_sFile.c_str(), r.m_aParts,
                                                          sName.c_str()));
                }
                return true;
            }
        }
        for (const auto& r : m_aModels)
        {
            if (r.first == rName.GetText())
            {
                cTestMeshDefinition* pDefinition = LC_NEW(cTestMeshDefinition)(r.first.c_str(), r.second);
                for (const auto& rNodes : m_aNodes)
                {
                    for (const auto& rNode : rNodes.second)
                    {
                        if (rNodes.first == rName.GetText())
                        {
                            pDefinition->AddNode(0, rNode.second, lcStringAlloc(rNode.first.c_str()));
                        }
                    }
                }
                rList.Add(pDefinition);
                return true;
            }
        }
        if (m_bAnyFile)
        {
            rList.Add(LC_NEW(cTestMeshDefinition)(rName.GetText(), m_aAnyFile));
        }
        return m_bAnyFile;
    }
    // A lens flare whose picture was added as a model (or any file holds one): a definition
    // named by the flare's key, as the cache files it.
    bool LoadLensFlareObject(const lgLensFlare& rFlare, lcArray<lgObjectMain*>& rList) override
    {
        bool bPicture = m_bAnyFile;
        for (const auto& r : m_aModels)
        {
            bPicture = bPicture || r.first == rFlare.m_sTextureName.GetText();
        }
        if (bPicture)
        {
            rList.Add(LC_NEW(cTestMeshDefinition)(rFlare.GetKey().GetText(), {}));
        }
        return bPicture;
    }
    // Any billboard: a definition named by its key, as the cache files it.
    bool LoadBillboardObject(const lgBillboard& rBillboard, lcArray<lgObjectMain*>& rList) override
    {
        lcStringAlloc sKey;
        rBillboard.MakeKey(sKey);
        rList.Add(LC_NEW(cTestMeshDefinition)(sKey.GetText(), {}));
        return true;
    }
    void DeleteObject(lgObject* pObject) override { LC_DELETE(pObject); }
    // The ray effect's object: the model of "geometry/rocket.ldo" once asked for, else none.
    lgObject* LoadRocketObject() override
    {
        return m_bRocketModel && GetResourceCache() != nullptr
                   ? GetResourceCache()->GetObject(lcStringAlloc("geometry/rocket.ldo"),
                                                   lcStringAlloc(""))
                   : nullptr;
    }
    void SetRocketModel(bool bOn) { m_bRocketModel = bOn; }
    void SetObjectVisible(lgObject*, bool) override {}
    bool Init(HWND__*) override { return true; }
    void Close() override {}
    const lgDisplay::tModes& GetDisplayModes() override { return m_tModes; }
    lgTexture* CreateTexture(const lcStringAlloc& rName, uint32_t uDimension, bool bMipMap) override
    {
        lgTexture* pTexture = LC_NEW(cTestTexture)();
        pTexture->Load(rName, uDimension, bMipMap);
        return pTexture;
    }
    lgMaterial* CreateMaterial() override { return nullptr; }
    lgObjectAtomic* CreateAtomic() override { return nullptr; }
    lgMaterialSubset* CreateMaterialSubset() override { return nullptr; }
    bool SetRenderViews(const sScreenRect&, uint32_t, const sScreenRect*) override { return true; }
    void SetViewCamera(uint32_t uView, const sScreenRect&, const lgCameraSettings& r) override
    {
        if (uView < 4)
            m_asViewCameras[uView] = r;
    }
    void SetViewMatrix(uint32_t, const lgMatrix&) override {}
    void SelectView(uint32_t) override {}
    bool IsSphereVisible(uint32_t, const P3d&, float, float&) override { return true; }
    bool CheckDevice() override { return true; }
    void Clear() override {}
    void BeginScene() override {}
    void EndScene() override {}
    void PrepareView(bool) override {}
    void Present() override {}
    void SaveScreenshot(const char*) override {}
    void ResizeWindow(int32_t, int32_t) override {}
    // The level's fog as the device last received it.
    void SetTableFog(const lgFog& rFog) override
    {
        m_tFog = rFog;
        ++m_uFogsSet;
    }
    lgFog m_tFog;
    uint32_t m_uFogsSet = 0;
    void ReleaseLevelShape() override { ++m_uLevelShapesReleased; }
    uint32_t m_uLevelShapesReleased = 0;
    // The world box given with the last skybox.
    void CreateSkybox(const lgSkybox& rSkybox) override
    {
        m_vWorldUp = rSkybox.m_vWorldUp;
        m_vWorldDown = rSkybox.m_vWorldDown;
        ++m_uSkyboxes;
    }
    P3d m_vWorldUp;
    P3d m_vWorldDown;
    uint32_t m_uSkyboxes = 0;
    struct sDrawnText
    {
        std::string m_sText;
        uint32_t m_uX, m_uY;
    };
    void DrawDebugText(const char* pText, uint32_t uX, uint32_t uY) override
    {
        m_aDebugTexts.push_back({pText, uX, uY});
    }
    std::vector<sDrawnText> m_aDebugTexts;
    // Each lightmap load runs the test's hook, if any, while it loads.
    void LoadLightmaps(const char* pLevel) override
    {
        m_aLightmapLevels.emplace_back(pLevel);
        if (m_fnDuringLightmaps)
            m_fnDuringLightmaps();
    }
    std::vector<std::string> m_aLightmapLevels;
    std::function<void()> m_fnDuringLightmaps;
    lgCameraSettings m_asViewCameras[4]; // the last settings each view was given

private:
    struct sNamedModels
    {
        std::string m_sFile;
        std::vector<std::string> m_aNames;
        std::vector<sTestMeshPart> m_aParts;
    };
    std::vector<sNamedModels> m_aNamed;
    std::vector<std::pair<std::string, std::vector<sTestMeshPart>>> m_aModels;
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, lgMatrix>>>> m_aNodes;
    std::vector<sTestMeshPart> m_aAnyFile;
    bool m_bAnyFile = false;
    bool m_bRocketModel = false; // LoadRocketObject gives a model
    lgDisplay::tModes m_tModes;
};

// A closed cube of half side fHalf around the origin, faces outward.
inline sTestMeshPart CubePart(float fHalf)
{
    const float h = fHalf;
    return {{P3d(-h, -h, -h), P3d(h, -h, -h), P3d(h, h, -h), P3d(-h, h, -h), P3d(-h, -h, h),
             P3d(h, -h, h), P3d(h, h, h), P3d(-h, h, h)},
            {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
             3, 6, 2, 3, 7, 6, 0, 4, 7, 0, 7, 3, 1, 2, 6, 1, 6, 5}};
}
