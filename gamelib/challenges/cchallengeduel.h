#pragma once
#include <cstdint>

#include "cchallengerace.h" // cChallengeRace, the base

// Two teams on a race track: the runners (team 0) must complete the laps before the time cap,
// the chasers (team 1, in race cars) try to stop them. The runners win when one of them
// completes the laps, the chasers when the cap comes first; every player of the winning team
// ranks ahead of every player of the other. Main thread only.
class cChallengeDuel : public cChallengeRace
{
public:
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
              cPlayerManager* pPlayerManager, cClientSim* pClientSim) override;
    void Reset(bool bPartial) override; // the chasers win unless a runner completes the laps
    void Start(uint32_t ePlayer) override;
    bool CheckPlayerCars(sGameParams& rParams) override;
    void GetRespawnPoint(uint32_t ePlayer, uint32_t& rResident) override; // chasers: none
    void OnTimeLimit() override;
    void GetScoring(sChallengeScoring& rScoring) override;
    bool IsAhead(uint32_t eA, uint32_t eB) override;

    int32_t GetWinnerTeam() const { return m_eWinnerTeam; }

private:
    friend struct cChallengeDuelCallbacks;

    void OnPass(uint32_t ePlayer, uint32_t uCheckpoint);
    bool IsRunner(uint32_t ePlayer) const { return GetTeam(ePlayer) == m_eRunnerTeam; }

    int32_t m_eWinnerTeam = 8; // E_PLAYER_TEAMS; 8 none
    int32_t m_eRunnerTeam = 0;
    int32_t m_eChaserTeam = 1;
};
