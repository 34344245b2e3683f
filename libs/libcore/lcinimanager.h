#pragma once
#include <cstdint>

// The cache of parsed INI files, handed out by name with a reference count. Created and deleted
// by lcGlobals, published as g_pIniManager.
class lcIniManager
{
public:
    lcIniManager();
    virtual ~lcIniManager(); // destroys every cached file; clears g_pIniManager
    lcIniManager(const lcIniManager&) = delete;
    lcIniManager& operator=(const lcIniManager&) = delete;

    int32_t GetCurrentEntry() const { return m_iCurrentEntry; }

private:
    int32_t m_iCurrentEntry = -1; // entry of the last Open or release by pointer; -1 none
};

extern lcIniManager* g_pIniManager;
