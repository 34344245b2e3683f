#include "lcstring.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <utility>

#include "lcglobals.h"
#include "lcmemorymanager.h"

namespace
{
constexpr uint32_t k_BLOCK = 128;          // buffers grow in steps of this many bytes
constexpr uint32_t k_MAX_CAPACITY = 32640; // largest multiple of 128 in 15 bits
constexpr uint32_t k_MAX_LENGTH = 0x7FFF;

void* StringAlloc(uint32_t uBytes, int32_t iLine)
{
    lcMemoryManager* pMemory = lcMemoryManager::g_pMemory;
    if (pMemory == nullptr)
    {
        return nullptr;
    }
    return pMemory->Alloc(uBytes, __FILE__, iLine, k_ALLOCATOR_STRING, k_MEMKIND_RAW);
}

void StringFree(void* p)
{
    if (p != nullptr && lcMemoryManager::g_pMemory != nullptr)
    {
        lcMemoryManager::g_pMemory->Free(p);
    }
}

uint32_t MeasureNarrow(const char* pText)
{
    return pText != nullptr ? static_cast<uint32_t>(strnlen(pText, lcStringAlloc::k_MAX_MEASURE))
                            : 0;
}

uint32_t MeasureWide(const char16_t* pText)
{
    uint32_t u = 0;
    while (pText != nullptr && u < lcStringAlloc::k_MAX_MEASURE && pText[u] != 0)
    {
        ++u;
    }
    return u;
}

uint16_t ToUpperUnit(uint16_t c, bool bWide)
{
    return bWide ? static_cast<uint16_t>(std::towupper(c)) : static_cast<uint16_t>(std::toupper(c));
}
} // namespace

lcStringAlloc::lcStringAlloc(const lcStringAlloc& rOther)
{
    SetWide(rOther.IsWide());
    AppendRaw(rOther.m_pText, rOther.GetLength(), rOther.GetCharSize());
}

lcStringAlloc::lcStringAlloc(lcStringAlloc&& rOther) noexcept
    : m_uLength(rOther.m_uLength), m_uCapacity(rOther.m_uCapacity), m_pText(rOther.m_pText)
{
    rOther.m_uLength = 0;
    rOther.m_uCapacity = 0;
    rOther.m_pText = nullptr;
}

lcStringAlloc& lcStringAlloc::operator=(const lcStringAlloc& rOther)
{
    Assign(rOther);
    return *this;
}

lcStringAlloc& lcStringAlloc::operator=(lcStringAlloc&& rOther) noexcept
{
    if (this != &rOther)
    {
        Free();
        std::swap(m_uLength, rOther.m_uLength);
        std::swap(m_uCapacity, rOther.m_uCapacity);
        std::swap(m_pText, rOther.m_pText);
    }
    return *this;
}

lcStringAlloc::~lcStringAlloc()
{
    Free();
}

lcStringAlloc lcStringAlloc::FromLiteral(const char* pText)
{
    lcStringAlloc s;
    s.BorrowNarrow(pText);
    return s;
}

lcStringAlloc lcStringAlloc::FromWideLiteral(const char16_t* pText)
{
    lcStringAlloc s;
    if (pText != nullptr)
    {
        s.m_pText = const_cast<char*>(reinterpret_cast<const char*>(pText));
        s.m_uCapacity = k_BORROWED_FLAG;
        s.m_uLength = static_cast<uint16_t>(k_WIDE_FLAG | MeasureWide(pText));
    }
    return s;
}

void lcStringAlloc::BorrowNarrow(const char* pText)
{
    if (pText != nullptr)
    {
        m_pText = const_cast<char*>(pText);
        m_uCapacity = k_BORROWED_FLAG;
        m_uLength = static_cast<uint16_t>(MeasureNarrow(pText));
    }
}

void lcStringAlloc::Free()
{
    if (m_pText != nullptr && !IsBorrowed())
    {
        StringFree(m_pText);
    }
    m_pText = nullptr;
    m_uLength = 0;
    m_uCapacity = 0;
}

void lcStringAlloc::MakeOwned()
{
    if (!IsBorrowed())
    {
        return;
    }
    const char* pBorrowed = m_pText;
    const uint32_t uLength = GetLength();
    m_pText = nullptr;
    m_uCapacity = 0;
    SetLength(0);
    AppendRaw(pBorrowed, uLength, GetCharSize());
}

