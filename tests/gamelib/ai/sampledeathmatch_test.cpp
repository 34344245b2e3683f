// Eight computer drivers play the sample death matches to their end, with no window and on the
// race world's own clock: the level's object file and rules as the data set holds them (the
// level's meshes are one flat slab, so a car leaves the game area only over its border).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "cchallenge.h"
#include "cchallengedeathmatch.h"
#include "cchallengemanager.h"
#include "cclientsim.h"
#include "coreservices.h"
#include "raceworld.h"
#include "samplelevelfixture.h"
#include "slevelinfo.h"
#include "testtempdir.h"

namespace
{
constexpr uint32_t k_DRIVERS = 8;
constexpr double k_LONGEST_GAME = 240.0; // seconds of game time a death match may last

class cSampleDeathMatchTest : public cSampleLevelFixture
{
protected:
    void Play(int32_t eChallenge)
    {
        const std::string sName = GetChallengeName(eChallenge);
        cRaceWorld::sMode sMode = cRaceWorld::SampleMode(eChallenge);
        m_pWorld = std::make_unique<cRaceWorld>(sName.c_str(), 3, k_DRIVERS, 1, sMode);
        m_pWorld->RunUntilStart();
    }

};
} // namespace

// The drivers push each other out of the ring: lives go, the players go out one by one and the
// game ends with one player left well within four minutes. The last one in is first, and every
// other player is ranked behind everybody who lasted longer than him.
TEST_F(cSampleDeathMatchTest, DriversPushEachOtherOutUntilOneIsLeft)
{
    for (const int32_t eChallenge : {E_CHALLENGES::E_CHALLENGE_FRBISTRODEATHMATCH,
                                     E_CHALLENGES::E_CHALLENGE_USTOITSDEATHMATCH})
    {
        SCOPED_TRACE(GetChallengeName(eChallenge));
        m_pWorld.reset();
        Play(eChallenge);
        auto* pRules = dynamic_cast<cChallengeDeathMatch*>(Rules());
        ASSERT_NE(pRules, nullptr);
        ASSERT_EQ(m_pWorld->Racers().size(), k_DRIVERS);
        const float fLives = pRules->GetPlayerScore(m_pWorld->Racers()[0].m_uPlayer);
        ASSERT_EQ(fLives, 3.0f) << "the level's lives";
        const double tStart = m_pWorld->Engines()->GetEngineTime();
        double atOut[k_DRIVERS] = {};
        uint32_t uLivesLost = 0;
        float afLives[k_DRIVERS];
        std::fill(std::begin(afLives), std::end(afLives), fLives);
        for (uint32_t u = 0; u < k_LONGEST_GAME / cRaceWorld::k_STEP &&
                             pRules->GetStatus() != E_CHALLENGE_STATUS_FINISHED;
             ++u)
        {
            m_pWorld->Step();
            for (uint32_t k = 0; k < k_DRIVERS; ++k)
            {
                const float f = pRules->GetPlayerScore(m_pWorld->Racers()[k].m_uPlayer);
                uLivesLost += f < afLives[k] ? 1 : 0;
                atOut[k] = f <= 0.0f && afLives[k] > 0.0f ? m_pWorld->Engines()->GetEngineTime()
                                                          : atOut[k];
                afLives[k] = f;
            }
        }
        EXPECT_EQ(pRules->GetStatus(), E_CHALLENGE_STATUS_FINISHED)
            << "the game ends within " << k_LONGEST_GAME << " s";
        EXPECT_LT(m_pWorld->Engines()->GetEngineTime() - tStart, k_LONGEST_GAME);
        uint32_t uLeft = 0;
        for (uint32_t k = 0; k < k_DRIVERS; ++k)
        {
            uLeft += afLives[k] > 0.0f ? 1 : 0;
        }
        EXPECT_EQ(uLeft, 1u) << "one player is left with lives";
        EXPECT_GE(uLivesLost, (k_DRIVERS - 1) * 3) << "the others lost all of theirs";
        // The ranks the players were told (the result table's).
        for (uint32_t k = 0; k < k_DRIVERS; ++k)
        {
            const uint32_t ePlayer = m_pWorld->Racers()[k].m_uPlayer;
            const int32_t iRank = m_pWorld->Client()->GetRaceRecord(ePlayer).m_iFinalRank;
            SCOPED_TRACE(ePlayer);
            if (afLives[k] > 0.0f)
            {
                EXPECT_EQ(iRank, 1) << "the last one in wins";
                continue;
            }
            uint32_t uLonger = 0;
            for (uint32_t j = 0; j < k_DRIVERS; ++j)
            {
                uLonger += j != k && (afLives[j] > 0.0f || atOut[j] > atOut[k]) ? 1 : 0;
            }
            EXPECT_GT(iRank, static_cast<int32_t>(uLonger)) << "behind all who lasted longer";
        }
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
    }
}
