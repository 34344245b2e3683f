// Textures from memory (PNG through libpng, DDS by our own reader) and BMP saving.
#include "d3d9device.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
// One decoded image: levels of faces, each BGRA rows top first.
struct sImage
{
    // Size of level 0; the loaders pass it to the device unchanged, so a texture takes exactly the
    // file's dimensions.
    UINT m_uWidth = 0;
    UINT m_uHeight = 0;
    // Levels stored in the file, not levels created. It stays 1 for a PNG even when a mip chain is
    // generated later.
    UINT m_uLevels = 1;
    UINT m_uFaces = 1;
    // The format reported to callers, which may be a DXT code although m_aData holds decoded BGRA.
    D3DFORMAT m_eFileFormat = D3DFMT_A8R8G8B8;
    D3DFORMAT m_eFormat = D3DFMT_A8R8G8B8; // texture format: A8R8G8B8 or X8R8G8B8
    D3DXIMAGE_FILEFORMAT m_eFile = D3DXIFF_PNG;
    // A cube with 3 levels keeps face 2, level 1 at 2 * 3 + 1 = 7. The vector stays empty after a
    // header-only decode.
    std::vector<std::vector<uint8_t>> m_aData; // [face * levels + level]
};

// Assembles the value byte by byte, so p needs no alignment and host byte order does not matter.
// The casts come before the shifts so that a top byte of 0x80 or more is not shifted into a sign
// bit. The caller guarantees four readable bytes.
uint32_t Read32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

constexpr uint64_t k_DEFLATE_MAX_RATIO = 1032;
// The largest side the device takes, and the most pixels an image decodes to (32 MiB of BGRA,
// e.g. 4096 x 2048, all faces together): both are checked on the header, before any pixel is
// allocated, so a small file claiming a huge image costs nothing.
constexpr uint64_t k_IMAGE_MAX_EDGE = 8192;
constexpr uint64_t k_IMAGE_MAX_PIXELS = 4096 * 2048;

// The edges are tested before the product, which therefore peaks at 8192 * 8192 * 6 and cannot
// wrap in 64 bits. Mip levels are not counted: a cube of edge 1024 has 6291456 pixels and passes,
// while edge 2048 has 25165824 and fails.
bool WithinLimits(uint64_t uWidth, uint64_t uHeight, uint64_t uFaces)
{
    return uWidth != 0 && uHeight != 0 && uWidth <= k_IMAGE_MAX_EDGE &&
           uHeight <= k_IMAGE_MAX_EDGE && uWidth * uHeight * uFaces <= k_IMAGE_MAX_PIXELS;
}

// bHeaderOnly: the size and kind from the header, without decoding the pixels.
bool DecodePng(const uint8_t* pData, UINT uSize, sImage* pImage, bool bHeaderOnly)
{
    // libpng requires the control structure to be zeroed and its version set before the read
    // begins. If beginning the read fails, libpng has released its own state, so that exit needs
    // no png_image_free.
    png_image sPng;
    std::memset(&sPng, 0, sizeof(sPng));
    sPng.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&sPng, pData, uSize))
        return false;
    // B, G, R, A in memory: the A8R8G8B8 layout.
    sPng.format = PNG_FORMAT_BGRA;
    // Deflate packs at most 1032 bytes into one: a file shorter than its rows at one bit per
    // pixel over that ratio cannot hold its image, whatever its header claims.
    const uint64_t uLeastRows = (uint64_t)sPng.height * (1 + ((uint64_t)sPng.width + 7) / 8);
    // The extra 1 per row is PNG's filter byte. For 4096 x 2048 the least is 2048 * 513 = 1050624
    // bytes, so a file under 1019 bytes is refused. From here on, an early return has to free the
    // reader that libpng opened.
    if (!WithinLimits(sPng.width, sPng.height, 1) ||
        (uint64_t)uSize * k_DEFLATE_MAX_RATIO < uLeastRows)
    {
        png_image_free(&sPng);
        return false;
    }
    pImage->m_uWidth = sPng.width;
    pImage->m_uHeight = sPng.height;
    pImage->m_eFile = D3DXIFF_PNG;
    pImage->m_eFileFormat = D3DFMT_A8R8G8B8;
    if (bHeaderOnly)
    {
        png_image_free(&sPng);
        return true;
    }
    // PNG_IMAGE_SIZE depends on the format chosen above, so the format must be set first; with
    // BGRA it is width * height * 4. libpng fills in opaque alpha where the file has none, which
    // is why m_eFormat can keep its A8R8G8B8 default.
    std::vector<uint8_t> aPixels(PNG_IMAGE_SIZE(sPng));
    // A row stride of 0 means tightly packed rows, top first, as UploadImage expects. This call
    // releases the reader itself, so the success path does not free it again.
    if (!png_image_finish_read(&sPng, nullptr, aPixels.data(), 0, nullptr))
    {
        png_image_free(&sPng);
        return false;
    }
    pImage->m_aData.push_back(std::move(aPixels));
    return true;
}

