/*
 * Drives a main loop by a clock that the tests set by hand, and checks what a tick does to game
 * status, simulation steps, rendering, sound and orders. The fixture builds engines and a looper
 * on them; Frame moves the clock and ticks once. Statuses and player set-ups go in through the
 * looper, and results are read back from the server sim, the client sim, the data bank and the
 * captured reports. Some tests join a host in the same process and queue orders by hand; others
 * record posted requests through an observer.
 */
#include "clooper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cenginefmod.h"
#include "databanktestfiles.h"
#include "fmodtesting.h"
#include "cinput.h"
#include "cinputinterpreter.h"
#include "cnetactivity.h"
#include "coreservices.h"
#include "cplayermanager.h"
#include "cserversim.h"
#include "cteammanager.h"
#include "cworld.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "netloopback.h"
#include "sorder.h"
#include "srequestbase.h"
#include "testtempdir.h"
#include "windows.h"

namespace
{
// The engine clock of the test: it moves only when the test says so.
struct sFakeClock
{
    // An armed m_dNextRead replaces the current time at one read and is then disarmed. With now at
    // 10.0 and 12.0 armed, the next read returns 12.0, and later reads stay at 12.0 until the test
    // sets another time.
    static double Read(void* pContext)
    {
        sFakeClock& r = *static_cast<sFakeClock*>(pContext);
        if (r.m_dNextRead >= 0.0)
        {
            r.m_dNow = r.m_dNextRead; // work that took time happened before this read
            r.m_dNextRead = -1.0;
        }
        return r.m_dNow;
    }
    double m_dNow = 0.0;
    // Negative means nothing is armed, so 0.0 is still a time that can be armed.
    double m_dNextRead = -1.0;
};

// A main loop over engines without a render device, with 0.01 s periods.
class cLooperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pEngines = LC_NEW(cEngines)();
        // The clock goes in before the services start, so nothing that reads the engine clock from
        // there on sees real time. The loop delays are likewise in the data bank before the
        // looper's Init.
        m_pEngines->SetClock(sFakeClock::Read, &m_tClock);
        m_pEngines->StartServices();
        m_pEngines->GetDataBank()->SetLoopDelays(0.01, 0.01);
        m_pLooper = LC_NEW(cLooper)();
        m_pLooper->Init(m_pEngines);
        // Reports made during start-up are dropped here, so the counts in the tests begin at zero.
        m_tCore.ClearReports();
    }
    void TearDown() override
    {
        // The status goes back to NONE while the looper still exists, and the looper is closed
        // before the engines it was given are shut down. The host goes last, after the client that
        // joined it, and is null unless BecomeNetworkClient ran.
        m_pLooper->PostGameStatus(E_GAMESTATUS_NONE);
        m_pLooper->Close();
        LC_DELETE(m_pLooper);
        m_pEngines->Shutdown();
        LC_DELETE(m_pEngines);
        if (m_pHost)
        {
            m_pHost->Close();
            m_pHost.reset();
        }
    }
    // Moves the clock without a tick, so a test can jump in time, even backwards, before it starts
    // a game.
    void SetTime(double dTime)
    {
        m_tClock.m_dNow = dTime;
        m_pEngines->ReadClock();
    }
    // The argument is an absolute time in seconds, not the length of a frame; the length is the
    // difference from the previous time set.
    void Frame(double dTime)
    {
        SetTime(dTime);
        m_pLooper->Tick();
    }
    // A running count, so most tests take it before and after a frame and compare the difference.
    int32_t Steps() { return m_pEngines->GetDataBank()->GetLocalGameParams().m_iSimLoop; }
    // A real session: this fixture's engines join a host of this process on loopback.
    cNetActivity* BecomeNetworkClient()
    {
        m_pHost = std::make_unique<cNet>();
        m_pHost->Init();
        // The fatal ASSERT macros need a function that returns void, so a failed host or join is
        // recorded here and the function still returns the activity.
        EXPECT_TRUE(HostOnFreePort(*m_pHost));
        EXPECT_TRUE(JoinOnLoopback(*m_pEngines->GetNet(), *m_pHost));
        return m_pEngines->GetNet()->GetActivity();
    }

    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
    // The engines hold a pointer to this clock; it stays valid because TearDown deletes the
    // engines before the fixture's members are destroyed.
    sFakeClock m_tClock;
    cEngines* m_pEngines = nullptr;
    cLooper* m_pLooper = nullptr;
    std::unique_ptr<cNet> m_pHost;
};
} // namespace

