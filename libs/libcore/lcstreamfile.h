#pragma once
#include <cstdint>
#include <cstdio>

#include "lcstream.h" // base class
#include "lcstring.h" // lcStringAlloc, held by value

// Stream on a file. Reading opens the named file read-only; any other mode creates or truncates
// it for writing, creating missing folders first. Until the file manager's file systems exist
// the file is opened through the C run-time relative to the working directory; this class is
// the one place that changes when they do.
class lcStreamFile : public lcStream
{
public:
    lcStreamFile() = default;
    lcStreamFile(const lcStreamFile&) = delete;
    lcStreamFile& operator=(const lcStreamFile&) = delete;
    ~lcStreamFile() override;

    // Closes first; false when the file cannot be opened (the name keeps its old value).
    virtual bool Open(const lcStringAlloc& rName, int32_t iMode);
    void Close() override; // mode and name stay
    uint32_t Read(void* pDestination, uint32_t uBytes) override;
    uint32_t Write(const void* pSource, uint32_t uBytes) override; // reports a short write
    uint32_t Size() override;
    int32_t Tell() override;
    bool Seek(int32_t iOffset, int32_t iOrigin) override;

    bool IsOpen() const { return m_pFile != nullptr; }
    const lcStringAlloc& GetName() const { return m_sName; }

private:
    lcStringAlloc m_sName;        // name given to the last successful Open
    std::FILE* m_pFile = nullptr; // owned while open
};
