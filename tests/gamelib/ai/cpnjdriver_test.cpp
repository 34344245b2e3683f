#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "coreservices.h"
#include "cpnjdriver.h"
#include "cclientroadanalyzer.h"
#include "cclientsim.h"
#include "cserversim.h"
#include "lcmaths.h"
#include "srequestbase.h"
#include "cpnjroadmap.h"
#include "raceworld.h"
#include "sdatabankrecords.h"
#include "testtempdir.h"

namespace
{
// One computer driver on the sample race level, after the countdown.
class cPNJDriverTest : public ::testing::Test
{
protected:
    void Start(int32_t iDifficulty, uint32_t uDrivers = 1, int32_t iCarType = 0)
    {
        cRaceWorld::sMode sMode;
        sMode.m_iCarType = iCarType;
        m_pRace = std::make_unique<cRaceWorld>("FrBistroDayRace", iDifficulty, uDrivers, 3, sMode);
        m_pRace->RunUntilStart();
        m_pRacer = &m_pRace->Racers()[0];
        m_pDriver = m_pRace->Driver(*m_pRacer);
    }
    void TearDown() override { m_pRace.reset(); }

    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
    std::unique_ptr<cRaceWorld> m_pRace;
    const cRaceWorld::sRacer* m_pRacer = nullptr;
    cPNJ* m_pDriver = nullptr;
};
} // namespace

// The limit of each difficulty: 0.4 x BoostMaxSpeed scaled by the difficulty's ratio and up to
// MaxAddedRandom more, unbounded at the hard difficulty.
TEST_F(cPNJDriverTest, SpeedLimitFollowsTheDifficulty)
{
    for (int32_t iDifficulty = 1; iDifficulty <= 3; ++iDifficulty)
    {
        SCOPED_TRACE(iDifficulty);
        Start(iDifficulty);
        const cDataBank* pBank = m_pRace->Engines()->GetDataBank();
        const float fBase =
            0.4f * pBank->m_asCarData[m_pDriver->GetCarModel()].m_sPhysic.fBoostMaxSpeed;
        const sIABalance& b = pBank->m_sIABalance;
        const float fLimit = m_pDriver->GetDriver()->GetSpeedLimit();
        if (iDifficulty == 3)
        {
            EXPECT_EQ(fLimit, 3.4028235e38f);
            continue;
        }
        const float fRatio = iDifficulty == 1 ? b.EasySpeedRatio : b.MediumSpeedRatio;
        EXPECT_GE(fLimit, fRatio * fBase * 0.999f);
        EXPECT_LE(fLimit, (fRatio + b.MaxAddedRandom) * fBase * 1.001f);
        // The added part is the game generator's next number modulo 100, in hundredths of
        // MaxAddedRandom: a race started from the same seed gives the same limits.
        for (uint32_t uSeed : {5u, 77u})
        {
            lcSrand(uSeed);
            m_pDriver->GetDriver()->ResetSpeedLimit();
            lcSrand(uSeed);
            const float fAdded = static_cast<float>(lcRand() % 100) * b.MaxAddedRandom * 0.01f;
            EXPECT_FLOAT_EQ(m_pDriver->GetDriver()->GetSpeedLimit(), (fRatio + fAdded) * fBase)
                << "seed " << uSeed;
        }
    }
}

// Catch-up below the hard difficulty: a lead of d over the best human scales the limit by
// (1 - d)(1 - r) + r, never below MinIASpeed; a driver behind or level keeps its limit.
TEST_F(cPNJDriverTest, CatchUpSlowsALeaderDownToItsDifficultysRatio)
{
    sIABalance b;
    b.MinIASpeed = 10.0f;
    b.MinSpeedRatioEasy = 0.5f;
    b.MinSpeedRatioMedium = 0.75f;
    struct sCase
    {
        const char* m_pName;
        int32_t m_iDifficulty;
        float m_fOwn, m_fBest, m_fLimit, m_fExpected;
    };
    const sCase aCases[] = {
        {"hard: no catch-up", 3, 1.0f, 0.0f, 40.0f, 40.0f},
        {"behind the best human", 1, 0.3f, 0.5f, 40.0f, 40.0f},
        {"level with him", 2, 0.5f, 0.5f, 40.0f, 40.0f},
        {"a whole road ahead, easy", 1, 1.0f, 0.0f, 40.0f, 20.0f},
        {"a whole road ahead, medium", 2, 1.0f, 0.0f, 40.0f, 30.0f},
        {"half a road ahead, easy", 1, 0.75f, 0.25f, 40.0f, 30.0f},
        {"never under MinIASpeed", 1, 1.0f, 0.0f, 16.0f, 10.0f},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        EXPECT_FLOAT_EQ(
            cPNJDriver::CatchUpLimit(r.m_fLimit, r.m_iDifficulty, r.m_fOwn, r.m_fBest, b),
            r.m_fExpected);
    }
}

