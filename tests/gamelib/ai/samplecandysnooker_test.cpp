// Eight computer drivers alone play the candy hunts and the pool on their sample levels, seated in
// the teams the waiting room gives them from the level's team limits, with no window and on the
// race world's own clock: each game ends within the time a player gives it, with points scored
// and a ranking that tells the players apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "cchallenge.h"
#include "cchallengegetthecandies.h"
#include "cchallengemanager.h"
#include "cchallengesnooker.h"
#include "cmenuwaitingroom.h"
#include "coreservices.h"
#include "raceworld.h"
#include "samplelevelfixture.h"
#include "slevelinfo.h"
#include "testtempdir.h"

namespace
{
class cSampleCandySnookerTest : public cSampleLevelFixture
{
protected:
    // The sample challenge with eight drivers, each seat in the team the waiting room steps it
    // into (seat u starts in team u), run through the countdown.
    void Play(int32_t eChallenge)
    {
        const std::string sName = GetChallengeName(eChallenge);
        const std::filesystem::path sLevels = SampleDataFolder() / "Bin/Levels";
        sLevelInfo sLevel;
        cDataBank::LoadLevelInfo(lcStringAlloc((sLevels / (sName + ".dam")).string().c_str()),
                                 sLevel);
        auto pSeats = std::make_unique<sGameParams>();
        for (int32_t u = 0; u < 8; ++u)
        {
            pSeats->sPlayers[u].m_sPlayerInfo.m_bActive = true;
            pSeats->sPlayers[u].m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(u);
        }
        cMenuWaitingRoom::FitTeams(*pSeats, sLevel.m_sRules.m_iMaxTeams,
                                   sLevel.m_sRules.m_iMaxPlayersPerTeam);
        cRaceWorld::sMode sMode;
        sMode.m_iRaceStyle = sLevel.m_iRaceStyle;
        sMode.m_fWinningParam = sLevel.m_sRules.m_fWinningParam;
        sMode.m_iRounds = sLevel.m_sRules.m_iRounds;
        sMode.m_eChallenge = eChallenge;
        sMode.m_sObjects = ReadTestFile(sLevels / (sName + ".ini"));
        for (int32_t u = 0; u < 8; ++u)
        {
            sMode.m_aiTeams.push_back(pSeats->sPlayers[u].m_sPlayerInfo.m_eTeam.Get());
        }
        ASSERT_FALSE(sMode.m_sObjects.empty()) << sName;
        m_pWorld = std::make_unique<cRaceWorld>(sName.c_str(), 3, 8, 1, sMode);
        m_pWorld->RunUntilStart();
        ASSERT_NE(Rules(), nullptr);
        lcStringAlloc sError;
        ASSERT_TRUE(Rules()->CheckValidity(sError)) << sError.GetText();
    }
    // The scores the players end with, all different ones.
    std::set<float> Scores() const
    {
        std::set<float> tScores;
        for (const cRaceWorld::sRacer& r : m_pWorld->Racers())
        {
            tScores.insert(Rules()->GetPlayerScore(r.m_uPlayer));
        }
        return tScores;
    }

};
} // namespace

// A candy hunt of eight, every candy to be held by one team at once: the teams take sets within
// the game's 60 s, which end it or the winning score does, half the players at least score and
// the result is not a tie of all (eight teams of one rarely held both candies at once: most
// players ended on nought, some games all of them).
TEST_F(cSampleCandySnookerTest, EightCandyHuntersScoreSetsWithinTheGame)
{
    for (const int32_t eChallenge :
         {E_CHALLENGES::E_CHALLENGE_UKSTAIRSGETCANDIES, E_CHALLENGES::E_CHALLENGE_USTOYGETCANDIES})
    {
        SCOPED_TRACE(GetChallengeName(eChallenge));
        Play(eChallenge);
        ASSERT_NE(dynamic_cast<cChallengeGetTheCandies*>(Rules()), nullptr);
        const double dLimit =
            m_pWorld->Engines()->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_dTimeLimit;
        EXPECT_TRUE(RunUntilFinished(dLimit + 5.0));
        const std::set<float> tScores = Scores();
        uint32_t uScorers = 0;
        for (const cRaceWorld::sRacer& r : m_pWorld->Racers())
        {
            uScorers += Rules()->GetPlayerScore(r.m_uPlayer) > 0.0f ? 1 : 0;
        }
        EXPECT_GE(uScorers, 4u) << "sets were scored by half the players at least";
        EXPECT_GE(tScores.size(), 2u) << "the players are told apart";
        const uint32_t eFirst = Rules()->GetPositions()[0];
        EXPECT_EQ(Rules()->GetPlayerScore(eFirst), *tScores.rbegin()) << "ranked by points";
        ExpectNoReports();
        m_pWorld.reset();
    }
}

// Pool with eight: every driver's team owns balls, the drivers pot them and a team that potted
// all its own ends the game within four minutes, ranked ahead (teams without balls could never
// end it, and a team with a single ball ended it on its first pot).
TEST_F(cSampleCandySnookerTest, EightPoolDriversPotTheirSideOutWithinFourMinutes)
{
    Play(E_CHALLENGES::E_CHALLENGE_FRBISTROPOOL);
    auto* pRules = dynamic_cast<cChallengeSnooker*>(Rules());
    ASSERT_NE(pRules, nullptr);
    std::set<uint32_t> tOwners;
    for (uint32_t u = 0; u < pRules->GetBalls().GetSize(); ++u)
    {
        tOwners.insert(pRules->GetBalls()[u].m_eOwner);
    }
    for (const cRaceWorld::sRacer& r : m_pWorld->Racers())
    {
        const int32_t iTeam = m_pWorld->Engines()
                                  ->GetDataBank()
                                  ->GetLocalGameParams()
                                  .sPlayers[r.m_uPlayer]
                                  .m_sPlayerInfo.m_eTeam.Get();
        EXPECT_EQ(tOwners.count(static_cast<uint32_t>(iTeam)), 1u)
            << "player " << r.m_uPlayer << "'s team " << iTeam << " owns balls";
    }
    EXPECT_TRUE(RunUntilFinished(240.0)) << "no end within four minutes";
    uint32_t uEmptied = 0;
    for (const uint32_t eTeam : tOwners)
    {
        uEmptied += eTeam < 8 && pRules->GetTeamBalls(eTeam) == 0 ? 1 : 0;
    }
    EXPECT_EQ(uEmptied, 1u) << "one team potted all its balls";
    const std::set<float> tScores = Scores();
    EXPECT_GE(*tScores.rbegin(), 2.0f) << "more than one pot to win";
    EXPECT_GE(tScores.size(), 2u) << "the players are told apart";
    const uint32_t eFirst = pRules->GetPositions()[0];
    EXPECT_EQ(pRules->GetPlayerScore(eFirst), *tScores.rbegin()) << "ranked by points";
    ExpectNoReports();
}
