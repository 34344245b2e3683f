/*
 * Builds PNG and DDS images byte by byte in memory, loads them through D3DX on a test device, and
 * compares the texels read back with values worked out by hand. Small helpers write the headers,
 * blocks and chunks, and the 2D tests go through Load, which fixes the loading options so that
 * only the data, the info pointer and the mip count vary. Broken or oversized images must fail
 * with D3DXERR_INVALIDDATA, leave the output pointer null, and in the memory tests hardly move the
 * peak recorded by Linux. The screenshot test runs the other way, saving a texture as BMP and
 * parsing the file.
 */
#include "d3d9testdevice.h"
#include "testtempdir.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// 2 x 2 RGBA PNG: top row red, green; bottom row blue, white at alpha 0x80.
const uint8_t k_aPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xB6, 0x0D,
    0x24, 0x00, 0x00, 0x00, 0x13, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xF0,
    0x1F, 0x0C, 0x81, 0x34, 0x08, 0x34, 0x00, 0x00, 0x49, 0x49, 0x09, 0x78, 0x28, 0xA0, 0xDB, 0x77,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// Writes u in little-endian order, as DDS fields are stored: 124 becomes 7C 00 00 00. It
// overwrites and never grows the vector, so uAt + 4 must not exceed its size.
void Put32(std::vector<uint8_t>* p, size_t uAt, uint32_t u)
{
    for (int k = 0; k < 4; ++k)
        (*p)[uAt + k] = (uint8_t)(u >> (8 * k));
}

// DDS header for a w x h image; fourcc 0 means 32-bit A8R8G8B8.
std::vector<uint8_t> DdsHeader(uint32_t uW, uint32_t uH, uint32_t uFourCc, uint32_t uMips = 1,
                               bool bCube = false)
{
    // The 128 bytes are the 4-byte magic and the 124-byte header, so pixel data starts at offset
    // 128. Starting from zeros leaves the reserved fields and those not written below at 0.
    std::vector<uint8_t> a(128, 0);
    std::memcpy(a.data(), "DDS ", 4);
    Put32(&a, 4, 124);
    // The mip count flag is set only for more than one level, though the count itself is always
    // written.
    Put32(&a, 8, 0x1007 | (uMips > 1 ? 0x20000 : 0));
    Put32(&a, 12, uH);
    Put32(&a, 16, uW);
    Put32(&a, 28, uMips);
    Put32(&a, 76, 32);
    // The pixel format is given either by a fourcc or by a bit count with channel masks. The masks
    // put blue in the lowest byte, so a texel lies in the file as B, G, R, A.
    if (uFourCc != 0)
    {
        Put32(&a, 80, 0x4);
        Put32(&a, 84, uFourCc);
    }
    else
    {
        Put32(&a, 80, 0x41);
        Put32(&a, 88, 32);
        Put32(&a, 92, 0x00FF0000);
        Put32(&a, 96, 0x0000FF00);
        Put32(&a, 100, 0x000000FF);
        Put32(&a, 104, 0xFF000000);
    }
    // A cube map needs both the complex flag here and, in the next field, the cube bit together
    // with one bit for each of its six faces.
    Put32(&a, 108, 0x1000 | (bCube ? 0x8 : 0));
    Put32(&a, 112, bCube ? 0xFE00 : 0);
    return a;
}

// Colour half of a DXT block: c0 red, c1 blue; top row index 0, bottom row index 1, the two
// middle rows the 2/3 and 1/3 mixes.
void PutColorBlock(std::vector<uint8_t>* p)
{
    // The endpoints are little-endian 5:6:5 values, 0xF800 and 0x001F. As the first is greater,
    // DXT1 also uses the mode with four opaque colours. Each later byte is one row of four 2-bit
    // indices: 0xAA is index 2 four times, which gives 2/3 red + 1/3 blue = 0xAA0055.
    const uint8_t a[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0xAA, 0xFF, 0x55};
    p->insert(p->end(), a, a + 8);
}

// Texels of level 0 as 0xAARRGGBB, rows top first.
std::vector<uint32_t> Texels(IDirect3DTexture9* pTexture)
{
    // GetSurfaceLevel adds a reference, which is given back once the texels are copied out. The
    // caller keeps its own reference to the texture.
    IDirect3DSurface9* pSurface = nullptr;
    pTexture->GetSurfaceLevel(0, &pSurface);
    std::vector<uint32_t> a = cD3d9TestDevice::ReadSurface(pSurface);
    pSurface->Release();
    return a;
}

