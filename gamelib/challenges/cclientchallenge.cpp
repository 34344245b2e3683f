/*
 * Turns the challenge orders reaching a workstation into local effects: sounds, fog, zone
 * switches, confined cameras and cleared forces. ProcessOrder sorts each order by type and hands
 * it to a handler, which updates the zone ids, per-player trackers or list of locally driven
 * objects. Each step, Update dispatches contacts first and then lets UpdatePlayers act on what
 * they left behind, while PostUpdate runs animations and pads. Orders made here mostly go through
 * ApplyLocal, which processes and frees them. Init must come before all of this, and Close before
 * destruction.
 */
#include "cclientchallenge.h"

#include <cstring>

#include "canimmanager.h"
#include "cclientchallengeloader.h"
#include "cclientchallengeoutput.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "ciniloaderdescriptors.h"
#include "cplayermanager.h"
#include "cresidentcar.h"
#include "cresidentobject.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcstring.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcmemorymanager.h"
#include "lgdevice.h"
#include "lgfog.h"
#include "screationorders.h"
#include "sdescriptordatas.h"
#include "sorder.h"

namespace
{
// The events every challenge plays, in the order they are registered and freed.
constexpr uint32_t k_aBASE_SOUND_EVENTS[] = {E_SOUND_EVENT_RESPAWN,
                                             E_SOUND_EVENT_WOW,
                                             E_SOUND_EVENT_START,
                                             E_SOUND_EVENT_COUNTDOWN,
                                             E_SOUND_EVENT_CHECKPOINT,
                                             E_SOUND_EVENT_POINT,
                                             E_SOUND_EVENT_LAP,
                                             E_SOUND_EVENT_FINISH,
                                             E_SOUND_EVENT_TANK_EMPTY,
                                             E_SOUND_EVENT_TARGET_ACQUIRED,
                                             E_SOUND_EVENT_PICKUP_GET,
                                             E_SOUND_EVENT_CHANGE_BONUS,
                                             E_SOUND_EVENT_CAR_WATER,
                                             E_SOUND_EVENT_CAR_CAR,
                                             E_SOUND_EVENT_GENERIC_CAR_OBJECT,
                                             E_SOUND_EVENT_WOOD_RAMP};

constexpr uint32_t k_DETECT_FLAG_ZONE = 1;
constexpr uint32_t k_LAUNCHER_ORIGIN = 5; // a launcher is the challenge loader's own object
constexpr uint32_t k_STATE_RELAY_LAG = 50; // steps a server state may trail a local hit

// The order's payload as bytes; the catalogue has checked its size before it got here.
template <typename T> T ReadAt(const sOrder* pOrder, uint32_t uOffset)
{
    // The value starts at zero, so an order too short for the field yields 0 instead of bytes past
    // its end. A 4-byte value at offset 38, for instance, needs an order of at least 42 bytes.
    T tValue{};
    if (uOffset + sizeof(T) <= pOrder->GetSize())
    {
        // Copied as bytes because an offset such as 34 need not be aligned for T.
        std::memcpy(&tValue, reinterpret_cast<const uint8_t*>(pOrder) + uOffset, sizeof(T));
    }
    return tValue;
}

P3d HalfSizes(const uint8_t* pLengths)
{
    // The orders carry full edge lengths while the zones keep halves, measured from the centre:
    // lengths of 10, 4 and 6 become 5, 2 and 3. The source must hold at least sizeof(P3d) bytes.
    P3d v;
    std::memcpy(&v, pLengths, sizeof(v));
    return v * 0.5f;
}
} // namespace

cClientChallenge::cClientChallenge() = default;

cClientChallenge::~cClientChallenge()
{
    // The animation manager and the pad output are deleted in Close only, so an object destroyed
    // while still initialised would leak both. The destructor itself releases just the lists and
    // the force managers.
    LC_ASSERT(m_bInit == false, "close before destroy");
    m_asLocallyDriven.FreeStorage();
    m_auDetectionZones.FreeStorage();
    for (cForceManager& rManager : m_atForceManagers)
    {
        if (rManager.IsInit())
        {
            rManager.Close();
        }
    }
}

