#pragma once
// Kernel services of the Win32 stand-in: synchronisation, time, threads, files, crash filter.
#include "win32_types.h"

#include <cstdio>

// ---- Error codes (GetLastError)
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_FAULT 29L
#define ERROR_ALREADY_EXISTS 183L

DWORD GetLastError();
void SetLastError(DWORD dwError);

// ---- Critical sections: re-entrant for the owning thread. The thread that initialises a section
// enters and leaves it without atomic operations; other threads pay a forced barrier instead,
// until they use it often enough that it becomes an ordinary lock. The storage is opaque so that
// callers never see the host's mutex type.
typedef struct _RTL_CRITICAL_SECTION
{
    alignas(16) unsigned char m_aStorage[64];
} CRITICAL_SECTION, *LPCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION pSection);
void EnterCriticalSection(LPCRITICAL_SECTION pSection);
void LeaveCriticalSection(LPCRITICAL_SECTION pSection);
void DeleteCriticalSection(LPCRITICAL_SECTION pSection);

// ---- Time
BOOL QueryPerformanceCounter(LARGE_INTEGER* pCount);       // monotonic, in ticks
BOOL QueryPerformanceFrequency(LARGE_INTEGER* pFrequency); // ticks per second
void Sleep(DWORD dwMilliseconds);

typedef struct _SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *LPSYSTEMTIME;

void GetLocalTime(LPSYSTEMTIME pTime);

// ---- Debugger
// As on Windows, where only a debugger sees it, the text goes nowhere by default; with the
// environment variable QUORVEL_DEBUG_OUTPUT=1 it goes to stderr, prefixed "[debug] ".
void OutputDebugStringA(LPCSTR pText);
void DebugBreak();                     // SIGTRAP: ends the process unless a debugger catches it

// ---- Module
DWORD GetModuleFileNameA(HMODULE hModule, LPSTR pFileName, DWORD nSize);

// ---- Handles, threads and events
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID pParameter);
typedef struct _SECURITY_ATTRIBUTES SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES pAttributes, size_t uStackSize,
                    LPTHREAD_START_ROUTINE pStart, LPVOID pParameter, DWORD dwCreationFlags,
                    DWORD* pThreadId);
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES pAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCSTR pName);
#define CreateEvent CreateEventA
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);
// Events: signalled state; threads: finished. Time-out in ms, INFINITE waits for ever.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
BOOL CloseHandle(HANDLE hHandle);

// Named mutex standing for the single-instance guard: an flock on a file in /tmp.
// A second holder of the same name gets a handle and ERROR_ALREADY_EXISTS.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES pAttributes, BOOL bInitialOwner, LPCSTR pName);

// ---- Files and folders
#define MAX_PATH 260
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u

