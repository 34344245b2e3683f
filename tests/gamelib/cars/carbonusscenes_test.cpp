// Bonus scenes played whole: the server and client simulations run together, step by step, as
// the main loop runs them; a player's launch request goes to the server, the bonus resident it
// creates flies and meets its target through the challenges' contact rules, and the target car
// shows the effect for its duration and recovers.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "catomiccarbonus.h"
#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "cresidentcar.h"
#include "cresidentcarbonus.h"
#include "sdroadgraphs.h"
#include "../sim/serversimfixture.h"

namespace
{
constexpr int32_t k_ROCKET = 0, k_OIL = 1, k_BOOST = 2, k_EMP = 4, k_TRAP = 5, k_SHIELD = 7;
constexpr int32_t k_FREEZE = 8, k_TIMEWARP = 9, k_MORTAR = 10, k_FLASH = 11, k_NONE = 12;
constexpr int32_t k_THROTTLE = 1;
constexpr double k_STEP = 0.01; // the sample rules' simulation period

// Two players of two teams in a started race on a flat slab: player 0 launches, player 1 is
// the target. Each step is the main loop's: held controls to the cars, the cars' pre-step,
// the world's collision pass, the server step (the challenges' contact rules), the client
// post-step (the client challenge's contact rules, driving, physics, post-step), the server
// post-step (bonus ageing and ready orders) and a frame (the display matrices the targeting
// reads).
class cCarBonusSceneTest : public cServerSimFixture
{
protected:
    void SetUp() override
    {
        cServerSimFixture::SetUp();
        m_pEngines->GetDataBank()->SetLoopDelays(k_STEP, k_STEP);
        m_tModels.AddModel("scene/ground.ldo", {Ground()});
        // A world box around the scene (its six planes are solid) and the sample gravity.
        WriteTestFile("Bin/Universes/FrArena.ini", "[base]\nWorldUp=500,300,500\n"
                                                   "WorldDown=-500,-50,-500\nGravity=0,-9.81,0\n");
        WriteLevel();
        if (WithRoad())
        {
            WriteRoad();
        }
        StartRace();
    }
    void TearDown() override
    {
        Post(NewRequest(sRequestStartGame(0, 0)));
        Post(NewRequest(sRequestUnloadMap()));
        cServerSimFixture::TearDown();
    }

    // Scenes on the sample level's road rank the players by their advancement along it; the
    // others stand off any road, where nobody ranks and nobody is sent back onto it.
    virtual bool WithRoad() const { return false; }
    // The sample level's road, from behind the start grid to its start at the origin, then
    // straight to (88, 0, 88) and on; 30 units wide, as its definition says.
    void WriteRoad()
    {
        std::vector<uint8_t> aGraph;
        std::string sError;
        ASSERT_TRUE(sdRoadGraphs::Write((SampleDataFolder() / "Bin/Levels/").string(),
                                        "FrBistroDayRace", aGraph, sError))
            << sError;
        WriteTestFile("Bin/Levels/FrBistroDayRace.gra", std::string(aGraph.begin(), aGraph.end()));
        // What the map loader takes from the level's definition for the road: its width.
        m_pEngines->GetDataBank()->m_sWorldSettings.m_fRoadWidth = 30.0f;
    }
    static sTestMeshPart Ground()
    {
        const float x = 200.0f, z = 400.0f;
        return {{P3d(-x, 0, -z), P3d(-x, 0, z), P3d(x, 0, z), P3d(x, 0, -z)}, {0, 1, 3, 1, 2, 3}};
    }
    // The ground is a track part of the level, so that the contact rules see the cars touch it.
    void WriteLevel()
    {
        WriteTestFile("Bin/Descriptors/SceneGround.ini",
                      "[SceneGround]\nObjectType=trackpart\nFilename=\"scene/ground.ldo\"\n"
                      "CollisionMesh=\"scene/ground.ldo\"\n");
        WriteTestFile("Bin/Levels/FrBistroDayRace",
                      "[Ground]\nPosition=0,0,0\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
                      "Filename=\"SceneGround.ini\"\n");
    }
    void StartRace()
    {
        Post(NewRequest(sRequestGameStatus(k_LOCAL, 1)));
        for (int32_t i = 0; i < 2; ++i)
        {
            Join(i, k_LOCAL, false);
            Params().sPlayers[i].m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(i);
        }
        Post(NewRequest(sRequestCreateWorld(2)));
        // The level loader waits for time to pass: the clock ticks on every reading meanwhile.
        m_pEngines->SetClock(&TickingClock, &m_tClock);
        Post(NewRequest(sRequestLevelObjectFile("FrBistroDayRace")));
        m_pEngines->SetClock(&sFakeClock::Read, &m_tClock);
        m_pEngines->ReadClock();
        Post(NewRequest(sRequestGameStatus(k_LOCAL, 3)));
        Post(NewRequest(sRequestStartGame(1, 0)));
        for (int32_t iStep : {-2, -3, 3, 2, 1})
        {
            for (int32_t i = 0; i < 2; ++i)
            {
                Acknowledge(i, iStep);
            }
            Run(iStep > 0 ? 1.1 : 0.0);
        }
        m_tCore.ClearReports(); // the test models have no car parts
    }

