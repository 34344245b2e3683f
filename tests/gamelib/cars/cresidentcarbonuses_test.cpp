#include "bonustestworld.h"

#include "cenginegraph.h"
#include "lgobject.h"

namespace
{
constexpr int32_t k_OIL = 1, k_BOOST = 2, k_REFILL = 3, k_EMP = 4, k_SHIELD = 7, k_FREEZE = 8;
constexpr int32_t k_TIMEWARP = 9, k_FLASH = 11;
} // namespace

// What bonuses do to a car: launch side effects and hit effects, each for its duration.
class cResidentCarBonusesTest : public cBonusTestWorld
{
protected:
    void SetUp() override
    {
        cBonusTestWorld::SetUp();
        AddGround("test/slab.ldo", {Slab(100.0f, 300.0f, 300.0f)});
        m_pCar = MakeTeamCar(5, 0, P3d(0, 0.3f, 0));
        m_pOther = MakeTeamCar(6, 1, P3d(10.0f, 0.3f, 0));
        ASSERT_NE(m_pCar, nullptr);
        for (int32_t i = 0; i < 30; ++i)
        {
            StepAll({m_pCar, m_pOther}, 0);
        }
        m_tCore.ClearReports(); // the test models have no car parts
    }
    void LaunchOwn(int32_t eType)
    {
        Give(m_pCar, eType, 1);
        Action(m_pCar, 5, eType);
        Action(m_pCar, 1, eType);
        Action(m_pCar, 2, eType);
    }
    void Run(uint32_t uSteps, int32_t iThrottle = 0)
    {
        for (uint32_t i = 0; i < uSteps; ++i)
        {
            StepAll({m_pCar, m_pOther}, iThrottle);
        }
    }
    cResidentCar* m_pCar = nullptr;
    cResidentCar* m_pOther = nullptr;
};

// A shield raised before an EMP absorbs it at the next step and stays; an EMP that came first
// drains the tank, one unit a step, while a later shield runs beside it.
TEST_F(cResidentCarBonusesTest, ShieldAndEMP)
{
    LaunchOwn(k_SHIELD);
    ASSERT_TRUE(m_pCar->IsShieldUp());
    EXPECT_TRUE(m_pEngines->GetCollision()->IsObjectEnabled(m_pCar->GetShieldSphereID()));
    Run(10);
    Hit(m_pCar, k_EMP);
    EXPECT_TRUE(Visible(m_pCar->GetEMPTargetMeshID()));
    const float fTank = m_pCar->GetTank();
    Run(1);
    EXPECT_LT(m_pCar->GetEMPCounter(), 0) << "absorbed";
    EXPECT_TRUE(m_pCar->IsShieldUp());
    EXPECT_FALSE(Visible(m_pCar->GetEMPTargetMeshID()));
    EXPECT_GE(m_pCar->GetTank(), fTank);
    Run(589); // "LifeTime" 6 s
    EXPECT_TRUE(m_pCar->IsShieldUp());
    Run(3);
    EXPECT_FALSE(m_pCar->IsShieldUp());
    EXPECT_FALSE(m_pEngines->GetCollision()->IsObjectEnabled(m_pCar->GetShieldSphereID()));

    Hit(m_pOther, k_EMP);
    Run(10);
    Give(m_pOther, k_SHIELD, 1);
    Action(m_pOther, 5, k_SHIELD);
    Action(m_pOther, 1, k_SHIELD);
    Action(m_pOther, 2, k_SHIELD);
    const float fBefore = m_pOther->GetTank();
    Run(100);
    EXPECT_GE(m_pOther->GetEMPCounter(), 0) << "a later shield does not stop the EMP";
    EXPECT_TRUE(m_pOther->IsShieldUp());
    EXPECT_NEAR(m_pOther->GetTank(), std::max(0.0f, fBefore - 100.0f), 1e-3f);
    Run(300); // "LifeTime" 4 s from the hit
    EXPECT_LT(m_pOther->GetEMPCounter(), 0);
    EXPECT_EQ(m_pOther->GetTankState(), 2) << "refilling after the drain";
}

