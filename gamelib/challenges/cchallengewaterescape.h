#pragma once
#include <cstdint>

#include "cchallenge.h" // cChallenge, the base

// The rules of the water escape: water rises through the level and the cars must climb out of
// the game area before it swallows them. A car that leaves the game area has escaped, one that
// sinks 1.0 below the surface has drowned; either way the player's game is over. Escaped players
// rank first, by their exit time, then the others by the height they reached above the level's
// start, capped by the water's range. The client moves the water; these rules read its height
// from the world. Main thread only.
class cChallengeWaterEscape : public cChallenge
{
public:
    static constexpr float k_DROWN_DEPTH = 1.0f;

    ~cChallengeWaterEscape() override = default;
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
              cPlayerManager* pPlayerManager, cClientSim* pClientSim) override;
    void Update() override;
    void Reset(bool bPartial) override;
    bool RemoveObject(uint32_t uID) override;
    bool CheckValidity(lcStringAlloc& rError) override;
    void OnTimeLimit() override;
    void GetScoring(sChallengeScoring& rScoring) override;
    bool IsAhead(uint32_t eA, uint32_t eB) override;

    // The client loader's registration of the water and its range.
    void SetWater(uint32_t uID, float fRange);
    uint32_t GetWaterID() const { return m_uWaterID; }
    float GetRange() const { return m_fRange; }
    bool HasEscaped(uint32_t ePlayer) const { return m_abEscaped[ePlayer & 7] != 0; }
    double GetExitTime(uint32_t ePlayer) const { return m_atExitTimes[ePlayer & 7]; }

private:
    float GetWaterHeight() const; // 0 without water
    void CheckPlayers();
    uint32_t RankPass(uint32_t ePlayer); // the player's rank
    void SendEnd(uint32_t ePlayer);
    bool IsRunning(uint32_t ePlayer) const; // state 2 or 3

    uint8_t m_abEscaped[k_MAX_PLAYERS] = {};
    double m_atExitTimes[k_MAX_PLAYERS] = {}; // seconds since the manager's start
    float m_fRange = 0.0f;
    uint32_t m_uWaterID = 0;
};
