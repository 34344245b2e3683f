#pragma once
#include <cstdint>

#include "cchallengerace.h" // cChallengeRace, the base

// A race of one lap fewer than the players in the game, where at every lap line the last
// player still driving is eliminated when the one just ahead of him crosses it, until one is
// left. Keeps the race's sequence, start, removal, validity and respawn rules; a checkpoint out
// of order is ignored without a notice. Main thread only.
class cChallengeWeakestLink : public cChallengeRace
{
public:
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
              cPlayerManager* pPlayerManager, cClientSim* pClientSim) override;
    void Reset(bool bPartial) override; // laps to do: the players in the game less one
    void GetScoring(sChallengeScoring& rScoring) override;

private:
    friend struct cChallengeWeakestLinkCallbacks;

    uint32_t LapsForPlayers() const;
    void OnPass(uint32_t ePlayer, uint32_t uCheckpoint);
    uint32_t LastDriving() const; // of the positions list; k_PLAYER_NONE when nobody drives
    uint32_t CountDriving() const;
    void Eliminate(uint32_t ePlayer);
};