// Widens 5 and 6 bit channels by repeating their top bits in the low ones, so the full range is
// reached: 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132. Only three bytes are written;
// the caller sets alpha.
void Color565(uint16_t c, uint8_t* pBgr)
{
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    pBgr[0] = (uint8_t)((b << 3) | (b >> 2));
    pBgr[1] = (uint8_t)((g << 2) | (g >> 4));
    pBgr[2] = (uint8_t)((r << 3) | (r >> 2));
}

// Colour part of a DXT block into 16 BGRA texels; bFourColours forces the 4-colour mode.
void DecodeColorBlock(const uint8_t* pBlock, bool bFourColours, uint8_t aOut[16][4])
{
    // The two endpoints are kept as raw 16-bit values because their order, not only their colour,
    // selects the palette mode below.
    uint16_t c0 = (uint16_t)(pBlock[0] | (pBlock[1] << 8));
    uint16_t c1 = (uint16_t)(pBlock[2] | (pBlock[3] << 8));
    uint8_t aPalette[4][4] = {};
    Color565(c0, aPalette[0]);
    Color565(c1, aPalette[1]);
    aPalette[0][3] = aPalette[1][3] = 255;
    for (int k = 0; k < 3; ++k)
    {
        // With endpoint channels 255 and 0, the 4-colour mode adds 170 and 85. The other mode adds
        // the midpoint 127 and makes entry 3 black with zero alpha, which is how DXT1 stores
        // transparent texels. Equal endpoints fall into the second mode.
        if (bFourColours || c0 > c1)
        {
            aPalette[2][k] = (uint8_t)((2 * aPalette[0][k] + aPalette[1][k]) / 3);
            aPalette[3][k] = (uint8_t)((aPalette[0][k] + 2 * aPalette[1][k]) / 3);
        }
        else
        {
            aPalette[2][k] = (uint8_t)((aPalette[0][k] + aPalette[1][k]) / 2);
            aPalette[3][k] = 0;
        }
    }
    aPalette[2][3] = 255;
    aPalette[3][3] = (bFourColours || c0 > c1) ? 255 : 0;
    // Each texel has a 2-bit index, lowest bits first, row by row: texel 5 (second row, second
    // column) uses bits 10 and 11.
    uint32_t uIndices = Read32(pBlock + 4);
    for (int i = 0; i < 16; ++i)
        std::memcpy(aOut[i], aPalette[(uIndices >> (2 * i)) & 3], 4);
}

// DXT1 is an 8-byte colour block alone; the 16-byte formats put alpha first and colour at offset
// 8. Anything other than DXT1 or DXT3 is read as DXT5, so the caller must pass only these three.
void DecodeDxtBlock(D3DFORMAT eFormat, const uint8_t* pBlock, uint8_t aOut[16][4])
{
    if (eFormat == D3DFMT_DXT1)
    {
        DecodeColorBlock(pBlock, false, aOut);
        return;
    }
    // Colour has to be decoded first: it writes 255 into every alpha byte, and the code below then
    // replaces that with the real alpha.
    DecodeColorBlock(pBlock + 8, true, aOut);
    if (eFormat == D3DFMT_DXT3)
    {
        for (int i = 0; i < 16; ++i)
        {
            // Two texels share a byte, the even one in the low half. Multiplying by 17 spreads
            // 0..15 over 0..255: 8 gives 136 and 15 gives 255.
            uint8_t a = (pBlock[i / 2] >> ((i & 1) * 4)) & 0xf;
            aOut[i][3] = (uint8_t)(a * 17);
        }
        return;
    }
    uint32_t a0 = pBlock[0], a1 = pBlock[1];
    // The order of the two endpoints selects the alpha table. For 255 and 0, six steps are
    // interpolated, from 218 down to 36. For 0 and 255, only four are (51, 102, 153, 204), and the
    // last two entries are fixed at 0 and 255.
    uint8_t aAlpha[8] = {(uint8_t)a0, (uint8_t)a1};
    if (a0 > a1)
        for (uint32_t i = 1; i < 7; ++i)
            aAlpha[i + 1] = (uint8_t)(((7 - i) * a0 + i * a1) / 7);
    else
    {
        for (uint32_t i = 1; i < 5; ++i)
            aAlpha[i + 1] = (uint8_t)(((5 - i) * a0 + i * a1) / 5);
        aAlpha[6] = 0;
        aAlpha[7] = 255;
    }
    // Sixteen 3-bit indices fill 48 bits, and texel 10 uses bits 30 to 32, so they are gathered in
    // one 64-bit value rather than two 32-bit halves.
    uint64_t uBits = 0;
    for (int k = 0; k < 6; ++k)
        uBits |= (uint64_t)pBlock[2 + k] << (8 * k);
    for (int i = 0; i < 16; ++i)
        aOut[i][3] = aAlpha[(uBits >> (3 * i)) & 7];
}

