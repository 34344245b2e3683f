#pragma once
#include <cstdint>
#include <vector>

#include "lcarray.h"         // the last silhouette's placements
#include "lgrendertexture.h" // base class

struct IDirect3DDevice9;
struct IDirect3DSurface9;
struct IDirect3DTexture9;
struct IDirect3DVertexBuffer9;
class ldxObject;
class ldxShaderManager;
class lgMatrix;
struct P3d;

// An off-screen target: the projected shadows draw object silhouettes into it, and it can run a
// full-screen post effect from another render texture. Main thread only.
// Silhouettes, and blurs of them, are drawn by the processor into a picture of its own (unless
// SetProcessorDrawing(false)): reading a picture the device drew makes a software rasteriser
// first finish every drawing queued before it, and these pictures are small and flat. Readers
// take GetReadTexture(), a plain texture made from the picture when first asked for.
class ldxRenderTexture : public lgRenderTexture
{
public:
    enum : uint32_t
    {
        E_RT_PARAM_POSTEFFECT = 0x1, // a full-screen quad is built for post effects
        E_RT_PARAM_MULTISAMPLE = 0x2,
        E_RT_PARAM_FLOAT = 0x4, // D3DFMT_R32F instead of D3DFMT_A8R8G8B8
        E_RT_PARAM_DEPTH = 0x8  // an own depth-stencil surface
    };
    static constexpr uint32_t k_POSTEFFECT_BLUR = 1;

    // Borrowed device and shader manager (null: nothing can be drawn into it).
    ldxRenderTexture(IDirect3DDevice9* pDevice, ldxShaderManager* pShaders);
    ~ldxRenderTexture() override; // releases texture, depth surface and quad
    ldxRenderTexture(const ldxRenderTexture&) = delete;
    ldxRenderTexture& operator=(const ldxRenderTexture&) = delete;

    // The texture, then the depth surface with E_RT_PARAM_DEPTH: false when either fails. A quad
    // that cannot be built only leaves the texture without post effects.
    bool Init(uint32_t uWidth, uint32_t uHeight, uint32_t uFlags);
    void Release();
    // Render target 0 and the depth-stencil surface become this texture's (saved for End).
    void Begin();
    void End();
    // The object's silhouette seen from the light along rDirection, opaque black on transparent.
    void RenderObject(const lgObject& rObject, const P3d& rDirection) override;
    float GetObjectDrift(const lgObject& rObject, const P3d& rDirection) const override;
    // The source through the post effect (k_POSTEFFECT_BLUR: a blur) into this texture.
    void RenderPostEffect(const lgRenderTexture& rSource, uint32_t uMode) override;

    // The device's target (what Begin draws into).
    IDirect3DTexture9* GetTexture() const { return m_pTexture; }
    // What later frames read: the last drawing when the processor made it or when a copy of the
    // target is kept (see SetReadCopy), else the target. Null when the target was released.
    IDirect3DTexture9* GetReadTexture() const;
    // Silhouettes and blurs drawn by the processor (the default) or by the device.
    void SetProcessorDrawing(bool bProcessor) { m_bProcessorDrawing = bProcessor; }
    uint32_t GetWidth() const { return m_uWidth; }
    uint32_t GetHeight() const { return m_uHeight; }
    uint32_t GetFlags() const { return m_uFlags; }
    // A full-screen quad of a target's size: four XYZRHW | TEX1 vertices (24 bytes) for a
    // two-triangle strip, in the pool; null when it cannot be made.
    static IDirect3DVertexBuffer9* CreateQuad(IDirect3DDevice9* pDevice, uint32_t uWidth,
                                              uint32_t uHeight, uint32_t uPool);
    // The post-effect technique base: 1 at shader level 2 and above, 0x41 below.
    void SetPostEffectBase(uint32_t uBase) { m_uPostEffectBase = uBase; }

private:
    // Where a batch's points land in the target: the x and y columns of its world-to-target
    // matrix (row vectors), in the target's -1..1 units.
    struct sPlace
    {
        float m_aX[4];
        float m_aY[4];
    };
    void Clear(uint32_t uColor);
    // With SetReadCopy: the target read back into a new plain texture, made for each copy so
    // that no queued drawing still reads the one written (a failure leaves no copy).
    void CopyForReading();
    // The light's view of the object: its bounding sphere, enlarged by 1.2, fills the target.
    static void Frame(const ldxObject& rObject, const P3d& rDirection, lgMatrix& rView,
                      lgMatrix& rViewProjection);
    static sPlace Place(const ldxObject& rObject, uint32_t uBatch, const lgMatrix& rViewProjection);
    // The object as the last silhouette drew it, for GetObjectDrift.
    void RememberPlaces(const ldxObject& rObject, const lgMatrix& rViewProjection);
    // Whether this target's silhouettes and blurs are the processor's: an A8R8G8B8 target that
    // was made, unless SetProcessorDrawing(false).
    bool DrawsOnProcessor() const
    {
        return m_bProcessorDrawing && m_pTexture != nullptr && !(m_uFlags & E_RT_PARAM_FLOAT);
    }
    // The processor's drawings: the silhouette's triangles, and the blur of another picture of
    // the processor (false when the effect's kernel cannot be read: the device blurs then).
    void DrawSilhouette(const ldxObject& rObject, const lgMatrix& rViewProjection);
    bool DrawBlur(const ldxRenderTexture& rSource);
    // Drops what readers took (the target's copy, or the texture made from the processor's
    // picture): a new drawing replaces it.
    void ForgetReadTexture();

    IDirect3DDevice9* m_pDevice = nullptr;  // borrowed
    ldxShaderManager* m_pShaders = nullptr; // borrowed
    uint32_t m_uWidth = 0;
    uint32_t m_uHeight = 0;
    uint32_t m_uFlags = 0;
    uint32_t m_uPostEffectBase = 1;
    IDirect3DTexture9* m_pTexture = nullptr;   // owned reference
    IDirect3DSurface9* m_pDepth = nullptr;     // owned reference
    IDirect3DVertexBuffer9* m_pQuad = nullptr; // owned reference
    // Owned reference: the copy of the target (SetReadCopy), or the texture made from the
    // processor's picture (mutable: made when first read).
    mutable IDirect3DTexture9* m_pReadCopy = nullptr;
    // The processor's picture, black: its alpha (coverage), rows top first.
    std::vector<uint8_t> m_auCoverage;
    bool m_bProcessorDrawing = true;
    bool m_bOnProcessor = false;                     // the last drawing is m_auCoverage
    mutable bool m_bPictureToUpload = false;         // ... and no texture was made from it yet
    IDirect3DSurface9* m_pOldRenderTarget = nullptr; // between Begin and End
    IDirect3DSurface9* m_pOldDepthStencil = nullptr; // between Begin and End
    const lgObject* m_pDrawnObject = nullptr;        // of the last silhouette; null once lost
    lcArray<sPlace> m_asDrawnPlaces;                 // its batches, as drawn
};