void cClientChallenge::Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cClientSim* pClientSim)
{
    // A second Init closes the first one, since the two LC_NEW below would otherwise overwrite
    // pointers that are still owned.
    if (m_bInit)
    {
        Close();
    }
    // The dispatcher has its own init flag, separate from the m_bInit of this class, hence the
    // qualified name and the second test.
    if (cCollisionDispatcher::m_bInit)
    {
        cCollisionDispatcher::Close();
    }
    // The base comes first: m_pWorldAccess and m_pEngines are its members, and the callbacks are
    // registered with it.
    cCollisionDispatcher::Init(pWorldAccess, pEngines);
    RegisterCollisionCallbacks();
    m_pAnimManager = LC_NEW(cAnimManager)();
    m_pAnimManager->Init(pWorldAccess);
    m_pOutput = LC_NEW(cClientChallengeOutput)();
    m_pOutput->Init(pEngines, pClientSim, pWorldAccess);
    m_pClientSim = pClientSim;
    m_bInit = true;
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        // The object can be initialised again after a Close, so contacts, guards, cool-downs and
        // water of an earlier challenge are wiped for all eight players.
        m_asLoopingTrackers[u] = m_asCameraTrackers[u] = m_asEmitterTrackers[u] = sContactTracker();
        m_asCarContactGuards[u] = sCarContactGuard();
        m_asHitGuards[u] = sHitGuard();
        m_asBallHitSounds[u] = sBallHitSound();
        m_auWater[u] = 0;
        m_atForceManagers[u].Init();
    }
    m_sGameArea = m_sCameraArea = m_sMinimap = sZone();
    // A negative time means no go has been seen yet; ProcessOrder stores the real one.
    m_tStartTime = -1.0;
    // Comes last because the registration orders are processed at once by the world.
    RegisterSoundEvents(true);
}

void cClientChallenge::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    if (m_bInit)
    {
        // Has to run while m_peModeSounds still points to the mode's table; the pointer and its
        // count are cleared just below.
        SendModeSounds(false);
    }
    m_peModeSounds = nullptr;
    m_uModeSounds = 0;
    if (m_pAnimManager != nullptr)
    {
        m_pAnimManager->Close();
        LC_DELETE(m_pAnimManager);
    }
    if (m_pOutput != nullptr)
    {
        m_pOutput->Close();
        LC_DELETE(m_pOutput);
    }
    m_bInit = false;
    // Done before the dispatcher closes, because ApplyLocal reaches the world through the base's
    // m_pWorldAccess.
    RegisterSoundEvents(false);
    for (cForceManager& rManager : m_atForceManagers)
    {
        if (rManager.IsInit())
        {
            rManager.Close();
        }
    }
    if (cCollisionDispatcher::m_bInit)
    {
        cCollisionDispatcher::Close();
    }
}

void cClientChallenge::RegisterSoundEvents(bool bRegister)
{
    for (uint32_t eEvent : k_aBASE_SOUND_EVENTS)
    {
        // One order per event, with the same table used for both directions, so whatever Init
        // registers Close releases. An event whose order cannot be made is skipped and the rest
        // still go out.
        sOrderSoundEventRegister* pOrder = NewOrderOf<sOrderSoundEventRegister>();
        if (pOrder != nullptr)
        {
            pOrder->m_uEvent = eEvent;
            pOrder->m_uRegister = bRegister ? 1 : 0;
            ApplyLocal(pOrder, false);
        }
    }
}

void cClientChallenge::ProcessOrder(const sOrder* pOrder)
{
    // A null order is ignored. In the cases below, the payload is read only when OrderAs returns a
    // typed order.
    if (pOrder == nullptr)
    {
        return;
    }
    switch (pOrder->GetType())
    {
    case sOrderAIDetectCreate::k_TYPE:
    case sOrderMinimapCreate::k_TYPE:
    case sOrderFogCreate::k_TYPE:
    case sOrderGameAreaCreate::k_TYPE:
    case sOrderCameraAreaCreate::k_TYPE:
        OnZoneCreated(pOrder);
        break;
    case sOrderAnimationAttach::k_TYPE:
        if (const auto* pAttach = OrderAs<sOrderAnimationAttach>(pOrder))
        {
            lcStringFixed<126> sName;
            GetPackedString(pAttach->m_aFileName, 128, 128, sName);
            m_pAnimManager->Add(pOrder->GetResidentID(), lcStringAlloc(sName.GetText()));
        }
        break;
    case sOrderGameReset::k_TYPE:
        // A reset silences animations and pad output but leaves zones and sounds registered, since
        // the level itself stays loaded.
        m_pAnimManager->StopAll();
        m_pOutput->StopAll();
        break;
    case sOrderGameStart::k_TYPE:
        if (const auto* pStart = OrderAs<sOrderGameStart>(pOrder))
        {
            OnGameStart(pStart->m_uStart != 0);
        }
        break;
    case sOrderValidation::k_TYPE:
        if (const auto* pValidation = OrderAs<sOrderValidation>(pOrder))
        {
            // Kind 0 is the start sequence: a positive value is a countdown tick and 0 is the go.
            // Either one empties the locally driven list, so objects follow the server's states
            // again, but only the go can set the start time, and only when the scoring shows
            // scores.
            if (pValidation->m_iKind == 0)
            {
                m_asLocallyDriven.RemoveAll();
                const sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
                if (pValidation->m_fValue == 0.0f && rParams.m_sRaceParams.m_sScoring.m_bShowScores)
                {
                    m_tStartTime = GetGameTime();
                }
            }
            // Runs for every kind, after the bookkeeping above, and is virtual so that a mode can
            // choose its own sounds.
            OnValidation(pOrder);
        }
        break;
    case sOrderRespawn::k_TYPE:
    {
        const uint32_t ePlayer = PlayerOfCar(pOrder->GetResidentID());
        // PlayerOfCar answers 9 when nobody drives the car, so this one test also protects the
        // eight-entry arrays.
        if (ePlayer < k_MAX_PLAYERS)
        {
            ForgetPlayerForces(ePlayer);
            if (m_pClientSim->IsLocalPlayer(static_cast<int32_t>(ePlayer)))
            {
                // The pad is addressed by local index, not by player number, hence the conversion;
                // remote players have no pad here.
                m_pOutput->StopPad(m_pClientSim->GetLocalIndex(static_cast<int32_t>(ePlayer)));
            }
        }
        break;
    }
    case sOrderSetMatrix::k_TYPE:
        if (const auto* pSet = OrderAs<sOrderSetMatrix>(pOrder))
        {
            const uint32_t ePlayer = PlayerOfCar(pOrder->GetResidentID());
            // Only a matrix order marked as a reset drops the forces; an ordinary placement keeps
            // them.
            if (pSet->m_uReset != 0 && ePlayer < k_MAX_PLAYERS)
            {
                ForgetPlayerForces(ePlayer);
            }
        }
        break;
    case sOrderObjectState::k_TYPE:
    case sOrderObjectState4::k_TYPE:
    case sOrderObjectState5::k_TYPE:
        OnObjectStates(pOrder);
        break;
    case sOrderDestroy::k_TYPE:
        if (const auto* pDestroy = OrderAs<sOrderDestroy>(pOrder))
        {
            OnDestroy(pDestroy->m_uResidentID);
        }
        break;
    default:
        break;
    }
}

