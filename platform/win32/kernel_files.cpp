// Folders and the directory search.
#include "kernel_handle.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// One directory search: the matches are all collected by FindFirstFileA, and m_uNext is the index
// of the one FindNextFileA returns next. Later changes in the folder do not show.
struct sFindHandle : sKernelHandle
{
    std::vector<WIN32_FIND_DATAA> m_aMatches;
    size_t m_uNext = 0;
};

// Folds errno into the few codes callers can expect; whatever is not listed, a full disk for
// instance, becomes ERROR_ACCESS_DENIED.
DWORD ErrorFromErrno(int iError)
{
    switch (iError)
    {
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

// Every backslash becomes a separator, so none is left for fnmatch to read as an escape. The path
// must not be null; callers check that first.
std::string WithSlashes(LPCSTR pPath)
{
    std::string sPath = pPath;
    for (char& c : sPath)
    {
        if (c == '\\')
        {
            c = '/';
        }
    }
    return sPath;
}

// sFolder must be empty or end in a slash, since the name is simply appended. stat follows links,
// so a link to nothing returns false and is left out of the search.
bool FillFindData(const std::string& sFolder, const char* pName, WIN32_FIND_DATAA& rData)
{
    const std::string sPath = sFolder + pName;
    struct stat sInfo;
    if (stat(sPath.c_str(), &sInfo) != 0)
    {
        return false;
    }
    std::memset(&rData, 0, sizeof(rData));
    rData.dwFileAttributes =
        S_ISDIR(sInfo.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    if ((sInfo.st_mode & S_IWUSR) == 0)
    {
        rData.dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
    }
    const uint64_t uSize = static_cast<uint64_t>(sInfo.st_size);
    // Splits the 64-bit size: 5 GiB is 0x140000000, so high is 1 and low is 0x40000000.
    rData.nFileSizeHigh = static_cast<DWORD>(uSize >> 32);
    rData.nFileSizeLow = static_cast<DWORD>(uSize);
    // FILETIME counts 100 ns from 1601.
    const uint64_t uTime = (static_cast<uint64_t>(sInfo.st_mtime) + 11644473600ull) * 10000000ull;
    rData.ftLastWriteTime.dwLowDateTime = static_cast<DWORD>(uTime);
    rData.ftLastWriteTime.dwHighDateTime = static_cast<DWORD>(uTime >> 32);
    rData.ftCreationTime = rData.ftLastWriteTime;
    rData.ftLastAccessTime = rData.ftLastWriteTime;
    // Longer names are cut; the memset above supplies the terminator that strncpy would not write.
    std::strncpy(rData.cFileName, pName, MAX_PATH - 1);
    return true;
}
} // namespace

BOOL CreateDirectoryA(LPCSTR pPath, LPSECURITY_ATTRIBUTES pAttributes)
{
    if (pPath == nullptr)
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const std::string sPath = WithSlashes(pPath);
    // Makes one level only: a missing parent gives ERROR_PATH_NOT_FOUND. The mode is reduced by
    // the process's umask.
    if (mkdir(sPath.c_str(), 0777) != 0)
    {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR pBuffer)
{
    char aPath[4096];
    if (getcwd(aPath, sizeof(aPath)) == nullptr)
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    const DWORD dwLength = static_cast<DWORD>(std::strlen(aPath));
    // For "/tmp" a buffer of 5 is filled and 4 returned; a buffer of 4, or null, is left alone and
    // 5 returned. A result not below nBufferLength thus means nothing was copied.
    if (pBuffer == nullptr || dwLength + 1 > nBufferLength)
    {
        return dwLength + 1; // size needed, NUL included
    }
    std::memcpy(pBuffer, aPath, dwLength + 1);
    return dwLength;
}

// Splits the pattern at its last slash: "Saves\*.sav" becomes the folder "Saves/" and the name
// "*.sav". Only the name part may hold wildcards. Matches keep the order of readdir, which is not
// sorted, and the first is returned at once. The handle must be given back to FindClose.
HANDLE FindFirstFileA(LPCSTR pPattern, LPWIN32_FIND_DATAA pData)
{
    if (pPattern == nullptr || pData == nullptr)
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const std::string sPattern = WithSlashes(pPattern);
    const size_t uSlash = sPattern.rfind('/');
    const std::string sFolder = uSlash == std::string::npos ? "" : sPattern.substr(0, uSlash + 1);
    const std::string sName = uSlash == std::string::npos ? sPattern : sPattern.substr(uSlash + 1);

    DIR* pDir = opendir(sFolder.empty() ? "." : sFolder.c_str());
    if (pDir == nullptr)
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    sFindHandle* pFind = new (std::nothrow) sFindHandle;
    if (pFind == nullptr)
    {
        closedir(pDir);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    while (const dirent* pEntry = readdir(pDir))
    {
        WIN32_FIND_DATAA sData;
        // FNM_CASEFOLD ignores case as Windows does. Without FNM_PERIOD, "*" also matches "." and
        // "..", so callers have to skip those.
        if (fnmatch(sName.c_str(), pEntry->d_name, FNM_CASEFOLD) == 0 &&
            FillFindData(sFolder, pEntry->d_name, sData))
        {
            pFind->m_aMatches.push_back(sData);
        }
    }
    closedir(pDir);
    if (pFind->m_aMatches.empty())
    {
        delete pFind;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *pData = pFind->m_aMatches[0];
    // Match 0 has just been returned, so FindNextFileA continues at 1.
    pFind->m_uNext = 1;
    return pFind;
}

BOOL FindNextFileA(HANDLE hFind, LPWIN32_FIND_DATAA pData)
{
    // The dynamic_cast turns a null or another kind of kernel handle into null, which is reported
    // as an invalid handle.
    sFindHandle* pFind = dynamic_cast<sFindHandle*>(KernelHandleFromHandle(hFind));
    if (pFind == nullptr || pData == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (pFind->m_uNext >= pFind->m_aMatches.size())
    {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *pData = pFind->m_aMatches[pFind->m_uNext++];
    return TRUE;
}

BOOL FindClose(HANDLE hFind)
{
    sFindHandle* pFind = dynamic_cast<sFindHandle*>(KernelHandleFromHandle(hFind));
    if (pFind == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete pFind;
    return TRUE;
}

// Renames, replacing an existing target only with MOVEFILE_REPLACE_EXISTING. rename itself would
// always replace a file, hence the stat beforehand.
BOOL MoveFileExA(LPCSTR pExisting, LPCSTR pNew, DWORD dwFlags)
{
    if (pExisting == nullptr || pNew == nullptr)
    {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const std::string sNew = WithSlashes(pNew);
    struct stat tStat;
    if ((dwFlags & MOVEFILE_REPLACE_EXISTING) == 0 && stat(sNew.c_str(), &tStat) == 0)
    {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (std::rename(WithSlashes(pExisting).c_str(), sNew.c_str()) != 0)
    {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    if ((dwFlags & MOVEFILE_WRITE_THROUGH) == 0)
    {
        return TRUE;
    }
    // With write-through the folder holding the new name is synced, as the rename is a change to
    // the folder and not to the file: "a/b" syncs "a/", and a bare name syncs ".".
    const size_t uSlash = sNew.rfind('/');
    const std::string sFolder = uSlash == std::string::npos ? "." : sNew.substr(0, uSlash + 1);
    const int iFolder = open(sFolder.c_str(), O_RDONLY | O_DIRECTORY);
    const bool bFlushed = iFolder >= 0 && fsync(iFolder) == 0;
    if (iFolder >= 0)
    {
        close(iFolder);
    }
    // The rename has already happened here: FALSE means the new name is in place but may not
    // survive a power loss.
    if (!bFlushed)
    {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}

int _fileno(std::FILE* pFile)
{
    return pFile != nullptr ? fileno(pFile) : -1;
}

// Syncs only what has reached the descriptor, so a FILE needs fflush first. The -1 that _fileno
// gives for null fails here too.
int _commit(int iDescriptor)
{
    return iDescriptor >= 0 && fsync(iDescriptor) == 0 ? 0 : -1;
}
