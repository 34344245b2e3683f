// Computer drivers alone play the party modes on their sample levels, with no window and on the
// race world's own clock: the level's object file and rules as the data set holds them (the
// level's meshes are one flat slab), the drivers find the mode's objects through the server
// challenge and the game reaches its end with the result the mode gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cchallenge.h"
#include "cchallengebowling.h"
#include "cchallengecarball.h"
#include "cchallengegolf.h"
#include "cchallengegetthecandies.h"
#include "cchallengejump.h"
#include "cchallengemanager.h"
#include "cchallengesnooker.h"
#include "cchallengetreasurehunt.h"
#include "cchallengewaterescape.h"
#include "coreservices.h"
#include "cpnjroadmap.h"
#include "lcmaths.h"
#include "raceworld.h"
#include "samplelevelfixture.h"
#include "sdmodel.h"
#include "sdroads.h"
#include "slevelinfo.h"
#include "sorder.h"
#include "testtempdir.h"

namespace
{
class cSampleModeDriversTest : public cSampleLevelFixture
{
protected:
    // The sample challenge of that name, on its own object file and rules, with drivers of
    // the teams given (in slot order; beyond them, each of its own team), run through the
    // countdown.
    void Play(int32_t eChallenge, uint32_t uDrivers, std::vector<int32_t> aiTeams = {},
              const std::vector<std::pair<std::string, P3d>>& aMoved = {},
              const std::string& sAdded = "")
    {
        const std::string sName = GetChallengeName(eChallenge);
        cRaceWorld::sMode sMode = cRaceWorld::SampleMode(eChallenge);
        if (m_fWinningParam > 0.0f)
        {
            sMode.m_fWinningParam = m_fWinningParam;
        }
        sMode.m_aiTeams = std::move(aiTeams);
        for (const auto& rMoved : aMoved)
        {
            ASSERT_TRUE(MoveObject(sMode.m_sObjects, rMoved.first, rMoved.second)) << rMoved.first;
        }
        sMode.m_sObjects += sAdded;
        sMode.m_bRoadFromObjects = !aMoved.empty();
        // The breakables' files hold the whole object and its pieces, as the builder makes them.
        sMode.m_aNamedModels = {
            {"geometry/Pin.ldo", {"Pin", "Pin1", "Pin2"}},
            {"geometry/Crate.ldo", {"Crate", "Crate1", "Crate2", "Crate3", "Crate4"}}};
        // The car-ball ball is as large as its model too; the pitch's walls are the data
        // builder's.
        sTestMeshPart sFootBall = CubePart(1.2f / std::sqrt(3.0f));
        for (P3d& v : sFootBall.m_afVertices)
        {
            v.y += 1.2f;
        }
        sdModel tPitch("Football_Pitch");
        sdRoads::FootballPitch(tPitch, 34.0f, 50.0f, true);
        sMode.m_aModels = cRaceWorld::GolfModels(sName);
        sMode.m_aModels.push_back({"geometry/Ball.ldo", sFootBall});
        sMode.m_aModels.push_back({"geometry/Football_Pitch_col.ldo", MeshOf(tPitch)});
        ASSERT_FALSE(sMode.m_sObjects.empty()) << sName;
        m_pWorld = std::make_unique<cRaceWorld>(sName.c_str(), 3, uDrivers, 1, sMode);
        m_pWorld->RunUntilStart();
        ASSERT_NE(Rules(), nullptr);
        lcStringAlloc sError;
        ASSERT_TRUE(Rules()->CheckValidity(sError)) << sError.GetText();
    }
    // A model of the data builder as one collision part.
    static sTestMeshPart MeshOf(const sdModel& rModel)
    {
        sTestMeshPart sMesh;
        for (const sdPart& rPart : rModel.m_aParts)
        {
            const uint32_t uBase = static_cast<uint32_t>(sMesh.m_afVertices.size());
            for (const sdVertex& v : rPart.m_aVertices)
            {
                sMesh.m_afVertices.push_back(P3d(v.m_aPosition[0], v.m_aPosition[1], v.m_aPosition[2]));
            }
            for (const uint16_t i : rPart.m_aIndices)
            {
                sMesh.m_auIndices.push_back(uBase + i);
            }
        }
        return sMesh;
    }
    // The object of that section of an object file's text put at the place given.
    static bool MoveObject(std::string& rObjects, const std::string& sSection, const P3d& v)
    {
        const size_t uSection = rObjects.find("[" + sSection + "]");
        const size_t uLine = rObjects.find("Position=", uSection);
        const size_t uEnd = rObjects.find('\n', uLine);
        if (uSection == std::string::npos || uLine == std::string::npos || uEnd == std::string::npos)
        {
            return false;
        }
        rObjects.replace(uLine, uEnd - uLine,
                         "Position=" + std::to_string(v.x) + "," + std::to_string(v.y) + "," +
                             std::to_string(v.z));
        return true;
    }
    // A game of rounds ends each round with the status FINISHED too, and stamps the next
    // round's start; the game is over when it finished with no next round due.
    template <typename tRules>
    bool RunUntilLastRoundEnds(double dLimit, double (tRules::*pNext)() const)
    {
        const tRules* pRules = dynamic_cast<const tRules*>(Rules());
        auto IsOver = [&]
        {
            return pRules->GetStatus() == E_CHALLENGE_STATUS_FINISHED &&
                   (pRules->*pNext)() == tRules::k_NONE;
        };
        for (uint32_t u = 0; u < dLimit / cRaceWorld::k_STEP && !IsOver(); ++u)
        {
            m_pWorld->Step();
        }
        return IsOver();
    }
    float Score(const cRaceWorld::sRacer& r) const { return Rules()->GetPlayerScore(r.m_uPlayer); }
    float BestScore() const
    {
        float fBest = 0.0f;
        for (const cRaceWorld::sRacer& r : m_pWorld->Racers())
        {
            fBest = std::max(fBest, Score(r));
        }
        return fBest;
    }

