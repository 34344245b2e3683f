#include "d3d9testdevice.h"
#include "scopedenvironment.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// With QUORVEL_PRESENT_AHEAD=1 the device draws the next frame while a thread of its own copies
// the last one into the window: these tests run the frames' hazards in both ways of presenting.
namespace
{
constexpr int k_W = 64, k_H = 48;

const char* const k_apAhead[] = {"1", "0"};

struct sTexVertex
{
    float x, y, z, rhw;
    float u, v;
};

// A frame's whole picture: the texture over the whole window.
void DrawTexture(IDirect3DDevice9* pDevice, IDirect3DBaseTexture9* pTexture)
{
    const sTexVertex a[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0},
                             {k_W - 0.5f, -0.5f, 0.5f, 1, 1, 0},
                             {-0.5f, k_H - 0.5f, 0.5f, 1, 0, 1},
                             {k_W - 0.5f, k_H - 0.5f, 0.5f, 1, 1, 1}};
    pDevice->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    pDevice->SetTexture(0, pTexture);
    pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, a, sizeof(a[0]));
    pDevice->SetTexture(0, nullptr);
}

uint32_t WindowPixel(IDirect3DDevice9* pDevice, int iX, int iY)
{
    return D3d9TestReadWindow(pDevice, k_W, k_H)[(size_t)iY * k_W + iX] & 0xFFFFFF;
}

void Present(IDirect3DDevice9* pDevice)
{
    ASSERT_EQ(pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// The test device's window shown and redirected off the screen: the X server then keeps what the
// swaps put into it whatever other tests' windows (full screen ones too) lie above it. Its X id, 0
// if not shown.
Window ShowOffTheScreen(HWND hWnd)
{
    SDL_Window* pWindow = reinterpret_cast<SDL_Window*>(hWnd);
    SDL_SysWMinfo sInfo;
    SDL_VERSION(&sInfo.version);
    if (!SDL_GetWindowWMInfo(pWindow, &sInfo) || sInfo.subsystem != SDL_SYSWM_X11)
        return 0;
    Display* pDisplay = sInfo.info.x11.display;
    int iEvent = 0, iError = 0;
    if (!XCompositeQueryExtension(pDisplay, &iEvent, &iError))
        return 0;
    XCompositeRedirectWindow(pDisplay, sInfo.info.x11.window, CompositeRedirectAutomatic);
    SDL_ShowWindow(pWindow);
    XSync(pDisplay, False);
    return sInfo.info.x11.window;
}

// What the X server shows at a pixel of the window (0xRRGGBB), read on a connection of its own,
// past the device and its driver; ~0u when the window is not on the screen.
uint32_t ShownPixel(Window uWindow, int iX, int iY)
{
    Display* pDisplay = XOpenDisplay(nullptr);
    if (pDisplay == nullptr)
        return ~0u;
    uint32_t uPixel = ~0u;
    XWindowAttributes sAttributes;
    if (XGetWindowAttributes(pDisplay, uWindow, &sAttributes) != 0 &&
        sAttributes.map_state == IsViewable)
    {
        if (XImage* pImage = XGetImage(pDisplay, uWindow, iX, iY, 1, 1, AllPlanes, ZPixmap))
        {
            uPixel = (uint32_t)XGetPixel(pImage, 0, 0) & 0xFFFFFF;
            XDestroyImage(pImage);
        }
    }
    XCloseDisplay(pDisplay);
    return uPixel;
}

void ClearTarget(IDirect3DDevice9* pDevice, IDirect3DTexture9* pTarget, D3DCOLOR c)
{
    IDirect3DSurface9* pSurface = nullptr;
    IDirect3DSurface9* pBack = nullptr;
    pTarget->GetSurfaceLevel(0, &pSurface);
    pDevice->GetRenderTarget(0, &pBack);
    pDevice->SetRenderTarget(0, pSurface);
    pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, c, 1.0f, 0);
    pDevice->SetRenderTarget(0, pBack);
    pBack->Release();
    pSurface->Release();
}
} // namespace

