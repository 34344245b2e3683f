/*
 * Tracks free ride progress per player and loads the ride's checkpoints, starts and finishes.
 * Loading sends a creation order for each object and links its ID to the server rules when they
 * are bound. ProcessOrder keeps one record per created checkpoint object, marks it as players
 * pass, and clears marks on resets. GetPlayerObjectState and GetPlayerCounter read that state
 * back.
 */
#include "cclientchallengefreeride.h"

#include "cchallengefreeride.h"
#include "cclientchallengeloader.h"
#include "ciniloaderdescriptors.h"
#include "ciniloaderlevel.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcstring.h"
#include "screationorders.h"
#include "sdescriptordatas.h"
#include "sorder.h"

namespace
{
// The values double as indices into apNames and k_KINDS, so all three must keep the same order.
// E_RIDE_OBJECT_NONE is both the count and the "no match" result.
enum E_RIDE_OBJECT
{
    E_RIDE_OBJECT_CHECKPOINT,
    E_RIDE_OBJECT_START,
    E_RIDE_OBJECT_FINISH,
    E_RIDE_OBJECT_NONE
};

E_RIDE_OBJECT RideObjectOf(const lcStringAlloc& rType)
{
    const char* const apNames[] = {"checkpoint", "start", "finish"};
    // Case is ignored: "Finish" matches at u = 2 and gives E_RIDE_OBJECT_FINISH.
    for (uint32_t u = 0; u < E_RIDE_OBJECT_NONE; ++u)
    {
        if (rType.EqualsNoCase(lcStringAlloc::FromLiteral(apNames[u])))
        {
            return static_cast<E_RIDE_OBJECT>(u);
        }
    }
    return E_RIDE_OBJECT_NONE;
}

// A start or finish is made only while the bound rules have none yet.
bool IsWanted(E_RIDE_OBJECT eObject, const cChallengeFreeRide* pRide)
{
    switch (eObject)
    {
    case E_RIDE_OBJECT_CHECKPOINT:
        return true;
    case E_RIDE_OBJECT_START:
        return pRide == nullptr || pRide->GetStartID() == 0;
    case E_RIDE_OBJECT_FINISH:
        return pRide == nullptr || pRide->GetFinishID() == 0;
    default:
        return false;
    }
}

// Indexed by E_RIDE_OBJECT. There is no entry for E_RIDE_OBJECT_NONE, so that value has to be
// turned away before the lookup, as IsWanted does.
constexpr uint32_t k_KINDS[] = {sOrderCheckpointCreate::k_KIND_CHECKPOINT,
                                sOrderCheckpointCreate::k_KIND_START,
                                sOrderCheckpointCreate::k_KIND_FINISH};
} // namespace

cClientChallengeFreeRide::~cClientChallengeFreeRide()
{
    m_asCheckPoints.FreeStorage();
}

void cClientChallengeFreeRide::Init(cWorldAccess* pWorldAccess, cEngines* pEngines,
                                    cClientSim* pClientSim)
{
    cClientChallenge::Init(pWorldAccess, pEngines, pClientSim);
    for (int32_t& rCounter : m_aiCounter)
    {
        rCounter = 0;
    }
}

// Returns null when no record has the ID. An ID of 0 marks a free slot, so FindRecord(0) finds one
// to reuse. The pointer leads into the array and should not be kept across an Add.
cClientChallengeFreeRide::sCheckPoint* cClientChallengeFreeRide::FindRecord(uint32_t uID)
{
    for (uint32_t c = m_asCheckPoints.GetSize(); c > 0; --c)
    {
        if (m_asCheckPoints[c - 1].m_uID == uID)
        {
            return &m_asCheckPoints[c - 1];
        }
    }
    return nullptr;
}

// Indexes without a check, so callers must pass a player below k_MAX_PLAYERS. Free slots can be
// skipped because reuse overwrites the whole record.
void cClientChallengeFreeRide::ClearPlayer(uint32_t ePlayer)
{
    m_aiCounter[ePlayer] = 0;
    for (uint32_t c = 0; c < m_asCheckPoints.GetSize(); ++c)
    {
        if (m_asCheckPoints[c].m_uID != 0)
        {
            m_asCheckPoints[c].m_abPassed[ePlayer] = 0;
        }
    }
}