    float m_fWinningParam = 0.0f; // above 0: the winning parameter instead of the level's
};
} // namespace

// The drivers follow the road out of the well while the water rises behind them: both escape,
// scoring the whole range.
TEST_F(cSampleModeDriversTest, WaterEscapeDriversLeaveTheAreaBeforeTheWaterReachesThem)
{
    Play(E_CHALLENGES::E_CHALLENGE_GER_REMP_ESCAPE, 2);
    auto* pRules = dynamic_cast<cChallengeWaterEscape*>(Rules());
    ASSERT_NE(pRules, nullptr);
    auto WaterHeight = [&]
    { return m_pWorld->Resident(pRules->GetWaterID())->GetMatrix().GetPosition().y; };
    const float fWaterStart = WaterHeight();
    EXPECT_TRUE(RunUntilFinished(120.0));
    for (const cRaceWorld::sRacer& r : m_pWorld->Racers())
    {
        SCOPED_TRACE(r.m_uPlayer);
        EXPECT_EQ(Score(r), pRules->GetRange()) << "escaped: the whole range";
        EXPECT_GT(pRules->GetExitTime(r.m_uPlayer), 0.0);
    }
    EXPECT_GT(WaterHeight(), fWaterStart) << "the water rose meanwhile";
    ExpectNoReports();
}

// Three throws of 20 s down the lane: the drivers go for the pins, knock some down and the
// third throw ends the game, ranked by pins.
TEST_F(cSampleModeDriversTest, BowlingDriversKnockPinsDownAndTheLastThrowEndsTheGame)
{
    Play(E_CHALLENGES::E_CHALLENGE_FRA_MUSEE_BOWLING, 2);
    auto* pRules = dynamic_cast<cChallengeBowling*>(Rules());
    ASSERT_NE(pRules, nullptr);
    ASSERT_EQ(pRules->GetPins().GetSize(), 10u);
    EXPECT_TRUE(RunUntilLastRoundEnds(200.0, &cChallengeBowling::GetNextThrowTime));
    EXPECT_GE(BestScore(), 1.0f) << "a pin down";
    const uint32_t eFirst = pRules->GetPositions()[0];
    EXPECT_EQ(pRules->GetPlayerScore(eFirst), BestScore()) << "ranked by pins";
    ExpectNoReports();
}

// Each driver drives onto the target in each of the jumps; every landing scores and leaves a
// marker, and the last jump ends the game.
TEST_F(cSampleModeDriversTest, JumpDriversLandOnTheTargetInEveryJump)
{
    Play(E_CHALLENGES::E_CHALLENGE_UKMINIGOLFJUMP, 2);
    auto* pRules = dynamic_cast<cChallengeJump*>(Rules());
    ASSERT_NE(pRules, nullptr);
    EXPECT_TRUE(RunUntilLastRoundEnds(200.0, &cChallengeJump::GetNextJumpTime));
    EXPECT_EQ(pRules->GetMarkers().GetSize(), 2u * 3u) << "two drivers, three jumps";
    for (const cRaceWorld::sRacer& r : m_pWorld->Racers())
    {
        EXPECT_GT(Score(r), 0.0f) << r.m_uPlayer;
    }
    ExpectNoReports();
}

// The hunt on the sample level: every treasure found, one point each.
TEST_F(cSampleModeDriversTest, TreasureHuntDriversFindEveryTreasure)
{
    Play(E_CHALLENGES::E_CHALLENGE_UKSTAIRSSPECIAL, 2);
    auto* pRules = dynamic_cast<cChallengeTreasureHunt*>(Rules());
    ASSERT_NE(pRules, nullptr);
    const uint32_t uTreasures = pRules->GetTreasures().GetSize();
    ASSERT_GT(uTreasures, 0u);
    EXPECT_TRUE(RunUntilFinished(180.0));
    EXPECT_EQ(pRules->GetTreasuresLeft(), 0u);
    float fTotal = 0.0f;
    for (const cRaceWorld::sRacer& r : m_pWorld->Racers())
    {
        fTotal += Score(r);
    }
    EXPECT_EQ(fTotal, static_cast<float>(uTreasures));
    ExpectNoReports();
}

// Candies on the sample level: a driver brings full sets home until the winning score.
TEST_F(cSampleModeDriversTest, CandyDriversPlayToTheWinningScore)
{
    Play(E_CHALLENGES::E_CHALLENGE_UKSTAIRSGETCANDIES, 2);
    auto* pRules = dynamic_cast<cChallengeGetTheCandies*>(Rules());
    ASSERT_NE(pRules, nullptr);
    // The hunt is timed from the go: an end delay long enough for the sets to be played out.
    m_pWorld->Engines()->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_dTimeLimit = 600.0;
    EXPECT_TRUE(RunUntilFinished(600.0));
    const uint32_t eFirst = pRules->GetPositions()[0];
    EXPECT_EQ(
        pRules->GetPlayerScore(eFirst),
        m_pWorld->Engines()->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_fWinningParam);
    ExpectNoReports();
}

