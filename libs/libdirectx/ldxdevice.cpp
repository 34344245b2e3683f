/*
 * Owns the Direct3D 9 device and the managers that draw with it, from choosing an adapter to
 * presenting a frame. Init picks adapter, formats and capability level, creates the device, then
 * starts the managers; Close takes them down before the device is released. Each frame,
 * CheckDevice must succeed before drawing, SelectView chooses the view, and the scene, overlay and
 * time-warp calls draw into it. Layout changes and lost devices share one path: a pending flag
 * that CheckDevice turns into a Reset. The remaining methods load or create engine objects,
 * reading files through two fixed buffers.
 */
#include "ldxdevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "d3dx9.h"
#include "lcapplication.h"
#include "lcfilemanager.h"
#include "lcfilesystem.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lgcheck.h"
#include "lgfog.h"
#include "lcmemorymanager.h"
#include "lcstreamfile.h"
#include "lcstreammem.h"
#include "ldxdeviceresourcemanager.h"
#include "ldxdisplay.h"
#include "ldxfontmanager.h"
#include "lgfonthandle.h"
#include "ldxsprite2d.h"
#include "ldxhelper2dgraph.h"
#include "ldxhelpermanager.h"
#include "ldximmediate3d.h"
#include "ldxparticleatomic.h"
#include "ldxshapemanager.h"
#include "ldxhudtext.h"
#include "ldxlightmanager.h"
#include "ldxlightmapscene.h"
#include "ldxmaterial.h"
#include "ldxobject.h"
#include "ldxobjectatomic.h"
#include "ldxobjectmain.h"
#include "ldxreflectionmanager.h"
#include "ldxrendertexture.h"
#include "ldxshader.h"
#include "ldxshadermanager.h"
#include "ldxtablefogeffect.h"
#include "ldxtimewarpeffect.h"
#include "lgskybox.h"
#include "ldxlensflaremain.h"
#include "ldxscenemanager.h"
#include "ldxtexture.h"
#include "lgcamerasettings.h"
#include "lgmaterialsubset.h"
#include "lgrecordstream.h"
#include "lgresourcecache.h"
#include "lwbase.h"
#include "lwdisplay.h"
#include "lwfileutils.h"
#include "windows.h"

namespace
{
// Returns null when there is no application. Callers must then choose a default: Init takes
// adapter 0, and SubstituteWaterModel treats the water detail as switched on.
const lwDisplay* ApplicationDisplay()
{
    return g_pApplication != nullptr ? static_cast<const lwDisplay*>(g_pApplication->GetDisplay())
                                     : nullptr;
}

// A machine the game cannot run on: the reason in one report, then the program ends.
[[noreturn]] void EndOnUnsupportedMachine(const char* pReason)
{
    LC_ERROR("%s", pReason);
    ErrorExit(-1);
}

// The counter has no meaningful starting point, so the difference between two calls is what
// counts. With a frequency of 10,000,000, a difference of 30,000,000 ticks is 3 seconds.
double Seconds()
{
    LARGE_INTEGER sNow, sFrequency;
    QueryPerformanceCounter(&sNow);
    QueryPerformanceFrequency(&sFrequency);
    return (double)sNow.QuadPart / (double)sFrequency.QuadPart;
}
} // namespace

ldxDevice::ldxDevice()
{
    // CreateDevice and SetRenderViews fill these parameters later, and Reset hands them to
    // Direct3D again, so they must not start with stray values.
    std::memset(&m_sParams, 0, sizeof(m_sParams));
    std::memset(&m_sCaps.m_sCaps, 0, sizeof(m_sCaps.m_sCaps));
    m_pDisplay = LC_NEW(ldxDisplay)();
    // Object files and textures get a buffer each, so a texture read while an object file is still
    // being parsed leaves the object's bytes intact.
    m_pObjectBuffer = static_cast<uint8_t*>(LC_ALLOC(k_IO_BUFFER_SIZE));
    m_pTextureBuffer = static_cast<uint8_t*>(LC_ALLOC(k_IO_BUFFER_SIZE));
    m_pSceneManager = LC_NEW(ldxSceneManager)();
    m_pReflections = LC_NEW(ldxReflectionManager)();
    m_pShapeManager = LC_NEW(ldxShapeManager)();
}

ldxDevice::~ldxDevice()
{
    LC_ASSERT(!m_bInit, "close before destroy");
    // Also what a failed Init left behind.
    Close();
    // The scene manager and the reflections are created in the constructor and outlive Close,
    // which shuts them down without deleting them. They can go here because Close has already run.
    LC_DELETE(m_pSceneManager);
    LC_DELETE(m_pReflections);
    LC_FREE(m_pObjectBuffer);
    LC_FREE(m_pTextureBuffer);
    LC_DELETE(m_pDisplay);
}

void ldxDevice::PickAdapter()
{
    // A PerfHUD adapter takes precedence, with the reference device type.
    for (UINT i = 0; i < m_pD3d->GetAdapterCount(); ++i)
    {
        D3DADAPTER_IDENTIFIER9 sId;
        if (SUCCEEDED(m_pD3d->GetAdapterIdentifier(i, 0, &sId)) &&
            std::strstr(sId.Description, "PerfHUD") != nullptr)
        {
            m_uAdapter = i;
            m_eDeviceType = D3DDEVTYPE_REF;
            break;
        }
    }
    // Full screen asks for a 32-bit back buffer with alpha on an X8R8G8B8 display. In a window the
    // adapter's current desktop format is tested instead, with an unknown back buffer format,
    // which means the same format as the display.
    auto Check = [&](UINT uAdapter)
    {
        if (m_bFullScreen)
            return SUCCEEDED(m_pD3d->CheckDeviceType(uAdapter, m_eDeviceType, D3DFMT_X8R8G8B8,
                                                     D3DFMT_A8R8G8B8, FALSE));
        D3DDISPLAYMODE sMode;
        D3DFORMAT eFormat = SUCCEEDED(m_pD3d->GetAdapterDisplayMode(uAdapter, &sMode))
                                ? sMode.Format
                                : D3DFMT_X8R8G8B8;
        return SUCCEEDED(
            m_pD3d->CheckDeviceType(uAdapter, m_eDeviceType, eFormat, D3DFMT_UNKNOWN, TRUE));
    };
    if (Check(m_uAdapter))
        return;
    // A configured adapter that fails the test gives way to adapter 0. If adapter 0 was the one
    // that failed, testing it again would change nothing, so the program ends.
    if (m_uAdapter > 0 && Check(0))
    {
        m_uAdapter = 0;
        return;
    }
    EndOnUnsupportedMachine(
        m_bFullScreen ? "No suitable graphic adapter was found for full screen mode.\n"
                        "D3DFMT_A8R8G8B8 not supported in Full screen mod\nQuorvel will now closed."
                      : "No suitable graphic adapter was found.\nPlease contact your publisher.\n"
                        "Quorvel will now closed.");
}

