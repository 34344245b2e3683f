#pragma once
#include "cclientchallenge.h" // cClientChallenge, the base

// The client side of the jump: creates the level's target as a validation box and, on the host,
// hands it to the server's rules; preloads the impact-cross look of every team for the landing
// markers. Main thread only.
class cClientChallengeJump : public cClientChallenge
{
public:
    static constexpr uint32_t k_ORIGIN_CHALLENGE = 5;
    static constexpr uint32_t k_ORIGIN_SCORE_ZONE = 6; // a target with a score computing mode

    ~cClientChallengeJump() override = default;
    void LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& rResidentID,
                     cClientChallengeLoader& rLoader, uint32_t& ruLastTrackPart) override;
};
