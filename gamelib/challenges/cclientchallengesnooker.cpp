/*
 * Handles snooker contacts between cars, balls and holes and loads the balls and holes of a level.
 * RegisterCollisionCallbacks puts static adapters in the callback table, and each adapter forwards
 * to a member handler, which tests whether the contact is one of its kind before acting on it.
 * LoadObjects sends no order for a ball itself: it gives the ball to the server rules, which
 * create it. Holes are created through LoadGoalBox and registered with the rules when there are
 * any.
 */
#include "cclientchallengesnooker.h"

#include "cchallengesnooker.h"
#include "cclientchallengeloader.h"
#include "cclientchallengeoutput.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "coutputgameevent.h"
#include "cresidentcar.h"
#include "cresidentprimitive.h"
#include "csoundeventmanager.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "sorder.h"
#include "cgamelib.h"
#include "ciniloaderdescriptors.h"
#include "lcini.h"
#include "lcstring.h"
#include "screationorders.h"
#include "sdescriptordatas.h"

#include <cmath>

namespace
{
constexpr uint32_t k_aSNOOKER_SOUNDS[] = {E_SOUND_EVENT_SNOOKER_CAR_BALL,
                                          E_SOUND_EVENT_SNOOKER_BALL_BALL,
                                          E_SOUND_EVENT_SNOOKER_POINT};
constexpr uint32_t k_SNOOKER_SOUNDS = sizeof(k_aSNOOKER_SOUNDS) / sizeof(k_aSNOOKER_SOUNDS[0]);
constexpr float k_PUSH_SCALE = 4.0f;        // times the car speed to the fourth
// With the scale of 4 the cap is reached at a car speed of 10, since 4 * 10 * 10 * 10 * 10 =
// 40000.
constexpr float k_PUSH_MAX = 40000.0f;
constexpr float k_HOLE_THROW = 55.0f;       // times the car's mass
constexpr float k_HOLE_LIFT = 1000.0f;      // the throw aims this high above the table's middle
constexpr double k_HOLE_THROW_TIME = 0.3;   // seconds
// Divides the chassis speed to give the strength of the output event: a speed of 15 reports 0.5.
constexpr float k_HIT_SPEED_SCALE = 30.0f;
// OnBallBall accepts a primitive as a ball only when its creation tag has this value.
constexpr int32_t k_CREATION_ORIGIN = 5;
} // namespace

// Adapters from plain function pointers to the private handlers, which they reach through the
// friend declaration. Self casts without a check, so these functions may only stand in the
// callback table of a cClientChallengeSnooker.
struct cClientChallengeSnookerCallbacks
{
    static cClientChallengeSnooker* Self(cCollisionDispatcher* p)
    {
        return static_cast<cClientChallengeSnooker*>(p);
    }
    static bool BallHit(uint32_t uCar, uint32_t uBall, const sCollisionReport* pReport,
                        cCollisionDispatcher* pSelf)
    {
        return Self(pSelf)->OnBallHit(uCar, uBall, pReport);
    }
    static bool BallBall(uint32_t uA, uint32_t uB, const sCollisionReport* pReport,
                         cCollisionDispatcher* pSelf)
    {
        return Self(pSelf)->OnBallBall(uA, uB, pReport);
    }
    static bool CarInHole(uint32_t uCar, uint32_t uHole, const sCollisionReport* pReport,
                          cCollisionDispatcher* pSelf)
    {
        return Self(pSelf)->OnCarInHole(uCar, uHole, pReport);
    }
};

void cClientChallengeSnooker::Init(cWorldAccess* pWorldAccess, cEngines* pEngines,
                                   cClientSim* pClientSim)
{
    cClientChallenge::Init(pWorldAccess, pEngines, pClientSim);
    RegisterModeSounds(k_aSNOOKER_SOUNDS, k_SNOOKER_SOUNDS);
}

