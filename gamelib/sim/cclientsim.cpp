/*
 * Runs the client's share of a game: it binds a set of long-lived managers and menus to the
 * current world and engines, and turns game state into orders for this machine's own copy of the
 * world. Init binds, ResetState puts the bookkeeping back to its starting values and Close
 * unbinds, so one object can be bound again. In a game, held controls go out through
 * SendControlOrders, PreSimLoop and PostSimLoop enclose the simulation step, and FrameUpdate draws
 * between steps. Most of these paths end in ApplyLocalOrder, which stamps an order with the
 * current loop and hands it to the world. Resident lists mark a free slot with 0 and player slots
 * with k_PLAYER_NONE.
 */
#include "cclientsim.h"

#include <cstdio>

#include "cmenuingame.h"
#include "cmenuingamecontinue.h"
#include "cmenureplay.h"

#include "cachievementmanager.h"
#include "cclientcameramanager.h"
#include "cclientchallenge.h"
#include "cclientchallengemanager.h"
#include "cclientgraphmanager.h"
#include "cclientroadanalyzer.h"
#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cgamelib.h"
#include "cnet.h"
#include "cresidentobject.h"
#include "cworld.h"
#include "cworldaccess.h"
#include "cworldcontrollers.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lgdevice.h"
#include "lwbase.h"
#include "lwinput.h"
#include "sorder.h"
#include "windows.h"

// The helpers are created once here and freed in the destructor; Init and Close only bind and
// unbind them. Init uses the pointers without testing them, so each must exist before it runs.
cClientSim::cClientSim()
{
    m_pChallengeManager = LC_NEW(cClientChallengeManager)();
    m_pCameraManager = LC_NEW(cClientCameraManager)();
    m_pGraphManager = LC_NEW(cClientGraphManager)();
    m_pRoadAnalyzer = LC_NEW(cClientRoadAnalyzer)();
    m_pAchievementManager = LC_NEW(cAchievementManager)();
    m_pMenuIngame = LC_NEW(cMenuIngame)();
    m_pMenuContinue = LC_NEW(cMenuIngameContinue)();
    m_pMenuReplay = LC_NEW(cMenuReplay)();
}

cClientSim::~cClientSim()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
    LC_DELETE(m_pChallengeManager);
    LC_DELETE(m_pCameraManager);
    LC_DELETE(m_pGraphManager);
    LC_DELETE(m_pRoadAnalyzer);
    LC_DELETE(m_pAchievementManager);
    LC_DELETE(m_pMenuIngame);
    LC_DELETE(m_pMenuContinue);
    LC_DELETE(m_pMenuReplay);
    CloseResults();
    m_sChallengeInfos.m_auInterestingObjects.FreeStorage();
    // ResetState leaves the race records alone, so their position lists can still hold memory from
    // the last race; it is given back here.
    for (sRaceRecord& rRecord : m_asRaceRecords)
    {
        for (lcArray<P3d>& rList : rRecord.m_aavPositions)
        {
            rList.FreeStorage();
        }
    }
    m_auClientResidents.FreeStorage();
    m_auSimulatedResidents.FreeStorage();
}

void cClientSim::Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cRequestInbox* pRequestInbox,
                      cLooper* pLooper, int32_t eLauncher)
{
    // Closing comes before the pointers below are replaced, so the managers and menus let go of
    // the old context while it is still the one stored here.
    if (m_bInit)
    {
        Close();
    }
    m_pWorldAccess = pWorldAccess;
    m_pEngines = pEngines;
    m_pRequestInbox = pRequestInbox;
    m_pLooper = pLooper;
    m_eLauncher = eLauncher;
    if (m_tOutputInterpreter.m_bInit)
    {
        m_tOutputInterpreter.Close();
    }
    m_tOutputInterpreter.Init(pEngines);
    m_pChallengeManager->Init(pWorldAccess, this, pEngines);
    m_pCameraManager->Init(pWorldAccess, this, pEngines);
    m_pGraphManager->Init(pWorldAccess, this, pEngines);
    // The road analyser is handed the graph manager, which is therefore initialised just before
    // it; Close takes the two down in the opposite order.
    m_pRoadAnalyzer->Init(pWorldAccess, this, pEngines, m_pGraphManager);
    m_pAchievementManager->Init(pEngines, this);
    // Needs the engines pointer set above, because publishing the local players writes to the data
    // bank. m_bInit is raised only after all the steps have run.
    ResetState();
    ReadChampionshipLayout();
    m_bInit = true;
}

