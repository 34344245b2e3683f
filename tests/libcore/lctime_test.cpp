#include <gtest/gtest.h>

#include <windows.h>

#include "lctime.h"

TEST(lcTime, SecondsSinceTheOriginFromTheCounter)
{
    LARGE_INTEGER tFrequency;
    LARGE_INTEGER tNow;
    ASSERT_TRUE(QueryPerformanceFrequency(&tFrequency));
    ASSERT_TRUE(QueryPerformanceCounter(&tNow));
    const double dMsPerTick = 1000.0 / static_cast<double>(tFrequency.QuadPart);
    // An origin 10 s of ticks in the past: the clock reads at least 10 s, and not much more.
    lcSetTimerOrigin(tNow.QuadPart - 10 * tFrequency.QuadPart, dMsPerTick);
    const double dSeconds = GetTimeSeconds();
    EXPECT_GE(dSeconds, 10.0);
    EXPECT_LT(dSeconds, 100.0);
    EXPECT_LE(dSeconds, GetTimeSeconds()) << "the counter never goes back";

    lcSetTimerOrigin(0, 0.0);
    EXPECT_EQ(GetTimeSeconds(), 0.0) << "before the program entry sets the clock";
}
