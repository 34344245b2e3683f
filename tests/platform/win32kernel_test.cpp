/*
 * Pins down the behaviour that the program relies on from its Win32 layer: locks, threads, events,
 * named mutexes, file searches, the random sequence, clocks, message boxes, debug output and fatal
 * signals. Worker functions in the unnamed namespace run on threads and report through shared data
 * or events that the test owns, so a test waits for its threads before that data goes away.
 * Failure reasons come from GetLastError, read straight after the call concerned. Several tests
 * change environment variables that belong to the whole process and put them back at the end,
 * while cases that end the process run in a child through EXPECT_EXIT.
 */
#include <gtest/gtest.h>

#include "scopedenvironment.h"
#include "testtempdir.h"

#include <windows.h>
#include "win32_sdl.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// The counter is deliberately not atomic: only the section protects it, so a failure of exclusion
// shows up as lost increments. The section must be initialised before a thread uses it and deleted
// after the last one has finished.
struct sShared
{
    CRITICAL_SECTION m_sSection;
    int64_t m_iCounter = 0;
};

// Thread body that adds 100000 to the shared counter, one locked pass at a time. Each pass enters
// twice and so must leave twice; with one leave missing, the other threads would wait forever.
DWORD WINAPI CountUnderLock(LPVOID pParameter)
{
    sShared* pShared = static_cast<sShared*>(pParameter);
    for (int i = 0; i < 100000; ++i)
    {
        EnterCriticalSection(&pShared->m_sSection);
        EnterCriticalSection(&pShared->m_sSection); // re-entrant for its owner
        // Reading and storing are separate steps, so two threads inside at once could both read 7
        // and both store 8, losing an increment.
        const int64_t iValue = pShared->m_iCounter;
        pShared->m_iCounter = iValue + 1;
        LeaveCriticalSection(&pShared->m_sSection);
        LeaveCriticalSection(&pShared->m_sSection);
    }
    return 0;
}

// Takes an array of two events, which must outlive the thread: it blocks on the first and then
// signals the second, so the second being set proves that the first wait ended.
DWORD WINAPI WaitThenSignal(LPVOID pParameter)
{
    HANDLE* ahEvents = static_cast<HANDLE*>(pParameter);
    WaitForSingleObject(ahEvents[0], INFINITE);
    SetEvent(ahEvents[1]);
    return 0;
}

// Writes exactly one byte, which the directory search test later expects as the file size. The
// parent folder must exist already.
void Touch(const std::filesystem::path& sPath)
{
    std::ofstream tFile(sPath);
    tFile << "x";
}

// Volatile makes the compiler read these values at run time, so it cannot work out the division by
// zero or the bad address in advance and the fault really happens.
volatile int s_iZero = 0;
volatile int s_iNumerator = 1000;
volatile uintptr_t s_uBadAddress = 0x20;

// A real hardware trap, not the sanitizer's own check.
__attribute__((no_sanitize("undefined"))) int DivideByZero()
{
    return s_iNumerator / s_iZero;
}

// Prints the exception code and its first information word for the death tests to match. By
// returning EXCEPTION_CONTINUE_SEARCH it declines to handle the fault, so the process still dies
// by the original signal.
LONG WINAPI PrintCode(PEXCEPTION_POINTERS pInfo)
{
    std::fprintf(stderr, "code %08X info %d\n", pInfo->ExceptionRecord->ExceptionCode,
                 static_cast<int>(pInfo->ExceptionRecord->ExceptionInformation[0]));
    return EXCEPTION_CONTINUE_SEARCH;
}
} // namespace

