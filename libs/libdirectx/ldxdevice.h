#pragma once
#include <cstdint>

#include "d3d9.h" // D3DCAPS9 and D3DPRESENT_PARAMETERS held by value
#include "ldxrendertexture.h" // CreateRenderTexture returns one
#include "ldxrenderview.h"
#include "lgdevice.h"

class lcStream;
class ldxDeviceResourceManager;
class ldxDisplay;
class ldxLightManager;
class ldxRenderTexture;
class ldxTableFogEffect;
class ldxTimeWarpEffect;
class ldxReflectionManager;
class ldxFontManager;
class ldxHelperManager;
class ldxShapeManager;
class ldxShaderManager;
class ldxSceneManager;
class ldxSprite2D;

// Capabilities of the chosen adapter and what the device derives from them.
struct sDeviceCaps
{
    D3DCAPS9 m_sCaps;
    bool m_bStencil = false; // the depth format is D24S8
    D3DFORMAT m_eDepthFormat = D3DFMT_UNKNOWN;
    D3DFORMAT m_eAdapterFormat = D3DFMT_X8R8G8B8;
    uint32_t m_uShaderLevel = 0; // 0..4
    uint32_t m_uTextureStages = 0;
};

// The Direct3D 9 render device: start-up with its adapter, format and capability checks, the
// views and frame of each frame, device reset, screenshots. Main thread only.
class ldxDevice : public lgDevice
{
public:
    typedef void (*tResizeCallback)(int32_t iWidth, int32_t iHeight);
    static constexpr uint32_t k_IO_BUFFER_SIZE = 9437184; // each file buffer: 9 MiB

    ldxDevice();
    ~ldxDevice() override;

    // False on a failure the caller reports; a machine the game cannot run on (no adapter, mode,
    // depth buffer, hardware transform, device or default font) ends the program with one report.
    bool Init(HWND__* hWindow) override;
    void Close() override;
    const lgDisplay::tModes& GetDisplayModes() override;
    bool SetRenderViews(const sScreenRect& rScreen, uint32_t uCount,
                        const sScreenRect* pViews) override;
    void SetViewCamera(uint32_t uIndex, const sScreenRect& rRect,
                       const lgCameraSettings& rSettings) override;
    void SetViewMatrix(uint32_t uIndex, const lgMatrix& rCamera) override;
    void SelectView(uint32_t uIndex) override;
    bool IsSphereVisible(uint32_t uIndex, const P3d& rCentre, float fRadius,
                         float& rDistance) override;
    float GetPixelsPerUnit(uint32_t uIndex, const P3d& rPoint) const override;
    bool CheckDevice() override;
    void Clear() override;
    void BeginScene() override;
    void EndScene() override;
    void PrepareView(bool bClear) override;
    void RenderScene() override;
    void RenderLateAlpha() override;
    void OptimizeScene() override;
    void Present() override;
    // Writes the current frame as a BMP under the saved-games folder + name, creating the folders;
    // a failed copy or write is reported on the trace channel.
    void SaveScreenshot(const char* pName) override;
    void SetTableFog(const lgFog& rFog) override;
    bool SetTimeWarp(float fRate) override;
    void RenderTimeWarp() override;
    // An off-screen target (ldxRenderTexture flags), owned by the caller; "Render texture
    // creation failed" and null when it cannot be made.
    ldxRenderTexture* CreateRenderTexture(uint32_t uWidth, uint32_t uHeight,
                                          uint32_t uFlags) override;
    ldxTableFogEffect* GetTableFog() const { return m_pTableFog; }
    void ResizeWindow(int32_t iWidth, int32_t iHeight) override;

    bool LoadObjectFile(const lcStringAlloc& rName, lcArray<lgObjectMain*>& rList) override;
    void DeleteObject(lgObject* pObject) override;
    lgTexture* CreateTexture(const lcStringAlloc& rName, uint32_t uDimension,
                             bool bMipMap) override;
    lgObject* LoadRocketObject() override;
    void SetObjectVisible(lgObject* pObject, bool bVisible) override;
    bool LoadLensFlareObject(const lgLensFlare& rFlare, lcArray<lgObjectMain*>& rList) override;
    bool LoadBillboardObject(const lgBillboard& rBillboard,
                             lcArray<lgObjectMain*>& rList) override;
    void CreateSkybox(const lgSkybox& rSkybox) override;
    void DeleteSkybox() override;
    lgObject* GetSkybox() const { return m_pSkybox; }
    lgMaterial* CreateMaterial() override;
    lgObjectAtomic* CreateAtomic() override;
    lgMaterialSubset* CreateMaterialSubset() override;
    lgHud* CreateHud(uint32_t uID, const lcStringAlloc& rPicture) override;
    lgHud* CreateHudText(uint32_t uID, const lcStringAlloc& rFont, float fSizeA, float fSizeB,
                         const sColorRecord* pCorners) override;
    lgHud* CreateHudOverlay(uint32_t uID, const lcStringAlloc& rPicture,
                            const sColorRecord& rColor) override;
    lgHelper2DGraph* CreateGraph2D() override;
    lgParticleAtomic* CreateParticleAtomic() override;
    lgImmediate3D* CreateImmediate3D(uint32_t uVertexCount) override;
    void SwapSpriteBuffers() override;
    void RenderOverlays() override;
    void DrawDebugText(const char* pText, uint32_t uX, uint32_t uY) override;
    void EnableLightmaps(bool bOn) override;
    void LoadLightmaps(const char* pLevel) override;
    void UnloadLightmaps() override;

