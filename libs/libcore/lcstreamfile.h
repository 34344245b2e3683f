#pragma once
#include <cstdint>

#include "lcstream.h" // base class
#include "lcstring.h" // lcStringAlloc, held by value

class lcFileHandle;
class lcFileSystem;

// Stream on a handle of one of the file manager's file systems. Reading opens the first file
// system that holds the name (loose data files before the archive); any other mode opens the name
// on the write file system, which creates missing folders. Until the program has named a write
// file system, file system 0 takes the writes.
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

    bool IsOpen() const { return m_pHandle != nullptr; }
    const lcStringAlloc& GetName() const { return m_sName; }

private:
    lcFileSystem* GetFileSystem() const; // of the open handle; null when closed

    lcStringAlloc m_sName;              // name given to the last successful Open
    lcFileHandle* m_pHandle = nullptr;  // owned by its file system's table while open
};