// A driver steers to its target: not at all on course, and toward a target off to either
// side.
TEST_F(cPNJDriverTest, SteersToItsTargetAndHoldsACourseOnIt)
{
    Start(3);
    m_pDriver->GetRoadMap()->SetRaceStyle(0, 0, sIABalance()); // nothing moves the target
    cResidentCar* pCar = m_pRace->Car(*m_pRacer);
    const lgMatrix mStart = pCar->GetMatrix();
    m_pDriver->SetTarget(mStart.GetPosition() + mStart.GetRow(2) * 50.0f);
    m_pDriver->GetDriver()->Drive();
    EXPECT_EQ(m_pDriver->GetDriver()->GetLastSteering(), 0);
    EXPECT_EQ(pCar->GetSteeringInput(), 0.0f) << "no steering order on course";
    EXPECT_GT(pCar->GetThrottleInput(), 0.0f) << "it accelerates";

    for (const float fSide : {1.0f, -1.0f})
    {
        SCOPED_TRACE(fSide);
        const lgMatrix m = pCar->GetMatrix();
        const P3d vSide = m.GetRow(0) * fSide;
        m_pDriver->SetTarget(m.GetPosition() + vSide * 40.0f + m.GetRow(2) * 10.0f);
        for (int32_t i = 0; i < 150; ++i)
        {
            m_pRace->Step();
        }
        EXPECT_GT(lcMaths::fDotProduct(pCar->GetMatrix().GetRow(2), vSide),
                  lcMaths::fDotProduct(m.GetRow(2), vSide) + 0.1f)
            << "the car turned toward the target's side";
    }
}

// Difficulty 3 has no limit of its own: the driver slows only for the road's expected speed
// (the level's AISpeedExpected, 35), braking above twice that speed and coasting between.
TEST_F(cPNJDriverTest, AtHardDifficultyOnlyTheRoadsSpeedHoldsItBack)
{
    Start(3);
    m_pDriver->GetRoadMap()->SetRaceStyle(0, 0, sIABalance());
    cResidentCar* pCar = m_pRace->Car(*m_pRacer);
    struct sCase
    {
        float m_fSpeed;
        int32_t m_iThrottle; // sign of the throttle demand
    };
    const sCase aCases[] = {{20.0f, 1}, {50.0f, 0}, {80.0f, -1}};
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_fSpeed);
        sPhysicObjectState sState;
        m_pRace->Engines()->GetPhysics()->GetPhysicObjectState(pCar->GetChassisID(), sState);
        sState.m_vLinearVelocity = pCar->GetMatrix().GetRow(2) * r.m_fSpeed;
        m_pRace->Engines()->SetPhysicObjectState(pCar->GetChassisID(), sState);
        pCar->UpdateKinematics();
        m_pDriver->SetTarget(pCar->GetMatrix().GetPosition() + pCar->GetMatrix().GetRow(2) * 50.0f);
        m_pDriver->GetDriver()->Drive();
        const float fThrottle = pCar->GetThrottleInput();
        EXPECT_EQ((fThrottle > 0.0f) - (fThrottle < 0.0f), r.m_iThrottle);
        m_pRace->Step();
    }
}

// A car that reverses stamps the loop it began at; once it has reversed for half a second the
// driver steers the other way, as a wheel turned backwards does.
TEST_F(cPNJDriverTest, SteeringSwapsAfterHalfASecondOfReversing)
{
    Start(3);
    cPNJRoadMap* pMap = m_pDriver->GetRoadMap();
    pMap->SetRaceStyle(0, 0, sIABalance());
    cResidentCar* pCar = m_pRace->Car(*m_pRacer);
    EXPECT_LT(pCar->GetReverseStartLoop(), 0) << "a car driving forward does not reverse";
    int32_t iReversingSince = -1, iSwappedAt = -1;
    for (int32_t i = 0; i < 300 && iSwappedAt < 0; ++i)
    {
        pMap->SetStuckTime(m_pRace->Engines()->GetEngineTime() + 10.0); // it backs up
        const lgMatrix& m = pCar->GetMatrix();
        m_pDriver->SetTarget(m.GetPosition() + m.GetRow(0) * 30.0f + m.GetRow(2) * 10.0f);
        m_pRace->Step();
        if (pCar->GetReverseStartLoop() < 0)
        {
            iReversingSince = -1;
        }
        else if (iReversingSince < 0)
        {
            iReversingSince = i;
            EXPECT_LT(pCar->GetForwardSpeed(), 0.0f) << "it moves backwards";
        }
        const int32_t iSteer = m_pDriver->GetDriver()->GetLastSteering();
        if (iSteer == cPNJDriver::k_CONTROL_RIGHT)
        {
            iSwappedAt = i;
        }
        else
        {
            EXPECT_EQ(iSteer, cPNJDriver::k_CONTROL_LEFT) << i;
        }
    }
    ASSERT_GE(iSwappedAt, 0) << "the steering swapped";
    ASSERT_GE(iReversingSince, 0);
    EXPECT_NEAR((iSwappedAt - iReversingSince) * cRaceWorld::k_STEP, 0.5, 0.015);
}

