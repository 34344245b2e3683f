/*
 * Plays games against the server sim by posting requests on behalf of workstations, then checks
 * player states, countdown, challenge, tracked objects and reports. A game follows a fixed order:
 * status 1, joins, level file, status 3, start, acknowledged countdown steps, and at the end stop
 * before unload. Solo tests post as k_LOCAL, while tests that open a real host use the workstation
 * id the net gives them. Remote players are only ids passed along with a request, with no second
 * machine behind them. Further tests feed in requests that must be refused and check which sending
 * methods deliver to this machine.
 */
#include "cserversim.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "serversimfixture.h"

#include "cnetactivity.h"
#include "netloopback.h"

namespace
{
using cServerSimTest = cServerSimFixture;
} // namespace

TEST_F(cServerSimTest, ScriptedGameLeavesNothingTrackedAfterTheUnload)
{
    // Status 1 is the front end, where the players join, and 3 is the game itself, set once the
    // level is loaded.
    Post(NewRequest(sRequestGameStatus(k_LOCAL, 1)));
    Join(0, k_LOCAL, false);
    Join(1, k_LOCAL, true);
    EXPECT_EQ(State(0), E_PLAYER_STATE_JOINED);
    EXPECT_EQ(State(1), E_PLAYER_STATE_JOINED);
    EXPECT_TRUE(Params().sPlayers[1].m_sPlayerInfo.m_bActive);
    EXPECT_EQ(Params().sPlayers[1].m_iSlotUse, 1) << "a computer driver's slot";

    Post(NewRequest(sRequestCreateWorld(2)));
    // The id is kept because the server's own copy reads 0 after the unload, and the last checks
    // still have to look the old world up.
    const uint32_t uWorldID = m_pServer->GetWorldID();
    EXPECT_EQ(uWorldID, 1u) << "ids restart with the world";
    EXPECT_NE(m_pLooper->GetWorldAccess()->GetResident(uWorldID), nullptr);
    Post(NewRequest(sRequestLevelObjectFile("FrBistroDayRace")));
    // Fatal on failure, because the countdown checks further down dereference the challenge.
    ASSERT_NE(m_pServer->GetChallengeManager()->GetChallenge(), nullptr);
    Post(NewRequest(sRequestGameStatus(k_LOCAL, 3)));

    // StartGame: cars made, placed, countdown waiting for every racing player's intro.
    Post(NewRequest(sRequestStartGame(1, 0)));
    EXPECT_EQ(State(0), E_PLAYER_STATE_WAITING);
    EXPECT_EQ(State(1), E_PLAYER_STATE_WAITING);
    const uint32_t uCar0 = m_pPlayers->GetPlayerData(0).m_uCarID;
    const uint32_t uCar1 = m_pPlayers->GetPlayerData(1).m_uCarID;
    EXPECT_NE(uCar0, 0u);
    EXPECT_NE(uCar1, 0u);
    EXPECT_NE(uCar0, uCar1);
    EXPECT_EQ(Params().m_sRaceParams.m_eRaceMode, E_RACEMODES::E_RACEMODE_FREE_FOR_ALL)
        << "two cars of two teams";
    EXPECT_EQ(m_pServer->GetCountDownStep(), cServerSim::k_COUNTDOWN_STEP_WAITING_FOR_PLAYERS);

    // Player 1, a computer driver, acknowledges every step itself.
    EXPECT_EQ(m_pServer->GetCountDownStep(), -2) << "player 0 has not ended its intro";
    // Only player 0 is acknowledged by hand. The countdown passes -2 and -3 on acknowledgements
    // alone, with no time advanced, and then jumps to 3.
    Acknowledge(0, -2);
    EXPECT_EQ(m_pServer->GetCountDownStep(), -3);
    Acknowledge(0, -3);
    EXPECT_EQ(m_pServer->GetCountDownStep(), 3);
    // From 3 down, an acknowledgement is not enough and the second must pass too. For step 3:
    // after 0.5 s it is still 3, after 1.1 s it is 2. The loop ends at 0, where both players are
    // playing.
    for (int32_t iStep = 3; iStep > 0; --iStep)
    {
        Acknowledge(0, iStep);
        Advance(0.5);
        EXPECT_EQ(m_pServer->GetCountDownStep(), iStep) << "a step lasts a second";
        Advance(0.6);
        EXPECT_EQ(m_pServer->GetCountDownStep(), iStep - 1);
    }
    EXPECT_EQ(State(0), E_PLAYER_STATE_PLAYING);
    EXPECT_EQ(State(1), E_PLAYER_STATE_PLAYING);
    EXPECT_EQ(m_pServer->GetChallengeManager()->GetChallenge()->GetStatus(),
              E_CHALLENGE_STATUS_STARTED);
    EXPECT_GE(m_pServer->GetChallengeManager()->GetStartTime(), 0.0);

    // A primitive of the level and a rocket are tracked; a tracker takes the primitive over.
    sOrderPrimitiveCreate* pPrimitive = NewOrderOf<sOrderPrimitiveCreate>();
    // The creator picks the id and sends it inside the order, so the test knows the object's id
    // without asking the server for it.
    pPrimitive->m_uID = m_pLooper->GetClientSim()->GetIdManager().GetID();
    lcStringFixed<126> sMesh; // the world builds it: a box of one model
    sMesh.AssignText("geometry/p.ldo");
    // A raw copy of the string object's bytes into the record's field. The field's size bounds the
    // copy, so the fixed string must stay at least as large as the field.
    std::memcpy(pPrimitive->m_aFileName, &sMesh, sizeof(pPrimitive->m_aFileName));
    pPrimitive->m_iPrimitiveType = E_PRIMITIVES::E_PRIMITIVE_BOX;
    pPrimitive->m_fPrimitiveScale = 1.0f;
    pPrimitive->m_fMass = 1.0f;
    // Method 0 delivers on this machine as well as to everyone else, which is how the server's own
    // side gets to see the new object.
    m_pServer->SendOrder(pPrimitive, 0);
    sOrderRocketCreate* pRocket = NewOrderOf<sOrderRocketCreate>();
    pRocket->m_uID = m_pLooper->GetClientSim()->GetIdManager().GetID();
    pRocket->m_uCarID = m_pPlayers->GetPlayerData(0).m_uCarID;
    m_pServer->SendOrder(pRocket, 0);
    sRequestTracker1 sTracker;
    sTracker.m_uResidentID = pPrimitive->m_uID;
    sTracker.m_uStamp = 7;
    Post(NewRequest(sTracker));
    // The primitive and the rocket make two tracked objects, but only the primitive has been
    // claimed by a tracker record, hence one tracker.
    EXPECT_EQ(m_pServer->GetTrackedCount(), 2u);
    EXPECT_EQ(m_pServer->GetTrackerCount(), 1u);
    const uint32_t uPrimitive = sTracker.m_uResidentID;
    // The longer tracker records are read as what they are.
    sRequestTracker4 sTracker4;
    sTracker4.m_uResidentID = uPrimitive;
    // The stamps rise 7, 8, 9 over the three records, so none is older than the one before it.
    sTracker4.m_uStamp = 8;
    Post(NewRequest(sTracker4));
    sRequestTracker5 sTracker5;
    sTracker5.m_uResidentID = uPrimitive;
    sTracker5.m_uStamp = 9;
    Post(NewRequest(sTracker5));
    EXPECT_FALSE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "read as request"))
        << m_tCore.DescribeReports();

    // The rest counter: -1 until the body first wakes, 0 while it is awake, then the pairs of
    // steps since it went to sleep (it is counted every second step, with the car states).
    auto Awake = [&](bool bAwake)
    {
        // Wakes the primitive or puts it to sleep by an order sent through the server, so the
        // counter is driven by the order stream and not set directly.
        sOrderPhysicsEnable* pEnable = NewOrderOf<sOrderPhysicsEnable>(uPrimitive);
        pEnable->m_uEnabled = bAwake ? 1 : 0;
        m_pServer->SendOrder(pEnable, 0);
    };
    auto Steps = [&](int32_t iSteps)
    {
        // Time is advanced in slices of 0.01 s, one step each, and not in one jump, because the
        // checks below depend on the number of steps.
        for (int32_t i = 0; i < iSteps; ++i)
        {
            Advance(0.01);
        }
    };
    Steps(2);
    EXPECT_EQ(m_pServer->GetRestCounter(uPrimitive), -1) << "never awake";
    Awake(true);
    Steps(2);
    EXPECT_EQ(m_pServer->GetRestCounter(uPrimitive), 0);
    Awake(false);
    // Six steps asleep are three pairs, so the counter reads 3.
    Steps(6);
    EXPECT_EQ(m_pServer->GetRestCounter(uPrimitive), 3);

    // Players leave: the game stops, the cars go, then the slots are freed.
    Post(NewRequest(sRequestStartGame(0, 0)));
    // Stopping takes a player back to joined, not to free: the cars are gone but the seats stay
    // taken until the remove requests that follow.
    EXPECT_EQ(State(0), E_PLAYER_STATE_JOINED);
    EXPECT_EQ(m_pPlayers->GetPlayerData(0).m_uCarID, 0u);
    EXPECT_EQ(m_pPlayers->GetPlayerData(1).m_uCarID, 0u);
    EXPECT_EQ(m_pServer->GetCountDownStep(), cServerSim::k_COUNTDOWN_IDLE);
    Post(NewRequest(sRequestRemovePlayer(0)));
    Post(NewRequest(sRequestRemovePlayer(1)));
    EXPECT_EQ(State(0), E_PLAYER_STATE_FREE);
    EXPECT_FALSE(Params().sPlayers[0].m_sPlayerInfo.m_bActive);

    // The release count is read just before the unload and compared as a difference, so shapes
    // released earlier do not matter.
    const uint32_t uReleased = m_tModels.m_uLevelShapesReleased;
    Post(NewRequest(sRequestUnloadMap()));
    EXPECT_EQ(m_tModels.m_uLevelShapesReleased, uReleased + 1) << "the device's level shape";
    EXPECT_EQ(m_pServer->GetChallengeManager()->GetChallenge(), nullptr);
    EXPECT_EQ(m_pServer->GetWorldID(), 0u);
    EXPECT_EQ(m_pLooper->GetWorldAccess()->GetResident(uWorldID), nullptr) << "the world is gone";
    EXPECT_EQ(m_pServer->GetTrackedCount(), 0u);
    EXPECT_EQ(m_pServer->GetTrackerCount(), 0u);
    EXPECT_EQ(m_pServer->GetReplayManager()->GetGhostRecordCount(), 0u) << "no ghost recorded";
    // Goes over all the slots, also those nobody joined, so a car or light id left in the wrong
    // slot would show.
    for (uint32_t u = 0; u < cPlayerManager::k_MAX_PLAYERS; ++u)
    {
        EXPECT_EQ(m_pPlayers->GetPlayerData(u).m_uCarID, 0u);
        EXPECT_EQ(m_pPlayers->GetPlayerData(u).m_uLightID, 0u);
    }
    // Nothing in this test clears the reports, so the two counts cover the whole game from the
    // first join to the unload.
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