// Car-ball on the sample level, a driver for each side: goals are scored, each stops the play
// and the next count-down starts it again, until a side reaches the level's winning score.
TEST_F(cSampleModeDriversTest, CarBallDriversScoreGoalsUntilASideReachesTheWinningScore)
{
    Play(E_CHALLENGES::E_CHALLENGE_FRBISTROBABYFOOT, 2, {0, 1});
    auto* pRules = dynamic_cast<cChallengeCarBall*>(Rules());
    ASSERT_NE(pRules, nullptr);
    const uint32_t uWinning = pRules->GetWinningScore();
    ASSERT_GT(uWinning, 1u) << "more than one goal: the play resumes after a goal";
    // A goal that does not decide finishes the play too, until the reset two seconds later.
    auto IsOver = [&]
    {
        return pRules->GetStatus() == E_CHALLENGE_STATUS_FINISHED &&
               pRules->GetGoalTime() == cChallengeCarBall::k_NONE;
    };
    uint32_t uGoals = 0;
    bool bStopped = false;
    for (uint32_t u = 0; u < 3000.0 / cRaceWorld::k_STEP && !IsOver(); ++u)
    {
        m_pWorld->Step();
        const bool bNow = pRules->GetStatus() == E_CHALLENGE_STATUS_FINISHED;
        uGoals += bNow && !bStopped ? 1 : 0;
        bStopped = bNow;
    }
    EXPECT_TRUE(IsOver());
    const uint32_t eFirst = pRules->GetPositions()[0];
    EXPECT_EQ(pRules->GetPlayerScore(eFirst), static_cast<float>(uWinning));
    EXPECT_GE(uGoals, uWinning);
    EXPECT_EQ(Score(m_pWorld->Racers()[0]) + Score(m_pWorld->Racers()[1]),
              static_cast<float>(uGoals))
        << "a point for each goal, to the side whose goal it is";
    ExpectNoReports();
}

// Car-ball as the program seats it: eight cars, the waiting room's two sides taking the seats in
// turn, each side starting in its own half from the first kick-off on, the ball kept on the pitch
// by its walls. One side reaches the level's winning score within four minutes of game time,
// kick-offs and count-downs included; played on to a higher score, both sides score (the sides had
// stood mixed in one half, the ball rolled off the wall-less pitch to the centre again and again,
// and one side alone scored, a goal every two minutes).
TEST_F(cSampleModeDriversTest, CarBallWithEightCarsEndsAtTheWinningScore)
{
    const std::vector<int32_t> aiSides = {0, 1, 0, 1, 0, 1, 0, 1};
    for (const auto& [fWinning, dSeconds] : {std::pair{0.0f, 240.0}, std::pair{5.0f, 900.0}})
    {
        SCOPED_TRACE(fWinning > 0.0f ? "played on to 5 goals" : "the level's winning score");
        m_pWorld.reset();
        m_fWinningParam = fWinning;
        Play(E_CHALLENGES::E_CHALLENGE_FRBISTROBABYFOOT, 8, aiSides);
        auto* pRules = dynamic_cast<cChallengeCarBall*>(Rules());
        ASSERT_NE(pRules, nullptr);
        const uint32_t uWinning = pRules->GetWinningScore();
        ASSERT_EQ(uWinning, fWinning > 0.0f ? 5u : 2u);
        auto IsOver = [&]
        {
            return pRules->GetStatus() == E_CHALLENGE_STATUS_FINISHED &&
                   pRules->GetGoalTime() == cChallengeCarBall::k_NONE;
        };
        uint32_t uGoals = 0;
        bool bStopped = false;
        for (uint32_t u = 0; u < dSeconds / cRaceWorld::k_STEP && !IsOver(); ++u)
        {
            m_pWorld->Step();
            const bool bNow = pRules->GetStatus() == E_CHALLENGE_STATUS_FINISHED;
            uGoals += bNow && !bStopped ? 1 : 0;
            bStopped = bNow;
        }
        EXPECT_TRUE(IsOver()) << uGoals << " goals";
        EXPECT_EQ(BestScore(), static_cast<float>(uWinning));
        if (fWinning > 0.0f)
        {
            float fSides[2] = {0.0f, 0.0f};
            for (const cRaceWorld::sRacer& r : m_pWorld->Racers())
            {
                fSides[r.m_uPlayer % 2] = std::max(fSides[r.m_uPlayer % 2], Score(r));
            }
            EXPECT_GT(fSides[0], 0.0f) << "both sides scored";
            EXPECT_GT(fSides[1], 0.0f) << "both sides scored";
        }
        ExpectNoReports();
    }
}