TEST_F(cLooperTest, StatusChangesOnlyWhenTheServerOrderComesBack)
{
    EXPECT_EQ(m_pLooper->GetGameStatus(), E_GAMESTATUS_NONE);
    EXPECT_FALSE(m_pLooper->IsInputLoopRunning());
    struct sCase
    {
        int32_t m_eStatus;
        bool m_bInput, m_bSim, m_bRender;
    };
    const sCase aCases[] = {{E_GAMESTATUS_OFFGAME, true, false, false},
                            {E_GAMESTATUS_MAPLOADED, true, true, true},
                            {E_GAMESTATUS_INGAME, true, true, true},
                            {E_GAMESTATUS_PAUSE, true, false, true},
                            {E_GAMESTATUS_NONE, false, false, false}};
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_eStatus);
        m_pLooper->PostGameStatus(r.m_eStatus);
        // No tick runs between the post and these checks: with no network session, the order goes
        // to the server sim and back to the looper within the PostGameStatus call.
        EXPECT_EQ(m_pLooper->GetServerSim()->GetGameStatus(), r.m_eStatus);
        EXPECT_EQ(m_pLooper->GetGameStatus(), r.m_eStatus);
        EXPECT_EQ(m_pLooper->IsInputLoopRunning(), r.m_bInput);
        EXPECT_EQ(m_pLooper->IsSimLoopRunning(), r.m_bSim);
        EXPECT_EQ(m_pLooper->IsRendering(), r.m_bRender);
    }
    // An unknown status reaches the input interpreter and is taken, but leaves the loops and
    // the rendering as they ran.
    m_pLooper->PostGameStatus(E_GAMESTATUS_INGAME);
    m_pLooper->SetGameStatus(7);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "!unknown game status"));
    EXPECT_EQ(m_pLooper->GetGameStatus(), 7);
    EXPECT_EQ(m_pLooper->GetInputInterpreter()->GetGameStatus(), 7);
    EXPECT_TRUE(m_pLooper->IsInputLoopRunning());
    EXPECT_TRUE(m_pLooper->IsSimLoopRunning());
    EXPECT_TRUE(m_pLooper->IsRendering());
}

TEST_F(cLooperTest, SimulationStepsFollowTheFrameTime)
{
    struct sCase
    {
        const char* m_pName;
        double m_dFrame;
        int32_t m_iSteps;
        double m_dLeft; // seconds before the next step
        const char* m_pTrace;
    };
    const sCase aCases[] = {
        {"a 35 ms frame runs 3 steps and keeps 5 ms", 0.035, 3, 0.005, nullptr},
        {"a short frame runs none", 0.004, 0, 0.006, nullptr},
        {"80 periods are caught up", 0.805, 80, 0.005, nullptr},
        {"above 100 periods the backlog is dropped", 1.2, 0, 0.01, "100 tours de sim a faire"},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        SetTime(10.0);
        m_pLooper->PostGameStatus(E_GAMESTATUS_INGAME);
        // StartGame also sets the simulation clock afresh, which lets each case begin at 10.0
        // although the case before ended later than that.
        m_pLooper->StartGame(0); // the first step comes one period after now
        const int32_t iBefore = Steps();
        m_tCore.ClearReports();
        Frame(10.0 + r.m_dFrame);
        EXPECT_EQ(Steps() - iBefore, r.m_iSteps);
        // For the 35 ms frame the last step stands at 10.03, so the next is due at 10.04, which is
        // 0.005 s after 10.035. In the dropped case the clock is moved up to now, 11.2, which
        // leaves a whole period of 0.01 s.
        EXPECT_NEAR(m_pLooper->GetSimLoopLast() + 0.01 - (10.0 + r.m_dFrame), r.m_dLeft, 1e-9);
        if (r.m_pTrace != nullptr)
        {
            EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, r.m_pTrace));
        }
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
        m_pLooper->PostGameStatus(E_GAMESTATUS_NONE);
    }
}