void ldxDevice::PickDepthFormat()
{
    // The formats are tried from best to least, and the first one the adapter accepts wins. Of the
    // three, D24S8 alone has stencil bits, so settling for either of the others turns off what
    // depends on m_bStencil.
    for (D3DFORMAT eFormat : {D3DFMT_D24S8, D3DFMT_D24X8, D3DFMT_D16})
    {
        if (SUCCEEDED(m_pD3d->CheckDeviceFormat(m_uAdapter, m_eDeviceType, D3DFMT_X8R8G8B8,
                                                D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, eFormat)))
        {
            m_sCaps.m_eDepthFormat = eFormat;
            m_sCaps.m_bStencil = eFormat == D3DFMT_D24S8;
            return;
        }
    }
    EndOnUnsupportedMachine("No suitable depth buffer found.\nPlease contact your publisher.\n"
                            "Quorvel will now closed.");
}

void ldxDevice::ReadShaderLevel()
{
    const D3DCAPS9& r = m_sCaps.m_sCaps;
    uint32_t uLevel = 0;
    if (r.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
    {
        DWORD vs = r.VertexShaderVersion, ps = r.PixelShaderVersion;
        // Both shader versions must reach a step, so the weaker one decides. Vertex shader 3.0
        // with pixel shader 2.0 fails the first test and gives level 3; vertex shader 2.0 with
        // pixel shader 1.4 gives level 2.
        if (vs >= D3DVS_VERSION(3, 0) && ps >= D3DPS_VERSION(3, 0))
            uLevel = 4;
        else if (vs >= D3DVS_VERSION(2, 0) && ps >= D3DPS_VERSION(2, 0))
            uLevel = 3;
        else if (vs >= D3DVS_VERSION(1, 1) && ps >= D3DPS_VERSION(1, 4))
            uLevel = 2;
        else if (vs >= D3DVS_VERSION(1, 1) && ps >= D3DPS_VERSION(1, 1))
            uLevel = 1;
    }
    m_sCaps.m_uShaderLevel = uLevel;
    static const uint32_t k_aStages[5] = {0, 4, 6, 16, 16};
    // Level 0 has no pixel shaders, so the number of stages comes from the fixed-function blending
    // limit. From level 1 on the table is indexed by level: level 2 gives 6 stages.
    m_sCaps.m_uTextureStages = uLevel == 0 ? r.MaxTextureBlendStages : k_aStages[uLevel];
}

bool ldxDevice::CreateDevice()
{
    std::memset(&m_sParams, 0, sizeof(m_sParams));
    const lwDisplay* pMode = ApplicationDisplay();
    if (m_bFullScreen && pMode != nullptr)
    {
        m_sParams.BackBufferFormat = D3DFMT_A8R8G8B8;
        m_sParams.BackBufferWidth = (UINT)pMode->m_iWidth;
        m_sParams.BackBufferHeight = (UINT)pMode->m_iHeight;
        m_sParams.FullScreen_RefreshRateInHz = (UINT)pMode->m_iRefreshRate;
        m_sParams.Windowed = FALSE;
    }
    else
    {
        // The back buffer size stays zero from the memset, which makes Direct3D use the client
        // area of the device window and write the real size back into m_sParams. Init reads that
        // size for the main view and the time-warp.
        m_sParams.BackBufferFormat = D3DFMT_UNKNOWN;
        m_sParams.Windowed = TRUE;
    }
    m_sParams.BackBufferCount = 1;
    m_sParams.MultiSampleType = D3DMULTISAMPLE_NONE; // every listed mode carries none
    m_sParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_sParams.hDeviceWindow = m_hWindow;
    m_sParams.EnableAutoDepthStencil = TRUE;
    m_sParams.AutoDepthStencilFormat = m_sCaps.m_eDepthFormat;
    m_sParams.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (FAILED(m_pD3d->CreateDevice(m_uAdapter, m_eDeviceType, m_hWindow,
                                    D3DCREATE_HARDWARE_VERTEXPROCESSING, &m_sParams, &m_pDevice)))
        return false;
    // Direct3D fails a clear that names the stencil when the depth buffer has none, so the stencil
    // flag is added for a stencil format alone.
    m_uClearFlags =
        D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | (m_sCaps.m_bStencil ? D3DCLEAR_STENCIL : 0);
    m_bResetPending = false;
    return true;
}

void ldxDevice::SetDefaultStates()
{
    // A new device and a reset one both start from Direct3D's own defaults, so Init and Reset each
    // call this. Code that changes one of these states and expects the usual look afterwards has
    // to put it back.
    IDirect3DDevice9* d = m_pDevice;
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // The blend factors are set although blending is off, so a pass that merely enables blending
    // gets ordinary source-alpha transparency.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHAREF, 0);
    // With reference 0 and the greater test, a pass that enables alpha testing discards the pixels
    // whose alpha is exactly 0.
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    d->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    d->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    d->SetRenderState(D3DRS_STENCILREF, 0);
    d->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
    d->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
    d->SetRenderState(D3DRS_TWOSIDEDSTENCILMODE, FALSE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
    d->SetRenderState(D3DRS_COLORVERTEX, FALSE);
    d->SetRenderState(D3DRS_CLIPPING, TRUE);
    if (m_sCaps.m_sCaps.RasterCaps & D3DPRASTERCAPS_ANISOTROPY)
    {
        // The card's limit is capped at 10: a card reporting 16 gets 10, one reporting 4 keeps 4.
        // Sampler 0 alone is changed; the other samplers keep their own filters.
        d->SetSamplerState(0, D3DSAMP_MAXANISOTROPY,
                           std::min<DWORD>(m_sCaps.m_sCaps.MaxAnisotropy, 10));
        d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_ANISOTROPIC);
        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_ANISOTROPIC);
    }
}

