/*
 * Drives the player manager with posted requests and direct calls, and checks the controls, slots,
 * race mode, car placement and orders that result. Players are seated with Join; tests that need a
 * running game load a level first and start it after that. Where teams matter they are set before
 * the start or before AssignStartSlots, since mode and places are worked out there. Tests that
 * start a game stop it before they unload the level. GetPlayerTeam yields a start slot here, while
 * the team itself is m_eTeam in the game parameters.
 */
#include "cplayermanager.h"

#include <algorithm>

#include "lcmaths.h"
#include "netloopback.h"
#include "serversimfixture.h"

namespace
{
using cPlayerManagerTest = cServerSimFixture;
} // namespace

// Kind 0 steers: the sign picks control 8 or 7, the size is held there and the opposite one is
// cleared, so -50 holds 50 on control 7. Kinds 2 and 3 scale 0 to 255 onto 0 to 50, rounding up:
// 128 * 50 / 255 is 25.1 and gives 26, and 1 still gives 1. Steering by 60 is kept as 60 but
// asserts once.
TEST_F(cPlayerManagerTest, ControlRequestsBecomeHeldControlValues)
{
    struct sCase
    {
        const char* m_pName;
        int32_t m_iKind, m_iValue;
        uint32_t m_uControl;
        uint8_t m_uValue;
        // Throttle and brake rows repeat their own control here, which skips the check for a
        // cleared opposite.
        uint32_t m_uOther; // a control the request clears
        int32_t m_iAsserts;
    };
    const sCase aCases[] = {
        {"steering right", 0, 20, 8, 20, 7, 0}, {"steering fully left", 0, -50, 7, 50, 8, 0},
        {"steering centred", 0, 0, 8, 0, 7, 0}, {"steering past the pad", 0, 60, 8, 60, 7, 1},
        {"full throttle", 2, 255, 1, 50, 1, 0}, {"a touch of throttle", 2, 1, 1, 1, 1, 0},
        {"throttle off", 2, 0, 1, 0, 1, 0},     {"half brake", 3, 128, 2, 26, 2, 0},
    };
    Join(0, k_LOCAL, false);
    uint8_t* pControls = m_pPlayers->GetPlayerData(0).m_auControls;
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        // The filler 9 differs from 0 and from the expected values, so a cleared control, a
        // written one and an untouched one can be told apart.
        std::fill(pControls, pControls + sPlayerData::k_CONTROL_COUNT, 9);
        m_tCore.ClearReports();
        Post(NewRequest(sRequestCarAnalog(0, r.m_iValue, 0, r.m_iKind)));
        EXPECT_EQ(pControls[r.m_uControl], r.m_uValue);
        if (r.m_uOther != r.m_uControl)
        {
            EXPECT_EQ(pControls[r.m_uOther], 0);
        }
        EXPECT_EQ(pControls[5], 9) << "other controls untouched";
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), r.m_iAsserts);
    }
    Post(NewRequest(sRequestCarControl(0, 5, true)));
    EXPECT_EQ(pControls[5], sPlayerData::k_SCALE_PAD);
    // The controls still hold the fillers and the pad value from the request before, so there is
    // something to release.
    Post(NewRequest(sRequestCarControl(0, 0, true)));
    EXPECT_TRUE(std::all_of(pControls, pControls + sPlayerData::k_CONTROL_COUNT,
                            [](uint8_t u) { return u == 0; }))
        << "control 0 releases every control";
}