// Keeps the file's own size and format, without rounding to powers of two or filtering, so texels
// can be compared with the bytes put in. One mip level is made by default; D3DX_DEFAULT asks for
// the full chain. On success the caller owns *ppTexture and must release it.
HRESULT Load(IDirect3DDevice9* pDevice, const std::vector<uint8_t>& rData,
             IDirect3DTexture9** ppTexture, D3DXIMAGE_INFO* pInfo = nullptr, UINT uMips = 1)
{
    return D3DXCreateTextureFromFileInMemoryEx(pDevice, rData.data(), (UINT)rData.size(),
                                               D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, uMips, 0,
                                               D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                               D3DX_FILTER_NONE, 0, pInfo, nullptr, ppTexture);
}
} // namespace

TEST(D3DXTexture, PngLoadsTopRowFirstWithItsColours)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    std::vector<uint8_t> aPng(std::begin(k_aPng), std::end(k_aPng));
    IDirect3DTexture9* pTexture = nullptr;
    D3DXIMAGE_INFO sInfo = {};
    ASSERT_EQ(Load(sDev.Get(), aPng, &pTexture, &sInfo), D3D_OK);
    EXPECT_EQ(sInfo.Width, 2u);
    EXPECT_EQ(sInfo.Height, 2u);
    EXPECT_EQ(sInfo.ImageFileFormat, D3DXIFF_PNG);
    D3DSURFACE_DESC sDesc;
    pTexture->GetLevelDesc(0, &sDesc);
    EXPECT_EQ(sDesc.Width, 2u);
    EXPECT_EQ(sDesc.Format, D3DFMT_A8R8G8B8);
    // Read back as A8R8G8B8, so a loader that left the PNG's R, G, B, A byte order alone would
    // swap red and blue here. The last texel also shows that alpha is kept and not multiplied into
    // the colour.
    std::vector<uint32_t> a = Texels(pTexture);
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0], 0xFFFF0000u);
    EXPECT_EQ(a[1], 0xFF00FF00u);
    EXPECT_EQ(a[2], 0xFF0000FFu);
    EXPECT_EQ(a[3], 0x80FFFFFFu);

    // Drawn over the whole screen with v = 0 at the top: red is top left.
    sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    sDev->SetTexture(0, pTexture);
    // Direct3D 9 puts pixel centres at whole coordinates, so the quad is shifted by half a pixel
    // to cover exactly pixels 0 to 63 and 0 to 47. Pixel 5 then samples u = 5.5 / 64, well inside
    // the left texel, and pixel 60 samples 60.5 / 64, inside the right one.
    struct sTexVertex
    {
        float x, y, z, rhw, u, v;
    } aQuad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0},
                  {63.5f, -0.5f, 0.5f, 1, 1, 0},
                  {-0.5f, 47.5f, 0.5f, 1, 0, 1},
                  {63.5f, 47.5f, 0.5f, 1, 1, 1}};
    sDev->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    sDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    sDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, aQuad, sizeof(sTexVertex));
    // Unbound before the release below, so that the device no longer refers to the texture.
    sDev->SetTexture(0, nullptr);
    EXPECT_EQ(sDev.Pixel(5, 5) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(sDev.Pixel(60, 5) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(sDev.Pixel(5, 40) & 0xFFFFFF, 0x0000FFu);
    pTexture->Release();

    // The full chain is built on request.
    ASSERT_EQ(Load(sDev.Get(), aPng, &pTexture, nullptr, D3DX_DEFAULT), D3D_OK);
    // 2 x 2 and 1 x 1.
    EXPECT_EQ(pTexture->GetLevelCount(), 2u);
    pTexture->Release();
}

TEST(D3DXTexture, DdsUncompressedAndDxtDecodeWithTheRightOrientation)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    const uint32_t uRed = 0xFFFF0000, uBlue = 0xFF0000FF;
    // Colours of the four rows of the DXT colour block (2/3 and 1/3 mixes in the middle).
    const uint32_t aRows[4] = {uRed, 0xFFAA0055, 0xFF5500AA, uBlue};
    // One 4 x 4 block per format. Each row of the block has one colour and one alpha, so a flipped
    // or transposed decode shows up as a mismatch.
    struct sCase
    {
        const char* m_pName;
        uint32_t m_uFourCc;
        std::vector<uint8_t> m_aBlock;
        uint8_t m_aAlphaByRow[4];
    };
    std::vector<sCase> aCases;
    {
        sCase s{"DXT1", D3DFMT_DXT1, {}, {255, 255, 255, 255}};
        PutColorBlock(&s.m_aBlock);
        aCases.push_back(s);
    }
    {
        // Explicit 4-bit alpha: rows 0xF, 0xA, 0x5, 0x0.
        sCase s{"DXT3",
                D3DFMT_DXT3,
                {0xFF, 0xFF, 0xAA, 0xAA, 0x55, 0x55, 0x00, 0x00},
                {255, 170, 85, 0}};
        // In DXT3 and DXT5 the 8 alpha bytes come before the colour half, so the order of
        // appending matters. A 4-bit alpha widens by 17: 0xA becomes 170 and 0x5 becomes 85.
        PutColorBlock(&s.m_aBlock);
        aCases.push_back(s);
    }
    {
        // Interpolated alpha 255 and 0: rows use indices 0, 2, 5, 1 (255, 219, 109, 0).
        sCase s{"DXT5", D3DFMT_DXT5, {0xFF, 0x00}, {255, 219, 109, 0}};
        // Packs sixteen 3-bit indices with texel 0 in the lowest bits, 48 bits in all, written out
        // as 6 bytes. With endpoints 255 > 0 the block has eight alpha steps: index 2 is 6/7 of
        // 255, about 219, and index 5 is 3/7, about 109.
        uint64_t uBits = 0;
        const int aIndex[4] = {0, 2, 5, 1};
        for (int i = 0; i < 16; ++i)
            uBits |= (uint64_t)aIndex[i / 4] << (3 * i);
        for (int k = 0; k < 6; ++k)
            s.m_aBlock.push_back((uint8_t)(uBits >> (8 * k)));
        PutColorBlock(&s.m_aBlock);
        aCases.push_back(s);
    }
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        // A 4 x 4 image is a single block, so the file is 136 bytes for DXT1 and 144 for the other
        // two.
        std::vector<uint8_t> aDds = DdsHeader(4, 4, r.m_uFourCc);
        aDds.insert(aDds.end(), r.m_aBlock.begin(), r.m_aBlock.end());
        IDirect3DTexture9* pTexture = nullptr;
        D3DXIMAGE_INFO sInfo = {};
        ASSERT_EQ(Load(sDev.Get(), aDds, &pTexture, &sInfo), D3D_OK);
        EXPECT_EQ(sInfo.Format, (D3DFORMAT)r.m_uFourCc);
        EXPECT_EQ(sInfo.ImageFileFormat, D3DXIFF_DDS);
        std::vector<uint32_t> a = Texels(pTexture);
        ASSERT_EQ(a.size(), 16u);
        // The expected texel joins the row's colour with the row's alpha: row 1 of DXT5 is
        // 0xDBAA0055. The tolerance of 2 leaves room for decoders that round the mixes
        // differently.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_TRUE(ColorNear(a[y * 4 + x],
                                      (aRows[y] & 0xFFFFFF) | ((uint32_t)r.m_aAlphaByRow[y] << 24),
                                      2, true))
                    << x << "," << y;
        pTexture->Release();
    }

    // Uncompressed A8R8G8B8, 2 x 2 with two mip levels.
    std::vector<uint8_t> aDds = DdsHeader(2, 2, 0, 2);
    // The first four values are level 0 and the fifth is the 1 x 1 level 1, so the file holds the
    // whole chain its header announces.
    const uint32_t aTexels[5] = {0xFF112233, 0xFF445566, 0x80778899, 0xFFAABBCC, 0xFF010203};
    for (uint32_t u : aTexels)
        for (int k = 0; k < 4; ++k)
            aDds.push_back((uint8_t)(u >> (8 * k)));
    IDirect3DTexture9* pTexture = nullptr;
    ASSERT_EQ(Load(sDev.Get(), aDds, &pTexture, nullptr, D3DX_DEFAULT), D3D_OK);
    EXPECT_EQ(pTexture->GetLevelCount(), 2u);
    std::vector<uint32_t> a = Texels(pTexture);
    // Nothing is compressed or filtered here, so the match must be exact.
    EXPECT_EQ(a, std::vector<uint32_t>(aTexels, aTexels + 4));
    pTexture->Release();
}

