// The crash report "./BugReport.txt", written by the unhandled-exception filter.
#include "lcglobals.h"

#include <windows.h>

#include <cstdarg>
#include <cstring>

extern char g_aCrashProgramName[64]; // filled when lcGlobals installs the filter

namespace
{
struct sExceptionName
{
    DWORD m_dwCode;
    const char* m_pName;
};

constexpr sExceptionName k_EXCEPTION_NAMES[] = {
    {EXCEPTION_DATATYPE_MISALIGNMENT, "Misalignment"},
    {EXCEPTION_BREAKPOINT, "BreakPoint"},
    {EXCEPTION_SINGLE_STEP, "Single Step"},
    {EXCEPTION_ACCESS_VIOLATION, "Access Violation"},
    {EXCEPTION_IN_PAGE_ERROR, "Page fault"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "Illegal Operation"},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, "Noncontinuable Exception"},
    {EXCEPTION_INVALID_DISPOSITION, "Invalid Disposition"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "Array Bounds Exceeded"},
    {EXCEPTION_FLT_DENORMAL_OPERAND, "Denormal"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "Float Divide By Zero"},
    {EXCEPTION_FLT_INEXACT_RESULT, "Inexact Float Result"},
    {EXCEPTION_FLT_INVALID_OPERATION, "Invalid Float Operation"},
    {EXCEPTION_FLT_OVERFLOW, "Float Overflow"},
    {EXCEPTION_FLT_STACK_CHECK, "Float Stack Check"},
    {EXCEPTION_FLT_UNDERFLOW, "Float Underflow"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "Divide By Zero"},
    {EXCEPTION_INT_OVERFLOW, "Overflow"},
    {EXCEPTION_PRIV_INSTRUCTION, "Privilidged Instruction"},
    {EXCEPTION_STACK_OVERFLOW, "Stack Overflow"},
};

// Text mode of the original platform: every "\n" reaches the file as CR LF.
void PutText(std::FILE* pFile, const char* pText)
{
    for (const char* p = pText; *p != '\0'; ++p)
    {
        if (*p == '\n')
        {
            std::fputc('\r', pFile);
        }
        std::fputc(*p, pFile);
    }
}

void PutFormat(std::FILE* pFile, const char* pFormat, ...) __attribute__((format(printf, 2, 3)));
void PutFormat(std::FILE* pFile, const char* pFormat, ...)
{
    char aLine[512];
    va_list pArguments;
    va_start(pArguments, pFormat);
    std::vsnprintf(aLine, sizeof(aLine), pFormat, pArguments);
    va_end(pArguments);
    PutText(pFile, aLine);
}

// The dumps read raw memory around a fault, red zones of a memory checker included.
__attribute__((no_sanitize("address"))) unsigned char PeekByte(const unsigned char* p)
{
    return *static_cast<const volatile unsigned char*>(p);
}

uint32_t PeekWord(const unsigned char* p)
{
    return static_cast<uint32_t>(PeekByte(p)) | (static_cast<uint32_t>(PeekByte(p + 1)) << 8) |
           (static_cast<uint32_t>(PeekByte(p + 2)) << 16) |
           (static_cast<uint32_t>(PeekByte(p + 3)) << 24);
}

DWORD Low32(ULONG_PTR uAddress)
{
    return static_cast<DWORD>(uAddress);
}

void ExceptionName(DWORD dwCode, char (&aName)[64])
{
    for (const sExceptionName& rEntry : k_EXCEPTION_NAMES)
    {
        if (rEntry.m_dwCode == dwCode)
        {
            lcSnprintf(aName, sizeof(aName), "%s", rEntry.m_pName);
            return;
        }
    }
    lcSnprintf(aName, sizeof(aName), "Exception 0x%8x", dwCode);
}

