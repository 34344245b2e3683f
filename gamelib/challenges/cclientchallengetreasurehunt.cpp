/*
 * Sends a creation order for each treasure of the level and registers its id with the treasure
 * hunt rules when they are bound; objects of other types go to the base loader.
 */
#include "cclientchallengetreasurehunt.h"

#include "cchallengetreasurehunt.h"
#include "cclientchallengeloader.h"
#include "ciniloaderdescriptors.h"
#include "lcini.h"
#include "lcstring.h"
#include "screationorders.h"
#include "sdescriptordatas.h"

void cClientChallengeTreasureHunt::LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas,
                                               uint32_t& rResidentID,
                                               cClientChallengeLoader& rLoader,
                                               uint32_t& ruLastTrackPart)
{
    lcStringAlloc sType;
    cIniLoader::ReadObjectType(rDescriptor, sType);
    if (!sType.EqualsNoCase(lcStringAlloc::FromLiteral("treasure")))
    {
        cClientChallenge::LoadObjects(rDescriptor, rComDatas, rResidentID, rLoader,
                                      ruLastTrackPart);
        return;
    }
    const uint32_t uID = rLoader.NewResidentID();
    sDefiDatas sDatas;
    cIniLoader::ReadDefi(&rDescriptor, sDatas);
    sOrderDefiCreate* pOrder = NewCreationOrder<sOrderDefiCreate>();
    // Stays 0 when no order could be allocated; the id taken above is then left unused.
    rResidentID = 0;
    if (pOrder == nullptr)
    {
        return;
    }
    pOrder->Init(uID, rComDatas, sDatas, cChallengeTreasureHunt::k_PICKUP_TREASURE);
    rLoader.SendOrder(pOrder);
    cChallengeTreasureHunt* pRules =
        dynamic_cast<cChallengeTreasureHunt*>(rLoader.GetServerChallenge());
    // Without treasure hunt rules on this side the cast is null; the treasure's order has been
    // sent all the same, and only the registration is left out.
    if (pRules != nullptr)
    {
        pRules->AddTreasure(uID);
        pRules->AddOwnResident(uID);
    }
    rResidentID = uID;
}
