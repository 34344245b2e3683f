#include "cengines.h"

#include <gtest/gtest.h>

#include <cmath>

#include "coreservices.h"
#include "lcmemorymanager.h"
#include "testtempdir.h"

TEST(cEngines, FullScreenFramePeriodStaysWithinItsRange)
{
    struct sCase
    {
        int32_t m_iRate;
        double m_dPeriod;
    };
    const sCase aCases[] = {
        {0, 0.015},
        {1, 0.015},
        {40, 0.015},
        {60, static_cast<double>(1.0f / 60.0f - 0.01f)},
        {75, static_cast<double>(1.0f / 75.0f - 0.01f)},
        {100, 0.0},
        {144, 0.0},
        {-5, 0.0},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_iRate);
        EXPECT_DOUBLE_EQ(cEngines::FullScreenFramePeriod(r.m_iRate), r.m_dPeriod);
    }
}

namespace
{
// Each reading moves the clock on by its step.
struct sSteppingClock
{
    static double Read(void* pContext)
    {
        sSteppingClock* p = static_cast<sSteppingClock*>(pContext);
        ++p->m_iReads;
        p->m_dNow += p->m_dStep;
        return p->m_dNow;
    }
    double m_dNow = 0.0;
    double m_dStep = 0.001;
    int32_t m_iReads = 0;
};
} // namespace

TEST(cEngines, TickWaitsHalfAFramePeriodAndClockPausesWithoutJump)
{
    cTestTempDir tDir;
    cTestCoreServices tCore;
    sSteppingClock tClock;
    cEngines* pEngines = LC_NEW(cEngines)();
    pEngines->SetClock(sSteppingClock::Read, &tClock);
    pEngines->StartServices();

    tClock.m_iReads = 0;
    const double dStart = pEngines->GetEngineTime();
    pEngines->Update();
    EXPECT_GE(pEngines->GetEngineTime() - dStart, 0.0075);
    EXPECT_EQ(tClock.m_iReads, 8) << "spins 1 ms readings until 7.5 ms passed";

    tClock.m_dStep = -1.0;
    tClock.m_iReads = 0;
    pEngines->Update();
    EXPECT_EQ(tClock.m_iReads, 1) << "a clock going backwards does not hold the frame";
    tClock.m_dStep = 0.001;

    pEngines->ReadClock();
    const double dBefore = pEngines->GetTime();
    pEngines->PauseClock();
    pEngines->ReadClock();
    pEngines->PauseClock(); // a second pause keeps the first start
    pEngines->ReadClock();
    EXPECT_DOUBLE_EQ(pEngines->GetTime(), dBefore);
    pEngines->ResumeClock();
    EXPECT_DOUBLE_EQ(pEngines->GetTime(), dBefore);
    pEngines->ResumeClock(); // nothing without a pause
    pEngines->ReadClock();
    EXPECT_NEAR(pEngines->GetTime(), dBefore + 0.001, 1e-12);

    pEngines->Shutdown();
    LC_DELETE(pEngines);
}
