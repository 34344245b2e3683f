/*
 * Keeps a growing list of owned file systems and answers which of them holds a given name.
 * Register appends under the manager's lock and gives each file system its list position as index;
 * the lookups walk the same list under that lock and return pointers the list still owns. The
 * write file system is stored as an index and turned into a pointer at each request.
 */
#include "lcfilemanager.h"

#include "lcautolock.h"
#include "lcfilesystem.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcstring.h"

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
    for (int32_t i = m_iFileSystemCount - 1; i >= 0; --i)
    {
        LC_DELETE(m_apFileSystems[i]);
    }
    m_iFileSystemCount = 0;
    // The global may point to another manager by now, and that pointer must survive this
    // destruction.
    if (g_pFileManager == this)
    {
        g_pFileManager = nullptr;
    }
    LC_FREE(m_apFileSystems);
    DeleteCriticalSection(m_pLock);
    std::free(m_pLock);
}

void lcFileManager::Register(lcFileSystem* pFileSystem)
{
    lcAutoLock tLock(m_pLock);
    if (m_iFileSystemCount == m_iFileSystemCapacity)
    {
        // Capacity runs 0, 2, 4, 8, so the fifth registration grows the list from 4 to 8 slots.
        const int32_t iCapacity = m_iFileSystemCapacity == 0 ? 2 : m_iFileSystemCapacity * 2;
        lcFileSystem** apGrown = static_cast<lcFileSystem**>(
            LC_REALLOC(m_apFileSystems, static_cast<uint32_t>(iCapacity * sizeof(lcFileSystem*))));
        if (apGrown == nullptr)
        {
            LC_ERROR("Cannot register file system %s", pFileSystem->GetName().GetText());
            return;
        }
        // Stored only after the null check, so a failed growth leaves the list and its count as
        // they were.
        m_apFileSystems = apGrown;
        m_iFileSystemCapacity = iCapacity;
    }
    pFileSystem->SetIndex(m_iFileSystemCount);
    m_apFileSystems[m_iFileSystemCount++] = pFileSystem;
}

lcFileSystem* lcFileManager::FindFileSystem(const lcStringAlloc& rName)
{
    lcAutoLock tLock(m_pLock);
    if (m_iFileSystemCount == 0)
    {
        return nullptr;
    }
    // FileExists takes the file system's own lock inside the manager's, which is the permitted
    // order.
    if (m_apFileSystems[0]->FileExists(rName))
    {
        return m_apFileSystems[0];
    }
    for (int32_t i = 1; i < m_iFileSystemCount; ++i)
    {
        if (m_apFileSystems[i]->IsEnabled() && m_apFileSystems[i]->FileExists(rName))
        {
            return m_apFileSystems[i];
        }
    }
    return nullptr;
}

lcFileSystem* lcFileManager::GetFileSystemByName(const lcStringAlloc& rName)
{
    lcAutoLock tLock(m_pLock);
    for (int32_t i = 0; i < m_iFileSystemCount; ++i)
    {
        if (m_apFileSystems[i]->GetName().EqualsNoCase(rName))
        {
            return m_apFileSystems[i];
        }
    }
    return nullptr;
}

lcFileSystem* lcFileManager::GetFileSystem(int32_t iIndex)
{
    lcAutoLock tLock(m_pLock);
    return iIndex >= 0 && iIndex < m_iFileSystemCount ? m_apFileSystems[iIndex] : nullptr;
}

lcFileSystem* lcFileManager::GetWriteFileSystem()
{
    // The initial index of -1 fails the range check there, hence null.
    return GetFileSystem(m_iWriteFileSystem);
}

void lcFileManager::SetWriteFileSystem(int32_t iIndex)
{
    lcAutoLock tLock(m_pLock);
    m_iWriteFileSystem = iIndex;
}
