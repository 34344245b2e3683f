#pragma once
#include "cclientchallenge.h" // cClientChallenge, the base

// The client side of a race: creates the checkpoints of the level and, on the host, registers
// them with the server's race rules (start, finish, start-finish, checkpoints), chained in the
// order the level lists them. Main thread only.
class cClientChallengeRace : public cClientChallenge
{
public:
    ~cClientChallengeRace() override = default;
    void LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& rResidentID,
                     cClientChallengeLoader& rLoader, uint32_t& ruLastTrackPart) override;
};
