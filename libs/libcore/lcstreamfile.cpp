/*
 * Presents a file from one of the file manager's file systems as a stream. Open chooses the file
 * system and keeps the handle it returns; later operations look the file system up again by the
 * number stored in that handle. Without a handle or a manager, they move nothing and return 0 or
 * false.
 */
#include "lcstreamfile.h"

#include "lcfilemanager.h"
#include "lcfilesystem.h"
#include "lcglobals.h"

lcStreamFile::~lcStreamFile()
{
    Close();
}

lcFileSystem* lcStreamFile::GetFileSystem() const
{
    // The manager's lock is held only for the lookup; the file system takes its own lock.
    return m_pHandle != nullptr && g_pFileManager != nullptr
               ? g_pFileManager->GetFileSystem(m_pHandle->m_iFileSystem)
               : nullptr;
}

bool lcStreamFile::Open(const lcStringAlloc& rName, int32_t iMode)
{
    // Any file still open is closed first, so its handle is not lost when a new one replaces it.
    Close();
    m_eMode = iMode;
    if (rName.IsEmpty() || g_pFileManager == nullptr)
    {
        return false;
    }
    lcFileSystem* pSystem = nullptr;
    // Every mode other than read takes the write branch, which prefers the designated write file
    // system and falls back to number 0.
    if (iMode == E_IO_MODE_READ)
    {
        pSystem = g_pFileManager->FindFileSystem(rName);
    }
    else
    {
        pSystem = g_pFileManager->GetWriteFileSystem();
        if (pSystem == nullptr)
        {
            pSystem = g_pFileManager->GetFileSystem(0);
        }
    }
    m_pHandle = pSystem != nullptr ? pSystem->Open(rName, iMode) : nullptr;
    if (m_pHandle == nullptr)
    {
        return false;
    }
    m_sName = rName;
    // The name is kept beyond this call because Write uses it in its error message.
    m_sName.MakeOwned();
    return true;
}

void lcStreamFile::Close()
{
    // Looked up before the handle is cleared, since the lookup reads the handle. A second Close,
    // such as the destructor's, finds a null handle and does nothing.
    lcFileSystem* pSystem = GetFileSystem();
    if (pSystem != nullptr)
    {
        pSystem->Close(m_pHandle);
    }
    m_pHandle = nullptr;
}

uint32_t lcStreamFile::Read(void* pDestination, uint32_t uBytes)
{
    lcFileSystem* pSystem = GetFileSystem();
    return pSystem != nullptr ? static_cast<uint32_t>(pSystem->Read(pDestination, uBytes, m_pHandle))
                              : 0;
}

uint32_t lcStreamFile::Write(const void* pSource, uint32_t uBytes)
{
    lcFileSystem* pSystem = GetFileSystem();
    const uint32_t uWritten =
        pSystem != nullptr ? static_cast<uint32_t>(pSystem->Write(pSource, uBytes, m_pHandle)) : 0;
    // Also reports a write without an open file, where 0 bytes are written, unless 0 were asked
    // for.
    if (uWritten != uBytes)
    {
        LC_ERROR("%s: size written = %d, size asked = %d", m_sName.GetText(),
                 static_cast<int32_t>(uWritten), static_cast<int32_t>(uBytes));
    }
    return uWritten;
}

uint32_t lcStreamFile::Size()
{
    lcFileSystem* pSystem = GetFileSystem();
    return pSystem != nullptr ? static_cast<uint32_t>(pSystem->GetSize(m_pHandle)) : 0;
}

int32_t lcStreamFile::Tell()
{
    lcFileSystem* pSystem = GetFileSystem();
    return pSystem != nullptr ? static_cast<int32_t>(pSystem->Tell(m_pHandle)) : 0;
}

bool lcStreamFile::Seek(int32_t iOffset, int32_t iOrigin)
{
    lcFileSystem* pSystem = GetFileSystem();
    return pSystem != nullptr && pSystem->Seek(m_pHandle, iOffset, iOrigin);
}
