// The client order dispatcher: the client's look at an order before the world, its bookkeeping
// after it, and the requests that concern the client itself. Every order is read through its
// record type; an index that names no entry of its table (player, local slot, view, control,
// validation rank) is traced and the order changes nothing here.
#include "cclientsim.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cchallenge.h"
#include "cclientcameramanager.h"
#include "cclientchallengemanager.h"
#include "cclientchallengeloader.h"
#include "cclientgraphloader.h"
#include "cclientgraphmanager.h"
#include "cclientroadanalyzer.h"
#include "cdatabank.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenu.h"
#include "cmenuingame.h"
#include "cmenuingamecontinue.h"
#include "coffgame.h"
#include "coffgameconsole.h"
#include "cnet.h"
#include "cnetactivity.h"
#include "cresidentcar.h"
#include "cresidentobject.h"
#include "cresidentpickup.h"
#include "crequestinbox.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcstringfixed.h"
#include "screationorders.h"
#include "sorder.h"
#include "srequestbase.h"

namespace
{
// The trace of a dropped order: the field that names no table entry.
bool CheckIndex(const sOrder* pOrder, const char* pField, int32_t iValue, int32_t iCount)
{
    // The comparison is signed, so a negative index is refused as well as one equal to the count.
    // With a count of 8, 0 and 7 pass, while -1 and 8 are traced as outside 0..7.
    if (iValue >= 0 && iValue < iCount)
    {
        return true;
    }
    LC_TRACE("order %u refused: %s %d outside 0..%d", pOrder->GetType(), pField, iValue,
             iCount - 1);
    return false;
}

// The same test for requests, which carry their type in a field. Callers put it after the null
// test of the record in the same condition, so the pointer is valid by the time it is read here.
bool CheckRequestIndex(const sRequestBase* pRequest, const char* pField, int32_t iValue,
                       int32_t iCount)
{
    if (iValue >= 0 && iValue < iCount)
    {
        return true;
    }
    LC_TRACE("request %u refused: %s %d outside 0..%d",
             static_cast<uint32_t>(pRequest->m_eRequestType), pField, iValue, iCount - 1);
    return false;
}

// Signed copies of the class's table sizes, to suit the index checks, which compare signed values.
constexpr int32_t k_PLAYERS = static_cast<int32_t>(cClientSim::k_MAX_PLAYERS);
constexpr int32_t k_LOCALS = static_cast<int32_t>(cClientSim::k_MAX_LOCAL_PLAYERS);
constexpr int32_t k_CONTROLS = static_cast<int32_t>(cClientSim::k_CONTROL_COUNT);
// The m_iState value that keeps an active player out of the expected players counted at the
// countdown's go.
constexpr int32_t k_NET_STATE_DISCONNECTED = 5;
// The phases an sOrderLoadingProgress may carry; ApplyLoadingStatus asserts on a value outside
// 0..3.
constexpr int32_t k_LOADING_CREATE = 0, k_LOADING_SHOW = 1, k_LOADING_HIDE = 2,
                  k_LOADING_DESTROY = 3;
constexpr int32_t k_PICKUP_DEFI = 2; // the role of a defi marker
} // namespace

// Handles the orders whose effect depends on what is about to change, such as a pickup that must
// still be found or a car that must still be there to stop being followed. Types without a case
// pass untouched. The order is not freed here: ProcessOrder does that later.
void cClientSim::PreProcessOrder(sOrder* pOrder)
{
    switch (pOrder->GetType())
    {
    case sOrderWorldCreate::k_TYPE:
        if (const sOrderWorldCreate* pWorld = OrderAs<sOrderWorldCreate>(pOrder))
        {
            // Both loaders get the same flag. It has to be set before the camera orders are looked
            // at, because MirrorHostID asks the challenge loader whether the level is networked.
            GetChallengeLoader()->SetNetworked(pWorld->m_uServerLoading != 0);
            m_pGraphManager->GetLoader()->SetNetworked(pWorld->m_uServerLoading != 0);
            // The allocator restarts before OnWorldCreate draws the world's id from it and before
            // MirrorHostID draws one per camera. Without the reset, ids left over from an earlier
            // level would put this client out of step with the host.
            if (IsNetworkClient() && pWorld->m_uServerLoading == 0)
            {
                m_tIdManager.Reset();
            }
        }
        break;
    case sOrderCameraCreate::k_TYPE:
        if (const sOrderCameraCreate* pCamera = OrderAs<sOrderCameraCreate>(pOrder))
        {
            // A camera order with another script type draws no id, so the allocator stays where it
            // was.
            if (pCamera->m_iScriptType == 0)
            {
                MirrorHostID(pCamera->m_uID);
            }
        }
        break;
    case sOrderCameraManagerCreate::k_TYPE:
        if (const sOrderCameraManagerCreate* pCamera = OrderAs<sOrderCameraManagerCreate>(pOrder))
        {
            MirrorHostID(pCamera->m_uID);
        }
        break;
    case sOrderDestroy::k_TYPE:
        PreProcessDestroy(pOrder);
        break;
    case sOrderValidation::k_TYPE:
        // ProcessOrderByType meets the same order again and gives it to ApplyValidation; this
        // earlier pass serves ApplyPlayerFinished alone.
        ApplyPlayerFinished(pOrder);
        break;
    case sOrderPickUpTaken::k_TYPE:
        AnnounceBattleUnlocked(pOrder);
        break;
    default:
        break;
    }
}

// A defi marker taken unlocks a battle, which the first local player's car announces.
void cClientSim::AnnounceBattleUnlocked(const sOrder* pOrder)
{
    // The order's resident is the pickup itself. The cast gives null for a null resident as well
    // as for one of another type, so a single test below covers both.
    const cResidentPickUp* pPickUp =
        dynamic_cast<const cResidentPickUp*>(m_pWorldAccess->GetResident(pOrder->GetResidentID()));
    if (pPickUp == nullptr || pPickUp->GetRole() != k_PICKUP_DEFI)
    {
        return;
    }
    // Slot 0 alone is asked, so with several local players the announcement still goes to one car.
    // An empty slot yields car id 0, which is then treated like a player without a car.
    const int32_t ePlayer = m_aeLocalPlayers[0];
    const uint32_t uCar = ePlayer != k_PLAYER_NONE ? GetPlayerCarID(ePlayer) : 0;
    if (uCar == 0)
    {
        // a network client may watch without a car of its own: the server's taking stays a trace
        ReportServerCheck("uCarID.Exist()", "No comment");
        return;
    }
    // This record lives on the stack and goes to ApplyLocalOrder with false, as the follow order
    // in PreProcessDestroy does. Orders obtained from NewOrderOf go with true. Keep that pairing,
    // since a stack record must not be released like an allocated one.
    sOrderValidation sValidation;
    sValidation.SetTypeAndSize(sOrderValidation::k_TYPE, sizeof(sOrderValidation));
    sValidation.SetResidentID(uCar);
    sValidation.m_iKind = E_CHALLENGE_VALIDATION_BATTLE_UNLOCKED;
    sValidation.m_fValue = 0.0f;
    sValidation.m_fValue2 = 0.0f;
    sValidation.m_uFlag = 1;
    ApplyLocalOrder(&sValidation, false);
}