TEST_F(cServerSimTest, HostileRequestsAreRefusedWithATraceAndChangeNothing)
{
    Post(NewRequest(sRequestGameStatus(k_LOCAL, 1)));
    Join(0, k_LOCAL, false);
    Join(1, k_REMOTE, false); // the remote workstation's own player
    Post(NewRequest(sRequestCarControl(1, 2, true)), k_REMOTE);
    // Fatal on failure: if the remote workstation could not even drive its own car, the refusals
    // below would prove nothing about the rules they test.
    ASSERT_EQ(m_pPlayers->GetPlayerData(1).m_auControls[2], sPlayerData::k_SCALE_PAD)
        << "the positive control: a remote player drives its own car";

    sRequestCarControl sShort(1, 3, true);
    // The size is changed after construction, so type and size disagree while player and control
    // are valid ones for this sender.
    sShort.m_uSize = 12;
    sRequestSaveChallenge sSave("Level.ini");
    sRequestCountDownAck sAck(200, 0);
    sRequestPlayerInfo sTakeOver; // the remote workstation asks for the host's own seat
    // The request names its real sender, so the only thing wrong is slot 0, which the host's
    // player already holds.
    sTakeOver.m_iWorkstation = k_REMOTE;
    sTakeOver.m_iSlot = 0;
    // Each parameter request starts as a copy of the current parameters with a single field
    // spoiled, so a refusal can only come from that field.
    sRequestGameParams sStyle(Params());
    sStyle.m_sGameParams.m_sRaceParams.m_iRaceStyle = 999;
    sRequestGameParams sCars(Params());
    sCars.m_sGameParams.sPlayers[0].m_sPlayerInfo.eCar = E_CARS(9999);
    sRequestGameParams sCountries(Params());
    // Seat 1 belongs to the sender, so ownership cannot be the reason for the refusal; the country
    // value has to be checked as well.
    sCountries.m_sGameParams.sPlayers[1].m_sPlayerInfo.eCountry = E_COUNTRIES(9999);
    sRequestSetPlayerInfo sRename;
    sRename.m_iPlayer = 1;
    sRename.m_sPlayerInfo = Params().sPlayers[1].m_sPlayerInfo;
    sRename.m_sPlayerInfo.eCar = E_CARS(9999);
    sRequestChangeTeam sTeam;
    sTeam.m_iPlayer = 1;
    struct sCase
    {
        const char* m_pName;
        sRequestBase* m_pRequest;
        int32_t m_iWorkstation;
    };
    // The requests are built together with the table and each is posted once. The local rows show
    // that ranges are checked for the host's own requests too, not just for those from the
    // network.
    const sCase aCases[] = {
        {"player index 200", NewRequest(sRequestCarControl(200, 1, true)), k_REMOTE},
        {"player index 200, local", NewRequest(sRequestCarControl(200, 1, true)), k_LOCAL},
        {"another workstation's player", NewRequest(sRequestCarControl(0, 1, true)), k_REMOTE},
        {"another workstation's player leaves", NewRequest(sRequestRemovePlayer(0)), k_REMOTE},
        {"control number 99", NewRequest(sRequestCarControl(1, 99, true)), k_REMOTE},
        {"control number 99, local", NewRequest(sRequestCarControl(0, 99, true)), k_LOCAL},
        {"countdown of player 200", NewRequest(sAck), k_LOCAL},
        {"a size that is not its type's", NewRequest(sShort), k_REMOTE},
        {"a save request from the network", NewRequest(sSave), k_REMOTE},
        {"a world from the network", NewRequest(sRequestCreateWorld(0)), k_REMOTE},
        {"a join for another workstation", nullptr, k_REMOTE},
        {"a join for the host's own seat", NewRequest(sTakeOver), k_REMOTE},
        {"game status from the network", NewRequest(sRequestGameStatus(k_REMOTE, 3)), k_REMOTE},
        {"game status 999, local", NewRequest(sRequestGameStatus(k_LOCAL, 999)), k_LOCAL},
        {"a reset from the network", NewRequest(sRequestGameReset(0)), k_REMOTE},
        {"a car reload from the network", NewRequest(sRequest45()), k_REMOTE},
        {"every playing car from the network", NewRequest(sRequest40(1, 1)), k_REMOTE},
        {"a team step from the network", NewRequest(sTeam), k_REMOTE},
        {"race style 999, local", NewRequest(sStyle), k_LOCAL},
        {"car 9999, local", NewRequest(sCars), k_LOCAL},
        {"own country 9999", NewRequest(sCountries), k_REMOTE},
        {"own player's car 9999", NewRequest(sRename), k_REMOTE},
        {"steering 2,000,000,000", NewRequest(sRequestCarAnalog(1, 2000000000, 0, 0)), k_REMOTE},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        sRequestBase* pRequest = r.m_pRequest;
        // The one row without a request gets it here: a join that names workstation 9 but is
        // posted as k_REMOTE, so sender and content disagree.
        if (pRequest == nullptr)
        {
            sRequestPlayerInfo sJoin;
            sJoin.m_iWorkstation = 9;
            sJoin.m_iSlot = 3;
            pRequest = NewRequest(sJoin);
        }
        // The snapshot is taken anew for each row, as all rows run on the same server; a change is
        // then blamed on the row that made it.
        sPlayerData asBefore[cPlayerManager::k_MAX_PLAYERS];
        for (uint32_t u = 0; u < cPlayerManager::k_MAX_PLAYERS; ++u)
        {
            asBefore[u] = m_pPlayers->GetPlayerData(u);
        }
        const sGameParams sParamsBefore = Params();
        const uint32_t uOrders = Orders();
        m_tCore.ClearReports();
        Post(pRequest, r.m_iWorkstation);
        // Exactly one trace is wanted: none would mean the request was accepted or dropped
        // silently.
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_TRACE), 1) << m_tCore.DescribeReports();
        EXPECT_EQ(Orders(), uOrders) << "no order went out";
        EXPECT_EQ(m_pServer->GetWorldID(), 0u);
        // Comparing the whole block catches a change in any parameter, including ones the row does
        // not mention.
        EXPECT_EQ(std::memcmp(&sParamsBefore, &Params(), sizeof(sGameParams)), 0);
        for (uint32_t u = 0; u < cPlayerManager::k_MAX_PLAYERS; ++u)
        {
            const sPlayerData& rNow = m_pPlayers->GetPlayerData(u);
            EXPECT_EQ(rNow.m_iState, asBefore[u].m_iState) << u;
            EXPECT_EQ(rNow.m_iWorkstation, asBefore[u].m_iWorkstation) << u;
            EXPECT_EQ(
                std::memcmp(rNow.m_auControls, asBefore[u].m_auControls, sizeof(rNow.m_auControls)),
                0)
                << u;
        }
    }
    // The save request named this file, and the path is relative to the working directory. One
    // look after the loop is enough, since no row may create it.
    EXPECT_FALSE(std::filesystem::exists("Bin/Levels/Level.ini"));
}

