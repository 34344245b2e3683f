// Debugger output, breakpoints, last error and module path.
#include "win32_kernel.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
thread_local DWORD t_dwLastError = ERROR_SUCCESS;
}

DWORD GetLastError()
{
    return t_dwLastError;
}

void SetLastError(DWORD dwError)
{
    t_dwLastError = dwError;
}

void OutputDebugStringA(LPCSTR pText)
{
    const char* pSwitch = std::getenv("QUORVEL_DEBUG_OUTPUT");
    if (pText == nullptr || pSwitch == nullptr || std::strcmp(pSwitch, "1") != 0)
    {
        return;
    }
    // One write per call so that lines of several threads do not interleave.
    std::string sLine = "[debug] ";
    sLine += pText;
    const ssize_t iIgnored = write(STDERR_FILENO, sLine.data(), sLine.size());
    (void)iIgnored;
}

void DebugBreak()
{
    raise(SIGTRAP);
}

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR pFileName, DWORD nSize)
{
    if (pFileName == nullptr || nSize == 0)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    char aPath[4096];
    const ssize_t iLength = readlink("/proc/self/exe", aPath, sizeof(aPath) - 1);
    if (iLength <= 0)
    {
        pFileName[0] = '\0';
        return 0;
    }
    const DWORD dwLength = static_cast<DWORD>(iLength);
    // As on Windows: a cut path is still terminated, and the result is then nSize.
    const DWORD dwCopied = dwLength < nSize ? dwLength : nSize - 1;
    std::memcpy(pFileName, aPath, dwCopied);
    pFileName[dwCopied] = '\0';
    return dwLength < nSize ? dwLength : nSize;
}