// A network client that builds its level itself hands out ids in the host's sequence: it takes
// the id of each camera the host created before the level's objects.
void cClientSim::MirrorHostID(uint32_t uHostID)
{
    // Outside a network client that builds its own level, drawing an id here would shift the ids
    // handed out afterwards.
    if (!IsNetworkClient() || GetChallengeLoader()->IsNetworked())
    {
        return;
    }
    // The draw matters more than its result. It advances the allocator past the camera's place in
    // the sequence; dropping it because the value is merely compared would move the later ids by
    // one.
    const uint32_t uID = m_tIdManager.GetID();
    if (uID != uHostID)
    {
        // the host's value: traced, never a box
        LC_TRACE("Or->m_uNewCameraID == newID: camera id %u of the host is %u here", uHostID, uID);
    }
}

// The level's road graph goes with the world, a tracked object leaves the road analyser, a
// followed car stops being followed before it disappears; the managers see the destruction.
void cClientSim::PreProcessDestroy(const sOrder* pOrder)
{
    const sOrderDestroy* pDestroy = OrderAs<sOrderDestroy>(pOrder);
    if (pDestroy == nullptr)
    {
        return;
    }
    const uint32_t uID = pDestroy->m_uResidentID;
    // Id 0 stands for no resident, and m_uWorldID is 0 while no world is up, so the zero test
    // keeps an empty id from matching. The world id is still set at this point; OnDestroy clears
    // it afterwards.
    if (uID != 0 && uID == m_uWorldID)
    {
        m_pGraphManager->DestroyGraph();
    }
    if (uID != 0 && m_pRoadAnalyzer->FindTracked(uID) != nullptr)
    {
        m_pRoadAnalyzer->UntrackObject(uID);
    }
    // No zero test is needed here: a match on 0 would store 0 again.
    if (uID == m_uReplayCameraID)
    {
        m_uReplayCameraID = 0;
    }
    // OnDestroy does not forward the order to these two managers, so this is where they learn of
    // the destruction.
    m_pChallengeManager->ProcessOrder(pOrder);
    m_pCameraManager->ProcessOrder(pOrder);
    if (uID != 0 && uID == m_uFollowedCarID)
    {
        // The stop is an order addressed to the car, with m_uAdd at 0. The followed id is cleared
        // after it, so a later destroy order with the same id sends no second stop.
        sOrderFollowCar sFollow;
        sFollow.SetTypeAndSize(sOrderFollowCar::k_TYPE, sizeof(sOrderFollowCar));
        sFollow.SetResidentID(uID);
        sFollow.m_uAdd = 0;
        ApplyLocalOrder(&sFollow, false);
        m_uFollowedCarID = 0;
    }
}

// Takes over the order: after the handlers have run it goes to FreeOrder, so the caller must not
// use it again. Handlers must neither free it nor keep the pointer, and copy out what has to last,
// as OnGameParams and OnChatLine do.
void cClientSim::ProcessOrder(sOrder* pOrder)
{
    ++m_uOrdersProcessed;
    // The count and the lag measurement come before the dispatch, so they also cover types without
    // a handler and orders a handler then refuses.
    MeasureDynamicLag(pOrder);
    ProcessOrderByType(pOrder);
    FreeOrder(pOrder);
}

