/*
 * Reads and writes a bitmap font record and looks up glyphs in it. Transfer runs the same code in
 * both directions: the stream's mode decides whether lgTransfer fills a field or stores it, so the
 * order of the calls is the file layout. Counts read from the file are checked against the bytes
 * left before an array grows. FindGlyph goes from character code to table entry to glyph, and
 * GetAdvance gives the pen step.
 */
#include "lgabcfont.h"

#include "lcglobals.h"
#include "lcstream.h"
#include "lgcheck.h"
#include "lgrecordio.h"
#include "lgrecordstream.h"

#include <cmath>

namespace
{
// Beyond any texture the device can hold; keeps measured heights within an int.
constexpr float k_MAX_FONT_HEIGHT = 4096.0f;
constexpr uint32_t k_GLYPH_BYTES = 52;

// The second flag wins: both set give 2.0, the first alone 1.0.
float SecondStyleValue(bool bFirst, bool bSecond)
{
    if (bSecond)
        return 2.0f;
    return bFirst ? 1.0f : 0.0f;
}
} // namespace

lgABCFont::~lgABCFont()
{
    Clear();
}

void lgABCFont::Clear()
{
    m_aCharTable.FreeAll();
    m_Glyphs.FreeAll();
    m_FontHeight = 0.0f;
    m_bFirstStyle = false;
    m_bSecondStyle = false;
}

// Empties the font first, so a refusal halfway through leaves no partly read tables behind.
bool lgABCFont::Refuse(lcStream& rStream, const char* pWhy)
{
    Clear();
    return lgRefuse(rStream, "%s", pWhy);
}

bool lgABCFont::ReadFile(lcStream& rStream, const char* pName)
{
    lgRecordStream tRecord(rStream);
    tRecord.m_eMode = lcStream::E_IO_MODE_READ;
    const bool bRead = Transfer(tRecord);
    if (!bRead)
        tRecord.ReportRefusal("Font", pName);
    return bRead;
}

bool lgABCFont::Transfer(lcStream& rStream)
{
    if (!lgIsReading(rStream))
    {
        LC_ASSERT(m_Glyphs.GetSize() > 0, "m_Glyphs.size() > 0");
        // The highest code is stored in 16 bits, so 65536 entries (codes 0..65535) are the most
        // that fit.
        if (m_Glyphs.GetSize() == 0 || m_aCharTable.GetSize() == 0 ||
            m_aCharTable.GetSize() > 65536)
            return false;
        LG_CHECK(m_FontHeight == static_cast<float>(m_Glyphs[0].h),
                 "m_FontHeight == m_Glyphs[0].h");
    }
    return TransferHeader(rStream) && TransferTables(rStream);
}

bool lgABCFont::TransferHeader(lcStream& rStream)
{
    const bool bReading = lgIsReading(rStream);
    uint32_t uVersion = k_FONT_MAKER_VERSION;
    float fFirst = m_bFirstStyle ? 1.0f : 0.0f;
    float fSecond = SecondStyleValue(m_bFirstStyle, m_bSecondStyle);
    // Height 20 with both flags set is written as 20 - 1 - 2 = 17.
    float fRest = m_FontHeight - fFirst - fSecond;
    if (!lgTransfer(rStream, uVersion) || !lgTransfer(rStream, m_FontHeight) ||
        !lgTransfer(rStream, fFirst) || !lgTransfer(rStream, fSecond) ||
        !lgTransfer(rStream, fRest))
        return Refuse(rStream, "short header");
    if (!bReading)
        return true;
    LG_CHECK(uVersion == k_FONT_MAKER_VERSION, "Version == k_FONT_MAKER_VERSION");
    if (!std::isfinite(m_FontHeight) || std::fabs(m_FontHeight) > k_MAX_FONT_HEIGHT)
        return Refuse(rStream, "line height out of range");
    // The second slot holds 1.0 when only the first flag is set, so it takes an exact 2.0 to set
    // the second flag.
    m_bFirstStyle = fFirst == 1.0f;
    m_bSecondStyle = fSecond == 2.0f;
    return true;
}

bool lgABCFont::TransferTables(lcStream& rStream)
{
    const bool bReading = lgIsReading(rStream);
    // An empty table makes this wrap to 65535, but that happens only on reading, where the stored
    // value replaces it.
    uint16_t uHighest = static_cast<uint16_t>(m_aCharTable.GetSize() - 1);
    if (!lgTransfer(rStream, uHighest))
        return Refuse(rStream, "short character table");
    // Widened before adding: 65535 + 1 would wrap to 0 in 16 bits.
    const uint32_t uCodes = static_cast<uint32_t>(uHighest) + 1;
    if (bReading)
    {
        if (uCodes >= k_LG_MAX_FILE_COUNT || uCodes * 2 > lgBytesLeft(rStream))
            return Refuse(rStream, "character table beyond the file");
        m_aCharTable.EnsureIndex(uCodes - 1);
    }
    for (uint32_t i = 0; i < uCodes; ++i)
        if (!lgTransfer(rStream, m_aCharTable[i]))
            return Refuse(rStream, "short character table");
    uint32_t uCount = m_Glyphs.GetSize();
    if (!lgTransfer(rStream, uCount))
        return Refuse(rStream, "short glyph count");
    if (bReading)
    {
        if (uCount >= k_LG_MAX_FILE_COUNT || uCount * k_GLYPH_BYTES > lgBytesLeft(rStream))
            return Refuse(rStream, "glyph count out of range");
        // With no glyphs, uCount - 1 would wrap to the largest index.
        if (uCount > 0)
            m_Glyphs.EnsureIndex(uCount - 1);
    }
    for (uint32_t i = 0; i < uCount; ++i)
        if (!lgTransfer(rStream, m_Glyphs[i]))
            return Refuse(rStream, "short glyph record");
    // Glyph indices beyond the count and odd cells load as stored: drawing skips such codes.
    return true;
}

const sGlyph* lgABCFont::FindGlyph(uint32_t uCode) const
{
    if (m_aCharTable.GetSize() == 0 || m_Glyphs.GetSize() == 0)
        return nullptr;
    // Table entries are not checked against the glyph count on loading, so the index is tested
    // here before use.
    const uint32_t uIndex = m_aCharTable[uCode < m_aCharTable.GetSize() ? uCode : 0];
    return uIndex < m_Glyphs.GetSize() ? &m_Glyphs[uIndex] : nullptr;
}

int32_t lgABCFont::GetAdvance(const sGlyph& rGlyph) const
{
    // Parts 3 and 7 give 10, or 11 with the first flag.
    return rGlyph.m_iAdvanceA + rGlyph.m_iAdvanceB + (m_bFirstStyle ? 1 : 0);
}
