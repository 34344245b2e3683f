#pragma once
#include <cstddef>
#include <cstdint>

#include "lcarray.h" // the character table and the glyph array

class lcStream;
class lgTexture;

constexpr uint32_t k_FONT_MAKER_VERSION = 5;

// One character's cell and advance; the same 52 bytes in memory and in an ".abc" file.
struct sGlyph
{
    uint32_t m_auKept[4]; // written back as read, not used for drawing
    int16_t m_iAdvanceA;  // first part of the advance
    int16_t m_iUnusedA;
    int16_t m_iAdvanceB; // second part of the advance
    int16_t m_iUnusedB;
    uint32_t m_auUnused[3];
    int32_t x; // cell in the font texture, pixels
    int32_t y;
    int32_t width;
    int32_t h;
};
static_assert(sizeof(sGlyph) == 52);
static_assert(offsetof(sGlyph, m_iAdvanceA) == 16 && offsetof(sGlyph, m_iAdvanceB) == 20);
static_assert(offsetof(sGlyph, x) == 36 && offsetof(sGlyph, h) == 48);

// A bitmap font: where each character lies in the font texture and how far the pen moves after
// it. Owned by its font handle; the texture is a reference of the resource cache.
//
// ".abc" layout (little-endian): u32 version (5); f32 line height; f32 1.0 when the first style
// flag is set; f32 2.0 when the second is set (else 1.0 with the first, else 0.0); f32 height
// minus those two (ignored on reading); u16 V; V + 1 u16 glyph indices for codes 0..V; u32 glyph
// count N; N glyph records of 52 bytes.
class lgABCFont
{
public:
    lgABCFont() = default;
    lgABCFont(const lgABCFont&) = delete;
    lgABCFont& operator=(const lgABCFont&) = delete;
    ~lgABCFont();

    // Reads or writes following the stream's mode. A damaged file (short, a line height that is
    // not finite or beyond the height bound, counts beyond the file or at the array bound)
    // leaves the record empty and fails (lgRefuse says why); false. Glyph indices >= N and odd
    // cells load as stored (drawing skips them). Another version is an assertion and reading
    // goes on. Writing needs at least one glyph.
    bool Transfer(lcStream& rStream);
    // Reads the file pName from rStream; a refused file gets one report naming it and the fault
    // and leaves the font empty.
    bool ReadFile(lcStream& rStream, const char* pName);

    // The glyph of a character code; codes beyond the table use code 0. None when empty.
    const sGlyph* FindGlyph(uint32_t uCode) const;
    int32_t GetAdvance(const sGlyph& rGlyph) const; // both parts, + 1 with the first style flag
    bool IsEmpty() const { return m_Glyphs.GetSize() == 0; }
    void Clear();

    bool m_bFirstStyle = false;     // adds one pixel to every advance
    bool m_bSecondStyle = false;    // read and written, no other effect
    float m_FontHeight = 0.0f;      // line height, pixels
    lcArray<uint16_t> m_aCharTable; // glyph index per character code 0..V
    lcArray<sGlyph> m_Glyphs;
    lgTexture* m_pTexture = nullptr; // the cache's reference, released by the font handle

private:
    bool TransferHeader(lcStream& rStream);
    bool TransferTables(lcStream& rStream);
    bool Refuse(lcStream& rStream, const char* pWhy);
};