// A client's game parameters set only its own players' countries and teams: the host's name,
// the race style and the other seats stay the host's.
TEST_F(cServerSimTest, GameParametersFromTheNetworkChangeOnlyTheSendersOwnPlayers)
{
    Post(NewRequest(sRequestGameStatus(k_LOCAL, 1)));
    Join(0, k_LOCAL, false);
    Join(1, k_REMOTE, false);
    m_tCore.ClearReports(); // this solo host registers no workstation: its assertion says so
    const sGameParams sBefore = Params();
    // One request mixes a permitted change, the country of seat 1, with forbidden ones: the host's
    // name and country, the race style and the level name. The server has to take over the first
    // and leave the rest, not accept or refuse the request as a whole.
    sRequestGameParams sWanted(Params());
    sWanted.m_sGameParams.sPlayers[0].m_sPlayerInfo.m_sName.AssignText("Mallory");
    sWanted.m_sGameParams.sPlayers[0].m_sPlayerInfo.eCountry = E_COUNTRIES(3);
    sWanted.m_sGameParams.sPlayers[1].m_sPlayerInfo.eCountry = E_COUNTRIES(2);
    sWanted.m_sGameParams.m_sRaceParams.m_iRaceStyle = 5;
    sWanted.m_sGameParams.m_sLevelName.AssignText("Elsewhere");
    Post(NewRequest(sWanted), k_REMOTE);
    EXPECT_STREQ(Params().sPlayers[0].m_sPlayerInfo.m_sName.GetText(),
                 sBefore.sPlayers[0].m_sPlayerInfo.m_sName.GetText());
    EXPECT_EQ(Params().sPlayers[0].m_sPlayerInfo.eCountry.Get(),
              sBefore.sPlayers[0].m_sPlayerInfo.eCountry.Get());
    EXPECT_EQ(Params().sPlayers[1].m_sPlayerInfo.eCountry.Get(), 2) << "its own player's country";
    EXPECT_EQ(Params().m_sRaceParams.m_iRaceStyle, sBefore.m_sRaceParams.m_iRaceStyle);
    EXPECT_STREQ(Params().m_sLevelName.GetText(), "FrBistroDayRace");
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

TEST_F(cServerSimTest, SendingMethodsDeliverHereOnlyWhereTheyShould)
{
    struct sCase
    {
        const char* m_pName;
        int32_t m_iMethod, m_iTarget;
        bool m_bHere;
        int32_t m_iErrors;
    };
    // Methods 1 and 2 get the same target 3 and differ only in this machine: 1 delivers here as
    // well, 2 does not. With this workstation as the target, method 1 leaves it out too. An
    // unknown method delivers nothing and reports one error.
    const sCase aCases[] = {
        {"0: everyone and here", 0, -1, true, 0},
        {"1: all but another workstation, and here", 1, 3, true, 0},
        {"1: all but this workstation", 1, k_LOCAL, false, 0},
        {"2: all but the target", 2, 3, false, 0},
        {"3: the target", 3, 3, false, 0},
        {"4: here only", 4, -1, true, 0},
        {"5: every workstation", 5, -1, false, 0},
        {"unknown method", 6, -1, false, 1},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        m_tCore.ClearReports();
        const uint32_t uOrders = Orders();
        // Each pass sends a new order, because an order is handed over when it is sent.
        m_pServer->SendOrder(NewOrderOf<sOrder56>(), r.m_iMethod, r.m_iTarget);
        EXPECT_EQ(Orders() - uOrders, r.m_bHere ? 1u : 0u);
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), r.m_iErrors);
    }
    m_tCore.ClearReports();
    // Method 4 stays on this machine, so the length is tried without any network send.
    m_pServer->SendOrder(NewOrder(56, 1199), 4);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << "1199 bytes pass";
}

