/*
 * Runs bowling on a client by following which team last touched a pin or a broken piece of one.
 * Loading only asks for a pin to be created; the creation order, when processed, puts it in the
 * list that the collision handlers and the update go through. Contacts then move ownership: cars
 * and rockets give their player's team through GiveOwner, and contacts between pins pass it on.
 * After the base update, PostUpdate retires pieces that have come to rest and clears the owner of
 * whole pins that stayed standing.
 */
#include "cclientchallengebowling.h"

#include <cstring>

#include "catomicobject.h"
#include "cchallengebowling.h"
#include "cclientchallengeloader.h"
#include "cclientsim.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "ciniloaderdescriptors.h"
#include "cnet.h"
#include "cresidentbreakable.h"
#include "cresidentcar.h"
#include "cresidentcarbonusrocket.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcstring.h"
#include "screationorders.h"
#include "sdescriptordatas.h"
#include "sorder.h"

namespace
{
// The value written as owner to take a pin or a piece away from its team, and the starting value
// wherever an owner is still to be found.
constexpr int32_t k_NO_OWNER = 8;
} // namespace

// Plain functions for the dispatcher's table, which hand the call to the object's own handler. The
// downcast of pSelf holds because RegisterCollisionCallbacks enters them in the table of a bowling
// object.
struct cClientChallengeBowlingCallbacks
{
    static bool CarPin(uint32_t uCar, uint32_t uPin, const sCollisionReport* pReport,
                       cCollisionDispatcher* pSelf)
    {
        return static_cast<cClientChallengeBowling*>(pSelf)->OnCarPin(uCar, uPin, pReport);
    }
    static bool RocketPin(uint32_t uRocket, uint32_t uPin, const sCollisionReport* pReport,
                          cCollisionDispatcher* pSelf)
    {
        return static_cast<cClientChallengeBowling*>(pSelf)->OnRocketPin(uRocket, uPin, pReport);
    }
    static bool PinPin(uint32_t uA, uint32_t uB, const sCollisionReport* pReport,
                       cCollisionDispatcher* pSelf)
    {
        return static_cast<cClientChallengeBowling*>(pSelf)->OnPinPin(uA, uB, pReport);
    }
};

cClientChallengeBowling::~cClientChallengeBowling()
{
    m_auPins.FreeStorage();
}

void cClientChallengeBowling::Init(cWorldAccess* pWorldAccess, cEngines* pEngines,
                                   cClientSim* pClientSim)
{
    cClientChallenge::Init(pWorldAccess, pEngines, pClientSim);
}

void cClientChallengeBowling::Close()
{
    m_auPins.FreeStorage();
    cClientChallenge::Close();
}

bool cClientChallengeBowling::IsPin(uint32_t uID) const
{
    return ListHolds(m_auPins, uID);
}

// The base fills the table first, so that the entries below replace its own for these pairs. A
// mixed pair is entered in both orders, with the flag set where the types stand the other way
// round from the handler's parameters.
void cClientChallengeBowling::RegisterCollisionCallbacks()
{
    cClientChallenge::RegisterCollisionCallbacks();
    using C = cClientChallengeBowlingCallbacks;
    m_aCallbacks[E_RESIDENT_CAR][E_RESIDENT_BREAKABLE] = {&C::CarPin, false};
    m_aCallbacks[E_RESIDENT_BREAKABLE][E_RESIDENT_CAR] = {&C::CarPin, true};
    m_aCallbacks[E_RESIDENT_CARBONUSROCKET][E_RESIDENT_BREAKABLE] = {&C::RocketPin, false};
    m_aCallbacks[E_RESIDENT_BREAKABLE][E_RESIDENT_CARBONUSROCKET] = {&C::RocketPin, true};
    m_aCallbacks[E_RESIDENT_BREAKABLE][E_RESIDENT_BREAKABLE] = {&C::PinPin, true};
}

