#pragma once
#include "cclientchallenge.h" // cClientChallenge, the base

// The client side of golf: hands the level's balls to the server's rules (which put one on the
// course for each team in play at every Reset) and creates the hole as a validation box of the
// challenge's creation origin. Main thread only.
class cClientChallengeGolf : public cClientChallenge
{
public:
    ~cClientChallengeGolf() override = default;
    void LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& rResidentID,
                     cClientChallengeLoader& rLoader, uint32_t& ruLastTrackPart) override;
};