// A boost pushes the car forward for "LifeTime" 3 s; with a time warp pending, the boost becomes
// the time-warp sleep instead.
TEST_F(cResidentCarBonusesTest, BoostAndTimeWarp)
{
    Send(m_pCar, 80, 21); // the start releases both cars
    Send(m_pOther, 80, 21);
    LaunchOwn(k_BOOST);
    EXPECT_EQ(m_pCar->GetBoostCounter(), 0);
    Run(100);
    EXPECT_GT(m_pCar->GetForwardSpeed(), m_pOther->GetForwardSpeed() + 1.0f) << "pushed";
    Run(205);
    EXPECT_LT(m_pCar->GetBoostCounter(), 0) << "over after 3 s";

    Hit(m_pCar, k_TIMEWARP);
    Run(100);
    EXPECT_NEAR(m_pCar->GetWarpProgress(), 100.0f / 600.0f, 0.01f);
    LaunchOwn(k_BOOST);
    EXPECT_LT(m_pCar->GetBoostCounter(), 0) << "no boost";
    EXPECT_GE(m_pCar->GetWarpSleepCounter(), 0) << "the car sleeps instead";
    EXPECT_LT(m_pCar->GetWarpPendingCounter(), 0);
    EXPECT_EQ(m_pCar->GetWarpProgress(), 0.0f);
    Run(602);
    EXPECT_LT(m_pCar->GetWarpSleepCounter(), 0) << "\"LifeTime\" 6 s";
}

// A time warp slows the world; the launcher's team (the flagged hit) keeps its pace for the
// warp's "LifeTime" 6 s while the other team crawls at the warp's "Speed" 0.5 and sees its
// overlay; then both drive alike again.
TEST_F(cResidentCarBonusesTest, TimeWarpLeavesTheLaunchersTeamAtFullPace)
{
    m_bWorldPhysicsStep = true;
    lgMatrix m;
    m.SetPosition(P3d(10.0f, 0.3f, 0.0f));
    Place(m_pOther, m, true);
    Send(m_pCar, 80, 21);
    Send(m_pOther, 80, 21);
    Run(100, 255);
    const auto fnAdvance = [this](uint32_t uSteps)
    {
        const P3d a = Position(m_pCar), b = Position(m_pOther);
        Run(uSteps, 255);
        return std::make_pair(Position(m_pCar).z - a.z, Position(m_pOther).z - b.z);
    };
    const auto [fCarBefore, fOtherBefore] = fnAdvance(50);
    ASSERT_GT(fCarBefore, 1.0f);
    EXPECT_NEAR(fCarBefore, fOtherBefore, 0.05f * fCarBefore) << "alike before the warp";

    sOrder* pWarp = NewOrder(47, 12, 0);
    const int32_t iLauncher = 0;
    std::memcpy(reinterpret_cast<uint8_t*>(pWarp) + 8, &iLauncher, 4);
    m_pWorldAccess->ProcessOrder(pWarp);
    FreeOrder(pWarp);
    Hit(m_pCar, k_TIMEWARP, true);
    Hit(m_pOther, k_TIMEWARP, false);
    Run(150, 255); // the world slows down for a second
    EXPECT_GE(m_pCar->GetWarpSleepCounter(), 0);
    EXPECT_GE(m_pOther->GetWarpPendingCounter(), 0);
    EXPECT_GT(m_pOther->GetWarpProgress(), 0.2f) << "no device warp here: the overlay shows";
    EXPECT_EQ(m_pCar->GetWarpProgress(), 0.0f);
    // The launcher's team keeps its look over the warp's blend, the others do not.
    const auto fnWarpLook = [this](const cResidentCar* p)
    {
        return m_pEngines->GetGraph()->HasObjectRenderFlag(p->GetFrozenMeshID(),
                                                           lgObject::k_RENDER_WARP_LOOK);
    };
    EXPECT_TRUE(fnWarpLook(m_pCar));
    EXPECT_FALSE(fnWarpLook(m_pOther));
    const uint32_t uTimewarpLoad = Inventory(m_pCar).GetEntry(k_TIMEWARP).m_uLoadID;
    ASSERT_NE(uTimewarpLoad, 0u);
    EXPECT_TRUE(m_pEngines->GetGraph()->HasObjectRenderFlag(uTimewarpLoad,
                                                            lgObject::k_RENDER_WARP_LOOK));
    const auto [fCarWarped, fOtherWarped] = fnAdvance(200);
    EXPECT_GT(fCarWarped, 1.7f * fOtherWarped) << "the launcher's team at full pace";
    EXPECT_GT(fOtherWarped, 0.5f) << "the others slowed, not stopped";

    Run(262, 255); // past the warp's six seconds and the counters' last step
    EXPECT_LT(m_pCar->GetWarpSleepCounter(), 0);
    EXPECT_LT(m_pOther->GetWarpPendingCounter(), 0);
    EXPECT_FALSE(fnWarpLook(m_pCar)) << "its look goes with the warp";
    const auto [fCarAfter, fOtherAfter] = fnAdvance(50);
    EXPECT_NEAR(fCarAfter, fOtherAfter, 0.05f * fCarAfter) << "alike again";
}

