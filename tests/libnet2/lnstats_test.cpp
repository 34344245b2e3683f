#include <gtest/gtest.h>

#include "coreservices.h"
#include "lnstats.h"

#include <vector>

namespace
{
struct sStep
{
    int64_t m_iNow;
    uint32_t m_uBytes;
    uint32_t m_uWindow;   // expected after the step
};
}

// Samples leave the window once they are more than 1000 ms old; samples of one millisecond
// leave together, and total and peak only grow until a dump.
TEST(lnStats, WindowKeepsTheLastSecondWhateverTheNumberOfSamplesPerMillisecond)
{
    cTestCoreServices tServices;
    lnStats tStats;
    const std::vector<sStep> aSteps = {
        {1000, 10, 10},   {1000, 20, 30},  {1000, 1, 31},   {1500, 5, 36},  {1500, 7, 43},
        {2000, 0, 43},    {2001, 0, 12},   {2001, 3, 15},   {2500, 0, 15},  {2501, 0, 3},
        {2501, 4, 7},     {3001, 0, 7},    {3002, 0, 4},    {3502, 0, 0},
    };
    for (const sStep& rStep : aSteps)
    {
        tStats.Add(rStep.m_iNow, rStep.m_uBytes);
        EXPECT_EQ(tStats.GetWindowBytes(), rStep.m_uWindow) << "at " << rStep.m_iNow;
    }
    EXPECT_EQ(tStats.GetTotalBytes(), 50u);
    EXPECT_EQ(tStats.GetPeakWindowBytes(), 43u);
    tStats.Dump();
    EXPECT_EQ(tStats.GetTotalBytes(), 0u);
    EXPECT_EQ(tStats.GetPeakWindowBytes(), 0u);
    tStats.Add(5000, 9);
    EXPECT_EQ(tStats.GetWindowBytes(), 9u);
}
