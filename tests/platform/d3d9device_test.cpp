/*
 * Checks a Direct3D 9 device that draws through SDL and OpenGL by the pixels it leaves. The tests
 * set states, clear and draw small figures, then read the back buffer or the window and compare
 * chosen pixels, often those just inside and outside an edge. Images come as rows from the top, so
 * y * width + x finds a pixel; the width is 64 unless a test asks for another. Three tests run in
 * both present modes, chosen by an environment variable that must be set before the device is
 * created. References a test takes are released before the device goes.
 */
#include "d3d9testdevice.h"
#include "scopedenvironment.h"
#include "win32_sdl.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The ways of presenting: ahead (a present thread with a context of its own copies and swaps)
// and in the device's thread.
struct sPresentMode
{
    const char* m_pName;
    // Value given to QUORVEL_PRESENT_AHEAD for as long as a device of this mode lives.
    const char* m_pAhead;
};
const sPresentMode k_asPresentModes[] = {{"ahead", "1"}, {"device's thread", "0"}};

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
void DrawRect(IDirect3DDevice9* pDevice, int x0, int y0, int x1, int y1, D3DCOLOR c, float z = 0.5f)
{
    // Pixel centres lie on whole coordinates in Direct3D 9, so x0 = 10 and x1 = 20 give edges at
    // 9.5 and 19.5 and cover pixels 10 to 19, with no centre on an edge. The strip goes top left,
    // top right, bottom left, bottom right; its first triangle is clockwise on screen, so the
    // default culling keeps it.
    sTlVertex a[4] = {{x0 - 0.5f, y0 - 0.5f, z, 1, c},
                      {x1 - 0.5f, y0 - 0.5f, z, 1, c},
                      {x0 - 0.5f, y1 - 0.5f, z, 1, c},
                      {x1 - 0.5f, y1 - 0.5f, z, 1, c}};
    // The vertex format stays set after the call; render states and textures are whatever the
    // caller has set.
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
    // The version numbers share a fixed high word, with the major version above the minor one in
    // the low word, so a plain numeric comparison orders them.
    EXPECT_GE(sCaps.VertexShaderVersion, (DWORD)D3DVS_VERSION(3, 0));
    EXPECT_GE(sCaps.PixelShaderVersion, (DWORD)D3DPS_VERSION(3, 0));
    // Bits 1, 2 and 4 are the stencil operations KEEP, ZERO and REPLACE; the mask lets further
    // bits be set or not.
    EXPECT_EQ(sCaps.StencilCaps & 7, 7u);
    EXPECT_TRUE(sCaps.DevCaps2 & D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES);
    EXPECT_EQ(sCaps.RasterCaps & (D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG),
              (DWORD)(D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_WFOG));
    EXPECT_EQ(sDev.m_pD3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8,
                                             D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8),
              D3D_OK);
    D3DDISPLAYMODE sCurrent;
    ASSERT_EQ(sDev.m_pD3d->GetAdapterDisplayMode(0, &sCurrent), D3D_OK);
    // An unknown back buffer format stands for the display's own format and goes with windowed
    // use, hence TRUE here.
    EXPECT_EQ(
        sDev.m_pD3d->CheckDeviceType(0, D3DDEVTYPE_HAL, sCurrent.Format, D3DFMT_UNKNOWN, TRUE),
        D3D_OK);
    EXPECT_EQ(
        sDev.m_pD3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, FALSE),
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
    // The mask drops the top byte, so alpha plays no part in the comparison. Pixel (63, 47) is the
    // last one of the 64 x 48 image.
    EXPECT_EQ(sDev.Pixel(0, 0) & 0xFFFFFF, 0x0A141Eu);
    EXPECT_EQ(sDev.Pixel(63, 47) & 0xFFFFFF, 0x0A141Eu);
    EXPECT_EQ(sDev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// The window shows the back buffer as drawn, top row first, channels in their places, and the
// next frame replaces it, whichever thread swaps.
TEST(IDirect3DDevice9, PresentShowsTheBackBufferInTheWindowInEitherThread)
{
    for (const sPresentMode& rMode : k_asPresentModes)
    {
        SCOPED_TRACE(rMode.m_pName);
        // Declared before the device, so the value is set when the device is created and, as
        // locals go in reverse order, still set when it is destroyed.
        cScopedEnvironment sAhead("QUORVEL_PRESENT_AHEAD", rMode.m_pAhead);
        cD3d9TestDevice sDev;
        D3D9_REQUIRE_DEVICE(sDev);
        sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF204060, 1.0f, 0);
        sDev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        // Three figures without symmetry: a red corner at the top left, a green one at the bottom
        // right and a blue column one pixel wide. A flip, a shift or swapped channels changes at
        // least one of the pixels checked below.
        DrawRect(sDev.Get(), 0, 0, 20, 10, 0xFFFF0000);
        DrawRect(sDev.Get(), 50, 40, 64, 48, 0xFF00FF00);
        DrawRect(sDev.Get(), 30, 0, 31, 48, 0xFF0000FF);
        // Read before Present, because the comparison needs the frame as it was handed over.
        const std::vector<uint32_t> aDrawn = sDev.Read();
        ASSERT_EQ(sDev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        std::vector<uint32_t> aShown = D3d9TestReadWindow(sDev.Get(), 64, 48);
        ASSERT_EQ(aShown.size(), aDrawn.size());
        int iDiffering = 0;
        // Counted, not expected pixel by pixel, so a wrong picture gives one failure in place of
        // up to 3072.
        for (size_t i = 0; i < aShown.size(); ++i)
            iDiffering += (aShown[i] & 0xFFFFFF) != (aDrawn[i] & 0xFFFFFF);
        EXPECT_EQ(iDiffering, 0);
        EXPECT_EQ(aShown[5 * 64 + 5] & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(aShown[45 * 64 + 60] & 0xFFFFFF, 0x00FF00u);
        EXPECT_EQ(aShown[47 * 64 + 30] & 0xFFFFFF, 0x0000FFu);
        EXPECT_EQ(aShown[47 * 64 + 0] & 0xFFFFFF, 0x204060u);

        // Pixel (5, 5) was red in the first frame, so finding 0x808000 there shows that the second
        // one replaced it.
        sDev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF808000, 1.0f, 0);
        ASSERT_EQ(sDev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        aShown = D3d9TestReadWindow(sDev.Get(), 64, 48);
        EXPECT_EQ(aShown[5 * 64 + 5] & 0xFFFFFF, 0x808000u);
        EXPECT_EQ(aShown[47 * 64 + 63] & 0xFFFFFF, 0x808000u);
    }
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
    // The mirror of row 5 is row 42. An upside-down picture would fill rows 33 to 42, and this
    // pixel would be red.
    EXPECT_EQ(At(10, 47 - 5), 0u);
}

TEST(IDirect3DDevice9, TransformedTriangleLandsWhereDirect3DPutsIt)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // Right-handed camera at z = 10 looking at the origin, y up; ortho 64 x 48 units.
    D3DXMATRIX mView, mProjection, mWorld;
    D3DXVECTOR3 vEye(0, 0, 10), vAt(0, 0, 0), vUp(0, 1, 0);
    D3DXMatrixLookAtRH(&mView, &vEye, &vAt, &vUp);
    // With 64 x 48 units on 64 x 48 pixels one unit is one pixel, and world (x, y) falls on pixel
    // (32 + x, 24 - y). The world matrix moves the corners (-8, 8), (8, -8) and (-8, -8) to (-24,
    // 20), (-8, 4) and (-24, 4), which are pixels (8, 4), (24, 20) and (8, 20).
    D3DXMatrixOrthoRH(&mProjection, 64, 48, 1, 100);
    D3DXMatrixTranslation(&mWorld, -16, 12, 0); // towards the top left
    sDev->SetTransform(D3DTS_VIEW, &mView);
    sDev->SetTransform(D3DTS_PROJECTION, &mProjection);
    sDev->SetTransform(D3DTS_WORLD, &mWorld);
    // Clockwise on screen (y up in the world becomes y down on screen).
    sVertex a[3] = {{-8, 8, 0, 0xFF00FF00}, {8, -8, 0, 0xFF00FF00}, {-8, -8, 0, 0xFF00FF00}};
    sDev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    sDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(sDev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, a, sizeof(sVertex)), D3D_OK);
    std::vector<uint32_t> aPixels = sDev.Read();
    auto At = [&](int x, int y) { return aPixels[y * 64 + x] & 0xFFFFFF; };
    // World (-16, 12) is pixel (16, 12); the triangle spans x 8..24 and y 4..20, its right
    // angle at the bottom left and its long side on y = x - 4.
    EXPECT_EQ(At(10, 18), 0x00FF00u);
    EXPECT_EQ(At(20, 18), 0x00FF00u);
    EXPECT_EQ(At(10, 8), 0x00FF00u);
    // The long side passes column 22 at row 18, so row 6 is above it and stays black. Row 29 in
    // the next check is the mirror of row 18 and would be green in an upside-down picture.
    EXPECT_EQ(At(22, 6), 0u);
    EXPECT_EQ(At(10, 47 - 18), 0u);
    EXPECT_EQ(At(40, 18), 0u);
    EXPECT_EQ(At(6, 18), 0u);
    EXPECT_EQ(At(10, 22), 0u);
}