bool ldxDevice::Init(HWND__* hWindow)
{
    m_hWindow = hWindow;
    m_pD3d = Direct3DCreate9(D3D_SDK_VERSION);
    // Direct3DCreate9 returns null when the installed runtime does not match the headers' SDK
    // version. EndOnUnsupportedMachine does not return, so the code after each such test can rely
    // on the condition having held.
    if (m_pD3d == nullptr)
        EndOnUnsupportedMachine("DirectX 9.0c or better is not installed.\nQuorvel will now closed.");
    lwBase* pApp = g_pWinApp;
    m_bFullScreen = pApp != nullptr && pApp->IsFullScreen();
    const lwDisplay* pMode = ApplicationDisplay();
    // A negative device number in the display settings counts as adapter 0. PickAdapter may still
    // replace the choice, so the modes, formats and capabilities below must be queried after it.
    m_uAdapter = pMode != nullptr ? (uint32_t)std::max(pMode->m_iDevice, 0) : 0;
    m_eDeviceType = D3DDEVTYPE_HAL;
    PickAdapter();
    sDisplayInitParams sInit = {m_pD3d, m_uAdapter, D3DFMT_X8R8G8B8, 32};
    m_pDisplay->Init(&sInit);
    // The configured mode must be in the display's list at 32 bits per pixel with the same size
    // and refresh rate. This is tested in a window too, whenever the application supplies a
    // display.
    if (pMode != nullptr && m_pDisplay->FindMode(pMode->m_iWidth, pMode->m_iHeight, 32,
                                                 pMode->m_iRefreshRate) == nullptr)
        EndOnUnsupportedMachine("Graphic mode is not supported.\nQuorvel will now closed.");
    PickDepthFormat();
    m_sCaps.m_eAdapterFormat = D3DFMT_X8R8G8B8;
    if (FAILED(m_pD3d->GetDeviceCaps(m_uAdapter, m_eDeviceType, &m_sCaps.m_sCaps)))
        return false;
    ReadShaderLevel();
    // CreateDevice asks for hardware vertex processing, which such a card cannot give, so the
    // program ends here with a clearer reason.
    if ((m_sCaps.m_sCaps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) == 0)
        EndOnUnsupportedMachine("Graphic card not supported (doesn't support Hardware Transform "
                                "and Lightning).\nQuorvel will now closed.");
    if (m_bFullScreen && pApp != nullptr && pMode != nullptr)
    {
        HWND hMain = pApp->GetMainWindow();
        SetWindowLongA(hMain, GWL_STYLE, (LONG)WS_POPUP);
        // SWP_FRAMECHANGED makes Windows apply the style set just above; without it the old frame
        // could stay. The window has to be a borderless one of the mode's size before the
        // full-screen device is created on it.
        if (!SetWindowPos(hMain, nullptr, 0, 0, pMode->m_iWidth, pMode->m_iHeight,
                          SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE))
            EndOnUnsupportedMachine("Fullscreen mode cannot be initialized.\nQuorvel will now closed.");
    }
    if (!CreateDevice())
        EndOnUnsupportedMachine("Nimbrost Graphic Engine cannot be initialized.\nQuorvel will now closed.");
    SetDefaultStates();
    for (ldxRenderView& rView : m_aViews)
        rView = ldxRenderView();
    m_uCurrentView = k_MAIN_CAMERA_VIEW;
    // The main camera view covers the whole back buffer. Its size can be read now because
    // CreateDevice has filled in m_sParams, in a window as well.
    m_aViews[k_MAIN_CAMERA_VIEW].SetViewportSize(m_sParams.BackBufferWidth,
                                                 m_sParams.BackBufferHeight);
    // Below shader level 1 the pointer stays null. The other methods here test it before use, and
    // the effects below receive it as it is.
    if (m_sCaps.m_uShaderLevel > 0)
    {
        m_pShaderManager = LC_NEW(ldxShaderManager)();
        m_pShaderManager->Init(this);
    }
    m_pLightManager = LC_NEW(ldxLightManager)();
    m_pLightManager->Init(this);
    m_pResources = LC_NEW(ldxDeviceResourceManager)();
    g_pDevResourceManager = m_pResources;
    m_pTableFog = LC_NEW(ldxTableFogEffect)();
    const DWORD uFogCaps = D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG;
    // Both capability bits are required, so the masked value is compared with the whole mask. A
    // card with table fog but without w-based fog fails the test.
    m_pTableFog->Init(m_pDevice, (m_sCaps.m_sCaps.RasterCaps & uFogCaps) == uFogCaps);
    m_uPostEffectBase = m_sCaps.m_uShaderLevel >= 2 ? 1u : 0x41u;
    m_pTimeWarp = LC_NEW(ldxTimeWarpEffect)();
    m_pTimeWarp->Init(m_pDevice, m_pShaderManager);
    // The warp copies the frame and draws against a stencil.
    const D3DCAPS9& rCaps = m_sCaps.m_sCaps;
    const DWORD uStencilOps = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE;
    // The conditions are ordered so that CreateResources runs last, and not at all on a card that
    // lacks a requirement. From here on m_bTimeWarp tells SetTimeWarp, RenderTimeWarp and Reset
    // whether the effect can be used.
    m_bTimeWarp = m_pShaderManager != nullptr && m_sCaps.m_eDepthFormat == D3DFMT_D24S8 &&
                  (rCaps.StencilCaps & uStencilOps) == uStencilOps &&
                  (rCaps.DevCaps2 & D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES) != 0 &&
                  m_pTimeWarp->CreateResources(m_sParams.BackBufferWidth,
                                               m_sParams.BackBufferHeight, D3DFMT_A8R8G8B8);
    // The scene manager receives the reflection manager, so that one is initialised first.
    m_pReflections->Init(this, m_pShaderManager, m_sCaps.m_bStencil);
    m_pSceneManager->Init(this, m_pReflections);
    // When the 2D part fails, m_bInit stays false although the device and the managers exist; the
    // Close in the destructor releases them.
    if (!Start2D())
        return false;
    m_bInit = true;
    return true;
}

bool ldxDevice::Start2D()
{
    // The shared shape buffers need the finished device, so they are made here and not with the
    // shape manager in the constructor. Close releases them before it lets the device go.
    static_cast<ldxShapeManager*>(m_pShapeManager)->CreateSharedBuffers(m_pDevice);
    m_pHelperManager = LC_NEW(ldxHelperManager)();
    g_pManager = m_pHelperManager;
    m_pSprite2D = LC_NEW(ldxSprite2D)(m_pDevice);
    const HRESULT hr = m_pSprite2D->CreateBuffers();
    if (FAILED(hr))
    {
        const char* pReason =
            hr == E_OUTOFMEMORY ? "D3D could not allocate sufficient memory to complete the call :"
            : hr == D3DERR_INVALIDCALL
                ? "Invalid method call (a method's parameter may have an invalid "
                  "value) :"
            : hr == D3DXERR_INVALIDDATA ? "The data is invalid :"
                                        : "Result from ";
        LC_ERROR("%s%s", pReason, "InitSprite");
        LC_DELETE(m_pSprite2D);
        return false;
    }
    m_pFontManager = LC_NEW(ldxFontManager)();
    g_pFontManager = m_pFontManager;
    // The font's index is stored in m_iDefaultFont, which DrawDebugText uses. Unlike a sprite
    // failure, which makes Init return false, a missing default font ends the program.
    if (!m_pFontManager->FindOrCreateFont(lcStringAlloc("Tahoma"), &m_iDefaultFont, 14.0f, 0.0f))
        EndOnUnsupportedMachine("Default font cannot be created.\nQuorvel will now closed.");
    return true;
}

void ldxDevice::Close()
{
    // Each global is cleared if it still points at this device's own manager, so a manager that
    // something else has installed since stays in place.
    if (g_pFontManager == m_pFontManager)
        g_pFontManager = nullptr;
    LC_DELETE(m_pFontManager);
    m_iDefaultFont = -1;
    // Lightmaps and skybox go while the shader and scene managers still work: unloading clears the
    // lightmap in each shader, and deleting the skybox object passes through the scene manager.
    UnloadLightmaps();
    DeleteSkybox();
    // The destructor also calls Close, perhaps after an Init that failed early or never ran, so
    // what may not have been started is tested before it is closed.
    if (m_pSceneManager->IsInit())
        m_pSceneManager->Close();
    if (m_pReflections->IsInit())
        m_pReflections->Close();
    if (m_pShaderManager != nullptr)
    {
        m_pShaderManager->Close();
        LC_DELETE(m_pShaderManager);
    }
    if (m_pLightManager != nullptr)
    {
        m_pLightManager->Close();
        LC_DELETE(m_pLightManager);
    }
    if (g_pManager == m_pHelperManager)
        g_pManager = nullptr;
    LC_DELETE(m_pHelperManager);
    if (g_pDevResourceManager == m_pResources)
        g_pDevResourceManager = nullptr;
    LC_DELETE(m_pResources);
    static_cast<ldxShapeManager*>(m_pShapeManager)->ReleaseSharedBuffers();
    LC_DELETE(m_pSprite2D);
    LC_DELETE(m_pTimeWarp);
    LC_DELETE(m_pTableFog);
    // The device is released after the managers, whose buffers and textures were created from it,
    // and the Direct3D object after the device it created.
    if (m_pDevice != nullptr)
        m_pDevice->Release();
    m_pDevice = nullptr;
    if (m_pD3d != nullptr)
        m_pD3d->Release();
    m_pD3d = nullptr;
    m_bInit = false;
}