void cClientChallengeFreeRide::ProcessOrder(const sOrder* pOrder)
{
    cClientChallenge::ProcessOrder(pOrder);
    if (pOrder == nullptr)
    {
        return;
    }
    switch (pOrder->GetType())
    {
    case sOrderCheckpointCreate::k_TYPE:
        // An ID of 0 is refused because it would look like a free slot.
        if (const uint32_t uID = GetCreationID(pOrder); uID != 0)
        {
            sCheckPoint* pFree = FindRecord(0);
            sCheckPoint sNew;
            sNew.m_uID = uID;
            if (pFree != nullptr)
            {
                *pFree = sNew;
            }
            else
            {
                m_asCheckPoints.Add(sNew);
            }
        }
        break;
    case sOrderGameStart::k_TYPE:
        // Only a game start order whose m_uStart is 0 wipes the progress of all players; other
        // values leave it alone.
        if (const auto* pStart = OrderAs<sOrderGameStart>(pOrder); pStart && pStart->m_uStart == 0)
        {
            for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
            {
                ClearPlayer(u);
            }
        }
        break;
    case sOrderPlayerReset::k_TYPE:
        if (const uint32_t ePlayer = PlayerOfCar(pOrder->GetResidentID()); ePlayer < k_MAX_PLAYERS)
        {
            ClearPlayer(ePlayer);
        }
        break;
    case sOrderValidation::k_TYPE:
    {
        const auto* pValidation = OrderAs<sOrderValidation>(pOrder);
        const uint32_t ePlayer = PlayerOfCar(pOrder->GetResidentID());
        if (pValidation == nullptr || pValidation->m_iKind != 5 || ePlayer >= k_MAX_PLAYERS)
        {
            break;
        }
        // Counts each validation of kind 5, even a repeated one or one whose ID has no record, so
        // the counter can exceed the number of passed marks.
        m_aiCounter[ePlayer] += 1;
        const float fID = pValidation->m_fValue;
        // The ID travels as a float. Converting a value outside the uint32_t range is undefined,
        // hence the test against 2^32 before the cast: 12.0 looks up ID 12, while -1.0 gives no
        // record.
        sCheckPoint* pRecord =
            fID > 0.0f && fID < 4294967296.0f ? FindRecord(static_cast<uint32_t>(fID)) : nullptr;
        if (pRecord != nullptr)
        {
            pRecord->m_abPassed[ePlayer] = 1;
        }
        break;
    }
    case sOrderDestroy::k_TYPE:
        if (const auto* pDestroy = OrderAs<sOrderDestroy>(pOrder); pDestroy != nullptr)
        {
            for (uint32_t c = 0; c < m_asCheckPoints.GetSize(); ++c)
            {
                if (m_asCheckPoints[c].m_uID == pDestroy->m_uResidentID)
                {
                    // The slot is freed in place rather than removed, so the other records keep
                    // their positions and the next creation can take it.
                    m_asCheckPoints[c].m_uID = 0;
                }
            }
        }
        break;
    default:
        break;
    }
}

bool cClientChallengeFreeRide::GetPlayerObjectState(uint32_t uResidentID, uint32_t ePlayer)
{
    LC_ASSERT(ePlayer < k_MAX_PLAYERS, "_ePlayer < k_MAX_PLAYERS");
    // The range test repeats the assert's condition so that a bad index still yields false if
    // asserts are compiled out. An unknown object also counts as not passed.
    const sCheckPoint* pRecord = ePlayer < k_MAX_PLAYERS ? FindRecord(uResidentID) : nullptr;
    return pRecord != nullptr && pRecord->m_abPassed[ePlayer] != 0;
}

int32_t cClientChallengeFreeRide::GetPlayerCounter(uint32_t ePlayer)
{
    LC_ASSERT(ePlayer < k_MAX_PLAYERS, "_ePlayer < k_MAX_PLAYERS");
    return ePlayer < k_MAX_PLAYERS ? m_aiCounter[ePlayer] : 0;
}

