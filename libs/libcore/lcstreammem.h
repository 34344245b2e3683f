#pragma once
#include <cstdint>

#include "lcstream.h" // base class

// Memory buffer as a stream: INI text before it is flushed, language files, network and
// replay payloads. Its size is both the allocated and the readable length. With grow set,
// a write past the end reallocates to exactly the new end (pointers into the buffer do not
// survive a write); without it the write is cut to the room left.
class lcStreamMem : public lcStream
{
public:
    lcStreamMem() = default;
    lcStreamMem(const lcStreamMem&) = delete;
    lcStreamMem& operator=(const lcStreamMem&) = delete;
    ~lcStreamMem() override;

    // Closes, then owns a new buffer of uSize bytes (none for 0), contents not cleared.
    // The second argument is not used. The mode is not touched.
    void Open(uint32_t uSize, uint32_t uUnused, bool bGrow);
    // Reads or writes a caller's buffer that the stream does not own nor grow.
    void OpenBorrowed(void* pBuffer, uint32_t uSize);

    void Close() override; // frees an owned buffer; the mode is not touched
    uint32_t Read(void* pDestination, uint32_t uBytes) override;
    uint32_t Write(const void* pSource, uint32_t uBytes) override;
    uint32_t Size() override { return m_uSize; }
    int32_t Tell() override { return static_cast<int32_t>(m_pCursor - m_pBuffer); }
    bool Seek(int32_t iOffset, int32_t iOrigin) override;

    uint8_t* GetBuffer() { return m_pBuffer; }
    const uint8_t* GetBuffer() const { return m_pBuffer; }

private:
    uint8_t* m_pBuffer = nullptr; // owned when m_bOwns
    uint32_t m_uSize = 0;
    uint8_t* m_pCursor = nullptr;
    bool m_bOwns = true;
    bool m_bGrow = true;
};
