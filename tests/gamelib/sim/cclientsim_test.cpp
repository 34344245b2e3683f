#include "cclientsim.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cachievementmanager.h"
#include "ccameramanager.h"
#include "cdatabank.h"
#include "cquorvelachievement.h"
#include "cclientcameramanager.h"
#include "cclientchallenge.h"
#include "cclientchallengemanager.h"
#include "cnet.h"
#include "cnetactivity.h"
#include "corderinbox.h"
#include "cresidentcamera.h"
#include "creplaymanager.h"
#include "cresidentcar.h"
#include "cresidentcarlayout.h"
#include "cresidentpickup.h"
#include "sdescriptordatas.h"
#include "cworld.h"
#include "cworldcontrollers.h"
#include "cenginesound.h"
#include "fmodtesting.h"
#include "lgcamerasettings.h"
#include "stringfilefixtures.h"
#include "lghud.h"
#include "lwbase.h"
#include "lwinput.h"
#include "netloopback.h"
#include "serversimfixture.h"

namespace
{
// The fixture's device, which also makes HUD elements and counts what the frames do.
class cCountingDevice : public cTestModelDevice
{
public:
    // A HUD element that keeps its text.
    struct cTextHud : lgHud
    {
        int32_t SetText(const lcStringAlloc& rText) override
        {
            lcStringAlloc sNarrow(rText);
            sNarrow.ToNarrow();
            m_sText = sNarrow.GetText();
            return 0;
        }
        std::string m_sText;
    };
    void SetViewCamera(uint32_t uIndex, const sScreenRect&, const lgCameraSettings& r) override
    {
        if (uIndex == 4)
        {
            ++m_uLoadingCameras;
            m_sLoadingCamera = r;
        }
    }
    lgHud* CreateHud(uint32_t uID, const lcStringAlloc&) override { return NewHud(uID); }
    lgHud* CreateHudText(uint32_t uID, const lcStringAlloc&, float, float,
                         const sColorRecord*) override
    {
        return NewHud(uID);
    }
    lgHud* CreateHudOverlay(uint32_t uID, const lcStringAlloc&, const sColorRecord&) override
    {
        return NewHud(uID);
    }
    void SelectView(uint32_t) override { ++m_uViewsSelected; }
    void Present() override { ++m_uFrames; }
    void OptimizeScene() override { ++m_uOptimized; }

    uint32_t m_uFrames = 0;
    uint32_t m_uViewsSelected = 0;
    uint32_t m_uLoadingCameras = 0; // settings given to the loading view
    uint32_t m_uOptimized = 0;
    lgCameraSettings m_sLoadingCamera;

private:
    static lgHud* NewHud(uint32_t uID)
    {
        lgHud* pHUD = LC_NEW(cTextHud)();
        pHUD->m_uID = uID;
        return pHUD;
    }
};

// One process playing solo: the server and the client of a main loop, every order through the
// order inbox's three stages, over a device that draws nothing but counts its frames.
class cClientSimTest : public cServerSimFixture
{
protected:
    void SetUp() override
    {
        cServerSimFixture::SetUp();
        DrawWith(m_tDevice);
        m_pClient = m_pLooper->GetClientSim();
        WriteTestFile("Bin/Levels/FrBistroDayRace",
                      Section("A", "geometry/a.ldo") + Section("B", "geometry/b.ldo") +
                          Section("Crate", "Crate.ini"));
        m_tCore.ClearReports();
    }
    static std::string Section(const char* pName, const char* pFile)
    {
        return std::string("[") + pName + "]\nPosition=1,2,3\nDirectionAT=0,0,1\n" +
               "DirectionUP=0,1,0\nFilename=\"" + pFile + "\"\n";
    }
    void JoinLocal(int32_t iSlot, int32_t iLocalIndex)
    {
        sRequestPlayerInfo sJoin;
        sJoin.m_iWorkstation = k_LOCAL;
        sJoin.m_iSlot = iSlot;
        sJoin.m_iLocalPlayer = iLocalIndex;
        sJoin.m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(iSlot);
        Post(NewRequest(sJoin));
    }
    void LoadLevel()
    {
        Post(NewRequest(sRequestGameStatus(k_LOCAL, 1)));
        Post(NewRequest(sRequestCreateWorld(2)));
        Post(NewRequest(sRequestLevelObjectFile("FrBistroDayRace")));
    }
    void Deliver(sOrder* pOrder) { m_pLooper->GetOrderInbox()->ReceiveOrder(pOrder); }
    // A defi marker of the kind (2 a defi, 3 an achievement) delivered to the client; its id.
    uint32_t DeliverDefiMarker(int32_t iKind)
    {
        sComDatas sCom;
        sCom.m_sFileName.AssignText("Defi.ini");
        sCom.bPositionGiven = true;
        sDefiDatas sDefi;
        sDefi.m_fValidationRadius = 1.0f;
        sDefi.m_sFileName.AssignText("geometry/defi.ldo");
        const uint32_t uID = m_pClient->GetIdManager().GetID();
        sOrderDefiCreate* pOrder = NewOrderOf<sOrderDefiCreate>();
        pOrder->Init(uID, sCom, sDefi, iKind);
        Deliver(pOrder);
        return uID;
    }
    template <typename T> void Send(uint32_t uResidentID, const std::function<void(T&)>& rFill)
    {
        T* pOrder = NewOrderOf<T>(uResidentID);
        rFill(*pOrder);
        Deliver(pOrder);
    }
    cWorldControllers* Controllers() const
    {
        return m_pLooper->GetWorldAccess()->GetWorld()->GetWorldControllers();
    }
    uint32_t PlayerCamera(uint32_t uPlayer) { return Params().sPlayers[uPlayer].m_uCameraID; }