void cClientChallengeFreeRide::LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas,
                                           uint32_t& rResidentID, cClientChallengeLoader& rLoader,
                                           uint32_t& ruLastTrackPart)
{
    LoadCheckpointObject(*this, m_pWorldAccess, rDescriptor, rComDatas, rResidentID, rLoader,
                         ruLastTrackPart);
}

// Works only through its parameters, reaching the challenge by rSelf. On return rResidentID holds
// the new object's ID, or 0 if no order could be made.
void cClientChallengeFreeRide::LoadCheckpointObject(cClientChallenge& rSelf,
                                                    cWorldAccess* pWorldAccess, lcIni& rDescriptor,
                                                    sComDatas& rComDatas, uint32_t& rResidentID,
                                                    cClientChallengeLoader& rLoader,
                                                    uint32_t& ruLastTrackPart)
{
    lcStringAlloc sType;
    cIniLoader::ReadObjectType(rDescriptor, sType);
    const E_RIDE_OBJECT eObject = RideObjectOf(sType);
    const bool bBound = rLoader.GetServerChallenge() != nullptr;
    cChallengeFreeRide* pRide = dynamic_cast<cChallengeFreeRide*>(rLoader.GetServerChallenge());
    // Without a server challenge the object is still created, just not linked to any rules. A
    // bound challenge of another type, an unknown object type, or a second start or finish goes to
    // the base loader.
    if (!IsWanted(eObject, pRide) || (bBound && pRide == nullptr))
    {
        // The qualified name bypasses virtual dispatch; a plain call on a free ride would come
        // back through LoadObjects and recurse without end.
        rSelf.cClientChallenge::LoadObjects(rDescriptor, rComDatas, rResidentID, rLoader,
                                            ruLastTrackPart);
        return;
    }
    const uint32_t uID = rLoader.NewResidentID();
    // An explicit position detaches the object from the track, so 0 is passed as predecessor;
    // otherwise it follows the last part.
    const uint32_t uPrevious = rComDatas.bPositionGiven ? 0 : ruLastTrackPart;
    sCheckpointDatas sDatas;
    cIniLoader::ReadCheckpoint(&rDescriptor, pWorldAccess, uPrevious, rComDatas, sDatas);
    sOrderCheckpointCreate* pOrder = NewCreationOrder<sOrderCheckpointCreate>();
    if (pOrder == nullptr)
    {
        // Leaves ruLastTrackPart as it was, so the next object attaches to the last part that was
        // really created.
        rResidentID = 0;
        return;
    }
    pOrder->Init(uID, rComDatas.m_sFileName, sDatas.m_sFileName, sDatas.m_sCollisionMeshFile,
                 rComDatas.mPosition, sDatas.m_vValidationBoxDown, sDatas.m_vValidationBoxUp,
                 sDatas.m_bMayHaveTransparency, sDatas.m_uShadowStyle,
                 sDatas.m_bDontCastShadowOnLightMap, sDatas.m_bCollisionMeshReceiveFX,
                 sDatas.m_sSoundFile, sDatas.m_vSoundPosition, sDatas.m_fRoughness,
                 sDatas.m_bInvert, sDatas.m_bHidden, k_KINDS[eObject]);
    rLoader.SendOrder(pOrder);
    if (pRide != nullptr)
    {
        switch (eObject)
        {
        case E_RIDE_OBJECT_START:
            pRide->SetStart(uPrevious, uID);
            break;
        case E_RIDE_OBJECT_FINISH:
            pRide->SetFinish(uPrevious, uID);
            break;
        default:
            // Only checkpoints get here, since E_RIDE_OBJECT_NONE was handed to the base above.
            pRide->AddCheckpoint(uPrevious, uID);
            break;
        }
    }
    // Makes this object the predecessor of the next: after ID 40, an object without a given
    // position gets uPrevious 40.
    ruLastTrackPart = uID;
    rResidentID = uID;
}
