#include "cclientchallenge.h"

#include <cmath>
#include <cstring>

#include "canimmanager.h"
#include "cresidentcarbonus.h"
#include "cresidentcarbonusrocket.h"
#include "sorder.h"
#include "cdatabank.h"
#include "cnet.h"
#include "cengineodecollision.h"
#include "cresident.h"
#include "cresidentforceemitter.h"
#include "cresidentlooping.h"
#include "cworldaccess.h"
#include "racefixture.h"
#include "contacthelpers.h"
#include "cresidentcarbonusobstacle.h"
#include "cresidentjointprimitive.h"
#include "screationorders.h"

namespace
{
using cClientChallengeTest = cRaceFixture;
} // namespace

// The sample race level's zones reach the client challenge as their creation orders.
TEST_F(cClientChallengeTest, KeepsTheLevelsZonesAndSwitchesTheirCollisionWithTheGame)
{
    StartRace(1, 1.0f);
    const cClientChallenge::sZone& rArea = m_tClient.GetGameArea();
    ASSERT_NE(rArea.m_uResID, 0u);
    EXPECT_EQ(rArea.m_vHalfSizes, P3d(200.0f, 60.0f, 200.0f)) << "GameArea.ini";
    EXPECT_NE(m_tClient.GetCameraArea().m_uResID, 0u);
    EXPECT_NE(m_tClient.GetMinimap().m_uResID, 0u);
    EXPECT_NE(m_tClient.GetFogID(), 0u);
    // Fog.ini: its record reaches the renderer.
    EXPECT_EQ(m_tModels.m_tFog.m_iType, 2);
    EXPECT_FLOAT_EQ(m_tModels.m_tFog.m_fMinFarClip, 800.0f);
    EXPECT_EQ(m_tModels.m_tFog.m_aColor[2], 212);
    EXPECT_EQ(m_tClient.GetDetectionZones().GetSize(), 2u) << "the AIDetect and AIRepulsor zones";

    const uint32_t uAreaObject =
        m_pLooper->GetWorldAccess()->GetResident(rArea.m_uResID)->GetMainObjectID();
    ASSERT_NE(uAreaObject, 0u);
    sOrderGameStart* pStart = NewOrderOf<sOrderGameStart>();
    pStart->m_uStart = 1;
    m_tClient.ProcessOrder(pStart);
    EXPECT_FALSE(m_pEngines->GetCollision()->IsObjectEnabled(uAreaObject)) << "during play";
    // CameraArea.ini: a box of 60 x 20 x 60 around the origin holds the racer's chase camera
    // while the car is in it.
    const P3d vCar(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(Car(0)->GetCamera().KeepInsideArea(P3d(100.0f, 5.0f, -50.0f), vCar, 3),
              P3d(30.0f, 5.0f, -30.0f));
    pStart->m_uStart = 0;
    m_tClient.ProcessOrder(pStart);
    EXPECT_TRUE(m_pEngines->GetCollision()->IsObjectEnabled(uAreaObject)) << "the editor picks it";
    FreeOrder(pStart);

    // A second minimap is reported and replaces the first.
    sOrderMinimapCreate* pMinimap = NewOrderOf<sOrderMinimapCreate>();
    pMinimap->m_uID = 4000;
    m_tCore.ClearReports();
    m_tClient.ProcessOrder(pMinimap);
    FreeOrder(pMinimap);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "Minimap object already exists"))
        << m_tCore.DescribeReports();
    EXPECT_EQ(m_tClient.GetMinimap().m_uResID, 4000u);

    // Destroying a zone forgets it; a detection zone leaves the list.
    sOrderDestroy* pDestroy = NewOrderOf<sOrderDestroy>();
    pDestroy->m_uResidentID = rArea.m_uResID;
    m_tClient.ProcessOrder(pDestroy);
    EXPECT_EQ(m_tClient.GetGameArea().m_uResID, 0u);
    pDestroy->m_uResidentID = m_tClient.GetFogID();
    m_tClient.ProcessOrder(pDestroy);
    EXPECT_EQ(m_tClient.GetFogID(), 0u);
    EXPECT_EQ(m_tModels.m_tFog.m_iType, 0) << "the fog goes with its object";
    pDestroy->m_uResidentID = m_tClient.GetDetectionZones()[0];
    m_tClient.ProcessOrder(pDestroy);
    EXPECT_EQ(m_tClient.GetDetectionZones().GetSize(), 1u);
    FreeOrder(pDestroy);
}

