// cClientChallenge: which looping, scripted-camera box, force emitter and water each player's
// car is in. Contacts note the zone; the per-player step sends the enter and leave orders.
#include "cclientchallenge.h"

#include "cclientchallengeoutput.h"
#include "cclientsim.h"
#include "coutputgameevent.h"
#include "cplayermanager.h"
#include "cresidentcamera.h"
#include "cresidentcar.h"
#include "cresidentforceemitter.h"
#include "cresidentlooping.h"
#include "cresidentwater.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "sorder.h"

namespace
{
// These are compared with what cResidentCamera::GetKind returns. The first also plays a sound on
// entry, the second delays the switch back after the car has left the box, and the third does
// neither.
constexpr uint32_t k_CAMERA_KIND_WOW = 1;
constexpr uint32_t k_CAMERA_KIND_UNTIL_LANDED = 2;
constexpr uint32_t k_CAMERA_KIND_PLAIN = 3;

// One unit along the car's up axis from its origin: what must be under the surface.
float TestPointHeight(const cResidentCar* pCar)
{
    // The point turns with the car: with the origin at y 3 it lies at 4 for an upright car but at
    // 2 for an overturned one, so water at 3.5 covers only the second.
    return (pCar->GetMatrix().GetPosition() + pCar->GetMatrix().GetRow(1)).y;
}
} // namespace

// Only notes the contact in m_uNew. The per-player step later compares that with m_uCurrent, sends
// what is needed and clears it. Contacts of a car that belongs to no player are ignored.
bool cClientChallenge::NoteZoneContact(sContactTracker* pTrackers, uint32_t uCar, uint32_t uZone,
                                       uint32_t uZoneObject, const sCollisionReport* pReport)
{
    const uint32_t ePlayer = PlayerOfCar(uCar);
    if (ePlayer >= k_MAX_PLAYERS)
    {
        return true;
    }
    sContactTracker& rTracker = pTrackers[ePlayer];
    // Once the zone the car is already in has been touched, it wins over any other. With current
    // zone 5, contacts 7 then 5, or 5 then 7, both end with 5, so overlapping zones do not make
    // the car flip between them. With no current zone, the last contact noted wins.
    if (rTracker.m_uNew != 0 && rTracker.m_uNew == rTracker.m_uCurrent)
    {
        return true;
    }
    if (Involves(pReport, uZoneObject))
    {
        rTracker.m_uNew = uZone;
    }
    return true;
}

// Acts only when the height test disagrees with IsFloating, so the order, the sound and the event
// come at the crossing and not at each contact. This relies on IsFloating following order 86. The
// chassis itself must be in the contact; otherwise the result is false and nothing changes.
bool cClientChallenge::OnCarWater(uint32_t uCar, uint32_t uWater, const sCollisionReport* pReport)
{
    cResidentCar* pCar = dynamic_cast<cResidentCar*>(m_pWorldAccess->GetResident(uCar));
    const cResidentWater* pWater =
        dynamic_cast<const cResidentWater*>(m_pWorldAccess->GetResident(uWater));
    if (pCar == nullptr || pWater == nullptr || !Involves(pReport, pCar->GetChassisID()))
    {
        return false;
    }
    const uint32_t ePlayer = PlayerOfCar(uCar);
    const bool bUnder = pWater->GetMatrix().GetPosition().y >= TestPointHeight(pCar);
    if (bUnder && !pCar->IsFloating())
    {
        sOrder86* pOrder = NewOrderOf<sOrder86>(uCar);
        if (pOrder != nullptr)
        {
            pOrder->m_aValues[0] = 1;
            pOrder->m_aValues[1] = pWater->IsFreeze() ? 1 : 0;
            ApplyLocal(pOrder, true);
        }
        const P3d vPosition = pCar->GetMatrix().GetPosition();
        PlaySound(E_SOUND_EVENT_CAR_WATER, false, &vPosition, nullptr, false);
        if (ePlayer < k_MAX_PLAYERS)
        {
            // Remembered so that UpdateWater can still compare heights with this surface when no
            // more contacts arrive. A car without a player depends on the contacts alone.
            m_auWater[ePlayer] = uWater;
            m_pOutput->AddEvent(1.0f, ePlayer, E_OUTPUT_GAME_EVENTS::E_OUTPUT_GAME_EVENT_CAR_WATER);
        }
    }
    else if (!bUnder && pCar->IsFloating())
    {
        ApplyLocal(NewOrderOf<sOrder86>(uCar), true);
        if (ePlayer < k_MAX_PLAYERS)
        {
            m_auWater[ePlayer] = 0;
        }
    }
    return true;
}

