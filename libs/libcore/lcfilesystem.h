#pragma once
#include <cstdint>
#include <cstdio>

#include "lcstring.h" // lcStringAlloc, held by value

struct _RTL_CRITICAL_SECTION; // CRITICAL_SECTION of the Win32 stand-in

// An open file of one file system. Allocated by the file system that opens it and owned by that
// file system's handle table until Close or the file system's destruction.
class lcFileHandle
{
public:
    lcFileHandle(int32_t iFileSystem, const lcStringAlloc& rName, std::FILE* pFile);
    virtual ~lcFileHandle() = default;
    lcFileHandle(const lcFileHandle&) = delete;
    lcFileHandle& operator=(const lcFileHandle&) = delete;

    virtual void MarkClosed(); // clears the file pointer and the open flag
    bool IsOpen() const { return m_bOpen; }

    int32_t m_iFileSystem; // index of the file system that opened it
    lcStringAlloc m_sName; // the name given to Open, without the root
    std::FILE* m_pFile;    // disk handles only; null for archive and pack entries
    bool m_bOpen = true;
};

// A named file system: the abstract interface every reader goes through, and its disk
// implementation over the C library's buffered files. Every operation holds the file system's
// re-entrant lock. A name that does not exist as spelled is looked up again ignoring case, one
// path component at a time, so data spelled in several cases is found on every host.
class lcFileSystem
{
public:
    static constexpr int32_t k_MAX_HANDLES = 300;

    lcFileSystem();          // name "ANSI", empty root, enabled
    virtual ~lcFileSystem(); // deletes every handle still open
    lcFileSystem(const lcFileSystem&) = delete;
    lcFileSystem& operator=(const lcFileSystem&) = delete;

    // Mode 1 reads, 2 creates or truncates (making missing folders). Null on failure, no report
    // except a full handle table ("Too much files already opened on FS %s").
    virtual lcFileHandle* Open(const lcStringAlloc& rName, int32_t iMode);
    virtual bool Close(lcFileHandle* pHandle); // the handle is deleted whatever the result
    virtual uint64_t Read(void* pDestination, uint64_t uBytes, lcFileHandle* pHandle);
    virtual uint64_t Write(const void* pSource, uint64_t uBytes, lcFileHandle* pHandle);
    virtual uint64_t Tell(lcFileHandle* pHandle);
    virtual bool Seek(lcFileHandle* pHandle, int64_t iOffset, int32_t iOrigin); // 0 start, 1, 2 end
    virtual int32_t Error(lcFileHandle* pHandle); // non-zero when in error
    virtual bool FileExists(const lcStringAlloc& rName);
    virtual bool Eof(lcFileHandle* pHandle);
    virtual uint64_t GetSize(lcFileHandle* pHandle); // leaves the position where it was
    // Moves a closed file over another name, replacing it in one step, so that a reader sees the
    // old or the new file whole. Disk files only. False when the move failed; nothing changed.
    virtual bool Rename(const lcStringAlloc& rFrom, const lcStringAlloc& rTo);
    virtual bool Remove(const lcStringAlloc& rName); // false when the file stays
    // Writes the bytes to rName + ".tmp", flushes them to the disk, then moves them over rName
    // and flushes the folder: a crash or a full disk leaves the previous file whole, and a failed
    // write leaves no temporary file behind. Disk files only.
    enum E_REPLACE
    {
        E_REPLACE_DONE,
        E_REPLACE_NOT_OPENED, // the temporary file could not be created
        E_REPLACE_FAILED,     // writing, flushing or moving failed
    };
    E_REPLACE ReplaceFile(const lcStringAlloc& rName, const void* pBytes, uint64_t uBytes);

    void SetRoot(const lcStringAlloc& rPath);
    lcStringAlloc GetRoot();
    // Root + name (narrow); an absolute name as it is.
    lcStringAlloc GetFullPath(const lcStringAlloc& rName);
    // Deletes the handle and forgets it as the current one; "unknown file handler" when it is not
    // in the table.
    void DeleteHandle(lcFileHandle* pHandle);
    lcFileHandle* _GetCurrentHandle();
    void SetCurrentHandle(lcFileHandle* pHandle);
    bool IsEnabled();
    void SetEnabled(bool bEnabled);

    const lcStringAlloc& GetName() const { return m_sName; }
    void SetName(const char* pName) { m_sName.AssignText(pName); }
    int32_t GetIndex() const { return m_iIndex; }
    void SetIndex(int32_t iIndex) { m_iIndex = iIndex; } // by the file manager at registration
    int32_t CountOpenHandles();
    lcFileHandle* GetHandleAt(int32_t iSlot); // null when empty or outside the table

    // Existing path for rPath: itself when it exists, else the same path with each component
    // matched ignoring case; a missing tail is kept as spelled. Empty text gives empty text.
    static lcStringAlloc ResolvePath(const lcStringAlloc& rPath);

protected:
    int32_t FindFreeSlot(); // lowest empty slot, -1 when all are taken (under the lock)
    void StoreHandle(int32_t iSlot, lcFileHandle* pHandle);
    _RTL_CRITICAL_SECTION* GetLock() { return m_pLock; }

    lcStringAlloc m_sName;
    lcStringAlloc m_sRoot;
    lcFileHandle** m_apHandles = nullptr;     // k_MAX_HANDLES slots, owned handles or null
    lcFileHandle* m_pCurrentHandle = nullptr; // the handle most recently opened or used
    int32_t m_iIndex = 0;
    bool m_bEnabled = true;
    _RTL_CRITICAL_SECTION* m_pLock; // owned, C heap; taken after the file manager's lock

private:
    bool MakeFolderFor(const char* pPath);
};
