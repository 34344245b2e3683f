/*
 * Maps a logical font name to a bitmap font (glyph table plus texture) and draws text with it as
 * one sprite per character. Init picks the font file and default colour, first from the device's
 * font definition file, then from a built-in table, and LoadFontFile loads the pair. DrawString
 * and DrawRing both end in QueueString, which hands the glyphs to the device's 2D sprite renderer;
 * DrawRing swaps in a ring texture made for the text's scale. Rings are built on demand and kept
 * in m_apRings until the device is lost or the font is released.
 */
#include "ldxfonthandle.h"

#include "lcfilemanager.h"
#include "lcglobals.h"
#include "lgcheck.h"
#include "lcini.h"
#include "lcmemorymanager.h"
#include "lcstreamfile.h"
#include "lgabcfont.h"
#include "lgdevice.h"
#include "lgresourcecache.h"
#include "d3d9.h"
#include "ldxdevice.h"
#include "ldxhud.h"
#include "ldxfontring.h"
#include "ldxsprite2d.h"
#include "ldxtexture.h"

#include <cstdio>

namespace
{
struct sFontRow
{
    const char* m_pName;
    const char* m_pFile;
    sColorRecord m_sColor;
};

// Logical names that no font definition file names; tested in this order.
constexpr sFontRow k_aFONT_ROWS[] = {
    {"Bauhaus93_40", "Bauhaus 93_30", {255, 255, 255, 255}},
    {"Bauhaus93_56", "Bauhaus 93_40", {255, 255, 255, 255}},
    {"SousTitre", "Bauhaus 93_16", {254, 176, 6, 255}},
    {"Credits1", "Bauhaus 93_16", {255, 255, 255, 255}},
    {"Credits2", "Bauhaus 93_18", {0, 0, 0, 255}},
    {"Credits3", "Bauhaus 93_28", {255, 255, 255, 255}},
    {"Credits4", "Bauhaus 93_20b", {255, 255, 255, 255}},
    {"Bauhaus93_22", "Bauhaus 93_22", {70, 70, 70, 255}},
    {"HemiHead426_18", "Hemi Head 426_18", {70, 70, 70, 255}},
    {"CenturyGothic_24 blue", "Century Gothic_25", {89, 96, 138, 255}},
    {"CenturyGothic_24 red", "Century Gothic_24", {255, 241, 1, 255}},
    {"Bauhaus 93_20", "Century Gothic_20", {225, 233, 255, 255}},
    {"TabTitle", "Bauhaus 93_18b", {255, 255, 255, 255}},
    {"ColTitle", "Trebuchet MS_14", {255, 255, 255, 255}},
    {"Arial_black24", "Arial Black_24", {255, 160, 0, 255}},
    {"Arial_black24_Degrade", "Arial Black_24_D", {255, 200, 0, 255}},
    {"Tahoma10", "Tahoma_8", {255, 200, 0, 255}},
    {"Arial_black12", "Century Gothic_16", {70, 70, 70, 255}},
};
constexpr const char* k_pDEFAULT_FILE = "Arial_12";
constexpr sColorRecord k_sWHITE = {255, 255, 255, 255};

uint16_t CharacterAt(const lcStringAlloc& rText, uint32_t uIndex)
{
    if (rText.IsWide())
        return static_cast<uint16_t>(rText.GetWideText()[uIndex]);
    // The cast through uint8_t keeps narrow characters above 127 positive: byte 0xE9 gives 233,
    // where a signed char would give 65513.
    return static_cast<uint8_t>(rText.GetText()[uIndex]);
}

// "r,g,b,a"; a key that is absent or short leaves the colour (opaque white).
void ParseColor(const lcStringAlloc& rValue, sColorRecord& rColor)
{
    int32_t aiValue[4] = {0, 0, 0, 0};
    if (std::sscanf(rValue.GetText(), "%d , %d , %d , %d", &aiValue[0], &aiValue[1], &aiValue[2],
                    &aiValue[3]) != 4)
        return;
    uint8_t* apChannel[4] = {&rColor.r, &rColor.g, &rColor.b, &rColor.a};
    // Out-of-range channels are clamped before the narrowing cast: 300 becomes 255 and -5 becomes
    // 0 instead of wrapping.
    for (int32_t i = 0; i < 4; ++i)
        *apChannel[i] =
            static_cast<uint8_t>(aiValue[i] < 0 ? 0 : (aiValue[i] > 255 ? 255 : aiValue[i]));
}
} // namespace

