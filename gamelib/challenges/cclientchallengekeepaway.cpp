/*
 * Runs the launcher's objects on the client, mostly driven by orders. The launcher's order sets
 * the launch force, a primitive's creation order starts a throw and a destroy order ends its
 * record. Between these, ground contacts only mark a record in m_asLaunched, and Update turns the
 * mark into a new push. A primitive that meets a car's roof makes the machine that runs that
 * player ask the server to finish his game.
 */
#include "cclientchallengekeepaway.h"

#include <cmath>
#include <cstring>

#include "cchallengekeepaway.h"
#include "cclientchallengeloader.h"
#include "cclientsim.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "ciniloaderdescriptors.h"
#include "ciniloaderlevel.h"
#include "crequestinbox.h"
#include "cresidentcar.h"
#include "cresidentprimitive.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcstring.h"
#include "screationorders.h"
#include "sdescriptordatas.h"
#include "sorder.h"
#include "srequestbase.h"

namespace
{
// A primitive whose creation order carries this value in m_iZero2 is taken as thrown by the
// launcher; other primitives get no record and no push.
constexpr int32_t k_ORIGIN_CHALLENGE = 5;
constexpr float k_SIDE_PUSH = 10000.0f;
// The extra push of throws 0 to 3 in turn: the objects fan out.
const P3d k_avOFFSETS[4] = {P3d(k_SIDE_PUSH, 0.0f, 0.0f), P3d(0.0f, 0.0f, k_SIDE_PUSH),
                            P3d(-k_SIDE_PUSH, 0.0f, 0.0f), P3d(0.0f, 0.0f, -k_SIDE_PUSH)};

// Builds a push order for one resident, or returns null when no order could be had.
sOrder* NewPush(uint32_t uID, const P3d& rForce)
{
    sOrderPush* pPush = NewOrderOf<sOrderPush>(uID);
    if (pPush != nullptr)
    {
        pPush->m_afForce[0] = rForce.x;
        pPush->m_afForce[1] = rForce.y;
        pPush->m_afForce[2] = rForce.z;
        pPush->m_uFlag = 0;
    }
    return pPush;
}
} // namespace

// Static functions for the dispatcher's table. The casts are unchecked and hold because only this
// class registers them, in its own table.
struct cClientChallengeKeepAwayCallbacks
{
    static bool Ground(uint32_t uPrimitive, uint32_t, const sCollisionReport* pReport,
                       cCollisionDispatcher* pSelf)
    {
        static_cast<cClientChallengeKeepAway*>(pSelf)->OnGroundContact(uPrimitive, pReport);
        return true;
    }
    static bool Touch(uint32_t uCar, uint32_t uPrimitive, const sCollisionReport* pReport,
                      cCollisionDispatcher* pSelf)
    {
        static_cast<cClientChallengeKeepAway*>(pSelf)->OnRoofTouched(uCar, uPrimitive, pReport);
        return true;
    }
};

cClientChallengeKeepAway::~cClientChallengeKeepAway()
{
    m_asLaunched.FreeStorage();
}

void cClientChallengeKeepAway::Init(cWorldAccess* pWorldAccess, cEngines* pEngines,
                                    cClientSim* pClientSim)
{
    // The base comes first; the launch state is then reset, so that a second Init starts with no
    // thrown objects and no force.
    cClientChallenge::Init(pWorldAccess, pEngines, pClientSim);
    m_vLaunchForce = P3d(0.0f, 0.0f, 0.0f);
    m_fLaunchedSpeedFactor = 0.0f;
    m_uLaunchCounter = 0;
    m_asLaunched.RemoveAll();
}

void cClientChallengeKeepAway::RegisterCollisionCallbacks()
{
    cClientChallenge::RegisterCollisionCallbacks();
    using C = cClientChallengeKeepAwayCallbacks;
    // The ground is no resident type of its own here: any contact of a primitive comes in, and
    // OnGroundContact sorts out the ones that count.
    m_aCallbacks[E_RESIDENT_PRIMITIVE][k_ANY_CONTACT] = {&C::Ground, false};
    // Entered in both orders for one function that expects the car first; the flag is true where
    // the primitive comes first.
    m_aCallbacks[E_RESIDENT_CAR][E_RESIDENT_PRIMITIVE] = {&C::Touch, false};
    m_aCallbacks[E_RESIDENT_PRIMITIVE][E_RESIDENT_CAR] = {&C::Touch, true};
}