// Reads one level (w x h) at pSrc into BGRA; false when the bytes run out.
bool DecodeDdsLevel(D3DFORMAT eFormat, UINT uBits, const uint32_t* pMasks, const uint8_t* pSrc,
                    size_t uLeft, UINT uW, UINT uH, std::vector<uint8_t>* pOut, size_t* pUsed)
{
    // The bytes are checked before the decoded level is allocated: a bare header claiming
    // 8192 x 8192 must not cost 256 MiB.
    if (eFormat == D3DFMT_DXT1 || eFormat == D3DFMT_DXT3 || eFormat == D3DFMT_DXT5)
    {
        size_t uBlock = eFormat == D3DFMT_DXT1 ? 8 : 16;
        // Partial blocks are stored whole, so the counts round up: a 10 x 6 DXT1 level is 3 x 2
        // blocks, or 48 bytes, and a 1 x 1 level still takes one full block.
        UINT uBw = std::max(1u, (uW + 3) / 4), uBh = std::max(1u, (uH + 3) / 4);
        size_t uNeed = (size_t)uBw * uBh * uBlock;
        if (uNeed > uLeft)
            return false;
        pOut->assign((size_t)uW * uH * 4, 0);
        uint8_t* pDst = pOut->data();
        for (UINT by = 0; by < uBh; ++by)
            for (UINT bx = 0; bx < uBw; ++bx)
            {
                uint8_t aTexels[16][4];
                DecodeDxtBlock(eFormat, pSrc + ((size_t)by * uBw + bx) * uBlock, aTexels);
                for (int i = 0; i < 16; ++i)
                {
                    UINT x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
                    // Blocks on the right and bottom edges can reach past the level. Without this
                    // test their spare texels would spill into the next row or beyond the buffer.
                    if (x < uW && y < uH)
                        std::memcpy(pDst + ((size_t)y * uW + x) * 4, aTexels[i], 4);
                }
            }
        *pUsed = uNeed;
        return true;
    }
    size_t uPixel = uBits / 8;
    // Rows are taken as packed with no padding, so a 3 x 2 level at 24 bits needs 18 bytes.
    size_t uNeed = (size_t)uW * uH * uPixel;
    if (uNeed > uLeft)
        return false;
    pOut->assign((size_t)uW * uH * 4, 0);
    uint8_t* pDst = pOut->data();
    // Moves the masked byte down to bits 0..7: 0x80402010 with mask 0xff0000 shifts by 16 and
    // gives 0x40. The zero test yields opaque alpha and also keeps the loop from running without
    // end. The result fits a byte because DecodeDds admits only whole-byte masks.
    auto Channel = [](uint32_t uValue, uint32_t uMask) -> uint8_t
    {
        if (uMask == 0)
            return 255;
        int iShift = 0;
        while (((uMask >> iShift) & 1) == 0)
            ++iShift;
        return (uint8_t)((uValue & uMask) >> iShift);
    };
    for (size_t i = 0; i < (size_t)uW * uH; ++i)
    {
        const uint8_t* p = pSrc + i * uPixel;
        // A 24-bit pixel is read as exactly three bytes; a 4-byte read would run past the data at
        // the last pixel.
        uint32_t v = uPixel == 4 ? Read32(p) : (uint32_t)(p[0] | (p[1] << 8) | (p[2] << 16));
        // The masks are in R, G, B, A order while the output is B, G, R, A, hence the swapped
        // indices 2 and 0.
        pDst[i * 4 + 0] = Channel(v, pMasks[2]);
        pDst[i * 4 + 1] = Channel(v, pMasks[1]);
        pDst[i * 4 + 2] = Channel(v, pMasks[0]);
        pDst[i * 4 + 3] = Channel(v, pMasks[3]);
    }
    *pUsed = uNeed;
    return true;
}