ldxFontHandle::~ldxFontHandle()
{
    ReleaseFont();
}

void ldxFontHandle::OnLostDevice()
{
    // Only the rings go; the glyph table and font texture stay. FindRing builds the rings again at
    // the next DrawRing.
    for (ldxFontRing*& rRing : m_apRings)
        LC_DELETE(rRing);
}

void ldxFontHandle::ReleaseFont()
{
    for (ldxFontRing*& rRing : m_apRings)
        LC_DELETE(rRing);
    // The verdict belonged to the old texture; the next font file may have one that rings can be
    // made from.
    m_bRingless = false;
    if (m_pABCFont == nullptr)
        return;
    // The texture goes back to the cache before the font object that holds its pointer is deleted.
    if (m_pABCFont->m_pTexture != nullptr && g_pResourceCache != nullptr)
        g_pResourceCache->ReleaseTexture(m_pABCFont->m_pTexture);
    LC_DELETE(m_pABCFont);
}

// False means the name was not resolved here and rColor is untouched, so Init goes on to the
// built-in table. True means only that the section exists: a font file that fails to load is not
// reported.
bool ldxFontHandle::ChooseFromDefinitionFile(const lcStringAlloc& rName, sColorRecord& rColor)
{
    if (g_pDevice == nullptr || g_pFileManager == nullptr)
        return false;
    const lcStringAlloc& rPath = g_pDevice->GetFontFile();
    if (rPath.IsEmpty() || g_pFileManager->FindFileSystem(rPath) == nullptr)
        return false;
    lcStreamFile tFile;
    if (!tFile.Open(rPath, lcStream::E_IO_MODE_READ))
        return false;
    lcIni tIni;
    const bool bParsed = tIni.Parse(tFile);
    tFile.Close();
    if (!bParsed || !tIni.FindSection(rName))
        return false;
    const int32_t iType = tIni.GetIntDefault(rName, lcStringAlloc("FontType"), 0);
    m_iHotSpotX = tIni.GetIntDefault(rName, lcStringAlloc("HotSpotX"), 0);
    m_iHotSpotY = tIni.GetIntDefault(rName, lcStringAlloc("HotSpotY"), 0);
    if (tIni.FindKey("FontColor"))
        ParseColor(tIni.GetString(rName, lcStringAlloc("FontColor")), rColor);
    // FontName counts only for FontType 0, which is also the value assumed when the key is absent.
    // A different type, or a section without FontName, gets the default file.
    lcStringAlloc sFile(k_pDEFAULT_FILE);
    if (iType == 0 && tIni.FindKey("FontName"))
        sFile = tIni.GetString(rName, lcStringAlloc("FontName"));
    LoadFontFile(sFile);
    return true;
}

bool ldxFontHandle::Init(const lcStringAlloc& rName, float fSizeA, float fSizeB)
{
    sColorRecord sColor = k_sWHITE;
    if (!ChooseFromDefinitionFile(rName, sColor))
    {
        const char* pFile = k_pDEFAULT_FILE;
        for (const sFontRow& rRow : k_aFONT_ROWS)
        {
            // Wide names are not compared with the table, so they end up with the default file in
            // white.
            if (!rName.IsWide() && rName.EqualsNoCase(lcStringAlloc(rRow.m_pName)))
            {
                pFile = rRow.m_pFile;
                sColor = rRow.m_sColor;
                break;
            }
        }
        LoadFontFile(lcStringAlloc(pFile));
    }
    // Channels are kept as 0..1 fractions: the SousTitre row (254, 176, 6) becomes about 0.996,
    // 0.690, 0.024.
    m_afColor[0] = sColor.r / 255.0f;
    m_afColor[1] = sColor.g / 255.0f;
    m_afColor[2] = sColor.b / 255.0f;
    m_afColor[3] = sColor.a / 255.0f;
    return lgFontHandle::Init(rName, fSizeA, fSizeB);
}