// A count-down go stamps the start time only when the scoring asks for it; in solo nothing
// is driven locally.
TEST_F(cClientChallengeTest, CountDownGoStampsTheStartTimeWhenTheScoringAsksForIt)
{
    StartRace(1, 1.0f);
    struct sRow
    {
        bool m_bShowScores;
        float m_fStep;
        bool m_bStamped;
    };
    const sRow aRows[] = {{true, 1.0f, false}, {true, 0.0f, true}, {false, 0.0f, false}};
    for (const sRow& r : aRows)
    {
        SCOPED_TRACE(r.m_fStep);
        m_tClient.Init(m_pLooper->GetWorldAccess(), m_pEngines, m_pLooper->GetClientSim());
        Params().m_sRaceParams.m_sScoring.m_bShowScores = r.m_bShowScores;
        sOrderValidation* pOrder = NewOrderOf<sOrderValidation>();
        pOrder->m_iKind = 0;
        pOrder->m_fValue = r.m_fStep;
        pOrder->m_uFlag = 1;
        m_tClient.MarkLocallyDriven(12);
        m_tClient.ProcessOrder(pOrder);
        FreeOrder(pOrder);
        EXPECT_EQ(m_tClient.GetStartTime() >= 0.0, r.m_bStamped);
        EXPECT_EQ(m_tClient.GetLocallyDriven().GetSize(), 0u);
    }
}

// Explosion and shield pushes: MaxPower at the centre, MinPower at the radius, falling on to 0
// beyond it; a radius of 0 or less (a damaged tuning file) pushes nothing.
TEST(cClientChallengePushes, FallLinearlyWithDistanceAndNeedARadius)
{
    struct sRow
    {
        const char* m_pName;
        float m_fDistance, m_fRadius;
        float m_fMagnitude;
    };
    const sRow aRows[] = {
        {"at the centre", 0.0f, 10.0f, 0.0f}, // zero vector: no direction
        {"half way", 5.0f, 10.0f, 600.0f},    {"at the radius", 10.0f, 10.0f, 200.0f},
        {"beyond", 15.0f, 10.0f, 0.0f},       {"far beyond stops at 0", 40.0f, 10.0f, 0.0f},
        {"no radius", 5.0f, 0.0f, 0.0f},      {"negative radius", 5.0f, -3.0f, 0.0f},
    };
    for (const sRow& r : aRows)
    {
        SCOPED_TRACE(r.m_pName);
        const P3d vPush = cClientChallenge::ComputeExplosionPush(
            P3d(1.0f, 0.0f, 0.0f), P3d(1.0f, 0.0f, r.m_fDistance), 1000.0f, 200.0f, r.m_fRadius);
        EXPECT_FLOAT_EQ(vPush.z, r.m_fMagnitude);
        EXPECT_EQ(vPush.x, 0.0f);
    }
    // The shield: five times as strong, measured from the target's sphere beyond the radius.
    EXPECT_FLOAT_EQ(cClientChallenge::ComputeShieldPush(P3d(0, 0, 0), P3d(0, 0, 12.0f), 2.0f,
                                                        1000.0f, 200.0f, 10.0f)
                        .z,
                    5.0f * 200.0f);
    EXPECT_FLOAT_EQ(cClientChallenge::ComputeShieldPush(P3d(0, 0, 0), P3d(0, 0, 5.0f), 2.0f,
                                                        1000.0f, 200.0f, 10.0f)
                        .z,
                    5.0f * 600.0f);
    EXPECT_EQ(cClientChallenge::ComputeShieldPush(P3d(0, 0, 0), P3d(0, 0, 5.0f), 2.0f, 1000.0f,
                                                  200.0f, 0.0f)
                  .z,
              0.0f);
}

