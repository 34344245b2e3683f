#pragma once

// What the headless tests of computer drivers on the sample levels share: the per-test folder
// and core services, the race world they play in, its challenge, stepping to the game's end and
// the check that no report came.
#include <gtest/gtest.h>

#include <memory>

#include "cchallenge.h"
#include "cchallengemanager.h"
#include "coreservices.h"
#include "raceworld.h"
#include "testtempdir.h"

class cSampleLevelFixture : public ::testing::Test
{
protected:
    void TearDown() override { m_pWorld.reset(); }
    cChallenge* Rules() const { return m_pWorld->Server()->GetChallengeManager()->GetChallenge(); }
    // Steps until the game has finished or the game clock passes the limit (seconds); true when
    // it finished.
    bool RunUntilFinished(double dLimit)
    {
        for (uint32_t u = 0;
             u < dLimit / cRaceWorld::k_STEP && Rules()->GetStatus() != E_CHALLENGE_STATUS_FINISHED;
             ++u)
        {
            m_pWorld->Step();
        }
        return Rules()->GetStatus() == E_CHALLENGE_STATUS_FINISHED;
    }
    void ExpectNoReports()
    {
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
    }

    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
    std::unique_ptr<cRaceWorld> m_pWorld;
};