// Work that takes seconds inside a tick (the first frame compiles the effects and uploads the
// pictures; a game's start follows its level's load) is not caught up: no burst of input steps,
// no dropped backlog, and the next 35 ms frame runs its three or four steps.
TEST_F(cLooperTest, LongStartUpWorkIsNotCaughtUp)
{
    struct sCase
    {
        const char* m_pName;
        bool m_bGameStart; // else the loop's first tick is the slow one
    };
    const sCase aCases[] = {{"the first frame", false}, {"a game started after its load", true}};
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        // Running Init again makes the next tick the loop's first one, which the slow first frame
        // case depends on.
        m_pLooper->Init(m_pEngines);
        SetTime(10.0);
        m_pLooper->PostGameStatus(E_GAMESTATUS_MAPLOADED);
        if (r.m_bGameStart)
        {
            Frame(10.0);
            // The next clock read jumps from 10.0 to 12.0, as if the work had taken two seconds.
            // That is 200 periods, above the limit of 100, so a loop still counting from 10.0
            // would drop the backlog and run no step at 12.035.
            m_tClock.m_dNextRead = 12.0;
            m_pLooper->StartGame(0);
        }
        else
        {
            m_tClock.m_dNextRead = 12.0;
            m_pLooper->Tick();
        }
        m_tCore.ClearReports();
        const int32_t iBefore = Steps();
        Frame(12.035);
        // From 12.0 to 12.035 there are three whole periods; a fourth step fits if the simulation
        // clock was left one period behind.
        EXPECT_GE(Steps() - iBefore, 3);
        EXPECT_LE(Steps() - iBefore, 4);
        EXPECT_FALSE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "BUG : 100 tours d'input a la suite"));
        EXPECT_FALSE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "100 tours de sim a faire"));
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
        m_pLooper->PostGameStatus(E_GAMESTATUS_NONE);
    }
}

TEST_F(cLooperTest, ClockGoingBackwardsResetsBothLoopClocks)
{
    m_pLooper->PostGameStatus(E_GAMESTATUS_INGAME);
    Frame(0.5);
    const int32_t iBefore = Steps();
    Frame(0.2);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "timer error, reset it"));
    // The cast keeps the float's rounding: 0.1f differs from the double 0.1 by about 1.5e-9, far
    // more than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(m_pLooper->GetInputLoopLast(), 0.2 - 0.01 - static_cast<double>(0.1f));
    // The sim clock restarts one period and 0.1 s back, so the frame runs about 11 steps.
    EXPECT_GE(Steps() - iBefore, 10);
    EXPECT_LE(Steps() - iBefore, 11);
    EXPECT_LE(m_pLooper->GetSimLoopLast(), 0.2);
    EXPECT_GT(m_pLooper->GetSimLoopLast(), 0.19);
    Frame(0.21);
    // One more period has passed since the reset, so at most one step is added to the 11.
    EXPECT_LE(Steps() - iBefore, 12) << "no catch-up of the time lost backwards";
}

