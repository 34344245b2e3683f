/*
 * Tests the free ride on both sides: the server's pass counts, respawn points and ranking, and the
 * counters and checkpoint states the client derives from the validations it receives. Start
 * launches the mode and fills both pointers, so it comes before any use of CheckPoint, which maps
 * an index to the ID that Pass expects. The first test follows three players through a refused
 * finish, a valid one and the end delay; the second has a lone player finish.
 */
#include "cchallengefreeride.h"

#include "cclientchallengefreeride.h"
#include "modefixture.h"
#include "slevelinfo.h"

namespace
{
class cChallengeFreeRideTest : public cModeFixture
{
protected:
    void Start(uint32_t uPlayers)
    {
        StartMode(E_RACESTYLE_FREERIDE, "FRA_Musee_FreeRide.ini", uPlayers, 1.0f);
        m_pRide = dynamic_cast<cChallengeFreeRide*>(Server());
        m_pClient = dynamic_cast<cClientChallengeFreeRide*>(Client());
        ASSERT_NE(m_pRide, nullptr);
        ASSERT_NE(m_pClient, nullptr);
        ASSERT_EQ(m_pRide->GetCheckPoints().GetSize(), 4u) << m_tCore.DescribeReports();
    }
    uint32_t CheckPoint(uint32_t u) const { return m_pRide->GetCheckPoints()[u].m_uID; }

    cChallengeFreeRide* m_pRide = nullptr;
    cClientChallengeFreeRide* m_pClient = nullptr;
};
} // namespace

// The finish counts only after every checkpoint, in any order; then the first finisher starts
// the end delay, and at its end the rest are ranked by passes, then by the time of the last one.
TEST_F(cChallengeFreeRideTest, TheFinishCountsAfterEveryCheckpointAndPassesRankBeforeTimes)
{
    Start(3);
    EXPECT_EQ(m_pRide->GetPassCount(0), 1u) << "the start counts one";
    EXPECT_EQ(m_pClient->GetPlayerCounter(0), 1) << "the start validation reached the client";
    lcStringAlloc sError;
    EXPECT_TRUE(m_pRide->CheckValidity(sError)) << sError.GetText();

    // Indices 2, 0 and 1 leave out 3, so the finish tried below is refused. With the start, the
    // count reaches 1 + 3 = 4.
    for (uint32_t c : {2u, 0u, 1u})
    {
        Advance(1.0);
        Pass(0, CheckPoint(c));
    }
    Pass(0, CheckPoint(0));
    EXPECT_EQ(m_pRide->GetPassCount(0), 4u) << "a checkpoint passed twice counts once";
    Pass(0, m_pRide->GetFinishID());
    EXPECT_EQ(State(0), E_PLAYER_STATE_PLAYING) << "one checkpoint is missing";
    EXPECT_EQ(m_pRide->GetPassCount(0), 4u);
    // Passing checkpoint 0 again did not replace checkpoint 1 here: a repeat changes neither the
    // count nor the last checkpoint.
    EXPECT_EQ(m_pRide->GetLastCheckpoint(0), CheckPoint(1));
    uint32_t uRespawn = 0;
    m_pRide->GetRespawnPoint(0, uRespawn);
    EXPECT_EQ(uRespawn, CheckPoint(1)) << "the respawn point is the last checkpoint passed";

    // Player 2 passes two checkpoints early, player 1 two late: 2 ranks before 1.
    Pass(2, CheckPoint(0));
    Pass(2, CheckPoint(1));
    Advance(1.0);
    Pass(0, CheckPoint(3));
    Advance(1.0);
    Pass(1, CheckPoint(2));
    Pass(1, CheckPoint(3));
    Advance(1.0);
    // The same finish now counts, as checkpoint 3 was the missing one: 4 + 1 for it + 1 for the
    // finish gives 6.
    Pass(0, m_pRide->GetFinishID());
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT) << "finished";
    EXPECT_EQ(m_pRide->GetPassCount(0), 6u);
    EXPECT_EQ(m_pClient->GetPlayerCounter(0), 6) << "every checkpoint validation, the finish too";
    EXPECT_TRUE(m_pClient->GetPlayerObjectState(CheckPoint(3), 0));
    // The client keeps the state per player: player 0 has passed this checkpoint, player 2 has
    // not.
    EXPECT_FALSE(m_pClient->GetPlayerObjectState(CheckPoint(3), 2));
    EXPECT_EQ(m_pRide->GetStatus(), E_CHALLENGE_STATUS_RUNNING) << "the end delay runs";
    // Both have three passes, the start and two checkpoints, so the time of the last pass decides;
    // the lower score ranks ahead.
    EXPECT_LT(m_pRide->GetPlayerScore(2), m_pRide->GetPlayerScore(1));

    // Players 1 and 2 never reach the finish, so it is the end delay running out that closes the
    // ride.
    Advance(61.0);
    EXPECT_EQ(m_pRide->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    const lcArray<uint32_t>& rPositions = m_pRide->GetPositions();
    ASSERT_EQ(rPositions.GetSize(), 3u);
    EXPECT_EQ(rPositions[0], 0u);
    EXPECT_EQ(rPositions[1], 2u) << "equal passes: the earlier last pass first";
    EXPECT_EQ(rPositions[2], 1u);
    EXPECT_EQ(m_pRide->GetPlayerRank(1), 3u);
    ExpectNoReports();
}

// The last player to finish ends the challenge without waiting for the end delay.
TEST_F(cChallengeFreeRideTest, TheLastFinisherEndsTheChallenge)
{
    Start(1);
    for (uint32_t c = 0; c < 4; ++c)
    {
        Pass(0, CheckPoint(c));
    }
    Pass(0, m_pRide->GetFinishID());
    // Checked without advancing the clock after the finish: with nobody left to wait for, no end
    // delay is needed.
    EXPECT_EQ(m_pRide->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    sChallengeScoring sScoring;
    m_pRide->GetScoring(sScoring);
    EXPECT_EQ(sScoring.m_iCount, 6);
    EXPECT_EQ(sScoring.m_aiValues[8], 4);
    ExpectNoReports();
}
