/*
 * Opens, reads, writes and replaces disk files below a root folder. A name passes through
 * GetFullPath, which joins it to the root, and ResolvePath, which corrects its case, before it
 * reaches the C library or std::filesystem. Open puts each handle in a fixed table that owns it,
 * and Close or the destructor takes it out of use. The public operations nest freely because the
 * lock is re-entrant, so a compound one such as GetSize or ReplaceFile runs without another thread
 * getting in between.
 */
#include "lcfilesystem.h"

#include "lcautolock.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"

#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
bool PathExists(const std::string& sPath)
{
    // With an error_code the test answers false for a path it cannot examine instead of throwing.
    std::error_code tError;
    return !sPath.empty() && std::filesystem::exists(std::filesystem::path(sPath), tError);
}

bool SameNoCase(const std::string& sA, const std::string& sB)
{
    if (sA.size() != sB.size())
    {
        return false;
    }
    for (size_t i = 0; i < sA.size(); ++i)
    {
        // tolower is undefined for negative values, which a plain char above 127 may be, hence the
        // casts.
        if (std::tolower(static_cast<unsigned char>(sA[i])) !=
            std::tolower(static_cast<unsigned char>(sB[i])))
        {
            return false;
        }
    }
    return true;
}

// Name of the entry of sFolder ("" is the working directory) that equals sName ignoring case.
bool FindNoCase(const std::string& sFolder, const std::string& sName, std::string& rFound)
{
    std::error_code tError;
    std::filesystem::directory_iterator tIt(sFolder.empty() ? "." : sFolder, tError);
    // The directory order is unspecified: if two entries differ only in case, whichever is listed
    // first is taken. A folder that cannot be read ends the loop through tError and counts as no
    // match.
    for (; !tError && tIt != std::filesystem::directory_iterator(); tIt.increment(tError))
    {
        const std::string sEntry = tIt->path().filename().string();
        if (SameNoCase(sEntry, sName))
        {
            rFound = sEntry;
            return true;
        }
    }
    return false;
}

// The shell's folder chain: every missing folder of the path, from the top down.
bool CreateFolderChain(const std::string& sFolder)
{
    // Starting behind a leading slash keeps the root itself out of the chain. For "a/b/c" the
    // passes create "a", "a/b" and "a/b/c"; then uFrom is 6, past the length of 5, and the loop
    // ends.
    size_t uFrom = (!sFolder.empty() && sFolder[0] == '/') ? 1 : 0;
    while (uFrom <= sFolder.size())
    {
        size_t uSlash = sFolder.find('/', uFrom);
        if (uSlash == std::string::npos)
        {
            uSlash = sFolder.size();
        }
        const std::string sPart = sFolder.substr(0, uSlash);
        // The folder may appear between the test and the creation, so ERROR_ALREADY_EXISTS counts
        // as success.
        if (!sPart.empty() && !PathExists(sPart) && !CreateDirectoryA(sPart.c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS)
        {
            return false;
        }
        uFrom = uSlash + 1;
    }
    return true;
}
} // namespace

lcFileHandle::lcFileHandle(int32_t iFileSystem, const lcStringAlloc& rName, std::FILE* pFile)
    : m_iFileSystem(iFileSystem), m_sName(rName), m_pFile(pFile)
{
    // The handle outlives the call to Open, so it keeps a text of its own.
    m_sName.MakeOwned();
}

// Closes nothing itself: the owner must have called fclose before, or the stream is lost with the
// pointer.
void lcFileHandle::MarkClosed()
{
    m_pFile = nullptr;
    m_bOpen = false;
}

// The lock lives behind a pointer because the header only forward-declares its type.
lcFileSystem::lcFileSystem()
    : m_pLock(static_cast<_RTL_CRITICAL_SECTION*>(std::malloc(sizeof(CRITICAL_SECTION))))
{
    InitializeCriticalSection(m_pLock);
    m_sName.AssignText("ANSI");
    const uint32_t uBytes = k_MAX_HANDLES * sizeof(lcFileHandle*);
    m_apHandles = static_cast<lcFileHandle**>(LC_ALLOC(uBytes));
    // Empty slots are recognised by null. If the table could not be allocated, FindFreeSlot
    // answers -1 and Open fails as with a full table.
    if (m_apHandles != nullptr)
    {
        std::memset(m_apHandles, 0, uBytes);
    }
}

