#include "cclientchallengegolf.h"

#include "cchallengegolf.h"
#include "cclientchallengeloader.h"
#include "cengines.h"
#include "cgamelib.h"
#include "ciniloaderdescriptors.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcstring.h"
#include "screationorders.h"
#include "sdescriptordatas.h"

namespace
{
constexpr uint32_t k_TEAMS = 8;
} // namespace

void cClientChallengeGolf::LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas,
                                       uint32_t& rResidentID, cClientChallengeLoader& rLoader,
                                       uint32_t& ruLastTrackPart)
{
    lcStringAlloc sType;
    cIniLoader::ReadObjectType(rDescriptor, sType);
    cChallengeGolf* pRules = dynamic_cast<cChallengeGolf*>(rLoader.GetServerChallenge());
    const bool bBound = rLoader.GetServerChallenge() != nullptr;
    rResidentID = 0;
    if (sType.EqualsNoCase(lcStringAlloc::FromLiteral("ball")))
    {
        if (pRules == nullptr)
        {
            return; // the host's rules make the balls; a network client gets their orders
        }
        sGolfBall sBall;
        sBall.m_mStart = rComDatas.mPosition;
        sBall.m_sName.AssignText(rComDatas.m_sFileName.GetText());
        cIniLoader::ReadPhysicObject(&rDescriptor, sBall.m_sDatas);
        LC_ASSERT(sBall.m_sDatas.uOwner < k_TEAMS,
                  "Golf challenge : Invalid owner in ball descriptor");
        if (sBall.m_sDatas.uOwner >= k_TEAMS)
        {
            return; // a ball nobody may push
        }
        pRules->AddBall(sBall);
        if (m_pEngines->m_eLauncher == E_LAUNCHER_EDITOR)
        {
            pRules->CreateBall(pRules->GetBalls().GetSize() - 1, 0);
            rResidentID = pRules->GetBalls()[pRules->GetBalls().GetSize() - 1].m_iObjID;
        }
        return;
    }
    const bool bHole = sType.EqualsNoCase(lcStringAlloc::FromLiteral("hole")) &&
                       (!bBound || (pRules != nullptr && pRules->GetHoleID() == 0));
    if (!bHole)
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
                 cChallengeGolf::k_CREATION_ORIGIN);
    rLoader.SendOrder(pOrder);
    if (pRules != nullptr)
    {
        pRules->SetHole(uID);
    }
    rResidentID = uID;
}
