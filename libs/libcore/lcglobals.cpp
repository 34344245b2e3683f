/*
 * Carries failure reports to callbacks and acts on their answers, and builds and tears down the
 * services of one pass. A report site goes through Fire, which looks up the channel in g_pGlobals,
 * formats the message, calls the channel's callback and carries out the bits it returns. The
 * callbacks write to the debugger, a message box or the log file. lcGlobals fills the channel
 * table by index, so its registrations must keep the order of E_ERRORCHANNEL, and message boxes
 * are bound only once the managers exist. While no lcGlobals is published, reports are dropped.
 */
#include "lcglobals.h"

#include "lcfilemanager.h"
#include "lcfilesystem.h"
#include "lcinimanager.h"

#include <windows.h>

#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

lcGlobals* g_pGlobals = nullptr;

namespace
{
// Passed to vsnprintf as 259 to leave room for the terminator, inside the 260 bytes of m_aMessage.
constexpr size_t k_REPORT_CHARS = 258;          // message characters kept by lcErrorReport::Format
constexpr size_t k_BOX_BUFFER = 256;            // caption and text of a box: at most 254 characters
constexpr size_t k_DEBUG_BUFFER = 256;          // one debugger line: at most 254 characters
constexpr uintmax_t k_LOG_MAX_BYTES = 20971520; // 20 MiB: a larger "ErrorLog.txt" starts over
constexpr const char* k_LOG_FILE = "ErrorLog.txt";
constexpr const char* k_CRASH_FILE = "./BugReport.txt";

// Process-wide: they outlive the passes of the restart loop.
bool s_bLogChecked = false;
LPTOP_LEVEL_EXCEPTION_FILTER s_pPreviousFilter = nullptr;
int32_t s_iCrashHandlers = 0; // passes alive whose CrashReportFilter is installed

// A fuzzer, a sanitizer or a debugger that already catches a fatal signal reports the crash
// itself, with the input that caused it; the crash report would take that away from it.
bool AnotherCrashHandlerWatches()
{
    const int aSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
    for (const int iSignal : aSignals)
    {
        struct sigaction sCurrent;
        // A null new action makes sigaction only read the current one, so the check changes no
        // handler.
        if (sigaction(iSignal, nullptr, &sCurrent) == 0 && sCurrent.sa_handler != SIG_DFL &&
            sCurrent.sa_handler != SIG_IGN)
        {
            return true;
        }
    }
    return false;
}
} // namespace

// Program file name for the crash report, at most 63 characters (read by lccrashreport.cpp).
char g_aCrashProgramName[64] = "";

namespace
{
// Cuts at the last backslash and looks for a slash only when there is none: "src/a.cpp" gives
// "a.cpp". The result points into pPath, so it lives no longer than that text.
const char* ShortFileName(const char* pPath)
{
    if (pPath == nullptr)
    {
        return "";
    }
    const char* pCut = std::strrchr(pPath, '\\');
    if (pCut == nullptr)
    {
        pCut = std::strrchr(pPath, '/');
    }
    return pCut != nullptr ? pCut + 1 : pPath;
}

const char* ChannelName(const lcErrorReport& rReport)
{
    return rReport.m_pChannel->m_pName;
}

void SendDebugLine(const lcErrorReport& rReport)
{
    char aLine[k_DEBUG_BUFFER];
    const char* pName = ChannelName(rReport);
    if (pName != nullptr)
    {
        lcSnprintf(aLine, k_DEBUG_BUFFER - 1, "%s(%d) : %s -> %s\n", rReport.m_pFile,
                   rReport.m_iLine, pName, rReport.m_aMessage);
    }
    else
    {
        lcSnprintf(aLine, k_DEBUG_BUFFER - 1, "%s(%d) : -> %s\n", rReport.m_pFile, rReport.m_iLine,
                   rReport.m_aMessage);
    }
    OutputDebugStringA(aLine);
}

// Common path of the report sites. Returns the callback's answer, or 0 when the report was
// dropped. The caller that started pArguments also has to end it.
int32_t Fire(int32_t iChannel, int32_t iExitCode, bool* pSiteFlag, const char* pFile, int32_t iLine,
             const char* pExpression, const char* pFormat, va_list pArguments)
{
    // GetChannel has no bound check, so the range is tested first. An index in range but not yet
    // registered finds a zeroed entry, whose null callback drops the report below.
    if (g_pGlobals == nullptr || iChannel < 0 || iChannel >= E_ERRORCHANNEL_MAX)
    {
        return 0;
    }
    const lcErrorChannel* pChannel = g_pGlobals->GetChannel(iChannel);
    if (pChannel->m_pCallback == nullptr)
    {
        return 0;
    }
    lcErrorReport sReport(pChannel, pFile, iLine, pExpression);
    if (pFormat != nullptr)
    {
        std::vsnprintf(sReport.m_aMessage, k_REPORT_CHARS + 1, pFormat, pArguments);
    }
    const int32_t iAnswer = pChannel->m_pCallback(sReport);
    // The exit comes last because it does not return: an answer of 5 silences the site and then
    // breaks, and 6 silences it and then ends the process.
    if ((iAnswer & k_ANSWER_DISABLE) != 0 && pSiteFlag != nullptr)
    {
        *pSiteFlag = false;
    }
    if ((iAnswer & k_ANSWER_BREAK) != 0)
    {
        DebugBreak();
    }
    if ((iAnswer & k_ANSWER_EXIT) != 0)
    {
        ErrorExit(iExitCode);
    }
    return iAnswer;
}
} // namespace