// A rocket touching another car starts dying on this workstation at once; touching its own
// launcher's car it flies on.
TEST_F(cClientChallengeTest, ARocketDiesOnContactExceptWithItsLaunchersCar)
{
    StartRace(2, 1.0f);
    Park(1);
    PlaceCar(0, P3d(-100.0f, 40.0f, -150.0f)); // in the air: the rocket touches nothing else
    sOrderRocketCreate* pOrder = NewOrderOf<sOrderRocketCreate>();
    const uint32_t uID = m_pLooper->GetClientSim()->GetIdManager().GetID();
    pOrder->m_uID = uID;
    pOrder->m_uCarID = Car(0)->GetResidentID();
    pOrder->m_iLauncher = 0;
    m_pServer->SendOrder(pOrder, 0);
    const cResidentCarBonus* pRocket =
        dynamic_cast<const cResidentCarBonus*>(m_pLooper->GetWorldAccess()->GetResident(uID));
    ASSERT_NE(pRocket, nullptr);
    const P3d vRocket = pRocket->GetMatrix().GetPosition();

    PlaceCar(0, vRocket);
    m_tClient.Update();
    EXPECT_EQ(pRocket->GetLifeStatus(), cResidentCarBonus::E_CARBONUS_STATUS_LIVING)
        << "its launcher's car";
    Park(0);
    PlaceCar(1, vRocket);
    m_tClient.Update();
    EXPECT_EQ(pRocket->GetLifeStatus(), cResidentCarBonus::E_CARBONUS_STATUS_DYING);
}

namespace
{
template <typename T> const T* FindResident(cWorldAccess* pWorld)
{
    for (uint32_t u = 1; u < 4096; ++u)
        if (const T* p = dynamic_cast<const T*>(pWorld->GetResident(u)))
            return p;
    return nullptr;
}
} // namespace

