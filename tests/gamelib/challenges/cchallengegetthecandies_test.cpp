#include "cchallengegetthecandies.h"

#include <vector>

#include "cclientchallengegetthecandies.h"
#include "corderinbox.h"
#include "cresidentcandy.h"
#include "slevelinfo.h"
#include "modegamefixture.h"

namespace
{
// The sample level UKStairsGetCandies: two candies, a game area.
class cChallengeGetTheCandiesTest : public cModeGameFixture<cClientChallengeGetTheCandies>
{
protected:
    void Start(uint32_t uPlayers, float fWinning, std::initializer_list<int32_t> aiTeams = {})
    {
        StartGame(E_RACESTYLE_GETTHECANDIES, "UKStairsGetCandies.ini", uPlayers, fWinning, 1,
                  aiTeams);
        m_pRules = dynamic_cast<cChallengeGetTheCandies*>(Rules());
        ASSERT_NE(m_pRules, nullptr);
        ASSERT_EQ(m_pRules->GetCandies().GetSize(), 2u) << m_tCore.DescribeReports();
    }
    P3d OnCandy(uint32_t uIndex) const
    {
        return PositionOf(m_pRules->GetCandies()[uIndex]) + P3d(0.0f, 1.0f, 0.0f);
    }
    int32_t ShownOwner(uint32_t uIndex) const
    {
        return dynamic_cast<const cResidentCandy*>(Resident(m_pRules->GetCandies()[uIndex]))
            ->GetOwner();
    }
    // The player drives into each candy in turn, leaving the area between them; the second
    // candy first, so that the first is fresh even in the first step after a reset.
    void TakeAll(uint32_t uPlayer)
    {
        for (uint32_t u = 2; u-- > 0;)
        {
            PlaceCar(uPlayer, OnCandy(u));
            Park(uPlayer);
        }
    }

    cChallengeGetTheCandies* m_pRules = nullptr;
};
} // namespace

// A full set scores each member in play once and turns every candy neutral; the member who
// reaches the winning score ends the game first.
TEST_F(cChallengeGetTheCandiesTest, AFullSetScoresAndTheWinningScoreEndsTheGame)
{
    Start(3, 2.0f, {0, 0, 1});
    lcStringAlloc sError;
    EXPECT_TRUE(m_pRules->CheckValidity(sError)) << sError.GetText();
    EXPECT_EQ(m_pRules->GetWinningScore(), 2u);
    ASSERT_EQ(State(0), E_PLAYER_STATE_PLAYING);

    ParkAll(); // after the reset every team's previous touch is the first candy
    PlaceCar(0, OnCandy(0));
    EXPECT_EQ(ShownOwner(0), 0) << "team 0 took it";
    int32_t iTeam = -1;
    EXPECT_EQ(m_pRules->GetHitObjectTeam(iTeam, 0), 0);
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 0.0f) << "one candy is not a set";
    Park(0);
    PlaceCar(2, OnCandy(1));
    EXPECT_EQ(ShownOwner(1), 1);
    Park(2);
    PlaceCar(0, OnCandy(1)); // taken over: team 0 holds both
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 1.0f);
    EXPECT_EQ(m_pRules->GetPlayerScore(1), 1.0f) << "a member who touched nothing scores too";
    EXPECT_EQ(m_pRules->GetPlayerScore(2), 0.0f);
    EXPECT_GE(ShownOwner(0), 8) << "all candies turn neutral after a set";
    EXPECT_GE(ShownOwner(1), 8);
    EXPECT_EQ(m_pRules->GetPlayerRank(0), 1u);
    EXPECT_EQ(m_pRules->GetPlayerRank(2), 2u);
    Park(0);

    TakeAll(1);
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 2.0f);
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    for (uint32_t u = 0; u < 3; ++u)
    {
        EXPECT_EQ(State(u), E_PLAYER_STATE_OUT) << u;
    }
    EXPECT_EQ(m_pRules->GetPlayerRank(1), 1u);
    EXPECT_EQ(m_pRules->GetPlayerRank(2), 2u);

    PlaceCar(2, OnCandy(0));
    EXPECT_GE(ShownOwner(0), 8) << "a finished player takes nothing";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// Two teams in one candy in the same step make it neutral; a team that stays in a candy takes
