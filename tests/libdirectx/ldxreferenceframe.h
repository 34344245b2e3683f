#pragma once
// Drawn frames against reference pictures for the 2D and effect tests: the back buffer read back,
// a PNG read through the stand-in's decoder, and the comparison that writes the reference
// instead when QUORVEL_UPDATE_REFERENCES=1. References live in tests/libdirectx/reference/.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "d3d9.h"
#include "d3dx9.h"
#include "referenceimage.h"
#include "sourcetree.h"

// The device's render target 0, opaque.
inline sTestImage ReadBackBuffer(IDirect3DDevice9* pDevice)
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

inline bool ReadReferencePng(IDirect3DDevice9* pDevice, const std::filesystem::path& sPath,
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

// The frame against tests/libdirectx/reference/<name>.png: a pixel differs when a channel is off
// by more than uTolerance, and at most fShare of the pixels may differ. llvmpipe draws the same
// pixels every run; the tolerance absorbs the rounding of other builds. On a mismatch
// <name>.actual.png and <name>.diff.png are written into sOutput (the build folder).
inline void ExpectReference(IDirect3DDevice9* pDevice, const sTestImage& rDrawn, const char* pName,
                            const std::filesystem::path& sOutput, uint32_t uTolerance = 6,
                            double fShare = 0.005)
{
    const std::filesystem::path sReference =
        SourceTree() / "tests/libdirectx/reference" / (std::string(pName) + ".png");
    if (UpdatingReferences())
    {
        ASSERT_TRUE(WriteTestPng(sReference, rDrawn));
        GTEST_SKIP() << "reference written: " << sReference;
    }
    sTestImage sExpected;
    ASSERT_TRUE(ReadReferencePng(pDevice, sReference, sExpected)) << sReference;
    std::string sMessage;
    EXPECT_TRUE(MatchesReference(rDrawn, sExpected, uTolerance, fShare, (sOutput / pName).string(),
                                 sMessage))
        << sMessage;
}
