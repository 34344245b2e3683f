#pragma once
#include "cclientchallenge.h" // cClientChallenge, the base

// The client side of a slalom: creates the start, finish and gates exactly as a free ride does,
// registering them with the server's slalom rules; everything else is the base's.
class cClientChallengeSlalom : public cClientChallenge
{
public:
    ~cClientChallengeSlalom() override = default;
    void LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& rResidentID,
                     cClientChallengeLoader& rLoader, uint32_t& ruLastTrackPart) override;
};
