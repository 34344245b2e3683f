// Eight computer drivers alone play the chase and the free ride on their sample levels, with no
// window and on the race world's own clock (the level's object file and rules as the data set
// holds them, the ground one flat slab): the role of the chased one goes round and the game
// ends, within the time a player gives a game.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "cchallenge.h"
#include "cchallengechase.h"
#include "cchallengefreeride.h"
#include "cchallengemanager.h"
#include "coreservices.h"
#include "raceworld.h"
#include "samplelevelfixture.h"
#include "slevelinfo.h"
#include "testtempdir.h"

namespace
{
class cSampleChaseFreeRideTest : public cSampleLevelFixture
{
protected:
    void Play(int32_t eChallenge, uint32_t uDrivers)
    {
        const std::string sName = GetChallengeName(eChallenge);
        cRaceWorld::sMode sMode = cRaceWorld::SampleMode(eChallenge);
        ASSERT_FALSE(sMode.m_sObjects.empty()) << sName;
        m_pWorld = std::make_unique<cRaceWorld>(sName.c_str(), 3, uDrivers, 1, sMode);
        m_pWorld->RunUntilStart();
        ASSERT_NE(Rules(), nullptr);
        lcStringAlloc sError;
        ASSERT_TRUE(Rules()->CheckValidity(sError)) << sError.GetText();
    }

};
} // namespace

// Eight players share the role of the chased one: the hunters ram him, the role goes round and
// the first whose time as the chased one reaches the level's duration wins with exactly that
// time, within three minutes of play.
TEST_F(cSampleChaseFreeRideTest, EightChaseDriversPassTheRoleRoundUntilOneReachesTheDuration)
{
    Play(E_CHALLENGES::E_CHALLENGE_FRA_MUSEE_COPS, 8);
    auto* pRules = dynamic_cast<cChallengeChase*>(Rules());
    ASSERT_NE(pRules, nullptr);
    const float fDuration =
        m_pWorld->Engines()->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_fWinningParam;
    std::set<uint32_t> tChased = {pRules->GetChased()};
    uint32_t uCatches = 0;
    for (uint32_t u = 0; u < 180.0 / cRaceWorld::k_STEP &&
                         pRules->GetStatus() != E_CHALLENGE_STATUS_FINISHED;
         ++u)
    {
        const uint32_t eBefore = pRules->GetChased();
        m_pWorld->Step();
        if (pRules->GetChased() != eBefore)
        {
            ++uCatches;
            tChased.insert(pRules->GetChased());
        }
    }
    ASSERT_EQ(pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED)
        << "no end within 180 s; " << uCatches << " catches";
    EXPECT_GE(uCatches, 8u) << "the hunters catch the chased one";
    EXPECT_GE(tChased.size(), 4u) << "the role goes round";
    const uint32_t eWinner = pRules->GetPositions()[0];
    EXPECT_EQ(pRules->GetPlayerScore(eWinner), fDuration) << "the winner's time is the duration";
    for (const cRaceWorld::sRacer& r : m_pWorld->Racers())
    {
        EXPECT_LE(pRules->GetPlayerScore(r.m_uPlayer), fDuration) << r.m_uPlayer;
    }
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// The course runs through every checkpoint in turns a car takes at speed, with nothing on the
// road: the drivers pass every checkpoint and finish, and the first finish starts the end of the
// game.
TEST_F(cSampleChaseFreeRideTest, EightFreeRideDriversPassEveryCheckpointAndFinish)
{
    Play(E_CHALLENGES::E_CHALLENGE_FRA_MUSEE_FREERIDE, 8);
    auto* pRules = dynamic_cast<cChallengeFreeRide*>(Rules());
    ASSERT_NE(pRules, nullptr);
    ASSERT_EQ(pRules->GetCheckPoints().GetSize(), 4u);
    const uint32_t uFinished = pRules->GetCheckPoints().GetSize() + 2; // start and finish too
    for (uint32_t u = 0; u < 60.0 / cRaceWorld::k_STEP; ++u)
    {
        m_pWorld->Step();
    }
    uint32_t uFinishers = 0;
    for (const cRaceWorld::sRacer& r : m_pWorld->Racers())
    {
        uFinishers += pRules->GetPassCount(r.m_uPlayer) == uFinished ? 1 : 0;
    }
    EXPECT_GE(uFinishers, 6u) << "finished within 60 s";
    EXPECT_NE(pRules->GetStatus(), E_CHALLENGE_STATUS_STARTED) << "the first finish starts the end";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}
