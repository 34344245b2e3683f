#include <string>

#include "cartestworld.h"
#include "cenginegraph.h"
#include "csoundeventmanager.h"
#include "cworldcontrollers.h"

class cResidentCarOrdersTest : public cCarTestWorld
{
protected:
    void SetUp() override
    {
        cCarTestWorld::SetUp();
        AddGround("test/slab.ldo", {Slab(100.0f, 100.0f, 100.0f)});
        m_pCar = MakeCar(5, E_CARS::E_CAR_BUG, P3d(0, 0.3f, 0));
        ASSERT_NE(m_pCar, nullptr);
    }
    // The orders of one step, then the step; the inputs as the step applied them.
    void StepWith(const std::vector<std::pair<int32_t, uint8_t>>& aControls)
    {
        SetSimLoop(++m_uLoop);
        Send(m_pCar, 72);
        m_pEngines->GetCollision()->ComputeCollisions();
        for (const auto& r : aControls)
        {
            Control(m_pCar, r.first, r.second);
        }
        m_fThrottle = m_pCar->GetThrottleInput();
        m_fSteering = m_pCar->GetSteeringInput();
        Send(m_pCar, 73);
        m_pEngines->StepPhysicsWorld(0.01);
        Send(m_pCar, 75, 9);
    }
    cResidentCar* m_pCar = nullptr;
    float m_fThrottle = 0.0f, m_fSteering = 0.0f;
};

// Control orders of one step: a brake demand wins over an accelerate demand in either order,
// a later steering order replaces an earlier one, a small steering amount steers not at all.
TEST_F(cResidentCarOrdersTest, ControlDemandsOfAStep)
{
    // The fixture's rules: ThrottleStepInput 0.1, SteerStepInput 0.15, equal input and sim steps.
    struct sCase
    {
        std::vector<std::pair<int32_t, uint8_t>> m_aControls;
        float m_fThrottle, m_fSteering;
    };
    const sCase aCases[] = {
        {{{1, 250}}, 0.5f, 0.0f},
        {{{2, 100}}, -0.2f, 0.0f},
        {{{1, 250}, {2, 100}}, -0.2f, 0.0f},
        {{{2, 100}, {1, 250}}, -0.2f, 0.0f}, // the brake stays
        {{{1, 50}, {1, 250}}, 0.5f, 0.0f},
        {{{8, 100}}, 0.0f, 0.3f},
        {{{7, 100}}, 0.0f, -0.3f},
        {{{7, 100}, {8, 200}}, 0.0f, 0.6f},
        {{{8, 60}}, 0.0f, 0.0f}, // 0.18 is below 0.2
        {{{7, 60}}, 0.0f, 0.0f},
        {{}, 0.0f, 0.0f}, // no order: the car coasts
    };
    for (const sCase& r : aCases)
    {
        StepWith(r.m_aControls);
        EXPECT_NEAR(m_fThrottle, r.m_fThrottle, 1e-5f);
        EXPECT_NEAR(m_fSteering, r.m_fSteering, 1e-5f);
        // The post-step keeps what was applied and clears the demands.
        EXPECT_NEAR(m_pCar->GetAppliedThrottle(), r.m_fThrottle, 1e-5f);
        EXPECT_EQ(m_pCar->GetThrottleInput(), 0.0f);
    }
    m_tCore.ClearReports();
    StepWith({{5, 100}});
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "unmanaged direction : 5"));
    Send(m_pCar, 127);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "unmanaged order127"));
}