// Active players 0, 2 and 5 share slots 0 to 2 in a cycle from a random first slot: if player 0
// draws 2, player 2 gets 0 and player 5 gets 1. Inactive players take slots 3 to 7 in index order.
TEST_F(cPlayerManagerTest, FreeStartSlotsFollowTheActivePlayersInACycle)
{
    for (int32_t iSlot : {0, 2, 5})
    {
        Join(iSlot, k_LOCAL, false);
    }
    for (int32_t iRun = 0; iRun < 4; ++iRun)
    {
        // The first active player's slot is the game generator's next number modulo 3.
        const uint32_t uSeed = 13u * static_cast<uint32_t>(iRun) + 2u;
        lcSrand(uSeed);
        m_pPlayers->AssignStartSlots();
        // Seeding again with the same number replays the draw, so the lcRand below returns what
        // the assignment used. This holds as long as the first slot comes from the first number
        // drawn after seeding.
        lcSrand(uSeed);
        const int32_t iFirst = m_pPlayers->GetPlayerTeam(0);
        EXPECT_EQ(iFirst, lcRand() % 3) << "seed " << uSeed;
        ASSERT_GE(iFirst, 0);
        ASSERT_LT(iFirst, 3);
        EXPECT_EQ(m_pPlayers->GetPlayerTeam(2), (iFirst + 1) % 3);
        EXPECT_EQ(m_pPlayers->GetPlayerTeam(5), (iFirst + 2) % 3);
        const int32_t aiInactive[] = {1, 3, 4, 6, 7};
        for (int32_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(m_pPlayers->GetPlayerTeam(aiInactive[i]), 3 + i);
        }
    }
}

// Covers a slot that is free, held by the same workstation, held by another one, and a full table.
// The use count must stay at 1 through repeated joins, and a refused join leaves the holder in
// place with a trace and no assert.
TEST_F(cPlayerManagerTest, JoinsTakeTheWantedSlotOrTheFirstFreeOne)
{
    Join(4, k_LOCAL, false);
    Join(4, k_LOCAL, true);
    EXPECT_EQ(State(4), E_PLAYER_STATE_JOINED) << "a join naming a slot in use takes it over";
    EXPECT_EQ(Params().sPlayers[4].m_iSlotUse, 1);
    Join(4, k_REMOTE, false);
    EXPECT_EQ(m_pPlayers->GetPlayerData(4).m_iWorkstation, k_LOCAL)
        << "a slot another workstation holds is not taken over";
    EXPECT_EQ(Params().sPlayers[4].m_iSlotUse, 1);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "slot 4 is held by workstation -1"))
        << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    // Fills all eight slots, so the joins without a wanted slot that follow find none free.
    for (uint32_t u = 0; u < 8; ++u)
    {
        Join(static_cast<int32_t>(u), k_LOCAL, false);
    }
    m_tCore.ClearReports();
    Join(E_PLAYERS::E_PLAYER_NONE, k_LOCAL, false);
    EXPECT_FALSE(m_tCore.HasReport(E_ERRORCHANNEL_LOG, "Sending kick order"))
        << "solo play kicks nobody";
    // The same join on a full table now has to log a kick, because the engines host a network game
    // instead of playing solo.
    ASSERT_TRUE(HostOnFreePort(*m_pEngines->GetNet()));
    Join(E_PLAYERS::E_PLAYER_NONE, k_LOCAL, false);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_LOG, "Sending kick order to workstation -1"));
    // Puts the net status back to solo before the fixture is torn down.
    m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
}

// The start picks the mode from who is present: one player means time attack, two sharing a team
// means team play, and two in different teams means free for all.
TEST_F(cPlayerManagerTest, RaceModeFollowsTheCarsAndTeamsOfTheStart)
{
    struct sCase
    {
        const char* m_pName;
        int32_t m_aiTeams[2]; // -1: no second player
        int32_t m_iMode;
    };
    const sCase aCases[] = {
        {"one player", {0, -1}, E_RACEMODES::E_RACEMODE_TIME_ATTACK},
        {"two of one team", {3, 3}, E_RACEMODES::E_RACEMODE_TEAM},
        {"two teams", {0, 1}, E_RACEMODES::E_RACEMODE_FREE_FOR_ALL},
    };
    Post(NewRequest(sRequestLevelObjectFile("FrBistroDayRace")));
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        Join(0, k_LOCAL, false);
        if (r.m_aiTeams[1] >= 0)
        {
            Join(1, k_LOCAL, false);
        }
        Params().sPlayers[0].m_sPlayerInfo.m_eTeam = r.m_aiTeams[0];
        // Without a second player the -1 becomes team 1, so the unused entry holds a valid team
        // that must not turn the single player's game into another mode.
        Params().sPlayers[1].m_sPlayerInfo.m_eTeam = std::max(r.m_aiTeams[1], 1);
        Post(NewRequest(sRequestStartGame(1, 0)));
        EXPECT_EQ(Params().m_sRaceParams.m_eRaceMode, r.m_iMode);
        // The game is stopped and both places are emptied, so that the next row starts from its
        // own players.
        Post(NewRequest(sRequestStartGame(0, 0)));
        Post(NewRequest(sRequestRemovePlayer(0)));
        Post(NewRequest(sRequestRemovePlayer(1)));
    }
    Post(NewRequest(sRequestUnloadMap()));
}