    cCountingDevice m_tDevice;
    cClientSim* m_pClient = nullptr;
};

TEST_F(cClientSimTest, SoloGameBuildsResidentsShowsProgressAndDrawsFromThePlayersCamera)
{
    JoinLocal(0, 0);
    LoadLevel();
    ASSERT_NE(m_pClient->GetWorldID(), 0u);
    EXPECT_EQ(m_pClient->GetWorldID(), m_pServer->GetWorldID());
    EXPECT_EQ(m_pClient->GetWorldCameraID(), m_pServer->GetCameraManager()->GetMainCameraID())
        << "the main camera is the client's free camera";
    EXPECT_EQ(Controllers()->GetViewCamera(0), m_pClient->GetWorldCameraID());

    // The loader's objects: one frame per created resident while the screen shows, out of the
    // expected count (3 sections + 10).
    EXPECT_TRUE(m_pClient->HasLoadingScreen());
    EXPECT_FALSE(m_pClient->IsLoadingScreenShown()) << "hidden at the end of the load";
    EXPECT_EQ(m_pClient->GetLoadingExpected(), 13u);
    EXPECT_EQ(m_pClient->GetLoadingCreated(), 3u);
    EXPECT_EQ(m_tDevice.m_uFrames, 3u);
    EXPECT_NE(m_pClient->GetLoadingProgressHUD(), 0u);
    uint32_t uSimulated = 0;
    for (uint32_t u = 0; u < m_pClient->GetSimulatedResidents().GetSize(); ++u)
    {
        uSimulated += m_pClient->GetSimulatedResidents()[u] != 0 ? 1 : 0;
    }
    EXPECT_EQ(uSimulated, 1u) << "the crate takes part in the steps";

    // Start: the player's car and camera, view 0 on that camera, the screen gone.
    Post(NewRequest(sRequestStartGame(1, 0)));
    const uint32_t uCar = m_pClient->GetPlayerCarID(0);
    ASSERT_NE(uCar, 0u);
    EXPECT_EQ(uCar, m_pPlayers->GetPlayerData(0).m_uCarID);
    EXPECT_EQ(m_pClient->GetLocalPlayer(0), 0);
    EXPECT_EQ(m_pClient->GetLocalViewCount(), 1u);
    EXPECT_EQ(m_pClient->GetViewCamera(0), PlayerCamera(0));
    EXPECT_EQ(m_pClient->GetViewPlayer(0), 0);
    EXPECT_EQ(Controllers()->GetViewCamera(0), PlayerCamera(0));
    const cResidentCamera* pCamera =
        dynamic_cast<const cResidentCamera*>(m_pLooper->GetWorldAccess()->GetResident(PlayerCamera(0)));
    ASSERT_NE(pCamera, nullptr);
    EXPECT_EQ(pCamera->GetAttachedObjectID(), uCar);
    EXPECT_FALSE(m_pClient->HasLoadingScreen());
    EXPECT_FALSE(m_pClient->IsPhysicsFrozen());
    EXPECT_EQ(m_pClient->GetLoadingProgressHUD(), 0u);

    // A frame draws the one render view.
    const uint32_t uSelected = m_tDevice.m_uViewsSelected;
    m_pClient->FrameUpdate(0.005);
    EXPECT_EQ(m_tDevice.m_uViewsSelected, uSelected + 1);

    // Stop: the views go back to the free camera; unload: the client forgets the world.
    Post(NewRequest(sRequestStartGame(0, 0)));
    EXPECT_EQ(m_pClient->GetLocalViewCount(), 0u);
    EXPECT_EQ(m_pClient->GetViewCamera(0), m_pClient->GetWorldCameraID());
    EXPECT_EQ(Controllers()->GetViewCamera(0), m_pClient->GetWorldCameraID());
    EXPECT_EQ(m_pEngines->GetGraph()->GetRenderViewCount(), 1u);
    Post(NewRequest(sRequestUnloadMap()));
    EXPECT_EQ(m_pClient->GetWorldID(), 0u);
    EXPECT_EQ(m_pClient->GetWorldCameraID(), 0u);
    EXPECT_EQ(m_pClient->GetPlayerCarID(0), 0u);
    for (uint32_t u = 0; u < m_pClient->GetSimulatedResidents().GetSize(); ++u)
    {
        EXPECT_EQ(m_pClient->GetSimulatedResidents()[u], 0u);
    }
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// Every order of a whole game is freed once: the memory manager's live blocks come back to the
// count they had after the first game, and no report is made (ASan sees a second free).
TEST_F(cClientSimTest, OrdersOfWholeGamesAreFreedExactlyOnce)
{
    JoinLocal(0, 0);
    uint32_t uAfterFirst = 0;
    for (int32_t iGame = 0; iGame < 3; ++iGame)
    {
        LoadLevel();
        Post(NewRequest(sRequestStartGame(1, 0)));
        for (int32_t iStep = 0; iStep < 20; ++iStep)
        {
            m_pClient->SendControlOrders();
            m_pClient->PreSimLoop();
            m_pClient->PostSimLoop();
        }
        Post(NewRequest(sRequestStartGame(0, 0)));
        Post(NewRequest(sRequestUnloadMap()));
        if (iGame == 0)
        {
            uAfterFirst = lcMemoryManager::g_pMemory->GetLiveBlockCount();
        }
    }
    EXPECT_EQ(lcMemoryManager::g_pMemory->GetLiveBlockCount(), uAfterFirst);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

TEST_F(cClientSimTest, LocalViewsFollowTheLocalSlotsInOrder)
{
    struct sCase
    {
        const char* m_pName;
        int32_t m_iPlayers;       // local humans in slots 0..n-1, players 0..n-1
        int32_t m_aiModes[4];     // view mode of each local slot
        uint32_t m_uViews;        // views made
        int32_t m_aeShown[4];     // player of each view
    };
    const sCase aCases[] = {
        {"one player, full screen", 1, {0, 0, 0, 0}, 1, {0, 9, 9, 9}},
        {"two players", 2, {0, 0, 0, 0}, 2, {0, 1, 9, 9}},
        {"three slots, the second wants no view", 3, {0, 1, 0, 0}, 2, {0, 2, 9, 9}},
        {"four players, four quarters", 4, {0, 0, 0, 0}, 4, {0, 1, 2, 3}},
        {"a slot on the free camera", 1, {2, 0, 0, 0}, 1, {9, 9, 9, 9}},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        for (int32_t i = 0; i < r.m_iPlayers; ++i)
        {
            JoinLocal(i, i);
        }
        LoadLevel();
        for (uint32_t u = 0; u < 4; ++u)
        {
            m_pClient->SetViewMode(u, r.m_aiModes[u]);
        }
        Post(NewRequest(sRequestStartGame(1, 0)));
        EXPECT_EQ(m_pClient->GetLocalViewCount(), r.m_uViews);
        EXPECT_EQ(m_pEngines->GetGraph()->GetRenderViewCount(), r.m_uViews);
        for (uint32_t v = 0; v < 4; ++v)
        {
            EXPECT_EQ(m_pClient->GetViewPlayer(v), r.m_aeShown[v]) << "view " << v;
            const uint32_t uExpected =
                v >= r.m_uViews ? 0u
                : r.m_aeShown[v] == 9 ? m_pClient->GetWorldCameraID()
                                      : PlayerCamera(static_cast<uint32_t>(r.m_aeShown[v]));
            EXPECT_EQ(m_pClient->GetViewCamera(v), uExpected) << "view " << v;
            EXPECT_EQ(Controllers()->GetViewCamera(v), uExpected) << "view " << v;
        }
        Post(NewRequest(sRequestStartGame(0, 0)));
        EXPECT_EQ(m_pClient->GetLocalViewCount(), 0u);
        EXPECT_EQ(m_pEngines->GetGraph()->GetRenderViewCount(), 1u);
        for (uint32_t v = 1; v < 4; ++v)
        {
            EXPECT_EQ(Controllers()->GetViewCamera(v), 0u);
        }
        Post(NewRequest(sRequestUnloadMap()));
        for (int32_t i = 0; i < r.m_iPlayers; ++i)
        {
            Post(NewRequest(sRequestRemovePlayer(static_cast<uint8_t>(i))));
        }
        for (uint32_t u = 0; u < 4; ++u)
        {
            m_pClient->SetViewMode(u, 0);
        }
    }
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

TEST_F(cClientSimTest, SwitchViewCyclesThePresentPlayersThenTheFreeCamera)
{
    JoinLocal(0, 0);
    for (int32_t iSlot : {2, 5})
    {
        Join(iSlot, k_LOCAL, true);
    }
    LoadLevel();
    Post(NewRequest(sRequestStartGame(1, 0)));
    const int32_t aeExpected[] = {2, 5, 9, 0, 2};
    for (int32_t ePlayer : aeExpected)
    {
        m_pClient->SwitchView(false);
        EXPECT_EQ(m_pClient->GetViewPlayer(0), ePlayer);
        const uint32_t uCamera = ePlayer == 9 ? m_pClient->GetWorldCameraID()
                                              : PlayerCamera(static_cast<uint32_t>(ePlayer));
        EXPECT_EQ(Controllers()->GetViewCamera(0), uCamera);
    }
    m_pClient->SwitchView(true);
    EXPECT_FALSE(m_pClient->GetCameraManager()->IsPOVActive()) << "no point-of-view camera";
    EXPECT_EQ(m_pClient->GetViewPlayer(0), 2) << "a refused point of view changes nothing";
}

// A scripted camera takes over the views of its player; when the player's car goes (a lost
// player), the camera no longer aims at it.
TEST_F(cClientSimTest, ScriptedCameraTakesThePlayersViewAndForgetsALostCar)
{
    JoinLocal(0, 0);
    LoadLevel();
    Post(NewRequest(sRequestStartGame(1, 0)));
    const uint32_t uCar = m_pClient->GetPlayerCarID(0);
    const uint32_t uScripted = PlayerCamera(5);
    Send<sOrderScriptedCamera>(uCar, [&](sOrderScriptedCamera& o) {
        o.m_uCameraID = uScripted;
        o.m_iPlayer = 0;
        o.m_iMode = 0;
        o.m_uOn = 1;
    });
    EXPECT_EQ(m_pClient->GetViewCamera(0), uScripted);
    EXPECT_EQ(Controllers()->GetViewCamera(0), uScripted);
    m_pClient->FrameUpdate(0.005);
    m_tCore.ClearReports();
    Send<sOrderDestroy>(0, [&](sOrderDestroy& o) { o.m_uResidentID = uCar; });
    EXPECT_EQ(m_pClient->GetPlayerCarID(0), 0u);
    m_pClient->FrameUpdate(0.005);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
    Send<sOrderScriptedCamera>(0, [&](sOrderScriptedCamera& o) {
        o.m_uCameraID = uScripted;
        o.m_iPlayer = 9;
        o.m_uOn = 0;
    });
    EXPECT_EQ(m_pClient->GetViewCamera(0), uScripted) << "an order for no player changes nothing";
}

// Every index an order or a request carries is checked against its table: an out-of-range one
// leaves the client as it was and is traced; the same record in range changes it.
TEST_F(cClientSimTest, OutOfRangeIndicesAreIgnoredWithATrace)
{
    JoinLocal(0, 0);
    LoadLevel();
    Post(NewRequest(sRequestStartGame(1, 0)));
    const uint32_t uCar = m_pClient->GetPlayerCarID(0);
    ASSERT_NE(uCar, 0u);
    auto Snapshot = [this]()
    {
        std::string s;
        for (uint32_t u = 0; u < 4; ++u)
        {
            s += std::to_string(m_pClient->GetLocalPlayer(u)) + "," +
                 std::to_string(m_pClient->GetViewCamera(u)) + "," +
                 std::to_string(m_pClient->GetViewPlayer(u)) + ";";
        }
        for (uint32_t u = 0; u < 8; ++u)
        {
            const sPlayerData& r = m_pClient->GetPlayerData(u);
            s += std::to_string(r.m_uCarID) + "," + std::to_string(r.m_iState) + "," +
                 std::to_string(m_pClient->IsLocalComputerDriver(u)) + ",";
            for (uint8_t uControl : r.m_auControls)
            {
                s += std::to_string(uControl);
            }
            s += ";";
        }
        return s + std::to_string(m_pClient->GetCountDownStep());
    };
    struct sCase
    {
        const char* m_pName;
        std::function<void(bool bInRange)> m_fnSend;
        const char* m_pTrace;
    };
    auto Request = [this](sRequestBase* pRequest) { m_pClient->ProcessLocalRequest(pRequest); };
    const sCase aCases[] = {
        {"car of player 8",
         [&](bool b) { Send<sOrderCarCreate>(0, [&](sOrderCarCreate& o) {
                           o.m_uID = m_pClient->GetIdManager().GetID();
                           o.m_iPlayer = b ? 3 : 8; }); },
         "order 51 refused: player 8"},
        {"local slot 4",
         [&](bool b) { Send<sOrderLocalPlayer>(0, [&](sOrderLocalPlayer& o) {
                           o.m_iWorkstation = k_LOCAL;
                           o.m_iLocalIndex = b ? 1 : 4;
                           o.m_iPlayer = 1; }); },
         "order 57 refused: local slot 4"},
        {"local player -1",
         [&](bool b) { Send<sOrderLocalPlayer>(0, [&](sOrderLocalPlayer& o) {
                           o.m_iWorkstation = k_LOCAL;
                           o.m_iLocalIndex = 2;
                           o.m_iPlayer = b ? 2 : -1; }); },
         "order 57 refused: player -1"},
        {"removed player 9",
         [&](bool b) { Send<sOrderLocalPlayerRemoved>(0, [&](sOrderLocalPlayerRemoved& o) {
                           o.m_iPlayer = b ? 0 : 9; }); },
         "order 58 refused: player 9"},
        {"view 4",
         [&](bool b) { Send<sOrderSetViewCamera>(0, [&](sOrderSetViewCamera& o) {
                           o.m_uCameraID = PlayerCamera(1);
                           o.m_uView = b ? 1 : 4; }); },
         "order 59 refused: view 4"},
        {"state of player 8",
         [&](bool b) { Send<sOrderPlayerState>(0, [&](sOrderPlayerState& o) {
                           o.m_iPlayer = b ? 4 : 8;
                           o.m_iState = 1; }); },
         "order 61 refused: player 8"},
        {"state 6",
         [&](bool b) { Send<sOrderPlayerState>(0, [&](sOrderPlayerState& o) {
                           o.m_iPlayer = 5;
                           o.m_iState = b ? 2 : 6; }); },
         "order 61 refused: player 5, state 6"},
        {"countdown step not a number",
         [&](bool b) { Send<sOrderValidation>(uCar, [&](sOrderValidation& o) {
                           o.m_iKind = 0;
                           o.m_fValue = b ? -3.0f : std::nanf(""); }); },
         "order 80 refused: countdown step"},
        {"countdown step 9",
         [&](bool b) { Send<sOrderValidation>(uCar, [&](sOrderValidation& o) {
                           o.m_iKind = 0;
                           o.m_fValue = b ? 2.0f : 9.0f; }); },
         "order 80 refused: countdown step"},
        {"control of player 8",
         [&](bool b) { Request(NewRequest(sRequestCarControl(b ? 0 : 8, 1, true))); },
         "request 32 refused: player 8"},
        {"control 27",
         [&](bool b) { Request(NewRequest(sRequestCarControl(0, b ? 2 : 27, true))); },
         "request 32 refused: control 27"},
        {"analog of player 12",
         [&](bool b) { Request(NewRequest(sRequestCarAnalog(b ? 0 : 12, 128, 0, 3))); },
         "request 33 refused: player 12"},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        m_tCore.ClearReports();
        const std::string sBefore = Snapshot();
        r.m_fnSend(false);
        EXPECT_EQ(Snapshot(), sBefore);
        EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, r.m_pTrace)) << m_tCore.DescribeReports();
        r.m_fnSend(true);
        EXPECT_NE(Snapshot(), sBefore) << "the record in range changes the client";
    }
}

// Orders of the host that this client only heeds: a kick names its workstation in the log, the
// scene optimisation prepares the render objects once.
TEST_F(cClientSimTest, KickIsLoggedForThisWorkstationAndTheSceneIsPrepared)
{
    JoinLocal(0, 0);
    LoadLevel();
    struct sCase
    {
        int32_t m_iWorkstation;
        bool m_bLogged;
    };
    for (const sCase& r : {sCase{k_LOCAL, true}, sCase{3, false}})
    {
        SCOPED_TRACE(r.m_iWorkstation);
        m_tCore.ClearReports();
        Send<sOrderKick>(0, [&](sOrderKick& o) {
            o.m_iWorkstation = r.m_iWorkstation;
            o.m_iReason = 2;
        });
        EXPECT_EQ(m_tCore.HasReport(E_ERRORCHANNEL_LOG, "recieved kick order"), r.m_bLogged)
            << m_tCore.DescribeReports();
    }
    const uint32_t uBefore = m_tDevice.m_uOptimized;
    Send<sOrderGraphSceneOptimize>(0, [](sOrderGraphSceneOptimize&) {});
    EXPECT_EQ(m_tDevice.m_uOptimized, uBefore + 1);
}

TEST_F(cClientSimTest, CarControlsReachTheLocalStateAsTheirScaledValues)
{
    struct sCase
    {
        int32_t m_iKind;
        int32_t m_iValue;
        uint32_t m_uControl;
        uint8_t m_uExpected;
    };
    const sCase aCases[] = {
        {2, 255, 1, 50}, {2, 1, 1, 1}, {3, 128, 2, 26}, {0, 20, 8, 20}, {0, -30, 7, 30},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_iKind * 1000 + r.m_iValue);
        m_pClient->ProcessLocalRequest(NewRequest(sRequestCarAnalog(0, r.m_iValue, 0, r.m_iKind)));
        EXPECT_EQ(m_pClient->GetPlayerData(0).m_auControls[r.m_uControl], r.m_uExpected);
    }
    m_pClient->ProcessLocalRequest(NewRequest(sRequestCarAnalog(0, 0, 0, 0)));
    EXPECT_EQ(m_pClient->GetPlayerData(0).m_auControls[7], 0);
    EXPECT_EQ(m_pClient->GetPlayerData(0).m_auControls[8], 0);
    m_pClient->ProcessLocalRequest(NewRequest(sRequestCarControl(0, 0, false)));
    EXPECT_EQ(m_pClient->GetPlayerData(0).m_auControls[1], 0) << "control 0 releases all";
}

// A network client measures the stamp of every server order against its own loop: a steady
// offset beyond 11 steps moves its clock, a spread of 20 or more is not trusted, unless it is
// a stalled frame's bunch of orders beside a steady middle half.
TEST_F(cClientSimTest, DynamicLagMovesTheClockOnlyForASteadyOffset)
{
    struct sCase
    {
        const char* m_pName;
        int32_t m_iFirst; // samples from first to last, spread evenly over the hundred
        int32_t m_iLast;
        int32_t m_iDelayed; // of them, the first ones came 40 to 140 steps late (or early, below 0)
        int32_t m_iMove;
    };
    const sCase aCases[] = {
        {"all 12", 12, 12, 0, 12},     {"all 11", 11, 11, 0, 0},       {"all -12", -12, -12, 0, -12},
        {"-5 to 14", -5, 14, 0, 0},    {"-5 to 15", -5, 15, 0, 0},     {"0 to 101", 0, 101, 0, 0},
        {"a backlog of 20 below a steady 30", 30, 30, 20, 30},
        {"a backlog of 20 below a steady 11", 11, 11, 20, 0},
        {"a backlog of 30 below a steady 30", 30, 30, 30, 0},
        {"a run of 20 above a steady -30", -30, -30, -20, -30},
    };
    cNet tHost;
    tHost.Init();
    ASSERT_TRUE(HostOnFreePort(tHost));
    ASSERT_TRUE(JoinOnLoopback(*m_pEngines->GetNet(), tHost));
    const int32_t iBase = 1000;
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        Params().m_iSimLoop = iBase;
        for (int32_t i = 0; i <= 100; ++i)
        {
            int32_t iOffset = r.m_iFirst + (r.m_iLast - r.m_iFirst) * std::min(i, 99) / 99;
            if (i < std::abs(r.m_iDelayed))
                iOffset -= (140 - 100 * i / std::abs(r.m_iDelayed)) * (r.m_iDelayed > 0 ? 1 : -1);
            sOrder* pOrder = NewOrder(41, 8);
            pOrder->m_uWord1 = (static_cast<uint32_t>(iBase + iOffset) << 4) | sOrder::k_MARK_SERVER;
            m_pClient->ProcessOrder(pOrder);
        }
        EXPECT_EQ(Params().m_iSimLoop, iBase + r.m_iMove);
    }
    m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
    tHost.Close();
}

