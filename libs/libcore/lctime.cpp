#include "lctime.h"

#include <windows.h>

namespace
{
// Process-wide clock state, written only by the program entry on the main thread.
int64_t s_iTimerOrigin = 0;
double s_dMsPerTick = 0.0;
} // namespace

void lcSetTimerOrigin(int64_t iOrigin, double dMsPerTick)
{
    s_iTimerOrigin = iOrigin;
    s_dMsPerTick = dMsPerTick;
}

double GetTimeSeconds()
{
    LARGE_INTEGER tNow;
    tNow.QuadPart = 0;
    QueryPerformanceCounter(&tNow);
    return static_cast<double>(tNow.QuadPart - s_iTimerOrigin) * s_dMsPerTick / 1000.0;
}
