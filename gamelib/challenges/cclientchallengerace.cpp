/*
 * Turns the race objects of a level descriptor into checkpoint orders and tells the bound race
 * rules which object follows which. LoadObjects maps the descriptor's type text to an
 * E_RACE_OBJECT, asks IsWanted whether it may be made, sends the creation order and then calls
 * Register. The caller's ruLastTrackPart carries the chain from one call to the next, so objects
 * must be loaded in level order. Objects that are not wanted go to the base loader.
 */
#include "cclientchallengerace.h"

#include "cchallengerace.h"
#include "cclientchallengeloader.h"
#include "ciniloaderdescriptors.h"
#include "ciniloaderlevel.h"
#include "lcini.h"
#include "lcstring.h"
#include "screationorders.h"
#include "sdescriptordatas.h"

namespace
{
enum E_RACE_OBJECT
{
    // The values index apNames in RaceObjectOf, so both lists must keep the same order, with
    // E_RACE_OBJECT_NONE last as the count.
    E_RACE_OBJECT_CHECKPOINT,
    E_RACE_OBJECT_START,
    E_RACE_OBJECT_FINISH,
    E_RACE_OBJECT_STARTFINISH,
    E_RACE_OBJECT_NONE
};

E_RACE_OBJECT RaceObjectOf(const lcStringAlloc& rType)
{
    const char* const apNames[] = {"checkpoint", "start", "finish", "startfinish"};
    for (uint32_t u = 0; u < E_RACE_OBJECT_NONE; ++u)
    {
        if (rType.EqualsNoCase(lcStringAlloc::FromLiteral(apNames[u])))
        {
            return static_cast<E_RACE_OBJECT>(u);
        }
    }
    return E_RACE_OBJECT_NONE;
}

// A start, finish or start-finish is made only while the bound rules have none yet.
bool IsWanted(E_RACE_OBJECT eObject, const cChallengeRace* pRace)
{
    if (pRace == nullptr)
    {
        return eObject != E_RACE_OBJECT_NONE;
    }
    switch (eObject)
    {
    case E_RACE_OBJECT_CHECKPOINT:
        return true;
    case E_RACE_OBJECT_START:
        return pRace->GetStartID() == 0;
    case E_RACE_OBJECT_FINISH:
        return pRace->GetFinishID() == 0;
    case E_RACE_OBJECT_STARTFINISH:
        // A start-finish fills both roles, so one existing start or finish is enough to refuse it.
        return pRace->GetStartID() == 0 && pRace->GetFinishID() == 0;
    default:
        return false;
    }
}

void Register(cChallengeRace* pRace, E_RACE_OBJECT eObject, uint32_t uPrevious, uint32_t uID)
{
    switch (eObject)
    {
    case E_RACE_OBJECT_START:
        pRace->SetStart(uPrevious, uID);
        break;
    case E_RACE_OBJECT_FINISH:
        pRace->SetFinish(uPrevious, uID);
        break;
    case E_RACE_OBJECT_STARTFINISH:
        pRace->SetStartFinish(uPrevious, uID);
        break;
    default:
        pRace->AddCheckpoint(uPrevious, uID);
        break;
    }
}
} // namespace

void cClientChallengeRace::LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas,
                                       uint32_t& rResidentID, cClientChallengeLoader& rLoader,
                                       uint32_t& ruLastTrackPart)
{
    lcStringAlloc sType;
    cIniLoader::ReadObjectType(rDescriptor, sType);
    const E_RACE_OBJECT eObject = RaceObjectOf(sType);
    cChallengeRace* pRace = dynamic_cast<cChallengeRace*>(rLoader.GetServerChallenge());
    const bool bBound = rLoader.GetServerChallenge() != nullptr;
    // A server challenge that is not a race makes the cast yield null; the second test keeps that
    // case apart from having no server challenge at all, where the objects are still made.
    if (!IsWanted(eObject, bBound ? pRace : nullptr) || (bBound && pRace == nullptr))
    {
        cClientChallenge::LoadObjects(rDescriptor, rComDatas, rResidentID, rLoader,
                                      ruLastTrackPart);
        return;
    }
    const uint32_t uID = rLoader.NewResidentID();
    // An object with a given position has no predecessor. Otherwise the last track part is used:
    // if part 12 was made before, this one gets uPrevious 12.
    const uint32_t uPrevious = rComDatas.bPositionGiven ? 0 : ruLastTrackPart;
    sCheckpointDatas sDatas;
    cIniLoader::ReadCheckpoint(&rDescriptor, m_pWorldAccess, uPrevious, rComDatas, sDatas);
    sOrderCheckpointCreate* pOrder = NewCreationOrder<sOrderCheckpointCreate>();
    if (pOrder == nullptr)
    {
        rResidentID = 0;
        return;
    }
    pOrder->Init(uID, rComDatas.m_sFileName, sDatas.m_sFileName, sDatas.m_sCollisionMeshFile,
                 rComDatas.mPosition, sDatas.m_vValidationBoxDown, sDatas.m_vValidationBoxUp,
                 sDatas.m_bMayHaveTransparency, sDatas.m_uShadowStyle,
                 sDatas.m_bDontCastShadowOnLightMap, sDatas.m_bCollisionMeshReceiveFX,
                 sDatas.m_sSoundFile, sDatas.m_vSoundPosition, sDatas.m_fRoughness,
                 sDatas.m_bInvert, sDatas.m_bHidden, sOrderCheckpointCreate::k_KIND_CHECKPOINT);
    rLoader.SendOrder(pOrder);
    if (pRace != nullptr)
    {
        Register(pRace, eObject, uPrevious, uID);
    }
    // Moved on only after the order was sent, so a failed allocation leaves the chain at the
    // previous part.
    ruLastTrackPart = uID;
    rResidentID = uID;
}