TEST_F(cClientSimTest, ViewportScalesTheLayoutBelowItsSize)
{
    m_pClient->SetViewport(767, 0, 0, 1024);
    EXPECT_EQ(m_pClient->GetHUDScaleX(), 0.5f);
    EXPECT_EQ(m_pClient->GetViewportOffsetX(), 256);
    EXPECT_EQ(m_pClient->GetViewportOffsetY(), 191);
    m_pClient->SetViewport(1024, 0, 0, 1280);
    EXPECT_EQ(m_pClient->GetHUDScaleX(), 1.0f);
    EXPECT_EQ(m_pClient->GetViewportOffsetX(), 128);
    EXPECT_EQ(m_pClient->GetViewportOffsetY(), 128);
}

// The loading screen lives from order 120 mode 0 to mode 3 (or the server's loss); destroying
// it also lets the frames be drawn again.
TEST_F(cClientSimTest, LoadingScreenDestroyedWhileShownLetsTheFramesDrawAgain)
{
    auto Loading = [this](int32_t iMode, int32_t iValue)
    {
        Send<sOrderLoadingProgress>(0, [&](sOrderLoadingProgress& o) {
            o.m_iPhase = iMode;
            o.m_iStepCount = iValue;
        });
    };
    Loading(0, 5);
    EXPECT_TRUE(m_pClient->IsLoadingScreenShown());
    Loading(0, 9);
    EXPECT_EQ(m_pClient->GetLoadingExpected(), 9u) << "a second create only restarts the counts";
    Loading(7, 0);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "unknown loading status mode 7"));
    Send<sOrderServerLost>(0, [](sOrderServerLost&) {});
    EXPECT_FALSE(m_pClient->HasLoadingScreen());
    EXPECT_FALSE(m_pClient->IsLoadingScreenShown());
    const uint32_t uSelected = m_tDevice.m_uViewsSelected;
    m_pClient->FrameUpdate(0.005);
    EXPECT_EQ(m_tDevice.m_uViewsSelected, uSelected + 1) << "the frame is drawn";
}

