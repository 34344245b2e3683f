#include <gtest/gtest.h>

#include <memory>

#include "catomiccarbonus.h"
#include "coreservices.h"
#include "cpnjbonusmanager.h"
#include "lcmaths.h"
#include "raceworld.h"
#include "testtempdir.h"

namespace
{
// One computer driver on the sample race level after the countdown, with base values 0..11.
class cPNJBonusManagerTest : public ::testing::Test
{
protected:
    void Start(int32_t iDifficulty)
    {
        m_pRace = std::make_unique<cRaceWorld>("FrBistroDayRace", iDifficulty, 1, 3);
        m_pRace->RunUntilStart();
        m_pDriver = m_pRace->Driver(m_pRace->Racers()[0]);
        m_pBonus = m_pDriver->GetBonusManager();
        float afBase[sPNJInventory::k_TYPES];
        for (uint32_t u = 0; u < sPNJInventory::k_TYPES; ++u)
        {
            afBase[u] = static_cast<float>(u);
        }
        m_pBonus->SetBaseValues(afBase);
    }
    void TearDown() override { m_pRace.reset(); }

    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
    std::unique_ptr<cRaceWorld> m_pRace;
    cPNJ* m_pDriver = nullptr;
    cPNJBonusManager* m_pBonus = nullptr;
};

sPNJInventory Targets(bool bCarBehind)
{
    sPNJInventory s;
    s.m_uRocketTarget = 7;
    s.m_uFreezeTarget = 7;
    s.m_uTargetBehind = 7;
    s.m_bTargetBehindIsCar = bCarBehind;
    return s;
}
} // namespace

// Each bonus type from what the car sees, with base values b = type: targets ahead and behind
// (a car or another resident), the lead of the race, the tank; the sample road has no MotivOil
// or MotivBoost, and this lone driver leads, so the shield gets 20 more and no mortar flies.
TEST_F(cPNJBonusManagerTest, ScoresEachBonusFromWhatTheCarSees)
{
    Start(3);
    const sPNJInventory sNone, sCar = Targets(true), sThing = Targets(false);
    cResidentCar* pCar = m_pRace->Car(m_pRace->Racers()[0]);
    m_pDriver->SetTarget(pCar->GetMatrix().GetPosition() + pCar->GetMatrix().GetRow(2) * 30.0f);
    struct sCase
    {
        const char* m_pName;
        int32_t m_eType;
        const sPNJInventory* m_pInventory;
        float m_fScore;
    };
    const sCase aCases[] = {
        {"rocket, nobody ahead", 0, &sNone, -1.0f},
        {"rocket at a car", 0, &sCar, 20.0f},
        {"oil, nothing behind", 1, &sNone, -1.0f},
        {"oil on a car", 1, &sCar, 21.0f},
        {"oil on another resident", 1, &sThing, 11.0f},
        {"boost toward the target, no MotivBoost", 2, &sNone, 0.0f},
        {"refill with a full tank", 3, &sNone, -1.0f},
        {"4", 4, &sNone, 16.0f},
        {"trap", 5, &sNone, 20.0f},
        {"obstacle, nothing behind", 6, &sNone, -1.0f},
        {"obstacle on a car", 6, &sCar, 27.0f},
        {"obstacle on another resident", 6, &sThing, 17.0f},
        {"shield, leading, nothing behind", 7, &sNone, 26.0f},
        {"shield, leading, a car behind", 7, &sCar, 45.0f},
        {"shield, leading, a resident behind", 7, &sThing, 35.0f},
        {"freeze, nobody ahead", 8, &sNone, -1.0f},
        {"freeze at a car", 8, &sCar, 30.0f},
        {"9", 9, &sNone, 22.0f},
        {"mortar, nobody ahead of the driver", 10, &sCar, -1.0f},
        {"11", 11, &sNone, 23.0f},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        EXPECT_FLOAT_EQ(m_pBonus->EvaluateBonus(r.m_eType, *r.m_pInventory), r.m_fScore);
    }
    m_pDriver->SetTarget(pCar->GetMatrix().GetPosition() - pCar->GetMatrix().GetRow(2) * 30.0f);
    EXPECT_FLOAT_EQ(m_pBonus->EvaluateBonus(2, sNone), -1.0f) << "boost away from the target";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_FLOAT_EQ(m_pBonus->EvaluateBonus(12, sNone), -1.0f);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "unknown bonus type"));
}

