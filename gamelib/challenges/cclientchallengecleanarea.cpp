/*
 * Turns contacts and orders into team ownership of the level's loose objects. LoadObjects sends
 * the creation orders, and ProcessOrder fills the two ID lists from them; through IsOwn these
 * lists decide which contacts count. A contact enters by the callback struct and reaches the
 * handler for its pair, which works on the whole object or, once a breakable is broken, on the
 * piece that was hit. PostUpdate takes the team away again from what has come to rest.
 * RegisterCollisionCallbacks has to fill the table before contacts can reach these handlers.
 */
#include "cclientchallengecleanarea.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cchallenge.h"
#include "cclientchallengeloader.h"
#include "cclientsim.h"
#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "cengines.h"
#include "ciniloaderdescriptors.h"
#include "cresidentbreakable.h"
#include "cresidentcar.h"
#include "cresidentcarbonusrocket.h"
#include "cresidentprimitive.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcstring.h"
#include "screationorders.h"
#include "sdescriptordatas.h"
#include "sorder.h"

namespace
{
// The owner value for no team. PostUpdate writes it to clear an owner, and the handlers start from
// it when none is known yet.
constexpr int32_t k_NO_OWNER = 8;

float Length(const P3d& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
} // namespace

// Plain functions for the callback table, which cannot hold member functions. Each passes its
// contact on to the private handler of the same purpose, which is why the class names this struct
// a friend.
struct cClientChallengeCleanAreaCallbacks
{
    static cClientChallengeCleanArea* Self(cCollisionDispatcher* p)
    {
        // An unchecked downcast: the dispatcher passed in must be the clean-area challenge that
        // registered these callbacks.
        return static_cast<cClientChallengeCleanArea*>(p);
    }
    static bool CarPrimitive(uint32_t uCar, uint32_t uObject, const sCollisionReport* pReport,
                             cCollisionDispatcher* pSelf)
    {
        return Self(pSelf)->OnCarPrimitive(uCar, uObject, pReport);
    }
    static bool CarBreakable(uint32_t uCar, uint32_t uObject, const sCollisionReport* pReport,
                             cCollisionDispatcher* pSelf)
    {
        return Self(pSelf)->OnCarBreakable(uCar, uObject, pReport);
    }
    static bool RocketPrimitive(uint32_t uRocket, uint32_t uObject,
                                const sCollisionReport* pReport, cCollisionDispatcher* pSelf)
    {
        return Self(pSelf)->OnRocketPrimitive(uRocket, uObject, pReport);
    }
    static bool RocketBreakable(uint32_t uRocket, uint32_t uObject, const sCollisionReport* pReport,
                                cCollisionDispatcher* pSelf)
    {
        return Self(pSelf)->OnRocketBreakable(uRocket, uObject, pReport);
    }
    static bool ObjectObject(uint32_t uA, uint32_t uB, const sCollisionReport* pReport,
                             cCollisionDispatcher* pSelf)
    {
        return Self(pSelf)->OnObjectObject(uA, uB, pReport);
    }
};

cClientChallengeCleanArea::~cClientChallengeCleanArea()
{
    m_auPrimitives.FreeStorage();
    m_auBreakables.FreeStorage();
}

// The lists are emptied before the base closes, so IsOwn no longer accepts any ID from then on.
void cClientChallengeCleanArea::Close()
{
    m_auPrimitives.FreeStorage();
    m_auBreakables.FreeStorage();
    cClientChallenge::Close();
}

bool cClientChallengeCleanArea::IsOwn(uint32_t uID) const
{
    return ListHolds(m_auPrimitives, uID) || ListHolds(m_auBreakables, uID);
}

float cClientChallengeCleanArea::SpeedOf(uint32_t uBodyID) const
{
    // No body counts as speed 0. Callers therefore see such an object as at rest, and PostUpdate
    // clears its owner.
    if (uBodyID == 0 || !m_pEngines->GetPhysics()->HasPhysicObject(uBodyID))
    {
        return 0.0f;
    }
    sPhysicObjectState sState;
    m_pEngines->GetPhysics()->GetPhysicObjectState(uBodyID, sState);
    return Length(sState.m_vLinearVelocity);
}

void cClientChallengeCleanArea::RegisterCollisionCallbacks()
{
    // The base registers first, so the entries written below win for their pairs. The car and
    // rocket handlers call the base's handling themselves for that reason.
    cClientChallenge::RegisterCollisionCallbacks();
    using C = cClientChallengeCleanAreaCallbacks;
    // Enters a pair in both orders, with the flag true for the reversed one, so a contact is found
    // whichever type comes first. For two equal types both writes hit the same cell and true
    // remains; OnObjectObject checks its two IDs alike, so their order does not matter there.
    auto Pair = [this](uint32_t eA, uint32_t eB, tCollisionCallback pfn)
    {
        m_aCallbacks[eA][eB] = {pfn, false};
        m_aCallbacks[eB][eA] = {pfn, true};
    };
    Pair(E_RESIDENT_CAR, E_RESIDENT_PRIMITIVE, &C::CarPrimitive);
    Pair(E_RESIDENT_CAR, E_RESIDENT_BREAKABLE, &C::CarBreakable);
    Pair(E_RESIDENT_CARBONUSROCKET, E_RESIDENT_PRIMITIVE, &C::RocketPrimitive);
    Pair(E_RESIDENT_CARBONUSROCKET, E_RESIDENT_BREAKABLE, &C::RocketBreakable);
    Pair(E_RESIDENT_PRIMITIVE, E_RESIDENT_PRIMITIVE, &C::ObjectObject);
    Pair(E_RESIDENT_BREAKABLE, E_RESIDENT_BREAKABLE, &C::ObjectObject);
    Pair(E_RESIDENT_PRIMITIVE, E_RESIDENT_BREAKABLE, &C::ObjectObject);
}

// Creates primitives and breakables itself and leaves other types to the base. The ID lists are
// not touched here: they fill when ProcessOrder sees the creation order.
void cClientChallengeCleanArea::LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas,
                                            uint32_t& rResidentID,
                                            cClientChallengeLoader& rLoader,
                                            uint32_t& ruLastTrackPart)
{
    lcStringAlloc sType;
    cIniLoader::ReadObjectType(rDescriptor, sType);
    const bool bPrimitive = sType.EqualsNoCase(lcStringAlloc::FromLiteral("primitive"));
    const bool bBreakable = sType.EqualsNoCase(lcStringAlloc::FromLiteral("breakable"));
    if (!bPrimitive && !bBreakable)
    {
        cClientChallenge::LoadObjects(rDescriptor, rComDatas, rResidentID, rLoader,
                                      ruLastTrackPart);
        return;
    }
    // Stays 0 on the early returns below, so the caller gets an ID only for an object whose
    // creation went through.
    rResidentID = 0;
    uint32_t uID = 0;
    if (bPrimitive)
    {
        uID = rLoader.NewResidentID();
        sPhysicObjectDatas sDatas;
        cIniLoader::ReadPhysicObject(&rDescriptor, sDatas);
        sOrderPrimitiveCreate* pOrder = NewCreationOrder<sOrderPrimitiveCreate>();
        if (pOrder == nullptr)
        {
            return;
        }
        pOrder->Init(uID, rComDatas.m_sFileName, rComDatas.mPosition, sDatas);
        // These two fields carry the contact reporting mode and the origin. ProcessOrder reads
        // m_iZero2 back to tell the challenge's primitives from others.
        pOrder->m_iZero = static_cast<int32_t>(k_REPORT_CONTACTS);
        pOrder->m_iZero2 = k_CREATION_ORIGIN;
        rLoader.SendOrder(pOrder);
    }
    else
    {
        uID = rLoader.CreateChallengeBreakable(rDescriptor, rComDatas, k_REPORT_CONTACTS,
                                               k_CREATION_ORIGIN);
        if (uID == 0)
        {
            return;
        }
    }
    // The rules get the object's ID and its start position only where there is a server challenge;
    // elsewhere creation ends with the order.
    cChallenge* pServer = rLoader.GetServerChallenge();
    if (pServer != nullptr)
    {
        pServer->AddOwnResident(uID);
        pServer->AddChallengeObject(uID, rComDatas.mPosition);
    }
    rResidentID = uID;
}