// Snooker on the sample level, a driver for each side: the drivers pot balls of their own
// side, a point each, until one side has none left on the table, which ends the game.
TEST_F(cSampleModeDriversTest, SnookerDriversPotTheirBallsUntilASideHasNoneLeft)
{
    Play(E_CHALLENGES::E_CHALLENGE_FRBISTROPOOL, 2, {0, 1});
    auto* pRules = dynamic_cast<cChallengeSnooker*>(Rules());
    ASSERT_NE(pRules, nullptr);
    uint32_t auBalls[2] = {0, 0};
    for (uint32_t u = 0; u < pRules->GetBalls().GetSize(); ++u)
    {
        ASSERT_LT(pRules->GetBalls()[u].m_eOwner, 2u) << "every ball belongs to a side";
        ++auBalls[pRules->GetBalls()[u].m_eOwner];
    }
    EXPECT_TRUE(RunUntilFinished(600.0));
    // The drivers are in slot order, side 0 then side 1.
    uint32_t uPotted = 0;
    for (uint32_t u = 0; u < pRules->GetBalls().GetSize(); ++u)
    {
        uPotted += pRules->GetBalls()[u].m_iObjID == 0 ? 1 : 0;
    }
    EXPECT_GT(uPotted, 0u);
    EXPECT_EQ(Score(m_pWorld->Racers()[0]) + Score(m_pWorld->Racers()[1]),
              static_cast<float>(uPotted))
        << "a point for each ball potted";
    const uint32_t uEnder = pRules->GetTeamBalls(0) == 0 ? 0 : 1;
    EXPECT_EQ(pRules->GetTeamBalls(uEnder), 0u) << "a side has none left";
    EXPECT_EQ(Score(m_pWorld->Racers()[uEnder]), static_cast<float>(auBalls[uEnder]))
        << "that side potted all its balls";
    ExpectNoReports();
}

// Golf on the sample level, a driver for each side: each pushes its own ball down the course
// into the hole and finishes with the time it took, before the time limit ends the game.
TEST_F(cSampleModeDriversTest, GolfDriversHoleTheirBallsAndFinishWithTheirTimes)
{
    Play(E_CHALLENGES::E_CHALLENGE_UKMINIGOLFGOLF, 2, {0, 1});
    auto* pRules = dynamic_cast<cChallengeGolf*>(Rules());
    ASSERT_NE(pRules, nullptr);
    const double tStart = m_pWorld->Server()->GetChallengeManager()->GetStartTime();
    // The first ball holed starts the time limit, which ends the game for those still out.
    EXPECT_TRUE(RunUntilFinished(600.0));
    const double tNow = m_pWorld->Engines()->GetTime();
    for (const cRaceWorld::sRacer& r : m_pWorld->Racers())
    {
        SCOPED_TRACE(r.m_uPlayer);
        EXPECT_EQ(m_pWorld->Server()->GetPlayerManager()->GetPlayerData(r.m_uPlayer).m_iState,
                  E_PLAYER_STATE_OUT);
        EXPECT_GT(Score(r), 0.0f);
        EXPECT_LE(Score(r), tNow - tStart + 1e-3) << "holed, in the time since the start";
    }
    for (uint32_t u = 0; u < pRules->GetBalls().GetSize(); ++u)
    {
        EXPECT_EQ(pRules->GetBalls()[u].m_iObjID, 0u) << "ball " << u << " is off the course";
    }
    const uint32_t eFirst = pRules->GetPositions()[0];
    for (const cRaceWorld::sRacer& r : m_pWorld->Racers())
    {
        EXPECT_LE(pRules->GetPlayerScore(eFirst), Score(r)) << "the fastest ranks first";
    }
    ExpectNoReports();
}

// Wherever the hole and the tees lie (the road running from the grid to the hole, as the data
// builder lays it), each driver pushes his side's ball into the hole: aimed at it, not rolled
// its way by chance. A ball that stops near the hole with the backstop close behind it (the
// push goes from the car's centre to the ball's, so the car must come along the line through
// ball and hole, where a wide turn has no room) is lined up and pushed in before the time
// limit that the other side's hole started ends the game; one that lies against the backstop,
// where no car can get behind it, is knocked out into the open first.
TEST_F(cSampleModeDriversTest, GolfDriversHoleTheirBallsWhereverTheHoleLies)
{
    struct sPlacement
    {
        const char* m_pName;
        P3d m_vHole, m_vBall1, m_vBall2;
    };
    const sPlacement k_aPLACEMENTS[] = {
        {"straight ahead, far", P3d(0, 0, 140), P3d(0, 0.2f, 0), P3d(6, 0.2f, 0)},
        {"off to the right", P3d(35, 0, 100), P3d(0, 0.2f, 0), P3d(6, 0.2f, 0)},
        {"off to the left and near", P3d(-30, 0, 50), P3d(-6, 0.2f, 5), P3d(6, 0.2f, 5)},
        {"the tees wide apart", P3d(10, 0, 80), P3d(-20, 0.2f, 10), P3d(20, 0.2f, 0)},
        {"beside the tees", P3d(-60, 0, 20), P3d(0, 0.2f, 0), P3d(6, 0.2f, 0)},
    };
    for (const sPlacement& rPlacement : k_aPLACEMENTS)
    {
        SCOPED_TRACE(rPlacement.m_pName);
        m_pWorld.reset();
        // The level's backstop stays behind the hole, seen from the tees.
        P3d vAway = rPlacement.m_vHole - (rPlacement.m_vBall1 + rPlacement.m_vBall2) * 0.5f;
        vAway.y = 0.0f;
        vAway = vAway * (10.0f / lcMaths::fNorme(vAway));
        Play(E_CHALLENGES::E_CHALLENGE_UKMINIGOLFGOLF, 2, {0, 1},
             {{"Hole", rPlacement.m_vHole},
              {"Ball1", rPlacement.m_vBall1},
              {"Ball2", rPlacement.m_vBall2},
              {"Barrier", rPlacement.m_vHole + vAway}});
        auto* pRules = dynamic_cast<cChallengeGolf*>(Rules());
        ASSERT_NE(pRules, nullptr);
        EXPECT_TRUE(RunUntilFinished(300.0));
        for (uint32_t u = 0; u < pRules->GetBalls().GetSize(); ++u)
        {
            EXPECT_EQ(pRules->GetBalls()[u].m_iObjID, 0u) << "ball " << u << " is holed";
        }
        for (const cRaceWorld::sRacer& r : m_pWorld->Racers())
        {
            EXPECT_LT(Score(r), cChallengeGolf::k_NOT_FINISHED) << r.m_uPlayer << " finished";
        }
        ExpectNoReports();
    }
}