// Takes only descriptors of type "pin" and leaves the others to the base. Without a server
// challenge the pin is created and no rules are told; with a server challenge that is not bowling,
// even a pin goes to the base.
void cClientChallengeBowling::LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas,
                                          uint32_t& rResidentID, cClientChallengeLoader& rLoader,
                                          uint32_t& ruLastTrackPart)
{
    lcStringAlloc sType;
    cIniLoader::ReadObjectType(rDescriptor, sType);
    cChallenge* pServer = rLoader.GetServerChallenge();
    cChallengeBowling* pRules = dynamic_cast<cChallengeBowling*>(pServer);
    if (!sType.EqualsNoCase(lcStringAlloc::FromLiteral("pin")) ||
        (pServer != nullptr && pRules == nullptr))
    {
        cClientChallenge::LoadObjects(rDescriptor, rComDatas, rResidentID, rLoader,
                                      ruLastTrackPart);
        return;
    }
    const uint32_t uID = rLoader.CreateChallengeBreakable(rDescriptor, rComDatas,
                                                          k_REPORT_CONTACTS, k_CREATION_ORIGIN);
    // An id of 0 means no pin was made: the rules must not hear of it, and the caller gets the 0
    // back.
    if (uID != 0 && pRules != nullptr)
    {
        pRules->AddPin(uID, rComDatas.mPosition);
    }
    rResidentID = uID;
}

// The base handles the order first, and the lookup of the new pin below relies on the resident
// being in the world by then.
void cClientChallengeBowling::ProcessOrder(const sOrder* pOrder)
{
    cClientChallenge::ProcessOrder(pOrder);
    switch (pOrder->GetType())
    {
    case sOrderBreakableCreate::k_TYPE:
    {
        const sOrderBreakableCreate* pCreate = OrderAs<sOrderBreakableCreate>(pOrder);
        if (pCreate == nullptr || GetBreakableOrigin(pOrder) != k_CREATION_ORIGIN)
        {
            return;
        }
        // Listed by id even if the resident cannot be found; the users of the list look the pin up
        // again and cope with null.
        m_auPins.Add(pCreate->m_uID);
        const cResidentBreakable* pPin =
            dynamic_cast<const cResidentBreakable*>(m_pWorldAccess->GetResident(pCreate->m_uID));
        for (uint32_t k = 0; pPin != nullptr && k < pPin->GetPieceCount(); ++k)
        {
            // Pieces settle sooner than the level's loose objects: they are hidden at rest.
            m_pEngines->SetPhysicObjectAutoDisableThresholds(pPin->GetPieceBodyID(k), k_PIECE_REST,
                                                             k_PIECE_REST, k_PIECE_REST);
        }
        return;
    }
    case sOrderDestroy::k_TYPE:
    {
        const sOrderDestroy* pDestroy = OrderAs<sOrderDestroy>(pOrder);
        if (pDestroy != nullptr)
        {
            // Destroy orders name residents of other kinds too; for those there is nothing to take
            // out of the list.
            ListRemove(m_auPins, pDestroy->m_uResidentID);
        }
        return;
    }
    case sOrderTrackerOwner::k_TYPE:
    {
        int32_t iTeam = k_NO_OWNER;
        const uint32_t uID = GetTrackedObject(pOrder, iTeam);
        // Tracker orders can concern other objects, so the team is applied only to a listed pin.
        if (uID != 0 && IsPin(uID))
        {
            SetOwnerLocal(uID, iTeam);
        }
        return;
    }
    default:
        return;
    }
}