TEST(IDirect3DDevice9, CullModesFollowTheScreenWinding)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    struct sCase
    {
        // Names the winding that is thrown away, not the one that is kept: D3DCULL_CCW removes
        // counter-clockwise triangles.
        DWORD m_uCull;
        bool m_bClockwise;
        bool m_bDrawn;
    } aCases[] = {{D3DCULL_CCW, true, true},  {D3DCULL_CCW, false, false},
                  {D3DCULL_CW, true, false},  {D3DCULL_CW, false, true},
                  {D3DCULL_NONE, true, true}, {D3DCULL_NONE, false, true}};
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(testing::Message() << "cull " << r.m_uCull << " clockwise " << r.m_bClockwise);
        sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        sDev->SetRenderState(D3DRS_CULLMODE, r.m_uCull);
        // Screen-space triangle: top left, top right, bottom left is clockwise (y down).
        sTlVertex a[3] = {{4, 4, 0.5f, 1, 0xFFFFFFFF},
                          {40, 4, 0.5f, 1, 0xFFFFFFFF},
                          {4, 40, 0.5f, 1, 0xFFFFFFFF}};
        // Exchanging two corners reverses the winding and keeps the area, so pixel (10, 10) lies
        // inside the triangle in all six rows: 10 + 10 is below 44, the sum of x and y along the
        // long side.
        if (!r.m_bClockwise)
            std::swap(a[1], a[2]);
        sDev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        sDev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, a, sizeof(sTlVertex));
        EXPECT_EQ((sDev.Pixel(10, 10) & 0xFFFFFF) != 0, r.m_bDrawn);
    }
}

// One picture serves all the checks, built in steps that lean on one another: the stencil marks
// decide where the blue lands, and the blended patches need that blue beneath them. Moving or
// reordering an early step alters what the later ones should give.
TEST(IDirect3DDevice9, DepthStencilAndBlendingBehaveAsDirect3D)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f,
                0);
    sDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Depth: the nearer (smaller z) quad wins whatever the order.
    DrawRect(sDev.Get(), 0, 0, 16, 16, 0xFFFF0000, 0.3f);
    DrawRect(sDev.Get(), 0, 0, 16, 16, 0xFF00FF00, 0.6f);
    DrawRect(sDev.Get(), 0, 16, 16, 32, 0xFF00FF00, 0.6f);
    DrawRect(sDev.Get(), 0, 16, 16, 32, 0xFFFF0000, 0.3f);
    // Stencil: mark a band with 1, then draw only where the stencil equals 1.
    sDev->SetRenderState(D3DRS_ZENABLE, FALSE);
    sDev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    sDev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    sDev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    sDev->SetRenderState(D3DRS_STENCILREF, 1);
    // With colour writes off the marking quad changes the stencil and nothing visible; pixel (34,
    // 30), in the band but below the blue quad, has to stay black.
    sDev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    DrawRect(sDev.Get(), 32, 0, 40, 48, 0xFFFFFFFF);
    sDev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    sDev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    sDev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    // The quad spans columns 16 to 63, but the stencil lets through only columns 32 to 39.
    DrawRect(sDev.Get(), 16, 0, 64, 24, 0xFF0000FF);
    sDev->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    // Blending: half-transparent white over that blue.
    sDev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    sDev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    sDev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Alpha 0x80 is 128 / 255, about 0.502. Over blue this gives 128 for red and green and 128 +
    // 127 = 255 for blue, the 0x8080FF expected below, with 2 levels allowed for rounding.
    DrawRect(sDev.Get(), 32, 0, 36, 4, 0x80FFFFFF);
    // Blend factor: ONE * src + BLENDFACTOR * dest.
    sDev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    sDev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_BLENDFACTOR);
    sDev->SetRenderState(D3DRS_BLENDFACTOR, 0xFF404040);
    // The factor 0x40 keeps 255 * 64 / 255 = 64 of the blue, and the source adds its 0x20 of red
    // unscaled, which makes 0x200040.
    DrawRect(sDev.Get(), 36, 0, 40, 4, 0xFF200000);
    sDev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);

    std::vector<uint32_t> a = sDev.Read();
    auto At = [&](int x, int y) { return a[y * 64 + x]; };
    EXPECT_TRUE(ColorNear(At(8, 8), 0xFF0000, 0));
    EXPECT_TRUE(ColorNear(At(8, 24), 0xFF0000, 0));
    EXPECT_TRUE(ColorNear(At(34, 10), 0x0000FF, 0));
    EXPECT_TRUE(ColorNear(At(20, 10), 0x000000, 0));
    EXPECT_TRUE(ColorNear(At(34, 30), 0x000000, 0));
    EXPECT_TRUE(ColorNear(At(33, 1), 0x8080FF, 2));
    EXPECT_TRUE(ColorNear(At(37, 1), 0x200040, 2));
}

