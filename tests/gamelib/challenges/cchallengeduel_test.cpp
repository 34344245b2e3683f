/*
 * Tests the duel, where runners must complete a number of laps before a time cap and the chasers
 * win otherwise. Start sets up the race and fills m_pDuel, so it has to run before Sequence, which
 * turns an index into the checkpoint handed to Pass. One test drives a single runner through all
 * laps and checks the result for both teams; the other lets the cap expire, then checks which car
 * each team is given.
 */
#include "cchallengeduel.h"

#include "modefixture.h"
#include "slevelinfo.h"

namespace
{
class cChallengeDuelTest : public cModeFixture
{
protected:
    // Players 0 and 2 run, 1 and 3 chase.
    void Start(uint32_t uPlayers, int32_t iLaps, float fCap)
    {
        // Written before StartMode, so the lap count is already in place when the mode starts.
        Params().m_sRaceParams.m_iRounds = iLaps;
        const int32_t aiTeams[] = {0, 1, 0, 1};
        StartMode(E_RACESTYLE_DUEL, "FRA_Musee_Duel.ini", uPlayers, fCap, aiTeams);
        m_pDuel = dynamic_cast<cChallengeDuel*>(Server());
        ASSERT_NE(m_pDuel, nullptr);
        ASSERT_EQ(m_pDuel->GetCheckpoints().GetSize(), 3u) << m_tCore.DescribeReports();
    }
    uint32_t Sequence(uint32_t u) const { return m_pDuel->GetCheckpoints()[u]; }

    cChallengeDuel* m_pDuel = nullptr;
};
} // namespace

// A runner completing the laps wins for his team: every runner ranks before every chaser. A
// chaser's passes count for nothing.
TEST_F(cChallengeDuelTest, ARunnerCompletingTheLapsWinsForTheRunners)
{
    Start(4, 2, 120.0f);
    EXPECT_EQ(m_pDuel->GetWinnerTeam(), 1) << "the chasers, until a runner completes the laps";
    EXPECT_EQ(m_pDuel->GetNextCheckpoint(0), 1u) << "the start counts for a runner";
    EXPECT_EQ(m_pDuel->GetNextCheckpoint(1), 0u) << "and not for a chaser";
    EXPECT_EQ(m_pDuel->GetPlayerRank(1), 1u);
    Pass(1, Sequence(1));
    EXPECT_EQ(m_pDuel->GetNextCheckpoint(1), 0u);
    // Begins at a nonzero value, so the 0 expected below shows that the call wrote it.
    uint32_t uRespawn = 7;
    m_pDuel->GetRespawnPoint(1, uRespawn);
    EXPECT_EQ(uRespawn, 0u) << "a chaser has no respawn point";

    // The start already counted, so a lap is two passes: index 1, then index 2, which closes the
    // lap and makes 1 next again. Two turns complete the 2 laps given to Start.
    for (uint32_t uLap = 0; uLap < 2; ++uLap)
    {
        Advance(10.0);
        Pass(0, Sequence(1));
        Pass(0, Sequence(2));
        EXPECT_EQ(m_pDuel->GetNextCheckpoint(0), 1u) << "start and finish are one checkpoint";
    }
    EXPECT_EQ(m_pDuel->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    EXPECT_EQ(m_pDuel->GetWinnerTeam(), 0);
    // Ranks are shared within a team: players 0 and 2 are both first although only player 0 drove
    // the laps, and 1 and 3 are both second.
    for (uint32_t u = 0; u < 4; ++u)
    {
        EXPECT_EQ(m_pDuel->GetPlayerRank(u), u % 2 == 0 ? 1u : 2u) << u;
        EXPECT_EQ(State(u), E_PLAYER_STATE_OUT) << u;
    }
    ExpectNoReports();
}

// The cap reached first wins for the chasers; a chaser always drives a race car.
TEST_F(cChallengeDuelTest, TheCapReachedFirstWinsForTheChasers)
{
    Start(2, 3, 60.0f);
    Pass(0, Sequence(1));
    Pass(0, Sequence(2));
    // Only one lap of three is done when 61 s exceed the 60 s cap.
    Advance(61.0);
    Park(0);
    EXPECT_EQ(m_pDuel->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    EXPECT_EQ(m_pDuel->GetPlayerRank(1), 1u);
    EXPECT_EQ(m_pDuel->GetPlayerRank(0), 2u);

    // A copy, so the changes below leave the parameters of the running duel alone.
    sGameParams sParams = Params();
    sParams.m_sRaceParams.m_eCarType = E_CAR_TYPES(E_CAR_TYPES::E_CAR_TYPE_LIGHT);
    for (uint32_t u = 0; u < 2; ++u)
    {
        sParams.sPlayers[u].m_sPlayerInfo.m_bActive = true;
        sParams.sPlayers[u].m_sPlayerInfo.eCar = E_CARS(0);
    }
    m_pDuel->CheckPlayerCars(sParams);
    const E_COUNTRIES eCountry = sParams.sPlayers[1].m_sPlayerInfo.eCountry;
    EXPECT_EQ(sParams.sPlayers[1].m_sPlayerInfo.eCar.Get(),
              GetCountryCar(eCountry, E_CAR_TYPES(E_CAR_TYPES::E_CAR_TYPE_RACE)).Get());
    EXPECT_EQ(sParams.sPlayers[0].m_sPlayerInfo.eCar.Get(),
              GetCountryCar(sParams.sPlayers[0].m_sPlayerInfo.eCountry,
                            E_CAR_TYPES(E_CAR_TYPES::E_CAR_TYPE_LIGHT))
                  .Get());
    ExpectNoReports();
}