const lgDisplay::tModes& ldxDevice::GetDisplayModes()
{
    LC_ASSERT(m_pDisplay->IsInit() == true);
    return m_pDisplay->GetModes();
}

bool ldxDevice::SetRenderViews(const sScreenRect& rScreen, uint32_t uCount,
                               const sScreenRect* pViews)
{
    UINT uWidth = (UINT)(rScreen.m_iRight - rScreen.m_iLeft);
    UINT uHeight = (UINT)(rScreen.m_iBottom - rScreen.m_iTop);
    if (m_bFullScreen)
    {
        // The mode is looked up at the refresh rate the adapter is running now. If the list has no
        // such mode, the requested size is kept as it is.
        D3DDISPLAYMODE sCurrent = {};
        m_pD3d->GetAdapterDisplayMode(m_uAdapter, &sCurrent);
        const lwDisplay* pMode = m_pDisplay->FindMode((int32_t)uWidth, (int32_t)uHeight, 32,
                                                      (int32_t)sCurrent.RefreshRate);
        if (pMode != nullptr)
        {
            uWidth = (UINT)pMode->m_iWidth;
            uHeight = (UINT)pMode->m_iHeight;
            LC_TRACE("Fullscreen backbuffer updated");
        }
    }
    else
        m_sParams.BackBufferFormat = D3DFMT_UNKNOWN;
    m_sParams.BackBufferWidth = uWidth;
    m_sParams.BackBufferHeight = uHeight;
    // Views beyond k_MAX_LOCAL_VIEWS are dropped, so pViews must hold at least the smaller of
    // uCount and that limit.
    m_uViewCount = std::min<uint32_t>(uCount, k_MAX_LOCAL_VIEWS);
    m_aViews[k_MAIN_CAMERA_VIEW].SetViewportSize(uWidth, uHeight);
    for (uint32_t i = 0; i < m_uViewCount; ++i)
        m_aViews[i].SetViewport(pViews[i].m_iLeft, pViews[i].m_iTop, pViews[i].m_iRight,
                                pViews[i].m_iBottom);
    UpdateFogForViews();
    // The device is not touched yet. The new size takes effect when CheckDevice sees the flag and
    // calls Reset, so the viewports set here describe the back buffer to come.
    m_bResetPending = true;
    return true;
}

// The fog follows the view count: on from its minimum number of views, and from three views on
// it brings every view's far plane in to its minimum far clip.
void ldxDevice::UpdateFogForViews()
{
    if (m_pTableFog == nullptr || !m_pTableFog->IsSupported() || m_pTableFog->GetFog().m_iType == 0)
        return;
    // The count goes in before the far planes are touched, because ShortenFarPlane asks whether
    // the fog is enabled and that follows the number of views.
    m_pTableFog->SetViewCount(m_uViewCount);
    for (uint32_t i = 0; i < m_uViewCount; ++i)
        ShortenFarPlane(m_aViews[i]);
    m_pTableFog->Apply();
}

void ldxDevice::ShortenFarPlane(ldxRenderView& rView) const
{
    const float fMinFarClip = m_pTableFog != nullptr ? m_pTableFog->GetFog().m_fMinFarClip : 0.0f;
    // With a minimum far clip of 150 and four views, each view's far plane becomes 150. With two
    // views, or a minimum of 0, the plane from the camera settings stays.
    if (m_pTableFog != nullptr && m_pTableFog->IsEnabled() && fMinFarClip > 0.0f &&
        m_uViewCount >= 3)
        rView.SetFar(fMinFarClip);
}

void ldxDevice::SetViewCamera(uint32_t uIndex, const sScreenRect& rRect,
                              const lgCameraSettings& rSettings)
{
    // An index past the local views changes no lens or viewport. It supplies the clear colour,
    // which Clear uses while the fog is off.
    if (uIndex >= k_MAX_LOCAL_VIEWS)
    {
        std::memcpy(m_aClearColor, rSettings.m_aClearColor, 4);
        return;
    }
    ldxRenderView& rView = m_aViews[uIndex];
    rView.SetLens(rSettings.m_bPerspective != 0, rSettings.m_fNearPlane, rSettings.m_fFarPlane,
                  rSettings.m_fFieldOfView);
    rView.SetViewport(rRect.m_iLeft, rRect.m_iTop, rRect.m_iRight, rRect.m_iBottom);
    // A camera given after the layout keeps the fog's shorter far plane.
    if (uIndex < m_uViewCount)
        ShortenFarPlane(rView);
}

void ldxDevice::SetViewMatrix(uint32_t uIndex, const lgMatrix& rCamera)
{
    LC_ASSERT(uIndex < k_MAX_LOCAL_VIEWS, "CameraIndex < k_MAX_LOCAL_VIEWS");
    if (uIndex >= k_MAX_LOCAL_VIEWS)
        return;
    m_aViews[uIndex].SetCamera(rCamera);
}

void ldxDevice::SelectView(uint32_t uIndex)
{
    // Selecting the current view again sends nothing, so a viewport or projection changed in the
    // meantime reaches the device after another view has been selected in between.
    if (uIndex == m_uCurrentView)
        return;
    LC_ASSERT_AS(uIndex < k_MAX_LOCAL_VIEWS || uIndex == k_MAIN_CAMERA_VIEW,
                 "index < k_MAX_LOCAL_VIEWS || index == k_MAIN_CAMERA_VIEW");
    if (uIndex >= k_VIEW_COUNT)
        return;
    m_uCurrentView = uIndex;
    m_pDevice->SetViewport(&m_aViews[uIndex].GetViewport());
    // The main camera view sets a viewport and no matrices, so the device keeps the transforms of
    // the view selected before it.
    if (uIndex == k_MAIN_CAMERA_VIEW)
        return;
    const D3DMATRIX* pProjection =
        reinterpret_cast<const D3DMATRIX*>(m_aViews[uIndex].GetProjection().GetData());
    // At level 0 the fixed-function pipeline transforms the vertices and needs both matrices from
    // the device. At higher levels the device gets the projection at most, and then for the fog.
    if (m_sCaps.m_uShaderLevel == 0)
    {
        m_pDevice->SetTransform(
            D3DTS_VIEW, reinterpret_cast<const D3DMATRIX*>(m_aViews[uIndex].GetView().GetData()));
        m_pDevice->SetTransform(D3DTS_PROJECTION, pProjection);
    }
    // The table fog reads its depth through the projection, whatever draws the scene.
    if (m_pTableFog != nullptr && m_pTableFog->IsEnabled())
        m_pDevice->SetTransform(D3DTS_PROJECTION, pProjection);
}

bool ldxDevice::IsSphereVisible(uint32_t uIndex, const P3d& rCentre, float fRadius,
                                float& rDistance)
{
    LC_ASSERT(uIndex < k_MAX_LOCAL_VIEWS, "CameraIndex < k_MAX_LOCAL_VIEWS");
    if (uIndex >= k_MAX_LOCAL_VIEWS)
        return false;
    // The frustum test also fills rDistance. When the index is out of range the method returns
    // before that, and rDistance keeps the caller's value.
    return m_aViews[uIndex].GetFrustum().TestSphere(rCentre, fRadius, rDistance) > 0;
}

