#include "bonustestworld.h"

#include "cresidentcarbonusfreeze.h"
#include "cresidentcarbonusmortar.h"
#include "cresidentcarbonusobstacle.h"
#include "cresidentcarbonusoil.h"
#include "cresidentcarbonusrocket.h"
#include "cresidentcarbonustrap.h"
#include "cshadowmanager.h"
#include "cshadowprojlight.h"
#include "ldxlightmanager.h"
#include "lcmemorymanager.h"

namespace
{
constexpr int32_t k_ROCKET = 0, k_OIL = 1, k_TRAP = 5, k_OBSTACLE = 6, k_FREEZE = 8;
constexpr int32_t k_MORTAR = 10;
constexpr int32_t k_LIVING = cResidentCarBonus::E_CARBONUS_STATUS_LIVING;
constexpr int32_t k_DYING = cResidentCarBonus::E_CARBONUS_STATUS_DYING;
constexpr int32_t k_DEAD = cResidentCarBonus::E_CARBONUS_STATUS_DEAD;
} // namespace

// Scripted scenes of the bonuses that leave the car. The test plays the server: it sends the
// creation order the player manager sends on a launch, and, when the bonus touches the target
// car, the hit order and the dying order the challenge's collision handling sends.
class cResidentCarBonusTest : public cBonusTestWorld
{
protected:
    void SetUp() override
    {
        cBonusTestWorld::SetUp();
        AddGround("test/slab.ldo", {Slab(100.0f, 300.0f, 300.0f)});
    }
    // A launcher of team 0 at the origin and a target of team 1, both heading +z.
    void MakeCars(float fTargetZ)
    {
        m_pLauncher = MakeTeamCar(5, 0, P3d(0.0f, 0.3f, 0.0f));
        m_pTarget = MakeTeamCar(6, 1, P3d(0.0f, 0.3f, fTargetZ));
        ASSERT_NE(m_pLauncher, nullptr);
        ASSERT_NE(m_pTarget, nullptr);
        Give(m_pLauncher, k_ROCKET, 1);
        for (int32_t i = 0; i < 30; ++i)
        {
            StepAll({m_pLauncher, m_pTarget}, 0); // both settle on their wheels
        }
        m_tCore.ClearReports(); // the test models have no car parts
    }
    // The launch order to the car (after its ready order) and the server's creation order.
    template <typename... tWords> cResidentCarBonus* Launch(int32_t eType, uint32_t uOrder,
                                                            uint32_t uSize, tWords... aWords)
    {
        Give(m_pLauncher, eType, 1);
        Action(m_pLauncher, 5, eType);
        Action(m_pLauncher, 1, eType);
        Action(m_pLauncher, 2, eType);
        EXPECT_EQ(Inventory(m_pLauncher).GetEntry(eType).m_sState.m_uAmount, 0u) << "launched";
        return CreateBonus(uOrder, uSize, 20, m_pLauncher->GetResidentID(), aWords...);
    }
    // Steps until uObject touches the car (a step limit keeps a miss from running on).
    bool RunUntilTouch(cResidentCarBonus* pBonus, uint32_t uObject, const cResidentCar* pCar,
                       int32_t iThrottle, uint32_t uMaxSteps)
    {
        for (uint32_t i = 0; i < uMaxSteps; ++i)
        {
            StepAll({m_pLauncher, m_pTarget}, iThrottle, {pBonus});
            if (Touches(uObject, pCar))
            {
                return true;
            }
        }
        return false;
    }
    // What the challenge does on a touch: the hit to the car, the bonus turned to dying.
    void HitAndKill(cResidentCar* pCar, int32_t eKind, cResidentCarBonus* pBonus)
    {
        Hit(pCar, eKind);
        SendWords(pBonus, 105, 12, k_DYING);
    }
    // Steps until the bonus is dead; the number of steps it took.
    uint32_t RunUntilDead(cResidentCarBonus* pBonus, uint32_t uMaxSteps)
    {
        uint32_t i = 0;
        while (i < uMaxSteps && pBonus->GetLifeStatus() != k_DEAD)
        {
            StepAll({m_pLauncher, m_pTarget}, 0, {pBonus});
            ++i;
        }
        return i;
    }