// A blocked client holds the start back for 15 s, then is dropped as a lost workstation and the
// countdown goes on for the others.
TEST_F(cServerSimTest, ABlockedWorkstationIsDisconnectedAfterItsWaitAndTheStartGoesOn)
{
    ASSERT_TRUE(HostOnFreePort(*m_pEngines->GetNet()));
    // Once the net is hosting, the machine has a workstation id of its own, and the host's
    // requests must carry that one.
    const int32_t iHost = m_pEngines->GetNet()->GetMyWorkstationID();
    Post(NewRequest(sRequestGameStatus(iHost, 1)), iHost);
    Join(0, iHost, false);
    Join(1, k_REMOTE, false);
    Join(2, k_REMOTE + 1, false);
    // The flag is set by hand, as there is no real connection that could stall.
    m_pEngines->GetNet()->GetActivity()->GetEndpointStats(k_REMOTE).m_bBlocked = 1;
    Post(NewRequest(sRequestLevelObjectFile("FrBistroDayRace")), iHost);
    Post(NewRequest(sRequestGameStatus(iHost, 3)), iHost);
    Post(NewRequest(sRequestStartGame(1, 0)), iHost);
    ASSERT_EQ(State(0), E_PLAYER_STATE_WAITING) << m_tCore.DescribeReports();
    ASSERT_EQ(State(1), E_PLAYER_STATE_WAITING);
    // All three players acknowledge both opening steps, the blocked one included, so nothing but
    // the blocked flag can hold the start back afterwards.
    for (int32_t iStep : {-2, -3})
    {
        Post(NewRequest(sRequestCountDownAck(0, iStep)), iHost);
        Post(NewRequest(sRequestCountDownAck(1, iStep)), k_REMOTE);
        Post(NewRequest(sRequestCountDownAck(2, iStep)), k_REMOTE + 1);
    }
    m_tCore.ClearReports();
    // 10 s is still inside the wait of 15 s, so nobody may be dropped yet; the 5.5 s added below
    // bring it to 15.5 s, just past the limit.
    Advance(10.0);
    EXPECT_EQ(m_pServer->GetCountDownStep(), cServerSim::k_COUNTDOWN_WAITING_FOR_CARS);
    EXPECT_EQ(State(1), E_PLAYER_STATE_WAITING);
    Advance(5.5);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_LOG, "Blocked for 15.000000 sec, disconnecting."))
        << m_tCore.DescribeReports();
    EXPECT_EQ(State(1), E_PLAYER_STATE_FREE) << "the blocked player is lost and removed";
    EXPECT_EQ(m_pPlayers->GetPlayerData(1).m_uCarID, 0u);
    EXPECT_EQ(State(0), E_PLAYER_STATE_WAITING);
    EXPECT_EQ(State(2), E_PLAYER_STATE_WAITING);
    EXPECT_EQ(m_pServer->GetCountDownStep(), 3) << "the countdown starts for the others";
    EXPECT_FALSE(m_pEngines->GetNet()->GetActivity()->HasEndpointStats(k_REMOTE));
    // The game is stopped and the level unloaded while the net is still hosting; only then does it
    // go back to solo.
    Post(NewRequest(sRequestStartGame(0, 0)), iHost);
    Post(NewRequest(sRequestUnloadMap()), iHost);
    m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
}

