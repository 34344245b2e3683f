/*
 * Plays whole jump games on a small sample level and checks score, player state, landing markers,
 * time cap and ranks at each stage. The scoring tests begin with Start, which sets up the target
 * and the rules pointer that Land then uses to find it. A landing is a car placed at a chosen
 * offset from the target, and game time is moved on with Advance followed by Step. What a landing
 * does therefore depends on where it falls between those calls.
 */
#include "cchallengejump.h"

#include "cclientchallengejump.h"
#include "cresidentlight.h"
#include "slevelinfo.h"
#include "modegamefixture.h"

namespace
{
// The sample level UkMiniGolfJump: a target 40 long at (0, 0, 150), here one scoring along its
// third axis (100 at the centre, 5 points less per unit), a game area.
class cChallengeJumpTest : public cModeGameFixture<cClientChallengeJump>
{
protected:
    void Start(uint32_t uPlayers, float fJumpTime, int32_t iRounds)
    {
        // Written before StartGame so that the level finds this descriptor when it loads. The box
        // reaches 20 units from the centre along x and z, so the landings used here, at z 0, 10,
        // -4 and 19, all fall inside it.
        WriteTestFile("Bin/Descriptors/JumpTarget.ini",
                      "[JumpTarget]\nObjectType=jumptarget\nFilename0=\"geometry/JumpTarget.ldo\"\n"
                      "ValidationBoxDownPoint=-20,0,-20\nValidationBoxUpPoint=20,2,20\n"
                      "ScoreComputingMode=1\n");
        StartGame(E_RACESTYLE_JUMP, "UkMiniGolfJump.ini", uPlayers, fJumpTime, iRounds);
        m_pRules = dynamic_cast<cChallengeJump*>(Rules());
        ASSERT_NE(m_pRules, nullptr);
        ASSERT_NE(m_pRules->GetTargetID(), 0u) << m_tCore.DescribeReports();
    }
    // A landing dz units from the target's centre along its axis.
    void Land(uint32_t uPlayer, float fDz)
    {
        // Players are spread 2 units apart along x, which does not enter the score. Player 1 with
        // fDz 10 lands at (2, 1, 10) from the target and gets 100 - 5 * 10 = 50.
        PlaceCar(uPlayer, PositionOf(m_pRules->GetTargetID()) + P3d(2.0f * uPlayer, 1.0f, fDz));
    }

    cChallengeJump* m_pRules = nullptr;
};
} // namespace

// Two jumps: the last landing ends the first one at once, the next starts three seconds later
// with a partial reset; the second ends when its time runs out, which ends the game.
TEST_F(cChallengeJumpTest, LandingsScoreByDistanceAndTheRoundsEndTheGame)
{
    Start(2, 10.0f, 2);
    lcStringAlloc sError;
    EXPECT_TRUE(m_pRules->CheckValidity(sError)) << sError.GetText();
    ASSERT_EQ(State(0), E_PLAYER_STATE_PLAYING);

    Land(0, 0.0f);
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 100.0f);
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT) << "a landing ends the player's jump";
    EXPECT_EQ(m_pRules->GetMarkers().GetSize(), 1u);
    const cResidentLight* pMarker =
        dynamic_cast<const cResidentLight*>(Resident(m_pRules->GetMarkers()[0]));
    ASSERT_NE(pMarker, nullptr) << "the landing light";
    EXPECT_NEAR(pMarker->GetPosition().y, Car(0)->GetMatrix().GetPosition().y + 5.0f, 0.01f);
    // The player is already out, so the same perfect landing must not raise the score to 200.
    Land(0, 0.0f);
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 100.0f) << "one landing per jump";
    Land(1, 10.0f);
    EXPECT_EQ(m_pRules->GetPlayerScore(1), 50.0f);
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED) << "everybody landed";
    EXPECT_EQ(m_pRules->GetJump(), 1u);
    EXPECT_LT(m_pRules->GetTimeCap(), 0.0) << "the time cap is cleared";

    // 2.0 seconds is short of the three second pause; the 1.5 that follow bring it to 3.5.
    Advance(2.0);
    Step();
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT) << "not yet";
    Advance(1.5);
    Step();
    EXPECT_EQ(State(0), E_PLAYER_STATE_WAITING) << "the partial reset";
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 100.0f) << "points are kept";
    EXPECT_EQ(m_pRules->GetMarkers().GetSize(), 2u) << "markers stay";
    EXPECT_EQ(m_pRules->GetTimeCap(), 10.0);
    CountDown();
    ASSERT_EQ(State(0), E_PLAYER_STATE_PLAYING);

    // The distance counts without its sign: 100 - 5 * 4 = 80, added to the 100 of the first jump.
    Land(0, -4.0f);
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 180.0f);
    // Player 1 does not land in this jump, so it can end only by time: 10.5 seconds against a cap
    // of 10.
    Park(1);
    Advance(10.5);
    Step();
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    EXPECT_EQ(State(1), E_PLAYER_STATE_OUT);
    EXPECT_EQ(m_pRules->GetPlayerScore(1), 50.0f) << "no landing, no points";
    EXPECT_EQ(m_pRules->GetPlayerRank(0), 1u);
    EXPECT_EQ(m_pRules->GetPlayerRank(1), 2u);
    Advance(5.0);
    Step();
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT) << "no further jump";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();

    sChallengeScoring sScoring;
    m_pRules->GetScoring(sScoring);
    EXPECT_EQ(sScoring.m_iCount, 200);
    m_pRules->Reset(false);
    EXPECT_EQ(m_pRules->GetMarkers().GetSize(), 0u) << "a full reset clears the markers";
}

// No round at all would never end: it is played as one jump.
TEST_F(cChallengeJumpTest, ZeroRoundsPlayOneJump)
{
    Start(1, 10.0f, 0);
    // One unit inside the edge of the box: 100 - 5 * 19 = 5.
    Land(0, 19.0f);
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 5.0f);
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    Advance(4.0);
    Step();
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT) << "no next jump";
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "uMaxRounds>0"));
}

TEST_F(cChallengeJumpTest, ALevelWithoutTargetIsNotValid)
{
    WriteTestFile("Bin/Levels/NoTarget.ini",
                  "[Area]\nPosition=0,0,0\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
                  "Filename=\"GameArea.ini\"\n");
    // Start is not used here because it asserts that a target exists.
    StartGame(E_RACESTYLE_JUMP, "NoTarget.ini", 1, 10.0f, 1);
    lcStringAlloc sError;
    EXPECT_FALSE(Rules()->CheckValidity(sError));
    EXPECT_STREQ(sError.GetText(), "Missing target");
}
