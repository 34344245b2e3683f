/*
 * Measures and draws a HUD text with a font that is looked up by identifier on each call, so no
 * font pointer is kept between calls. SetFont has to succeed before SetText can measure or Render
 * can draw. Render puts the outline down first and the letters after it, both from the same screen
 * position, layer and scale. The colour block is optional: while it is absent, the font's own
 * colour applies to the letters and decides the shade of the outline.
 */
#include "ldxhudtext.h"

#include <cmath>

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "ldxfonthandle.h"
#include "ldxfontring.h"
#include "lgfonthandle.h"
#include "lgfontmanager.h"

#include <cstring>

ldxHudText::~ldxHudText()
{
    LC_FREE(m_pCornerColors);
}

// pColors must point at four records. The block is allocated on the first call and reused after
// that; if the allocation fails, the colours stay unset and the font's colour goes on being used.
void ldxHudText::SetCornerColors(const sColorRecord* pColors)
{
    if (m_pCornerColors == nullptr)
        m_pCornerColors = static_cast<sColorRecord*>(LC_ALLOC(4 * sizeof(sColorRecord)));
    if (m_pCornerColors == nullptr)
        return;
    std::memcpy(m_pCornerColors, pColors, 4 * sizeof(sColorRecord));
}

void ldxHudText::SetColor(const sColorRecord& rColor)
{
    lgHud::SetColor(rColor);
    // Four equal corners, so corner colours set earlier are overwritten completely.
    const sColorRecord aColors[4] = {rColor, rColor, rColor, rColor};
    SetCornerColors(aColors);
}

// A failed lookup also drops the font the element had. The text isn't measured again here, so
// width and height follow the new font only after the next SetText.
bool ldxHudText::SetFont(const lcStringAlloc& rName, float fSizeA, float fSizeB)
{
    LC_ASSERT(g_pFontManager != nullptr, "g_pFontManager != NULL");
    int32_t iFontID = -1;
    const bool bResult = g_pFontManager != nullptr &&
                         g_pFontManager->FindOrCreateFont(rName, &iFontID, fSizeA, fSizeB);
    LC_ASSERT(bResult, "font %s not found", rName.GetText());
    m_iFontID = bResult ? iFontID : -1;
    return bResult;
}

int32_t ldxHudText::SetText(const lcStringAlloc& rText)
{
    m_sText.Assign(rText);
    m_sText.MakeOwned();
    lgFontHandle* pFont = g_pFontManager != nullptr ? g_pFontManager->GetFont(m_iFontID) : nullptr;
    if (rText.IsEmpty() || m_sText.IsEmpty() || pFont == nullptr)
        return 32767;
    int32_t aiSize[2] = {m_iWidth, m_iHeight};
    const int32_t iResult = pFont->MeasureString(m_sText, aiSize, nullptr);
    m_iWidth = aiSize[0];
    m_iHeight = aiSize[1];
    return iResult;
}

void ldxHudText::RenderBehind()
{
    lgFontHandle* pFont = g_pFontManager != nullptr ? g_pFontManager->GetFont(m_iFontID) : nullptr;
    if (pFont == nullptr || !m_bOutline)
        return;
    // The ring is black or white, whichever stands further from the letters' colour.
    float afFill[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (m_pCornerColors != nullptr)
    {
        const sColorRecord& r = m_pCornerColors[0];
        afFill[0] = r.r / 255.0f;
        afFill[1] = r.g / 255.0f;
        afFill[2] = r.b / 255.0f;
        afFill[3] = r.a / 255.0f;
    }
    else if (const ldxFontHandle* pHandle = dynamic_cast<const ldxFontHandle*>(pFont))
    {
        std::memcpy(afFill, pHandle->GetColor(), sizeof(afFill));
    }
    const auto Linear = [](float f)
    { return f <= 0.03928f ? f / 12.92f : std::pow((f + 0.055f) / 1.055f, 2.4f); };
    const float fLuminance =
        0.2126f * Linear(afFill[0]) + 0.7152f * Linear(afFill[1]) + 0.0722f * Linear(afFill[2]);
    // Compares the contrast ratio of white against the letters with that of black; the two meet at
    // a luminance near 0.18. Blue letters (0, 0, 255) give 0.0722: 1.05 / 0.1222 = 8.6 against
    // 0.1222 / 0.05 = 2.4, so the ring is white. Grey 128 gives about 0.216 and a black ring.
    const bool bWhite = 1.05f / (fLuminance + 0.05f) > (fLuminance + 0.05f) / 0.05f;
    const uint8_t uShade = bWhite ? 255 : 0;
    // The letters' alpha carries over, so the outline fades along with the text.
    const sColorRecord sDark = {uShade, uShade, uShade, static_cast<uint8_t>(afFill[3] * 255.0f)};
    const float afScale[2] = {m_fScaleX, m_fScaleY};
    const bool bScaled = m_fScaleX != 1.0f || m_fScaleY != 1.0f;
    // Higher layers get a smaller depth: layer 0 gives 1.0, layer 5 gives 0.95.
    const float fDepth = 1.0f - static_cast<float>(m_Layer) * 0.01f;
    const float afAt[3] = {static_cast<float>(m_iScreenX), static_cast<float>(m_iScreenY), fDepth};
    // One sprite a letter from the font's ring at this scale; a font without one (its texture
    // cannot be read) draws the eight copies.
    ldxFontHandle* pHandle = dynamic_cast<ldxFontHandle*>(pFont);
    if (pHandle != nullptr &&
        pHandle->DrawRing(m_sText, afAt, GetRenderLayer(), sDark, bScaled ? afScale : nullptr))
        return;
    const sColorRecord asDark[4] = {sDark, sDark, sDark, sDark};
    constexpr float k = ldxFontRing::k_OFFSET;
    static constexpr float k_afRING[8][2] = {{-k, -k}, {0, -k}, {k, -k}, {-k, 0},
                                             {k, 0},   {-k, k}, {0, k},  {k, k}};
    for (const float* pOffset : k_afRING)
    {
        const float afPosition[3] = {afAt[0] + pOffset[0], afAt[1] + pOffset[1], fDepth};
        pFont->DrawString(m_sText, afPosition, GetRenderLayer(), asDark,
                          bScaled ? afScale : nullptr);
    }
}

void ldxHudText::Render()
{
    lgFontHandle* pFont = g_pFontManager != nullptr ? g_pFontManager->GetFont(m_iFontID) : nullptr;
    if (pFont == nullptr)
        return;
    RenderBehind();
    const float afPosition[3] = {static_cast<float>(m_iScreenX), static_cast<float>(m_iScreenY),
                                 1.0f - static_cast<float>(m_Layer) * 0.01f};
    LC_ASSERT(m_Layer < k_Max_Layers && m_Layer >= 0, "m_Layer < k_Max_Layers && m_Layer >= 0");
    const float afScale[2] = {m_fScaleX, m_fScaleY};
    const bool bScaled = m_fScaleX != 1.0f || m_fScaleY != 1.0f;
    pFont->DrawString(m_sText, afPosition, GetRenderLayer(), m_pCornerColors,
                      bScaled ? afScale : nullptr);
}