    // One step of the main loop on the test's clock.
    void Step()
    {
        m_tClock.m_dNow += k_STEP;
        m_pEngines->ReadClock();
        SendHeldControls();
        cClientSim* pClient = m_pLooper->GetClientSim();
        pClient->PreSimLoop();
        SendWorldOrder(sOrderWorldCollisionStep::k_TYPE);
        m_pServer->UpdateSimLoop();
        pClient->PostSimLoop();
        ++Params().m_iSimLoop;
        m_pServer->PostSimLoop();
        SendWorldOrder(sOrderWorldPostStep::k_TYPE);
        // The frame: display matrices and views at the step (no device draws here).
        m_pLooper->GetWorldAccess()->UpdateViews(0.0);
    }
    void Run(double dSeconds)
    {
        const int32_t iSteps = static_cast<int32_t>(std::lround(dSeconds / k_STEP));
        for (int32_t i = 0; i < iSteps; ++i)
        {
            Step();
        }
    }
    // Steps until the condition holds, at most the seconds given; the seconds it took, or -1.
    double RunUntil(double dLimit, const std::function<bool()>& fnDone)
    {
        const int32_t iSteps = static_cast<int32_t>(std::lround(dLimit / k_STEP));
        for (int32_t i = 0; i < iSteps; ++i)
        {
            if (fnDone())
            {
                return i * k_STEP;
            }
            Step();
        }
        return fnDone() ? dLimit : -1.0;
    }
    // What the input step of the main loop sends: each held control of a playing player.
    void SendHeldControls()
    {
        for (uint32_t u = 0; u < 2; ++u)
        {
            const sPlayerData& rPlayer = m_pPlayers->GetPlayerData(u);
            for (uint32_t c = 0;
                 rPlayer.m_iState == E_PLAYER_STATE_PLAYING && c < sPlayerData::k_CONTROL_COUNT;
                 ++c)
            {
                if (rPlayer.m_auControls[c] == 0)
                {
                    continue;
                }
                sOrderCarControl* pOrder = NewOrderOf<sOrderCarControl>(rPlayer.m_uCarID);
                pOrder->m_iControl = static_cast<int32_t>(c);
                pOrder->m_uValue = rPlayer.m_auControls[c];
                m_pServer->SendOrder(pOrder, 4);
            }
        }
    }
    void SendWorldOrder(uint32_t uType)
    {
        sOrder sStep;
        sStep.SetTypeAndSize(uType, sizeof(sOrder));
        m_pLooper->GetWorldAccess()->ProcessOrder(&sStep);
    }
    void Press(uint32_t uPlayer, int32_t iControl, bool bPressed)
    {
        Post(NewRequest(sRequestCarControl(static_cast<uint8_t>(uPlayer), iControl, bPressed)));
    }