lcFileSystem::~lcFileSystem()
{
    for (int32_t i = 0; m_apHandles != nullptr && i < k_MAX_HANDLES; ++i)
    {
        if (m_apHandles[i] != nullptr)
        {
            // Handles of archives and packs have no stream of their own to close.
            if (m_apHandles[i]->m_pFile != nullptr)
            {
                std::fclose(m_apHandles[i]->m_pFile);
            }
            LC_DELETE(m_apHandles[i]);
        }
    }
    LC_FREE(m_apHandles);
    DeleteCriticalSection(m_pLock);
    std::free(m_pLock);
}

// Uses no member, so it needs no lock. With "Data/Maps/a.txt" asked for and "data/maps/A.txt" on
// disk, sBase grows from "" to "data/", "data/maps/" and "data/maps/A.txt". A component that
// exists as spelled is kept, so a folder is listed only where the spelling fails.
lcStringAlloc lcFileSystem::ResolvePath(const lcStringAlloc& rPath)
{
    lcStringAlloc sResult(rPath);
    sResult.ToNarrow();
    sResult.MakeOwned();
    const std::string sPath = sResult.GetText();
    if (sPath.empty() || PathExists(sPath))
    {
        return sResult;
    }
    std::string sBase = sPath[0] == '/' ? "/" : "";
    size_t uFrom = sBase.size();
    while (uFrom < sPath.size())
    {
        size_t uSlash = sPath.find('/', uFrom);
        const bool bLast = uSlash == std::string::npos;
        const std::string sPart = sPath.substr(uFrom, bLast ? std::string::npos : uSlash - uFrom);
        std::string sFound = sPart;
        // Directory listings leave out "." and "..", so a search for them could not succeed; empty
        // parts come from doubled slashes and are passed through.
        if (!sPart.empty() && sPart != "." && sPart != ".." && !PathExists(sBase + sPart) &&
            !FindNoCase(sBase, sPart, sFound))
        {
            sBase += sPath.substr(uFrom); // the rest does not exist in any case
            break;
        }
        sBase += sFound;
        if (bLast)
        {
            break;
        }
        sBase += '/';
        uFrom = uSlash + 1;
    }
    sResult.AssignText(sBase.c_str());
    return sResult;
}

bool lcFileSystem::MakeFolderFor(const char* pPath)
{
    const char* pSlash = std::strrchr(pPath, '/');
    // Without a slash the file goes to the working directory, and with only a leading one to the
    // root; both need no folder.
    if (pSlash == nullptr || pSlash == pPath)
    {
        return true;
    }
    const std::string sFolder(pPath, static_cast<size_t>(pSlash - pPath));
    if (PathExists(sFolder) || CreateDirectoryA(sFolder.c_str(), nullptr))
    {
        return true;
    }
    // Only this error means that a parent is missing too. For "out/a/b.txt" without "out",
    // creating "out/a" fails here and the chain then makes "out" and "out/a".
    if (GetLastError() != ERROR_PATH_NOT_FOUND)
    {
        return false;
    }
    return CreateFolderChain(sFolder);
}

lcFileHandle* lcFileSystem::Open(const lcStringAlloc& rName, int32_t iMode)
{
    // Held to the end, so that the slot found below is still free when StoreHandle fills it.
    lcAutoLock tLock(m_pLock);
    const lcStringAlloc sPath = ResolvePath(GetFullPath(rName));
    if (iMode == 2 && !MakeFolderFor(sPath.GetText()))
    {
        return nullptr;
    }
    // Binary mode keeps the C library from translating line ends, which would falsify sizes and
    // offsets.
    std::FILE* pFile = std::fopen(sPath.GetText(), iMode == 2 ? "wb" : "rb");
    if (pFile == nullptr)
    {
        return nullptr;
    }
    const int32_t iSlot = FindFreeSlot();
    if (iSlot < 0)
    {
        LC_ERROR("Too much files already opened on FS %s", m_sName.GetText());
        // No handle owns the stream yet, so it has to be closed here.
        std::fclose(pFile);
        return nullptr;
    }
    lcFileHandle* pHandle = LC_NEW(lcFileHandle)(m_iIndex, rName, pFile);
    StoreHandle(iSlot, pHandle);
    m_pCurrentHandle = pHandle;
    return pHandle;
}

bool lcFileSystem::Close(lcFileHandle* pHandle)
{
    lcAutoLock tLock(m_pLock);
    // fclose writes out what is still buffered, so a full disk may show only now; callers that
    // wrote must check the result.
    const bool bClosed = pHandle->m_pFile != nullptr && std::fclose(pHandle->m_pFile) == 0;
    pHandle->MarkClosed();
    DeleteHandle(pHandle); // also forgets it as the current handle
    return bClosed;
}

