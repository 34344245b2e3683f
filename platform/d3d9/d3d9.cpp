// The Direct3D object: one adapter (the GL renderer), its display modes and capabilities.
#include "d3d9device.h"
#include "win32_sdl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Answers adapter queries from SDL's present state and stores nothing itself, so answers can
// change with the displays and windows. Each device holds a reference to it, so the destructor,
// which gives back SDL's video subsystem, runs after the last device has let go.
class cD3d9 final : public cD3d9RefCounted<IDirect3D9>
{
public:
    cD3d9() = default;
    ~cD3d9() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

    UINT GetAdapterCount() override { return 1; }
    HRESULT GetAdapterIdentifier(UINT uAdapter, DWORD uFlags,
                                 D3DADAPTER_IDENTIFIER9* pIdentifier) override;
    UINT GetAdapterModeCount(UINT uAdapter, D3DFORMAT eFormat) override;
    HRESULT EnumAdapterModes(UINT uAdapter, D3DFORMAT eFormat, UINT uMode,
                             D3DDISPLAYMODE* pMode) override;
    HRESULT GetAdapterDisplayMode(UINT uAdapter, D3DDISPLAYMODE* pMode) override;
    HRESULT CheckDeviceType(UINT uAdapter, D3DDEVTYPE eType, D3DFORMAT eAdapterFormat,
                            D3DFORMAT eBackBufferFormat, BOOL bWindowed) override;
    HRESULT CheckDeviceFormat(UINT uAdapter, D3DDEVTYPE eType, D3DFORMAT eAdapterFormat,
                              DWORD uUsage, D3DRESOURCETYPE eResource,
                              D3DFORMAT eCheckFormat) override;
    HRESULT CheckDeviceMultiSampleType(UINT uAdapter, D3DDEVTYPE eType, D3DFORMAT eSurfaceFormat,
                                       BOOL bWindowed, D3DMULTISAMPLE_TYPE eMultiSample,
                                       DWORD* pQualityLevels) override;
    HRESULT GetDeviceCaps(UINT uAdapter, D3DDEVTYPE eType, D3DCAPS9* pCaps) override;
    HRESULT CreateDevice(UINT uAdapter, D3DDEVTYPE eType, HWND hFocus, DWORD uFlags,
                         D3DPRESENT_PARAMETERS* pParams, IDirect3DDevice9** ppDevice) override;

private:
    std::vector<D3DDISPLAYMODE> Modes() const;
};

HRESULT cD3d9::GetAdapterIdentifier(UINT uAdapter, DWORD uFlags,
                                    D3DADAPTER_IDENTIFIER9* pIdentifier)
{
    if (uAdapter != 0 || pIdentifier == nullptr)
        return D3DERR_INVALIDCALL;
    std::memset(pIdentifier, 0, sizeof(*pIdentifier));
    std::snprintf(pIdentifier->Driver, sizeof(pIdentifier->Driver), "opengl");
    std::snprintf(pIdentifier->Description, sizeof(pIdentifier->Description), "OpenGL 3.3 (%s)",
                  SDL_GetCurrentVideoDriver());
    std::snprintf(pIdentifier->DeviceName, sizeof(pIdentifier->DeviceName), "DISPLAY1");
    return D3D_OK;
}

// Gathers the display's own modes, the usual sizes and the sizes of existing windows, then sorts
// them and drops duplicates. A size without a rate takes the desktop's, or 60 when that is
// unknown: on a 75 Hz desktop the listed 1280 x 720 becomes 1280 x 720 at 75.
std::vector<D3DDISPLAYMODE> cD3d9::Modes() const
{
    std::vector<D3DDISPLAYMODE> aModes;
    int iRefresh = 60;
    SDL_DisplayMode sDesktop;
    if (SDL_GetDesktopDisplayMode(0, &sDesktop) == 0 && sDesktop.refresh_rate > 0)
        iRefresh = sDesktop.refresh_rate;
    auto Add = [&](int iW, int iH, int iHz)
    {
        if (iW > 0 && iH > 0)
            aModes.push_back(
                {(UINT)iW, (UINT)iH, (UINT)(iHz > 0 ? iHz : iRefresh), D3DFMT_X8R8G8B8});
    };
    int iCount = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < iCount; ++i)
    {
        SDL_DisplayMode sMode;
        // Modes under 24 bits per pixel are left out because Add reports its entries as X8R8G8B8.
        if (SDL_GetDisplayMode(0, i, &sMode) == 0 && SDL_BITSPERPIXEL(sMode.format) >= 24)
            Add(sMode.w, sMode.h, sMode.refresh_rate);
    }
    // The back buffer is an off-screen image scaled into the window, so any size can be offered.
    static const int k_aaUsual[][2] = {{800, 600},   {1024, 768},  {1280, 720},  {1280, 800},
                                       {1280, 960},  {1280, 1024}, {1366, 768},  {1600, 900},
                                       {1600, 1200}, {1680, 1050}, {1920, 1080}, {1920, 1200}};
    for (const auto& a : k_aaUsual)
        Add(a[0], a[1], 0);
    // Window ids are small numbers handed out in order.
    for (Uint32 uId = 1; uId < 256; ++uId)
    {
        SDL_Window* pWindow = SDL_GetWindowFromID(uId);
        if (pWindow == nullptr)
            continue;
        int iW = 0, iH = 0;
        SDL_GetWindowSize(pWindow, &iW, &iH);
        Add(iW, iH, 0);
    }
    // Sorting gives modes a repeatable index and puts equal ones side by side, which std::unique
    // needs because it compares neighbours. Both comparisons must cover the same three fields: 800
    // x 600 at 60 and at 75 both stay, while a second 800 x 600 at 60 goes.
    std::sort(aModes.begin(), aModes.end(),
              [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b)
              {
                  if (a.Width != b.Width)
                      return a.Width < b.Width;
                  if (a.Height != b.Height)
                      return a.Height < b.Height;
                  return a.RefreshRate < b.RefreshRate;
              });
    aModes.erase(std::unique(aModes.begin(), aModes.end(),
                             [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
                                 return a.Width == b.Width && a.Height == b.Height &&
                                        a.RefreshRate == b.RefreshRate;
                             }),
                 aModes.end());
    return aModes;
}

