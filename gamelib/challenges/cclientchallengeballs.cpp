// cClientChallenge: what the ball games (car-ball, snooker, golf) share on every client: their
// sounds, the hit of a car on a ball with its push and its sound cool-down, and a car thrown out
// of a hole. Orders go to this workstation's world only.
#include "cclientchallenge.h"

#include <algorithm>
#include <cmath>

#include "cclientchallengeoutput.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "cengines.h"
#include "coutputgameevent.h"
#include "cresidentcandy.h"
#include "cresidentcar.h"
#include "cresidentprimitive.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "sorder.h"

namespace
{
constexpr int32_t k_CREATION_ORIGIN = 5;    // the objects a challenge's loader or rules make
constexpr float k_BALL_PUSH_MAX_SPEED = 8.0f; // a faster ball is not pushed
constexpr uint32_t k_BALL_HIT_VOLUME = 255;
constexpr uint32_t k_BALL_HIT_COOL_DOWN = 39; // updates; the 40th without a hit clears it

float Length(const P3d& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
} // namespace

// The table is kept by address and not copied, so it has to outlive this object's use of it:
// SendModeSounds reads it again on every call.
void cClientChallenge::RegisterModeSounds(const uint32_t* peEvents, uint32_t uCount)
{
    m_peModeSounds = peEvents;
    m_uModeSounds = uCount;
    SendModeSounds(true);
}

// Sends one order per event of the kept table, with m_uRegister 1 to register and 0 to release. An
// event whose order cannot be had is skipped and the rest still go out.
void cClientChallenge::SendModeSounds(bool bRegister)
{
    for (uint32_t u = 0; u < m_uModeSounds; ++u)
    {
        sOrderSoundEventRegister* pOrder = NewOrderOf<sOrderSoundEventRegister>();
        if (pOrder != nullptr)
        {
            pOrder->m_uEvent = m_peModeSounds[u];
            pOrder->m_uRegister = bRegister ? 1 : 0;
            ApplyLocal(pOrder, true);
        }
    }
}

// An id of 0 or a body the physics does not know counts as standing still. In PushBallFromCar such
// a ball therefore passes the speed limit, and such a car gives no force.
float cClientChallenge::BodySpeed(uint32_t uBodyID) const
{
    if (uBodyID == 0 || !m_pEngines->GetPhysics()->HasPhysicObject(uBodyID))
    {
        return 0.0f;
    }
    sPhysicObjectState sState;
    m_pEngines->GetPhysics()->GetPhysicObjectState(uBodyID, sState);
    return Length(sState.m_vLinearVelocity);
}

// Sorts a contact into three results. The shield is tried first, and when its push has taken the
// contact nothing else is looked at. Otherwise it is a hit only if the roof capsule touched a ball
// of the challenge's origin lying in front of the car.
int32_t cClientChallenge::CheckBallHit(uint32_t uCar, uint32_t uBall,
                                       const sCollisionReport* pReport)
{
    if (PushPrimitiveWithShield(pReport, uCar, uBall))
    {
        return k_BALL_HIT_TAKEN;
    }
    const cResidentCar* pCar = dynamic_cast<const cResidentCar*>(m_pWorldAccess->GetResident(uCar));
    const cResidentPrimitive* pBall =
        dynamic_cast<const cResidentPrimitive*>(m_pWorldAccess->GetResident(uBall));
    if (pCar == nullptr || pBall == nullptr || pBall->GetCreationTag() != k_CREATION_ORIGIN ||
        !IsInFrontOfCar(pBall->GetMainObjectID(), pCar) ||
        !IsBetween(pReport, pCar->GetRoofCapsuleID(), pBall->GetMainObjectID()))
    {
        return k_BALL_HIT_MISSED;
    }
    const uint32_t ePlayer = PlayerOfCar(uCar);
    // The range test comes first, so the cast to a signed index only sees real player numbers. A
    // ball hit by a local player is marked as driven here; a remote player's hit still returns
    // k_BALL_HIT, without the mark.
    if (ePlayer < k_MAX_PLAYERS && m_pClientSim->IsLocalPlayer(static_cast<int32_t>(ePlayer)))
    {
        MarkLocallyDriven(uBall);
    }
    return k_BALL_HIT;
}

// Pushes the ball away from the car with a force that grows with the fourth power of the car's
// speed, up to fMax. With fScale 0.01 and fMax 500, speed 10 gives 100, while speed 20 would give
// 1600 and is cut to 500.
void cClientChallenge::PushBallFromCar(uint32_t uCar, uint32_t uBall, float fScale, float fMax)
{
    const cResidentCar* pCar = dynamic_cast<const cResidentCar*>(m_pWorldAccess->GetResident(uCar));
    const cResident* pBall = m_pWorldAccess->GetResident(uBall);
    if (pCar == nullptr || pBall == nullptr ||
        BodySpeed(pBall->GetMainObjectID()) >= k_BALL_PUSH_MAX_SPEED)
    {
        return;
    }
    P3d d = pBall->GetMatrix().GetPosition() - pCar->GetMatrix().GetPosition();
    // Dropping the height keeps the push level, however much higher or lower the ball's centre
    // lies.
    d.y = 0.0f;
    const float fLength = Length(d);
    // With the ball straight above or below the car the length is 0; skipping the division leaves
    // a zero direction and so a zero force.
    if (fLength > 0.0f)
    {
        d = d * (1.0f / fLength);
    }
    const float v = BodySpeed(pCar->GetChassisID());
    const P3d vForce = d * std::min(fMax, fScale * v * v * v * v);
    PushObjectLocal(uBall, vForce, true);
}

// The cool-down belongs to the player, not to the ball, so hitting a second ball soon after the
// first is silent too. Returns whether the sound was played.
bool cClientChallenge::PlayBallHitSound(uint32_t ePlayer, uint32_t eEvent, uint32_t uCar,
                                        uint32_t uBall)
{
    const cResident* pCar = m_pWorldAccess->GetResident(uCar);
    const cResident* pBall = m_pWorldAccess->GetResident(uBall);
    if (ePlayer >= k_MAX_PLAYERS || pCar == nullptr || pBall == nullptr)
    {
        return false;
    }
    sBallHitSound& rRecord = m_asBallHitSounds[ePlayer];
    const bool bPlay = rRecord.m_bRecent == 0;
    if (bPlay)
    {
        const P3d vMiddle = (pCar->GetMatrix().GetPosition() + pBall->GetMatrix().GetPosition()) *
                            0.5f;
        const uint32_t uVolume = k_BALL_HIT_VOLUME;
        PlaySound(eEvent, false, &vMiddle, &uVolume, true);
    }
    // Done for silent hits as well: a car that stays against the ball keeps restarting the count
    // and is heard once, not every 40 updates.
    rRecord.m_bRecent = 1;
    rRecord.m_uFrames = 0;
    return bPlay;
}

void cClientChallenge::UpdateBallHitSounds()
{
    for (sBallHitSound& rRecord : m_asBallHitSounds)
    {
        // The count only runs while a hit is recent. It goes from 1 to 39 without effect, and at
        // 40 the player may be heard again.
        if (rRecord.m_bRecent != 0 && ++rRecord.m_uFrames > k_BALL_HIT_COOL_DOWN)
        {
            rRecord.m_bRecent = 0;
        }
    }
}

bool cClientChallenge::IsCarInHole(uint32_t uCar, uint32_t uHole,
                                   const sCollisionReport* pReport) const
{
    const cResidentCar* pCar = dynamic_cast<const cResidentCar*>(m_pWorldAccess->GetResident(uCar));
    const cResidentCandy* pHole =
        dynamic_cast<const cResidentCandy*>(m_pWorldAccess->GetResident(uHole));
    return pCar != nullptr && pHole != nullptr && pHole->GetRole() == k_CREATION_ORIGIN &&
           IsBetween(pReport, pCar->GetChassisID(), pHole->GetMainObjectID());
}

void cClientChallenge::ThrowOutOfHole(uint32_t ePlayer, const P3d& rForce, double fSeconds,
                                      uint32_t uHoleID)
{
    if (ePlayer >= k_MAX_PLAYERS)
    {
        return;
    }
    const double dStep = m_pEngines->GetDataBank()->GetLoopDelaySim();
    // The duration is cut down to whole simulation steps: 1 second at 0.25 per step gives 4. A
    // step length of 0 or less gives no steps instead of a division by zero.
    const uint32_t uSteps = dStep > 0.0 ? static_cast<uint32_t>(fSeconds / dStep) : 0;
    if (uSteps > 1)
    {
        m_atForceManagers[ePlayer].AddTimedForce(rForce, uSteps, uHoleID);
    }
    // The event goes out even when the time was too short for a force, that is, for 0 or 1 steps.
    m_pOutput->AddEvent(1.0f, ePlayer, E_OUTPUT_GAME_EVENTS::E_OUTPUT_GAME_EVENT_CAR_HOLE);
}