// The sample level's fan and looping: while the car stands in the fan's box its force manager
// carries the fan's force, and the first step outside takes it away again; the looping's box is
// held while the car touches it and let go at the first step without contact.
TEST_F(cClientChallengeTest, ZoneTrackersFollowTheCarIntoAndOutOfAFanAndALooping)
{
    StartRace(1, 1.0f);
    cWorldAccess* pWorld = m_pLooper->GetWorldAccess();
    const cResidentForceEmitter* pFan = FindResident<cResidentForceEmitter>(pWorld);
    const cResidentLooping* pLooping = FindResident<cResidentLooping>(pWorld);
    ASSERT_NE(pFan, nullptr);
    ASSERT_NE(pLooping, nullptr);
    ASSERT_FALSE(pFan->GetForce() == P3d(0.0f, 0.0f, 0.0f));
    cForceManager& rForces = m_tClient.GetForceManager(0);
    // Fan.ini: a box 10 x 6 x 20 in front of the fan.
    const P3d vInFan = pFan->GetMatrix().GetPosition() + P3d(0.0f, 2.0f, 10.0f);
    for (int32_t iStep = 0; iStep < 2; ++iStep)
    {
        SCOPED_TRACE(iStep);
        PlaceCar(0, vInFan);
        m_tClient.Update();
        EXPECT_EQ(m_tClient.GetEmitterTracker(0).m_uCurrent, pFan->GetResidentID());
        EXPECT_EQ(rForces.GetEmitterForce(), pFan->GetForce()) << "counted once, however long";
    }
    Park(0);
    m_tClient.Update();
    EXPECT_EQ(m_tClient.GetEmitterTracker(0).m_uCurrent, 0u);
    EXPECT_EQ(rForces.GetEmitterForce(), P3d(0.0f, 0.0f, 0.0f));

    // Looping.ini: a box 20 x 40 x 40 around the loop.
    PlaceCar(0, pLooping->GetMatrix().GetPosition() + P3d(0.0f, 2.0f, 0.0f));
    m_tClient.Update();
    EXPECT_EQ(m_tClient.GetLoopingTracker(0).m_uCurrent, pLooping->GetResidentID());
    EXPECT_EQ(m_tClient.GetLoopingTracker(0).m_uNew, 0u) << "consumed by the step";
    Park(0);
    m_tClient.Update();
    EXPECT_EQ(m_tClient.GetLoopingTracker(0).m_uCurrent, 0u);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// Once the rocket explodes its sphere throws the cars it reaches up and away from the centre, with
// half the explosion's push: a still car of another player as much as the launcher's own.
TEST_F(cClientChallengeTest, AnExplodingRocketThrowsTheCarsItsSphereReaches)
{
    StartRace(2, 1.0f);
    Park(1);
    PlaceCar(0, P3d(-100.0f, 40.0f, -150.0f));
    sOrderRocketCreate* pOrder = NewOrderOf<sOrderRocketCreate>();
    const uint32_t uID = m_pLooper->GetClientSim()->GetIdManager().GetID();
    pOrder->m_uID = uID;
    pOrder->m_uCarID = Car(0)->GetResidentID();
    pOrder->m_iLauncher = 0;
    m_pServer->SendOrder(pOrder, 0);
    const cResidentCarBonusRocket* pRocket =
        dynamic_cast<const cResidentCarBonusRocket*>(m_pLooper->GetWorldAccess()->GetResident(uID));
    ASSERT_NE(pRocket, nullptr);
    const P3d vRocket = pRocket->GetMatrix().GetPosition();
    PlaceCar(1, vRocket);
    m_tClient.Update();
    ASSERT_EQ(pRocket->GetLifeStatus(), cResidentCarBonus::E_CARBONUS_STATUS_DYING);
    // The dying step lights the explosion.
    sOrderPhysicsStep sStep;
    sStep.m_uNoPhysics = 0;
    sStep.SetTypeAndSize(75, GetOrderCatalogueEntry(75).m_uMinSize);
    sStep.SetResidentID(uID);
    m_pLooper->GetWorldAccess()->ProcessOrder(&sStep);
    ASSERT_NE(pRocket->GetExplosionSphere(), 0u);

    PlaceCar(1, vRocket + P3d(3.0f, 0.0f, 0.0f));
    m_tClient.Update();
    const P3d vThrown = m_tClient.GetForceManager(1).GetTotal();
    EXPECT_GT(vThrown.y, 0.0f) << "up";
    EXPECT_GT(vThrown.x, 0.0f) << "away from the centre";

    // The launcher's own car, at the same place.
    Park(1);
    PlaceCar(0, vRocket + P3d(3.0f, 0.0f, 0.0f));
    m_tClient.Update();
    const P3d vOwn = m_tClient.GetForceManager(0).GetTotal();
    EXPECT_FLOAT_EQ(vOwn.y, vThrown.y);
    EXPECT_FLOAT_EQ(vOwn.x, vThrown.x);
    const sCarBonusRocket& r = m_pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusRocket;
    EXPECT_GE(vOwn.y, 0.5f * 0.4f * r.MaxPower) << "the lift never falls below its floor";
}

// In network play an object that this workstation hit stays driven here while the relayed states
// of its owner are older than the hit; the states kept to smooth it are forgotten at the hit and
// at each such relay;
// a relayed state as new as the hit hands it back.
TEST_F(cClientChallengeTest, ARelayedStateOlderThanTheLocalHitKeepsTheObjectDrivenHere)
{
    StartRace(1, 1.0f);
    cResidentCar* pCar = Car(0);
    const uint32_t uID = pCar->GetResidentID();
    m_pEngines->GetNet()->SetLocalPort(0); // the game's own port may be held by another test
    m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SERVER);
    ASSERT_EQ(m_pEngines->GetNet()->GetStatus(), E_NET_STATUS_SERVER);
    Params().m_iSimLoop = 100;
    sPhysicObjectState asStates[sStampedFrame::k_STATES] = {};
    pCar->AddStampedFrame(asStates, 80, 0.0f, 0.0f);
    ASSERT_EQ(pCar->GetLastFrameStamp(), 80u);
    m_tClient.MarkLocallyDriven(uID);
    ASSERT_EQ(m_tClient.GetLocallyDriven().GetSize(), 1u);
    EXPECT_EQ(pCar->GetLastFrameStamp(), 0u) << "the hit forgets the server's states at once";
    const auto Relay = [&](uint32_t uStamp)
    {
        sOrderObjectState* pOrder = NewOrderOf<sOrderObjectState>(uID);
        pOrder->m_iWorkstation = 5;
        pOrder->m_uStamp = uStamp;
        m_tClient.ProcessOrder(pOrder);
        FreeOrder(pOrder);
    };
    pCar->AddStampedFrame(asStates, 95, 0.0f, 0.0f);
    ASSERT_EQ(pCar->GetLastFrameStamp(), 95u);
    // The host's own object states carry its workstation 0: they are no relay of anybody's.
    sOrderObjectState* pOwn = NewOrderOf<sOrderObjectState>(uID);
    pOwn->m_iWorkstation = 0;
    pOwn->m_uStamp = 0;
    m_tClient.ProcessOrder(pOwn);
    FreeOrder(pOwn);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tClient.GetLocallyDriven().GetSize(), 1u);
    EXPECT_EQ(pCar->GetLastFrameStamp(), 95u) << "the host's own state changes nothing";
    Relay(90);
    EXPECT_EQ(m_tClient.GetLocallyDriven().GetSize(), 1u) << "older than the hit";
    EXPECT_EQ(pCar->GetLastFrameStamp(), 0u) << "the kept states are forgotten";
    pCar->AddStampedFrame(asStates, 101, 0.0f, 0.0f);
    Relay(100);
    EXPECT_EQ(m_tClient.GetLocallyDriven().GetSize(), 0u) << "as new as the hit";
    EXPECT_EQ(pCar->GetLastFrameStamp(), 101u);
    m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
}

