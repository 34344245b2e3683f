#include "cclientchallengecarball.h"

#include "cchallengecarball.h"
#include "cclientchallengeloader.h"
#include "ciniloaderdescriptors.h"
#include "lcini.h"
#include "lcstring.h"
#include "screationorders.h"
#include "sdescriptordatas.h"

void cClientChallengeCarBall::LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas,
                                          uint32_t& rResidentID, cClientChallengeLoader& rLoader,
                                          uint32_t& ruLastTrackPart)
{
    lcStringAlloc sType;
    cIniLoader::ReadObjectType(rDescriptor, sType);
    cChallengeCarBall* pRules = dynamic_cast<cChallengeCarBall*>(rLoader.GetServerChallenge());
    const bool bBound = rLoader.GetServerChallenge() != nullptr;
    const bool bBall = sType.EqualsNoCase(lcStringAlloc::FromLiteral("ball")) &&
                       (!bBound || (pRules != nullptr && pRules->GetBall().m_iObjID == 0));
    const bool bGoal = sType.EqualsNoCase(lcStringAlloc::FromLiteral("goal")) &&
                       (!bBound || pRules != nullptr);
    rResidentID = 0;
    if (bBall)
    {
        const uint32_t uID = rLoader.NewResidentID();
        sPhysicObjectDatas sDatas;
        cIniLoader::ReadPhysicObject(&rDescriptor, sDatas);
        sOrderPrimitiveCreate* pOrder = NewCreationOrder<sOrderPrimitiveCreate>();
        if (pOrder == nullptr)
        {
            return;
        }
        pOrder->Init(uID, rComDatas.m_sFileName, rComDatas.mPosition, sDatas);
        pOrder->m_iZero = k_REPORT_CONTACTS;
        pOrder->m_iZero2 = k_CREATION_ORIGIN;
        rLoader.SendOrder(pOrder);
        if (pRules != nullptr)
        {
            pRules->SetBall(uID, rComDatas.mPosition);
        }
        rResidentID = uID;
        return;
    }
    if (bGoal)
    {
        const uint32_t uID = rLoader.NewResidentID();
        sGoalDatas sDatas;
        cIniLoader::ReadGoal(&rDescriptor, sDatas);
        sOrderValidationBoxCreate* pOrder = NewCreationOrder<sOrderValidationBoxCreate>();
        if (pOrder == nullptr)
        {
            return;
        }
        pOrder->Init(uID, rComDatas.m_sFileName, sDatas.m_asFileNames[0],
                     &sDatas.m_asFileNames[1], rComDatas.mPosition, sDatas.m_vValidationBoxDown,
                     sDatas.m_vValidationBoxUp, sDatas.m_bMayHaveTransparency, sDatas.m_bAnimate,
                     sDatas.m_uShadowStyle, sDatas.m_sSoundFile, sDatas.m_vSoundPosition,
                     sDatas.m_uOwner, k_CREATION_ORIGIN);
        rLoader.SendOrder(pOrder);
        if (pRules != nullptr)
        {
            pRules->AddGoal(uID, sDatas.m_uOwner);
        }
        rResidentID = uID;
        return;
    }
    cClientChallenge::LoadObjects(rDescriptor, rComDatas, rResidentID, rLoader, ruLastTrackPart);
}
