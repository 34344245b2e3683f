#pragma once
#include <cstdint>

#include "lcarray.h"   // definition lists of LoadObjectFile
#include "lcstring.h"  // the folder and font file strings
#include "lgdisplay.h" // the mode set handed out by GetDisplayModes

class lgAnimManager;
struct lgFog;
class lgHelper2DGraph;
class lgHud;
class lgImmediate3D;
class lgParticleAtomic;
class lgShapeManager;
class lgMaterial;
class lgMaterialSubset;
class lgMatrix;
class lgObject;
class lgObjectAtomic;
class lgObjectMain;
struct lgLensFlare;
struct lgBillboard;
class lgRenderTexture;
class lgResourceCache;
class lgTexture;
struct lgCameraSettings;
struct sColorRecord;
struct lgSkybox;
struct P3d;
struct HWND__;

// A screen rectangle as the application keeps it: y grows downward, height = bottom - top.
struct sScreenRect
{
    int32_t m_iBottom;
    int32_t m_iTop;
    int32_t m_iLeft;
    int32_t m_iRight;
};

// The render device of the graphics library: the one object through which the game lays out its
// views and draws each frame. Exactly one exists at a time, published as g_pDevice. The Direct3D
// implementation is ldxDevice. Main thread only.
class lgDevice
{
public:
    enum : uint32_t
    {
        k_MAX_LOCAL_VIEWS = 4,  // split-screen views 0..3
        k_MAIN_CAMERA_VIEW = 4, // the full-screen view of overlays
        k_VIEW_COUNT = 5
    };

    lgDevice();
    virtual ~lgDevice();
    lgDevice(const lgDevice&) = delete;
    lgDevice& operator=(const lgDevice&) = delete;

    // Start-up on the render window; false when the device cannot be made.
    virtual bool Init(HWND__* hWindow) = 0;
    virtual void Close() = 0;
    virtual const lgDisplay::tModes& GetDisplayModes() = 0;

    // Reads "GFX/models/" + name: every definition of the file is appended to rList (owned by
    // the caller). False on a missing or damaged file; what was read before the failure stays in
    // the list for the caller to delete.
    virtual bool LoadObjectFile(const lcStringAlloc& rName, lcArray<lgObjectMain*>& rList) = 0;
    // The level's skybox (nothing for a scale of 0): built, instanced and made visible; the
    // device owns both until DeleteSkybox (or the next CreateSkybox).
    // A lens-flare definition built from the description, appended to the list (owned by the
    // caller); false when none can be built.
    virtual bool LoadLensFlareObject(const lgLensFlare& rFlare, lcArray<lgObjectMain*>& rList)
    {
        (void)rFlare, (void)rList;
        return false;
    }
    // A billboard definition (a textured quad of the billboard's lengths) built from the
    // description, appended to the list (owned by the caller); false when none can be built.
    virtual bool LoadBillboardObject(const lgBillboard& rBillboard, lcArray<lgObjectMain*>& rList)
    {
        (void)rBillboard, (void)rList;
        return false;
    }
    virtual void CreateSkybox(const lgSkybox& rSkybox) { (void)rSkybox; }
    virtual void DeleteSkybox() {}
    // Called when the level is unloaded. The Direct3D device keeps no shape for a level (the world
    // box corners given with the skybox are not kept), so it has nothing to release.
    virtual void ReleaseLevelShape() {}
    // Hides the instance, then deletes it.
    virtual void DeleteObject(lgObject* pObject) = 0;
    // A texture loaded from the texture folder (dimension 2 plain, 3 cube); null when nothing
    // loads.
    virtual lgTexture* CreateTexture(const lcStringAlloc& rName, uint32_t uDimension,
                                     bool bMipMap) = 0;
    // A new instance of "geometry/rocket.ldo" from the resource cache.
    virtual lgObject* LoadRocketObject() = 0;
    // Adds the object to the visible list of the scene, or takes it out.
    virtual void SetObjectVisible(lgObject* pObject, bool bVisible) = 0;
    // Factories of the object reader: owned by the caller.
    virtual lgMaterial* CreateMaterial() = 0;
    virtual lgObjectAtomic* CreateAtomic() = 0;
    virtual lgMaterialSubset* CreateMaterialSubset() = 0;
    // The level's lightmap: "gfx/Lightmaps/" + level + ".ldl" and its texture.
    virtual void EnableLightmaps(bool bOn) { (void)bOn; }
    virtual void LoadLightmaps(const char* pLevel) { (void)pLevel; }
    virtual void UnloadLightmaps() {}
    // HUD elements, owned by the caller; none without a HUD renderer. A picture is looked up under
    // "Graph/" and takes its size; a text measures "Nimbrost" until its owner sets its text (a
    // font that cannot be made is reported and leaves the text without font); corner colours
    // may be none.
    virtual lgHud* CreateHud(uint32_t uID, const lcStringAlloc& rPicture)
    {
        (void)uID, (void)rPicture;
        return nullptr;
    }
    virtual lgHud* CreateHudText(uint32_t uID, const lcStringAlloc& rFont, float fSizeA,
                                 float fSizeB, const sColorRecord* pCorners)
    {
        (void)uID, (void)rFont, (void)fSizeA, (void)fSizeB, (void)pCorners;
        return nullptr;
    }
    virtual lgHud* CreateHudOverlay(uint32_t uID, const lcStringAlloc& rPicture,
                                    const sColorRecord& rColor)
    {
        (void)uID, (void)rPicture, (void)rColor;
        return nullptr;
    }

