// cClientChallenge: what the contacts of a step make players feel and hear: the car's own
// handling of its contacts, car-car and car-object sounds and vibrations, frozen-car and shield
// pushes, rocket and mortar explosions throwing cars and loose objects, and the cars carried by animated
// objects. Orders go to this workstation's world only.
#include "cclientchallenge.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "canimmanager.h"
#include "cclientchallengeoutput.h"
#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "cengines.h"
#include "coutputgameevent.h"
#include "cresidentbreakable.h"
#include "cresidentcamera.h"
#include "cresidentcar.h"
#include "cdatabank.h"
#include "cresidentcarbonusfreeze.h"
#include "cresidentcarbonusobstacle.h"
#include "cresidentcarbonusmortar.h"
#include "cresidentcarbonusrocket.h"
#include "cresidentforceemitter.h"
#include "cresidentfromini.h"
#include "cresidentjointprimitive.h"
#include "cresidentlooping.h"
#include "cresidentprimitive.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "screationorders.h"
#include "sorder.h"

namespace
{
constexpr uint32_t k_COLLIDE_CAR_BODIES = 4; // both objects of a car-car contact carry it
// Divides a speed to get a hit strength, so a speed of 30 counts as strength 1. Sound volumes and
// pad events are both worked out from that strength; a change here shifts the two together.
constexpr float k_HIT_SPEED_SCALE = 30.0f;
// Lower bound on the speed used in FrozenCarPush: a car creeping into a frozen one at 5 pushes it
// as if it came at 20.
constexpr float k_FROZEN_MIN_SPEED = 20.0f;
// Turns that speed into the size of the push: 20 gives 20000, 30 gives 30000.
constexpr float k_FROZEN_PUSH_SCALE = 1000.0f;
constexpr float k_ROCKET_LIFT = 0.4f;          // share of the push that always lifts the car
constexpr float k_ROCKET_SPIN = 0.15f;         // roll of a car thrown by another's rocket
// Applied to what a rocket does to primitives and joint primitives. Obstacle parts take the plain
// push, and breakables have their own factor below.
constexpr float k_ROCKET_PRIMITIVE_SCALE = 2.6f;
// Shared by rockets and mortars: a breakable, whole or in pieces, takes half the computed push.
constexpr float k_EXPLOSION_BREAKABLE_SCALE = 0.5f;

float Length(const P3d& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float Dot(const P3d& a, const P3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The callbacks are static and receive the dispatcher's base type. The cast is unchecked, so they
// may be registered only in the table of a cClientChallenge or of a class derived from it; any
// other dispatcher here would be undefined behaviour.
cClientChallenge* Self(cCollisionDispatcher* pDispatcher)
{
    return static_cast<cClientChallenge*>(pDispatcher);
}
} // namespace

// The callbacks of the registration table; each receives its residents in the order of its
// name (the zone callbacks are in cclientchallengezones.cpp).
struct cClientChallengeCallbacks
{
    static bool OnCarContact(uint32_t uCar, uint32_t uOther, const sCollisionReport* pReport,
                             cCollisionDispatcher* pSelf);
    static bool OnCarCar(uint32_t uA, uint32_t uB, const sCollisionReport* pReport,
                         cCollisionDispatcher* pSelf);
    static bool OnCarPrimitive(uint32_t uCar, uint32_t uPrimitive, const sCollisionReport* pReport,
                               cCollisionDispatcher* pSelf);
    static bool OnCarJointPrimitive(uint32_t uCar, uint32_t uJoint, const sCollisionReport* pReport,
                                    cCollisionDispatcher* pSelf);
    static bool OnCarBreakable(uint32_t uCar, uint32_t uBreakable, const sCollisionReport* pReport,
                               cCollisionDispatcher* pSelf);
    static bool OnCarObstacle(uint32_t uCar, uint32_t uObstacle, const sCollisionReport* pReport,
                              cCollisionDispatcher* pSelf);
    static bool OnCarFromIni(uint32_t uCar, uint32_t uObject, const sCollisionReport* pReport,
                             cCollisionDispatcher* pSelf);
    static bool OnRocketContact(uint32_t uRocket, uint32_t uOther, const sCollisionReport* pReport,
                                cCollisionDispatcher* pSelf);
    static bool OnFreezeContact(uint32_t uFreeze, uint32_t uOther, const sCollisionReport* pReport,
                                cCollisionDispatcher* pSelf);
    static bool OnRocketCar(uint32_t uRocket, uint32_t uCar, const sCollisionReport* pReport,
                            cCollisionDispatcher* pSelf);
    static bool OnRocketPrimitive(uint32_t uRocket, uint32_t uPrimitive,
                                  const sCollisionReport* pReport, cCollisionDispatcher* pSelf);
    static bool OnRocketJointPrimitive(uint32_t uRocket, uint32_t uJoint,
                                       const sCollisionReport* pReport,
                                       cCollisionDispatcher* pSelf);
    static bool OnRocketBreakable(uint32_t uRocket, uint32_t uBreakable,
                                  const sCollisionReport* pReport, cCollisionDispatcher* pSelf);
    static bool OnRocketObstacle(uint32_t uRocket, uint32_t uObstacle,
                                 const sCollisionReport* pReport, cCollisionDispatcher* pSelf);
    static bool OnMortarCar(uint32_t uMortar, uint32_t uCar, const sCollisionReport* pReport,
                            cCollisionDispatcher* pSelf);
    static bool OnMortarPrimitive(uint32_t uMortar, uint32_t uPrimitive,
                                  const sCollisionReport* pReport, cCollisionDispatcher* pSelf);
    static bool OnMortarBreakable(uint32_t uMortar, uint32_t uBreakable,
                                  const sCollisionReport* pReport, cCollisionDispatcher* pSelf);
    static bool OnMortarObstacle(uint32_t uMortar, uint32_t uObstacle,
                                 const sCollisionReport* pReport, cCollisionDispatcher* pSelf);
    // The collision object of a breakable that an explosion touching it pushes: the first piece
    // the contact involves when broken, the first body of an intact one that moves; 0 none.
    static uint32_t ExplodedBreakablePart(const cResidentBreakable* pBreakable, uint32_t uExplosion,
                                          const sCollisionReport* pReport);
    // The first part of an obstacle that a contact involves; 0 none.
    static uint32_t ObstaclePart(const cResidentCarBonusObstacle* pObstacle,
                                 const sCollisionReport* pReport);
    // A dying mortar's explosion; "not dying" is reported and the work goes on.
    static const cResidentCarBonusMortar* ExplodingMortar(cClientChallenge* p, uint32_t uMortar);
    static P3d MortarPush(cClientChallenge* p, const cResidentCarBonusMortar* pMortar,
                          uint32_t uTarget);
    static P3d RocketPush(cClientChallenge* p, const cResidentCarBonusRocket* pRocket,
                          uint32_t uTarget);
    static const cResidentCarBonusRocket* ExplodingRocket(cClientChallenge* p, uint32_t uRocket);
    // The push of an explosion on a collision object, from the explosion object's centre.
    static P3d ExplosionPush(cClientChallenge* p, uint32_t uExplosion, uint32_t uTarget,
                             float fMaxPower, float fMinPower, float fRadius);
    static void PushPrimitive(cClientChallenge* p, uint32_t uPrimitive, const P3d& rPush);
    // A hit on the roof of a car whose shield is down vibrates its player's pad.
    static void RoofHit(cClientChallenge* p, uint32_t uCar, const cResidentCar* pCar,
                        const sCollisionReport* pReport);
    // The car of a contact whose raised shield meets the other resident (of kind T, written to
    // rpOther); shield down, a hit on the roof vibrates the pad. Null when the shield pushes
    // nothing.
    template <typename T>
    static const cResidentCar* ShieldContact(cClientChallenge* p, uint32_t uCar, uint32_t uOther,
                                             const sCollisionReport* pReport, const T*& rpOther);
    // A flying bonus touching anything but its own launcher's car starts dying here at once.
    static bool OnFlyingBonusContact(cClientChallenge* p, uint32_t uBonus, uint32_t uFlightObject,
                                     uint32_t uOther, const sCollisionReport* pReport);
    static bool OnCarLooping(uint32_t uCar, uint32_t uLooping, const sCollisionReport* pReport,
                             cCollisionDispatcher* pSelf);
    static bool OnCarCamera(uint32_t uCar, uint32_t uCamera, const sCollisionReport* pReport,
                            cCollisionDispatcher* pSelf);
    static bool OnCarForceEmitter(uint32_t uCar, uint32_t uEmitter, const sCollisionReport* pReport,
                                  cCollisionDispatcher* pSelf);
    static bool OnCarWater(uint32_t uCar, uint32_t uWater, const sCollisionReport* pReport,
                           cCollisionDispatcher* pSelf);

    static P3d BodyVelocity(cClientChallenge* p, const cResidentCar* pCar);
    static P3d FrozenCarPush(cClientChallenge* p, const cResidentCar* pFrozen,
                             const cResidentCar* pOther);
    static void PlayCarCarEffect(cClientChallenge* p, const cResidentCar* pA,
                                 const cResidentCar* pB);
    // Two car bodies touching: one knock per lasting contact, frozen cars pushed.
    static void GuardCarCar(cClientChallenge* p, const cResidentCar* pA, const cResidentCar* pB);
    // The push of a car's raised shield on a collision object, from the shield's centre.
    static P3d ShieldPush(cClientChallenge* p, const cResidentCar* pCar, uint32_t uTarget);
    // A raised shield of pShield touching pPushed's body box throws pPushed's player off.
    static bool PushCarWithShield(cClientChallenge* p, const cResidentCar* pShield,
                                  const cResidentCar* pPushed, const sCollisionReport* pReport);
};

// Fills the dispatch table, which is indexed by the resident types of the two objects in contact.
// A callback for two different types needs both cells, because a contact can name its residents in
// either order.
void cClientChallenge::RegisterCollisionCallbacks()
{
    // The second cell carries true to mark the mirrored order, which lets each callback receive
    // its residents in the order of its name. Writing just one of the two cells would leave the
    // contact unhandled when it is reported the other way round.
    auto Pair = [this](uint32_t eA, uint32_t eB, tCollisionCallback pfn)
    {
        m_aCallbacks[eA][eB] = {pfn, false};
        m_aCallbacks[eB][eA] = {pfn, true};
    };
    using C = cClientChallengeCallbacks;
    // A catch-all entry sits in the row of the type whose callback wants every kind of partner. It
    // is written once, with no mirror, since k_ANY_CONTACT is not the type of a resident.
    m_aCallbacks[E_RESIDENT_CAR][k_ANY_CONTACT] = {&C::OnCarContact, false};
    Pair(E_RESIDENT_CAR, E_RESIDENT_LOOPING, &C::OnCarLooping);
    Pair(E_RESIDENT_CAR, E_RESIDENT_CAMERA, &C::OnCarCamera);
    Pair(E_RESIDENT_CAR, E_RESIDENT_FORCEEMITTER, &C::OnCarForceEmitter);
    // Both types are equal, so there is a single cell and Pair would write it twice. OnCarCar
    // tries the shield of each car against the other, so it works whichever car comes first.
    m_aCallbacks[E_RESIDENT_CAR][E_RESIDENT_CAR] = {&C::OnCarCar, true};
    Pair(E_RESIDENT_CAR, E_RESIDENT_PRIMITIVE, &C::OnCarPrimitive);
    Pair(E_RESIDENT_CAR, E_RESIDENT_JOINTPRIMITIVE, &C::OnCarJointPrimitive);
    Pair(E_RESIDENT_CAR, E_RESIDENT_BREAKABLE, &C::OnCarBreakable);
    Pair(E_RESIDENT_CAR, E_RESIDENT_CARBONUSOBSTACLE, &C::OnCarObstacle);
    Pair(E_RESIDENT_CAR, E_RESIDENT_WATER, &C::OnCarWater);
    Pair(E_RESIDENT_CAR, E_RESIDENT_FROMINI, &C::OnCarFromIni);
    // The catch-all entries of rockets and freeze bonuses end their flight at the first suitable
    // contact. The rocket pairs below deal with the next phase: they act on a rocket that is
    // already dying, through its explosion sphere.
    m_aCallbacks[E_RESIDENT_CARBONUSROCKET][k_ANY_CONTACT] = {&C::OnRocketContact, false};
    m_aCallbacks[E_RESIDENT_CARBONUSFREEZE][k_ANY_CONTACT] = {&C::OnFreezeContact, false};
    Pair(E_RESIDENT_CARBONUSROCKET, E_RESIDENT_CAR, &C::OnRocketCar);
    Pair(E_RESIDENT_CARBONUSROCKET, E_RESIDENT_PRIMITIVE, &C::OnRocketPrimitive);
    Pair(E_RESIDENT_CARBONUSROCKET, E_RESIDENT_JOINTPRIMITIVE, &C::OnRocketJointPrimitive);
    Pair(E_RESIDENT_CARBONUSROCKET, E_RESIDENT_BREAKABLE, &C::OnRocketBreakable);
    Pair(E_RESIDENT_CARBONUSROCKET, E_RESIDENT_CARBONUSOBSTACLE, &C::OnRocketObstacle);
    Pair(E_RESIDENT_CARBONUSMORTAR, E_RESIDENT_CAR, &C::OnMortarCar);
    Pair(E_RESIDENT_CARBONUSMORTAR, E_RESIDENT_PRIMITIVE, &C::OnMortarPrimitive);
    Pair(E_RESIDENT_CARBONUSMORTAR, E_RESIDENT_BREAKABLE, &C::OnMortarBreakable);
    Pair(E_RESIDENT_CARBONUSMORTAR, E_RESIDENT_CARBONUSOBSTACLE, &C::OnMortarObstacle);
}

// Adds the push to the player's force manager instead of applying it to the car body. An index
// outside the player range is dropped silently, and callers rely on this: several pass the result
// of PlayerOfCar straight in, for cars that may have no player.
void cClientChallenge::PushPlayer(uint32_t ePlayer, const P3d& rPush)
{
    if (ePlayer < k_MAX_PLAYERS)
    {
        m_atForceManagers[ePlayer].AddImpulse(rPush);
    }
}

// Returns true when the raised shield sphere itself met the primitive's main object and the push
// was ordered. OnCarPrimitive takes true as "dealt with" and skips its roof knock, so a shielded
// hit makes no knock sound. With the shield down, or when another part of the car touched, nothing
// happens and the result is false.
bool cClientChallenge::PushPrimitiveWithShield(const sCollisionReport* pReport, uint32_t uCarID,
                                               uint32_t uPrimitiveID)
{
    const cResidentCar* pCar = cResidentCar::Of(m_pWorldAccess->GetResident(uCarID));
    const cResident* pPrimitive = m_pWorldAccess->GetResident(uPrimitiveID);
    if (pCar == nullptr || pPrimitive == nullptr || !pCar->IsShieldUp() ||
        !IsBetween(pReport, pCar->GetShieldSphereID(), pPrimitive->GetMainObjectID()))
    {
        return false;
    }
    cClientChallengeCallbacks::PushPrimitive(
        this, uPrimitiveID,
        cClientChallengeCallbacks::ShieldPush(this, pCar, pPrimitive->GetMainObjectID()));
    return true;
}

namespace
{
// Push along d whose size falls linearly from fMaxPower at distance 0 to fMinPower at fRadius.
// With powers 100 and 20, radius 10 and scale 1, a distance of 5 gives 100 - 80 * 0.5 = 60. The
// distance is passed separately from d because the shield measures it differently from the length
// of d.
P3d PushAlong(const P3d& d, float fDistance, float fMaxPower, float fMinPower, float fRadius,
              float fScale)
{
    // Written as a negated comparison so that a NaN radius is refused along with zero and negative
    // ones; it would otherwise spoil the division below.
    if (!(fRadius > 0.0f))
    {
        return P3d(0.0f, 0.0f, 0.0f);
    }
    // The line goes on falling beyond the radius: with the powers above it reaches 0 at distance
    // 12.5. Without the clamp a target farther out would get a negative size and be pulled towards
    // the centre.
    const float fMagnitude =
        std::max(0.0f, fScale * (fMaxPower + (fMinPower - fMaxPower) * fDistance / fRadius));
    // Coinciding centres give no direction. The fallback multiplies a zero vector, so the push is
    // zero instead of a division by zero.
    const float fLength = Length(d);
    return fLength > 0.0f ? d * (fMagnitude / fLength) : d * fMagnitude;
}
} // namespace

// Measures from centre to centre and ignores the size of the target. A big object touched at its
// edge can therefore have its centre outside the radius and get less than fMinPower: with powers
// 100 and 20 and radius 10, a centre at 11 gives 12.
P3d cClientChallenge::ComputeExplosionPush(const P3d& rCentre, const P3d& rTarget, float fMaxPower,
                                           float fMinPower, float fRadius)
{
    const P3d d = rTarget - rCentre;
    return PushAlong(d, Length(d), fMaxPower, fMinPower, fRadius, 1.0f);
}

P3d cClientChallenge::ComputeShieldPush(const P3d& rShield, const P3d& rTarget, float fTargetRadius,
                                        float fMaxPower, float fMinPower, float fShieldRadius)
{
    const P3d d = rTarget - rShield;
    const float fLength = Length(d);
    // Only a target whose centre lies outside the shield is measured to its near side. Once the
    // centre is inside, at 2.8 for example, the centre distance is used as it is.
    const float fDistance = fLength > fShieldRadius ? fLength - fTargetRadius : fLength;
    return PushAlong(d, fDistance, fMaxPower, fMinPower, fShieldRadius, 5.0f);
}

// Projects the offset from car to object on row 2 of the car's matrix, which serves as its forward
// axis. The object's centre decides, not the point of contact, and an object exactly beside the
// car gives 0 and so counts as not in front.
bool cClientChallenge::IsInFrontOfCar(uint32_t uObjectID, const cResidentCar* pCar) const
{
    lgMatrix mObject;
    m_pEngines->GetCollision()->GetObjectMatrix(uObjectID, mObject);
    const lgMatrix& mCar = pCar->GetMatrix();
    return Dot(mObject.GetPosition() - mCar.GetPosition(), mCar.GetRow(2)) > 0.0f;
}

// Returns k_MAX_PLAYERS for "no team", both for a player index out of range and for a stored team
// outside 0 to k_MAX_PLAYERS - 1. Two players without a team thus get equal values, so a caller
// comparing teams must rule that value out first.
int32_t cClientChallenge::GetPlayerTeam(uint32_t ePlayer) const
{
    if (ePlayer >= k_MAX_PLAYERS)
    {
        return static_cast<int32_t>(k_MAX_PLAYERS);
    }
    const int32_t iTeam = m_pEngines->GetDataBank()
                              ->GetLocalGameParams()
                              .sPlayers[ePlayer]
                              .m_sPlayerInfo.m_eTeam.Get();
    return iTeam >= 0 && iTeam < static_cast<int32_t>(k_MAX_PLAYERS)
               ? iTeam
               : static_cast<int32_t>(k_MAX_PLAYERS);
}

// Changes the owner by applying an order to this world, not by writing to the resident. If no
// order can be had, the owner stays as it was and the caller is not told.
void cClientChallenge::SetOwnerLocal(uint32_t uResidentID, int32_t eOwner)
{
    sOrderOwner* pOrder = NewOrderOf<sOrderOwner>(uResidentID);
    if (pOrder != nullptr)
    {
        pOrder->m_iOwner = eOwner;
        ApplyLocal(pOrder, true);
    }
}

// Returns the index of the piece, not its body ID; -1 means that no piece is involved. When the
// report involves two pieces of the same object, the lower index wins. A null breakable is
// allowed: the loop condition tests it before asking for the count.
int32_t cClientChallenge::GetContactPiece(const cResidentBreakable* pBreakable,
                                          const sCollisionReport* pReport)
{
    for (uint32_t k = 0; pBreakable != nullptr && k < pBreakable->GetPieceCount(); ++k)
    {
        if (Involves(pReport, pBreakable->GetPieceBodyID(k)))
        {
            return static_cast<int32_t>(k);
        }
    }
    return -1;
}

// The roof capsule counts whether the shield is up or down, the shield sphere only while it is
// raised. A roof ID of 0 stands for no capsule and is ruled out first, so that it is not looked
// for in the report. A null car gives false.
bool cClientChallenge::IsRoofOrShieldContact(const cResidentCar* pCar,
                                             const sCollisionReport* pReport)
{
    return pCar != nullptr &&
           ((pCar->GetRoofCapsuleID() != 0 && Involves(pReport, pCar->GetRoofCapsuleID())) ||
            (pCar->IsShieldUp() && Involves(pReport, pCar->GetShieldSphereID())));
}

// Builds the same order as PushPrimitive of the callbacks, but lets the caller choose the flag
// handed to ApplyLocal, where PushPrimitive passes false. When no order can be had the push is
// lost.
void cClientChallenge::PushObjectLocal(uint32_t uResidentID, const P3d& rForce, bool bLocal)
{
    sOrderPush* pPush = NewOrderOf<sOrderPush>(uResidentID);
    if (pPush != nullptr)
    {
        pPush->m_afForce[0] = rForce.x;
        pPush->m_afForce[1] = rForce.y;
        pPush->m_afForce[2] = rForce.z;
        pPush->m_uFlag = 1;
        ApplyLocal(pPush, bLocal);
    }
}

// Returns the resident a tracker order is about and writes the team of the player named in it. For
// any other order the result is 0 and rTeam keeps its former value, so callers must test the
// result before they read the team. The order itself must not be null.
uint32_t cClientChallenge::GetTrackedObject(const sOrder* pOrder, int32_t& rTeam) const
{
    // The type is compared before the cast, because the fields read below exist only in this kind
    // of order.
    const sOrderTrackerOwner* pTracker = pOrder->GetType() == sOrderTrackerOwner::k_TYPE
                                             ? OrderAs<sOrderTrackerOwner>(pOrder)
                                             : nullptr;
    // The player is signed in the order. Negative values have to be refused here, before the cast
    // to unsigned that follows.
    if (pTracker == nullptr || pTracker->m_uZero != 0 || pTracker->m_iPlayer < 0 ||
        pTracker->m_iPlayer >= static_cast<int32_t>(k_MAX_PLAYERS))
    {
        return 0;
    }
    rTeam = GetPlayerTeam(static_cast<uint32_t>(pTracker->m_iPlayer));
    return pTracker->m_uResidentID;
}

bool cClientChallenge::ListHolds(const lcArray<uint32_t>& rList, uint32_t uID)
{
    for (uint32_t u = 0; u < rList.GetSize(); ++u)
    {
        if (rList[u] == uID)
        {
            return true;
        }
    }
    return false;
}

// Removes one entry at most: the search runs from the end, so of several equal IDs the last one
// goes and the others stay. The result tells whether anything was removed.
bool cClientChallenge::ListRemove(lcArray<uint32_t>& rList, uint32_t uID)
{
    // The test comes before the decrement, so index 0 is still visited and an empty list ends at
    // once. A plain "u >= 0" would hold forever with an unsigned index.
    for (uint32_t u = rList.GetSize(); u-- > 0;)
    {
        if (rList[u] == uID)
        {
            rList.RemoveRange(u, u + 1);
            return true;
        }
    }
    return false;
}

// Reads one integer out of the raw record carried by a breakable's creation order. Orders of other
// types give 0, which a record may hold too, so the result alone does not tell the two cases
// apart.
int32_t cClientChallenge::GetBreakableOrigin(const sOrder* pOrder)
{
    constexpr uint32_t k_ORIGIN_AT = 528; // of the breakable record in the order
    const sOrderBreakableCreate* pCreate = pOrder->GetType() == sOrderBreakableCreate::k_TYPE
                                               ? OrderAs<sOrderBreakableCreate>(pOrder)
                                               : nullptr;
    int32_t iOrigin = 0;
    if (pCreate != nullptr)
    {
        // Copied bytewise because the record is raw data: reading it through an int32_t pointer
        // would depend on its alignment and break the aliasing rules. The record must reach at
        // least 4 bytes past the offset.
        std::memcpy(&iOrigin, pCreate->m_aDatas + k_ORIGIN_AT, sizeof(iOrigin));
    }
    return iOrigin;
}

// Passes an owner from one of two touching objects to the other, when exactly one of them has a
// valid owner. The four arrays are parallel: index 0 and index 1 each describe one object. The
// result is true when an owner was handed over.
bool cClientChallenge::SpreadOwner(const uint32_t auIDs[2],
                                   cResidentBreakable* const apBreakables[2],
                                   const int32_t aeOwners[2], const int32_t aiPieces[2])
{
    const bool bOwned0 = aeOwners[0] >= 0 && aeOwners[0] < static_cast<int32_t>(k_MAX_PLAYERS);
    const bool bOwned1 = aeOwners[1] >= 0 && aeOwners[1] < static_cast<int32_t>(k_MAX_PLAYERS);
    // Equal flags mean that both are owned or that neither is; in both cases there is nothing to
    // hand over.
    if (bOwned0 == bOwned1)
    {
        return false; // an owner is never overwritten
    }
    // The receiver is the unowned side. With owners {1, -1}, bOwned0 is true, uTo becomes 1 and
    // the owner is read from index 0, so object 1 gets owner 1.
    const uint32_t uTo = bOwned0 ? 1 : 0;
    const int32_t eOwner = aeOwners[1 - uTo];
    // A valid piece index marks that one piece of a breakable directly. Without one, the whole
    // resident changes owner through an order.
    if (aiPieces[uTo] >= 0 && apBreakables[uTo] != nullptr)
    {
        apBreakables[uTo]->SetPieceOwner(static_cast<uint32_t>(aiPieces[uTo]), eOwner);
    }
    else
    {
        SetOwnerLocal(auIDs[uTo], eOwner);
    }
    return true;
}

// The callback struct is defined in this source file, so this member and the three after it are
// the way for code elsewhere to run the standard handling of a pair, for instance from a callback
// of its own. The argument order is that of the callback, and so is the result.
bool cClientChallenge::RunBaseCarPrimitive(uint32_t uCar, uint32_t uPrimitive,
                                           const sCollisionReport* pReport)
{
    return cClientChallengeCallbacks::OnCarPrimitive(uCar, uPrimitive, pReport, this);
}

bool cClientChallenge::RunBaseCarBreakable(uint32_t uCar, uint32_t uBreakable,
                                           const sCollisionReport* pReport)
{
    return cClientChallengeCallbacks::OnCarBreakable(uCar, uBreakable, pReport, this);
}

bool cClientChallenge::RunBaseRocketBreakable(uint32_t uRocket, uint32_t uBreakable,
                                              const sCollisionReport* pReport)
{
    return cClientChallengeCallbacks::OnRocketBreakable(uRocket, uBreakable, pReport, this);
}

bool cClientChallenge::RunBaseRocketPrimitive(uint32_t uRocket, uint32_t uPrimitive,
                                              const sCollisionReport* pReport)
{
    return cClientChallengeCallbacks::OnRocketPrimitive(uRocket, uPrimitive, pReport, this);
}

// Strength and radius come from the shield bonus data, the positions from the collision engine, so
// any collision object can be the target: a chassis, a primitive or a single piece. The caller
// must have checked that the shield is up and that the target exists.
P3d cClientChallengeCallbacks::ShieldPush(cClientChallenge* p, const cResidentCar* pCar,
                                          uint32_t uTarget)
{
    const cEngineODECollision* pCollision = p->m_pEngines->GetCollision();
    lgMatrix mShield, mTarget;
    pCollision->GetObjectMatrix(pCar->GetShieldSphereID(), mShield);
    pCollision->GetObjectMatrix(uTarget, mTarget);
    // Needed for the radius of the target alone. The centre is filled in by the call but not used,
    // because the distance is taken to the position in the target's matrix.
    P3d vCentre;
    float fRadius = 0.0f;
    pCollision->GetBoundingSphere(uTarget, vCentre, fRadius);
    const sCarBonusShield* pShield = static_cast<const sCarBonusShield*>(
        p->m_pEngines->GetCarBonusData(E_CARBONUS_TYPE(E_CARBONUS_TYPE::E_CARBONUS_TYPE_SHIELD)));
    return cClientChallenge::ComputeShieldPush(mShield.GetPosition(), mTarget.GetPosition(),
                                               fRadius, pShield->MaxPower, pShield->MinPower,
                                               pShield->ShieldRadius);
}

// One direction of a car-car shield contact; OnCarCar calls it twice with the cars exchanged. The
// shield sphere of one car must meet the chassis of the other, so two shields touching each other
// push nobody.
bool cClientChallengeCallbacks::PushCarWithShield(cClientChallenge* p, const cResidentCar* pShield,
                                                  const cResidentCar* pPushed,
                                                  const sCollisionReport* pReport)
{
    if (!pShield->IsShieldUp() ||
        !cClientChallenge::IsBetween(pReport, pPushed->GetChassisID(), pShield->GetShieldSphereID()))
    {
        return false;
    }
    const uint32_t ePlayer = p->PlayerOfCar(pPushed->GetResidentID());
    p->PushPlayer(ePlayer, ShieldPush(p, pShield, pPushed->GetChassisID()));
    // The event needs a valid player index, unlike PushPlayer, which checks for itself. A pushed
    // car without a player still gives true.
    if (ePlayer < cClientChallenge::k_MAX_PLAYERS)
    {
        p->m_pOutput->AddEvent(1.0f, ePlayer, E_OUTPUT_GAME_EVENTS::E_OUTPUT_GAME_EVENT_SHIELD_HIT);
    }
    return true;
}

// Asks the physics engine for the current linear velocity of the chassis. The car must not be
// null.
P3d cClientChallengeCallbacks::BodyVelocity(cClientChallenge* p, const cResidentCar* pCar)
{
    sPhysicObjectState sState;
    p->m_pEngines->GetPhysics()->GetPhysicObjectState(pCar->GetChassisID(), sState);
    return sState.m_vLinearVelocity;
}

// Runs for a contact of a car with any kind of resident and leaves the work to the car itself. It
// gives true even if the car has gone from the world in the meantime.
bool cClientChallengeCallbacks::OnCarContact(uint32_t uCar, uint32_t uOther,
                                             const sCollisionReport* pReport,
                                             cCollisionDispatcher* pSelf)
{
    cResidentCar* pCar =
        cResidentCar::Of(Self(pSelf)->m_pWorldAccess->GetResident(uCar));
    if (pCar != nullptr)
    {
        pCar->OnCollision(*pReport);
    }
    return true;
}

// Pushes the frozen car straight away from the car that drives into it. With the frozen car 10
// ahead on z and the other coming at 5, the speed is raised to 20 and the push is (0, 0, 10) * (20
// * 1000 / 10) = (0, 0, 20000).
P3d cClientChallengeCallbacks::FrozenCarPush(cClientChallenge* p, const cResidentCar* pFrozen,
                                             const cResidentCar* pOther)
{
    const P3d d = pFrozen->GetMatrix().GetPosition() - pOther->GetMatrix().GetPosition();
    const P3d v = BodyVelocity(p, pOther);
    const float fLength = Length(d);
    // A car moving away from the frozen one, or across the line between them, does not push.
    // Without this test a frozen car would be thrown off again while the other is already backing
    // out. The length test protects the division below.
    if (Dot(d, v) <= 0.0f || fLength == 0.0f)
    {
        return P3d(0.0f, 0.0f, 0.0f);
    }
    return d * (std::max(Length(v), k_FROZEN_MIN_SPEED) * k_FROZEN_PUSH_SCALE / fLength);
}

void cClientChallengeCallbacks::PlayCarCarEffect(cClientChallenge* p, const cResidentCar* pA,
                                                 const cResidentCar* pB)
{
    // Uses the difference of the velocities, so two cars driving side by side at the same speed
    // barely count, while two meeting head-on at 15 each give 30 / 30 = 1.
    const float m = Length(BodyVelocity(p, pA) - BodyVelocity(p, pB)) / k_HIT_SPEED_SCALE;
    const P3d vMiddle = (pA->GetMatrix().GetPosition() + pB->GetMatrix().GetPosition()) * 0.5f;
    // A touch with no relative speed still sounds at 100. A relative speed of 6 gives 0.2 * 155 +
    // 100 = 131, and from 30 upwards the volume stays at 255.
    const uint32_t uVolume = std::min(255u, static_cast<uint32_t>(m * 155.0f + 100.0f));
    p->PlaySound(E_SOUND_EVENT_CAR_CAR, false, &vMiddle, &uVolume, false);
    const int32_t eHit = E_OUTPUT_GAME_EVENTS::E_OUTPUT_GAME_EVENT_CAR_OBJECT;
    // Both players feel the same strength, whichever car caused the hit. Unlike the volume, the
    // strength has no upper limit here.
    for (const cResidentCar* pCar : {pA, pB})
    {
        const uint32_t ePlayer = p->PlayerOfCar(pCar->GetResidentID());
        if (ePlayer < cClientChallenge::k_MAX_PLAYERS)
        {
            p->m_pOutput->AddEvent(m, ePlayer, eHit);
        }
    }
}

// One sound per lasting contact: a guard of either car that already follows the other car is
// re-armed; otherwise a free guard takes the contact and plays the effect.
bool cClientChallengeCallbacks::OnCarCar(uint32_t uA, uint32_t uB, const sCollisionReport* pReport,
                                         cCollisionDispatcher* pSelf)
{
    cClientChallenge* p = Self(pSelf);
    const cResidentCar* pA = cResidentCar::Of(p->m_pWorldAccess->GetResident(uA));
    const cResidentCar* pB = cResidentCar::Of(p->m_pWorldAccess->GetResident(uB));
    if (pA == nullptr || pB == nullptr)
    {
        return false;
    }
    const cEngineODECollision* pCollision = p->m_pEngines->GetCollision();
    // Both objects in contact must carry the car-body bit. Without this test a contact of some
    // other part, such as a shield sphere, could set off the metal knock and the frozen-car push.
    const bool bBodies =
        (pCollision->GetCollisionObjectSettings(pReport->m_uFirstObjectID).m_uCollideBits &
         k_COLLIDE_CAR_BODIES) != 0 &&
        (pCollision->GetCollisionObjectSettings(pReport->m_uSecondObjectID).m_uCollideBits &
         k_COLLIDE_CAR_BODIES) != 0;
    if (bBodies)
    {
        GuardCarCar(p, pA, pB);
    }
    // A report names one pair of objects, so it can match one direction at most. The second call
    // is skipped when B's shield has pushed A.
    return PushCarWithShield(p, pB, pA, pReport) || PushCarWithShield(p, pA, pB, pReport);
}

void cClientChallengeCallbacks::GuardCarCar(cClientChallenge* p, const cResidentCar* pA,
                                            const cResidentCar* pB)
{
    const uint32_t uA = pA->GetResidentID();
    const uint32_t uB = pB->GetResidentID();
    const uint32_t ePA = p->PlayerOfCar(uA);
    const uint32_t ePB = p->PlayerOfCar(uB);
    // A guard belongs to a player, not to a car. A car without a player has a null guard and
    // leaves the contact to the guard of the other car.
    cClientChallenge::sCarContactGuard* pGA =
        ePA < cClientChallenge::k_MAX_PLAYERS ? &p->m_asCarContactGuards[ePA] : nullptr;
    cClientChallenge::sCarContactGuard* pGB =
        ePB < cClientChallenge::k_MAX_PLAYERS ? &p->m_asCarContactGuards[ePB] : nullptr;
    // Guards already following this very pair are looked for before free ones. In the other order,
    // a contact that lasts would find the second player's guard free and play the knock again.
    if (pGB != nullptr && pGB->m_uActive != 0 && pGB->m_uOtherCar == uA)
    {
        *pGB = {1, 0, uA};
    }
    else if (pGA != nullptr && pGA->m_uActive != 0 && pGA->m_uOtherCar == uB)
    {
        *pGA = {1, 0, uB};
    }
    else if (pGA != nullptr && pGA->m_uActive == 0)
    {
        *pGA = {1, 0, uB};
        // One guard is enough for the pair, so B's stays free for a knock with a third car. If A's
        // guard is busy with car C, B's takes the contact instead; if both are busy with other
        // cars, this contact stays silent.
        PlayCarCarEffect(p, pA, pB);
    }
    else if (pGB != nullptr && pGB->m_uActive == 0)
    {
        *pGB = {1, 0, uA};
        PlayCarCarEffect(p, pA, pB);
    }
    // A counter of 0 or more means frozen. This runs outside the guards, so a frozen car is pushed
    // for each report of a lasting contact, not just the first. Two frozen cars can both be
    // pushed.
    if (pA->GetFreezeCounter() >= 0)
    {
        p->PushPlayer(ePA, FrozenCarPush(p, pA, pB));
    }
    if (pB->GetFreezeCounter() >= 0)
    {
        p->PushPlayer(ePB, FrozenCarPush(p, pB, pA));
    }
}

// The raised shield is tried first, then the roof capsule. A knock needs the roof to meet the
// primitive's main object, the object to be in front of the car and the car to have a player. The
// result is true as soon as the roof contact is established, even if no sound follows.
bool cClientChallengeCallbacks::OnCarPrimitive(uint32_t uCar, uint32_t uPrimitive,
                                               const sCollisionReport* pReport,
                                               cCollisionDispatcher* pSelf)
{
    cClientChallenge* p = Self(pSelf);
    if (p->PushPrimitiveWithShield(pReport, uCar, uPrimitive))
    {
        return true;
    }
    const cResidentCar* pCar =
        dynamic_cast<const cResidentCar*>(p->m_pWorldAccess->GetResident(uCar));
    const cResident* pPrimitive = p->m_pWorldAccess->GetResident(uPrimitive);
    if (pCar == nullptr || pPrimitive == nullptr ||
        !cClientChallenge::IsBetween(pReport, pCar->GetRoofCapsuleID(),
                                     pPrimitive->GetMainObjectID()))
    {
        return false;
    }
    // Something touching the roof from behind or exactly from the side is accepted without sound,
    // vibration or guard.
    if (!p->IsInFrontOfCar(pPrimitive->GetMainObjectID(), pCar))
    {
        return true;
    }
    const uint32_t ePlayer = p->PlayerOfCar(uCar);
    if (ePlayer >= cClientChallenge::k_MAX_PLAYERS)
    {
        return true;
    }
    cClientChallenge::sHitGuard& rGuard = p->m_asHitGuards[ePlayer];
    // The guard keeps a lasting contact from playing the knock on each report. It does not
    // remember which object it follows, so a second object hit while it is active is silent too,
    // unlike in a car-car contact.
    if (rGuard.m_uActive == 0)
    {
        // Only the speed of the car counts: an object falling on a car at rest gives strength 0
        // and the minimum volume.
        const float m = Length(BodyVelocity(p, pCar)) / k_HIT_SPEED_SCALE;
        const P3d vMiddle =
            (pCar->GetMatrix().GetPosition() + pPrimitive->GetMatrix().GetPosition()) * 0.5f;
        // Volume runs from 50 at rest to 200 at speed 30, where it is capped; a speed of 15 gives
        // 0.5 * 150 + 50 = 125.
        const uint32_t uVolume = std::min(200u, static_cast<uint32_t>(m * 150.0f + 50.0f));
        p->PlaySound(E_SOUND_EVENT_GENERIC_CAR_OBJECT, false, &vMiddle, &uVolume, false);
        p->m_pOutput->AddEvent(m, ePlayer, E_OUTPUT_GAME_EVENTS::E_OUTPUT_GAME_EVENT_CAR_OBJECT);
    }
    // Armed on each contact, including those that played nothing, so the guard keeps being renewed
    // while the car goes on touching.
    rGuard = {1, 0};
    return true;
}

// A raised shield pushes a joint primitive that takes forces.
bool cClientChallengeCallbacks::OnCarJointPrimitive(uint32_t uCar, uint32_t uJoint,
                                                    const sCollisionReport* pReport,
                                                    cCollisionDispatcher* pSelf)
{
    cClientChallenge* p = Self(pSelf);
    const cResidentCar* pCar =
        dynamic_cast<const cResidentCar*>(p->m_pWorldAccess->GetResident(uCar));
    const cResidentJointPrimitive* pJoint =
        dynamic_cast<const cResidentJointPrimitive*>(p->m_pWorldAccess->GetResident(uJoint));
    // Tests the joint's physic object instead of the main object used for other primitives, and
    // the push is measured to that same object. Joints that do not receive forces are left alone,
    // and a roof hit has no effect here.
    if (pCar == nullptr || pJoint == nullptr || !pJoint->IsReceiveForce() || !pCar->IsShieldUp() ||
        !cClientChallenge::IsBetween(pReport, pCar->GetShieldSphereID(),
                                     pJoint->GetPhysicObjectID()))
    {
        return false;
    }
    PushPrimitive(p, uJoint, ShieldPush(p, pCar, pJoint->GetPhysicObjectID()));
    return true;
}

// Shared first half of the breakable and obstacle callbacks. Null covers three cases: a resident
// missing or of the wrong kind, a lowered shield, and a raised shield that is not part of the
// contact. rpOther can be set even then, so callers must go by the returned car.
template <typename T>
const cResidentCar* cClientChallengeCallbacks::ShieldContact(cClientChallenge* p, uint32_t uCar,
                                                            uint32_t uOther,
                                                            const sCollisionReport* pReport,
                                                            const T*& rpOther)
{
    const cResidentCar* pCar =
        dynamic_cast<const cResidentCar*>(p->m_pWorldAccess->GetResident(uCar));
    rpOther = dynamic_cast<const T*>(p->m_pWorldAccess->GetResident(uOther));
    if (pCar == nullptr || rpOther == nullptr)
    {
        return nullptr;
    }
    // Roof vibration and shield push exclude each other: with the shield raised, a contact on the
    // roof does nothing for these objects.
    if (!pCar->IsShieldUp())
    {
        RoofHit(p, uCar, pCar, pReport);
        return nullptr;
    }
    // Asks only whether the shield takes part. Which piece or part is on the other side is left to
    // the caller, since such an object has several collision objects.
    return cClientChallenge::Involves(pReport, pCar->GetShieldSphereID()) ? pCar : nullptr;
}

// Shield down, a hit on the roof vibrates the pad; a raised shield pushes the piece it touches,
// or the whole object while it is intact and moves.
bool cClientChallengeCallbacks::OnCarBreakable(uint32_t uCar, uint32_t uBreakable,
                                               const sCollisionReport* pReport,
                                               cCollisionDispatcher* pSelf)
{
    cClientChallenge* p = Self(pSelf);
    const cResidentBreakable* pBreakable = nullptr;
    const cResidentCar* pCar = ShieldContact(p, uCar, uBreakable, pReport, pBreakable);
    if (pCar == nullptr)
    {
        return false;
    }
    // A broken object consists of separate bodies, so the force goes directly to the body of the
    // touched piece. An order addressed to the resident would not say which piece is meant.
    if (pBreakable->IsBroken())
    {
        const int32_t iPiece = cClientChallenge::GetContactPiece(pBreakable, pReport);
        // The shield is involved but none of the pieces is, so there is no body to push.
        if (iPiece < 0)
        {
            return false;
        }
        const uint32_t uPiece = pBreakable->GetPieceBodyID(static_cast<uint32_t>(iPiece));
        p->m_pEngines->AddPhysicObjectForce(uPiece, ShieldPush(p, pCar, uPiece));
        return true;
    }
    if (!pBreakable->HasBody())
    {
        return false;
    }
    // While whole, the object is pushed like a primitive, by an order to the resident.
    PushPrimitive(p, uBreakable, ShieldPush(p, pCar, pBreakable->GetMainObjectID()));
    return true;
}

// Shield down, a hit on the roof vibrates the pad; a raised shield pushes the part it touches.
bool cClientChallengeCallbacks::OnCarObstacle(uint32_t uCar, uint32_t uObstacle,
                                              const sCollisionReport* pReport,
                                              cCollisionDispatcher* pSelf)
{
    cClientChallenge* p = Self(pSelf);
    const cResidentCarBonusObstacle* pObstacle = nullptr;
    const cResidentCar* pCar = ShieldContact(p, uCar, uObstacle, pReport, pObstacle);
    if (pCar == nullptr)
    {
        return false;
    }
    // The force goes to the touched part alone, and the push is measured to the centre of that
    // part, not to the obstacle as a whole.
    const uint32_t uPart = ObstaclePart(pObstacle, pReport);
    if (uPart == 0)
    {
        return false;
    }
    p->m_pEngines->AddPhysicObjectForce(uPart, ShieldPush(p, pCar, uPart));
    return true;
}

// Registers the car as carried by the animated object it stands on or leans against. It takes the
// chassis meeting the object's main object; a touch of the roof or shield does not count, and
// neither does an object that is not animated.
bool cClientChallengeCallbacks::OnCarFromIni(uint32_t uCar, uint32_t uObject,
                                             const sCollisionReport* pReport,
                                             cCollisionDispatcher* pSelf)
{
    cClientChallenge* p = Self(pSelf);
    const cResidentCar* pCar =
        dynamic_cast<const cResidentCar*>(p->m_pWorldAccess->GetResident(uCar));
    const cResident* pObject = p->m_pWorldAccess->GetResident(uObject);
    if (pCar == nullptr || pObject == nullptr || !p->m_pAnimManager->IsAnimated(uObject) ||
        !cClientChallenge::IsBetween(pReport, pCar->GetChassisID(), pObject->GetMainObjectID()))
    {
        return false;
    }
    p->m_pAnimManager->AddCarried(uObject, uCar);
    return true;
}

// The looping, camera and force emitter callbacks work alike: each finds its resident, then gives
// NoteZoneContact the tracker array of its own kind and the collision object that marks the zone.
// The result is that of NoteZoneContact, or true if the resident is missing or of another class.
bool cClientChallengeCallbacks::OnCarLooping(uint32_t uCar, uint32_t uLooping,
                                             const sCollisionReport* pReport,
                                             cCollisionDispatcher* pSelf)
{
    cClientChallenge* p = Self(pSelf);
    const cResidentLooping* pLooping =
        dynamic_cast<const cResidentLooping*>(p->m_pWorldAccess->GetResident(uLooping));
    return pLooping == nullptr || p->NoteZoneContact(p->m_asLoopingTrackers, uCar, uLooping,
                                                     pLooping->GetLoopTriggerID(), pReport);
}

bool cClientChallengeCallbacks::OnCarCamera(uint32_t uCar, uint32_t uCamera,
                                            const sCollisionReport* pReport,
                                            cCollisionDispatcher* pSelf)
{
    cClientChallenge* p = Self(pSelf);
    const cResidentCamera* pCamera =
        dynamic_cast<const cResidentCamera*>(p->m_pWorldAccess->GetResident(uCamera));
    if (pCamera == nullptr)
    {
        return true;
    }
    // A camera without a detection box is an error in the level data. It is logged and the contact
    // is then treated as finished, as no object exists to compare with the report.
    if (!pCamera->HasDetectionBox())
    {
        LC_ERROR("No detection box defined for this camera");
        return true;
    }
    return p->NoteZoneContact(p->m_asCameraTrackers, uCar, uCamera, pCamera->GetDetectionBoxID(),
                              pReport);
}

bool cClientChallengeCallbacks::OnCarForceEmitter(uint32_t uCar, uint32_t uEmitter,
                                                  const sCollisionReport* pReport,
                                                  cCollisionDispatcher* pSelf)
{
    cClientChallenge* p = Self(pSelf);
    const cResidentForceEmitter* pEmitter =
        dynamic_cast<const cResidentForceEmitter*>(p->m_pWorldAccess->GetResident(uEmitter));
    return pEmitter == nullptr || p->NoteZoneContact(p->m_asEmitterTrackers, uCar, uEmitter,
                                                     pEmitter->GetZoneObjectID(), pReport);
}

bool cClientChallengeCallbacks::OnCarWater(uint32_t uCar, uint32_t uWater,
                                           const sCollisionReport* pReport,
                                           cCollisionDispatcher* pSelf)
{
    // Calls the member function of the challenge, not this static callback of the same name.
    return Self(pSelf)->OnCarWater(uCar, uWater, pReport);
}

// Common to rockets and freeze bonuses, which differ in the object that counts as their body in
// flight. The result is true when the contact concerned the flight, even if it was the launcher's
// car and nothing was ordered.
bool cClientChallengeCallbacks::OnFlyingBonusContact(cClientChallenge* p, uint32_t uBonus,
                                                     uint32_t uFlightObject, uint32_t uOther,
                                                     const sCollisionReport* pReport)
{
    const cResidentCarBonus* pBonus =
        dynamic_cast<const cResidentCarBonus*>(p->m_pWorldAccess->GetResident(uBonus));
    // Requiring a living bonus means that further contacts do not order the death again once it
    // has begun. The flight object must be involved because the bonus can have other collision
    // objects, such as the explosion sphere of a rocket.
    if (pBonus == nullptr ||
        pBonus->GetLifeStatus() != cResidentCarBonus::E_CARBONUS_STATUS_LIVING ||
        !cClientChallenge::Involves(pReport, uFlightObject))
    {
        return false;
    }
    const cResident* pOther = p->m_pWorldAccess->GetResident(uOther);
    // Without this exception a bonus could die on the car that launches it, as the two may touch
    // at the start. The car stays exempt for the whole flight.
    if (pOther != nullptr && pOther->GetResidentType() == E_RESIDENT_CAR &&
        uOther == pBonus->GetLauncherID())
    {
        return true; // its own launcher's car
    }
    sOrder105* pDie = NewOrderOf<sOrder105>(uBonus);
    if (pDie != nullptr)
    {
        pDie->m_iValue = 1;
    }
    p->ApplyLocal(pDie, false);
    return true;
}

// Ends the flight of a living rocket through its flight box. What the explosion then does to cars
// and objects is left to the other rocket callbacks, which require a dying rocket.
bool cClientChallengeCallbacks::OnRocketContact(uint32_t uRocket, uint32_t uOther,
                                                const sCollisionReport* pReport,
                                                cCollisionDispatcher* pSelf)
{
    cClientChallenge* p = Self(pSelf);
    const cResidentCarBonusRocket* pRocket =
        dynamic_cast<const cResidentCarBonusRocket*>(p->m_pWorldAccess->GetResident(uRocket));
    return pRocket != nullptr &&
           OnFlyingBonusContact(p, uRocket, pRocket->GetFlightBoxID(), uOther, pReport);
}

// As for rockets, but a freeze bonus is represented in flight by its ray sphere.
bool cClientChallengeCallbacks::OnFreezeContact(uint32_t uFreeze, uint32_t uOther,
                                                const sCollisionReport* pReport,
                                                cCollisionDispatcher* pSelf)
{
    cClientChallenge* p = Self(pSelf);
    const cResidentCarBonusFreeze* pFreeze =
        dynamic_cast<const cResidentCarBonusFreeze*>(p->m_pWorldAccess->GetResident(uFreeze));
    return pFreeze != nullptr &&
           OnFlyingBonusContact(p, uFreeze, pFreeze->GetRaySphere(), uOther, pReport);
}

// Takes collision object IDs, not resident IDs, so a single piece or part can be pushed by its own
// position. Both matrices are read at the time of the call, and the result has no scaling for the
// kind of target.
P3d cClientChallengeCallbacks::ExplosionPush(cClientChallenge* p, uint32_t uExplosion,
                                            uint32_t uTarget, float fMaxPower, float fMinPower,
                                            float fRadius)
{
    lgMatrix mExplosion;
    lgMatrix mTarget;
    p->m_pEngines->GetCollision()->GetObjectMatrix(uExplosion, mExplosion);
    p->m_pEngines->GetCollision()->GetObjectMatrix(uTarget, mTarget);
    return cClientChallenge::ComputeExplosionPush(mExplosion.GetPosition(), mTarget.GetPosition(),
                                                  fMaxPower, fMinPower, fRadius);
}

// Has no guard and no sound, unlike the roof knock in OnCarPrimitive: each report of a contact
// adds an event. The strength is the speed of the car alone, so a car at rest adds one of strength
// 0.
void cClientChallengeCallbacks::RoofHit(cClientChallenge* p, uint32_t uCar,
                                        const cResidentCar* pCar, const sCollisionReport* pReport)
{
    const uint32_t ePlayer = p->PlayerOfCar(uCar);
    if (ePlayer < cClientChallenge::k_MAX_PLAYERS &&
        cClientChallenge::Involves(pReport, pCar->GetRoofCapsuleID()))
    {
        p->m_pOutput->AddEvent(Length(BodyVelocity(p, pCar)) / k_HIT_SPEED_SCALE, ePlayer,
                               E_OUTPUT_GAME_EVENTS::E_OUTPUT_GAME_EVENT_CAR_OBJECT);
    }
}

// Takes a resident ID and pushes that resident as a whole, by an order. Besides primitives it
// serves joint primitives and intact breakables; pieces and obstacle parts get their force
// directly from the engine.
void cClientChallengeCallbacks::PushPrimitive(cClientChallenge* p, uint32_t uPrimitive,
                                              const P3d& rPush)
{
    sOrderPush* pOrder = NewOrderOf<sOrderPush>(uPrimitive);
    if (pOrder != nullptr)
    {
        pOrder->m_afForce[0] = rPush.x;
        pOrder->m_afForce[1] = rPush.y;
        pOrder->m_afForce[2] = rPush.z;
        pOrder->m_uFlag = 1;
    }
    p->ApplyLocal(pOrder, false);
}

// An exploding rocket throws the car up and away: its own launcher's car with half the push
// and no spin, any other car against its current motion and rolled.
bool cClientChallengeCallbacks::OnRocketCar(uint32_t uRocket, uint32_t uCar,
                                            const sCollisionReport* pReport,
                                            cCollisionDispatcher* pSelf)
{
    cClientChallenge* p = Self(pSelf);
    const cResidentCarBonusRocket* pRocket =
        dynamic_cast<const cResidentCarBonusRocket*>(p->m_pWorldAccess->GetResident(uRocket));
    const cResidentCar* pCar =
        dynamic_cast<const cResidentCar*>(p->m_pWorldAccess->GetResident(uCar));
    // The contact must be between the chassis and the explosion sphere of a dying rocket, and a
    // raised shield blocks it completely. Contacts of the rocket's flight box do not throw the
    // car.
    if (pRocket == nullptr || pCar == nullptr ||
        !cClientChallenge::Involves(pReport, pCar->GetChassisID()) || pCar->IsShieldUp() ||
        pRocket->GetLifeStatus() != cResidentCarBonus::E_CARBONUS_STATUS_DYING ||
        !cClientChallenge::Involves(pReport, pRocket->GetExplosionSphere()))
    {
        return false;
    }
    const sCarBonusRocket& r = p->m_pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusRocket;
    const P3d vPush = ExplosionPush(p, pRocket->GetExplosionSphere(), pCar->GetChassisID(),
                                    r.MaxPower, r.MinPower, r.ExplosionRadius);
    const float fLength = Length(vPush);
    // The unit vector is needed for its vertical share. A zero push is kept as it is, which avoids
    // dividing by zero.
    const P3d u = fLength > 0.0f ? vPush * (1.0f / fLength) : vPush;
    // Keeps the horizontal push and replaces the vertical one, so that the car goes up even if the
    // explosion is above it. A level push of 1000 with MaxPower 2000 gives max(0.4 * 1000, 0.4 *
    // 2000) = 800 upwards; straight up it gives 1.4 * 1000 = 1400. The second term keeps the lift
    // from fading with distance.
    const P3d vThrow(vPush.x,
                     std::max((std::max(u.y, 0.0f) + k_ROCKET_LIFT) * fLength,
                              k_ROCKET_LIFT * r.MaxPower),
                     vPush.z);
    const uint32_t ePlayer = p->PlayerOfCar(uCar);
    if (static_cast<int32_t>(ePlayer) == pRocket->GetPlayer())
    {
        p->PushPlayer(ePlayer, vThrow * 0.5f);
    }
    else
    {
        const P3d v = BodyVelocity(p, pCar);
        // Subtracting the velocity makes a car driving into the blast get more and one already
        // moving with it less. A throw of (0, 800, 600) against a velocity of (0, 0, -30) gives
        // (0, 400, 315).
        const P3d vJolt = (vThrow - v) * 0.5f;
        // The spin grows with both the jolt and the speed: a jolt of 500 at speed 20 gives 500 *
        // 20 * 0.15 = 1500, and a car at rest is not spun at all. The torque goes to the body
        // directly, the jolt through the player's force manager.
        p->m_pEngines->AddPhysicObjectRelTorque(
            pCar->GetChassisID(), P3d(Length(vJolt) * Length(v) * k_ROCKET_SPIN, 0.0f, 0.0f));
        p->PushPlayer(ePlayer, vJolt);
    }
    // The strength is the share of the full power before lift and jolt are added, so it falls as
    // the explosion gets farther away. The test on MaxPower protects the division.
    if (ePlayer < cClientChallenge::k_MAX_PLAYERS && r.MaxPower > 0.0f)
    {
        p->m_pOutput->AddEvent(fLength / r.MaxPower, ePlayer,
                               E_OUTPUT_GAME_EVENTS::E_OUTPUT_GAME_EVENT_ROCKET_HIT);
    }
    return true;
}

// Requires the explosion sphere and the primitive's main object to be the two sides of the
// contact. A living rocket gives false here. The push goes out enlarged: 100 becomes 260.
bool cClientChallengeCallbacks::OnRocketPrimitive(uint32_t uRocket, uint32_t uPrimitive,
                                                  const sCollisionReport* pReport,
                                                  cCollisionDispatcher* pSelf)
{
    cClientChallenge* p = Self(pSelf);
    const cResidentCarBonusRocket* pRocket =
        dynamic_cast<const cResidentCarBonusRocket*>(p->m_pWorldAccess->GetResident(uRocket));
    const cResident* pPrimitive = p->m_pWorldAccess->GetResident(uPrimitive);
    if (pRocket == nullptr || pPrimitive == nullptr ||
        pRocket->GetLifeStatus() != cResidentCarBonus::E_CARBONUS_STATUS_DYING ||
        !cClientChallenge::IsBetween(pReport, pRocket->GetExplosionSphere(),
                                     pPrimitive->GetMainObjectID()))
    {
        return false;
    }
    const sCarBonusRocket& r = p->m_pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusRocket;
    PushPrimitive(p, uPrimitive,
                  ExplosionPush(p, pRocket->GetExplosionSphere(), pPrimitive->GetMainObjectID(),
                                r.MaxPower, r.MinPower, r.ExplosionRadius) *
                      k_ROCKET_PRIMITIVE_SCALE);
    return true;
}

// A mortar shell's target marker goes as soon as the shell touches the car; only its explosion
// pushes, and never through a shield.
bool cClientChallengeCallbacks::OnMortarCar(uint32_t uMortar, uint32_t uCar,
                                            const sCollisionReport* pReport,
                                            cCollisionDispatcher* pSelf)
{
    cClientChallenge* p = Self(pSelf);
    const cResidentCarBonusMortar* pMortar =
        dynamic_cast<const cResidentCarBonusMortar*>(p->m_pWorldAccess->GetResident(uMortar));
    cResidentCar* pCar = dynamic_cast<cResidentCar*>(p->m_pWorldAccess->GetResident(uCar));
    if (pMortar == nullptr || pCar == nullptr)
    {
        return false;
    }
    // Done before any test of the contact, so the marker disappears even if the shield is up or
    // the explosion sphere is not involved.
    pCar->ShowMortarTarget(false);
    if (!cClientChallenge::Involves(pReport, pCar->GetChassisID()) || pCar->IsShieldUp())
    {
        return false;
    }
    LC_ASSERT(pMortar->GetLifeStatus() == cResidentCarBonus::E_CARBONUS_STATUS_DYING,
              "pMortar->GetLifeStatus() == E_BONUS_STATUS_DYING");
    // An ID of 0 means that the mortar has no explosion sphere; it must be ruled out before it is
    // compared with the report.
    if (pMortar->GetExplosionSphere() == 0 ||
        !cClientChallenge::Involves(pReport, pMortar->GetExplosionSphere()))
    {
        return false;
    }
    const sCarBonusMortar& r = p->m_pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusMortar;
    const uint32_t ePlayer = p->PlayerOfCar(uCar);
    // The push is used as computed: no added lift, no spin and no regard for the car's velocity,
    // and the launcher's own car is treated like any other. This is where a mortar hit differs
    // from a rocket hit.
    p->PushPlayer(ePlayer, ExplosionPush(p, pMortar->GetExplosionSphere(), pCar->GetChassisID(),
                                         r.MaxPower, r.MinPower, r.ExplosionRadius));
    if (ePlayer < cClientChallenge::k_MAX_PLAYERS)
    {
        p->m_pOutput->AddEvent(1.0f, ePlayer, E_OUTPUT_GAME_EVENTS::E_OUTPUT_GAME_EVENT_MORTAR_HIT);
    }
    return true;
}

bool cClientChallengeCallbacks::OnMortarPrimitive(uint32_t uMortar, uint32_t uPrimitive,
                                                  const sCollisionReport* pReport,
                                                  cCollisionDispatcher* pSelf)
{
    cClientChallenge* p = Self(pSelf);
    const cResidentCarBonusMortar* pMortar =
        dynamic_cast<const cResidentCarBonusMortar*>(p->m_pWorldAccess->GetResident(uMortar));
    const cResident* pPrimitive = p->m_pWorldAccess->GetResident(uPrimitive);
    // Both residents are looked up before the assertion, so that a contact with one that has gone
    // is dropped without a report.
    if (pMortar == nullptr || pPrimitive == nullptr)
    {
        return false;
    }
    LC_ASSERT(pMortar->GetLifeStatus() == cResidentCarBonus::E_CARBONUS_STATUS_DYING,
              "pMortar->GetLifeStatus() == E_BONUS_STATUS_DYING");
    if (pMortar->GetExplosionSphere() == 0 ||
        !cClientChallenge::IsBetween(pReport, pMortar->GetExplosionSphere(),
                                     pPrimitive->GetMainObjectID()))
    {
        return false;
    }
    const sCarBonusMortar& r = p->m_pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusMortar;
    // Unlike a rocket's, a mortar's push on a primitive is not scaled up.
    PushPrimitive(p, uPrimitive,
                  ExplosionPush(p, pMortar->GetExplosionSphere(), pPrimitive->GetMainObjectID(),
                                r.MaxPower, r.MinPower, r.ExplosionRadius));
    return true;
}

uint32_t cClientChallengeCallbacks::ExplodedBreakablePart(const cResidentBreakable* pBreakable,
                                                          uint32_t uExplosion,
                                                          const sCollisionReport* pReport)
{
    if (pBreakable->IsBroken())
    {
        // For a broken object the explosion and the piece are looked for separately, because which
        // piece is on the other side is not known beforehand. For an intact one the pair is known,
        // and a single IsBetween answers both questions.
        if (!cClientChallenge::Involves(pReport, uExplosion))
        {
            return 0;
        }
        const int32_t iPiece = cClientChallenge::GetContactPiece(pBreakable, pReport);
        return iPiece >= 0 ? pBreakable->GetPieceBodyID(static_cast<uint32_t>(iPiece)) : 0;
    }
    if (!pBreakable->HasBody() ||
        !cClientChallenge::IsBetween(pReport, uExplosion, pBreakable->GetMainObjectID()))
    {
        return 0;
    }
    // The returned ID serves both as the target for the distance and as the body that takes the
    // force.
    return pBreakable->GetMainObjectID();
}

// Slots with ID 0 hold no object and are passed over; otherwise the 0 returned for "none" could be
// mistaken for a part. If the report involves two parts of the obstacle, the first one is taken.
uint32_t cClientChallengeCallbacks::ObstaclePart(const cResidentCarBonusObstacle* pObstacle,
                                                 const sCollisionReport* pReport)
{
    for (uint32_t u = 0; u < pObstacle->GetObjectCount(); ++u)
    {
        const uint32_t uPart = pObstacle->GetCollisionID(u);
        if (uPart != 0 && cClientChallenge::Involves(pReport, uPart))
        {
            return uPart;
        }
    }
    return 0;
}

// Null stands for a missing rocket and for one that is not dying. A living rocket is an ordinary
// case here, since its contacts in flight reach the same callbacks, so it is refused without a
// report.
const cResidentCarBonusRocket* cClientChallengeCallbacks::ExplodingRocket(cClientChallenge* p,
                                                                          uint32_t uRocket)
{
    const cResidentCarBonusRocket* pRocket =
        dynamic_cast<const cResidentCarBonusRocket*>(p->m_pWorldAccess->GetResident(uRocket));
    return pRocket != nullptr &&
                   pRocket->GetLifeStatus() == cResidentCarBonus::E_CARBONUS_STATUS_DYING
               ? pRocket
               : nullptr;
}

// The rocket must come from ExplodingRocket or be checked likewise. The result is unscaled: joint
// primitives and breakables multiply it by their own factor, obstacles use it as it is.
P3d cClientChallengeCallbacks::RocketPush(cClientChallenge* p,
                                          const cResidentCarBonusRocket* pRocket, uint32_t uTarget)
{
    const sCarBonusRocket& r = p->m_pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusRocket;
    return ExplosionPush(p, pRocket->GetExplosionSphere(), uTarget, r.MaxPower, r.MinPower,
                         r.ExplosionRadius);
}

const cResidentCarBonusMortar* cClientChallengeCallbacks::ExplodingMortar(cClientChallenge* p,
                                                                          uint32_t uMortar)
{
    const cResidentCarBonusMortar* pMortar =
        dynamic_cast<const cResidentCarBonusMortar*>(p->m_pWorldAccess->GetResident(uMortar));
    if (pMortar == nullptr)
    {
        return nullptr;
    }
    LC_ASSERT(pMortar->GetLifeStatus() == cResidentCarBonus::E_CARBONUS_STATUS_DYING,
              "pMortar->GetLifeStatus() == E_BONUS_STATUS_DYING");
    // A mortar that is returned has an explosion sphere, so callers can pass its ID to the contact
    // tests without checking for 0.
    return pMortar->GetExplosionSphere() != 0 ? pMortar : nullptr;
}

// Counterpart of RocketPush with the mortar's powers and radius; also unscaled.
P3d cClientChallengeCallbacks::MortarPush(cClientChallenge* p,
                                          const cResidentCarBonusMortar* pMortar, uint32_t uTarget)
{
    const sCarBonusMortar& r = p->m_pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusMortar;
    return ExplosionPush(p, pMortar->GetExplosionSphere(), uTarget, r.MaxPower, r.MinPower,
                         r.ExplosionRadius);
}

// Same effect as on a plain primitive, including the enlarged push, but limited to joints that
// receive forces and measured to the joint's physic object.
bool cClientChallengeCallbacks::OnRocketJointPrimitive(uint32_t uRocket, uint32_t uJoint,
                                                       const sCollisionReport* pReport,
                                                       cCollisionDispatcher* pSelf)
{
    cClientChallenge* p = Self(pSelf);
    const cResidentCarBonusRocket* pRocket = ExplodingRocket(p, uRocket);
    const cResidentJointPrimitive* pJoint =
        dynamic_cast<const cResidentJointPrimitive*>(p->m_pWorldAccess->GetResident(uJoint));
    if (pRocket == nullptr || pJoint == nullptr || !pJoint->IsReceiveForce() ||
        !cClientChallenge::IsBetween(pReport, pRocket->GetExplosionSphere(),
                                     pJoint->GetPhysicObjectID()))
    {
        return false;
    }
    PushPrimitive(p, uJoint,
                  RocketPush(p, pRocket, pJoint->GetPhysicObjectID()) * k_ROCKET_PRIMITIVE_SCALE);
    return true;
}

bool cClientChallengeCallbacks::OnRocketBreakable(uint32_t uRocket, uint32_t uBreakable,
                                                  const sCollisionReport* pReport,
                                                  cCollisionDispatcher* pSelf)
{
    cClientChallenge* p = Self(pSelf);
    const cResidentCarBonusRocket* pRocket = ExplodingRocket(p, uRocket);
    const cResidentBreakable* pBreakable =
        dynamic_cast<const cResidentBreakable*>(p->m_pWorldAccess->GetResident(uBreakable));
    if (pRocket == nullptr || pBreakable == nullptr)
    {
        return false;
    }
    // The helper tests the contact as well as choosing the body, which is why no test of the
    // explosion sphere stands before it.
    const uint32_t uTarget =
        ExplodedBreakablePart(pBreakable, pRocket->GetExplosionSphere(), pReport);
    if (uTarget == 0)
    {
        return false;
    }
    // The force goes straight to the body in both states, whole or broken, so no order is used
    // here. A push of 100 arrives as 50.
    p->m_pEngines->AddPhysicObjectForce(uTarget, RocketPush(p, pRocket, uTarget) *
                                                     k_EXPLOSION_BREAKABLE_SCALE);
    return true;
}

bool cClientChallengeCallbacks::OnRocketObstacle(uint32_t uRocket, uint32_t uObstacle,
                                                 const sCollisionReport* pReport,
                                                 cCollisionDispatcher* pSelf)
{
    cClientChallenge* p = Self(pSelf);
    const cResidentCarBonusRocket* pRocket = ExplodingRocket(p, uRocket);
    const cResidentCarBonusObstacle* pObstacle =
        dynamic_cast<const cResidentCarBonusObstacle*>(p->m_pWorldAccess->GetResident(uObstacle));
    // ObstaclePart looks only for the obstacle's side of the contact, so the explosion sphere has
    // to be tested here. Otherwise a contact of the rocket's flight box would push the part as
    // well.
    if (pRocket == nullptr || pObstacle == nullptr ||
        !cClientChallenge::Involves(pReport, pRocket->GetExplosionSphere()))
    {
        return false;
    }
    const uint32_t uPart = ObstaclePart(pObstacle, pReport);
    if (uPart == 0)
    {
        return false;
    }
    p->m_pEngines->AddPhysicObjectForce(uPart, RocketPush(p, pRocket, uPart));
    return true;
}

bool cClientChallengeCallbacks::OnMortarBreakable(uint32_t uMortar, uint32_t uBreakable,
                                                  const sCollisionReport* pReport,
                                                  cCollisionDispatcher* pSelf)
{
    cClientChallenge* p = Self(pSelf);
    const cResidentBreakable* pBreakable =
        dynamic_cast<const cResidentBreakable*>(p->m_pWorldAccess->GetResident(uBreakable));
    // The breakable is looked up first, so that ExplodingMortar and its assertion are not reached
    // when there is nothing to push.
    const cResidentCarBonusMortar* pMortar =
        pBreakable != nullptr ? ExplodingMortar(p, uMortar) : nullptr;
    if (pMortar == nullptr)
    {
        return false;
    }
    const uint32_t uTarget =
        ExplodedBreakablePart(pBreakable, pMortar->GetExplosionSphere(), pReport);
    if (uTarget == 0)
    {
        return false;
    }
    // Halved like a rocket's push on a breakable, so the two weapons differ here only in their
    // powers and radius.
    p->m_pEngines->AddPhysicObjectForce(uTarget, MortarPush(p, pMortar, uTarget) *
                                                     k_EXPLOSION_BREAKABLE_SCALE);
    return true;
}

bool cClientChallengeCallbacks::OnMortarObstacle(uint32_t uMortar, uint32_t uObstacle,
                                                 const sCollisionReport* pReport,
                                                 cCollisionDispatcher* pSelf)
{
    cClientChallenge* p = Self(pSelf);
    const cResidentCarBonusObstacle* pObstacle =
        dynamic_cast<const cResidentCarBonusObstacle*>(p->m_pWorldAccess->GetResident(uObstacle));
    const cResidentCarBonusMortar* pMortar =
        pObstacle != nullptr ? ExplodingMortar(p, uMortar) : nullptr;
    // The null test must come first, as the sphere's ID is read from the mortar. The sphere itself
    // has to be in the contact, because the search for a part below does not check the explosion's
    // side.
    if (pMortar == nullptr || !cClientChallenge::Involves(pReport, pMortar->GetExplosionSphere()))
    {
        return false;
    }
    const uint32_t uPart = ObstaclePart(pObstacle, pReport);
    if (uPart == 0)
    {
        return false;
    }
    // Unscaled, as for a rocket: the touched part takes the full push and the other parts of the
    // obstacle get no force from this call.
    p->m_pEngines->AddPhysicObjectForce(uPart, MortarPush(p, pMortar, uPart));
    return true;
}