// Everything one pass of the restart loop starts from (Init).
void cClientSim::ResetState()
{
    m_uOrdersProcessed = 0;
    m_uFramesRendered = 0;
    m_tIdManager.Reset();
    m_uWorldID = m_uWorldCameraID = m_uReplayCameraID = m_uFollowedCarID = 0;
    m_auClientResidents.RemoveAll();
    m_auSimulatedResidents.RemoveAll();
    m_uClientWorldResident = 0;
    m_bDestroyingClientResidents = false;
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        m_asPlayersData[u] = sPlayerData();
        m_abLocalPNJ[u] = false;
        m_abPlayerLost[u] = false;
    }
    for (uint32_t u = 0; u < k_MAX_LOCAL_PLAYERS; ++u)
    {
        // The empty mark is 9 and not 0, since 0 is a valid player.
        m_aeLocalPlayers[u] = k_PLAYER_NONE;
        m_aeViewPlayers[u] = k_PLAYER_NONE;
        m_aiViewModes[u] = 0;
        m_auViewCameras[u] = 0;
        m_afUpstreamA[u] = m_afUpstreamB[u] = 0.0f;
    }
    m_uNbLocalPlayers = 0;
    // Must follow the clearing of the slots, or the data bank would keep naming the players of the
    // previous pass.
    PublishLocalPlayers();
    m_uNbLocalViews = 0;
    for (uint8_t& rKey : m_auCameraKeys)
    {
        rKey = 0;
    }
    m_iCountDownStep = k_COUNTDOWN_NONE;
    m_bLiveGame = true;
    // Until something clears this flag, PostSimLoop sends the world its physics step with
    // m_uNoPhysics set to 1.
    m_bPhysicsFrozen = true;
    m_bChampionship = m_bIngameMenu = m_bNetworkPauseMenu = m_bChallengeIntro = false;
    ClearFinishFlags();
    ClearFinishCounters();
    m_tChallengeIntroStartTime = -1.0;
    m_sChallengeInfos.m_auInterestingObjects.RemoveAll();
    ResetLastSoloResult();
    m_uLagSamples = 0;
    m_uUpstreamStep = 0;
    // The ids are only forgotten here, not destroyed. That is enough on a repeated Init because
    // Close has already destroyed a loading screen that was left.
    m_uLoadingScreen = m_uLoadingCar = m_uLoadingTitle = m_uLoadingBlack = m_uLoadingProgress = 0;
    m_bLoadingScreenShown = false;
    m_uLoadingExpected = m_uLoadingCreated = 0;
    m_uHoveredResident = m_uSelectedResident = 0;
    m_bHoverBoxShown = m_bSelectionBoxShown = m_bSelectionTagShown = false;
    m_bPickingEnabled = true;
    for (uint32_t i = 0; i < 3; ++i)
    {
        m_afPickPoint[i] = m_afReferencePoint[i] = 0.0f;
    }
    m_iSelectionFilter = 0;
    // The mode is 3 in a new object, so the first Init takes this branch as well.
    if (m_eSelectionMode != 0)
    {
        ResetSelectionMode();
    }
    // The full 1024 x 768 layout, which gives a scale of 1 and offsets of 0.
    SetViewport(768, 0, 0, 1024);
}

void cClientSim::ClearFinishFlags()
{
    m_bAllHumansFinished = m_bAllFinished = m_bContinueMenu = false;
}

// Kept apart from the flags because ResetGameCounters clears the counts alone, before the players
// of a new game are set up.
void cClientSim::ClearFinishCounters()
{
    m_uHumansFinished = m_uHumansDeclaredFinished = m_uHumansExpected = 0;
    m_uPlayersFinished = m_uPlayersExpected = 0;
}