// The base values are drawn from the game's generator (0 to 9 each, in type order), so a race
// started from the same seed gives its drivers the same taste for bonuses. They show in the
// scores that add a constant to them.
TEST_F(cPNJBonusManagerTest, BaseValuesComeFromTheGamesGenerator)
{
    Start(3);
    const sPNJInventory sCar = Targets(true);
    struct sRow
    {
        int32_t m_eType;
        float m_fAdded; // the score is the base value and this
    };
    const sRow aRows[] = {{0, 20.0f}, {4, 12.0f}, {5, 15.0f}, {8, 22.0f}, {9, 13.0f}, {11, 12.0f}};
    for (uint32_t uSeed : {3u, 41u})
    {
        SCOPED_TRACE(uSeed);
        lcSrand(uSeed);
        m_pBonus->Init(m_pDriver);
        lcSrand(uSeed);
        float afExpected[sPNJInventory::k_TYPES];
        for (float& rValue : afExpected)
        {
            rValue = static_cast<float>(lcRand() % 10);
        }
        for (const sRow& r : aRows)
        {
            EXPECT_EQ(m_pBonus->EvaluateBonus(r.m_eType, sCar), afExpected[r.m_eType] + r.m_fAdded)
                << "type " << r.m_eType;
        }
    }
}

// The choice keeps the selected bonus unless another scores above -0.1, and asks for nothing
// while the inventory is blocked; a launch waits for the reload time plus the difficulty's
// cooldown and never happens for a best score at or below 0.
TEST_F(cPNJBonusManagerTest, ChoosesTheBestHeldBonusAndLaunchesAfterTheCooldown)
{
    Start(1);
    sPNJInventory s;
    s.m_auAmounts[0] = 1; // a rocket without a target: -1
    s.m_auAmounts[5] = 1; // a trap: 5 + 15
    s.m_eSelected = 0;
    EXPECT_EQ(m_pBonus->Choose(s), 5);
    EXPECT_FLOAT_EQ(m_pBonus->GetBestScore(), 20.0f);

    sPNJInventory sRocket;
    sRocket.m_auAmounts[0] = 1;
    sRocket.m_eSelected = 0;
    EXPECT_EQ(m_pBonus->Choose(sRocket), 12) << "the current choice is kept";
    EXPECT_FLOAT_EQ(m_pBonus->GetBestScore(), -0.1f);
    EXPECT_FALSE(m_pBonus->Launch(sRocket, 100.0)) << "nothing worth launching";

    sPNJInventory sBlocked = s;
    sBlocked.m_dBlockingTime = 0.5;
    EXPECT_EQ(m_pBonus->Choose(sBlocked), 12);

    s.m_eSelected = 5;
    EXPECT_EQ(m_pBonus->Choose(s), 12) << "already selected";
    ASSERT_TRUE(m_pBonus->Launch(s, 100.0));
    const sCarBonus* pTrap = m_pRace->Engines()->GetDataBank()->GetCarBonusData(E_CARBONUS_TYPE(5));
    ASSERT_NE(pTrap, nullptr);
    const double dNext = 100.0 + pTrap->m_tReloadTime +
                         m_pRace->Engines()->GetDataBank()->m_sIABalance.EasyBonusCooldown;
    EXPECT_DOUBLE_EQ(m_pBonus->GetNextUseTime(), dNext);
    m_pBonus->Choose(s);
    EXPECT_FALSE(m_pBonus->Launch(s, dNext - 0.01));
    sPNJInventory sLocked = s;
    sLocked.m_bLaunchBlocked = true;
    EXPECT_FALSE(m_pBonus->Launch(sLocked, dNext + 0.01));
    EXPECT_TRUE(m_pBonus->Launch(s, dNext + 0.01));
}

// Through the car's own inventory: a trap given to the car is selected by the driver (request
// 35) and dropped (request 34) once it is loaded.
TEST_F(cPNJBonusManagerTest, SelectsAndLaunchesWhatTheCarHolds)
{
    Start(3);
    cResidentCar* pCar = m_pRace->Car(m_pRace->Racers()[0]);
    cAtomicCarBonus* pInventory = pCar->GetBonusAtom();
    ASSERT_NE(pInventory, nullptr);
    pInventory->SetBonusAmount(5, 1);
    m_pBonus->ChooseBonus();
    EXPECT_EQ(pInventory->GetSelectedType(), 5);
    uint32_t u = 0;
    for (; u < 500 && pInventory->GetEntry(5).m_sState.m_uAmount != 0; ++u)
    {
        m_pRace->Step();
    }
    EXPECT_LT(u, 500u) << "the trap was dropped";
    EXPECT_GT(m_pBonus->GetNextUseTime(), 0.0);
}
