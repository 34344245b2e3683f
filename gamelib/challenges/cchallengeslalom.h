#pragma once
#include <cstdint>

#include "cchallengefreeride.h" // cChallengeFreeRide, whose list, start, finish and ranking it keeps

// The rules of a slalom: gates passed in any order, each once, between a start and a finish
// that ends a player's run whatever gates he missed; bounded by the time cap, the winning
// parameter in seconds. Players rank by gates passed, then by the time of their last pass.
// Main thread only.
class cChallengeSlalom : public cChallengeFreeRide
{
public:
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
              cPlayerManager* pPlayerManager, cClientSim* pClientSim) override;
    void ProcessCollisions() override;  // closes the players who passed the finish
    void Reset(bool bPartial) override; // everyone at the start with one pass; no validation
    void GetScoring(sChallengeScoring& rScoring) override;

    bool HasFinished(uint32_t ePlayer) const { return m_abFinished[ePlayer & 7] != 0; }

protected:
    void OnCheckpoint(uint32_t ePlayer, uint32_t uCheckpoint) override;

private:
    uint8_t m_abFinished[k_MAX_PLAYERS] = {}; // passed the finish
};