// it once, and needs a step without the touch to take it again. After a reset every team's
// previous touch is the first candy, so driving straight into it takes it only after a step
// away; the second candy is taken at once.
TEST_F(cChallengeGetTheCandiesTest, AContestedCandyTurnsNeutralAndAStayingTeamTakesItOnce)
{
    Start(2, 5.0f);
    PlaceCar(0, OnCandy(0));
    EXPECT_GE(ShownOwner(0), 8) << "the first touch after the reset is no fresh touch";
    Park(0);
    PlaceCar(1, OnCandy(1));
    EXPECT_EQ(ShownOwner(1), 1) << "the second candy is taken at once";
    Park(1);
    PlaceCar(0, OnCandy(0));
    ASSERT_EQ(ShownOwner(0), 0) << "after a step away";
    PlaceCars({{0, OnCandy(0)}, {1, OnCandy(0) + P3d(0.5f, 0.0f, 0.0f)}});
    EXPECT_GE(ShownOwner(0), 8) << "contested";
    Park(1);
    EXPECT_GE(ShownOwner(0), 8) << "team 0 never left it: no fresh touch";
    Park(0);
    PlaceCar(0, OnCandy(0));
    EXPECT_EQ(ShownOwner(0), 0) << "a fresh touch after a step away";
}

// The candy that wins ends the game at once: a fresh touch of a later candy in the same step
// still takes that candy, but its team is out of play by then and is told nothing but the
// finish, once.
TEST_F(cChallengeGetTheCandiesTest, TheCandyThatWinsEndsTheGameBeforeTheNextIsCounted)
{
    Start(2, 1.0f);
    PlaceCar(0, OnCandy(1));
    ASSERT_EQ(ShownOwner(1), 0) << "team 0 holds the second candy";
    Park(0);

    struct sSeen
    {
        uint32_t m_uCar;
        std::vector<int32_t> m_aiKinds;
    } tSeen{Car(1)->GetResidentID(), {}};
    const auto Watch = [](void* pContext, const sOrder& rOrder)
    {
        sSeen& r = *static_cast<sSeen*>(pContext);
        if (rOrder.GetType() == sOrderValidation::k_TYPE && rOrder.GetResidentID() == r.m_uCar)
        {
            r.m_aiKinds.push_back(static_cast<const sOrderValidation&>(rOrder).m_iKind);
        }
    };
    m_pLooper->GetOrderInbox()->SetOrderObserver(Watch, &tSeen);
    PlaceCars({{0, OnCandy(0)}, {1, OnCandy(1)}}); // team 0 completes its set first
    m_pLooper->GetOrderInbox()->SetOrderObserver(nullptr, nullptr);

    EXPECT_EQ(m_pRules->GetPlayerScore(0), 1.0f);
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    EXPECT_EQ(State(1), E_PLAYER_STATE_OUT);
    EXPECT_EQ(ShownOwner(1), 1) << "the later candy still changes hands";
    EXPECT_EQ(tSeen.m_aiKinds, std::vector<int32_t>{E_CHALLENGE_VALIDATION_FINISH})
        << "no candy message for a player out of play";
    EXPECT_EQ(m_pRules->GetPlayerScore(1), 0.0f);
}

