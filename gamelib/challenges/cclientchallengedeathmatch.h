#pragma once
#include "cclientchallenge.h" // cClientChallenge, the base

// The client side of a death match: the lost-life sound beside the base's, for the validations
// of a car a local view shows. Main thread only.
class cClientChallengeDeathMatch : public cClientChallenge
{
public:
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cClientSim* pClientSim) override;
    void Close() override;
    // A validation whose flag is 0 (the team's last life, a countdown step) sounds nothing.
    void OnValidation(const sOrder* pValidation) override;

private:
    void RegisterLostLife(bool bRegister);
};
