#pragma once
#include "cclientchallenge.h" // cClientChallenge, the base

// The client side of snooker: hands the level's balls to the server's rules (which put them on
// the table with owners for the players at every Reset) and creates the holes as validation
// boxes of the challenge's creation origin. A car's nose pushes a ball away; hits and balls
// knocking together are heard, and a car that drives into a hole is thrown out of it towards
// the middle of the table. Main thread only.
class cClientChallengeSnooker : public cClientChallenge
{
public:
    ~cClientChallengeSnooker() override = default;
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cClientSim* pClientSim) override;
    void RegisterCollisionCallbacks() override;
    void OnValidation(const sOrder* pValidation) override;
    void LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& rResidentID,
                     cClientChallengeLoader& rLoader, uint32_t& ruLastTrackPart) override;

private:
    friend struct cClientChallengeSnookerCallbacks;
    bool OnBallHit(uint32_t uCar, uint32_t uBall, const sCollisionReport* pReport);
    bool OnBallBall(uint32_t uA, uint32_t uB, const sCollisionReport* pReport);
    bool OnCarInHole(uint32_t uCar, uint32_t uHole, const sCollisionReport* pReport);
};