// A new car waits with its bodies asleep; the countdown's start (or a throttle demand) wakes it.
TEST_F(cResidentCarOrdersTest, CarWaitsForTheStart)
{
    EXPECT_FALSE(m_pCar->IsPhysicEnabled());
    const P3d v0 = Position(m_pCar);
    Run(m_pCar, 50, 0, 0);
    EXPECT_EQ(Position(m_pCar), v0);
    Send(m_pCar, 80, 21); // countdown step 0
    EXPECT_TRUE(m_pCar->IsPhysicEnabled());
    Send(m_pCar, 79, 9); // reset: asleep again, tank full
    EXPECT_FALSE(m_pCar->IsPhysicEnabled());
    EXPECT_EQ(m_pCar->GetTank(), m_pCar->GetTuning().fTankCapacity);
    Run(m_pCar, 100, 255, 0); // the throttle wakes it
    EXPECT_TRUE(m_pCar->IsPhysicEnabled());
    EXPECT_GT(Position(m_pCar).z, v0.z + 0.5f);
}

// A respawn places the car at rest at the new place, awake.
TEST_F(cResidentCarOrdersTest, RespawnPlacesTheCarAtRest)
{
    Run(m_pCar, 300, 255, 80);
    ASSERT_GT(m_pCar->GetSpeed(), 3.0f);
    lgMatrix m;
    m.SetPosition(P3d(10, 2, -20));
    sOrder* pOrder = NewOrder(84, 76, m_pCar->GetResidentID());
    std::memcpy(reinterpret_cast<uint8_t*>(pOrder) + 8, m.GetData(), 64);
    m_pCar->ProcessOrder(pOrder);
    FreeOrder(pOrder);
    EXPECT_EQ(Position(m_pCar), P3d(10, 2, -20));
    EXPECT_EQ(m_pCar->GetSpeed(), 0.0f);
    EXPECT_EQ(m_pCar->GetSteeringAngle(), 0.0f);
    Run(m_pCar, 1, 0, 0);
    EXPECT_LT(m_pCar->GetSpeed(), 0.5f); // only what one step of falling gives
    Run(m_pCar, 200, 0, 0);
    EXPECT_NEAR(Position(m_pCar).x, 10.0f, 0.1f);
    EXPECT_NEAR(Position(m_pCar).z, -20.0f, 0.1f);
    EXPECT_GT(m_pCar->GetMatrix().GetRow(1).y, 0.99f);
}

// Car states: dropped unless the car takes server states; a state holding a value that is not
// finite is dropped; an accepted state joins the history with its loop and demands.
TEST_F(cResidentCarOrdersTest, CarStateOrders)
{
    sPhysicObjectState as[5];
    as[0].m_mMatrix.SetPosition(P3d(1, 2, 3));
    uint16_t a[cResidentCar::k_PACKED_CAR_STATE];
    cResidentCar::PackState(as, a, 0.5f, -0.25f);
    auto SendState = [&](uint32_t uLoop) {
        sOrder* pOrder = NewOrder(118, 50, m_pCar->GetResidentID());
        pOrder->m_uWord1 = (uLoop << 4) | sOrder::k_MARK_SERVER;
        std::memcpy(reinterpret_cast<uint8_t*>(pOrder) + 8, a, sizeof(a));
        m_pCar->ProcessOrder(pOrder);
        FreeOrder(pOrder);
    };
    SendState(10);
    EXPECT_EQ(m_pCar->GetFrameCount(), 0u);
    m_pCar->SetTakesServerStates(true);
    SendState(10);
    ASSERT_EQ(m_pCar->GetFrameCount(), 1u);
    sStampedFrame s;
    m_pCar->GetFrameAtStamp(10, s);
    EXPECT_EQ(s.m_fFirstValue, 0.5f);
    EXPECT_EQ(s.m_fSecondValue, -0.25f);
    EXPECT_EQ(s.m_asStates[0].m_mMatrix.GetPosition(), P3d(1, 2, 3));
    EXPECT_EQ(s.m_asStates[3].m_mMatrix.GetPosition().x, m_pCar->GetWheelAnchor(2).x);
    a[13] = 0x7C00; // infinity
    SendState(11);
    EXPECT_EQ(m_pCar->GetFrameCount(), 1u);
}

