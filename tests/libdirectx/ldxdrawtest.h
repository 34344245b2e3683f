#pragma once
// Reading what a device drew and comparing it with a reference picture of the repository
// (tests/libdirectx/reference/<name>.png). QUORVEL_UPDATE_REFERENCES=1 rewrites the reference
// instead; a failing comparison leaves <name>.actual.png and <name>.diff.png in the build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "d3dx9.h"
#include "referenceimage.h"
#include "sourcetree.h"

// Render target 0 as RGBA, rows top first, alpha 255.
inline sTestImage ReadRenderTarget(IDirect3DDevice9* pDevice)
{
    IDirect3DSurface9* pTarget = nullptr;
    pDevice->GetRenderTarget(0, &pTarget);
    D3DSURFACE_DESC sDesc;
    pTarget->GetDesc(&sDesc);
    sTestImage s{sDesc.Width, sDesc.Height, std::vector<uint8_t>(sDesc.Width * sDesc.Height * 4)};
    D3DLOCKED_RECT sLocked;
    pTarget->LockRect(&sLocked, nullptr, D3DLOCK_READONLY);
    for (uint32_t y = 0; y < sDesc.Height; ++y)
        for (uint32_t x = 0; x < sDesc.Width; ++x)
        {
            const uint8_t* p =
                static_cast<const uint8_t*>(sLocked.pBits) + y * sLocked.Pitch + 4 * x;
            uint8_t* q = &s.m_aRgba[4 * (y * sDesc.Width + x)];
            q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = 255;
        }
    pTarget->UnlockRect();
    pTarget->Release();
    return s;
}

// A PNG through the stand-in's decoder.
inline bool ReadTestPng(IDirect3DDevice9* pDevice, const std::filesystem::path& sPath,
                        sTestImage& rImage)
{
    std::ifstream tIn(sPath, std::ios::binary);
    const std::vector<uint8_t> a((std::istreambuf_iterator<char>(tIn)),
                                 std::istreambuf_iterator<char>());
    IDirect3DTexture9* pTexture = nullptr;
    D3DXIMAGE_INFO sInfo;
    if (a.empty() || FAILED(D3DXCreateTextureFromFileInMemoryEx(
                         pDevice, a.data(), (UINT)a.size(), D3DX_DEFAULT_NONPOW2,
                         D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                         D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, &sInfo, nullptr, &pTexture)))
        return false;
    rImage = {sInfo.Width, sInfo.Height, std::vector<uint8_t>(sInfo.Width * sInfo.Height * 4)};
    D3DLOCKED_RECT sLocked;
    pTexture->LockRect(0, &sLocked, nullptr, D3DLOCK_READONLY);
    for (uint32_t y = 0; y < sInfo.Height; ++y)
        for (uint32_t x = 0; x < sInfo.Width; ++x)
        {
            const uint8_t* p =
                static_cast<const uint8_t*>(sLocked.pBits) + y * sLocked.Pitch + 4 * x;
            uint8_t* q = &rImage.m_aRgba[4 * (y * sInfo.Width + x)];
            q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3];
        }
    pTexture->UnlockRect(0);
    pTexture->Release();
    return true;
}

// Compares the drawn picture with tests/libdirectx/reference/<name>.png: a pixel differs when a
// channel is off by more than uTolerance, and at most fShare of the pixels may differ.
inline void ExpectReference(IDirect3DDevice9* pDevice, const sTestImage& rDrawn,
                            const std::string& sName, uint32_t uTolerance, double fShare,
                            const std::filesystem::path& sBuildFolder)
{
    const std::filesystem::path sReference =
        SourceTree() / "tests/libdirectx/reference" / (sName + ".png");
    if (UpdatingReferences())
    {
        EXPECT_TRUE(WriteTestPng(sReference, rDrawn)) << sReference;
        return;
    }
    sTestImage sExpected;
    ASSERT_TRUE(ReadTestPng(pDevice, sReference, sExpected)) << sReference;
    std::string sMessage;
    EXPECT_TRUE(MatchesReference(rDrawn, sExpected, uTolerance, fShare,
                                 (sBuildFolder / sName).string(), sMessage))
        << sName << ": " << sMessage;
}