void cClientChallengeBowling::PostUpdate(bool bHold)
{
    cClientChallenge::PostUpdate(bHold);
    const bool bNetworkClient = m_pEngines->GetNet()->IsNetworkClient();
    for (uint32_t u = m_auPins.GetSize(); u-- > 0;)
    {
        cResidentBreakable* pPin =
            dynamic_cast<cResidentBreakable*>(m_pWorldAccess->GetResident(m_auPins[u]));
        if (pPin == nullptr)
        {
            continue;
        }
        if (pPin->GetState() == E_BREAKABLE_STATE_BROKEN)
        {
            for (uint32_t k = 0; k < pPin->GetPieceCount(); ++k)
            {
                const sBreakablePiece& rPiece = pPin->GetPiece(k);
                const uint32_t uBody = pPin->GetPieceBodyID(k);
                const bool bEnabled = m_pEngines->IsPhysicObjectEnabled(uBody);
                // A network client lays down any resting piece, owned or not. Elsewhere a piece
                // needs a team first, and an unowned one that is moving is only traced.
                if (IsTeamOwner(rPiece.m_eOwner) || bNetworkClient)
                {
                    // Collision still being on tells a piece that has just come to rest from one
                    // already put away. The block switches it off at its end, so it runs once per
                    // piece.
                    if (!bEnabled && m_pEngines->GetCollision()->IsObjectEnabled(uBody))
                    {
                        // A piece at rest leaves the lane for good: it can no longer score.
                        pPin->SetPieceOwner(k, k_NO_OWNER);
                        m_pEngines->SetGraphObjectVisible(rPiece.m_pMeshAtomic->GetObjectID(),
                                                          false);
                        m_pEngines->SetPhysicObjectEnabled(uBody, false);
                        m_pEngines->GetCollision()->EnableObject(uBody, false);
                    }
                }
                else if (bEnabled)
                {
                    LC_TRACE("Physics enabled on a piece without owner");
                }
            }
        }
        else if (pPin->GetState() == E_BREAKABLE_STATE_INTACT && IsTeamOwner(pPin->GetOwner()) &&
                 !pPin->IsPhysicEnabled())
        {
            // The pin was touched but did not break. Were the team kept, a later break from
            // another cause would still find it as the owner.
            SetOwnerLocal(m_auPins[u], k_NO_OWNER);
        }
    }
}

// Chooses what receives the team. An intact pin takes it as a whole; a broken one gives it to the
// touching piece alone, or to all its pieces if the contact names the whole pin. A contact that
// fits neither changes nothing.
void cClientChallengeBowling::GiveOwner(uint32_t uPin, int32_t eTeam,
                                        const sCollisionReport* pReport)
{
    cResidentBreakable* pPin = dynamic_cast<cResidentBreakable*>(m_pWorldAccess->GetResident(uPin));
    if (pPin == nullptr)
    {
        return;
    }
    if (pPin->GetState() == E_BREAKABLE_STATE_INTACT)
    {
        SetOwnerLocal(uPin, eTeam);
        return;
    }
    const int32_t iPiece = GetContactPiece(pPin, pReport);
    if (iPiece >= 0)
    {
        pPin->SetPieceOwner(static_cast<uint32_t>(iPiece), eTeam);
        return;
    }
    // The contact met the whole pin, which broke in this same step (the break order came before
    // the contacts were dispatched): every piece flies off that hit, so every piece is the
    // team's. Left ownerless, the pieces would count for nobody and never be laid to rest.
    if (Involves(pReport, pPin->GetMainObjectID()))
    {
        for (uint32_t k = 0; k < pPin->GetPieceCount(); ++k)
        {
            pPin->SetPieceOwner(k, eTeam);
        }
    }
}