// The order matters: LoadTexture needs both the new font object and m_sFile, and returns early
// without the object. If the .abc file cannot be opened, m_pABCFont still exists, which is why the
// drawing code tests IsEmpty as well as null.
void ldxFontHandle::LoadFontFile(const lcStringAlloc& rFile)
{
    ReleaseFont();
    m_pABCFont = LC_NEW(lgABCFont)();
    m_sFile.Assign(rFile);
    // Init passes a temporary string, while LoadTexture may need the name again long after it is
    // gone.
    m_sFile.MakeOwned();
    LoadTexture();
    lcStringAlloc sPath;
    sPath.Format("gfx/fonts/%s.abc", rFile.GetText());
    lcStreamFile tFile;
    if (tFile.Open(sPath, lcStream::E_IO_MODE_READ))
    {
        m_pABCFont->ReadFile(tFile, sPath.GetText());
        tFile.Close();
    }
}

// Does nothing once the texture is there. The drawing methods call it again, so a texture that
// could not be had at load time is retried at the next draw.
void ldxFontHandle::LoadTexture()
{
    if (m_pABCFont == nullptr || m_pABCFont->m_pTexture != nullptr || g_pDevice == nullptr ||
        g_pDevice->GetResourceCache() == nullptr)
        return;
    lcStringAlloc& rFolder = g_pDevice->GetTextureFolder();
    // The texture folder is shared device state, changed only around the lookup. Any exit added
    // between here and the restore would leave later users of the folder pointed at the font
    // directory.
    lcStringAlloc sKept(rFolder);
    rFolder.AssignText("gfx/fonts/");
    m_pABCFont->m_pTexture = g_pDevice->GetResourceCache()->GetTexture(m_sFile, 2, false);
    rFolder = sKept;
}

// The result is the number of characters, not a width; the size in pixels goes to pSize. Empty
// text returns 32767 and leaves pSize unwritten. Only the first value of pScale is read, and it
// applies to both width and height.
int32_t ldxFontHandle::MeasureString(const lcStringAlloc& rText, int32_t* pSize,
                                     const float* pScale)
{
    if (rText.IsEmpty())
        return 32767;
    LG_CHECK(m_pABCFont != nullptr, "m_pABCFont");
    const float fScale = pScale != nullptr ? *pScale : 1.0f;
    int32_t iWidth = 0;
    for (uint32_t i = 0; m_pABCFont != nullptr && i < rText.GetLength(); ++i)
    {
        const sGlyph* pGlyph = m_pABCFont->FindGlyph(CharacterAt(rText, i));
        // Each advance is truncated on its own: four glyphs of advance 9 at scale 1.25 measure 4 *
        // 11 = 44, while QueueString moves its pen by 45.
        if (pGlyph != nullptr)
            iWidth +=
                static_cast<int32_t>(static_cast<float>(m_pABCFont->GetAdvance(*pGlyph)) * fScale);
    }
    if (pSize != nullptr)
    {
        pSize[0] = iWidth;
        pSize[1] =
            m_pABCFont != nullptr ? static_cast<int32_t>(m_pABCFont->m_FontHeight * fScale) : 0;
    }
    return static_cast<int32_t>(rText.GetLength());
}