void cClientSim::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    DestroyPickObjects(); // a world closed without its destroy order leaves them
    m_pChallengeManager->Close();
    m_pCameraManager->Close();
    m_pRoadAnalyzer->Close();
    m_pGraphManager->Close();
    m_pAchievementManager->Close();
    CloseMenus();
    // The menu globals are shared, so they are cleared only while they still point at this object;
    // another owner's values stay.
    if (g_sMenuGlobals.m_pClientSim == this)
    {
        g_sMenuGlobals = sMenuGlobals(); // the menus outlive this pass's engines
    }
    CloseResults();
    if (m_tOutputInterpreter.m_bInit)
    {
        m_tOutputInterpreter.Close();
    }
    if (m_uLoadingScreen != 0)
    {
        DestroyLoadingScreen();
    }
}

cClientChallengeLoader* cClientSim::GetChallengeLoader() const
{
    return m_pChallengeManager->GetLoader();
}

void cClientSim::ApplyLocalOrder(sOrder* pOrder, bool bRelease)
{
    if (pOrder == nullptr)
    {
        return;
    }
    // The stamp has to be on the order before the world processes it. SimLoop gives 0 while there
    // are no engines or no data bank.
    pOrder->StampClient(static_cast<uint32_t>(SimLoop()));
    m_pWorldAccess->ProcessOrder(pOrder);
    if (bRelease)
    {
        FreeOrder(pOrder);
    }
}

// Every created or destroyed resident advances the loading progress; the list itself is kept
// on a network client only, whose residents the host does not destroy for it.
void cClientSim::SetClientResident(bool bAdd, uint32_t uID)
{
    ++m_uLoadingCreated;
    // With an expected count of 0 there is no total to show progress against, so only the counter
    // moves.
    if (m_bLoadingScreenShown && m_uLoadingExpected != 0)
    {
        DrawLoadingProgress();
    }
    if (!IsNetworkClient())
    {
        return;
    }
    cResident* pResident = bAdd ? m_pWorldAccess->GetResident(uID) : nullptr;
    if (bAdd)
    {
        // The world is kept out of the list so that DestroyClientResidents can destroy it last. An
        // id that GetResident cannot find is listed like an ordinary resident.
        if (pResident != nullptr && pResident->GetResidentType() == E_RESIDENT_WORLD)
        {
            m_uClientWorldResident = uID;
            return;
        }
        // Free slots are filled before the list grows: adding 12 to {5, 0, 9} gives {5, 12, 9}.
        for (uint32_t u = 0; u < m_auClientResidents.GetSize(); ++u)
        {
            if (m_auClientResidents[u] == 0)
            {
                m_auClientResidents[u] = uID;
                return;
            }
        }
        m_auClientResidents.Add(uID);
        return;
    }
    LC_ASSERT(uID != 0, "uClientResident.Exist()");
    // The test for 0 matters because m_uClientWorldResident is itself 0 when no world is listed,
    // and an id of 0 would otherwise match it.
    if (uID != 0 && uID == m_uClientWorldResident)
    {
        m_uClientWorldResident = 0;
        return;
    }
    for (uint32_t u = 0; u < m_auClientResidents.GetSize(); ++u)
    {
        if (m_auClientResidents[u] == uID)
        {
            // The slot is zeroed, not removed, so the other entries keep their indexes and a loop
            // over the list by index cannot skip one.
            m_auClientResidents[u] = 0;
            return;
        }
    }
    // A server may name a resident of the world that this client never listed.
    char aMessage[64];
    // The longest text, with an 11-character number such as -2147483648, is 57 characters, so it
    // fits the 64 bytes with its terminator.
    std::snprintf(aMessage, sizeof(aMessage), "Resident %d ,not referenced as a Client Resident",
                  static_cast<int32_t>(uID));
    ReportServerCheck("false", aMessage);
}

void cClientSim::SetSimulatedResident(uint32_t uID, bool bAdd)
{
    for (uint32_t u = 0; u < m_auSimulatedResidents.GetSize(); ++u)
    {
        uint32_t& rEntry = m_auSimulatedResidents[u];
        // One loop serves both directions: adding looks for a free slot, removing looks for the
        // id. With {4, 0, 7}, adding 9 gives {4, 9, 7} and then removing 7 gives {4, 9, 0}.
        // Removing an id that is not listed changes nothing.
        if (bAdd ? rEntry == 0 : rEntry == uID)
        {
            rEntry = bAdd ? uID : 0;
            return;
        }
    }
    if (bAdd)
    {
        m_auSimulatedResidents.Add(uID);
    }
}