bool cClientChallengeBowling::OnCarPin(uint32_t uCar, uint32_t uPin,
                                       const sCollisionReport* pReport)
{
    // Run before any test because this handler stands in the table for all car and breakable
    // contacts, including breakables that are not pins.
    RunBaseCarBreakable(uCar, uPin, pReport);
    const cResidentCar* pCar = dynamic_cast<const cResidentCar*>(m_pWorldAccess->GetResident(uCar));
    const cResidentBreakable* pPin =
        dynamic_cast<const cResidentBreakable*>(m_pWorldAccess->GetResident(uPin));
    const uint32_t ePlayer = PlayerOfCar(uCar);
    if (!IsPin(uPin) || pPin == nullptr || ePlayer >= k_MAX_PLAYERS ||
        !IsRoofOrShieldContact(pCar, pReport))
    {
        return false;
    }
    // Only a whole pin is marked as driven here, and only for a local player; the team below is
    // given for remote players' cars as well.
    if (pPin->GetState() == E_BREAKABLE_STATE_INTACT &&
        m_pClientSim->IsLocalPlayer(static_cast<int32_t>(ePlayer)))
    {
        MarkLocallyDriven(uPin);
    }
    GiveOwner(uPin, GetPlayerTeam(ePlayer), pReport);
    return true;
}

bool cClientChallengeBowling::OnRocketPin(uint32_t uRocket, uint32_t uPin,
                                          const sCollisionReport* pReport)
{
    // The explosion pushes every breakable it meets, the pins and the level's others alike.
    RunBaseRocketBreakable(uRocket, uPin, pReport);
    const cResidentCarBonusRocket* pRocket =
        dynamic_cast<const cResidentCarBonusRocket*>(m_pWorldAccess->GetResident(uRocket));
    if (pRocket == nullptr || !IsPin(uPin))
    {
        return false;
    }
    // Kept signed until both bounds are checked: a negative launcher would turn into a huge index
    // when cast.
    const int32_t iLauncher = pRocket->GetPlayer();
    if (iLauncher < 0 || iLauncher >= static_cast<int32_t>(k_MAX_PLAYERS))
    {
        return false;
    }
    GiveOwner(uPin, GetPlayerTeam(static_cast<uint32_t>(iLauncher)), pReport);
    return true;
}

// Handles two whole pins, two pieces or one of each. It works out the owner on both sides and
// leaves the passing on to SpreadOwner, whose answer it returns.
bool cClientChallengeBowling::OnPinPin(uint32_t uA, uint32_t uB, const sCollisionReport* pReport)
{
    cResidentBreakable* apPins[2] = {
        dynamic_cast<cResidentBreakable*>(m_pWorldAccess->GetResident(uA)),
        dynamic_cast<cResidentBreakable*>(m_pWorldAccess->GetResident(uB))};
    const uint32_t auIDs[2] = {uA, uB};
    if (apPins[0] == nullptr || apPins[1] == nullptr || !IsPin(uA) || !IsPin(uB))
    {
        return false;
    }
    const bool bDrivenA = IsLocallyDriven(uA), bDrivenB = IsLocallyDriven(uB);
    // Local driving spreads along a chain: a car marks pin A, A marks B on contact, and B then
    // marks C. If both or neither are marked there is nothing to pass on. The mark stays even if
    // the contact is given up below.
    if (bDrivenA != bDrivenB)
    {
        MarkLocallyDriven(bDrivenA ? uB : uA);
    }
    // The owner of each side in this contact: the whole pin's, or the touching piece's.
    int32_t aeOwners[2] = {k_NO_OWNER, k_NO_OWNER};
    // An index of -1 stands for the whole pin. An intact pin of team 1 touching unowned piece 3 of
    // a broken one gives owners {1, 8} and pieces {-1, 3}.
    int32_t aiPieces[2] = {-1, -1};
    for (uint32_t s = 0; s < 2; ++s)
    {
        if (apPins[s]->GetState() == E_BREAKABLE_STATE_INTACT)
        {
            aeOwners[s] = apPins[s]->GetOwner();
            continue;
        }
        aiPieces[s] = GetContactPiece(apPins[s], pReport);
        if (aiPieces[s] < 0)
        {
            return false; // a piece of this pin is not in the contact
        }
        aeOwners[s] = apPins[s]->GetPieceOwner(static_cast<uint32_t>(aiPieces[s]));
    }
    cResidentBreakable* const apPieces[2] = {apPins[0], apPins[1]};
    return SpreadOwner(auIDs, apPieces, aeOwners, aiPieces);
}
