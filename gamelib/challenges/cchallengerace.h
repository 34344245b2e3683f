#pragma once
#include <cstdint>

#include "cchallenge.h" // cChallenge, the base

// The rules of a race through a chain of checkpoint track parts, from a start to a finish, for
// a number of laps (race and downhill styles; the weakest-link and duel rules derive from it).
// Keeps the checkpoint sequence and each player's next expected checkpoint, laps and lap times;
// validates passes, decides the finish and ranks the runners. Scores are race times in seconds
// since the challenge manager's start time. Main thread only.
class cChallengeRace : public cChallenge
{
public:
    ~cChallengeRace() override;
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
              cPlayerManager* pPlayerManager, cClientSim* pClientSim) override;
    void Close() override;
    void Reset(bool bPartial) override; // builds the sequence when stale
    void Start(uint32_t ePlayer) override;
    bool RemoveObject(uint32_t uID) override;
    bool CheckValidity(lcStringAlloc& rError) override;
    // The checkpoint before the next expected one; the start when none was passed.
    void GetRespawnPoint(uint32_t ePlayer, uint32_t& rResident) override;
    void GetScoring(sChallengeScoring& rScoring) override;
    bool IsAhead(uint32_t eA, uint32_t eB) override;

    // The race loader's registrations: each chains the part after uPrevious (0: not chained).
    virtual void SetStart(uint32_t uPrevious, uint32_t uID);
    virtual void SetStartFinish(uint32_t uPrevious, uint32_t uID);
    virtual void SetFinish(uint32_t uPrevious, uint32_t uID);
    virtual void AddCheckpoint(uint32_t uPrevious, uint32_t uID);

    uint32_t GetStartID() const { return m_uStart; }
    uint32_t GetFinishID() const { return m_uFinish; }
    const lcArray<uint32_t>& GetCheckpoints() const { return m_auCheckpoints; }
    uint32_t GetNextCheckpoint(uint32_t ePlayer) const { return m_auPlayerCheckpoint[ePlayer & 7]; }
    uint32_t GetLaps(uint32_t ePlayer) const { return m_auLaps[ePlayer & 7]; }
    uint32_t GetLapsToDo() const { return m_uLapsToDo; }
    // The checkpoint last reported to the player as out of order; 0 none.
    uint32_t GetLastWrongCheckpoint(uint32_t ePlayer) const
    {
        return m_auLastWrongCheckpoint[ePlayer & 7];
    }

protected:
    friend struct cChallengeRaceCallbacks;

    void BuildSequence();
    // The player drives, the checkpoint is his next one and its box touches the car's body box.
    bool IsExpectedPass(uint32_t ePlayer, uint32_t uCar, uint32_t uCheckpoint,
                        const sCollisionReport* pReport) const;
    // The pass of player p through checkpoint uCheckpoint; false when declined.
    bool OnCheckpoint(uint32_t ePlayer, uint32_t uCar, uint32_t uCheckpoint,
                      const sCollisionReport* pReport);
    void ValidatePass(uint32_t ePlayer, uint32_t uCheckpoint);

    uint32_t m_auPlayerCheckpoint[k_MAX_PLAYERS] = {}; // index in m_auCheckpoints
    uint32_t m_auLaps[k_MAX_PLAYERS] = {};
    uint32_t m_uLapsToDo = 0;          // the winning parameter truncated, at every Reset
    lcArray<uint32_t> m_auCheckpoints; // start, checkpoints, finish
    uint32_t m_uFinish = 0;
    uint32_t m_uStart = 0;
    bool m_bSequenceBuilt = false;
    double m_atLapStart[k_MAX_PLAYERS] = {}; // game time the current lap began
    uint32_t m_auLastWrongCheckpoint[k_MAX_PLAYERS] = {};
    lcArray<uint32_t> m_auCheckpointsBeforeStart; // registered while no start was known
    lcArray<uint32_t> m_auCheckpointsAfterStart;
};