TEST(IDirect3DDevice9, IndexedMeshWithAVertexDeclaration)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    // Position, normal and colour as a mesh lays them out.
    const D3DVERTEXELEMENT9 aDecl[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        D3DDECL_END()};
    IDirect3DVertexDeclaration9* pDecl = nullptr;
    ASSERT_EQ(sDev->CreateVertexDeclaration(aDecl, &pDecl), D3D_OK);
    // Differs from the first element above in its stream number, 1 in place of 0, and is refused
    // for it.
    const D3DVERTEXELEMENT9 aBad[] = {
        {1, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    IDirect3DVertexDeclaration9* pBad = nullptr;
    EXPECT_EQ(sDev->CreateVertexDeclaration(aBad, &pBad), D3DERR_INVALIDCALL);

    struct sMeshVertex
    {
        // Has to match the declaration byte for byte: position at 0, normal at 12, colour at 24,
        // 28 bytes in all.
        float x, y, z, nx, ny, nz;
        D3DCOLOR c;
    };
    // A square of two triangles over the right half of an identity-transformed screen,
    // blue on top and yellow at the bottom (per-vertex colours, D3DCOLOR byte order).
    sMeshVertex aVertices[4] = {{0, 1, 0.5f, 0, 0, 1, 0xFF0000FF},
                                {1, 1, 0.5f, 0, 0, 1, 0xFF0000FF},
                                {0, -1, 0.5f, 0, 0, 1, 0xFFFFFF00},
                                {1, -1, 0.5f, 0, 0, 1, 0xFFFFFF00}};
    WORD aIndices[6] = {0, 1, 2, 2, 1, 3};
    IDirect3DVertexBuffer9* pVb = nullptr;
    IDirect3DIndexBuffer9* pIb = nullptr;
    ASSERT_EQ(sDev->CreateVertexBuffer(sizeof(aVertices), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                       &pVb, nullptr),
              D3D_OK);
    ASSERT_EQ(sDev->CreateIndexBuffer(sizeof(aIndices), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                      D3DPOOL_MANAGED, &pIb, nullptr),
              D3D_OK);
    void* p = nullptr;
    ASSERT_EQ(pVb->Lock(0, 0, &p, 0), D3D_OK);
    std::memcpy(p, aVertices, sizeof(aVertices));
    pVb->Unlock();
    ASSERT_EQ(pIb->Lock(0, 0, &p, 0), D3D_OK);
    std::memcpy(p, aIndices, sizeof(aIndices));
    pIb->Unlock();
    // The buffer holds 4 * 28 = 112 bytes, so a lock of 116 runs over its end and is refused.
    EXPECT_EQ(pVb->Lock(0, sizeof(aVertices) + 4, &p, 0), D3DERR_INVALIDCALL);

    sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    sDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    sDev->SetVertexDeclaration(pDecl);
    sDev->SetStreamSource(0, pVb, 0, sizeof(sMeshVertex));
    sDev->SetIndices(pIb);
    ASSERT_EQ(sDev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    // Past the end of the index buffer: refused.
    EXPECT_EQ(sDev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 3, 2), D3DERR_INVALIDCALL);
    // The bindings are cleared before the test gives up its references, so no later draw can refer
    // to these objects. The picture is already in the back buffer and can still be read.
    sDev->SetStreamSource(0, nullptr, 0, 0);
    sDev->SetIndices(nullptr);
    sDev->SetVertexDeclaration(nullptr);
    pDecl->Release();
    pVb->Release();
    pIb->Release();

    std::vector<uint32_t> a = sDev.Read();
    // The colour runs from blue to yellow over 48 rows, about 5.3 levels a row, so the outermost
    // rows may miss the pure colours by one such step; 8 allows for that. Column 20 lies left of
    // the square, which begins at column 32.
    EXPECT_TRUE(ColorNear(a[0 * 64 + 40], 0x0000FF, 8));
    EXPECT_TRUE(ColorNear(a[47 * 64 + 40], 0xFFFF00, 8));
    EXPECT_TRUE(ColorNear(a[24 * 64 + 20], 0x000000, 0));
}

// A screenshot of a window smaller than the screen: the back buffer (a depth buffer of its own
// size bound) is stretched over a larger texture, which it must cover whole.
TEST(IDirect3DDevice9, StretchRectIntoALargerTargetCoversItWhole)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    IDirect3DSurface9* pBackBuffer = nullptr;
    // GetRenderTarget and GetSurfaceLevel each add a reference, which the releases at the end give
    // back.
    sDev->GetRenderTarget(0, &pBackBuffer);
    IDirect3DTexture9* pCopy = nullptr;
    ASSERT_EQ(sDev->CreateTexture(160, 128, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                  D3DPOOL_DEFAULT, &pCopy, nullptr),
              D3D_OK);
    IDirect3DSurface9* pCopySurface = nullptr;
    pCopy->GetSurfaceLevel(0, &pCopySurface);
    ASSERT_EQ(sDev->StretchRect(pBackBuffer, nullptr, pCopySurface, nullptr, D3DTEXF_NONE), D3D_OK);
    const std::vector<uint32_t> a = cD3d9TestDevice::ReadSurface(pCopySurface);
    ASSERT_EQ(a.size(), 160u * 128u);
    // Besides the outer corners, (63, 47) ends the area of the source's size, while (100, 40) and
    // (40, 100) lie beyond it to the right and below. If the copy were bounded by 64 x 48, the
    // points beyond would not be blue.
    for (const auto& [x, y] : {std::pair{0, 0}, {63, 47}, {100, 40}, {40, 100}, {159, 127}})
        EXPECT_TRUE(ColorNear(a[size_t(y) * 160 + size_t(x)], 0x0000FF, 0)) << x << ", " << y;
    pCopySurface->Release();
    pCopy->Release();
    pBackBuffer->Release();
}