// Far from the hole, a ball that came to rest against a board slanting across the lane behind
// it (the board between it and the tee, as where the lane's round end turns) leaves no room for
// a run-up from behind. Its driver does not push at the board for the rest of the game: stuck
// there, he lines up as near the hole and knocks the ball into the open; where that does not
// free it either, a respawn brings it back to its tee. Either way it is holed. (The hole and its
// backstop lie 80 m down the lane, the ball halfway there.)
TEST_F(cSampleModeDriversTest, AGolfDriverPlaysABallRestingAgainstABoardFarFromTheHole)
{
    const struct
    {
        const char* m_pName;
        P3d m_vCar; // where the ball's driver is when it comes to rest
    } k_aCASES[] = {{"the car beside the ball", P3d(-8.0f, 0.6f, 46.0f)},
                    {"the car between the ball and the hole", P3d(2.0f, 0.6f, 60.0f)}};
    // The board (40 long, 1 deep) faces the ball and the hole at 45 degrees; the ball (0.3
    // round) touches it.
    const P3d vBall(0.0f, 0.2f, 40.0f);
    const P3d vFacing(-0.7071f, 0.0f, 0.7071f);
    const P3d vBoard = vBall - vFacing * 0.82f;
    const std::string sBoard = "\n[Board]\nPosition=" + std::to_string(vBoard.x) + ",0," +
                               std::to_string(vBoard.z) + "\nDirectionAT=" +
                               std::to_string(vFacing.x) + ",0," + std::to_string(vFacing.z) +
                               "\nDirectionUP=0,1,0\nFilename=\"Barrier.ini\"\n";
    for (const auto& rCase : k_aCASES)
    {
        SCOPED_TRACE(rCase.m_pName);
        m_pWorld.reset();
        Play(E_CHALLENGES::E_CHALLENGE_UKMINIGOLFGOLF, 2, {0, 1},
             {{"Hole", P3d(0.0f, 0.0f, 120.0f)},
              {"Barrier", P3d(0.0f, 0.0f, 130.0f)},
              {"Ball1", P3d(30.0f, 0.2f, 0.0f)}},
             sBoard);
        auto* pGolf = dynamic_cast<cChallengeGolf*>(Rules());
        ASSERT_NE(pGolf, nullptr);
        const cRaceWorld::sRacer& rDriver = m_pWorld->Racers()[0];
        uint32_t uSlot = pGolf->GetBalls().GetSize();
        for (uint32_t u = 0; u < pGolf->GetBalls().GetSize(); ++u)
        {
            uSlot = pGolf->GetBalls()[u].m_sDatas.uOwner == 0 ? u : uSlot;
        }
        ASSERT_LT(uSlot, pGolf->GetBalls().GetSize());
        // The ball rolled there from its tee, which stays where it was.
        const uint32_t uBall = pGolf->GetBalls()[uSlot].m_iObjID;
        lgMatrix m = m_pWorld->Resident(uBall)->GetMatrix();
        m.SetPosition(vBall);
        m.SetChanged(true);
        sOrderSetMatrix* pOrder = NewOrderOf<sOrderSetMatrix>(uBall);
        PutPackedMatrix(pOrder->m_aMatrix, m);
        pOrder->m_uReset = 1;
        m_pWorld->Server()->SendOrder(pOrder, 0);
        m_pWorld->Place(rDriver, rCase.m_vCar);
        m_pWorld->StepStill();
        ASSERT_LT(lcMaths::fNorme(m_pWorld->Resident(uBall)->GetMatrix().GetPosition() - vBall),
                  0.2f);
        const double tStart = m_pWorld->Engines()->GetTime();
        for (uint32_t u = 0;
             u < 240.0 / cRaceWorld::k_STEP && pGolf->GetBalls()[uSlot].m_iObjID != 0; ++u)
        {
            m_pWorld->Step();
        }
        EXPECT_EQ(pGolf->GetBalls()[uSlot].m_iObjID, 0u)
            << "holed within " << m_pWorld->Engines()->GetTime() - tStart << " s";
        EXPECT_LT(Score(rDriver), cChallengeGolf::k_NOT_FINISHED);
        ExpectNoReports();
    }
}