// The trackers run before Step, so an emitter force added or removed here is already in the total
// sent in the same step. Players in other states are passed over, and their trackers and timed
// forces stand still meanwhile.
void cClientChallenge::UpdatePlayers()
{
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        const int32_t iState = GetPlayerState(e);
        if (iState != E_PLAYER_STATE_WAITING && iState != E_PLAYER_STATE_PLAYING &&
            iState != E_PLAYER_STATE_OUT)
        {
            continue;
        }
        cResidentCar* pCar = GetPlayerCar(e);
        LC_ASSERT(pCar, "pCar");
        if (pCar == nullptr)
        {
            continue;
        }
        UpdateWater(e, pCar);
        UpdateLoopingTracker(e, pCar);
        UpdateCameraTracker(e, pCar);
        UpdateEmitterTracker(e);
        m_atForceManagers[e].Step(m_pWorldAccess, pCar->GetResidentID());
    }
}

// Ends the floating of a car that is above the surface when no contact tells OnCarWater so. Both
// use the same test, in which equal height still counts as under, so they cannot disagree about
// one position.
void cClientChallenge::UpdateWater(uint32_t ePlayer, cResidentCar* pCar)
{
    const cResidentWater* pWater =
        m_auWater[ePlayer] != 0
            ? dynamic_cast<const cResidentWater*>(m_pWorldAccess->GetResident(m_auWater[ePlayer]))
            : nullptr;
    if (pWater == nullptr || !pCar->IsFloating() ||
        pWater->GetMatrix().GetPosition().y >= TestPointHeight(pCar))
    {
        return;
    }
    ApplyLocal(NewOrderOf<sOrder86>(pCar->GetResidentID()), true);
    m_auWater[ePlayer] = 0;
}

void cClientChallenge::UpdateLoopingTracker(uint32_t ePlayer, cResidentCar* pCar)
{
    sContactTracker& rTracker = m_asLoopingTrackers[ePlayer];
    // On entry this is the new looping, on leaving the one being left, so the leave order carries
    // the factor of the looping that ends.
    const uint32_t uLooping = rTracker.m_uNew != 0 ? rTracker.m_uNew : rTracker.m_uCurrent;
    const cResidentLooping* pLooping =
        uLooping != 0 ? dynamic_cast<const cResidentLooping*>(m_pWorldAccess->GetResident(uLooping))
                      : nullptr;
    // New 5 with current 0 is an enter, 5 with 5 nothing, 0 with 5 a leave. Going straight from 5
    // to 7 gives one enter order for 7 and no leave order for 5.
    const bool bEnter = rTracker.m_uNew != 0 && rTracker.m_uNew != rTracker.m_uCurrent;
    const bool bLeave = rTracker.m_uNew == 0 && rTracker.m_uCurrent != 0;
    if ((bEnter || bLeave) && pLooping != nullptr)
    {
        sOrderLoopForce* pOrder = NewOrderOf<sOrderLoopForce>(pCar->GetResidentID());
        if (pOrder != nullptr)
        {
            pOrder->m_fLoopForceFactor = pLooping->GetLoopForceFactor();
            pOrder->m_uFlag = bEnter ? 1 : 0;
            ApplyLocal(pOrder, false);
        }
        if (bEnter && pLooping->GetPlaySound() != 0 &&
            m_pClientSim->IsActiveViewCamera(static_cast<int32_t>(ePlayer)))
        {
            PlaySound(E_SOUND_EVENT_WOW, false, nullptr, nullptr, false);
        }
    }
    // The tracker moves on even when the looping could not be found and no order went out, so a
    // stale ID is not tried again at each step.
    if (bEnter)
    {
        rTracker.m_uCurrent = rTracker.m_uNew;
    }
    else if (bLeave)
    {
        rTracker.m_uCurrent = 0;
    }
    // The note lasts one step: the zone has to be touched again before the next one, or the car
    // counts as having left.
    rTracker.m_uNew = 0;
}

void cClientChallenge::SendScriptedCamera(uint32_t ePlayer, uint32_t uCamera, uint32_t uKind,
                                          bool bOn)
{
    const cResidentCar* pCar = GetPlayerCar(ePlayer);
    sOrderScriptedCamera* pOrder =
        pCar != nullptr ? NewOrderOf<sOrderScriptedCamera>(pCar->GetResidentID()) : nullptr;
    if (pOrder == nullptr)
    {
        return;
    }
    pOrder->m_uCameraID = uCamera;
    pOrder->m_iPlayer = static_cast<int32_t>(ePlayer);
    pOrder->m_iMode = static_cast<int32_t>(uKind);
    pOrder->m_uOn = bOn ? 1 : 0;
    pOrder->StampClient(GetLoop());
    // The world has to come first, because the order must not be touched once the client sim has
    // freed it.
    m_pWorldAccess->ProcessOrder(pOrder);
    m_pClientSim->ProcessOrder(pOrder); // switches the player's view; frees the order
}

