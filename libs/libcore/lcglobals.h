#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "lcmemorymanager.h" // held by value

class lcFileManager;
class lcIniManager;
struct _EXCEPTION_POINTERS; // EXCEPTION_POINTERS of the Win32 stand-in
struct _CONTEXT;            // CONTEXT of the Win32 stand-in

// Error channels: every failure of the system is reported through one of these entries.
enum E_ERRORCHANNEL
{
    E_ERRORCHANNEL_ERROR = 0,
    E_ERRORCHANNEL_ASSERT = 1,
    E_ERRORCHANNEL_TRACE = 2,
    E_ERRORCHANNEL_DISPLAY = 3,
    E_ERRORCHANNEL_MEMORY_ERROR = 4,
    E_ERRORCHANNEL_LEAK_REPORT = 5,
    E_ERRORCHANNEL_LEAK = 6,
    E_ERRORCHANNEL_R = 7,
    E_ERRORCHANNEL_LOG = 8,
    E_ERRORCHANNEL_MAX = 15
};

// Bits of the answer word of a channel callback, tested independently.
enum : int32_t
{
    k_ANSWER_BREAK = 1,  // break into the debugger
    k_ANSWER_EXIT = 2,   // ErrorExit with the site's exit code
    k_ANSWER_DISABLE = 4 // the site stays silent for the rest of the process
};

struct lcErrorReport;
typedef int32_t (*lcErrorCallback)(const lcErrorReport& rReport); // returns the answer word

struct lcErrorChannel
{
    lcErrorCallback m_pCallback; // null: the channel swallows its reports
    const char* m_pName;         // may be null; borrowed
    int32_t m_iId;               // the entry's own index
};

// Built on the stack by a report site.
struct lcErrorReport
{
    static constexpr size_t k_MESSAGE_SIZE = 260;

    const lcErrorChannel* m_pChannel;
    const char* m_pFile; // source path as compiled
    int32_t m_iLine;
    const char* m_pExpression; // failed condition of an assertion, else null
    char m_aMessage[k_MESSAGE_SIZE];

    lcErrorReport(const lcErrorChannel* pChannel, const char* pFile, int32_t iLine,
                  const char* pExpression);
    // printf formatting, cut to 258 characters; a null format leaves the message unchanged.
    void Format(const char* pFormat, ...) __attribute__((format(printf, 2, 3)));
};

// The run-time services of one pass of the restart loop: error channels, memory manager,
// crash handler (unless a fuzzer, sanitizer or debugger already catches the fatal signals), file
// manager and INI manager. Created with new (C heap, because the memory
// manager lives inside it) before anything else and deleted after everything else.
class lcGlobals
{
public:
    lcGlobals();  // publishes g_pGlobals
    ~lcGlobals(); // reports leaks, tears down in reverse order, clears g_pGlobals
    lcGlobals(const lcGlobals&) = delete;
    lcGlobals& operator=(const lcGlobals&) = delete;

    lcErrorChannel* GetChannel(int32_t iIndex) { return &m_aChannels[iIndex]; } // no bound check
    // Rebinds a registered entry (index up to the last channel index); otherwise nothing.
    void SetChannel(int32_t iIndex, lcErrorCallback pCallback, const char* pName);
    // Fills the entry after the last one; returns its index, or -1 when the table is full.
    int32_t RegisterChannel(lcErrorCallback pCallback, const char* pName);
    int32_t GetLastChannel() const { return m_iLastChannel; }

    lcMemoryManager& GetMemoryManager() { return *m_sMemory; }
    lcFileManager* GetFileManager() const { return m_pFileManager; }
    lcIniManager* GetIniManager() const { return m_pIniManager; }
    bool HasCrashHandler() const { return m_bCrashHandler; }

private:
    void InstallCrashHandler();

    lcErrorChannel m_aChannels[E_ERRORCHANNEL_MAX];
    int32_t m_iLastChannel = -1;              // index of the last registered entry
    std::optional<lcMemoryManager> m_sMemory; // built after the first channels exist
    lcFileManager* m_pFileManager = nullptr;  // owned, also g_pFileManager
    lcIniManager* m_pIniManager = nullptr;    // owned, also g_pIniManager
    bool m_bCrashHandler = false;             // this pass installed CrashReportFilter
};