// A texture that a presented frame samples is rewritten at once after the Present, before any
// wait: the window shows the frame with the old texels, and the next frame the new ones. Rows:
// written from memory (LockRect), and drawn into as a render target in the next frame.
TEST(IDirect3DDevice9PresentAhead, ATextureRewrittenAfterPresentShowsInTheNextFrameOnly)
{
    struct sRow
    {
        const char* m_pName;
        DWORD m_uUsage;
        D3DPOOL m_ePool;
        void (*m_pfnWrite)(IDirect3DDevice9*, IDirect3DTexture9*, D3DCOLOR);
    };
    auto Lock = [](IDirect3DDevice9*, IDirect3DTexture9* pTexture, D3DCOLOR c)
    {
        D3DLOCKED_RECT sLocked;
        ASSERT_EQ(pTexture->LockRect(0, &sLocked, nullptr, 0), D3D_OK);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                static_cast<uint32_t*>(sLocked.pBits)[y * sLocked.Pitch / 4 + x] = c;
        pTexture->UnlockRect(0);
    };
    const sRow aRows[] = {
        {"LockRect", 0, D3DPOOL_MANAGED, Lock},
        {"render target", D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, ClearTarget},
    };
    for (const char* pAhead : k_apAhead)
    {
        cScopedEnvironment sEnv("QUORVEL_PRESENT_AHEAD", pAhead);
        for (const sRow& rRow : aRows)
        {
            SCOPED_TRACE(std::string(rRow.m_pName) + ", ahead " + pAhead);
            cD3d9TestDevice sDev;
            D3D9_REQUIRE_DEVICE(sDev);
            IDirect3DTexture9* pTexture = nullptr;
            ASSERT_EQ(sDev->CreateTexture(4, 4, 1, rRow.m_uUsage, D3DFMT_A8R8G8B8, rRow.m_ePool,
                                          &pTexture, nullptr),
                      D3D_OK);
            rRow.m_pfnWrite(sDev.Get(), pTexture, 0xFFFF0000);
            DrawTexture(sDev.Get(), pTexture);
            Present(sDev.Get());
            rRow.m_pfnWrite(sDev.Get(), pTexture, 0xFF00FF00);
            EXPECT_EQ(WindowPixel(sDev.Get(), 32, 24), 0xFF0000u);
            DrawTexture(sDev.Get(), pTexture);
            Present(sDev.Get());
            EXPECT_EQ(WindowPixel(sDev.Get(), 32, 24), 0x00FF00u);
            // Rewritten again, and drawn at once without a read of the window in between.
            rRow.m_pfnWrite(sDev.Get(), pTexture, 0xFF0000FF);
            DrawTexture(sDev.Get(), pTexture);
            Present(sDev.Get());
            EXPECT_EQ(WindowPixel(sDev.Get(), 32, 24), 0x0000FFu);
            pTexture->Release();
        }
    }
}

// Frames presented back to back, each a colour of its own: the window shows the last one, the
// back buffer read while a frame is drawn holds that frame's work (as a screenshot reads it),
// and read after its Present, before the next frame's first work, the frame just presented
// (the engine's tests read their frames so).
TEST(IDirect3DDevice9PresentAhead, FramesInARowShowTheLastAndEachReadsItsOwnPicture)
{
    const D3DCOLOR ac[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF};
    for (const char* pAhead : k_apAhead)
    {
        SCOPED_TRACE(std::string("ahead ") + pAhead);
        cScopedEnvironment sEnv("QUORVEL_PRESENT_AHEAD", pAhead);
        cD3d9TestDevice sDev;
        D3D9_REQUIRE_DEVICE(sDev);
        for (D3DCOLOR c : ac)
        {
            sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, c, 1.0f, 0);
            EXPECT_EQ(sDev.Pixel(10, 10) & 0xFFFFFF, c & 0xFFFFFF);
            Present(sDev.Get());
            EXPECT_EQ(sDev.Pixel(40, 30) & 0xFFFFFF, c & 0xFFFFFF);
        }
        EXPECT_EQ(WindowPixel(sDev.Get(), 10, 10), 0x00FFFFu);
        EXPECT_EQ(WindowPixel(sDev.Get(), 63, 47), 0x00FFFFu);
    }
}