bool DecodeDds(const uint8_t* pData, UINT uSize, sImage* pImage, bool bHeaderOnly)
{
    // The length test comes first because every header read below uses a fixed offset under 128: 4
    // bytes of magic and a 124-byte header.
    if (uSize < 128 || std::memcmp(pData, "DDS ", 4) != 0 || Read32(pData + 4) != 124 ||
        Read32(pData + 76) != 32)
        return false;
    UINT uHeight = Read32(pData + 12), uWidth = Read32(pData + 16);
    // A mip count of 0 is treated as a single level.
    UINT uMips = std::max(1u, Read32(pData + 28));
    uint32_t uPfFlags = Read32(pData + 80), uFourCc = Read32(pData + 84);
    uint32_t uBits = Read32(pData + 88);
    uint32_t aMasks[4] = {Read32(pData + 92), Read32(pData + 96), Read32(pData + 100),
                          Read32(pData + 104)};
    uint32_t uCaps2 = Read32(pData + 112);
    bool bCube = (uCaps2 & 0x200) != 0;
    if (!WithinLimits(uWidth, uHeight, bCube ? 6 : 1))
        return false;
    UINT uFull = 1;
    // Counts a full chain down to 1 x 1: 256 x 64 gives 9. Refusing longer chains bounds the level
    // loop and keeps its shifts below the width of the type.
    while ((std::max(uWidth, uHeight) >> uFull) != 0)
        ++uFull;
    if (uMips > uFull)
        return false;
    D3DFORMAT eFormat;
    bool bAlpha = true;
    if (uPfFlags & 0x4)
    {
        // The D3DFMT_DXT values are the FourCC codes themselves, so they compare directly. bAlpha
        // stays true for all three, since even DXT1 can hold transparent texels.
        if (uFourCc != D3DFMT_DXT1 && uFourCc != D3DFMT_DXT3 && uFourCc != D3DFMT_DXT5)
            return false;
        eFormat = (D3DFORMAT)uFourCc;
    }
    else if ((uPfFlags & 0x40) && (uBits == 32 || uBits == 24) && aMasks[0] != 0 &&
             aMasks[1] != 0 && aMasks[2] != 0)
    {
        // Without the alpha flag the fourth mask is ignored, so Channel returns 255 and the
        // texture becomes X8R8G8B8.
        if ((uPfFlags & 0x1) == 0)
            aMasks[3] = 0;
        bAlpha = aMasks[3] != 0;
        for (uint32_t uMask : aMasks)
            if (uMask != 0 && uMask != 0xff && uMask != 0xff00 && uMask != 0xff0000 &&
                uMask != 0xff000000u)
                return false; // only 8-bit channels
        eFormat = bAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    }
    else
        return false;
    if (bCube && ((uCaps2 & 0xFC00) != 0xFC00 || uWidth != uHeight))
        return false; // partial cube maps are not offered
    pImage->m_uWidth = uWidth;
    pImage->m_uHeight = uHeight;
    pImage->m_uLevels = uMips;
    pImage->m_uFaces = bCube ? 6 : 1;
    pImage->m_eFileFormat = eFormat;
    pImage->m_eFormat = bAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    pImage->m_eFile = D3DXIFF_DDS;
    // Only the header has been checked here, so a file with truncated pixels still yields its info
    // although a full decode rejects it.
    if (bHeaderOnly)
        return true;
    const uint8_t* pSrc = pData + 128;
    size_t uLeft = uSize - 128;
    // The file stores each face's whole chain before the next face, which is also the order
    // m_aData is indexed in. Every level starts where the last one ended, so uUsed must be exact.
    // Sizes halve but stop at 1: 8 x 2, 4 x 1, 2 x 1, 1 x 1.
    for (UINT uFace = 0; uFace < pImage->m_uFaces; ++uFace)
        for (UINT uLevel = 0; uLevel < uMips; ++uLevel)
        {
            std::vector<uint8_t> aLevel;
            size_t uUsed = 0;
            if (!DecodeDdsLevel(eFormat, uBits, aMasks, pSrc, uLeft, std::max(1u, uWidth >> uLevel),
                                std::max(1u, uHeight >> uLevel), &aLevel, &uUsed))
                return false;
            pSrc += uUsed;
            uLeft -= uUsed;
            pImage->m_aData.push_back(std::move(aLevel));
        }
    return true;
}

