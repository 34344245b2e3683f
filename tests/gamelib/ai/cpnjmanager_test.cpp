#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "cchallengemanager.h"
#include "cchallengeweakestlink.h"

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

// Four computer drivers play the sample weakest-link level, pick-ups and all: three laps, and at
// each lap line the last one still driving is eliminated when the one just ahead of him crosses
// it, until one is left, who is ranked first; the others are ranked by when they went out, the
// last out second.
TEST_F(cPNJManagerTest, WeakestLinkEliminatesTheLastDriverAtEachLap)
{
    cRaceWorld::sMode sMode;
    sMode.m_iRaceStyle = E_RACESTYLE_WEAKESTLINK;
    std::ifstream tIn(SampleDataFolder() / "Bin/Levels/FRA_Musee_Weakest.ini");
    sMode.m_sObjects.assign(std::istreambuf_iterator<char>(tIn), std::istreambuf_iterator<char>());
    cRaceWorld tRace("FRA_Musee_Weakest", 3, 4, 3, sMode);
    auto* pRules = dynamic_cast<cChallengeWeakestLink*>(
        tRace.Server()->GetChallengeManager()->GetChallenge());
    ASSERT_NE(pRules, nullptr);
    ASSERT_EQ(pRules->GetCheckpoints().GetSize(), 4u) << m_tCore.DescribeReports();
    tRace.RunUntilStart();
    EXPECT_EQ(pRules->GetLapsToDo(), 3u);
    cPlayerManager* pPlayers = tRace.Server()->GetPlayerManager();
    double adOut[8] = {-1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0};
    uint32_t auLapsWhenOut[8] = {};
    for (uint32_t u = 0; u < 400.0 / cRaceWorld::k_STEP &&
                         pRules->GetStatus() != E_CHALLENGE_STATUS_FINISHED;
         ++u)
    {
        tRace.Step();
        for (const cRaceWorld::sRacer& r : tRace.Racers())
        {
            if (adOut[r.m_uPlayer] < 0.0 &&
                pPlayers->GetPlayerData(r.m_uPlayer).m_iState == E_PLAYER_STATE_OUT)
            {
                adOut[r.m_uPlayer] = tRace.RaceTime();
                auLapsWhenOut[r.m_uPlayer] = pRules->GetLaps(r.m_uPlayer);
            }
        }
    }
    ASSERT_EQ(pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED) << "one driver left in 400 s";
    const lcArray<uint32_t>& rPositions = pRules->GetPositions();
    ASSERT_EQ(rPositions.GetSize(), 4u);
    EXPECT_EQ(auLapsWhenOut[rPositions[0]], 3u) << "the winner drove every lap";
    for (uint32_t u = 1; u < 4; ++u)
    {
        SCOPED_TRACE(u);
        const uint32_t e = rPositions[u];
        EXPECT_EQ(auLapsWhenOut[e], 3u - u) << "out at the end of his lap " << 4 - u;
        EXPECT_LE(adOut[e], adOut[rPositions[u - 1]]) << "the later out, the better ranked";
        EXPECT_EQ(pRules->GetPlayerRank(e), u + 1);
    }
    // The drivers take the level's pick-ups, whose bonus models the test world lacks.
    std::istringstream tReports(m_tCore.DescribeReports());
    std::string sReport;
    while (std::getline(tReports, sReport))
    {
        EXPECT_TRUE(sReport.rfind("[1]", 0) != 0 || sReport.find("Bonus/") != std::string::npos)
            << sReport;
    }
}