float ldxDevice::GetPixelsPerUnit(uint32_t uIndex, const P3d& rPoint) const
{
    if (uIndex >= k_MAX_LOCAL_VIEWS)
        return 0.0f;
    const ldxRenderView& rView = m_aViews[uIndex];
    const lgMatrix& rCamera = rView.GetCamera();
    // The depth is measured along the camera's third axis and not as the straight distance, so
    // points on a plane parallel to the screen get the same scale.
    const float fDepth = lcMaths::fDotProduct(rPoint - rCamera.GetPosition(), rCamera.GetRow(2));
    // This is half the width seen at depth 1. With a 90 degree field of view it is 1, so an 800
    // pixel wide viewport at depth 10 gives 0.5 * 800 / (10 * 1) = 40 pixels per unit.
    const float fHalfWidth = std::tan(rView.GetFieldOfView() * 0.5f);
    // Zero means that no scale can be given: the frustum is not set up or accepts everything, the
    // point lies before the near plane or behind the camera, or the field of view is unusable. The
    // negated comparison also catches a NaN.
    if (!rView.GetFrustum().IsInit() || rView.GetFrustum().IsAlwaysVisible() ||
        fDepth < rView.GetNear() || !(fHalfWidth > 0.0f))
        return 0.0f;
    // The horizontal field of view spans the viewport's width.
    return 0.5f * static_cast<float>(rView.GetViewport().Width) / (fDepth * fHalfWidth);
}

bool ldxDevice::Reset()
{
    // Direct3D 9 refuses a reset while resources in the default pool or state blocks still exist,
    // so each owner lets go of its own first. A new owner of such resources must be released here
    // as well, or be added to the resource manager.
    if (m_pTimeWarp != nullptr)
        m_pTimeWarp->ReleaseResources();
    if (m_pResources != nullptr)
        m_pResources->ReleaseAll();
    if (m_pSprite2D != nullptr)
        m_pSprite2D->ReleaseBuffers();
    if (m_pShaderManager != nullptr)
        m_pShaderManager->OnLostDevice();
    if (m_pFontManager != nullptr)
        m_pFontManager->OnLostDevice();
    m_pReflections->ReleaseStateBlock();
    HRESULT hr = m_pDevice->Reset(&m_sParams);
    // Losing the device again during the reset is not counted as a failure. The flag stays set, so
    // a later CheckDevice comes back here; nothing released above is rebuilt yet.
    if (hr == D3DERR_DEVICELOST)
    {
        m_bResetPending = true;
        return true;
    }
    if (FAILED(hr))
        return false;
    // A successful reset has put the render states back to Direct3D's defaults, so the engine's
    // states and the fog are applied again before anything draws.
    SetDefaultStates();
    if (m_pTableFog != nullptr)
        m_pTableFog->Apply();
    // A time-warp that cannot be made again is dropped: the game goes on without the effect.
    if (m_bTimeWarp)
        m_bTimeWarp = m_pTimeWarp->CreateResources(m_sParams.BackBufferWidth,
                                                   m_sParams.BackBufferHeight, D3DFMT_A8R8G8B8);
    // From here on a failure makes the whole reset fail, because the game cannot draw without
    // these resources, the sprites or the fonts.
    if (m_pResources != nullptr && !m_pResources->RestoreAll())
        return false;
    if (m_pSprite2D != nullptr && FAILED(m_pSprite2D->CreateBuffers()))
        return false;
    if (m_pFontManager != nullptr && !m_pFontManager->OnResetDevice())
        return false;
    if (m_pShaderManager != nullptr)
        m_pShaderManager->OnResetDevice();
    m_pReflections->CreateStateBlock();
    LC_TRACE("Device successfully reset");
    // Cleared once everything has been rebuilt, so a flag set before an unsuccessful attempt
    // remains set and CheckDevice tries again.
    m_bResetPending = false;
    return true;
}

bool ldxDevice::CheckDevice()
{
    HRESULT hr = m_pDevice->TestCooperativeLevel();
    if (hr == D3D_OK && !m_bResetPending)
        return true;
    // A device that is still lost cannot be reset yet, for example while another program holds the
    // screen. The caller gets false and should ask again in a later frame.
    if (hr == D3DERR_DEVICELOST)
    {
        m_bResetPending = true;
        LC_TRACE("Lost device");
        return false;
    }
    // A healthy device reaches this line when SetRenderViews or an earlier loss left a reset
    // pending; D3DERR_DEVICENOTRESET means that a lost device can now be reset.
    if ((hr == D3D_OK || hr == D3DERR_DEVICENOTRESET) && Reset())
        return true;
    LC_ERROR("Internal adapter error : could not restore lost device");
    return false;
}

void ldxDevice::Clear()
{
    // Behind the fogged scene lies the fog's colour.
    const uint8_t* pColor = m_pTableFog != nullptr && m_pTableFog->IsEnabled()
                                ? m_pTableFog->GetFog().m_aColor
                                : m_aClearColor;
    // The bytes are red, green and blue, and the alpha is fixed at 255. A colour of 10, 20, 30
    // becomes 0xFF0A141E.
    D3DCOLOR uColor = 0xFF000000u | ((DWORD)pColor[0] << 16) | ((DWORD)pColor[1] << 8) | pColor[2];
    // Without rectangles Direct3D clears the current viewport, so each view can be cleared by
    // itself after SelectView. Depth goes to the far value 1 and the stencil, where there is one,
    // to 0.
    m_pDevice->Clear(0, nullptr, m_uClearFlags, uColor, 1.0f, 0);
}

void ldxDevice::BeginScene()
{
    m_pDevice->BeginScene();
}

void ldxDevice::EndScene()
{
    m_pDevice->EndScene();
}

void ldxDevice::PrepareView(bool bClear)
{
    if (bClear)
        Clear();
}

void ldxDevice::SwapSpriteBuffers()
{
    if (m_pSprite2D != nullptr)
        m_pSprite2D->SwapBuffers();
}

void ldxDevice::RenderOverlays()
{
    // The queued sprites are drawn before the helpers, so helper graphics come later in the frame
    // than the sprites they may cover.
    if (m_pSprite2D != nullptr)
        m_pSprite2D->Flush();
    if (m_pHelperManager != nullptr)
        m_pHelperManager->Render(this);
}

lgHelper2DGraph* ldxDevice::CreateGraph2D()
{
    return m_pHelperManager != nullptr ? m_pHelperManager->CreateGraph() : nullptr;
}

lgParticleAtomic* ldxDevice::CreateParticleAtomic()
{
    return LC_NEW(ldxParticleAtomic)();
}

lgImmediate3D* ldxDevice::CreateImmediate3D(uint32_t uVertexCount)
{
    if (m_pDevice == nullptr)
        return nullptr;
    ldxImmediate3D* pObject = LC_NEW(ldxImmediate3D)(m_pDevice);
    if (!pObject->SetVertexCount(uVertexCount))
    {
        LC_ASSERT(0, "Immediate3D creation failed");
        LC_DELETE(pObject);
        return nullptr;
    }
    // Once registered, the object is released and restored with the other resources in Reset. One
    // whose vertices could not be made is deleted before it gets into the list.
    if (m_pResources != nullptr)
        m_pResources->Add(pObject);
    return pObject;
}