void cClientChallenge::UpdateCameraTracker(uint32_t ePlayer, cResidentCar* pCar)
{
    sContactTracker& rTracker = m_asCameraTrackers[ePlayer];
    if (rTracker.m_uNew != 0)
    {
        if (rTracker.m_uNew != rTracker.m_uCurrent)
        {
            const cResidentCamera* pCamera =
                dynamic_cast<const cResidentCamera*>(m_pWorldAccess->GetResident(rTracker.m_uNew));
            const uint32_t uKind = pCamera != nullptr ? pCamera->GetKind() : 0;
            SendScriptedCamera(ePlayer, rTracker.m_uNew, uKind, true);
            if (uKind == k_CAMERA_KIND_WOW &&
                m_pClientSim->IsActiveViewCamera(static_cast<int32_t>(ePlayer)))
            {
                PlaySound(E_SOUND_EVENT_WOW, false, nullptr, nullptr, true);
            }
            rTracker.m_uFlag = 1;
            rTracker.m_uCurrent = rTracker.m_uNew;
        }
        // A box that is still touched sends nothing more, and the leave part below is reached only
        // in a step without any camera contact.
        rTracker.m_uNew = 0;
        return;
    }
    if (rTracker.m_uCurrent == 0)
    {
        return;
    }
    const cResidentCamera* pCamera =
        dynamic_cast<const cResidentCamera*>(m_pWorldAccess->GetResident(rTracker.m_uCurrent));
    const uint32_t uKind = pCamera != nullptr ? pCamera->GetKind() : 0;
    if (uKind == k_CAMERA_KIND_UNTIL_LANDED)
    {
        // The first step without contact only spends the flag set on entry. If the box is last
        // touched at step 10, step 11 clears the flag and step 12 is the first that can switch
        // back. Without this wait, a wheel still on the ground as the car leaves the box would end
        // the view at once.
        if (rTracker.m_uFlag != 0)
        {
            rTracker.m_uFlag = 0;
            return;
        }
        if (!pCar->HasWheelContact() && pCar->IsPhysicEnabled())
        {
            return; // still flying: the camera stays on until it lands or rests
        }
    }
    else if (uKind != k_CAMERA_KIND_WOW && uKind != k_CAMERA_KIND_PLAIN)
    {
        LC_ERROR("Unmanaged scripted camera when exiting its detection box");
        return;
    }
    SendScriptedCamera(ePlayer, rTracker.m_uCurrent, uKind, false);
    rTracker.m_uFlag = 0;
    rTracker.m_uCurrent = 0;
}

void cClientChallenge::UpdateEmitterTracker(uint32_t ePlayer)
{
    sContactTracker& rTracker = m_asEmitterTrackers[ePlayer];
    // Equal IDs, 0 and 0 included, need no change of force, so only the note is cleared.
    if (rTracker.m_uNew != rTracker.m_uCurrent)
    {
        SettleEmitterTracker(ePlayer);
        return;
    }
    rTracker.m_uNew = 0;
}

// Changes the running sum by differences: going from an emitter of (0, 5, 0) to one of (3, 0, 0)
// adds (0, -5, 0) and then (3, 0, 0). The old force cancels only if its emitter gives the same
// value on leaving as on entry. With m_uNew at 0 just the subtraction is done.
void cClientChallenge::SettleEmitterTracker(uint32_t ePlayer)
{
    sContactTracker& rTracker = m_asEmitterTrackers[ePlayer];
    cForceManager& rForces = m_atForceManagers[ePlayer];
    auto ForceOf = [this](uint32_t uID)
    {
        const cResidentForceEmitter* pEmitter =
            uID != 0 ? dynamic_cast<const cResidentForceEmitter*>(m_pWorldAccess->GetResident(uID))
                     : nullptr;
        return pEmitter != nullptr ? pEmitter->GetForce() : P3d(0.0f, 0.0f, 0.0f);
    };
    if (rTracker.m_uCurrent != 0 && rTracker.m_uNew != rTracker.m_uCurrent)
    {
        rForces.AddEmitterForce(ForceOf(rTracker.m_uCurrent) * -1.0f);
    }
    if (rTracker.m_uNew != 0 && rTracker.m_uNew != rTracker.m_uCurrent)
    {
        rForces.AddEmitterForce(ForceOf(rTracker.m_uNew));
    }
    rTracker.m_uCurrent = rTracker.m_uNew;
    rTracker.m_uNew = 0;
}
