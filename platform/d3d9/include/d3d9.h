#pragma once
// Our Direct3D 9 stand-in (runs over OpenGL 3.3). Interfaces are abstract classes with reference
// counts; Release deletes the object when the count reaches zero. Main thread only.
#include "d3d9types.h"
#include "windows.h"

struct IUnknown
{
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

struct IDirect3DResource9 : public IUnknown
{
    virtual D3DRESOURCETYPE GetType() = 0;
};

struct IDirect3DSurface9 : public IDirect3DResource9
{
    virtual HRESULT GetDesc(D3DSURFACE_DESC* pDesc) = 0;
    // Reading back (D3DLOCK_READONLY) works on every surface, render targets too: rows top first,
    // texels in the surface format's memory order (B, G, R, A for A8R8G8B8).
    virtual HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD uFlags) = 0;
    virtual HRESULT UnlockRect() = 0;
};

struct IDirect3DBaseTexture9 : public IDirect3DResource9
{
    virtual DWORD GetLevelCount() = 0;
};

struct IDirect3DTexture9 : public IDirect3DBaseTexture9
{
    virtual HRESULT GetLevelDesc(UINT uLevel, D3DSURFACE_DESC* pDesc) = 0;
    virtual HRESULT GetSurfaceLevel(UINT uLevel, IDirect3DSurface9** ppSurface) = 0;
    virtual HRESULT LockRect(UINT uLevel, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                             DWORD uFlags) = 0;
    virtual HRESULT UnlockRect(UINT uLevel) = 0;
};

struct IDirect3DCubeTexture9 : public IDirect3DBaseTexture9
{
    virtual HRESULT GetLevelDesc(UINT uLevel, D3DSURFACE_DESC* pDesc) = 0;
    virtual HRESULT LockRect(D3DCUBEMAP_FACES eFace, UINT uLevel, D3DLOCKED_RECT* pLockedRect,
                             const RECT* pRect, DWORD uFlags) = 0;
    virtual HRESULT UnlockRect(D3DCUBEMAP_FACES eFace, UINT uLevel) = 0;
};

struct IDirect3DVertexBuffer9 : public IDirect3DResource9
{
    virtual HRESULT Lock(UINT uOffset, UINT uSize, void** ppData, DWORD uFlags) = 0;
    virtual HRESULT Unlock() = 0;
};

struct IDirect3DIndexBuffer9 : public IDirect3DResource9
{
    virtual HRESULT Lock(UINT uOffset, UINT uSize, void** ppData, DWORD uFlags) = 0;
    virtual HRESULT Unlock() = 0;
};

struct IDirect3DVertexDeclaration9 : public IUnknown
{
    virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9* pElements, UINT* pCount) = 0;
};

// Captures render states, sampler states, transforms, viewport and clip plane.
struct IDirect3DStateBlock9 : public IUnknown
{
    virtual HRESULT Capture() = 0;
    virtual HRESULT Apply() = 0;
};