// A golf driver whose side has no ball on the course (the level has a ball for two sides) keeps
// out of play where he started, rather than roaming the course and knocking the others' balls
// about; the drivers with a ball play on.
TEST_F(cSampleModeDriversTest, AGolfDriverWithoutABallKeepsOutOfPlay)
{
    Play(E_CHALLENGES::E_CHALLENGE_UKMINIGOLFGOLF, 3, {0, 1, 2});
    auto* pGolf = dynamic_cast<cChallengeGolf*>(Rules());
    ASSERT_NE(pGolf, nullptr);
    const cRaceWorld::sRacer& rIdle = m_pWorld->Racers()[2];
    const P3d vStart = m_pWorld->Position(rIdle);
    std::vector<P3d> avBalls;
    for (uint32_t u = 0; u < pGolf->GetBalls().GetSize(); ++u)
    {
        const cResident* pBall = m_pWorld->Resident(pGolf->GetBalls()[u].m_iObjID);
        ASSERT_NE(pBall, nullptr);
        avBalls.push_back(pBall->GetMatrix().GetPosition());
    }
    float fFarthest = 0.0f;
    for (uint32_t u = 0; u < 30.0 / cRaceWorld::k_STEP; ++u)
    {
        m_pWorld->Step();
        fFarthest = std::max(fFarthest, lcMaths::fNorme(m_pWorld->Position(rIdle) - vStart));
    }
    EXPECT_LT(fFarthest, 12.0f) << "kept near his start place (the others starting may bump him)";
    for (uint32_t u = 0; u < pGolf->GetBalls().GetSize(); ++u)
    {
        const cResident* pBall = m_pWorld->Resident(pGolf->GetBalls()[u].m_iObjID);
        EXPECT_TRUE(pBall == nullptr ||
                    lcMaths::fNorme(pBall->GetMatrix().GetPosition() - avBalls[u]) > 5.0f)
            << "ball " << u << " was played";
    }
    ExpectNoReports();
}

// Golf run by the main loop at 25 and at 5 frames a second: the loop runs the simulation steps
// that fall due in each frame, and the drivers, the pushes on the balls and the physics go by
// those steps, so both games are the same step for step. (The steps of a frame all read the
// frame's engine time: a driver's hold after a respawn and his backing up when stuck go by it.)
TEST_F(cSampleModeDriversTest, GolfPlaysTheSameAtAnyFrameRate)
{
    // The ball's and the cars' places at the end of each frame, by the simulation step reached.
    auto Run = [&](double dFrame)
    {
        m_pWorld.reset();
        lcSrand(0);
        Play(E_CHALLENGES::E_CHALLENGE_UKMINIGOLFGOLF, 2, {0, 1});
        std::map<int32_t, std::vector<P3d>> aPlaces;
        auto* pRules = dynamic_cast<cChallengeGolf*>(Rules());
        if (pRules == nullptr)
        {
            return aPlaces;
        }
        const uint32_t uBall = pRules->GetBalls()[0].m_iObjID;
        const int32_t& rStep = m_pWorld->Engines()->GetDataBank()->GetLocalGameParams().m_iSimLoop;
        for (uint32_t uFrame = 0; uFrame * dFrame < 30.0; ++uFrame)
        {
            m_pWorld->Frame(dFrame);
            const cResident* pBall = m_pWorld->Resident(uBall);
            std::vector<P3d>& rPlaces = aPlaces[rStep];
            rPlaces.push_back(pBall != nullptr ? pBall->GetMatrix().GetPosition() : P3d());
            for (const cRaceWorld::sRacer& r : m_pWorld->Racers())
            {
                rPlaces.push_back(m_pWorld->Position(r));
            }
        }
        return aPlaces;
    };
    const auto aFast = Run(0.04);
    const auto aSlow = Run(0.2);
    uint32_t uCompared = 0;
    for (const auto& rSlow : aSlow)
    {
        const auto itFast = aFast.find(rSlow.first);
        if (itFast == aFast.end())
        {
            continue;
        }
        ++uCompared;
        SCOPED_TRACE(rSlow.first);
        for (size_t u = 0; u < rSlow.second.size(); ++u)
        {
            ASSERT_EQ(itFast->second[u].x, rSlow.second[u].x) << u;
            ASSERT_EQ(itFast->second[u].z, rSlow.second[u].z) << u;
        }
    }
    EXPECT_GT(uCompared, 100u);
    ASSERT_FALSE(aFast.empty());
    EXPECT_GT(lcMaths::fNorme(aFast.rbegin()->second[0] - aFast.begin()->second[0]), 1.0f)
        << "the ball was pushed";
    ExpectNoReports();
}