uint32_t lcStringAlloc::Reserve(uint32_t uBytes)
{
    uint32_t uSize = (uBytes + k_BLOCK - 1) / k_BLOCK * k_BLOCK;
    if (uSize == 0)
    {
        uSize = k_BLOCK;
    }
    if (uSize > k_MAX_CAPACITY)
    {
        LC_TRACE("String too long: %u bytes asked, at most %u", uBytes, k_MAX_CAPACITY);
        return GetCapacity();
    }
    if (IsBorrowed())
    {
        MakeOwned();
    }
    if (m_pText == nullptr)
    {
        m_pText = static_cast<char*>(StringAlloc(uSize, __LINE__));
        m_uCapacity = m_pText != nullptr ? static_cast<uint16_t>(uSize) : 0;
        return GetCapacity();
    }
    if (GetCapacity() >= uSize)
    {
        return GetCapacity();
    }
    char* pNew =
        static_cast<char*>(lcMemoryManager::g_pMemory != nullptr
                               ? lcMemoryManager::g_pMemory->Realloc(m_pText, uSize, __FILE__,
                                                                     __LINE__, k_ALLOCATOR_STRING)
                               : nullptr);
    if (pNew != nullptr)
    {
        m_pText = pNew;
        m_uCapacity = static_cast<uint16_t>(uSize);
    }
    return GetCapacity();
}

void lcStringAlloc::SetWide(bool bWide)
{
    m_uLength =
        static_cast<uint16_t>(bWide ? (m_uLength | k_WIDE_FLAG) : (m_uLength & ~k_WIDE_FLAG));
}

void lcStringAlloc::WriteTerminator(uint32_t uAtChar)
{
    std::memset(m_pText + uAtChar * GetCharSize(), 0, GetCharSize());
}

uint16_t lcStringAlloc::CharAt(uint32_t uIndex) const
{
    if (IsWide())
    {
        uint16_t u = 0;
        std::memcpy(&u, m_pText + uIndex * 2, 2);
        return u;
    }
    return static_cast<uint8_t>(m_pText[uIndex]);
}

void lcStringAlloc::AppendRaw(const void* pData, uint32_t uCount, uint32_t uCharSize)
{
    const uint32_t uLength = GetLength();
    if (uCount == 0)
    {
        if (uLength == 0 && Reserve(k_BLOCK) >= k_BLOCK)
        {
            WriteTerminator(0);
        }
        return;
    }
    if (pData == nullptr || uCharSize != GetCharSize())
    {
        return;
    }
    if (uLength + uCount > k_MAX_LENGTH)
    {
        LC_TRACE("String too long: %u characters", uLength + uCount);
        return;
    }
    // The data may lie in our own buffer, which Reserve can move.
    const char* pSource = static_cast<const char*>(pData);
    const bool bOwnText = m_pText != nullptr && !IsBorrowed() && pSource >= m_pText &&
                          pSource < m_pText + GetCapacity();
    const size_t uOffset = bOwnText ? static_cast<size_t>(pSource - m_pText) : 0;
    const uint32_t uNeeded = (uLength + uCount + 1) * uCharSize;
    if (Reserve(uNeeded) < uNeeded || m_pText == nullptr)
    {
        return;
    }
    if (bOwnText)
    {
        pSource = m_pText + uOffset;
    }
    std::memmove(m_pText + uLength * uCharSize, pSource, uCount * uCharSize);
    SetLength(uLength + uCount);
    WriteTerminator(uLength + uCount);
}

void lcStringAlloc::Append(const lcStringAlloc& rOther)
{
    if (&rOther == this)
    {
        const lcStringAlloc sCopy(rOther);
        Append(sCopy);
        return;
    }
    if (!rOther.IsWide())
    {
        if (!IsWide())
        {
            AppendRaw(rOther.m_pText, rOther.GetLength(), 1);
            return;
        }
        // Wide target, narrow source: widen every byte, the terminator included.
        const uint32_t uLength = GetLength();
        const uint32_t uAdded = rOther.GetLength();
        if (uLength + uAdded > k_MAX_LENGTH)
        {
            LC_TRACE("String too long: %u characters", uLength + uAdded);
            return;
        }
        const uint32_t uNeeded = (uLength + uAdded) * 2 + 2;
        if (Reserve(uNeeded) < uNeeded)
        {
            return;
        }
        for (uint32_t u = 0; u < uAdded; ++u)
        {
            const uint16_t c = static_cast<uint8_t>(rOther.m_pText[u]);
            std::memcpy(m_pText + (uLength + u) * 2, &c, 2);
        }
        SetLength(uLength + uAdded);
        WriteTerminator(uLength + uAdded);
        return;
    }
    if (!IsWide())
    {
        ToWide();
    }
    AppendRaw(rOther.m_pText, rOther.GetLength(), 2);
}

