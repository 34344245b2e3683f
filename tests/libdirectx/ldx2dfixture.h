#pragma once
// A started device for the 2D drawing tests, with test pictures and block fonts written into its
// working folder: fonts are cells of 6 x 8 blocks (a 5 x 7 pattern of each character), so that
// where every glyph lands can be seen and measured without a font rasteriser.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcstreammem.h"
#include "ldxdevice.h"
#include "ldxdrawtest.h"
#include "ldxstarteddevice.h"
#include "lgabcfont.h"
#include "lgcamerasettings.h"
#include "referenceimage.h"
#include "testtempdir.h"

// Writes a picture; pPixel(x, y) gives 0xAARRGGBB.
template <typename F>
void WriteTestPicture(const std::filesystem::path& sPath, uint32_t uWidth, uint32_t uHeight,
                      F pPixel)
{
    sTestImage s{uWidth, uHeight, std::vector<uint8_t>(uWidth * uHeight * 4)};
    for (uint32_t y = 0; y < uHeight; ++y)
        for (uint32_t x = 0; x < uWidth; ++x)
        {
            const uint32_t c = pPixel(x, y);
            uint8_t* q = &s.m_aRgba[4 * (y * uWidth + x)];
            q[0] = uint8_t(c >> 16), q[1] = uint8_t(c >> 8), q[2] = uint8_t(c),
            q[3] = uint8_t(c >> 24);
        }
    std::filesystem::create_directories(sPath.parent_path());
    ASSERT_TRUE(WriteTestPng(sPath, s));
}

// Writes the font record as "gfx/fonts/<pFile>.abc".
inline void WriteAbcFont(const char* pFile, lgABCFont& rFont)
{
    lcStreamMem tOut;
    tOut.Open(0, 0, true);
    tOut.m_eMode = lcStream::E_IO_MODE_WRITE;
    ASSERT_TRUE(rFont.Transfer(tOut));
    std::filesystem::create_directories("gfx/fonts");
    std::ofstream(std::string("gfx/fonts/") + pFile + ".abc", std::ios::binary)
        .write(reinterpret_cast<const char*>(tOut.GetBuffer()), tOut.Tell());
    tOut.Close();
}

// Whether the block of column x, row y (5 x 7) of a character is inked.
inline bool BlockInked(uint32_t uCode, uint32_t x, uint32_t y)
{
    if (uCode <= 32 || x >= 5 || y >= 7)
        return false;
    const uint32_t h = (uCode * 2654435761u) ^ (x * 40503u + y * 9973u);
    return x == 0 || y == 6 || ((h >> 7) & 1u) != 0;
}

// "gfx/fonts/<pFile>.abc" and ".png": codes 32..127 in cells of 6s x 8s pixels, advance 6s.
inline void WriteBlockFont(const char* pFile, uint32_t s)
{
    const uint32_t w = 6 * s, h = 8 * s;
    const uint32_t uTexture = 16 * w <= 256 ? 256 : 512;
    lgABCFont tFont;
    tFont.m_FontHeight = static_cast<float>(h);
    tFont.m_aCharTable.EnsureIndex(127);
    for (uint32_t c = 32; c < 128; ++c)
    {
        sGlyph sItem{};
        sItem.m_iAdvanceA = static_cast<int16_t>(w);
        sItem.x = static_cast<int32_t>(((c - 32) % 16) * w);
        sItem.y = static_cast<int32_t>(((c - 32) / 16) * h);
        sItem.width = static_cast<int32_t>(w);
        sItem.h = static_cast<int32_t>(h);
        tFont.m_aCharTable[c] = static_cast<uint16_t>(tFont.m_Glyphs.GetSize());
        tFont.m_Glyphs.Add(sItem);
    }
    WriteAbcFont(pFile, tFont);
    WriteTestPicture(std::string("gfx/fonts/") + pFile + ".png", uTexture, uTexture / 2,
                     [&](uint32_t x, uint32_t y) -> uint32_t
                     {
                         const uint32_t c = 32 + (y / h) * 16 + x / w;
                         const bool bInk =
                             x < 16 * w && y < 6 * h && BlockInked(c, (x % w) / s, (y % h) / s);
                         return bInk ? 0xFFFFFFFFu : 0x00FFFFFFu;
                     });
}

class ldx2DTest : public ::testing::Test
{
protected:
    // Starts the device on a window of that size; skips without a display.
    void Start(int iWidth, int iHeight)
    {
        if (!m_sGraphics.Start(iWidth, iHeight))
            GTEST_SKIP() << "no display (run under xvfb-run)";
        m_pDevice = m_sGraphics.m_pDevice;
        m_pDevice->GetTextureFolder().AssignText("Graph/Maps/high/");
    }
    void BeginFrame(uint8_t uRed = 24, uint8_t uGreen = 32, uint8_t uBlue = 48)
    {
        lgCameraSettings sSettings;
        sSettings.m_aClearColor[0] = uRed;
        sSettings.m_aClearColor[1] = uGreen;
        sSettings.m_aClearColor[2] = uBlue;
        const D3DVIEWPORT9& r = m_pDevice->GetView(lgDevice::k_MAIN_CAMERA_VIEW).GetViewport();
        const sScreenRect sRect = {(int32_t)r.Height, 0, 0, (int32_t)r.Width};
        m_pDevice->SetViewCamera(lgDevice::k_MAIN_CAMERA_VIEW, sRect, sSettings);
        m_pDevice->BeginScene();
        m_pDevice->SelectView(lgDevice::k_MAIN_CAMERA_VIEW);
        m_pDevice->PrepareView(true);
        m_pDevice->SwapSpriteBuffers();
    }
    // View 0 over the whole window, its camera on the z axis at fDistance looking toward the
    // origin; the scene begun in that view, cleared. Returns the camera's world transform.
    lgMatrix BeginView(int32_t iWidth, int32_t iHeight, float fDistance)
    {
        lgCameraSettings sSettings;
        m_pDevice->SetViewCamera(0, {iHeight, 0, 0, iWidth}, sSettings);
        lgMatrix mCamera;
        mCamera(0, 0) = -1.0f;
        mCamera(2, 2) = -1.0f;
        mCamera.SetPosition(P3d(0.0f, 0.0f, fDistance));
        m_pDevice->SetViewMatrix(0, mCamera);
        m_pDevice->BeginScene();
        m_pDevice->SelectView(0);
        m_pDevice->PrepareView(true);
        return mCamera;
    }
    sTestImage EndFrame()
    {
        m_pDevice->RenderOverlays();
        m_pDevice->EndScene();
        return ReadRenderTarget(m_pDevice->GetD3dDevice());
    }
    void Expect(const sTestImage& rDrawn, const char* pName)
    {
        // llvmpipe draws the same pixels every run; the tolerance absorbs the rounding of other
        // builds.
        ExpectReference(m_pDevice->GetD3dDevice(), rDrawn, pName, 6, 0.005, m_sBuildFolder);
    }

    std::filesystem::path m_sBuildFolder = std::filesystem::current_path(); // before m_sTemp
    cTestTempDir m_sTemp;
    cTestCoreServices m_sCore;
    sStartedDevice m_sGraphics;
    ldxDevice* m_pDevice = nullptr; // m_sGraphics'
};