void cClientChallengeKeepAway::LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas,
                                           uint32_t& rResidentID, cClientChallengeLoader& rLoader,
                                           uint32_t& ruLastTrackPart)
{
    lcStringAlloc sType;
    cIniLoader::ReadObjectType(rDescriptor, sType);
    cChallenge* pServer = rLoader.GetServerChallenge();
    cChallengeKeepAway* pKeepAway = dynamic_cast<cChallengeKeepAway*>(pServer);
    // Without a server challenge every launcher is taken. With one, it must be keep-away rules
    // that have no launcher yet, so a second launcher goes to the base.
    const bool bWanted =
        sType.EqualsNoCase(lcStringAlloc::FromLiteral("launcher")) &&
        (pServer == nullptr || (pKeepAway != nullptr && pKeepAway->GetLauncherID() == 0));
    if (!bWanted)
    {
        cClientChallenge::LoadObjects(rDescriptor, rComDatas, rResidentID, rLoader,
                                      ruLastTrackPart);
        return;
    }
    const uint32_t uID = rLoader.NewResidentID();
    sLauncherDatas sLauncher;
    cIniLoader::ReadLauncher(&rDescriptor, sLauncher);
    SendLauncherDummy(uID, rComDatas, sLauncher.m_fLaunchPower, sLauncher.m_fLaunchedSpeedFactor,
                      rLoader);
    if (pKeepAway != nullptr)
    {
        pKeepAway->SetLauncher(uID, sLauncher.m_dInterval, sLauncher.m_uMaxLaunched);
        pKeepAway->AddOwnResident(uID);
    }
    for (uint32_t u = 0; u < sLauncher.m_aLaunchables.GetSize(); ++u)
    {
        const sLaunchableDatas& rEntry = sLauncher.m_aLaunchables[u];
        cChallengeKeepAway::sLaunchable sLaunchable;
        sLaunchable.m_vAngles = rEntry.m_vAngle;
        // The load stands on the left of the test so that it also runs without rules; only the
        // entry in the rules' list depends on them. An entry that fails to load is skipped and the
        // rest still follow.
        if (LoadLaunchable(rEntry, sLaunchable.m_sPhysic, &sLaunchable.m_sAnim, rLoader) &&
            pKeepAway != nullptr)
        {
            pKeepAway->AddLaunchable(sLaunchable);
        }
    }
    sLauncher.m_aLaunchables.FreeStorage();
    rResidentID = uID;
}

void cClientChallengeKeepAway::OnThrown(uint32_t uID)
{
    sLaunched sNew;
    sNew.m_uID = uID;
    m_asLaunched.Add(sNew);
    // The counter steps before it is used: after Init the first throw takes entry 1, a push along
    // +z, the next two take 2 and 3, and the fourth takes entry 0. It is kept by each client for
    // itself, counting the throws it has seen.
    m_uLaunchCounter = (m_uLaunchCounter + 1) % 4;
    ApplyLocal(NewPush(uID, m_vLaunchForce + k_avOFFSETS[m_uLaunchCounter]), true);
    // Its contacts with the ground (category bit 0) are reported, so that it bounces on.
    const cResident* pObject = m_pWorldAccess->GetResident(uID);
    // An object that cannot be found keeps its record, but its contact reporting is left
    // unchanged.
    const uint32_t uObject = pObject != nullptr ? pObject->GetMainObjectID() : 0;
    if (uObject != 0)
    {
        cEngineODECollision* pCollision = m_pEngines->GetCollision();
        // A copy of the settings is changed and written back, so that the object's other settings
        // are kept.
        sCollisionObjectSettings sSettings = pCollision->GetCollisionObjectSettings(uObject);
        sSettings.m_uReportBits |= 1u;
        pCollision->SetObjectSettings(uObject, sSettings);
    }
}

void cClientChallengeKeepAway::ProcessOrder(const sOrder* pOrder)
{
    // The base handles the order first, before OnThrown looks the new object up in the world.
    cClientChallenge::ProcessOrder(pOrder);
    if (pOrder == nullptr)
    {
        return;
    }
    switch (pOrder->GetType())
    {
    case sOrderChallengeDummyCreate::k_TYPE:
        if (const auto* pLauncher = OrderAs<sOrderChallengeDummyCreate>(pOrder))
        {
            lgMatrix mLauncher;
            GetPackedMatrix(pLauncher->m_aComDatas, mLauncher);
            // Must arrive before the first throw: until then the force is the zero set by Init,
            // and an object would get only its sideways push.
            m_vLaunchForce = mLauncher.GetRow(2) * pLauncher->m_fLaunchPower;
            m_fLaunchedSpeedFactor = pLauncher->m_fLaunchSpeedFactor;
        }
        break;
    case sOrderPrimitiveCreate::k_TYPE:
        if (const auto* pCreate = OrderAs<sOrderPrimitiveCreate>(pOrder);
            pCreate != nullptr && pCreate->m_iZero2 == k_ORIGIN_CHALLENGE)
        {
            OnThrown(pCreate->m_uID);
        }
        break;
    case sOrderDestroy::k_TYPE:
        if (const auto* pDestroy = OrderAs<sOrderDestroy>(pOrder))
        {
            // Counting down from the size and reading at u - 1 keeps the unsigned index from
            // wrapping, also on an empty list. RemoveRange takes a half-open range, so this
            // removes one record.
            for (uint32_t u = m_asLaunched.GetSize(); u > 0; --u)
            {
                if (m_asLaunched[u - 1].m_uID == pDestroy->m_uResidentID)
                {
                    m_asLaunched.RemoveRange(u - 1, u);
                    break;
                }
            }
        }
        break;
    default:
        break;
    }
}