// ---- Reports

lcErrorReport::lcErrorReport(const lcErrorChannel* pChannel, const char* pFile, int32_t iLine,
                             const char* pExpression)
    : m_pChannel(pChannel), m_pFile(pFile), m_iLine(iLine), m_pExpression(pExpression)
{
    // Keeps the message a valid empty string when no format follows.
    m_aMessage[0] = '\0';
}

void lcErrorReport::Format(const char* pFormat, ...)
{
    if (pFormat == nullptr)
    {
        return;
    }
    va_list pArguments;
    va_start(pArguments, pFormat);
    std::vsnprintf(m_aMessage, k_REPORT_CHARS + 1, pFormat, pArguments);
    va_end(pArguments);
}

void lcReportAt(int32_t iChannel, int32_t iExitCode, bool* pSiteFlag, const char* pFile,
                int32_t iLine, const char* pExpression, const char* pFormat, ...)
{
    va_list pArguments;
    va_start(pArguments, pFormat);
    Fire(iChannel, iExitCode, pSiteFlag, pFile, iLine, pExpression, pFormat, pArguments);
    va_end(pArguments);
}

void lcReportAssert(bool* pSiteFlag, const char* pFile, int32_t iLine, const char* pExpression)
{
    lcReportAt(E_ERRORCHANNEL_ASSERT, -E_ERRORCHANNEL_ASSERT, pSiteFlag, pFile, iLine, pExpression,
               "No comment");
}

void lcReportAssert(bool* pSiteFlag, const char* pFile, int32_t iLine, const char* pExpression,
                    const char* pFormat, ...)
{
    // Variadic arguments cannot be passed on to lcReportAt, so this overload starts its own list
    // and calls Fire directly.
    va_list pArguments;
    va_start(pArguments, pFormat);
    Fire(E_ERRORCHANNEL_ASSERT, -E_ERRORCHANNEL_ASSERT, pSiteFlag, pFile, iLine, pExpression,
         pFormat, pArguments);
    va_end(pArguments);
}

void ErrorExit(int32_t iCode)
{
    // std::exit runs the atexit handlers and static destructors but does not unwind the stack, so
    // the locals of the callers are not destroyed.
    std::exit(iCode);
}

int32_t lcSnprintf(char* pBuffer, size_t uSize, const char* pFormat, ...)
{
    if (pFormat == nullptr || pBuffer == nullptr || uSize == 0)
    {
        return 0;
    }
    va_list pArguments;
    va_start(pArguments, pFormat);
    const int iWanted = std::vsnprintf(pBuffer, uSize, pFormat, pArguments);
    va_end(pArguments);
    // A negative result means the formatting failed; the buffer is emptied so that no half-written
    // text is used.
    if (iWanted < 0)
    {
        pBuffer[0] = '\0';
        return 0;
    }
    // vsnprintf returns the length it wanted, not what fitted: "abcdef" into 4 bytes wants 6,
    // stores "abc" and returns 3 here.
    return static_cast<size_t>(iWanted) < uSize ? iWanted : static_cast<int32_t>(uSize - 1);
}

// ---- Callbacks

int32_t DebugOutputCallback(const lcErrorReport& rReport)
{
    SendDebugLine(rReport);
    return 0;
}

