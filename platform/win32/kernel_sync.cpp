// Critical sections, events, threads, waits and the single-instance mutex.
#include "kernel_handle.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <linux/futex.h>
#include <linux/membarrier.h>
#include <sys/single_threaded.h>
#include <sys/syscall.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
// A re-entrant lock biased towards the thread that made it (the memory manager's is taken around
// every allocation, nearly all on the main thread). That thread enters and leaves with plain
// stores; any other thread takes an inner futex lock, raises m_iRevoke and forces a barrier on
// every running thread of the process (membarrier), so that the biased thread either sees the
// request or has its m_iBiasBusy seen: a Dekker handshake whose cost falls on the rare side.
// When other threads take the lock often, the bias is dropped for good and m_iRevoke stays up.
struct sCriticalSection
{
    std::atomic<int> m_iState;             // inner lock: 0 free, 1 held, 2 held with waiters
    std::atomic<int> m_iOwner;             // thread number of the holder, 0 when free
    std::atomic<int> m_iBias;              // biased thread's number; 0 once dropped or never
    std::atomic<int> m_iBiasBusy;          // 1 while the biased thread holds or tries its path
    std::atomic<int> m_iRevoke;            // 1 while another path holds or wants the lock
    std::atomic<uint64_t> m_uBiasedEnters; // written by the biased thread only
    uint32_t m_uOtherEnters;               // under the inner lock
    int m_iRecursion;                      // touched by the holder only
    int m_iHold;                           // E_HOLD_*, touched by the holder only
};
static_assert(sizeof(sCriticalSection) <= sizeof(CRITICAL_SECTION::m_aStorage));
static_assert(alignof(sCriticalSection) <= alignof(CRITICAL_SECTION));

enum : int
{
    E_HOLD_BIASED, // the biased thread's plain stores
    E_HOLD_INNER,  // the inner lock with the revoke handshake
    E_HOLD_LONE,   // the inner lock taken while the process had no other thread
};

// Entries through the handshake before the bias may be dropped, and the share of biased entries
// it must stay under: one forced barrier costs about as much as a few hundred biased entries save.
constexpr uint32_t k_OTHER_ENTERS_MIN = 64;
constexpr uint64_t k_BIASED_ENTERS_PER_OTHER = 256;

sCriticalSection* SectionOf(LPCRITICAL_SECTION pSection)
{
    return reinterpret_cast<sCriticalSection*>(pSection->m_aStorage);
}

int CurrentThreadNumber()
{
    static std::atomic<int> s_iNextNumber{1};
    thread_local int t_iNumber = 0;
    if (t_iNumber == 0)
    {
        t_iNumber = s_iNextNumber.fetch_add(1, std::memory_order_relaxed);
    }
    return t_iNumber;
}

void FutexWait(std::atomic<int>* pWord, int iExpected)
{
    syscall(SYS_futex, reinterpret_cast<int*>(pWord), FUTEX_WAIT_PRIVATE, iExpected, nullptr,
            nullptr, 0);
}