void cClientChallengeCleanArea::ProcessOrder(const sOrder* pOrder)
{
    cClientChallenge::ProcessOrder(pOrder);
    switch (pOrder->GetType())
    {
    case sOrderPrimitiveCreate::k_TYPE:
    {
        const sOrderPrimitiveCreate* pCreate = OrderAs<sOrderPrimitiveCreate>(pOrder);
        // Without the origin test, primitives created for other purposes would join the list, and
        // could then be owned and pushed.
        if (pCreate != nullptr && pCreate->m_iZero2 == k_CREATION_ORIGIN)
        {
            m_auPrimitives.Add(pCreate->m_uID);
        }
        return;
    }
    case sOrderBreakableCreate::k_TYPE:
    {
        const sOrderBreakableCreate* pCreate = OrderAs<sOrderBreakableCreate>(pOrder);
        if (pCreate != nullptr && GetBreakableOrigin(pOrder) == k_CREATION_ORIGIN)
        {
            m_auBreakables.Add(pCreate->m_uID);
        }
        return;
    }
    case sOrderDestroy::k_TYPE:
    {
        const sOrderDestroy* pDestroy = OrderAs<sOrderDestroy>(pOrder);
        // An ID is in one list at most, so the breakables are searched only when the primitives
        // did not hold it.
        if (pDestroy != nullptr && !ListRemove(m_auPrimitives, pDestroy->m_uResidentID))
        {
            ListRemove(m_auBreakables, pDestroy->m_uResidentID);
        }
        return;
    }
    // Takes over an owner announced by order, but only for an object in the lists; an ID of 0
    // means the order names none.
    case sOrderTrackerOwner::k_TYPE:
    {
        int32_t iTeam = k_NO_OWNER;
        const uint32_t uID = GetTrackedObject(pOrder, iTeam);
        if (uID != 0 && IsOwn(uID))
        {
            SetOwnerLocal(uID, iTeam);
        }
        return;
    }
    default:
        return;
    }
}

