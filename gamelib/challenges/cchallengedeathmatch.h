#pragma once
#include <cstdint>

#include "cchallenge.h" // cChallenge, the base

// The rules of a death match: every player starts with the winning parameter's lives; a car
// that leaves the game area loses one and is put back 3 s later; a player without lives is out
// and a team is out when all its players are. In team play the last team with lives wins; in
// solo play (race mode 0) the game lasts until nobody is left. Scores are the lives left of
// each player; the ranking follows the lives of each team, then, among the teams out, the
// time each went out. Main thread only.
class cChallengeDeathMatch : public cChallenge
{
public:
    static constexpr double k_RESPAWN_DELAY = 3.0; // seconds out of the area before the respawn
    static constexpr double k_PROTECTION = 1.0;    // seconds after a (re)start without loss

    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
              cPlayerManager* pPlayerManager, cClientSim* pClientSim) override;
    void Update() override;
    void Reset(bool bPartial) override;
    bool CheckValidity(lcStringAlloc& rError) override;
    void OnPlayerDisconnected(uint32_t ePlayer) override; // his lives leave his team
    void GetScoring(sChallengeScoring& rScoring) override;
    bool IsAhead(uint32_t eA, uint32_t eB) override;

    int32_t GetTeamLives(uint32_t eTeam) const { return m_aiTeamLives[eTeam & 7]; }
    // Game time the car left the area (0 or more), or minus the time of its last (re)start.
    double GetRespawnTime(uint32_t ePlayer) const { return m_atRespawnTime[ePlayer & 7]; }

private:
    void LifeStep();
    void LoseLife(uint32_t ePlayer);
    void RankOtherTeams(uint32_t ePlayer);
    void CheckTeams();
    void EndCheck();
    int32_t TeamLives(uint32_t ePlayer) const;

    double m_atRespawnTime[k_MAX_PLAYERS] = {};
    int32_t m_aiTeamLives[k_MAX_PLAYERS] = {}; // per team; -1 no player or already out
};