// The car's own state goes through the packing and back within the half-float bound.
TEST_F(cResidentCarOrdersTest, OwnStateRoundTrip)
{
    Run(m_pCar, 200, 255, 120);
    sPhysicObjectState as[5];
    m_pCar->GetPhysicState(as);
    uint16_t a[cResidentCar::k_PACKED_CAR_STATE];
    cResidentCar::PackState(as, a, m_pCar->GetAppliedThrottle(), m_pCar->GetAppliedSteering());
    sPhysicObjectState ar[5];
    float fThrottle = 0, fSteering = 0;
    P3d av[4];
    for (uint32_t i = 0; i < 4; ++i)
    {
        av[i] = m_pCar->GetWheelAnchor(i);
    }
    cResidentCar::UnpackState(a, ar, fThrottle, fSteering, av);
    for (uint32_t k = 0; k < 3; ++k)
    {
        const float f = as[0].m_mMatrix(3, k);
        EXPECT_NEAR(ar[0].m_mMatrix(3, k), f, std::fabs(f) / 2048.0f + 1e-6f);
    }
    EXPECT_NEAR(fThrottle, m_pCar->GetAppliedThrottle(), 1e-3f);
    // The front wheels come back turned by the car's steering angle.
    const float fTurn = std::atan2(-ar[1].m_mMatrix(0, 2), ar[1].m_mMatrix(0, 0));
    EXPECT_NEAR(fTurn, -m_pCar->GetSteeringAngle(), 2e-3f);
    EXPECT_NE(m_pCar->GetSteeringAngle(), 0.0f);
}

// The camera switch steps through the play cameras and round to the first; "switch and
// remember" then "end" comes back to the remembered one. A car made without camera settings has
// no play camera: the switch leaves its camera alone and the car drives on.
TEST_F(cResidentCarOrdersTest, CameraSwitchCyclesThePlayCameras)
{
    auto Switch = [this](cResidentCar* p, int32_t iAction) {
        sOrderCarCameraType* pOrder = NewOrderOf<sOrderCarCameraType>(p->GetResidentID());
        pOrder->m_iCameraType = 0;
        pOrder->m_iAction = iAction;
        p->ProcessOrder(pOrder);
        FreeOrder(pOrder);
        return p->GetCamera().GetCurrentCamera();
    };
    const uint32_t uPlay = m_pCar->GetCamera().GetPlayCameraCount();
    ASSERT_EQ(uPlay, 5u) << "the sample settings: five cameras and their mirrors";
    const uint32_t uStandBy = m_pCar->GetCamera().GetCurrentCamera();
    EXPECT_EQ(Switch(m_pCar, 0), uStandBy) << "waiting on the stand-by camera";
    Send(m_pCar, 80, 21); // countdown 0: the start puts the car's own camera on
    const uint32_t uStart = m_pCar->GetCamera().GetCurrentCamera();
    ASSERT_LT(uStart, uPlay);
    for (uint32_t i = 1; i <= uPlay; ++i)
    {
        EXPECT_EQ(Switch(m_pCar, 0), (uStart + i) % uPlay);
    }
    const uint32_t uRemembered = Switch(m_pCar, 1);
    EXPECT_EQ(uRemembered, (uStart + 1) % uPlay);
    EXPECT_EQ(Switch(m_pCar, 0), uRemembered) << "held while switched";
    EXPECT_EQ(Switch(m_pCar, 2), uStart);

    std::filesystem::remove(cCameraCar::k_SETTINGS_FILE);
    m_tCore.ClearReports();
    cResidentCar* q = MakeCar(6, E_CARS::E_CAR_BUG, P3d(10, 0.3f, 0));
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "no camera settings"))
        << m_tCore.DescribeReports();
    EXPECT_EQ(q->GetCamera().GetPlayCameraCount(), 0u);
    const uint32_t uStill = q->GetCamera().GetCurrentCamera();
    for (int32_t iAction : {0, 1, 0, 2})
    {
        EXPECT_EQ(Switch(q, iAction), uStill);
    }
    Run(q, 100, 255, 0);
    EXPECT_GT(q->GetForwardSpeed(), 1.0f);
}