// Oil on a slow car uses up its duration without skidding; a fast car skids and wobbles.
TEST_F(cResidentCarBonusesTest, OilSkidsOnlyAFastCar)
{
    Hit(m_pCar, k_OIL);
    const float fAngle = m_pCar->GetSteeringAngle();
    Run(100);
    EXPECT_EQ(m_pCar->GetSteeringAngle(), fAngle) << "too slow to skid";
    EXPECT_EQ(m_pCar->GetOilCounter(), 100);
    Run(102);
    EXPECT_EQ(m_pCar->GetOilCounter(), 202);
    Run(1);
    EXPECT_LT(m_pCar->GetOilCounter(), 0) << "\"EffectTime\" 2 s used up all the same";

    Send(m_pCar, 80, 21);
    Run(150, 255);
    ASSERT_GT(m_pCar->GetForwardSpeed(), 5.0f);
    Hit(m_pCar, k_OIL);
    float fMax = 0.0f;
    for (int32_t i = 0; i < 60; ++i)
    {
        Run(1, 255);
        fMax = std::max(fMax, std::fabs(m_pCar->GetSteeringAngle()));
    }
    EXPECT_GT(fMax, 0.05f) << "the steering wobbles";
}

// A freeze lasts "EffectTime" 2.5 s, longer while the car floats; a second hit restarts it
// without showing the ice again; the reset order clears every running effect.
TEST_F(cResidentCarBonusesTest, FreezeFloatingAndReset)
{
    Hit(m_pCar, k_FREEZE);
    Run(1);
    EXPECT_TRUE(Visible(m_pCar->GetFrozenMeshID()));
    m_pEngines->SetGraphObjectVisible(m_pCar->GetFrozenMeshID(), false);
    Run(100);
    Hit(m_pCar, k_FREEZE);
    EXPECT_EQ(m_pCar->GetFreezeCounter(), 1);
    Run(1);
    EXPECT_FALSE(Visible(m_pCar->GetFrozenMeshID())) << "not shown again";
    m_pCar->SetFloating(true);
    Run(400);
    EXPECT_GE(m_pCar->GetFreezeCounter(), 0) << "a floating car stays frozen";
    m_pCar->SetFloating(false);
    Run(1);
    EXPECT_LT(m_pCar->GetFreezeCounter(), 0);

    Hit(m_pCar, k_FREEZE);
    Hit(m_pCar, k_FLASH);
    Hit(m_pCar, k_OIL);
    Hit(m_pCar, k_TIMEWARP, true);
    LaunchOwn(k_SHIELD);
    Run(50);
    EXPECT_NEAR(m_pCar->GetFlashProgress(), 0.5f / 3.0f, 0.01f);
    SendWords(m_pCar, 79, 9, static_cast<uint8_t>(1)); // reset, bonuses kept
    EXPECT_LT(m_pCar->GetFreezeCounter(), 0);
    EXPECT_LT(m_pCar->GetOilCounter(), 0);
    EXPECT_LT(m_pCar->GetWarpSleepCounter(), 0);
    EXPECT_FALSE(m_pCar->IsShieldUp());
    EXPECT_EQ(m_pCar->GetFlashProgress(), 0.0f);
    EXPECT_LT(m_pCar->GetFlashStart(), 0.0);
    EXPECT_FALSE(Visible(m_pCar->GetFrozenMeshID()));
}