// A game of two teams leaves its race mode in the game parameters; the next start, of six
// players in six teams of one, places them by its own mode: on the first six start places,
// with no team report.
TEST_F(cPlayerManagerTest, AStartPlacesThePlayersByItsOwnRaceModeNotThePreviousGames)
{
    Post(NewRequest(sRequestLevelObjectFile("FrBistroDayRace")));
    // Teams alternate 0, 1, 0, 1, 0, 1, which makes two teams of three and therefore a team game.
    for (int32_t i = 0; i < 6; ++i)
    {
        Join(i, k_LOCAL, i != 0);
        Params().sPlayers[i].m_sPlayerInfo.m_eTeam = i % 2;
    }
    Post(NewRequest(sRequestStartGame(1, 0)));
    // The rest of the test means nothing unless team mode is what the first game leaves behind,
    // hence an ASSERT.
    ASSERT_EQ(Params().m_sRaceParams.m_eRaceMode, E_RACEMODES::E_RACEMODE_TEAM);
    Post(NewRequest(sRequestStartGame(0, 0)));
    const int32_t aiTeams[6] = {7, 6, 5, 4, 3, 2}; // as a room of teams of one lays them
    for (int32_t i = 0; i < 6; ++i)
    {
        Params().sPlayers[i].m_sPlayerInfo.m_eTeam = aiTeams[i];
    }
    // Clears the reports of the first game, so a team assert found below can come only from the
    // second start.
    m_tCore.ClearReports();
    Post(NewRequest(sRequestStartGame(1, 0)));
    EXPECT_FALSE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "eTeam<=E_PLAYER_TEAMS::E_PLAYER_TEAM_2"));
    EXPECT_EQ(Params().m_sRaceParams.m_eRaceMode, E_RACEMODES::E_RACEMODE_FREE_FOR_ALL);
    bool abTaken[8] = {};
    for (uint32_t u = 0; u < 6; ++u)
    {
        const int32_t iSlot = m_pPlayers->GetPlayerTeam(u);
        // The range is asserted before the slot is used as an index into abTaken. Six different
        // slots below 6 also mean that no place among the first six stays empty.
        ASSERT_GE(iSlot, 0);
        ASSERT_LT(iSlot, 6) << "player " << u << " starts behind the empty places";
        EXPECT_FALSE(abTaken[iSlot]) << "two players on start place " << iSlot;
        abTaken[iSlot] = true;
    }
    Post(NewRequest(sRequestStartGame(0, 0)));
    Post(NewRequest(sRequestUnloadMap()));
}

