#pragma once
#include <cstdint>

class lcStringVector;

// The string of the whole system: 8-bit or UTF-16 text in a buffer of the memory manager's
// String Allocator, or a borrowed text (a literal or a caller's text that outlives the string).
// A borrowed text is never changed or freed: the first change copies it into an owned buffer.
// Owned buffers are multiples of 128 bytes and hold a terminator after the last character.
// Lengths stay below 0x7FFF characters and buffers below 32,640 bytes; C strings are measured
// up to 16,384 characters. Without a memory manager nothing is allocated and changes are dropped.
class lcStringAlloc
{
public:
    static constexpr uint16_t k_WIDE_FLAG = 0x8000;     // in the length word
    static constexpr uint16_t k_BORROWED_FLAG = 0x8000; // in the capacity word
    static constexpr uint32_t k_MAX_MEASURE = 0x4000;   // C strings are measured up to this
    static constexpr int32_t k_PIECE_MAX = 150;         // longest piece of Split and WordWrap

    lcStringAlloc() = default;
    explicit lcStringAlloc(const char* pText) { BorrowNarrow(pText); } // borrows, no copy
    lcStringAlloc(const lcStringAlloc& rOther);            // owned copy of the same width
    lcStringAlloc(lcStringAlloc&& rOther) noexcept;        // takes the buffer over
    lcStringAlloc& operator=(const lcStringAlloc& rOther); // Assign
    lcStringAlloc& operator=(lcStringAlloc&& rOther) noexcept;
    ~lcStringAlloc();

    static lcStringAlloc FromLiteral(const char* pText);         // borrows; null gives ""
    static lcStringAlloc FromWideLiteral(const char16_t* pText); // borrows UTF-16 text

    void Free();
    void MakeOwned();
    uint32_t Reserve(uint32_t uBytes); // returns the capacity in bytes
    void AppendRaw(const void* pData, uint32_t uCount, uint32_t uCharSize);
    void Append(const lcStringAlloc& rOther);
    void AppendText(const char* pText);
    void AppendInt(int32_t iValue);
    void AppendFloat(float fValue);
    void AssignText(const char* pText);
    void Assign(const lcStringAlloc& rOther);
    uint16_t Format(const char* pFormat, ...) __attribute__((format(printf, 2, 3)));
    void AssignUtf16BE(const uint16_t* pUnits);
    void ToNarrow();
    void ToWide();
    void ToUpper();
    void ReplaceChar(char cFrom, char cTo);
    void Truncate(uint32_t uLength);
    void UpdateLength();

    bool EqualsNoCase(const lcStringAlloc& rOther) const;
    bool Equals(const char* pText) const; // exact narrow comparison
    int32_t ToInt() const;

    // Pointers are byte addresses in the text; characters are 1 or 2 bytes by the width.
    // Looks at the uCount + 1 characters from pStart (terminator included) for c1, or c2
    // when c2 is not 0; stores the count remaining at the hit. Null when none or uCount is 0.
    const char* FindChar(const char* pStart, uint32_t& rCount, uint16_t c1, uint16_t c2) const;
    void AddPiece(lcStringVector& rVector, const char* pFrom, const char* pTo) const;
    uint32_t Split(lcStringVector& rVector, uint16_t c1, uint16_t c2 = 0) const;
    uint32_t WordWrap(lcStringVector& rVector, int32_t iWidth) const; // -1: 150

    lcStringAlloc GetBaseName() const;     // narrow: after the last '/', cut at the last '.'
    lcStringAlloc RemoveExtension() const; // same width, cut at the last '.'
    lcStringAlloc GetExtension() const;    // same width, after the last '.'; "" without one

    uint32_t GetLength() const { return m_uLength & 0x7FFFu; }
    bool IsWide() const { return (m_uLength & k_WIDE_FLAG) != 0; }
    bool IsBorrowed() const { return (m_uCapacity & k_BORROWED_FLAG) != 0; }
    bool IsEmpty() const { return GetLength() == 0; }
    uint32_t GetCapacity() const { return m_uCapacity & 0x7FFFu; }
    uint32_t GetCharSize() const { return IsWide() ? 2u : 1u; }
    const char* GetText() const { return m_pText != nullptr ? m_pText : ""; } // narrow view
    const char16_t* GetWideText() const;  // UTF-16 view; u"" when there is no buffer
    char* GetBuffer() { return m_pText; } // owned buffer for direct writes, then UpdateLength
    bool HasBuffer() const { return m_pText != nullptr; }

private:
    void BorrowNarrow(const char* pText);
    void SetLength(uint32_t uLength)
    {
        m_uLength = static_cast<uint16_t>((m_uLength & k_WIDE_FLAG) | (uLength & 0x7FFFu));
    }
    void SetWide(bool bWide);
    void WriteTerminator(uint32_t uAtChar);
    uint16_t CharAt(uint32_t uIndex) const;
    int32_t FindLast(uint16_t c) const; // index of the last c, -1 when none

    uint16_t m_uLength = 0;   // bits 0-14 characters, bit 15 wide text
    uint16_t m_uCapacity = 0; // bits 0-14 buffer bytes, bit 15 borrowed text
    char* m_pText = nullptr;  // owned buffer or borrowed text, null when never set
};

#include "lcstringfixed.h"
#include "lcstringvector.h"