TEST(D3DXTexture, DdsCubeMapLoadsAllFacesAndIsSampledByDirection)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    // 1 x 1 faces, one colour each: +X red, -X green, +Y blue, -Y yellow, +Z cyan, -Z magenta.
    const uint32_t aFaces[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    // The faces follow the header in the order +X, -X, +Y, -Y, +Z, -Z, each a single 4-byte texel.
    std::vector<uint8_t> aDds = DdsHeader(1, 1, 0, 1, true);
    for (uint32_t u : aFaces)
        for (int k = 0; k < 4; ++k)
            aDds.push_back((uint8_t)(u >> (8 * k)));
    IDirect3DCubeTexture9* pCube = nullptr;
    D3DXIMAGE_INFO sInfo = {};
    ASSERT_EQ(D3DXCreateCubeTextureFromFileInMemoryEx(
                  sDev.Get(), aDds.data(), (UINT)aDds.size(), D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                  D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, &sInfo, nullptr, &pCube),
              D3D_OK);
    EXPECT_EQ(sInfo.ResourceType, D3DRTYPE_CUBETEXTURE);
    // A plain 2D file is not a cube map: the caller falls back to a 2D load.
    std::vector<uint8_t> aPng(std::begin(k_aPng), std::end(k_aPng));
    IDirect3DCubeTexture9* pNotCube = nullptr;
    EXPECT_TRUE(FAILED(D3DXCreateCubeTextureFromFileInMemoryEx(
        sDev.Get(), aPng.data(), (UINT)aPng.size(), D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
        D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr, nullptr, &pNotCube)));
    // A failed load must leave the pointer null, as nothing exists for the caller to release.
    EXPECT_EQ(pNotCube, nullptr);

    // Sample it along each axis in an effect: one column per direction.
    const std::string sEffect =
        "param texture g_EnvMap\nparam float4 g_Direction\n"
        "samplerCUBE s_Env = g_EnvMap\n"
        "code VS\nvoid main() { gl_Position = vec4(0.0); }\nendcode\n"
        "code PS\nvoid main() { FragColor = texture(s_Env, g_Direction.xyz); }\nendcode\n"
        "technique T\npass P\nvertex VS\nfragment PS\n";
    ID3DXEffect* pEffect = nullptr;
    ASSERT_EQ(D3DXCreateEffect(sDev.Get(), sEffect.data(), (UINT)sEffect.size(), nullptr, nullptr,
                               D3DXFX_DONOTSAVESTATE, nullptr, &pEffect, nullptr),
              D3D_OK);
    pEffect->SetTexture(pEffect->GetParameterByName(nullptr, "g_EnvMap"), pCube);
    D3DXHANDLE hDirection = pEffect->GetParameterByName(nullptr, "g_Direction");
    const D3DXVECTOR4 aDirections[6] = {{1, 0, 0, 0},  {-1, 0, 0, 0}, {0, 1, 0, 0},
                                        {0, -1, 0, 0}, {0, 0, 1, 0},  {0, 0, -1, 0}};
    sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    sDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    UINT uPasses = 0;
    pEffect->Begin(&uPasses, 0);
    pEffect->BeginPass(0);
    for (int i = 0; i < 6; ++i)
    {
        pEffect->SetVector(hDirection, &aDirections[i]);
        // Parameters set between BeginPass and EndPass reach the device only through
        // CommitChanges; without it the draws would not pick up their new direction.
        pEffect->CommitChanges();
        // Column i covers pixels 10 i to 10 i + 9 in the top ten rows, with the same half-pixel
        // shift as above.
        struct sTl
        {
            float x, y, z, rhw;
        } aQuad[4] = {{i * 10 - 0.5f, -0.5f, 0.5f, 1},
                      {i * 10 + 9.5f, -0.5f, 0.5f, 1},
                      {i * 10 - 0.5f, 9.5f, 0.5f, 1},
                      {i * 10 + 9.5f, 9.5f, 0.5f, 1}};
        // Positions of this type are already in screen space and skip vertex processing, so the
        // constant gl_Position of the effect does not collapse the quad.
        sDev->SetFVF(D3DFVF_XYZRHW);
        sDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, aQuad, sizeof(sTl));
    }
    pEffect->EndPass();
    pEffect->End();
    std::vector<uint32_t> a = sDev.Read();
    // Checks the middle of each column on row 5 of a 64-pixel-wide frame: face 2 is at index 5 *
    // 64 + 25 = 345.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a[5 * 64 + i * 10 + 5] & 0xFFFFFF, aFaces[i] & 0xFFFFFF) << "face " << i;
    pEffect->Release();
    pCube->Release();
}

