#include "cchallengesnooker.h"

#include "cclientchallengesnooker.h"
#include "slevelinfo.h"
#include "modegamefixture.h"

namespace
{
// The sample level FrBistroPool: with two or more players, balls 1 and 3 are team 0's and balls
// 2 and 4 team 1's; six pockets without owner, in the corners and the middle of the long
// sides.
class cChallengeSnookerTest : public cModeGameFixture<cClientChallengeSnooker>
{
protected:
    void Start(uint32_t uPlayers)
    {
        StartGame(E_RACESTYLE_SNOOKER, "FrBistroPool.ini", uPlayers, 1.0f);
        m_pRules = dynamic_cast<cChallengeSnooker*>(Rules());
        ASSERT_NE(m_pRules, nullptr);
        ASSERT_EQ(m_pRules->GetBalls().GetSize(), 4u) << m_tCore.DescribeReports();
        ASSERT_EQ(m_pRules->GetHoles().GetSize(), 6u);
        ParkAll();
    }
    void Pot(uint32_t uBall, uint32_t uHole)
    {
        const uint32_t uID = m_pRules->GetBalls()[uBall].m_iObjID;
        ASSERT_NE(uID, 0u);
        SendPlace(uID, PositionOf(m_pRules->GetHoles()[uHole].m_iObjID) + P3d(0.0f, -0.3f, 0.0f));
        Step();
    }

    cChallengeSnooker* m_pRules = nullptr;
};
} // namespace

// Each potted ball scores for its team; the team that has potted all its balls ends the game.
TEST_F(cChallengeSnookerTest, PottingAllOfATeamsBallsEndsTheGame)
{
    Start(2);
    lcStringAlloc sError;
    EXPECT_TRUE(m_pRules->CheckValidity(sError)) << sError.GetText();
    EXPECT_EQ(m_pRules->GetTeamBalls(0), 2u);
    EXPECT_EQ(m_pRules->GetTeamBalls(1), 2u);
    int32_t iTeam = 8;
    EXPECT_EQ(m_pRules->GetHitObjectTeam(iTeam, 2), 0);
    EXPECT_EQ(m_pRules->GetHitObjectTeam(iTeam, 1), 1);

    Pot(1, 0);
    EXPECT_EQ(m_pRules->GetPlayerScore(1), 1.0f);
    EXPECT_EQ(m_pRules->GetBalls()[1].m_iObjID, 0u) << "off the table";
    EXPECT_EQ(m_pRules->GetTeamBalls(1), 1u);
    Pot(0, 1);
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 1.0f);
    EXPECT_NE(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    Pot(2, 2);
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 2.0f);
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED) << "team 0 potted all";
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT);
    EXPECT_EQ(State(1), E_PLAYER_STATE_OUT);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();

    m_pRules->Reset(true);
    EXPECT_NE(m_pRules->GetBalls()[1].m_iObjID, 0u) << "every reset rebuilds the table";
    EXPECT_EQ(m_pRules->GetTeamBalls(1), 2u);
}

// A team whose balls are all potted while nobody of it is in play does not end the game, and
// does not keep a later team from ending it.
TEST_F(cChallengeSnookerTest, ATeamOutOfPlayDoesNotBlockTheEndOfTheGame)
{
    Start(2);
    m_pPlayers->SetPlayerState(0, E_PLAYER_STATE_OUT);
    Pot(0, 0);
    Pot(2, 1);
    EXPECT_EQ(m_pRules->GetTeamBalls(0), 0u);
    EXPECT_NE(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 0.0f) << "nobody of team 0 in play";
    Pot(1, 3);
    Pot(3, 4);
    EXPECT_EQ(m_pRules->GetPlayerScore(1), 2.0f);
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED) << "team 1 potted all";
}

TEST_F(cChallengeSnookerTest, ALevelWithoutHolesIsNotValid)
{
    WriteTestFile("Bin/Levels/NoHole.ini",
                  "[B]\nPosition=0,1,0\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
                  "Filename=\"SnookerBall.ini\"\n");
    StartGame(E_RACESTYLE_SNOOKER, "NoHole.ini", 1, 1.0f);
    lcStringAlloc sError;
    EXPECT_FALSE(Rules()->CheckValidity(sError));
    EXPECT_STREQ(sError.GetText(), "Missing holes");
}
