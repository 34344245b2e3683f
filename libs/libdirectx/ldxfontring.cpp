/*
 * Builds a texture of widened, soft-edged glyph silhouettes, so that a letter's outline is drawn
 * as one sprite. Make turns the drawing scale into a reach in font texels and a whole-texel
 * padding, lays the cells out in rows, creates a texture of the resulting size, then locks both
 * textures and fills the cells from the font's alpha. The cell list runs parallel to the font's
 * glyph list, two entries per glyph, and GetCell depends on that order. m_pTexture is set only at
 * the end, so GetCell answers false until Make has succeeded.
 */
#include "ldxfontring.h"

#include <cmath>
#include <vector>

#include "d3d9.h"
#include "lgabcfont.h"

namespace
{
constexpr int32_t k_GUTTER = 1; // transparent texels right of and below each ring cell

// The eight copies' moves, in units of the reach.
constexpr int32_t k_aaMOVES[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                     {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

// The corner is known not to be negative before it is subtracted, so a huge width or height in the
// record cannot overflow a sum and pass.
bool CellInside(const sGlyph& r, int32_t iWidth, int32_t iHeight)
{
    return r.x >= 0 && r.y >= 0 && r.width > 0 && r.h > 0 && r.width <= iWidth - r.x &&
           r.h <= iHeight - r.y;
}

// One of the eight moves in font texels, split into whole texels and the filtering weights of
// the two texels it falls between on each axis (the same for every texel of a cell).
struct sMove
{
    int32_t m_iX, m_iY;   // whole texels, rounded down
    float m_afWeights[4]; // the texels at (x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1)
};

// Rounding down, not towards zero, keeps the weights in 0..1 for negative moves: -1.25 gives the
// whole part -2 and the fraction 0.75, so the texel at -2 weighs 0.25 and the one at -1 weighs
// 0.75.
sMove MakeMove(float fX, float fY)
{
    const float fLeft = std::floor(fX), fTop = std::floor(fY);
    const float fRight = fX - fLeft, fBelow = fY - fTop;
    return {static_cast<int32_t>(fLeft),
            static_cast<int32_t>(fTop),
            {(1.0f - fRight) * (1.0f - fBelow), fRight * (1.0f - fBelow), (1.0f - fRight) * fBelow,
             fRight * fBelow}};
}
} // namespace

ldxFontRing::~ldxFontRing()
{
    if (m_pTexture != nullptr)
        m_pTexture->Release();
}

bool ldxFontRing::GetCell(uint32_t uGlyph, int32_t* pRect) const
{
    if (m_pTexture == nullptr || 2 * uGlyph + 1 >= m_aiCells.GetSize() || m_aiCells[2 * uGlyph] < 0)
        return false;
    const sGlyph& r = m_pFont->m_Glyphs[uGlyph];
    pRect[0] = m_aiCells[2 * uGlyph];
    pRect[1] = m_aiCells[2 * uGlyph + 1];
    // The gutter stays out of the rectangle: a glyph 10 texels wide with padding 2 gives 14,
    // though its cell took 15.
    pRect[2] = pRect[0] + r.width + 2 * m_iPadX;
    pRect[3] = pRect[1] + r.h + 2 * m_iPadY;
    return true;
}

int32_t ldxFontRing::PlaceCells(const lgABCFont& rFont, int32_t iFontWidth, int32_t iFontHeight)
{
    m_aiCells.RemoveAll();
    int32_t iX = 0, iY = 0, iRow = 0;
    m_iWidth = 0;
    for (uint32_t i = 0; i < rFont.m_Glyphs.GetSize(); ++i)
    {
        const sGlyph& r = rFont.m_Glyphs[i];
        if (!CellInside(r, iFontWidth, iFontHeight))
        {
            // A glyph without a ring still takes its two entries, since later glyphs are looked up
            // at twice their index.
            m_aiCells.Add(-1);
            m_aiCells.Add(-1);
            continue;
        }
        const int32_t iW = r.width + 2 * m_iPadX + k_GUTTER;
        const int32_t iH = r.h + 2 * m_iPadY + k_GUTTER;
        if (iW > k_MAX_WIDTH)
            return 0;
        // With cells 15 texels wide a row holds 68, ending at 1020; the next would reach 1035, so
        // it starts a new row below the tallest cell of this one.
        if (iX + iW > k_MAX_WIDTH)
        {
            iX = 0;
            iY += iRow;
            iRow = 0;
        }
        m_aiCells.Add(iX);
        m_aiCells.Add(iY);
        iX += iW;
        iRow = iRow > iH ? iRow : iH;
        m_iWidth = m_iWidth > iX ? m_iWidth : iX;
    }
    const int32_t iHeight = iY + iRow;
    return iHeight <= k_MAX_HEIGHT ? iHeight : 0;
}

void ldxFontRing::DrawCells(const lgABCFont& rFont, const uint8_t* pFont, int32_t iFontPitch,
                            uint8_t* pRing, int32_t iRingPitch) const
{
    sMove asMoves[8];
    // The moves are negated because a copy shifted right shows at a texel what lies that far to
    // its left.
    for (int32_t m = 0; m < 8; ++m)
        asMoves[m] = MakeMove(-k_aaMOVES[m][0] * m_fReachX, -k_aaMOVES[m][1] * m_fReachY);
    // Each cell's alpha in a bare frame wide enough for every move: no test per sample.
    const int32_t iFrameX = 2 * m_iPadX + 1, iFrameY = 2 * m_iPadY + 1;
    std::vector<float> afAlpha;
    for (uint32_t i = 0; i < rFont.m_Glyphs.GetSize(); ++i)
    {
        const sGlyph& r = rFont.m_Glyphs[i];
        const int32_t iLeft = m_aiCells[2 * i], iTop = m_aiCells[2 * i + 1];
        if (iLeft < 0)
            continue;
        // The frame covers a sample's farthest steps: the padding outside the cell, as much again
        // for the move, and one texel for the right or lower neighbour. Padding 2 needs a frame of
        // 5.
        const int32_t iStride = r.width + 2 * iFrameX;
        afAlpha.assign(static_cast<size_t>(iStride) * (r.h + 2 * iFrameY), 0.0f);
        for (int32_t y = 0; y < r.h; ++y)
            for (int32_t x = 0; x < r.width; ++x)
                afAlpha[(y + iFrameY) * iStride + x + iFrameX] =
                    pFont[(r.y + y) * iFontPitch + (r.x + x) * 4 + 3] * (1.0f / 255.0f);
        for (int32_t y = 0; y < r.h + 2 * m_iPadY; ++y)
            for (int32_t x = 0; x < r.width + 2 * m_iPadX; ++x)
            {
                float fBare = 1.0f;
                for (const sMove& rMove : asMoves)
                {
                    const float* p = &afAlpha[(y - m_iPadY + rMove.m_iY + iFrameY) * iStride + x -
                                              m_iPadX + rMove.m_iX + iFrameX];
                    // Copies blended over each other leave bare the product of what each one
                    // leaves bare: two that cover half give 1 - 0.5 * 0.5 = 0.75, stored as 191.
                    fBare *= 1.0f - (rMove.m_afWeights[0] * p[0] + rMove.m_afWeights[1] * p[1] +
                                     rMove.m_afWeights[2] * p[iStride] +
                                     rMove.m_afWeights[3] * p[iStride + 1]);
                }
                uint8_t* pTexel = pRing + (iTop + y) * iRingPitch + (iLeft + x) * 4;
                pTexel[0] = pTexel[1] = pTexel[2] = 255;
                pTexel[3] = static_cast<uint8_t>((1.0f - fBare) * 255.0f + 0.5f);
            }
    }
}

bool ldxFontRing::Make(IDirect3DDevice9* pDevice, IDirect3DTexture9* pFontTexture,
                       const lgABCFont& rFont, float fScaleX, float fScaleY)
{
    D3DSURFACE_DESC sDesc;
    // Written as !(scale > 0) so that a NaN scale is refused too. DrawCells reads four bytes per
    // texel with alpha in the last, hence the single format.
    if (pDevice == nullptr || pFontTexture == nullptr || !(fScaleX > 0.0f) || !(fScaleY > 0.0f) ||
        FAILED(pFontTexture->GetLevelDesc(0, &sDesc)) || sDesc.Format != D3DFMT_A8R8G8B8)
        return false;
    m_fScaleX = fScaleX;
    m_fScaleY = fScaleY;
    m_fReachX = k_OFFSET / fScaleX;
    m_fReachY = k_OFFSET / fScaleY;
    // At scale 1.5 the reach is 1.33 texels and the padding 2; at scale 0.5 both are 4.
    m_iPadX = static_cast<int32_t>(std::ceil(m_fReachX));
    m_iPadY = static_cast<int32_t>(std::ceil(m_fReachY));
    if (m_iPadX > k_MAX_WIDTH || m_iPadY > k_MAX_WIDTH)
        return false;
    const int32_t iHeight =
        PlaceCells(rFont, static_cast<int32_t>(sDesc.Width), static_cast<int32_t>(sDesc.Height));
    if (iHeight <= 0 || m_iWidth <= 0)
        return false;
    IDirect3DTexture9* pRing = nullptr;
    if (FAILED(pDevice->CreateTexture(static_cast<UINT>(m_iWidth), static_cast<UINT>(iHeight), 1, 0,
                                      D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pRing, nullptr)))
        return false;
    D3DLOCKED_RECT sFont, sRing;
    bool bDone = false;
    if (SUCCEEDED(pFontTexture->LockRect(0, &sFont, nullptr, D3DLOCK_READONLY)))
    {
        if (SUCCEEDED(pRing->LockRect(0, &sRing, nullptr, 0)))
        {
            // White and bare between the cells too, so that filtering at a cell's edge keeps
            // the ring's colour.
            for (int32_t y = 0; y < iHeight; ++y)
            {
                uint32_t* pRow = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(sRing.pBits) +
                                                             y * sRing.Pitch);
                for (int32_t x = 0; x < m_iWidth; ++x)
                    pRow[x] = 0x00FFFFFFu;
            }
            DrawCells(rFont, static_cast<const uint8_t*>(sFont.pBits), sFont.Pitch,
                      static_cast<uint8_t*>(sRing.pBits), sRing.Pitch);
            bDone = SUCCEEDED(pRing->UnlockRect(0));
        }
        // Reached whether or not the ring texture could be locked, so the font texture is never
        // left locked.
        pFontTexture->UnlockRect(0);
    }
    if (!bDone)
    {
        pRing->Release();
        return false;
    }
    m_pTexture = pRing;
    m_pFont = &rFont;
    return true;
}