// One call per order type; the handlers read the order through its record type.
void cClientSim::ProcessOrderByType(const sOrder* pOrder)
{
    switch (pOrder->GetType())
    {
    case sOrderWorldCreate::k_TYPE:
        OnWorldCreate(pOrder);
        break;
    case sOrderCameraCreate::k_TYPE:
    case sOrderCameraManagerCreate::k_TYPE:
    case sOrderPOVCameraCreate::k_TYPE:
        OnCameraCreate(pOrder);
        break;
    case sOrderLevelLoad::k_TYPE:
        OnLevelLoad(pOrder);
        break;
    case sOrderLightmapLoad::k_TYPE:
    case sOrderGraphSceneOptimize::k_TYPE:
    case sOrderChallengeLoad::k_TYPE:
    case sOrderGraphNodeCreate::k_TYPE:
    case sOrderRoadGraphLink::k_TYPE:
    case sOrderRoadGraphData::k_TYPE:
        OnLevelOrder(pOrder);
        break;
    case sOrderLightCreate::k_TYPE:
    case sOrderDefaultObjectCreate::k_TYPE:
    case sOrderTrackPartCreate::k_TYPE:
    case sOrderLoopingCreate::k_TYPE:
    case sOrderForceEmitterCreate::k_TYPE:
    case sOrderPickUpBonusCreate::k_TYPE:
    case sOrderDummyCreate::k_TYPE:
    case sOrderDefiCreate::k_TYPE:
        // The two flags are bChallenge and bSimulated. This group is just registered as client
        // residents; the next also goes to the challenge manager; the one after that is marked as
        // simulated too; the last is simulated without the challenge seeing the order. A new
        // creation type belongs in the group whose pair fits it.
        OnResidentCreated(pOrder, false, false);
        break;
    case sOrderChallengeObjectCreate::k_TYPE:
    case sOrderCheckpointCreate::k_TYPE:
    case sOrderValidationBoxCreate::k_TYPE:
    case sOrderChallengeDummyCreate::k_TYPE:
    case sOrderWaterCreate::k_TYPE:
    case sOrderChallengeWaterCreate::k_TYPE:
    case sOrderAIDetectCreate::k_TYPE:
    case sOrderMinimapCreate::k_TYPE:
    case sOrderFogCreate::k_TYPE:
    case sOrderGameAreaCreate::k_TYPE:
    case sOrderCameraAreaCreate::k_TYPE:
        OnResidentCreated(pOrder, true, false);
        break;
    case sOrderPrimitiveCreate::k_TYPE:
    case sOrderBreakableCreate::k_TYPE:
        OnResidentCreated(pOrder, true, true);
        break;
    case sOrderJointPrimitiveCreate::k_TYPE:
    case sOrderRocketCreate::k_TYPE:
    case sOrderOilCreate::k_TYPE:
    case sOrderTrapCreate::k_TYPE:
    case sOrderObstacleCreate::k_TYPE:
    case sOrderFreezeCreate::k_TYPE:
    case sOrderMortarCreate::k_TYPE:
        OnResidentCreated(pOrder, false, true);
        break;
    case sOrderAnimationAttach::k_TYPE:
    case sOrderRespawn::k_TYPE:
    case sOrder109::k_TYPE:
    case sOrderTrackerOwner::k_TYPE:
    case sOrderSetMatrix::k_TYPE:
    case sOrderObjectState::k_TYPE:
    case sOrderObjectState4::k_TYPE:
    case sOrderObjectState5::k_TYPE:
        // The client keeps no state of its own for these types, so the challenge manager gets them
        // unchanged.
        m_pChallengeManager->ProcessOrder(pOrder);
        break;
    case sOrderGameReset::k_TYPE:
        // A reset reaches the collision engine if there is one, then the challenge, then the
        // achievements.
        if (m_pEngines->GetCollision() != nullptr)
        {
            m_pEngines->GetCollision()->Stabilise();
        }
        m_pChallengeManager->ProcessOrder(pOrder);
        ApplyAchievementOrder(pOrder);
        break;
    case sOrderGameStart::k_TYPE:
        OnGameStart(pOrder);
        break;
    case sOrderCarCreate::k_TYPE:
        OnCarCreate(pOrder);
        break;
    case sOrderTimeWarp::k_TYPE:
        OnTimeWarp(pOrder);
        break;
    case sOrderPlayerLostReset::k_TYPE:
        ResetDisconnectionStatus();
        break;
    case sOrderLocalPlayer::k_TYPE:
        OnLocalPlayer(pOrder);
        break;
    case sOrderLocalPlayerRemoved::k_TYPE:
        OnLocalPlayerRemoved(pOrder);
        break;
    case sOrderSetViewCamera::k_TYPE:
        OnSetViewCamera(pOrder);
        break;
    case sOrderPlayerState::k_TYPE:
        ApplyPlayerState(pOrder);
        break;
    case sOrderGameParams::k_TYPE:
        OnGameParams(pOrder);
        break;
    case sOrderChatLine::k_TYPE:
        OnChatLine(pOrder);
        break;
    case sOrderServerLost::k_TYPE:
        OnServerLost();
        break;
    case sOrderPlayerLost::k_TYPE:
        OnPlayerLost(pOrder);
        break;
    case sOrderKick::k_TYPE:
        // The order names one workstation; on the others it has no effect here.
        if (const sOrderKick* pKick = OrderAs<sOrderKick>(pOrder))
        {
            if (m_pEngines != nullptr && pKick->m_iWorkstation == m_pEngines->nGetMyWorkstationID())
            {
                LC_LOG("recieved kick order");
            }
        }
        break;
    case sOrderGameStatus::k_TYPE:
        ApplyGameStatus(pOrder);
        break;
    case sOrderPlayerReset::k_TYPE:
        ApplyPlayerReset(pOrder);
        break;
    case sOrderValidation::k_TYPE:
        ApplyValidation(pOrder);
        break;
    case sOrderScriptedCamera::k_TYPE:
        SFLB__ManageScriptedCamera(pOrder);
        break;
    case sOrderDestroy::k_TYPE:
        // The second half of a destruction. PreProcessDestroy worked while the ids were still set;
        // this handler clears them.
        OnDestroy(pOrder);
        break;
    case sOrderLoadingProgress::k_TYPE:
        ApplyLoadingStatus(pOrder);
        break;
    case sOrderChallengeRebuild::k_TYPE:
        OnChallengeRebuild();
        break;
    case sOrder99::k_TYPE:
    case sOrder100::k_TYPE:
    case sOrder110::k_TYPE:
        ApplyAchievementOrder(pOrder);
        break;
    default:
        break;
    }
}

// The world id comes from the order on a host; a network client that loads the level itself
// must have reached the same id with its own allocator.
void cClientSim::OnWorldCreate(const sOrder* pOrder)
{
    // The record is null when the order cannot be read as this type, and the handler then leaves
    // before changing anything. The other handlers that read a record follow the same rule.
    const sOrderWorldCreate* pWorld = OrderAs<sOrderWorldCreate>(pOrder);
    if (pWorld == nullptr)
    {
        return;
    }
    SetPause(false);
    // The local draw is made even though the server's id wins: it uses up the world's place in the
    // sequence. If the allocator gives 3 and the order says 4, both are traced and m_uWorldID ends
    // as 4.
    if (IsNetworkClient() && pWorld->m_uServerLoading == 0)
    {
        // The id is the server's word: a mismatch is the peer's, not this program's, mistake.
        m_uWorldID = m_tIdManager.GetID();
        if (m_uWorldID != pWorld->m_uWorldID)
        {
            LC_TRACE("world id %u of the server is %u here: ids out of step", pWorld->m_uWorldID,
                     m_uWorldID);
            m_uWorldID = pWorld->m_uWorldID;
        }
    }
    else
    {
        m_uWorldID = pWorld->m_uWorldID;
    }
    // Registered once both branches have settled the id, so the list holds the id that OnDestroy
    // will later be given.
    SetClientResident(true, m_uWorldID);
    // The race style comes from the current game parameters, so an sOrderGameParams meant for this
    // level has to be applied before its world order.
    m_pChallengeManager->CreateChallenge(GameParams()->m_sRaceParams.m_iRaceStyle);
    if (m_eLauncher == E_LAUNCHER_EDITOR)
    {
        CreatePickObjects();
    }
}

// The editor's reload of the level's challenge: the markers go, the challenge is made again.
void cClientSim::OnChallengeRebuild()
{
    // Outside the editor the order is reported, and then the paths part: a network client leaves,
    // while any other client goes on and rebuilds.
    if (m_eLauncher != E_LAUNCHER_EDITOR)
    {
        ReportServerCheck("m_eLauncher == E_LAUNCHER_EDITOR", "No comment");
        if (IsNetworkClient())
        {
            return; // a server's order: this client keeps its challenge
        }
    }
    // Hover and selection are cleared before the challenge they may refer to is destroyed.
    if (m_uObjectPointer != 0)
    {
        ClearHover();
        ClearSelectionMarkers();
    }
    // The order replaces an existing challenge but does not make a first one; that is
    // OnWorldCreate's work. The style is read again, so a change in the game parameters takes
    // effect here.
    if (m_pChallengeManager->FindChallenge() != nullptr)
    {
        m_pChallengeManager->DestroyChallenge();
        m_pChallengeManager->CreateChallenge(GameParams()->m_sRaceParams.m_iRaceStyle);
    }
}

