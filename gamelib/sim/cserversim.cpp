/*
 * Runs the server side of a race: it works the challenge, the players and the computer drivers
 * around each simulation step and sends out the resulting orders. UpdateSimLoop and PostSimLoop
 * are the two halves of a step, and both stop early on a network client or while a replay plays
 * back. Orders go through SendOrder, which keeps the list of tracked objects, records the order,
 * sends it over the network when this machine is the server, and hands it to the local order inbox
 * or frees it. The start countdown, the scoring and the ending of a game use the same path.
 */
#include "cserversim.h"

#include <cstdlib>
#include <cstring>

#include "ccameramanager.h"
#include "cchallenge.h"
#include "cchallengemanager.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "coffgame.h"
#include "coutputinterpreter.h"
#include "cnet.h"
#include "estrings.h"
#include "cnetactivity.h"
#include "corderinbox.h"
#include "cplayermanager.h"
#include "cpnjmanager.h"
#include "cservergraphmanager.h"
#include "creplaymanager.h"
#include "cresident.h"
#include "cresidentcar.h"
#include "cresidentobject.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lcmemorymanager.h"
#include "screationorders.h"
#include "sorder.h"
#include "srequestbase.h"

namespace
{
// Creations of the residents whose physics state the server publishes.
bool IsPhysicalCreation(uint32_t uType)
{
    return uType == sOrderPrimitiveCreate::k_TYPE || uType == sOrderJointPrimitiveCreate::k_TYPE ||
           uType == sOrderBreakableCreate::k_TYPE || uType == sOrderRocketCreate::k_TYPE ||
           uType == sOrderObstacleCreate::k_TYPE;
}

// Matches IsPhysicalCreation kind for kind: an object enters the tracked list by its creation
// order and leaves it only if its resident passes this test. A kind added to one list alone would
// either keep its slot after destruction or trip the assertion at the end of TrackObject.
bool IsTrackedType(uint32_t eType)
{
    return eType == E_RESIDENT_PRIMITIVE || eType == E_RESIDENT_JOINTPRIMITIVE ||
           eType == E_RESIDENT_BREAKABLE || eType == E_RESIDENT_CARBONUSROCKET ||
           eType == E_RESIDENT_CARBONUSOBSTACLE;
}

constexpr int32_t k_GAMESTATUS_INGAME = 3, k_GAMESTATUS_PAUSE = 4;
constexpr int32_t k_TARGET_BROADCAST = -3;
constexpr int32_t k_SEND_WORKSTATIONS_ONLY = 5;
constexpr int32_t k_TEXT_MULTIPLAYER = 449, k_TEXT_LAST_PLAYER = 450, k_TEXT_LAST_TEAM = 472,
                  k_TEXT_OK = 444;
constexpr uint32_t k_PAUSE_LAST_PLAYER = 3; // the pad output's pause reason while the box shows
constexpr int32_t k_PAGE_HOST_ROOM = 14;
constexpr int32_t k_VALIDATION_COUNTDOWN = 0;
} // namespace

cServerSim::cServerSim()
{
    m_pPlayerManager = LC_NEW(cPlayerManager)();
    m_pChallengeManager = LC_NEW(cChallengeManager)();
    m_pReplayManager = LC_NEW(cReplayManager)();
    m_pPNJManager = LC_NEW(cPNJManager)();
    m_pServerGraphManager = LC_NEW(cServerGraphManager)();
    m_pCameraManager = LC_NEW(cCameraManager)();
}

cServerSim::~cServerSim()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
    LC_DELETE(m_pChallengeManager);
    LC_DELETE(m_pPlayerManager);
    LC_DELETE(m_pReplayManager);
    LC_DELETE(m_pPNJManager);
    LC_DELETE(m_pServerGraphManager);
    LC_DELETE(m_pCameraManager);
    m_asTrackedObjects.FreeStorage();
    m_asTrackers.FreeStorage();
}