// Each camera an order chooses names itself on the console: the start's default camera, the
// next camera, the next order on a rear mirror (which stays and is named again) and the reset's
// default camera. The rear view itself chooses its mirror silently.
TEST_F(cResidentCarOrdersTest, EveryCameraAnOrderChoosesIsNamedOnTheConsole)
{
    cEngineGraph* pGraph = m_pEngines->GetGraph();
    const auto LastLine = [pGraph]() -> std::string
    {
        return pGraph->GetConsoleShown() > 0
                   ? pGraph->GetConsoleLine(pGraph->GetConsoleShown() - 1).GetText()
                   : "";
    };
    const auto Next = [this]()
    {
        sOrderCarCameraType* pOrder = NewOrderOf<sOrderCarCameraType>(m_pCar->GetResidentID());
        pOrder->m_iCameraType = 0;
        pOrder->m_iAction = 0;
        m_pCar->ProcessOrder(pOrder);
        FreeOrder(pOrder);
    };
    const cCameraCar& rCamera = m_pCar->GetCamera();
    ASSERT_EQ(rCamera.GetPlayCameraCount(), 5u);
    EXPECT_EQ(LastLine(), "StandBy warming") << "the car waits on its stand-by camera";

    Send(m_pCar, 80, 21); // countdown 0: the start
    ASSERT_LT(rCamera.GetCurrentCamera(), 5u);
    EXPECT_EQ(LastLine(), rCamera.GetText().GetText());
    EXPECT_EQ(LastLine().rfind("car camera mode : ", 0), 0u) << LastLine();
    const std::string sStart = LastLine();
    Next();
    EXPECT_EQ(LastLine(), rCamera.GetText().GetText());
    EXPECT_NE(LastLine(), sStart);

    const std::string sPlay = LastLine();
    sOrderCarAnalog* pRear = NewOrderOf<sOrderCarAnalog>(m_pCar->GetResidentID());
    pRear->m_iKind = 1;
    pRear->m_iValue2 = -100; // the stick pulled back: the rear view
    m_pCar->ProcessOrder(pRear);
    FreeOrder(pRear);
    StepWith({});
    ASSERT_TRUE(rCamera.IsMirrorCamera(rCamera.GetCurrentCamera()));
    EXPECT_EQ(LastLine(), sPlay) << "the rear view says nothing";
    const uint32_t uMirror = rCamera.GetCurrentCamera();
    Next();
    EXPECT_EQ(rCamera.GetCurrentCamera(), uMirror) << "a mirror stays";
    EXPECT_EQ(LastLine(), rCamera.GetText().GetText()) << "and is named";
    EXPECT_NE(LastLine(), sPlay);

    Send(m_pCar, 79, 9);
    EXPECT_EQ(LastLine(), rCamera.GetText().GetText()) << "the reset's default camera";
    EXPECT_LT(rCamera.GetCurrentCamera(), 5u);
}

