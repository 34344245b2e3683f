/*
 * Feeds orders straight into a main loop's inbox and checks what they leave behind in the world,
 * the view records, the music, the clock and the reports. The fixture builds real engines around a
 * hand-driven clock and a model device that answers with a cube, then takes the world from a
 * looper. A test builds an order through Send, which fills it and hands it to the inbox, and reads
 * the effect back once that call returns. Residents, time warp, music and clock state carry over
 * between table rows, so the first test depends on the order of its rows.
 */
#include "corderinbox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cenginegraph.h"
#include "clooper.h"
#include "coreservices.h"
#include "cresident.h"
#include "cresidentcontroller.h"
#include "csoundeventmanager.h"
#include "cworld.h"
#include "cworldaccess.h"
#include "cworldcontrollers.h"
#include "databanktestfiles.h"
#include "lcglobals.h"
#include "lcidmanager.h"
#include "lcmemorymanager.h"
#include "screationorders.h"
#include "sdatabankrecords.h"
#include "sorder.h"
#include "testmodeldevice.h"
#include "testtempdir.h"

namespace
{
struct sFakeClock
{
    // A static method has no object of its own, so the clock comes back out of the context pointer
    // that was given to SetClock.
    static double Read(void* pContext) { return static_cast<sFakeClock*>(pContext)->m_dNow; }
    // Tests move this by hand; 50.0 and steps of 1.0 are exact in a double, so game time can be
    // compared with ==.
    double m_dNow = 50.0;
};

// The order inbox of a main loop over engines without a render device or sound: every order
// handed in runs its three stages and is consumed; the world's effect is read back.
class cOrderInboxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteTestFile("Bin/Universes/FrArena.ini", "[base]\nWorldUp=0,1,0\n");
        m_pEngines = LC_NEW(cEngines)();
        // The clock is swapped in before the services start and before the first ReadClock, so the
        // tests can count on a game time of 50.
        m_pEngines->SetClock(sFakeClock::Read, &m_tClock);
        m_pEngines->StartServices();
        // Every model is a unit cube: no render device loads files here.
        m_tModels.SetAnyFileModel({CubePart(0.5f)});
        m_pEngines->GetGraph()->Init(m_pEngines, &m_tModels);
        m_pEngines->ReadClock();
        m_pEngines->GetDataBank()->m_sCoreRules.PhysicSimSpeed = 1.0;
        m_pLooper = LC_NEW(cLooper)();
        m_pLooper->Init(m_pEngines);
        m_pWorld = m_pLooper->GetWorldAccess()->GetWorld();
        m_pEngines->GetDataBank()->SetLoopDelays(0.01, 0.01);
        // A warp at speed 0.25 has to pull the time scale below the physics speed, which is the
        // comparison the physics step row makes.
        sCarBonusTimewarp& rWarp = m_pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusTimewarp;
        rWarp.m_tLifeTime = 3.0;
        rWarp.Speed = 0.25;
        // Drops whatever the setup reported, so that the counts in a test cover its own orders.
        m_tCore.ClearReports();
    }
    void TearDown() override
    {
        // The looper was initialised with the engines, so it is closed and deleted while they
        // still exist. The engines go next, before the clock and model device they were given are
        // destroyed with the fixture.
        m_pLooper->Close();
        LC_DELETE(m_pLooper);
        m_pEngines->Shutdown();
        LC_DELETE(m_pEngines);
    }
    // T must be named at the call because it cannot be deduced from a lambda; a lambda taking
    // auto& then receives that record type. The record is filled before it is handed over, and the
    // pointer is not used after ReceiveOrder.
    template <typename T> void Send(uint32_t uResidentID, const std::function<void(T&)>& rFill)
    {
        T* pOrder = NewOrderOf<T>(uResidentID);
        rFill(*pOrder);
        m_pLooper->GetOrderInbox()->ReceiveOrder(pOrder);
    }
    template <typename T> void Send()
    {
        // Nothing is filled in, so the record keeps the values NewOrderOf gave it; the music off
        // row relies on that meaning "do not play".
        Send<T>(0, [](T&) {});
    }
    // An id without a resident gives E_RESIDENT_MAX, so one comparison covers both the type and
    // the absence of a resident.
    uint32_t TypeOf(uint32_t uID) const
    {
        const cResident* pResident = m_pWorld->GetResident(uID);
        return pResident != nullptr ? pResident->GetResidentType() : E_RESIDENT_MAX;
    }

    // Members are constructed from here down and destroyed in reverse, so the directory outlives
    // the other members.
    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
    cTestModelDevice m_tModels;
    sFakeClock m_tClock;
    cEngines* m_pEngines = nullptr;
    cLooper* m_pLooper = nullptr;
    cWorld* m_pWorld = nullptr;
};
} // namespace

