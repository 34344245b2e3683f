#include "ldxhudtext.h"

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lgfonthandle.h"
#include "lgfontmanager.h"

#include <cstring>

ldxHudText::~ldxHudText()
{
    LC_FREE(m_pCornerColors);
}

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
    const sColorRecord aColors[4] = {rColor, rColor, rColor, rColor};
    SetCornerColors(aColors);
}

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

void ldxHudText::Render()
{
    lgFontHandle* pFont = g_pFontManager != nullptr ? g_pFontManager->GetFont(m_iFontID) : nullptr;
    if (pFont == nullptr)
        return;
    const float afPosition[3] = {static_cast<float>(m_iScreenX), static_cast<float>(m_iScreenY),
                                 1.0f - static_cast<float>(m_Layer) * 0.01f};
    LC_ASSERT(m_Layer < k_Max_Layers && m_Layer >= 0, "m_Layer < k_Max_Layers && m_Layer >= 0");
    const float afScale[2] = {m_fScaleX, m_fScaleY};
    const bool bScaled = m_fScaleX != 1.0f || m_fScaleY != 1.0f;
    pFont->DrawString(m_sText, afPosition, GetRenderLayer(), m_pCornerColors,
                      bScaled ? afScale : nullptr);
}