// Packs red, green, blue, alpha fractions into Direct3D's ARGB order, rounding to the nearest
// byte. For example {1, 0.5, 0, 1} gives 0xFFFF8000, as 0.5 * 255 + 0.5 is 128.
uint32_t ldxFontHandle::PackColor(const float* pRgba)
{
    uint32_t auByte[4];
    for (int32_t i = 0; i < 4; ++i)
        auByte[i] = pRgba[i] >= 1.0f   ? 255u
                    : pRgba[i] <= 0.0f ? 0u
                                       : static_cast<uint32_t>(pRgba[i] * 255.0f + 0.5f);
    return auByte[3] << 24 | auByte[0] << 16 | auByte[1] << 8 | auByte[2];
}

IDirect3DTexture9* ldxFontHandle::GetD3dTexture() const
{
    const ldxTexture* pTexture =
        m_pABCFont != nullptr ? static_cast<const ldxTexture*>(m_pABCFont->m_pTexture) : nullptr;
    return pTexture != nullptr ? static_cast<IDirect3DTexture9*>(pTexture->GetD3dTexture())
                               : nullptr;
}

// Returns the text length even when QueueString finds no texture, glyphs or sprite renderer and
// draws nothing; empty text returns 32767, as in MeasureString.
int32_t ldxFontHandle::DrawString(const lcStringAlloc& rText, const float* pPosition,
                                  int32_t iLayer, const sColorRecord* pColor, const float* pScale)
{
    if (rText.IsEmpty())
        return 32767;
    LG_CHECK(m_pABCFont != nullptr, "m_pABCFont");
    LoadTexture();
    float afColor[4] = {m_afColor[0], m_afColor[1], m_afColor[2], m_afColor[3]};
    // A given colour replaces the font's own entirely, alpha included; the two are not multiplied.
    if (pColor != nullptr)
    {
        afColor[0] = pColor->r / 255.0f;
        afColor[1] = pColor->g / 255.0f;
        afColor[2] = pColor->b / 255.0f;
        afColor[3] = pColor->a / 255.0f;
    }
    QueueString(rText, pPosition, iLayer, PackColor(afColor), pScale, nullptr);
    return static_cast<int32_t>(rText.GetLength());
}

// False means nothing was queued: empty text, no font, or no ring available at this scale.
bool ldxFontHandle::DrawRing(const lcStringAlloc& rText, const float* pPosition, int32_t iLayer,
                             const sColorRecord& rColor, const float* pScale)
{
    if (rText.IsEmpty() || m_pABCFont == nullptr)
        return false;
    LoadTexture();
    const ldxFontRing* pRing =
        FindRing(pScale != nullptr ? pScale[0] : 1.0f, pScale != nullptr ? pScale[1] : 1.0f);
    if (pRing == nullptr)
        return false;
    QueueString(rText, pPosition, iLayer, ldxHud::PackColor(rColor), pScale, pRing);
    return true;
}

// Each slot holds the ring for one pair of scales. Slots fill from the front and are emptied
// together, so the first empty one shows that no ring for this scale exists yet. When all slots
// are taken by other scales the result is null; nothing is evicted to make room.
const ldxFontRing* ldxFontHandle::FindRing(float fScaleX, float fScaleY)
{
    ldxDevice* pDevice = static_cast<ldxDevice*>(g_pDevice);
    IDirect3DTexture9* pTexture = GetD3dTexture();
    if (m_bRingless || pDevice == nullptr || pTexture == nullptr || m_pABCFont->IsEmpty())
        return nullptr;
    for (ldxFontRing*& rRing : m_apRings)
    {
        if (rRing != nullptr && rRing->IsFor(fScaleX, fScaleY))
            return rRing;
        if (rRing != nullptr)
            continue;
        rRing = LC_NEW(ldxFontRing)();
        if (!rRing->Make(pDevice->GetD3dDevice(), pTexture, *m_pABCFont, fScaleX, fScaleY))
        {
            LC_DELETE(rRing);
            // A texture that cannot be read never can; a scale whose cells do not fit may be
            // the only one.
            D3DSURFACE_DESC sDesc;
            // Setting the flag ends further attempts for this font. After a failure with an
            // A8R8G8B8 texture it stays clear, so other scales can still succeed.
            m_bRingless =
                FAILED(pTexture->GetLevelDesc(0, &sDesc)) || sDesc.Format != D3DFMT_A8R8G8B8;
            return nullptr;
        }
        return rRing;
    }
    return nullptr;
}

