/*
 * Plays short races through the shared fixture and checks what the race object reports: ranks,
 * game area limits, scores after a reset, the end by time limit and the choice of car. The tests
 * start with StartRace, which must come before Race() is used; those about standings then make
 * players pass checkpoints with Pass and move game time with Advance. Checkpoint indices come from
 * the race's own sequence.
 */
#include "cchallenge.h"

#include "cplayermanager.h"
#include "cresidentpickupbonus.h"
#include "racefixture.h"

namespace
{
using cChallengeTest = cRaceFixture;
} // namespace

// Ranks come from the positions list: a player level with the one before shares its rank, and
// teammates next to each other share theirs.
TEST_F(cChallengeTest, RanksShareTiesAndTeams)
{
    StartRace(4, 1.0f);
    cChallengeRace* pRace = Race();
    const lcArray<uint32_t>& rSequence = pRace->GetCheckpoints();
    // The loops below index up to 3, so another length has to stop the test here.
    ASSERT_EQ(rSequence.GetSize(), 4u);
    // Players 1 and 2 finish at the same time, player 0 later, player 3 not at all.
    for (uint32_t c = 1; c < 4; ++c)
    {
        // Index 0 is never passed: going through 1, 2 and 3 is enough to finish.
        Pass(1, rSequence[c]);
        Pass(2, rSequence[c]);
    }
    // Without this gap player 0 would finish level with the other two and share their rank.
    Advance(2.0);
    for (uint32_t c = 1; c < 4; ++c)
    {
        Pass(0, rSequence[c]);
    }
    struct sRow
    {
        uint32_t m_uPlayer;
        uint32_t m_uRank;
    };
    // A tie uses up places: two players at rank 1 put the next one at 3, not 2.
    const sRow aSolo[] = {{1, 1}, {2, 1}, {0, 3}, {3, 4}};
    for (const sRow& r : aSolo)
    {
        SCOPED_TRACE(r.m_uPlayer);
        EXPECT_EQ(pRace->GetPlayerRank(r.m_uPlayer), r.m_uRank) << "own teams";
    }
    // Player 0 joins player 2's team: the three are one team and share the first rank.
    Params().sPlayers[0].m_sPlayerInfo.m_eTeam = Params().sPlayers[2].m_sPlayerInfo.m_eTeam;
    Params().sPlayers[1].m_sPlayerInfo.m_eTeam = Params().sPlayers[2].m_sPlayerInfo.m_eTeam;
    pRace->UpdatePlayerPosition(0);
    // The shared team takes a single place, so player 3 moves from rank 4 to 2.
    const sRow aTeams[] = {{1, 1}, {2, 1}, {0, 1}, {3, 2}};
    for (const sRow& r : aTeams)
    {
        SCOPED_TRACE(r.m_uPlayer);
        EXPECT_EQ(pRace->GetPlayerRank(r.m_uPlayer), r.m_uRank) << "teams";
    }
}