    cResidentCar* Car(uint32_t uPlayer) const
    {
        return dynamic_cast<cResidentCar*>(
            m_pLooper->GetWorldAccess()->GetResident(m_pPlayers->GetPlayerData(uPlayer).m_uCarID));
    }
    cAtomicCarBonus& Inventory(uint32_t uPlayer) const { return *Car(uPlayer)->GetBonusAtom(); }
    P3d Position(uint32_t uPlayer) const { return Car(uPlayer)->GetMatrix().GetPosition(); }
    // The car stands at the place, heading +z, at rest: the server's placing order.
    void Place(uint32_t uPlayer, const P3d& rPosition)
    {
        SendPlace(Car(uPlayer)->GetResidentID(), rPosition);
    }
    // The launcher behind, the target 20 units ahead on the same line, both away from the
    // level's own objects (unit cubes here); both settle.
    void LineUp(float fGap = 20.0f)
    {
        Place(0, P3d(30.0f, 0.6f, 50.0f));
        Place(1, P3d(30.0f, 0.6f, 50.0f + fGap));
        Run(1.0);
    }
    // A pick-up of the bonus (the challenges' amount order), selected by the player's request
    // and ready once the server's ready order came.
    void Pick(uint32_t uPlayer, int32_t eType)
    {
        sOrder100* pOrder = NewOrderOf<sOrder100>(Car(uPlayer)->GetResidentID());
        pOrder->m_uValue1 = static_cast<uint32_t>(eType);
        pOrder->m_uValue2 = 1;
        m_pServer->SendOrder(pOrder, 0);
        Post(NewRequest(sRequestSelectBonus(static_cast<uint8_t>(uPlayer), 0, eType)));
        ASSERT_GE(RunUntil(10.0, [&] { return Inventory(uPlayer).GetSelectedBonus() == eType; }),
                  0.0)
            << "never ready";
        Step(); // the car takes its target in its next step
    }
    // The server's tank value order, as it keeps the cars' tanks in step.
    void SetTank(uint32_t uPlayer, float fTank)
    {
        sOrderCarValue* pOrder = NewOrderOf<sOrderCarValue>(Car(uPlayer)->GetResidentID());
        pOrder->m_fValue = fTank;
        m_pServer->SendOrder(pOrder, 0);
    }
    void Launch(uint32_t uPlayer)
    {
        Post(NewRequest(sRequestLaunchBonus(static_cast<uint8_t>(uPlayer))));
    }
    // The bonus residents in the world, by type.
    cResidentCarBonus* FindBonus(int32_t eType) const
    {
        for (uint32_t uID = 1; uID < 256; ++uID)
        {
            auto* p =
                dynamic_cast<cResidentCarBonus*>(m_pLooper->GetWorldAccess()->GetResident(uID));
            if (p != nullptr && p->GetBonusType() == eType)
            {
                return p;
            }
        }
        return nullptr;
    }
    bool Visible(uint32_t uObjectID) const
    {
        return uObjectID != 0 && m_pEngines->GetGraph()->IsObjectVisible(uObjectID);
    }
    // Every bonus resident the server made is gone again, and nothing was reported.
    void ExpectCleanEnd()
    {
        Run(2.0);
        EXPECT_EQ(m_pPlayers->GetLaunchedBonusCount(), 0u);
        for (int32_t e = 0; e < k_NONE; ++e)
        {
            EXPECT_EQ(FindBonus(e), nullptr) << "bonus resident of type " << e << " left";
        }
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
    }

    static double TickingClock(void* pContext)
    {
        return static_cast<sFakeClock*>(pContext)->m_dNow += 0.01;
    }
};
} // namespace

// Launched at the car ahead, each bonus reaches it (or every car of the other team), has its
// effect for its duration and lets the car go again; the launcher's own car is left alone and
// the bonus resident, when there is one, is gone at the end.
TEST_F(cCarBonusSceneTest, LaunchedAtTheCarAheadItHitsAndWearsOff)
{
    struct sRow
    {
        const char* m_pName;
        int32_t m_eType;
        std::function<bool(const cResidentCar&)> m_fnActive; // the effect shows on the car
        double m_dDuration;                                  // seconds, 0 when not fixed
    };
    const sRow aRows[] = {
        {"rocket throws the car", k_ROCKET,
         [](const cResidentCar& r) { return r.GetMatrix().GetPosition().y > 1.0f; }, 0.0},
        {"freeze ray", k_FREEZE,
         [this](const cResidentCar& r)
         { return r.GetFreezeCounter() >= 0 && Visible(r.GetFrozenMeshID()); },
         2.5},
        {"EMP drain", k_EMP,
         [this](const cResidentCar& r)
         { return r.GetEMPCounter() >= 0 && Visible(r.GetEMPTargetMeshID()); },
         4.0},
        {"flash", k_FLASH, [](const cResidentCar& r) { return r.GetFlashStart() >= 0.0; }, 3.0},
        {"time warp", k_TIMEWARP,
         [](const cResidentCar& r) { return r.GetWarpPendingCounter() >= 0; }, 6.0},
    };
    for (const sRow& r : aRows)
    {
        SCOPED_TRACE(r.m_pName);
        LineUp();
        Pick(0, r.m_eType);
        SetTank(1, 100.0f);
        Launch(0);
        EXPECT_EQ(Inventory(0).GetEntry(r.m_eType).m_sState.m_uAmount, 0u) << "launched";
        ASSERT_GE(RunUntil(3.0, [&] { return r.m_fnActive(*Car(1)); }), 0.0) << "never hit";
        EXPECT_FALSE(r.m_fnActive(*Car(0))) << "the launcher is spared";
        double dLasted = 0.0;
        if (r.m_eType == k_EMP)
        {
            dLasted = 0.5;
            Run(dLasted);
            EXPECT_LT(Car(1)->GetTank(), 60.0f) << "drained, a unit a step";
        }
        const double dRest = RunUntil(10.0, [&] { return !r.m_fnActive(*Car(1)); });
        ASSERT_GE(dRest, 0.0) << "never wore off";
        dLasted += dRest;
        if (r.m_dDuration > 0.0)
        {
            EXPECT_NEAR(dLasted, r.m_dDuration, 0.05) << "for its duration";
        }
        else
        {
            EXPECT_GT(dLasted, 0.3);
        }
        if (r.m_eType == k_EMP)
        {
            EXPECT_EQ(Car(1)->GetEMPCounter(), -1);
            SetTank(1, 100.0f);
            Run(0.5);
            EXPECT_EQ(Car(1)->GetTank(), 100.0f) << "the drain is over";
        }
        if (r.m_eType == k_TIMEWARP)
        {
            EXPECT_LT(Car(0)->GetWarpSleepCounter(), 0) << "the launcher's own pace ends with it";
        }
        Run(3.0);
        EXPECT_FALSE(r.m_fnActive(*Car(1))) << "recovered";
        EXPECT_LT(Position(1).y, 1.0f) << "back on the ground";
        ExpectCleanEnd();
    }
}