// Builds the same list as EnumAdapterModes, so indexes below this count are valid there as long as
// no display or window changes in between. Formats other than X8R8G8B8 have no modes.
UINT cD3d9::GetAdapterModeCount(UINT uAdapter, D3DFORMAT eFormat)
{
    if (uAdapter != 0 || eFormat != D3DFMT_X8R8G8B8)
        return 0;
    return (UINT)Modes().size();
}

// Builds the list anew for each call; an index at or past its end gives D3DERR_INVALIDCALL, which
// also marks the end for a caller that counts upwards.
HRESULT cD3d9::EnumAdapterModes(UINT uAdapter, D3DFORMAT eFormat, UINT uMode, D3DDISPLAYMODE* pMode)
{
    if (uAdapter != 0 || eFormat != D3DFMT_X8R8G8B8 || pMode == nullptr)
        return D3DERR_INVALIDCALL;
    std::vector<D3DDISPLAYMODE> aModes = Modes();
    if (uMode >= aModes.size())
        return D3DERR_INVALIDCALL;
    *pMode = aModes[uMode];
    return D3D_OK;
}

// SDL reports a refresh rate of 0 when it does not know it; 60 takes its place, the same fallback
// as in Modes.
HRESULT cD3d9::GetAdapterDisplayMode(UINT uAdapter, D3DDISPLAYMODE* pMode)
{
    SDL_DisplayMode sMode;
    if (uAdapter != 0 || pMode == nullptr || SDL_GetDesktopDisplayMode(0, &sMode) != 0)
        return D3DERR_INVALIDCALL;
    *pMode = {(UINT)sMode.w, (UINT)sMode.h,
              (UINT)(sMode.refresh_rate > 0 ? sMode.refresh_rate : 60), D3DFMT_X8R8G8B8};
    return D3D_OK;
}