void cClientChallenge::ForgetPlayerForces(uint32_t ePlayer)
{
    // Forces and water belong to the place the car has just left. Kept, they would go on acting on
    // it at its new position.
    m_atForceManagers[ePlayer].Reset();
    m_auWater[ePlayer] = 0;
}

void cClientChallenge::OnZoneCreated(const sOrder* pOrder)
{
    // Every creation order handled here carries the new object's id at byte 8, so it is read once
    // for all cases.
    const uint32_t uID = ReadAt<uint32_t>(pOrder, 8);
    switch (pOrder->GetType())
    {
    case sOrderAIDetectCreate::k_TYPE:
        if (const auto* pZone = OrderAs<sOrderAIDetectCreate>(pOrder))
        {
            // Detection objects with another flag value are not listed, and OnDestroy will
            // therefore not find them in this list.
            if (static_cast<uint32_t>(pZone->m_iOne) == k_DETECT_FLAG_ZONE)
            {
                m_auDetectionZones.Add(uID);
            }
        }
        break;
    case sOrderMinimapCreate::k_TYPE:
        if (const auto* pZone = OrderAs<sOrderMinimapCreate>(pOrder))
        {
            // The level may hold one minimap zone at a time. OnDestroy sets the id back to 0,
            // which allows a new one.
            LC_ASSERT(m_sMinimap.m_uResID == 0, "Minimap object already exists");
            m_sMinimap.m_uResID = uID;
            m_sMinimap.m_vHalfSizes = HalfSizes(pZone->m_aLengths);
            GetPackedString(pZone->m_aFileName, 128, 128, m_sMinimapName);
        }
        break;
    case sOrderFogCreate::k_TYPE:
        LC_ASSERT(m_FogID == 0, "Fog object already exists");
        m_FogID = uID;
        if (const auto* pFog = OrderAs<sOrderFogCreate>(pOrder))
        {
            lgFog sFog;
            // The order holds the fog as raw bytes, so the sizes must match exactly for the copy
            // to fill the whole record.
            static_assert(sizeof(sFog) == sizeof(pFog->m_aFog));
            std::memcpy(&sFog, pFog->m_aFog, sizeof(sFog));
            SetFog(sFog);
        }
        break;
    case sOrderGameAreaCreate::k_TYPE:
        if (const auto* pZone = OrderAs<sOrderGameAreaCreate>(pOrder))
        {
            LC_ASSERT(m_sGameArea.m_uResID == 0, "Gamearea object already exists");
            m_sGameArea.m_uResID = uID;
            m_sGameArea.m_vHalfSizes = HalfSizes(pZone->m_aLengths);
        }
        break;
    case sOrderCameraAreaCreate::k_TYPE:
        if (const auto* pZone = OrderAs<sOrderCameraAreaCreate>(pOrder))
        {
            LC_ASSERT(m_sCameraArea.m_uResID == 0, "CameraArea object already exists");
            m_sCameraArea.m_uResID = uID;
            m_sCameraArea.m_uShape = static_cast<uint32_t>(pZone->m_iPrimitiveType);
            m_sCameraArea.m_vHalfSizes = HalfSizes(pZone->m_aLengths);
        }
        break;
    default:
        break;
    }
}