// While a loading screen exists the 3D sounds are silent; its lines tell the challenge's
// description, and the loading view has its camera.
TEST_F(cClientSimTest, LoadingScreenMutesTheSoundsDescribesTheChallengeAndSetsItsCamera)
{
    auto Loading = [this](int32_t iMode, int32_t iValue)
    {
        Send<sOrderLoadingProgress>(0, [&](sOrderLoadingProgress& o) {
            o.m_iPhase = iMode;
            o.m_iStepCount = iValue;
        });
    };
    auto Lines = [this]
    {
        std::vector<std::string> a;
        for (uint32_t u = 0; u < cClientSim::k_DESC_LINES; ++u)
        {
            const auto* pHUD = dynamic_cast<const cCountingDevice::cTextHud*>(
                m_pEngines->GetHUD(m_pClient->GetLoadingDescriptionHUD(u)));
            a.push_back(pHUD != nullptr ? pHUD->m_sText : "(no hud)");
        }
        return a;
    };
    // Texts of ids 127 (challenge 0) and 128 (challenge 1): twelve words of 17 letters take six
    // lines of 50 characters but four of 55.
    std::u16string sLong;
    std::vector<std::string> asLongLines(4);
    for (int32_t i = 0; i < 12; ++i)
    {
        sLong += std::u16string(17, static_cast<char16_t>(u'a' + i)) + (i < 11 ? u" " : u"");
        asLongLines[i / 3] += std::string(17, static_cast<char>('a' + i)) + (i < 11 ? " " : "");
    }
    std::u16string sFile = k_sHEADER;
    for (int32_t i = 0; i < 127; ++i)
    {
        sFile += u"x\t\tx\t\t\n";
    }
    sFile += u"127\t\tShort rules.\t\t\n128\t\t" + sLong + u"\t\t\n";
    WriteFile("strings.csv", Utf16(sFile));
    cStringManager tStrings;
    ASSERT_TRUE(tStrings.Load(lcStringAlloc::FromLiteral("strings.csv")));
    cStringManager* pBuiltIn = g_pStrings;
    g_pStrings = &tStrings;

    struct sCase
    {
        int32_t m_eChallenge;
        int32_t m_iExpected;
        std::vector<std::string> m_asLines;
    };
    const sCase aCases[] = {
        {0, 5, {"Short rules.", "", "", ""}},
        {1, 5, asLongLines},
        {1, 0, {"", "", "", ""}},  // no objects to load: no description
        {45, 5, {"", "", "", ""}}, // a challenge without a description text
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_eChallenge);
        Params().m_eChallenge = E_CHALLENGES(r.m_eChallenge);
        Loading(0, r.m_iExpected);
        EXPECT_EQ(Lines(), r.m_asLines);
        Loading(3, 0);
    }
    g_pStrings = pBuiltIn;

    // The camera: shown, the default planes; hidden, the data bank's colour.
    const uint8_t aColour[4] = {10, 20, 30, 255};
    std::memcpy(m_pEngines->GetDataBank()->m_auLoadingDisplay, aColour, 4);
    m_tDevice.m_uLoadingCameras = 0;
    Loading(0, 5);
    ASSERT_EQ(m_tDevice.m_uLoadingCameras, 1u);
    EXPECT_FLOAT_EQ(m_tDevice.m_sLoadingCamera.m_fFarPlane, 20000.0f);
    EXPECT_FLOAT_EQ(m_tDevice.m_sLoadingCamera.m_fNearPlane, 0.1f);
    EXPECT_FLOAT_EQ(m_tDevice.m_sLoadingCamera.m_fNearPlaneWidth, 0.2f);
    EXPECT_FLOAT_EQ(m_tDevice.m_sLoadingCamera.m_fFieldOfView, 1.5707964f);
    Loading(2, 0);
    ASSERT_EQ(m_tDevice.m_uLoadingCameras, 2u);
    EXPECT_EQ(0, std::memcmp(m_tDevice.m_sLoadingCamera.m_aClearColor, aColour, 4));
    Loading(3, 0);

    // The sound: an empty pack and no audio device.
    FSOUND_Testing_SetDeviceless(true);
    WriteTestFile("data2.bin", std::string("\xAA\xCC\xBB\xAA\0\0\0\0\x04\0\0\0", 12));
    m_pEngines->EnableSound(true);
    cEngineSound* pSound = m_pEngines->GetSound();
    ASSERT_NE(pSound, nullptr);
    pSound->SetSoundVolume(200);
    Loading(0, 5);
    EXPECT_EQ(pSound->GetSoundVolume(), 0) << "muted while the screen exists";
    Loading(0, 9);
    EXPECT_EQ(pSound->GetSoundVolume(), 0);
    Loading(3, 0);
    EXPECT_EQ(pSound->GetSoundVolume(), 200) << "restored with the screen's end";
    m_pEngines->EnableSound(false);
    FSOUND_Testing_SetDeviceless(false);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// A taken defi marker announces the unlocked battle on the first local player's car; other
