#pragma once
#include <cstdint>

#include "cclientchallenge.h" // cClientChallenge, the base

class cChallengeFreeRide;

// The client side of a free ride: creates the level's start, finish and checkpoints (on the
// host, registered with the server's free-ride or slalom rules) and keeps, per player, which
// checkpoints his car has validated and how many validations it received, for the in-race
// display. Main thread only.
class cClientChallengeFreeRide : public cClientChallenge
{
public:
    struct sCheckPoint
    {
        uint32_t m_uID = 0; // 0: a free record, its checkpoint destroyed
        uint8_t m_abPassed[k_MAX_PLAYERS] = {};
    };

    ~cClientChallengeFreeRide() override;
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cClientSim* pClientSim) override;
    void ProcessOrder(const sOrder* pOrder) override;
    bool GetPlayerObjectState(uint32_t uResidentID, uint32_t ePlayer) override;
    int32_t GetPlayerCounter(uint32_t ePlayer) override;
    void LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& rResidentID,
                     cClientChallengeLoader& rLoader, uint32_t& ruLastTrackPart) override;

    // The free-ride loading the slalom client shares: "checkpoint", the first "start" and the
    // first "finish" become checkpoints; anything else goes to the base.
    static void LoadCheckpointObject(cClientChallenge& rSelf, cWorldAccess* pWorldAccess,
                                     lcIni& rDescriptor, sComDatas& rComDatas,
                                     uint32_t& rResidentID, cClientChallengeLoader& rLoader,
                                     uint32_t& ruLastTrackPart);

    const lcArray<sCheckPoint>& GetCheckPoints() const { return m_asCheckPoints; }

private:
    sCheckPoint* FindRecord(uint32_t uID); // from the end; null when none
    void ClearPlayer(uint32_t ePlayer);

    lcArray<sCheckPoint> m_asCheckPoints;    // every checkpoint created, start and finish too
    int32_t m_aiCounter[k_MAX_PLAYERS] = {}; // checkpoint validations received
};