void cClientChallenge::OnDestroy(uint32_t uResidentID)
{
    // An id belongs to one kind of object, so a match here ends the search. Walking from the end
    // finds the latest entry first.
    for (uint32_t u = m_auDetectionZones.GetSize(); u > 0; --u)
    {
        if (m_auDetectionZones[u - 1] == uResidentID)
        {
            m_auDetectionZones.RemoveRange(u - 1, u);
            return;
        }
    }
    for (uint32_t& rWater : m_auWater)
    {
        if (rWater == uResidentID)
        {
            rWater = 0;
            return;
        }
    }
    // There is no early return here: several players may be in the same emitter, and each tracker
    // has to let go of it. Both fields are tested because a contact of this step sits in m_uNew
    // before it becomes current.
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        const sContactTracker& rTracker = m_asEmitterTrackers[e];
        if (rTracker.m_uNew == uResidentID || rTracker.m_uCurrent == uResidentID)
        {
            SettleEmitterTracker(e);
        }
    }
    if (uResidentID == m_sMinimap.m_uResID)
    {
        m_sMinimap.m_uResID = 0;
    }
    else if (uResidentID == m_sGameArea.m_uResID)
    {
        m_sGameArea.m_uResID = 0;
    }
    else if (uResidentID == m_sCameraArea.m_uResID)
    {
        m_sCameraArea.m_uResID = 0;
    }
    else if (uResidentID == m_FogID)
    {
        m_FogID = 0;
        SetFog(lgFog());
    }
    else
    {
        // Whatever is not a zone may carry an animation, so its id goes on to the animation
        // manager.
        m_pAnimManager->RemoveResident(uResidentID);
    }
}

// A relayed state names its owner and loop: an entry newer than the state keeps its resident
// driven here.
void cClientChallenge::OnObjectStates(const sOrder* pOrder)
{
    // The relayed type keeps the workstation and loop at bytes 34 and 38; the other two types keep
    // them at 8 and 12.
    const bool bRelay = pOrder->GetType() == sOrderObjectState::k_TYPE;
    const int32_t iWorkstation = ReadAt<int32_t>(pOrder, bRelay ? 34 : 8);
    const uint32_t uLoop = ReadAt<uint32_t>(pOrder, bRelay ? 38 : 12);
    const int32_t iHere = m_pEngines->nGetMyWorkstationID();
    if (bRelay && iWorkstation == iHere &&
        m_pEngines->nGetNetStatus() == E_NET_STATUS_SERVER)
    {
        return; // the host's own object states, sent with its workstation 0: nothing relayed
    }
    const E_NET_STATUS eNet = m_pEngines->nGetNetStatus();
    if (bRelay && iWorkstation == iHere &&
        (eNet == E_NET_STATUS_CLIENT_LAN || eNet == E_NET_STATUS_CLIENT_INTERNET))
    {
        // the server's value: traced, never a box
        LC_TRACE("object state of resident %u relayed to its owner: dropped",
                 pOrder->GetResidentID());
        return;
    }
    if (bRelay)
    {
        LC_ASSERT(iWorkstation != iHere, "object state relayed to its owner");
    }
    else if (iWorkstation == iHere)
    {
        // A state this workstation produced itself says nothing new about who drives the object.
        return;
    }
    const uint32_t uID = pOrder->GetResidentID();
    // Walked backwards so that removing an entry does not shift the ones still to be visited.
    for (uint32_t u = m_asLocallyDriven.GetSize(); u > 0; --u)
    {
        const sLocallyDriven& rEntry = m_asLocallyDriven[u - 1];
        if (rEntry.m_uResidentID != uID)
        {
            continue;
        }
        // A relayed state takes over once its loop has reached the local hit. A server state must
        // also have been sent more than 50 steps after the hit. With a hit at loop 100, a relayed
        // state of loop 100 removes the entry and one of 99 does not; a server state of loop 100
        // removes it if the order's own loop is 151, but not at 150.
        const bool bRemove = bRelay ? uLoop >= rEntry.m_uLoop
                                    : uLoop >= rEntry.m_uLoop &&
                                          rEntry.m_uLoop + k_STATE_RELAY_LAG < pOrder->GetLoop();
        if (bRemove)
        {
            m_asLocallyDriven.RemoveRange(u - 1, u);
        }
        else if (bRelay)
        {
            // Older than the local hit: the states kept for smoothing must not pull it back.
            cResidentObject* pObject =
                dynamic_cast<cResidentObject*>(m_pWorldAccess->GetResident(uID));
            if (pObject != nullptr)
            {
                pObject->ClearStampedFrames();
            }
        }
    }
}