// markers do not.
TEST_F(cClientSimTest, TakenDefiMarkerAnnouncesTheUnlockedBattle)
{
    JoinLocal(0, 0);
    LoadLevel();
    Post(NewRequest(sRequestStartGame(1, 0)));
    auto* pCar = dynamic_cast<cResidentCar*>(
        m_pLooper->GetWorldAccess()->GetResident(m_pClient->GetPlayerCarID(0)));
    ASSERT_NE(pCar, nullptr);
    ASSERT_TRUE(pCar->GetLayout().IsInit());
    const uint32_t uAchievement = DeliverDefiMarker(3);
    const uint32_t uDefi = DeliverDefiMarker(2);
    ASSERT_NE(m_pLooper->GetWorldAccess()->GetResident(uDefi), nullptr);
    Deliver(NewOrderOf<sOrderPickUpTaken>(uAchievement));
    EXPECT_FALSE(pCar->GetLayout().IsBattleUnlockedShown()) << "an achievement marker";
    Deliver(NewOrderOf<sOrderPickUpTaken>(uDefi));
    EXPECT_TRUE(pCar->GetLayout().IsBattleUnlockedShown());
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// A replay of a race in which the first local player took a defi marker announces the unlocked
// battle again when the playback reaches the taking, on the car the replay drives.
TEST_F(cClientSimTest, ReplayedDefiMarkerTakingAnnouncesTheUnlockedBattleAgain)
{
    JoinLocal(0, 0);
    LoadLevel();
    const uint32_t uDefi = DeliverDefiMarker(2);
    cReplayManager* pReplay = m_pServer->GetReplayManager();
    pReplay->SetReplayFile("save/user/demos/last_replay.dem");
    pReplay->SetMode(E_REPLAY_RECORD);
    Post(NewRequest(sRequestStartGame(1, 0)));
    auto Car = [this]()
    {
        return dynamic_cast<cResidentCar*>(
            m_pLooper->GetWorldAccess()->GetResident(m_pClient->GetPlayerCarID(0)));
    };
    ASSERT_NE(Car(), nullptr);
    // The replay's two calls round each step of the main loop, the taking in the server's step.
    const int32_t iTakenAt = 40;
    for (int32_t i = 0; i < 80; ++i)
    {
        pReplay->Step(false);
        if (i == iTakenAt)
        {
            m_pServer->SendOrder(NewOrderOf<sOrderPickUpTaken>(uDefi), 0);
            ASSERT_TRUE(Car()->GetLayout().IsBattleUnlockedShown()) << "live";
        }
        ++Params().m_iSimLoop;
        pReplay->Step(true);
    }
    Post(NewRequest(sRequestStartGame(0, 0)));
    Post(NewRequest(sRequestGameStatus(k_LOCAL, 1))); // ends the recording
    ASSERT_TRUE(pReplay->HasReplay());
    EXPECT_EQ(Car(), nullptr) << "the stop takes the car away";

    pReplay->SetMode(E_REPLAY_PLAY);
    ASSERT_EQ(pReplay->GetMode(), E_REPLAY_PLAY);
    int32_t iShownAt = -1;
    for (int32_t i = 0; i < 80 && iShownAt < 0; ++i)
    {
        pReplay->Step(false);
        ++Params().m_iSimLoop;
        pReplay->Step(true);
        cResidentCar* pCar = Car();
        ASSERT_NE(pCar, nullptr) << "at step " << i;
        iShownAt = pCar->GetLayout().IsBattleUnlockedShown() ? i : -1;
    }
    EXPECT_EQ(iShownAt, iTakenAt) << "shown at the step of the taking";
    pReplay->SetMode(E_REPLAY_NONE);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// The car reload and the console line show on the graph engine's console.
TEST_F(cClientSimTest, ConsoleOrdersWriteToTheGraphEngineConsole)
{
    cEngineGraph* pGraph = m_pEngines->GetGraph();
    const uint32_t uShown = pGraph->GetConsoleShown();
    Deliver(NewOrderOf<sOrderCarsReload>(0));
    sOrder* pLine = NewOrder(sOrderConsoleLine::k_TYPE, 8 + 2 + 126);
    PutPackedString(reinterpret_cast<uint8_t*>(pLine) + 8, 126, "a line for the console");
    Deliver(pLine);
    ASSERT_EQ(pGraph->GetConsoleShown(), uShown + 2);
    EXPECT_STREQ(pGraph->GetConsoleLine(uShown).GetText(), "Cars reloaded");
    EXPECT_STREQ(pGraph->GetConsoleLine(uShown + 1).GetText(), "a line for the console");

    // A chat line of the waiting room is the front end's: the world passes it silently.
    sOrderChatLine* pChat = NewOrderOf<sOrderChatLine>(0);
    PutPackedString(pChat->m_aLine, 126, "hello");
    Deliver(pChat);
    EXPECT_FALSE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "unmanaged order"))
        << m_tCore.DescribeReports();
}