// Each client resident, then the world, goes through the three stages as order 119.
void cClientSim::DestroyClientResidents()
{
    m_bDestroyingClientResidents = true;
    // ApplyLocalOrder cannot be used here, because the order must still pass through ProcessOrder
    // after the world has seen it. ProcessOrder frees the order, so the id is released from the
    // uID parameter and not read back from pOrder.
    auto Destroy = [this](uint32_t uID)
    {
        sOrderDestroy* pOrder = NewOrderOf<sOrderDestroy>();
        if (pOrder == nullptr)
        {
            return;
        }
        pOrder->m_uResidentID = uID;
        PreProcessOrder(pOrder);
        pOrder->StampClient(static_cast<uint32_t>(SimLoop()));
        m_pWorldAccess->ProcessOrder(pOrder);
        ProcessOrder(pOrder);
        m_tIdManager.ReleaseID(uID);
    };
    for (uint32_t u = 0; u < m_auClientResidents.GetSize(); ++u)
    {
        if (m_auClientResidents[u] != 0)
        {
            Destroy(m_auClientResidents[u]);
        }
    }
    m_auClientResidents.RemoveAll();
    if (m_uClientWorldResident != 0)
    {
        // The id is copied and the field cleared first, so the world is no longer listed while its
        // own destroy order is being processed.
        const uint32_t uWorld = m_uClientWorldResident;
        m_uClientWorldResident = 0;
        Destroy(uWorld);
    }
    m_tIdManager.Reset();
    m_bDestroyingClientResidents = false;
}

bool cClientSim::IsLocalPlayer(int32_t ePlayer) const
{
    // GetLocalIndex answers k_MAX_LOCAL_PLAYERS, one past the last slot, for a player who is in no
    // slot.
    return GetLocalIndex(ePlayer) < k_MAX_LOCAL_PLAYERS;
}

uint32_t cClientSim::GetLocalIndex(int32_t ePlayer) const
{
    LC_ASSERT(ePlayer < static_cast<int32_t>(k_MAX_PLAYERS), "_ePlayer < k_MAX_PLAYERS");
    for (uint32_t u = 0; u < k_MAX_LOCAL_PLAYERS; ++u)
    {
        if (m_aeLocalPlayers[u] == ePlayer)
        {
            return u;
        }
    }
    return k_MAX_LOCAL_PLAYERS;
}

int32_t cClientSim::GetLocalPlayer(uint32_t uLocalIndex) const
{
    if (uLocalIndex >= k_MAX_LOCAL_PLAYERS)
    {
        LC_ASSERT(false, "uLocalIndex<k_MAX_LOCAL_PLAYERS");
        return k_PLAYER_NONE;
    }
    return m_aeLocalPlayers[uLocalIndex];
}

bool cClientSim::IsLocalComputerDriver(uint32_t ePlayer) const
{
    // The parameter is unsigned, so a negative player converted to it becomes a large number and
    // fails the bound.
    return ePlayer < k_MAX_PLAYERS && m_abLocalPNJ[ePlayer];
}

void cClientSim::ReleasePlayerControls(int32_t ePlayer)
{
    if (ePlayer < 0 || ePlayer >= static_cast<int32_t>(k_MAX_PLAYERS))
    {
        LC_ASSERT(false, "ePlayer < k_MAX_PLAYERS");
        return;
    }
    sPlayerData& rPlayer = m_asPlayersData[ePlayer];
    // Clearing the table stops SendControlOrders from repeating the held controls on its next
    // call; the car is then told by an order of its own, if the player has one.
    for (uint8_t& rControl : rPlayer.m_auControls)
    {
        rControl = 0;
    }
    if (rPlayer.m_uCarID != 0)
    {
        sOrderCarAnalog* pOrder = NewOrderOf<sOrderCarAnalog>(rPlayer.m_uCarID);
        if (pOrder != nullptr)
        {
            pOrder->m_iKind = 1;
            ApplyLocalOrder(pOrder, true);
        }
    }
}

