#include "catomiccarbonus.h"
#include "cinput.h"
#include "cinputinterpreter.h"
#include "cresidentcar.h"
#include "cresidentcarbonus.h"
#include "serversimfixture.h"

namespace
{
constexpr int32_t k_ROCKET = 0, k_OIL = 1, k_EMP = 4, k_TIMEWARP = 9, k_MORTAR = 10, k_NONE = 12;

// Three players in a started game, each with a car on the race's slab; players 0 and 1 of
// one team, player 2 of another unless the test says otherwise.
class cPlayerManagerBonusTest : public cServerSimFixture
{
protected:
    void StartGame(const int32_t (&aiTeams)[3])
    {
        Post(NewRequest(sRequestGameStatus(k_LOCAL, 1)));
        for (int32_t i = 0; i < 3; ++i)
        {
            Join(i, k_LOCAL, false);
            Params().sPlayers[i].m_sPlayerInfo.m_eTeam = aiTeams[i];
        }
        Post(NewRequest(sRequestCreateWorld(2)));
        Post(NewRequest(sRequestLevelObjectFile("FrBistroDayRace")));
        Post(NewRequest(sRequestGameStatus(k_LOCAL, 3)));
        Post(NewRequest(sRequestStartGame(1, 0)));
        for (uint32_t u = 0; u < 3; ++u)
        {
            m_pPlayers->SetPlayerState(u, E_PLAYER_STATE_PLAYING);
        }
        m_tCore.ClearReports();
    }
    cResidentCar* Car(uint32_t uPlayer)
    {
        return dynamic_cast<cResidentCar*>(m_pLooper->GetWorldAccess()->GetResident(
            m_pPlayers->GetPlayerData(uPlayer).m_uCarID));
    }
    cAtomicCarBonus& Bonus(uint32_t uPlayer) { return *Car(uPlayer)->GetBonusAtom(); }
    // The pick-up order of the challenges, then the server's ready order after the reload.
    void GiveReady(uint32_t uPlayer, int32_t eType, uint32_t uAmount)
    {
        sOrder100* pOrder = NewOrderOf<sOrder100>(m_pPlayers->GetPlayerData(uPlayer).m_uCarID);
        pOrder->m_uValue1 = static_cast<uint32_t>(eType);
        pOrder->m_uValue2 = uAmount;
        m_pServer->SendOrder(pOrder, 0);
        Bonus(uPlayer).SelectBonus(eType);
        for (int32_t i = 0; i < 100 && Bonus(uPlayer).GetSelectedBonus() != eType; ++i)
        {
            Advance(0.1);
        }
    }
    void Launch(uint32_t uPlayer)
    {
        Post(NewRequest(sRequestLaunchBonus(static_cast<uint8_t>(uPlayer))));
    }
    cResidentCarBonus* LastBonus()
    {
        cResidentCarBonus* pLast = nullptr;
        for (uint32_t uID = 1; uID < 64; ++uID)
        {
            if (auto* p = dynamic_cast<cResidentCarBonus*>(
                    m_pLooper->GetWorldAccess()->GetResident(uID)))
            {
                pLast = p;
            }
        }
        return pLast;
    }
};
} // namespace