// The level's free camera (kind 0) is the one this client moves; the first replay camera
// (kind 2) serves the replay views.
void cClientSim::OnCameraCreate(const sOrder* pOrder)
{
    // Serves three creation types. An order that yields id 0 is dropped before the camera manager
    // sees it.
    const uint32_t uID = GetCreationID(pOrder);
    if (uID == 0)
    {
        return;
    }
    SetClientResident(true, uID);
    m_pCameraManager->ProcessOrder(pOrder);
    // -1 matches neither kind tested below, so a point-of-view camera, which has no kind here,
    // falls through to the last branch, where its order type decides.
    int32_t iKind = -1;
    // The type is compared before the record is read, because the three orders handled here have
    // different layouts.
    if (const sOrderCameraCreate* pScripted = pOrder->GetType() == sOrderCameraCreate::k_TYPE
                                                  ? OrderAs<sOrderCameraCreate>(pOrder)
                                                  : nullptr)
    {
        // For this record the kind is in m_uOne; m_iScriptType, which PreProcessOrder reads, plays
        // no part here.
        iKind = static_cast<int32_t>(pScripted->m_uOne);
    }
    else if (const sOrderCameraManagerCreate* pManaged =
                 pOrder->GetType() == sOrderCameraManagerCreate::k_TYPE
                     ? OrderAs<sOrderCameraManagerCreate>(pOrder)
                     : nullptr)
    {
        iKind = pManaged->m_iCameraKind;
    }
    if (iKind == 0)
    {
        // A second free camera is reported but still takes the place of the first. The replay
        // camera works the other way round: the first one stays until PreProcessDestroy clears it.
        if (m_uWorldCameraID != 0)
        {
            ReportServerCheck("!m_uWorldCameraID.Exist()",
                              "I didn't expect to have more than 1 camera controlled by client");
        }
        m_uWorldCameraID = uID;
    }
    else if (iKind == 2 && m_uReplayCameraID == 0)
    {
        m_uReplayCameraID = uID;
    }
    else if (pOrder->GetType() == sOrderPOVCameraCreate::k_TYPE && m_uReplayCameraID == 0)
    {
        // The track's point-of-view cameras are the replay cameras (the world's list too).
        m_uReplayCameraID = uID;
    }
}

void cClientSim::OnLevelLoad(const sOrder* pOrder)
{
    const sOrderLevelLoad* pLevel = OrderAs<sOrderLevelLoad>(pOrder);
    if (pLevel == nullptr)
    {
        return;
    }
    LC_LOG("clientsim : sOrderLevelLoad");
    ClearFinishFlags();
    cOffgame* pOffgame = m_pLooper != nullptr ? m_pLooper->GetOffgame() : nullptr;
    if (pOffgame != nullptr && pOffgame->GetConsole() != nullptr)
    {
        pOffgame->GetConsole()->GetMenuState().m_iPage = k_PAGE_NONE; // the game takes the screen
    }
    lcStringFixed<126> sName;
    GetPackedString(pLevel->m_aLevelName, 126, pOrder->GetSize() - 8, sName);
    if (g_pGameLib != nullptr)
    {
        g_pGameLib->LoadMap(lcStringAlloc(sName.GetText()));
    }
    m_bIngameMenu = false;
    ReopenMenu(m_pMenuIngame, false);
    ReopenMenu(m_pMenuContinue, false);
    if (IsNetworkClient() && m_pLooper != nullptr)
    {
        m_pLooper->StopOffgameSounds(); // the host's load order ends this client's front end
    }
}

// Lightmaps, scene optimisation, the challenge's level objects and the road graph.
void cClientSim::OnLevelOrder(const sOrder* pOrder)
{
    // Six order types arrive here from ProcessOrderByType. Three of them are road graph records
    // for the graph manager, and the challenge load concerns both the challenge and the graph.
    switch (pOrder->GetType())
    {
    case sOrderLightmapLoad::k_TYPE:
        LC_LOG("clientsim : sOrderLightmapLoad");
        if (g_pGameLib != nullptr)
        {
            g_pGameLib->LoadLightmaps();
        }
        break;
    case sOrderGraphSceneOptimize::k_TYPE:
        LC_LOG("clientsim : sOrderGraphSceneOptimize");
        if (m_pEngines != nullptr)
        {
            m_pEngines->PrepareRenderObjects();
        }
        break;
    case sOrderChallengeLoad::k_TYPE: // an unbound graph loader builds the graph at once
        // The analyser comes last because it computes advancement over the road graph, which the
        // graph manager may have just built from this order.
        m_pChallengeManager->ProcessOrder(pOrder);
        m_pGraphManager->ProcessOrder(pOrder);
        m_pRoadAnalyzer->ComputeAdvancement();
        break;
    case sOrderGraphNodeCreate::k_TYPE:
    // The graph may arrive in pieces, so advancement is computed again after each node or link
    // that comes in.
    case sOrderRoadGraphLink::k_TYPE:
        m_pGraphManager->ProcessOrder(pOrder);
        m_pRoadAnalyzer->ComputeAdvancement();
        break;
    // This takes sOrderRoadGraphData, the one remaining type sent here. It goes to the graph
    // manager without a new computation of advancement.
    default:
        m_pGraphManager->ProcessOrder(pOrder);
        break;
    }
}

// The shared handler of the plain creation orders. An order with creation id 0 is still shown to
// the challenge and to the list of interesting objects, but no resident is registered for it.
// OnDestroy undoes the three registrations: interesting object, client resident and simulated
// resident.
void cClientSim::OnResidentCreated(const sOrder* pOrder, bool bChallenge, bool bSimulated)
{
    const uint32_t uID = GetCreationID(pOrder);
    if (bChallenge)
    {
        m_pChallengeManager->ProcessOrder(pOrder);
    }
    AddInterestingObject(pOrder);
    if (uID == 0)
    {
        return;
    }
    SetClientResident(true, uID);
    if (bSimulated)
    {
        SetSimulatedResident(uID, true);
    }
}

void cClientSim::OnCarCreate(const sOrder* pOrder)
{
    const sOrderCarCreate* pCar = OrderAs<sOrderCarCreate>(pOrder);
    if (pCar == nullptr || !CheckIndex(pOrder, "player", pCar->m_iPlayer, k_PLAYERS))
    {
        return;
    }
    // A step left from an earlier race is dropped, so ApplyCountDownStep does not compare the new
    // race's steps with it.
    m_iCountDownStep = k_COUNTDOWN_NONE;
    SetClientResident(true, pCar->m_uID);
    SetSimulatedResident(pCar->m_uID, true);
    m_pRoadAnalyzer->TrackObject(pCar->m_uID);
    // This entry is how the request handlers find a player's car. OnDestroy sets it back to 0 when
    // the car goes.
    m_asPlayersData[pCar->m_iPlayer].m_uCarID = pCar->m_uID;
    // In a network game a car driven from another workstation follows the states that reach
    // it; a replay repeats its cars from their recorded controls alone, exactly.
    if (cResidentCar* pResident = dynamic_cast<cResidentCar*>(m_pWorldAccess->GetResident(pCar->m_uID)))
    {
        // Asked once, at creation. OnLocalPlayer changes no car, so a player made local afterwards
        // leaves these two flags as they are.
        const bool bLocal = IsLocalPlayer(pCar->m_iPlayer);
        pResident->SetLocalCar(bLocal);
        pResident->SetTakesServerStates(!bLocal && m_bLiveGame &&
                                        m_pEngines->nGetNetStatus() != E_NET_STATUS_SOLO);
    }
}