void lcStringAlloc::AppendText(const char* pText)
{
    Append(FromLiteral(pText != nullptr ? pText : ""));
}

void lcStringAlloc::AppendInt(int32_t iValue)
{
    char aText[31];
    std::snprintf(aText, sizeof(aText), "%d", iValue);
    AppendText(aText);
}

void lcStringAlloc::AppendFloat(float fValue)
{
    char aText[31];
    std::snprintf(aText, sizeof(aText), "%f", static_cast<double>(fValue));
    AppendText(aText);
}

void lcStringAlloc::AssignText(const char* pText)
{
    if (pText != nullptr && pText >= m_pText && m_pText != nullptr &&
        pText < m_pText + GetCapacity())
    {
        // The text lies in our own buffer: assign from a copy.
        lcStringAlloc sCopy;
        sCopy.AppendText(pText);
        AssignText(sCopy.GetText());
        return;
    }
    m_uLength = 0;
    AppendText(pText);
}

void lcStringAlloc::Assign(const lcStringAlloc& rOther)
{
    if (&rOther == this)
    {
        return;
    }
    if (rOther.m_pText != nullptr && rOther.m_pText == m_pText)
    {
        // Two strings borrowing one text: copy it before this one changes.
        const lcStringAlloc sCopy(rOther);
        Assign(sCopy);
        return;
    }
    m_uLength = rOther.IsWide() ? k_WIDE_FLAG : 0;
    AppendRaw(rOther.m_pText, rOther.GetLength(), rOther.GetCharSize());
}

uint16_t lcStringAlloc::Format(const char* pFormat, ...)
{
    if (pFormat == nullptr)
    {
        return 0;
    }
    m_uLength = 0;
    if (GetCapacity() == 0)
    {
        Reserve(k_BLOCK);
    }
    while (m_pText != nullptr)
    {
        const uint32_t uCapacity = GetCapacity();
        va_list args;
        va_start(args, pFormat);
        const int iPrinted = std::vsnprintf(m_pText, uCapacity - 1, pFormat, args);
        va_end(args);
        if (iPrinted < 0)
        {
            WriteTerminator(0);
            break;
        }
        if (static_cast<uint32_t>(iPrinted) <= uCapacity - 2)
        {
            SetLength(static_cast<uint32_t>(iPrinted));
            break;
        }
        if (Reserve(uCapacity * 2) == uCapacity)
        {
            // At the size limit: keep what fitted.
            SetLength(uCapacity - 2);
            break;
        }
    }
    return m_uLength;
}

void lcStringAlloc::AssignUtf16BE(const uint16_t* pUnits)
{
    Free();
    SetWide(true);
    uint32_t uCount = 0;
    while (pUnits != nullptr && pUnits[uCount] != 0 && uCount < k_MAX_CAPACITY / 2 - 1)
    {
        ++uCount;
    }
    if (Reserve((uCount + 1) * 2) < (uCount + 1) * 2)
    {
        return;
    }
    for (uint32_t u = 0; u < uCount; ++u)
    {
        const uint16_t c = static_cast<uint16_t>((pUnits[u] >> 8) | (pUnits[u] << 8));
        std::memcpy(m_pText + u * 2, &c, 2);
    }
    SetLength(uCount);
    WriteTerminator(uCount);
}

void lcStringAlloc::ToNarrow()
{
    if (!IsWide())
    {
        return;
    }
    MakeOwned();
    const uint32_t uLength = GetLength();
    if (m_pText != nullptr)
    {
        for (uint32_t u = 0; u <= uLength; ++u)
        {
            m_pText[u] = static_cast<char>(CharAt(u) & 0xFF);
        }
    }
    SetWide(false);
}

void lcStringAlloc::ToWide()
{
    if (IsWide())
    {
        return;
    }
    const uint32_t uLength = GetLength();
    if (uLength == 0)
    {
        SetWide(true);
        return;
    }
    const uint32_t uNeeded = 2 * (uLength + 1);
    if (Reserve(uNeeded) < uNeeded)
    {
        return;
    }
    // Widen from the end so that no byte is overwritten before it is read.
    for (uint32_t u = uLength + 1; u-- > 0;)
    {
        const uint16_t c = static_cast<uint8_t>(m_pText[u]);
        std::memcpy(m_pText + u * 2, &c, 2);
    }
    SetWide(true);
}

