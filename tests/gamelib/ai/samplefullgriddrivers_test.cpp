// Eight computer drivers, each of his own team, play a party mode on its sample level with no
// window and on the race world's own clock (the level's meshes are one flat slab): a full grid
// pushes the mode's objects about as a player's game does, and the game still comes to its end.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cchallenge.h"
#include "cchallengecleanarea.h"
#include "cchallengegolf.h"
#include "cchallengemanager.h"
#include "coreservices.h"
#include "raceworld.h"
#include "samplelevelfixture.h"
#include "slevelinfo.h"
#include "testtempdir.h"

namespace
{
constexpr uint32_t k_GRID = 8;
constexpr double k_END_SECONDS = 240.0; // the game time a player would wait for the end

class cSampleFullGridDriversTest : public cSampleLevelFixture
{
protected:
    // The sample challenge of that name, on its own object file and rules, eight drivers of
    // eight teams, run through the countdown.
    void Play(int32_t eChallenge)
    {
        const std::string sName = GetChallengeName(eChallenge);
        cRaceWorld::sMode sMode = cRaceWorld::SampleMode(eChallenge);
        for (uint32_t u = 0; u < k_GRID; ++u)
        {
            sMode.m_aiTeams.push_back(static_cast<int32_t>(u));
        }
        // The crate's file holds the whole crate and its pieces, as the builder makes it.
        sMode.m_aNamedModels = {
            {"geometry/Crate.ldo", {"Crate", "Crate1", "Crate2", "Crate3", "Crate4"}}};
        sMode.m_aModels = cRaceWorld::GolfModels(sName);
        m_pWorld = std::make_unique<cRaceWorld>(sName.c_str(), 3, k_GRID, 1, sMode);
        m_pWorld->RunUntilStart();
        ASSERT_NE(Rules(), nullptr);
        ASSERT_EQ(m_pWorld->Racers().size(), k_GRID);
        lcStringAlloc sError;
        ASSERT_TRUE(Rules()->CheckValidity(sError)) << sError.GetText();
    }
    void ExpectEveryoneOut()
    {
        for (const cRaceWorld::sRacer& r : m_pWorld->Racers())
        {
            EXPECT_EQ(m_pWorld->Server()->GetPlayerManager()->GetPlayerData(r.m_uPlayer).m_iState,
                      E_PLAYER_STATE_OUT)
                << r.m_uPlayer;
        }
    }

};
} // namespace

// Eight cars ram the table's boxes and crates off it, some crates whole, far beyond the cloth
// where no driver goes after them: every piece is counted out, each for a team, and the last one
// out ends the game.
TEST_F(cSampleFullGridDriversTest, EightDriversCleanTheTableToTheEnd)
{
    Play(E_CHALLENGES::E_CHALLENGE_GERBALCLEANTABLE);
    auto* pRules = dynamic_cast<cChallengeCleanArea*>(Rules());
    ASSERT_NE(pRules, nullptr);
    const uint32_t uPieces = pRules->GetObjectsToClean();
    ASSERT_GT(uPieces, 0u);
    ASSERT_TRUE(RunUntilFinished(k_END_SECONDS)) << "the area is clean";
    float fTotal = 0.0f;
    for (const cRaceWorld::sRacer& r : m_pWorld->Racers())
    {
        fTotal += pRules->GetPlayerScore(r.m_uPlayer);
    }
    EXPECT_EQ(fTotal, static_cast<float>(uPieces)) << "each piece scored once, for one team";
    ExpectEveryoneOut();
    ExpectNoReports();
}

// The level has balls for two teams: their drivers hole them while the six others keep out of
// play, and the end delay that the first ball in the hole starts ends the game for those left,
// the first finisher ranked first.
TEST_F(cSampleFullGridDriversTest, EightDriversPlayGolfToTheEnd)
{
    Play(E_CHALLENGES::E_CHALLENGE_UKMINIGOLFGOLF);
    auto* pRules = dynamic_cast<cChallengeGolf*>(Rules());
    ASSERT_NE(pRules, nullptr);
    ASSERT_TRUE(RunUntilFinished(k_END_SECONDS));
    const uint32_t eFirst = pRules->GetPositions()[0];
    EXPECT_LT(pRules->GetPlayerScore(eFirst), cChallengeGolf::k_NOT_FINISHED) << "a ball holed";
    for (const cRaceWorld::sRacer& r : m_pWorld->Racers())
    {
        EXPECT_LE(pRules->GetPlayerScore(eFirst), pRules->GetPlayerScore(r.m_uPlayer));
    }
    ExpectEveryoneOut();
    ExpectNoReports();
}