// Players 0, 1 and 2 in teams 1, 0 and 1 get slots 1, 0 and 3. The inactive players then fill the
// even slots left, 2, 4 and 6, followed by the odd ones, 5 and 7.
TEST_F(cPlayerManagerTest, TeamStartSlotsPutTeamZeroOnEvenAndTeamOneOnOddSlots)
{
    const int32_t aiTeams[] = {1, 0, 1};
    for (int32_t i = 0; i < 3; ++i)
    {
        Join(i, k_LOCAL, false);
        Params().sPlayers[i].m_sPlayerInfo.m_eTeam = aiTeams[i];
    }
    Params().m_sRaceParams.m_eRaceMode = E_RACEMODES::E_RACEMODE_TEAM;
    m_pPlayers->AssignStartSlots();
    const int32_t aiExpected[8] = {1, 0, 3, 2, 4, 6, 5, 7};
    for (uint32_t u = 0; u < 8; ++u)
    {
        EXPECT_EQ(m_pPlayers->GetPlayerTeam(u), aiExpected[u]) << "player " << u;
    }

    // Player 3 tells the two modes apart: it had slot 2 in team play and gets 3 here, the first
    // slot behind the three active players.
    Params().m_sRaceParams.m_eRaceMode = E_RACEMODES::E_RACEMODE_FREE_FOR_ALL;
    m_pPlayers->AssignStartSlots();
    EXPECT_EQ(m_pPlayers->GetPlayerTeam(3), 3) << "outside team play the free slots apply";
}

// The car starts at the level's default start turned by its angles, moved by its slot's offset
// in that turned frame, then turned by the slot's own angles.
TEST_F(cPlayerManagerTest, StartPlacementTurnsByTheLevelAndSlotAngles)
{
    // Entry 0 is the level's default start and entry 1 serves slot 0. The file is written before
    // the level is loaded, and the slot's own angles are zero, so the turn seen below comes from
    // the level alone.
    WriteTestFile("Bin/Levels/FrBistroDayRace.dam",
                  "[base]\nRaceStyle=race\nCountDownStart=3\n[Positions]\n"
                  "DefaultStartPosition0=10,0,20\nDefaultStartAngle0=0,90,0\n"
                  "DefaultStartPosition1=4,0,0\nDefaultStartAngle1=0,0,0\n");
    Post(NewRequest(sRequestLevelObjectFile("FrBistroDayRace")));
    Join(0, k_LOCAL, false);
    Post(NewRequest(sRequestStartGame(1, 0)));
    // The numbers below hold for slot 0 only, so the test stops here if the player got another
    // one.
    ASSERT_EQ(m_pPlayers->GetPlayerTeam(0), 0);
    const cResident* pCar =
        m_pLooper->GetWorldAccess()->GetResident(m_pPlayers->GetPlayerData(0).m_uCarID);
    ASSERT_NE(pCar, nullptr);
    const lgMatrix& m = pCar->GetMatrix();
    // A quarter turn about y takes the local x axis to world -z.
    EXPECT_NEAR(m(3, 0), 10.0f, 1e-3f);
    // The offset (4, 0, 0) turned by 90 degrees becomes (0, 0, -4), and added to (10, 0, 20) it
    // gives (10, 0, 16). Row 3 of the matrix holds the position and row 2 the local z axis.
    EXPECT_NEAR(m(3, 2), 16.0f, 1e-3f);
    EXPECT_NEAR(m(2, 0), 1.0f, 1e-3f) << "the car faces world +x";
    Post(NewRequest(sRequestStartGame(0, 0)));
    Post(NewRequest(sRequestUnloadMap()));
}

// After a start, 301 calls pass without an order and the 302nd sends one for the single car.
TEST_F(cPlayerManagerTest, EachCarsValueGoesOutEveryThreeHundredAndOneCounts)
{
    Post(NewRequest(sRequestLevelObjectFile("FrBistroDayRace")));
    Join(0, k_LOCAL, false);
    Post(NewRequest(sRequestStartGame(1, 0)));
    // Counted after the start, so the orders sent by the start itself are left out.
    const uint32_t uStart = Orders();
    for (int32_t i = 0; i < 301; ++i)
    {
        m_pPlayers->SendCarValues();
    }
    EXPECT_EQ(Orders(), uStart) << "no value within the period";
    m_pPlayers->SendCarValues();
    EXPECT_EQ(Orders(), uStart + 1);
    Post(NewRequest(sRequestStartGame(0, 0)));
    Post(NewRequest(sRequestUnloadMap()));
}