// Sends the line to the debugger first, so it is there while the box waits. A report with an
// expression gets the assertion box, the others the error box, and the pressed button becomes the
// answer word.
int32_t MessageBoxCallback(const lcErrorReport& rReport)
{
    char aLine[k_REPORT_CHARS + 512];
    const char* pName = ChannelName(rReport) != nullptr ? ChannelName(rReport) : "";
    lcSnprintf(aLine, sizeof(aLine), "%s(%d) : %s -> %s\n", rReport.m_pFile, rReport.m_iLine, pName,
               rReport.m_aMessage);
    OutputDebugStringA(aLine);

    const char* pShortFile = ShortFileName(rReport.m_pFile);
    char aCaption[k_BOX_BUFFER];
    char aText[k_BOX_BUFFER];
    if (rReport.m_pExpression != nullptr)
    {
        lcSnprintf(aCaption, k_BOX_BUFFER - 1, "Assertion failed : %s", rReport.m_pExpression);
        lcSnprintf(aText, k_BOX_BUFFER - 1,
                   "%s(%d):\n%s\nWould you like to debug ? (Cancel for no more)", pShortFile,
                   rReport.m_iLine, rReport.m_aMessage);
        const int iPressed =
            MessageBoxA(GetActiveWindow(), aText, aCaption,
                        MB_YESNOCANCEL | MB_ICONINFORMATION | MB_TASKMODAL | MB_SETFOREGROUND);
        switch (iPressed)
        {
        case IDYES:
            return k_ANSWER_BREAK;
        case IDCANCEL:
            return k_ANSWER_DISABLE;
        case IDABORT: // only from an unattended answer: lets a test end the process here
            return k_ANSWER_EXIT;
        default:
            return 0;
        }
    }
    lcSnprintf(aCaption, k_BOX_BUFFER - 1, "Error %s", pName);
    lcSnprintf(aText, k_BOX_BUFFER - 1, "%s(%u):\n%s", pShortFile,
               static_cast<uint32_t>(rReport.m_iLine), rReport.m_aMessage);
    const int iPressed =
        MessageBoxA(GetActiveWindow(), aText, aCaption,
                    MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
    switch (iPressed)
    {
    case IDABORT:
        return k_ANSWER_EXIT;
    case IDRETRY:
        return k_ANSWER_BREAK;
    case IDIGNORE:
        return k_ANSWER_DISABLE;
    default:
        return 0;
    }
}

int32_t LeakReportCallback(const lcErrorReport& rReport)
{
    SendDebugLine(rReport);
    char aText[k_BOX_BUFFER];
    lcSnprintf(aText, k_BOX_BUFFER - 1, "%s\nYes to see all, No otherwise", rReport.m_aMessage);
    const char* pName = ChannelName(rReport) != nullptr ? ChannelName(rReport) : "";
    MessageBoxA(nullptr, aText, pName,
                MB_YESNO | MB_ICONINFORMATION | MB_TASKMODAL | MB_SETFOREGROUND);
    return 0;
}

int32_t LeakLineCallback(const lcErrorReport& rReport)
{
    OutputDebugStringA(rReport.m_aMessage);
    OutputDebugStringA("\n");
    return 0;
}

// Puts a carriage return before each line feed by hand, so "a\nb" is passed on as 4 characters: a,
// CR, LF, b. pText must not be null.
void lcPutText(std::FILE* pFile, const char* pText)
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

int32_t LogFileCallback(const lcErrorReport& rReport)
{
    // The size is tested once per process, before the first line is written, so a log may grow
    // past the limit during a run and starts over in the next one.
    if (!s_bLogChecked)
    {
        s_bLogChecked = true;
        std::error_code tError;
        const uintmax_t uSize = std::filesystem::file_size(k_LOG_FILE, tError);
        if (!tError && uSize > k_LOG_MAX_BYTES)
        {
            std::filesystem::remove(k_LOG_FILE, tError);
        }
    }
    // Opened and closed for each report, so lines already logged do not wait in a buffer if the
    // process dies later.
    std::FILE* pFile = std::fopen(k_LOG_FILE, "a+t");
    if (pFile == nullptr)
    {
        return 0;
    }
    SYSTEMTIME sTime;
    GetLocalTime(&sTime);
    const char* pName = ChannelName(rReport) != nullptr ? ChannelName(rReport) : "";
    char aHead[64];
    // The format %15.15s pads a short file name to 15 characters and cuts a longer one, which
    // keeps the name column at one width.
    lcSnprintf(aHead, sizeof(aHead), "%02d:%02d:%02d %15.15s(%3d) : ", sTime.wHour, sTime.wMinute,
               sTime.wSecond, ShortFileName(rReport.m_pFile), rReport.m_iLine);
    lcPutText(pFile, aHead);
    lcPutText(pFile, pName);
    lcPutText(pFile, " -> ");
    lcPutText(pFile, rReport.m_aMessage);
    lcPutText(pFile, "\n");
    std::fclose(pFile);
    return 0;
}

// ---- lcGlobals

lcGlobals::lcGlobals()
{
    std::memset(m_aChannels, 0, sizeof(m_aChannels));
    // Published before the first registration so that a report raised during construction finds
    // the table.
    g_pGlobals = this;
    // These four take indices 0 to 3, as E_ERRORCHANNEL numbers them; the memory manager then
    // takes 4 to 7 and the log 8. Moving one would send reports to the wrong callback.
    RegisterChannel(DebugOutputCallback, "ERROR");
    RegisterChannel(DebugOutputCallback, "ASSERT");
    RegisterChannel(DebugOutputCallback, nullptr);
    RegisterChannel(nullptr, "Display info");

    m_sMemory.emplace(); // registers 4 "MEMORY ERROR" .. 7 "R"
    InstallCrashHandler();

    m_pFileManager = LC_NEW(lcFileManager)();
    m_pFileManager->Register(LC_NEW(lcFileSystem)()); // disk file system 0, "ANSI"
    g_pFileManager = m_pFileManager;
    m_pIniManager = LC_NEW(lcIniManager)();
    g_pIniManager = m_pIniManager;

    // Rebinding keeps the indices. Until here errors and assertions only reach the debugger
    // output, so their reports open no box while the managers are being built.
    SetChannel(E_ERRORCHANNEL_ERROR, MessageBoxCallback, "ERROR");
    SetChannel(E_ERRORCHANNEL_ASSERT, MessageBoxCallback, "ASSERT");
    SetChannel(E_ERRORCHANNEL_TRACE, DebugOutputCallback, nullptr);
    RegisterChannel(LogFileCallback, "LOG");

    srand_msvc(0); // every pass starts the same random sequence
}

lcGlobals::~lcGlobals()
{
    // The managers go first, so that they are already gone when ReportLeaks runs; that call still
    // needs the channels, so g_pGlobals is cleared last.
    LC_DELETE(m_pIniManager);
    LC_DELETE(m_pFileManager); // deletes its file systems, clears g_pFileManager
    if (m_bCrashHandler)
    {
        SetUnhandledExceptionFilter(s_pPreviousFilter);
        s_pPreviousFilter = nullptr;
        m_bCrashHandler = false;
        --s_iCrashHandlers;
    }
    m_sMemory->ReportLeaks();
    m_sMemory.reset();
    g_pGlobals = nullptr;
}

void lcGlobals::InstallCrashHandler()
{
    if (s_iCrashHandlers == 0 && AnotherCrashHandlerWatches())
    {
        return;
    }
    // A report that cannot be deleted (read-only, as Windows refuses to delete it) is kept, and
    // the pass then runs without a handler rather than lose it.
    std::error_code tError;
    const std::filesystem::file_status sStatus = std::filesystem::status(k_CRASH_FILE, tError);
    if (std::filesystem::exists(sStatus))
    {
        // Tested apart from remove, because on POSIX systems deleting a file depends on the
        // directory's permissions, not on the file's.
        const bool bReadOnly = (sStatus.permissions() & std::filesystem::perms::owner_write) ==
                               std::filesystem::perms::none;
        if (bReadOnly || !std::filesystem::remove(k_CRASH_FILE, tError))
        {
            return;
        }
    }
    char aModule[MAX_PATH];
    GetModuleFileNameA(nullptr, aModule, MAX_PATH);
    lcSnprintf(g_aCrashProgramName, sizeof(g_aCrashProgramName), "%s", ShortFileName(aModule));
    // By now no earlier report is left, and the program name is ready before a crash can call the
    // filter.
    s_pPreviousFilter = SetUnhandledExceptionFilter(CrashReportFilter);
    m_bCrashHandler = true;
    ++s_iCrashHandlers;
}

void lcGlobals::SetChannel(int32_t iIndex, lcErrorCallback pCallback, const char* pName)
{
    if (iIndex < 0 || iIndex > m_iLastChannel)
    {
        return;
    }
    m_aChannels[iIndex].m_pCallback = pCallback;
    m_aChannels[iIndex].m_pName = pName;
}

int32_t lcGlobals::RegisterChannel(lcErrorCallback pCallback, const char* pName)
{
    // The table has 15 entries, 0 to 14: with 14 as the last index the next would be 15, so the
    // call fails.
    if (m_iLastChannel + 1 >= E_ERRORCHANNEL_MAX)
    {
        return -1;
    }
    ++m_iLastChannel;
    m_aChannels[m_iLastChannel].m_pCallback = pCallback;
    m_aChannels[m_iLastChannel].m_pName = pName;
    m_aChannels[m_iLastChannel].m_iId = m_iLastChannel;
    return m_iLastChannel;
}