TEST_F(cLooperTest, PauseKeepsInputAndRenderAndResumesWithoutCatchUp)
{
    m_pLooper->PostGameStatus(E_GAMESTATUS_INGAME);
    Frame(0.1);
    EXPECT_EQ(Steps(), 10);
    m_pLooper->PostGameStatus(E_GAMESTATUS_PAUSE);
    EXPECT_DOUBLE_EQ(m_pEngines->GetTime(), 0.1);

    const uint32_t uFrames = m_pLooper->GetClientSim()->GetFramesRendered();
    // The queued event is a probe: if the input loop did not run during the pause, it would still
    // be in the queue after the frame.
    m_pEngines->GetInput()->Add(sInputEvent{});
    Frame(0.6);
    EXPECT_EQ(Steps(), 10) << "no simulation in pause";
    EXPECT_EQ(m_pEngines->GetInput()->GetEvents().GetSize(), 0u) << "the input loop ran";
    EXPECT_EQ(m_pLooper->GetClientSim()->GetFramesRendered(), uFrames + 1);
    EXPECT_DOUBLE_EQ(m_pEngines->GetTime(), 0.1) << "the game clock stands still";

    m_pLooper->PostGameStatus(E_GAMESTATUS_INGAME);
    // The game resumes at 0.6, so this frame is 15 ms long: one step, and the game clock goes from
    // 0.1 to 0.115. Counting from the pause at 0.1 would give 51 steps instead.
    Frame(0.615);
    EXPECT_EQ(Steps(), 11) << "the paused half second is not caught up";
    EXPECT_NEAR(m_pEngines->GetTime(), 0.115, 1e-12);
}

// A paused game is silent: its channels are paused until the game goes on.
TEST_F(cLooperTest, PauseSilencesTheSoundUntilTheGameGoesOn)
{
    FSOUND_Testing_SetDeviceless(true);
    // The length of 12 is given because the data holds zero bytes; without it the string would end
    // at the first one, after four bytes. The file is written before the sound is enabled.
    WriteTestFile("data2.bin", std::string("\xAA\xCC\xBB\xAA\0\0\0\0\x04\0\0\0", 12));
    m_pEngines->EnableSound(true);
    const auto* pSound = dynamic_cast<const cEngineFMod*>(m_pEngines->GetSound());
    ASSERT_NE(pSound, nullptr);
    m_pLooper->PostGameStatus(E_GAMESTATUS_INGAME);
    EXPECT_FALSE(pSound->IsPaused(0));
    m_pLooper->PostGameStatus(E_GAMESTATUS_PAUSE);
    EXPECT_TRUE(pSound->IsPaused(0)) << "paused";
    m_pLooper->PostGameStatus(E_GAMESTATUS_INGAME);
    EXPECT_FALSE(pSound->IsPaused(0)) << "resumed";
    m_pLooper->PostGameStatus(E_GAMESTATUS_PAUSE);
    // The game goes straight from PAUSE to OFFGAME, so the channels must be released on leaving
    // the game too, not just on resuming it.
    m_pLooper->PostGameStatus(E_GAMESTATUS_OFFGAME);
    EXPECT_FALSE(pSound->IsPaused(0)) << "the front end is heard";
    // The deviceless switch lies outside the fixture, so the test resets it itself, after the
    // sound is off.
    m_pEngines->EnableSound(false);
    FSOUND_Testing_SetDeviceless(false);
}

// The pause menu stills the pads by its own reason, beside the paused status's: the reason is
// set while the menu shows and cleared when the game goes on.
TEST_F(cLooperTest, ThePauseMenuStillsThePadsWhileItShows)
{
    // This points into the client sim's own array, so each check below reads the state as the last
    // frame left it.
    const bool* pPause = m_pLooper->GetClientSim()->GetOutputInterpreter().m_abPause;
    m_pLooper->PostGameStatus(E_GAMESTATUS_INGAME);
    Frame(0.1);
    EXPECT_FALSE(pPause[3]);
    m_pLooper->PostGameStatus(E_GAMESTATUS_PAUSE);
    // Without the menu on screen the check after the next frame would prove nothing, so the test
    // stops here if it is missing.
    ASSERT_TRUE(m_pLooper->GetClientSim()->IsIngameMenuShown());
    Frame(0.2);
    EXPECT_TRUE(pPause[3]) << "the menu shows";
    m_pLooper->PostGameStatus(E_GAMESTATUS_INGAME);
    Frame(0.3);
    EXPECT_FALSE(pPause[3]) << "the game goes on";
}

