#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "lcarray.h" // lcArray, held by value
#include "lcstlallocator.h"

class lcIni;
class lcStream;
class lcStringAlloc;

// The cache of parsed INI files, handed out by name with a reference count. Created and deleted
// by lcGlobals, published as g_pIniManager. Callers either Open, read and ReleaseCurrent before
// any other Open, or keep the pointer and Release it. Main thread only.
class lcIniManager
{
public:
    lcIniManager();
    virtual ~lcIniManager(); // destroys every cached file; clears g_pIniManager
    lcIniManager(const lcIniManager&) = delete;
    lcIniManager& operator=(const lcIniManager&) = delete;

    // The cached file of that name (same width and length, equal ignoring case) with its count
    // raised, else the file read and parsed; null when it cannot be opened or parsed (silent).
    // The result is owned by the cache and stays valid until its last release.
    lcIni* Open(const lcStringAlloc& rName);
    lcIni* Open(const char* pName);
    // The same cache rule; an uncached file is read whole from the Steam remote storage.
    lcIni* OpenRemote(const lcStringAlloc& rName);
    // Parses the whole stream into a new entry with count 1 that becomes current; null on failure.
    lcIni* Load(lcStream& rStream);
    bool ReleaseCurrent();                               // false without a current entry
    bool Release(lcIni* pIni);                           // false when the pointer is not cached
    int32_t FindEntry(const lcStringAlloc& rName) const; // -1 when not cached
    // True when the file exists and holds more than a text file may: Open refuses it and names
    // it once, so that a reader's own "cannot be opened" would only repeat the report.
    static bool IsOverTextLimit(const lcStringAlloc& rName);

    int32_t GetCurrentEntry() const { return m_iCurrentEntry; }
    uint32_t GetEntryCount() const { return m_aEntries.GetSize(); }

private:
    struct sEntry
    {
        lcIni* m_pIni;    // owned
        int32_t m_iCount; // users
    };

    lcIni* TakeCached(const lcStringAlloc& rName);
    // Else one report per file and size: a file that several readers open is named once.
    bool FitsTextLimit(const lcStringAlloc& rName, uint32_t uSize);

    int32_t m_iCurrentEntry = -1; // entry of the last Open or release by pointer; -1 none
    lcArray<sEntry> m_aEntries;
    using tName = std::basic_string<char, std::char_traits<char>, lcStlAllocator<char>>;
    std::vector<tName, lcStlAllocator<tName>> m_asRefused; // "size name" of the oversized files
};

extern lcIniManager* g_pIniManager;
