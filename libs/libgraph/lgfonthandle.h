#pragma once
#include <cstdint>

#include "lcstring.h" // the logical name

// Colour of HUD elements and texts: bytes red, green, blue, alpha.
struct sColorRecord
{
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};
static_assert(sizeof(sColorRecord) == 4);

// A font asked for by logical name ("Bauhaus93_40", "Tahoma"). Created and owned by the font
// manager for the life of the render device. Main thread only.
class lgFontHandle
{
public:
    virtual ~lgFontHandle() = default;
    // Stores the logical name; the size arguments are passed along and never read. True.
    virtual bool Init(const lcStringAlloc& rName, float fSizeA, float fSizeB);
    // Queues the text's glyphs as sprites at pPosition (x, y, z; pixels, the top of the first
    // line) in the render layer; a line feed starts a new line. The colour record, when given,
    // replaces the font's colour; pScale (x, y) scales the glyphs. An empty text draws nothing and
    // returns 32767; otherwise the number of characters.
    virtual int32_t DrawString(const lcStringAlloc& rText, const float* pPosition, int32_t iLayer,
                               const sColorRecord* pColor, const float* pScale);
    // Size of the text on one line (a line feed counts as a character): rSize = {width, height}
    // in pixels, each character's advance times the scale truncated on its own. An empty text
    // returns 32767 and leaves rSize; otherwise the number of characters.
    virtual int32_t MeasureString(const lcStringAlloc& rText, int32_t* pSize, const float* pScale);
    // The device is about to reset (a lost device, a new back-buffer size): drop what the reset
    // outdates. OnResetDevice follows a successful reset; false when the font cannot go on.
    virtual void OnLostDevice();
    virtual bool OnResetDevice();

    const lcStringAlloc& GetName() const { return m_sName; }

protected:
    lcStringAlloc m_sName;
};
