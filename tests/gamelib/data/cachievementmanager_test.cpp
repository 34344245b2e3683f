/*
 * Plays scripted games through the achievement manager and checks which achievements unlock, for
 * which player and at which moment. The manager works from the data bank (local players, profiles,
 * game parameters) and from its client state (car ids, pending unlocks), so a test fills these
 * before it calls it. A game runs as StartGame, then notifications, then results. The flags can be
 * read at once, while StoreAchieved is the separate step that passes new unlocks on to Steam and
 * returns how many there were. Starting a game also drops what the previous one left open.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cachievementmanager.h"
#include "cdatabank.h"
#include "cengines.h"
#include "coreservices.h"
#include "databanktestfiles.h"
#include "lcglobals.h"
#include "steam_api.h"
#include "testtempdir.h"

namespace
{
using E = E_ACHIEVEMENTS;

class cAchievementManagerTest : public ::testing::Test
{
protected:
    // Declared first, so the folder exists before the other members are built and outlives them
    // all.
    cTestTempDir m_tDir;
    cTestUserHome m_tHome;
    cTestCoreServices m_tServices;
    cEngines m_tEngines;
    cAchievementManager m_tManager;

    void SetUp() override
    {
        // The files have to be in place before StartServices runs.
        CopySampleData();
        // The Steam API is up before the manager is initialised and goes down last in TearDown, so
        // the manager never runs without it.
        SteamAPI_Init();
        m_tEngines.StartServices();
        m_tManager.Init(&m_tEngines, nullptr);
        Bank().m_aeLocalPlayers[0] = E_PLAYERS::E_PLAYER_1;
        Bank().m_aeLocalPlayers[1] = E_PLAYERS::E_PLAYER_2;
        // Notifications name a car, not a player. These tables lead from the car to the player:
        // 101 belongs to player index 1, while 102 has a car id but no local player behind it.
        sAchievementClientState& r = m_tManager.GetClientState();
        r.m_auLocalIndex[0] = 0;
        r.m_auLocalIndex[1] = 1;
        r.m_auCarIds[0] = 100;
        r.m_auCarIds[1] = 101;
        r.m_auCarIds[2] = 102; // a computer driver
    }

    void TearDown() override
    {
        // The reverse order of SetUp: the manager was given the address of the engines, so it
        // closes while they still run.
        m_tManager.Close();
        m_tEngines.Shutdown();
        SteamAPI_Shutdown();
    }

    cDataBank& Bank() { return *m_tEngines.GetDataBank(); }
    void StartGame(int32_t iChallenge)
    {
        // The challenge is set before the manager hears of the start, so the rules tied to one
        // challenge see the right one.
        Bank().m_sGameParams.m_eChallenge = iChallenge;
        m_tManager.OnGameStart();
    }
    bool Achieved(uint32_t uPlayer, int32_t iAchievement)
    {
        // GetAchievement returns null for a bad index, so the player must be 0 to 3 and the
        // achievement below E::NUMBER.
        return m_tManager.GetAchievement(uPlayer, iAchievement)->m_bAchieved;
    }
    // Every rule of both players that is achieved, as "player:name".
    std::set<std::string> AchievedNow()
    {
        std::set<std::string> tSet;
        // Goes over all four player indices the manager accepts, so an unlock given to the wrong
        // player shows up as well.
        for (uint32_t p = 0; p < 4; ++p)
        {
            for (int32_t a = 0; a < E::NUMBER; ++a)
            {
                if (Achieved(p, a))
                {
                    tSet.insert(std::to_string(p) + ":" + k_aACHIEVEMENT_NAMES[a].m_pName);
                }
            }
        }
        return tSet;
    }
};
} // namespace

TEST_F(cAchievementManagerTest, ScriptedGamesUnlockExactlyTheirAchievementsOnce)
{
    ASSERT_NE(m_tEngines.GetDataBank(), nullptr);
    int32_t iStored = 0;
    std::set<std::string> tSeen;
    // Names go into a set, where repeats vanish, but the counts from StoreAchieved are added up.
    // An achievement stored twice would therefore leave tSeen unchanged and raise iStored to 4.
    auto EndGame = [&]()
    {
        for (const std::string& s : AchievedNow())
            tSeen.insert(s);
        iStored += m_tManager.StoreAchieved();
    };
    // Bistro day race: player 1 under 75 s, player 2 at 80 s.
    StartGame(E_CHALLENGES::E_CHALLENGE_FRBISTRODAYRACE);
    // The arguments are the player, the finishing position and the time in seconds.
    m_tManager.OnChallengeResult(0, 1.0f, 74.9f);
    m_tManager.OnChallengeResult(1, 2.0f, 80.0f);
    EndGame();
    // Pool: a ball-game notification spoils the first place; the next game counts.
    StartGame(E_CHALLENGES::E_CHALLENGE_FRBISTROPOOL);
    // The notification must count for this game alone: the same result after the next StartGame
    // unlocks the achievement.
    m_tManager.NotifyBallGames();
    m_tManager.OnChallengeResult(0, 1.0f, 50.0f);
    EndGame();
    StartGame(E_CHALLENGES::E_CHALLENGE_FRBISTROPOOL);
    m_tManager.OnChallengeResult(0, 1.0f, 50.0f);
    m_tManager.OnChallengeResult(1, 2.0f, 50.0f);
    EndGame();
    // Treasure hunt: exactly five for player 1, six for player 2; the computer driver's car
    // and unknown cars count for nobody.
    StartGame(E_CHALLENGES::E_CHALLENGE_UKMINIGOLFGOLF);
    for (int i = 0; i < 5; ++i)
    {
        m_tManager.NotifyTreasureHunt(100);
        m_tManager.NotifyTreasureHunt(101);
        m_tManager.NotifyTreasureHunt(102);
        m_tManager.NotifyTreasureHunt(999);
    }
    m_tManager.NotifyTreasureHunt(101);
    // Third place is enough for player 1, who found exactly five. Player 2 wins the race but found
    // six, and gets nothing.
    m_tManager.OnChallengeResult(0, 3.0f, 50.0f);
    m_tManager.OnChallengeResult(1, 1.0f, 50.0f);
    EndGame();
    // The day race again: already unlocked, so nothing new is stored.
    StartGame(E_CHALLENGES::E_CHALLENGE_FRBISTRODAYRACE);
    // 70 seconds meets the rule again, yet the total below stays at 3.
    m_tManager.OnChallengeResult(0, 1.0f, 70.0f);
    EndGame();

    const std::set<std::string> tExpected = {"0:ULTRAFASTFOOD", "0:BALL8", "0:TREASUREHUNT"};
    EXPECT_EQ(tSeen, tExpected);
    EXPECT_EQ(iStored, 3);
    // The names are in alphabetical order, not in the order of unlocking: ULTRAFASTFOOD came first
    // and is listed last.
    EXPECT_EQ(ReadTestFile(m_tHome.UserFolder() / "Save/UserStats.ini"),
              "[Achievements]\nBALL8 = 1\nTREASUREHUNT = 1\nULTRAFASTFOOD = 1\n");
    // After a restart Steam still holds them.
    SteamAPI_Shutdown();
    SteamAPI_Init();
    // The stats must be requested again after the restart before single achievements can be read.
    ASSERT_TRUE(SteamUserStats()->RequestCurrentStats());
    for (int32_t a = 0; a < E::NUMBER; ++a)
    {
        bool bAchieved = false;
        const std::string sName = k_aACHIEVEMENT_NAMES[a].m_pName;
        EXPECT_TRUE(SteamUserStats()->GetAchievement(sName.c_str(), &bAchieved));
        // Compares both ways, so an achievement that is held without being expected fails too.
        EXPECT_EQ(bAchieved, tExpected.count("0:" + sName) == 1) << sName;
    }
}

TEST_F(cAchievementManagerTest, MedalCountsReachTheirThresholds)
{
    sPlayerProfile& rProfile = Bank().GetPlayerProfile(0);
    for (int32_t c = 0; c < 46; ++c)
    {
        // Ten challenges at state 2 are one too few; the eleventh, at state 3, unlocks
        // BRONZERUMBLE below.
        rProfile.m_aiChallenges[c] = c < 10 ? 2 : 0;
    }
    m_tManager.CheckChampionship();
    EXPECT_FALSE(Achieved(0, E::BRONZERUMBLE));
    rProfile.m_aiChallenges[10] = 3;
    m_tManager.CheckChampionship();
    EXPECT_TRUE(Achieved(0, E::BRONZERUMBLE));
    EXPECT_FALSE(Achieved(0, E::SILVERFIGHT));
    // Just the profile of player 0 was filled, so player 1 must not share in the unlock.
    EXPECT_FALSE(Achieved(1, E::BRONZERUMBLE));
    for (int32_t& rState : rProfile.m_aiChallenges)
    {
        rState = 4;
    }
    m_tManager.CheckChampionship();
    EXPECT_TRUE(Achieved(0, E::SILVERFIGHT));
    EXPECT_TRUE(Achieved(0, E::GOLDSTRUGGLE));
}

TEST_F(cAchievementManagerTest, UltraFastFoodNeedsLessThan75SecondsInTheDayRace)
{
    struct sCase
    {
        int32_t m_iChallenge;
        float m_fTime;
        bool m_bAchieved;
    };
    // The limit is strict: 74.9 unlocks and 75.0 does not. The third row is fast enough but runs
    // another challenge. The second row also needs StartGame to clear the flag that the first one
    // set.
    const sCase aCases[] = {{4, 74.9f, true}, {4, 75.0f, false}, {0, 10.0f, false}};
    for (const sCase& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_fTime);
        StartGame(rCase.m_iChallenge);
        m_tManager.OnChallengeResult(0, 1.0f, rCase.m_fTime);
        EXPECT_EQ(Achieved(0, E::ULTRAFASTFOOD), rCase.m_bAchieved);
    }
}

TEST_F(cAchievementManagerTest, RealFunAtTheFifthDifferentChallengeTogether)
{
    // Challenge 3 appears twice, so these five games make four different challenges (3, 5, 7, 9)
    // and 11 is the fifth.
    const int32_t aChallenges[] = {3, 5, 7, 3, 9};
    for (int32_t iChallenge : aChallenges)
    {
        StartGame(iChallenge);
        m_tManager.NotifyLocalPlayerCount(Bank().m_aeLocalPlayers);
        EXPECT_FALSE(Achieved(0, E::REALFUN)) << iChallenge;
    }
    StartGame(11);
    m_tManager.NotifyLocalPlayerCount(Bank().m_aeLocalPlayers);
    EXPECT_TRUE(Achieved(0, E::REALFUN));
    EXPECT_TRUE(Achieved(1, E::REALFUN));
    EXPECT_FALSE(Achieved(2, E::REALFUN)); // not a local player
    // Alone, nothing counts.
    Bank().m_aeLocalPlayers[1] = E_PLAYERS::E_PLAYER_NONE;
    // Forgets the challenges counted above, which would otherwise already reach five.
    Bank().GetPlayerProfile(0).ResetPrivateInfo();
    // Six different challenges, more than the rule needs, so being alone is what keeps it locked.
    for (int32_t c = 20; c < 26; ++c)
    {
        StartGame(c);
        m_tManager.NotifyLocalPlayerCount(Bank().m_aeLocalPlayers);
    }
    EXPECT_FALSE(Achieved(0, E::REALFUN));
}

TEST_F(cAchievementManagerTest, ChainRacingCountsResultsWithoutAGap)
{
    // The chain is complete at 20 results, so 19 are one short. Fourth place is used throughout,
    // as the position does not matter here.
    for (int i = 0; i < 19; ++i)
    {
        StartGame(E_CHALLENGES::E_CHALLENGE_USTOYRACE);
        m_tManager.OnChallengeResult(0, 4.0f, 60.0f);
    }
    EXPECT_FALSE(Achieved(0, E::CHAINRACING));
    // A game start without a result since the previous one breaks the chain.
    StartGame(E_CHALLENGES::E_CHALLENGE_USTOYRACE);
    StartGame(E_CHALLENGES::E_CHALLENGE_USTOYRACE);
    // Without the break this would be the twentieth result. It is the first of a new chain
    // instead, and the 19 that follow complete it.
    m_tManager.OnChallengeResult(0, 4.0f, 60.0f);
    EXPECT_FALSE(Achieved(0, E::CHAINRACING));
    for (int i = 0; i < 19; ++i)
    {
        StartGame(E_CHALLENGES::E_CHALLENGE_USTOYRACE);
        m_tManager.OnChallengeResult(0, 4.0f, 60.0f);
    }
    EXPECT_TRUE(Achieved(0, E::CHAINRACING));
}

TEST_F(cAchievementManagerTest, HeroNeedsFiveWinsInARowAtDifficultyThree)
{
    sAchievementClientState& rState = m_tManager.GetClientState();
    for (int p = 2; p < 8; ++p)
    {
        rState.m_abLocalPNJ[p] = true;
    }
    auto Win = [&](float fPosition)
    {
        StartGame(E_CHALLENGES::E_CHALLENGE_USTOYCLOCK);
        m_tManager.OnChallengeResult(0, fPosition, 60.0f);
    };
    // Six wins would be enough in number, but difficulty 2 does not count.
    Bank().m_sGameParams.m_sRaceParams.m_iDifficulty = 2;
    for (int i = 0; i < 6; ++i)
        Win(1.0f);
    EXPECT_FALSE(Achieved(0, E::HERO));
    Bank().m_sGameParams.m_sRaceParams.m_iDifficulty = 3;
    for (int i = 0; i < 4; ++i)
        Win(1.0f);
    Win(2.0f); // restarts the count
    // Eight wins at difficulty 3 by now, but no more than four in a row; the next one is the
    // fifth.
    for (int i = 0; i < 4; ++i)
        Win(1.0f);
    EXPECT_FALSE(Achieved(0, E::HERO));
    Win(1.0f);
    EXPECT_TRUE(Achieved(0, E::HERO));
}

TEST_F(cAchievementManagerTest, LoadedWhenEveryBonusIsUnlockedOrPending)
{
    sPlayerProfile& rProfile = Bank().GetPlayerProfile(0);
    for (int32_t b = 0; b < 11; ++b)
    {
        rProfile.m_aiBonus[b] = 1;
    }
    rProfile.m_aiBonus[11] = 0;
    // A pending unlock counts when its kind is 2, its player 0 and its index 11. Each entry misses
    // by one field, and correcting the kind of the second below completes the set.
    sPendingUnlock aPending[2] = {{2, 1, 11}, {1, 0, 11}}; // other player; other kind
    m_tManager.GetClientState().m_pPending = aPending;
    m_tManager.GetClientState().m_uPendingCount = 2;
    m_tManager.CheckChampionship();
    EXPECT_FALSE(Achieved(0, E::LOADED));
    aPending[1].m_iKind = 2;
    m_tManager.CheckChampionship();
    EXPECT_TRUE(Achieved(0, E::LOADED));
    // The state points at an array on this test's stack, so the pointer is taken back before the
    // array is gone; TearDown still uses the manager afterwards.
    m_tManager.GetClientState().m_pPending = nullptr;
    m_tManager.GetClientState().m_uPendingCount = 0;
}

TEST_F(cAchievementManagerTest, CantPickThisComparesTheReferenceValue)
{
    sAchievementClientState& rState = m_tManager.GetClientState();
    rState.m_fReferenceValue = 3.0f;
    rState.m_afValidatedValue[0] = 3.0f;
    StartGame(E_CHALLENGES::E_CHALLENGE_FRBISTRONIGHTRACE);
    // The reference and validated values agree in both games, so this notification for the car of
    // player 0 is all that differs. It must be forgotten at the next StartGame.
    m_tManager.NotifyCantPickThis(100);
    m_tManager.OnChallengeResult(0, 1.0f, 100.0f);
    EXPECT_FALSE(Achieved(0, E::CANTPICKTHIS));
    StartGame(E_CHALLENGES::E_CHALLENGE_FRBISTRONIGHTRACE);
    m_tManager.OnChallengeResult(0, 1.0f, 100.0f);
    EXPECT_TRUE(Achieved(0, E::CANTPICKTHIS));
}

TEST_F(cAchievementManagerTest, BadIndicesAreReportedAndIgnored)
{
    // Player 4 and achievement E::NUMBER are each one past the last valid index. Both calls must
    // return after one report each.
    m_tManager.Notify(4, E::HERO, 1.0f);
    m_tManager.Notify(0, E::NUMBER, 1.0f);
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ASSERT, "No comment"));
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_ASSERT), 2);
    EXPECT_EQ(m_tManager.GetAchievement(4, E::HERO), nullptr);
}
