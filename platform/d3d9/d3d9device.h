#pragma once
// The device of the stand-in. Every render target, the back buffer included, stores its top row
// first, as Direct3D does: vertices are mirrored in y on the way out, the winding with them, and
// Present mirrors the back buffer once more into the window.
#include "d3d9frameskip.h"
#include "d3d9internal.h"

#include <map>

class cD3d9Device final : public cD3d9RefCounted<IDirect3DDevice9>
{
public:
    // hWnd is the window drawn into: a top-level window or a child rectangle of it.
    cD3d9Device(IDirect3D9* pD3d, SDL_Window* pWindow, HWND hWnd);
    ~cD3d9Device() override;
    // Context, back buffer and default states; false leaves the object to be released.
    HRESULT Init(D3DPRESENT_PARAMETERS* pParams);

    HRESULT TestCooperativeLevel() override { return D3D_OK; }
    HRESULT Reset(D3DPRESENT_PARAMETERS* pParams) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Present(const RECT* pSource, const RECT* pDest, HWND hOverride,
                    const void* pDirtyRegion) override;
    HRESULT Clear(DWORD uCount, const RECT* pRects, DWORD uFlags, D3DCOLOR uColor, float fZ,
                  DWORD uStencil) override;
    HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override;
    HRESULT GetViewport(D3DVIEWPORT9* pViewport) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE eState, const D3DMATRIX* pMatrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE eState, D3DMATRIX* pMatrix) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE eState, DWORD uValue) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE eState, DWORD* pValue) override;
    HRESULT SetSamplerState(DWORD uSampler, D3DSAMPLERSTATETYPE eType, DWORD uValue) override;
    HRESULT GetSamplerState(DWORD uSampler, D3DSAMPLERSTATETYPE eType, DWORD* pValue) override;
    HRESULT SetTexture(DWORD uStage, IDirect3DBaseTexture9* pTexture) override;
    HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override;
    HRESULT SetClipPlane(DWORD uIndex, const float* pPlane) override;
    HRESULT SetScissorRect(const RECT* pRect) override;
    HRESULT GetScissorRect(RECT* pRect) override;
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* pElements,
                                    IDirect3DVertexDeclaration9** ppDecl) override;
    HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override;
    HRESULT SetFVF(DWORD uFvf) override;
    HRESULT GetFVF(DWORD* pFvf) override;
    HRESULT SetStreamSource(UINT uStream, IDirect3DVertexBuffer9* pBuffer, UINT uOffset,
                            UINT uStride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer9* pBuffer) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE eType, UINT uStartVertex, UINT uCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE eType, INT iBaseVertex, UINT uMinIndex,
                                 UINT uNumVertices, UINT uStartIndex, UINT uCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE eType, UINT uCount, const void* pData,
                            UINT uStride) override;
    HRESULT CreateVertexBuffer(UINT uLength, DWORD uUsage, DWORD uFvf, D3DPOOL ePool,
                               IDirect3DVertexBuffer9** ppBuffer, HANDLE* pShared) override;
    HRESULT CreateIndexBuffer(UINT uLength, DWORD uUsage, D3DFORMAT eFormat, D3DPOOL ePool,
                              IDirect3DIndexBuffer9** ppBuffer, HANDLE* pShared) override;
    HRESULT CreateTexture(UINT uWidth, UINT uHeight, UINT uLevels, DWORD uUsage, D3DFORMAT eFormat,
                          D3DPOOL ePool, IDirect3DTexture9** ppTexture, HANDLE* pShared) override;
    HRESULT CreateCubeTexture(UINT uEdge, UINT uLevels, DWORD uUsage, D3DFORMAT eFormat,
                              D3DPOOL ePool, IDirect3DCubeTexture9** ppTexture,
                              HANDLE* pShared) override;
    HRESULT CreateDepthStencilSurface(UINT uWidth, UINT uHeight, D3DFORMAT eFormat,
                                      D3DMULTISAMPLE_TYPE eMultiSample, DWORD uQuality,
                                      BOOL bDiscard, IDirect3DSurface9** ppSurface,
                                      HANDLE* pShared) override;
    HRESULT GetRenderTarget(DWORD uIndex, IDirect3DSurface9** ppSurface) override;
    HRESULT SetRenderTarget(DWORD uIndex, IDirect3DSurface9* pSurface) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppSurface) override;
    HRESULT SetDepthStencilSurface(IDirect3DSurface9* pSurface) override;
    HRESULT StretchRect(IDirect3DSurface9* pSource, const RECT* pSourceRect,
                        IDirect3DSurface9* pDest, const RECT* pDestRect,
                        D3DTEXTUREFILTERTYPE eFilter) override;
    HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE eType, IDirect3DStateBlock9** ppBlock) override;

    // ---- for the effects and the rest of the stand-in ----
    // Before GL calls: the context current on this thread (see cD3d9Presenter).
    // No presented frame is still being copied into the window.
    void Settle() { m_pGlContext->Presenter().Settle(); }
    // Programs used by draws instead of the built-in ones (null: built-in); the user sends its
    // values to the variant each draw picks.
    void SetEffectProgram(sD3d9ProgramSet* pSet, cD3d9ProgramUser* pUser);
    void UseProgram(GLuint uProgram);
    // Reads a colour surface into pOut (rows top first, format's memory order).
    bool ReadSurface(cD3d9Surface* pSurface, const RECT& rRect, void* pOut);

    // Everything a state block keeps.
    struct sStates
    {
        std::array<DWORD, D3DRS_MAX> m_auRender;
        std::array<std::array<DWORD, D3DSAMP_MAX>, k_D3D9_STAGES> m_aauSampler;
        D3DMATRIX m_sWorld, m_sView, m_sProjection;
        D3DVIEWPORT9 m_sViewport;
        std::array<float, 4> m_afClipPlane;
        RECT m_sScissor;
    };
    void CaptureStates(sStates* pOut) const;
    void ApplyStates(const sStates& rStates);

