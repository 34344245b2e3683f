/*
 * Looks fonts up by name in a table and adds those it lacks, so callers keep an index instead of a
 * pointer. FindOrCreateFont gets new handles from the virtual CreateFont, which returns null here,
 * so a derived class has to supply them. The table owns its handles and passes device loss and
 * reset on to them in index order.
 */
#include "lgfontmanager.h"

#include "lcglobals.h"
#include "lgcheck.h"
#include "lcmemorymanager.h"
#include "lgfonthandle.h"

lgFontManager* g_pFontManager = nullptr;

lgFontManager::~lgFontManager()
{
    for (uint32_t i = 0; i < m_aFonts.GetSize(); ++i)
        LC_DELETE(m_aFonts[i]);
    m_aFonts.FreeAll();
}

lgFontHandle* lgFontManager::CreateFont(const lcStringAlloc&, float, float)
{
    return nullptr;
}

bool lgFontManager::FindOrCreateFont(const lcStringAlloc& rName, int32_t* pFontID, float fSizeA,
                                     float fSizeB)
{
    LG_CHECK(pFontID != nullptr, "_pFontID");
    if (pFontID == nullptr)
        return false;
    // The test comes before the decrement, so the unsigned index runs from the last entry down to
    // 0 and an empty table skips the loop. The sizes take no part in the match.
    for (uint32_t i = m_aFonts.GetSize(); i-- > 0;)
    {
        const lcStringAlloc& rOther = m_aFonts[i]->GetName();
        if (rOther.IsWide() == rName.IsWide() && rOther.GetLength() == rName.GetLength() &&
            rOther.EqualsNoCase(rName))
        {
            *pFontID = static_cast<int32_t>(i);
            return true;
        }
    }
    lgFontHandle* pFont = CreateFont(rName, fSizeA, fSizeB);
    if (pFont == nullptr)
        return false;
    m_aFonts.Add(pFont);
    *pFontID = static_cast<int32_t>(m_aFonts.GetSize() - 1);
    return true;
}

lgFontHandle* lgFontManager::GetFont(int32_t iFontID) const
{
    if (iFontID < 0 || static_cast<uint32_t>(iFontID) >= m_aFonts.GetSize())
        return nullptr;
    return m_aFonts[static_cast<uint32_t>(iFontID)];
}

void lgFontManager::OnLostDevice()
{
    for (uint32_t i = 0; i < m_aFonts.GetSize(); ++i)
        m_aFonts[i]->OnLostDevice();
}

bool lgFontManager::OnResetDevice()
{
    for (uint32_t i = 0; i < m_aFonts.GetSize(); ++i)
        if (!m_aFonts[i]->OnResetDevice())
            return false;
    return true;
}
