#include <gtest/gtest.h>

#include "coreservices.h"
#include "raceworld.h"
#include "testtempdir.h"

namespace
{
class cPNJManagerTest : public ::testing::Test
{
protected:
    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
};
} // namespace

// Seven computer drivers race three laps of the sample race level at each difficulty, with no
// window and on the race's own clock: each finishes within the time of three laps at 8 units a
// second (the sample cars reach about 15) and none stands still for more than 5 s. With no
// human to wait for, the easier drivers slow down as they lead, so they finish later.
TEST_F(cPNJManagerTest, SevenDriversFinishThreeLapsAtEveryDifficulty)
{
    double adMeanFinish[4] = {};
    for (int32_t iDifficulty = 1; iDifficulty <= 3; ++iDifficulty)
    {
        SCOPED_TRACE(iDifficulty);
        cRaceWorld tRace("FrBistroDayRace", iDifficulty, 7, 3);
        ASSERT_TRUE(tRace.IsGraphWritten());
        ASSERT_GT(tRace.TotalLength(), 400.0f) << "the road of the level, start to finish";
        const double dLimit = 3.0 * tRace.TotalLength() / 8.0;
        tRace.RunUntilFinished(dLimit);
        ASSERT_EQ(tRace.Racers().size(), 7u);
        for (const cRaceWorld::sRacer& r : tRace.Racers())
        {
            SCOPED_TRACE(r.m_uPlayer);
            EXPECT_EQ(r.m_iLaps, 3);
            EXPECT_GT(r.m_dFinish, 0.0);
            EXPECT_LE(r.m_dFinish, dLimit);
            EXPECT_LE(r.m_dLongestStuck, 5.0);
            adMeanFinish[iDifficulty] += r.m_dFinish / 7.0;
        }
    }
    EXPECT_GT(adMeanFinish[1], adMeanFinish[2]) << "easy drivers slow down for the leaders";
    // Medium and hard drivers finish within a few seconds of each other, in an order that the
    // smallest change of the world (its player cameras) turns; both are ahead of easy ones.
    EXPECT_GT(adMeanFinish[1], adMeanFinish[3]) << "hard drivers beat easy ones";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}
