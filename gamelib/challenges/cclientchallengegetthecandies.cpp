/*
 * Turns each "candy" descriptor into a validation box through LoadGoalBox and, where the server's
 * challenge is at hand and is a candy hunt, enters the box's ID there; any other type goes to the
 * base.
 */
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
    sGoalDatas sDatas;
    const uint32_t uID = LoadGoalBox(rDescriptor, rComDatas,
                                     cChallengeGetTheCandies::k_CREATION_ORIGIN, rLoader, sDatas);
    // Passed on even when it is 0; nothing is registered then.
    rResidentID = uID;
    // Null without a server challenge and also under another mode's rules; the box has been
    // requested either way.
    cChallengeGetTheCandies* pRules =
        dynamic_cast<cChallengeGetTheCandies*>(rLoader.GetServerChallenge());
    if (uID != 0 && pRules != nullptr)
    {
        pRules->AddCandy(uID);
        pRules->AddOwnResident(uID);
    }
}
