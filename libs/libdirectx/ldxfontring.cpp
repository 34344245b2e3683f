#include "ldxfontring.h"

#include <cmath>

#include "d3d9.h"
#include "lgabcfont.h"

namespace
{
constexpr int32_t k_GUTTER = 1; // transparent texels right of and below each ring cell

// The eight copies' moves, in units of the reach.
constexpr int32_t k_aaMOVES[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                     {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

bool CellInside(const sGlyph& r, int32_t iWidth, int32_t iHeight)
{
    return r.x >= 0 && r.y >= 0 && r.width > 0 && r.h > 0 && r.width <= iWidth - r.x &&
           r.h <= iHeight - r.y;
}

// The alpha of the glyph's cell at texel position (fX, fY) of the cell, filtered between the
// four nearest texels as a sprite samples it; nothing outside the cell.
float CellAlpha(const sGlyph& r, const uint8_t* pFont, int32_t iPitch, float fX, float fY)
{
    const float fLeft = std::floor(fX), fTop = std::floor(fY);
    const float fRight = fX - fLeft, fBelow = fY - fTop;
    const int32_t iX = static_cast<int32_t>(fLeft), iY = static_cast<int32_t>(fTop);
    float fSum = 0.0f;
    for (int32_t dy = 0; dy < 2; ++dy)
        for (int32_t dx = 0; dx < 2; ++dx)
        {
            const int32_t x = iX + dx, y = iY + dy;
            const float fWeight =
                (dx != 0 ? fRight : 1.0f - fRight) * (dy != 0 ? fBelow : 1.0f - fBelow);
            if (fWeight <= 0.0f || x < 0 || y < 0 || x >= r.width || y >= r.h)
                continue;
            fSum += fWeight * pFont[(r.y + y) * iPitch + (r.x + x) * 4 + 3];
        }
    return fSum * (1.0f / 255.0f);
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
            m_aiCells.Add(-1);
            m_aiCells.Add(-1);
            continue;
        }
        const int32_t iW = r.width + 2 * m_iPadX + k_GUTTER;
        const int32_t iH = r.h + 2 * m_iPadY + k_GUTTER;
        if (iW > k_MAX_WIDTH)
            return 0;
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
    for (uint32_t i = 0; i < rFont.m_Glyphs.GetSize(); ++i)
    {
        const sGlyph& r = rFont.m_Glyphs[i];
        const int32_t iLeft = m_aiCells[2 * i], iTop = m_aiCells[2 * i + 1];
        if (iLeft < 0)
            continue;
        for (int32_t y = 0; y < r.h + 2 * m_iPadY; ++y)
            for (int32_t x = 0; x < r.width + 2 * m_iPadX; ++x)
            {
                float fBare = 1.0f;
                for (const int32_t* pMove : k_aaMOVES)
                {
                    const float fX = static_cast<float>(x - m_iPadX) - pMove[0] * m_fReachX;
                    const float fY = static_cast<float>(y - m_iPadY) - pMove[1] * m_fReachY;
                    fBare *= 1.0f - CellAlpha(r, pFont, iFontPitch, fX, fY);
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
    if (pDevice == nullptr || pFontTexture == nullptr || !(fScaleX > 0.0f) || !(fScaleY > 0.0f) ||
        FAILED(pFontTexture->GetLevelDesc(0, &sDesc)) || sDesc.Format != D3DFMT_A8R8G8B8)
        return false;
    m_fScaleX = fScaleX;
    m_fScaleY = fScaleY;
    m_fReachX = k_OFFSET / fScaleX;
    m_fReachY = k_OFFSET / fScaleY;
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