void WriteExceptionSection(std::FILE* pFile, const EXCEPTION_RECORD& rRecord)
{
    char aName[64];
    ExceptionName(rRecord.ExceptionCode, aName);
    char aSuffix[64] = "";
    if (rRecord.ExceptionCode == EXCEPTION_ACCESS_VIOLATION)
    {
        lcSnprintf(aSuffix, sizeof(aSuffix), " (address %08X is %s)",
                   Low32(rRecord.ExceptionInformation[1]),
                   rRecord.ExceptionInformation[0] == 0 ? "unreadable" : "unwritable");
    }
    PutText(pFile, "\n--- Error Description ---\n");
    PutFormat(pFile, "Exception \"%s\"%s at :\n%08X\n", aName, aSuffix,
              Low32(reinterpret_cast<ULONG_PTR>(rRecord.ExceptionAddress)));
}
} // namespace

void WriteCrashContext(std::FILE* pFile, const _CONTEXT* pContext)
{
    if ((pContext->ContextFlags & CONTEXT_INTEGER) != 0)
    {
        PutText(pFile, "\n--- Registers ---\n");
        PutFormat(pFile, "EAX %08X\nEBX %08X\nECX %08X\nEDX %08X\nESI %08X\nEDI %08X\n",
                  pContext->Eax, pContext->Ebx, pContext->Ecx, pContext->Edx, pContext->Esi,
                  pContext->Edi);
    }
    if ((pContext->ContextFlags & CONTEXT_CONTROL) == 0)
    {
        return;
    }
    PutFormat(pFile, "EIP %08X\nFLG %08X\nEBP %08X\nESP %08X\n", pContext->Eip, pContext->EFlags,
              pContext->Ebp, pContext->Esp);

    // The whole addresses when the host gave them; the 32-bit registers otherwise.
    const ULONG_PTR uCode =
        pContext->Rip != 0 ? static_cast<ULONG_PTR>(pContext->Rip) : pContext->Eip;
    const unsigned char* pCode = reinterpret_cast<const unsigned char*>(uCode);
    if (!IsBadReadPtr(pCode, 32))
    {
        PutText(pFile, "\n--- Bytes at CS:EIP ---\n");
        PutFormat(pFile, "from %08X to %08X :\n", Low32(uCode), Low32(uCode + 32));
        for (int iRow = 0; iRow < 2; ++iRow)
        {
            for (int i = 0; i < 16; ++i)
            {
                PutFormat(pFile, "%02X ", PeekByte(pCode + iRow * 16 + i));
            }
            PutText(pFile, "\n");
        }
    }
    const ULONG_PTR uStack =
        pContext->Rsp != 0 ? static_cast<ULONG_PTR>(pContext->Rsp) : pContext->Esp;
    const unsigned char* pStack = reinterpret_cast<const unsigned char*>(uStack);
    if (!IsBadReadPtr(pStack, 256))
    {
        PutText(pFile, "\n--- Stack dump ---\n");
        PutFormat(pFile, "from %08X to %08X :\n", Low32(uStack), Low32(uStack + 256));
        for (int iRow = 0; iRow < 16; ++iRow)
        {
            for (int i = 0; i < 4; ++i)
            {
                PutFormat(pFile, "%08X ", PeekWord(pStack + (iRow * 4 + i) * 4));
            }
            PutText(pFile, "\n");
        }
    }
}

int32_t CrashReportFilter(_EXCEPTION_POINTERS* pExceptionInfo)
{
    std::FILE* pFile = std::fopen("./BugReport.txt", "wt");
    if (pFile == nullptr)
    {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    SYSTEMTIME sTime;
    GetLocalTime(&sTime);
    PutText(pFile, "BugReport\n");
    PutFormat(pFile, "%02d/%02d/%02d %02d:%02d:%02d\n", sTime.wYear % 100, sTime.wMonth, sTime.wDay,
              sTime.wHour, sTime.wMinute, sTime.wSecond);
    PutText(pFile, "\n--- Application Details ---\n");
    PutText(pFile, g_aCrashProgramName);
    PutText(pFile, "\n");
    if (pExceptionInfo != nullptr && pExceptionInfo->ExceptionRecord != nullptr)
    {
        WriteExceptionSection(pFile, *pExceptionInfo->ExceptionRecord);
    }
    if (pExceptionInfo != nullptr && pExceptionInfo->ContextRecord != nullptr)
    {
        WriteCrashContext(pFile, pExceptionInfo->ContextRecord);
    }
    std::fclose(pFile);
    return EXCEPTION_CONTINUE_SEARCH;
}