bool Decode(const void* pData, UINT uSize, sImage* pImage, bool bHeaderOnly = false)
{
    const uint8_t* p = static_cast<const uint8_t*>(pData);
    // Eight bytes is the PNG signature length, the longest read made here before a decoder takes
    // over.
    if (p == nullptr || uSize < 8)
        return false;
    if (std::memcmp(p, "DDS ", 4) == 0)
        return DecodeDds(p, uSize, pImage, bHeaderOnly);
    if (png_sig_cmp(p, 0, 8) == 0)
        return DecodePng(p, uSize, pImage, bHeaderOnly);
    return false;
}

// pInfo is optional. The values describe the file, not the created texture: a generated chain
// still reports one level.
void FillInfo(const sImage& rImage, D3DRESOURCETYPE eType, D3DXIMAGE_INFO* pInfo)
{
    if (pInfo == nullptr)
        return;
    pInfo->Width = rImage.m_uWidth;
    pInfo->Height = rImage.m_uHeight;
    pInfo->Depth = 1;
    pInfo->MipLevels = rImage.m_uLevels;
    pInfo->Format = rImage.m_eFileFormat;
    pInfo->ResourceType = eType;
    pInfo->ImageFileFormat = rImage.m_eFile;
}

// Checks the arguments every loader shares; the stand-in neither resizes nor converts.
bool AcceptableRequest(const sImage& rImage, UINT uWidth, UINT uHeight, D3DFORMAT eFormat)
{
    // Zero and the two default constants mean the file's own size; any other value must equal it.
    auto SizeOk = [](UINT uAsked, UINT uHave)
    {
        return uAsked == 0 || uAsked == D3DX_DEFAULT || uAsked == D3DX_DEFAULT_NONPOW2 ||
               uAsked == uHave;
    };
    return SizeOk(uWidth, rImage.m_uWidth) && SizeOk(uHeight, rImage.m_uHeight) &&
           (eFormat == D3DFMT_UNKNOWN || eFormat == D3DFMT_A8R8G8B8 || eFormat == D3DFMT_X8R8G8B8);
}

// Levels to create: the file's chain, or a generated full chain for D3DX_DEFAULT/0 on a single
// level image, or exactly one.
UINT LevelsFor(const sImage& rImage, UINT uMipLevels, bool* pGenerate)
{
    *pGenerate = false;
    // A request for one level wins over a chain in the file. Otherwise a file with 10 levels gives
    // 4 when asked for 4, and 10 when asked for 12.
    if (uMipLevels == 1)
        return 1;
    if (rImage.m_uLevels > 1)
        return uMipLevels == D3DX_DEFAULT || uMipLevels == 0
                   ? rImage.m_uLevels
                   : std::min(uMipLevels, rImage.m_uLevels);
    *pGenerate = true;
    // Zero tells the device to create the full chain; UploadImage then fills level 0 and generates
    // the rest.
    return 0;
}

