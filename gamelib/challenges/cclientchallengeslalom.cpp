/*
 * Delegates every object to the static free-ride loader, passing itself and its world access
 * because that function has no object of its own.
 */
#include "cclientchallengeslalom.h"

#include "cclientchallengefreeride.h"

void cClientChallengeSlalom::LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas,
                                         uint32_t& rResidentID, cClientChallengeLoader& rLoader,
                                         uint32_t& ruLastTrackPart)
{
    cClientChallengeFreeRide::LoadCheckpointObject(*this, m_pWorldAccess, rDescriptor, rComDatas,
                                                   rResidentID, rLoader, ruLastTrackPart);
}
