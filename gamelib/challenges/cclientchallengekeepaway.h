#pragma once
#include <cstdint>

#include "cclientchallenge.h" // cClientChallenge, the base

// The client side of keep-away: loads the launcher and its launchables (on the host,
// registered with the server's rules), gives every thrown object its push, keeps bouncing
// objects moving, and asks the server to take a player out when a primitive touches his roof.
// Main thread only.
class cClientChallengeKeepAway : public cClientChallenge
{
public:
    struct sLaunched
    {
        uint32_t m_uID = 0;
        uint8_t m_uTouchedGround = 0; // set by a ground contact, consumed by Update
    };

    ~cClientChallengeKeepAway() override;
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cClientSim* pClientSim) override;
    void ProcessOrder(const sOrder* pOrder) override;
    void Update() override;
    void LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& rResidentID,
                     cClientChallengeLoader& rLoader, uint32_t& ruLastTrackPart) override;
    void RegisterCollisionCallbacks() override;

    const lcArray<sLaunched>& GetLaunched() const { return m_asLaunched; }
    const P3d& GetLaunchForce() const { return m_vLaunchForce; }
    float GetLaunchedSpeedFactor() const { return m_fLaunchedSpeedFactor; }

private:
    friend struct cClientChallengeKeepAwayCallbacks;

    void OnThrown(uint32_t uID);
    void OnGroundContact(uint32_t uPrimitive, const sCollisionReport* pReport);
    void OnRoofTouched(uint32_t uCar, uint32_t uPrimitive, const sCollisionReport* pReport);

    P3d m_vLaunchForce;                  // the launcher's forward axis times its launch power
    float m_fLaunchedSpeedFactor = 0.0f; // the push of each ground contact
    lcArray<sLaunched> m_asLaunched;
    uint32_t m_uLaunchCounter = 0; // 0..3, chooses the extra push of the next throw
};