void cClientChallenge::OnGameStart(bool bStart)
{
    // The end of a game mirrors its start: output stops and the zones get their collision back.
    if (!bStart)
    {
        m_pOutput->StopAll();
        SetZonesCollision(true);
        return;
    }
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        m_asLoopingTrackers[e] = sContactTracker();
        m_asCameraTrackers[e] = sContactTracker();
        if (GetPlayerCar(e) != nullptr)
        {
            // Settling has to precede the blank tracker below, because the tracker is the record
            // of which emitter's force the player still holds.
            SettleEmitterTracker(e);
        }
        m_asEmitterTrackers[e] = sContactTracker();
    }
    ConfineCameras();
    // During the game the zones take no part in collisions. This comes after ConfineCameras, which
    // needs only the area's matrix and sizes.
    SetZonesCollision(false);
}

// The chase cameras of the players about to race stay inside the level's camera area (a room's
// walls) for the game.
void cClientChallenge::ConfineCameras()
{
    // A level without a camera area, or one whose resident is gone, leaves the cameras free.
    const cResident* pArea =
        m_sCameraArea.m_uResID != 0 ? m_pWorldAccess->GetResident(m_sCameraArea.m_uResID) : nullptr;
    if (pArea == nullptr)
    {
        return;
    }
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        const int32_t iState = GetPlayerState(e);
        cResidentCar* pCar = GetPlayerCar(e);
        // Players in any other state, or without a car, keep their camera as it is.
        if (pCar != nullptr &&
            (iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING))
        {
            pCar->GetCamera().SetCameraArea(pArea->GetMatrix().GetPosition(),
                                            m_sCameraArea.m_vHalfSizes, m_sCameraArea.m_uShape);
        }
    }
}

// The level's fog reaches the renderer as the fog object's record; its removal clears it.
void cClientChallenge::SetFog(const lgFog& rFog)
{
    lgDevice* pDevice = m_pEngines->GetGraph() != nullptr ? m_pEngines->GetGraph()->GetDevice()
                                                          : nullptr;
    if (pDevice != nullptr)
    {
        pDevice->SetTableFog(rFog);
    }
}

void cClientChallenge::SetZonesCollision(bool bEnable)
{
    for (uint32_t uID :
         {m_sMinimap.m_uResID, m_sGameArea.m_uResID, m_sCameraArea.m_uResID, m_FogID})
    {
        // An id of 0 means the level has no such zone, so no order is sent for it.
        if (uID != 0)
        {
            ApplyLocal(BuildEnableOrder(uID, bEnable), true);
        }
    }
}

void cClientChallenge::Update()
{
    // The order matters. Contacts note zones in the trackers' m_uNew, and UpdatePlayers consumes
    // those notes in the same step; swapped, every zone change would act one step late.
    UpdateBallHitSounds();
    DispatchCollisions();
    UpdatePlayers();
    for (sHitGuard& rGuard : m_asHitGuards)
    {
        // The count rises only while the guard is active. Starting from 0, the 40th pass reaches
        // 40 and turns it off. Because this follows the dispatch, the step in which a guard is
        // raised already counts.
        if (rGuard.m_uActive != 0 && ++rGuard.m_uFrames >= k_GUARD_STEPS)
        {
            rGuard.m_uActive = 0;
        }
    }
}

void cClientChallenge::PostUpdate(bool bHold)
{
    // Holding freezes the animations only; pads and car contact guards carry on below.
    if (!bHold)
    {
        m_pAnimManager->Update(m_pEngines->GetDataBank()->GetLoopDelaySim());
    }
    for (uint32_t uView = 0; uView < cClientChallengeOutput::k_LOCAL_PLAYERS; ++uView)
    {
        // A negative player means that nobody local uses this view.
        const int32_t ePlayer = m_pClientSim->GetLocalPlayer(uView);
        const cResidentCar* pCar =
            ePlayer >= 0 ? GetPlayerCar(static_cast<uint32_t>(ePlayer)) : nullptr;
        if (pCar != nullptr)
        {
            m_pOutput->UpdatePad(pCar, uView);
        }
    }
    // These guards age here and not in Update, so their 40 counts are calls of PostUpdate, held
    // ones included.
    for (sCarContactGuard& rGuard : m_asCarContactGuards)
    {
        if (rGuard.m_uActive != 0 && ++rGuard.m_uFrames >= k_GUARD_STEPS)
        {
            rGuard.m_uActive = 0;
        }
    }
}

void cClientChallenge::GetPlayerProgress(uint32_t ePlayer, sRaceRecord& rRecord, float& rOut)
{
    // Reached only when a mode that does not override this is asked for progress; rOut keeps the
    // caller's value.
    LC_ERROR("Undefined for current challenge");
}

void cClientChallenge::FillPlayerLayout(uint32_t ePlayer, sRaceRecord& rRecord)
{
    LC_ERROR("Undefined for current challenge");
}

