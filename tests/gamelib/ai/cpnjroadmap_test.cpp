#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cclientroadanalyzer.h"
#include "cclientsim.h"
#include "cpnj.h"
#include "cpnjroadmap.h"
#include "coreservices.h"
#include "graphtestfixture.h"
#include "raceworld.h"
#include "testtempdir.h"

#include <cfloat>
#include <memory>
#include "sdatabankrecords.h"
#include "sorder.h"

namespace
{

// The server's player state order, as the client simulation receives it.
void SendPlayerState(cClientSim& rClientSim, int32_t iPlayer, int32_t iState)
{
    sOrderPlayerState* pOrder = NewOrderOf<sOrderPlayerState>();
    pOrder->m_iPlayer = iPlayer;
    pOrder->m_iState = iState;
    rClientSim.ProcessOrder(pOrder);
}
constexpr uint32_t k_CAR = 200;

// Every balance value different: the n-th float of the record is n + 1.
sIABalance NumberedBalance()
{
    sIABalance s;
    float* p = reinterpret_cast<float*>(&s);
    for (uint32_t u = 0; u < sizeof(s) / sizeof(float); ++u)
    {
        p[u] = static_cast<float>(u + 1);
    }
    return s;
}
} // namespace

class cPNJRoadMapTest : public cGraphTest
{
protected:
    void SetUp() override
    {
        cGraphTest::SetUp();
        m_tAnalyzer.Init(m_pWorldAccess, m_pClientSim, m_pEngines, m_pGraph);
        m_tRoadMap.Init(nullptr, m_pEngines, nullptr, m_pClientSim, &m_tPNJ, 0, 0, 5.0f);
        m_tRoadMap.SetRoad(m_pGraph, &m_tAnalyzer);
    }
    void TearDown() override
    {
        m_tRoadMap.Close();
        m_tAnalyzer.Close();
        cGraphTest::TearDown();
    }
    // Nodes along +z at the given distances, linked in order, road width 5.
    void BuildRoad(const std::vector<float>& aZ)
    {
        for (uint32_t u = 0; u < aZ.size(); ++u)
        {
            AddNode(static_cast<int32_t>(u), 100 + u, P3d(0.0f, 0.0f, aZ[u]), 5.0f);
        }
        for (uint32_t u = 0; u + 1 < aZ.size(); ++u)
        {
            AddEdge(static_cast<int32_t>(u), static_cast<int32_t>(u + 1));
        }
        m_tAnalyzer.ComputeAdvancement();
    }
    // A square lap of 30 whose last node comes back onto the first link, as a circuit's line.
    void BuildSquareLap()
    {
        const P3d aNodes[] = {P3d(0.0f, 0.0f, -10.0f), P3d(0.0f, 0.0f, 0.0f),
                              P3d(0.0f, 0.0f, 30.0f),  P3d(30.0f, 0.0f, 30.0f),
                              P3d(30.0f, 0.0f, 0.0f),  P3d(0.0f, 0.0f, 0.0f)};
        for (uint32_t u = 0; u < 6; ++u)
        {
            AddNode(static_cast<int32_t>(u), 100 + u, aNodes[u], 5.0f);
        }
        for (int32_t i = 0; i < 5; ++i)
        {
            AddEdge(i, i + 1);
        }
        m_tAnalyzer.ComputeAdvancement();
    }
    void PlaceCar(float fZ)
    {
        lgMatrix mCar;
        mCar.SetPosition(P3d(0.0f, 0.0f, fZ));
        PlaceTracked(m_tAnalyzer, k_CAR, mCar);
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> a;
        for (uint32_t u = 0; u < m_tRoadMap.GetMotivationCount(); ++u)
        {
            a.push_back(m_tRoadMap.GetMotivationName(u));
        }
        return a;
    }

    cClientRoadAnalyzer m_tAnalyzer;
    cPNJ m_tPNJ;
    cPNJRoadMap m_tRoadMap;
};

