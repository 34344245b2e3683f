#include "cchallengecarball.h"

#include "cclientchallengecarball.h"
#include "cengineodephysics.h"
#include "lcmaths.h"
#include "objects.h"
#include "slevelinfo.h"
#include "modegamefixture.h"

namespace
{
// The sample level FrBistroBabyFoot: the ball at the centre, the goal of team 0 at z -50 and
// the goal of team 1 at z 50, a pitch 80 wide and 140 long.
class cChallengeCarBallTest : public cModeGameFixture<cClientChallengeCarBall>
{
protected:
    void Start(uint32_t uPlayers, float fWinning, std::initializer_list<int32_t> aiTeams = {})
    {
        StartGame(E_RACESTYLE_CARBALL, "FrBistroBabyFoot.ini", uPlayers, fWinning, 1, aiTeams);
        m_pRules = dynamic_cast<cChallengeCarBall*>(Rules());
        ASSERT_NE(m_pRules, nullptr);
        ASSERT_NE(m_pRules->GetBall().m_iObjID, 0u) << m_tCore.DescribeReports();
        ASSERT_EQ(m_pRules->GetGoals().GetSize(), 2u);
        ParkAll();
    }
    P3d Ball() const { return PositionOf(m_pRules->GetBall().m_iObjID); }
    // The ball stands at the position, then one step runs.
    void PlaceBall(const P3d& rPosition)
    {
        SendPlace(m_pRules->GetBall().m_iObjID, rPosition);
        Step();
    }
    void Score(uint32_t uGoal)
    {
        PlaceBall(PositionOf(m_pRules->GetGoals()[uGoal].m_iObjID) + P3d(0.0f, 1.0f, 0.0f));
    }
    // Two seconds after a goal the play is reset; the count-down starts it again.
    void Resume()
    {
        Advance(2.5);
        Step();
        ASSERT_EQ(State(0), E_PLAYER_STATE_WAITING);
        CountDown();
        ParkAll();
    }

    cChallengeCarBall* m_pRules = nullptr;
};
} // namespace

// Goals score for every member in play of the goal's owner team; a goal that does not decide
// stops the play and the ball returns to its start, the game's clock running on; the deciding
// goal ends the game.
TEST_F(cChallengeCarBallTest, GoalsScoreForTheOwnerTeamAndTheWinningGoalEndsTheGame)
{
    Start(3, 2.0f, {0, 1, 0});
    lcStringAlloc sError;
    EXPECT_TRUE(m_pRules->CheckValidity(sError)) << sError.GetText();
    EXPECT_EQ(m_pRules->GetWinningScore(), 2u);
    const P3d vStart = Ball();
    ASSERT_EQ(m_pRules->GetGoals()[0].m_eTeam, 0u);
    const double tStart = m_pServer->GetChallengeManager()->GetStartTime();
    ASSERT_GE(tStart, 0.0);

    Score(0);
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 1.0f);
    EXPECT_EQ(m_pRules->GetPlayerScore(2), 1.0f) << "the team-mate scores too";
    EXPECT_EQ(m_pRules->GetPlayerScore(1), 0.0f);
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED) << "the play stops";
    EXPECT_EQ(State(1), E_PLAYER_STATE_OUT);
    Step();
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 1.0f) << "one goal, one point";
    Resume();
    EXPECT_LT(lcMaths::fNorme(Ball() - vStart), 0.01f) << "the ball is back at its start";
    EXPECT_EQ(m_pServer->GetChallengeManager()->GetStartTime(), tStart)
        << "the game's clock runs on through the goals";

    Score(1);
    EXPECT_EQ(m_pRules->GetPlayerScore(1), 1.0f);
    Resume();
    Score(0);
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 2.0f);
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    for (uint32_t u = 0; u < 3; ++u)
    {
        EXPECT_EQ(State(u), E_PLAYER_STATE_OUT) << u;
    }
    EXPECT_EQ(m_pRules->GetPlayerRank(0), 1u);
    EXPECT_EQ(m_pRules->GetPlayerRank(1), 2u);
    Advance(3.0);
    Step();
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT) << "no play after the deciding goal";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// A winning parameter below 1 would let no goal ever decide: the first goal does.
TEST_F(cChallengeCarBallTest, BelowOneTheFirstGoalDecides)
{
    Start(2, 0.5f);
    EXPECT_EQ(m_pRules->GetWinningScore(), 1u);
    Score(1);
    EXPECT_EQ(m_pRules->GetPlayerScore(1), 1.0f);
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    Advance(3.0);
    Step();
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT) << "the game is over, not reset";
}

TEST_F(cChallengeCarBallTest, ABallLeavingTheGameAreaIsPutBack)
{
    Start(1, 3.0f);
    const P3d vStart = Ball();
    PlaceBall(P3d(0.0f, 1.0f, 300.0f));
    Step();
    EXPECT_LT(lcMaths::fNorme(Ball() - vStart), 0.01f);
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 0.0f);
}

TEST_F(cChallengeCarBallTest, ALevelWithoutGoalsOrBallIsNotValid)
{
    WriteTestFile("Bin/Levels/NoBall.ini",
                  "[G]\nPosition=0,0,0\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
                  "Filename=\"Goal1.ini\"\n");
    StartGame(E_RACESTYLE_CARBALL, "NoBall.ini", 1, 1.0f);
    lcStringAlloc sError;
    EXPECT_FALSE(Rules()->CheckValidity(sError));
    EXPECT_STREQ(sError.GetText(), "Missing ball");
}

// The table-football kick-off draws its side and power from the game's one generator: the same
// seed gives the same kick, the one the generator's sequence predicts.
TEST_F(cChallengeCarBallTest, TheKickOffFollowsTheGamesGenerator)
{
    Params().m_eChallenge = E_CHALLENGES(E_CHALLENGES::E_CHALLENGE_FRBISTROBABYFOOT);
    Start(2, 3.0f);
    const uint32_t uBall = Resident(m_pRules->GetBall().m_iObjID)->GetMainObjectID();
    dxBody* pBody = m_pEngines->GetPhysics()->GetBody(uBall);
    ASSERT_NE(pBody, nullptr);
    const auto Kick = [&](uint32_t uSeed)
    {
        m_pRules->Reset(false);
        pBody->facc[0] = pBody->facc[1] = pBody->facc[2] = 0;
        lcSrand(uSeed);
        m_pRules->Start(0);
        return static_cast<float>(pBody->facc[0]);
    };
    for (uint32_t uSeed : {7u, 12345u, 2026u})
    {
        SCOPED_TRACE(uSeed);
        lcSrand(uSeed);
        const float fSign = lcRand() % 100 < 50 ? 1.0f : -1.0f;
        const float fExpected = fSign * (3000.0f + static_cast<float>(lcRand() % 2000));
        EXPECT_EQ(Kick(uSeed), fExpected);
        EXPECT_EQ(Kick(uSeed), fExpected) << "the same seed kicks the same way";
    }
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}