// Clears the owner of what has slowed to 0.01 or less. Testing for a team owner first means an
// object already without one is not set again on every update.
void cClientChallengeCleanArea::PostUpdate(bool bHold)
{
    cClientChallenge::PostUpdate(bHold);
    for (uint32_t u = 0; u < m_auPrimitives.GetSize(); ++u)
    {
        const cResidentPrimitive* pPrimitive =
            dynamic_cast<const cResidentPrimitive*>(m_pWorldAccess->GetResident(m_auPrimitives[u]));
        if (pPrimitive != nullptr && IsTeamOwner(pPrimitive->GetOwner()) &&
            SpeedOf(pPrimitive->GetMainObjectID()) <= k_REST_SPEED)
        {
            SetOwnerLocal(m_auPrimitives[u], k_NO_OWNER);
        }
    }
    for (uint32_t u = 0; u < m_auBreakables.GetSize(); ++u)
    {
        cResidentBreakable* pBreakable =
            dynamic_cast<cResidentBreakable*>(m_pWorldAccess->GetResident(m_auBreakables[u]));
        if (pBreakable == nullptr)
        {
            continue;
        }
        // A broken breakable is judged piece by piece, so one piece can lose its team while
        // another that still moves keeps it.
        if (pBreakable->GetState() == E_BREAKABLE_STATE_BROKEN)
        {
            for (uint32_t k = 0; k < pBreakable->GetPieceCount(); ++k)
            {
                if (IsTeamOwner(pBreakable->GetPieceOwner(k)) &&
                    SpeedOf(pBreakable->GetPieceBodyID(k)) <= k_REST_SPEED)
                {
                    pBreakable->SetPieceOwner(k, k_NO_OWNER);
                }
            }
        }
        else if (IsTeamOwner(pBreakable->GetOwner()) &&
                 (!pBreakable->HasBody() ||
                  SpeedOf(pBreakable->GetMainObjectID()) <= k_REST_SPEED))
        {
            SetOwnerLocal(m_auBreakables[u], k_NO_OWNER);
        }
    }
}

// The push grows with the square of the speed up to the cap: at factor 200 a speed of 10 gives
// 20000, and the cap of 200000 is reached at about 31.6. With the half factor used for pieces it
// is reached at about 44.7.
P3d cClientChallengeCleanArea::NosePush(const cResidentCar* pCar, float fFactor) const
{
    P3d vForward = pCar->GetMatrix().GetRow(2);
    vForward.y = 0.0f;
    const float fLength = Length(vForward);
    // A car pointing straight up or down has no horizontal direction; the vector then stays zero
    // and there is no push, instead of a division by 0.
    if (fLength > 0.0f)
    {
        vForward = vForward * (1.0f / fLength);
    }
    const float fSpeed = SpeedOf(pCar->GetChassisID());
    return vForward * std::min(fFactor * fSpeed * fSpeed, k_PUSH_MAX);
}