// Every order type the world runs, through the inbox, with its effect on the world; none is
// traced as unmanaged, and each is consumed by the client side.
TEST_F(cOrderInboxTest, EveryWorldOrderRoundTripsThroughTheInbox)
{
    cWorldControllers* pControllers = m_pWorld->GetWorldControllers();
    // Send and effect are stored as functions because the effect must be read after its own send
    // and before a later row changes it again.
    struct sCase
    {
        const char* m_pName;
        std::function<void()> m_fnSend;
        std::function<bool()> m_fnEffect;
        bool m_bReadsFiles = false; // the car files of this test's data are missing
    };
    // Rows build on earlier ones: ids 1 to 5 are created first, 119 removes 3 and must leave 4
    // alone, and the view rows name 2 and 5. The physics step and the reset need the warp launched
    // before them, and resume needs the pause.
    const sCase aCases[] = {
        {"1 world",
         [&] { Send<sOrderWorldCreate>(0, [](auto& r) { r.m_iUniverse = 2, r.m_uWorldID = 1; }); },
         [&] { return TypeOf(1) == E_RESIDENT_WORLD; }},
        {"3 camera of the camera manager",
         [&]
         { Send<sOrderCameraManagerCreate>(0, [](auto& r) { r.m_uID = 2, r.m_iCameraKind = 1; }); },
         [&] { return TypeOf(2) == E_RESIDENT_CAMERA; }},
        {"30 dummy", [&] { Send<sOrderDummyCreate>(0, [](auto& r) { r.m_uID = 3; }); },
         [&] { return TypeOf(3) == E_RESIDENT_DUMMY; }},
        {"31 challenge dummy",
         [&] { Send<sOrderChallengeDummyCreate>(0, [](auto& r) { r.m_uID = 4; }); },
         [&] { return TypeOf(4) == E_RESIDENT_DUMMY; }},
        {"45 graph node",
         [&] {
             Send<sOrderGraphNodeCreate>(0, [](auto& r) { r.m_uID = 5, r.m_afPosition[1] = 2.0f; });
         },
         [&] { return TypeOf(5) == E_RESIDENT_GRAPHNODE; }},
        {"119 destroy", [&] { Send<sOrderDestroy>(0, [](auto& r) { r.m_uResidentID = 3; }); },
         [&] { return TypeOf(3) == E_RESIDENT_MAX && TypeOf(4) == E_RESIDENT_DUMMY; }},
        {"59 view camera",
         [&] { Send<sOrderSetViewCamera>(0, [](auto& r) { r.m_uCameraID = 2, r.m_uView = 1; }); },
         [&] { return pControllers->GetViewCamera(1) == 2u; }},
        {"77 view car",
         [&] { Send<sOrderSetViewCar>(0, [](auto& r) { r.m_uView = 2, r.m_uCarID = 5; }); },
         [&] { return pControllers->GetViewRecord(2).m_uListenerTarget == 5u; }},
        {"47 time warp", [&] { Send<sOrderTimeWarp>(0, [](auto& r) { r.m_iLauncher = 0; }); },
         [&] { return m_pWorld->GetTimeWarpStart() == m_pEngines->GetTime(); }},
        {"75 physics step slows the time warp", [&] { Send<sOrderPhysicsStep>(); },
         [&] { return m_pWorld->GetTimeScale() < m_pWorld->GetPhysicSpeed(); }},
        {"49 game reset ends it", [&] { Send<sOrderGameReset>(); },
         [&]
         {
             // A negative start time marks that no warp is running; the time scale must also be
             // back at the physics speed.
             return m_pWorld->GetTimeWarpStart() < 0.0 &&
                    m_pWorld->GetTimeScale() == m_pWorld->GetPhysicSpeed();
         }},
        {"60 level music", [&] { Send<sOrderLevelMusic>(0, [](auto& r) { r.m_uPlay = 1; }); },
         [&] { return m_pWorld->GetMusicID() != 0; }},
        {"60 another music stops the first",
         [&] { Send<sOrderLevelMusic>(0, [](auto& r) { r.m_uPlay = 1; }); },
         [&] { return m_pEngines->GetSoundIDs().GetReleasedCount() == 1; }},
        {"60 music off", [&] { Send<sOrderLevelMusic>(); },
         [&] { return m_pWorld->GetMusicID() == 0; }},
        {"66 sound event",
         [&]
         { Send<sOrderSoundEventRegister>(0, [](auto& r) { r.m_uEvent = 3, r.m_uRegister = 1; }); },
         [&] { return pControllers->GetSoundEventManager()->GetEvent(3) != nullptr; }},
        {"67 sound event played",
         [&] { Send<sOrderSoundEventPlay>(0, [](auto& r) { r.m_uEvent = 3; }); },
         [&] { return true; }},
        {"68 pause stops the game clock",
         [&]
         {
             Send<sOrderGameStatus>(0, [](auto& r) { r.m_iStatus = 4; });
             // The source moves from 50 to 51 and is read again, so a game time still at 50 shows
             // that the pause took hold.
             m_tClock.m_dNow += 1.0;
             m_pEngines->ReadClock();
         },
         [&] { return m_pEngines->GetTime() == 50.0; }},
        {"68 resume", [&] { Send<sOrderGameStatus>(0, [](auto& r) { r.m_iStatus = 3; }); },
         [&] { return m_pEngines->GetTime() == 50.0; }},
        {"74 collision step", [&] { Send<sOrderWorldCollisionStep>(); }, [&] { return true; }},
        {"76 post-step", [&] { Send<sOrderWorldPostStep>(); }, [&] { return true; }},
        {"124 cars reloaded", [&] { Send<sOrderCarsReload>(); },
         [&]
         {
             const cEngineGraph* pGraph = m_pEngines->GetGraph();
             const uint32_t uShown = pGraph->GetConsoleShown();
             // The count is tested first because uShown - 1 would wrap to a huge index on an empty
             // console.
             return uShown > 0 &&
                    std::strcmp(pGraph->GetConsoleLine(uShown - 1).GetText(), "Cars reloaded") == 0;
         },
         true},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        // Taken anew for each row, so an order that is dropped or consumed twice fails in the row
        // that sent it.
        const uint32_t uConsumed = m_pLooper->GetClientSim()->GetOrdersProcessed();
        r.m_fnSend();
        EXPECT_TRUE(r.m_fnEffect()) << m_tCore.DescribeReports();
        EXPECT_EQ(m_pLooper->GetClientSim()->GetOrdersProcessed(), uConsumed + 1);
        EXPECT_FALSE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "unmanaged order"));
        // This works both ways: the row that reads missing car files has to assert at least once,
        // and the other rows must not assert.
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT) > 0, r.m_bReadsFiles)
            << m_tCore.DescribeReports();
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
        m_tCore.ClearReports();
    }
    // Id 3 is left out because the destroy row has already removed it.
    for (uint32_t uID : {1u, 2u, 4u, 5u})
    {
        Send<sOrderDestroy>(0, [uID](auto& r) { r.m_uResidentID = uID; });
    }
}