// The respawn, pick-up and bonus-change sounds are heard from the car a view follows only;
// replay cameras follow the body mesh of a car while its follow order says so.
TEST_F(cResidentCarOrdersTest, ViewedCarsSoundTheirEventsAndReplayCamerasFollowOnOrder)
{
    cSoundEventManager* pEvents = Controllers()->GetSoundEventManager();
    const uint32_t aeEvents[] = {E_SOUND_EVENT_RESPAWN, E_SOUND_EVENT_PICKUP_GET,
                                 E_SOUND_EVENT_CHANGE_BONUS};
    for (uint32_t e : aeEvents)
    {
        pEvents->RegisterEvent(e);
        // A second variant makes every play show in the count of the cycle.
        pEvents->AddVariant("2d/respawn1.wav", false, e);
    }
    m_tCore.ClearReports(); // the test data holds no sound files
    const auto Played = [&](uint32_t e) { return pEvents->GetEvent(e)->m_uPlayed; };
    const auto Respawn = [&]
    {
        lgMatrix m;
        m.SetPosition(P3d(10, 2, -20));
        sOrder* pOrder = NewOrder(84, 76, m_pCar->GetResidentID());
        std::memcpy(reinterpret_cast<uint8_t*>(pOrder) + 8, m.GetData(), 64);
        m_pCar->ProcessOrder(pOrder);
        FreeOrder(pOrder);
    };
    const auto Words = [&](uint32_t uType, uint32_t uSize, int32_t a, int32_t b)
    {
        sOrder* pOrder = NewOrder(uType, uSize, m_pCar->GetResidentID());
        std::memcpy(reinterpret_cast<uint8_t*>(pOrder) + 8, &a, uSize >= 12 ? 4 : 1);
        if (uSize >= 16)
        {
            std::memcpy(reinterpret_cast<uint8_t*>(pOrder) + 12, &b, 4);
        }
        m_pCar->ProcessOrder(pOrder);
        FreeOrder(pOrder);
    };
    const auto Everything = [&]
    {
        Respawn();
        Words(99, 12, 3, 0);
        Words(100, 16, 0, 2); // two rockets
        Words(100, 16, 1, 1); // an oil
        Words(97, 16, 3, 0);  // next bonus
        Words(97, 16, 4, 0);  // previous bonus
    };

    Everything();
    for (uint32_t e : aeEvents)
    {
        EXPECT_EQ(Played(e), 0u) << "no view follows the car: " << e;
    }
    Controllers()->SetViewCamera(99, 0);
    Controllers()->SetListenerTarget(0, m_pCar->GetResidentID());
    Respawn();
    EXPECT_EQ(Played(E_SOUND_EVENT_RESPAWN), 1u);
    Words(99, 12, 3, 0);
    EXPECT_EQ(Played(E_SOUND_EVENT_PICKUP_GET), 1u) << "a treasure";
    Words(100, 16, 0, 1);
    EXPECT_EQ(Played(E_SOUND_EVENT_PICKUP_GET), 2u) << "a bonus picked up";
    Words(97, 16, 3, 0);
    EXPECT_EQ(Played(E_SOUND_EVENT_CHANGE_BONUS), 1u) << "next";
    Words(97, 16, 4, 0);
    EXPECT_EQ(Played(E_SOUND_EVENT_CHANGE_BONUS), 2u) << "previous";
    Words(97, 16, 5, 0);
    EXPECT_EQ(Played(E_SOUND_EVENT_CHANGE_BONUS), 2u) << "a direct selection is silent";

    const lcArray<uint32_t>& rFollowed = Controllers()->GetObjectsToFollow();
    ASSERT_EQ(rFollowed.GetSize(), 0u);
    Words(89, 9, 1, 0);
    ASSERT_EQ(rFollowed.GetSize(), 1u);
    EXPECT_NE(rFollowed[0], 0u) << "the body mesh";
    Words(89, 9, 0, 0);
    EXPECT_EQ(rFollowed[0], 0u) << "no longer followed";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// A reset hides the mortar target marker that a falling shell had shown on the car.
TEST_F(cResidentCarOrdersTest, AResetHidesTheMortarTarget)
{
    const uint32_t uMarker = m_pCar->GetMortarTargetMeshID();
    ASSERT_NE(uMarker, 0u);
    m_pCar->ShowMortarTarget(true);
    ASSERT_TRUE(m_pEngines->GetGraph()->IsObjectVisible(uMarker));
    Send(m_pCar, 79, 9);
    EXPECT_FALSE(m_pEngines->GetGraph()->IsObjectVisible(uMarker));
}