void cServerSim::Init(cOrderInbox* pOrderInbox, cWorldAccess* pWorldAccess, cEngines* pEngines,
                      cClientSim* pClientSim, cRequestInbox* pRequestInbox)
{
    if (m_bInit)
    {
        Close();
    }
    m_pOrderInbox = pOrderInbox;
    m_pWorldAccess = pWorldAccess;
    m_pEngines = pEngines;
    m_pClientSim = pClientSim;
    m_pRequestInbox = pRequestInbox;
    m_pPlayerManager->Init(pWorldAccess, this, pClientSim, pEngines);
    m_pChallengeManager->Init(pWorldAccess, m_pPlayerManager, this, pClientSim, pEngines);
    lcSrand(static_cast<uint32_t>(pEngines->GetEngineTime() * 1000.0));
    m_pReplayManager->Init(pEngines, this, pClientSim, pOrderInbox);
    m_pPNJManager->Init(this, pClientSim, pWorldAccess, pEngines, pRequestInbox);
    m_pServerGraphManager->Init(this, pClientSim, pWorldAccess, pEngines);
    m_pCameraManager->Init(this, pEngines);
    m_tCountDownStart = 0.0;
    m_tWaitingStart = 0.0;
    m_iNextCountDownStep = k_COUNTDOWN_IDLE;
    // AllRacingPlayersAcknowledged compares these values with the current step for equality, so
    // one left from an earlier session could let a step pass before its player has answered.
    for (int32_t& rStep : m_aiAckSteps)
    {
        rStep = k_COUNTDOWN_IDLE;
    }
    m_iGameStatus = 0;
    m_uWorldID = 0;
    m_bInit = true;
}

void cServerSim::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    m_pChallengeManager->Close();
    m_pPlayerManager->Close();
    m_pReplayManager->Close();
    m_pPNJManager->Close();
    m_pServerGraphManager->ReleaseNodeIDs();
    m_pServerGraphManager->Close();
    m_pCameraManager->Close();
    m_asTrackedObjects.RemoveAll();
    m_asTrackers.RemoveAll();
}

bool cServerSim::IsNetworkClient() const
{
    return m_pEngines->GetNet()->IsNetworkClient();
}

uint32_t cServerSim::GetLoop() const
{
    return static_cast<uint32_t>(m_pEngines->GetDataBank()->GetLocalGameParams().m_iSimLoop);
}

void cServerSim::Stamp(sOrder* pOrder) const
{
    pOrder->StampServer(GetLoop());
}

int32_t cServerSim::GetLocalWorkstation() const
{
    return m_pEngines->nGetMyWorkstationID();
}

void cServerSim::AddWorkstation(int32_t iWorkstation)
{
    m_pEngines->AddWorkstation(iWorkstation);
}

bool cServerSim::AreCarLightsDisabled() const
{
    return m_pEngines->GetDataBank()->m_sWorldSettings.m_bNoCarLights;
}

void cServerSim::UpdateSimLoop()
{
    // The client test comes first, so the replay manager is not stepped on a network client.
    // Elsewhere Step must run in both halves, here with false and in PostSimLoop with true,
    // because a replay keeps which half an order belongs to.
    if (IsNetworkClient() || !m_pReplayManager->Step(false))
    {
        return;
    }
    cChallenge* pChallenge = m_pChallengeManager->GetChallenge();
    if (pChallenge == nullptr)
    {
        return;
    }
    pChallenge->ProcessCollisions();
    const double tStart = m_pChallengeManager->GetStartTime();
    const double tLimit = pChallenge->GetTimeCap();
    // Either value below zero switches the limit off. With a start of 10 and a cap of 120,
    // OnTimeLimit is called from time 130 on, again on each step until the challenge reports
    // itself finished.
    if (tLimit >= 0.0 && tStart >= 0.0 && pChallenge->GetStatus() != E_CHALLENGE_STATUS_FINISHED &&
        m_pEngines->GetTime() - tStart >= tLimit)
    {
        pChallenge->OnTimeLimit();
    }
    m_pPNJManager->Update();
}

void cServerSim::PostSimLoop()
{
    if (IsNetworkClient() || !m_pReplayManager->Step(true))
    {
        return;
    }
    m_pPlayerManager->Update();
    m_pPlayerManager->SendCarValues();
    if (m_pEngines->GetDataBank()->m_sOptions.m_bAutoRespawn)
    {
        m_pPlayerManager->CheckRespawn();
    }
    if (m_pChallengeManager->GetChallenge() != nullptr)
    {
        m_pChallengeManager->GetChallenge()->Update();
    }
    if (m_iGameStatus == k_GAMESTATUS_INGAME || m_iGameStatus == k_GAMESTATUS_PAUSE)
    {
        SendCarStates();
    }
    UpdateCountDown();
}

