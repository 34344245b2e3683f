/*
 * Turns a TrueType face of the DejaVu folder into coverage bitmaps, one cell per drawable code up
 * to 255, and makes from them a texture atlas as PNG, a serialised lgABCFont record, or a line of
 * text for pictures. Atlas and record come from separate calls that repeat the same rasterising
 * and packing, so they fit together only when face and pixel height are equal. Cells and packed
 * glyphs are parallel lists: index i means the same character in both, and the record's character
 * table stores that index. Text for pictures skips the packing and keeps its rasterised faces in a
 * cache.
 */
#include "sdfonts.h"

#include "lcglobals.h"
#include "lcstreammem.h"
#include "lgabcfont.h"
#include "sdgenerators.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <utility>

namespace
{
constexpr const char* k_pFONT_FOLDER = "/usr/share/fonts/truetype/dejavu/";
constexpr uint32_t k_HIGHEST_CODE = 255;
constexpr uint32_t k_TEXTURE_WIDTH = 512;
constexpr uint16_t k_UNKNOWN = '?';

// One rasterised character. The coverage holds m_uWidth * m_uRows bytes, row by row without
// padding, and is empty for a blank such as the space.
struct sCell
{
    uint32_t m_uCode;
    int32_t m_iAdvance;
    int32_t m_iLeft; // bitmap offset from the pen, pixels
    int32_t m_iTop;  // bitmap rows above the baseline
    uint32_t m_uWidth;
    uint32_t m_uRows;
    std::vector<uint8_t> m_aCoverage;
};

struct sRasterFont
{
    int32_t m_iHeight = 0;   // line height
    int32_t m_iAscender = 0; // baseline below the cell's top
    std::vector<sCell> m_aCells;
};

// Leaves out the control codes 0..31 and 127..159. They get no cell, and the users of the cells
// put the one of '?' in their place.
bool HasOwnGlyph(uint32_t uCode)
{
    return (uCode >= 32 && uCode <= 126) || (uCode >= 160 && uCode <= k_HIGHEST_CODE);
}

// Fills rFont with cells in ascending code order. The first failing step ends the work, yet face
// and library are still released. After a failure rFont may be partly filled, so callers drop it.
bool Rasterise(const std::string& sTtf, uint32_t uPixels, sRasterFont& rFont, std::string& rError)
{
    FT_Library pLibrary = nullptr;
    FT_Face pFace = nullptr;
    if (FT_Init_FreeType(&pLibrary) != 0)
    {
        rError = "font: FreeType does not start";
        return false;
    }
    const std::string sPath = k_pFONT_FOLDER + sTtf;
    bool bOk = FT_New_Face(pLibrary, sPath.c_str(), 0, &pFace) == 0 &&
               FT_Set_Pixel_Sizes(pFace, 0, uPixels) == 0;
    if (bOk)
    {
        // FreeType's metrics are in 1/64 pixel. The ascender is rounded up and the negative
        // descender down, so the line is never too low: 14.25 and -3.25 pixels (912 and -208) give
        // 15 and -4, a height of 19.
        rFont.m_iAscender = static_cast<int32_t>((pFace->size->metrics.ascender + 63) >> 6);
        rFont.m_iHeight =
            rFont.m_iAscender - static_cast<int32_t>(pFace->size->metrics.descender >> 6);
    }
    for (uint32_t uCode = 0; bOk && uCode <= k_HIGHEST_CODE; ++uCode)
    {
        if (!HasOwnGlyph(uCode))
            continue;
        bOk = FT_Load_Char(pFace, uCode, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0;
        if (!bOk)
            break;
        const FT_GlyphSlot pSlot = pFace->glyph;
        // The advance is rounded to the nearest pixel: 9.5 pixels are 608, and (608 + 32) >> 6 is
        // 10.
        sCell sItem{uCode,
                    static_cast<int32_t>((pSlot->advance.x + 32) >> 6),
                    pSlot->bitmap_left,
                    pSlot->bitmap_top,
                    pSlot->bitmap.width,
                    pSlot->bitmap.rows,
                    {}};
        // The slot's bitmap is overwritten by the next load, so it is copied here. Its rows lie
        // pitch bytes apart, which may be more than the width.
        for (uint32_t y = 0; y < sItem.m_uRows; ++y)
            for (uint32_t x = 0; x < sItem.m_uWidth; ++x)
                sItem.m_aCoverage.push_back(pSlot->bitmap.buffer[y * pSlot->bitmap.pitch + x]);
        rFont.m_aCells.push_back(std::move(sItem));
    }
    if (!bOk)
        rError = "font: cannot rasterise " + sPath;
    if (pFace != nullptr)
        FT_Done_Face(pFace);
    FT_Done_FreeType(pLibrary);
    return bOk;
}

// Wide enough for both the advance and the bitmap's right edge, since a slanted or bold glyph may
// reach beyond its advance. At least 1, so that no cell is empty.
uint32_t CellWidth(const sCell& rCell)
{
    const int32_t iRight =
        std::max(rCell.m_iAdvance, rCell.m_iLeft + static_cast<int32_t>(rCell.m_uWidth));
    return static_cast<uint32_t>(std::max(1, iRight));
}

// Cells left to right in rows one line high; the texture's height is a power of two.
void Pack(const sRasterFont& rFont, std::vector<sGlyph>& rGlyphs, uint32_t& rTextureHeight)
{
    uint32_t uX = 0, uY = 0;
    for (const sCell& rCell : rFont.m_aCells)
    {
        const uint32_t uWidth = CellWidth(rCell);
        // A cell that ends exactly at the texture's width still fits in the row.
        if (uX + uWidth > k_TEXTURE_WIDTH)
        {
            uX = 0;
            uY += static_cast<uint32_t>(rFont.m_iHeight);
        }
        sGlyph sItem{};
        sItem.m_iAdvanceA = static_cast<int16_t>(rCell.m_iAdvance);
        sItem.x = static_cast<int32_t>(uX);
        sItem.y = static_cast<int32_t>(uY);
        sItem.width = static_cast<int32_t>(uWidth);
        sItem.h = rFont.m_iHeight;
        rGlyphs.push_back(sItem);
        uX += uWidth;
    }
    // uY is the top of the last row, so one more line is added: rows at 0, 19 and 38 need 57
    // pixels and get 64.
    rTextureHeight = 1;
    while (rTextureHeight < uY + static_cast<uint32_t>(rFont.m_iHeight))
        rTextureHeight *= 2;
}

std::vector<uint8_t> DrawTexture(const sRasterFont& rFont, const std::vector<sGlyph>& aGlyphs,
                                 uint32_t uHeight)
{
    std::vector<uint8_t> aRgba(k_TEXTURE_WIDTH * uHeight * 4, 0);
    for (uint32_t i = 0; i < aRgba.size(); i += 4)
        aRgba[i] = aRgba[i + 1] = aRgba[i + 2] = 255; // white; coverage goes to alpha
    for (size_t g = 0; g < aGlyphs.size(); ++g)
    {
        const sCell& rCell = rFont.m_aCells[g];
        // A negative offset is pulled to the cell's left edge, which is why the test below needs
        // no left bound.
        const int32_t iLeft = aGlyphs[g].x + std::max(0, rCell.m_iLeft);
        // With a cell at y 19, an ascender of 15 and a bitmap top of 11, the first row lands on 19
        // + 15 - 11 = 23.
        const int32_t iTop = aGlyphs[g].y + rFont.m_iAscender - rCell.m_iTop;
        for (uint32_t y = 0; y < rCell.m_uRows; ++y)
            for (uint32_t x = 0; x < rCell.m_uWidth; ++x)
            {
                const int32_t iX = iLeft + static_cast<int32_t>(x);
                const int32_t iY = iTop + static_cast<int32_t>(y);
                const bool bInCell = iX < aGlyphs[g].x + aGlyphs[g].width && iY >= aGlyphs[g].y &&
                                     iY < aGlyphs[g].y + aGlyphs[g].h;
                if (bInCell)
                    aRgba[(static_cast<uint32_t>(iY) * k_TEXTURE_WIDTH +
                           static_cast<uint32_t>(iX)) *
                              4 +
                          3] = rCell.m_aCoverage[y * rCell.m_uWidth + x];
            }
    }
    return aRgba;
}

bool WriteRecord(const sRasterFont& rFont, const std::vector<sGlyph>& aGlyphs,
                 std::vector<uint8_t>& rBytes)
{
    // Globals are made only when none exist, and only those are deleted again. The inner block
    // ends the lives of font and stream before that.
    lcGlobals* pGlobals = g_pGlobals == nullptr ? new lcGlobals() : nullptr;
    bool bOk = false;
    {
        lgABCFont tFont;
        tFont.m_FontHeight = static_cast<float>(rFont.m_iHeight);
        for (const sGlyph& rGlyph : aGlyphs)
            tFont.m_Glyphs.Add(rGlyph);
        uint16_t uUnknown = 0;
        for (size_t i = 0; i < rFont.m_aCells.size(); ++i)
            if (rFont.m_aCells[i].m_uCode == k_UNKNOWN)
                uUnknown = static_cast<uint16_t>(i);
        tFont.m_aCharTable.EnsureIndex(k_HIGHEST_CODE);
        // First every code points to '?', then those with a cell get their own index; the other
        // order would wipe them out. Code 65 ends at index 33, code 130 at 31, that of '?'.
        for (uint32_t uCode = 0; uCode <= k_HIGHEST_CODE; ++uCode)
            tFont.m_aCharTable[uCode] = uUnknown;
        for (size_t i = 0; i < rFont.m_aCells.size(); ++i)
            tFont.m_aCharTable[rFont.m_aCells[i].m_uCode] = static_cast<uint16_t>(i);
        lcStreamMem tOut;
        tOut.Open(0, 0, true);
        tOut.m_eMode = lcStream::E_IO_MODE_WRITE;
        bOk = tFont.Transfer(tOut);
        // The bytes are taken before the stream closes, and even when the transfer failed, so the
        // result decides whether they count.
        rBytes.assign(tOut.GetBuffer(), tOut.GetBuffer() + tOut.Tell());
        tOut.Close();
    }
    delete pGlobals;
    return bOk;
}
} // namespace

bool sdFonts::Handles(const std::string& sKind)
{
    return sKind == "fontpng" || sKind == "fontabc";
}

// Any kind other than "fontpng" yields the record, so Handles is to be asked first.
bool sdFonts::Generate(const std::string& sKind, std::istream& rArguments,
                       std::vector<uint8_t>& rBytes, std::string& rError)
{
    std::string sTtf;
    uint32_t uPixels = 0;
    if (!(rArguments >> sTtf >> uPixels) || uPixels < 4 || uPixels > 128)
    {
        rError = "font: expected <ttf> <pixel height 4..128>";
        return false;
    }
    sRasterFont tFont;
    if (!Rasterise(sTtf, uPixels, tFont, rError))
        return false;
    std::vector<sGlyph> aGlyphs;
    uint32_t uHeight = 0;
    Pack(tFont, aGlyphs, uHeight);
    if (sKind == "fontpng")
    {
        rBytes =
            sdGenerators::EncodePng(k_TEXTURE_WIDTH, uHeight, DrawTexture(tFont, aGlyphs, uHeight));
        return true;
    }
    if (!WriteRecord(tFont, aGlyphs, rBytes))
    {
        rError = "font: the record of " + sTtf + " does not write";
        return false;
    }
    return true;
}

bool sdFonts::RenderText(const std::string& sTtf, uint32_t uPixels, const std::string& sText,
                         std::vector<uint8_t>& rCoverage, int& rWidth, int& rHeight,
                         std::string& rError)
{
    // Pictures ask for few faces and sizes many times: each is rasterised once.
    static std::map<std::pair<std::string, uint32_t>, sRasterFont> s_tFonts;
    const auto tKey = std::make_pair(sTtf, uPixels);
    auto it = s_tFonts.find(tKey);
    if (it == s_tFonts.end())
    {
        sRasterFont tFont;
        if (!Rasterise(sTtf, uPixels, tFont, rError))
            return false;
        // Only a successful face is stored; a failed one is tried again at the next call.
        it = s_tFonts.emplace(tKey, std::move(tFont)).first;
    }
    const sRasterFont& rFont = it->second;
    std::vector<const sCell*> apCells;
    // Each byte is one code, so a multi-byte UTF-8 character becomes several cells. Unsigned,
    // because a negative char would match no code above 127.
    for (const unsigned char c : sText)
    {
        const sCell* pFound = nullptr;
        // '?' is taken only while nothing is found, and an exact match replaces it, whichever
        // comes first.
        for (const sCell& rCell : rFont.m_aCells)
            if (rCell.m_uCode == c || (pFound == nullptr && rCell.m_uCode == k_UNKNOWN))
                pFound = &rCell;
        if (pFound != nullptr)
            apCells.push_back(pFound);
    }
    rWidth = 0;
    for (const sCell* pCell : apCells)
        rWidth += pCell->m_iAdvance;
    // One spare column on each side for edges that overhang. Empty text gives a blank picture 3
    // pixels wide.
    rWidth = std::max(rWidth, 1) + 2;
    rHeight = rFont.m_iHeight;
    rCoverage.assign(static_cast<size_t>(rWidth) * static_cast<size_t>(rHeight), 0);
    int iPen = 1;
    for (const sCell* pCell : apCells)
    {
        for (uint32_t y = 0; y < pCell->m_uRows; ++y)
            for (uint32_t x = 0; x < pCell->m_uWidth; ++x)
            {
                const int iX = iPen + pCell->m_iLeft + static_cast<int>(x);
                const int iY = rFont.m_iAscender - pCell->m_iTop + static_cast<int>(y);
                if (iX >= 0 && iX < rWidth && iY >= 0 && iY < rHeight)
                {
                    uint8_t& rTarget = rCoverage[static_cast<size_t>(iY * rWidth + iX)];
                    // Neighbouring bitmaps may overlap; the larger coverage wins, so a glyph's
                    // empty corner does not erase the one before it.
                    rTarget = std::max(rTarget, pCell->m_aCoverage[y * pCell->m_uWidth + x]);
                }
            }
        iPen += pCell->m_iAdvance;
    }
    return true;
}

// Reads the record back through the same Transfer that wrote it, with the stream in read mode.
bool sdFonts::CheckRecord(const std::vector<uint8_t>& aBytes, std::string& rError)
{
    std::vector<uint8_t> aCopy = aBytes;
    lgABCFont tFont;
    lcStreamMem tIn;
    tIn.OpenBorrowed(aCopy.data(), static_cast<uint32_t>(aCopy.size()));
    tIn.m_eMode = lcStream::E_IO_MODE_READ;
    bool bOk = tFont.Transfer(tIn);
    // Every visible ASCII character must have a glyph other than that of '?', which alone is
    // exempt. A table that sends everything to one glyph is thus refused.
    for (uint32_t uCode = 33; bOk && uCode <= 126; ++uCode)
        bOk = tFont.m_aCharTable[uCode] != tFont.m_aCharTable[k_UNKNOWN] || uCode == k_UNKNOWN;
    if (!bOk)
        rError = "font record refused";
    return bOk;
}
