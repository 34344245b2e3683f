#pragma once
#include "cclientchallenge.h" // cClientChallenge, the base

// The client side of car-ball: creates the level's ball (a primitive whose contacts the
// collision engine records for the rules) and its goals (validation boxes owned by teams), both
// of the challenge's creation origin, and on the host hands them to the server's rules; plays
// the ball-hit sound (once per 40 updates a player) and voices goals for everybody. Main thread
// only.
class cClientChallengeCarBall : public cClientChallenge
{
public:
    static constexpr int32_t k_CREATION_ORIGIN = 5;
    static constexpr int32_t k_REPORT_CONTACTS = 2; // the rules' pair callbacks see the ball

    ~cClientChallengeCarBall() override = default;
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cClientSim* pClientSim) override;
    void RegisterCollisionCallbacks() override;
    void OnValidation(const sOrder* pValidation) override;
    void LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& rResidentID,
                     cClientChallengeLoader& rLoader, uint32_t& ruLastTrackPart) override;

private:
    friend struct cClientChallengeCarBallCallbacks;
    bool OnBallHit(uint32_t uCar, uint32_t uBall, const sCollisionReport* pReport);
};