private:
    bool CreateBackBuffer();
    void ReleaseBackBuffer();
    void SetDefaultStates();
    void BindTargets();
    void ApplyRenderStates();
    void ApplySamplers();
    void ApplyInput();
    void UploadDeviceUniforms(sD3d9Program* pProgram);
    bool PrepareDraw();
    // Adds a draw to the frame's key; false when the frame is only keyed (nothing to draw).
    bool KeyDraw(uint64_t uArguments, uint64_t uData);
    bool KeyTargetWork(uint64_t uArguments);
    void TakeNextBackBuffer();
    cD3d9VertexDecl* DeclForFvf(DWORD uFvf);
    void DirtyUniforms() { ++m_uUniformSerial; }
    // The window's client rectangle in its SDL window (origin top left, y down).
    RECT ClientRect() const;

    IDirect3D9* m_pD3d;
    SDL_Window* m_pWindow;
    HWND m_hWnd;
    SDL_GLContext m_pContext = nullptr;
    cD3d9Context* m_pGlContext = nullptr; // one reference, the device's own
    D3DPRESENT_PARAMETERS m_sParams{};

    cD3d9Texture* m_pBackBufferTexture = nullptr;
    // The texture the back buffer alternates with when frames are presented ahead.
    cD3d9Texture* m_pSpareBackBuffer = nullptr;
    // Ahead: the back buffer's texture is the frame presented last, perhaps still being copied
    // into the window. Reads see that frame; the first work into the back buffer takes the
    // other texture (TakeNextBackBuffer).
    bool m_bBackBufferShown = false;
    cD3d9Surface* m_pBackBuffer = nullptr;
    cD3d9Surface* m_pAutoDepth = nullptr;
    cD3d9Surface* m_pRenderTarget = nullptr;
    cD3d9Surface* m_pDepthStencil = nullptr;
    bool m_bTargetsDirty = true;
    cD3d9FrameSkip m_sSkip{false};
    uint64_t m_uRenderKey = 0;
    uint64_t m_uSamplerKey = 0;
    bool m_bStateKeysDirty = true;

    GLuint m_uFramebuffer = 0;
    GLuint m_uReadFramebuffer = 0;
    GLuint m_uVertexArray = 0;
    GLuint m_uStreamBuffer = 0; // DrawPrimitiveUP data
    GLuint m_uBoundProgram = 0;

    sStates m_sStates{};
    bool m_bRenderStatesDirty = true;
    std::array<GLuint, k_D3D9_STAGES> m_auSamplerObjects{};
    uint32_t m_uSamplersDirty = 0xffff;
    std::array<IDirect3DBaseTexture9*, k_D3D9_STAGES> m_apTextures{};
    uint32_t m_uTransformSerial = 1; // world, view, projection and stage 0 texture

    cD3d9VertexDecl* m_pDecl = nullptr;
    DWORD m_uFvf = 0;
    std::map<DWORD, cD3d9VertexDecl*> m_mFvfDecls;
    IDirect3DVertexBuffer9* m_pStream = nullptr;
    UINT m_uStreamOffset = 0;
    UINT m_uStreamStride = 0;
    IDirect3DIndexBuffer9* m_pIndices = nullptr;
    bool m_bInputDirty = true;
    bool m_bPretransformed = false;

    sD3d9ProgramSet m_sDefaultPrograms;
    sD3d9ProgramSet* m_pEffectPrograms = nullptr;
    cD3d9ProgramUser* m_pEffectUser = nullptr;
    uint32_t m_uUniformSerial = 1;
};

class cD3d9StateBlock final : public cD3d9RefCounted<IDirect3DStateBlock9>
{
public:
    explicit cD3d9StateBlock(cD3d9Device* pDevice);
    ~cD3d9StateBlock() override;
    HRESULT Capture() override;
    HRESULT Apply() override;

private:
    cD3d9Device* m_pDevice;
    cD3d9Device::sStates m_sStates;
};
