#pragma once
#include "cclientchallenge.h" // cClientChallenge, the base

// The client side of snooker: hands the level's balls to the server's rules (which put them on
// the table with owners for the players at every Reset) and creates the holes as validation
// boxes of the challenge's creation origin. Main thread only.
class cClientChallengeSnooker : public cClientChallenge
{
public:
    ~cClientChallengeSnooker() override = default;
    void LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& rResidentID,
                     cClientChallengeLoader& rLoader, uint32_t& ruLastTrackPart) override;
};
