#include "cchallengeslalom.h"

#include "modefixture.h"
#include "slevelinfo.h"

namespace
{
class cChallengeSlalomTest : public cModeFixture
{
protected:
    void Start(uint32_t uPlayers, float fCap)
    {
        StartMode(E_RACESTYLE_SLALOM, "UKStairsBobsleigh.ini", uPlayers, fCap);
        m_pSlalom = dynamic_cast<cChallengeSlalom*>(Server());
        ASSERT_NE(m_pSlalom, nullptr);
        ASSERT_EQ(m_pSlalom->GetCheckPoints().GetSize(), 6u) << m_tCore.DescribeReports();
    }
    uint32_t Gate(uint32_t u) const { return m_pSlalom->GetCheckPoints()[u].m_uID; }

    cChallengeSlalom* m_pSlalom = nullptr;
};
} // namespace

// Gates count once each in any order; the finish ends a run whatever was missed; players rank
// by gates passed before times; the last one through the finish ends the challenge.
TEST_F(cChallengeSlalomTest, MissedGatesRankBehindWhateverTheTimes)
{
    Start(2, 90.0f);
    EXPECT_EQ(m_pSlalom->GetPassCount(0), 1u);
    // Player 0 is fast and misses two gates; player 1 is slow and misses one.
    for (uint32_t g : {0u, 2u, 3u, 5u})
    {
        Pass(0, Gate(g));
        Pass(0, Gate(g));
    }
    Pass(0, m_pSlalom->GetFinishID());
    EXPECT_EQ(m_pSlalom->GetPassCount(0), 6u) << "start, four gates, finish";
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT) << "closed by the step after the finish";
    Pass(0, m_pSlalom->GetFinishID());
    EXPECT_EQ(m_pSlalom->GetPassCount(0), 6u) << "the finish counts once";
    EXPECT_NE(m_pSlalom->GetStatus(), E_CHALLENGE_STATUS_FINISHED) << "player 1 still drives";

    for (uint32_t g = 0; g < 5; ++g)
    {
        Advance(3.0);
        Pass(1, Gate(g));
    }
    Advance(3.0);
    Pass(1, m_pSlalom->GetFinishID());
    EXPECT_EQ(m_pSlalom->GetPassCount(1), 7u);
    EXPECT_EQ(m_pSlalom->GetStatus(), E_CHALLENGE_STATUS_FINISHED) << "nobody is left driving";
    EXPECT_GT(m_pSlalom->GetPlayerScore(1), m_pSlalom->GetPlayerScore(0));
    EXPECT_EQ(m_pSlalom->GetPlayerRank(1), 1u) << "five gates before four";
    EXPECT_EQ(m_pSlalom->GetPlayerRank(0), 2u);
    ExpectNoReports();
}

// With a cap of 90 s the players still driving are finished at 90 s.
TEST_F(cChallengeSlalomTest, TheTimeCapFinishesThoseStillDriving)
{
    Start(2, 90.0f);
    Pass(0, Gate(0));
    Pass(1, Gate(0));
    Pass(1, Gate(1));
    Advance(89.0);
    Park(0);
    EXPECT_EQ(m_pSlalom->GetStatus(), E_CHALLENGE_STATUS_STARTED);
    Advance(2.0);
    Park(0);
    EXPECT_EQ(m_pSlalom->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT);
    EXPECT_EQ(State(1), E_PLAYER_STATE_OUT);
    EXPECT_EQ(m_pSlalom->GetPlayerRank(1), 1u);
    ExpectNoReports();
}