// A network game where players are lost during the start: with one player, or one team, left
// the host aborts it and goes back to the front end; with two teams left, or once the host's
// own player is out of the race, the game goes on.
TEST_F(cServerSimTest, LastPlayerOrTeamLeftAbortsTheGame)
{
    struct sCase
    {
        const char* m_pName;
        int32_t m_aiTeams[3]; // of players 0 (host), 1 and 2; -1 none
        int32_t m_iLost;      // the player whose workstation is lost
        int32_t m_iHostState; // 0 left as the start gives it
        const char* m_pLog;   // null: the game goes on
    };
    // What counts is who remains. Teams 0, 0, 1 without player 2 leave two players in one team, so
    // the game ends; teams 0, 1, 2 without player 2 leave teams 0 and 1, so it goes on.
    const sCase aCases[] = {
        {"one player left", {0, 1, -1}, 1, 0, "Only one player left : aborting game"},
        {"one team left", {0, 0, 1}, 2, 0, "Only one team left : aborting game"},
        {"two teams left", {0, 1, 2}, 2, 0, nullptr},
        {"host out of the race", {0, 1, -1}, 1, E_PLAYER_STATE_OUT, nullptr},
    };
    ASSERT_TRUE(HostOnFreePort(*m_pEngines->GetNet()));
    const int32_t iHost = m_pEngines->GetNet()->GetMyWorkstationID();
    // Set once for all the rows and removed after the loop, since the environment belongs to the
    // whole process and would reach later tests.
    setenv("QUORVEL_MSGBOX_EXPECT", "You are the last online", 1);
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        Post(NewRequest(sRequestGameStatus(iHost, 1)), iHost);
        for (int32_t u = 0; u < 3; ++u)
        {
            if (r.m_aiTeams[u] >= 0)
            {
                // Player u sits on workstation k_REMOTE + u, one workstation per player, so the
                // loss posted below, k_REMOTE + m_iLost, hits exactly the player the row names.
                Join(u, u == 0 ? iHost : k_REMOTE + u, false);
            }
        }
        Post(NewRequest(sRequestLevelObjectFile("FrBistroDayRace")), iHost);
        Post(NewRequest(sRequestGameStatus(iHost, 3)), iHost);
        Post(NewRequest(sRequestStartGame(1, 0)), iHost);
        ASSERT_EQ(State(0), E_PLAYER_STATE_WAITING) << m_tCore.DescribeReports();
        for (int32_t u = 0; u < 3; ++u)
        {
            // The teams are written straight into the parameters once the game has started. A seat
            // marked -1 gets team 0, but nobody joined it.
            Params().sPlayers[u].m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(std::max(0, r.m_aiTeams[u]));
        }
        if (r.m_iHostState != 0)
        {
            m_pPlayers->SetPlayerState(0, r.m_iHostState);
        }
        // Clearing here makes sure that an abort message found below was caused by the lost
        // workstation and not by the start.
        m_tCore.ClearReports();
        Post(NewRequest(sRequestWorkstationLost(uint32_t(k_REMOTE + r.m_iLost))), iHost);
        if (r.m_pLog != nullptr)
        {
            EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_LOG, r.m_pLog)) << m_tCore.DescribeReports();
            EXPECT_EQ(m_pServer->GetGameStatus(), 1) << "back to the front end";
            EXPECT_EQ(m_pServer->GetChallengeManager()->GetChallenge(), nullptr) << "unloaded";
        }
        else
        {
            EXPECT_FALSE(m_tCore.HasReport(E_ERRORCHANNEL_LOG, "aborting game"));
            EXPECT_EQ(m_pServer->GetGameStatus(), 3) << "the game goes on";
            // An abort unloads the level and returns to status 1 by itself; a game that goes on
            // must be stopped, unloaded and set back by hand, so that the next row can join
            // players again.
            Post(NewRequest(sRequestStartGame(0, 0)), iHost);
            Post(NewRequest(sRequestUnloadMap()), iHost);
            Post(NewRequest(sRequestGameStatus(iHost, 1)), iHost);
        }
        for (uint32_t u = 0; u < 3; ++u)
        {
            // The seats are freed directly, whatever state the row left them in, because the next
            // row joins the same three slots.
            m_pPlayers->SetPlayerState(u, E_PLAYER_STATE_FREE);
        }
    }
    unsetenv("QUORVEL_MSGBOX_EXPECT");
    m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
}

