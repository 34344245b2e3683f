#include "d3d9testdevice.h"

#include <cstring>

namespace
{
struct sTlVertex // FVF 0x44: pre-transformed, diffuse
{
    float x, y, z, rhw;
    D3DCOLOR c;
};

struct sVertex // FVF 0x42: untransformed, diffuse
{
    float x, y, z;
    D3DCOLOR c;
};

// Pre-transformed rectangle covering pixels [x0, x1) x [y0, y1), drawn as Direct3D code does:
// edges at pixel - 0.5.
void DrawRect(IDirect3DDevice9* pDevice, int x0, int y0, int x1, int y1, D3DCOLOR c,
              float z = 0.5f)
{
    sTlVertex a[4] = {{x0 - 0.5f, y0 - 0.5f, z, 1, c},
                      {x1 - 0.5f, y0 - 0.5f, z, 1, c},
                      {x0 - 0.5f, y1 - 0.5f, z, 1, c},
                      {x1 - 0.5f, y1 - 0.5f, z, 1, c}};
    pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    ASSERT_EQ(pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, a, sizeof(sTlVertex)), D3D_OK);
}
} // namespace

TEST(IDirect3DDevice9, StartsOnTheWindowWithTheCapsTheGameNeeds)
{
    cD3d9TestDevice sDev(96, 72);
    D3D9_REQUIRE_DEVICE(sDev);
    // Windowed with 0 x 0 takes the client size and writes it back.
    EXPECT_EQ(sDev.m_sParams.BackBufferWidth, 96u);
    EXPECT_EQ(sDev.m_sParams.BackBufferHeight, 72u);

    D3DCAPS9 sCaps;
    ASSERT_EQ(sDev.m_pD3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &sCaps), D3D_OK);
    EXPECT_TRUE(sCaps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    EXPECT_GE(sCaps.VertexShaderVersion, (DWORD)D3DVS_VERSION(3, 0));
    EXPECT_GE(sCaps.PixelShaderVersion, (DWORD)D3DPS_VERSION(3, 0));
    EXPECT_EQ(sCaps.StencilCaps & 7, 7u);
    EXPECT_TRUE(sCaps.DevCaps2 & D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES);
    EXPECT_EQ(sCaps.RasterCaps & (D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG),
              (DWORD)(D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG));
    EXPECT_EQ(sDev.m_pD3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8,
                                             D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                             D3DFMT_D24S8),
              D3D_OK);
    D3DDISPLAYMODE sCurrent;
    ASSERT_EQ(sDev.m_pD3d->GetAdapterDisplayMode(0, &sCurrent), D3D_OK);
    EXPECT_EQ(sDev.m_pD3d->CheckDeviceType(0, D3DDEVTYPE_HAL, sCurrent.Format, D3DFMT_UNKNOWN,
                                           TRUE),
              D3D_OK);
    EXPECT_EQ(sDev.m_pD3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8,
                                           FALSE),
              D3D_OK);

    // The open window's size is listed among the 32-bit modes, with the usual 800 x 600.
    bool bWindowSize = false, b800 = false;
    UINT uCount = sDev.m_pD3d->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
    for (UINT i = 0; i < uCount; ++i)
    {
        D3DDISPLAYMODE sMode;
        ASSERT_EQ(sDev.m_pD3d->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &sMode), D3D_OK);
        bWindowSize |= sMode.Width == 96 && sMode.Height == 72;
        b800 |= sMode.Width == 800 && sMode.Height == 600;
    }
    EXPECT_TRUE(bWindowSize);
    EXPECT_TRUE(b800);
    EXPECT_EQ(sDev->TestCooperativeLevel(), D3D_OK);
}

TEST(IDirect3DDevice9, ClearsToTheColourAndPresents)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    ASSERT_EQ(sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                          0xFF0A141E, 1.0f, 0),
              D3D_OK);
    EXPECT_EQ(sDev.Pixel(0, 0) & 0xFFFFFF, 0x0A141Eu);
    EXPECT_EQ(sDev.Pixel(63, 47) & 0xFFFFFF, 0x0A141Eu);
    EXPECT_EQ(sDev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST(IDirect3DDevice9, PretransformedVerticesCoverTheirPixelsExactly)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    sDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    DrawRect(sDev.Get(), 10, 5, 20, 15, 0xFFFF0000);
    std::vector<uint32_t> a = sDev.Read();
    auto At = [&](int x, int y) { return a[y * 64 + x] & 0xFFFFFF; };
    // Rows count from the top; a half-pixel error moves an edge by one pixel.
    EXPECT_EQ(At(10, 5), 0xFF0000u);
    EXPECT_EQ(At(19, 14), 0xFF0000u);
    EXPECT_EQ(At(9, 5), 0u);
    EXPECT_EQ(At(20, 5), 0u);
    EXPECT_EQ(At(10, 4), 0u);
    EXPECT_EQ(At(10, 15), 0u);
    EXPECT_EQ(At(10, 47 - 5), 0u);
}