bool cClientChallenge::GetPlayerObjectState(uint32_t uResidentID, uint32_t ePlayer)
{
    LC_ERROR("Undefined for current challenge");
    return false;
}

int32_t cClientChallenge::GetPlayerCounter(uint32_t ePlayer)
{
    LC_ERROR("Undefined for current challenge");
    return 0;
}

void cClientChallenge::LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& rResidentID,
                                   cClientChallengeLoader& rLoader, uint32_t& ruLastTrackPart)
{
    // The base knows no special objects and lets the loader build every one from its descriptor.
    // Modes override this to pick out their own.
    rResidentID = rLoader.CreateDescriptorObject(rDescriptor, rComDatas, ruLastTrackPart);
}

uint32_t cClientChallenge::LoadGoalBox(lcIni& rDescriptor, const sComDatas& rComDatas,
                                       int32_t iOrigin, cClientChallengeLoader& rLoader,
                                       sGoalDatas& rDatas)
{
    // The id is drawn before the order is made, so a failed order uses up an id. rDatas is filled
    // even then, and the 0 returned tells the caller that no box exists.
    const uint32_t uID = rLoader.NewResidentID();
    cIniLoader::ReadGoal(&rDescriptor, rDatas);
    sOrderValidationBoxCreate* pOrder = NewCreationOrder<sOrderValidationBoxCreate>();
    if (pOrder == nullptr)
    {
        return 0;
    }
    // The first file name is passed on its own and the remaining ones as an array beginning at
    // index 1.
    pOrder->Init(uID, rComDatas.m_sFileName, rDatas.m_asFileNames[0], &rDatas.m_asFileNames[1],
                 rComDatas.mPosition, rDatas.m_vValidationBoxDown, rDatas.m_vValidationBoxUp,
                 rDatas.m_bMayHaveTransparency, rDatas.m_bAnimate, rDatas.m_uShadowStyle,
                 rDatas.m_sSoundFile, rDatas.m_vSoundPosition, rDatas.m_uOwner, iOrigin);
    rLoader.SendOrder(pOrder);
    return uID;
}

void cClientChallenge::SendLauncherDummy(uint32_t uID, const sComDatas& rComDatas,
                                         float fLaunchPower, float fSpeedFactor,
                                         cClientChallengeLoader& rLoader)
{
    sOrderChallengeDummyCreate* pOrder = NewCreationOrder<sOrderChallengeDummyCreate>();
    if (pOrder == nullptr)
    {
        return;
    }
    // This order is never sent. It serves only to pack the common data into its byte form, which
    // is then copied into the dummy's own field.
    sOrderDefaultObjectCreate sComDatasOnly;
    sComDatasOnly.Init(uID, rComDatas, sDefaultObjectDatas());
    pOrder->m_uID = uID;
    std::memcpy(pOrder->m_aComDatas, sComDatasOnly.m_aComDatas, sizeof(pOrder->m_aComDatas));
    pOrder->m_fLaunchPower = fLaunchPower;
    pOrder->m_fLaunchSpeedFactor = fSpeedFactor;
    pOrder->m_uOrigin = k_LAUNCHER_ORIGIN;
    rLoader.SendOrder(pOrder);
}

bool cClientChallenge::LoadLaunchable(const sLaunchableDatas& rEntry, sPhysicObjectDatas& rPhysic,
                                      sAnimParticleDatas* pAnim, cClientChallengeLoader& rLoader)
{
    lcStringAlloc sPath;
    sPath.AssignText("Bin/Descriptors/");
    sPath.AppendText(rEntry.m_sFileName.GetText());
    lcIni* pIni = g_pIniManager->Open(sPath);
    if (pIni == nullptr)
    {
        LC_ERROR("Descriptor %s cannot be opened", sPath.GetText());
        return false;
    }
    lcStringAlloc sType;
    cIniLoader::ReadObjectType(*pIni, sType);
    // Only reported: the physics data is still read from a descriptor of another type.
    LC_ASSERT(sType.EqualsNoCase(lcStringAlloc::FromLiteral("primitive")),
              "Only primitives can be launched");
    cIniLoader::ReadPhysicObject(pIni, rPhysic);
    if (pAnim != nullptr)
    {
        cIniLoader::ReadAnimParticles(pIni, *pAnim);
    }
    // Released after the last read from it; the preloads below use only the copies in rPhysic and
    // pAnim.
    g_pIniManager->Release(pIni);
    sOrderPreload* pPreload = NewCreationOrder<sOrderPreload>();
    if (pPreload != nullptr)
    {
        pPreload->Init(0, rPhysic.m_sFileName, false);
        rLoader.SendOrder(pPreload);
    }
    // A particle description without a billboard picture has an empty name, and nothing is
    // preloaded for it.
    if (pAnim != nullptr && pAnim->m_sBillboard.m_sFileName.GetText()[0] != '\0')
    {
        lcStringFixed<126> sBillboard;
        sBillboard.AssignText(pAnim->m_sBillboard.m_sFileName.GetText());
        sOrderPreload* pBillboard = NewCreationOrder<sOrderPreload>();
        if (pBillboard != nullptr)
        {
            pBillboard->Init(0, sBillboard, false);
            rLoader.SendOrder(pBillboard);
        }
    }
    return true;
}