TEST_F(cLooperTest, RendersOncePerFrameAndOnlyWhenTimeMoved)
{
    m_pLooper->PostGameStatus(E_GAMESTATUS_INGAME);
    const uint32_t uFrames = m_pLooper->GetClientSim()->GetFramesRendered();
    Frame(0.5);
    // The second frame at 0.5 renders nothing because time stood still; the one at 0.6 renders
    // nothing because the looper is inactive, although time moved. Three frames thus add one to
    // the count.
    Frame(0.5);
    EXPECT_EQ(m_pLooper->GetClientSim()->GetFramesRendered(), uFrames + 1);
    m_pLooper->SetActive(false);
    Frame(0.6);
    EXPECT_EQ(m_pLooper->GetClientSim()->GetFramesRendered(), uFrames + 1);
}

TEST_F(cLooperTest, LatestWinsOrdersOfOneBatchDeliverOnlyTheLater)
{
    struct sBatchOrder
    {
        uint32_t m_uType, m_uID;
        bool m_bLatest;
    };
    struct sCase
    {
        const char* m_pName;
        // The array has a fixed size of three, and type 0 marks an unused place that the loop
        // below skips.
        sBatchOrder m_aOrders[3];
        uint32_t m_uDelivered;
    };
    const sCase aCases[] = {
        {"same type and resident: the later only", {{90, 7, true}, {90, 7, true}, {0, 0, false}}, 1},
        {"different residents: both", {{90, 7, true}, {90, 8, true}, {0, 0, false}}, 2},
        {"different types: both", {{90, 7, true}, {91, 7, true}, {0, 0, false}}, 2},
        {"reliable orders: all", {{90, 7, false}, {90, 7, false}, {90, 7, false}}, 3},
        {"a superseded one among three", {{90, 7, true}, {91, 7, false}, {90, 7, true}}, 2},
    };
    cNetActivity* pActivity = BecomeNetworkClient();
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        const uint32_t uBefore = m_pLooper->GetClientSim()->GetOrdersProcessed();
        for (const sBatchOrder& rOrder : r.m_aOrders)
        {
            if (rOrder.m_uType == 0)
                continue;
            sOrder* pOrder = NewOrder(rOrder.m_uType, GetOrderCatalogueEntry(rOrder.m_uType).m_uSize,
                                      rOrder.m_uID);
            pOrder->SetLatestWins(rOrder.m_bLatest);
            // Orders received before the frame form one batch, because the queue is not worked off
            // until the tick. The time stays at 1.0 in every case, so delivery does not depend on
            // the clock moving.
            pActivity->ReceiveOrder(pOrder);
        }
        Frame(1.0);
        EXPECT_EQ(m_pLooper->GetClientSim()->GetOrdersProcessed() - uBefore, r.m_uDelivered);
        // A superseded order must leave the queue as well, or it would turn up in the next case's
        // batch.
        EXPECT_EQ(pActivity->GetReceivedOrders().GetSize(), 0u);
    }
    // The engines go back to solo before TearDown posts its last status.
    m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
}

TEST_F(cLooperTest, NetworkClientOrdersKeepTheServerStamp)
{
    cNetActivity* pActivity = BecomeNetworkClient();
    // The client's own step counter is moved ahead to 40 before the order arrives; the order must
    // still be carried out in the next frame.
    m_pEngines->GetDataBank()->GetLocalGameParams().m_iSimLoop = 40;
    sOrder* pOrder = NewOrder(sOrderGameStatus::k_TYPE, sizeof(sOrderGameStatus));
    static_cast<sOrderGameStatus*>(pOrder)->m_iStatus = E_GAMESTATUS_OFFGAME;
    pActivity->ReceiveOrder(pOrder);
    Frame(1.0);
    EXPECT_EQ(m_pLooper->GetGameStatus(), E_GAMESTATUS_OFFGAME);
    m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
}