void lcStringAlloc::ToUpper()
{
    MakeOwned();
    for (uint32_t u = 0; m_pText != nullptr && u < GetLength(); ++u)
    {
        const uint16_t c = ToUpperUnit(CharAt(u), IsWide());
        if (IsWide())
        {
            std::memcpy(m_pText + u * 2, &c, 2);
        }
        else
        {
            m_pText[u] = static_cast<char>(c);
        }
    }
}

void lcStringAlloc::ReplaceChar(char cFrom, char cTo)
{
    MakeOwned();
    for (uint32_t u = 0; m_pText != nullptr && u < GetLength(); ++u)
    {
        if (m_pText[u] == cFrom)
        {
            m_pText[u] = cTo;
        }
    }
}

void lcStringAlloc::Truncate(uint32_t uLength)
{
    if (uLength > GetLength())
    {
        LC_TRACE("Truncate to %u beyond the length %u", uLength, GetLength());
        return;
    }
    MakeOwned();
    if (m_pText != nullptr)
    {
        WriteTerminator(uLength);
        SetLength(uLength);
    }
}

void lcStringAlloc::UpdateLength()
{
    if (m_pText == nullptr)
    {
        SetLength(0);
        return;
    }
    uint32_t uLimit = IsBorrowed() ? k_MAX_MEASURE : GetCapacity() / GetCharSize();
    uLimit = uLimit < k_MAX_MEASURE ? uLimit : k_MAX_MEASURE;
    uint32_t u = 0;
    while (u < uLimit && CharAt(u) != 0)
    {
        ++u;
    }
    SetLength(u);
}

bool lcStringAlloc::EqualsNoCase(const lcStringAlloc& rOther) const
{
    if (IsWide() != rOther.IsWide() || GetLength() != rOther.GetLength())
    {
        return false;
    }
    if (m_pText == nullptr || rOther.m_pText == nullptr)
    {
        // Two strings that never held text are both empty.
        return m_pText == rOther.m_pText;
    }
    for (uint32_t u = 0; u < GetLength(); ++u)
    {
        if (ToUpperUnit(CharAt(u), IsWide()) != ToUpperUnit(rOther.CharAt(u), IsWide()))
        {
            return false;
        }
    }
    return true;
}

bool lcStringAlloc::Equals(const char* pText) const
{
    const uint32_t uLength = MeasureNarrow(pText);
    return !IsWide() && uLength == GetLength() &&
           std::memcmp(GetText(), pText ? pText : "", uLength) == 0;
}

int32_t lcStringAlloc::ToInt() const
{
    if (!IsWide())
    {
        return std::atoi(GetText());
    }
    char aNarrow[64] = {};
    for (uint32_t u = 0; u < GetLength() && u < sizeof(aNarrow) - 1; ++u)
    {
        aNarrow[u] = static_cast<char>(CharAt(u) & 0xFF);
    }
    return std::atoi(aNarrow);
}

const char16_t* lcStringAlloc::GetWideText() const
{
    return m_pText != nullptr ? reinterpret_cast<const char16_t*>(m_pText) : u"";
}

const char* lcStringAlloc::FindChar(const char* pStart, uint32_t& rCount, uint16_t c1,
                                    uint16_t c2) const
{
    if (rCount == 0 || pStart == nullptr || m_pText == nullptr)
    {
        return nullptr;
    }
    const uint32_t uFirst = static_cast<uint32_t>(pStart - m_pText) / GetCharSize();
    for (uint32_t k = 0; k <= rCount; ++k)
    {
        const uint16_t c = CharAt(uFirst + k);
        if (c == c1 || (c2 != 0 && c == c2))
        {
            rCount -= k;
            return pStart + k * GetCharSize();
        }
    }
    return nullptr;
}

void lcStringAlloc::AddPiece(lcStringVector& rVector, const char* pFrom, const char* pTo) const
{
    lcStringAlloc sPiece;
    sPiece.SetWide(IsWide());
    sPiece.AppendRaw(pFrom, static_cast<uint32_t>(pTo - pFrom) / GetCharSize(), GetCharSize());
    rVector.Add(std::move(sPiece));
}