TEST(Win32Kernel, CriticalSectionsExcludeOtherThreadsAndNest)
{
    sShared sData;
    InitializeCriticalSection(&sData.m_sSection);
    HANDLE ahThreads[4];
    for (HANDLE& hThread : ahThreads)
    {
        DWORD dwId = 0;
        // The threads all use sData on this function's stack, so the waits below must finish
        // before the test returns.
        hThread = CreateThread(nullptr, 0, CountUnderLock, &sData, 0, &dwId);
        ASSERT_NE(hThread, nullptr);
        EXPECT_NE(dwId, 0u);
    }
    for (HANDLE hThread : ahThreads)
    {
        EXPECT_EQ(WaitForSingleObject(hThread, INFINITE), WAIT_OBJECT_0);
        EXPECT_TRUE(CloseHandle(hThread));
    }
    // Four threads of 100000 passes each; a smaller total means that two threads were inside
    // together.
    EXPECT_EQ(sData.m_iCounter, 400000);
    DeleteCriticalSection(&sData.m_sSection);
}

// The thread that made a section takes it without atomic operations while other threads cut in
// now and then, each holding it a while between reading and writing (the bias stays), then while
// they take it as often as it does (the bias is dropped midway); every increment of both phases
// must survive.
TEST(Win32Kernel, CriticalSectionsExcludeOtherThreadsFromTheirMaker)
{
    struct sPhase
    {
        const char* m_pName;
        int m_iOtherPasses;
        int m_iOtherHoldSpins; // the other threads' time inside, between read and write
    };
    // In the first phase each other thread enters only 40 times but stays long; in the second it
    // enters 100000 times and stays briefly.
    constexpr sPhase k_PHASES[] = {{"rare other threads", 40, 20000},
                                   {"busy other threads", 100000, 50}};
    for (const sPhase& rPhase : k_PHASES)
    {
        SCOPED_TRACE(rPhase.m_pName);
        sShared sData;
        InitializeCriticalSection(&sData.m_sSection);
        std::atomic<bool> bGo{false};
        // Run by the maker and by both other threads. The spin on bGo holds early threads back
        // until the maker is about to start, so that their passes overlap.
        auto Count = [&sData, &bGo](int iPasses, int iHoldSpins)
        {
            while (!bGo.load())
            {
            }
            for (int i = 0; i < iPasses; ++i)
            {
                EnterCriticalSection(&sData.m_sSection);
                EnterCriticalSection(&sData.m_sSection);
                const int64_t iValue = sData.m_iCounter;
                for (int iSpin = 0; iSpin < iHoldSpins; ++iSpin)
                {
                    std::atomic_signal_fence(std::memory_order_seq_cst); // keeps the loop
                }
                sData.m_iCounter = iValue + 1;
                LeaveCriticalSection(&sData.m_sSection);
                LeaveCriticalSection(&sData.m_sSection);
            }
        };
        std::thread tFirst(Count, rPhase.m_iOtherPasses, rPhase.m_iOtherHoldSpins);
        std::thread tSecond(Count, rPhase.m_iOtherPasses, rPhase.m_iOtherHoldSpins);
        bGo.store(true);
        // Called directly and not on a new thread, because this thread initialised the section and
        // is the maker whose passes are being tested.
        Count(300000, 50);
        tFirst.join();
        tSecond.join();
        // The first phase must reach 300000 + 2 * 40 = 300080, the second 300000 + 2 * 100000 =
        // 500000.
        EXPECT_EQ(sData.m_iCounter, 300000 + 2 * rPhase.m_iOtherPasses);
        DeleteCriticalSection(&sData.m_sSection);
    }
}