// A raised shield throws a car that comes within its radius away from the shield's owner, with
// the shield-hit vibration; the owner himself is not pushed, and a lowered shield pushes nobody.
TEST_F(cClientChallengeTest, ARaisedShieldPushesAnotherCarAway)
{
    StartRace(2, 1.0f);
    cResidentCar* pOwner = Car(0);
    auto fnSend = [this, pOwner](uint32_t uType, int32_t a, int32_t b)
    {
        sOrder* pOrder = NewOrder(uType, 16, pOwner->GetResidentID());
        std::memcpy(reinterpret_cast<uint8_t*>(pOrder) + 8, &a, 4);
        std::memcpy(reinterpret_cast<uint8_t*>(pOrder) + 12, &b, 4);
        m_pServer->SendOrder(pOrder, 0);
    };
    constexpr int32_t k_SHIELD = 7;
    const P3d vOwner(-100.0f, 40.0f, -150.0f);
    Park(1);
    PlaceCar(0, vOwner);
    fnSend(100, k_SHIELD, 1); // picked up
    fnSend(97, 5, k_SHIELD);  // selected, loaded, launched
    fnSend(97, 1, k_SHIELD);
    fnSend(97, 2, k_SHIELD);
    ASSERT_TRUE(pOwner->IsShieldUp());

    PlaceCar(0, vOwner);
    PlaceCar(1, vOwner + P3d(3.0f, 0.0f, 0.0f));
    m_tClient.Update();
    const P3d vPushed = m_tClient.GetForceManager(1).GetTotal();
    EXPECT_GT(vPushed.x, 100.0f) << "away from the shield";
    EXPECT_NEAR(vPushed.z, 0.0f, 0.05f * vPushed.x);
    const P3d vOwn = m_tClient.GetForceManager(0).GetTotal();
    EXPECT_EQ(vOwn.x, 0.0f) << "the owner stands firm";

    // Beyond the radius and the other car's size: nothing.
    Park(1);
    m_tClient.Update();
    PlaceCar(1, vOwner + P3d(9.0f, 0.0f, 0.0f));
    m_tClient.Update();
    EXPECT_EQ(m_tClient.GetForceManager(1).GetTotal().x, 0.0f);
}

namespace
{
P3d ObjectPosition(cEngines* pEngines, uint32_t uObject)
{
    lgMatrix m;
    pEngines->GetCollision()->GetObjectMatrix(uObject, m);
    return m.GetPosition();
}
} // namespace

