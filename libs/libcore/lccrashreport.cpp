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

// ExceptionName searches this table from the top; a code that is not in it is reported as a
// number.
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

void PutFormat(std::FILE* pFile, const char* pFormat, ...) __attribute__((format(printf, 2, 3)));
void PutFormat(std::FILE* pFile, const char* pFormat, ...)
{
    char aLine[512];
    va_list pArguments;
    va_start(pArguments, pFormat);
    // A text longer than 511 characters is cut, and the buffer stays terminated.
    std::vsnprintf(aLine, sizeof(aLine), pFormat, pArguments);
    va_end(pArguments);
    lcPutText(pFile, aLine);
}

// The dumps read raw memory around a fault, red zones of a memory checker included.
__attribute__((no_sanitize("address"))) unsigned char PeekByte(const unsigned char* p)
{
    // The volatile read keeps the compiler from dropping or merging the byte accesses.
    return *static_cast<const volatile unsigned char*>(p);
}

// A little-endian 64-bit word: stack slots hold whole addresses.
unsigned long long PeekQuad(const unsigned char* p)
{
    unsigned long long uValue = 0;
    // Starts with the highest byte, so that each shift makes room for the next lower one: 78 56 34
    // 12 followed by four zero bytes gives 0x12345678.
    for (int i = 7; i >= 0; --i)
    {
        uValue = (uValue << 8) | PeekByte(p + i);
    }
    return uValue;
}

// ULONG_PTR need not be the type that %llX expects, so addresses are cast here before they are
// printed.
unsigned long long Whole(ULONG_PTR uAddress)
{
    return static_cast<unsigned long long>(uAddress);
}

// The integer registers of CONTEXT_INTEGER, in the order the report lists them.
struct sRegisterName
{
    const char* m_pName;
    // A pointer to member lets one loop in WriteCrashContext read each register from whatever
    // context it is given.
    ULONGLONG _CONTEXT::*m_pRegister;
};
constexpr sRegisterName k_INTEGER_REGISTERS[] = {
    {"RAX", &_CONTEXT::Rax}, {"RBX", &_CONTEXT::Rbx}, {"RCX", &_CONTEXT::Rcx},
    {"RDX", &_CONTEXT::Rdx}, {"RSI", &_CONTEXT::Rsi}, {"RDI", &_CONTEXT::Rdi},
    {"R8", &_CONTEXT::R8},   {"R9", &_CONTEXT::R9},   {"R10", &_CONTEXT::R10},
    {"R11", &_CONTEXT::R11}, {"R12", &_CONTEXT::R12}, {"R13", &_CONTEXT::R13},
    {"R14", &_CONTEXT::R14}, {"R15", &_CONTEXT::R15},
};

// Taking the array by reference keeps its size, so sizeof gives 64 and not the size of a pointer.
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
    // For this code Windows stores the kind of access in element 0, where 0 is a read, and the
    // address in element 1. Each kind other than 0 is reported as unwritable.
    if (rRecord.ExceptionCode == EXCEPTION_ACCESS_VIOLATION)
    {
        lcSnprintf(aSuffix, sizeof(aSuffix), " (address %016llX is %s)",
                   Whole(rRecord.ExceptionInformation[1]),
                   rRecord.ExceptionInformation[0] == 0 ? "unreadable" : "unwritable");
    }
    lcPutText(pFile, "\n--- Error Description ---\n");
    PutFormat(pFile, "Exception \"%s\"%s at :\n%016llX\n", aName, aSuffix,
              Whole(reinterpret_cast<ULONG_PTR>(rRecord.ExceptionAddress)));
}
} // namespace