TEST(D3DXTexture, DamagedFilesFailWithoutACrash)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    // The file that the DDS cases below damage: 8 x 8 in DXT5 is 2 x 2 blocks of 16 bytes, so 192
    // bytes with the header.
    std::vector<uint8_t> aGood = DdsHeader(8, 8, D3DFMT_DXT5);
    aGood.resize(128 + 4 * 16, 0);
    std::vector<uint8_t> aPng(std::begin(k_aPng), std::end(k_aPng));
    struct sCase
    {
        const char* m_pWhat;
        std::vector<uint8_t> m_aData;
    };
    std::vector<sCase> aCases;
    aCases.push_back({"empty", {}});
    aCases.push_back({"random bytes", std::vector<uint8_t>(200, 0x5A)});
    aCases.push_back({"header only", std::vector<uint8_t>(aGood.begin(), aGood.begin() + 64)});
    aCases.push_back({"blocks cut short", std::vector<uint8_t>(aGood.begin(), aGood.end() - 1)});
    // Returns a copy of the good file with one 32-bit header field replaced, so each case has a
    // single fault.
    auto Patched = [&](size_t uAt, uint32_t uValue)
    {
        std::vector<uint8_t> a = aGood;
        Put32(&a, uAt, uValue);
        return a;
    };
    aCases.push_back({"zero width", Patched(16, 0)});
    // At this width the DXT5 data would take more than 4 GiB, so a size calculated in 32 bits
    // would wrap round.
    aCases.push_back({"huge width", Patched(16, 0x7FFFFFFF)});
    aCases.push_back({"huge height", Patched(12, 100000)});
    // An 8 x 8 image has at most four levels: 8, 4, 2 and 1.
    aCases.push_back({"too many mips", Patched(28, 40)});
    // Four levels are legal for this size but need 64 + 16 + 16 + 16 = 112 bytes of blocks, and
    // the file holds 64.
    aCases.push_back({"mips beyond the data", Patched(28, 4)});
    aCases.push_back({"unknown fourcc", Patched(84, 0x31495441)});
    aCases.push_back({"bad header size", Patched(4, 100)});
    // The signature and the header chunk take 33 bytes, so the cut falls inside the length and
    // type of the IDAT chunk.
    aCases.push_back({"png cut short", std::vector<uint8_t>(aPng.begin(), aPng.begin() + 40)});
    std::vector<uint8_t> aBadCrc = aPng;
    // Byte 45 lies in the compressed data of the IDAT chunk. The stored CRC is left as it was, so
    // it no longer matches.
    aBadCrc[45] ^= 0xFF;
    aCases.push_back({"png damaged data", aBadCrc});
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pWhat);
        IDirect3DTexture9* pTexture = nullptr;
        HRESULT hr = Load(sDev.Get(), r.m_aData, &pTexture);
        EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
        EXPECT_EQ(pTexture, nullptr);
        if (pTexture != nullptr)
            pTexture->Release();
    }
    // The undamaged file must load, or the failures above would prove nothing about the damage.
    IDirect3DTexture9* pTexture = nullptr;
    ASSERT_EQ(Load(sDev.Get(), aGood, &pTexture), D3D_OK);
    pTexture->Release();
}