bool cClientChallengeCleanArea::OnCarPrimitive(uint32_t uCar, uint32_t uPrimitive,
                                               const sCollisionReport* pReport)
{
    // The base handling runs for every car and primitive contact, before the checks that limit the
    // rest to the challenge's own objects.
    RunBaseCarPrimitive(uCar, uPrimitive, pReport);
    const cResidentCar* pCar = dynamic_cast<const cResidentCar*>(m_pWorldAccess->GetResident(uCar));
    const cResidentPrimitive* pPrimitive =
        dynamic_cast<const cResidentPrimitive*>(m_pWorldAccess->GetResident(uPrimitive));
    if (pCar == nullptr || pPrimitive == nullptr || !IsOwn(uPrimitive) ||
        !Involves(pReport, pPrimitive->GetMainObjectID()))
    {
        return false;
    }
    OnCarWholeObject(uCar, pCar, uPrimitive, pPrimitive->GetMainObjectID(), pReport);
    return true;
}

void cClientChallengeCleanArea::OnCarWholeObject(uint32_t uCar, const cResidentCar* pCar,
                                                 uint32_t uObject, uint32_t uBody,
                                                 const sCollisionReport* pReport)
{
    const uint32_t ePlayer = PlayerOfCar(uCar);
    // Pushing and owning are separate. The push needs a body, a roof capsule contact and the
    // object in front, but no player; the team needs a valid player and a roof or shield contact,
    // whatever the object's speed or place.
    if (uBody != 0 && Involves(pReport, pCar->GetRoofCapsuleID()) && IsInFrontOfCar(uBody, pCar))
    {
        if (ePlayer < k_MAX_PLAYERS && m_pClientSim->IsLocalPlayer(static_cast<int32_t>(ePlayer)))
        {
            MarkLocallyDriven(uObject);
        }
        // The limit stops repeated contacts from speeding the object up without end: at a speed of
        // 8 or more it gets no further push.
        if (SpeedOf(uBody) < k_PUSH_MAX_SPEED)
        {
            PushObjectLocal(uObject, NosePush(pCar, k_PUSH_FACTOR), false);
        }
    }
    if (ePlayer < k_MAX_PLAYERS && IsRoofOrShieldContact(pCar, pReport))
    {
        SetOwnerLocal(uObject, GetPlayerTeam(ePlayer));
    }
}

bool cClientChallengeCleanArea::OnCarBreakable(uint32_t uCar, uint32_t uBreakable,
                                               const sCollisionReport* pReport)
{
    RunBaseCarBreakable(uCar, uBreakable, pReport);
    const cResidentCar* pCar = dynamic_cast<const cResidentCar*>(m_pWorldAccess->GetResident(uCar));
    cResidentBreakable* pBreakable =
        dynamic_cast<cResidentBreakable*>(m_pWorldAccess->GetResident(uBreakable));
    if (pCar == nullptr || pBreakable == nullptr || !IsOwn(uBreakable))
    {
        return false;
    }
    const uint32_t ePlayer = PlayerOfCar(uCar);
    const bool bRoof = Involves(pReport, pCar->GetRoofCapsuleID());
    if (pBreakable->GetState() == E_BREAKABLE_STATE_BROKEN)
    {
        // A negative index means that the contact touched none of the pieces, so there is nothing
        // to push or to own.
        const int32_t iPiece = GetContactPiece(pBreakable, pReport);
        if (iPiece < 0)
        {
            return false;
        }
        const uint32_t uBody = pBreakable->GetPieceBodyID(static_cast<uint32_t>(iPiece));
        if (bRoof && IsInFrontOfCar(uBody, pCar) && SpeedOf(uBody) < k_PUSH_MAX_SPEED)
        {
            // The force goes straight to the piece's body, since PushObjectLocal takes the ID of a
            // whole object. Pieces are not marked as locally driven either.
            m_pEngines->AddPhysicObjectForce(uBody, NosePush(pCar, 0.5f * k_PUSH_FACTOR));
        }
        if (ePlayer < k_MAX_PLAYERS && IsRoofOrShieldContact(pCar, pReport))
        {
            pBreakable->SetPieceOwner(static_cast<uint32_t>(iPiece), GetPlayerTeam(ePlayer));
        }
        return true;
    }
    OnCarWholeObject(uCar, pCar, uBreakable, pBreakable->GetMainObjectID(), pReport);
    return true;
}

// Finds the team through the player who fired. A missing rocket or a player outside the range
// gives k_MAX_PLAYERS, which callers must test for before using the result as a team.
int32_t cClientChallengeCleanArea::LauncherTeam(uint32_t uRocket) const
{
    const cResidentCarBonusRocket* pRocket =
        dynamic_cast<const cResidentCarBonusRocket*>(m_pWorldAccess->GetResident(uRocket));
    const int32_t iLauncher = pRocket != nullptr ? pRocket->GetPlayer() : -1;
    return iLauncher >= 0 && iLauncher < static_cast<int32_t>(k_MAX_PLAYERS)
               ? GetPlayerTeam(static_cast<uint32_t>(iLauncher))
               : static_cast<int32_t>(k_MAX_PLAYERS);
}