    // Beyond the built-in anchors, no atom with a mesh or a collision object.
    bool DrawsNothing(const cResidentCarBonus* p) const
    {
        for (uint32_t i = 0; i < p->GetAtomicCount(); ++i)
        {
            const uint32_t uID = p->GetAtomic(i)->GetObjectID();
            if (p->GetAtomic(i)->HasGraphObject() || m_pEngines->GetCollision()->HasObject(uID))
            {
                return false;
            }
        }
        return true;
    }

    cResidentCar* m_pLauncher = nullptr;
    cResidentCar* m_pTarget = nullptr;
};

// A rocket at a car ahead: the car's target display finds it, the rocket homes in, and its
// explosion sphere reaches the target for "ExplosionTime" (0.8 s) before the rocket is dead.
TEST_F(cResidentCarBonusTest, RocketReachesTheCarAheadAndExplodesOnIt)
{
    MakeCars(40.0f);
    Action(m_pLauncher, 1, k_ROCKET);
    StepAll({m_pLauncher, m_pTarget}, 0);
    ASSERT_EQ(m_pLauncher->GetBonusTarget(), m_pTarget->GetResidentID());
    // The target steps aside: the rocket must turn to reach it.
    lgMatrix mAside;
    mAside.SetPosition(P3d(6.0f, 0.3f, 40.0f));
    Place(m_pTarget, mAside, true);
    auto* pRocket = static_cast<cResidentCarBonusRocket*>(CreateBonus(
        24, 28, 20, m_pLauncher->GetResidentID(), m_pLauncher->GetBonusTarget(), 0, 90.0f));
    Action(m_pLauncher, 2, k_ROCKET);
    ASSERT_NE(pRocket, nullptr);
    EXPECT_EQ(pRocket->GetLifeStatus(), k_LIVING);
    const uint32_t uBox = pRocket->GetBoxID();
    ASSERT_TRUE(RunUntilTouch(pRocket, uBox, m_pTarget, 0, 200)) << "the rocket reaches the car";
    EXPECT_GT(pRocket->GetMatrix().GetPosition().x, 3.0f) << "it turned toward the target";
    EXPECT_LT(pRocket->GetWeave(), -0.5f) << "and weaves as it flies";
    // The push of the explosion is the challenge's: it only turns the rocket to dying.
    SendWords(pRocket, 105, 12, k_DYING);
    StepAll({m_pLauncher, m_pTarget}, 0, {pRocket});
    const uint32_t uSphere = pRocket->GetExplosionSphere();
    ASSERT_NE(uSphere, 0u);
    StepAll({m_pLauncher, m_pTarget}, 0, {pRocket});
    EXPECT_TRUE(Touches(uSphere, m_pTarget)) << "the explosion reaches the car";
    EXPECT_EQ(RunUntilDead(pRocket, 200), 80u - 1u) << "80 explosion steps in all";
    EXPECT_FALSE(m_pEngines->GetCollision()->IsObjectEnabled(uSphere));
    Table()->DestroyResident(20);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// The freeze ray reaches the car ahead above its roof; the car is frozen for "EffectTime"
// (2.5 s): ice shown, chassis grown, no grip, no bonus use; then everything comes back.
TEST_F(cResidentCarBonusTest, FreezeRayFreezesTheCarAhead)
{
    MakeCars(30.0f);
    Give(m_pLauncher, k_FREEZE, 1);
    Action(m_pLauncher, 5, k_FREEZE);
    Action(m_pLauncher, 1, k_FREEZE);
    StepAll({m_pLauncher, m_pTarget}, 0);
    ASSERT_EQ(m_pLauncher->GetBonusTarget(), m_pTarget->GetResidentID());
    cResidentCarBonus* pRay = CreateBonus(28, 24, 20, m_pLauncher->GetResidentID(),
                                          m_pLauncher->GetBonusTarget(), 0);
    Action(m_pLauncher, 2, k_FREEZE);
    ASSERT_NE(pRay, nullptr);
    const uint32_t uRay = static_cast<cResidentCarBonusFreeze*>(pRay)->GetRaySphere();
    ASSERT_TRUE(RunUntilTouch(pRay, uRay, m_pTarget, 0, 200));
    HitAndKill(m_pTarget, k_FREEZE, pRay);
    StepAll({m_pLauncher, m_pTarget}, 0, {pRay});
    EXPECT_TRUE(Visible(m_pTarget->GetFrozenMeshID()));
    P3d c, l;
    m_pEngines->GetCollision()->GetBoundingBox(m_pTarget->GetChassisID(), c, l);
    EXPECT_GT(l.z, 7.0f) << "a block of ice";
    EXPECT_GE(m_pTarget->GetBonusLock(), 0) << "a frozen car launches nothing";
    EXPECT_EQ(RunUntilDead(pRay, 100), 50u) << "the impact shows for \"ImpactTime\" 0.5 s";
    for (int32_t i = 0; i < 190; ++i)
    {
        StepAll({m_pLauncher, m_pTarget}, 0);
    }
    EXPECT_GE(m_pTarget->GetFreezeCounter(), 0) << "2.4 s: still frozen";
    for (int32_t i = 0; i < 20; ++i)
    {
        StepAll({m_pLauncher, m_pTarget}, 0);
    }
    EXPECT_LT(m_pTarget->GetFreezeCounter(), 0);
    EXPECT_FALSE(Visible(m_pTarget->GetFrozenMeshID()));
    m_pEngines->GetCollision()->GetBoundingBox(m_pTarget->GetChassisID(), c, l);
    EXPECT_NEAR(l.z, 4.0f, 1e-3f) << "the chassis is back to its tuning size";
    Table()->DestroyResident(20);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// Oil and trap lie behind the launcher; a car coming from behind drives onto them and gets the
// effect for "EffectTime" (2 s): oil skids it, the trap turns its steering around.
TEST_F(cResidentCarBonusTest, OilAndTrapCatchTheCarBehind)
{
    struct sCase
    {
        const char* m_pName;
        int32_t m_eType;
        uint32_t m_uOrder;
    };
    const sCase aCases[] = {{"oil", k_OIL, 25}, {"trap", k_TRAP, 26}};
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        MakeCars(-40.0f);
        cResidentCarBonus* pBonus = Launch(r.m_eType, r.m_uOrder, 20, 0);
        ASSERT_NE(pBonus, nullptr);
        const uint32_t uSphere = r.m_eType == k_OIL
                                     ? static_cast<cResidentCarBonusOil*>(pBonus)->GetSphereID()
                                     : static_cast<cResidentCarBonusTrap*>(pBonus)->GetSphereID();
        EXPECT_LT(pBonus->GetMatrix().GetPosition().z, -5.0f) << "dropped behind";
        ASSERT_TRUE(RunUntilTouch(pBonus, uSphere, m_pTarget, 255, 600))
            << "the car behind drives onto it";
        EXPECT_FALSE(Touches(uSphere, m_pLauncher));
        HitAndKill(m_pTarget, r.m_eType, pBonus);
        int32_t iCounter = 0;
        float fSteering = 0.0f;
        for (int32_t i = 0; i < 100; ++i)
        {
            Step({m_pLauncher, m_pTarget}, 255, 120);
            fSteering = m_pTarget->GetAppliedSteering();
            Send(pBonus, 75, 9);
            AdvanceClock(k_STEP);
        }
        iCounter = r.m_eType == k_OIL ? m_pTarget->GetOilCounter() : m_pTarget->GetTrapCounter();
        EXPECT_GT(iCounter, 90) << "1 s into the effect";
        if (r.m_eType == k_TRAP)
        {
            EXPECT_LT(fSteering, 0.0f) << "steering right turns left";
            EXPECT_GT(m_pTarget->GetTrapProgress(), 0.4f);
        }
        EXPECT_EQ(RunUntilDead(pBonus, 200), r.m_eType == k_OIL ? 1u : 0u)
            << "after the 100 steps above: oil dies on its 101st dying step, the trap at once";
        for (int32_t i = 0; i < 110; ++i)
        {
            StepAll({m_pLauncher, m_pTarget}, 0);
        }
        EXPECT_LT(m_pTarget->GetOilCounter(), 0);
        EXPECT_LT(m_pTarget->GetTrapCounter(), 0);
        EXPECT_EQ(m_pTarget->GetTrapProgress(), 0.0f);
        Table()->DestroyResident(20);
        Table()->DestroyResident(5);
        Table()->DestroyResident(6);
    }
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// The obstacle drops three boxes behind the launcher; the car behind runs into them; once dying
// they stop colliding and sink for one second.
TEST_F(cResidentCarBonusTest, ObstacleBlocksTheCarBehindThenSinks)
{
    MakeCars(-30.0f);
    auto* pObstacle = static_cast<cResidentCarBonusObstacle*>(Launch(k_OBSTACLE, 27, 20, 0));
    ASSERT_NE(pObstacle, nullptr);
    ASSERT_EQ(pObstacle->GetObjectCount(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        lgMatrix m;
        m_pEngines->GetCollision()->GetObjectMatrix(pObstacle->GetCollisionID(i), m);
        EXPECT_LT(m.GetPosition().z, -3.0f - static_cast<float>(i)) << "object " << i;
    }
    bool bTouched = false;
    for (int32_t i = 0; i < 600 && !bTouched; ++i)
    {
        StepAll({m_pLauncher, m_pTarget}, 255, {pObstacle});
        for (uint32_t u = 0; u < 3; ++u)
        {
            bTouched = bTouched || Touches(pObstacle->GetCollisionID(u), m_pTarget);
        }
    }
    EXPECT_TRUE(bTouched) << "the car behind runs into the obstacle";
    SendWords(pObstacle, 105, 12, k_DYING);
    StepAll({m_pLauncher, m_pTarget}, 0, {pObstacle});
    EXPECT_FALSE(m_pEngines->GetCollision()->IsObjectEnabled(pObstacle->GetCollisionID(0)));
    EXPECT_FALSE(pObstacle->IsPhysicEnabled());
    const float fY = pObstacle->GetMatrix().GetPosition().y;
    EXPECT_LE(RunUntilDead(pObstacle, 200), 101u);
    EXPECT_NEAR(pObstacle->GetMatrix().GetPosition().y, fY - 0.99f, 0.02f) << "1 unit a second";
    Table()->DestroyResident(20);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// The mortar on the server's target: the marker shows on the target, the explosion lands on it
// when the mortar starts dying, and the mortar is dead "ExplosionTime" later.
TEST_F(cResidentCarBonusTest, MortarExplodesOnTheServersTarget)
{
    MakeCars(60.0f);
    auto* pMortar = static_cast<cResidentCarBonusMortar*>(Launch(k_MORTAR, 29, 20, 0));
    ASSERT_NE(pMortar, nullptr);
    StepAll({m_pLauncher, m_pTarget}, 0, {pMortar});
    SendWords(pMortar, 108, 12, m_pTarget->GetResidentID());
    EXPECT_TRUE(Visible(m_pTarget->GetMortarTargetMeshID()));
    SendWords(pMortar, 105, 12, k_DYING);
    StepAll({m_pLauncher, m_pTarget}, 0, {pMortar});
    EXPECT_TRUE(pMortar->HasExploded());
    EXPECT_FALSE(Visible(m_pTarget->GetMortarTargetMeshID()));
    const P3d d = pMortar->GetMatrix().GetPosition() - m_pTarget->GetMatrix().GetPosition();
    EXPECT_LT(lcMaths::fNorme(d), 0.01f) << "on the target";
    StepAll({m_pLauncher, m_pTarget}, 0, {pMortar});
    EXPECT_TRUE(Touches(pMortar->GetExplosionSphere(), m_pTarget));
    const uint32_t uSteps = RunUntilDead(pMortar, 200);
    EXPECT_GE(uSteps, 78u);
    EXPECT_LE(uSteps, 81u);
    EXPECT_FALSE(m_pEngines->GetCollision()->IsObjectEnabled(pMortar->GetExplosionSphere()));
    Table()->DestroyResident(20);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// Bonuses without a target, or whose target leaves the world, end cleanly; a bonus whose
// launcher is gone is dead from the start and draws nothing.
TEST_F(cResidentCarBonusTest, MissingTargetsAndLaunchersEndCleanly)
{
    MakeCars(40.0f);
    // No target: straight ahead, pitched down only by the launch.
    auto* pRocket = static_cast<cResidentCarBonusRocket*>(
        CreateBonus(24, 28, 20, m_pLauncher->GetResidentID(), 0u, 0, 0.0f));
    ASSERT_NE(pRocket, nullptr);
    const P3d vDir = pRocket->GetTargetDir();
    for (int32_t i = 0; i < 20; ++i)
    {
        StepAll({m_pLauncher, m_pTarget}, 0, {pRocket});
    }
    EXPECT_EQ(pRocket->GetTargetDir(), vDir);
    EXPECT_LT(vDir.y, 0.0f);

    // A freeze ray whose target leaves mid-flight flies on and dies when told.
    cResidentCarBonus* pRay = CreateBonus(28, 24, 21, m_pLauncher->GetResidentID(),
                                          m_pTarget->GetResidentID(), 0);
    for (int32_t i = 0; i < 10; ++i)
    {
        StepAll({m_pLauncher, m_pTarget}, 0, {pRay});
    }
    Table()->DestroyResident(m_pTarget->GetResidentID());
    m_pTarget = nullptr;
    for (int32_t i = 0; i < 10; ++i)
    {
        StepAll({m_pLauncher}, 0, {pRocket, pRay});
    }
    SendWords(pRay, 105, 12, k_DYING);
    SendWords(pRocket, 105, 12, k_DYING);
    for (int32_t i = 0; i < 100; ++i)
    {
        StepAll({m_pLauncher}, 0, {pRocket, pRay});
    }
    EXPECT_EQ(pRay->GetLifeStatus(), k_DEAD);
    EXPECT_EQ(pRocket->GetLifeStatus(), k_DEAD);

    // A mortar whose target left between its target order and its dying order: no explosion.
    cResidentCar* pGone = MakeTeamCar(7, 1, P3d(0.0f, 0.3f, 80.0f));
    m_tCore.ClearReports();
    auto* pMortar = static_cast<cResidentCarBonusMortar*>(
        CreateBonus(29, 20, 22, m_pLauncher->GetResidentID(), 0));
    SendWords(pMortar, 108, 12, pGone->GetResidentID());
    Table()->DestroyResident(7);
    SendWords(pMortar, 105, 12, k_DYING);
    for (int32_t i = 0; i < 100; ++i)
    {
        StepAll({m_pLauncher}, 0, {pMortar});
    }
    EXPECT_FALSE(pMortar->HasExploded());
    EXPECT_EQ(pMortar->GetExplosionSphere(), 0u);
    EXPECT_EQ(pMortar->GetLifeStatus(), k_DEAD);
    for (uint32_t uID : {20u, 21u, 22u})
    {
        Table()->DestroyResident(uID);
    }
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();

    // The launcher left before the creation order arrived.
    cResidentCarBonus* pOrphan = CreateBonus(24, 28, 23, 77u, 0u, 0, 0.0f);
    ASSERT_NE(pOrphan, nullptr);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "Launcher must be a car"));
    EXPECT_EQ(pOrphan->GetLifeStatus(), k_DEAD);
    EXPECT_TRUE(DrawsNothing(pOrphan));
    m_tCore.ClearReports();
    cResidentCarBonus* pNoLauncher = CreateBonus(25, 20, 24, 0u, 0);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "Car bonus needs a car launcher"));
    EXPECT_EQ(pNoLauncher->GetLifeStatus(), k_DEAD);
    Table()->DestroyResident(23);
    Table()->DestroyResident(24);
}

// Obstacle settings the network state cannot carry or the body set-up cannot build.
TEST_F(cResidentCarBonusTest, ObstacleSettingsOutsideTheSupportedOnes)
{
    MakeCars(40.0f);
    sCarBonusObstacle& r = m_pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusObstacle;
    r.NumObjects = 9;
    auto* pMany = static_cast<cResidentCarBonusObstacle*>(
        CreateBonus(27, 20, 20, m_pLauncher->GetResidentID(), 0));
    EXPECT_EQ(pMany->GetObjectCount(), 5u) << "clamped to the five states of a frame";
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "obstacle NumObjects 9 above 5"));
    m_tCore.ClearReports();
    r.NumObjects = 2;
    r.ColPrimitiveType = E_PRIMITIVES(E_PRIMITIVES::E_PRIMITIVE_CYLINDER);
    auto* pNone = static_cast<cResidentCarBonusObstacle*>(
        CreateBonus(27, 20, 21, m_pLauncher->GetResidentID(), 0));
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "Unsupported obstacle primitive"));
    EXPECT_EQ(pNone->GetObjectCount(), 0u);
    EXPECT_TRUE(DrawsNothing(pNone)) << "no mesh, no body";
    r.ColPrimitiveType = E_PRIMITIVES(E_PRIMITIVES::E_PRIMITIVE_CAPSULE);
    auto* pCapsule = static_cast<cResidentCarBonusObstacle*>(
        CreateBonus(27, 20, 22, m_pLauncher->GetResidentID(), 0));
    ASSERT_EQ(pCapsule->GetObjectCount(), 2u);
    lgMatrix m;
    m_pEngines->GetCollision()->GetObjectMatrix(pCapsule->GetCollisionID(0), m);
    EXPECT_NEAR(std::fabs(m.GetRow(2).x), 1.0f, 1e-4f) << "the capsule lies along the mesh's x";
    for (uint32_t uID : {20u, 21u, 22u})
    {
        Table()->DestroyResident(uID);
    }
}