uint64_t lcFileSystem::Read(void* pDestination, uint64_t uBytes, lcFileHandle* pHandle)
{
    lcAutoLock tLock(m_pLock);
    // An item size of 1 makes the returned item count a byte count, so a short read shows as a
    // smaller number.
    return std::fread(pDestination, 1, static_cast<uint32_t>(uBytes), pHandle->m_pFile);
}

uint64_t lcFileSystem::Write(const void* pSource, uint64_t uBytes, lcFileHandle* pHandle)
{
    lcAutoLock tLock(m_pLock);
    // A full count only means that the C library took the bytes; they may still sit in its buffer.
    return std::fwrite(pSource, 1, static_cast<uint32_t>(uBytes), pHandle->m_pFile);
}

uint64_t lcFileSystem::Tell(lcFileHandle* pHandle)
{
    lcAutoLock tLock(m_pLock);
    // A failed ftell gives -1, which arrives at the caller as the largest uint64_t.
    return static_cast<uint64_t>(static_cast<int64_t>(std::ftell(pHandle->m_pFile)));
}

bool lcFileSystem::Seek(lcFileHandle* pHandle, int64_t iOffset, int32_t iOrigin)
{
    lcAutoLock tLock(m_pLock);
    static_assert(SEEK_SET == 0 && SEEK_CUR == 1 && SEEK_END == 2,
                  "origins are passed as they are");
    // A successful fseek also clears the end-of-file flag that Eof reports.
    return std::fseek(pHandle->m_pFile, static_cast<int32_t>(iOffset), iOrigin) == 0;
}

int32_t lcFileSystem::Error(lcFileHandle* pHandle)
{
    lcAutoLock tLock(m_pLock);
    return std::ferror(pHandle->m_pFile);
}

bool lcFileSystem::FileExists(const lcStringAlloc& rName)
{
    lcAutoLock tLock(m_pLock);
    // Folders count too, since the test does not tell them from files.
    return PathExists(ResolvePath(GetFullPath(rName)).GetText());
}

bool lcFileSystem::Rename(const lcStringAlloc& rFrom, const lcStringAlloc& rTo)
{
    lcAutoLock tLock(m_pLock);
    std::error_code tError;
    // The target is resolved as well, so an existing file spelled in another case is replaced
    // rather than joined by a second one.
    std::filesystem::rename(std::filesystem::path(ResolvePath(GetFullPath(rFrom)).GetText()),
                            std::filesystem::path(ResolvePath(GetFullPath(rTo)).GetText()), tError);
    return !tError;
}

bool lcFileSystem::Remove(const lcStringAlloc& rName)
{
    lcAutoLock tLock(m_pLock);
    std::error_code tError;
    // Also false when there was nothing to remove.
    return std::filesystem::remove(std::filesystem::path(ResolvePath(GetFullPath(rName)).GetText()),
                                   tError);
}