void FutexWakeOne(std::atomic<int>* pWord)
{
    syscall(SYS_futex, reinterpret_cast<int*>(pWord), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Whether this kernel lets the process force a barrier on its running threads; registered once.
bool CanForceBarriers()
{
    static const bool s_bCan =
        syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    return s_bCan;
}

void ForceBarrierOnAllThreads()
{
    syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
}

void LockInner(sCriticalSection* pLock)
{
    int iState = 0;
    if (pLock->m_iState.compare_exchange_strong(iState, 1, std::memory_order_acquire,
                                                std::memory_order_relaxed))
    {
        return;
    }
    if (iState != 2)
    {
        iState = pLock->m_iState.exchange(2, std::memory_order_acquire);
    }
    while (iState != 0)
    {
        FutexWait(&pLock->m_iState, 2);
        iState = pLock->m_iState.exchange(2, std::memory_order_acquire);
    }
}

void UnlockInner(sCriticalSection* pLock)
{
    if (__libc_single_threaded)
    {
        pLock->m_iState.store(0, std::memory_order_release); // nobody can be waiting
        return;
    }
    if (pLock->m_iState.exchange(0, std::memory_order_release) == 2)
    {
        FutexWakeOne(&pLock->m_iState);
    }
}

// The biased thread's side of the handshake: true when it holds the lock.
bool TryEnterBiased(sCriticalSection* pLock)
{
    pLock->m_iBiasBusy.store(1, std::memory_order_relaxed);
    // Only the compiler must keep the order: the other side's forced barrier does the rest.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (pLock->m_iRevoke.load(std::memory_order_acquire) == 0)
    {
        const uint64_t uEnters = pLock->m_uBiasedEnters.load(std::memory_order_relaxed);
        pLock->m_uBiasedEnters.store(uEnters + 1, std::memory_order_relaxed);
        return true;
    }
    pLock->m_iBiasBusy.store(0, std::memory_order_release);
    FutexWakeOne(&pLock->m_iBiasBusy);
    return false;
}

void LeaveBiased(sCriticalSection* pLock)
{
    pLock->m_iBiasBusy.store(0, std::memory_order_release);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (pLock->m_iRevoke.load(std::memory_order_relaxed) != 0)
    {
        FutexWakeOne(&pLock->m_iBiasBusy); // another thread waits for this hold to end
    }
}

// Under the inner lock: keeps the biased thread out, or drops the bias when others use the lock
// too often for the forced barriers to pay.
void RevokeBias(sCriticalSection* pLock)
{
    pLock->m_iRevoke.store(1, std::memory_order_relaxed);
    ForceBarrierOnAllThreads();
    while (pLock->m_iBiasBusy.load(std::memory_order_acquire) != 0)
    {
        FutexWait(&pLock->m_iBiasBusy, 1);
    }
    ++pLock->m_uOtherEnters;
    const uint64_t uBiased = pLock->m_uBiasedEnters.load(std::memory_order_relaxed);
    if (pLock->m_uOtherEnters >= k_OTHER_ENTERS_MIN &&
        pLock->m_uOtherEnters * k_BIASED_ENTERS_PER_OTHER > uBiased)
    {
        pLock->m_iBias.store(0, std::memory_order_relaxed); // m_iRevoke stays 1 from now on
    }
}

// A manual- or auto-reset flag that threads can wait on.
class cSignal
{
public:
    explicit cSignal(bool bManualReset, bool bInitial)
        : m_bManualReset(bManualReset), m_bSet(bInitial)
    {
    }

    void Set()
    {
        {
            std::lock_guard<std::mutex> tLock(m_tMutex);
            m_bSet = true;
        }
        m_tChanged.notify_all();
    }

    void Reset()
    {
        std::lock_guard<std::mutex> tLock(m_tMutex);
        m_bSet = false;
    }

    DWORD Wait(DWORD dwMilliseconds)
    {
        std::unique_lock<std::mutex> tLock(m_tMutex);
        const auto IsSet = [this] { return m_bSet; };
        if (dwMilliseconds == INFINITE)
        {
            m_tChanged.wait(tLock, IsSet);
        }
        else if (!m_tChanged.wait_for(tLock, std::chrono::milliseconds(dwMilliseconds), IsSet))
        {
            return WAIT_TIMEOUT;
        }
        if (!m_bManualReset)
        {
            m_bSet = false;
        }
        return WAIT_OBJECT_0;
    }

private:
    std::mutex m_tMutex;
    std::condition_variable m_tChanged;
    const bool m_bManualReset;
    bool m_bSet;
};

struct sEventHandle : sKernelHandle
{
    sEventHandle(bool bManualReset, bool bInitial) : m_tSignal(bManualReset, bInitial) {}
    DWORD Wait(DWORD dwMilliseconds) override { return m_tSignal.Wait(dwMilliseconds); }
    cSignal m_tSignal;
};

// The thread runs detached; closing its handle does not stop it, as on Windows.
struct sThreadHandle : sKernelHandle
{
    DWORD Wait(DWORD dwMilliseconds) override { return m_pFinished->Wait(dwMilliseconds); }
    std::shared_ptr<cSignal> m_pFinished = std::make_shared<cSignal>(true, false);
};

struct sMutexHandle : sKernelHandle
{
    ~sMutexHandle() override
    {
        if (m_iFile >= 0)
        {
            close(m_iFile); // releases the lock
        }
    }
    int m_iFile = -1;
};

// A folder of the user's own for the lock: the temp folder when it is private to the user (the
// tests give parallel instances temp folders of their own, which then hold names of their own),
// else the runtime folder, the data home, the home, the current folder; never a folder anyone
// may write to, such as the shared /tmp, where a stranger may plant a file or a link of its name.
bool IsPrivateFolder(const char* pPath)
{
    struct stat sInfo;
    return pPath != nullptr && pPath[0] == '/' && stat(pPath, &sInfo) == 0 &&
           S_ISDIR(sInfo.st_mode) && sInfo.st_uid == getuid() && (sInfo.st_mode & S_IWOTH) == 0;
}

std::string LockFolder()
{
    for (const char* pVariable : {"TMPDIR", "XDG_RUNTIME_DIR", "XDG_DATA_HOME"})
    {
        const char* pPath = std::getenv(pVariable);
        if (IsPrivateFolder(pPath))
        {
            return pPath;
        }
    }
    const char* pHome = std::getenv("HOME");
    if (pHome != nullptr && pHome[0] == '/')
    {
        const std::string sShare = std::string(pHome) + "/.local/share";
        if (IsPrivateFolder(sShare.c_str()))
        {
            return sShare;
        }
        if (IsPrivateFolder(pHome))
        {
            return pHome;
        }
    }
    // No home to write in (a missing or foreign HOME): a folder of the user's own in the shared
    // temp folder, made private here; a planted one fails the check and is not used.
    const std::string sOwn = "/tmp/quorvel-" + std::to_string(getuid());
    mkdir(sOwn.c_str(), 0700);
    return IsPrivateFolder(sOwn.c_str()) ? sOwn : ".";
}

std::string LockFilePath(LPCSTR pName)
{
    std::string sPath = LockFolder() + "/quorvel-";
    for (const char* p = pName; *p != '\0'; ++p)
    {
        const char c = *p;
        const bool bPlain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        sPath += bPlain ? c : '_';
    }
    return sPath + ".lock";
}
} // namespace

sKernelHandle* KernelHandleFromHandle(HANDLE hHandle)
{
    if (hHandle == nullptr || hHandle == INVALID_HANDLE_VALUE)
    {
        return nullptr;
    }
    return static_cast<sKernelHandle*>(hHandle);
}

void InitializeCriticalSection(LPCRITICAL_SECTION pSection)
{
    sCriticalSection* pLock = new (pSection->m_aStorage) sCriticalSection;
    const bool bBiased = CanForceBarriers();
    pLock->m_iState.store(0, std::memory_order_relaxed);
    pLock->m_iOwner.store(0, std::memory_order_relaxed);
    pLock->m_iBias.store(bBiased ? CurrentThreadNumber() : 0, std::memory_order_relaxed);
    pLock->m_iBiasBusy.store(0, std::memory_order_relaxed);
    pLock->m_iRevoke.store(bBiased ? 0 : 1, std::memory_order_relaxed);
    pLock->m_uBiasedEnters.store(0, std::memory_order_relaxed);
    pLock->m_uOtherEnters = 0;
    pLock->m_iRecursion = 0;
    pLock->m_iHold = E_HOLD_INNER;
}

void EnterCriticalSection(LPCRITICAL_SECTION pSection)
{
    sCriticalSection* pLock = SectionOf(pSection);
    const int iSelf = CurrentThreadNumber();
    // Only this thread ever stores its own number, so a relaxed read is enough.
    if (pLock->m_iOwner.load(std::memory_order_relaxed) == iSelf)
    {
        ++pLock->m_iRecursion;
        return;
    }
    if (pLock->m_iBias.load(std::memory_order_relaxed) == iSelf && TryEnterBiased(pLock))
    {
        pLock->m_iHold = E_HOLD_BIASED;
    }
    else if (__libc_single_threaded)
    {
        // No other thread exists, so none can hold the lock or race for it; the biased thread,
        // when it is not this one, has ended.
        pLock->m_iState.store(1, std::memory_order_relaxed);
        pLock->m_iHold = E_HOLD_LONE;
    }
    else
    {
        LockInner(pLock);
        if (pLock->m_iBias.load(std::memory_order_relaxed) != 0)
        {
            RevokeBias(pLock);
        }
        pLock->m_iHold = E_HOLD_INNER;
    }
    pLock->m_iOwner.store(iSelf, std::memory_order_relaxed);
    pLock->m_iRecursion = 1;
}

void LeaveCriticalSection(LPCRITICAL_SECTION pSection)
{
    sCriticalSection* pLock = SectionOf(pSection);
    if (--pLock->m_iRecursion > 0)
    {
        return;
    }
    pLock->m_iOwner.store(0, std::memory_order_relaxed);
    if (pLock->m_iHold == E_HOLD_BIASED)
    {
        LeaveBiased(pLock);
        return;
    }
    if (pLock->m_iHold == E_HOLD_INNER && pLock->m_iBias.load(std::memory_order_relaxed) != 0)
    {
        pLock->m_iRevoke.store(0, std::memory_order_release);
    }
    UnlockInner(pLock);
}

void DeleteCriticalSection(LPCRITICAL_SECTION pSection)
{
    SectionOf(pSection)->~sCriticalSection();
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES pAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCSTR pName)
{
    return new (std::nothrow) sEventHandle(bManualReset != FALSE, bInitialState != FALSE);
}

BOOL SetEvent(HANDLE hEvent)
{
    sEventHandle* pEvent = dynamic_cast<sEventHandle*>(KernelHandleFromHandle(hEvent));
    if (pEvent == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    pEvent->m_tSignal.Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE hEvent)
{
    sEventHandle* pEvent = dynamic_cast<sEventHandle*>(KernelHandleFromHandle(hEvent));
    if (pEvent == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    pEvent->m_tSignal.Reset();
    return TRUE;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES pAttributes, size_t uStackSize,
                    LPTHREAD_START_ROUTINE pStart, LPVOID pParameter, DWORD dwCreationFlags,
                    DWORD* pThreadId)
{
    static std::atomic<DWORD> s_dwNextThreadId{1};
    sThreadHandle* pThread = new (std::nothrow) sThreadHandle;
    if (pThread == nullptr)
    {
        return nullptr;
    }
    std::shared_ptr<cSignal> pFinished = pThread->m_pFinished;
    std::thread tBody(
        [pStart, pParameter, pFinished]
        {
            pStart(pParameter);
            pFinished->Set();
        });
    tBody.detach();
    if (pThreadId != nullptr)
    {
        *pThreadId = s_dwNextThreadId++;
    }
    return pThread;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    sKernelHandle* pHandle = KernelHandleFromHandle(hHandle);
    if (pHandle == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return pHandle->Wait(dwMilliseconds);
}

BOOL CloseHandle(HANDLE hHandle)
{
    sKernelHandle* pHandle = KernelHandleFromHandle(hHandle);
    if (pHandle == nullptr)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete pHandle;
    return TRUE;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES pAttributes, BOOL bInitialOwner, LPCSTR pName)
{
    sMutexHandle* pMutex = new (std::nothrow) sMutexHandle;
    if (pMutex == nullptr)
    {
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    if (pName == nullptr)
    {
        return pMutex; // unnamed: nobody else can share it
    }
    const std::string sPath = LockFilePath(pName);
    // A link in the lock's place is not followed: the open fails instead.
    pMutex->m_iFile = open(sPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (pMutex->m_iFile < 0)
    {
        delete pMutex;
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (flock(pMutex->m_iFile, LOCK_EX | LOCK_NB) != 0)
    {
        // Held by another instance: the handle stays valid, as for an opened existing mutex.
        SetLastError(errno == EWOULDBLOCK ? ERROR_ALREADY_EXISTS : ERROR_ACCESS_DENIED);
    }
    return pMutex;
}