// The sample level's swing (a joint primitive that takes forces) and an obstacle dropped by a
// car: a raised shield pushes them away from the shield, an exploding rocket away from its
// centre (the swing 2.6 times as hard as its push); a lowered shield pushes nothing and only
// vibrates the pad of a car whose roof hits the obstacle.
TEST_F(cClientChallengeTest, AShieldOrAnExplosionPushesTheSwingAndAnObstacle)
{
    StartRace(2, 1.0f);
    cWorldAccess* pWorld = m_pLooper->GetWorldAccess();
    const cResidentJointPrimitive* pSwing = FindResident<cResidentJointPrimitive>(pWorld);
    ASSERT_NE(pSwing, nullptr);
    ASSERT_TRUE(pSwing->IsReceiveForce());
    const uint32_t uSwing = pSwing->GetPhysicObjectID(); // its collision object and body
    const P3d vSwing = ObjectPosition(m_pEngines, uSwing);

    // An obstacle dropped by player 1 far from the swing.
    PlaceCar(1, P3d(-100.0f, 0.6f, -150.0f));
    sOrderObstacleCreate* pDrop = NewOrderOf<sOrderObstacleCreate>();
    pDrop->m_uID = m_pLooper->GetClientSim()->GetIdManager().GetID();
    pDrop->m_uCarID = Car(1)->GetResidentID();
    pDrop->m_iLauncher = 1;
    m_pServer->SendOrder(pDrop, 0);
    const auto* pObstacle =
        dynamic_cast<const cResidentCarBonusObstacle*>(pWorld->GetResident(pDrop->m_uID));
    ASSERT_NE(pObstacle, nullptr);
    ASSERT_GT(pObstacle->GetObjectCount(), 1u);
    const uint32_t uPart = pObstacle->GetCollisionID(1);
    const P3d vPart = ObjectPosition(m_pEngines, uPart);
    Park(1);

    cResidentCar* pCar = Car(0);
    const uint32_t uCar = pCar->GetResidentID();
    struct sTarget
    {
        const char* m_pName;
        uint32_t m_eType;
        uint32_t m_uResident;
        uint32_t m_uBody;
        P3d m_vAt;
    };
    const sTarget aTargets[] = {
        {"swing", E_RESIDENT_JOINTPRIMITIVE, pSwing->GetResidentID(), uSwing, vSwing},
        {"obstacle", E_RESIDENT_CARBONUSOBSTACLE, pObstacle->GetResidentID(), uPart, vPart}};

    // Lowered shield: no push; the roof's hit on the obstacle vibrates the pad.
    for (const sTarget& r : aTargets)
    {
        SCOPED_TRACE(r.m_pName);
        PlaceCar(0, r.m_vAt - P3d(0.0f, 0.0f, 2.5f));
        BodyForce(m_pEngines, r.m_uBody, true);
        EXPECT_FALSE(Contact(m_tClient, E_RESIDENT_CAR, r.m_eType, uCar, r.m_uResident,
                             pCar->GetRoofCapsuleID(), r.m_uBody));
        const P3d v = BodyForce(m_pEngines, r.m_uBody, true);
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.z, 0.0f);
    }

    RaiseShield(m_pServer, pCar);
    ASSERT_TRUE(pCar->IsShieldUp());
    for (const sTarget& r : aTargets)
    {
        SCOPED_TRACE(r.m_pName);
        PlaceCar(0, r.m_vAt - P3d(0.0f, 0.0f, 2.5f));
        BodyForce(m_pEngines, r.m_uBody, true);
        EXPECT_TRUE(Contact(m_tClient, E_RESIDENT_CAR, r.m_eType, uCar, r.m_uResident,
                            pCar->GetShieldSphereID(), r.m_uBody));
        const P3d v = BodyForce(m_pEngines, r.m_uBody, true);
        EXPECT_GT(v.z, 1000.0f) << "away from the shield";
        EXPECT_LT(std::fabs(v.x), 0.2f * v.z);
    }
    Park(0);

    // A rocket of player 1 explodes 2 before each target.
    const sCarBonusRocket& rRocket = m_pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusRocket;
    for (const sTarget& r : aTargets)
    {
        SCOPED_TRACE(r.m_pName);
        PlaceCar(1, r.m_vAt - P3d(0.0f, 0.0f, 3.0f));
        const cResidentCarBonusRocket* pRocket = ExplodingRocket(
            m_pServer, pWorld, m_pLooper->GetClientSim()->GetIdManager().GetID(), Car(1), 1);
        ASSERT_NE(pRocket, nullptr);
        ASSERT_NE(pRocket->GetExplosionSphere(), 0u);
        const P3d d = r.m_vAt - ObjectPosition(m_pEngines, pRocket->GetExplosionSphere());
        const float fDistance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        ASSERT_LT(fDistance, rRocket.ExplosionRadius);
        ASSERT_GT(fDistance, 0.0f);
        const float fScale = r.m_eType == E_RESIDENT_JOINTPRIMITIVE ? 2.6f : 1.0f;
        const float fMagnitude =
            fScale * (rRocket.MaxPower +
                      (rRocket.MinPower - rRocket.MaxPower) * fDistance / rRocket.ExplosionRadius);
        BodyForce(m_pEngines, r.m_uBody, true);
        EXPECT_TRUE(Contact(m_tClient, E_RESIDENT_CARBONUSROCKET, r.m_eType,
                            pRocket->GetResidentID(), r.m_uResident, pRocket->GetExplosionSphere(),
                            r.m_uBody));
        const P3d v = BodyForce(m_pEngines, r.m_uBody, true);
        EXPECT_NEAR(v.x, fMagnitude * d.x / fDistance, 1.0f);
        EXPECT_NEAR(v.y, fMagnitude * d.y / fDistance, 1.0f);
        EXPECT_NEAR(v.z, fMagnitude * d.z / fDistance, 1.0f);
        Park(1);
    }
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}