TEST_F(cOrderInboxTest, HostileCreationIdsAndShortRecordsChangeNothing)
{
    cResidentController* pTable = m_pWorld->GetResidentController();
    // Measured once before the loop, so growth caused by one id also fails the passes after it.
    const uint32_t uSize = pTable->GetSize();
    for (uint32_t uID : {0xFFFFFFFFu, 0u, 8192u})
    {
        SCOPED_TRACE(uID);
        m_tCore.ClearReports();
        Send<sOrderDummyCreate>(0, [uID](auto& r) { r.m_uID = uID; });
        EXPECT_EQ(pTable->GetSize(), uSize) << "the table did not grow";
        EXPECT_EQ(m_tCore.GetReports().size(), 1u) << m_tCore.DescribeReports();
    }
    m_tCore.ClearReports();
    sOrder* pShort = NewOrder(sOrderGameStatus::k_TYPE, 12);
    // The clock is paused first so that a short order taken for a resume would show: with the
    // source moved on to 51, game time could no longer be 50.
    m_pEngines->PauseClock();
    m_pLooper->GetOrderInbox()->ReceiveOrder(pShort);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_TRACE), 1) << m_tCore.DescribeReports();
    m_tClock.m_dNow += 1.0;
    m_pEngines->ReadClock();
    EXPECT_EQ(m_pEngines->GetTime(), 50.0) << "a short status order resumed nothing";
    m_pEngines->ResumeClock();
}