// A 32 x 24 target with red on its top 6 rows is checked three times: read directly, copied to the
// back buffer at twice its size, and drawn as a texture. As only the top is red, a picture turned
// upside down in one of these steps fails there.
TEST(IDirect3DDevice9, RenderTargetCopiedByStretchRectKeepsItsOrientation)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    IDirect3DTexture9* pTarget = nullptr;
    ASSERT_EQ(sDev->CreateTexture(32, 24, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                  D3DPOOL_DEFAULT, &pTarget, nullptr),
              D3D_OK);
    IDirect3DSurface9* pTargetSurface = nullptr;
    IDirect3DSurface9* pBackBuffer = nullptr;
    pTarget->GetSurfaceLevel(0, &pTargetSurface);
    sDev->GetRenderTarget(0, &pBackBuffer);
    ASSERT_EQ(sDev->SetRenderTarget(0, pTargetSurface), D3D_OK);
    // The viewport follows the new target.
    D3DVIEWPORT9 sViewport;
    sDev->GetViewport(&sViewport);
    EXPECT_EQ(sViewport.Width, 32u);
    EXPECT_EQ(sViewport.Height, 24u);
    sDev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // The clears in this test leave the depth buffer alone, so depth testing is switched off to
    // keep old depth values out of the result.
    sDev->SetRenderState(D3DRS_ZENABLE, FALSE);
    sDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    DrawRect(sDev.Get(), 0, 0, 32, 6, 0xFFFF0000); // top rows red
    // Rows of a render target read top first.
    std::vector<uint32_t> aTarget = cD3d9TestDevice::ReadSurface(pTargetSurface);
    EXPECT_TRUE(ColorNear(aTarget[2 * 32 + 5], 0xFF0000, 0));
    EXPECT_TRUE(ColorNear(aTarget[20 * 32 + 5], 0x000000, 0));

    sDev->SetRenderTarget(0, pBackBuffer);
    // Green appears neither in the target nor in the expected colours, so a checked pixel that the
    // copy does not reach stands out.
    sDev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    ASSERT_EQ(sDev->StretchRect(pTargetSurface, nullptr, pBackBuffer, nullptr, D3DTEXF_NONE),
              D3D_OK);
    std::vector<uint32_t> a = sDev.Read();
    // Doubled in size: the red band covers the top 12 rows.
    EXPECT_TRUE(ColorNear(a[4 * 64 + 10], 0xFF0000, 0));
    EXPECT_TRUE(ColorNear(a[11 * 64 + 60], 0xFF0000, 0));
    EXPECT_TRUE(ColorNear(a[13 * 64 + 10], 0x000000, 0));
    EXPECT_TRUE(ColorNear(a[46 * 64 + 10], 0x000000, 0));

    // Sampled as a texture it is upright as well.
    sDev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    sDev->SetTexture(0, pTarget);
    struct sTexVertex
    {
        float x, y, z, rhw, u, v;
    } aQuad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0},
                  {63.5f, -0.5f, 0.5f, 1, 1, 0},
                  {-0.5f, 47.5f, 0.5f, 1, 0, 1},
                  {63.5f, 47.5f, 0.5f, 1, 1, 1}};
    sDev->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    // The quad covers the whole back buffer at twice the texture's size, so row 4 samples target
    // row 2, which is red, and row 40 samples row 20, which is black.
    sDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, aQuad, sizeof(sTexVertex));
    sDev->SetTexture(0, nullptr);
    a = sDev.Read();
    EXPECT_TRUE(ColorNear(a[4 * 64 + 10], 0xFF0000, 0));
    EXPECT_TRUE(ColorNear(a[40 * 64 + 10], 0x000000, 0));

    pTargetSurface->Release();
    pBackBuffer->Release();
    pTarget->Release();
}

TEST(IDirect3DDevice9, OneToFourViewsEachClearTheirOwnRectangle)
{
    cD3d9TestDevice sDev(80, 60);
    D3D9_REQUIRE_DEVICE(sDev);
    // The split-screen layouts: full, two stacked, three (one on top), four quarters.
    struct sView
    {
        DWORD x, y, w, h;
    };
    const std::vector<std::vector<sView>> aLayouts = {
        {{0, 0, 80, 60}},
        {{0, 0, 80, 30}, {0, 30, 80, 30}},
        {{0, 0, 80, 30}, {0, 30, 40, 30}, {40, 30, 40, 30}},
        {{0, 0, 40, 30}, {40, 0, 40, 30}, {0, 30, 40, 30}, {40, 30, 40, 30}}};
    const D3DCOLOR aColours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00};
    for (const auto& rLayout : aLayouts)
    {
        SCOPED_TRACE(testing::Message() << rLayout.size() << " views");
        // A Clear without rectangles is bounded by the viewport, so the full one has to be set
        // first; otherwise only the last view of the previous layout would turn black.
        D3DVIEWPORT9 sFull = {0, 0, 80, 60, 0, 1};
        sDev->SetViewport(&sFull);
        sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        for (size_t i = 0; i < rLayout.size(); ++i)
        {
            D3DVIEWPORT9 sViewport = {rLayout[i].x, rLayout[i].y, rLayout[i].w, rLayout[i].h, 0, 1};
            sDev->SetViewport(&sViewport);
            sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                        aColours[i], 1.0f, 0);
        }
        // Read after the last view is cleared, so a view that spills over a corner of an earlier
        // one is caught as well.
        std::vector<uint32_t> a = sDev.Read();
        for (size_t i = 0; i < rLayout.size(); ++i)
        {
            const sView& r = rLayout[i];
            // Corners of each rectangle, so that a shifted or flipped view fails.
            for (auto [x, y] :
                 {std::pair{r.x, r.y}, std::pair{r.x + r.w - 1, r.y}, std::pair{r.x, r.y + r.h - 1},
                  std::pair{r.x + r.w - 1, r.y + r.h - 1}})
                EXPECT_EQ(a[y * 80 + x] & 0xFFFFFF, aColours[i] & 0xFFFFFF)
                    << "view " << i << " at " << x << "," << y;
        }
    }
}