// Dropped behind the car ahead, a slick or a trap catches the car that follows over it; the
// effect lasts its "EffectTime" 2 s (a slick makes a fast car skid) and the bonus is gone after.
TEST_F(cCarBonusSceneTest, DroppedBeforeTheFollowingCarItCatchesIt)
{
    struct sRow
    {
        const char* m_pName;
        int32_t m_eType;
        std::function<bool(const cResidentCar&)> m_fnActive;
    };
    const sRow aRows[] = {
        {"oil", k_OIL, [](const cResidentCar& r) { return r.GetOilCounter() >= 0; }},
        {"trap", k_TRAP, [](const cResidentCar& r) { return r.GetTrapCounter() >= 0; }},
    };
    for (const sRow& r : aRows)
    {
        SCOPED_TRACE(r.m_pName);
        Place(0, P3d(30.0f, 0.6f, -100.0f));
        Place(1, P3d(30.0f, 0.6f, -120.0f));
        Run(1.0);
        Press(0, k_THROTTLE, true);
        Press(1, k_THROTTLE, true);
        Run(2.0);
        Pick(0, r.m_eType);
        ASSERT_GT(Car(1)->GetForwardSpeed(), 5.0f);
        Launch(0);
        ASSERT_NE(FindBonus(r.m_eType), nullptr) << "dropped";
        ASSERT_GE(RunUntil(5.0, [&] { return r.m_fnActive(*Car(1)); }), 0.0) << "never caught";
        EXPECT_FALSE(r.m_fnActive(*Car(0))) << "the launcher drove on";
        float fWobble = 0.0f;
        const double dLasted =
            RunUntil(5.0,
                     [&]
                     {
                         fWobble = std::max(fWobble, std::fabs(Car(1)->GetSteeringAngle()));
                         return !r.m_fnActive(*Car(1));
                     });
        EXPECT_NEAR(dLasted, 2.0, 0.05) << "for its duration";
        if (r.m_eType == k_OIL)
        {
            EXPECT_GT(fWobble, 0.05f) << "the fast car skids";
        }
        Press(0, k_THROTTLE, false);
        Press(1, k_THROTTLE, false);
        ExpectCleanEnd();
    }
}

