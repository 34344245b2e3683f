#pragma once
#include "cclientchallenge.h" // cClientChallenge, the base

// The client side of the treasure hunt: creates the level's treasures as pick-ups of the
// treasure kind and, on the host, hands them to the server's rules in level order. Showing and
// hiding them is the pick-up's own work. Main thread only.
class cClientChallengeTreasureHunt : public cClientChallenge
{
public:
    ~cClientChallengeTreasureHunt() override = default;
    void LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& rResidentID,
                     cClientChallengeLoader& rLoader, uint32_t& ruLastTrackPart) override;
};