TEST(Win32Kernel, EventsSignalWaitAndTimeOut)
{
    // The second argument asks for manual reset and the third for an unsignalled start, so the
    // first waits must time out, both the immediate poll and the one of 10 milliseconds.
    HANDLE hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(hEvent, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(hEvent, 10), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(hEvent));
    // Manual reset: stays signalled for every waiter.
    EXPECT_EQ(WaitForSingleObject(hEvent, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(hEvent, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ResetEvent(hEvent));
    EXPECT_EQ(WaitForSingleObject(hEvent, 0), WAIT_TIMEOUT);

    // The first entry is hEvent itself, which was reset just above, so the thread blocks on it.
    // Closing the array's handles later also closes hEvent.
    HANDLE ahEvents[2] = {hEvent, CreateEvent(nullptr, TRUE, FALSE, nullptr)};
    HANDLE hThread = CreateThread(nullptr, 0, WaitThenSignal, ahEvents, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(hThread, 0), WAIT_TIMEOUT); // blocked on the first event
    SetEvent(ahEvents[0]);
    // Only the thread sets this event, so the wait returns once the thread has got past the first
    // one.
    EXPECT_EQ(WaitForSingleObject(ahEvents[1], INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(hThread, INFINITE), WAIT_OBJECT_0);
    for (HANDLE h : {hThread, ahEvents[0], ahEvents[1]})
    {
        EXPECT_TRUE(CloseHandle(h));
    }
    // A null handle is refused with an error code instead of crashing the caller.
    EXPECT_FALSE(SetEvent(nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0), WAIT_FAILED);
}

TEST(Win32Kernel, NamedMutexMarksASecondInstance)
{
    // The seed and this string's own address make a clash with another running copy of the tests
    // unlikely; a clash would make the first creation report an existing mutex.
    const std::string sName = "Quorvel kernel test " +
                              std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                              std::to_string(reinterpret_cast<uintptr_t>(&sName));
    HANDLE hFirst = CreateMutexA(nullptr, TRUE, sName.c_str());
    ASSERT_NE(hFirst, nullptr);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Opening a name that exists still gives a valid handle; only the last error tells a second
    // instance from the first, so it must be read before another call can change it.
    HANDLE hSecond = CreateMutexA(nullptr, TRUE, sName.c_str());
    ASSERT_NE(hSecond, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(hSecond);
    CloseHandle(hFirst);
    // With both handles closed the name is free again, so this creation counts as a first one.
    HANDLE hAgain = CreateMutexA(nullptr, TRUE, sName.c_str());
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(hAgain);
}

// The name lives in the temp folder: programs given temp folders of their own (parallel test
// instances) do not see each other, and the same temp folder still shares it.
TEST(Win32Kernel, NamedMutexBelongsToItsTempFolder)
{
    cTestTempDir tFolder;
    std::filesystem::create_directories("a");
    std::filesystem::create_directories("b");
    const char* pBefore = std::getenv("TMPDIR");
    // Copied because the setenv calls below may invalidate the pointer that getenv returned.
    const std::string sBefore = pBefore != nullptr ? pBefore : "";
    setenv("TMPDIR", (tFolder.GetPath() / "a").c_str(), 1);
    HANDLE hFirst = CreateMutexA(nullptr, TRUE, "Quorvel temp folder test");
    ASSERT_NE(hFirst, nullptr);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    setenv("TMPDIR", (tFolder.GetPath() / "b").c_str(), 1);
    // hFirst is still open, so a name shared across temp folders would be reported as existing
    // here.
    HANDLE hOther = CreateMutexA(nullptr, TRUE, "Quorvel temp folder test");
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "another temp folder";
    setenv("TMPDIR", (tFolder.GetPath() / "a").c_str(), 1);
    HANDLE hSame = CreateMutexA(nullptr, TRUE, "Quorvel temp folder test");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "the same temp folder";
    // An unset variable is removed again and not set to an empty string, which later code could
    // treat differently.
    if (pBefore != nullptr)
        setenv("TMPDIR", sBefore.c_str(), 1);
    else
        unsetenv("TMPDIR");
    CloseHandle(hSame);
    CloseHandle(hOther);
    CloseHandle(hFirst);
}

// The single-instance lock is the user's own: a temp folder that anyone may write to, such as
// the shared /tmp, is passed over for the runtime folder, and a link planted in the lock's place
// is not followed.
TEST(Win32Kernel, TheInstanceLockLivesInAFolderOfTheUsersOwnAndFollowsNoLink)
{
    cTestTempDir tFolder;
    const std::string sName = "Lock Test " + std::to_string(getpid());
    // The space in the mutex name becomes an underscore in the file name: "Lock Test 42" gives
    // "quorvel-Lock_Test_42.lock". The process id keeps parallel runs apart in the shared /tmp.
    const std::string sFile = "quorvel-Lock_Test_" + std::to_string(getpid()) + ".lock";
    std::string asSaved[2];
    bool abSet[2] = {};
    const char* const apVariables[2] = {"TMPDIR", "XDG_RUNTIME_DIR"};
    // Remembers whether each variable was set as well as its value, so that the last loop can tell
    // unset from empty.
    for (int i = 0; i < 2; ++i)
    {
        const char* p = std::getenv(apVariables[i]);
        abSet[i] = p != nullptr;
        asSaved[i] = p != nullptr ? p : "";
    }
    setenv("TMPDIR", "/tmp", 1);
    setenv("XDG_RUNTIME_DIR", tFolder.GetPath().c_str(), 1);
    HANDLE hLock = CreateMutexA(nullptr, TRUE, sName.c_str());
    ASSERT_NE(hLock, nullptr);
    EXPECT_TRUE(std::filesystem::exists(tFolder.GetPath() / sFile));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path("/tmp") / sFile));
    CloseHandle(hLock);

    // The link's target does not exist, so following the link while creating the lock would create
    // "victim" and give itself away in the check below.
    std::filesystem::create_symlink(tFolder.GetPath() / "victim", tFolder.GetPath() / "quorvel-Linked.lock");
    HANDLE hLinked = CreateMutexA(nullptr, TRUE, "Linked");
    EXPECT_EQ(hLinked, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(std::filesystem::exists(tFolder.GetPath() / "victim")) << "the link was followed";
    if (hLinked != nullptr)
        CloseHandle(hLinked);
    for (int i = 0; i < 2; ++i)
    {
        if (abSet[i])
            setenv(apVariables[i], asSaved[i].c_str(), 1);
        else
            unsetenv(apVariables[i]);
    }
}

// With no home to write in (a HOME that does not exist, the shared /tmp as temp folder) the
// lock still works, in a private folder of the user's own: the program starts instead of
// failing on its single-instance lock.
TEST(Win32Kernel, TheInstanceLockWorksWithoutAHome)
{
    cTestTempDir tFolder;
    // Only named and never created; the check near the end makes sure that taking the lock did not
    // create it either.
    const std::string sMissing = (tFolder.GetPath() / "no-such-home").string();
    cScopedEnvironment tTemp("TMPDIR", "/tmp");
    // Null unsets the variable, leaving neither a runtime folder nor a data folder to fall back
    // on.
    cScopedEnvironment tRuntime("XDG_RUNTIME_DIR", nullptr);
    cScopedEnvironment tData("XDG_DATA_HOME", nullptr);
    cScopedEnvironment tHome("HOME", sMissing.c_str());
    const std::string sName = "Homeless " + std::to_string(getpid());
    HANDLE hLock = CreateMutexA(nullptr, TRUE, sName.c_str());
    ASSERT_NE(hLock, nullptr);
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Working without a home must not cost the lock its purpose: a second creation still finds the
    // first.
    HANDLE hSecond = CreateMutexA(nullptr, TRUE, sName.c_str());
    ASSERT_NE(hSecond, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << "a second instance";
    EXPECT_FALSE(std::filesystem::exists(sMissing));
    CloseHandle(hSecond);
    CloseHandle(hLock);
}

TEST(Win32Kernel, FoldersAndDirectorySearch)
{
    cTestTempDir tFolder;
    char aCurrent[MAX_PATH];
    const DWORD dwLength = GetCurrentDirectoryA(MAX_PATH, aCurrent);
    EXPECT_EQ(std::string(aCurrent), tFolder.GetPath().string());
    EXPECT_EQ(dwLength, tFolder.GetPath().string().size());
    // On success the length excludes the terminator, but the size needed includes it, so a path of
    // 20 characters gives 20 above and 21 here.
    EXPECT_EQ(GetCurrentDirectoryA(2, aCurrent), dwLength + 1); // too small: size needed

    EXPECT_TRUE(CreateDirectoryA("Save", nullptr));
    EXPECT_FALSE(CreateDirectoryA("Save", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Only the last folder of a path is created; a missing parent is an error of its own, distinct
    // from a folder that exists already.
    EXPECT_FALSE(CreateDirectoryA("Missing/Deeper", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // Made with a backslash and searched below with a forward slash, so both must work as
    // separators.
    EXPECT_TRUE(CreateDirectoryA("Save\\Shots", nullptr));

    // Two of the four should match "091231_*.bmp": the .BMP name tests that case is ignored, the
    // .png has the wrong extension and the 100101 file the wrong prefix.
    for (const char* pName : {"091231_a1.bmp", "091231_B2.BMP", "091231_c.png", "100101_a1.bmp"})
    {
        Touch(tFolder.GetPath() / "Save" / "Shots" / pName);
    }
    WIN32_FIND_DATAA sData;
    HANDLE hFind = FindFirstFileA("Save/Shots/091231_*.bmp", &sData);
    ASSERT_NE(hFind, INVALID_HANDLE_VALUE);
    // The first match arrives with the handle and not from FindNextFileA, so it has to be stored
    // before the loop. A set is used because the order of matches is not part of the test.
    std::set<std::string> asFound = {sData.cFileName};
    EXPECT_EQ(sData.nFileSizeLow, 1u);
    while (FindNextFileA(hFind, &sData))
    {
        asFound.insert(sData.cFileName);
    }
    // Running out of matches and a real failure both return false; the last error tells them
    // apart.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(hFind));
    EXPECT_EQ(asFound, (std::set<std::string>{"091231_a1.bmp", "091231_B2.BMP"}));

    // An existing folder without a match also gives INVALID_HANDLE_VALUE and not an empty search,
    // so there is no handle to close.
    EXPECT_EQ(FindFirstFileA("Save/Shots/*.ini", &sData), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileA("Nowhere/*.ini", &sData), INVALID_HANDLE_VALUE);
}

// The sequence must match number for number, since code that seeds the generator would otherwise
// get different results. The Microsoft generator multiplies its state by 214013 and adds 2531011,
// then returns bits 16 to 30: seed 1 gives 2745024 >> 16 = 41, and seed 0 gives 2531011 >> 16 =
// 38.
TEST(Win32Kernel, RandomFollowsTheMicrosoftSequence)
{
    srand_msvc(1);
    for (const int iExpected : {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358})
    {
        EXPECT_EQ(rand_msvc(), iExpected);
    }
    srand_msvc(0);
    const int iFirst = rand_msvc();
    srand_msvc(0);
    EXPECT_EQ(rand_msvc(), iFirst);
    EXPECT_EQ(iFirst, 38);
}

TEST(Win32Kernel, ClockModuleAndTime)
{
    LARGE_INTEGER sFrequency;
    LARGE_INTEGER sFirst;
    LARGE_INTEGER sSecond;
    EXPECT_TRUE(QueryPerformanceFrequency(&sFrequency));
    EXPECT_GT(sFrequency.QuadPart, 0);
    QueryPerformanceCounter(&sFirst);
    QueryPerformanceCounter(&sSecond);
    // Equal readings are allowed, because two calls in a row may fall within one tick; only going
    // backwards is an error.
    EXPECT_GE(sSecond.QuadPart, sFirst.QuadPart);

    SYSTEMTIME sTime;
    GetLocalTime(&sTime);
    EXPECT_GE(sTime.wYear, 2020);
    EXPECT_TRUE(sTime.wMonth >= 1 && sTime.wMonth <= 12);
    EXPECT_TRUE(sTime.wDay >= 1 && sTime.wDay <= 31);
    EXPECT_LT(sTime.wHour, 24);

    char aPath[MAX_PATH];
    const DWORD dwLength = GetModuleFileNameA(nullptr, aPath, MAX_PATH);
    EXPECT_GT(dwLength, 0u);
    // Ties the test to the name of its executable, so renaming that target means changing this
    // text too.
    EXPECT_NE(std::string(aPath).find("tests_platform"), std::string::npos) << aPath;
    char aShort[4];
    // A path that does not fit is cut to three characters and a terminator, and the full buffer
    // size comes back instead of a length.
    EXPECT_EQ(GetModuleFileNameA(nullptr, aShort, 4), 4u);
    EXPECT_EQ(aShort[3], '\0');

    alignas(8) char aBuffer[64] = {};
    EXPECT_FALSE(IsBadReadPtr(aBuffer, sizeof(aBuffer)));
    EXPECT_TRUE(IsBadReadPtr(nullptr, 4));
    // The range starts just above address zero, in memory that is normally unmapped, so a check
    // for null alone would not be enough.
    EXPECT_TRUE(IsBadReadPtr(reinterpret_cast<const void*>(static_cast<uintptr_t>(0x10)), 32));
}

// A thread's idle hook sees the thread's own sleeps begin and end around the wait, and no other
// thread's: the Direct3D stand-in hands its driver over from one to the other.
TEST(Win32Kernel, SleepCallsTheIdleHookOfItsOwnThreadAroundTheWait)
{
    struct sIdleCalls
    {
        std::vector<bool> m_abIdle;
        LARGE_INTEGER m_sBegin{};
        LARGE_INTEGER m_sEnd{};
    };
    // Keeps no state of its own: the record arrives through pContext. A true call stamps the start
    // of the wait and a false call its end, so the two stamps belong to the latest sleep.
    auto Hook = [](void* pContext, bool bIdle)
    {
        sIdleCalls* pCalls = static_cast<sIdleCalls*>(pContext);
        pCalls->m_abIdle.push_back(bIdle);
        QueryPerformanceCounter(bIdle ? &pCalls->m_sBegin : &pCalls->m_sEnd);
    };
    sIdleCalls sCalls;
    Win32SetIdleHook(Hook, &sCalls);
    EXPECT_EQ(Win32GetIdleHookContext(), &sCalls);
    // Joined before the check, so both sleeps are over by then; an empty record shows that the
    // hook did not apply to the other thread.
    std::thread(
        []
        {
            Sleep(0);
            Sleep(2);
        })
        .join();
    EXPECT_TRUE(sCalls.m_abIdle.empty());
    // Even a sleep of zero milliseconds reports a begin and an end.
    Sleep(0);
    EXPECT_EQ(sCalls.m_abIdle, (std::vector<bool>{true, false}));
    Sleep(20);
    EXPECT_EQ(sCalls.m_abIdle, (std::vector<bool>{true, false, true, false}));
    LARGE_INTEGER sFrequency;
    QueryPerformanceFrequency(&sFrequency);
    // Compares without dividing, so nothing is rounded away. With a frequency of 1000000000, the
    // wait must span at least 20000000 ticks, which is 20 milliseconds.
    EXPECT_GE((sCalls.m_sEnd.QuadPart - sCalls.m_sBegin.QuadPart) * 1000, 20 * sFrequency.QuadPart);
    // The hook must go before sCalls does, or a later sleep on this thread would write into a dead
    // object.
    Win32SetIdleHook(nullptr, nullptr);
    EXPECT_EQ(Win32GetIdleHookContext(), nullptr);
    Sleep(0);
    EXPECT_EQ(sCalls.m_abIdle.size(), 4u);
}

TEST(Win32Kernel, MessageBoxAnswersUnattended)
{
    struct sCase
    {
        const char* m_pSetting; // null: unset
        UINT m_uType;
        int m_iAnswer;
    };
    // The setting is matched without regard to case. The "bogus" rows show the fallback for an
    // unknown answer, which depends on the buttons: Ignore, No, Cancel or, when nothing else is
    // offered, OK.
    const sCase aCases[] = {
        {"abort", MB_YESNOCANCEL, IDABORT}, // given back even when the box has no such button
        {"YES", MB_YESNO, IDYES},
        {"ok", MB_OKCANCEL, IDOK},
        {"ignore", MB_ABORTRETRYIGNORE | MB_ICONERROR, IDIGNORE},
        {"bogus", MB_ABORTRETRYIGNORE, IDIGNORE},
        {"bogus", MB_YESNOCANCEL, IDNO},
        {"bogus", MB_OKCANCEL, IDCANCEL},
        {"bogus", MB_OK, IDOK},
    };
    const char* pSaved = std::getenv("QUORVEL_MSGBOX");
    const std::string sSaved = pSaved != nullptr ? pSaved : "";
    for (const sCase& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_pSetting);
        setenv("QUORVEL_MSGBOX", rCase.m_pSetting, 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxA(nullptr, "the text", "the caption", rCase.m_uType), rCase.m_iAnswer);
        const std::string sOutput = testing::internal::GetCapturedStderr();
        // The caption and text must be printed even though the box is answered by itself, so that
        // an unattended run leaves a trace of it.
        EXPECT_NE(sOutput.find("the caption\nthe text\n"), std::string::npos) << sOutput;
    }
    if (pSaved != nullptr)
    {
        setenv("QUORVEL_MSGBOX", sSaved.c_str(), 1);
    }
    else
    {
        unsetenv("QUORVEL_MSGBOX");
    }
}

// Under QUORVEL_MSGBOX=fail a box that no QUORVEL_MSGBOX_EXPECT entry names ends the process
// with the distinctive code; a named box is answered and printed whatever the setting says.
TEST(Win32KernelDeathTest, UnexpectedBoxFailsExpectedBoxAnswers)
{
    struct sCase
    {
        const char* m_pSetting; // QUORVEL_MSGBOX
        const char* m_pExpect;  // QUORVEL_MSGBOX_EXPECT; null: unset
        UINT m_uType;
        int m_iAnswer; // 0: the process ends
    };
    // Entries are separated by a bar, and each is a piece of the caption or text, optionally after
    // an answer and a colon. In "other|retry:the text" the first entry matches nothing, while the
    // second matches the text and answers Retry. Without an answer of its own, an entry under
    // "fail" gets the fallback for the box's buttons.
    const sCase aCases[] = {
        {"fail", nullptr, MB_OK, 0},
        {"FAIL", "another box", MB_OK, 0},
        {"fail", "", MB_ABORTRETRYIGNORE, 0},
        {"fail", "||", MB_ABORTRETRYIGNORE, 0},  // empty entries name no box
        {"fail", "retry:", MB_ABORTRETRYIGNORE, 0}, // nor does an answer alone
        {"fail", "The Caption", MB_OK, 0},       // case matters
        {"fail", "the caption", MB_ABORTRETRYIGNORE, IDIGNORE},
        {"fail", "e tex", MB_YESNOCANCEL, IDNO},
        {"fail", "other|retry:the text", MB_ABORTRETRYIGNORE, IDRETRY},
        {"fail", "ABORT:caption|retry:caption", MB_ABORTRETRYIGNORE, IDABORT}, // first one answers
        {"fail", "file.cpp(47): the", MB_OK, IDOK}, // a prefix that names no answer is text
        {"fail", "yes:file.cpp(47): the", MB_YESNO, IDYES},
        {"ignore", "abort:the text", MB_ABORTRETRYIGNORE, IDABORT},
        {"ok", "other box", MB_OKCANCEL, IDOK},
    };
    const std::string sCaption = "the caption";
    const std::string sText = "file.cpp(47): the text";
    for (const sCase& rCase : aCases)
    {
        SCOPED_TRACE(std::string(rCase.m_pSetting) + " / " +
                     (rCase.m_pExpect != nullptr ? rCase.m_pExpect : "(unset)"));
        cScopedEnvironment sSetting("QUORVEL_MSGBOX", rCase.m_pSetting);
        cScopedEnvironment sExpect("QUORVEL_MSGBOX_EXPECT", rCase.m_pExpect);
        if (rCase.m_iAnswer == 0)
        {
            // Runs in a child process, so the exit does not end the test program. The pattern is a
            // regular expression, hence the escaped brackets and dots.
            EXPECT_EXIT(MessageBoxA(nullptr, sText.c_str(), sCaption.c_str(), rCase.m_uType),
                        testing::ExitedWithCode(QUORVEL_MSGBOX_FAIL_EXIT_CODE),
                        "the caption\nfile.cpp\\(47\\): the text\n\\[msgbox\\] UNEXPECTED");
            continue;
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxA(nullptr, sText.c_str(), sCaption.c_str(), rCase.m_uType),
                  rCase.m_iAnswer);
        const std::string sOutput = testing::internal::GetCapturedStderr();
        EXPECT_NE(sOutput.find(sCaption + "\n" + sText + "\n[msgbox] -> "), std::string::npos)
            << sOutput;
    }
}

// A player's terminal stays quiet; the switch brings the debugger output to stderr.
TEST(Win32Kernel, DebugOutputReachesStandardErrorOnlyWhenAskedFor)
{
    struct sCase
    {
        const char* m_pSwitch; // null: unset
        const char* m_pExpected;
    };
    // The switch counts as off when it is unset, "0" or empty.
    const sCase aCases[] = {{nullptr, ""}, {"0", ""}, {"", ""}, {"1", "[debug] hello debugger\n"}};
    const char* pSaved = std::getenv("QUORVEL_DEBUG_OUTPUT");
    const std::string sSaved = pSaved != nullptr ? pSaved : "";
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pSwitch != nullptr ? r.m_pSwitch : "unset");
        if (r.m_pSwitch != nullptr)
            setenv("QUORVEL_DEBUG_OUTPUT", r.m_pSwitch, 1);
        else
            unsetenv("QUORVEL_DEBUG_OUTPUT");
        testing::internal::CaptureStderr();
        OutputDebugStringA("hello debugger\n");
        // A null text must add nothing: in the "1" row the output has to be exactly the one line
        // from the call above.
        OutputDebugStringA(nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.m_pExpected);
    }
    if (pSaved != nullptr)
        setenv("QUORVEL_DEBUG_OUTPUT", sSaved.c_str(), 1);
    else
        unsetenv("QUORVEL_DEBUG_OUTPUT");
}

TEST(Win32KernelDeathTest, FatalSignalsReachTheFilterThenEndTheProcess)
{
    // Returns the filter installed before, so null shows that no earlier test left one behind in
    // this process.
    EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), nullptr);
    // The filter is installed inside the child only. The access violation's first information word
    // is 1 for a write, which is why the child stores to the address instead of reading it.
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(PrintCode);
            *reinterpret_cast<volatile int*>(s_uBadAddress) = 1;
        },
        testing::KilledBySignal(SIGSEGV), "code C0000005 info 1");
    // Printing the quotient uses the result, so the division cannot be dropped as dead code.
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(PrintCode);
            std::fprintf(stderr, "%d", DivideByZero());
        },
        testing::KilledBySignal(SIGFPE), "code C0000094");
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(PrintCode);
            DebugBreak();
        },
        testing::KilledBySignal(SIGTRAP), "code 80000003");
    // The abort is expected to reach the filter as well, and SIGABRT must still be what ends the
    // process.
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(PrintCode);
            std::raise(SIGABRT);
        },
        testing::KilledBySignal(SIGABRT), "code 40000015");
    // Uninstalled: the default action, no filter.
    EXPECT_EXIT(
        {
            SetUnhandledExceptionFilter(PrintCode);
            SetUnhandledExceptionFilter(nullptr);
            std::raise(SIGABRT);
        },
        testing::KilledBySignal(SIGABRT), "^$");
}
