#include "d3d9testdevice.h"
#include "scopedenvironment.h"

#include <cstdint>

namespace
{
struct sFrames
{
    cD3d9TestDevice& m_rDev;
    void Draw(D3DCOLOR c)
    {
        m_rDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, c, 1.0f, 0);
        struct
        {
            float x, y, z, rhw;
            D3DCOLOR c;
        } aQuad[4] = {{-0.5f, -0.5f, 0.5f, 1, c},
                      {63.5f, -0.5f, 0.5f, 1, c},
                      {-0.5f, 47.5f, 0.5f, 1, c},
                      {63.5f, 47.5f, 0.5f, 1, c}};
        m_rDev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        m_rDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, aQuad, sizeof(aQuad[0]));
    }
    void Present() { m_rDev->Present(nullptr, nullptr, nullptr, nullptr); }
};

// A frame that shows the texture over the whole 64 x 48 window.
void DrawTextureFrame(cD3d9TestDevice& rDev, IDirect3DTexture9* pTexture)
{
    struct
    {
        float x, y, z, rhw;
        D3DCOLOR c;
        float u, v;
    } aQuad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                  {63.5f, -0.5f, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                  {-0.5f, 47.5f, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                  {63.5f, 47.5f, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
    rDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    rDev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    rDev->SetTexture(0, pTexture);
    rDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, aQuad, sizeof(aQuad[0]));
    rDev->SetTexture(0, nullptr);
    rDev->Present(nullptr, nullptr, nullptr, nullptr);
}
} // namespace

// An idle screen repeats its frames: once two drawn frames in a row were the same, the next ones
// are only compared, not drawn, and the window keeps its image. A changed frame is not drawn in
// that state (the window shows it one frame late); the frame after it is drawn.
TEST(IDirect3DDevice9, RepeatedFramesAreNotDrawnAgainAndAChangeShowsOneFrameLate)
{
    cScopedEnvironment sEnv("QUORVEL_PRESENT_UNPACED", nullptr);
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    sFrames sFrame{sDev};
    for (int i = 0; i < 3; ++i)
    {
        sFrame.Draw(0xFFFF0000);
        sFrame.Present();
    }
    // Only compared, and different: the target still holds the last drawn frame.
    sFrame.Draw(0xFF00FF00);
    EXPECT_EQ(sDev.Pixel(32, 24) & 0xFFFFFF, 0xFF0000u);
    sFrame.Present();
    // The frame after a change is drawn.
    sFrame.Draw(0xFF00FF00);
    EXPECT_EQ(sDev.Pixel(32, 24) & 0xFFFFFF, 0x00FF00u);
    sFrame.Present();
}

// A texture written from memory between two frames changes the frame's key: the next frame is
// drawn again with the new texels, never the image of the old ones.
TEST(IDirect3DDevice9, ATextureWrittenBetweenRepeatedFramesIsDrawnAgain)
{
    cScopedEnvironment sEnv("QUORVEL_PRESENT_UNPACED", nullptr);
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    IDirect3DTexture9* pTexture = nullptr;
    ASSERT_EQ(sDev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture, nullptr),
              D3D_OK);
    auto Fill = [&](uint32_t c)
    {
        D3DLOCKED_RECT sLocked;
        ASSERT_EQ(pTexture->LockRect(0, &sLocked, nullptr, 0), D3D_OK);
        *static_cast<uint32_t*>(sLocked.pBits) = c;
        pTexture->UnlockRect(0);
    };
    auto Frame = [&] { DrawTextureFrame(sDev, pTexture); };
    Fill(0xFF0000FF);
    for (int i = 0; i < 4; ++i)
        Frame();
    // (Reading the target here would force the next frame to be drawn: nothing is read.)
    Fill(0xFFFFFF00);
    Frame();
    Frame();
    EXPECT_EQ(sDev.Pixel(32, 24) & 0xFFFFFF, 0xFFFF00u);
    pTexture->Release();
}

// A texture drawn into in a frame that is only compared keeps what was drawn: the frames after it
// may only sample it (a shadow's silhouette kept while its caster does not turn).
TEST(IDirect3DDevice9, AnOffScreenTargetDrawnInACompareOnlyFrameKeepsItsPicture)
{
    cScopedEnvironment sEnv("QUORVEL_PRESENT_UNPACED", nullptr);
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    IDirect3DTexture9* pTexture = nullptr;
    ASSERT_EQ(sDev->CreateTexture(1, 1, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                  &pTexture, nullptr),
              D3D_OK);
    IDirect3DSurface9* pSurface = nullptr;
    IDirect3DSurface9* pBack = nullptr;
    pTexture->GetSurfaceLevel(0, &pSurface);
    sDev->GetRenderTarget(0, &pBack);
    auto Fill = [&](D3DCOLOR c)
    {
        sDev->SetRenderTarget(0, pSurface);
        sDev->Clear(0, nullptr, D3DCLEAR_TARGET, c, 1.0f, 0);
        sDev->SetRenderTarget(0, pBack);
    };
    auto Frame = [&] { DrawTextureFrame(sDev, pTexture); };
    Fill(0xFFFF0000);
    for (int i = 0; i < 4; ++i)
        Frame();
    Fill(0xFF00FF00); // in a frame that is only compared
    Frame();
    Frame();
    EXPECT_EQ(sDev.Pixel(32, 24) & 0xFFFFFF, 0x00FF00u);
    pBack->Release();
    pSurface->Release();
    pTexture->Release();
}