// The launch takes the selected, ready bonus; without one nothing at all happens. The ready
// order comes back once the reload time has passed.
TEST_F(cPlayerManagerBonusTest, LaunchNeedsAReadyBonusAndReloads)
{
    StartGame({0, 0, 1});
    Launch(0);
    EXPECT_EQ(m_pPlayers->GetPlayerData(0).m_tBonusReady, 0.0) << "nothing selected";
    EXPECT_EQ(m_pPlayers->GetLaunchedBonusCount(), 0u);

    GiveReady(0, k_ROCKET, 2);
    ASSERT_EQ(Bonus(0).GetSelectedBonus(), k_ROCKET);
    Launch(0);
    EXPECT_EQ(Bonus(0).GetEntry(k_ROCKET).m_sState.m_uAmount, 1u) << "the launch order reached the car";
    EXPECT_EQ(Bonus(0).GetSelectedBonus(), k_NONE) << "reloading";
    EXPECT_EQ(m_pPlayers->GetLaunchedBonusCount(), 1u);
    cResidentCarBonus* pRocket = LastBonus();
    ASSERT_NE(pRocket, nullptr);
    EXPECT_EQ(pRocket->GetBonusType(), k_ROCKET);
    EXPECT_EQ(pRocket->GetLauncherID(), Car(0)->GetResidentID());
    Launch(0);
    EXPECT_EQ(Bonus(0).GetEntry(k_ROCKET).m_sState.m_uAmount, 1u) << "not while reloading";

    Advance(4.9); // "ReloadTime" 5
    EXPECT_EQ(Bonus(0).GetSelectedBonus(), k_NONE);
    Advance(0.2);
    EXPECT_EQ(Bonus(0).GetSelectedBonus(), k_ROCKET) << "the ready order reloaded the car";

    // A frozen car launches nothing.
    sOrder98* pHit = NewOrderOf<sOrder98>(Car(0)->GetResidentID());
    pHit->m_iKind = 8;
    pHit->m_uValue = 0;
    m_pServer->SendOrder(pHit, 0);
    ASSERT_GE(Car(0)->GetBonusLock(), 0);
    Launch(0);
    EXPECT_EQ(Bonus(0).GetEntry(k_ROCKET).m_sState.m_uAmount, 1u);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// EMP goes to every playing car of another team, and to nobody when all share the team; the
// launcher's own launch order goes out either way.
TEST_F(cPlayerManagerBonusTest, EMPHitsOtherTeamsOnly)
{
    struct sCase
    {
        const char* m_pName;
        int32_t m_aiTeams[3];
        bool m_abHit[3];
    };
    const sCase aCases[] = {
        {"one opponent team", {0, 0, 1}, {false, false, true}},
        {"everybody on the launcher's team", {2, 2, 2}, {false, false, false}},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        StartGame(r.m_aiTeams);
        GiveReady(0, k_EMP, 1);
        Launch(0);
        EXPECT_EQ(Bonus(0).GetEntry(k_EMP).m_sState.m_uAmount, 0u) << "launched";
        for (uint32_t u = 0; u < 3; ++u)
        {
            EXPECT_EQ(Car(u)->GetEMPCounter() >= 0, r.m_abHit[u]) << "player " << u;
        }
        EXPECT_EQ(m_pPlayers->GetLaunchedBonusCount(), 0u) << "no resident";
        Post(NewRequest(sRequestStartGame(0, 0)));
        for (uint8_t u = 0; u < 3; ++u)
        {
            Post(NewRequest(sRequestRemovePlayer(u)));
        }
        Post(NewRequest(sRequestUnloadMap()));
    }
}

// A time warp reaches every car through the world's order: the launcher's team keeps its pace
// (the sleep), the other team is warped (the pending warp and its overlay).
TEST_F(cPlayerManagerBonusTest, TimeWarpTellsEachCarItsSide)
{
    StartGame({0, 0, 1});
    GiveReady(1, k_TIMEWARP, 1);
    Launch(1);
    EXPECT_EQ(Bonus(1).GetEntry(k_TIMEWARP).m_sState.m_uAmount, 0u) << "launched";
    for (uint32_t u = 0; u < 2; ++u)
    {
        EXPECT_GE(Car(u)->GetWarpSleepCounter(), 0) << "player " << u;
        EXPECT_LT(Car(u)->GetWarpPendingCounter(), 0) << "player " << u;
    }
    EXPECT_LT(Car(2)->GetWarpSleepCounter(), 0);
    EXPECT_GE(Car(2)->GetWarpPendingCounter(), 0);
    EXPECT_EQ(m_pPlayers->GetLaunchedBonusCount(), 0u) << "no resident";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// The quick-bonus keys of the first controller (3 boost ... 9 freeze; 1 and 2 step through the
// bonuses): the key of a held bonus selects it, the key of the selected, ready bonus launches
// it; the key of a bonus the car does not hold does nothing.
TEST_F(cPlayerManagerBonusTest, QuickBonusKeysSelectAndLaunch)
{
    constexpr int32_t k_BOOST = 2, k_SHIELD = 7;
    StartGame({0, 0, 1});
    cInputInterpreter* pInput = m_pLooper->GetInputInterpreter();
    pInput->SetGameStatus(3);
    const int32_t iMe = m_pLooper->GetClientSim()->GetLocalPlayer(0); // the keyboard's player
    ASSERT_GE(iMe, 0);
    const uint32_t uMe = static_cast<uint32_t>(iMe);
    const auto fnKey = [&](int32_t iKey)
    {
        sInputEvent sEvent;
        sEvent.m_eType = E_INPUTEVENT::E_INPUTEVENT_KEY_UP;
        sEvent.m_eKey = iKey;
        sEvent.m_eModifiers = E_KEYMODIFER::E_KEYMODIFER_NONE;
        m_pEngines->GetInput()->GetEvents().Add(sEvent);
        pInput->ProcessInput();
        for (int32_t i = 0; i < 20; ++i)
        {
            Advance(0.1); // the server's answer and any reload
        }
    };
    sOrder100* pShield = NewOrderOf<sOrder100>(Car(uMe)->GetResidentID());
    pShield->m_uValue1 = static_cast<uint32_t>(k_SHIELD);
    pShield->m_uValue2 = 1;
    m_pServer->SendOrder(pShield, 0);
    GiveReady(uMe, k_BOOST, 1);
    ASSERT_EQ(Bonus(uMe).GetSelectedBonus(), k_BOOST);

    fnKey(E_KEYS::lk9); // freeze: not held
    EXPECT_EQ(Bonus(uMe).GetSelectedBonus(), k_BOOST);
    fnKey(E_KEYS::lk8); // shield: held, not selected
    EXPECT_EQ(Bonus(uMe).GetSelectedBonus(), k_SHIELD) << "selected by its key";
    EXPECT_EQ(Bonus(uMe).GetEntry(k_SHIELD).m_sState.m_uAmount, 1u) << "not launched";
    EXPECT_FALSE(Car(uMe)->IsShieldUp());
    fnKey(E_KEYS::lk8); // shield: selected and ready
    EXPECT_EQ(Bonus(uMe).GetEntry(k_SHIELD).m_sState.m_uAmount, 0u) << "launched";
    EXPECT_EQ(Bonus(uMe).GetEntry(k_BOOST).m_sState.m_uAmount, 1u);
    EXPECT_TRUE(Car(uMe)->IsShieldUp());
    pInput->SetGameStatus(0);
}

// A launched bonus: dying once "LifeTime" has passed (the order repeats until the status
// changes), destroyed "PostLifeTime" after its dying phase ended; the id goes back.
TEST_F(cPlayerManagerBonusTest, LaunchedBonusAgesAndIsDestroyed)
{
    StartGame({0, 0, 1});
    GiveReady(0, k_OIL, 1);
    // The slick is kept only when dropped from a car on its wheels.
    Launch(0);
    EXPECT_EQ(m_pPlayers->GetLaunchedBonusCount(), 0u) << "a car whose wheels touch nothing drops no slick";
    EXPECT_EQ(LastBonus(), nullptr);

    GiveReady(0, k_MORTAR, 1);
    Launch(0);
    cResidentCarBonus* pMortar = LastBonus();
    ASSERT_NE(pMortar, nullptr);
    const uint32_t uID = pMortar->GetResidentID();
    Advance(4.9);
    EXPECT_EQ(pMortar->GetLifeStatus(), cResidentCarBonus::E_CARBONUS_STATUS_LIVING);
    Advance(0.2); // "LifeTime" 5
    EXPECT_EQ(pMortar->GetLifeStatus(), cResidentCarBonus::E_CARBONUS_STATUS_DYING);
    // Its dying phase: "ExplosionTime" 0.8 s of post-step orders.
    sOrder* p75 = NewOrder(75, 9, uID);
    for (int32_t i = 0; i < 100 && pMortar->GetLifeStatus() != 2; ++i)
    {
        pMortar->ProcessOrder(p75);
        Advance(0.01);
    }
    FreeOrder(p75);
    ASSERT_EQ(pMortar->GetLifeStatus(), cResidentCarBonus::E_CARBONUS_STATUS_DEAD);
    Advance(0.4); // "PostLifeTime" 0.5
    EXPECT_NE(m_pLooper->GetWorldAccess()->GetResident(uID), nullptr);
    Advance(0.2);
    EXPECT_EQ(m_pLooper->GetWorldAccess()->GetResident(uID), nullptr) << "destroyed";
    EXPECT_EQ(m_pPlayers->GetLaunchedBonusCount(), 0u);
}

// With no player ahead of the launcher the mortar has no target; stopping the game destroys
// every launched bonus. (The leader it follows is shown by the played bonus scenes.)
TEST_F(cPlayerManagerBonusTest, MortarWithNobodyAheadAndStoppedWithTheGame)
{
    StartGame({0, 0, 1});
    GiveReady(0, k_MORTAR, 1);
    Launch(0);
    cResidentCarBonus* pMortar = LastBonus();
    ASSERT_NE(pMortar, nullptr);
    Advance(0.01);
    EXPECT_EQ(pMortar->GetTargetID(), 0u) << "nobody ahead of the launcher";
    EXPECT_FALSE(m_pEngines->GetGraph()->IsObjectVisible(Car(2)->GetMortarTargetMeshID()));

    Post(NewRequest(sRequestStartGame(0, 0)));
    EXPECT_EQ(m_pPlayers->GetLaunchedBonusCount(), 0u);
    EXPECT_EQ(LastBonus(), nullptr);
}