// In the ball games a driver whose car leaves the game area is put back at its start place at
// once and plays on; in golf his side's ball goes back to its start with him.
TEST_F(cSampleModeDriversTest, ACarDrivenOffThePitchComesBackIntoPlay)
{
    const std::pair<const char*, int32_t> k_aCASES[] = {
        {"car-ball", E_CHALLENGES::E_CHALLENGE_FRBISTROBABYFOOT},
        {"snooker", E_CHALLENGES::E_CHALLENGE_FRBISTROPOOL},
        {"golf", E_CHALLENGES::E_CHALLENGE_UKMINIGOLFGOLF},
    };
    for (const auto& rCase : k_aCASES)
    {
        SCOPED_TRACE(rCase.first);
        m_pWorld.reset();
        Play(rCase.second, 2, {0, 1});
        const cRaceWorld::sRacer& rOff = m_pWorld->Racers()[0];
        const P3d vStart = m_pWorld->Position(rOff);
        const P3d vMin = Rules()->GetGameAreaMin(), vMax = Rules()->GetGameAreaMax();
        auto IsInside = [&](const P3d& v) { return !Rules()->IsOutOfGameArea(v); };
        ASSERT_TRUE(IsInside(vStart));
        // His side's golf ball is moved off its start first, so that its way back shows.
        auto* pGolf = dynamic_cast<cChallengeGolf*>(Rules());
        uint32_t uBall = 0;
        for (uint32_t u = 0; pGolf != nullptr && u < pGolf->GetBalls().GetSize(); ++u)
        {
            uBall =
                pGolf->GetBalls()[u].m_sDatas.uOwner == 0 ? pGolf->GetBalls()[u].m_iObjID : uBall;
        }
        if (pGolf != nullptr)
        {
            ASSERT_NE(uBall, 0u);
            lgMatrix m = m_pWorld->Resident(uBall)->GetMatrix();
            m.SetPosition(m.GetPosition() + P3d(5.0f, 0.0f, 5.0f));
            m.SetChanged(true);
            sOrderSetMatrix* pOrder = NewOrderOf<sOrderSetMatrix>(uBall);
            PutPackedMatrix(pOrder->m_aMatrix, m);
            pOrder->m_uReset = 1;
            m_pWorld->Server()->SendOrder(pOrder, 0);
        }
        const P3d vOff(vMax.x + 20.0f, vStart.y, 0.5f * (vMin.z + vMax.z));
        m_pWorld->Place(rOff, vOff);
        m_pWorld->Step();
        const P3d vBack = m_pWorld->Position(rOff);
        EXPECT_TRUE(IsInside(vBack)) << "put back in the game area";
        EXPECT_LT(lcMaths::fNorme(vBack - vStart), 3.0f) << "at its start place";
        EXPECT_EQ(m_pWorld->Server()->GetPlayerManager()->GetPlayerData(rOff.m_uPlayer).m_iState,
                  E_PLAYER_STATE_PLAYING);
        if (pGolf != nullptr)
        {
            // The ball's start is the one of his start place.
            const uint32_t uSlot = static_cast<uint32_t>(
                m_pWorld->Server()->GetPlayerManager()->GetPlayerTeam(rOff.m_uPlayer));
            ASSERT_LT(uSlot, pGolf->GetBalls().GetSize());
            EXPECT_LT(lcMaths::fNorme(m_pWorld->Resident(uBall)->GetMatrix().GetPosition() -
                                      pGolf->GetBalls()[uSlot].m_mStart.GetPosition()),
                      0.5f)
                << "his side's ball is back at its start";
        }
        for (uint32_t u = 0; u < 3.0 / cRaceWorld::k_STEP; ++u)
        {
            m_pWorld->Step();
        }
        EXPECT_TRUE(IsInside(m_pWorld->Position(rOff)));
        EXPECT_GT(lcMaths::fNorme(m_pWorld->Position(rOff) - vBack), 2.0f) << "and drives on";
        ExpectNoReports();
    }
}

// In the sample death match every side starts with all its lives, so each opponent weighs the
// same and a driver attacks the nearest one, whichever player slot it has.
TEST_F(cSampleModeDriversTest, ADeathMatchDriverAttacksTheNearestOpponent)
{
    Play(E_CHALLENGES::E_CHALLENGE_FRBISTRODEATHMATCH, 3);
    const cRaceWorld::sRacer& rOwn = m_pWorld->Racers()[2];
    cPNJRoadMap* pMap = m_pWorld->Driver(rOwn)->GetRoadMap();
    const P3d vOwn(0.0f, 0.6f, 0.0f);
    struct sCase
    {
        float m_fFirst, m_fSecond; // distances ahead of the lower and the higher slot's car
        uint32_t m_uNearest;       // index among the racers
    };
    for (const sCase& r : {sCase{40.0f, 15.0f, 1}, sCase{15.0f, 40.0f, 0}})
    {
        SCOPED_TRACE(r.m_uNearest);
        m_pWorld->Place(rOwn, vOwn);
        m_pWorld->Place(m_pWorld->Racers()[0], vOwn + P3d(3.0f, 0.0f, r.m_fFirst));
        m_pWorld->Place(m_pWorld->Racers()[1], vOwn + P3d(-3.0f, 0.0f, r.m_fSecond));
        pMap->EvaluateMotivations(m_pWorld->Engines()->GetEngineTime());
        const sAIMotivDatas* pAttack = nullptr;
        for (uint32_t u = 0; u < pMap->GetMotivationCount(); ++u)
        {
            pAttack = std::string(pMap->GetMotivationName(u)) == "Attack"
                          ? &pMap->GetMotivation(u)
                          : pAttack;
        }
        ASSERT_NE(pAttack, nullptr);
        EXPECT_GT(pAttack->m_fScore, 0.0f);
        EXPECT_LT(lcMaths::fNorme(pAttack->m_vAimPoint -
                                  m_pWorld->Position(m_pWorld->Racers()[r.m_uNearest])),
                  0.01f);
    }
    ExpectNoReports();
}