// Free-camera keys to the free camera, held controls of playing players to their cars.
void cClientSim::SendControlOrders()
{
    for (uint32_t uKey = 0; uKey < k_CONTROL_COUNT; ++uKey)
    {
        // The tables hold state, not events: a key or control that stays non-zero produces an
        // order on every call. If no order can be made, it is simply tried again at the next call.
        if (m_auCameraKeys[uKey] == 0)
        {
            continue;
        }
        sOrderFreeCameraKey* pOrder = NewOrderOf<sOrderFreeCameraKey>(m_uWorldCameraID);
        if (pOrder != nullptr)
        {
            pOrder->m_iKey = static_cast<int32_t>(uKey);
            ApplyLocalOrder(pOrder, true);
        }
    }
    for (const sPlayerData& rPlayer : m_asPlayersData)
    {
        // All eight players are visited, not just the local slots; the player state decides whose
        // controls are sent.
        if (rPlayer.m_iState != E_PLAYER_STATE_PLAYING)
        {
            continue;
        }
        for (uint32_t uControl = 0; uControl < k_CONTROL_COUNT; ++uControl)
        {
            if (rPlayer.m_auControls[uControl] == 0)
            {
                continue;
            }
            LC_ASSERT(rPlayer.m_uCarID != 0, "m_asPlayersData[i].m_uCarID.Exist()");
            sOrderCarControl* pOrder = NewOrderOf<sOrderCarControl>(rPlayer.m_uCarID);
            if (pOrder != nullptr)
            {
                pOrder->m_iControl = static_cast<int32_t>(uControl);
                pOrder->m_uValue = rPlayer.m_auControls[uControl];
                ApplyLocalOrder(pOrder, true);
            }
        }
    }
}

// A header-only or one-byte order to every simulated resident, built on the stack.
void cClientSim::ApplySimulatedOrder(uint32_t uType)
{
    for (uint32_t u = 0; u < m_auSimulatedResidents.GetSize(); ++u)
    {
        const uint32_t uID = m_auSimulatedResidents[u];
        if (uID == 0)
        {
            continue;
        }
        sOrderPhysicsStep sStep; // 9 bytes: the largest of 72, 73 and 75
        sStep.m_uNoPhysics = 0;
        // The size comes from the catalogue and not from sizeof, because the shorter types sharing
        // this buffer must not claim the payload byte. Building the order afresh in each pass
        // gives every resident a clean header.
        sStep.SetTypeAndSize(uType, GetOrderCatalogueEntry(uType).m_uMinSize);
        sStep.SetResidentID(uID);
        ApplyLocalOrder(&sStep, false);
    }
}

void cClientSim::PreSimLoop()
{
    ApplySimulatedOrder(sOrderResidentPreStep::k_TYPE);
}

void cClientSim::PostSimLoop()
{
    // The order of the steps below matters: the challenge updates before physics, car states are
    // sent after it, and the road analyser locates before UpdateRaceRecords, whose advancement
    // uses the lap fraction from the road graph.
    cClientChallenge* pChallenge = m_pChallengeManager->FindChallenge();
    if (pChallenge != nullptr)
    {
        pChallenge->Update();
    }
    ApplySimulatedOrder(sOrderResidentPrePhysics::k_TYPE);
    sOrderPhysicsStep sStep;
    // This order names no resident and is meant for the world itself, so it carries the frozen
    // flag; the orders sent to each simulated resident next have 0 there.
    sStep.m_uNoPhysics = m_bPhysicsFrozen ? 1 : 0;
    sStep.SetTypeAndSize(sOrderPhysicsStep::k_TYPE, sizeof(sOrderPhysicsStep));
    ApplyLocalOrder(&sStep, false);
    ApplySimulatedOrder(sOrderPhysicsStep::k_TYPE);
    SendCarStates();
    // The orders applied since the first lookup may have destroyed or replaced the challenge. The
    // saved pointer is therefore only compared, and used again only if it is still the current
    // one.
    if (pChallenge != nullptr && m_pChallengeManager->FindChallenge() == pChallenge)
    {
        pChallenge->PostUpdate(m_bPhysicsFrozen);
    }
    m_pCameraManager->UpdatePOV();
    m_pRoadAnalyzer->LocateAll();
    UpdateRaceRecords();
    UpdateIntroAndReadiness();
    if (m_pEngines->nGetNetStatus() == E_NET_STATUS_SOLO)
    {
        UpdateSelection();
    }
}