void UploadImage(cD3d9TextureStore* pStore, const sImage& rImage, bool bGenerate)
{
    for (UINT uFace = 0; uFace < rImage.m_uFaces; ++uFace)
    {
        GLenum eFace =
            rImage.m_uFaces == 6 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + uFace : GL_TEXTURE_2D;
        // The store may have fewer levels than the file, so the store's count limits the loop
        // while the image's count stays the stride. With 10 levels in the file and 4 created, face
        // 1 still starts at index 10.
        UINT uLevels = bGenerate ? 1 : pStore->m_uLevels;
        for (UINT uLevel = 0; uLevel < uLevels; ++uLevel)
            pStore->Upload(eFace, uLevel, rImage.m_aData[uFace * rImage.m_uLevels + uLevel].data());
    }
    // Mipmaps are derived from level 0, so all faces must be uploaded before this. The scratch
    // unit is used so that the bindings of the other units are left alone.
    if (bGenerate && pStore->m_uLevels > 1)
    {
        glActiveTexture(GL_TEXTURE0 + k_D3D9_SCRATCH_UNIT);
        glBindTexture(pStore->m_eTarget, pStore->m_uTexture);
        glGenerateMipmap(pStore->m_eTarget);
        glBindTexture(pStore->m_eTarget, 0);
    }
}
} // namespace

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, const void* pData,
                                            UINT uSize, UINT uWidth, UINT uHeight, UINT uMipLevels,
                                            DWORD uUsage, D3DFORMAT eFormat, D3DPOOL ePool,
                                            DWORD uFilter, DWORD uMipFilter, D3DCOLOR uColorKey,
                                            D3DXIMAGE_INFO* pInfo, PALETTEENTRY* pPalette,
                                            IDirect3DTexture9** ppTexture)
{
    if (pDevice == nullptr || ppTexture == nullptr)
        return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    // Decoding comes before creation, so bad data never costs a device texture. The output pointer
    // stays null until everything has succeeded.
    sImage sImg;
    if (!Decode(pData, uSize, &sImg))
        return D3DXERR_INVALIDDATA;
    if (!AcceptableRequest(sImg, uWidth, uHeight, eFormat) || (uUsage & D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    bool bGenerate;
    UINT uLevels = LevelsFor(sImg, uMipLevels, &bGenerate);
    IDirect3DTexture9* pTexture = nullptr;
    HRESULT hr = pDevice->CreateTexture(sImg.m_uWidth, sImg.m_uHeight, uLevels, uUsage,
                                        eFormat != D3DFMT_UNKNOWN ? eFormat : sImg.m_eFormat, ePool,
                                        &pTexture, nullptr);
    if (FAILED(hr))
        return hr;
    // A cube file loaded as a 2D texture gives its first face.
    sImg.m_uFaces = 1;
    // Face 0 occupies the first m_uLevels entries, so lowering the face count needs no reordering
    // and makes UploadImage target GL_TEXTURE_2D.
    UploadImage(&static_cast<cD3d9Texture*>(pTexture)->m_sStore, sImg, bGenerate);
    FillInfo(sImg, D3DRTYPE_TEXTURE, pInfo);
    *ppTexture = pTexture;
    return D3D_OK;
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* pDevice, const void* pData, UINT uSize,
                                          IDirect3DTexture9** ppTexture)
{
    return D3DXCreateTextureFromFileInMemoryEx(
        pDevice, pData, uSize, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, ppTexture);
}

HRESULT D3DXGetImageInfoFromFileInMemory(const void* pData, UINT uSize, D3DXIMAGE_INFO* pInfo)
{
    sImage sDecoded;
    if (!Decode(pData, uSize, &sDecoded, true))
        return D3DXERR_INVALIDDATA;
    FillInfo(sDecoded, sDecoded.m_uFaces == 6 ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE, pInfo);
    return D3D_OK;
}

HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, const void* pData,
                                                UINT uSize, UINT uEdge, UINT uMipLevels,
                                                DWORD uUsage, D3DFORMAT eFormat, D3DPOOL ePool,
                                                DWORD uFilter, DWORD uMipFilter, D3DCOLOR uColorKey,
                                                D3DXIMAGE_INFO* pInfo, PALETTEENTRY* pPalette,
                                                IDirect3DCubeTexture9** ppTexture)
{
    if (pDevice == nullptr || ppTexture == nullptr)
        return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    sImage sImg;
    if (!Decode(pData, uSize, &sImg))
        return D3DXERR_INVALIDDATA;
    // Being a cube is a property of the data, so a flat image returns the data error, not the
    // invalid call that a bad argument gets.
    if (sImg.m_uFaces != 6)
        return D3DXERR_INVALIDDATA;
    if (!AcceptableRequest(sImg, uEdge, uEdge, eFormat) || (uUsage & D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    bool bGenerate;
    UINT uLevels = LevelsFor(sImg, uMipLevels, &bGenerate);
    IDirect3DCubeTexture9* pTexture = nullptr;
    // The width alone serves as the edge because DecodeDds has refused cubes that are not square.
    HRESULT hr = pDevice->CreateCubeTexture(sImg.m_uWidth, uLevels, uUsage,
                                            eFormat != D3DFMT_UNKNOWN ? eFormat : sImg.m_eFormat,
                                            ePool, &pTexture, nullptr);
    if (FAILED(hr))
        return hr;
    UploadImage(&static_cast<cD3d9CubeTexture*>(pTexture)->m_sStore, sImg, bGenerate);
    FillInfo(sImg, D3DRTYPE_CUBETEXTURE, pInfo);
    *ppTexture = pTexture;
    return D3D_OK;
}

HRESULT D3DXSaveTextureToFileA(LPCSTR pPath, D3DXIMAGE_FILEFORMAT eFormat,
                               IDirect3DBaseTexture9* pTexture, const PALETTEENTRY* pPalette)
{
    // The type test has to come before the downcast below, which is valid only for a 2D texture.
    if (pPath == nullptr || eFormat != D3DXIFF_BMP || pTexture == nullptr ||
        pTexture->GetType() != D3DRTYPE_TEXTURE)
        return D3DERR_INVALIDCALL;
    cD3d9Texture* pTex = static_cast<cD3d9Texture*>(pTexture);
    D3DFORMAT eTexFormat = pTex->m_sStore.m_eFormat;
    if (eTexFormat != D3DFMT_A8R8G8B8 && eTexFormat != D3DFMT_X8R8G8B8)
        return D3DERR_INVALIDCALL;
    IDirect3DSurface9* pSurface = nullptr;
    // The surface comes back with a reference, so each exit after this has to release it.
    if (FAILED(pTex->GetSurfaceLevel(0, &pSurface)))
        return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT sLocked;
    HRESULT hr = pSurface->LockRect(&sLocked, nullptr, D3DLOCK_READONLY);
    if (FAILED(hr))
    {
        pSurface->Release();
        return hr;
    }
    UINT uW = pTex->m_sStore.m_uWidth, uH = pTex->m_sStore.m_uHeight;
    // 24-bit BMP, rows bottom first and padded to 4 bytes.
    UINT uRow = (uW * 3 + 3) & ~3u;
    // A width of 5 gives rows of 15 bytes padded to 16; with a height of 2 the image is 32 bytes
    // and the file 86.
    UINT uImage = uRow * uH;
    uint8_t aHeader[54] = {'B', 'M'};
    // Writes little-endian at any offset, which the BMP fields need because several are not 4-byte
    // aligned. Fields not written stay zero, including compression, where zero means uncompressed.
    auto Put32 = [&](int iAt, uint32_t u)
    {
        for (int k = 0; k < 4; ++k)
            aHeader[iAt + k] = (uint8_t)(u >> (8 * k));
    };
    Put32(2, 54 + uImage);
    Put32(10, 54);
    Put32(14, 40);
    Put32(18, uW);
    // A positive height is what tells BMP readers that the bottom row comes first.
    Put32(22, uH);
    aHeader[26] = 1;
    aHeader[28] = 24;
    Put32(34, uImage);
    Put32(38, 2835);
    Put32(42, 2835);
    std::vector<uint8_t> aFile(aHeader, aHeader + 54);
    // The zero fill supplies the row padding, which the copy loop never writes.
    aFile.resize(54 + (size_t)uImage, 0);
    const uint8_t* pBits = static_cast<const uint8_t*>(sLocked.pBits);
    for (UINT y = 0; y < uH; ++y)
    {
        // Output row 0 takes source row uH - 1. The source advances by the locked pitch, which
        // need not equal uW * 4.
        const uint8_t* pSrc = pBits + (size_t)(uH - 1 - y) * sLocked.Pitch;
        uint8_t* pDst = aFile.data() + 54 + (size_t)y * uRow;
        // Both sides store B, G, R in that order, so dropping the fourth byte is the whole
        // conversion; alpha is not saved.
        for (UINT x = 0; x < uW; ++x)
            std::memcpy(pDst + x * 3, pSrc + x * 4, 3);
    }
    // The pixels are all in aFile by now, so the surface is let go before the file work and the
    // exits below need no cleanup.
    pSurface->UnlockRect();
    pSurface->Release();
    std::FILE* pFile = std::fopen(pPath, "wb");
    if (pFile == nullptr)
        return D3DERR_INVALIDCALL;
    bool bOk = std::fwrite(aFile.data(), 1, aFile.size(), pFile) == aFile.size();
    // fclose stands first so that it runs even after a short write, and its result counts because
    // buffered data may fail only when flushed.
    bOk = std::fclose(pFile) == 0 && bOk;
    return bOk ? D3D_OK : D3DERR_INVALIDCALL;
}
