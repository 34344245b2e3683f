#include "cclientchallengesnooker.h"

#include "cchallengesnooker.h"
#include "cclientchallengeloader.h"
#include "cengines.h"
#include "cgamelib.h"
#include "ciniloaderdescriptors.h"
#include "lcini.h"
#include "lcstring.h"
#include "screationorders.h"
#include "sdescriptordatas.h"

void cClientChallengeSnooker::LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas,
                                          uint32_t& rResidentID, cClientChallengeLoader& rLoader,
                                          uint32_t& ruLastTrackPart)
{
    lcStringAlloc sType;
    cIniLoader::ReadObjectType(rDescriptor, sType);
    cChallengeSnooker* pRules = dynamic_cast<cChallengeSnooker*>(rLoader.GetServerChallenge());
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
    const uint32_t uID = rLoader.NewResidentID();
    sGoalDatas sDatas;
    cIniLoader::ReadGoal(&rDescriptor, sDatas);
    sOrderValidationBoxCreate* pOrder = NewCreationOrder<sOrderValidationBoxCreate>();
    if (pOrder == nullptr)
    {
        return;
    }
    pOrder->Init(uID, rComDatas.m_sFileName, sDatas.m_asFileNames[0], &sDatas.m_asFileNames[1],
                 rComDatas.mPosition, sDatas.m_vValidationBoxDown, sDatas.m_vValidationBoxUp,
                 sDatas.m_bMayHaveTransparency, sDatas.m_bAnimate, sDatas.m_uShadowStyle,
                 sDatas.m_sSoundFile, sDatas.m_vSoundPosition, sDatas.m_uOwner,
                 cChallengeSnooker::k_CREATION_ORIGIN);
    rLoader.SendOrder(pOrder);
    if (pRules != nullptr)
    {
        pRules->AddHole(uID, sDatas.m_uOwner);
    }
    rResidentID = uID;
}