TEST(IDirect3DDevice9, ResetResizesTheBackBufferAndRestoresDefaults)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    // A value other than the default, so that the check after Reset can tell a restored state from
    // an untouched one.
    sDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DPRESENT_PARAMETERS sParams = sDev.m_sParams;
    sParams.BackBufferWidth = 100;
    sParams.BackBufferHeight = 40;
    ASSERT_EQ(sDev->Reset(&sParams), D3D_OK);
    EXPECT_EQ(sParams.BackBufferWidth, 100u);
    DWORD uCull = 0;
    sDev->GetRenderState(D3DRS_CULLMODE, &uCull);
    EXPECT_EQ(uCull, (DWORD)D3DCULL_CCW);
    D3DVIEWPORT9 sViewport;
    sDev->GetViewport(&sViewport);
    EXPECT_EQ(sViewport.Width, 100u);
    EXPECT_EQ(sViewport.Height, 40u);
    sDev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0);
    UINT uW = 0, uH = 0;
    std::vector<uint32_t> a = sDev.Read(&uW, &uH);
    EXPECT_EQ(uW, 100u);
    EXPECT_EQ(uH, 40u);
    // Index 3999 is the last of the 100 * 40 pixels, so the clear has reached the far corner of
    // the new size.
    EXPECT_EQ(a[39 * 100 + 99] & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(sDev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// The block takes its values when it is created and again at Capture, and Apply writes the latest
// set. The cull mode was not set before the creation, yet it comes back as its default,
// D3DCULL_CCW: a block of type ALL also holds states the test has not touched.
TEST(IDirect3DDevice9, StateBlockBringsBackCapturedStates)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    IDirect3DStateBlock9* pBlock = nullptr;
    sDev->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    ASSERT_EQ(sDev->CreateStateBlock(D3DSBT_ALL, &pBlock), D3D_OK);
    sDev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    sDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    pBlock->Apply();
    DWORD uFunc = 0, uCull = 0;
    sDev->GetRenderState(D3DRS_ZFUNC, &uFunc);
    sDev->GetRenderState(D3DRS_CULLMODE, &uCull);
    EXPECT_EQ(uFunc, (DWORD)D3DCMP_ALWAYS);
    EXPECT_EQ(uCull, (DWORD)D3DCULL_CCW);
    sDev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    pBlock->Capture();
    sDev->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
    // Capture replaced ALWAYS by LESS in the block, so Apply must bring LESS, neither the GREATER
    // just set nor the value from the creation.
    pBlock->Apply();
    sDev->GetRenderState(D3DRS_ZFUNC, &uFunc);
    EXPECT_EQ(uFunc, (DWORD)D3DCMP_LESS);
    pBlock->Release();
}

// The scissor rectangle bounds draws and clears while its state is on; each change of the rectangle
// or of the state reaches the next draw (the device sends states only when they changed); state
// blocks keep it, and a new render target makes it the whole target.
TEST(IDirect3DDevice9, ScissorRectangleBoundsDrawsAndClearsWhileItsStateIsOn)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    sDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Reads the whole back buffer anew at each call, so it sees the effect of the draw just before
    // it.
    auto Count = [&](uint32_t uColour)
    {
        int iCount = 0;
        for (uint32_t u : sDev.Read())
            iCount += (u & 0xFFFFFF) == uColour ? 1 : 0;
        return iCount;
    };
    const RECT sLeftTop = {2, 3, 12, 8};
    ASSERT_EQ(sDev->SetScissorRect(&sLeftTop), D3D_OK);
    DrawRect(sDev.Get(), 0, 0, 64, 48, 0xFFFF0000); // state off: the whole target
    EXPECT_EQ(Count(0xFF0000), 64 * 48);
    sDev->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    // Right and bottom are exclusive: {2, 3, 12, 8} lets through columns 2 to 11 and rows 3 to 7,
    // 50 pixels. The quad has the same depth as the one before it, which the default less-or-equal
    // comparison accepts.
    DrawRect(sDev.Get(), 0, 0, 64, 48, 0xFF00FF00);
    EXPECT_EQ(Count(0x00FF00), 10 * 5);
    EXPECT_EQ(sDev.Pixel(2, 3) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(sDev.Pixel(11, 7) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(sDev.Pixel(12, 7) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(sDev.Pixel(11, 8) & 0xFFFFFF, 0xFF0000u);
    const RECT sRightBottom = {60, 40, 64, 48};
    // Only the rectangle changes, with the state left on. The 50 green pixels must remain, since
    // the new 4 x 8 corner does not touch them.
    sDev->SetScissorRect(&sRightBottom);
    DrawRect(sDev.Get(), 0, 0, 64, 48, 0xFF0000FF);
    EXPECT_EQ(Count(0x0000FF), 4 * 8);
    EXPECT_EQ(Count(0x00FF00), 10 * 5);
    ASSERT_EQ(sDev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
    EXPECT_EQ(Count(0xFFFFFF), 4 * 8);
    IDirect3DStateBlock9* pBlock = nullptr;
    ASSERT_EQ(sDev->CreateStateBlock(D3DSBT_ALL, &pBlock), D3D_OK);
    // Both the rectangle and its state are changed, so Apply has to bring back both:
    // GetScissorRect proves the rectangle, and the 32 cyan pixels show that the state is on again.
    sDev->SetScissorRect(&sLeftTop);
    sDev->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    pBlock->Apply();
    RECT sGot = {};
    sDev->GetScissorRect(&sGot);
    EXPECT_EQ(std::memcmp(&sGot, &sRightBottom, sizeof(RECT)), 0);
    DrawRect(sDev.Get(), 0, 0, 64, 48, 0xFF00FFFF);
    EXPECT_EQ(Count(0x00FFFF), 4 * 8);
    pBlock->Release();
    sDev->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    DrawRect(sDev.Get(), 0, 0, 64, 48, 0xFFFFFF00);
    EXPECT_EQ(Count(0xFFFF00), 64 * 48);
    IDirect3DSurface9* pBack = nullptr;
    sDev->GetRenderTarget(0, &pBack);
    // Setting the target that is already bound counts as well: the rectangle goes back to the full
    // 64 x 48.
    sDev->SetRenderTarget(0, pBack);
    sDev->GetScissorRect(&sGot);
    EXPECT_EQ(sGot.right, 64);
    EXPECT_EQ(sGot.bottom, 48);
    pBack->Release();
}

TEST(IDirect3DDevice9, ClipPlaneInClipSpaceCutsGeometry)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    sDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Keep x >= 0 in clip space (the right half); identity transforms.
    float aPlane[4] = {1, 0, 0, 0};
    sDev->SetClipPlane(0, aPlane);
    // The value is a bit mask: bit 0 turns on plane 0.
    sDev->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    sVertex a[4] = {{-1, 1, 0.5f, 0xFFFFFFFF},
                    {1, 1, 0.5f, 0xFFFFFFFF},
                    {-1, -1, 0.5f, 0xFFFFFFFF},
                    {1, -1, 0.5f, 0xFFFFFFFF}};
    sDev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    sDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, a, sizeof(sVertex));
    std::vector<uint32_t> aPixels = sDev.Read();
    EXPECT_EQ(aPixels[24 * 64 + 10] & 0xFFFFFF, 0u);
    EXPECT_EQ(aPixels[24 * 64 + 50] & 0xFFFFFF, 0xFFFFFFu);
}

namespace
{
LRESULT CALLBACK TestWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

// A frameless main window of the Win32 stand-in, in a class of its own; null without a display.
HWND CreateMainWindow(const char* pClass, int iWidth, int iHeight)
{
    // The caller unregisters the class under the same name once its windows are destroyed.
    // WS_POPUP brings no frame, so the client area has the size asked for.
    WNDCLASSEXA sClass = {};
    sClass.cbSize = sizeof(sClass);
    sClass.lpfnWndProc = TestWindowProc;
    sClass.lpszClassName = pClass;
    RegisterClassExA(&sClass);
    return CreateWindowExA(0, pClass, "d3d9 test", WS_POPUP, 0, 0, iWidth, iHeight, nullptr,
                           nullptr, nullptr, nullptr);
}
} // namespace

TEST(IDirect3DDevice9, StartsOnAChildRenderViewOfAWin32Window)
{
    HWND hMain = CreateMainWindow("QuorvelD3d9Test", 160, 120);
    ASSERT_NE(hMain, nullptr) << "no display (run under xvfb-run)";
    // The view is smaller than its parent and set off from its corner, so taking the parent's size
    // or origin by mistake shows in the sizes and pixels below.
    HWND hView = CreateWindowExA(0, "STATIC", "RenderView", WS_CHILD | WS_VISIBLE, 20, 10, 100, 80,
                                 hMain, nullptr, nullptr, nullptr);
    ASSERT_NE(hView, nullptr);
    IDirect3D9* pD3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(pD3d, nullptr);
    D3DPRESENT_PARAMETERS sParams = {};
    sParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    sParams.hDeviceWindow = hView;
    sParams.Windowed = TRUE;
    sParams.EnableAutoDepthStencil = TRUE;
    sParams.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice9* pDevice = nullptr;
    ASSERT_EQ(pD3d->CreateDevice(0, D3DDEVTYPE_HAL, hMain, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                 &sParams, &pDevice),
              D3D_OK);
    // Windowed 0 x 0: the child's client size.
    EXPECT_EQ(sParams.BackBufferWidth, 100u);
    EXPECT_EQ(sParams.BackBufferHeight, 80u);
    EXPECT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), D3D_OK);
    EXPECT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0), D3D_OK);
    const RECT sCorner = {0, 0, 10, 5};
    // A Clear with a rectangle changes only that area, here 10 x 5 pixels in the corner. The first
    // full clear had the same colour, so the red one between them must have taken effect for the
    // checks to hold.
    EXPECT_EQ(pDevice->Clear(1, &sCorner, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), D3D_OK);
    EXPECT_EQ(pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    {
        // The SDL window shows the view's rectangle: the back buffer fills it one to one, its
        // top left corner at the view's.
        const std::vector<uint32_t> aShown = D3d9TestReadWindow(pDevice, 100, 80);
        EXPECT_EQ(aShown[0] & 0xFFFFFF, 0x336699u);
        EXPECT_EQ(aShown[4 * 100 + 9] & 0xFFFFFF, 0x336699u);
        // Pixel (9, 5) is just below the corner rectangle and (10, 4) just right of it.
        EXPECT_EQ(aShown[5 * 100 + 9] & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(aShown[4 * 100 + 10] & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(aShown[79 * 100 + 99] & 0xFFFFFF, 0xFF0000u);
    }
    // Full screen: the back buffer takes the mode's size whatever the window.
    sParams.Windowed = FALSE;
    sParams.BackBufferFormat = D3DFMT_A8R8G8B8;
    sParams.BackBufferWidth = 800;
    sParams.BackBufferHeight = 600;
    ASSERT_EQ(pDevice->Reset(&sParams), D3D_OK);
    IDirect3DSurface9* pBackBuffer = nullptr;
    pDevice->GetRenderTarget(0, &pBackBuffer);
    D3DSURFACE_DESC sDesc;
    pBackBuffer->GetDesc(&sDesc);
    EXPECT_EQ(sDesc.Width, 800u);
    EXPECT_EQ(sDesc.Format, D3DFMT_A8R8G8B8);
    // Given back before the device is released; the count of 0 expected below means that nothing
    // else still holds the device.
    pBackBuffer->Release();
    EXPECT_EQ(pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    EXPECT_EQ(pDevice->Release(), 0u);
    pD3d->Release();
    // A handle that is no window gives no device.
    pD3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(pD3d, nullptr);
    sParams.hDeviceWindow = reinterpret_cast<HWND>(&sParams);
    EXPECT_EQ(pD3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                 &sParams, &pDevice),
              D3DERR_INVALIDCALL);
    pD3d->Release();
    // The child goes before its parent, and the class last, when no window uses it any more.
    DestroyWindow(hView);
    DestroyWindow(hMain);
    UnregisterClassA("QuorvelD3d9Test", nullptr);
}

// A window closed before the device that draws into it is released (the window manager's close
// reaches DestroyWindow first): the device's last GL calls still have their drawable, and the
// SDL window goes only with the device.
TEST(IDirect3DDevice9, OutlivesItsDestroyedWindowUntilReleased)
{
    HWND hMain = CreateMainWindow("QuorvelD3d9CloseTest", 64, 48);
    ASSERT_NE(hMain, nullptr) << "no display (run under xvfb-run)";
    // Noted while the handle still leads to the SDL window; after DestroyWindow the test can look
    // the window up only by this id.
    const Uint32 uSdlId = SDL_GetWindowID(Win32GetSdlWindow(hMain));
    IDirect3D9* pD3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(pD3d, nullptr);
    D3DPRESENT_PARAMETERS sParams = {};
    sParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    sParams.hDeviceWindow = hMain;
    sParams.Windowed = TRUE;
    IDirect3DDevice9* pDevice = nullptr;
    ASSERT_EQ(pD3d->CreateDevice(0, D3DDEVTYPE_HAL, hMain, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                 &sParams, &pDevice),
              D3D_OK);

    EXPECT_TRUE(DestroyWindow(hMain));
    EXPECT_FALSE(IsWindow(hMain));
    SDL_Window* pKept = SDL_GetWindowFromID(uSdlId);
    ASSERT_NE(pKept, nullptr) << "the device still draws into it";
    // The window is kept alive but hidden, so it leaves the screen at DestroyWindow although the
    // device goes on drawing.
    EXPECT_NE(SDL_GetWindowFlags(pKept) & SDL_WINDOW_HIDDEN, 0u);
    EXPECT_EQ(pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0), D3D_OK);
    IDirect3DSurface9* pTarget = nullptr;
    ASSERT_EQ(pDevice->GetRenderTarget(0, &pTarget), D3D_OK);
    const std::vector<uint32_t> aPixels = cD3d9TestDevice::ReadSurface(pTarget);
    pTarget->Release();
    ASSERT_FALSE(aPixels.empty());
    EXPECT_EQ(aPixels[0], 0xFF336699u);

    EXPECT_EQ(pDevice->Release(), 0u);
    pD3d->Release();
    EXPECT_EQ(SDL_GetWindowFromID(uSdlId), nullptr) << "the last release takes the window along";
    UnregisterClassA("QuorvelD3d9CloseTest", nullptr);
}

// The line is slanted, 56 pixels across and 29 down, so its edges cut through pixels. Smoothing
// shows through alpha, hence the blend states, which are the same for both runs;
// D3DRS_ANTIALIASEDLINEENABLE is the one difference between them.
TEST(IDirect3DDevice9, AntialiasedLinesBlendTheirEdgesAndPlainLinesDoNot)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    struct sPoint
    {
        float x, y, z, rhw;
        D3DCOLOR c;
    } aLine[2] = {{4.0f, 4.0f, 0, 1, 0xFFFFFFFF}, {60.0f, 33.0f, 0, 1, 0xFFFFFFFF}};
    sDev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    sDev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    sDev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    sDev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Grey levels on the pixels the line touches: only black and white without smoothing.
    auto Levels = [&](bool bSmooth)
    {
        // Only the colour is cleared between the runs. The line lies at z 0, which passes the
        // default depth comparison against whatever the depth buffer holds.
        sDev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        sDev->SetRenderState(D3DRS_ANTIALIASEDLINEENABLE, bSmooth);
        sDev->DrawPrimitiveUP(D3DPT_LINELIST, 1, aLine, sizeof(sPoint));
        int iPartial = 0, iFull = 0;
        for (uint32_t u : sDev.Read())
        {
            // White over black gives equal channels, so looking at one of them is enough.
            const uint32_t g = u & 0xFF;
            iPartial += g > 0 && g < 255;
            iFull += g == 255;
        }
        return std::pair<int, int>(iPartial, iFull);
    };
    const auto sPlain = Levels(false);
    EXPECT_EQ(sPlain.first, 0);
    EXPECT_GT(sPlain.second, 40);
    const auto sSmooth = Levels(true);
    EXPECT_GT(sSmooth.first, 20);
}