void cClientChallengeKeepAway::Update()
{
    cClientChallenge::Update();
    for (uint32_t u = 0; u < m_asLaunched.GetSize(); ++u)
    {
        sLaunched& rLaunched = m_asLaunched[u];
        cResidentPrimitive* pObject =
            dynamic_cast<cResidentPrimitive*>(m_pWorldAccess->GetResident(rLaunched.m_uID));
        // A record whose object is not found keeps its mark and is looked at again in the next
        // Update.
        if (rLaunched.m_uTouchedGround == 0 || pObject == nullptr)
        {
            continue;
        }
        // Cleared before the push, so that several contacts since the last Update give one push,
        // not one each.
        rLaunched.m_uTouchedGround = 0;
        sPhysicObjectState sState;
        pObject->GetPhysicState(&sState);
        const P3d& v = sState.m_vLinearVelocity;
        const float fSpeed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (fSpeed > 0.0f)
        {
            // Scales the velocity to a fixed length, keeping its direction. With a factor of 1000,
            // a velocity of (3, 0, 4) has speed 5 and gives a push of (600, 0, 800). An object at
            // rest has no direction and gets none, which also avoids a division by zero.
            ApplyLocal(NewPush(rLaunched.m_uID, v * (m_fLaunchedSpeedFactor / fSpeed)), true);
        }
    }
}

// A bounce on the ground keeps a thrown object moving.
void cClientChallengeKeepAway::OnGroundContact(uint32_t uPrimitive, const sCollisionReport* pReport)
{
    const cResident* pObject = m_pWorldAccess->GetResident(uPrimitive);
    const uint32_t uOwn = pObject != nullptr ? pObject->GetMainObjectID() : 0;
    // The report must concern the primitive's main object, or the choice of the other side below
    // would mean nothing.
    if (uOwn == 0 || !Involves(pReport, uOwn))
    {
        return;
    }
    const uint32_t uOther =
        pReport->m_uFirstObjectID == uOwn ? pReport->m_uSecondObjectID : pReport->m_uFirstObjectID;
    const sCollisionObjectSettings& rOther =
        m_pEngines->GetCollision()->GetCollisionObjectSettings(uOther);
    // Only a solid object with category bit 0 counts as ground; other contacts leave the record
    // unmarked.
    if (rOther.m_eCollisionType != E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID ||
        (rOther.m_uCategoryBits & 1u) == 0)
    {
        return;
    }
    for (uint32_t u = 0; u < m_asLaunched.GetSize(); ++u)
    {
        if (m_asLaunched[u].m_uID == uPrimitive)
        {
            // Only marked here; the push waits for Update, which reads the velocity then.
            m_asLaunched[u].m_uTouchedGround = 1;
        }
    }
}

void cClientChallengeKeepAway::OnRoofTouched(uint32_t uCar, uint32_t uPrimitive,
                                             const sCollisionReport* pReport)
{
    // Done for every contact of a car with a primitive, before the roof is tested.
    PushPrimitiveWithShield(pReport, uCar, uPrimitive);
    cResidentCar* pCar = dynamic_cast<cResidentCar*>(m_pWorldAccess->GetResident(uCar));
    const cResident* pObject = m_pWorldAccess->GetResident(uPrimitive);
    if (pCar == nullptr || pObject == nullptr ||
        !IsBetween(pReport, pCar->GetRoofCapsuleID(), pObject->GetMainObjectID()))
    {
        return;
    }
    const uint32_t ePlayer = PlayerOfCar(uCar);
    // Each machine sees the contact, but only the one that runs the player, as a local human or a
    // local PNJ, may send the request; otherwise the server would get it from several machines.
    const bool bLocalHuman = GetPlayerState(ePlayer) == 3 &&
                             m_pClientSim->IsLocalPlayer(static_cast<int32_t>(ePlayer));
    const bool bOurs = bLocalHuman || m_pClientSim->IsLocalPNJ(ePlayer);
    cRequestInbox* pInbox = m_pClientSim->GetRequestInbox();
    // The range check also keeps the player number within the uint8_t it is cast to.
    if (ePlayer < k_MAX_PLAYERS && bOurs && pInbox != nullptr)
    {
        pInbox->PostRequest(NewRequest(sRequestChallenge(static_cast<uint8_t>(ePlayer),
                                                         E_CHALLENGE_VALIDATION_FINISH)),
                            true);
    }
    if (ePlayer < k_MAX_PLAYERS && bLocalHuman)
    {
        // The result only says "FINISH" and a rank: the player is told why his game ended.
        pCar->GetLayout().ShowHitOut();
    }
}