TEST_F(cLooperTest, SetupPlayersRemovesEveryPlayerThenAddsHumansThenComputers)
{
    // One human and seven computers fill all eight slots. The second call must then turn slot 1
    // from computer to human and empty slots 5 to 7, which it can do only if the earlier players
    // are removed first.
    m_pLooper->SetupPlayers(1, 7);
    m_pLooper->SetupPlayers(2, 3);
    struct sCase
    {
        int32_t m_iState;
        bool m_bComputer;
    };
    const sCase aExpected[cServerSim::k_PLAYER_COUNT] = {
        {1, false}, {1, false}, {1, true}, {1, true}, {1, true}, {0, false}, {0, false}, {0, false}};
    const sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
    for (uint32_t i = 0; i < cServerSim::k_PLAYER_COUNT; ++i)
    {
        SCOPED_TRACE(i);
        const sPlayerData& rPlayer = m_pLooper->GetServerSim()->GetPlayerManager()->GetPlayerData(i);
        EXPECT_EQ(rPlayer.m_iState, aExpected[i].m_iState);
        EXPECT_EQ(rParams.sPlayers[i].m_iSlotUse == 1, aExpected[i].m_bComputer);
        EXPECT_EQ(rParams.sPlayers[i].m_sPlayerInfo.m_bActive, aExpected[i].m_iState != 0);
    }
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0);
}

TEST_F(cLooperTest, ComputerDriversOnANetworkClientAreReported)
{
    BecomeNetworkClient();
    m_pLooper->SetupPlayers(1, 1);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 1);
    m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
}

namespace
{
struct sPostedRequest
{
    uint8_t m_uType;
    std::string m_sText; // the fixed string at byte 8 of requests 3 and 6
};

// The context is the test's vector. The request is cast to its full type only after its type has
// been checked, and other requests are recorded with an empty text.
void RecordPosted(void* pContext, const sRequestBase& rRequest)
{
    sPostedRequest sPosted{rRequest.m_eRequestType, std::string()};
    if (rRequest.m_eRequestType == E_REQUESTTYPE_LOADLEVEL)
        sPosted.m_sText = static_cast<const sRequestLoadLevel&>(rRequest).m_sLevelPath.GetText();
    if (rRequest.m_eRequestType == E_REQUESTTYPE_PLAYERINFO)
        sPosted.m_sText =
            static_cast<const sRequestPlayerInfo&>(rRequest).m_sPlayerInfo.m_sName.GetText();
    static_cast<std::vector<sPostedRequest>*>(pContext)->push_back(sPosted);
}

// The batch loader ends the pass with the quit message; the test takes it back.
void TakeQuitMessage()
{
    MSG sMessage;
    // Takes every message waiting for this thread, not just the quit message, until the queue is
    // empty.
    while (PeekMessageA(&sMessage, nullptr, 0, 0, PM_REMOVE))
    {
    }
}
} // namespace

