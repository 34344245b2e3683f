#pragma once
#include <cstdint>

#include "cclientchallenge.h" // cClientChallenge, the base

// The client side of a chase: creates the level's indicator (on the host, registered with the
// server's chase rules), shows it from the go, and keeps it floating 5 units above the chased
// car that the server announces. Main thread only.
class cClientChallengeChase : public cClientChallenge
{
public:
    static constexpr float k_INDICATOR_HEIGHT = 5.0f;

    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cClientSim* pClientSim) override;
    void ProcessOrder(const sOrder* pOrder) override;
    void PostUpdate(bool bHold) override; // the indicator follows the chased car
    // The share of the chase duration the player has been chased; while he is chased his
    // record's score runs on from its value at the start of his turn.
    void GetPlayerProgress(uint32_t ePlayer, sRaceRecord& rRecord, float& rOut) override;
    // The minimap's marks: the chased car as the target, the viewer's own car, the others.
    void FillPlayerLayout(uint32_t ePlayer, sRaceRecord& rRecord) override;
    void LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& rResidentID,
                     cClientChallengeLoader& rLoader, uint32_t& ruLastTrackPart) override;

    uint32_t GetChasedIndicator() const { return m_uChasedIndicator; }
    uint32_t GetChasedCar() const { return m_uChasedCar; }
    double GetChasedSince() const { return m_tChasedSince; }

private:
    uint32_t m_uChasedIndicator = 0;
    uint32_t m_uChasedCar = 0;
    uint8_t m_uIndicatorMoved = 1; // the next placement jumps (a new chased car)
    double m_tChasedSince = -1.0;  // game time
    double m_dProgressBase = -1.0; // the chased player's score when his turn began; -1 not taken
};