void cClientChallengeSnooker::RegisterCollisionCallbacks()
{
    cClientChallenge::RegisterCollisionCallbacks();
    using C = cClientChallengeSnookerCallbacks;
    // Both orders of a car pair are registered and share one handler that takes the car first; the
    // flag is what differs between them. Holes are residents of type E_RESIDENT_CANDY.
    m_aCallbacks[E_RESIDENT_CAR][E_RESIDENT_PRIMITIVE] = {&C::BallHit, false};
    m_aCallbacks[E_RESIDENT_PRIMITIVE][E_RESIDENT_CAR] = {&C::BallHit, true};
    m_aCallbacks[E_RESIDENT_PRIMITIVE][E_RESIDENT_PRIMITIVE] = {&C::BallBall, true};
    m_aCallbacks[E_RESIDENT_CAR][E_RESIDENT_CANDY] = {&C::CarInHole, false};
    m_aCallbacks[E_RESIDENT_CANDY][E_RESIDENT_CAR] = {&C::CarInHole, true};
}

bool cClientChallengeSnooker::OnBallHit(uint32_t uCar, uint32_t uBall,
                                        const sCollisionReport* pReport)
{
    const int32_t iHit = CheckBallHit(uCar, uBall, pReport);
    // k_BALL_HIT_TAKEN returns true without a push or a sound, and any other result that is not a
    // hit returns false.
    if (iHit != k_BALL_HIT)
    {
        return iHit == k_BALL_HIT_TAKEN;
    }
    PushBallFromCar(uCar, uBall, k_PUSH_SCALE, k_PUSH_MAX);
    const uint32_t ePlayer = PlayerOfCar(uCar);
    const cResidentCar* pCar = dynamic_cast<const cResidentCar*>(m_pWorldAccess->GetResident(uCar));
    // The push above happens for each hit, but the output event is added only when the sound was
    // played, so the two stay paired.
    if (PlayBallHitSound(ePlayer, E_SOUND_EVENT_SNOOKER_CAR_BALL, uCar, uBall) && pCar != nullptr)
    {
        m_pOutput->AddEvent(BodySpeed(pCar->GetChassisID()) / k_HIT_SPEED_SCALE, ePlayer,
                            E_OUTPUT_GAME_EVENTS::E_OUTPUT_GAME_EVENT_CAR_OBJECT);
    }
    return true;
}

bool cClientChallengeSnooker::OnBallBall(uint32_t uA, uint32_t uB,
                                         const sCollisionReport* pReport)
{
    const cResidentPrimitive* pA =
        dynamic_cast<const cResidentPrimitive*>(m_pWorldAccess->GetResident(uA));
    const cResidentPrimitive* pB =
        dynamic_cast<const cResidentPrimitive*>(m_pWorldAccess->GetResident(uB));
    if (pA == nullptr || pB == nullptr || pA->GetCreationTag() != k_CREATION_ORIGIN ||
        pB->GetCreationTag() != k_CREATION_ORIGIN ||
        !IsBetween(pReport, pA->GetMainObjectID(), pB->GetMainObjectID()))
    {
        return false;
    }
    // When just one ball is driven locally, the touch passes that on to the other, so it can
    // travel along a chain of balls. With both or neither driven nothing changes.
    if (IsLocallyDriven(uA) != IsLocallyDriven(uB))
    {
        MarkLocallyDriven(IsLocallyDriven(uA) ? uB : uA);
    }
    const P3d vMiddle = (pA->GetMatrix().GetPosition() + pB->GetMatrix().GetPosition()) * 0.5f;
    const uint32_t uVolume = 255;
    PlaySound(E_SOUND_EVENT_SNOOKER_BALL_BALL, false, &vMiddle, &uVolume, true);
    return true;
}