TEST_F(cPNJRoadMapTest, EachRaceStyleGetsItsMotivationsAndWeights)
{
    const sIABalance sBalance = NumberedBalance();
    struct sRow
    {
        int32_t m_eStyle;
        int32_t m_iTeam;
        std::vector<std::string> m_asNames;
        std::vector<float sIABalance::*> m_apWeights;
    };
    const sRow aRows[] = {
        {0, 0, {}, {}},
        {1,
         0,
         {"Race", "Pickup"},
         {&sIABalance::BasicRoadMotivation, &sIABalance::RacePickUpMotivation}},
        {2,
         0,
         {"Balloon", "Pickup", "Repulsors"},
         {&sIABalance::BalloonMotivation, &sIABalance::BalloonPickUpMotivation,
          &sIABalance::BalloonAvoidRepulsors}},
        {5,
         0,
         {"Pickup", "Golf"},
         {&sIABalance::GolfPickUpMotivation, &sIABalance::GolfBallMotivation}},
        {8,
         0,
         {"Race", "Vase", "Pickup"},
         {&sIABalance::BasicRoadMotivation, &sIABalance::MingMotivation,
          &sIABalance::MingPickUpMotivation}},
        {11,
         0,
         {"Attack", "Pickup", "GameZone", "Repulsors"},
         {&sIABalance::DeathMatchMotivation, &sIABalance::DeathMatchPickUpMotivation,
          &sIABalance::DeathMatchStayInGameArea, &sIABalance::DeathMatchAvoidRepulsors}},
        {17,
         0,
         {"Attack", "Avoid", "Pickup", "GameZone", "Repulsors"},
         {&sIABalance::CopsHunterMotivation, &sIABalance::CopsChasedMotivation,
          &sIABalance::CopsPickUpMotivation, &sIABalance::CopsStayInGameZone,
          &sIABalance::CopsAvoidRepulsors}},
        {18,
         1,
         {"Attack", "Pickup", "Repulsors"},
         {&sIABalance::BlockerMotivation, &sIABalance::BlockerPickUpMotivation,
          &sIABalance::BlockerAvoidRepulsors}},
        {18, 0, {"Race"}, {&sIABalance::BasicRoadMotivation}},
        {19,
         0,
         {"Race", "Pickup"},
         {&sIABalance::BasicRoadMotivation, &sIABalance::RacePickUpMotivation}},
    };
    for (const sRow& rRow : aRows)
    {
        SCOPED_TRACE(rRow.m_eStyle);
        m_tRoadMap.SetRaceStyle(rRow.m_eStyle, rRow.m_iTeam, sBalance);
        EXPECT_EQ(Names(), rRow.m_asNames);
        for (uint32_t u = 0; u < rRow.m_apWeights.size() && u < m_tRoadMap.GetMotivationCount();
             ++u)
        {
            EXPECT_EQ(m_tRoadMap.GetMotivation(u).m_fWeight, sBalance.*rRow.m_apWeights[u]);
        }
    }
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
    m_tRoadMap.SetRaceStyle(20, 0, sBalance);
    EXPECT_EQ(m_tRoadMap.GetMotivationCount(), 0u);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "unknown race style"));
}

