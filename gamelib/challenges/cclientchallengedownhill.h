#pragma once
#include "cclientchallengerace.h" // cClientChallengeRace, the base

// A race down a bobsleigh track: its checkpoints ring the bobsleigh bell instead of the plain
// checkpoint sound. Main thread only.
class cClientChallengeDownHill : public cClientChallengeRace
{
public:
    ~cClientChallengeDownHill() override = default;
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cClientSim* pClientSim) override;
    void Close() override;
    void OnValidation(const sOrder* pValidation) override;
};