namespace
{
// The CRC that PNG chunks carry, calculated bit by bit without a table. The term 0u - (uCrc & 1)
// is all ones when the low bit is set and zero otherwise, so the polynomial is applied without a
// branch. Empty input gives 0.
uint32_t Crc32(const uint8_t* p, size_t uSize)
{
    uint32_t uCrc = 0xFFFFFFFFu;
    for (size_t i = 0; i < uSize; ++i)
    {
        uCrc ^= p[i];
        for (int k = 0; k < 8; ++k)
            uCrc = (uCrc >> 1) ^ (0xEDB88320u & (0u - (uCrc & 1)));
    }
    return ~uCrc;
}

// Appends length, type, data and CRC, 12 bytes more than the data. Numbers are big-endian, unlike
// those of Put32. The length counts the data alone, while the CRC covers type and data, so uStart
// is taken after the length. pType must have at least four characters.
void PutPngChunk(std::vector<uint8_t>* p, const char* pType, const std::vector<uint8_t>& aData)
{
    const uint32_t uLength = (uint32_t)aData.size();
    for (int k = 3; k >= 0; --k)
        p->push_back((uint8_t)(uLength >> (8 * k)));
    const size_t uStart = p->size();
    p->insert(p->end(), pType, pType + 4);
    p->insert(p->end(), aData.begin(), aData.end());
    const uint32_t uCrc = Crc32(p->data() + uStart, p->size() - uStart);
    for (int k = 3; k >= 0; --k)
        p->push_back((uint8_t)(uCrc >> (8 * k)));
}

// A whole PNG of uBytes (at least 68) whose header claims a width x height RGBA image: the bytes
// beyond the header and a stub of compressed data are a text chunk.
std::vector<uint8_t> PngClaiming(uint32_t uWidth, uint32_t uHeight, size_t uBytes)
{
    std::vector<uint8_t> a = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Width and height are filled in below; then come 8 bits per channel and colour type 6, RGBA.
    std::vector<uint8_t> aHeader = {0, 0, 0, 0, 0, 0, 0, 0, 8, 6, 0, 0, 0};
    for (int k = 0; k < 4; ++k)
    {
        aHeader[k] = (uint8_t)(uWidth >> (8 * (3 - k)));
        aHeader[4 + k] = (uint8_t)(uHeight >> (8 * (3 - k)));
    }
    PutPngChunk(&a, "IHDR", aHeader);
    // 68 bytes is the file without text: signature 8, IHDR 25, IDAT 23, IEND 12. The text chunk
    // costs 12 bytes itself, so for 1,200 bytes in all its data is 1,200 - 68 - 12 = 1,120.
    if (uBytes > 68)
    {
        std::vector<uint8_t> aText = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
        aText.resize(uBytes - 68 - 12, 'x');
        PutPngChunk(&a, "tEXt", aText);
    }
    PutPngChunk(&a, "IDAT", {0x78, 0x9C, 0x63, 0x60, 0, 0, 0, 2, 0, 1, 0});
    PutPngChunk(&a, "IEND", {});
    return a;
}

std::vector<uint8_t> PngClaimingHugeImage()
{
    // Decoded at 4 bytes per pixel, 8192 x 8192 is 256 MiB.
    return PngClaiming(8192, 8192, 68);
}

// The peak resident memory of the process in KiB since the last reset; -1 when unknown.
long PeakKiB()
{
    std::ifstream tStatus("/proc/self/status");
    std::string sLine;
    // The number follows the 6 characters of the label; stol skips the blanks before it and stops
    // at the unit. Where the file does not exist, the loop never runs and the result is -1.
    while (std::getline(tStatus, sLine))
        if (sLine.rfind("VmHWM:", 0) == 0)
            return std::stol(sLine.substr(6));
    return -1;
}

// Writing 5 to clear_refs makes Linux lower the recorded peak to the memory in use now. The flush
// comes before the check because a refused write would otherwise not show until the stream is
// closed.
bool ResetPeak()
{
    std::ofstream tClear("/proc/self/clear_refs");
    tClear << "5";
    tClear.flush();
    return tClear.good();
}
} // namespace