// The computer drivers see an order after it took effect here, from a copy: delivery frees it.
void cServerSim::SendOrder(sOrder* pOrder, int32_t iMethod, int32_t iTarget)
{
    LC_ASSERT(pOrder->GetSize() < sOrder::k_MAX_SIZE, "pOrder->GetSize() < 1200");
    if (!cPNJManager::TakesOrder(pOrder->GetType()) || pOrder->GetSize() >= sOrder::k_MAX_SIZE)
    {
        DeliverOrder(pOrder, iMethod, iTarget);
        return;
    }
    // The alignment lets the raw bytes be read as an order, and the size test above makes sure the
    // copy fits. An order of k_MAX_SIZE bytes or more is therefore delivered but not shown to the
    // drivers.
    alignas(8) uint8_t aCopy[sOrder::k_MAX_SIZE];
    std::memcpy(aCopy, pOrder, pOrder->GetSize());
    DeliverOrder(pOrder, iMethod, iTarget);
    m_pPNJManager->ProcessOrder(reinterpret_cast<const sOrder*>(aCopy));
}

void cServerSim::DeliverOrder(sOrder* pOrder, int32_t iMethod, int32_t iTarget)
{
    // Tracking comes before delivery because TrackObject looks up the resident a destroy order
    // names, which must still be in the world at that moment. It also takes place during a
    // playback, for orders that are dropped further down.
    if (IsPhysicalCreation(pOrder->GetType()))
    {
        TrackObject(GetCreationID(pOrder), true);
    }
    else if (const sOrderDestroy* pDestroy = pOrder->GetType() == sOrderDestroy::k_TYPE
                                                 ? OrderAs<sOrderDestroy>(pOrder)
                                                 : nullptr)
    {
        TrackObject(pDestroy->m_uResidentID, false);
    }
    // Recording comes before the network stamp and before the method is looked at, so the replay
    // manager also sees orders meant for other workstations alone, such as the car states sent
    // with method 5.
    m_pReplayManager->RecordOrder(pOrder);
    if (m_pReplayManager->GetMode() >= E_REPLAY_MAX)
    {
        LC_ERROR("unmanaged replay mode");
    }
    if (m_pReplayManager->IsPlayingBack())
    {
        const sOrderGameStatus* pStatus = pOrder->GetType() == sOrderGameStatus::k_TYPE
                                              ? OrderAs<sOrderGameStatus>(pOrder)
                                              : nullptr;
        // During a playback the live orders are freed here and reach neither the network nor the
        // inbox. A game status of 3 or 4, in game or paused, is the exception and goes on.
        if (pStatus == nullptr || (pStatus->m_iStatus != 3 && pStatus->m_iStatus != 4))
        {
            FreeOrder(pOrder);
            return;
        }
    }
    if (iMethod < 0 || iMethod > 5)
    {
        LC_ERROR("order's sending method unknown");
        FreeOrder(pOrder);
        return;
    }
    SendToNetwork(pOrder, iMethod, iTarget);
    // Method 0 goes to the network and to this machine, 4 stays on this machine, and 1 comes here
    // unless the target is this workstation; 2, 3 and 5 are for others alone. An order that does
    // not enter the inbox must be freed here, since nothing else takes it over.
    const bool bLocal =
        iMethod == 0 || iMethod == 4 || (iMethod == 1 && iTarget != GetLocalWorkstation());
    if (!bLocal)
    {
        FreeOrder(pOrder);
        return;
    }
    m_pOrderInbox->ReceiveOrder(pOrder);
}

// Network play only: the stamped order to the workstations of the method.
void cServerSim::SendToNetwork(sOrder* pOrder, int32_t iMethod, int32_t iTarget)
{
    if (iMethod == 4 || m_pEngines->nGetNetStatus() != E_NET_STATUS_SERVER)
    {
        return;
    }
    Stamp(pOrder);
    cNet* pNet = m_pEngines->GetNet();
    // An order that a newer one replaces may get lost on the way, so it is sent unreliably; the
    // others have to arrive.
    const bool bReliable = !pOrder->IsLatestWins();
    switch (iMethod)
    {
    case 0:
        pNet->SendOrder(pOrder, k_TARGET_BROADCAST, bReliable);
        if (pOrder->GetType() == sOrderChallengeLoad::k_TYPE)
        {
            m_pEngines->Update(); // the clients start loading the level without waiting a frame
        }
        break;
    case 5:
        pNet->SendOrder(pOrder, k_TARGET_BROADCAST, bReliable);
        break;
    case 1:
    case 2:
        m_pEngines->SendToWorkstations(pOrder, bReliable, iTarget);
        break;
    case 3:
        pNet->SendOrder(pOrder, iTarget, bReliable);
        break;
    default:
        break;
    }
}