// A car put back on the road is left unsteered for half a second, then steered again.
TEST_F(cPNJDriverTest, ACarPutBackIsLeftUnsteeredForHalfASecond)
{
    Start(3);
    m_pDriver->GetRoadMap()->SetRaceStyle(0, 0, sIABalance());
    cResidentCar* pCar = m_pRace->Car(*m_pRacer);
    EXPECT_LT(pCar->GetHoldTime(), 0.0) << "never put back";
    const uint8_t uPlayer = static_cast<uint8_t>(m_pRacer->m_uPlayer);
    m_pRace->Server()->ReceiveRequest(NewRequest(sRequest47(uPlayer)), cRaceWorld::k_LOCAL);
    m_pRace->Step();
    const double dHold = pCar->GetHoldTime();
    ASSERT_GE(dHold, 0.0) << "the respawn stamps the hold time";
    uint32_t uHeld = 0, uSteered = 0;
    for (int32_t i = 0; i < 100; ++i)
    {
        const lgMatrix& m = pCar->GetMatrix();
        m_pDriver->SetTarget(m.GetPosition() + m.GetRow(0) * 30.0f + m.GetRow(2) * 10.0f);
        m_pRace->Step();
        const bool bHeld = m_pRace->Engines()->GetEngineTime() - dHold <= 0.5;
        const int32_t iSteer = m_pDriver->GetDriver()->GetLastSteering();
        EXPECT_EQ(iSteer != 0, !bHeld) << i;
        EXPECT_EQ(pCar->GetAppliedSteering() != 0.0f, !bHeld) << i;
        ++(bHeld ? uHeld : uSteered);
    }
    EXPECT_GE(uHeld, 45u);
    EXPECT_GE(uSteered, 45u);
}

// The car model 6 (France's race car) takes no throttle from its driver while its special action
// runs.
TEST_F(cPNJDriverTest, TheSpecialActionOfModelSixDrivesTheCarItself)
{
    Start(3, 4, 2);
    cPNJ* pSix = nullptr;
    for (const cRaceWorld::sRacer& r : m_pRace->Racers())
    {
        cPNJ* pDriver = m_pRace->Driver(r);
        if (pDriver->GetCarModel() == 6 && pSix == nullptr)
        {
            pSix = pDriver;
            m_pRacer = &r;
        }
        pDriver->GetRoadMap()->SetRaceStyle(0, 0, sIABalance());
    }
    ASSERT_NE(pSix, nullptr);
    cResidentCar* pCar = m_pRace->Car(*m_pRacer);
    EXPECT_EQ(pCar->GetSpecialActionStamp(), cResidentCar::k_IDLE);
    for (const int32_t iStamp : {cResidentCar::k_IDLE, 0, 120})
    {
        SCOPED_TRACE(iStamp);
        pCar->SetSpecialActionStamp(iStamp);
        pSix->SetTarget(pCar->GetMatrix().GetPosition() + pCar->GetMatrix().GetRow(2) * 50.0f);
        pSix->GetDriver()->Drive();
        EXPECT_EQ(pCar->GetThrottleInput() > 0.0f, iStamp < 0);
        m_pRace->Step();
    }
}