// A short file whose header claims the largest image is refused before its decoded image is
// allocated: the peak memory of the process does not move by the 256 MiB the image would take.
TEST(D3DXTexture, HeadersClaimingHugeImagesAllocateNothingBeforeFailing)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    if (!ResetPeak() || PeakKiB() < 0)
        GTEST_SKIP() << "the peak memory of the process cannot be measured here";
    const std::vector<uint8_t> aPng = PngClaimingHugeImage();
    ASSERT_EQ(aPng.size(), 68u);
    const struct
    {
        const char* m_pWhat;
        std::vector<uint8_t> m_aData;
    } aRows[] = {
        {"68-byte png", aPng},
        // Long enough for its rows at the best deflate ratio.
        {"8,257-byte png", PngClaiming(8192, 8192, 8257)},
        {"5,000-byte png over the pixel cap", PngClaiming(8192, 4096, 5000)},
        {"128-byte dds, 32 bits", DdsHeader(8192, 8192, 0)},
        {"128-byte dds, dxt1", DdsHeader(8192, 8192, D3DFMT_DXT1)},
        {"dds with one level of four", [] {
             std::vector<uint8_t> a = DdsHeader(8192, 8192, D3DFMT_DXT5);
             a.resize(128 + (size_t)2048 * 2048 * 16 / 4, 0);
             return a;
         }()},
    };
    for (const auto& rRow : aRows)
    {
        SCOPED_TRACE(rRow.m_pWhat);
        // The peak only rises, so it is reset for every row, or an earlier row's peak could hide
        // growth in this one. The rows' own data, up to 16 MiB, was built before the loop and so
        // belongs to the starting value.
        ASSERT_TRUE(ResetPeak());
        const long iBefore = PeakKiB();
        IDirect3DTexture9* pTexture = nullptr;
        EXPECT_EQ(Load(sDev.Get(), rRow.m_aData, &pTexture), D3DXERR_INVALIDDATA);
        EXPECT_EQ(pTexture, nullptr);
        D3DXIMAGE_INFO sInfo = {};
        EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(rRow.m_aData.data(),
                                                   (UINT)rRow.m_aData.size(), &sInfo),
                  D3DXERR_INVALIDDATA);
        // The limit covers both calls above. 64 MiB leaves room for noise, yet is a quarter of
        // what decoding 8192 x 8192 would add.
        EXPECT_LT(PeakKiB() - iBefore, 64 * 1024) << "KiB more at the peak";
    }
}