TEST_F(cPNJRoadMapTest, FollowRoadLooksAheadAlongTheLinks)
{
    BuildRoad({0.0f, 10.0f, 20.0f, 30.0f, 40.0f, 50.0f, 100.0f});
    struct sRow
    {
        float m_fCarZ;
        float m_fSpeed;
        float m_fFound;
        float m_fPointZ;
    };
    const sRow aRows[] = {
        {5.0f, 0.0f, 1.0f, 30.0f},   // 20 ahead: 5 to node 1, then 10 and 10 more
        {5.0f, 20.0f, 1.0f, 50.0f},  // 40 ahead
        {52.0f, 0.0f, 1.0f, 100.0f}, // the end of the own link is farther than 20
        {45.0f, 20.0f, 1.0f, 100.0f},
    };
    for (const sRow& rRow : aRows)
    {
        SCOPED_TRACE(rRow.m_fCarZ);
        PlaceCar(rRow.m_fCarZ);
        P3d vPoint;
        EXPECT_EQ(m_tRoadMap.FollowRoad(rRow.m_fSpeed, k_CAR, vPoint), rRow.m_fFound);
        EXPECT_EQ(vPoint.z, rRow.m_fPointZ);
    }
    // Past the last node the road ends: 40 ahead of the object, and 0.
    PlaceCar(101.0f);
    P3d vPoint;
    EXPECT_EQ(m_tRoadMap.FollowRoad(0.0f, k_CAR, vPoint), 0.0f);
    EXPECT_EQ(vPoint.z, 141.0f);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// A circuit as the data builder lays it out: a lead-in from behind the grid to the start line,
// the lap, and the lap's last node on the start line again. The graph cannot link the last node
// to the first (no cycles), so the look-ahead goes on over the line along the start's link, as
// the road analyser follows a car there; without that the road scored 0 near the line and any
// pick-up, even one behind the car, drew the drivers off the road.
TEST_F(cPNJRoadMapTest, FollowRoadGoesOnOverTheLapLineOfACircuit)
{
    BuildSquareLap();
    struct sRow
    {
        float m_fCarX; // on the last leg, driving to the line
        float m_fSpeed;
        P3d m_vPoint;
    };
    const sRow aRows[] = {
        {15.0f, 0.0f, P3d(0.0f, 0.0f, 30.0f)},  // 15 to the line, 5 beyond: the first leg's end
        {8.0f, 20.0f, P3d(30.0f, 0.0f, 30.0f)}, // 40 ahead: over the line, the first leg, on
    };
    for (const sRow& rRow : aRows)
    {
        SCOPED_TRACE(rRow.m_fCarX);
        lgMatrix mCar;
        mCar.SetPosition(P3d(rRow.m_fCarX, 0.0f, 0.0f));
        PlaceTracked(m_tAnalyzer, k_CAR, mCar);
        P3d vPoint;
        EXPECT_EQ(m_tRoadMap.FollowRoad(rRow.m_fSpeed, k_CAR, vPoint), 1.0f);
        EXPECT_EQ(vPoint.x, rRow.m_vPoint.x);
        EXPECT_EQ(vPoint.z, rRow.m_vPoint.z);
    }
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// A golf road runs from the tees to the hole: a look-ahead past its last node aims at the hole,
// found, never 40 along the object's own axis (a rolling ball's is any way at all) nor over the
// start line back to the tees, even when the hole lies on the road's first link as a lap's end
// would.
TEST_F(cPNJRoadMapTest, FollowRoadInGolfAimsAtTheRoadsEnd)
{
    BuildSquareLap();
    const sIABalance sBalance = NumberedBalance();
    struct sRow
    {
        int32_t m_eStyle;
        float m_fX; // on the last leg, rolling to its end; past it below 0
        float m_fSpeed;
        float m_fFound;
        P3d m_vPoint;
    };
    const sRow aRows[] = {
        {E_RACESTYLE_GOLF, 15.0f, 0.0f, 1.0f, P3d(0.0f, 0.0f, 0.0f)},
        {E_RACESTYLE_GOLF, 8.0f, 20.0f, 1.0f, P3d(0.0f, 0.0f, 0.0f)},
        {E_RACESTYLE_GOLF, -2.0f, 0.0f, 1.0f, P3d(0.0f, 0.0f, 0.0f)}, // rolled past: back
        {E_RACESTYLE_GOLF, 25.0f, 0.0f, 1.0f, P3d(0.0f, 0.0f, 0.0f)}, // the link's end is 25 on
        {E_RACESTYLE_RACE, 15.0f, 0.0f, 1.0f, P3d(0.0f, 0.0f, 30.0f)}, // a race goes over the line
    };
    for (const sRow& rRow : aRows)
    {
        SCOPED_TRACE(testing::Message() << rRow.m_eStyle << " at " << rRow.m_fX);
        m_tRoadMap.SetRaceStyle(rRow.m_eStyle, 0, sBalance);
        lgMatrix mBall;
        mBall.SetPosition(P3d(rRow.m_fX, 0.0f, 0.0f));
        PlaceTracked(m_tAnalyzer, k_CAR, mBall);
        P3d vPoint(99.0f, 99.0f, 99.0f);
        EXPECT_EQ(m_tRoadMap.FollowRoad(rRow.m_fSpeed, k_CAR, vPoint), rRow.m_fFound);
        EXPECT_EQ(vPoint.x, rRow.m_vPoint.x);
        EXPECT_EQ(vPoint.z, rRow.m_vPoint.z);
    }
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// A golf road that does not come back near its start: the end of a straight road, where a race
// style without a lap still falls back to the point 40 ahead of the object and 0.
TEST_F(cPNJRoadMapTest, FollowRoadPastAStraightRoadsEndOnlyInGolfFindsTheEnd)
{
    BuildRoad({0.0f, 10.0f, 20.0f, 30.0f, 40.0f, 50.0f});
    const sIABalance sBalance = NumberedBalance();
    PlaceCar(45.0f);
    P3d vPoint;
    m_tRoadMap.SetRaceStyle(E_RACESTYLE_GOLF, 0, sBalance);
    EXPECT_EQ(m_tRoadMap.FollowRoad(20.0f, k_CAR, vPoint), 1.0f);
    EXPECT_EQ(vPoint.z, 50.0f);
    m_tRoadMap.SetRaceStyle(E_RACESTYLE_RACE, 0, sBalance);
    EXPECT_EQ(m_tRoadMap.FollowRoad(20.0f, k_CAR, vPoint), 0.0f);
    EXPECT_EQ(vPoint.z, 85.0f);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

TEST_F(cPNJRoadMapTest, TheBestMotivationGivesTheDriversTarget)
{
    BuildRoad({0.0f, 10.0f, 20.0f, 30.0f, 40.0f});
    PlaceCar(5.0f);
    m_tRoadMap.SetCarResident(k_CAR);
    sIABalance sBalance = NumberedBalance();
    m_tRoadMap.SetRaceStyle(1, 0, sBalance);
    SendPlayerState(*m_pClientSim, 0, 3);
    m_tRoadMap.EvaluateMotivations(10.0);
    EXPECT_EQ(m_tRoadMap.GetMotivation(0).m_fScore, sBalance.BasicRoadMotivation);
    EXPECT_EQ(m_tPNJ.GetTarget().z, 30.0f);
    EXPECT_EQ(m_tPNJ.GetAimPoint().z, 30.0f);
    EXPECT_EQ(m_tRoadMap.GetMotivation(0).m_sName.GetLength(), 0u) << "cleared with the record";
    EXPECT_STREQ(m_tRoadMap.GetMotivationName(0), "Race");
    // A driver that is not playing scores 0 on the road, which still beats -1.
    SendPlayerState(*m_pClientSim, 0, 4);
    m_tRoadMap.EvaluateMotivations(10.0);
    EXPECT_EQ(m_tRoadMap.GetMotivation(0).m_fScore, 0.0f);
    EXPECT_EQ(m_tPNJ.GetTarget().z, 0.0f);
    // Without motivations the target stays; a stuck time makes the driver back up once.
    SendPlayerState(*m_pClientSim, 0, 3);
    m_tRoadMap.EvaluateMotivations(10.0);
    m_tRoadMap.SetRaceStyle(0, 0, sBalance);
    m_tRoadMap.SetStuckTime(11.5);
    m_tRoadMap.EvaluateMotivations(11.0);
    EXPECT_EQ(m_tPNJ.GetTarget().z, 30.0f);
    EXPECT_TRUE(m_tPNJ.IsReversing());
    m_tRoadMap.EvaluateMotivations(12.0);
    EXPECT_TRUE(m_tPNJ.IsReversing()) << "the stuck time ran out during this step";
    m_tRoadMap.EvaluateMotivations(12.1);
    EXPECT_FALSE(m_tPNJ.IsReversing());
}

// The zones that restrict a full plan's circles belong to the current challenge: a planner of a
// world without one says so and plans on every circle.
TEST_F(cPNJRoadMapTest, AFullPlanWithoutAChallengeIsReportedAndUsesEveryCircle)
{
    cPNJPathTurning& rPlanner = m_tRoadMap.GetPathTurning();
    rPlanner.SetCarParams(2.0f);
    rPlanner.PlanArrive(lgMatrix(), P3d(4.0f, 0.0f, -5.0f), P3d(0.0f, 0.0f, -1.0f));
    EXPECT_GE(rPlanner.GetBestVariant(), 0) << "a U-turn on the free circles";
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "m_pChallenge")) << m_tCore.DescribeReports();
}

// Car at the origin heading +z, turning radius 5 (the planner's table gives the plan lengths).
TEST_F(cPNJRoadMapTest, PlacesScoreByTheirAngleAndPlanLength)
{
    PlaceCar(0.0f);
    m_tRoadMap.SetCarResident(k_CAR);
    const float fLeftTurn = (3.14159265f - std::acos(1.0f / 3.0f)) * 5.0f + std::sqrt(200.0f);
    struct sRow
    {
        const char* m_pName;
        P3d m_vPoint;
        float m_fScore;
    };
    const sRow aRows[] = {
        {"15 straight ahead", P3d(0.0f, 0.0f, 15.0f), 1.0f / 15.0f},
        {"at the car: no angle, no plan", P3d(0.0f, 0.0f, 0.0f), INFINITY},
        {"5 ahead, not moving", P3d(0.0f, 0.0f, 5.0f), INFINITY},
        {"a quarter to the left", P3d(20.0f, 0.0f, 0.0f), 1.0f / (100.0f * 1.5707963f + fLeftTurn)},
    };
    for (const sRow& rRow : aRows)
    {
        SCOPED_TRACE(rRow.m_pName);
        const float fScore = m_tRoadMap.GoToPoint(rRow.m_vPoint);
        if (std::isinf(rRow.m_fScore))
        {
            EXPECT_EQ(fScore, rRow.m_fScore);
            continue;
        }
        EXPECT_NEAR(fScore, rRow.m_fScore, rRow.m_fScore * 1e-4f);
    }
    EXPECT_NEAR(m_tRoadMap.PushToPoint(P3d(0.0f, 0.0f, 40.0f), P3d(0.0f, 0.0f, 80.0f)),
                1.0f / 40.0f, 1e-6f);
    EXPECT_EQ(m_tRoadMap.GetPathTurning().GetFullSteeringPoint().z, 40.0f);
    AddNode(0, 100, P3d(0.0f, 0.0f, 15.0f), 5.0f);
    EXPECT_NEAR(m_tRoadMap.GoToObject(100), 1.0f / 15.0f, 1e-6f);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tRoadMap.GoToObject(0), 0.0f);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "")) << m_tCore.DescribeReports();
}

