/*
 * Runs two static calculations of cClientSim, race progress and medal thresholds, against tables
 * of named cases with answers worked out by hand. Both take their inputs as arguments, so no
 * client, level or running race is set up. Each loop names its row with SCOPED_TRACE, so a failure
 * tells which case broke, and the rows after it still run.
 */
#include "cclientsim.h"

#include <gtest/gtest.h>

#include "coreservices.h"
#include "slevelinfo.h"

namespace
{
using sInputs = cClientSim::sAdvancementInputs;

// Builds the inputs of the lap-based styles. An fPrevious of -1 stands for no reading yet, which
// is why such a row gets its new value unfiltered, or 0 when the player is lost. In the race rows
// iState 2 waits at the start, 3 is racing, 4 has finished and 5 is lost.
sInputs Lap(int32_t iState, float fPrevious, int32_t iLaps, float fFraction, uint32_t uRounds,
            bool bOffRoad = false)
{
    sInputs s;
    s.m_iState = iState;
    s.m_fPrevious = fPrevious;
    s.m_iLaps = iLaps;
    s.m_fLapFraction = fFraction;
    s.m_uRounds = uRounds;
    s.m_bOffRoad = bOffRoad;
    return s;
}
} // namespace

// Every race style's advancement, with the zero divisors a level can hold: those give 0 and say
// so, never a NaN or an infinity.
TEST(cClientSim, AdvancementPerRaceStyleAndItsZeroDivisors)
{
    cTestCoreServices tCore;
    auto Score = [](int32_t iScore, uint32_t uMax)
    {
        sInputs s;
        s.m_iScore = iScore;
        s.m_uScoreMax = uMax;
        return s;
    };
    // The divisor is attempts times the maximum of one attempt, so either being 0 makes it 0: 150
    // / (3 x 100) = 0.5.
    auto Jump = [](int32_t iJumpScore, uint32_t uAttempts, uint32_t uMax)
    {
        sInputs s;
        s.m_iJumpScore = iJumpScore;
        s.m_uAttempts = uAttempts;
        s.m_uScoreMax = uMax;
        return s;
    };
    auto KeepAway = [](double tElapsed, float fWinning)
    {
        sInputs s;
        s.m_tTime = tElapsed;
        s.m_fWinningParam = fWinning;
        return s;
    };
    auto DeathMatch = [](int32_t iSum, uint32_t uMax, uint32_t uCars)
    {
        sInputs s;
        s.m_iTeamScoreSum = iSum;
        s.m_uScoreMax = uMax;
        s.m_uTeamCars = uCars;
        return s;
    };
    // Both ends count from one, so the progress is (3 - 1) / (5 - 1) = 0.5, and a count of 1 is
    // the zero divisor here, not a count of 0.
    auto FreeRide = [](int32_t iCounter, int32_t iCount)
    {
        sInputs s;
        s.m_iCounter = iCounter;
        s.m_iCount = iCount;
        return s;
    };
    // Team 1 selects the chaser's side of a duel. m_tTime holds the time left here, while KeepAway
    // puts elapsed time in the same field, so the result is 1 - 15 / 60 = 0.75.
    auto Chaser = [](double tRemaining, double tWinning)
    {
        sInputs s;
        s.m_iTeam = 1;
        s.m_tTime = tRemaining;
        s.m_tWinningTime = tWinning;
        return s;
    };
    // The challenge value of 0.25 differs from each previous value used, so a style that took it
    // instead of keeping its progress would fail.
    auto Unchanged = [](float fPrevious)
    {
        sInputs s;
        s.m_fPrevious = fPrevious;
        s.m_fChallengeValue = 0.25f;
        return s;
    };
    // The step from 0.1 to 0.9 / 2 = 0.45 is longer than half a lap, 0.25 with two rounds. The
    // race filter would reject it, so the row shows that the runner has no such filter.
    sInputs sDuelRunner = Lap(3, 0.1f, 0, 0.9f, 2);
    sDuelRunner.m_iTeam = 0;
    sInputs sChase;
    sChase.m_fChallengeValue = 0.4f;
    struct sCase
    {
        const char* m_pName;
        int32_t m_eStyle;
        sInputs m_sIn;
        float m_fExpected;
        bool m_bZero;
    };
    // Race rows expect (laps + fraction) / rounds. From 1.9 / 3 = 0.633, a reading of 1.1 / 3 =
    // 0.367 moves by 0.267, over half a lap (0.5 / 3 = 0.167), so the old value stays. A finished
    // player gets the larger of the old value and the new one capped at 1: 3.5 / 3 becomes 1,
    // while 2 / 3 does not lower 0.8.
    const sCase aCases[] = {
        {"race: one lap done, 0.9 of the second", E_RACESTYLE_RACE, Lap(3, 0.6f, 1, 0.9f, 3),
         1.9f / 3.0f, false},
        {"race: a jump of more than half a lap is ignored", E_RACESTYLE_RACE,
         Lap(3, 1.9f / 3.0f, 1, 0.1f, 3), 1.9f / 3.0f, false},
        {"race: one round accepts any jump", E_RACESTYLE_DOWNHILL, Lap(3, 0.9f, 0, 0.1f, 1), 0.1f,
         false},
        {"race: off the road keeps the last value", E_RACESTYLE_WEAKESTLINK,
         Lap(3, 0.4f, 1, 0.3f, 3, true), 0.4f, false},
        {"race: the first reading is taken without the filter", E_RACESTYLE_RACE,
         Lap(3, -1.0f, 0, 0.3f, 3), 0.1f, false},
        {"race: finished is at most 1", E_RACESTYLE_RACE, Lap(4, 0.98f, 3, 0.5f, 3), 1.0f, false},
        {"race: finished never goes back", E_RACESTYLE_RACE, Lap(4, 0.8f, 2, 0.0f, 3), 0.8f, false},
        {"race: waiting at the start is 0", E_RACESTYLE_WATERESCAPE, Lap(2, 0.5f, 1, 0.5f, 1), 0.0f,
         false},
        {"race: a lost player keeps its value", E_RACESTYLE_RACE, Lap(5, 0.7f, 0, 0.0f, 3), 0.7f,
         false},
        {"race: on the grid behind the road's first node is 0", E_RACESTYLE_WATERESCAPE,
         Lap(3, -1.0f, 0, -0.04f, 3), 0.0f, false},
        {"race: backing up behind the first node stays at 0", E_RACESTYLE_RACE,
         Lap(3, 0.01f, 0, -0.1f, 1), 0.0f, false},
        {"duel runner: behind the first node is 0", E_RACESTYLE_DUEL, Lap(3, -1.0f, 0, -0.2f, 2),
         0.0f, false},
        {"race: lost before the first reading is 0", E_RACESTYLE_RACE, Lap(5, -1.0f, 0, 0.0f, 3),
         0.0f, false},
        {"race: 0 rounds", E_RACESTYLE_RACE, Lap(3, 0.0f, 1, 0.5f, 0), 0.0f, true},
        {"candies: score over the maximum", E_RACESTYLE_GETTHECANDIES, Score(3, 6), 0.5f, false},
        {"slalom: no maximum", E_RACESTYLE_SLALOM, Score(3, 0), 0.0f, true},
        {"bowling: no maximum", E_RACESTYLE_BOWLING, Score(0, 0), 0.0f, true},
        {"jump: 150 of 3 x 100", E_RACESTYLE_JUMP, Jump(150, 3, 100), 0.5f, false},
        {"jump: no attempts", E_RACESTYLE_JUMP, Jump(150, 0, 100), 0.0f, true},
        {"keep-away: 15 s of 30", E_RACESTYLE_KEEPAWAY, KeepAway(15.0, 30.0f), 0.5f, false},
        {"keep-away: no winning time", E_RACESTYLE_KEEPAWAY, KeepAway(15.0, 0.0f), 0.0f, true},
        {"death-match: 4 lives of 2 x 3", E_RACESTYLE_DEATHMATCH, DeathMatch(4, 3, 2), 4.0f / 6.0f,
         false},
        {"death-match: no lives", E_RACESTYLE_DEATHMATCH, DeathMatch(0, 0, 2), 0.0f, true},
        {"free ride: third of five", E_RACESTYLE_FREERIDE, FreeRide(3, 5), 0.5f, false},
        {"free ride: a count of 1", E_RACESTYLE_FREERIDE, FreeRide(1, 1), 0.0f, true},
        {"duel chaser: 15 s left of 60", E_RACESTYLE_DUEL, Chaser(15.0, 60.0), 0.75f, false},
        {"duel chaser: no time", E_RACESTYLE_DUEL, Chaser(15.0, 0.0), 0.0f, true},
        {"duel runner: laps without the filter", E_RACESTYLE_DUEL, sDuelRunner, 0.45f, false},
        {"chase: the challenge decides", E_RACESTYLE_CHASE, sChase, 0.4f, false},
        {"golf: unchanged", E_RACESTYLE_GOLF, Unchanged(0.3f), 0.3f, false},
        {"promenade: unchanged", E_RACESTYLE_PROMENADE, Unchanged(-1.0f), -1.0f, false},
        {"slippery slope: unchanged", E_RACESTYLE_SLIPPERYSLOPE, Unchanged(0.6f), 0.6f, false},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        // Starts as the opposite of the expected flag, so the call must write it in both
        // directions to pass.
        bool bZero = !r.m_bZero;
        const float fResult = cClientSim::ComputeAdvancement(r.m_eStyle, r.m_sIn, bZero);
        EXPECT_NEAR(fResult, r.m_fExpected, 1e-5f);
        EXPECT_EQ(bZero, r.m_bZero);
    }
    // Has to come before the call with style 20, which adds an assert report of its own.
    EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << tCore.DescribeReports();
    bool bZero = false;
    // A style outside the handled ones returns the previous value untouched, hence the exact
    // comparison, and reports it.
    EXPECT_EQ(cClientSim::ComputeAdvancement(20, Unchanged(0.3f), bZero), 0.3f);
    EXPECT_TRUE(tCore.HasReport(E_ERRORCHANNEL_ASSERT, "unmanaged racestyle"));
}