bool cClientChallengeCleanArea::OnRocketPrimitive(uint32_t uRocket, uint32_t uPrimitive,
                                                  const sCollisionReport* pReport)
{
    // The base decides first whether the rocket's contact counts; if it declines, the owner stays
    // as it was.
    if (!RunBaseRocketPrimitive(uRocket, uPrimitive, pReport) || !IsOwn(uPrimitive))
    {
        return false;
    }
    const int32_t eTeam = LauncherTeam(uRocket);
    if (eTeam < static_cast<int32_t>(k_MAX_PLAYERS))
    {
        SetOwnerLocal(uPrimitive, eTeam);
    }
    // True is returned even when no team was found: the contact was still handled, only the owner
    // did not change.
    return true;
}

// The object, or the piece the explosion reached, becomes the launcher's team's.
bool cClientChallengeCleanArea::OnRocketBreakable(uint32_t uRocket, uint32_t uBreakable,
                                                  const sCollisionReport* pReport)
{
    if (!RunBaseRocketBreakable(uRocket, uBreakable, pReport) || !IsOwn(uBreakable))
    {
        return false;
    }
    cResidentBreakable* pBreakable =
        dynamic_cast<cResidentBreakable*>(m_pWorldAccess->GetResident(uBreakable));
    const int32_t eTeam = LauncherTeam(uRocket);
    if (pBreakable == nullptr || eTeam >= static_cast<int32_t>(k_MAX_PLAYERS))
    {
        return true;
    }
    // The state is read after the base handler has run, and it decides whether the team goes to
    // the whole object or to the piece hit.
    if (!pBreakable->IsBroken())
    {
        SetOwnerLocal(uBreakable, eTeam);
        return true;
    }
    const int32_t iPiece = GetContactPiece(pBreakable, pReport);
    if (iPiece >= 0)
    {
        pBreakable->SetPieceOwner(static_cast<uint32_t>(iPiece), eTeam);
    }
    return true;
}

// Collects owner and piece for both sides before SpreadOwner changes anything, so the outcome does
// not depend on which side is read first. A primitive of team 2 touching piece 3 of a broken,
// unowned breakable gives owners {2, 8} and pieces {-1, 3}.
bool cClientChallengeCleanArea::OnObjectObject(uint32_t uA, uint32_t uB,
                                               const sCollisionReport* pReport)
{
    if (!IsOwn(uA) || !IsOwn(uB))
    {
        return false;
    }
    const uint32_t auIDs[2] = {uA, uB};
    cResidentBreakable* apBreakables[2] = {};
    int32_t aeOwners[2] = {k_NO_OWNER, k_NO_OWNER};
    // A piece index of -1 stands for a whole object; a broken breakable without a piece in the
    // contact returns before it could be mistaken for one.
    int32_t aiPieces[2] = {-1, -1};
    for (uint32_t s = 0; s < 2; ++s)
    {
        cResident* pResident = m_pWorldAccess->GetResident(auIDs[s]);
        const cResidentPrimitive* pPrimitive = dynamic_cast<const cResidentPrimitive*>(pResident);
        apBreakables[s] = dynamic_cast<cResidentBreakable*>(pResident);
        if (pPrimitive != nullptr)
        {
            // The report must name this object's own body, or the contact is ignored for both
            // sides.
            if (!Involves(pReport, pPrimitive->GetMainObjectID()))
            {
                return false;
            }
            aeOwners[s] = pPrimitive->GetOwner();
        }
        else if (apBreakables[s] != nullptr &&
                 apBreakables[s]->GetState() == E_BREAKABLE_STATE_BROKEN)
        {
            aiPieces[s] = GetContactPiece(apBreakables[s], pReport);
            if (aiPieces[s] < 0)
            {
                return false;
            }
            aeOwners[s] = apBreakables[s]->GetPieceOwner(static_cast<uint32_t>(aiPieces[s]));
        }
        else if (apBreakables[s] != nullptr)
        {
            if (!Involves(pReport, apBreakables[s]->GetMainObjectID()))
            {
                return false;
            }
            aeOwners[s] = apBreakables[s]->GetOwner();
        }
        else
        {
            // Reached when the resident is gone or is of another type: both casts then give null,
            // even though the ID is still in a list.
            return false;
        }
    }
    return SpreadOwner(auIDs, apBreakables, aeOwners, aiPieces);
}
