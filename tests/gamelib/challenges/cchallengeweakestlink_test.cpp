#include "cchallengeweakestlink.h"

#include "modefixture.h"
#include "slevelinfo.h"

namespace
{
class cChallengeWeakestLinkTest : public cModeFixture
{
protected:
    void Start(uint32_t uPlayers)
    {
        StartMode(E_RACESTYLE_WEAKESTLINK, "FRA_Musee_Weakest.ini", uPlayers, 3.0f);
        m_pLink = dynamic_cast<cChallengeWeakestLink*>(Server());
        ASSERT_NE(m_pLink, nullptr);
        ASSERT_EQ(m_pLink->GetCheckpoints().GetSize(), 4u) << m_tCore.DescribeReports();
    }
    uint32_t Sequence(uint32_t u) const { return m_pLink->GetCheckpoints()[u]; }
    // Through the rest of the lap to the line, then on through the first checkpoint, so that
    // the next player to cross ranks behind him.
    void Lap(uint32_t uPlayer)
    {
        Advance(1.0);
        for (uint32_t c = m_pLink->GetNextCheckpoint(uPlayer); c < 4; ++c)
        {
            Pass(uPlayer, Sequence(c));
        }
        Pass(uPlayer, Sequence(1));
    }

    cChallengeWeakestLink* m_pLink = nullptr;
};
} // namespace

// Four players drive three laps; each lap the last player still driving is eliminated when the
// one just ahead of him crosses the line; the winner completes the third lap and ends it.
TEST_F(cChallengeWeakestLinkTest, TheLastIsEliminatedAtEachLapUntilTheWinnerCompletesTheLaps)
{
    Start(4);
    EXPECT_EQ(m_pLink->GetLapsToDo(), 3u) << "one lap fewer than the players";
    Lap(0);
    Lap(1);
    EXPECT_EQ(State(3), E_PLAYER_STATE_PLAYING);
    const double tElimination = m_pEngines->GetTime() + 1.0;
    Lap(2);
    EXPECT_EQ(State(3), E_PLAYER_STATE_OUT) << "the third-placed crossed lap 1";
    EXPECT_EQ(State(1), E_PLAYER_STATE_PLAYING);
    EXPECT_NEAR(tElimination - m_pServer->GetChallengeManager()->GetStartTime(),
                m_pLink->GetPlayerScore(2), 1e-3);

    Lap(0);
    Lap(2);
    EXPECT_EQ(State(1), E_PLAYER_STATE_OUT) << "the last one, a lap behind, is out";
    EXPECT_EQ(m_pLink->GetStatus(), E_CHALLENGE_STATUS_STARTED);

    Pass(0, Sequence(2));
    Pass(0, Sequence(3));
    EXPECT_EQ(m_pLink->GetLaps(0), 3u);
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT);
    EXPECT_EQ(State(2), E_PLAYER_STATE_OUT);
    EXPECT_EQ(m_pLink->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    const lcArray<uint32_t>& rPositions = m_pLink->GetPositions();
    ASSERT_EQ(rPositions.GetSize(), 4u);
    const uint32_t aeExpected[] = {0, 2, 1, 3};
    for (uint32_t u = 0; u < 4; ++u)
    {
        EXPECT_EQ(rPositions[u], aeExpected[u]) << u;
    }
    ExpectNoReports();
}

// Alone, a player drives one lap; an out-of-order checkpoint is ignored without a notice.
TEST_F(cChallengeWeakestLinkTest, APlayerAloneDrivesOneLap)
{
    Start(1);
    EXPECT_EQ(m_pLink->GetLapsToDo(), 1u);
    Pass(0, Sequence(2));
    EXPECT_EQ(m_pLink->GetNextCheckpoint(0), 1u);
    EXPECT_EQ(m_pLink->GetLastWrongCheckpoint(0), 0u) << "no wrong-checkpoint notice";
    Pass(0, Sequence(1));
    Pass(0, Sequence(2));
    Pass(0, Sequence(3));
    EXPECT_EQ(m_pLink->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    EXPECT_EQ(m_pLink->GetPlayerRank(0), 1u);
    ExpectNoReports();
}

// The winner has finished; the next to cross eliminates the last and, a lap behind the winner,
// goes out with him: nobody is left driving and the challenge ends.
TEST_F(cChallengeWeakestLinkTest, TheChallengeEndsWhenTheLastEliminationLeavesNobodyDriving)
{
    Start(3);
    ASSERT_EQ(m_pLink->GetLapsToDo(), 2u);
    Lap(0);
    Lap(0);
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT) << "the winner completed the laps";
    EXPECT_EQ(m_pLink->GetStatus(), E_CHALLENGE_STATUS_STARTED);
    Lap(1);
    EXPECT_EQ(State(2), E_PLAYER_STATE_OUT);
    EXPECT_EQ(State(1), E_PLAYER_STATE_OUT);
    EXPECT_EQ(m_pLink->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    ExpectNoReports();
}