// A window never shows frames faster than its display refreshes (60 Hz when the display does
// not say): frames presented back to back are held one period apart. Only the lower bound is
// checked: a busy machine may be slower, never faster.
TEST(IDirect3DDevice9, PresentHoldsFramesToTheDisplayPeriod)
{
    // Timed from just before the first frame: the beat starts at its wait, however long the
    // device took to make. Timed from its return instead, a first swap slower than the last
    // would shorten the span though every wait kept its period.
    auto SecondsFor13Frames = [](const sPresentMode& rMode) {
        cScopedEnvironment sEnv("QUORVEL_PRESENT_UNPACED", nullptr);
        cScopedEnvironment sAhead("QUORVEL_PRESENT_AHEAD", rMode.m_pAhead);
        cD3d9TestDevice cDevice;
        // ASSERT cannot be used in a function that returns a value. The 0 returned on failure is
        // below the bound, so the caller's check fails too.
        EXPECT_TRUE(cDevice.Ok());
        if (!cDevice.Ok())
            return 0.0;
        const auto tStart = std::chrono::steady_clock::now();
        // Thirteen frames have twelve gaps between them: 12 / 60 is 0.2 s, and with one per cent
        // allowed for timing, 0.198 s is the least that passes.
        for (int i = 0; i < 13; ++i)
            cDevice->Present(nullptr, nullptr, nullptr, nullptr);
        // Until the last frame is in the window: ahead, Present returns before its swap.
        D3d9TestFinish(cDevice.Get());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    };
    for (const sPresentMode& rMode : k_asPresentModes)
        EXPECT_GE(SecondsFor13Frames(rMode), 12.0 / 60.0 * 0.99) << rMode.m_pName;
}