namespace
{
// One computer driver on the sample race level after the countdown; its steps leave the cars
// where they stand.
class cPNJRoadMapRaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pRace = std::make_unique<cRaceWorld>("FrBistroDayRace", 3, 1, 3);
        m_pRace->RunUntilStart();
        m_pRacer = &m_pRace->Racers()[0];
    }
    void TearDown() override { m_pRace.reset(); }
    // Still steps until the car leaves the place, at most uMax; the number of steps taken.
    uint32_t StepsUntilMoved(const P3d& rPlace, uint32_t uMax)
    {
        uint32_t u = 0;
        while (u < uMax && lcMaths::fNorme(m_pRace->Position(*m_pRacer) - rPlace) < 1.0f)
        {
            m_pRace->StepStill();
            ++u;
        }
        return u;
    }

    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
    std::unique_ptr<cRaceWorld> m_pRace;
    const cRaceWorld::sRacer* m_pRacer = nullptr;
};
} // namespace

// A car that stands still for a second asks for a respawn where the race allows it (once per
// second until it moves); where it does not, the driver backs up for 1.5 s, once per stuck
// period. A wrong checkpoint asks for a respawn too.
TEST_F(cPNJRoadMapRaceTest, AStillCarIsRespawnedOrBacksUp)
{
    const P3d vOnRoad(10.0f, 0.6f, 10.0f);
    m_pRace->Place(*m_pRacer, vOnRoad);
    const uint32_t uSteps = StepsUntilMoved(vOnRoad, 400);
    EXPECT_GE(uSteps, 100u) << "not before a second";
    EXPECT_LE(uSteps, 201u) << "within the second check";

    sGameParams& rParams = m_pRace->Engines()->GetDataBank()->GetLocalGameParams();
    rParams.m_sRaceParams.m_sScoring.m_bCarResetsAllowed = false;
    cPNJ* pDriver = m_pRace->Driver(*m_pRacer);
    m_pRace->Place(*m_pRacer, vOnRoad);
    uint32_t u = 0;
    for (; u < 250 && pDriver->GetRoadMap()->GetStuckTime() == 0.0; ++u)
    {
        m_pRace->StepStill();
    }
    EXPECT_LE(u, 201u);
    EXPECT_LT(lcMaths::fNorme(m_pRace->Position(*m_pRacer) - vOnRoad), 1.0f) << "no respawn";
    const double dStuck = pDriver->GetRoadMap()->GetStuckTime();
    EXPECT_DOUBLE_EQ(dStuck, m_pRace->Engines()->GetEngineTime() + 1.5);
    EXPECT_TRUE(pDriver->IsReversing());
    for (u = 0; u < 120; ++u)
    {
        m_pRace->StepStill();
    }
    EXPECT_EQ(pDriver->GetRoadMap()->GetStuckTime(), dStuck) << "once per stuck period";
    for (u = 0; u < 50; ++u)
    {
        m_pRace->StepStill();
    }
    EXPECT_EQ(pDriver->GetRoadMap()->GetStuckTime(), 0.0) << "it has passed";

    rParams.m_sRaceParams.m_sScoring.m_bCarResetsAllowed = true;
    sOrderValidation* pWrong = NewOrderOf<sOrderValidation>(m_pRacer->m_uCarID);
    pWrong->m_iKind = 10; // E_CHALLENGE_VALIDATION_WRONG_CHECKPOINT
    m_pRace->Server()->SendOrder(pWrong, 0);
    EXPECT_GT(lcMaths::fNorme(m_pRace->Position(*m_pRacer) - vOnRoad), 5.0f) << "respawned";
}

