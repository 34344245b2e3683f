#pragma once
#include <cstdint>

class lcStringAlloc;

// Shared body of lcStringFixed<N>::Assign: copies uCount characters of uCharSize bytes and
// the source terminator into the N-byte buffer; a text of N bytes or more is reported
// ("Size too long %d instead of %d") on the trace channel and cut to N / uCharSize - 1 characters.
void lcStringFixedAssign(uint16_t& rLength, char* pBuffer, uint32_t uBufferSize, const void* pData,
                         uint32_t uCount, uint32_t uCharSize);

// String with an inline buffer of N bytes (30, 36, 58, 126 or 254 in the game), copied as plain
// bytes inside records, requests and profiles: N - 1 narrow or N/2 - 1 UTF-16 characters.
// Layout: the length word (bits 0-14 characters, bit 15 wide text), then the buffer.
// Trivially copyable, so that the records holding it can be copied and sent as bytes; a copy
// holds the same text as the fixed-string assignment of the source would.
template <uint32_t N> class lcStringFixed
{
public:
    static_assert(N >= 2 && N % 2 == 0, "buffer holds whole UTF-16 units");

    // Every byte is defined, so records that hold the string travel and replay identically.
    lcStringFixed() { ClearBytes(); }
    lcStringFixed(const lcStringFixed& rOther) = default;
    lcStringFixed& operator=(const lcStringFixed& rOther) = default;

    void Assign(const void* pData, uint32_t uCount, uint32_t uCharSize)
    {
        lcStringFixedAssign(m_uLength, m_aBuffer, N, pData, uCount, uCharSize);
    }
    void AssignString(const lcStringAlloc& rSource);
    void AssignText(const char* pText); // narrow C string
    void Clear()
    {
        m_uLength = 0;
        m_aBuffer[0] = 0;
        m_aBuffer[1] = 0;
    }

    uint32_t GetLength() const { return m_uLength & 0x7FFFu; }
    bool IsWide() const { return (m_uLength & 0x8000u) != 0; }
    const char* GetText() const { return m_aBuffer; }
    const char16_t* GetWideText() const { return reinterpret_cast<const char16_t*>(m_aBuffer); }
    static constexpr uint32_t GetBufferSize() { return N; }

private:
    void ClearBytes()
    {
        for (char& c : m_aBuffer)
            c = 0;
    }

    uint16_t m_uLength = 0;
    char m_aBuffer[N];
};

#include "lcstring.h" // lcStringAlloc, for the template bodies below

template <uint32_t N> void lcStringFixed<N>::AssignString(const lcStringAlloc& rSource)
{
    m_uLength = static_cast<uint16_t>(rSource.IsWide() ? 0x8000u : 0u);
    if (rSource.HasBuffer())
    {
        Assign(rSource.GetText(), rSource.GetLength(), rSource.GetCharSize());
    }
    else
    {
        m_aBuffer[0] = 0;
        m_aBuffer[1] = 0;
    }
}

template <uint32_t N> void lcStringFixed<N>::AssignText(const char* pText)
{
    const lcStringAlloc sText = lcStringAlloc::FromLiteral(pText);
    AssignString(sText);
}