void ldxDevice::DrawDebugText(const char* pText, uint32_t uX, uint32_t uY)
{
    // The font manager is tested first because it does not exist before Start2D or after Close,
    // and debug text may be requested at such a time.
    lgFontHandle* pFont =
        m_pFontManager != nullptr ? m_pFontManager->GetFont(m_iDefaultFont) : nullptr;
    if (!m_bDebugText || pFont == nullptr)
        return;
    const float afPosition[3] = {static_cast<float>(uX), static_cast<float>(uY), 0.2f};
    const sColorRecord sWhite = {255, 255, 255, 255};
    pFont->DrawString(lcStringAlloc(pText), afPosition, 0, &sWhite, nullptr);
}

void ldxDevice::RenderScene()
{
    // The main camera view has no camera to render the scene from, so nothing is drawn while it is
    // selected.
    if (m_uCurrentView < k_MAX_LOCAL_VIEWS)
        m_pSceneManager->RenderScene(m_aViews[m_uCurrentView]);
}

void ldxDevice::RenderLateAlpha()
{
    m_pSceneManager->RenderLateAlpha();
}

void ldxDevice::OptimizeScene()
{
    m_pSceneManager->OptimizeScene();
}

void ldxDevice::Present()
{
    m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);
}

void ldxDevice::SaveScreenshot(const char* pName)
{
    if ((m_sCaps.m_sCaps.DevCaps2 & D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES) == 0)
        return;
    double dStart = Seconds();
    const lwDisplay* pMode = ApplicationDisplay();
    // In a window the copy takes the size of the desktop and not of the window: a 1280 by 720 back
    // buffer on a 1920 by 1080 desktop is stretched to a 1920 by 1080 picture.
    UINT uWidth = (UINT)GetSystemMetrics(SM_CXSCREEN);
    UINT uHeight = (UINT)GetSystemMetrics(SM_CYSCREEN);
    if (m_bFullScreen && pMode != nullptr)
    {
        uWidth = (UINT)pMode->m_iWidth;
        uHeight = (UINT)pMode->m_iHeight;
    }
    IDirect3DTexture9* pCopy = nullptr;
    IDirect3DSurface9* pCopySurface = nullptr;
    IDirect3DSurface9* pTarget = nullptr;
    // The chain stops at the first call that fails, which leaves the later pointers null. The
    // clean-up loop relies on that to release exactly what was obtained.
    bool bCopied =
        SUCCEEDED(m_pDevice->CreateTexture(uWidth, uHeight, 1, D3DUSAGE_RENDERTARGET,
                                           m_sParams.BackBufferFormat == D3DFMT_UNKNOWN
                                               ? D3DFMT_X8R8G8B8
                                               : m_sParams.BackBufferFormat,
                                           D3DPOOL_DEFAULT, &pCopy, nullptr)) &&
        SUCCEEDED(pCopy->GetSurfaceLevel(0, &pCopySurface)) &&
        SUCCEEDED(m_pDevice->GetRenderTarget(0, &pTarget)) &&
        SUCCEEDED(m_pDevice->StretchRect(pTarget, nullptr, pCopySurface, nullptr, D3DTEXF_NONE));
    bool bSaved = false;
    if (bCopied)
    {
        // Opening the path for writing makes its folders; the picture then replaces the file.
        lcFileSystem* pWrite =
            g_pFileManager != nullptr ? g_pFileManager->GetWriteFileSystem() : nullptr;
        // Without a dedicated file system for writing, the first registered one is used. If that
        // is missing too, there is no handle, and the picture is not saved.
        if (pWrite == nullptr && g_pFileManager != nullptr)
            pWrite = g_pFileManager->GetFileSystem(0);
        lcStringAlloc sRelative = GetSavedGamesFolder();
        sRelative.AppendText(pName);
        lcStringAlloc sPath = pWrite != nullptr ? pWrite->GetFullPath(sRelative) : sRelative;
        lcFileHandle* pHandle = pWrite != nullptr ? pWrite->Open(sRelative, 2) : nullptr;
        if (pHandle != nullptr)
            pWrite->Close(pHandle);
        // D3DX writes by full path and not through the file system, so the handle is closed first;
        // a path that could not be opened is not tried again.
        bSaved = pHandle != nullptr &&
                 SUCCEEDED(D3DXSaveTextureToFileA(sPath.GetText(), D3DXIFF_BMP, pCopy, nullptr));
        if (!bSaved)
            LC_TRACE("can't save screenshot %s", sPath.GetText());
    }
    else
        LC_TRACE("can't get back buffer");
    // GetRenderTarget adds a reference to the back buffer. If it were not given back, the next
    // Reset would be refused.
    for (IUnknown* p : {(IUnknown*)pTarget, (IUnknown*)pCopySurface, (IUnknown*)pCopy})
        if (p != nullptr)
            p->Release();
    LC_TRACE("screenshot %s in %f s", pName, Seconds() - dStart);
}

void ldxDevice::ResizeWindow(int32_t iWidth, int32_t iHeight)
{
    if (m_pResizeCallback != nullptr)
        m_pResizeCallback(iWidth, iHeight);
}

const uint8_t* ldxDevice::ReadFileToBuffer(const lcStringAlloc& rName, uint32_t& rSize)
{
    rSize = 0;
    lcStreamFile tFile;
    if (!tFile.Open(rName, lcStream::E_IO_MODE_READ))
        return nullptr;
    // The result points into the shared texture buffer: the caller must not free it and has to use
    // it before the next call overwrites it. Null signals failure, while an empty file gives a
    // valid pointer and size 0.
    const uint32_t uSize = tFile.Size();
    if (uSize > k_IO_BUFFER_SIZE)
    {
        LG_CHECK(uSize <= k_IO_BUFFER_SIZE, "*_pFileSize < m_MaxSizeForIOFileBuffer",
                 "Texture file size too big : %d. Limit is %d", static_cast<int32_t>(uSize),
                 static_cast<int32_t>(k_IO_BUFFER_SIZE));
        tFile.Close();
        return nullptr;
    }
    const uint32_t uRead = uSize > 0 ? tFile.Read(m_pTextureBuffer, uSize) : 0;
    tFile.Close();
    // A short read counts as a failure, and rSize is still 0 then, so a caller never sees part of
    // a file as the whole.
    if (uRead != uSize)
        return nullptr;
    rSize = uSize;
    return m_pTextureBuffer;
}

lcStringAlloc ldxDevice::SubstituteWaterModel(const lcStringAlloc& rName) const
{
    static const char* const k_aaWATER[][2] = {
        {"geometry/ANT_Out_Sea.ldo", "geometry/ANT_Out_Sea_High.ldo"},
        {"geometry/GER_Eau.ldo", "geometry/GER_Eau_High.ldo"},
        {"geometry/GER_Eau_Puit.ldo", "geometry/GER_Eau_Puit_High.ldo"},
        {"geometry/ANT_Eau.ldo", "geometry/ANT_Eau_High.ldo"}};
    const lwDisplay* pMode = ApplicationDisplay();
    const bool bDetail = pMode == nullptr || pMode->m_uWaterEffect != 0;
    // The swap needs shader level 3 or more and the water detail switched on. The comparison
    // ignores case, so "geometry/ger_eau.ldo" becomes "geometry/GER_Eau_High.ldo"; other names,
    // and wide ones, come back unchanged.
    if (m_sCaps.m_uShaderLevel >= 3 && bDetail && !rName.IsWide())
        for (const auto& rPair : k_aaWATER)
            if (rName.EqualsNoCase(lcStringAlloc(rPair[0])))
                return lcStringAlloc(rPair[1]);
    return rName;
}