// A validation of the car a local view follows makes one 2D sound.
void cClientChallenge::OnValidation(const sOrder* pValidation)
{
    // The base voices points only for players followed by a local view; a mode that wants them
    // heard by everyone passes true.
    VoiceValidation(pValidation, E_SOUND_EVENT_POINT, E_SOUND_EVENT_LAP, false);
}

void cClientChallenge::VoiceValidation(const sOrder* pValidation, uint32_t ePointSound,
                                       uint32_t eLapSound, bool bPointsForAll)
{
    LC_ASSERT(pValidation, "pOrder");
    const sOrderValidation* p =
        pValidation != nullptr ? OrderAs<sOrderValidation>(pValidation) : nullptr;
    if (p == nullptr)
    {
        return;
    }
    const uint32_t ePlayer = PlayerOfCar(pValidation->GetResidentID());
    // Kind 2 is a point. With bPointsForAll it skips the whole test below, so it sounds even for a
    // player who is not shown here or when the flag is 0.
    const bool bForAll = bPointsForAll && p->m_iKind == 2;
    // The range test stands before the camera test so that a player number of 9 never reaches the
    // client simulation.
    if (!bForAll && (p->m_uFlag == 0 || ePlayer >= k_MAX_PLAYERS ||
                     !m_pClientSim->IsActiveViewCamera(static_cast<int32_t>(ePlayer))))
    {
        return;
    }
    uint32_t eEvent = E_SOUND_EVENT_MAX;
    bool bRestart = false;
    switch (p->m_iKind)
    {
    case 0:
        // A value of 0 plays the start sound and 3 plays the countdown with a restart, so that
        // each tick is heard from its beginning. A value of -1 leaves E_SOUND_EVENT_MAX, which
        // means silence.
        eEvent = p->m_fValue == 0.0f  ? E_SOUND_EVENT_START
                 : p->m_fValue > 0.0f ? E_SOUND_EVENT_COUNTDOWN
                                      : E_SOUND_EVENT_MAX;
        bRestart = p->m_fValue > 0.0f;
        break;
    case 1:
    case 5:
        eEvent = E_SOUND_EVENT_CHECKPOINT;
        break;
    case 2:
        eEvent = ePointSound;
        break;
    case 6:
        eEvent = eLapSound;
        break;
    case 7:
        eEvent = E_SOUND_EVENT_FINISH;
        break;
    default:
        break;
    }
    if (eEvent != E_SOUND_EVENT_MAX)
    {
        // Without a position the sound is 2D, and without a volume it gets 255.
        PlaySound(eEvent, bRestart, nullptr, nullptr, true);
    }
}

sOrderSoundEventPlay* cClientChallenge::BuildSoundOrder(uint32_t eEvent, bool bRestart,
                                                        const P3d* pPosition,
                                                        const uint32_t* pVolume)
{
    sOrderSoundEventPlay* pOrder = NewOrderOf<sOrderSoundEventPlay>();
    if (pOrder == nullptr)
    {
        return nullptr;
    }
    pOrder->m_uEvent = eEvent;
    pOrder->m_uHasPosition = pPosition != nullptr ? 1 : 0;
    if (pPosition != nullptr)
    {
        pOrder->m_afPosition[0] = pPosition->x;
        pOrder->m_afPosition[1] = pPosition->y;
        pOrder->m_afPosition[2] = pPosition->z;
    }
    // The flags say whether a value was given, yet both values are always written: volume 255 and
    // factor 1.0 stand in as defaults. A missing position, by contrast, leaves m_afPosition
    // untouched.
    pOrder->m_uHasValue1 = pVolume != nullptr ? 1 : 0;
    const uint32_t uVolume = pVolume != nullptr ? *pVolume : 255u;
    std::memcpy(pOrder->m_aValue1, &uVolume, sizeof(uVolume));
    pOrder->m_uHasValue2 = 0;
    const float fOne = 1.0f;
    std::memcpy(pOrder->m_aValue2, &fOne, sizeof(fOne));
    pOrder->m_uFlag = bRestart ? 1 : 0;
    return pOrder;
}

sOrder* cClientChallenge::BuildEnableOrder(uint32_t uResidentID, bool bEnable)
{
    sOrderTriggerEnable* pOrder = NewOrderOf<sOrderTriggerEnable>(uResidentID);
    if (pOrder != nullptr)
    {
        pOrder->m_uOn = bEnable ? 1 : 0;
    }
    // May be null; ApplyLocal accepts that, so callers can pass the result straight on.
    return pOrder;
}

