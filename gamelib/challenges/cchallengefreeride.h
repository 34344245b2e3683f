#pragma once
#include <cstdint>

#include "cchallenge.h" // cChallenge, the base

// The rules of a ride from a start through checkpoints passed in any order to a finish that
// counts only once every checkpoint is passed (free-ride style; the slalom rules derive from it
// and let the finish count whatever was missed). Players rank by the passes counted, then by
// the time of their last pass, in seconds since the challenge manager's start time. Main thread
// only.
class cChallengeFreeRide : public cChallenge
{
public:
    struct sCheckPoint
    {
        uint32_t m_uID = 0;
        uint8_t m_abPassed[k_MAX_PLAYERS] = {};
    };

    ~cChallengeFreeRide() override;
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
              cPlayerManager* pPlayerManager, cClientSim* pClientSim) override;
    void Close() override;
    void Reset(bool bPartial) override; // everyone at the start with one pass
    bool RemoveObject(uint32_t uID) override;
    bool CheckValidity(lcStringAlloc& rError) override;
    void GetRespawnPoint(uint32_t ePlayer, uint32_t& rResident) override; // the last passed
    void GetScoring(sChallengeScoring& rScoring) override;
    bool IsAhead(uint32_t eA, uint32_t eB) override; // more passes, then the earlier last pass

    // The client loader's registrations; a second start or finish is reported and ignored.
    void SetStart(uint32_t uPrevious, uint32_t uID);
    void SetFinish(uint32_t uPrevious, uint32_t uID);
    void AddCheckpoint(uint32_t uPrevious, uint32_t uID);

    uint32_t GetStartID() const { return m_uStart; }
    uint32_t GetFinishID() const { return m_uFinish; }
    const lcArray<sCheckPoint>& GetCheckPoints() const { return m_asCheckPoints; }
    uint32_t GetPassCount(uint32_t ePlayer) const { return m_auCounter[ePlayer & 7]; }
    uint32_t GetLastCheckpoint(uint32_t ePlayer) const { return m_auLastCheckpoint[ePlayer & 7]; }

protected:
    friend struct cChallengeFreeRideCallbacks;

    // The pass of player p through checkpoint uCheckpoint (any order), run by the pair callback.
    virtual void OnCheckpoint(uint32_t ePlayer, uint32_t uCheckpoint);
    // Marks p's pass of a listed checkpoint; false when not listed or already passed.
    bool MarkPassed(uint32_t ePlayer, uint32_t uCheckpoint);
    void ClearPasses();

    lcArray<sCheckPoint> m_asCheckPoints; // loading order; the start and finish are not in it
    uint32_t m_uStart = 0;
    uint32_t m_uFinish = 0;
    uint32_t m_auLastCheckpoint[k_MAX_PLAYERS] = {}; // the respawn point; 0 none
    uint32_t m_auCounter[k_MAX_PLAYERS] = {};        // passes counted, the start counting one
};