TEST_F(cClientSimTest, PointOfViewCamerasCycleInKeyOrder)
{
    LoadLevel();
    cClientCameraManager* pManager = m_pClient->GetCameraManager();
    EXPECT_FALSE(pManager->SetPOVActive(true)) << "no camera to show";
    struct sPOV
    {
        uint32_t m_uID;
        float m_fKey;
    };
    const sPOV aCameras[] = {{7001, 2.0f}, {7002, 1.0f}, {7003, 2.0f}};
    for (const sPOV& r : aCameras)
    {
        sOrderPOVCameraCreate* pOrder = NewOrderOf<sOrderPOVCameraCreate>();
        pOrder->m_uID = r.m_uID;
        pOrder->m_fPOVIndex = r.m_fKey;
        pManager->ProcessOrder(pOrder);
        FreeOrder(pOrder);
    }
    std::string sOrder;
    for (const cClientCameraManager::sPOVCamera& r : pManager->GetPOVCameras())
    {
        sOrder += std::to_string(r.m_uCameraID) + " ";
    }
    EXPECT_EQ(sOrder, "7002 7003 7001 ") << "of equal keys the later comes first";
    ASSERT_TRUE(pManager->SetPOVActive(true));
    EXPECT_EQ(pManager->GetCurrentPOVCamera(), 7002u);
    pManager->NextPOVCamera();
    pManager->NextPOVCamera();
    pManager->NextPOVCamera();
    EXPECT_EQ(pManager->GetCurrentPOVCamera(), 7002u) << "past the last comes the first";
    sOrderDestroy* pDestroy = NewOrderOf<sOrderDestroy>();
    pDestroy->m_uResidentID = 7002;
    pManager->ProcessOrder(pDestroy);
    FreeOrder(pDestroy);
    EXPECT_FALSE(pManager->IsPOVActive()) << "the shown camera went";
    EXPECT_EQ(pManager->GetCurrentPOVCamera(), 0u);
    EXPECT_EQ(pManager->GetPOVCameras().size(), 2u);
    for (uint32_t uID : {7001u, 7003u})
    {
        sOrderDestroy* pGone = NewOrderOf<sOrderDestroy>();
        pGone->m_uResidentID = uID;
        pManager->ProcessOrder(pGone);
        FreeOrder(pGone);
    }
}

TEST_F(cClientSimTest, ChallengeFollowsTheWorldAndWrongOrderCallsLeaveOneOrNone)
{
    cClientChallengeManager* pManager = m_pClient->GetChallengeManager();
    EXPECT_EQ(pManager->FindChallenge(), nullptr);
    LoadLevel();
    ASSERT_NE(pManager->FindChallenge(), nullptr) << "made with the world";
    m_tCore.ClearReports();
    pManager->CreateChallenge(1);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "Destroy before creating"));
    EXPECT_NE(pManager->FindChallenge(), nullptr);
    Post(NewRequest(sRequestUnloadMap()));
    EXPECT_EQ(pManager->FindChallenge(), nullptr) << "gone with the world";
    m_tCore.ClearReports();
    pManager->DestroyChallenge();
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "Create before destroying"));
    pManager->CreateChallenge(20);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "eRaceStyle != E_RACESTYLE_MAX"));
    EXPECT_NE(pManager->FindChallenge(), nullptr) << "the base class";
    pManager->DestroyChallenge();
}
} // namespace

namespace
{
// A started game of one local player waiting at "every car ready": the intro is over and the
// server has sent the step to the car. On a host when bHost (the network activity exists then).
class cClientSimReadinessTest : public cClientSimTest
{
protected:
    void StartToWaitingForCars(bool bHost)
    {
        if (bHost)
        {
            ASSERT_TRUE(HostOnFreePort(*m_pEngines->GetNet()));
        }
        m_iHere = bHost ? m_pEngines->GetNet()->GetMyWorkstationID() : k_LOCAL;
        Post(NewRequest(sRequestGameStatus(m_iHere, 1)), m_iHere);
        sRequestPlayerInfo sJoin;
        sJoin.m_iWorkstation = m_iHere;
        sJoin.m_iSlot = 0;
        sJoin.m_iLocalPlayer = 0;
        Post(NewRequest(sJoin), m_iHere);
        Post(NewRequest(sRequestLevelObjectFile("FrBistroDayRace")), m_iHere);
        Post(NewRequest(sRequestStartGame(1, 0)), m_iHere);
        ASSERT_NE(m_pClient->GetPlayerCarID(0), 0u);
        ASSERT_EQ(m_pClient->GetLocalPlayer(0), 0);
        if (!bHost)
        {
            m_pClient->EndChallengeIntro(); // a network game sends its end at once
        }
        ASSERT_EQ(m_pServer->GetCountDownStep(), cServerSim::k_COUNTDOWN_WAITING_FOR_CARS)
            << m_tCore.DescribeReports();
        ASSERT_EQ(m_pClient->GetCountDownStep(), cServerSim::k_COUNTDOWN_WAITING_FOR_CARS);
    }
    void TearDown() override
    {
        if (m_iHere != k_LOCAL)
        {
            Post(NewRequest(sRequestStartGame(0, 0)), m_iHere);
            Post(NewRequest(sRequestUnloadMap()), m_iHere);
            m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
        }
        cClientSimTest::TearDown();
    }
    // Client steps, each followed by the server's post-step a tenth of a second on.
    void Steps(uint32_t uCount)
    {
        for (uint32_t u = 0; u < uCount; ++u)
        {
            m_pClient->PostSimLoop();
            Advance(0.1);
        }
    }
    cResidentCar* Car() const
    {
        return dynamic_cast<cResidentCar*>(
            m_pLooper->GetWorldAccess()->GetResident(m_pClient->GetPlayerCarID(0)));
    }
    int32_t m_iHere = k_LOCAL;
};
} // namespace