bool ldxDevice::LoadObjectFile(const lcStringAlloc& rName, lcArray<lgObjectMain*>& rList)
{
    const lcStringAlloc sRead = SubstituteWaterModel(rName);
    lcStringAlloc sPath("GFX/models/");
    sPath.Append(sRead);
    lcStreamFile tFile;
    if (!tFile.Open(sPath, lcStream::E_IO_MODE_READ))
    {
        // The requested file exists, so the cache leaves the report to the reader.
        lcStringAlloc sRequested("GFX/models/");
        sRequested.Append(rName);
        // The error is reported here when the name was swapped and the requested file itself
        // exists. In the other cases the method simply returns false.
        if (!sRead.EqualsNoCase(rName) && g_pFileManager != nullptr &&
            g_pFileManager->FindFileSystem(sRequested) != nullptr)
            LC_ERROR("Object file %s refused: its high-detail model %s cannot be read",
                     rName.GetText(), sPath.GetText());
        return false;
    }
    const uint32_t uSize = tFile.Size();
    // Files of the buffer's size or more are refused instead of ending the program.
    LG_CHECK_ERROR(uSize < k_IO_BUFFER_SIZE, "FileSize < m_MaxSizeForIOFileBuffer",
                   "Object file %s too big : %u. Limit is %u", sPath.GetText(), uSize,
                   k_IO_BUFFER_SIZE);
    if (uSize >= k_IO_BUFFER_SIZE)
    {
        tFile.Close();
        return false;
    }
    const uint32_t uRead = uSize > 0 ? tFile.Read(m_pObjectBuffer, uSize) : 0;
    tFile.Close();
    LG_CHECK_ERROR(uRead == uSize, "SizeRead == FileSize", "Object file %s : read %u of %u bytes",
                   sPath.GetText(), uRead, uSize);
    if (uRead != uSize)
        return false;
    lcStreamMem tMemory;
    // The stream reads straight from the device's buffer without owning it, so no other object
    // file may be loaded until ReadObjectFile has finished.
    tMemory.OpenBorrowed(m_pObjectBuffer, uSize);
    tMemory.m_eMode = lcStream::E_IO_MODE_READ;
    // The requested name is passed on and not the substituted one, so the definitions carry the
    // name the caller knows even when the high-detail model was read.
    return ReadObjectFile(tMemory, rName, rList);
}

bool ldxDevice::ReadObjectFile(lcStream& rStream, const lcStringAlloc& rName,
                               lcArray<lgObjectMain*>& rList)
{
    lgRecordStream tRecord(rStream);
    uint16_t uCount = 0;
    bool bRead = lgObjectMain::TransferFileHeader(tRecord, uCount);
    // A refused header leaves bRead false, so the loop does not start, whatever the count holds.
    for (uint32_t i = 0; i < uCount && bRead; ++i)
    {
        ldxObjectMain* pDefinition = LC_NEW(ldxObjectMain)();
        pDefinition->SetFileName(rName);
        bRead = pDefinition->Transfer(tRecord);
        // A complete definition passes to the list. The first refused one is deleted and ends the
        // loop, but those read before it stay in rList although the method returns false, so the
        // caller has to deal with them.
        if (bRead)
            rList.Add(pDefinition);
        else
            LC_DELETE(pDefinition);
    }
    if (!bRead)
        tRecord.ReportRefusal("Object", rName.GetText());
    return bRead;
}

void ldxDevice::DeleteObject(lgObject* pObject)
{
    if (pObject == nullptr)
        return;
    // The object is hidden before it is deleted, so that the scene manager does not go on drawing
    // an object that no longer exists.
    SetObjectVisible(pObject, false);
    LC_DELETE(pObject);
}

lgTexture* ldxDevice::CreateTexture(const lcStringAlloc& rName, uint32_t uDimension, bool bMipMap)
{
    ldxTexture* pTexture = LC_NEW(ldxTexture)();
    if (pTexture->Load(rName, uDimension, bMipMap))
        return pTexture;
    LC_DELETE(pTexture);
    return nullptr;
}

lgObject* ldxDevice::LoadRocketObject()
{
    return m_pResourceCache != nullptr
               ? m_pResourceCache->GetObject(lcStringAlloc("geometry/rocket.ldo"),
                                             lcStringAlloc(""))
               : nullptr;
}

void ldxDevice::SetObjectVisible(lgObject* pObject, bool bVisible)
{
    m_pSceneManager->SetObjectVisible(pObject, bVisible);
}

bool ldxDevice::LoadLensFlareObject(const lgLensFlare& rFlare, lcArray<lgObjectMain*>& rList)
{
    ldxLensFlareMain* pMain = LC_NEW(ldxLensFlareMain)();
    // The definition is built from the description and no file is read, so there is nothing here
    // to refuse and the result is true. The list receives the new definition.
    pMain->BuildLensFlare(rFlare);
    rList.Add(pMain);
    return true;
}

bool ldxDevice::LoadBillboardObject(const lgBillboard& rBillboard,
                                    lcArray<lgObjectMain*>& rList)
{
    ldxObjectMain* pMain = LC_NEW(ldxObjectMain)();
    pMain->BuildBillboard(rBillboard);
    rList.Add(pMain);
    return true;
}

void ldxDevice::CreateSkybox(const lgSkybox& rSkybox)
{
    // The old skybox goes first even when the new description has scale 0, so a zero scale is the
    // way to remove the skybox.
    DeleteSkybox();
    if (rSkybox.m_fScale == 0.0f)
        return;
    ldxObjectMain* pMain = LC_NEW(ldxObjectMain)();
    pMain->BuildSkybox(rSkybox);
    m_pSkyboxMain = pMain;
    // The definition is kept next to its instance for as long as the skybox lives, and
    // DeleteSkybox deletes the instance before the definition it was made from.
    m_pSkybox = pMain->Instantiate();
    lgMatrix mPlace;
    mPlace.SetPosition(rSkybox.m_vPosition);
    m_pSkybox->SetMatrix(mPlace);
    SetObjectVisible(m_pSkybox, true);
}

void ldxDevice::DeleteSkybox()
{
    if (m_pSkybox != nullptr)
        DeleteObject(m_pSkybox);
    m_pSkybox = nullptr;
    LC_DELETE(m_pSkyboxMain);
}

lgHud* ldxDevice::CreateHud(uint32_t uID, const lcStringAlloc& rPicture)
{
    ldxHud* pHud = LC_NEW(ldxHud)();
    pHud->m_uID = uID;
    pHud->LoadPicture(rPicture);
    return pHud;
}

lgHud* ldxDevice::CreateHudText(uint32_t uID, const lcStringAlloc& rFont, float fSizeA,
                                float fSizeB, const sColorRecord* pCorners)
{
    ldxHudText* pText = LC_NEW(ldxHudText)();
    pText->m_uID = uID;
    pText->SetFont(rFont, fSizeA, fSizeB);
    if (pCorners != nullptr)
        pText->SetCornerColors(pCorners);
    // The element starts with this word, in the font and colours set above, until the caller gives
    // it another text.
    pText->SetText(lcStringAlloc("Nimbrost"));
    return pText;
}