// Two teams level on points: the team that takes the winning set ranks first, all its members,
// the first of them too (he was placed among his teammates still behind the other team's, and
// ended the game ranked second with the winning score).
TEST_F(cChallengeGetTheCandiesTest, TheWinningSetFromALevelScoreRanksTheWholeTeamFirst)
{
    Start(4, 2.0f, {0, 1, 0, 1});
    ParkAll();
    TakeAll(0);
    TakeAll(1); // the later set heads the list
    ASSERT_EQ(m_pRules->GetPlayerScore(0), 1.0f);
    ASSERT_EQ(m_pRules->GetPlayerScore(3), 1.0f);
    TakeAll(0);
    ASSERT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    const uint32_t auRanks[] = {1, 2, 1, 2};
    for (uint32_t u = 0; u < 4; ++u)
    {
        SCOPED_TRACE(u);
        EXPECT_EQ(m_pRules->GetPlayerScore(u), u % 2 == 0 ? 2.0f : 1.0f);
        EXPECT_EQ(m_pRules->GetPlayerRank(u), auRanks[u]);
    }
    EXPECT_EQ(m_pRules->GetPositions()[0] % 2, 0u) << "the winners head the list";
}

// The hunt runs from its start: when the end delay has passed with nobody at the winning score,
// the game ends with everybody ranked by points, even when no set was ever completed.
TEST_F(cChallengeGetTheCandiesTest, TheEndDelayFromTheStartEndsAHuntNobodyWins)
{
    Start(3, 10.0f);
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_RUNNING) << "timed from the go";
    ParkAll();
    TakeAll(2);
    ASSERT_EQ(m_pRules->GetPlayerScore(2), 1.0f);
    const double dDelay = Params().m_sRaceParams.m_dTimeLimit;
    Advance(dDelay - 5.0);
    Step();
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_RUNNING);
    EXPECT_EQ(State(0), E_PLAYER_STATE_PLAYING);
    Advance(5.5);
    Step();
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED);
    for (uint32_t u = 0; u < 3; ++u)
    {
        EXPECT_EQ(State(u), E_PLAYER_STATE_OUT) << u;
    }
    EXPECT_EQ(m_pRules->GetPlayerRank(2), 1u) << "the one set decides";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// A winning parameter below 1 would never be reached; it counts as 1. A fractional one is cut.
TEST_F(cChallengeGetTheCandiesTest, TheWinningScoreIsTheParameterCutAndAtLeastOne)
{
    Start(1, 0.5f);
    EXPECT_EQ(m_pRules->GetWinningScore(), 1u);
    TakeAll(0);
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 1.0f);
    EXPECT_EQ(m_pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED) << "one set ends it";

    Params().m_sRaceParams.m_fWinningParam = 2.9f;
    m_pRules->Reset(false);
    EXPECT_EQ(m_pRules->GetWinningScore(), 2u);
    EXPECT_EQ(m_pRules->GetPlayerScore(0), 0.0f);
    sChallengeScoring sScoring;
    m_pRules->GetScoring(sScoring);
    EXPECT_EQ(sScoring.m_iCount, 2);
    EXPECT_EQ(sScoring.m_aiValues[8], 2) << "the number of candies";
}

// A level of the mode without candies, or without a game area, cannot be played.
TEST_F(cChallengeGetTheCandiesTest, ALevelWithoutCandiesIsNotValid)
{
    WriteTestFile("Bin/Levels/NoCandy.ini",
                  "[Area]\nPosition=0,0,0\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
                  "Filename=\"GameArea.ini\"\n");
    StartGame(E_RACESTYLE_GETTHECANDIES, "NoCandy.ini", 1, 1.0f);
    lcStringAlloc sError;
    EXPECT_FALSE(Rules()->CheckValidity(sError));
    EXPECT_STREQ(sError.GetText(), "Missing candies");
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "m_auCandies.size()>0"));
}

TEST_F(cChallengeGetTheCandiesTest, ALevelWithoutGameAreaIsNotValid)
{
    WriteTestFile("Bin/Levels/NoArea.ini", "[C]\nPosition=0,0,0\nDirectionAT=0,0,1\n"
                                           "DirectionUP=0,1,0\nFilename=\"Candy.ini\"\n");
    StartGame(E_RACESTYLE_GETTHECANDIES, "NoArea.ini", 1, 1.0f);
    lcStringAlloc sError;
    EXPECT_FALSE(Rules()->CheckValidity(sError));
    EXPECT_STREQ(sError.GetText(), "Missing game area");
}
