#pragma once
#include <cstdint>

// Byte stream with a mode. The opening routine sets the mode; a caller that fills or drains a
// memory stream itself may set it directly. The serialization helpers move bytes in the
// direction of the mode, so one routine reads and writes a binary format.
class lcStream
{
public:
    enum E_IO_MODE : int32_t
    {
        E_IO_MODE_NONE = 0,
        E_IO_MODE_READ = 1,
        E_IO_MODE_WRITE = 2,
    };

    virtual ~lcStream() = default;
    virtual void Close() = 0;
    virtual uint32_t Read(void* pDestination, uint32_t uBytes) = 0;   // bytes read
    virtual uint32_t Write(const void* pSource, uint32_t uBytes) = 0; // bytes written
    virtual uint32_t Size() = 0;                                      // total bytes
    virtual int32_t Tell() = 0;
    virtual bool Seek(int32_t iOffset, int32_t iOrigin) = 0; // origin 0 start, 1 current, 2 end

    bool IsWriting() const { return m_eMode == E_IO_MODE_WRITE; }

    int32_t m_eMode = E_IO_MODE_NONE; // public: see above
};