// Ids come from the creation and destruction orders that pass here.
void cServerSim::TrackObject(uint32_t uResidentID, bool bTrack)
{
    if (bTrack)
    {
        LC_ASSERT(uResidentID != 0, "uResID.Exist()");
        // A slot with id 0 is free and is reused before the list grows, so clearing an object does
        // not move the entries behind it. A new entry starts with a rest counter of -1. Repeated
        // ids are not looked for: tracking the same one twice would take two slots.
        for (uint32_t u = 0; u < m_asTrackedObjects.GetSize(); ++u)
        {
            if (m_asTrackedObjects[u].m_uResidentID == 0)
            {
                m_asTrackedObjects[u] = {uResidentID, -1};
                return;
            }
        }
        m_asTrackedObjects.Add({uResidentID, -1});
        return;
    }
    // A destroy order can name a resident that was not tracked, so other kinds leave here, ahead
    // of the assertion that the id was found. The search below clears the first match and stops.
    const cResident* pResident =
        uResidentID != 0 ? m_pWorldAccess->GetResident(uResidentID) : nullptr;
    if (pResident == nullptr || !IsTrackedType(pResident->GetResidentType()))
    {
        return;
    }
    bool bFound = false;
    for (uint32_t u = 0; u < m_asTrackedObjects.GetSize() && !bFound; ++u)
    {
        bFound = m_asTrackedObjects[u].m_uResidentID == uResidentID;
        m_asTrackedObjects[u].m_uResidentID = bFound ? 0 : m_asTrackedObjects[u].m_uResidentID;
    }
    LC_ASSERT(bFound);
}

uint32_t cServerSim::GetTrackedCount() const
{
    uint32_t uCount = 0;
    for (uint32_t u = 0; u < m_asTrackedObjects.GetSize(); ++u)
    {
        uCount += m_asTrackedObjects[u].m_uResidentID != 0 ? 1 : 0;
    }
    return uCount;
}

// A tracker whose owner has been silent for 200 steps lets the object go; an id that names no
// resident (any more) is skipped.
void cServerSim::UpdateTrackedObjects()
{
    const uint32_t uLoop = GetLoop();
    for (uint32_t u = 0; u < m_asTrackedObjects.GetSize(); ++u)
    {
        sTrackedObject& rObject = m_asTrackedObjects[u];
        if (rObject.m_uResidentID == 0 ||
            m_pWorldAccess->GetResident(rObject.m_uResidentID) == nullptr)
        {
            continue;
        }
        // A tracker last heard at loop 1000 keeps its object at loop 1200, where the difference is
        // 200, and loses it at 1201. The entry stays with owner -1, which keeps this test from
        // firing again, and the object's rest counter jumps to 200.
        for (uint32_t t = 0; t < m_asTrackers.GetSize(); ++t)
        {
            sTracker& rTracker = m_asTrackers[t];
            if (rTracker.m_uResidentID == rObject.m_uResidentID && rTracker.m_iOwner != -1 &&
                uLoop - rTracker.m_uLoop > 200)
            {
                rTracker = {rTracker.m_uResidentID, 0, -1, uLoop};
                rObject.m_iRestCounter = 200;
            }
        }
        const cResidentObject* pObject =
            dynamic_cast<const cResidentObject*>(m_pWorldAccess->GetResident(rObject.m_uResidentID));
        // An awake body holds the counter at 0. Once asleep it counts up by one per call and stops
        // at k_REST_COUNTER_MAX + 1, so it cannot overflow. An object still at -1 starts counting
        // after it has been awake once or has lost its owner above.
        if (pObject != nullptr && pObject->IsPhysicEnabled())
        {
            rObject.m_iRestCounter = 0;
        }
        else if (rObject.m_iRestCounter >= 0 && rObject.m_iRestCounter <= k_REST_COUNTER_MAX)
        {
            ++rObject.m_iRestCounter; // -1, never awake, stays
        }
    }
}

bool cServerSim::IsTrackedObject(uint32_t uResidentID) const
{
    // The test for id 0 is needed because free slots hold 0: without it a search for no object
    // would find one.
    for (uint32_t u = 0; uResidentID != 0 && u < m_asTrackedObjects.GetSize(); ++u)
    {
        if (m_asTrackedObjects[u].m_uResidentID == uResidentID)
        {
            return true;
        }
    }
    return false;
}

int32_t cServerSim::GetRestCounter(uint32_t uResidentID) const
{
    for (uint32_t u = 0; uResidentID != 0 && u < m_asTrackedObjects.GetSize(); ++u)
    {
        if (m_asTrackedObjects[u].m_uResidentID == uResidentID)
        {
            return m_asTrackedObjects[u].m_iRestCounter;
        }
    }
    // The value -1 stands both for an id that is not tracked and for an object that has not been
    // awake yet; IsTrackedObject tells the two apart.
    return -1;
}