// The size of an image comes from its header: nothing is decoded, so a file whose pixels are
// missing still tells its size, and the largest image the loaders take is told from the header.
TEST(D3DXTexture, ImageInfoReadsOnlyTheHeader)
{
    if (!ResetPeak() || PeakKiB() < 0)
        GTEST_SKIP() << "the peak memory of the process cannot be measured here";
    // The cap is 4096 x 2048 = 8,388,608 pixels, whichever side is longer; one more row adds 4,096
    // and is refused. 8193 x 16 is far below the cap, so only the limit on a side can refuse it.
    const struct
    {
        uint32_t m_uWidth;
        uint32_t m_uHeight;
        bool m_bTaken;
    } aRows[] = {
        {2048, 2048, true},  // 16 MiB decoded
        {4096, 2048, true},  // the most pixels an image may have
        {2048, 4096, true},
        {4096, 2049, false}, // one row over
        {8193, 16, false},   // wider than the device's largest texture
        {16, 8193, false},
    };
    for (const auto& rRow : aRows)
    {
        SCOPED_TRACE(std::to_string(rRow.m_uWidth) + " x " + std::to_string(rRow.m_uHeight));
        const std::vector<uint8_t> aPng = PngClaiming(rRow.m_uWidth, rRow.m_uHeight, 1200);
        ASSERT_TRUE(ResetPeak());
        const long iBefore = PeakKiB();
        D3DXIMAGE_INFO sInfo = {};
        const HRESULT hr =
            D3DXGetImageInfoFromFileInMemory(aPng.data(), (UINT)aPng.size(), &sInfo);
        // The smallest image taken would need 16 MiB decoded, so growth below 4 MiB shows that no
        // pixels were unpacked. It is checked for refused rows too, before they leave the loop.
        EXPECT_LT(PeakKiB() - iBefore, 4 * 1024) << "KiB more at the peak";
        if (!rRow.m_bTaken)
        {
            EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
            continue;
        }
        ASSERT_EQ(hr, D3D_OK);
        EXPECT_EQ(sInfo.Width, rRow.m_uWidth);
        EXPECT_EQ(sInfo.Height, rRow.m_uHeight);
        EXPECT_EQ(sInfo.MipLevels, 1u);
        EXPECT_EQ(sInfo.ImageFileFormat, D3DXIFF_PNG);
        EXPECT_EQ(sInfo.ResourceType, D3DRTYPE_TEXTURE);
    }
}

