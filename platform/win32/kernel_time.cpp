// Performance counter, sleep and local time.
#include "kernel_idle.h"
#include "win32_kernel.h"

#include <ctime>
#include <sched.h>

namespace
{
// Serves clock and sleep calls from the POSIX clocks. The counter counts nanoseconds, so its
// frequency is this same constant and the two must change together; Sleep brackets its wait with
// the thread's idle hook.
constexpr LONGLONG k_NANOSECONDS_PER_SECOND = 1000000000LL;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* pCount)
{
    timespec sNow;
    clock_gettime(CLOCK_MONOTONIC, &sNow);
    // 2 s and 5 ns give 2000000005; the cast makes the product 64 bits wide.
    pCount->QuadPart = static_cast<LONGLONG>(sNow.tv_sec) * k_NANOSECONDS_PER_SECOND + sNow.tv_nsec;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* pFrequency)
{
    pFrequency->QuadPart = k_NANOSECONDS_PER_SECOND;
    return TRUE;
}

void Sleep(DWORD dwMilliseconds)
{
    Win32Idle(true);
    if (dwMilliseconds == 0)
    {
        sched_yield();
    }
    else
    {
        timespec sWait;
        // 1500 ms become 1 s and 500000000 ns, keeping tv_nsec below one second.
        sWait.tv_sec = dwMilliseconds / 1000;
        sWait.tv_nsec = static_cast<long>(dwMilliseconds % 1000) * 1000000L;
        // A signal ends nanosleep early and leaves the remaining time in sWait, so the next round
        // waits only for that.
        while (nanosleep(&sWait, &sWait) != 0)
        {
        }
    }
    Win32Idle(false);
}

void GetLocalTime(LPSYSTEMTIME pTime)
{
    timespec sNow;
    clock_gettime(CLOCK_REALTIME, &sNow);
    tm sLocal;
    localtime_r(&sNow.tv_sec, &sLocal);
    pTime->wYear = static_cast<WORD>(sLocal.tm_year + 1900);
    pTime->wMonth = static_cast<WORD>(sLocal.tm_mon + 1);
    pTime->wDayOfWeek = static_cast<WORD>(sLocal.tm_wday);
    pTime->wDay = static_cast<WORD>(sLocal.tm_mday);
    pTime->wHour = static_cast<WORD>(sLocal.tm_hour);
    pTime->wMinute = static_cast<WORD>(sLocal.tm_min);
    pTime->wSecond = static_cast<WORD>(sLocal.tm_sec);
    pTime->wMilliseconds = static_cast<WORD>(sNow.tv_nsec / 1000000L);
}