// The host's cars' states go to the other workstations, whose copies of remote cars follow them,
// and into the replay and ghost recordings; the host's own world simulates its cars itself.
void cServerSim::SendCarStates()
{
    m_bCarStatesDue = !m_bCarStatesDue;
    if (!m_bCarStatesDue)
    {
        return;
    }
    UpdateTrackedObjects(); // so the rest counters count every second step
    const sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
    for (uint32_t u = 0; u < 8; ++u)
    {
        const uint32_t uCarID = m_pPlayerManager->GetPlayerData(u).m_uCarID;
        cResidentCar* pCar = uCarID != 0 && rParams.sPlayers[u].m_sPlayerInfo.m_bActive
                                 ? cResidentCar::Of(m_pWorldAccess->GetResident(uCarID))
                                 : nullptr;
        LC_ASSERT(uCarID == 0 || !rParams.sPlayers[u].m_sPlayerInfo.m_bActive || pCar, "pCar");
        sOrderCarState* pOrder = pCar != nullptr ? NewOrderOf<sOrderCarState>(uCarID) : nullptr;
        if (pOrder == nullptr)
        {
            continue;
        }
        sPhysicObjectState asStates[5];
        pCar->GetPhysicState(asStates);
        // The packed array must be at least as large as the order's state field, because the copy
        // below takes its length from the field and not from the array.
        uint16_t auPacked[cResidentCar::k_PACKED_CAR_STATE] = {};
        cResidentCar::PackState(asStates, auPacked, pCar->GetAppliedThrottle(),
                                pCar->GetAppliedSteering());
        std::memcpy(pOrder->m_aState, auPacked, sizeof(pOrder->m_aState));
        SendOrder(pOrder, k_SEND_WORKSTATIONS_ONLY, -1);
    }
    SendObjectStates();
}

// The ball games and the clean-up: the loose objects' states go the same way as the cars'.
void cServerSim::SendObjectStates()
{
    const int32_t eStyle =
        m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_iRaceStyle;
    if (eStyle != 3 && eStyle != 4 && eStyle != 5 && eStyle != 7)
    {
        return;
    }
    for (uint32_t u = 0; u < m_asTrackedObjects.GetSize(); ++u)
    {
        const uint32_t uID = m_asTrackedObjects[u].m_uResidentID;
        cResidentObject* pObject =
            uID != 0 ? dynamic_cast<cResidentObject*>(m_pWorldAccess->GetResident(uID)) : nullptr;
        if (pObject == nullptr)
        {
            continue;
        }
        const uint32_t eType = pObject->GetResidentType();
        // Of the kinds IsTrackedType accepts, this leaves primitives and joint primitives.
        // Breakables, rockets and obstacles stay in the list and keep their rest counters but
        // publish no state here.
        if (eType == E_RESIDENT_CAR || eType == E_RESIDENT_BREAKABLE ||
            eType == E_RESIDENT_CARBONUSROCKET || eType == E_RESIDENT_CARBONUSOBSTACLE)
        {
            continue;
        }
        sOrderObjectState* pOrder = NewOrderOf<sOrderObjectState>(uID);
        if (pOrder == nullptr)
        {
            continue;
        }
        sPhysicObjectState asStates[sStampedFrame::k_STATES];
        pObject->GetPhysicState(asStates);
        uint16_t auPacked[cResidentCar::k_PACKED_BODY_STATE] = {};
        cResidentCar::PackBodyState(asStates[0], auPacked);
        std::memcpy(pOrder->m_aState, auPacked, sizeof(pOrder->m_aState));
        pOrder->m_iWorkstation = 0;
        pOrder->m_uStamp = 0;
        SendOrder(pOrder, 4, -1);
    }
}

void cServerSim::PlacePlayerCar(uint32_t uPlayer, bool bRespawn)
{
    cChallenge* pChallenge = m_pChallengeManager->GetChallenge();
    LC_ASSERT(pChallenge, "Load a challenge before calling this function");
    if (pChallenge == nullptr)
    {
        return;
    }
    uint32_t uPlacement = 0;
    pChallenge->GetRespawnPoint(uPlayer, uPlacement);
    m_pPlayerManager->PlacePlayerCar(uPlayer, uPlacement, bRespawn);
}

