#pragma once
#include <cstdint>

#include "lcstring.h" // the text
#include "ldxhud.h"   // base class

// A HUD text drawn with a font of the font manager. Its size is the measured text.
class ldxHudText : public ldxHud
{
public:
    ~ldxHudText() override; // frees the colour block
    // Also fills the colour block (created when absent): the text then draws in this colour.
    void SetColor(const sColorRecord& rColor) override;
    // Stores the text and measures it into width and height with the element's font. An empty
    // text (new or stored) returns 32767 and keeps the size; so does an element without font.
    int32_t SetText(const lcStringAlloc& rText) override;
    // Draws the text with its font at the last computed position (the first corner colour, when
    // set, replaces the font's). An element without font draws nothing.
    void Render() override;
    // The outline, when the element has one: the text in black or white, moved by two pixels
    // each way, so that its letters read over a light or a busy scene. Drawn from the font's ring
    // texture (one sprite a letter, under the letters of its layer), else as eight copies.
    void RenderBehind() override;
    // Looks the font up through the manager; false (font identifier -1) when it cannot be made.
    bool SetFont(const lcStringAlloc& rName, float fSizeA, float fSizeB);
    // Copies four corner colours into the element's own block.
    void SetCornerColors(const sColorRecord* pColors);

    const lcStringAlloc& GetText() const { return m_sText; }
    const lcStringAlloc* GetShownText() const override { return &m_sText; }
    int32_t GetFontID() const { return m_iFontID; }
    const sColorRecord* GetCornerColors() const { return m_pCornerColors; } // none: the font's

private:
    lcStringAlloc m_sText;
    int32_t m_iFontID = -1;                  // index in the font manager's table
    sColorRecord* m_pCornerColors = nullptr; // owned block of four, only the first is drawn
};