// Out of the pocket, up towards the middle of the table.
bool cClientChallengeSnooker::OnCarInHole(uint32_t uCar, uint32_t uHole,
                                          const sCollisionReport* pReport)
{
    if (!IsCarInHole(uCar, uHole, pReport))
    {
        return false;
    }
    const uint32_t ePlayer = PlayerOfCar(uCar);
    // The minimap is preferred as the aim; the game area stands in when the minimap's id is 0.
    const uint32_t uTarget = GetMinimap().m_uResID != 0 ? GetMinimap().m_uResID
                                                        : GetGameArea().m_uResID;
    const cResident* pTarget = uTarget != 0 ? m_pWorldAccess->GetResident(uTarget) : nullptr;
    const cResident* pHole = m_pWorldAccess->GetResident(uHole);
    // An unknown player returns false, while a known one with no target or hole returns true, so
    // the contact counts as handled though nothing is thrown.
    if (ePlayer >= k_MAX_PLAYERS || pTarget == nullptr || pHole == nullptr)
    {
        return ePlayer < k_MAX_PLAYERS; // nowhere to throw it: it stays
    }
    const P3d vAim = pTarget->GetMatrix().GetPosition() + P3d(0.0f, k_HOLE_LIFT, 0.0f);
    // With the hole at the origin and the target at (3000, 0, 0), d is (3000, 1000, 0), its length
    // about 3162 and the direction about (0.95, 0.32, 0). If both points coincide the length is 0,
    // the division is skipped and d stays zero.
    P3d d = vAim - pHole->GetMatrix().GetPosition();
    const float fLength = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (fLength > 0.0f)
    {
        d = d * (1.0f / fLength);
    }
    const sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
    const float fMass =
        m_pEngines->GetCarData(rParams.sPlayers[ePlayer].m_sPlayerInfo.eCar).m_sPhysic.fBodyMass;
    // Scaling by body mass gives light and heavy cars the same push per unit of mass; a mass of 20
    // gives a vector of length 1100.
    ThrowOutOfHole(ePlayer, d * (k_HOLE_THROW * fMass), k_HOLE_THROW_TIME, uHole);
    return true;
}

// As every mode's, but points are the snooker's own sound.
void cClientChallengeSnooker::OnValidation(const sOrder* pValidation)
{
    VoiceValidation(pValidation, E_SOUND_EVENT_SNOOKER_POINT, E_SOUND_EVENT_SNOOKER_POINT, false);
}

void cClientChallengeSnooker::LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas,
                                          uint32_t& rResidentID, cClientChallengeLoader& rLoader,
                                          uint32_t& ruLastTrackPart)
{
    lcStringAlloc sType;
    cIniLoader::ReadObjectType(rDescriptor, sType);
    cChallengeSnooker* pRules = dynamic_cast<cChallengeSnooker*>(rLoader.GetServerChallenge());
    // Cleared first, so the early returns below report no resident.
    rResidentID = 0;
    if (sType.EqualsNoCase(lcStringAlloc::FromLiteral("ball")))
    {
        if (pRules == nullptr)
        {
            return; // the host's rules make the balls; a network client gets their orders
        }
        sSnookerBall sBall;
        sBall.m_mStart = rComDatas.mPosition;
        sBall.m_sName.AssignText(rComDatas.m_sFileName.GetText());
        cIniLoader::ReadPhysicObjectOwners(&rDescriptor, sBall.m_sDatas);
        pRules->AddBall(sBall);
        // In the editor the ball is created at once, so that its object id can be returned;
        // elsewhere a ball reports 0. The ball just added is the last in the list, hence size
        // minus one.
        if (m_pEngines->m_eLauncher == E_LAUNCHER_EDITOR)
        {
            const uint32_t uIndex = pRules->GetBalls().GetSize() - 1;
            pRules->CreateBall(uIndex, 0, false);
            rResidentID = pRules->GetBalls()[uIndex].m_iObjID;
        }
        return;
    }
    if (!sType.EqualsNoCase(lcStringAlloc::FromLiteral("hole")))
    {
        cClientChallenge::LoadObjects(rDescriptor, rComDatas, rResidentID, rLoader,
                                      ruLastTrackPart);
        return;
    }
    sGoalDatas sDatas;
    const uint32_t uID =
        LoadGoalBox(rDescriptor, rComDatas, cChallengeSnooker::k_CREATION_ORIGIN, rLoader, sDatas);
    if (uID == 0)
    {
        return;
    }
    if (pRules != nullptr)
    {
        pRules->AddHole(uID, sDatas.m_uOwner);
    }
    rResidentID = uID;
}
