/*
 * Creates the jump's target from a "jumptarget" descriptor: a validation box order goes out
 * through the loader, the rules learn the target's ID if they are present, and one preload order
 * per team follows. All other descriptors go to the base. Init must have run before, since the
 * preloads use the client sim and the engines.
 */
#include "cclientchallengejump.h"

#include "cchallengejump.h"
#include "cclientchallengeloader.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "ciniloaderdescriptors.h"
#include "lcini.h"
#include "lcstring.h"
#include "screationorders.h"
#include "sdescriptordatas.h"

void cClientChallengeJump::LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas,
                                       uint32_t& rResidentID, cClientChallengeLoader& rLoader,
                                       uint32_t& ruLastTrackPart)
{
    lcStringAlloc sType;
    cIniLoader::ReadObjectType(rDescriptor, sType);
    cChallengeJump* pRules = dynamic_cast<cChallengeJump*>(rLoader.GetServerChallenge());
    // Without a server challenge every target is taken; with one, only jump rules whose target ID
    // is still 0 take it, so a second target goes to the base.
    const bool bWanted = sType.EqualsNoCase(lcStringAlloc::FromLiteral("jumptarget")) &&
                         (rLoader.GetServerChallenge() == nullptr ||
                          (pRules != nullptr && pRules->GetTargetID() == 0));
    if (!bWanted)
    {
        cClientChallenge::LoadObjects(rDescriptor, rComDatas, rResidentID, rLoader,
                                      ruLastTrackPart);
        return;
    }
    const uint32_t uID = rLoader.NewResidentID();
    sScoreZoneDatas sDatas;
    cIniLoader::ReadScoreZone(&rDescriptor, sDatas);
    sOrderValidationBoxCreate* pOrder = NewCreationOrder<sOrderValidationBoxCreate>();
    // Stays 0 if no order can be had; the rules then get no target and nothing is preloaded.
    rResidentID = 0;
    if (pOrder == nullptr)
    {
        return;
    }
    // The first file name is passed by itself and the others as an array starting at the second. A
    // score computing mode of 0 gives origin 5, any other gives 6.
    pOrder->Init(uID, rComDatas.m_sFileName, sDatas.m_asFileNames[0], &sDatas.m_asFileNames[1],
                 rComDatas.mPosition, sDatas.m_vValidationBoxDown, sDatas.m_vValidationBoxUp,
                 sDatas.m_bMayHaveTransparency, sDatas.m_bAnimate, sDatas.m_uShadowStyle,
                 sDatas.m_sSoundFile, sDatas.m_vSoundPosition, k_PLAYER_NONE,
                 sDatas.m_iScoreComputingMode != 0 ? k_ORIGIN_SCORE_ZONE : k_ORIGIN_CHALLENGE);
    rLoader.SendOrder(pOrder);
    if (pRules != nullptr)
    {
        pRules->SetTarget(uID, static_cast<uint32_t>(sDatas.m_iScoreComputingMode));
    }
    const uint32_t uWorld = m_pClientSim->GetWorldID();
    for (uint32_t t = 0; t < k_MAX_PLAYERS; ++t)
    {
        sOrderPreload* pPreload = NewCreationOrder<sOrderPreload>();
        // A failed allocation costs only this team's preload; the loop goes on with the next.
        if (pPreload != nullptr)
        {
            pPreload->Init(uWorld, m_pEngines->GetDataBank()->m_asTeamLayout[t][0], true);
            rLoader.SendOrder(pPreload);
        }
    }
    rResidentID = uID;
}