void WriteCrashContext(std::FILE* pFile, const _CONTEXT* pContext)
{
    if ((pContext->ContextFlags & CONTEXT_INTEGER) != 0)
    {
        lcPutText(pFile, "\n--- Registers ---\n");
        for (const sRegisterName& rRegister : k_INTEGER_REGISTERS)
        {
            PutFormat(pFile, "%-3s %016llX\n", rRegister.m_pName,
                      static_cast<unsigned long long>(pContext->*rRegister.m_pRegister));
        }
    }
    // Rip and Rsp belong to the control group and both dumps below start from them, so the report
    // of the context ends here without it.
    if ((pContext->ContextFlags & CONTEXT_CONTROL) == 0)
    {
        return;
    }
    PutFormat(pFile, "RIP %016llX\nFLG %08X\nRBP %016llX\nRSP %016llX\n", Whole(pContext->Rip),
              pContext->EFlags, Whole(pContext->Rbp), Whole(pContext->Rsp));

    const ULONG_PTR uCode = static_cast<ULONG_PTR>(pContext->Rip);
    const unsigned char* pCode = reinterpret_cast<const unsigned char*>(uCode);
    // Rip can itself be the bad address, for example after a call through a wild pointer. The code
    // dump is then left out and the stack dump still follows.
    if (!IsBadReadPtr(pCode, 32))
    {
        lcPutText(pFile, "\n--- Bytes at CS:RIP ---\n");
        PutFormat(pFile, "from %016llX to %016llX :\n", Whole(uCode), Whole(uCode + 32));
        for (int iRow = 0; iRow < 2; ++iRow)
        {
            for (int i = 0; i < 16; ++i)
            {
                PutFormat(pFile, "%02X ", PeekByte(pCode + iRow * 16 + i));
            }
            lcPutText(pFile, "\n");
        }
    }
    const ULONG_PTR uStack = static_cast<ULONG_PTR>(pContext->Rsp);
    const unsigned char* pStack = reinterpret_cast<const unsigned char*>(uStack);
    // The 256 bytes are 16 rows of 2 words of 8 bytes, so this size and the loop bounds must
    // change together. Row 3, word 1 is at offset (3 * 2 + 1) * 8 = 56.
    if (!IsBadReadPtr(pStack, 256))
    {
        lcPutText(pFile, "\n--- Stack dump ---\n");
        PutFormat(pFile, "from %016llX to %016llX :\n", Whole(uStack), Whole(uStack + 256));
        for (int iRow = 0; iRow < 16; ++iRow)
        {
            for (int i = 0; i < 2; ++i)
            {
                PutFormat(pFile, "%016llX ", PeekQuad(pStack + (iRow * 2 + i) * 8));
            }
            lcPutText(pFile, "\n");
        }
    }
}

int32_t CrashReportFilter(_EXCEPTION_POINTERS* pExceptionInfo)
{
    // The path is relative to the current directory, and "wt" replaces the report of an earlier
    // crash.
    std::FILE* pFile = std::fopen("./BugReport.txt", "wt");
    if (pFile == nullptr)
    {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    SYSTEMTIME sTime;
    GetLocalTime(&sTime);
    lcPutText(pFile, "BugReport\n");
    // The year keeps its last two digits: 2007 is printed as 07.
    PutFormat(pFile, "%02d/%02d/%02d %02d:%02d:%02d\n", sTime.wYear % 100, sTime.wMonth, sTime.wDay,
              sTime.wHour, sTime.wMinute, sTime.wSecond);
    lcPutText(pFile, "\n--- Application Details ---\n");
    lcPutText(pFile, g_aCrashProgramName);
    lcPutText(pFile, "\n");
    // Record and context are tested apart, so either one is still reported when the other is null.
    if (pExceptionInfo != nullptr && pExceptionInfo->ExceptionRecord != nullptr)
    {
        WriteExceptionSection(pFile, *pExceptionInfo->ExceptionRecord);
    }
    if (pExceptionInfo != nullptr && pExceptionInfo->ContextRecord != nullptr)
    {
        WriteCrashContext(pFile, pExceptionInfo->ContextRecord);
    }
    // Closing flushes the buffered text, which could be lost if the process ended first.
    std::fclose(pFile);
    // Lets Windows go on with its own handling of the crash; the filter only writes the report.
    return EXCEPTION_CONTINUE_SEARCH;
}
