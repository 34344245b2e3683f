#pragma once
#include "cclientchallenge.h" // cClientChallenge, the base

// The client side of golf: hands the level's balls to the server's rules (which put one on the
// course for each team in play at every Reset) and creates the hole as a validation box of the
// challenge's creation origin. A car's nose pushes a ball away, lightly or strongly heard, and
// a car that drives into the hole is thrown out of it in a random direction. Main thread only.
class cClientChallengeGolf : public cClientChallenge
{
public:
    ~cClientChallengeGolf() override = default;
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cClientSim* pClientSim) override;
    void RegisterCollisionCallbacks() override;
    void LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& rResidentID,
                     cClientChallengeLoader& rLoader, uint32_t& ruLastTrackPart) override;

private:
    friend struct cClientChallengeGolfCallbacks;
    bool OnBallHit(uint32_t uCar, uint32_t uBall, const sCollisionReport* pReport);
    bool OnCarInHole(uint32_t uCar, uint32_t uHole, const sCollisionReport* pReport);
};