// The world is interpolated and every view's camera placed, then each render view is drawn
// with its moving residents' sub-objects, then the overlays. The loading screen draws itself.
void cClientSim::FrameUpdate(double dTimeBeforeStep)
{
    // Counts every call, including those that return below without drawing.
    ++m_uFramesRendered;
    if (m_bLoadingScreenShown || m_pEngines == nullptr)
    {
        return;
    }
    RenderMenus();
    if (m_bIngameMenu && dTimeBeforeStep < 0.0)
    {
        dTimeBeforeStep = 0.0; // paused: the last step's picture stays under the menu
    }
    m_pWorldAccess->UpdateViews(dTimeBeforeStep);
    // A negative time still reaches UpdateViews but draws no scene. For example, -0.01 stops here
    // with the in-game menu closed, while with the menu open it was raised to 0.0 above and the
    // scene is drawn.
    if (dTimeBeforeStep < 0.0)
    {
        return;
    }
    cEngineGraph* pGraph = m_pEngines->GetGraph();
    lgDevice* pDevice = pGraph != nullptr ? pGraph->GetDevice() : nullptr;
    if (pGraph == nullptr || pDevice == nullptr)
    {
        return;
    }
    if (pDevice->CheckDevice())
    {
        pDevice->BeginScene();
        pDevice->PrepareView(true);
    }
    const cWorldControllers* pControllers = m_pWorldAccess->GetWorld()->GetWorldControllers();
    for (uint32_t uView = 0; uView < pGraph->GetRenderViewCount(); ++uView)
    {
        // Sub-objects are updated for one view at a time, so this loop must finish before
        // RenderView draws that same view.
        const lcArray<uint32_t>& rMoving = pControllers->GetMovingObjects();
        for (uint32_t u = 0; u < rMoving.GetSize(); ++u)
        {
            cResident* pResident = rMoving[u] != 0 ? m_pWorldAccess->GetResident(rMoving[u]) : nullptr;
            if (pResident != nullptr)
            {
                // The cast is unchecked: it relies on the moving list holding only residents
                // derived from cResidentObject. Zero entries and ids without a resident were
                // passed over above.
                static_cast<cResidentObject*>(pResident)->UpdateSubObjects(uView);
            }
        }
        pGraph->RenderView(uView);
    }
    pGraph->RenderOverlays();
}

void cClientSim::SetPause(bool bPause)
{
    SetCursorVisible(true);
    sOrderClientPause sPause;
    sPause.SetTypeAndSize(sOrderClientPause::k_TYPE, sizeof(sOrderClientPause));
    sPause.m_uPause = bPause ? 1 : 0;
    ApplyLocalOrder(&sPause, false);
    if (!m_bLiveGame)
    {
        return;
    }
    // The continue menu is shown on the first pause after all humans have finished. A second pause
    // finds m_bContinueMenu set and does not show it again; resuming clears the flag and so allows
    // it once more.
    if (bPause && !m_bContinueMenu && m_bAllHumansFinished)
    {
        if (OwnsMenuGlobals())
        {
            m_pMenuContinue->OnShow(nullptr);
        }
        m_bContinueMenu = true;
    }
    else if (!bPause)
    {
        m_bContinueMenu = false;
    }
}

// The simulation keeps running; the controls of every local player are released so that no
// car keeps a pressed control while the menu has the input.
void cClientSim::ToggleNetworkPauseMenu()
{
    LC_ASSERT(m_pEngines == nullptr || m_pEngines->nGetNetStatus() != E_NET_STATUS_SOLO,
              "m_pEngines->nGetNetStatus() != E_NET_STATUS_SOLO");
    m_bNetworkPauseMenu = !m_bNetworkPauseMenu;
    if (!m_bNetworkPauseMenu)
    {
        if (OwnsMenuGlobals())
        {
            m_pMenuIngame->Close();
        }
        return;
    }
    ReopenMenu(m_pMenuIngame, true);
    for (int32_t ePlayer : m_aeLocalPlayers)
    {
        // An empty slot holds 9, which ReleasePlayerControls would report as out of range.
        if (ePlayer != k_PLAYER_NONE)
        {
            ReleasePlayerControls(ePlayer);
        }
    }
}

