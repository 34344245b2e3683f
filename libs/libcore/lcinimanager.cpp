/*
 * Keeps parsed INI files in one cache and counts their users. Open and OpenRemote first try
 * TakeCached; on a miss they fetch the text from disk or Steam remote storage, check its size and
 * let Load parse it and add the entry. They set the name afterwards, and later searches compare
 * that name. m_iCurrentEntry links an open to the ReleaseCurrent that follows, while Release finds
 * its entry by pointer.
 */
#include "lcinimanager.h"

#include <cctype>

#include <windows.h>
#include <steam_api.h>

#include "lcglobals.h"
#include "lcini.h"
#include "lcmemorymanager.h"
#include "lcstreamfile.h"
#include "lcstreammem.h"
#include "lcstring.h"

lcIniManager* g_pIniManager = nullptr;

lcIniManager::lcIniManager() = default;

lcIniManager::~lcIniManager()
{
    for (uint32_t u = 0; u < m_aEntries.GetSize(); ++u)
    {
        // The user counts are not consulted, so pointers that callers still hold end with the
        // cache.
        LC_DELETE(m_aEntries[u].m_pIni);
    }
    m_aEntries.FreeAll();
    m_iCurrentEntry = -1;
    if (g_pIniManager == this)
    {
        g_pIniManager = nullptr;
    }
}

int32_t lcIniManager::FindEntry(const lcStringAlloc& rName) const
{
    for (uint32_t u = m_aEntries.GetSize(); u-- > 0;)
    {
        if (m_aEntries[u].m_pIni->GetName().EqualsNoCase(rName))
        {
            return static_cast<int32_t>(u);
        }
    }
    return -1;
}

lcIni* lcIniManager::TakeCached(const lcStringAlloc& rName)
{
    const int32_t iEntry = FindEntry(rName);
    if (iEntry < 0)
    {
        return nullptr;
    }
    sEntry& rEntry = m_aEntries[static_cast<uint32_t>(iEntry)];
    ++rEntry.m_iCount;
    m_iCurrentEntry = iEntry;
    return rEntry.m_pIni;
}

lcIni* lcIniManager::Open(const char* pName)
{
    return Open(lcStringAlloc::FromLiteral(pName));
}

lcIni* lcIniManager::Open(const lcStringAlloc& rName)
{
    lcIni* pIni = TakeCached(rName);
    if (pIni != nullptr)
    {
        return pIni;
    }
    lcStreamFile tFile;
    if (!tFile.Open(rName, lcStream::E_IO_MODE_READ))
    {
        return nullptr;
    }
    if (!FitsTextLimit(rName, tFile.Size()))
    {
        tFile.Close();
        return nullptr;
    }
    pIni = Load(tFile);
    tFile.Close();
    if (pIni != nullptr)
    {
        pIni->SetName(rName);
    }
    return pIni;
}

lcIni* lcIniManager::OpenRemote(const lcStringAlloc& rName)
{
    // Disk and remote files share one cache, so a name already opened from disk is returned
    // without asking Steam.
    lcIni* pIni = TakeCached(rName);
    if (pIni != nullptr)
    {
        return pIni;
    }
    lcStringAlloc sName(rName);
    sName.ToNarrow();
    ISteamRemoteStorage* pStorage = SteamRemoteStorage();
    if (pStorage == nullptr || !pStorage->FileExists(sName.GetText()))
    {
        return nullptr;
    }
    const int32_t iSize = pStorage->GetFileSize(sName.GetText());
    // The sign is tested before the cast, since a negative size would become a huge unsigned one;
    // an empty remote file also ends here.
    if (iSize <= 0 || !FitsTextLimit(rName, static_cast<uint32_t>(iSize)))
    {
        return nullptr;
    }
    lcStreamMem tText;
    tText.Open(static_cast<uint32_t>(iSize), 0, false);
    if (tText.GetBuffer() == nullptr ||
        pStorage->FileRead(sName.GetText(), tText.GetBuffer(), iSize) != iSize)
    {
        return nullptr;
    }
    // FileRead filled the buffer directly, so the stream is switched to reading before the parser
    // gets it.
    tText.m_eMode = lcStream::E_IO_MODE_READ;
    pIni = Load(tText);
    if (pIni != nullptr)
    {
        pIni->SetName(rName);
    }
    return pIni;
}

bool lcIniManager::IsOverTextLimit(const lcStringAlloc& rName)
{
    lcStreamFile tFile;
    const bool bOver = tFile.Open(rName, lcStream::E_IO_MODE_READ) &&
                       tFile.Size() > lcIni::k_MAX_TEXT_BYTES;
    tFile.Close();
    return bOver;
}

bool lcIniManager::FitsTextLimit(const lcStringAlloc& rName, uint32_t uSize)
{
    // The limit itself still fits: 4194304 bytes pass, 4194305 are refused.
    if (uSize <= lcIni::k_MAX_TEXT_BYTES)
    {
        return true;
    }
    lcStringAlloc sName(rName);
    sName.ToNarrow();
    // The key joins size and lower-case name: Data.INI with 5000000 bytes gives "5000000
    // data.ini". Another letter case of the name stays quiet, while a changed size is reported
    // again.
    tName sKey(std::to_string(uSize).c_str());
    sKey += ' ';
    for (const char* p = sName.GetText(); *p != 0; ++p)
    {
        sKey += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    for (const tName& r : m_asRefused)
    {
        if (r == sKey)
        {
            return false;
        }
    }
    m_asRefused.push_back(sKey);
    LC_ERROR("%s: %u bytes, more than the %u a text file may hold; not read", sName.GetText(), uSize,
             lcIni::k_MAX_TEXT_BYTES);
    return false;
}

lcIni* lcIniManager::Load(lcStream& rStream)
{
    lcIni* pIni = LC_NEW(lcIni)();
    if (pIni == nullptr)
    {
        return nullptr;
    }
    // A failed parse is deleted before it reaches the list, so the cache and the current entry
    // stay as they were.
    if (!pIni->Parse(rStream))
    {
        LC_DELETE(pIni);
        return nullptr;
    }
    m_aEntries.Add(sEntry{pIni, 1});
    m_iCurrentEntry = static_cast<int32_t>(m_aEntries.GetSize()) - 1;
    return pIni;
}

bool lcIniManager::ReleaseCurrent()
{
    // The upper bound matters after a removal: dropping entry 2 of three leaves the index at 2
    // with two entries, and a further call returns false.
    if (m_iCurrentEntry < 0 || static_cast<uint32_t>(m_iCurrentEntry) >= m_aEntries.GetSize())
    {
        return false;
    }
    const auto uEntry = static_cast<uint32_t>(m_iCurrentEntry);
    sEntry& rEntry = m_aEntries[uEntry];
    if (--rEntry.m_iCount <= 0)
    {
        LC_DELETE(rEntry.m_pIni);
        m_aEntries.RemoveRange(uEntry, uEntry + 1);
    }
    return true;
}

bool lcIniManager::Release(lcIni* pIni)
{
    for (uint32_t u = m_aEntries.GetSize(); u-- > 0;)
    {
        if (m_aEntries[u].m_pIni == pIni)
        {
            // ReleaseCurrent works on the current entry, so the match is made current first; this
            // also replaces the entry set by an earlier Open.
            m_iCurrentEntry = static_cast<int32_t>(u);
            return ReleaseCurrent();
        }
    }
    return false;
}
