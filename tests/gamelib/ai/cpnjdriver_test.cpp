#include <gtest/gtest.h>

#include <memory>

#include "coreservices.h"
#include "cpnjdriver.h"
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
    void Start(int32_t iDifficulty)
    {
        m_pRace = std::make_unique<cRaceWorld>("FrBistroDayRace", iDifficulty, 1, 3);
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