TEST_F(cLooperTest, LoadPackAsksForEveryLevelOfThePackThenStartsStopsAndQuits)
{
    std::vector<sPostedRequest> aPosted;
    m_pLooper->SetRequestObserver(RecordPosted, &aPosted);
    const int32_t aiPacks[] = {0, 1};
    for (int32_t iPack : aiPacks)
    {
        SCOPED_TRACE(iPack);
        aPosted.clear();
        m_pLooper->LoadPack(iPack);
        TakeQuitMessage();
        std::vector<std::string> aLevels;
        for (size_t i = 0; i < aPosted.size(); ++i)
        {
            if (aPosted[i].m_uType != E_REQUESTTYPE_LOADLEVEL)
                continue;
            aLevels.push_back(aPosted[i].m_sText);
            // Guards the look at the following entry: a level request at the very end of the list
            // would otherwise read past it.
            ASSERT_LT(i + 1, aPosted.size());
            EXPECT_EQ(aPosted[i + 1].m_uType, E_REQUESTTYPE_LEVELLOADED);
        }
        // The size is unsigned, so with fewer than three entries the subtraction below would wrap
        // round to a huge index.
        ASSERT_GE(aPosted.size(), 3u);
        const size_t uEnd = aPosted.size() - 3;
        EXPECT_EQ(aPosted[uEnd].m_uType, E_REQUESTTYPE_STARTGAME);
        EXPECT_EQ(aPosted[uEnd + 1].m_uType, E_REQUESTTYPE_GAMESTATUS);
        EXPECT_EQ(aPosted[uEnd + 2].m_uType, E_REQUESTTYPE_STARTGAME);
        if (iPack == 0)
        {
            ASSERT_EQ(aLevels.size(), 46u) << "every challenge of the game is in pack 0";
            EXPECT_EQ(aLevels[0], "Bin/Levels/FrBistroNightRace.dam");
            EXPECT_EQ(aLevels[4], "Bin/Levels/FrBistroDayRace.dam");
            EXPECT_EQ(aLevels[45], "Bin/Levels/ANT_Bobsleigh.dam");
        }
        else
        {
            // A pack without levels still runs the closing start, status and start requests
            // checked above.
            EXPECT_TRUE(aLevels.empty());
        }
    }
    // The observer points to a vector local to this test, and TearDown still posts a status after
    // the vector is gone, so it is unhooked here.
    m_pLooper->SetRequestObserver(nullptr, nullptr);
}

TEST_F(cLooperTest, SetupPlayersGivesHumansTheirProfilesAndComputersTheirName)
{
    std::vector<sPostedRequest> aPosted;
    m_pLooper->SetRequestObserver(RecordPosted, &aPosted);
    m_pEngines->GetDataBank()->GetPlayerProfile(0).m_sPlayerInfo.m_sName.AssignText("Ann");
    m_pEngines->GetDataBank()->GetPlayerProfile(1).m_sPlayerInfo.m_sName.AssignText("Ben");
    m_pLooper->SetupPlayers(2, 1);
    m_pLooper->SetRequestObserver(nullptr, nullptr);
    // Eight requests come first, one for each slot being cleared, then the two humans at 8 and 9
    // and the computer at 10.
    ASSERT_EQ(aPosted.size(), 11u);
    EXPECT_EQ(aPosted[8].m_sText, "Ann");
    EXPECT_EQ(aPosted[9].m_sText, "Ben");
}

TEST_F(cLooperTest, WorldTakesThePhysicsSpeedOfTheRules)
{
    m_pLooper->PostGameStatus(E_GAMESTATUS_NONE);
    m_pLooper->Close();
    // The rule is changed between Close and Init because the world takes its speed when it is set
    // up. The value 0.75 is exact in a float.
    m_pEngines->GetDataBank()->m_sCoreRules.PhysicSimSpeed = 0.75;
    m_pLooper->Init(m_pEngines);
    EXPECT_FLOAT_EQ(m_pLooper->GetWorldAccess()->GetWorld()->GetPhysicSpeed(), 0.75f);
}

// A team chosen in one game is not carried into the next: setting up the next game's players
// brings every slot back to its seat's team.
TEST_F(cLooperTest, TheNextGamesPlayersStartFromTheDefaultTeams)
{
    m_pLooper->SetupPlayers(2, 0);
    cTeamManager* pTeams = m_pLooper->GetServerSim()->GetPlayerManager()->GetTeamManager();
    ASSERT_EQ(pTeams->GetTeam(1), 1);
    pTeams->SwitchTeam(1, true); // outside a challenge's layout: reported, then made
    // If the switch had not taken effect, the teams would already be the default ones and the
    // second set-up would prove nothing.
    ASSERT_NE(pTeams->GetTeam(1), 1) << "the first game's choice";
    // Drops what SwitchTeam reported, so the final count covers the second set-up alone.
    m_tCore.ClearReports();
    m_pLooper->SetupPlayers(2, 0);
    for (uint32_t u = 0; u < cServerSim::k_PLAYER_COUNT; ++u)
    {
        EXPECT_EQ(pTeams->GetTeam(u), static_cast<int32_t>(u)) << u;
    }
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}