// The back buffer may carry alpha although the adapter format has none. D3DFMT_UNKNOWN passes for
// windowed use, and the device's CreateBackBuffer later turns it into X8R8G8B8.
HRESULT cD3d9::CheckDeviceType(UINT uAdapter, D3DDEVTYPE eType, D3DFORMAT eAdapterFormat,
                               D3DFORMAT eBackBufferFormat, BOOL bWindowed)
{
    if (uAdapter != 0 || eType != D3DDEVTYPE_HAL || eAdapterFormat != D3DFMT_X8R8G8B8)
        return D3DERR_NOTAVAILABLE;
    bool bBackBuffer = eBackBufferFormat == D3DFMT_A8R8G8B8 ||
                       eBackBufferFormat == D3DFMT_X8R8G8B8 ||
                       (bWindowed && eBackBufferFormat == D3DFMT_UNKNOWN);
    return bBackBuffer ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// Depth use is tested against the three formats that the device can create as renderbuffers; other
// uses depend on whether D3d9GlFormat finds a GL equivalent. The adapter format and the resource
// type do not influence the answer.
HRESULT cD3d9::CheckDeviceFormat(UINT uAdapter, D3DDEVTYPE eType, D3DFORMAT eAdapterFormat,
                                 DWORD uUsage, D3DRESOURCETYPE eResource, D3DFORMAT eCheckFormat)
{
    if (uAdapter != 0 || eType != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    if (uUsage & D3DUSAGE_DEPTHSTENCIL)
        return (eCheckFormat == D3DFMT_D24S8 || eCheckFormat == D3DFMT_D24X8 ||
                eCheckFormat == D3DFMT_D16)
                   ? D3D_OK
                   : D3DERR_NOTAVAILABLE;
    sD3d9GlFormat sGl;
    return D3d9GlFormat(eCheckFormat, &sGl) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT cD3d9::CheckDeviceMultiSampleType(UINT uAdapter, D3DDEVTYPE eType, D3DFORMAT eSurfaceFormat,
                                          BOOL bWindowed, D3DMULTISAMPLE_TYPE eMultiSample,
                                          DWORD* pQualityLevels)
{
    // No multisampling: every mode the adapter lists carries none.
    if (pQualityLevels != nullptr)
        *pQualityLevels = eMultiSample == D3DMULTISAMPLE_NONE ? 1 : 0;
    return eMultiSample == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
}

// The structure is zeroed first, so a capability not set below reads as absent. Limits here have
// counterparts in the device: SetClipPlane accepts one plane, and CreateDepthStencilSurface uses
// the same bound of 8192 per side. Raise them together.
HRESULT cD3d9::GetDeviceCaps(UINT uAdapter, D3DDEVTYPE eType, D3DCAPS9* pCaps)
{
    if (uAdapter != 0 || eType != D3DDEVTYPE_HAL || pCaps == nullptr)
        return D3DERR_INVALIDCALL;
    std::memset(pCaps, 0, sizeof(*pCaps));
    pCaps->DeviceType = eType;
    pCaps->AdapterOrdinal = uAdapter;
    pCaps->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    pCaps->DevCaps2 = D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES;
    // Table fog is emulated in every program; anisotropic filtering is not offered, so the
    // game takes the "linear" effect folder.
    pCaps->RasterCaps = D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG;
    pCaps->StencilCaps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE;
    pCaps->MaxTextureWidth = pCaps->MaxTextureHeight = 8192;
    pCaps->MaxAnisotropy = 1;
    pCaps->MaxTextureBlendStages = 8;
    pCaps->MaxSimultaneousTextures = 8;
    pCaps->MaxUserClipPlanes = 1;
    pCaps->VertexShaderVersion = D3DVS_VERSION(3, 0);
    pCaps->PixelShaderVersion = D3DPS_VERSION(3, 0);
    return D3D_OK;
}

// Validates the request, finds the SDL window and leaves the GL work to Init. After the first
// check *ppDevice is null until success, and *pParams gets the filled-in size, format, buffer
// count and window only when the device was made.
HRESULT cD3d9::CreateDevice(UINT uAdapter, D3DDEVTYPE eType, HWND hFocus, DWORD uFlags,
                            D3DPRESENT_PARAMETERS* pParams, IDirect3DDevice9** ppDevice)
{
    if (ppDevice == nullptr || pParams == nullptr || uAdapter != 0 || eType != D3DDEVTYPE_HAL)
        return D3DERR_INVALIDCALL;
    *ppDevice = nullptr;
    if (pParams->MultiSampleType != D3DMULTISAMPLE_NONE ||
        (pParams->EnableAutoDepthStencil && pParams->AutoDepthStencilFormat != D3DFMT_D24S8 &&
         pParams->AutoDepthStencilFormat != D3DFMT_D24X8 &&
         pParams->AutoDepthStencilFormat != D3DFMT_D16))
        return D3DERR_INVALIDCALL;
    // The device window has priority over the focus window. The choice goes into the copy given to
    // Init, so the caller's structure stays unchanged on failure.
    HWND hWindow = pParams->hDeviceWindow != nullptr ? pParams->hDeviceWindow : hFocus;
    SDL_Window* pWindow = D3d9WindowFromHwnd(hWindow);
    if (pWindow == nullptr)
        return D3DERR_INVALIDCALL;
    cD3d9Device* pDevice = new cD3d9Device(this, pWindow, hWindow);
    D3DPRESENT_PARAMETERS sParams = *pParams;
    sParams.hDeviceWindow = hWindow;
    HRESULT hr = pDevice->Init(&sParams);
    if (FAILED(hr))
    {
        // Drops the creation reference; the device's destructor then frees whatever Init had
        // already made.
        pDevice->Release();
        return hr;
    }
    *pParams = sParams;
    *ppDevice = pDevice;
    return D3D_OK;
}
} // namespace

// The version is tested first, so a mismatch returns without starting SDL video. The caller owns
// the returned reference.
IDirect3D9* Direct3DCreate9(UINT uSdkVersion)
{
    if (uSdkVersion != D3D_SDK_VERSION || !Win32StartSdlVideo())
        return nullptr;
    return new cD3d9();
}

// Used by CreateDevice, which refuses a handle that yields null. The Win32 lookup goes first; the
// scan over window ids is the fallback.
SDL_Window* D3d9WindowFromHwnd(HWND hWnd)
{
    if (hWnd == nullptr)
        return nullptr;
    SDL_Window* pWin32 = Win32GetSdlWindow(hWnd);
    if (pWin32 != nullptr)
        return pWin32;
    // Test windows made without the Win32 stand-in are handed out as the SDL window itself.
    for (Uint32 uId = 1; uId < 256; ++uId)
    {
        SDL_Window* pWindow = SDL_GetWindowFromID(uId);
        if (pWindow == nullptr)
            continue;
        // Compares addresses without reading through hWnd, so a handle that is no SDL window
        // simply matches nothing.
        if ((void*)pWindow == (void*)hWnd)
            return pWindow;
    }
    return nullptr;
}