// Each car learns whether the time warp is its own team's (it keeps its pace) or not.
void cClientSim::OnTimeWarp(const sOrder* pOrder)
{
    const sOrderTimeWarp* pWarp = OrderAs<sOrderTimeWarp>(pOrder);
    if (pWarp == nullptr || !CheckIndex(pOrder, "player", pWarp->m_iLauncher, k_PLAYERS))
    {
        return;
    }
    // The players' teams: a launcher whose car is already gone still has its team.
    const int32_t iLauncherTeam = PlayerTeam(static_cast<uint32_t>(pWarp->m_iLauncher));
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        const cResidentCar* pCar = PlayerCar(u);
        // A slot without a car and a failed allocation both end as a null pHit, so one test skips
        // either.
        sOrder98* pHit = pCar != nullptr ? NewOrderOf<sOrder98>(pCar->GetResidentID()) : nullptr;
        if (pHit != nullptr)
        {
            pHit->m_iKind = E_CARBONUS_TYPE::E_CARBONUS_TYPE_TIMEWARP;
            // With a launcher in team 1, cars of team 1 get 1 and cars of team 2 get 0. The
            // launcher's own car is in the loop too and gets 1.
            const bool bOwnTeam = PlayerTeam(u) == iLauncherTeam;
            pHit->m_uValue = bOwnTeam ? 1 : 0;
            ApplyLocalOrder(pHit, true);
        }
    }
}

void cClientSim::OnLocalPlayer(const sOrder* pOrder)
{
    const sOrderLocalPlayer* pLocal = OrderAs<sOrderLocalPlayer>(pOrder);
    const int32_t iMine = m_pEngines->nGetMyWorkstationID();
    // The workstation is compared before the index is checked, so a bad player index is traced on
    // the machine the order is meant for and not on the others.
    if (pLocal == nullptr || pLocal->m_iWorkstation != iMine ||
        !CheckIndex(pOrder, "player", pLocal->m_iPlayer, k_PLAYERS))
    {
        return;
    }
    // A computer driver takes no local slot: it is marked and the method ends before the slot
    // index is checked, the count raised or the table published.
    if (pLocal->m_uComputerDriver != 0)
    {
        LC_ASSERT(!m_abLocalPNJ[pLocal->m_iPlayer], "m_abLocalPNJ[Or->m_ePlayerID] == false");
        m_abLocalPNJ[pLocal->m_iPlayer] = true;
        return;
    }
    if (!CheckIndex(pOrder, "local slot", pLocal->m_iLocalIndex, k_LOCALS))
    {
        return;
    }
    // The count rises only when the slot was empty. Putting player 3 in a free slot adds one;
    // replacing 3 by 5 in that slot leaves the count alone.
    if (m_aeLocalPlayers[pLocal->m_iLocalIndex] == k_PLAYER_NONE)
    {
        ++m_uNbLocalPlayers;
    }
    m_aeLocalPlayers[pLocal->m_iLocalIndex] = pLocal->m_iPlayer;
    PublishLocalPlayers();
    LC_LOG("Player %d Local on index %d", pLocal->m_iPlayer, pLocal->m_iLocalIndex);
}

void cClientSim::OnLocalPlayerRemoved(const sOrder* pOrder)
{
    const sOrderLocalPlayerRemoved* pRemoved = OrderAs<sOrderLocalPlayerRemoved>(pOrder);
    if (pRemoved == nullptr || !CheckIndex(pOrder, "player", pRemoved->m_iPlayer, k_PLAYERS))
    {
        return;
    }
    // The order's workstation plays no part: a player who is not local matches no slot and the
    // count stays. Lowering it once per emptied slot keeps it in step with OnLocalPlayer.
    for (int32_t& rSlot : m_aeLocalPlayers)
    {
        if (rSlot == pRemoved->m_iPlayer)
        {
            rSlot = k_PLAYER_NONE;
            --m_uNbLocalPlayers;
        }
    }
    // Cleared for human players as well, for whom it is simply false already.
    m_abLocalPNJ[pRemoved->m_iPlayer] = false;
    PublishLocalPlayers();
}

// Copies the whole table, empty slots included, so that a removed player also disappears from the
// data bank. Call it after a change to m_aeLocalPlayers. Without a data bank the loop ends at its
// first test.
void cClientSim::PublishLocalPlayers() const
{
    cDataBank* pBank = m_pEngines != nullptr ? m_pEngines->GetDataBank() : nullptr;
    for (uint32_t u = 0; pBank != nullptr && u < k_MAX_LOCAL_PLAYERS; ++u)
    {
        pBank->m_aeLocalPlayers[u] = E_PLAYERS(m_aeLocalPlayers[u]);
    }
}

void cClientSim::OnSetViewCamera(const sOrder* pOrder)
{
    const sOrderSetViewCamera* pView = OrderAs<sOrderSetViewCamera>(pOrder);
    if (pView == nullptr || !CheckIndex(pOrder, "view", static_cast<int32_t>(pView->m_uView),
                                        static_cast<int32_t>(k_MAX_LOCAL_VIEWS)))
    {
        return;
    }
    m_auViewCameras[pView->m_uView] = pView->m_uCameraID;
    // No camera, or the level's free camera, belongs to no player, so the view loses its player.
    // For another camera the view's player is left as it was.
    if (pView->m_uCameraID == 0 || pView->m_uCameraID == m_uWorldCameraID)
    {
        SFLB__SetLocalViewPlayer(pView->m_uView, k_PLAYER_NONE);
    }
}

void cClientSim::OnGameParams(const sOrder* pOrder)
{
    const sOrderGameParams* pParams = OrderAs<sOrderGameParams>(pOrder);
    if (pParams == nullptr)
    {
        return;
    }
    // A reference to the shared parameters, which the assignment below replaces as a whole. A
    // value that belongs to this machine must be saved before the copy and put back after it, as
    // the loop counter is. The changed flag is also set after the copy, which would otherwise
    // overwrite it.
    sGameParams& rParams = *GameParams();
    const int32_t iSimLoop = rParams.m_iSimLoop; // the loop counter is this machine's
    rParams = pParams->m_sGameParams;
    rParams.m_iSimLoop = iSimLoop;
    rParams.m_bChanged = true;
}

void cClientSim::OnChatLine(const sOrder* pOrder)
{
    const sOrderChatLine* pChat = OrderAs<sOrderChatLine>(pOrder);
    if (pChat == nullptr)
    {
        return;
    }
    lcStringFixed<126> sLine;
    GetPackedString(pChat->m_aLine, 126, sizeof(pChat->m_aLine), sLine);
    char* pDest = m_aaChatLines[m_uChatLines % k_CHAT_LINES];
    // The whole slot is cleared, so a shorter line leaves no tail of the one it replaces.
    std::memset(pDest, 0, sizeof(m_aaChatLines[0]));
    // A wide string is not copied. Its slot stays empty, but the line still counts, so the
    // numbering has no gap.
    if (!sLine.IsWide())
    {
        std::memcpy(pDest, sLine.GetText(), std::min<uint32_t>(sLine.GetLength(), 126));
    }
    ++m_uChatLines;
}