// Flash runs on engine time for "EffectTime" 3 s; refill refills the tank without limit.
TEST_F(cResidentCarBonusesTest, FlashAndRefill)
{
    Hit(m_pCar, k_FLASH);
    AdvanceClock(1.5);
    Run(1);
    EXPECT_NEAR(m_pCar->GetFlashProgress(), 0.5f, 0.01f);
    AdvanceClock(1.5);
    Run(1);
    EXPECT_EQ(m_pCar->GetFlashProgress(), 0.0f);

    Hit(m_pCar, k_EMP);
    Run(50);
    const float fLow = m_pCar->GetTank();
    Run(400);
    LaunchOwn(k_REFILL);
    EXPECT_EQ(m_pCar->GetTankState(), 3);
    Run(20);
    EXPECT_GT(m_pCar->GetTank(), fLow);

    m_tCore.ClearReports();
    Hit(m_pCar, 6);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "Unmanaged bonus type"));
    Action(m_pCar, 9, 0);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "unmanaged bonus action 9"));
}

// A raised shield goes where the car goes, and the collision pass reports its sphere touching
// another car's body box (what the client challenge turns into a push); down, it reports nothing.
TEST_F(cResidentCarBonusesTest, RaisedShieldFollowsTheCarAndMeetsOtherCars)
{
    LaunchOwn(k_SHIELD);
    ASSERT_TRUE(m_pCar->IsShieldUp());
    Run(300, 255);
    const P3d vCar = Position(m_pCar);
    ASSERT_GT(vCar.z, 5.0f);
    lgMatrix mShield;
    m_pEngines->GetCollision()->GetObjectMatrix(m_pCar->GetShieldSphereID(), mShield);
    EXPECT_NEAR(mShield.GetPosition().x, vCar.x, 0.5f);
    EXPECT_NEAR(mShield.GetPosition().z, vCar.z, 0.5f);

    auto fnTouches = [this]()
    {
        const lcArray<sCollisionReport>& r = m_pEngines->GetCollision()->GetCollisionReports();
        for (uint32_t i = 0; i < r.GetSize(); ++i)
        {
            const uint32_t a = r[i].m_uFirstObjectID, b = r[i].m_uSecondObjectID;
            const uint32_t uShield = m_pCar->GetShieldSphereID();
            const uint32_t uBody = m_pOther->GetChassisID();
            if ((a == uShield && b == uBody) || (a == uBody && b == uShield))
            {
                return true;
            }
        }
        return false;
    };
    lgMatrix m;
    m.SetPosition(vCar + P3d(3.5f, 0.0f, 0.0f));
    Place(m_pOther, m, true);
    Run(1);
    EXPECT_TRUE(fnTouches()) << "the other car within the shield's radius";
    m.SetPosition(vCar + P3d(8.0f, 0.0f, 0.0f));
    Place(m_pOther, m, true);
    Run(1);
    EXPECT_FALSE(fnTouches()) << "out of reach";
}

// The bonuses sit on the dummy their file names in the body mesh. A model without it is traced
// once per bonus type, naming the model file the car wears; a car whose file names no model has
// no mesh to look in and is not traced.
class cCarBonusMountTest : public cBonusTestWorld
{
protected:
    int32_t MissingDummyTraces() const
    {
        const sCarMesh& rMesh = m_pEngines->GetDataBank()->GetCarData(E_CARS::E_CAR_BUG).m_sMesh;
        const std::string sText = std::string("Dummy Bonus not found on car mesh ") +
                                  rMesh.m_asEntries[0].m_sName.GetText();
        int32_t iCount = 0;
        for (const sTestReport& r : m_tCore.GetReports())
        {
            iCount += r.m_iChannel == E_ERRORCHANNEL_TRACE &&
                      r.m_sMessage.find(sText) != std::string::npos;
        }
        return iCount;
    }
};

TEST_F(cCarBonusMountTest, AMissingDummyIsTracedOnlyForACarWithAModel)
{
    m_tCore.ClearReports();
    ASSERT_NE(MakeTeamCar(5, 0, P3d(0, 0.3f, 0)), nullptr); // a cube without dummies
    EXPECT_EQ(MissingDummyTraces(), 12) << m_tCore.DescribeReports();

    m_tCore.ClearReports();
    m_pEngines->GetDataBank()->GetCarData(E_CARS::E_CAR_BUG).m_sMesh.m_asEntries[1].m_sName.Clear();
    ASSERT_NE(MakeTeamCar(6, 1, P3d(10.0f, 0.3f, 0)), nullptr);
    EXPECT_EQ(MissingDummyTraces(), 0) << m_tCore.DescribeReports();
}
