#pragma once
#include <cstdint>

#include "lcfilesystem.h" // base classes

class lzCatalogZip;

class lzFileHandleZip : public lcFileHandle
{
public:
    lzFileHandleZip(int32_t iFileSystem, const lcStringAlloc& rName, uint64_t uSize);
    uint64_t GetSize() const { return m_uSize; }

    uint64_t m_uPosition = 0; // uncompressed bytes consumed through this handle
    uint64_t m_uSize;         // the entry's uncompressed size
};

// A zip archive presented as a read-only file system ("ZIP"), read through a host file system.
// The reader decodes one entry at a time: the entry of the current handle. Any other handle
// remembers its name and position, and using it reopens its entry and decodes up to that
// position again. Every operation holds the file system's lock.
class lzFileSystemZip : public lcFileSystem
{
public:
    lzFileSystemZip(); // name "ZIP", no archive
    ~lzFileSystemZip() override;

    // Opens the archive through the host and registers this file system with the file manager.
    bool OpenArchive(const lcStringAlloc& rName, lcFileSystem* pHost);
    uint32_t BuildCatalog(); // entries catalogued
    uint64_t OpenEntry(const lcStringAlloc& rName); // uncompressed size; 0 on failure
    bool ActivateHandle(lzFileHandleZip* pHandle);

    lcFileHandle* Open(const lcStringAlloc& rName, int32_t iMode) override; // mode 2: null
    bool Close(lcFileHandle* pHandle) override;
    uint64_t Read(void* pDestination, uint64_t uBytes, lcFileHandle* pHandle) override;
    uint64_t Write(const void* pSource, uint64_t uBytes, lcFileHandle* pHandle) override;
    uint64_t Tell(lcFileHandle* pHandle) override;
    // Within [0, size]; backwards or on another handle's entry decodes from the entry's start.
    bool Seek(lcFileHandle* pHandle, int64_t iOffset, int32_t iOrigin) override;
    int32_t Error(lcFileHandle* pHandle) override;
    bool FileExists(const lcStringAlloc& rName) override;
    bool Eof(lcFileHandle* pHandle) override;
    uint64_t GetSize(lcFileHandle* pHandle) override;

    const lzCatalogZip* GetCatalog() const { return m_pCatalog; }

private:
    bool CloseCurrentEntry(const char* pMessage); // only when an entry is open
    bool SkipForward(lzFileHandleZip* pHandle, uint64_t uBytes);

    struct sBridge; // the file functions handed to the reader
    lcFileSystem* m_pHost = nullptr;   // borrowed: disk file system 0
    uint8_t* m_pSkipBuffer = nullptr;  // 8,192 bytes once a seek moved
    lcStringAlloc m_sArchiveName;
    void* m_ZipFileDescriptor = nullptr; // the reader's archive handle
    int32_t m_Mode = 0;
    lzCatalogZip* m_pCatalog = nullptr; // owned
    bool m_bOwnsHost = false;
    bool m_bEntryOpen = false; // the reader has the current handle's entry open
    sBridge* m_pBridge = nullptr; // owned
};

// Mounts "DATA.ZIP" of the folder: roots disk file system 0 at <working dir>/<folder> so loose
// files win, then opens and catalogs the archive. False, with a report, when it cannot be read;
// the game then runs on loose files only.
bool MountDataArchive(const lcStringAlloc& rFolder);