    // The whole file in the texture buffer, valid until the next call; null when it cannot be
    // opened or read, or is larger than the buffer (reported).
    const uint8_t* ReadFileToBuffer(const lcStringAlloc& rName, uint32_t& rSize);
    // An object file's definitions (named rName) from a read-mode stream over the whole file.
    // False on a damaged file; the definitions read before the failure stay in rList.
    bool ReadObjectFile(lcStream& rStream, const lcStringAlloc& rName,
                        lcArray<lgObjectMain*>& rList);
    ldxSceneManager* GetSceneManager() const { return m_pSceneManager; }
    ldxReflectionManager* GetReflectionManager() const { return m_pReflections; }
    // The effects; null at shader level 0.
    ldxShaderManager* GetShaderManager() const { return m_pShaderManager; }
    ldxLightManager* GetLightManager() const { return m_pLightManager; }
    lgTexture* GetLightmapTexture() const { return m_pLightmapTexture; }
    ldxSprite2D* GetSprite2D() const { return m_pSprite2D; }
    int32_t GetDefaultFont() const { return m_iDefaultFont; }
    ldxHelperManager* GetHelperManager() const { return m_pHelperManager; }
    ldxDeviceResourceManager* GetResourceManager() const { return m_pResources; }

    void SetResizeCallback(tResizeCallback pCallback) { m_pResizeCallback = pCallback; }
    IDirect3DDevice9* GetD3dDevice() const { return m_pDevice; }
    const sDeviceCaps& GetCaps() const { return m_sCaps; }
    const ldxRenderView& GetView(uint32_t uIndex) const { return m_aViews[uIndex]; }
    uint32_t GetCurrentView() const { return m_uCurrentView; }
    uint32_t GetViewCount() const { return m_uViewCount; }
    bool IsResetPending() const { return m_bResetPending; }
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return m_sParams; }

private:
    // Each ends the program with its report when the machine offers none.
    void PickAdapter();
    void PickDepthFormat();
    void ReadShaderLevel();
    bool CreateDevice();
    void SetDefaultStates();
    bool Reset();
    void UpdateFogForViews();
    void ShortenFarPlane(ldxRenderView& rView) const; // to the fog's minimum far clip, 3+ views
    lcStringAlloc SubstituteWaterModel(const lcStringAlloc& rName) const;
    bool ReadLightmapFile(const lcStringAlloc& rPath, bool& rApplied);
    bool Start2D(); // the sprite renderer, the font manager and the default font

    tResizeCallback m_pResizeCallback = nullptr;
    HWND__* m_hWindow = nullptr;
    IDirect3D9* m_pD3d = nullptr;          // owned reference
    IDirect3DDevice9* m_pDevice = nullptr; // owned reference
    D3DPRESENT_PARAMETERS m_sParams;
    ldxDisplay* m_pDisplay = nullptr; // owned
    sDeviceCaps m_sCaps;
    ldxRenderView m_aViews[k_VIEW_COUNT];
    uint32_t m_uCurrentView = 0;
    uint32_t m_uViewCount = 0;
    uint8_t m_aClearColor[4] = {0, 0, 0, 255}; // red, green, blue, alpha
    uint32_t m_uAdapter = 0;
    D3DDEVTYPE m_eDeviceType = D3DDEVTYPE_HAL;
    bool m_bFullScreen = false;
    bool m_bResetPending = false;
    DWORD m_uClearFlags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
    uint8_t* m_pObjectBuffer = nullptr;             // owned, k_IO_BUFFER_SIZE bytes
    uint8_t* m_pTextureBuffer = nullptr;            // owned, k_IO_BUFFER_SIZE bytes
    ldxSceneManager* m_pSceneManager = nullptr;     // owned
    ldxReflectionManager* m_pReflections = nullptr; // owned
    ldxShaderManager* m_pShaderManager = nullptr;   // owned, from Init to Close (level above 0)
    ldxLightManager* m_pLightManager = nullptr;     // owned, from Init to Close
    ldxTableFogEffect* m_pTableFog = nullptr;       // owned
    ldxDeviceResourceManager* m_pResources = nullptr; // owned, g_pDevResourceManager while up
    ldxTimeWarpEffect* m_pTimeWarp = nullptr;       // owned, from Init to Close
    bool m_bTimeWarp = false;                       // its resources exist
    uint32_t m_uPostEffectBase = 1;                 // technique base of render-texture effects
    lgObjectMain* m_pSkyboxMain = nullptr;          // owned, with its one instance
    lgObject* m_pSkybox = nullptr;                  // owned
    lgTexture* m_pLightmapTexture = nullptr;        // from the resource cache
    ldxSprite2D* m_pSprite2D = nullptr;             // owned, from Init to Close
    ldxFontManager* m_pFontManager = nullptr;       // owned, g_pFontManager from Init to Close
    int32_t m_iDefaultFont = -1;                    // "Tahoma": identifier 0 of the font manager
    ldxHelperManager* m_pHelperManager = nullptr;   // owned, g_pManager from Init to Close
};
