#pragma once
#include <cstdint>

#include "cquorvelachievement.h" // sAchievementClientState, held by value
#include "sdatabankrecords.h"    // k_MAX_LOCAL_PLAYERS

class cClientSim;

// The thirteen achievement rules of each of the four local players, fed by the client
// simulation from its orders. One per client simulation, from its Init to its Close. Main
// thread only.
class cAchievementManager
{
public:
    cAchievementManager() = default;
    ~cAchievementManager(); // reports "close before destroy" when still initialised
    cAchievementManager(const cAchievementManager&) = delete;
    cAchievementManager& operator=(const cAchievementManager&) = delete;

    // Both borrowed; creates the 52 rules.
    void Init(cEngines* pEngines, cClientSim* pClientSim);
    void Close(); // deletes the rules

    // Out-of-range indices or no engines are reported and the call does nothing.
    void Notify(uint32_t uLocalPlayer, E_ACHIEVEMENTS eAchievement, float fValue);
    void OnGameStart();   // game start order
    void ResetCounters(); // counter reset order
    void OnChallengeResult(uint32_t uLocalPlayer, float fPosition, float fTime); // 1 = first
    void NotifyLocalPlayerCount(const E_PLAYERS aeLocalPlayers[k_MAX_LOCAL_PLAYERS]);
    void NotifyCantPickThis(uint32_t uCarId);
    void NotifyTreasureHunt(uint32_t uCarId);
    void NotifyAlienHunt(uint32_t uCarId);
    void NotifyBallGames();
    void CheckChampionship(); // after the medals of a championship result

    // Unlocks in the Steam statistics every achieved rule that Steam does not hold yet and
    // stores them; returns how many were new.
    int32_t StoreAchieved();
    // The platform's statistics, one achievement at a time: whether it already holds it
    // (false when it cannot tell), and setting then storing it (false when either fails).
    bool IsInStatistics(E_ACHIEVEMENTS eAchievement) const;
    bool UnlockInStatistics(E_ACHIEVEMENTS eAchievement);

    cAchievement* GetAchievement(uint32_t uLocalPlayer, E_ACHIEVEMENTS eAchievement) const;
    // Kept current by the client simulation; the rules read it.
    sAchievementClientState& GetClientState() { return m_sClientState; }

private:
    void CheckAll(const int32_t* pOrder, uint32_t uCount, float fValue);
    void NotifyByCar(uint32_t uCarId, E_ACHIEVEMENTS eAchievement);

    cEngines* m_pEngines = nullptr;                                                    // borrowed
    cClientSim* m_pClientSim = nullptr;                                                // borrowed
    cAchievement* m_apAchievements[k_MAX_LOCAL_PLAYERS * E_ACHIEVEMENTS::NUMBER] = {}; // owned
    sAchievementClientState m_sClientState;
    bool m_bInit = false;
};