typedef struct _FILETIME
{
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME;

typedef struct _WIN32_FIND_DATAA
{
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    CHAR cFileName[MAX_PATH];
    CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;

BOOL CreateDirectoryA(LPCSTR pPath, LPSECURITY_ATTRIBUTES pAttributes);
DWORD GetCurrentDirectoryA(DWORD nBufferLength,
                           LPSTR pBuffer); // length without NUL, or size needed
// Pattern: a folder (with '/' or '\') followed by a name with '*' and '?' wild cards,
// matched ignoring case. INVALID_HANDLE_VALUE and ERROR_FILE_NOT_FOUND when nothing matches.
HANDLE FindFirstFileA(LPCSTR pPattern, LPWIN32_FIND_DATAA pData);
BOOL FindNextFileA(HANDLE hFind, LPWIN32_FIND_DATAA pData);
BOOL FindClose(HANDLE hFind);

// ---- Durable file replacement.
// MOVEFILE_REPLACE_EXISTING replaces an existing target in one step; MOVEFILE_WRITE_THROUGH
// returns only once the move is on the disk (the target's folder is flushed).
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_WRITE_THROUGH 0x00000008
BOOL MoveFileExA(LPCSTR pExisting, LPCSTR pNew, DWORD dwFlags);
// The C run-time's descriptor of a FILE and its flush to the disk: 0 on success, -1 on failure.
// Flush the FILE's own buffer (fflush) first.
int _fileno(std::FILE* pFile);
int _commit(int iDescriptor);

// ---- C run-time random generator with the Microsoft constants:
// x = x * 214013 + 2531011, result (x >> 16) & 0x7FFF. One generator per process.
#define RAND_MAX_MSVC 0x7FFF
void srand_msvc(UINT uSeed);
int rand_msvc();

// ---- Message boxes (declared here, shared with the user half).
// With QUORVEL_MSGBOX set (no, cancel, abort, retry, ignore, ok, yes) or without a display, the
// caption and text go to stderr and the answer is the configured one; with no setting it is
// IDIGNORE, IDNO or IDCANCEL, the first of them that is a button of the box.
// QUORVEL_MSGBOX=fail (the tests' default) treats a box as a fault: caption and text go to
// stderr and the process ends at once with QUORVEL_MSGBOX_FAIL_EXIT_CODE. Boxes a test expects
// are named in QUORVEL_MSGBOX_EXPECT, entries "[answer:]substring" separated by '|': a box whose
// caption or text holds the substring is answered (by default as above) and printed, whatever
// QUORVEL_MSGBOX says.
#define QUORVEL_MSGBOX_FAIL_EXIT_CODE 86
#ifndef MB_OK
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_ICONERROR 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONWARNING 0x00000030u
#define MB_ICONINFORMATION 0x00000040u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#endif
int MessageBoxA(HWND hWnd, LPCSTR pText, LPCSTR pCaption, UINT uType);

// ---- Unhandled exceptions: the fatal signals SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT and
// SIGTRAP are mapped onto exception records and an x86 register context. After the filter the
// default action is restored and the signal raised again, so the process dies by it.
#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_MAXIMUM_PARAMETERS 15

#define EXCEPTION_DATATYPE_MISALIGNMENT 0x80000002u
#define EXCEPTION_BREAKPOINT 0x80000003u
#define EXCEPTION_SINGLE_STEP 0x80000004u
#define EXCEPTION_ACCESS_VIOLATION 0xC0000005u
#define EXCEPTION_IN_PAGE_ERROR 0xC0000006u
#define EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001Du
#define EXCEPTION_NONCONTINUABLE_EXCEPTION 0xC0000025u
#define EXCEPTION_INVALID_DISPOSITION 0xC0000026u
#define EXCEPTION_ARRAY_BOUNDS_EXCEEDED 0xC000008Cu
#define EXCEPTION_FLT_DENORMAL_OPERAND 0xC000008Du
#define EXCEPTION_FLT_DIVIDE_BY_ZERO 0xC000008Eu
#define EXCEPTION_FLT_INEXACT_RESULT 0xC000008Fu
#define EXCEPTION_FLT_INVALID_OPERATION 0xC0000090u
#define EXCEPTION_FLT_OVERFLOW 0xC0000091u
#define EXCEPTION_FLT_STACK_CHECK 0xC0000092u
#define EXCEPTION_FLT_UNDERFLOW 0xC0000093u
#define EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094u
#define EXCEPTION_INT_OVERFLOW 0xC0000095u
#define EXCEPTION_PRIV_INSTRUCTION 0xC0000096u
#define EXCEPTION_STACK_OVERFLOW 0xC00000FDu
#define STATUS_FATAL_APP_EXIT 0x40000015u // SIGABRT

typedef struct _EXCEPTION_RECORD
{
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    struct _EXCEPTION_RECORD* ExceptionRecord;
    LPVOID ExceptionAddress;
    DWORD NumberParameters;
    ULONG_PTR
    ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS]; // [0] 0 read, 1 write; [1] address
} EXCEPTION_RECORD, *PEXCEPTION_RECORD;

#define CONTEXT_AMD64 0x00100000u
#define CONTEXT_CONTROL (CONTEXT_AMD64 | 0x00000001u)
#define CONTEXT_INTEGER (CONTEXT_AMD64 | 0x00000002u)

// The x86-64 register record: CONTEXT_CONTROL covers Rip, Rsp, Rbp and EFlags, CONTEXT_INTEGER
// the other integer registers.
typedef struct _CONTEXT
{
    DWORD ContextFlags;
    DWORD EFlags;
    ULONGLONG Rax;
    ULONGLONG Rcx;
    ULONGLONG Rdx;
    ULONGLONG Rbx;
    ULONGLONG Rsp;
    ULONGLONG Rbp;
    ULONGLONG Rsi;
    ULONGLONG Rdi;
    ULONGLONG R8;
    ULONGLONG R9;
    ULONGLONG R10;
    ULONGLONG R11;
    ULONGLONG R12;
    ULONGLONG R13;
    ULONGLONG R14;
    ULONGLONG R15;
    ULONGLONG Rip;
} CONTEXT, *PCONTEXT;

typedef struct _EXCEPTION_POINTERS
{
    PEXCEPTION_RECORD ExceptionRecord;
    PCONTEXT ContextRecord;
} EXCEPTION_POINTERS, *PEXCEPTION_POINTERS;

typedef LONG(WINAPI* LPTOP_LEVEL_EXCEPTION_FILTER)(PEXCEPTION_POINTERS pExceptionInfo);
// Installs the filter (null uninstalls) and returns the previous one.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER pFilter);
// True when the uSize bytes at p cannot all be read.
BOOL IsBadReadPtr(const void* p, UINT_PTR uSize);