void cServerSim::UpdateScoring()
{
    cChallenge* pChallenge = m_pChallengeManager->GetChallenge();
    LC_ASSERT(pChallenge, "Load challenge first");
    if (pChallenge == nullptr)
    {
        return;
    }
    sChallengeScoring& rCurrent =
        m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_sScoring;
    // The copy starts from the values in force, so a field the challenge leaves alone compares
    // equal and does not cause a send.
    sChallengeScoring sCopy = rCurrent;
    pChallenge->GetScoring(sCopy);
    bool bSame = sCopy.m_iCount == rCurrent.m_iCount &&
                 sCopy.m_bShowScores == rCurrent.m_bShowScores &&
                 sCopy.m_eRankingKind == rCurrent.m_eRankingKind &&
                 sCopy.m_bBiggerIsBetter == rCurrent.m_bBiggerIsBetter &&
                 sCopy.m_bCarResetsAllowed == rCurrent.m_bCarResetsAllowed &&
                 sCopy.m_iResultType == rCurrent.m_iResultType;
    for (uint32_t u = 0; u < 8; ++u)
    {
        bSame = bSame && sCopy.m_aiValues[u] == rCurrent.m_aiValues[u];
    }
    if (!bSame)
    {
        // Written back first because SendGameParams takes its parameters from the data bank.
        // Otherwise the old scoring would go out, and the next call would find the same difference
        // and send again.
        rCurrent = sCopy;
        SendGameParams();
    }
}

void cServerSim::SendGameParams()
{
    sOrderGameParams* pOrder = NewOrderOf<sOrderGameParams>();
    if (pOrder != nullptr)
    {
        pOrder->m_sGameParams = m_pEngines->GetDataBank()->GetLocalGameParams();
        SendOrder(pOrder, 0);
    }
}

void cServerSim::SendKick(int32_t iWorkstation, int32_t iReason)
{
    sOrderKick* pOrder = NewOrderOf<sOrderKick>();
    if (pOrder != nullptr)
    {
        pOrder->m_iWorkstation = iWorkstation;
        pOrder->m_iReason = iReason;
        SendOrder(pOrder, 3, iWorkstation);
    }
}

void cServerSim::SendLoadingMode(int32_t iMode)
{
    sOrderLoadingProgress* pOrder = NewOrderOf<sOrderLoadingProgress>();
    if (pOrder != nullptr)
    {
        pOrder->m_iPhase = iMode;
        pOrder->m_iStepCount = 0;
        SendOrder(pOrder, 0);
    }
}

// The start countdown: -2 until every racing player has ended its intro, -3 until every car
// is ready, then the steps down to 0, each once every racing player acknowledged the last.
void cServerSim::UpdateCountDown()
{
    // After step 0 the counter drops to -1, which none of these branches takes, so the countdown
    // rests until it is set to a waiting step again.
    if (m_iNextCountDownStep == k_COUNTDOWN_STEP_WAITING_FOR_PLAYERS)
    {
        CountDownWaitForPlayers();
    }
    else if (m_iNextCountDownStep == k_COUNTDOWN_WAITING_FOR_CARS)
    {
        CountDownWaitForCars();
    }
    else if (m_iNextCountDownStep >= 0)
    {
        CountDownStep();
    }
}

bool cServerSim::AllRacingPlayersAcknowledged(int32_t iStep) const
{
    for (uint32_t u = 0; u < k_PLAYER_COUNT; ++u)
    {
        // Players in other states are not waited for, so one who has left the race cannot hold the
        // start back. With nobody waiting the answer is true, which lets step 0 end:
        // SendCountDownStep has already moved its players on to playing.
        if (m_pPlayerManager->GetPlayerData(u).m_iState == E_PLAYER_STATE_WAITING &&
            m_aiAckSteps[u] != iStep)
        {
            return false;
        }
    }
    return true;
}

void cServerSim::CountDownWaitForPlayers()
{
    if (!AllRacingPlayersAcknowledged(k_COUNTDOWN_STEP_WAITING_FOR_PLAYERS))
    {
        return;
    }
    m_iNextCountDownStep = k_COUNTDOWN_WAITING_FOR_CARS;
    // The time allowed to blocked workstations is measured from here, on the engine clock, and not
    // from the moment one of them became blocked.
    m_tWaitingStart = m_pEngines->GetEngineTime();
    SendCountDownStep(m_iNextCountDownStep);
}

void cServerSim::CountDownWaitForCars()
{
    CheckLastPlayers();
    // The second test runs only once the acknowledgements are in, so a blocked workstation is
    // dropped no earlier than that, even when its waiting time has run out.
    if (!AllRacingPlayersAcknowledged(k_COUNTDOWN_WAITING_FOR_CARS) || WaitForBlockedWorkstations())
    {
        return;
    }
    // The countdown runs on game time, not on the engine clock used for the wait, and its first
    // step is the configured length. A negative length trips the assertion and is then taken as 0,
    // so the players start at once.
    m_tCountDownStart = m_pEngines->GetTime();
    m_iNextCountDownStep =
        m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_iCountdownStart;
    m_asTrackers.RemoveAll();
    LC_ASSERT(m_iNextCountDownStep >= 0);
    if (m_iNextCountDownStep < 0)
    {
        m_iNextCountDownStep = 0;
    }
    SendCountDownStep(m_iNextCountDownStep);
}

