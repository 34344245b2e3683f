// Unhandled-exception filter over the fatal signals, and the readable-memory test.
#include "win32_kernel.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace
{
constexpr int k_FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
constexpr int k_FATAL_SIGNAL_COUNT = sizeof(k_FATAL_SIGNALS) / sizeof(k_FATAL_SIGNALS[0]);

// Atomic because a signal handler may read it on one thread while another replaces the filter.
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> s_pFilter{nullptr};
// The actions in force before Install, index for index with k_FATAL_SIGNALS, so that Uninstall can
// put them back.
struct sigaction s_aPrevious[k_FATAL_SIGNAL_COUNT];
bool s_bInstalled = false;
// Set by the first fault that reaches the filter and not cleared again, so the filter runs at most
// once in the process.
std::atomic<bool> s_bInFilter{false};

// Room for the handler when the fault is a stack overflow.
alignas(16) unsigned char s_aAlternateStack[64 * 1024];

// Translates a signal and its si_code into the exception code a Windows filter expects. An integer
// division by zero arrives as SIGFPE with FPE_INTDIV and becomes EXCEPTION_INT_DIVIDE_BY_ZERO;
// SIGABRT has no case and takes the default, STATUS_FATAL_APP_EXIT.
DWORD ExceptionCodeOf(int iSignal, int iCode)
{
    switch (iSignal)
    {
    case SIGSEGV:
        return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS:
        return iCode == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGILL:
        return (iCode == ILL_PRVOPC || iCode == ILL_PRVREG) ? EXCEPTION_PRIV_INSTRUCTION
                                                            : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGTRAP:
        return iCode == TRAP_TRACE ? EXCEPTION_SINGLE_STEP : EXCEPTION_BREAKPOINT;
    case SIGFPE:
        switch (iCode)
        {
        case FPE_INTDIV:
            return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF:
            return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV:
            return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF:
            return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND:
            return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES:
            return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTSUB:
            return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
        default:
            return EXCEPTION_FLT_INVALID_OPERATION;
        }
    default:
        return STATUS_FATAL_APP_EXIT;
    }
}

// Copies the x86-64 registers as they were when the signal struck, not those of the handler, so a
// stack walk from Rip, Rsp and Rbp starts at the fault. ContextFlags names only the integer and
// control groups, as no others are filled.
void FillContext(const ucontext_t* pContext, CONTEXT& rContext)
{
    const greg_t* pRegisters = pContext->uc_mcontext.gregs;
    const auto Whole = [pRegisters](int iRegister)
    { return static_cast<ULONGLONG>(pRegisters[iRegister]); };
    rContext.ContextFlags = CONTEXT_INTEGER | CONTEXT_CONTROL;
    rContext.EFlags = static_cast<DWORD>(Whole(REG_EFL));
    rContext.Rax = Whole(REG_RAX);
    rContext.Rcx = Whole(REG_RCX);
    rContext.Rdx = Whole(REG_RDX);
    rContext.Rbx = Whole(REG_RBX);
    rContext.Rsp = Whole(REG_RSP);
    rContext.Rbp = Whole(REG_RBP);
    rContext.Rsi = Whole(REG_RSI);
    rContext.Rdi = Whole(REG_RDI);
    rContext.R8 = Whole(REG_R8);
    rContext.R9 = Whole(REG_R9);
    rContext.R10 = Whole(REG_R10);
    rContext.R11 = Whole(REG_R11);
    rContext.R12 = Whole(REG_R12);
    rContext.R13 = Whole(REG_R13);
    rContext.R14 = Whole(REG_R14);
    rContext.R15 = Whole(REG_R15);
    rContext.Rip = Whole(REG_RIP);
}

// Expects a zeroed record: signals other than SIGSEGV and SIGBUS leave NumberParameters at 0.
void FillRecord(int iSignal, const siginfo_t* pInfo, const ucontext_t* pContext,
                EXCEPTION_RECORD& rRecord)
{
    rRecord.ExceptionCode = ExceptionCodeOf(iSignal, pInfo->si_code);
    rRecord.ExceptionAddress = reinterpret_cast<LPVOID>(pContext->uc_mcontext.gregs[REG_RIP]);
    if (iSignal == SIGSEGV || iSignal == SIGBUS)
    {
        // Bit 1 of the page-fault error code is set for a write.
        const uint64_t uError = static_cast<uint64_t>(pContext->uc_mcontext.gregs[REG_ERR]);
        // The two values follow the Windows access-violation layout: kind of access, then address.
        // An error code of 6 has bit 1 set and gives 1, a write; 4 gives 0.
        rRecord.NumberParameters = 2;
        rRecord.ExceptionInformation[0] = (uError & 2u) != 0 ? 1u : 0u;
        rRecord.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(pInfo->si_addr);
    }
}

void RestoreDefault(int iSignal)
{
    struct sigaction sDefault;
    std::memset(&sDefault, 0, sizeof(sDefault));
    sDefault.sa_handler = SIG_DFL;
    sigemptyset(&sDefault.sa_mask);
    sigaction(iSignal, &sDefault, nullptr);
}

// Runs in signal context on the faulting thread. It builds the Windows records on its own stack,
// so the pointers given to the filter are valid only during that call. The filter's return value
// is not used: the process goes on to end by the original signal, which keeps the exit status and
// core dump of a real crash.
void OnFatalSignal(int iSignal, siginfo_t* pInfo, void* pRawContext)
{
    LPTOP_LEVEL_EXCEPTION_FILTER pFilter = s_pFilter.load();
    // A fault inside the filter itself goes straight to the default action.
    if (pFilter != nullptr && !s_bInFilter.exchange(true))
    {
        EXCEPTION_RECORD sRecord;
        std::memset(&sRecord, 0, sizeof(sRecord));
        CONTEXT sContext;
        std::memset(&sContext, 0, sizeof(sContext));
        const ucontext_t* pContext = static_cast<const ucontext_t*>(pRawContext);
        FillRecord(iSignal, pInfo, pContext, sRecord);
        FillContext(pContext, sContext);
        EXCEPTION_POINTERS sPointers{&sRecord, &sContext};
        pFilter(&sPointers);
    }
    // The signal is blocked while we run: raised again, it ends the process once we return;
    // a hardware fault also repeats on return.
    RestoreDefault(iSignal);
    // Needs the default action restored first; otherwise the pending signal would enter this
    // handler again.
    raise(iSignal);
}

// The alternate stack is registered before the handlers, because SA_ONSTACK has an effect only on
// a thread that has one. A handler on the overflowed stack itself would fault at once.
void Install()
{
    stack_t sStack;
    std::memset(&sStack, 0, sizeof(sStack));
    sStack.ss_sp = s_aAlternateStack;
    sStack.ss_size = sizeof(s_aAlternateStack);
    sigaltstack(&sStack, nullptr);

    struct sigaction sAction;
    std::memset(&sAction, 0, sizeof(sAction));
    sAction.sa_sigaction = OnFatalSignal;
    sAction.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sAction.sa_mask);
    for (int i = 0; i < k_FATAL_SIGNAL_COUNT; ++i)
    {
        // Saves the old action in the same call. SetUnhandledExceptionFilter calls Install only
        // while s_bInstalled is false; a second run would save OnFatalSignal as its own
        // predecessor.
        sigaction(k_FATAL_SIGNALS[i], &sAction, &s_aPrevious[i]);
    }
    s_bInstalled = true;
}

