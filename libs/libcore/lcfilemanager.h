#pragma once
#include <cstdint>

class lcFileSystem;
struct _RTL_CRITICAL_SECTION; // CRITICAL_SECTION of the Win32 stand-in

// The registered file systems, searched in order for reading; one of them is the write file
// system. Created and deleted by lcGlobals, published as g_pFileManager.
class lcFileManager
{
public:
    lcFileManager();
    ~lcFileManager(); // deletes the file systems, last registered first; clears g_pFileManager
    lcFileManager(const lcFileManager&) = delete;
    lcFileManager& operator=(const lcFileManager&) = delete;

    int32_t GetFileSystemCount() const { return m_iFileSystemCount; }

private:
    _RTL_CRITICAL_SECTION* m_pLock;           // owned, C heap; taken before any file system's lock
    lcFileSystem** m_apFileSystems = nullptr; // owned file systems; index = registration order
    int32_t m_iFileSystemCount = 0;
    int32_t m_iFileSystemCapacity = 0;
    int32_t m_iWriteFileSystem = -1;          // set by the program entry after registering it
};

extern lcFileManager* g_pFileManager;
