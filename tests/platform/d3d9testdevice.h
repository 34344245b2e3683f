/*
 * Creates a small Direct3D 9 device for the lifetime of one test and turns what it drew into
 * numbers that can be compared. A test constructs the device, checks it with D3D9_REQUIRE_DEVICE
 * before any other use, draws through the arrow operator, then reads pixels back and compares them
 * with ColorNear. On destruction the device's reference count is checked, so a test must first
 * release the objects it made.
 */
#pragma once
// A device on a hidden window, and pixel reads of its render target, for the stand-in's tests.
#include "d3d9testing.h"
#include "d3dx9.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

class cD3d9TestDevice
{
public:
    // Each step depends on the one before, and a failure leaves m_pDevice null, which is what Ok()
    // reports. The constructor itself raises no test failure.
    explicit cD3d9TestDevice(int iWidth = 64, int iHeight = 48, D3DFORMAT eDepth = D3DFMT_D24S8)
    {
        m_hWnd = D3d9TestCreateWindow(iWidth, iHeight);
        if (m_hWnd == nullptr)
            return;
        m_pD3d = Direct3DCreate9(D3D_SDK_VERSION);
        if (m_pD3d == nullptr)
            return;
        D3DPRESENT_PARAMETERS sParams = {};
        // For a windowed device, an unknown format means that of the current display mode.
        sParams.BackBufferFormat = D3DFMT_UNKNOWN;
        sParams.BackBufferCount = 1;
        sParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
        sParams.hDeviceWindow = m_hWnd;
        sParams.Windowed = TRUE;
        sParams.EnableAutoDepthStencil = TRUE;
        sParams.AutoDepthStencilFormat = eDepth;
        sParams.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        m_hrCreate =
            m_pD3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hWnd,
                                 D3DCREATE_HARDWARE_VERTEXPROCESSING, &sParams, &m_pDevice);
        // Copied after the call, so it includes whatever CreateDevice filled in.
        m_sParams = sParams;
    }
    ~cD3d9TestDevice()
    {
        if (m_pDevice != nullptr)
        {
            // The device goes first, then the Direct3D object, then the window it was created on.
            EXPECT_EQ(m_pDevice->Release(), 0u) << "a test leaked a device reference";
        }
        if (m_pD3d != nullptr)
            m_pD3d->Release();
        if (m_hWnd != nullptr)
            D3d9TestDestroyWindow(m_hWnd);
    }
    IDirect3DDevice9* operator->() const { return m_pDevice; }
    IDirect3DDevice9* Get() const { return m_pDevice; }
    bool Ok() const { return m_pDevice != nullptr; }

    // Pixels of the current render target as 0xAARRGGBB, rows top first.
    std::vector<uint32_t> Read(UINT* pWidth = nullptr, UINT* pHeight = nullptr) const
    {
        IDirect3DSurface9* pTarget = nullptr;
        m_pDevice->GetRenderTarget(0, &pTarget);
        std::vector<uint32_t> a = ReadSurface(pTarget, pWidth, pHeight);
        pTarget->Release();
        return a;
    }
    static std::vector<uint32_t> ReadSurface(IDirect3DSurface9* pSurface, UINT* pWidth = nullptr,
                                             UINT* pHeight = nullptr)
    {
        D3DSURFACE_DESC sDesc;
        pSurface->GetDesc(&sDesc);
        D3DLOCKED_RECT sLocked;
        std::vector<uint32_t> a;
        // A surface that cannot be locked gives an empty vector and leaves the width and height
        // outputs unwritten.
        if (FAILED(pSurface->LockRect(&sLocked, nullptr, D3DLOCK_READONLY)))
            return a;
        a.resize((size_t)sDesc.Width * sDesc.Height);
        for (UINT y = 0; y < sDesc.Height; ++y)
        {
            // The pitch may be larger than width * 4, so rows are found by pitch, while the result
            // is packed.
            const uint8_t* pRow = static_cast<const uint8_t*>(sLocked.pBits) + y * sLocked.Pitch;
            for (UINT x = 0; x < sDesc.Width; ++x)
            {
                const uint8_t* p = pRow + x * 4;
                // Expects 4 bytes per pixel, blue first: the bytes 40 C0 20 FF become 0xFF20C040.
                a[y * sDesc.Width + x] = (uint32_t)p[0] | ((uint32_t)p[1] << 8) |
                                         ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
            }
        }
        pSurface->UnlockRect();
        if (pWidth != nullptr)
            *pWidth = sDesc.Width;
        if (pHeight != nullptr)
            *pHeight = sDesc.Height;
        return a;
    }
    // Copies the whole target for one pixel and does not check the coordinates.
    uint32_t Pixel(int iX, int iY) const
    {
        UINT uW = 0;
        std::vector<uint32_t> a = Read(&uW);
        return a[(size_t)iY * uW + iX];
    }

    HWND m_hWnd = nullptr;
    IDirect3D9* m_pD3d = nullptr;
    IDirect3DDevice9* m_pDevice = nullptr;
    HRESULT m_hrCreate = E_FAIL;
    D3DPRESENT_PARAMETERS m_sParams = {};
};

// Colour match with a tolerance per channel (alpha ignored unless asked).
inline ::testing::AssertionResult ColorNear(uint32_t uActual, uint32_t uExpected, int iTolerance,
                                            bool bAlpha = false)
{
    // Compares blue, green, red and then, if asked, alpha; the first channel that is too far off
    // fails. 0x7F against 0x80 passes with a tolerance of 1.
    for (int iShift = 0; iShift < (bAlpha ? 32 : 24); iShift += 8)
    {
        int a = (int)((uActual >> iShift) & 0xff), e = (int)((uExpected >> iShift) & 0xff);
        if (std::abs(a - e) > iTolerance)
        {
            char aText[64];
            std::snprintf(aText, sizeof(aText), "0x%08X is not near 0x%08X", uActual, uExpected);
            return ::testing::AssertionFailure() << aText;
        }
    }
    return ::testing::AssertionSuccess();
}

// ASSERT_TRUE returns from the calling function, so this belongs directly in a test body.
#define D3D9_REQUIRE_DEVICE(dev)                                                                   \
    ASSERT_TRUE((dev).Ok()) << "no device (is a display available? run under xvfb-run)"