// Past 0.62 of the road a golf driver leaves his ball to roll into the hole; a ball that stopped
// there, short of the hole, he pushes again, or it would lie there for the rest of the game.
TEST_F(cSampleModeDriversTest, AGolfDriverPushesAgainABallThatStoppedShortOfTheHole)
{
    struct sCase
    {
        const char* m_pName;
        float m_fSpeed; // along the road, toward the hole
        bool m_bPushed;
    };
    const sCase k_aCASES[] = {{"at rest", 0.0f, true}, {"rolling on", 6.0f, false}};
    for (const sCase& rCase : k_aCASES)
    {
        SCOPED_TRACE(rCase.m_pName);
        m_pWorld.reset();
        Play(E_CHALLENGES::E_CHALLENGE_UKMINIGOLFGOLF, 2, {0, 1});
        auto* pGolf = dynamic_cast<cChallengeGolf*>(Rules());
        ASSERT_NE(pGolf, nullptr);
        const cRaceWorld::sRacer& rDriver = m_pWorld->Racers()[0];
        uint32_t uBall = 0;
        for (uint32_t u = 0; u < pGolf->GetBalls().GetSize(); ++u)
        {
            uBall = pGolf->GetBalls()[u].m_sDatas.uOwner == 0 ? pGolf->GetBalls()[u].m_iObjID
                                                              : uBall;
        }
        ASSERT_NE(uBall, 0u);
        // Most of the way from the tee (z 0) to the hole (z 85), on the lane.
        lgMatrix m = m_pWorld->Resident(uBall)->GetMatrix();
        m.SetPosition(P3d(0.0f, 0.0f, 72.0f));
        m.SetChanged(true);
        sOrderSetMatrix* pOrder = NewOrderOf<sOrderSetMatrix>(uBall);
        PutPackedMatrix(pOrder->m_aMatrix, m);
        pOrder->m_uReset = 1;
        m_pWorld->Server()->SendOrder(pOrder, 0);
        m_pWorld->StepStill();
        auto* pBody = dynamic_cast<cResidentObject*>(m_pWorld->Resident(uBall));
        ASSERT_NE(pBody, nullptr);
        sPhysicObjectState sState;
        sState.m_mMatrix = pBody->GetMatrix();
        sState.m_vLinearVelocity = P3d(0.0f, 0.0f, rCase.m_fSpeed);
        m_pWorld->Engines()->SetPhysicObjectState(pBody->GetMainObjectID(), sState);
        m_pWorld->StepStill();
        const sTrackedObject* pRecord = m_pWorld->Analyzer()->FindTracked(uBall);
        ASSERT_NE(pRecord, nullptr);
        ASSERT_GT(pRecord->m_sPosition.m_fClampedAdvancement, 0.62f);
        cPNJRoadMap* pMap = m_pWorld->Driver(rDriver)->GetRoadMap();
        pMap->EvaluateMotivations(m_pWorld->Engines()->GetEngineTime());
        for (uint32_t u = 0; u < pMap->GetMotivationCount(); ++u)
        {
            if (std::string(pMap->GetMotivationName(u)) == "Golf")
            {
                EXPECT_EQ(pMap->GetMotivation(u).m_fScore > 0.0f, rCase.m_bPushed);
            }
        }
        ExpectNoReports();
    }
}

// A golf driver put back would take his side's ball back to the tee with him: one that stands
// still backs up instead, and one that went round his ball beside the lane stays there.
TEST_F(cSampleModeDriversTest, AGolfDriverStuckOrBesideTheLaneIsNotPutBack)
{
    Play(E_CHALLENGES::E_CHALLENGE_UKMINIGOLFGOLF, 2, {0, 1});
    const cRaceWorld::sRacer& rDriver = m_pWorld->Racers()[0];
    cPNJ* pDriver = m_pWorld->Driver(rDriver);
    ASSERT_NE(pDriver, nullptr);
    const std::pair<const char*, P3d> k_aCASES[] = {{"on the lane", P3d(3.0f, 0.6f, 60.0f)},
                                                    {"beside the lane", P3d(60.0f, 0.6f, 60.0f)}};
    for (const auto& rCase : k_aCASES)
    {
        SCOPED_TRACE(rCase.first);
        ASSERT_FALSE(Rules()->IsOutOfGameArea(rCase.second));
        m_pWorld->Place(rDriver, rCase.second);
        uint32_t u = 0;
        for (; u < 250 && pDriver->GetRoadMap()->GetStuckTime() == 0.0; ++u)
        {
            m_pWorld->StepStill();
        }
        EXPECT_LE(u, 201u) << "backs up within the second check";
        EXPECT_LT(lcMaths::fNorme(m_pWorld->Position(rDriver) - rCase.second), 1.0f)
            << "not put back";
        for (u = 0; u < 200; ++u)
        {
            m_pWorld->StepStill();
        }
    }
    ExpectNoReports();
}

// A golf driver shows where its side's ball is along the course: each evaluation queues one
// debug line for the frame.
TEST_F(cSampleModeDriversTest, AGolfDriverShowsItsBallsAdvancement)
{
    Play(E_CHALLENGES::E_CHALLENGE_UKMINIGOLFGOLF, 2, {0, 1});
    cEngineGraph* pGraph = m_pWorld->Engines()->GetGraph();
    cPNJRoadMap* pMap = m_pWorld->Driver(m_pWorld->Racers()[0])->GetRoadMap();
    const uint32_t uBefore = pGraph->GetDebugTextCount();
    pMap->EvaluateMotivations(m_pWorld->Engines()->GetEngineTime());
    EXPECT_EQ(pGraph->GetDebugTextCount(), uBefore + 1);
    ExpectNoReports();
}

