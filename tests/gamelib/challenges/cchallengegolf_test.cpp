#include "cchallengegolf.h"

#include "cclientchallengegolf.h"
#include "cresidentobject.h"
#include "lcmaths.h"
#include "slevelinfo.h"
#include "modegamefixture.h"

namespace
{
// The sample level UkMiniGolfGolf: a ball for team 0 and one for team 1 near the start, the
// hole at (0, 0, 85), a game area.
class cChallengeGolfTest : public cModeGameFixture<cClientChallengeGolf>
{
protected:
    void Start(uint32_t uPlayers, std::initializer_list<int32_t> aiTeams = {})
    {
        StartGame(E_RACESTYLE_GOLF, "UkMiniGolfGolf.ini", uPlayers, 1.0f, 1, aiTeams);
        m_pRules = dynamic_cast<cChallengeGolf*>(Rules());
        ASSERT_NE(m_pRules, nullptr);
        ASSERT_EQ(m_pRules->GetBalls().GetSize(), 2u) << m_tCore.DescribeReports();
        ASSERT_NE(m_pRules->GetHoleID(), 0u);
        ParkAll();
    }
    uint32_t BallOf(uint32_t uIndex) const { return m_pRules->GetBalls()[uIndex].m_iObjID; }
    void PlaceBall(uint32_t uIndex, const P3d& rPosition)
    {
        SendPlace(BallOf(uIndex), rPosition);
        Step();
    }
    void Pot(uint32_t uIndex)
    {
        PlaceBall(uIndex, PositionOf(m_pRules->GetHoleID()) + P3d(0.0f, -0.3f, 0.0f));
    }

    cChallengeGolf* m_pRules = nullptr;
};
} // namespace

// Each team in play gets its ball; a ball in the hole finishes every member of its team with
// the time since the start, and the fastest ranks first.
TEST_F(cChallengeGolfTest, APottedBallFinishesItsTeamWithItsTime)
{
    Start(3, {0, 1, 0});
    lcStringAlloc sError;
    EXPECT_TRUE(m_pRules->CheckValidity(sError)) << sError.GetText();
    ASSERT_NE(BallOf(0), 0u);
    ASSERT_NE(BallOf(1), 0u);
    const double tStart = m_pServer->GetChallengeManager()->GetStartTime();

    Advance(5.0);
    Pot(1);
    EXPECT_EQ(State(1), E_PLAYER_STATE_OUT);
    EXPECT_EQ(State(0), E_PLAYER_STATE_PLAYING);
    EXPECT_NEAR(m_pRules->GetPlayerScore(1), m_pEngines->GetTime() - tStart, 1e-3);
    EXPECT_EQ(BallOf(1), 0u) << "off the course";
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_RUNNING);
    EXPECT_EQ(m_pRules->GetPlayerRank(1), 1u);

    Advance(3.0);
    Pot(0);
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT);
    EXPECT_EQ(State(2), E_PLAYER_STATE_OUT) << "the whole team";
    EXPECT_EQ(m_pRules->GetPlayerScore(0), m_pRules->GetPlayerScore(2)) << "the same time";
    EXPECT_GT(m_pRules->GetPlayerScore(0), m_pRules->GetPlayerScore(1));
    EXPECT_EQ(m_pRules->GetPlayerRank(0), 2u);
    EXPECT_EQ(m_pRules->GetPlayerRank(1), 1u);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();

    m_pRules->Reset(false);
    EXPECT_NE(BallOf(0), 0u) << "a reset puts the balls back on the course";
    EXPECT_NE(BallOf(1), 0u);
}

// A team without players has no ball; a respawn puts the player's team ball back at its start.
TEST_F(cChallengeGolfTest, OnlyTeamsInPlayGetABallAndARespawnPutsItBack)
{
    Start(1);
    EXPECT_NE(BallOf(0), 0u);
    EXPECT_EQ(BallOf(1), 0u) << "team 1 has nobody";
    uint32_t uHit = 1;
    m_pRules->GetHitObject(uHit, 1);
    EXPECT_EQ(uHit, 0u);
    const P3d vStart = PositionOf(BallOf(0));
    PlaceBall(0, P3d(40.0f, 1.0f, 40.0f));
    m_pRules->OnPlayerRespawn(0);
    EXPECT_LT(lcMaths::fNorme(PositionOf(BallOf(0)) - vStart), 0.01f);
}

// A ball that leaves the game area (pushed off the course, fallen off its end) goes back to its
// start in the next step; one still inside stays where it is.
TEST_F(cChallengeGolfTest, ABallThatLeavesTheGameAreaGoesBackToItsStart)
{
    Start(2, {0, 1});
    const P3d vStart = m_pRules->GetBalls()[0].m_mStart.GetPosition();
    const P3d vMax = m_pRules->GetGameAreaMax();
    const P3d vInside(vMax.x - 5.0f, 1.0f, 40.0f);
    PlaceBall(1, vInside);
    PlaceBall(0, P3d(vMax.x + 30.0f, 1.0f, 40.0f));
    Step();
    EXPECT_LT(lcMaths::fNorme(PositionOf(BallOf(0)) - vStart), 0.5f) << "back at its start";
    EXPECT_LT(lcMaths::fNorme(PositionOf(BallOf(1)) - vInside), 1.0f) << "left where it is";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

TEST_F(cChallengeGolfTest, ALevelWithoutHoleIsNotValid)
{
    WriteTestFile("Bin/Levels/NoHole.ini",
                  "[B]\nPosition=0,0,0\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
                  "Filename=\"GolfBall.ini\"\n");
    StartGame(E_RACESTYLE_GOLF, "NoHole.ini", 1, 1.0f);
    lcStringAlloc sError;
    EXPECT_FALSE(Rules()->CheckValidity(sError));
    EXPECT_STREQ(sError.GetText(), "Missing hole");
}

// Every second server step the state of each ball on the course goes to the host's world (a car's
// own state goes only to other workstations): once a ball is off the course, one order fewer goes
// every second step.
TEST_F(cChallengeGolfTest, TheBallsStatesGoOutWithTheCars)
{
    Start(1);
    auto OrdersOfTwoSteps = [this]()
    {
        const uint32_t uBefore = Orders();
        Step();
        Step();
        return Orders() - uBefore;
    };
    OrdersOfTwoSteps();
    const uint32_t uWithBall = OrdersOfTwoSteps();
    EXPECT_GE(uWithBall, 1u) << "the ball's state";
    EXPECT_EQ(OrdersOfTwoSteps(), uWithBall) << "steady";
    ASSERT_TRUE(m_pRules->RemoveObject(BallOf(0)));
    OrdersOfTwoSteps();
    EXPECT_EQ(OrdersOfTwoSteps(), uWithBall - 1u);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}