// A workstation whose upstream is blocked holds the start back, but not for ever: past the
// wait it is dropped as a lost workstation and the others start.
bool cServerSim::WaitForBlockedWorkstations()
{
    cNetActivity* pActivity = m_pEngines->GetNet()->GetActivity();
    if (pActivity == nullptr || !pActivity->IsAnyWorkstationBlocked())
    {
        return false;
    }
    if (m_pEngines->GetEngineTime() - m_tWaitingStart <= k_BLOCKED_WAIT)
    {
        return true;
    }
    LC_LOG("Blocked for %f sec, disconnecting.", k_BLOCKED_WAIT);
    // The ids are gathered before the first disconnect, because dropping a workstation may change
    // the broadcast list that is walked by index here.
    lcArray<int32_t> aiBlocked;
    for (uint32_t i = 0; i < pActivity->GetBroadcastList().GetSize(); ++i)
    {
        const sEndpointStats& rStats = pActivity->GetBroadcastList()[i];
        if (rStats.IsBlocked())
        {
            aiBlocked.Add(static_cast<int32_t>(rStats.m_uWorkstationID));
        }
    }
    for (uint32_t i = 0; i < aiBlocked.GetSize(); ++i)
    {
        m_pEngines->GetNet()->DisconnectClient(aiBlocked[i]);
        const sRequestWorkstationLost sLost(static_cast<uint32_t>(aiBlocked[i]));
        OnWorkstationLost(&sLost);
    }
    aiBlocked.FreeStorage();
    return false;
}

void cServerSim::CountDownStep()
{
    // Emptied on each call until the counter leaves step 0, so an owner that takes an object
    // during the countdown does not keep it into the race.
    m_asTrackers.RemoveAll();
    if (!AllRacingPlayersAcknowledged(m_iNextCountDownStep))
    {
        return;
    }
    const int32_t iLength =
        m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_iCountdownStart;
    const int32_t iElapsed = static_cast<int32_t>(m_pEngines->GetTime() - m_tCountDownStart);
    // Deadlines count from the start of the countdown, in whole units of time. With a length of 3,
    // step 3 is sent at 0, step 2 at 1, step 1 at 2 and step 0 at 3; at 4 the counter goes to -1.
    // If the answers to step 2 arrive only at 4.5, its deadline of 2 has long passed and step 1
    // follows at once, so a delay is caught up and not added to the total.
    if (iLength - m_iNextCountDownStep + 1 > iElapsed)
    {
        return;
    }
    --m_iNextCountDownStep;
    if (m_iNextCountDownStep >= 0)
    {
        SendCountDownStep(m_iNextCountDownStep);
    }
}

// Order 80 to each racing player's car; at step 0 the player starts playing.
void cServerSim::SendCountDownStep(int32_t iStep)
{
    for (uint32_t u = 0; u < k_PLAYER_COUNT; ++u)
    {
        const sPlayerData& rPlayer = m_pPlayerManager->GetPlayerData(u);
        if (rPlayer.m_iState != E_PLAYER_STATE_WAITING)
        {
            continue;
        }
        sOrderValidation* pOrder = NewOrderOf<sOrderValidation>(rPlayer.m_uCarID);
        if (pOrder != nullptr)
        {
            pOrder->m_iKind = k_VALIDATION_COUNTDOWN;
            pOrder->m_fValue = static_cast<float>(iStep);
            pOrder->m_fValue2 = 0.0f;
            pOrder->m_uFlag = 1;
            SendOrder(pOrder, 0);
        }
        // The start does not depend on the order above: if none could be made, the player is still
        // set to playing. From then on the player is no longer waiting, so later countdown checks
        // ask for no more answers.
        if (iStep == 0)
        {
            m_pPlayerManager->SetPlayerState(u, E_PLAYER_STATE_PLAYING);
            m_pChallengeManager->OnPlayerStarted(u);
        }
    }
}