void Uninstall()
{
    for (int i = 0; i < k_FATAL_SIGNAL_COUNT; ++i)
    {
        sigaction(k_FATAL_SIGNALS[i], &s_aPrevious[i], nullptr);
    }
    s_bInstalled = false;
}
} // namespace

// The filter is stored before the handlers go in, so a fault just after Install already finds it.
// Replacing one filter by another leaves the handlers alone, and null takes them out again.
// Returns the filter that was set before, null if none.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER pFilter)
{
    LPTOP_LEVEL_EXCEPTION_FILTER pPrevious = s_pFilter.exchange(pFilter);
    if (pFilter != nullptr && !s_bInstalled)
    {
        Install();
    }
    else if (pFilter == nullptr && s_bInstalled)
    {
        Uninstall();
    }
    return pPrevious;
}

// Tells whether all uSize bytes can be read, without risking a fault in this process. An empty
// range is readable whatever the pointer, so the size is tested before null.
BOOL IsBadReadPtr(const void* p, UINT_PTR uSize)
{
    if (uSize == 0)
    {
        return FALSE;
    }
    if (p == nullptr)
    {
        return TRUE;
    }
    // The kernel copies from our memory into a pipe and answers EFAULT instead of faulting.
    int aPipe[2];
    // Without a pipe nothing can be tested, and the answer is then "not readable".
    if (pipe2(aPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        return TRUE;
    }
    const unsigned char* pBytes = static_cast<const unsigned char*>(p);
    bool bBad = false;
    UINT_PTR uDone = 0;
    // Each round tests up to 4096 bytes and drains them again: 10000 bytes go as 4096, 4096 and
    // 1808. Without the read the pipe would fill, and the failing non-blocking write would be
    // taken for bad memory.
    while (uDone < uSize && !bBad)
    {
        const UINT_PTR uChunk = uSize - uDone < 4096 ? uSize - uDone : 4096;
        // The raw system call: a sanitizer's checked write would stop at its own red zones.
        const ssize_t iWritten = syscall(SYS_write, aPipe[1], pBytes + uDone, uChunk);
        if (iWritten <= 0)
        {
            bBad = true;
            break;
        }
        unsigned char aSink[4096];
        const ssize_t iRead = read(aPipe[0], aSink, static_cast<size_t>(iWritten));
        (void)iRead;
        // Advances by what was really written. After a short write the next round starts at the
        // first untested byte, and fails there if that byte is unreadable.
        uDone += static_cast<UINT_PTR>(iWritten);
    }
    close(aPipe[0]);
    close(aPipe[1]);
    return bBad ? TRUE : FALSE;
}
