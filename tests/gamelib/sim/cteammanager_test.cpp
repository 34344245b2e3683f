/*
 * Seats players in a team manager of eight slots and eight teams, and checks the teams after
 * joins, switches and a reset. The tests rest on one rule: a team has a single seat, so a player
 * can move only to a team that no other player holds. Each test builds its cTestCoreServices
 * before the manager, and two of them count the assert reports it collects.
 */
#include "cteammanager.h"

#include <gtest/gtest.h>

#include "coreservices.h"
#include "lcglobals.h"

TEST(cTeamManager, AJoiningPlayerTakesItsSlotsTeamOnce)
{
    cTestCoreServices tCore;
    cTeamManager tTeams;
    EXPECT_EQ(tTeams.AddPlayer(3), 3);
    EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0);
    EXPECT_EQ(tTeams.AddPlayer(3), 3);
    EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ASSERT), 1) << "the slot already holds a player";
}

TEST(cTeamManager, BalanceCountsEverySlotAgainstTheSeats)
{
    cTestCoreServices tCore;
    cTeamManager tTeams;
    struct sCase
    {
        const char* m_pName;
        int32_t m_aiTeams[8];
        bool m_bBalanced;
    };
    // Balanced means that the eight entries are the numbers 0 to 7 in some order. Team 0 named
    // twice leaves team 1 without a slot; 8 and -1 lie just outside the range at either end.
    const sCase aCases[] = {
        {"one per team", {0, 1, 2, 3, 4, 5, 6, 7}, true},
        {"any order", {7, 6, 5, 4, 3, 2, 1, 0}, true},
        {"a team named twice", {0, 0, 2, 3, 4, 5, 6, 7}, false},
        {"no team", {8, 1, 2, 3, 4, 5, 6, 7}, false},
        {"negative", {-1, 1, 2, 3, 4, 5, 6, 7}, false},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        E_PLAYER_TEAMS aeTeams[8];
        for (uint32_t u = 0; u < 8; ++u)
        {
            aeTeams[u] = E_PLAYER_TEAMS(r.m_aiTeams[u]);
        }
        EXPECT_EQ(tTeams.IsBalanced(aeTeams), r.m_bBalanced);
    }
}

TEST(cTeamManager, SwitchStepsToTheFirstTeamWithRoomAndKeepsTheTeamsBalanced)
{
    cTestCoreServices tCore;
    cTeamManager tTeams;
    tTeams.AddPlayer(7);
    tTeams.AddPlayer(0);
    tTeams.AddPlayer(1);
    // Drops whatever the joins reported, so that the one assert counted below belongs to the
    // switch.
    tCore.ClearReports();
    EXPECT_EQ(tTeams.SwitchTeam(7, true), 2) << "7 wraps to 0; 0 and 1 are full";
    EXPECT_EQ(tCore.CountReports(E_ERRORCHANNEL_ASSERT), 1) << "no challenge layout installed";
    EXPECT_EQ(tTeams.GetTeam(0), 0);
    EXPECT_EQ(tTeams.GetTeam(1), 1);
    E_PLAYER_TEAMS aeTeams[8];
    for (uint32_t u = 0; u < 8; ++u)
    {
        // Slots without a player are read too: slot 2 starts on team 2 and has to give that seat
        // up to slot 7.
        aeTeams[u] = tTeams.GetTeam(u);
    }
    EXPECT_TRUE(tTeams.IsBalanced(aeTeams)) << "the free slots took the seats left";
    EXPECT_EQ(tTeams.SwitchTeam(7, false), 7) << "down from 2: 1 and 0 are full, so on to 7";
}

TEST(cTeamManager, SwitchWithEveryTeamFullChangesNothing)
{
    cTestCoreServices tCore;
    cTeamManager tTeams;
    for (uint32_t u = 0; u < 8; ++u)
    {
        tTeams.AddPlayer(u);
    }
    for (bool bUp : {true, false})
    {
        EXPECT_EQ(tTeams.SwitchTeam(4, bUp), 4);
        for (uint32_t u = 0; u < 8; ++u)
        {
            EXPECT_EQ(tTeams.GetTeam(u), static_cast<int32_t>(u));
        }
    }
}

// A new game starts from the default teams; the players already seated stay.
TEST(cTeamManager, ANewGameBringsBackTheDefaultTeams)
{
    cTestCoreServices tCore;
    cTeamManager tTeams;
    tTeams.AddPlayer(7);
    tTeams.SwitchTeam(7, true);
    // Stops the test here if slot 7 has not left its default team, since the reset would then have
    // nothing to undo.
    ASSERT_EQ(tTeams.GetTeam(7), 0);
    tTeams.ResetGame();
    for (uint32_t u = 0; u < 8; ++u)
    {
        EXPECT_EQ(tTeams.GetTeam(u), static_cast<int32_t>(u));
    }
    EXPECT_TRUE(tTeams.HasPlayer(7));
}