// Network server only: a game where one player or one team is left is stopped, unless the
// host's own player is out of the race already (its result table then ends the game).
void cServerSim::CheckLastPlayers()
{
    if (m_pEngines->nGetNetStatus() != E_NET_STATUS_SERVER ||
        (m_iGameStatus != k_GAMESTATUS_INGAME && m_iGameStatus != k_GAMESTATUS_PAUSE))
    {
        return;
    }
    // The local player's number is checked against the table before use. Outside it the state
    // counts as 0, neither waiting nor playing, and the game is left alone.
    const int32_t eHost = m_pClientSim->GetLocalPlayer(0);
    const int32_t iHostState =
        eHost >= 0 && eHost < static_cast<int32_t>(k_PLAYER_COUNT)
            ? m_pPlayerManager->GetPlayerData(static_cast<uint32_t>(eHost)).m_iState
            : 0;
    if ((iHostState != E_PLAYER_STATE_WAITING && iHostState != E_PLAYER_STATE_PLAYING) ||
        m_pClientSim->GetHumansFinished() != 0)
    {
        return;
    }
    int32_t iPlayers = 0;
    const int32_t iTeam = CountRacingTeams(iPlayers);
    if (iPlayers >= 2 && iTeam == E_PLAYER_TEAMS::E_PLAYER_TEAM_MAX)
    {
        return;
    }
    if (iPlayers < 2)
    {
        LC_LOG("Only one player left : aborting game");
        AbortGame(k_TEXT_LAST_PLAYER);
        return;
    }
    LC_LOG("Only one team left : aborting game");
    sOrderKick* pOrder = NewOrderOf<sOrderKick>();
    if (pOrder != nullptr)
    {
        pOrder->m_iWorkstation = 0;
        pOrder->m_iReason = 3;
        SendOrder(pOrder, 5);
    }
    // AbortGame opens a modal box next, so the engines get an update first, as after the level
    // order in SendToNetwork, to let the order to the other workstations go out.
    m_pEngines->Update();
    AbortGame(k_TEXT_LAST_TEAM);
}

// The players still in the race (states 2 to 4) and their team: 8 before the first, 9 mixed.
int32_t cServerSim::CountRacingTeams(int32_t& riPlayers) const
{
    const sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
    int32_t iTeam = E_PLAYER_TEAMS::E_PLAYER_TEAM_NONE;
    riPlayers = 0;
    for (uint32_t u = 0; u < k_PLAYER_COUNT; ++u)
    {
        const int32_t iState = m_pPlayerManager->GetPlayerData(u).m_iState;
        if (iState < E_PLAYER_STATE_WAITING || iState > E_PLAYER_STATE_OUT)
        {
            continue;
        }
        const int32_t iPlayerTeam = rParams.sPlayers[u].m_sPlayerInfo.m_eTeam;
        // The first player sets the team and a differing one turns it into 9, which then stays:
        // teams 1, 2 and 2 give 1, 9 and 9, while 1 and 1 give 1, a single team left. The count
        // must be 0 before the loop because it also marks the first player.
        iTeam = riPlayers == 0 ? iPlayerTeam
                               : (iTeam == iPlayerTeam ? iTeam : E_PLAYER_TEAMS::E_PLAYER_TEAM_MAX);
        ++riPlayers;
    }
    return iTeam;
}

// The host's player is told, the game stops and the level goes; the host's waiting room shows.
void cServerSim::AbortGame(int32_t iText)
{
    cOutputInterpreter& rPad = m_pClientSim->GetOutputInterpreter();
    // The pause is held under its own reason while the box shows and must be lifted with the same
    // one. The requests are posted after the box has closed, so the game is not stopped or its
    // level unloaded behind it.
    rPad.SetPause(k_PAUSE_LAST_PLAYER, true);
    m_pEngines->ShowModalMessageBox(E_STRINGS(k_TEXT_MULTIPLAYER), E_STRINGS(iText),
                                    E_STRINGS(k_TEXT_OK));
    rPad.SetPause(k_PAUSE_LAST_PLAYER, false);
    m_pClientSim->ClearNetworkResults();
    PostToSelf(NewRequest(sRequestStartGame(0, 0)));
    PostToSelf(NewRequest(sRequestUnloadMap()));
    PostToSelf(NewRequest(sRequestGameStatus(GetLocalWorkstation(), 1)));
    // The game library, its looper and the off-game part are each tested, so ending the game also
    // works without them; just the page is then left out.
    cOffgame* pOffgame = g_pGameLib != nullptr && g_pGameLib->GetLooper() != nullptr
                             ? g_pGameLib->GetLooper()->GetOffgame()
                             : nullptr;
    if (pOffgame != nullptr && pOffgame->IsInit())
    {
        pOffgame->ShowPage(k_PAGE_HOST_ROOM);
    }
}