// Once a still screen's frames are only compared, the back buffer still holds the last image
// drawn: a screenshot made then (a copy of the back buffer) is that image. The frames draw a
// corner only, over what the back buffer held: a back buffer that had moved on to another
// picture would show a different background around it.
TEST(IDirect3DDevice9PresentAhead, AScreenshotOfACompareOnlyFrameCopiesTheImageShown)
{
    cScopedEnvironment sPaced("QUORVEL_PRESENT_UNPACED", nullptr);
    const RECT sCorner = {0, 0, 10, 10};
    for (const char* pAhead : k_apAhead)
    {
        SCOPED_TRACE(std::string("ahead ") + pAhead);
        cScopedEnvironment sEnv("QUORVEL_PRESENT_AHEAD", pAhead);
        cD3d9TestDevice sDev;
        D3D9_REQUIRE_DEVICE(sDev);
        for (D3DCOLOR c : {0xFF0000FFu, 0xFFFF0000u})
        {
            sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, c, 1.0f, 0);
            Present(sDev.Get());
        }
        // The same frame twice: the frames after it are only compared.
        for (int i = 0; i < 3; ++i)
        {
            sDev->Clear(1, &sCorner, D3DCLEAR_TARGET, 0xFFFF8000, 1.0f, 0);
            Present(sDev.Get());
        }
        sDev->Clear(1, &sCorner, D3DCLEAR_TARGET, 0xFFFF8000, 1.0f, 0);
        IDirect3DTexture9* pCopy = nullptr;
        ASSERT_EQ(sDev->CreateTexture(k_W, k_H, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                      D3DPOOL_DEFAULT, &pCopy, nullptr),
                  D3D_OK);
        IDirect3DSurface9* pCopySurface = nullptr;
        IDirect3DSurface9* pBack = nullptr;
        pCopy->GetSurfaceLevel(0, &pCopySurface);
        sDev->GetRenderTarget(0, &pBack);
        ASSERT_EQ(sDev->StretchRect(pBack, nullptr, pCopySurface, nullptr, D3DTEXF_NONE), D3D_OK);
        const std::vector<uint32_t> aShot = cD3d9TestDevice::ReadSurface(pCopySurface);
        ASSERT_EQ(aShot.size(), (size_t)k_W * k_H);
        EXPECT_EQ(aShot[5 * k_W + 5] & 0xFFFFFF, 0xFF8000u);
        EXPECT_EQ(aShot[24 * k_W + 32] & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(WindowPixel(sDev.Get(), 32, 24), 0xFF0000u);
        Present(sDev.Get());
        pBack->Release();
        pCopySurface->Release();
        pCopy->Release();
    }
}

// A device released, reset or read with a frame still on its way to the window neither hangs
// nor crashes, and the window then shows that frame. Many times over: the copy's thread is at
// a different point each time.
TEST(IDirect3DDevice9PresentAhead, ReleaseResetAndReadsWithAFrameInFlight)
{
    cScopedEnvironment sEnv("QUORVEL_PRESENT_AHEAD", "1");
    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE(i);
        cD3d9TestDevice sDev;
        D3D9_REQUIRE_DEVICE(sDev);
        const D3DCOLOR c = 0xFF000000 | (uint32_t)(i * 20 + 10) << 16 | 0x40;
        sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, c, 1.0f, 0);
        Present(sDev.Get());
        if (i % 3 == 1)
        {
            D3DPRESENT_PARAMETERS sParams = sDev.m_sParams;
            ASSERT_EQ(sDev->Reset(&sParams), D3D_OK);
            sDev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
            EXPECT_EQ(sDev.Pixel(5, 5) & 0xFFFFFF, 0x00FF00u);
        }
        else if (i % 3 == 2)
        {
            EXPECT_EQ(WindowPixel(sDev.Get(), 5, 5), c & 0xFFFFFF);
        }
        // i % 3 == 0: released at once with the frame in flight.
    }
}

