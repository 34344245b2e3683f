#include "cclientchallengegetthecandies.h"

#include "cchallengegetthecandies.h"
#include "cclientchallengeloader.h"
#include "ciniloaderdescriptors.h"
#include "lcini.h"
#include "lcstring.h"
#include "screationorders.h"
#include "sdescriptordatas.h"

void cClientChallengeGetTheCandies::LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas,
                                                uint32_t& rResidentID,
                                                cClientChallengeLoader& rLoader,
                                                uint32_t& ruLastTrackPart)
{
    lcStringAlloc sType;
    cIniLoader::ReadObjectType(rDescriptor, sType);
    if (!sType.EqualsNoCase(lcStringAlloc::FromLiteral("candy")))
    {
        cClientChallenge::LoadObjects(rDescriptor, rComDatas, rResidentID, rLoader,
                                      ruLastTrackPart);
        return;
    }
    const uint32_t uID = rLoader.NewResidentID();
    sGoalDatas sDatas;
    cIniLoader::ReadGoal(&rDescriptor, sDatas);
    sOrderValidationBoxCreate* pOrder = NewCreationOrder<sOrderValidationBoxCreate>();
    rResidentID = 0;
    if (pOrder == nullptr)
    {
        return;
    }
    pOrder->Init(uID, rComDatas.m_sFileName, sDatas.m_asFileNames[0], &sDatas.m_asFileNames[1],
                 rComDatas.mPosition, sDatas.m_vValidationBoxDown, sDatas.m_vValidationBoxUp,
                 sDatas.m_bMayHaveTransparency, sDatas.m_bAnimate, sDatas.m_uShadowStyle,
                 sDatas.m_sSoundFile, sDatas.m_vSoundPosition, sDatas.m_uOwner,
                 cChallengeGetTheCandies::k_CREATION_ORIGIN);
    rLoader.SendOrder(pOrder);
    cChallengeGetTheCandies* pRules =
        dynamic_cast<cChallengeGetTheCandies*>(rLoader.GetServerChallenge());
    if (pRules != nullptr)
    {
        pRules->AddCandy(uID);
        pRules->AddOwnResident(uID);
    }
    rResidentID = uID;
}
