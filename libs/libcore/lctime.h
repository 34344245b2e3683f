#pragma once
#include <cstdint>

// Engine clock: seconds since the timer origin, from the performance counter.
// The program entry sets the origin at the start of every pass of its restart loop, before
// the run-time services exist; until then the clock reads 0.
void lcSetTimerOrigin(int64_t iOrigin, double dMsPerTick);
double GetTimeSeconds();