void ldxFontHandle::QueueString(const lcStringAlloc& rText, const float* pPosition, int32_t iLayer,
                                uint32_t uColor, const float* pScale, const ldxFontRing* pRing)
{
    ldxDevice* pDevice = static_cast<ldxDevice*>(g_pDevice);
    ldxSprite2D* pSprites = pDevice != nullptr ? pDevice->GetSprite2D() : nullptr;
    IDirect3DTexture9* pD3dTexture = GetD3dTexture();
    if (pSprites == nullptr || pD3dTexture == nullptr || m_pABCFont->IsEmpty())
        return;
    // The hot spot is an offset in unscaled units, added once to the start position; each new line
    // returns to this x.
    const float fStartX = pPosition[0] + static_cast<float>(m_iHotSpotX);
    float fPenX = fStartX;
    float fPenY = pPosition[1] + static_cast<float>(m_iHotSpotY);
    const float fScaleX = pScale != nullptr ? pScale[0] : 1.0f;
    const float fScaleY = pScale != nullptr ? pScale[1] : 1.0f;
    // A ring cell starts its pad of texels before the glyph's cell, at the text's scale.
    const float fRingX = pRing != nullptr ? static_cast<float>(pRing->GetPadX()) * fScaleX : 0.0f;
    const float fRingY = pRing != nullptr ? static_cast<float>(pRing->GetPadY()) * fScaleY : 0.0f;
    lgMatrix& rTransform = pSprites->GetTransform();
    for (uint32_t i = 0; i < rText.GetLength(); ++i)
    {
        const uint16_t uCode = CharacterAt(rText, i);
        // Codes beyond the character table count as 0, so code 10 breaks the line only if the
        // table reaches that far.
        if ((uCode < m_pABCFont->m_aCharTable.GetSize() ? uCode : 0) == 10)
        {
            fPenX = fStartX;
            fPenY += m_pABCFont->m_FontHeight * fScaleY;
            continue;
        }
        const sGlyph* pGlyph = m_pABCFont->FindGlyph(uCode);
        if (pGlyph == nullptr)
            continue;
        // Left, top, right, bottom in texels, the far edges exclusive: x 10 with width 12 gives 10
        // and 22.
        int32_t aiRect[4] = {pGlyph->x, pGlyph->y, pGlyph->x + pGlyph->width,
                             pGlyph->y + pGlyph->h};
        // Ring cells are numbered like the font's glyphs; the subtraction relies on FindGlyph
        // returning a pointer into m_Glyphs.
        const uint32_t uGlyph = static_cast<uint32_t>(pGlyph - &m_pABCFont->m_Glyphs[0]);
        // GetCell replaces aiRect with the ring's rectangle. A glyph without a cell is not drawn,
        // but the pen still advances below, which keeps the ring in step with the plain text.
        if (pRing == nullptr || pRing->GetCell(uGlyph, aiRect))
        {
            // The renderer's transform is set in full for each glyph: scale on the diagonal,
            // translation in row 3. With a pad of 4 texels at scale 1.5, a pen at x 100 places the
            // ring cell at 94, so its inner part lands on the glyph.
            rTransform.SetIdentity();
            rTransform(0, 0) = fScaleX;
            rTransform(1, 1) = fScaleY;
            rTransform(3, 0) = fPenX - fRingX;
            rTransform(3, 1) = fPenY - fRingY;
            rTransform(3, 2) = pPosition[2];
            if (pRing != nullptr)
                pSprites->Draw(pRing->GetTexture(), aiRect, uColor, iLayer, pD3dTexture);
            else
                pSprites->Draw(pD3dTexture, aiRect, uColor, iLayer);
        }
        fPenX += static_cast<float>(m_pABCFont->GetAdvance(*pGlyph)) * fScaleX;
    }
}