extern lcGlobals* g_pGlobals;

[[noreturn]] void ErrorExit(int32_t iCode);
// printf into pBuffer, cut to uSize - 1 characters; a null format writes nothing. Returns the
// characters written.
int32_t lcSnprintf(char* pBuffer, size_t uSize, const char* pFormat, ...)
    __attribute__((format(printf, 3, 4)));

// Writes pText as the original platform's text mode does: every "\n" reaches the file as CR LF.
void lcPutText(std::FILE* pFile, const char* pText);

// Channel callbacks.
int32_t DebugOutputCallback(const lcErrorReport& rReport);
int32_t MessageBoxCallback(const lcErrorReport& rReport);
int32_t LogFileCallback(const lcErrorReport& rReport);
int32_t LeakReportCallback(const lcErrorReport& rReport);
int32_t LeakLineCallback(const lcErrorReport& rReport);

// Writes "./BugReport.txt"; always answers EXCEPTION_CONTINUE_SEARCH.
int32_t CrashReportFilter(_EXCEPTION_POINTERS* pExceptionInfo);
// The register sections of the crash report.
void WriteCrashContext(std::FILE* pFile, const _CONTEXT* pContext);

// ---- Report sites. The site's own flag (null: none) is cleared by a disable answer; an exit
// answer ends the process with iExitCode. Nothing happens without g_pGlobals or when the
// channel has no callback.
void lcReportAt(int32_t iChannel, int32_t iExitCode, bool* pSiteFlag, const char* pFile,
                int32_t iLine, const char* pExpression, const char* pFormat, ...)
    __attribute__((format(printf, 7, 8)));
// An assertion site without a message: "No comment".
void lcReportAssert(bool* pSiteFlag, const char* pFile, int32_t iLine, const char* pExpression);
void lcReportAssert(bool* pSiteFlag, const char* pFile, int32_t iLine, const char* pExpression,
                    const char* pFormat, ...) __attribute__((format(printf, 5, 6)));

// LC_ASSERT(cond) or LC_ASSERT(cond, "fmt", ...): channel 1, exit code -1, one flag per site;
// cond is evaluated once.
#define LC_ASSERT(cond, ...)                                                                       \
    do                                                                                             \
    {                                                                                              \
        static bool s_bLcSiteEnabled = true;                                                       \
        if (!(cond) && s_bLcSiteEnabled)                                                           \
        {                                                                                          \
            lcReportAssert(&s_bLcSiteEnabled, __FILE__, __LINE__,                                  \
                           #cond __VA_OPT__(, ) __VA_ARGS__);                                      \
        }                                                                                          \
    } while (0)

// LC_ASSERT_AS(cond, "expression", ...): as LC_ASSERT, reporting the given expression text
// where the failed condition is not written as the report names it.
#define LC_ASSERT_AS(cond, pExpression, ...)                                                       \
    do                                                                                             \
    {                                                                                              \
        static bool s_bLcSiteEnabled = true;                                                       \
        if (!(cond) && s_bLcSiteEnabled)                                                           \
        {                                                                                          \
            lcReportAssert(&s_bLcSiteEnabled, __FILE__, __LINE__,                                  \
                           pExpression __VA_OPT__(, ) __VA_ARGS__);                                \
        }                                                                                          \
    } while (0)

#define LC_REPORT(iChannel, iExitCode, ...)                                                        \
    lcReportAt((iChannel), (iExitCode), nullptr, __FILE__, __LINE__, nullptr, __VA_ARGS__)
#define LC_ERROR(...) LC_REPORT(E_ERRORCHANNEL_ERROR, 0, __VA_ARGS__)
#define LC_TRACE(...) LC_REPORT(E_ERRORCHANNEL_TRACE, -2, __VA_ARGS__)
#define LC_LOG(...) LC_REPORT(E_ERRORCHANNEL_LOG, -8, __VA_ARGS__)
