#pragma once
// A device started on a hidden test window, with the resource cache the engines facade would
// give it. Declare it after the test's cTestCoreServices (and working folder).
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "d3d9testing.h"
#include "d3dx9.h"
#include "lcmemorymanager.h"
#include "ldxdevice.h"
#include "lgresourcecache.h"
#include "referenceimage.h"
#include "sourcetree.h"

// The effect files of the sample data under "Bin/shaders/" of the working folder, where the
// device's shader manager reads them at start-up.
inline void InstallSampleEffects()
{
    const std::filesystem::path sFrom = SourceTree() / "tools/sampledata/effects";
    std::error_code ec;
    std::filesystem::create_directories("Bin/shaders", ec);
    std::filesystem::copy(sFrom, "Bin/shaders",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing,
                          ec);
}

struct sStartedDevice
{
    HWND m_hWnd = nullptr;
    ldxDevice* m_pDevice = nullptr;
    lgResourceCache* m_pCache = nullptr;

    sStartedDevice() = default;
    sStartedDevice(const sStartedDevice&) = delete;
    sStartedDevice& operator=(const sStartedDevice&) = delete;
    // False without a display (run under xvfb-run) or when the device does not start.
    bool Start(int iWidth, int iHeight)
    {
        m_hWnd = D3d9TestCreateWindow(iWidth, iHeight);
        if (m_hWnd == nullptr)
            return false;
        InstallSampleEffects();
        m_pDevice = LC_NEW(ldxDevice)();
        if (!m_pDevice->Init(m_hWnd))
            return false;
        m_pCache = LC_NEW(lgResourceCache)(m_pDevice);
        m_pDevice->SetResourceCache(m_pCache);
        return true;
    }
    ~sStartedDevice()
    {
        if (m_pDevice != nullptr)
        {
            m_pDevice->UnloadLightmaps();
            LC_DELETE(m_pCache);
            m_pDevice->Close();
            LC_DELETE(m_pDevice);
        }
        if (m_hWnd != nullptr)
            D3d9TestDestroyWindow(m_hWnd);
    }
};

// The device's render target 0 as an RGBA picture.
inline sTestImage ReadRenderTarget(ldxDevice& rDevice)
{
    IDirect3DSurface9* pTarget = nullptr;
    rDevice.GetD3dDevice()->GetRenderTarget(0, &pTarget);
    D3DSURFACE_DESC sDesc;
    pTarget->GetDesc(&sDesc);
    sTestImage s{sDesc.Width, sDesc.Height, std::vector<uint8_t>(sDesc.Width * sDesc.Height * 4)};
    D3DLOCKED_RECT sLocked;
    pTarget->LockRect(&sLocked, nullptr, D3DLOCK_READONLY);
    for (uint32_t y = 0; y < sDesc.Height; ++y)
        for (uint32_t x = 0; x < sDesc.Width; ++x)
        {
            const uint8_t* p = static_cast<const uint8_t*>(sLocked.pBits) + y * sLocked.Pitch + 4 * x;
            uint8_t* q = &s.m_aRgba[4 * (y * sDesc.Width + x)];
            q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = 255;
        }
    pTarget->UnlockRect();
    pTarget->Release();
    return s;
}

// Compares a drawn picture with the reference PNG (decoded by the stand-in), or rewrites the
// reference when QUORVEL_UPDATE_REFERENCES=1. rMessage says what happened.
inline bool CompareWithReference(ldxDevice& rDevice, const sTestImage& rDrawn,
                                 const std::filesystem::path& sReference, uint32_t uTolerance,
                                 double fShare, const std::string& sActualName,
                                 std::string& rMessage)
{
    if (UpdatingReferences())
    {
        rMessage = "reference written: " + sReference.string();
        return WriteTestPng(sReference, rDrawn);
    }
    std::ifstream tIn(sReference, std::ios::binary);
    const std::vector<uint8_t> a((std::istreambuf_iterator<char>(tIn)),
                                 std::istreambuf_iterator<char>());
    IDirect3DTexture9* pTexture = nullptr;
    D3DXIMAGE_INFO sInfo;
    if (a.empty() || FAILED(D3DXCreateTextureFromFileInMemoryEx(
                         rDevice.GetD3dDevice(), a.data(), (UINT)a.size(), D3DX_DEFAULT_NONPOW2,
                         D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                         D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, &sInfo, nullptr, &pTexture)))
    {
        rMessage = "no reference " + sReference.string();
        return false;
    }
    sTestImage sExpected{sInfo.Width, sInfo.Height,
                         std::vector<uint8_t>(sInfo.Width * sInfo.Height * 4)};
    D3DLOCKED_RECT sLocked;
    pTexture->LockRect(0, &sLocked, nullptr, D3DLOCK_READONLY);
    for (uint32_t y = 0; y < sInfo.Height; ++y)
        for (uint32_t x = 0; x < sInfo.Width; ++x)
        {
            const uint8_t* p = static_cast<const uint8_t*>(sLocked.pBits) + y * sLocked.Pitch + 4 * x;
            uint8_t* q = &sExpected.m_aRgba[4 * (y * sInfo.Width + x)];
            q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3];
        }
    pTexture->UnlockRect(0);
    pTexture->Release();
    return MatchesReference(rDrawn, sExpected, uTolerance, fShare, sActualName, rMessage);
}