namespace
{
// Three computer drivers (players 5, 6 and 7, teams 5, 6 and 7) after the countdown; the
// motivations of player 7 are looked at while the cars stand where they are placed.
class cPNJRoadMapPlayersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pRace = std::make_unique<cRaceWorld>("FrBistroDayRace", 3, 3, 3);
        m_pRace->RunUntilStart();
        m_pDriver = m_pRace->Driver(m_pRace->Racers()[2]);
        m_tCore.ClearReports();
    }
    void TearDown() override { m_pRace.reset(); }
    cResidentCar* Car(uint32_t uIndex) const { return m_pRace->Car(m_pRace->Racers()[uIndex]); }
    void SetVelocity(cResidentCar* pCar, const P3d& rVelocity)
    {
        sPhysicObjectState s;
        m_pRace->Engines()->GetPhysics()->GetPhysicObjectState(pCar->GetChassisID(), s);
        s.m_vLinearVelocity = rVelocity;
        m_pRace->Engines()->SetPhysicObjectState(pCar->GetChassisID(), s);
        pCar->UpdateKinematics();
    }
    sGamePlayer& Player(uint32_t uSlot)
    {
        return m_pRace->Engines()->GetDataBank()->GetLocalGameParams().sPlayers[uSlot];
    }
    const sAIMotivDatas* Motivation(const char* pName) const
    {
        const cPNJRoadMap* pMap = m_pDriver->GetRoadMap();
        for (uint32_t u = 0; u < pMap->GetMotivationCount(); ++u)
        {
            if (std::string(pMap->GetMotivationName(u)) == pName)
            {
                return &pMap->GetMotivation(u);
            }
        }
        return nullptr;
    }

    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
    std::unique_ptr<cRaceWorld> m_pRace;
    cPNJ* m_pDriver = nullptr;
};
} // namespace