TEST_F(cChallengeTest, GameAreaBordersAreInside)
{
    StartRace(1, 1.0f);
    cChallenge* pChallenge = Race();
    // GameArea.ini: 400 x 120 x 400 around the origin.
    EXPECT_EQ(pChallenge->GetGameAreaMin(), P3d(-200.0f, -60.0f, -200.0f));
    EXPECT_EQ(pChallenge->GetGameAreaMax(), P3d(200.0f, 60.0f, 200.0f));
    struct sRow
    {
        P3d m_vPoint;
        bool m_bOut;
    };
    // A point exactly on a limit is inside, and one axis beyond its limit is enough to be out: the
    // height runs from -60 to 60, so 60.5 is out although x and z are 0.
    const sRow aRows[] = {{P3d(200.0f, 0.0f, 0.0f), false},
                          {P3d(0.0f, -60.0f, -200.0f), false},
                          {P3d(200.01f, 0.0f, 0.0f), true},
                          {P3d(0.0f, 60.5f, 0.0f), true},
                          {P3d(0.0f, 0.0f, -201.0f), true}};
    for (const sRow& r : aRows)
    {
        EXPECT_EQ(pChallenge->IsOutOfGameArea(r.m_vPoint), r.m_bOut)
            << r.m_vPoint.x << "," << r.m_vPoint.y << "," << r.m_vPoint.z;
    }
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

TEST_F(cChallengeTest, PartialResetKeepsScoresAndAFullOneClearsThem)
{
    StartRace(2, 2.0f);
    cChallengeRace* pRace = Race();
    Advance(3.0);
    // This puts player 1 ahead of player 0, so the positions differ from slot order and a full
    // reset has something visible to undo.
    Pass(1, pRace->GetCheckpoints()[1]);
    const float fScore = pRace->GetPlayerScore(1);
    ASSERT_GT(fScore, 2.0f);
    ASSERT_EQ(pRace->GetPositions()[0], 1u);

    // An argument of 1 keeps the standings and 0 clears them; the partial reset goes first because
    // it needs a score to keep.
    Post(NewRequest(sRequestGameReset(1)));
    EXPECT_EQ(pRace->GetStatus(), E_CHALLENGE_STATUS_READY);
    EXPECT_EQ(pRace->GetPlayerScore(1), fScore) << "partial";
    EXPECT_EQ(pRace->GetPositions()[0], 1u) << "partial";

    Post(NewRequest(sRequestGameReset(0)));
    EXPECT_EQ(pRace->GetPlayerScore(1), 0.0f) << "full";
    EXPECT_EQ(pRace->GetPositions()[0], 0u) << "full: players in slot order";
    EXPECT_EQ(pRace->GetNextCheckpoint(1), 0u);
}

// The finishing step gives every racing player his finish, once; a player who finished before
// gets nothing more.
TEST_F(cChallengeTest, TimeLimitFinishesEveryoneOnce)
{
    StartRace(2, 1.0f);
    cChallengeRace* pRace = Race();
    const lcArray<uint32_t>& rSequence = pRace->GetCheckpoints();
    for (uint32_t c = 1; c < 4; ++c)
    {
        Pass(0, rSequence[c]);
    }
    ASSERT_EQ(State(0), E_PLAYER_STATE_OUT);
    pRace->OnTimeLimit();
    EXPECT_EQ(pRace->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    EXPECT_EQ(State(1), E_PLAYER_STATE_OUT);
    EXPECT_EQ(pRace->GetPlayerRank(1), 2u);
    // A second call must leave the finished race as it is and raise no assert.
    pRace->OnTimeLimit();
    EXPECT_EQ(pRace->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// CheckPlayerCars writes the car into the parameters it is given and returns true only when it
// changed one, so false also means that nothing needed changing.
TEST_F(cChallengeTest, CheckPlayerCarsGivesTheCountryCarOfTheChallengeType)
{
    StartRace(1, 1.0f);
    // A copy, so the running race keeps its own players and cars.
    sGameParams sParams = Params();
    for (sGamePlayer& rPlayer : sParams.sPlayers)
    {
        rPlayer.m_sPlayerInfo.m_bActive = false;
    }
    EXPECT_FALSE(Race()->CheckPlayerCars(sParams)) << "no active player";
    sParams.sPlayers[0].m_sPlayerInfo.m_bActive = true;
    sParams.sPlayers[0].m_sPlayerInfo.eCountry = E_COUNTRIES(E_COUNTRIES::E_COUNTRY_UK);
    // Starts from a car other than the expected 8, so the first call has a change to make.
    sParams.sPlayers[0].m_sPlayerInfo.eCar = E_CARS(0);
    sParams.m_sRaceParams.m_eCarType = E_CAR_TYPES(E_CAR_TYPES::E_CAR_TYPE_RACE);
    EXPECT_TRUE(Race()->CheckPlayerCars(sParams));
    EXPECT_EQ(sParams.sPlayers[0].m_sPlayerInfo.eCar.Get(), 8) << "the UK race car";
    EXPECT_FALSE(Race()->CheckPlayerCars(sParams)) << "already that car";
}