lcFileSystem::E_REPLACE lcFileSystem::ReplaceFile(const lcStringAlloc& rName, const void* pBytes,
                                                 uint64_t uBytes)
{
    lcAutoLock tLock(m_pLock);
    lcStringAlloc sTemporary(rName);
    sTemporary.ToNarrow();
    // "save.dat" becomes "save.dat.tmp" in the same folder, so the move stays on one volume and is
    // a mere renaming.
    sTemporary.AppendText(".tmp");
    // Open is virtual: a file system that refuses mode 2, such as the pack, ends here with
    // E_REPLACE_NOT_OPENED.
    lcFileHandle* pHandle = Open(sTemporary, 2);
    if (pHandle == nullptr)
    {
        return E_REPLACE_NOT_OPENED;
    }
    std::FILE* pFile = pHandle->m_pFile;
    // fflush hands the C library's buffer to the system and _commit forces it to the disk. Both
    // must come before the move, or a crash could leave rName pointing to incomplete data.
    bool bDone = pFile != nullptr && Write(pBytes, uBytes, pHandle) == uBytes &&
                 std::fflush(pFile) == 0 && _commit(_fileno(pFile)) == 0;
    // Close stands first so that it runs even after a failed write; the other way round the handle
    // would stay in the table.
    bDone = Close(pHandle) && bDone;
    const lcStringAlloc sFrom = ResolvePath(GetFullPath(sTemporary));
    bDone = bDone && MoveFileExA(sFrom.GetText(), ResolvePath(GetFullPath(rName)).GetText(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    if (!bDone)
    {
        std::error_code tError;
        std::filesystem::remove(std::filesystem::path(sFrom.GetText()), tError);
    }
    return bDone ? E_REPLACE_DONE : E_REPLACE_FAILED;
}

bool lcFileSystem::Eof(lcFileHandle* pHandle)
{
    lcAutoLock tLock(m_pLock);
    // Set only by a read that tried to go past the end: after reading exactly the last byte it is
    // still false.
    return std::feof(pHandle->m_pFile) != 0;
}

uint64_t lcFileSystem::GetSize(lcFileHandle* pHandle)
{
    lcAutoLock tLock(m_pLock);
    // At position 10 of a 100-byte file this seeks to the end, reads 100 and returns to 10.
    const uint64_t uPosition = Tell(pHandle);
    Seek(pHandle, 0, 2);
    const uint64_t uSize = Tell(pHandle);
    Seek(pHandle, static_cast<int64_t>(uPosition), 0);
    return uSize;
}

// The root is joined to names without a separator, so it must end in one: "data/" and "a.txt" give
// "data/a.txt", while "data" would give "dataa.txt".
void lcFileSystem::SetRoot(const lcStringAlloc& rPath)
{
    lcAutoLock tLock(m_pLock);
    m_sRoot = rPath;
    m_sRoot.MakeOwned();
}

lcStringAlloc lcFileSystem::GetRoot()
{
    lcAutoLock tLock(m_pLock);
    lcStringAlloc sRoot(m_sRoot);
    sRoot.MakeOwned();
    return sRoot;
}

lcStringAlloc lcFileSystem::GetFullPath(const lcStringAlloc& rName)
{
    lcAutoLock tLock(m_pLock);
    lcStringAlloc sName(rName);
    sName.MakeOwned();
    sName.ToNarrow();
    if (sName.GetLength() > 0 && (sName.GetText()[0] == '/' || sName.GetText()[0] == '\\'))
    {
        return sName; // an absolute path names one file, whatever the root
    }
    lcStringAlloc sPath(m_sRoot);
    sPath.MakeOwned();
    sPath.ToNarrow();
    sPath.Append(sName);
    return sPath;
}

// Closes no stream; Close does that first. A null handle or one from another file system is
// reported and left alone.
void lcFileSystem::DeleteHandle(lcFileHandle* pHandle)
{
    lcAutoLock tLock(m_pLock);
    for (int32_t i = 0; pHandle != nullptr && m_apHandles != nullptr && i < k_MAX_HANDLES; ++i)
    {
        if (m_apHandles[i] == pHandle)
        {
            // Forgotten before the deletion, so that the current handle does not point to freed
            // memory.
            if (m_pCurrentHandle == pHandle)
            {
                m_pCurrentHandle = nullptr;
            }
            LC_DELETE(m_apHandles[i]);
            return;
        }
    }
    LC_ERROR("unknown file handler");
}

lcFileHandle* lcFileSystem::_GetCurrentHandle()
{
    lcAutoLock tLock(m_pLock);
    return m_pCurrentHandle;
}

void lcFileSystem::SetCurrentHandle(lcFileHandle* pHandle)
{
    lcAutoLock tLock(m_pLock);
    m_pCurrentHandle = pHandle;
}

// The flag only steers the file manager's search; Open and Read here do not test it.
bool lcFileSystem::IsEnabled()
{
    lcAutoLock tLock(m_pLock);
    return m_bEnabled;
}

void lcFileSystem::SetEnabled(bool bEnabled)
{
    lcAutoLock tLock(m_pLock);
    m_bEnabled = bEnabled;
}

int32_t lcFileSystem::CountOpenHandles()
{
    lcAutoLock tLock(m_pLock);
    int32_t iCount = 0;
    for (int32_t i = 0; m_apHandles != nullptr && i < k_MAX_HANDLES; ++i)
    {
        iCount += m_apHandles[i] != nullptr ? 1 : 0;
    }
    return iCount;
}

lcFileHandle* lcFileSystem::GetHandleAt(int32_t iSlot)
{
    lcAutoLock tLock(m_pLock);
    return m_apHandles != nullptr && iSlot >= 0 && iSlot < k_MAX_HANDLES ? m_apHandles[iSlot]
                                                                         : nullptr;
}

int32_t lcFileSystem::FindFreeSlot()
{
    lcAutoLock tLock(m_pLock);
    for (int32_t i = 0; m_apHandles != nullptr && i < k_MAX_HANDLES; ++i)
    {
        if (m_apHandles[i] == nullptr)
        {
            return i;
        }
    }
    return -1;
}

// Checks neither the range nor the old content: iSlot must come from FindFreeSlot under the same
// hold of the lock.
void lcFileSystem::StoreHandle(int32_t iSlot, lcFileHandle* pHandle)
{
    lcAutoLock tLock(m_pLock);
    m_apHandles[iSlot] = pHandle;
}