// A check on an order of the server: this program's own mistake on a host, an assertion; a
// peer's value on a network client, which may lie, only a trace.
void cClientSim::ReportServerCheck(const char* pExpression, const char* pMessage) const
{
    if (IsNetworkClient())
    {
        LC_TRACE("%s: %s", pExpression, pMessage);
        return;
    }
    // The message is passed as an argument and not as the format, so a percent sign in it is
    // printed as it stands.
    LC_ASSERT_AS(false, pExpression, "%s", pMessage);
}

// The cursor's state is the Windows layer's one flag, which the mouse and the pads also set.
void cClientSim::SetCursorVisible(bool bVisible)
{
    // When the application exists and does not hide the cursor, requests to show or hide it are
    // ignored.
    if (g_pWinApp != nullptr && !g_pWinApp->IsHideCursor())
    {
        return;
    }
    lwSetCursorShown(bVisible);
}

void cClientSim::SetViewport(uint32_t uBottom, uint32_t uTop, uint32_t uLeft, uint32_t uRight)
{
    // Either side being too small selects half scale. 1280 x 768 keeps scale 1 with offsets 128
    // and 0; 800 x 600 gets scale 0.5 and offsets (800 - 512) / 2 = 144 and (600 - 384) / 2 = 108.
    // Right and bottom serve as width and height, while top and left are stored but do not enter
    // the result.
    m_bFullSize = !(uBottom < 768 || uRight < 1024);
    m_fHUDScaleX = m_fHUDScaleY = m_bFullSize ? 1.0f : 0.5f;
    m_auViewport[0] = uBottom;
    m_auViewport[1] = uTop;
    m_auViewport[2] = uLeft;
    m_auViewport[3] = uRight;
    m_iOffsetX = static_cast<int32_t>((static_cast<float>(uRight) - 1024.0f * m_fHUDScaleX) * 0.5f);
    m_iOffsetY = static_cast<int32_t>((static_cast<float>(uBottom) - 768.0f * m_fHUDScaleY) * 0.5f);
}

const sPlayerData& cClientSim::GetPlayerData(uint32_t uPlayer) const
{
    return m_asPlayersData[uPlayer < k_MAX_PLAYERS ? uPlayer : 0];
}

int32_t cClientSim::GetPlayerState(int32_t ePlayer) const
{
    return ePlayer >= 0 && ePlayer < static_cast<int32_t>(k_MAX_PLAYERS)
               ? m_asPlayersData[ePlayer].m_iState
               : 0;
}

uint32_t cClientSim::GetPlayerCarID(int32_t ePlayer) const
{
    return ePlayer >= 0 && ePlayer < static_cast<int32_t>(k_MAX_PLAYERS)
               ? m_asPlayersData[ePlayer].m_uCarID
               : 0;
}

int32_t cClientSim::GetChallengePack(int32_t iChallenge) const
{
    return iChallenge >= 0 && iChallenge < E_CHALLENGES::E_CHALLENGE_MAX ? 0 : -1;
}

bool cClientSim::IsNetworkClient() const
{
    // Without engines or a net object this machine does not count as a network client, so
    // ReportServerCheck then asserts instead of tracing.
    return m_pEngines != nullptr && m_pEngines->GetNet() != nullptr &&
           m_pEngines->GetNet()->IsNetworkClient();
}

sGameParams* cClientSim::GameParams() const
{
    // Needs both the engines and the data bank, as neither is tested here; SimLoop checks them
    // before calling. The pointer leads to the data bank's own parameters, so a write through it
    // changes them for every reader.
    return &m_pEngines->GetDataBank()->GetLocalGameParams();
}

int32_t cClientSim::SimLoop() const
{
    return m_pEngines != nullptr && m_pEngines->GetDataBank() != nullptr
               ? GameParams()->m_iSimLoop
               : 0;
}