// Difficulty 1 halves and 2 takes three quarters of a threshold where bigger is better; where
// smaller is better the level's value is divided by the same factor, which also makes the medal
// easier. Difficulty 3 uses the level's values as they are.
TEST(cClientSim, MedalThresholdsFollowTheProfileDifficulty)
{
    struct sCase
    {
        const char* m_pName;
        int32_t m_eType;
        bool m_bBigger;
        float m_afLevel[3];
        int32_t m_iDifficulty;
        float m_afExpected[3];
    };
    // Scores drop their fraction, 21 x 0.75 = 15.75 giving 15, while times keep it, 80 / 0.75 =
    // 106.67. Types 1 and 3 are tried at difficulty 1, where any scaling would show most.
    const sCase aCases[] = {
        {"score, easy, bigger is better", 2, true, {10, 20, 30}, 1, {5, 10, 15}},
        {"score, easy, bigger is worse", 2, false, {10, 20, 30}, 1, {20, 40, 60}},
        {"score, medium, truncated", 2, true, {10, 21, 30}, 2, {7, 15, 22}},
        {"time, medium, bigger is worse, not truncated", 0, false, {61.5f, 80, 100}, 2,
         {82.0f, 106.666664f, 133.33333f}},
        {"time, hard", 0, false, {60, 80, 100}, 3, {60, 80, 100}},
        {"position ignores the difficulty", 3, false, {1, 2, 3}, 1, {1, 2, 3}},
        {"score difference ignores it too", 1, true, {5, 3, 1}, 1, {5, 3, 1}},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        // No row expects -1, so a threshold left unwritten fails.
        float afOut[3] = {-1, -1, -1};
        cClientSim::ComputeMedalThresholds(r.m_eType, r.m_bBigger, r.m_afLevel, r.m_iDifficulty,
                                           afOut);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(afOut[i], r.m_afExpected[i]) << "threshold " << i;
        }
    }
}
