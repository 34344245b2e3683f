#pragma once
#include <cstdint>

#include "lgfonthandle.h" // base class, sColorRecord

class lgABCFont;
class ldxFontRing;
struct IDirect3DTexture9;

// A bitmap font of the Direct3D device: its ".abc" record and texture under "gfx/fonts/", the
// default colour and hot spot, chosen by the language's font definition file or the built-in
// table. Owned by the font manager.
class ldxFontHandle : public lgFontHandle
{
public:
    ~ldxFontHandle() override; // deletes the record and releases its texture
    // Chooses the font file and colour, loads it and stores the name. True even when the files
    // could not be read: the font then measures zero width.
    bool Init(const lcStringAlloc& rName, float fSizeA, float fSizeB) override;
    int32_t MeasureString(const lcStringAlloc& rText, int32_t* pSize, const float* pScale) override;
    // One sprite of the font texture per character through the device's sprite renderer, the
    // position moved by the hot spot. A font without glyphs or texture draws nothing.
    int32_t DrawString(const lcStringAlloc& rText, const float* pPosition, int32_t iLayer,
                       const sColorRecord* pColor, const float* pScale) override;
    // A reset follows a new back-buffer size, which brings the texts new scales: the rings of
    // the old ones go, so that the new scales get theirs (made again at their first use).
    void OnLostDevice() override;
    // The outline ring of the text as DrawString would place it: one sprite per character from
    // the font's ring texture at this scale (made at the first use of the scale), queued under
    // the letters of the same layer. False, drawing nothing, when the font has no ring at this
    // scale: its texture cannot be read, or k_MAX_RINGS scales already have theirs.
    bool DrawRing(const lcStringAlloc& rText, const float* pPosition, int32_t iLayer,
                  const sColorRecord& rColor, const float* pScale);
    // The D3D colour of the float colour: each channel 255 at >= 1, 0 at <= 0, else rounded.
    static uint32_t PackColor(const float* pRgba);

    // Loads "gfx/fonts/<rFile>.abc" and its texture in place of the current record.
    void LoadFontFile(const lcStringAlloc& rFile);
    const lgABCFont* GetABCFont() const { return m_pABCFont; }
    const float* GetColor() const { return m_afColor; } // red, green, blue, alpha in 0..1
    int32_t GetHotSpotX() const { return m_iHotSpotX; }
    int32_t GetHotSpotY() const { return m_iHotSpotY; }

private:
    // From the font definition file's section of rName; false when it has none.
    bool ChooseFromDefinitionFile(const lcStringAlloc& rName, sColorRecord& rColor);
    void ReleaseFont();
    // The glyph loop of DrawString; with pRing, each character's ring cell instead of its cell.
    void QueueString(const lcStringAlloc& rText, const float* pPosition, int32_t iLayer,
                     uint32_t uColor, const float* pScale, const ldxFontRing* pRing);
    // The ring at the scale pair, made when there is room; none when it cannot be made.
    const ldxFontRing* FindRing(float fScaleX, float fScaleY);
    IDirect3DTexture9* GetD3dTexture() const; // none without a loaded font texture
    // The font texture through the resource cache, when it is missing and a cache exists: the
    // device makes its default font before it is given its cache.
    void LoadTexture();

    lgABCFont* m_pABCFont = nullptr; // owned
    lcStringAlloc m_sFile;           // the font file's name, without folder or extension
    float m_afColor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int32_t m_iHotSpotX = 0; // added to every drawing position, pixels
    int32_t m_iHotSpotY = 0;
    static constexpr uint32_t k_MAX_RINGS = 4; // scales a font keeps rings for
    ldxFontRing* m_apRings[k_MAX_RINGS] = {};  // owned; made for the font file loaded
    bool m_bRingless = false; // the font texture cannot be read: texts are ringed by copies
};