// A raised shield hides its car from the rocket's aim and takes the blast of a rocket fired
// straight at it for its "LifeTime" 6 s; once it is down, the next rocket throws the car.
TEST_F(cCarBonusSceneTest, ShieldTakesTheRocketForItsDuration)
{
    LineUp();
    Pick(1, k_SHIELD);
    Launch(1);
    ASSERT_TRUE(Car(1)->IsShieldUp());
    Pick(0, k_ROCKET);
    EXPECT_EQ(Car(0)->GetBonusTarget(), 0u) << "a shielded car is no target";
    Launch(0);
    float fTop = 0.0f;
    // 20 units at 60 a second, then "ExplosionTime" 0.8 s: well before its 5 s life ends.
    ASSERT_GE(RunUntil(2.0,
                       [&]
                       {
                           fTop = std::max(fTop, Position(1).y);
                           return FindBonus(k_ROCKET) == nullptr;
                       }),
              0.0)
        << "the rocket never met the shielded car";
    EXPECT_LT(fTop, 0.5f) << "the shield took the blast";
    const double dShield = RunUntil(6.0, [&] { return !Car(1)->IsShieldUp(); });
    EXPECT_GT(dShield, 0.0);
    EXPECT_FALSE(m_pEngines->GetCollision()->IsObjectEnabled(Car(1)->GetShieldSphereID()))
        << "down after its six seconds";

    Pick(0, k_ROCKET);
    EXPECT_EQ(Car(0)->GetBonusTarget(), Car(1)->GetResidentID());
    Launch(0);
    ASSERT_GE(RunUntil(3.0, [&] { return Position(1).y > 1.0f; }), 0.0) << "thrown this time";
    ExpectCleanEnd();
}

// A boost pushes its own car for its "LifeTime" 3 s, then stops; the other car stays put.
TEST_F(cCarBonusSceneTest, BoostPushesItsCarForItsDuration)
{
    Place(0, P3d(30.0f, 0.6f, -100.0f));
    Place(1, P3d(36.0f, 0.6f, -100.0f));
    Run(1.0);
    Pick(0, k_BOOST);
    const P3d vStart0 = Position(0), vStart1 = Position(1);
    Launch(0);
    ASSERT_GE(Car(0)->GetBoostCounter(), 0);
    const double dLasted = RunUntil(5.0, [&] { return Car(0)->GetBoostCounter() < 0; });
    EXPECT_NEAR(dLasted, 3.0, 0.05) << "for its duration";
    EXPECT_GT(Position(0).z, vStart0.z + 1.0f) << "pushed ahead";
    EXPECT_NEAR(Position(1).z, vStart1.z, 0.2f) << "only the launcher";
    const float fSpeed = Car(0)->GetForwardSpeed();
    Run(1.0);
    EXPECT_LT(Car(0)->GetForwardSpeed(), fSpeed) << "no push once it is over";
    ExpectCleanEnd();
}

// A homing bonus launched with no car in its sights (the other car stands behind) flies on
// until its life ends and is destroyed without a report; nobody is hit.
TEST_F(cCarBonusSceneTest, WithoutATargetTheBonusEndsCleanly)
{
    for (int32_t eType : {k_ROCKET, k_FREEZE})
    {
        SCOPED_TRACE(eType);
        Place(0, P3d(30.0f, 0.6f, 0.0f));
        Place(1, P3d(30.0f, 0.6f, -30.0f));
        Run(1.0);
        Pick(0, eType);
        EXPECT_EQ(Car(0)->GetBonusTarget(), 0u);
        Launch(0);
        ASSERT_NE(FindBonus(eType), nullptr);
        EXPECT_GE(RunUntil(20.0, [&] { return FindBonus(eType) == nullptr; }), 1.0)
            << "flew on, then was destroyed";
        EXPECT_LT(Car(1)->GetFreezeCounter(), 0);
        EXPECT_LT(Position(1).y, 0.5f) << "the car behind was never hit";
        ExpectCleanEnd();
    }
}

// A homing bonus whose target leaves the world in mid-flight (its player's machine is lost
// and the server destroys the car) flies on and ends cleanly.
class cCarBonusTargetLeavesTest : public cCarBonusSceneTest,
                                  public ::testing::WithParamInterface<int32_t>
{
};

TEST_P(cCarBonusTargetLeavesTest, TheBonusEndsCleanly)
{
    const int32_t eType = GetParam();
    Place(0, P3d(30.0f, 0.6f, 0.0f));
    Place(1, P3d(30.0f, 0.6f, 50.0f)); // in range of both, a second's flight or more
    Run(1.0);
    Pick(0, eType);
    EXPECT_EQ(Car(0)->GetBonusTarget(), Car(1)->GetResidentID());
    Launch(0);
    ASSERT_NE(FindBonus(eType), nullptr);
    Step();
    m_pPlayers->SetPlayerState(1, E_PLAYER_STATE_DISCONNECTED);
    m_pPlayers->DestroyPlayerCar(1);
    Step();
    ASSERT_EQ(Car(1), nullptr) << "the target left the world";
    EXPECT_GE(RunUntil(20.0, [&] { return FindBonus(eType) == nullptr; }), 0.5)
        << "flew on, then was destroyed";
    ExpectCleanEnd();
}