// Catch-up weighs the whole game, not the lap: on the sample circuit (its gates count the laps,
// its pick-ups left out), a driver held back until the leader, counted as a person, has driven
// 60 % of the road drives at its full limit once the leader is a lap ahead, while its place on
// the lap is ahead of the leader's. Only a person's slot counts as the best human.
TEST_F(cPNJDriverTest, ADriverALapDownIsNotSlowedByCatchUp)
{
    cRaceWorld::sMode sMode;
    sMode.m_fWinningParam = 3.0f;
    std::ifstream tIn(SampleDataFolder() / "Bin/Levels/FrArenaRace.ini");
    std::string sLine, sSection;
    auto Keep = [&]()
    {
        // The straights under the grid: the test world's slab stands for them.
        const bool bDrop = sSection.find("TrackStraight") != std::string::npos ||
                           sSection.find("PickUpBonus") != std::string::npos;
        sMode.m_sObjects += bDrop ? "" : sSection;
        sSection.clear();
    };
    while (std::getline(tIn, sLine))
    {
        if (!sLine.empty() && sLine[0] == '[')
        {
            Keep();
        }
        sSection += sLine + "\n";
    }
    Keep();
    m_pRace = std::make_unique<cRaceWorld>("FrArenaRace", 1, 2, 3, sMode);
    m_pRace->RunUntilStart();
    const cRaceWorld::sRacer& rLeader = m_pRace->Racers()[0];
    const cRaceWorld::sRacer& rBehind = m_pRace->Racers()[1];
    sGameParams& rParams = m_pRace->Engines()->GetDataBank()->GetLocalGameParams();
    rParams.sPlayers[rLeader.m_uPlayer].m_iSlotUse = 0; // the best human
    cPNJ* pBehind = m_pRace->Driver(rBehind);
    const cClientSim* pClient = m_pRace->Client();
    const P3d vStart = m_pRace->Position(rBehind);
    auto LapFraction = [&](const cRaceWorld::sRacer& r)
    {
        return m_pRace->Analyzer()->FindTracked(r.m_uCarID)->m_sPosition.m_fClampedAdvancement;
    };
    // The game's advancement of three laps: 0.2 is 60 % of the first lap.
    for (int32_t i = 0; i < 20000 && pClient->GetPlayerAdvancement(rLeader.m_uPlayer) < 0.2f; ++i)
    {
        m_pRace->Place(rBehind, vStart);
        m_pRace->Step();
    }
    ASSERT_GE(pClient->GetPlayerAdvancement(rLeader.m_uPlayer), 0.2f);
    uint32_t uLapDown = 0, uSlowed = 0;
    const float fLimit = pBehind->GetDriver()->GetSpeedLimit();
    for (int32_t i = 0; i < 20000 && uLapDown < 200; ++i)
    {
        m_pRace->Step();
        const float fOwn = pClient->GetPlayerAdvancement(rBehind.m_uPlayer);
        const float fBest = pClient->GetPlayerAdvancement(rLeader.m_uPlayer);
        if (fOwn < fBest && LapFraction(rBehind) > LapFraction(rLeader) + 0.1f)
        {
            ++uLapDown;
            uSlowed += pBehind->GetDriver()->GetCatchUpLimit() < fLimit ? 1 : 0;
        }
    }
    EXPECT_GE(uLapDown, 200u) << "the leader started its second lap";
    EXPECT_EQ(uSlowed, 0u) << "of " << uLapDown << " steps a lap down";
    // Counted the other way round, the driver leads the game and is slowed.
    rParams.sPlayers[rLeader.m_uPlayer].m_iSlotUse = 1;
    rParams.sPlayers[rBehind.m_uPlayer].m_iSlotUse = 0;
    cPNJ* pLeader = m_pRace->Driver(rLeader);
    m_pRace->Step();
    EXPECT_LT(pLeader->GetDriver()->GetCatchUpLimit(), pLeader->GetDriver()->GetSpeedLimit());
    // Only a person's slot (control kind 0) is measured: a slot of any other kind ahead does
    // not lift the best human's advancement.
    rParams.sPlayers[rLeader.m_uPlayer].m_iSlotUse = 2;
    m_pRace->Step();
    EXPECT_LT(pLeader->GetDriver()->GetCatchUpLimit(), pLeader->GetDriver()->GetSpeedLimit());
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// A plan that stays where the car is hands the car's own place as the target: the driver has no
// direction to steer to and drives on straight.
TEST_F(cPNJDriverTest, ATargetAtTheCarIsNotSteeredTo)
{
    Start(3);
    m_pDriver->GetRoadMap()->SetRaceStyle(0, 0, sIABalance());
    cResidentCar* pCar = m_pRace->Car(*m_pRacer);
    m_pDriver->SetTarget(pCar->GetMatrix().GetPosition());
    m_pDriver->GetDriver()->Drive();
    EXPECT_EQ(m_pDriver->GetDriver()->GetLastSteering(), 0);
    EXPECT_EQ(pCar->GetSteeringInput(), 0.0f);
}