// Interception of an object crossing the car's side plane s seconds from now, q ahead of the
// car: 1 / |q / |V| - s|; no score for an object that never crosses ahead, that moves along the
// car (a = 0) or when the car stands.
TEST_F(cPNJRoadMapPlayersTest, InterceptScoresObjectsCrossingAheadOfTheCar)
{
    cResidentCar* pOwn = Car(2);
    cResidentCar* pOther = Car(0);
    const P3d P(0.0f, 0.6f, 0.0f);
    m_pRace->Place(m_pRace->Racers()[2], P);
    const P3d F = pOwn->GetMatrix().GetRow(2), S = pOwn->GetMatrix().GetRow(0);
    struct sCase
    {
        const char* m_pName;
        float m_fAhead, m_fSide; // the object's place from the car
        P3d m_vVelocity;
        float m_fCarSpeed;
        float m_fScore;
    };
    const sCase aCases[] = {
        {"crosses 30 ahead in 2 s, car there in 3 s", 30.0f, 10.0f, S * -5.0f, 10.0f, 1.0f},
        {"crosses 30 ahead in 2 s, car there in 6 s", 30.0f, 10.0f, S * -5.0f, 5.0f, 0.25f},
        {"moves away from the car's line", 30.0f, 10.0f, S * 5.0f, 10.0f, -FLT_MAX},
        {"moves along the car", 30.0f, 10.0f, F * 5.0f, 10.0f, -FLT_MAX},
        {"crosses behind the car", -30.0f, 10.0f, S * -5.0f, 10.0f, -FLT_MAX},
        {"the car stands", 30.0f, 10.0f, S * -5.0f, 0.0f, -FLT_MAX},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        m_pRace->Place(m_pRace->Racers()[0], P + F * r.m_fAhead + S * r.m_fSide);
        SetVelocity(pOther, r.m_vVelocity);
        SetVelocity(pOwn, F * r.m_fCarSpeed);
        m_pDriver->GetRoadMap()->SetCarResident(pOwn->GetResidentID());
        const float fScore = m_pDriver->GetRoadMap()->Intercept(pOther->GetResidentID());
        if (r.m_fScore == -FLT_MAX)
        {
            EXPECT_EQ(fScore, -FLT_MAX);
        }
        else
        {
            EXPECT_NEAR(fScore, r.m_fScore, 0.01f * r.m_fScore);
        }
    }
}

