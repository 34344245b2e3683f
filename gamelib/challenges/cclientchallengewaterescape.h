#pragma once
#include "cclientchallenge.h" // cClientChallenge, the base

// The client side of the water escape: creates the rising water from the level (on the host it
// hands it to the server's rules as a challenge object, so every Reset puts it back), raises it
// after every step on this workstation from its start speed towards its maximum speed (scaled
// by the difficulty) until it is its range above where it stood at the game start, and gives
// each playing car's height for its display. Main thread only.
class cClientChallengeWaterEscape : public cClientChallenge
{
public:
    ~cClientChallengeWaterEscape() override = default;
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cClientSim* pClientSim) override;
    void ProcessOrder(const sOrder* pOrder) override;
    void PostUpdate(bool bHold) override;
    // A racing player's score is his height above the water's start, within the rise's range.
    void FillPlayerLayout(uint32_t ePlayer, sRaceRecord& rRecord) override;
    void LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& rResidentID,
                     cClientChallengeLoader& rLoader, uint32_t& ruLastTrackPart) override;

    uint32_t GetWaterID() const { return m_uWaterID; }
    float GetSpeed() const { return m_fSpeed; }
    float GetTargetHeight() const { return m_fTargetHeight; }
    float GetRange() const { return m_fRange; }
    // The height a playing car shows in its display ("HEIGHT"): above the level's start, 0 to
    // the range, truncated.
    uint32_t HeightScore(const P3d& rPosition) const;

private:
    float GetWaterHeight() const; // 0 without water

    float m_fStartSpeed = 0.0f;
    float m_fMaxSpeed = 0.0f;
    float m_fSpeed = 0.0f;
    float m_fAcceleration = 0.0f;
    float m_fRange = 1.0f;
    float m_fTargetHeight = 0.0f;
    uint32_t m_uWaterID = 0;
};