    // A new 2D debug graph (owned by the caller), drawn every frame by RenderOverlays until
    // deleted.
    virtual lgHelper2DGraph* CreateGraph2D() { return nullptr; }
    // A new particle definition (owned by the caller) that can load a ".ldp" file.
    virtual lgParticleAtomic* CreateParticleAtomic() { return nullptr; }
    // A new Immediate 3D object of that many vertices (owned by the caller); null on failure.
    virtual lgImmediate3D* CreateImmediate3D(uint32_t uVertexCount)
    {
        (void)uVertexCount;
        return nullptr;
    }
    // A new off-screen target (flags of the device's render textures), owned by the caller; null
    // when it cannot be made.
    virtual lgRenderTexture* CreateRenderTexture(uint32_t uWidth, uint32_t uHeight, uint32_t uFlags)
    {
        (void)uWidth, (void)uHeight, (void)uFlags;
        return nullptr;
    }
    // The debug shapes of the 3D views (owned by the device); none without one.
    lgShapeManager* GetShapeManager() const { return m_pShapeManager; }
    // Consecutive frames fill alternate sprite buffers: called once per frame before the HUDs.
    virtual void SwapSpriteBuffers() {}
    // The 2D pass: the frame's sprites (HUD pictures and texts), then the 2D debug graphs.
    virtual void RenderOverlays() {}
    // With the debug-text switch on: the default font draws the text at (x, y) in white.
    virtual void DrawDebugText(const char* pText, uint32_t uX, uint32_t uY)
    {
        (void)pText, (void)uX, (void)uY;
    }
    // The level's fog, drawn while the device shows at least its minimum number of views.
    virtual void SetTableFog(const lgFog& rFog) { (void)rFog; }
    // The time-warp rate, 0 (off) to 1; false when the device has no time-warp effect.
    virtual bool SetTimeWarp(float fRate)
    {
        (void)fRate;
        return false;
    }

    // Back-buffer size from the screen rectangle and one to four view rectangles; the device is
    // reset with it at the next CheckDevice.
    virtual bool SetRenderViews(const sScreenRect& rScreen, uint32_t uCount,
                                const sScreenRect* pViews) = 0;
    // Viewport and camera settings of a split view; index 4 or more takes the clear colour only.
    virtual void SetViewCamera(uint32_t uIndex, const sScreenRect& rRect,
                               const lgCameraSettings& rSettings) = 0;
    // Camera placement of a split view (index below 4).
    virtual void SetViewMatrix(uint32_t uIndex, const lgMatrix& rCamera) = 0;
    virtual void SelectView(uint32_t uIndex) = 0;
    // The view's frustum test; the depth of a visible sphere goes to rDistance.
    virtual bool IsSphereVisible(uint32_t uIndex, const P3d& rCentre, float fRadius,
                                 float& rDistance) = 0;
    // The pixels a unit length at the point spans across the view; 0 when the point is not in
    // front of the camera or the view has no perspective.
    virtual float GetPixelsPerUnit(uint32_t uIndex, const P3d& rPoint) const
    {
        (void)uIndex, (void)rPoint;
        return 0.0f;
    }
    // True when the frame may be drawn (resets the device when a reset is pending).
    virtual bool CheckDevice() = 0;
    virtual void Clear() = 0;
    virtual void BeginScene() = 0;
    virtual void EndScene() = 0;
    virtual void PrepareView(bool bClear) = 0;
    // The current view's scene: culling, the opaque graphs, reflections and transparency.
    virtual void RenderScene() {}
    // The late transparent graph and the lens flares of the current view.
    virtual void RenderLateAlpha() {}
    // Every mesh of the visible objects optimised, static lights selected once.
    virtual void OptimizeScene() {}
    // The time-warp blend of the finished frame (nothing while its rate is 0).
    virtual void RenderTimeWarp() {}
    virtual void Present() = 0;
    virtual void SetOverlayHold(bool bHold) { m_bOverlayHold = bHold; }
    // Writes the current frame as a BMP file.
    virtual void SaveScreenshot(const char* pName) = 0;
    virtual void ResizeWindow(int32_t iWidth, int32_t iHeight) = 0;

    bool IsInit() const { return m_bInit; }
    lcStringAlloc& GetTextureFolder() { return m_sTextureFolder; }
    lcStringAlloc& GetFontFile() { return m_sFontFile; }
    void SetDebugText(bool bOn) { m_bDebugText = bOn; }
    bool IsDebugText() const { return m_bDebugText; }
    lgResourceCache* GetResourceCache() const { return m_pResourceCache; }
    // The texture of a 2D picture (a HUD's, named below "Graph/"), looked up three folders
    // above the texture folder, with one reference on the resource cache (plain, no mip levels);
    // null after the cache's report or without a cache. An empty texture folder is the root.
    lgTexture* GetPictureTexture(const lcStringAlloc& rName);
    lgAnimManager* GetAnimManager() const { return m_pAnimManager; }
    void SetResourceCache(lgResourceCache* pCache) { m_pResourceCache = pCache; }

protected:
    lcStringAlloc m_sTextureFolder;              // "Graph/Maps/<TexturesDir>/"
    lcStringAlloc m_sFontFile;                   // the language's font definition file
    lgResourceCache* m_pResourceCache = nullptr; // borrowed: set by the engines facade
    lgAnimManager* m_pAnimManager = nullptr;     // owned: g_pAnimManager, "MATERIAL", "OBJECT"
                                                 // and "LIGHT" frames registered
    lgShapeManager* m_pShapeManager = nullptr;   // owned: made by the implementation
    bool m_bDebugText = false;
    bool m_bInit = false;
    bool m_bOverlayHold = false;
};

extern lgDevice* g_pDevice;