struct IDirect3DDevice9 : public IUnknown
{
    virtual HRESULT TestCooperativeLevel() = 0;
    // Resizes the back buffer and depth buffer to the record (0 = the window's client size, written
    // back) and restores the default states. Resources of every pool survive.
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* pParams) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT Present(const RECT* pSource, const RECT* pDest, HWND hOverride,
                            const void* pDirtyRegion) = 0;
    virtual HRESULT Clear(DWORD uCount, const RECT* pRects, DWORD uFlags, D3DCOLOR uColor, float fZ,
                          DWORD uStencil) = 0;

    virtual HRESULT SetViewport(const D3DVIEWPORT9* pViewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT9* pViewport) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE eState, const D3DMATRIX* pMatrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE eState, D3DMATRIX* pMatrix) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE eState, DWORD uValue) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE eState, DWORD* pValue) = 0;
    virtual HRESULT SetSamplerState(DWORD uSampler, D3DSAMPLERSTATETYPE eType, DWORD uValue) = 0;
    virtual HRESULT GetSamplerState(DWORD uSampler, D3DSAMPLERSTATETYPE eType, DWORD* pValue) = 0;
    virtual HRESULT SetTexture(DWORD uStage, IDirect3DBaseTexture9* pTexture) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) = 0;
    // Plane in clip space (after world, view and projection).
    virtual HRESULT SetClipPlane(DWORD uIndex, const float* pPlane) = 0;
    // Draws and clears touch only the rectangle's pixels while D3DRS_SCISSORTESTENABLE is TRUE;
    // it becomes the whole target at Reset and SetRenderTarget.
    virtual HRESULT SetScissorRect(const RECT* pRect) = 0;
    virtual HRESULT GetScissorRect(RECT* pRect) = 0;

    virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* pElements,
                                            IDirect3DVertexDeclaration9** ppDecl) = 0;
    virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) = 0;
    virtual HRESULT SetFVF(DWORD uFvf) = 0;
    virtual HRESULT GetFVF(DWORD* pFvf) = 0;
    virtual HRESULT SetStreamSource(UINT uStream, IDirect3DVertexBuffer9* pBuffer, UINT uOffset,
                                    UINT uStride) = 0;
    virtual HRESULT SetIndices(IDirect3DIndexBuffer9* pBuffer) = 0;

    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE eType, UINT uStartVertex, UINT uCount) = 0;
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE eType, INT iBaseVertex, UINT uMinIndex,
                                         UINT uNumVertices, UINT uStartIndex, UINT uCount) = 0;
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE eType, UINT uCount, const void* pData,
                                    UINT uStride) = 0;

    virtual HRESULT CreateVertexBuffer(UINT uLength, DWORD uUsage, DWORD uFvf, D3DPOOL ePool,
                                       IDirect3DVertexBuffer9** ppBuffer, HANDLE* pShared) = 0;
    virtual HRESULT CreateIndexBuffer(UINT uLength, DWORD uUsage, D3DFORMAT eFormat, D3DPOOL ePool,
                                      IDirect3DIndexBuffer9** ppBuffer, HANDLE* pShared) = 0;
    virtual HRESULT CreateTexture(UINT uWidth, UINT uHeight, UINT uLevels, DWORD uUsage,
                                  D3DFORMAT eFormat, D3DPOOL ePool, IDirect3DTexture9** ppTexture,
                                  HANDLE* pShared) = 0;
    virtual HRESULT CreateCubeTexture(UINT uEdge, UINT uLevels, DWORD uUsage, D3DFORMAT eFormat,
                                      D3DPOOL ePool, IDirect3DCubeTexture9** ppTexture,
                                      HANDLE* pShared) = 0;
    virtual HRESULT CreateDepthStencilSurface(UINT uWidth, UINT uHeight, D3DFORMAT eFormat,
                                              D3DMULTISAMPLE_TYPE eMultiSample, DWORD uQuality,
                                              BOOL bDiscard, IDirect3DSurface9** ppSurface,
                                              HANDLE* pShared) = 0;

    virtual HRESULT GetRenderTarget(DWORD uIndex, IDirect3DSurface9** ppSurface) = 0;
    virtual HRESULT SetRenderTarget(DWORD uIndex, IDirect3DSurface9* pSurface) = 0;
    virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppSurface) = 0;
    virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* pSurface) = 0;
    virtual HRESULT StretchRect(IDirect3DSurface9* pSource, const RECT* pSourceRect,
                                IDirect3DSurface9* pDest, const RECT* pDestRect,
                                D3DTEXTUREFILTERTYPE eFilter) = 0;
    virtual HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE eType, IDirect3DStateBlock9** ppBlock) = 0;
};

struct IDirect3D9 : public IUnknown
{
    virtual UINT GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(UINT uAdapter, DWORD uFlags,
                                         D3DADAPTER_IDENTIFIER9* pIdentifier) = 0;
    virtual UINT GetAdapterModeCount(UINT uAdapter, D3DFORMAT eFormat) = 0;
    virtual HRESULT EnumAdapterModes(UINT uAdapter, D3DFORMAT eFormat, UINT uMode,
                                     D3DDISPLAYMODE* pMode) = 0;
    virtual HRESULT GetAdapterDisplayMode(UINT uAdapter, D3DDISPLAYMODE* pMode) = 0;
    virtual HRESULT CheckDeviceType(UINT uAdapter, D3DDEVTYPE eType, D3DFORMAT eAdapterFormat,
                                    D3DFORMAT eBackBufferFormat, BOOL bWindowed) = 0;
    virtual HRESULT CheckDeviceFormat(UINT uAdapter, D3DDEVTYPE eType, D3DFORMAT eAdapterFormat,
                                      DWORD uUsage, D3DRESOURCETYPE eResource,
                                      D3DFORMAT eCheckFormat) = 0;
    virtual HRESULT CheckDeviceMultiSampleType(UINT uAdapter, D3DDEVTYPE eType,
                                               D3DFORMAT eSurfaceFormat, BOOL bWindowed,
                                               D3DMULTISAMPLE_TYPE eMultiSample,
                                               DWORD* pQualityLevels) = 0;
    virtual HRESULT GetDeviceCaps(UINT uAdapter, D3DDEVTYPE eType, D3DCAPS9* pCaps) = 0;
    // The device renders into the window behind hFocus/pParams->hDeviceWindow, which must be an
    // OpenGL-capable window of the Win32 stand-in.
    virtual HRESULT CreateDevice(UINT uAdapter, D3DDEVTYPE eType, HWND hFocus, DWORD uFlags,
                                 D3DPRESENT_PARAMETERS* pParams, IDirect3DDevice9** ppDevice) = 0;
};

// Null when SDL's video cannot start (no display). Display modes: the desktop's modes, the usual
// sizes from 800x600 up, and the size of every open window (so a configured window size is listed).
IDirect3D9* Direct3DCreate9(UINT uSdkVersion);