namespace
{
// What a row of the test below has made before its Present.
struct sAfterPresent
{
    IDirect3DTexture9* m_pTexture = nullptr;   // 4 x 4, A8R8G8B8
    IDirect3DVertexBuffer9* m_pQuad = nullptr; // four sTlVertex
    IDirect3DTexture9* m_pTarget = nullptr;    // 64 x 48, cleared to cyan
};

// Needs room for four vertices, 80 bytes, at p. The test calls it with the memory of a locked
// vertex buffer; the rectangle covers the whole 64 x 48 back buffer.
void FillQuad(sTlVertex* p, D3DCOLOR c)
{
    const sTlVertex a[4] = {{-0.5f, -0.5f, 0.5f, 1, c},
                            {63.5f, -0.5f, 0.5f, 1, c},
                            {-0.5f, 47.5f, 0.5f, 1, c},
                            {63.5f, 47.5f, 0.5f, 1, c}};
    std::memcpy(p, a, sizeof(a));
}

// The vertex shader gives every vertex the same point with w 0, which by itself would draw
// nothing: the row that uses this effect draws pre-transformed vertices, and their own screen
// positions have to count. The fragment colour is the parameter's default, 0.5 0 1, which makes
// 0x8000FF within the tolerance.
const char k_aPlainEffect[] = R"(
param float4 g_Color = 0.5 0 1 1
code VS
void main() { gl_Position = vec4(0.0); }
endcode
code PS
void main() { FragColor = g_Color; }
endcode
technique T
pass P0
vertex VS
fragment PS
)";
} // namespace