// Takes the running number of a line, not its slot. With 8 slots and 10 lines received, 2 to 9 can
// be read; 1 has been overwritten and 10 has not arrived, and both give an empty string. The first
// test keeps the subtraction from wrapping. The pointer leads into the ring, so its text changes
// when the slot is used again.
const char* cClientSim::GetChatLine(uint32_t uNumber) const
{
    return uNumber < m_uChatLines && m_uChatLines - uNumber <= k_CHAT_LINES ? m_aaChatLines[uNumber % k_CHAT_LINES] : "";
}

void cClientSim::OnPlayerLost(const sOrder* pOrder)
{
    const sOrderPlayerLost* pLost = OrderAs<sOrderPlayerLost>(pOrder);
    if (pLost == nullptr || !CheckIndex(pOrder, "player", pLost->m_iPlayer, k_PLAYERS))
    {
        return;
    }
    LC_LOG("Player %d Lost at %f", pLost->m_iPlayer, m_pEngines->GetTime());
    // In a solo game the player is not marked as lost, but the car's stamped frames are cleared
    // below all the same.
    if (m_pEngines->nGetNetStatus() != E_NET_STATUS_SOLO)
    {
        m_abPlayerLost[pLost->m_iPlayer] = true;
    }
    // The car is not removed here and the player keeps its id; that is left to a destroy order. A
    // car id of 0 skips the lookup, and the cast passes the null on.
    const uint32_t uCar = m_asPlayersData[pLost->m_iPlayer].m_uCarID;
    cResident* pResident = uCar != 0 ? m_pWorldAccess->GetResident(uCar) : nullptr;
    if (cResidentObject* pObject = dynamic_cast<cResidentObject*>(pResident))
    {
        pObject->ClearStampedFrames();
    }
}

// One order both starts and stops the game, by m_uStart. The two branches mirror each other for
// the cursor, the frozen physics, the championship flag, the local cameras and the picking, so a
// state switched in one usually needs its counterpart in the other.
void cClientSim::OnGameStart(const sOrder* pOrder)
{
    const sOrderGameStart* pStart = OrderAs<sOrderGameStart>(pOrder);
    if (pStart == nullptr)
    {
        return;
    }
    LC_LOG("clientsim : sOrderGameStart %d", static_cast<int32_t>(pStart->m_uStart));
    if (pStart->m_uStart != 0)
    {
        SetCursorVisible(false);
        ResetLastSoloResult();
        if (m_pEngines->GetCollision() != nullptr)
        {
            m_pEngines->GetCollision()->Stabilise();
        }
        m_bPhysicsFrozen = false;
        m_bChampionship = pStart->m_uChampionship != 0;
        SFLB__ActivateLocalCameras();
        StartChallengeIntro();
        ApplyAchievementOrder(pOrder);
        // The picking aids exist when m_uObjectPointer is set. They are put away for the race, and
        // the other branch brings picking and the origin marker back.
        if (m_uObjectPointer != 0)
        {
            ClearHover();
            ClearSelectionMarkers();
            m_bPickingEnabled = false;
            ShowOriginMarker(false);
        }
    }
    else
    {
        SetCursorVisible(true);
        m_bContinueMenu = false;
        m_bPhysicsFrozen = true;
        m_bChampionship = false;
        SFLB__DeActivateLocalCameras();
        if (m_uObjectPointer != 0)
        {
            m_bPickingEnabled = true;
            ShowOriginMarker(true);
        }
    }
    // The challenge sees both the start and the stop, after the client's own flags have been
    // switched.
    m_pChallengeManager->ProcessOrder(pOrder);
}

// The resident leaves the lists; the world's going takes the level's client state with it.
void cClientSim::OnDestroy(const sOrder* pOrder)
{
    const sOrderDestroy* pDestroy = OrderAs<sOrderDestroy>(pOrder);
    if (pDestroy == nullptr)
    {
        return;
    }
    const uint32_t uID = pDestroy->m_uResidentID;
    ForgetInterestingObject(uID);
    // While this flag is set the list of client residents is left alone; the rest of the
    // bookkeeping still runs.
    if (!m_bDestroyingClientResidents)
    {
        SetClientResident(false, uID);
    }
    SetSimulatedResident(uID, false);
    if (uID == m_uWorldCameraID)
    {
        m_uWorldCameraID = 0;
    }
    // The id is cleared inside this block, so a second destroy order with the same id does not
    // tear the level down twice.
    if (uID != 0 && uID == m_uWorldID)
    {
        DestroyPickObjects();
        m_pChallengeManager->DestroyChallenge();
        if (g_pGameLib != nullptr)
        {
            g_pGameLib->OnMapUnloaded();
        }
        m_uWorldID = 0;
        m_bIngameMenu = false;
        m_bContinueMenu = false;
        if (OwnsMenuGlobals())
        {
            m_pMenuIngame->Close();
            m_pMenuContinue->Close();
        }
        m_iCountDownStep = k_COUNTDOWN_NONE;
    }
    // Takes the id back from its player. OnCarAnalogRequest and OnCarCameraRequest then find 0 and
    // make no order for a car that is gone.
    for (sPlayerData& rPlayer : m_asPlayersData)
    {
        if (uID != 0 && rPlayer.m_uCarID == uID)
        {
            rPlayer.m_uCarID = 0;
        }
    }
}

// The challenge sees the validation first; the countdown steps set the clock and acknowledge.
void cClientSim::ApplyValidation(const sOrder* pOrder)
{
    const sOrderValidation* pValidation = OrderAs<sOrderValidation>(pOrder);
    if (pValidation == nullptr)
    {
        return;
    }
    m_pChallengeManager->ProcessOrder(pOrder);
    // The order names a car, and the player is derived from it. If the car has no player, the
    // challenge has already seen the order, but nothing more happens here.
    const int32_t ePlayer = GetPlayerFromCar(pOrder->GetResidentID());
    if (ePlayer == k_PLAYER_NONE)
    {
        LC_ASSERT(false, "eOwner != E_PLAYERS::E_PLAYER_NONE");
        return;
    }
    // Kind 0 carries a countdown step in m_fValue, 1 to 10 are race validations, and another kind
    // asserts.
    switch (pValidation->m_iKind)
    {
    case 0:
        ApplyCountDownStep(pValidation, ePlayer);
        break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
        ApplyRaceValidation(pValidation, ePlayer);
        break;
    default:
        LC_ASSERT(false, "unknown challenge validation type");
        break;
    }
}

