#pragma once
#include <cstdint>

#include "lcarray.h" // the ring cells

class lgABCFont;
struct IDirect3DDevice9;
struct IDirect3DTexture9;

// The outline ring of a font's letters at one drawing scale, in a texture made from the font
// texture. A glyph's ring cell is its cell grown on every side; a texel's coverage is what the
// eight copies of the cell moved k_OFFSET screen pixels each way (corners and sides) would cover
// together, so that one sprite of the ring draws what those eight copies drew, over far fewer
// pixels. Owned by its font handle; main thread only.
class ldxFontRing
{
public:
    static constexpr float k_OFFSET = 2.0f; // screen pixels between the letters and the ring's edge
    static constexpr int32_t k_MAX_WIDTH = 1024; // texels; rows of ring cells are this wide
    static constexpr int32_t k_MAX_HEIGHT = 4096;

    ldxFontRing() = default;
    ldxFontRing(const ldxFontRing&) = delete;
    ldxFontRing& operator=(const ldxFontRing&) = delete;
    ~ldxFontRing(); // releases the texture

    // Reads the font texture (A8R8G8B8 only) and makes the ring texture for texts drawn at the
    // scale pair (both above 0). False, keeping nothing, when the font texture cannot be read, a
    // scale is not above 0 or the cells do not fit. rFont must outlive the ring (or its Make).
    bool Make(IDirect3DDevice9* pDevice, IDirect3DTexture9* pFontTexture, const lgABCFont& rFont,
              float fScaleX, float fScaleY);
    bool IsFor(float fScaleX, float fScaleY) const
    {
        return fScaleX == m_fScaleX && fScaleY == m_fScaleY;
    }
    IDirect3DTexture9* GetTexture() const { return m_pTexture; } // borrowed
    // The ring cell of the glyph of that index in the ring texture: left, top, right, bottom
    // texels. False for a glyph whose cell lies outside the font texture (it has no ring).
    bool GetCell(uint32_t uGlyph, int32_t* pRect) const;
    // Texels between the glyph's cell and its ring cell's edge, across and down.
    int32_t GetPadX() const { return m_iPadX; }
    int32_t GetPadY() const { return m_iPadY; }

private:
    // Places every ring cell in rows; the texture's height, or 0 when they do not fit.
    int32_t PlaceCells(const lgABCFont& rFont, int32_t iFontWidth, int32_t iFontHeight);
    // Fills the ring texture's texels from the font texture's alpha (pFont, iFontPitch bytes).
    void DrawCells(const lgABCFont& rFont, const uint8_t* pFont, int32_t iFontPitch, uint8_t* pRing,
                   int32_t iRingPitch) const;

    IDirect3DTexture9* m_pTexture = nullptr; // owned reference, managed pool
    const lgABCFont* m_pFont = nullptr;      // borrowed: the font handle's record, which owns this
    lcArray<int32_t> m_aiCells;              // x, y per glyph; -1, -1 for a glyph without ring
    float m_fScaleX = 0.0f;
    float m_fScaleY = 0.0f;
    float m_fReachX = 0.0f; // k_OFFSET in font texels at the scale
    float m_fReachY = 0.0f;
    int32_t m_iPadX = 0;
    int32_t m_iPadY = 0;
    int32_t m_iWidth = 0; // the ring texture's size, texels
};
