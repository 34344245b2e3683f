/*
 * Reads an INI text, 8-bit or UTF-16 with a byte order mark, into lcIniSection objects and answers
 * lookups on them. Parse copies the stream into m_tText, appends end marks and runs Tokenize,
 * which cuts the tokens in place by writing zero units and hands them on as sections, keys and
 * values. Lookups work through a cursor: FindSection moves m_iCurrentSection, FindKey searches
 * that section, and GetCurrentValue or one of the vector readers then takes the value found. The
 * getters that take a section and a key do these steps themselves, and so move the cursor too.
 */
#include "lcini.h"

#include <cstdlib>
#include <cstring>

#include "lcglobals.h"
#include "lcinisection.h"
#include "lcmemorymanager.h"
#include "lcstream.h"
#include "p3d.h"

namespace
{
constexpr uint32_t k_END_MARKS = 4;

enum E_TOKEN_STATE
{
    E_TOKEN_STATE_BETWEEN = 0,
    E_TOKEN_STATE_LINE_COMMENT = 1,
    E_TOKEN_STATE_BLOCK_COMMENT = 2,
    E_TOKEN_STATE_SECTION = 3,
    E_TOKEN_STATE_KEY = 4,
    E_TOKEN_STATE_VALUE = 5,
    E_TOKEN_STATE_QUOTED = 6,
};

bool IsAlnum(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsTokenStart(uint8_t c)
{
    return IsAlnum(c) || c == '-' || c == '.';
}

bool IsKeyChar(uint8_t c)
{
    return IsTokenStart(c) || c == '_';
}

bool IsSectionChar(uint8_t c)
{
    return IsKeyChar(c) || c == ' ' || c == '/';
}
} // namespace

lcIni::lcIni()
{
    m_sName.AssignText("No name");
    m_sEmpty.AppendText("");
}

lcIni::~lcIni()
{
    for (uint32_t u = 0; u < m_aSections.GetSize(); ++u)
    {
        LC_DELETE(m_aSections[u]);
    }
    m_aSections.FreeAll();
}

// Returns false for a text that is too long, a short read or a character Tokenize cannot place;
// sections added before such a character stay in m_aSections.
bool lcIni::Parse(lcStream& rStream)
{
    const uint32_t uSize = rStream.Size();
    m_tText.Close();
    if (uSize > k_MAX_TEXT_BYTES)
    {
        return false;
    }
    m_tText.m_eMode = lcStream::E_IO_MODE_READ;
    m_tText.Open(uSize + k_END_MARKS, 0, false);
    uint8_t* pBuffer = m_tText.GetBuffer();
    if (pBuffer == nullptr || rStream.Read(pBuffer, uSize) != uSize)
    {
        m_tText.Close();
        return false;
    }
    const bool bBigEndian = uSize >= 2 && pBuffer[0] == 0xFE && pBuffer[1] == 0xFF;
    const bool bLittleEndian = uSize >= 2 && pBuffer[0] == 0xFF && pBuffer[1] == 0xFE;
    m_tText.m_bUtf16 = bBigEndian || bLittleEndian;
    m_tText.m_bBigEndian = bBigEndian;
    uint8_t* pEnd = pBuffer + uSize;
    if (m_tText.m_bUtf16)
    {
        // One line feed unit and a zero unit, in the file's byte order.
        pEnd[0] = bBigEndian ? 0 : '\n';
        pEnd[1] = bBigEndian ? '\n' : 0;
        pEnd[2] = 0;
        pEnd[3] = 0;
        m_pUnits = pBuffer + 2;
        // Units after the byte order mark, end marks included: 10 bytes give (10 - 2 + 4) / 2 = 6,
        // which is 4 of text, the line feed and the zero.
        m_uUnitCount = (uSize - 2 + k_END_MARKS) / 2;
    }
    else
    {
        // The added line end closes a value on a last line that has none; the zero then stops
        // Tokenize.
        pEnd[0] = '\r';
        pEnd[1] = '\n';
        pEnd[2] = 0;
        pEnd[3] = 0;
        m_pUnits = pBuffer;
        m_uUnitCount = uSize + k_END_MARKS;
    }
    return Tokenize();
}

// Joins the two bytes by the text's own byte order, so the host's does not matter: big-endian 00
// 41 and little-endian 41 00 both give 0x0041.
uint16_t lcIni::UnitAt(uint32_t uIndex) const
{
    if (!m_tText.m_bUtf16)
    {
        return m_pUnits[uIndex];
    }
    const uint8_t* p = m_pUnits + uIndex * 2;
    return m_tText.m_bBigEndian ? static_cast<uint16_t>((p[0] << 8) | p[1])
                                : static_cast<uint16_t>((p[1] << 8) | p[0]);
}

void lcIni::SetUnit(uint32_t uIndex, uint16_t uValue)
{
    if (!m_tText.m_bUtf16)
    {
        m_pUnits[uIndex] = static_cast<uint8_t>(uValue);
        return;
    }
    uint8_t* p = m_pUnits + uIndex * 2;
    p[m_tText.m_bBigEndian ? 1 : 0] = static_cast<uint8_t>(uValue & 0xFF);
    p[m_tText.m_bBigEndian ? 0 : 1] = static_cast<uint8_t>(uValue >> 8);
}

// One pass over the units. For the lines "[video]" and "width=640", the ] is zeroed and "video"
// becomes a section, the = ends the key "width", and the line feed ends the value "640" and makes
// a key expected again. Returns false at the first character that does not fit the state.
bool lcIni::Tokenize()
{
    int32_t eState = E_TOKEN_STATE_BETWEEN;
    uint32_t uTokenStart = 0;
    // Decides whether the next token is a key or a value. It begins false, so a line such as
    // "abc=1" at the very start, before any header, is read as one value, and SetValue drops it
    // for want of a section.
    bool bKeyExpected = false;
    bool bKeySeen = false;
    uint8_t cPrevious = 0;
    for (uint32_t i = 0; i < m_uUnitCount; ++i)
    {
        const uint16_t uUnit = UnitAt(i);
        // A zero in the file itself also ends the parse, with success. The zeros SetUnit writes
        // are not met here, since i has already passed them.
        if (uUnit == 0)
        {
            return true;
        }
        // Only the low byte of a UTF-16 unit is classified.
        const auto c = static_cast<uint8_t>(uUnit & 0xFF);
        const auto cNext = static_cast<uint8_t>(i + 1 < m_uUnitCount ? UnitAt(i + 1) & 0xFF : 0);
        switch (eState)
        {
        case E_TOKEN_STATE_BETWEEN:
            if (c == '\r' || c == '\n')
            {
                SetUnit(i, 0);
            }
            else if (c == ' ' || c == '\t')
            {
                if (bKeySeen)
                {
                    SetUnit(i, 0);
                }
            }
            else if (c == '=')
            {
                if (!bKeySeen)
                {
                    return false;
                }
            }
            else if (c == '"')
            {
                if (!bKeySeen)
                {
                    return false;
                }
                uTokenStart = i + 1;
                eState = E_TOKEN_STATE_QUOTED;
            }
            else if (c == '/')
            {
                eState = cNext == '/'
                             ? E_TOKEN_STATE_LINE_COMMENT
                             : (cNext == '*' ? E_TOKEN_STATE_BLOCK_COMMENT : E_TOKEN_STATE_BETWEEN);
            }
            else if (c == '[')
            {
                uTokenStart = i + 1;
                eState = E_TOKEN_STATE_SECTION;
            }
            else if (IsTokenStart(c))
            {
                uTokenStart = i;
                eState = bKeyExpected ? E_TOKEN_STATE_KEY : E_TOKEN_STATE_VALUE;
            }
            else
            {
                return false;
            }
            break;
        case E_TOKEN_STATE_LINE_COMMENT:
            if (c == '\n')
            {
                eState = E_TOKEN_STATE_BETWEEN;
            }
            break;
        case E_TOKEN_STATE_BLOCK_COMMENT:
            if (c == '*' && cNext == '/')
            {
                // Steps over the closing slash, which could otherwise open a new comment together
                // with the character after it.
                ++i;
                eState = E_TOKEN_STATE_BETWEEN;
            }
            break;
        case E_TOKEN_STATE_SECTION:
            if (c == ']')
            {
                SetUnit(i, 0);
                AddSection(uTokenStart);
                bKeyExpected = true;
                eState = E_TOKEN_STATE_BETWEEN;
            }
            else if (!IsSectionChar(c))
            {
                return false;
            }
            break;
        case E_TOKEN_STATE_KEY:
            if (c == '=' || c == ' ' || c == '\t')
            {
                // The zero replaces the separator. In "width = 640" the space ends the key, and
                // the = is then met between tokens, where it is passed over.
                SetUnit(i, 0);
                AddKey(uTokenStart);
                bKeyExpected = false;
                bKeySeen = true;
                eState = E_TOKEN_STATE_BETWEEN;
            }
            else if (!IsKeyChar(c))
            {
                return false;
            }
            break;
        case E_TOKEN_STATE_VALUE:
            // Only a line feed ends an unquoted value, so a comment behind it belongs to the text:
            // "640 // pixels" is stored whole, and atoi still reads 640.
            if (c == '\n')
            {
                SetUnit(i, 0);
                SetValue(uTokenStart);
                bKeyExpected = true;
                eState = E_TOKEN_STATE_BETWEEN;
            }
            else if (c == '\r')
            {
                // With CR LF the text already ends here; the line feed that follows closes the
                // value.
                SetUnit(i, 0);
            }
            else if (c == '\t')
            {
                SetUnit(i, ' ');
            }
            break;
        case E_TOKEN_STATE_QUOTED:
            // A quote behind a backslash stays in the text, and so does the backslash. Quotes also
            // let a value start with a character that IsTokenStart refuses, such as a slash.
            if (c == '"' && cPrevious != '\\')
            {
                SetUnit(i, 0);
                SetValue(uTokenStart);
                bKeyExpected = true;
                eState = E_TOKEN_STATE_BETWEEN;
            }
            else if (c == '\r' || c == '\n')
            {
                return false;
            }
            break;
        default:
            return false;
        }
        cPrevious = c;
    }
    return true;
}

lcStringAlloc lcIni::TokenText(uint32_t uTokenStart) const
{
    if (!m_tText.m_bUtf16)
    {
        // Borrowed: the token is cut in place, and the section's copy is its only allocation.
        return lcStringAlloc(reinterpret_cast<const char*>(m_pUnits + uTokenStart));
    }
    lcStringAlloc sText;
    sText.AppendText("");
    for (uint32_t u = uTokenStart; u < m_uUnitCount && UnitAt(u) != 0; ++u)
    {
        const char c = static_cast<char>(UnitAt(u) & 0xFF);
        sText.AppendRaw(&c, 1, 1);
    }
    return sText;
}

void lcIni::AddSection(uint32_t uTokenStart)
{
    lcIniSection* pSection = LC_NEW(lcIniSection)(TokenText(uTokenStart));
    if (pSection != nullptr)
    {
        m_aSections.Add(pSection);
    }
}

void lcIni::AddKey(uint32_t uTokenStart)
{
    // A key before the first section header has no section to receive it.
    if (m_aSections.GetSize() != 0)
    {
        m_aSections.Last()->AddKey(TokenText(uTokenStart));
    }
}

void lcIni::SetValue(uint32_t uTokenStart)
{
    if (m_aSections.GetSize() != 0)
    {
        m_aSections.Last()->SetValue(TokenText(uTokenStart));
    }
}

lcIniSection* lcIni::CurrentSection() const
{
    const uint32_t uCount = m_aSections.GetSize();
    if (m_iCurrentSection < 0 || static_cast<uint32_t>(m_iCurrentSection) >= uCount)
    {
        return nullptr;
    }
    return m_aSections[static_cast<uint32_t>(m_iCurrentSection)];
}

// Searches from the current section and wraps round: with 5 sections and the cursor at 3 the order
// is 3, 4, 0, 1, 2. Of sections with the same name the first in that order wins. A miss leaves the
// cursor where it was but marks the key as missing, so that CurrentValueFor does not read an old
// value.
bool lcIni::FindSection(const lcStringAlloc& rName)
{
    const uint32_t uCount = m_aSections.GetSize();
    const auto uStart = static_cast<uint32_t>(m_iCurrentSection < 0 ? 0 : m_iCurrentSection);
    for (uint32_t k = 0; k < uCount; ++k)
    {
        const uint32_t u = (uStart + k) % uCount;
        if (m_aSections[u]->GetName().EqualsNoCase(rName))
        {
            m_iCurrentSection = static_cast<int32_t>(u);
            return true;
        }
    }
    m_bLastKeyFound = false;
    return false;
}

// Leaves m_bLastKeyFound as the last search set it, so call FindKey before reading a value.
bool lcIni::SelectSection(uint32_t uIndex)
{
    if (uIndex >= m_aSections.GetSize())
    {
        return false;
    }
    m_iCurrentSection = static_cast<int32_t>(uIndex);
    return true;
}

bool lcIni::FindKey(const lcStringAlloc& rName)
{
    lcIniSection* pSection = CurrentSection();
    m_bLastKeyFound = pSection != nullptr && pSection->FindKey(rName);
    m_sLastKey = rName;
    return m_bLastKeyFound;
}

const lcStringAlloc& lcIni::GetCurrentValue() const
{
    const lcIniSection* pSection = CurrentSection();
    const lcStringAlloc* pValue = pSection != nullptr ? pSection->GetCurrentValue() : nullptr;
    return pValue != nullptr ? *pValue : m_sEmpty;
}

const lcStringAlloc& lcIni::GetString(const char* pSection, const char* pKey)
{
    if (!FindSection(pSection) || !FindKey(pKey))
    {
        return m_sEmpty;
    }
    return GetCurrentValue();
}

float lcIni::GetFloat(const char* pSection, const char* pKey)
{
    return static_cast<float>(std::atof(GetString(pSection, pKey).GetText()));
}

// The default stands in for a missing section or key only; a value that is there but does not
// start with a number gives 0, as atof does. The second search in GetFloat finds the same section
// at once, because the cursor already stands on it.
float lcIni::GetFloatDefault(const char* pSection, const char* pKey, float fDefault)
{
    if (!FindSection(pSection) || !FindKey(pKey))
    {
        return fDefault;
    }
    return GetFloat(pSection, pKey);
}

int32_t lcIni::GetInt(const char* pSection, const char* pKey)
{
    return std::atoi(GetString(pSection, pKey).GetText());
}

int32_t lcIni::GetIntDefault(const char* pSection, const char* pKey, int32_t iDefault)
{
    if (!FindSection(pSection) || !FindKey(pKey))
    {
        return iDefault;
    }
    return GetInt(pSection, pKey);
}

// Names are narrow: a wide name is compared through its narrow copy.
const lcStringAlloc& lcIni::GetString(const lcStringAlloc& rSection, const lcStringAlloc& rKey)
{
    // The caller's strings stay unchanged. The copies may end with this call, because the returned
    // reference points at a stored value or m_sEmpty and not into them.
    lcStringAlloc sSection(rSection);
    lcStringAlloc sKey(rKey);
    sSection.ToNarrow();
    sKey.ToNarrow();
    return GetString(sSection.GetText(), sKey.GetText());
}

float lcIni::GetFloat(const lcStringAlloc& rSection, const lcStringAlloc& rKey)
{
    return static_cast<float>(std::atof(GetString(rSection, rKey).GetText()));
}

float lcIni::GetFloatDefault(const lcStringAlloc& rSection, const lcStringAlloc& rKey,
                             float fDefault)
{
    lcStringAlloc sSection(rSection);
    lcStringAlloc sKey(rKey);
    sSection.ToNarrow();
    sKey.ToNarrow();
    return GetFloatDefault(sSection.GetText(), sKey.GetText(), fDefault);
}

int32_t lcIni::GetInt(const lcStringAlloc& rSection, const lcStringAlloc& rKey)
{
    return std::atoi(GetString(rSection, rKey).GetText());
}

int32_t lcIni::GetIntDefault(const lcStringAlloc& rSection, const lcStringAlloc& rKey,
                             int32_t iDefault)
{
    lcStringAlloc sSection(rSection);
    lcStringAlloc sKey(rKey);
    sSection.ToNarrow();
    sKey.ToNarrow();
    return GetIntDefault(sSection.GetText(), sKey.GetText(), iDefault);
}

// Splits the value at commas and pads with "0" up to uPieces, so "1,2" read as 3 pieces gives 1, 2
// and 0; surplus pieces stay in rPieces and the readers ignore them. Needs FindKey first, and
// returns null after a trace when that search missed.
const lcStringAlloc* lcIni::CurrentValueFor(uint32_t uPieces, lcStringVector& rPieces)
{
    lcIniSection* pSection = CurrentSection();
    if (!m_bLastKeyFound || pSection == nullptr)
    {
        LC_TRACE("%s: key %s missing in section %s", m_sName.GetText(), m_sLastKey.GetText(),
                 pSection != nullptr ? pSection->GetName().GetText() : "");
        return nullptr;
    }
    const lcStringAlloc* pValue = pSection->GetCurrentValue();
    const lcStringAlloc& rValue = pValue != nullptr ? *pValue : m_sEmpty;
    rValue.Split(rPieces, ',');
    while (rPieces.Size() < uPieces)
    {
        rPieces.Add(lcStringAlloc::FromLiteral("0"));
    }
    return &rValue;
}

void lcIni::ReadVector3(P3d& rOut)
{
    ReadVector3(rOut, P3d());
}

// The default is used as a whole, and only for a missing key: "1,2" gives (1, 2, 0) whatever
// rDefault holds.
void lcIni::ReadVector3(P3d& rOut, const P3d& rDefault)
{
    lcStringVector aPieces;
    if (CurrentValueFor(3, aPieces) == nullptr)
    {
        rOut = rDefault;
        return;
    }
    rOut.x = static_cast<float>(std::atof(aPieces[0].GetText()));
    rOut.y = static_cast<float>(std::atof(aPieces[1].GetText()));
    rOut.z = static_cast<float>(std::atof(aPieces[2].GetText()));
}

void lcIni::ReadVector4(float* pOut)
{
    lcStringVector aPieces;
    const bool bFound = CurrentValueFor(4, aPieces) != nullptr;
    for (uint32_t u = 0; u < 4; ++u)
    {
        pOut[u] = bFound ? static_cast<float>(std::atof(aPieces[u].GetText())) : 0.0f;
    }
}

void lcIni::ReadVector2(float* pOut)
{
    lcStringVector aPieces;
    const bool bFound = CurrentValueFor(2, aPieces) != nullptr;
    for (uint32_t u = 0; u < 2; ++u)
    {
        pOut[u] = bFound ? static_cast<float>(std::atof(aPieces[u].GetText())) : 0.0f;
    }
}

void lcIni::ReadInt4(int32_t* pOut)
{
    lcStringVector aPieces;
    const bool bFound = CurrentValueFor(4, aPieces) != nullptr;
    for (uint32_t u = 0; u < 4; ++u)
    {
        // atoi stops at the first character that is no digit, so a piece "2.7" gives 2.
        pOut[u] = bFound ? std::atoi(aPieces[u].GetText()) : 0;
    }
}