void cClientSim::ApplyCountDownStep(const sOrderValidation* pValidation, int32_t ePlayer)
{
    // Steps -2 and -1 are reported below on a host; a server's are refused here.
    const bool bServerStepUnknown = IsNetworkClient() && pValidation->m_fValue > -3.0f &&
                                    pValidation->m_fValue < 0.0f;
    // The finite test is needed because converting NaN or an infinity to an integer is undefined.
    // The range runs from -3 inclusive to the image count exclusive. On a network client -3 and 0
    // pass, while -2.5, -1 and -0.5 are refused; a host lets those three through.
    if (!std::isfinite(pValidation->m_fValue) || pValidation->m_fValue < -3.0f ||
        pValidation->m_fValue >= static_cast<float>(k_COUNTDOWN_NUM_IMAGES) || bServerStepUnknown)
    {
        LC_TRACE("order 80 refused: countdown step %f", static_cast<double>(pValidation->m_fValue));
        return;
    }
    // Compared before the member is overwritten on the next line; after that the old step is lost.
    const bool bNewStep = m_iCountDownStep != static_cast<int32_t>(pValidation->m_fValue);
    m_iCountDownStep = static_cast<int32_t>(pValidation->m_fValue);
    // The clock follows the loop stamped on the order for each accepted step, the waiting step
    // included.
    SynchronizeClock(static_cast<int32_t>(pValidation->GetLoop()));
    if (m_iCountDownStep == k_COUNTDOWN_WAITING_FOR_CARS)
    {
        m_bReadySent = false;
        return;
    }
    LC_ASSERT(m_iCountDownStep < k_COUNTDOWN_NUM_IMAGES && m_iCountDownStep >= 0,
              "Invalid countdown");
    // The race's first step: the upstream control starts again from its initial values.
    cNetActivity* pActivity = m_pEngines->GetNet() != nullptr ? m_pEngines->GetNet()->GetActivity() : nullptr;
    if (m_iCountDownStep == GameParams()->m_sRaceParams.m_iCountdownStart && pActivity != nullptr)
    {
        pActivity->ResetStats();
    }
    // The go arrives once per player, so this block can run several times. Flags and counters are
    // cleared before the loop, because the totals are built by adding and would otherwise grow
    // with each repeat.
    if (m_iCountDownStep == 0)
    {
        OnCountdownGo();
        ClearFinishFlags();
        ClearFinishCounters();
        uint32_t uLocalComputers = 0;
        for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
        {
            const bool bActive = GameParams()->sPlayers[u].m_sPlayerInfo.m_bActive;
            // With four active players, one disconnected and one of the other three a local
            // computer driver, three are expected and two of them count as humans.
            if (bActive && m_asPlayersData[u].m_iState != k_NET_STATE_DISCONNECTED)
            {
                ++m_uPlayersExpected;
                m_uHumansExpected += m_abLocalPNJ[u] ? 0 : 1;
            }
            uLocalComputers += m_abLocalPNJ[u] ? 1 : 0;
        }
        if (bNewStep) // the go comes once for each player: one line says it
        {
            LC_LOG("Starting game with : %d real players, %d Local PNJ, %d Total",
                   static_cast<int32_t>(m_uHumansExpected), static_cast<int32_t>(uLocalComputers),
                   static_cast<int32_t>(m_uPlayersExpected));
        }
        return;
    }
    // Step 0 has already returned above, so an acknowledgement goes out from step 1 upwards and
    // needs an inbox to go to.
    if (m_iCountDownStep < 0 || m_pRequestInbox == nullptr)
    {
        return;
    }
    // The step is acknowledged for the player whose car the order named, and only if that player
    // holds a local slot. Another local player is answered for by the order naming that player's
    // own car.
    for (int32_t eLocal : m_aeLocalPlayers)
    {
        if (eLocal == ePlayer)
        {
            sRequestCountDownAck sAck(ePlayer, m_iCountDownStep);
            // The player goes in through the constructor; m_ePlayer is set to the server
            // afterwards and must stay after the construction.
            sAck.m_ePlayer = E_PLAYERS::E_PLAYER_SERVER;
            m_pRequestInbox->PostRequest(NewRequest(sAck), true);
        }
    }
}

void cClientSim::ApplyLoadingStatus(const sOrder* pOrder)
{
    const sOrderLoadingProgress* pStatus = OrderAs<sOrderLoadingProgress>(pOrder);
    if (pStatus == nullptr)
    {
        return;
    }
    switch (pStatus->m_iPhase)
    {
    case k_LOADING_CREATE:
        // A negative count is raised to 0 before the cast; -1 would otherwise become 4294967295
        // steps.
        CreateLoadingScreen(static_cast<uint32_t>(std::max(pStatus->m_iStepCount, 0)));
        ShowLoadingScreen();
        break;
    case k_LOADING_SHOW:
        // A network client ignores the show and hide phases: its screen appears with the create
        // phase and goes with the destroy phase.
        if (!IsNetworkClient())
        {
            ShowLoadingScreen();
        }
        break;
    case k_LOADING_HIDE:
        if (!IsNetworkClient())
        {
            HideLoadingScreen();
        }
        break;
    case k_LOADING_DESTROY:
        HideLoadingScreen();
        DestroyLoadingScreen();
        break;
    default:
        LC_ASSERT(false, "unknown loading status mode %d", pStatus->m_iPhase);
        break;
    }
}

// Takes over the request and releases it after the dispatch, also when its type is unknown. The
// handlers get it as const, check its indices themselves and must not keep the pointer.
void cClientSim::ProcessLocalRequest(sRequestBase* pRequest)
{
    switch (pRequest->m_eRequestType)
    {
    case E_REQUESTTYPE_CAMERAMOVE:
        OnCameraMoveRequest(pRequest);
        break;
    case E_REQUESTTYPE_CARCONTROL:
        OnCarControlRequest(pRequest);
        break;
    case E_REQUESTTYPE_CARANALOG:
        OnCarAnalogRequest(pRequest);
        break;
    case E_REQUESTTYPE_CARCAMERA:
        OnCarCameraRequest(pRequest);
        break;
    case E_REQUESTTYPE_MOUSEEVENT:
    case E_REQUESTTYPE_MENUCOMMAND:
    case E_REQUESTTYPE_INPUTEVENT:
        OnFrontEndRequest(pRequest);
        break;
    default:
        LC_TRACE("unmanaged request type");
        break;
    }
    FreeRequest(pRequest);
}