void cClientChallenge::MarkLocallyDriven(uint32_t uResidentID)
{
    if (m_pEngines->nGetNetStatus() == 0)
    {
        return; // solo: the server's states are this workstation's own
    }
    // The loop of the hit is what OnObjectStates compares with incoming states. A repeated hit
    // moves it forward in the existing entry, which keeps one entry per object and holds off
    // states older than the latest hit.
    const uint32_t uLoop = GetLoop();
    bool bListed = false;
    for (uint32_t u = 0; u < m_asLocallyDriven.GetSize() && !bListed; ++u)
    {
        if (m_asLocallyDriven[u].m_uResidentID == uResidentID)
        {
            m_asLocallyDriven[u].m_uLoop = uLoop;
            bListed = true;
        }
    }
    if (!bListed)
    {
        m_asLocallyDriven.Add({uResidentID, uLoop});
    }
    // The local physics moves it now, not the server's older states.
    cResidentObject* pObject =
        dynamic_cast<cResidentObject*>(m_pWorldAccess->GetResident(uResidentID));
    if (pObject != nullptr)
    {
        pObject->ClearStampedFrames();
    }
}

bool cClientChallenge::IsLocallyDriven(uint32_t uResidentID) const
{
    for (uint32_t u = 0; u < m_asLocallyDriven.GetSize(); ++u)
    {
        if (m_asLocallyDriven[u].m_uResidentID == uResidentID)
        {
            return true;
        }
    }
    return false;
}

void cClientChallenge::ApplyLocal(sOrder* pOrder, bool bLocal)
{
    // The order is used up on both paths, so a caller must not touch it afterwards. Without a
    // world it is freed unprocessed.
    if (pOrder == nullptr || m_pWorldAccess == nullptr)
    {
        FreeOrder(pOrder);
        return;
    }
    if (bLocal)
    {
        // Stamped before processing so that the world sees the mark and the loop.
        pOrder->StampClient(GetLoop());
    }
    m_pWorldAccess->ProcessOrder(pOrder);
    FreeOrder(pOrder);
}

void cClientChallenge::PlaySound(uint32_t eEvent, bool bRestart, const P3d* pPosition,
                                 const uint32_t* pVolume, bool bLocal)
{
    ApplyLocal(BuildSoundOrder(eEvent, bRestart, pPosition, pVolume), bLocal);
}

uint32_t cClientChallenge::PlayerOfCar(uint32_t uCarID) const
{
    if (uCarID == 0)
    {
        return k_PLAYER_NONE;
    }
    const int32_t ePlayer = m_pClientSim->GetPlayerFromCar(uCarID);
    // Folds every answer outside 0 to 7 into one value: -1 and 8 both become 9, while 7 stays 7.
    // Callers then need only a single test against k_MAX_PLAYERS.
    return ePlayer >= 0 && ePlayer < static_cast<int32_t>(k_MAX_PLAYERS)
               ? static_cast<uint32_t>(ePlayer)
               : k_PLAYER_NONE;
}

cResidentCar* cClientChallenge::GetPlayerCar(uint32_t ePlayer) const
{
    // A player number out of range is treated like a player without a car, so k_PLAYER_NONE can be
    // passed in and gives null.
    const uint32_t uCar =
        ePlayer < k_MAX_PLAYERS ? m_pClientSim->GetPlayerCarID(static_cast<int32_t>(ePlayer)) : 0;
    return uCar != 0 ? cResidentCar::Of(m_pWorldAccess->GetResident(uCar)) : nullptr;
}

int32_t cClientChallenge::GetPlayerState(uint32_t ePlayer) const
{
    return ePlayer < k_MAX_PLAYERS ? m_pClientSim->GetPlayerState(static_cast<int32_t>(ePlayer))
                                   : 0;
}

double cClientChallenge::GetGameTime() const
{
    return m_pEngines->GetTime();
}

uint32_t cClientChallenge::GetLoop() const
{
    return static_cast<uint32_t>(m_pEngines->GetDataBank()->GetLocalGameParams().m_iSimLoop);
}

bool cClientChallenge::Involves(const sCollisionReport* pReport, uint32_t uObjectID)
{
    // An id of 0 stands for no object and must not match, even if a slot of the report is 0 too.
    return uObjectID != 0 &&
           (pReport->m_uFirstObjectID == uObjectID || pReport->m_uSecondObjectID == uObjectID);
}

bool cClientChallenge::IsBetween(const sCollisionReport* pReport, uint32_t uA, uint32_t uB)
{
    // The report may name the pair in either order: one of 7 and 12 matches a question about 12
    // and 7.
    return uA != 0 && uB != 0 &&
           ((pReport->m_uFirstObjectID == uA && pReport->m_uSecondObjectID == uB) ||
            (pReport->m_uFirstObjectID == uB && pReport->m_uSecondObjectID == uA));
}