uint32_t lcStringAlloc::Split(lcStringVector& rVector, uint16_t c1, uint16_t c2) const
{
    const uint32_t uLength = GetLength();
    const uint32_t uSize = GetCharSize();
    uint32_t uPos = 0;
    while (m_pText != nullptr && uPos < uLength)
    {
        const char* pStart = m_pText + uPos * uSize;
        uint32_t uRemaining = uLength - uPos;
        const char* pHit = FindChar(pStart, uRemaining, c1, c2);
        // A hit on the terminator (a separator of 0) is no separator.
        const uint32_t uHit =
            pHit != nullptr ? static_cast<uint32_t>(pHit - m_pText) / uSize : uLength;
        const bool bFound = pHit != nullptr && uHit < uLength;
        const uint32_t uEnd = bFound ? uHit : uLength;
        if (uEnd - uPos >= static_cast<uint32_t>(k_PIECE_MAX))
        {
            AddPiece(rVector, pStart, pStart + k_PIECE_MAX * uSize);
            uPos += k_PIECE_MAX;
        }
        else if (bFound)
        {
            AddPiece(rVector, pStart, m_pText + uHit * uSize);
            uPos = uHit + 1;
        }
        else
        {
            AddPiece(rVector, pStart, m_pText + uLength * uSize);
            uPos = uLength;
        }
    }
    return rVector.Size();
}

uint32_t lcStringAlloc::WordWrap(lcStringVector& rVector, int32_t iWidth) const
{
    // A width below 1 would never advance; it cuts one character per line instead.
    const uint32_t uWidth = iWidth == -1 ? static_cast<uint32_t>(k_PIECE_MAX)
                                         : (iWidth < 1 ? 1u : static_cast<uint32_t>(iWidth));
    const uint32_t uLength = GetLength();
    const uint32_t uSize = GetCharSize();
    if (uLength == 0 || m_pText == nullptr)
    {
        lcStringAlloc sLine;
        sLine.SetWide(IsWide());
        sLine.AppendRaw(nullptr, 0, uSize);
        rVector.Add(std::move(sLine));
        return rVector.Size();
    }
    uint32_t uPos = 0;
    while (uPos < uLength)
    {
        uint32_t uKept = uPos;
        uint32_t uScan = uPos;
        while (true)
        {
            uint32_t uEnd = uScan;
            while (uEnd < uLength && CharAt(uEnd) != ' ')
            {
                ++uEnd;
            }
            const uint32_t uCandidate = uEnd < uLength ? uEnd + 1 : uLength;
            if (uCandidate - uPos > uWidth)
            {
                break;
            }
            uKept = uCandidate;
            if (uCandidate == uLength)
            {
                break;
            }
            uScan = uCandidate;
        }
        if (uKept == uPos)
        {
            // The first word alone is too wide: cut it, taking the space right after it.
            uKept = uPos + uWidth;
            if (uKept < uLength && CharAt(uKept) == ' ')
            {
                ++uKept;
            }
        }
        AddPiece(rVector, m_pText + uPos * uSize, m_pText + uKept * uSize);
        uPos = uKept;
    }
    return rVector.Size();
}

int32_t lcStringAlloc::FindLast(uint16_t c) const
{
    for (uint32_t u = GetLength(); m_pText != nullptr && u-- > 0;)
    {
        if (CharAt(u) == c)
        {
            return static_cast<int32_t>(u);
        }
    }
    return -1;
}

lcStringAlloc lcStringAlloc::GetBaseName() const
{
    const uint32_t uStart = static_cast<uint32_t>(FindLast('/') + 1);
    const int32_t iDot = FindLast('.');
    const uint32_t uEnd =
        iDot >= static_cast<int32_t>(uStart) ? static_cast<uint32_t>(iDot) : GetLength();
    lcStringAlloc sName;
    sName.AppendRaw("", 0, 1);
    for (uint32_t u = uStart; u < uEnd; ++u)
    {
        const char c = static_cast<char>(CharAt(u) & 0xFF);
        sName.AppendRaw(&c, 1, 1);
    }
    return sName;
}

lcStringAlloc lcStringAlloc::RemoveExtension() const
{
    lcStringAlloc sCopy(*this);
    const int32_t iDot = FindLast('.');
    if (iDot >= 0)
    {
        sCopy.Truncate(static_cast<uint32_t>(iDot));
    }
    return sCopy;
}

lcStringAlloc lcStringAlloc::GetExtension() const
{
    lcStringAlloc sExtension;
    sExtension.SetWide(IsWide());
    const int32_t iDot = FindLast('.');
    const uint32_t uStart = iDot >= 0 ? static_cast<uint32_t>(iDot + 1) : GetLength();
    sExtension.AppendRaw(m_pText != nullptr ? m_pText + uStart * GetCharSize() : nullptr,
                         GetLength() - uStart, GetCharSize());
    return sExtension;
}