// Ahead, the present thread may still be copying a frame when the next call comes: whichever
// call comes first, it takes effect. Each row is the first call after a Present and the colour
// it leaves in the back buffer; the rows run with the swaps made in the present thread and in
// the device's own.
TEST(IDirect3DDevice9, TheFirstCallAfterAPresentTakesEffectInEitherThread)
{
    using tCall = void (*)(IDirect3DDevice9*, sAfterPresent&);
    struct sRow
    {
        const char* m_pName;
        // A plain function pointer, so the lambdas in the rows cannot capture; what they need
        // comes in through the two parameters.
        tCall m_pfnCall;
        uint32_t m_uColour;
    };
    const sRow aRows[] = {
        {"Clear",
         [](IDirect3DDevice9* p, sAfterPresent&)
         { p->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0); },
         0x00FF00},
        {"DrawPrimitiveUP",
         [](IDirect3DDevice9* p, sAfterPresent&) { DrawRect(p, 0, 0, 64, 48, 0xFF0000FF); },
         0x0000FF},
        {"texture written, then drawn",
         [](IDirect3DDevice9* p, sAfterPresent& r)
         {
             D3DLOCKED_RECT sLocked;
             ASSERT_EQ(r.m_pTexture->LockRect(0, &sLocked, nullptr, 0), D3D_OK);
             // Rows are Pitch bytes apart, which may be more than the 16 bytes of four texels, so
             // the index into 32-bit values advances by Pitch / 4 a row.
             for (int y = 0; y < 4; ++y)
                 for (int x = 0; x < 4; ++x)
                     static_cast<uint32_t*>(sLocked.pBits)[y * sLocked.Pitch / 4 + x] = 0xFFFF0000;
             r.m_pTexture->UnlockRect(0);
             struct
             {
                 float x, y, z, rhw, u, v;
             } a[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0},
                       {63.5f, -0.5f, 0.5f, 1, 1, 0},
                       {-0.5f, 47.5f, 0.5f, 1, 0, 1},
                       {63.5f, 47.5f, 0.5f, 1, 1, 1}};
             p->SetTexture(0, r.m_pTexture);
             p->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
             p->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, a, sizeof(a[0]));
             p->SetTexture(0, nullptr);
         },
         0xFF0000},
        {"vertex buffer written, then drawn",
         [](IDirect3DDevice9* p, sAfterPresent& r)
         {
             void* pData = nullptr;
             // Flags 0 ask for neither discard nor no-overwrite, so the device gets no hint that
             // it may ignore earlier use of the buffer.
             ASSERT_EQ(r.m_pQuad->Lock(0, 0, &pData, 0), D3D_OK);
             FillQuad(static_cast<sTlVertex*>(pData), 0xFFFFFF00);
             r.m_pQuad->Unlock();
             p->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
             p->SetStreamSource(0, r.m_pQuad, 0, sizeof(sTlVertex));
             p->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
             p->SetStreamSource(0, nullptr, 0, 0);
         },
         0xFFFF00},
        {"StretchRect",
         [](IDirect3DDevice9* p, sAfterPresent& r)
         {
             // The source was cleared to cyan before the Present, so the copy has to turn the
             // black frame into 0x00FFFF.
             IDirect3DSurface9* pSource = nullptr;
             IDirect3DSurface9* pBackBuffer = nullptr;
             r.m_pTarget->GetSurfaceLevel(0, &pSource);
             p->GetRenderTarget(0, &pBackBuffer);
             p->StretchRect(pSource, nullptr, pBackBuffer, nullptr, D3DTEXF_NONE);
             pBackBuffer->Release();
             pSource->Release();
         },
         0x00FFFF},
        {"effect made, then drawn",
         [](IDirect3DDevice9* p, sAfterPresent&)
         {
             ID3DXEffect* pEffect = nullptr;
             ASSERT_EQ(D3DXCreateEffect(p, k_aPlainEffect, sizeof(k_aPlainEffect), nullptr, nullptr,
                                        D3DXFX_DONOTSAVESTATE, nullptr, &pEffect, nullptr),
                       D3D_OK);
             UINT uPasses = 0;
             pEffect->Begin(&uPasses, 0);
             pEffect->BeginPass(0);
             // The vertices are white: if the effect were not in force, the result would be white
             // in place of 0x8000FF.
             DrawRect(p, 0, 0, 64, 48, 0xFFFFFFFF);
             pEffect->EndPass();
             pEffect->End();
             pEffect->Release();
         },
         0x8000FF},
        {"Reset",
         [](IDirect3DDevice9* p, sAfterPresent&)
         {
             // The vertex buffer and the target from the default pool are still held during this
             // Reset, and it is expected to succeed. The Clear after it shows that the new back
             // buffer can be drawn into.
             D3DPRESENT_PARAMETERS sParams = {};
             sParams.BackBufferWidth = 64;
             sParams.BackBufferHeight = 48;
             sParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
             sParams.Windowed = TRUE;
             ASSERT_EQ(p->Reset(&sParams), D3D_OK);
             p->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF00FF, 1.0f, 0);
         },
         0xFF00FF},
    };
    for (const sPresentMode& rMode : k_asPresentModes)
    {
        cScopedEnvironment sAhead("QUORVEL_PRESENT_AHEAD", rMode.m_pAhead);
        for (const sRow& rRow : aRows)
        {
            SCOPED_TRACE(std::string(rRow.m_pName) + ", " + rMode.m_pName);
            // A new device for each row, so that no state or frame of an earlier row is left when
            // the row's call comes. The objects a row needs are made before its Present, or making
            // them would be the first call after it.
            cD3d9TestDevice sDev;
            D3D9_REQUIRE_DEVICE(sDev);
            sAfterPresent sMade;
            ASSERT_EQ(sDev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                          &sMade.m_pTexture, nullptr),
                      D3D_OK);
            ASSERT_EQ(sDev->CreateVertexBuffer(4 * sizeof(sTlVertex), D3DUSAGE_DYNAMIC, 0,
                                               D3DPOOL_DEFAULT, &sMade.m_pQuad, nullptr),
                      D3D_OK);
            ASSERT_EQ(sDev->CreateTexture(64, 48, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                          D3DPOOL_DEFAULT, &sMade.m_pTarget, nullptr),
                      D3D_OK);
            IDirect3DSurface9* pTarget = nullptr;
            IDirect3DSurface9* pBackBuffer = nullptr;
            sMade.m_pTarget->GetSurfaceLevel(0, &pTarget);
            sDev->GetRenderTarget(0, &pBackBuffer);
            // Filled ahead of the Present, so that the StretchRect row has only its copy to make.
            // The back buffer has to be bound again before the next clear, or the black would go
            // into this target.
            sDev->SetRenderTarget(0, pTarget);
            sDev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FFFF, 1.0f, 0);
            sDev->SetRenderTarget(0, pBackBuffer);
            pTarget->Release();
            pBackBuffer->Release();
            // None of the rows expects black, so a call that has no effect is caught.
            sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
            ASSERT_EQ(sDev->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

            rRow.m_pfnCall(sDev.Get(), sMade);
            EXPECT_TRUE(ColorNear(sDev.Pixel(8, 8), rRow.m_uColour, 2));
            sMade.m_pTexture->Release();
            sMade.m_pQuad->Release();
            sMade.m_pTarget->Release();
        }
    }
}