// The death-match attack goes for the playing cars of the other teams only; a duel blocker (team
// value 1) goes for the players of team value 0 only.
TEST_F(cPNJRoadMapPlayersTest, AttackersGoForTheCarsOfTheOtherSide)
{
    const sIABalance& rBalance = m_pRace->Engines()->GetDataBank()->m_sIABalance;
    // The attack weighs each car by its player's advancement in the game, 0 on the start line.
    for (int i = 0; i < 300; ++i)
    {
        m_pRace->Step();
    }
    Player(6).m_sPlayerInfo.m_eTeam = Player(7).m_sPlayerInfo.m_eTeam; // a team mate
    m_pDriver->GetRoadMap()->SetRaceStyle(11, 7, rBalance);
    m_pDriver->GetRoadMap()->EvaluateMotivations(m_pRace->Engines()->GetEngineTime());
    const sAIMotivDatas* pAttack = Motivation("Attack");
    ASSERT_NE(pAttack, nullptr);
    EXPECT_GT(pAttack->m_fScore, 0.0f);
    EXPECT_LT(lcMaths::fNorme(pAttack->m_vAimPoint - Car(0)->GetMatrix().GetPosition()), 0.01f)
        << "player 5, the only other team";

    Player(7).m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(1);
    Player(5).m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(1);
    Player(6).m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(0);
    m_pDriver->GetRoadMap()->SetRaceStyle(18, 1, rBalance);
    m_pDriver->GetRoadMap()->EvaluateMotivations(m_pRace->Engines()->GetEngineTime());
    const sAIMotivDatas* pBlock = Motivation("Attack");
    ASSERT_NE(pBlock, nullptr);
    EXPECT_LT(lcMaths::fNorme(pBlock->m_vAimPoint - Car(1)->GetMatrix().GetPosition()), 0.01f)
        << "player 6, of team value 0";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}