TEST(D3DXTexture, ScreenshotIsABottomUpBmpOfTheFrame)
{
    cTestTempDir sTemp;
    cD3d9TestDevice sDev(30, 20);
    D3D9_REQUIRE_DEVICE(sDev);
    sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    // Clear is confined to the viewport, so the second clear colours only the top 5 of the 20
    // rows. The different halves make a flipped file visible.
    D3DVIEWPORT9 sTop = {0, 0, 30, 5, 0, 1};
    sDev->SetViewport(&sTop);
    sDev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF8000, 1.0f, 0);
    // As the game does it: copy the back buffer into a render texture, then save that.
    IDirect3DSurface9* pBackBuffer = nullptr;
    sDev->GetRenderTarget(0, &pBackBuffer);
    D3DSURFACE_DESC sDesc;
    pBackBuffer->GetDesc(&sDesc);
    IDirect3DTexture9* pCopy = nullptr;
    // StretchRect copies into a render target, so the texture needs that usage, which in turn
    // requires the default pool.
    ASSERT_EQ(sDev->CreateTexture(sDesc.Width, sDesc.Height, 1, D3DUSAGE_RENDERTARGET, sDesc.Format,
                                  D3DPOOL_DEFAULT, &pCopy, nullptr),
              D3D_OK);
    IDirect3DSurface9* pCopySurface = nullptr;
    pCopy->GetSurfaceLevel(0, &pCopySurface);
    ASSERT_EQ(sDev->StretchRect(pBackBuffer, nullptr, pCopySurface, nullptr, D3DTEXF_NONE), D3D_OK);
    ASSERT_EQ(D3DXSaveTextureToFileA("shot.bmp", D3DXIFF_BMP, pCopy, nullptr), D3D_OK);
    // A path that cannot be opened must be reported as an error.
    EXPECT_EQ(D3DXSaveTextureToFileA("no/such/folder/shot.bmp", D3DXIFF_BMP, pCopy, nullptr),
              D3DERR_INVALIDCALL);
    pCopySurface->Release();
    pBackBuffer->Release();
    pCopy->Release();

    std::ifstream sFile("shot.bmp", std::ios::binary);
    std::vector<uint8_t> a((std::istreambuf_iterator<char>(sFile)),
                           std::istreambuf_iterator<char>());
    // BMP rows are padded to a multiple of 4 bytes: 90 bytes of pixels become 92. With 54 bytes of
    // headers the file is 54 + 92 * 20 = 1,894 bytes.
    const size_t uRow = (30 * 3 + 3) & ~3u; // 92
    ASSERT_EQ(a.size(), 54 + uRow * 20);
    auto Get32 = [&](size_t i)
    {
        return (uint32_t)a[i] | ((uint32_t)a[i + 1] << 8) | ((uint32_t)a[i + 2] << 16) |
               ((uint32_t)a[i + 3] << 24);
    };
    EXPECT_EQ(a[0], 'B');
    EXPECT_EQ(a[1], 'M');
    EXPECT_EQ(Get32(2), a.size());
    EXPECT_EQ(Get32(10), 54u);
    EXPECT_EQ(Get32(18), 30u);
    EXPECT_EQ(Get32(22), 20u); // positive: bottom row first
    EXPECT_EQ(a[28], 24);
    // Joins the stored B, G, R bytes into 0xRRGGBB. Row 0 is the bottom of the picture, as the
    // file stores it.
    auto Pixel = [&](size_t x, size_t uRowFromBottom)
    {
        const uint8_t* p = &a[54 + uRowFromBottom * uRow + x * 3];
        return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16);
    };
    EXPECT_EQ(Pixel(0, 0), 0x0000FFu); // bottom row: blue
    // Rows 14 and 15 from the bottom are the two sides of the colour edge: 15 blue rows lie below
    // the 5 orange ones.
    EXPECT_EQ(Pixel(29, 14), 0x0000FFu);
    EXPECT_EQ(Pixel(0, 19), 0xFF8000u); // top row: orange
    EXPECT_EQ(Pixel(29, 15), 0xFF8000u);
}

TEST(D3DXTexture, RandomlyDamagedDdsHeadersNeverCrash)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    std::vector<uint8_t> aGood = DdsHeader(8, 8, D3DFMT_DXT1, 4);
    // The four levels take 32 + 8 + 8 + 8 = 56 bytes, since levels of 4 x 4 and smaller still fill
    // one whole block each.
    aGood.resize(128 + 4 * 8 + 8 + 8 + 8, 0x11);
    uint32_t uSeed = 12345;
    // A linear congruential generator with a fixed seed, so every run makes the same damage and a
    // failing i can be repeated. The shift drops the low bits, which repeat after short periods.
    auto Next = [&]()
    {
        uSeed = uSeed * 1103515245u + 12345u;
        return uSeed >> 8;
    };
    int iLoaded = 0;
    for (int i = 0; i < 300; ++i)
    {
        std::vector<uint8_t> a = aGood;
        // Damage one to three header bytes, and sometimes cut the file.
        for (uint32_t k = 0, n = 1 + Next() % 3; k < n; ++k)
            a[4 + Next() % 124] = (uint8_t)Next();
        // About one file in four is cut, to anywhere from 0 to 183 bytes, so the cut can also fall
        // inside the header.
        if (Next() % 4 == 0)
            a.resize(Next() % a.size());
        IDirect3DTexture9* pTexture = nullptr;
        HRESULT hr = Load(sDev.Get(), a, &pTexture, nullptr, D3DX_DEFAULT);
        // Damage may or may not matter, so both results are accepted, but no other error code is.
        EXPECT_TRUE(hr == D3D_OK || hr == D3DXERR_INVALIDDATA) << i;
        if (pTexture != nullptr)
        {
            ++iLoaded;
            pTexture->Release();
        }
    }
    EXPECT_GT(iLoaded, 0); // harmless damage (reserved fields) still loads
}