lgHud* ldxDevice::CreateHudOverlay(uint32_t uID, const lcStringAlloc& rPicture,
                                   const sColorRecord& rColor)
{
    ldxHudOverlay* pOverlay = LC_NEW(ldxHudOverlay)();
    pOverlay->m_uID = uID;
    pOverlay->LoadPicture(rPicture);
    pOverlay->SetColor(rColor);
    return pOverlay;
}

lgMaterial* ldxDevice::CreateMaterial()
{
    return LC_NEW(ldxMaterial)();
}

lgObjectAtomic* ldxDevice::CreateAtomic()
{
    return LC_NEW(ldxObjectAtomic)();
}

lgMaterialSubset* ldxDevice::CreateMaterialSubset()
{
    return LC_NEW(lgMaterialSubset)();
}

bool ldxDevice::ReadLightmapFile(const lcStringAlloc& rPath, bool& rApplied)
{
    ldxLightmapScene* pScene = LC_NEW(ldxLightmapScene)(&m_pSceneManager->GetVisibleList());
    pScene->SetPrecision(32);
    const bool bExists =
        g_pFileManager != nullptr && g_pFileManager->FindFileSystem(rPath) != nullptr;
    // This stays true when the file does not exist, so ApplyLightmaps still runs, on a scene into
    // which nothing was read. The return value tells whether the file exists, and rApplied whether
    // lightmaps were applied.
    bool bRead = true;
    if (bExists)
    {
        lcStreamFile tFile;
        bRead = tFile.Open(rPath, lcStream::E_IO_MODE_READ);
        if (!bRead)
            LC_ERROR("Lightmap file %s refused: it cannot be read", rPath.GetText());
        else
        {
            bRead = pScene->ReadFile(tFile, rPath.GetText());
            tFile.Close();
        }
    }
    // A refused file has had its one report: nothing of it is applied, nor matched again.
    rApplied = bRead && pScene->ApplyLightmaps();
    LC_DELETE(pScene);
    return bExists;
}

void ldxDevice::LoadLightmaps(const char* pLevel)
{
    UnloadLightmaps();
    lcStringAlloc sPath;
    sPath.Format("gfx/Lightmaps/%s.ldl", pLevel);
    bool bApplied = false;
    // Both answers are needed: the file must exist and its lightmaps must have been applied.
    // Otherwise no texture is loaded, and the level goes on without lightmaps.
    if (!ReadLightmapFile(sPath, bApplied) || !bApplied)
        return;
    LG_CHECK(m_pResourceCache != nullptr, "m_pResourceCache");
    if (m_pResourceCache == nullptr)
        return;
    const lcStringAlloc sFolder(m_sTextureFolder);
    // The cache call takes no folder, so the device's texture folder is switched around it and put
    // back at once; otherwise later textures would be looked for among the lightmaps. For a level
    // "arena" the texture is "arena_lgt0000".
    m_sTextureFolder.AssignText("gfx/Lightmaps/");
    lcStringAlloc sName;
    sName.Format("%s_lgt0000", pLevel);
    m_pLightmapTexture = m_pResourceCache->GetTexture(sName, 2, true);
    m_sTextureFolder.Assign(sFolder);
    // This comes after the texture is stored, because EnableLightmaps does nothing without one.
    EnableLightmaps(true);
}

void ldxDevice::UnloadLightmaps()
{
    // The shaders drop the texture before it goes back to the cache, so that none is left holding
    // a released one.
    if (m_pShaderManager != nullptr)
        for (uint32_t i = 0; i < ldxShaderManager::k_NUM_SHADERS; ++i)
            if (ldxShader* p = m_pShaderManager->GetShader(static_cast<E_SHADER>(i)))
                p->SetLightMap(nullptr);
    // A cache already destroyed (g_pCache cleared) took the texture with it.
    if (m_pLightmapTexture != nullptr && m_pResourceCache != nullptr &&
        m_pResourceCache == g_pCache)
        m_pResourceCache->ReleaseTexture(m_pLightmapTexture);
    m_pLightmapTexture = nullptr;
}

void ldxDevice::EnableLightmaps(bool bOn)
{
    // Without a loaded texture the objects are left alone, even when switching off, so lightmaps
    // have to be disabled before they are unloaded.
    if (m_pLightmapTexture == nullptr)
        return;
    const lcArray<lgObject*>& rVisible = m_pSceneManager->GetVisibleList();
    // The cast requires that the visible list holds nothing but ldxObject instances. Objects
    // hidden at this moment are not reached and keep their lighting mode.
    for (uint32_t i = 0; i < rVisible.GetSize(); ++i)
        static_cast<ldxObject*>(rVisible[i])->SetLightingMode(bOn);
}

void ldxDevice::SetTableFog(const lgFog& rFog)
{
    if (m_pTableFog == nullptr || !m_pTableFog->IsSupported())
        return;
    // Before a layout has been set the count is 0, and the fog is then set up as for one view. The
    // loop below has no views to shorten in that case.
    m_pTableFog->Set(rFog, m_uViewCount > 0 ? m_uViewCount : 1u);
    for (uint32_t i = 0; i < m_uViewCount; ++i)
        ShortenFarPlane(m_aViews[i]);
}

bool ldxDevice::SetTimeWarp(float fRate)
{
    LC_ASSERT(fRate >= 0.f && fRate <= 1.f, "_fProgress>=0.f && _fProgress<=1.f");
    // The bounds hold whatever the assertion does: 1.5 reaches the effect as 1, and -0.2 as 0.
    fRate = std::fmin(1.0f, std::fmax(0.0f, fRate)); // NaN gives 0
    if (!m_bTimeWarp)
        return false;
    m_pTimeWarp->SetRate(fRate);
    return true;
}

void ldxDevice::RenderTimeWarp()
{
    if (!m_bTimeWarp)
        return;
    m_pTimeWarp->Render();
    // The objects that keep their look are drawn again over the blend, view by view.
    if (m_pTimeWarp->GetRate() <= 0.0f || m_pSceneManager == nullptr)
        return;
    // SelectView changes the device's viewport and perhaps its matrices, so the selection is
    // remembered here and restored after the loop for whatever draws next.
    const uint32_t uCurrent = m_uCurrentView;
    for (uint32_t v = 0; v < m_uViewCount && v < k_MAX_LOCAL_VIEWS; ++v)
    {
        SelectView(v);
        m_pSceneManager->RenderWarpLook(m_aViews[v]);
    }
    SelectView(uCurrent);
}

ldxRenderTexture* ldxDevice::CreateRenderTexture(uint32_t uWidth, uint32_t uHeight, uint32_t uFlags)
{
    ldxRenderTexture* p = LC_NEW(ldxRenderTexture)(m_pDevice, m_pShaderManager);
    // A texture that fails to initialise is deleted before it can be registered, so Reset restores
    // none that was never complete. The caller has to expect null.
    if (p == nullptr || !p->Init(uWidth, uHeight, uFlags))
    {
        LC_DELETE(p);
        LC_ERROR("Render texture creation failed");
        return nullptr;
    }
    p->SetPostEffectBase(m_uPostEffectBase);
    if (m_pResources != nullptr)
        m_pResources->Add(p);
    return p;
}
