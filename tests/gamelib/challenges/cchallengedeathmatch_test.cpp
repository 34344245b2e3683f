#include "cchallengedeathmatch.h"

#include "modefixture.h"
#include "slevelinfo.h"

namespace
{
class cChallengeDeathMatchTest : public cModeFixture
{
protected:
    // The race mode follows the players: one alone, teams, or everyone for himself.
    void Start(uint32_t uPlayers, float fLives, const int32_t* aiTeams)
    {
        // The cars are held outside the area past the automatic respawn's 4 s: the match's own
        // returns are under test here.
        m_pEngines->GetDataBank()->m_sOptions.m_bAutoRespawn = false;
        StartMode(E_RACESTYLE_DEATHMATCH, "FrBistroDeathMatch.ini", uPlayers, fLives, aiTeams);
        m_pMatch = dynamic_cast<cChallengeDeathMatch*>(Server());
        ASSERT_NE(m_pMatch, nullptr);
        lcStringAlloc sError;
        ASSERT_TRUE(m_pMatch->CheckValidity(sError)) << sError.GetText();
    }
    // The car leaves the area; the next step takes the life.
    void Leave(uint32_t uPlayer)
    {
        PlaceCar(uPlayer, P3d(0.0f, 1.0f, 500.0f));
        Advance(0.1);
    }
    bool IsInArea(uint32_t uPlayer) const
    {
        return !m_pMatch->IsOutOfGameArea(Car(uPlayer)->GetMatrix().GetPosition());
    }

    cChallengeDeathMatch* m_pMatch = nullptr;
};
} // namespace

// Three lives: a car leaving the area three times is out after the third and was put back
// twice, 3 s after each exit; a car leaving within 1 s of its return loses nothing until then.
// Everyone for himself, the game ends when one player alone has lives, and he ranks first.
TEST_F(cChallengeDeathMatchTest, EveryoneForHimselfEndsWithOnePlayerLeft)
{
    const int32_t aiTeams[] = {0, 1, 2};
    Start(3, 3.0f, aiTeams);
    EXPECT_EQ(Params().m_sRaceParams.m_eRaceMode.Get(), E_RACEMODES::E_RACEMODE_FREE_FOR_ALL);
    EXPECT_EQ(m_pMatch->GetTeamLives(0), 3);
    EXPECT_EQ(m_pMatch->GetTeamLives(3), -1) << "a team without players";
    Advance(1.0);

    Leave(0);
    EXPECT_EQ(m_pMatch->GetPlayerScore(0), 2.0f);
    Advance(2.8);
    EXPECT_FALSE(IsInArea(0)) << "not yet put back";
    Advance(0.2);
    EXPECT_TRUE(IsInArea(0)) << "put back 3 s after leaving";
    Leave(0);
    EXPECT_EQ(m_pMatch->GetPlayerScore(0), 2.0f) << "protected for 1 s after the return";
    Advance(1.0);
    EXPECT_EQ(m_pMatch->GetPlayerScore(0), 1.0f);
    Advance(3.0);
    EXPECT_TRUE(IsInArea(0)) << "put back a second time";
    Advance(1.0);
    Leave(0);
    EXPECT_EQ(m_pMatch->GetPlayerScore(0), 0.0f);
    Advance(4.0);
    EXPECT_FALSE(IsInArea(0)) << "out for good: not put back";
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT) << "three lives gone";
    EXPECT_EQ(m_pMatch->GetTeamLives(0), -1) << "announced";

    EXPECT_EQ(m_pMatch->GetStatus(), E_CHALLENGE_STATUS_STARTED) << "two players have lives";
    for (uint32_t u = 0; u < 3; ++u)
    {
        Leave(2);
        Advance(3.0);
        Advance(1.0);
    }
    EXPECT_EQ(State(2), E_PLAYER_STATE_OUT);
    EXPECT_EQ(m_pMatch->GetStatus(), E_CHALLENGE_STATUS_FINISHED) << "player 1 alone has lives";
    EXPECT_EQ(State(1), E_PLAYER_STATE_OUT);
    const lcArray<uint32_t>& rPositions = m_pMatch->GetPositions();
    ASSERT_EQ(rPositions.GetSize(), 3u);
    const uint32_t aeExpected[] = {1, 2, 0};
    for (uint32_t u = 0; u < 3; ++u)
    {
        EXPECT_EQ(rPositions[u], aeExpected[u]) << u;
    }
    ExpectNoReports();
}

