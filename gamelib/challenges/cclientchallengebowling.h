#pragma once
#include "cclientchallenge.h" // cClientChallenge, the base

// The client side of bowling: creates the level's pins (breakables of the challenge's creation
// origin, handed to the server's rules on the host) and keeps each pin's owner, the last team
// to touch it, which the rules read when the pin breaks: a car's roof or shield, a rocket, or
// another owned pin or piece passes it on. Broken pieces that have come to rest are hidden and
// left out of the physics; a whole pin at rest loses its owner. Main thread only.
class cClientChallengeBowling : public cClientChallenge
{
public:
    static constexpr int32_t k_CREATION_ORIGIN = 5;
    static constexpr uint32_t k_REPORT_CONTACTS = 2; // the rules' pair callbacks see the pins
    static constexpr float k_PIECE_REST = 0.5f;      // auto-disable thresholds of the pieces

    ~cClientChallengeBowling() override;
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cClientSim* pClientSim) override;
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;
    void PostUpdate(bool bHold) override;
    void LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& rResidentID,
                     cClientChallengeLoader& rLoader, uint32_t& ruLastTrackPart) override;
    void RegisterCollisionCallbacks() override;

    const lcArray<uint32_t>& GetPins() const { return m_auPins; }
    bool IsPin(uint32_t uID) const;

private:
    friend struct cClientChallengeBowlingCallbacks;

    bool OnCarPin(uint32_t uCar, uint32_t uPin, const sCollisionReport* pReport);
    bool OnRocketPin(uint32_t uRocket, uint32_t uPin, const sCollisionReport* pReport);
    bool OnPinPin(uint32_t uA, uint32_t uB, const sCollisionReport* pReport);
    // The owner goes to the piece in contact (broken) or to the whole pin (order 95).
    void GiveOwner(uint32_t uPin, int32_t eTeam, const sCollisionReport* pReport);

    lcArray<uint32_t> m_auPins; // creation order
};
