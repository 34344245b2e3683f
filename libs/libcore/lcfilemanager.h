#pragma once
#include <cstdint>

class lcFileSystem;
class lcStringAlloc;
struct _RTL_CRITICAL_SECTION; // CRITICAL_SECTION of the Win32 stand-in

// The registered file systems, searched in registration order for reading, so that loose files
// in the data folder (file system 0) win over the archive; one of them is the write file system.
// Created and deleted by lcGlobals, published as g_pFileManager.
// Lock order: the manager's lock, then a file system's lock, never the other way.
class lcFileManager
{
public:
    lcFileManager();
    ~lcFileManager(); // deletes the file systems, last registered first; clears g_pFileManager
    lcFileManager(const lcFileManager&) = delete;
    lcFileManager& operator=(const lcFileManager&) = delete;

    // Takes ownership; the file system's index becomes its place in the list.
    void Register(lcFileSystem* pFileSystem);
    // The file system that holds the name: file system 0 first whatever its enabled flag, then
    // the enabled ones in order. Null when none does.
    lcFileSystem* FindFileSystem(const lcStringAlloc& rName);
    // First file system whose name equals rName ignoring case; null when none.
    lcFileSystem* GetFileSystemByName(const lcStringAlloc& rName);
    lcFileSystem* GetFileSystem(int32_t iIndex); // null outside the list
    lcFileSystem* GetWriteFileSystem();          // null before SetWriteFileSystem
    void SetWriteFileSystem(int32_t iIndex);

    int32_t GetFileSystemCount() const { return m_iFileSystemCount; }

private:
    _RTL_CRITICAL_SECTION* m_pLock;           // owned, C heap; taken before any file system's lock
    lcFileSystem** m_apFileSystems = nullptr; // owned file systems; index = registration order
    int32_t m_iFileSystemCount = 0;
    int32_t m_iFileSystemCapacity = 0;
    int32_t m_iWriteFileSystem = -1;          // set by the program entry after registering it
};

extern lcFileManager* g_pFileManager;