// A dropped slick is drawn by a light of its own pointing straight down at it, with the slick's
// picture for its projector; the light goes with the slick.
TEST_F(cResidentCarBonusTest, OilSlickLightsItsPictureOntoTheRoad)
{
    ldxLightManager* pManager = LC_NEW(ldxLightManager)();
    pManager->Init(nullptr);
    MakeCars(-40.0f);
    auto* pOil = static_cast<cResidentCarBonusOil*>(Launch(k_OIL, 25, 20, 0));
    ASSERT_NE(pOil, nullptr);
    EXPECT_EQ(pManager->GetLightCount(), 1u);
    const int32_t iLight = static_cast<int32_t>(pOil->GetLightID());
    const ldxLight* pLight = pManager->FindLight(iLight);
    ASSERT_NE(pLight, nullptr);
    EXPECT_EQ(pLight->m_eLightShape, 0) << "directional";
    P3d vPosition, vDirection;
    pManager->GetLightPlacement(iLight, vPosition, vDirection);
    const P3d vSlick = pOil->GetMatrix().GetPosition();
    EXPECT_NEAR(vPosition.x, vSlick.x, 1e-4f);
    EXPECT_NEAR(vPosition.z, vSlick.z, 1e-4f);
    EXPECT_NEAR(vDirection.y, -1.0f, 1e-4f) << "straight down onto the road";
    // Before each frame the slick tells its projector where it lies.
    ASSERT_NE(g_pShadowManager, nullptr);
    const cShadowProjLight* pProjector = g_pShadowManager->FindLightShadow(iLight);
    ASSERT_NE(pProjector, nullptr);
    pOil->PreInterpolate();
    EXPECT_NEAR(pProjector->GetLastCasterPosition().x, vSlick.x, 1e-4f);
    EXPECT_NEAR(pProjector->GetLastCasterPosition().y, vSlick.y, 1e-4f);
    EXPECT_NEAR(pProjector->GetLastCasterPosition().z, vSlick.z, 1e-4f);
    Table()->DestroyResident(20);
    EXPECT_EQ(g_pShadowManager->FindLightShadow(iLight), nullptr);
    EXPECT_EQ(pManager->GetLightCount(), 0u);
    EXPECT_EQ(pManager->FindLight(iLight), nullptr);
    pManager->Close();
    LC_DELETE(pManager);
}