// The device's thread draws on while the present thread copies and swaps the frame before:
// many textures sampled, render targets changed within each frame, hundreds of frames. The
// driver looks through both threads' queued work whenever one binds a texture; the two must not
// be in it at once (the copy's thread crashed so now and then). The last frame's picture is
// whole.
TEST(IDirect3DDevice9PresentAhead, FramesDrawnWhileTheLastIsCopiedKeepTheDriverWhole)
{
    cScopedEnvironment sEnv("QUORVEL_PRESENT_AHEAD", "1");
    cScopedEnvironment sPaced("QUORVEL_PRESENT_UNPACED", "1");
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    std::vector<IDirect3DTexture9*> apTextures(96, nullptr);
    for (size_t i = 0; i < apTextures.size(); ++i)
    {
        ASSERT_EQ(sDev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                      &apTextures[i], nullptr),
                  D3D_OK);
        D3DLOCKED_RECT sLocked;
        ASSERT_EQ(apTextures[i]->LockRect(0, &sLocked, nullptr, 0), D3D_OK);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                static_cast<uint32_t*>(sLocked.pBits)[y * sLocked.Pitch / 4 + x] =
                    0xFF000000 | (uint32_t)(i * 0x020305);
        apTextures[i]->UnlockRect(0);
    }
    std::vector<IDirect3DTexture9*> apTargets(6, nullptr);
    for (IDirect3DTexture9*& rpTarget : apTargets)
        ASSERT_EQ(sDev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                      D3DPOOL_DEFAULT, &rpTarget, nullptr),
                  D3D_OK);
    IDirect3DSurface9* pBack = nullptr;
    sDev->GetRenderTarget(0, &pBack);
    for (int iFrame = 0; iFrame < 600; ++iFrame)
    {
        size_t uNext = (size_t)iFrame;
        for (IDirect3DTexture9* pTarget : apTargets)
        {
            IDirect3DSurface9* pSurface = nullptr;
            pTarget->GetSurfaceLevel(0, &pSurface);
            sDev->SetRenderTarget(0, pSurface);
            pSurface->Release();
            for (int i = 0; i < 40; ++i)
                DrawTexture(sDev.Get(), apTextures[uNext++ % apTextures.size()]);
        }
        sDev->SetRenderTarget(0, pBack);
        for (int i = 0; i < 40; ++i)
            DrawTexture(sDev.Get(), apTextures[uNext++ % apTextures.size()]);
        Present(sDev.Get());
    }
    pBack->Release();
    DrawTexture(sDev.Get(), apTextures[5]);
    Present(sDev.Get());
    EXPECT_EQ(WindowPixel(sDev.Get(), 32, 24), 5u * 0x020305u);
    for (IDirect3DTexture9* pTarget : apTargets)
        pTarget->Release();
    for (IDirect3DTexture9* pTexture : apTextures)
        pTexture->Release();
}

// A frame presented just before the game's thread sleeps (the engine's tick waits so, a long job
// may pause so) reaches the window while it sleeps, with no call to the device after the
// Present. The window is read from the X server: a read through the device would hand the driver
// to the present thread itself.
TEST(IDirect3DDevice9PresentAhead, AFramePresentedBeforeASleepIsShownWhileTheGameSleeps)
{
    cScopedEnvironment sEnv("QUORVEL_PRESENT_AHEAD", "1");
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    const Window uWindow = ShowOffTheScreen(sDev.m_hWnd);
    ASSERT_NE(uWindow, 0u);
    sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    Present(sDev.Get());
    ASSERT_EQ(WindowPixel(sDev.Get(), 32, 24), 0x0000FFu);
    ASSERT_EQ(ShownPixel(uWindow, 32, 24), 0x0000FFu) << "the X server's copy of the window";
    // The tick's spin on Sleep(0), one on whole milliseconds, one long sleep: 300 ms each.
    struct sRow
    {
        DWORD m_dwSleep;
        D3DCOLOR m_c;
    };
    const sRow aRows[] = {{0, 0xFF00FF00}, {1, 0xFFFFFF00}, {300, 0xFFFF0000}};
    for (const sRow& rRow : aRows)
    {
        SCOPED_TRACE(rRow.m_dwSleep);
        sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, rRow.m_c, 1.0f, 0);
        Present(sDev.Get());
        const auto sEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        do
            Sleep(rRow.m_dwSleep);
        while (std::chrono::steady_clock::now() < sEnd);
        EXPECT_EQ(ShownPixel(uWindow, 32, 24), rRow.m_c & 0xFFFFFF);
    }
}
