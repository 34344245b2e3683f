#include "cchallengechase.h"

#include "cclientchallengechase.h"
#include "lcmaths.h"
#include "modefixture.h"
#include "slevelinfo.h"

namespace
{
class cChallengeChaseTest : public cModeFixture
{
protected:
    void Start(uint32_t uPlayers, float fDuration)
    {
        StartMode(E_RACESTYLE_CHASE, "FRA_Musee_Cops.ini", uPlayers, fDuration);
        m_pChase = dynamic_cast<cChallengeChase*>(Server());
        m_pClient = dynamic_cast<cClientChallengeChase*>(Client());
        ASSERT_NE(m_pChase, nullptr);
        ASSERT_NE(m_pClient, nullptr);
    }
    // The catcher's car is put on the chased car, roof to roof; then both part.
    void Ram(uint32_t uCatcher, uint32_t uChased)
    {
        PlaceCar(uCatcher, Car(uChased)->GetMatrix().GetPosition());
        Park(uCatcher);
        Park(uChased);
    }

    cChallengeChase* m_pChase = nullptr;
    cClientChallengeChase* m_pClient = nullptr;
};
} // namespace

// Chased 40 s, caught, chased again: the player wins when his time reaches the duration, with
// exactly the duration as his score. A catch within 1.5 s of the last one is ignored.
TEST_F(cChallengeChaseTest, TheFirstToBeChasedForTheDurationWins)
{
    Start(2, 60.0f);
    lcStringAlloc sError;
    EXPECT_TRUE(m_pChase->CheckValidity(sError)) << sError.GetText();
    const uint32_t eFirst = m_pChase->GetChased();
    ASSERT_LT(eFirst, 2u);
    const uint32_t eOther = 1 - eFirst;
    Park(eOther);
    Park(eFirst);
    EXPECT_EQ(m_pClient->GetChasedCar(), Car(eFirst)->GetResidentID());
    uint32_t eTarget = 9;
    m_pChase->GetTargetPlayer(eTarget);
    EXPECT_EQ(eTarget, eFirst);

    Advance(1.0);
    Ram(eOther, eFirst);
    EXPECT_EQ(m_pChase->GetChased(), eFirst) << "the first chased player is protected 1.5 s";

    Advance(39.0);
    Ram(eOther, eFirst);
    ASSERT_EQ(m_pChase->GetChased(), eOther) << "caught roof to roof";
    EXPECT_NEAR(m_pChase->GetPlayerScore(eFirst), 40.0f, 0.01f);
    EXPECT_EQ(m_pClient->GetChasedCar(), Car(eOther)->GetResidentID());
    Ram(eFirst, eOther);
    EXPECT_EQ(m_pChase->GetChased(), eOther) << "the new chased player is protected";

    // The indicator jumps to the new chased car, 5 units above it.
    m_pClient->PostUpdate(true);
    const P3d vIndicator = PositionOf(m_pClient->GetChasedIndicator());
    const P3d vCar = Car(eOther)->GetMatrix().GetPosition();
    EXPECT_NEAR(vIndicator.x, vCar.x, 1e-3f);
    EXPECT_NEAR(vIndicator.y, vCar.y + 5.0f, 1e-3f);

    Advance(2.0);
    Ram(eFirst, eOther);
    ASSERT_EQ(m_pChase->GetChased(), eFirst);
    EXPECT_NEAR(m_pChase->GetPlayerScore(eOther), 2.0f, 0.01f);
    Advance(19.0);
    Park(eFirst);
    EXPECT_EQ(m_pChase->GetStatus(), E_CHALLENGE_STATUS_STARTED);
    Advance(1.5);
    Park(eFirst);
    EXPECT_EQ(m_pChase->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    EXPECT_EQ(m_pChase->GetPlayerScore(eFirst), 60.0f);
    EXPECT_EQ(m_pChase->GetPlayerRank(eFirst), 1u);
    EXPECT_EQ(m_pChase->GetPlayerRank(eOther), 2u);
    EXPECT_EQ(State(eOther), E_PLAYER_STATE_OUT);
    ExpectNoReports();
}

// Two teams, the first chased player holding the role for the whole duration: his team ranks
// first and the other second, whatever seat the winner has. A player level with a teammate of the
// winner is not level with the winner: the other team does not share the first rank.
TEST_F(cChallengeChaseTest, TheWinnersTeamRanksFirstAndTheOtherSecond)
{
    Start(4, 10.0f);
    const uint32_t eWinner = m_pChase->GetChased();
    ASSERT_LT(eWinner, 4u);
    // The winner's team: his seat and the lowest other seat, the next in the list after him once
    // he leads it. The lobby's teams are read when ranks are asked.
    const uint32_t eMate = eWinner == 0 ? 1 : 0;
    int32_t aiTeams[4];
    for (uint32_t u = 0; u < 4; ++u)
    {
        aiTeams[u] = u == eWinner || u == eMate ? 0 : 1;
        Params().sPlayers[u].m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(aiTeams[u]);
        Park(u);
    }
    Advance(10.5);
    Park(eWinner);
    ASSERT_EQ(m_pChase->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    for (uint32_t u = 0; u < 4; ++u)
    {
        EXPECT_EQ(m_pChase->GetPlayerRank(u), aiTeams[u] == 0 ? 1u : 2u) << "player " << u << ", winner " << eWinner;
    }
    ExpectNoReports();
}

// A reset while nobody is in the game (all back in the front end) leaves nobody chased, not
// the chased player of the game before; when the players come back, time passing the duration
// ends nothing, as nobody's chased time runs.
TEST_F(cChallengeChaseTest, AResetWithNobodyInTheGameLeavesNobodyChased)
{
    Start(2, 60.0f);
    ASSERT_LT(m_pChase->GetChased(), 2u);
    for (uint32_t u = 0; u < 2; ++u)
    {
        m_pPlayers->SetPlayerState(u, E_PLAYER_STATE_JOINED);
    }
    m_pChase->Reset(false);
    EXPECT_EQ(m_pChase->GetChased(), cChallenge::k_PLAYER_NONE);
    for (uint32_t u = 0; u < 2; ++u)
    {
        m_pPlayers->SetPlayerState(u, E_PLAYER_STATE_PLAYING);
        m_pChase->Start(u);
    }
    Advance(70.0);
    Park(0);
    EXPECT_EQ(m_pChase->GetStatus(), E_CHALLENGE_STATUS_STARTED);
    EXPECT_EQ(m_pChase->GetPlayerScore(0), 0.0f);
    EXPECT_EQ(m_pChase->GetPlayerScore(1), 0.0f);
    ExpectNoReports();
}

// A car that leaves the game area is put back, every step until it is inside again.
TEST_F(cChallengeChaseTest, ACarOutsideTheGameAreaIsPutBack)
{
    Start(2, 60.0f);
    PlaceCar(0, P3d(500.0f, 1.0f, 0.0f));
    m_pEngines->GetCollision()->ComputeCollisions();
    m_pServer->UpdateSimLoop();
    EXPECT_LT(Car(0)->GetMatrix().GetPosition().x, 200.0f);
    ExpectNoReports();
}

// The client's view of the chase: the chased player's progress runs on with the game clock from
// his score at the start of his turn, the others' stays at their score; the minimap marks the
// chased car as the target, the viewer's own car and the others apart.
TEST_F(cChallengeChaseTest, TheChasedPlayersProgressRunsOnAndTheMinimapMarksTheTarget)
{
    Start(3, 60.0f);
    const uint32_t eChased = m_pChase->GetChased();
    ASSERT_LT(eChased, 3u);
    const uint32_t eViewer = (eChased + 1) % 3;
    const uint32_t eThird = (eChased + 2) % 3;
    sRaceRecord sChased;
    sChased.m_iScore = 12; // from his earlier turns
    float fProgress = -1.0f;
    m_pClient->GetPlayerProgress(eChased, sChased, fProgress); // takes the base
    Advance(18.0);
    m_pClient->GetPlayerProgress(eChased, sChased, fProgress);
    EXPECT_NEAR(sChased.m_iScore, 30, 1) << "12 s before, about 18 s of this turn";
    EXPECT_NEAR(fProgress, sChased.m_iScore / 60.0f, 1e-6f);
    sRaceRecord sOther;
    sOther.m_iScore = 6;
    m_pClient->GetPlayerProgress(eThird, sOther, fProgress);
    EXPECT_EQ(sOther.m_iScore, 6) << "not chased: the score is the server's";
    EXPECT_NEAR(fProgress, 0.1f, 1e-6f);

    sRaceRecord sView;
    sView.m_aavPositions[eChased].Add(P3d(1.0f, 2.0f, 3.0f)); // stale: cleared first
    m_pClient->FillPlayerLayout(eViewer, sView);
    const auto Count = [&sView](uint32_t uKind, uint32_t uSlot)
    { return sView.m_aavPositions[uKind * 9 + uSlot].GetSize(); };
    EXPECT_EQ(Count(2, eChased), 1u) << "the target";
    EXPECT_EQ(Count(0, eChased), 0u);
    EXPECT_EQ(Count(1, eViewer), 1u) << "the viewer's own car";
    EXPECT_EQ(Count(0, eThird), 1u) << "another car";
    EXPECT_EQ(Count(2, eThird), 0u);
    const P3d vMark = sView.m_aavPositions[2 * 9 + eChased][0];
    EXPECT_LT(lcMaths::fNorme(vMark - Car(eChased)->GetDisplayMatrix().GetPosition()), 1e-3f);
}