// The client tells the server that its cars are ready only once each is: a car that is not
// ready holds the countdown, and the next step after it is ready starts it.
TEST_F(cClientSimReadinessTest, TheCountdownWaitsForALocalCarThatIsNotReady)
{
    StartToWaitingForCars(false);
    cResidentCar* pCar = Car();
    ASSERT_NE(pCar, nullptr);
    EXPECT_FALSE(pCar->IsNotReady()) << "built by its creation order";
    pCar->SetNotReady(true);
    Steps(20);
    EXPECT_EQ(m_pServer->GetCountDownStep(), cServerSim::k_COUNTDOWN_WAITING_FOR_CARS)
        << "two seconds on, the start still waits for the car";
    pCar->SetNotReady(false);
    Advance(0.1);
    EXPECT_EQ(m_pServer->GetCountDownStep(), cServerSim::k_COUNTDOWN_WAITING_FOR_CARS)
        << "no acknowledgement was sent while the car was not ready";
    Steps(1);
    EXPECT_EQ(m_pServer->GetCountDownStep(), 3) << "the car is ready: the countdown starts";
}

// On a host, the car of the local player is driven here; the car of a client's player follows
// the states its workstation uploads, once the host's own race runs.
class cClientSimCarStatesTest : public cClientSimReadinessTest
{
protected:
    // The host's player in seat 0, a client's in seat 1; the game starts.
    void HostTwoPlayers()
    {
        ASSERT_TRUE(HostOnFreePort(*m_pEngines->GetNet()));
        m_iHere = m_pEngines->GetNet()->GetMyWorkstationID();
        Post(NewRequest(sRequestGameStatus(m_iHere, 1)), m_iHere);
        for (int32_t iSlot : {0, 1})
        {
            sRequestPlayerInfo sJoin;
            sJoin.m_iWorkstation = iSlot == 0 ? m_iHere : k_REMOTE;
            sJoin.m_iSlot = iSlot;
            sJoin.m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(iSlot);
            Post(NewRequest(sJoin), sJoin.m_iWorkstation);
        }
        Post(NewRequest(sRequestLevelObjectFile("FrBistroDayRace")), m_iHere);
        Post(NewRequest(sRequestStartGame(1, 0)), m_iHere);
    }
    cResidentCar* CarOf(uint32_t ePlayer) const
    {
        return dynamic_cast<cResidentCar*>(
            m_pLooper->GetWorldAccess()->GetResident(m_pClient->GetPlayerCarID(ePlayer)));
    }
    // The client's upload of its car's state, as its workstation sends it.
    void Upload(uint32_t uLoop)
    {
        sRequestCarState* pState = NewRequest(sRequestCarState(1));
        sPhysicObjectState as[5];
        as[0].m_mMatrix.SetPosition(P3d(7, 8, 9));
        uint16_t a[cResidentCar::k_PACKED_CAR_STATE];
        cResidentCar::PackState(as, a, 1.0f, 0.0f);
        std::memcpy(pState->m_aState, a, sizeof(a));
        pState->m_uLoop = uLoop;
        Post(pState, k_REMOTE);
    }
};

TEST_F(cClientSimCarStatesTest, EachCarKnowsWhetherItIsDrivenHere)
{
    HostTwoPlayers();
    ASSERT_NE(CarOf(0), nullptr) << m_tCore.DescribeReports();
    ASSERT_NE(CarOf(1), nullptr);
    EXPECT_TRUE(CarOf(0)->IsLocalCar());
    EXPECT_FALSE(CarOf(0)->TakesServerStates());
    EXPECT_FALSE(CarOf(1)->IsLocalCar());
    EXPECT_TRUE(CarOf(1)->TakesServerStates()) << "a client's car follows its uploaded states";
}

TEST_F(cClientSimCarStatesTest, AClientsUploadedStateDrivesItsCarOnceTheHostsRaceRuns)
{
    HostTwoPlayers();
    ASSERT_NE(CarOf(1), nullptr) << m_tCore.DescribeReports();
    Upload(5);
    EXPECT_EQ(CarOf(1)->GetFrameCount(), 0u) << "before the go the host takes no state";
    for (uint32_t u = 0; u < 100 && m_pClient->GetCountDownStep() != 0; ++u)
    {
        Post(NewRequest(sRequestCountDownAck(1, m_pServer->GetCountDownStep())), k_REMOTE);
        Steps(1);
    }
    ASSERT_EQ(m_pClient->GetCountDownStep(), 0) << m_tCore.DescribeReports();
    const uint32_t uLoop = static_cast<uint32_t>(Params().m_iSimLoop) + 3;
    Upload(uLoop);
    ASSERT_EQ(CarOf(1)->GetFrameCount(), 1u);
    sStampedFrame s;
    CarOf(1)->GetFrameAtStamp(uLoop, s);
    EXPECT_EQ(s.m_asStates[0].m_mMatrix.GetPosition(), P3d(7, 8, 9)) << "at the upload's own loop";
    EXPECT_EQ(CarOf(0)->GetFrameCount(), 0u);
}

// The log says what changed: the go of a race (its order comes once for each player) is one
// "Starting game with" line, and a clock set to the loop it already shows writes nothing.
TEST_F(cClientSimCarStatesTest, TheCountdownLogsEachChangeOnce)
{
    HostTwoPlayers();
    ASSERT_NE(CarOf(1), nullptr) << m_tCore.DescribeReports();
    for (uint32_t u = 0; u < 100 && m_pClient->GetCountDownStep() != 0; ++u)
    {
        Post(NewRequest(sRequestCountDownAck(1, m_pServer->GetCountDownStep())), k_REMOTE);
        Steps(1);
    }
    ASSERT_EQ(m_pClient->GetCountDownStep(), 0) << m_tCore.DescribeReports();
    Steps(10);
    uint32_t uStarts = 0, uClocks = 0, uStill = 0;
    for (const sTestReport& r : m_tCore.GetReports())
    {
        if (r.m_iChannel != E_ERRORCHANNEL_LOG)
            continue;
        int32_t iFrom = 0, iTo = 0;
        uStarts += r.m_sMessage.find("Starting game with") != std::string::npos ? 1 : 0;
        if (std::sscanf(r.m_sMessage.c_str(), "synchronize clock from %d to %d", &iFrom, &iTo) == 2)
        {
            ++uClocks;
            uStill += iFrom == iTo ? 1 : 0;
        }
    }
    EXPECT_EQ(uStarts, 1u) << m_tCore.DescribeReports();
    EXPECT_EQ(uStill, 0u) << uClocks << " clock lines";
}

