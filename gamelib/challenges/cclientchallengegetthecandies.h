#pragma once
#include "cclientchallenge.h" // cClientChallenge, the base

// The client side of the candy hunt: creates the level's candies as validation boxes of the
// challenge's creation origin and, on the host, hands them to the server's rules in level order.
// Main thread only.
class cClientChallengeGetTheCandies : public cClientChallenge
{
public:
    ~cClientChallengeGetTheCandies() override = default;
    void LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& rResidentID,
                     cClientChallengeLoader& rLoader, uint32_t& ruLastTrackPart) override;
};