// A workstation drives only the loose objects the host tracks: a tracker record from a peer that
// names a car, the world or no resident at all is refused with a trace, takes nothing over and
// raises no box.
TEST_F(cServerSimTest, APeerTracksOnlyTrackedObjects)
{
    ASSERT_TRUE(HostOnFreePort(*m_pEngines->GetNet()));
    const int32_t iHost = m_pEngines->GetNet()->GetMyWorkstationID();
    const int32_t iPeer = k_REMOTE + 1;
    Post(NewRequest(sRequestGameStatus(iHost, 1)), iHost);
    Join(0, iHost, false);
    Join(1, iPeer, false);
    Post(NewRequest(sRequestCreateWorld(2)), iHost);
    Post(NewRequest(sRequestLevelObjectFile("FrBistroDayRace")), iHost);
    Post(NewRequest(sRequestGameStatus(iHost, 3)), iHost);
    Post(NewRequest(sRequestStartGame(1, 0)), iHost);
    ASSERT_NE(m_pPlayers->GetPlayerData(0).m_uCarID, 0u) << m_tCore.DescribeReports();
    // Both players acknowledge each step in turn and 1.1 s pass after it, a little more than the
    // second a numbered step lasts, so the race has started after the last one.
    for (int32_t iStep : {-2, -3, 3, 2, 1})
    {
        Post(NewRequest(sRequestCountDownAck(0, iStep)), iHost);
        Post(NewRequest(sRequestCountDownAck(1, iStep)), iPeer);
        Advance(1.1);
    }
    ASSERT_EQ(m_pServer->GetChallengeManager()->GetChallenge()->GetStatus(), E_CHALLENGE_STATUS_STARTED)
        << "the race runs: trackers are taken\n" << m_tCore.DescribeReports();
    // Taken once the race runs and compared after the loop, so it shows that no refused record
    // added or removed a tracked object.
    const uint32_t uTracked = m_pServer->GetTrackedCount();
    struct sCase
    {
        const char* m_pName;
        uint32_t m_uResidentID;
    };
    // The peer's own car is refused like the host's: being its driver does not make a car a loose
    // object.
    const sCase aCases[] = {
        {"the host's car", m_pPlayers->GetPlayerData(0).m_uCarID},
        {"its own car", m_pPlayers->GetPlayerData(1).m_uCarID},
        {"the world", m_pServer->GetWorldID()},
        {"id 0", 0},
        {"no resident", 8000},
    };
    uint32_t uStamp = 1;
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        m_tCore.ClearReports();
        sRequestTracker1 sTracker;
        sTracker.m_uResidentID = r.m_uResidentID;
        // The stamp rises with each row, so a record cannot be turned down merely for repeating an
        // earlier stamp.
        sTracker.m_uStamp = uStamp++;
        Post(NewRequest(sTracker), iPeer);
        EXPECT_EQ(m_pServer->GetTrackerCount(), 0u) << "nothing taken over";
        EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "refused")) << m_tCore.DescribeReports();
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
    }
    EXPECT_EQ(m_pServer->GetTrackedCount(), uTracked);
    Post(NewRequest(sRequestStartGame(0, 0)), iHost);
    Post(NewRequest(sRequestUnloadMap()), iHost);
    m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
}