// The ranking follows the lives of the teams alone: teams already out are level, whatever the
// time they went out. Player 1 goes out first and player 0 next; when player 2 loses his last
// life the players of the other teams are placed again in the order 0, 1, 3, and of the two
// level teams the one placed last stands ahead: player 1 ranks before player 0.
TEST_F(cChallengeDeathMatchTest, TeamsAlreadyOutAreLevelWhateverTheTimeTheyWentOut)
{
    const int32_t aiTeams[] = {0, 1, 2, 3};
    Start(4, 1.0f, aiTeams);
    Advance(1.0);
    Leave(1);
    ASSERT_EQ(State(1), E_PLAYER_STATE_OUT);
    Advance(1.0);
    Leave(0);
    ASSERT_EQ(State(0), E_PLAYER_STATE_OUT);
    EXPECT_EQ(m_pMatch->GetStatus(), E_CHALLENGE_STATUS_STARTED) << "two teams have lives";
    Advance(1.0);
    Leave(2);
    ASSERT_EQ(m_pMatch->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    const lcArray<uint32_t>& rPositions = m_pMatch->GetPositions();
    ASSERT_EQ(rPositions.GetSize(), 4u);
    const uint32_t aeExpected[] = {3, 2, 1, 0};
    for (uint32_t u = 0; u < 4; ++u)
    {
        EXPECT_EQ(rPositions[u], aeExpected[u]) << u;
    }
    ExpectNoReports();
}

// In a team game a team's lives are the sum over its players; the game ends when one team
// alone has lives, and its players rank first.
TEST_F(cChallengeDeathMatchTest, ATeamGameEndsWhenOneTeamAloneHasLives)
{
    const int32_t aiTeams[] = {0, 0, 1};
    Start(3, 2.0f, aiTeams);
    EXPECT_EQ(Params().m_sRaceParams.m_eRaceMode.Get(), E_RACEMODES::E_RACEMODE_TEAM);
    EXPECT_EQ(m_pMatch->GetTeamLives(0), 4);
    EXPECT_EQ(m_pMatch->GetTeamLives(1), 2);
    Advance(1.0);
    Leave(0);
    EXPECT_EQ(m_pMatch->GetTeamLives(0), 3);
    EXPECT_EQ(m_pMatch->GetPlayerRank(2), 2u) << "two lives against three is behind";
    Advance(4.0);
    Leave(2);
    Advance(3.0);
    Advance(1.0);
    Leave(2);
    EXPECT_EQ(m_pMatch->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    EXPECT_EQ(m_pMatch->GetPlayerRank(0), 1u);
    EXPECT_EQ(m_pMatch->GetPlayerRank(1), 1u);
    EXPECT_EQ(m_pMatch->GetPlayerRank(2), 2u);
    ExpectNoReports();
}

// A player alone plays until his last life is gone.
TEST_F(cChallengeDeathMatchTest, APlayerAlonePlaysUntilHeIsOut)
{
    Start(1, 2.0f, nullptr);
    EXPECT_EQ(Params().m_sRaceParams.m_eRaceMode.Get(), E_RACEMODES::E_RACEMODE_TIME_ATTACK);
    Advance(1.0);
    Leave(0);
    Advance(3.0);
    Advance(1.0);
    EXPECT_EQ(m_pMatch->GetStatus(), E_CHALLENGE_STATUS_STARTED);
    Leave(0);
    EXPECT_EQ(m_pMatch->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    EXPECT_EQ(State(0), E_PLAYER_STATE_OUT);
    ExpectNoReports();
}