// On a host, a client workstation whose upstream is blocked keeps this machine from telling
// the server that it is ready; once the block is gone, the next client step acknowledges and
// the countdown starts.
TEST_F(cClientSimReadinessTest, TheCountdownWaitsWhileAWorkstationIsBlocked)
{
    StartToWaitingForCars(true);
    cNetActivity* pActivity = m_pEngines->GetNet()->GetActivity();
    ASSERT_NE(pActivity, nullptr);
    pActivity->GetEndpointStats(k_REMOTE).m_bBlocked = 1;
    Steps(20);
    EXPECT_EQ(m_pServer->GetCountDownStep(), cServerSim::k_COUNTDOWN_WAITING_FOR_CARS);
    pActivity->GetEndpointStats(k_REMOTE).m_bBlocked = 0;
    Advance(0.1);
    EXPECT_EQ(m_pServer->GetCountDownStep(), cServerSim::k_COUNTDOWN_WAITING_FOR_CARS)
        << "the server has no acknowledgement yet: the client held it back while blocked";
    Steps(1);
    EXPECT_EQ(m_pServer->GetCountDownStep(), 3);
}

// The countdown's first step starts the upstream control of every workstation again from its
// initial values.
TEST_F(cClientSimReadinessTest, TheFirstCountdownStepResetsTheUpstreamControl)
{
    StartToWaitingForCars(true);
    cNetActivity* pActivity = m_pEngines->GetNet()->GetActivity();
    ASSERT_NE(pActivity, nullptr);
    const sEndpointStats sInitial;
    sEndpointStats& rStats = pActivity->GetEndpointStats(k_REMOTE);
    rStats.m_fMaxUpstream = rStats.m_fUpstream = 3000.0f;
    rStats.m_fUpstreamStep = 5.0f;
    ASSERT_EQ(Params().m_sRaceParams.m_iCountdownStart, 3);
    for (uint32_t u = 0; u < 20 && m_pClient->GetCountDownStep() != 3; ++u)
    {
        Steps(1);
    }
    ASSERT_EQ(m_pClient->GetCountDownStep(), 3);
    const sEndpointStats& rAfter = pActivity->GetEndpointStats(k_REMOTE);
    EXPECT_EQ(rAfter.m_fMaxUpstream, sInitial.m_fMaxUpstream);
    EXPECT_EQ(rAfter.m_fUpstreamStep, sInitial.m_fUpstreamStep);
}

// The data bank's local player slots follow this workstation's local players, so a foul of
// the ball games (order 110) spoils the 8-ball achievement of the local player who made it.
TEST_F(cClientSimTest, LocalPlayersReachTheDataBankAndABallFoulSpoilsTheirAchievement)
{
    cDataBank* pBank = m_pEngines->GetDataBank();
    JoinLocal(2, 0);
    EXPECT_EQ(pBank->m_aeLocalPlayers[0], 2);
    EXPECT_EQ(pBank->m_aeLocalPlayers[1], 9);
    pBank->GetLocalGameParams().m_eChallenge = E_CHALLENGES::E_CHALLENGE_FRBISTROPOOL;
    cAchievementManager* pAchievements = m_pClient->GetAchievementManager();
    pAchievements->OnGameStart();
    Send<sOrder110>(0, [](sOrder110&) {});
    pAchievements->Notify(0, E_ACHIEVEMENTS::BALL8, 1.0f);
    EXPECT_FALSE(pAchievements->GetAchievement(0, E_ACHIEVEMENTS::BALL8)->m_bAchieved)
        << "the foul spoiled the win";
    pAchievements->OnGameStart();
    pAchievements->Notify(0, E_ACHIEVEMENTS::BALL8, 1.0f);
    EXPECT_TRUE(pAchievements->GetAchievement(0, E_ACHIEVEMENTS::BALL8)->m_bAchieved);
    Post(NewRequest(sRequestRemovePlayer(2)));
    EXPECT_EQ(pBank->m_aeLocalPlayers[0], 9) << "the slot is free again";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// A time warp puts to sleep the cars of the launcher's team and spares the others; the team is
// the players', so a launcher whose car is gone still has its team.
TEST_F(cClientSimTest, TimeWarpSleepsTheLaunchersTeam)
{
    JoinLocal(0, 0); // team 0
    JoinLocal(1, 1); // team 1
    LoadLevel();
    Post(NewRequest(sRequestStartGame(1, 0)));
    auto Car = [this](uint32_t uPlayer)
    {
        return dynamic_cast<cResidentCar*>(
            m_pLooper->GetWorldAccess()->GetResident(m_pClient->GetPlayerCarID(uPlayer)));
    };
    ASSERT_NE(Car(0), nullptr);
    ASSERT_NE(Car(1), nullptr);
    ASSERT_EQ(Car(0)->GetWarpSleepCounter(), -1);
    ASSERT_EQ(Car(1)->GetWarpSleepCounter(), -1);
    const uint32_t uLauncher = 5; // no seat, no car
    ASSERT_EQ(m_pClient->GetPlayerCarID(uLauncher), 0u);
    Params().sPlayers[uLauncher].m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(1);
    Send<sOrderTimeWarp>(0, [&](sOrderTimeWarp& r) { r.m_iLauncher = int32_t(uLauncher); });
    EXPECT_EQ(Car(0)->GetWarpSleepCounter(), -1) << "another team";
    EXPECT_EQ(Car(0)->GetWarpPendingCounter(), 0) << "another team";
    EXPECT_EQ(Car(1)->GetWarpSleepCounter(), 0) << "the launcher's team sleeps";
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
}

// A game's start hides the cursor and its stop shows it again, through the one cursor flag of
// the Windows layer; an application whose hide-cursor option is off keeps the cursor as it is.
TEST_F(cClientSimTest, TheCursorHidesDuringAGameOnlyUnderTheHideCursorOption)
{
    lwResetInputState();
    JoinLocal(0, 0);
    LoadLevel();
    Post(NewRequest(sRequestStartGame(1, 0)));
    EXPECT_FALSE(lwIsCursorShown()) << "hidden by the start";
    Post(NewRequest(sRequestStartGame(0, 0)));
    EXPECT_TRUE(lwIsCursorShown()) << "shown by the stop";

    lwBase* pApp = LC_NEW(lwBase)();
    ASSERT_EQ(g_pWinApp, pApp);
    EXPECT_TRUE(pApp->IsHideCursor()) << "set by default";
    pApp->SetHideCursor(false);
    Post(NewRequest(sRequestStartGame(1, 0)));
    EXPECT_TRUE(lwIsCursorShown()) << "the option is off";
    lwSetCursorShown(false); // as a pad event in full screen does
    Post(NewRequest(sRequestStartGame(0, 0)));
    EXPECT_FALSE(lwIsCursorShown()) << "the option is off";
    LC_DELETE(pApp);
    lwResetInputState();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}

// A reset of the interpolation also hands the objects this workstation drove itself back to
// the server's states.
TEST_F(cClientSimTest, ResetInterpolationForgetsTheLocallyDrivenObjects)
{
    JoinLocal(0, 0);
    LoadLevel();
    Post(NewRequest(sRequestStartGame(1, 0)));
    cClientChallenge* pChallenge = m_pClient->GetChallengeManager()->FindChallenge();
    ASSERT_NE(pChallenge, nullptr);
    m_pEngines->GetNet()->SetLocalPort(0); // the game's own port may be held by another test
    m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SERVER);
    ASSERT_EQ(m_pEngines->GetNet()->GetStatus(), E_NET_STATUS_SERVER);
    pChallenge->MarkLocallyDriven(m_pClient->GetPlayerCarID(0));
    ASSERT_EQ(pChallenge->GetLocallyDriven().GetSize(), 1u);
    m_pClient->ResetInterpolation();
    EXPECT_EQ(pChallenge->GetLocallyDriven().GetSize(), 0u);
    m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
}
