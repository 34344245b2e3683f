#include "lcfilemanager.h"

#include "lcglobals.h"

#include <windows.h>

#include <cstdlib>

lcFileManager* g_pFileManager = nullptr;

lcFileManager::lcFileManager()
    : m_pLock(static_cast<_RTL_CRITICAL_SECTION*>(std::malloc(sizeof(CRITICAL_SECTION))))
{
    InitializeCriticalSection(m_pLock);
}

lcFileManager::~lcFileManager()
{
    if (g_pFileManager == this)
    {
        g_pFileManager = nullptr;
    }
    LC_FREE(m_apFileSystems);
    DeleteCriticalSection(m_pLock);
    std::free(m_pLock);
}