INSTANTIATE_TEST_SUITE_P(HomingBonuses, cCarBonusTargetLeavesTest,
                         ::testing::Values(k_ROCKET, k_FREEZE));

class cCarBonusRoadSceneTest : public cCarBonusSceneTest
{
protected:
    bool WithRoad() const override { return true; }
};

// The mortar goes for the leader of the other team as the client simulation ranks the players
// on the road: the car ahead of the launcher is marked, the shell falls on it when its life
// ends and throws it, the marker goes and the car lands again. With the launcher's team ahead
// the mortar has no target.
TEST_F(cCarBonusRoadSceneTest, MortarFallsOnTheLeaderOfTheOtherTeam)
{
    const auto fnOnTheRoad = [this](uint32_t uPlayer, float fAlong)
    { Place(uPlayer, P3d(fAlong, 0.6f, fAlong)); };
    fnOnTheRoad(0, 10.0f);
    fnOnTheRoad(1, 40.0f);
    Run(1.0);
    ASSERT_GT(m_pLooper->GetClientSim()->GetPlayerAdvancement(1),
              m_pLooper->GetClientSim()->GetPlayerAdvancement(0));
    Pick(0, k_MORTAR);
    Launch(0);
    cResidentCarBonus* pMortar = FindBonus(k_MORTAR);
    ASSERT_NE(pMortar, nullptr);
    Step();
    EXPECT_EQ(pMortar->GetTargetID(), Car(1)->GetResidentID()) << "the leader";
    EXPECT_TRUE(Visible(Car(1)->GetMortarTargetMeshID())) << "marked";
    EXPECT_FALSE(Visible(Car(0)->GetMortarTargetMeshID()));
    ASSERT_GE(RunUntil(6.0, [&] { return Position(1).y > 1.0f; }), 4.0)
        << "falls when its life ends";
    EXPECT_FALSE(Visible(Car(1)->GetMortarTargetMeshID())) << "the marker went";
    EXPECT_LT(Position(0).y, 0.5f) << "the launcher is spared";
    EXPECT_GE(RunUntil(6.0, [&] { return Position(1).y < 0.5f; }), 0.0) << "lands again";
    ExpectCleanEnd();

    // The launcher ahead: nobody of the other team leads, no target.
    fnOnTheRoad(0, 60.0f);
    fnOnTheRoad(1, 20.0f);
    Run(1.0);
    Pick(0, k_MORTAR);
    Launch(0);
    pMortar = FindBonus(k_MORTAR);
    ASSERT_NE(pMortar, nullptr);
    Run(1.0);
    EXPECT_EQ(pMortar->GetTargetID(), 0u);
    EXPECT_FALSE(Visible(Car(1)->GetMortarTargetMeshID()));
    float fTop = 0.0f;
    EXPECT_GE(RunUntil(8.0,
                       [&]
                       {
                           fTop = std::max(fTop, std::max(Position(0).y, Position(1).y));
                           return FindBonus(k_MORTAR) == nullptr;
                       }),
              3.0)
        << "ends with its life";
    EXPECT_LT(fTop, 0.5f) << "falls on nobody";
    ExpectCleanEnd();
}

// A mortar whose target leaves the world before the shell falls makes no explosion and ends
// cleanly with its life; the launcher is not hit in its stead.
TEST_F(cCarBonusRoadSceneTest, MortarWhoseTargetLeavesEndsCleanly)
{
    Place(0, P3d(10.0f, 0.6f, 10.0f));
    Place(1, P3d(40.0f, 0.6f, 40.0f));
    Run(1.0);
    Pick(0, k_MORTAR);
    Launch(0);
    cResidentCarBonus* pMortar = FindBonus(k_MORTAR);
    ASSERT_NE(pMortar, nullptr);
    Run(1.0);
    ASSERT_EQ(pMortar->GetTargetID(), Car(1)->GetResidentID());
    m_pPlayers->SetPlayerState(1, E_PLAYER_STATE_DISCONNECTED);
    m_pPlayers->DestroyPlayerCar(1);
    float fTop = 0.0f;
    EXPECT_GE(RunUntil(8.0,
                       [&]
                       {
                           fTop = std::max(fTop, Position(0).y);
                           return FindBonus(k_MORTAR) == nullptr;
                       }),
              3.0)
        << "ends with its life";
    EXPECT_LT(fTop, 0.5f) << "no explosion";
    ExpectCleanEnd();
}