// Menu commands, pointer and raw input requests go to the front end's current page.
void cClientSim::OnFrontEndRequest(const sRequestBase* pRequest)
{
    const sRequestMouseEvent* pPointer = pRequest->m_eRequestType == sRequestMouseEvent::k_TYPE
                                             ? RequestAs<sRequestMouseEvent>(pRequest)
                                             : nullptr;
    // The ray is aimed before the front end is looked at, so picking in a solo game works even
    // when no front end is ready.
    if (pPointer != nullptr && m_pEngines->nGetNetStatus() == E_NET_STATUS_SOLO)
    {
        // The vertical coordinate is turned over: in a window 600 high, a pointer at 100 is passed
        // as 500.
        AimPickRay(pPointer->m_iX, pPointer->m_iHeight - pPointer->m_iY, pPointer->m_iWidth,
                   pPointer->m_iHeight);
    }
    cOffgame* pOffgame = m_pLooper != nullptr ? m_pLooper->GetOffgame() : nullptr;
    if (pOffgame == nullptr || !pOffgame->IsInit())
    {
        return;
    }
    switch (pRequest->m_eRequestType)
    {
    case sRequestMenuCommand::k_TYPE:
        if (const sRequestMenuCommand* p = RequestAs<sRequestMenuCommand>(pRequest))
        {
            pOffgame->OnMenuOrder(p->m_iCommand, p->m_iParameter);
            MenusOnMove(p->m_iCommand, p->m_iParameter);
        }
        break;
    case sRequestMouseEvent::k_TYPE:
        if (const sRequestMouseEvent* p = RequestAs<sRequestMouseEvent>(pRequest))
        {
            const sMenuPointer sPointer = {
                {p->m_iX, p->m_iY, p->m_iWidth, p->m_iHeight, p->m_iButtons}};
            pOffgame->OnPointer(sPointer);
            MenusOnPointer(sPointer);
        }
        break;
    case sRequestInputEvent::k_TYPE:
        if (const sRequestInputEvent* p = RequestAs<sRequestInputEvent>(pRequest))
        {
            // An open network pause menu takes the key alone. Otherwise the front end gets it
            // unless the in-game menu is open, in which case the raw event is dropped; menu
            // commands and pointer events still reach the menus through their own cases.
            if (m_bNetworkPauseMenu)
            {
                NetworkPauseMenuOnKey(p->m_sEvent);
            }
            else if (!m_bIngameMenu)
            {
                pOffgame->OnInputEvent(p->m_sEvent);
                pOffgame->OnAnalogStick(p->m_sEvent);
            }
        }
        break;
    default:
        break;
    }
}

void cClientSim::OnCameraMoveRequest(const sRequestBase* pRequest)
{
    const sRequestCameraMove* pMove = RequestAs<sRequestCameraMove>(pRequest);
    if (pMove == nullptr || !CheckRequestIndex(pRequest, "camera key", pMove->m_iMove, k_CONTROLS))
    {
        return;
    }
    // Control 0 means release everything, so the checked index 0 passes the range test but does
    // not set a key of its own.
    if (pMove->m_iMove == 0)
    {
        for (uint8_t& rKey : m_auCameraKeys)
        {
            rKey = 0;
        }
        return;
    }
    m_auCameraKeys[pMove->m_iMove] = pMove->m_uOn != 0 ? 1 : 0;
}

void cClientSim::OnCarControlRequest(const sRequestBase* pRequest)
{
    const sRequestCarControl* pControl = RequestAs<sRequestCarControl>(pRequest);
    // The player and the control index m_asPlayersData and its control table directly below, so
    // both must pass before either is used.
    if (pControl == nullptr ||
        !CheckRequestIndex(pRequest, "player", pRequest->m_ePlayer, k_PLAYERS) ||
        !CheckRequestIndex(pRequest, "control", pControl->m_iControl, k_CONTROLS))
    {
        return;
    }
    if (pControl->m_iControl == 0)
    {
        ReleasePlayerControls(pRequest->m_ePlayer);
        return;
    }
    // A pressed key is stored as k_SCALE_PAD in the same table that OnCarAnalogRequest fills with
    // graded values, so the last request for a control wins, whichever device sent it.
    m_asPlayersData[pRequest->m_ePlayer].m_auControls[pControl->m_iControl] =
        pControl->m_uPressed != 0 ? sPlayerData::k_SCALE_PAD : 0;
}

void cClientSim::OnCarAnalogRequest(const sRequestBase* pRequest)
{
    const sRequestCarAnalog* pAnalog = RequestAs<sRequestCarAnalog>(pRequest);
    if (pAnalog == nullptr || !CheckRequestIndex(pRequest, "player", pRequest->m_ePlayer, k_PLAYERS))
    {
        return;
    }
    sPlayerData& rPlayer = m_asPlayersData[pRequest->m_ePlayer];
    const int32_t iValue = pAnalog->m_iValue;
    // Maps 0..255 to 0..50 and rounds up, so the lightest press still counts: 1 gives 1, 128 gives
    // 26 and 255 gives 50. Values outside the range are clamped first, so a negative one gives 0.
    auto Scaled = [iValue]()
    {
        const int32_t iClamped = std::clamp(iValue, 0, 255);
        return static_cast<uint8_t>(std::ceil(iClamped * 50.0 / 255.0));
    };
    switch (pAnalog->m_iKind)
    {
    case 0:
        // One signed axis feeds two opposed controls, and both are written each time so that the
        // side left behind returns to 0. A value of -30 sets control 7 to 30 and control 8 to 0;
        // 80 sets control 8 to 50; 0 releases both.
        rPlayer.m_auControls[8] = static_cast<uint8_t>(iValue > 0 ? std::min(iValue, 50) : 0);
        rPlayer.m_auControls[7] = static_cast<uint8_t>(iValue < 0 ? std::min(-iValue, 50) : 0);
        break;
    case 1:
        // This kind bypasses the control table: both values go unscaled to the car in an order,
        // and without a car they are dropped.
        if (rPlayer.m_uCarID != 0)
        {
            sOrderCarAnalog* pOrder = NewOrderOf<sOrderCarAnalog>(rPlayer.m_uCarID);
            if (pOrder != nullptr)
            {
                pOrder->m_iKind = 1;
                pOrder->m_iValue1 = pAnalog->m_iValue;
                pOrder->m_iValue2 = pAnalog->m_iValue2;
                ApplyLocalOrder(pOrder, true);
            }
        }
        break;
    case 2:
        rPlayer.m_auControls[1] = Scaled();
        break;
    case 3:
        rPlayer.m_auControls[2] = Scaled();
        break;
    default:
        break;
    }
}

void cClientSim::OnCarCameraRequest(const sRequestBase* pRequest)
{
    const sRequest46* pCamera = RequestAs<sRequest46>(pRequest);
    if (pCamera == nullptr || !CheckRequestIndex(pRequest, "player", pRequest->m_ePlayer, k_PLAYERS))
    {
        return;
    }
    // The choice is passed to the car as an order and not stored for the player, so a request that
    // comes while there is no car is lost.
    const uint32_t uCar = m_asPlayersData[pRequest->m_ePlayer].m_uCarID;
    sOrderCarCameraType* pOrder = uCar != 0 ? NewOrderOf<sOrderCarCameraType>(uCar) : nullptr;
    if (pOrder != nullptr)
    {
        pOrder->m_iCameraType = pCamera->m_iValue;
        pOrder->m_iAction = 0;
        ApplyLocalOrder(pOrder, true);
    }
}
