#pragma once
#include <cstdint>

#include "coutputinterpreter.h" // cOutputInterpreter, held by value
#include "lcidmanager.h"        // lcIdManager, held by value

class cClientChallengeLoader;
class cClientGraphManager;
class cClientRoadAnalyzer;
class cEngines;
class cLooper;
class cRequestInbox;
class cWorldAccess;
struct sOrder;
struct sRequestBase;

// The client simulation: applies the server's orders to this machine's game and draws the
// frame. This first version follows the game status order and clears and presents each
// frame; the views, results and menus join later. Owned by the main loop. Main thread only.
class cClientSim
{
public:
    virtual ~cClientSim(); // reports "close before destroy" when still initialised
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cRequestInbox* pRequestInbox,
              cLooper* pLooper, int32_t eLauncher);
    void Close();

    void PreProcessOrder(sOrder* pOrder);             // never frees
    void ProcessOrder(sOrder* pOrder);                // always frees the order
    void ProcessLocalRequest(sRequestBase* pRequest); // always frees the request
    void PreSimLoop() {}
    void PostSimLoop(); // locates every object the road analyser tracks
    void SendControlOrders() {}
    void FrameUpdate(); // draws every local view and presents

    uint32_t GetOrdersProcessed() const { return m_uOrdersProcessed; }
    // The resident ids of this machine; the host's server takes its ids from it too.
    lcIdManager& GetIdManager() { return m_tIdManager; }
    cClientChallengeLoader* GetChallengeLoader() const { return m_pChallengeLoader; }
    cClientGraphManager* GetGraphManager() const { return m_pGraphManager; }
    cClientRoadAnalyzer* GetRoadAnalyzer() const { return m_pRoadAnalyzer; }
    uint32_t GetFramesRendered() const { return m_uFramesRendered; }

    // What the input interpreter asks of the client side; the challenges, views and in-game
    // menus keep these states.
    cOutputInterpreter& GetOutputInterpreter() { return m_tOutputInterpreter; }
    int32_t GetPlayerState(int32_t ePlayer) const; // 3 playing, 4 finished; 0 unknown
    // How far a player is in the current challenge (higher leads), as its client challenge
    // keeps it; 0 for a player outside 0..7.
    float GetPlayerProgress(int32_t ePlayer) const
    {
        return ePlayer >= 0 && ePlayer < 8 ? m_afPlayerProgress[ePlayer] : 0.0f;
    }
    void SetPlayerProgress(int32_t ePlayer, float fProgress)
    {
        if (ePlayer >= 0 && ePlayer < 8)
        {
            m_afPlayerProgress[ePlayer] = fProgress;
        }
    }
    void SetPlayerState(int32_t ePlayer, int32_t iState);
    void EndChallengeIntro() { m_bChallengeIntro = false; }
    bool IsChallengeIntroRunning() const { return m_bChallengeIntro; }
    void StartChallengeIntro() { m_bChallengeIntro = true; }
    bool IsNetworkPauseMenuOpen() const { return m_bNetworkPauseMenu; }
    void ToggleNetworkPauseMenu() { m_bNetworkPauseMenu = !m_bNetworkPauseMenu; }
    void SwitchView(bool bPrevious); // next (or previous) player's view in local view 0
    int32_t GetViewedPlayer() const { return m_iViewedPlayer; }
    uint32_t GetPlayerCarID(int32_t ePlayer) const; // 0 while the player has no car
    // Pack of a challenge in the championship table (E_CHALLENGES); every challenge of the
    // game is in pack 0, -1 for a value outside the table.
    int32_t GetChallengePack(int32_t iChallenge) const;

    int32_t GetLauncher() const { return m_eLauncher; }
    // Local players: slot 0..3 -> E_PLAYERS (9 none), from the data bank's local players.
    bool IsLocalPlayer(int32_t ePlayer) const;
    uint32_t GetLocalIndex(int32_t ePlayer) const; // 4 when in no slot
    int32_t GetLocalPlayer(uint32_t uLocalIndex) const;
    int32_t GetPlayerFromCar(uint32_t uCarID) const; // 9 when no player has it
    bool IsActiveViewCamera(int32_t ePlayer) const;  // every local player has a view
    // The road advancement of a player (0 for a player outside 0..7); the race ranks runners
    // on the same checkpoint by it.
    float GetPlayerAdvancement(uint32_t ePlayer) const
    {
        return ePlayer < 8 ? m_afPlayerAdvancement[ePlayer] : 0.0f;
    }
    // A computer driver run by this machine (its flag in the car creation order).
    bool IsLocalComputerDriver(uint32_t ePlayer) const { return false; }

private:
    // The level's life on this machine: world creation, level load, lightmaps, objects, and the
    // destruction of the world that unloads the map.
    void ProcessLevelOrder(const sOrder* pOrder);
    // The road graph's orders (8, 45, 46, 107) and the objects the road analyser tracks (cars
    // made by order 51, destroyed by order 119); the graph goes with the level's world.
    void ProcessRoadOrder(const sOrder* pOrder);

    bool m_bInit = false;
    cWorldAccess* m_pWorldAccess = nullptr;   // borrowed
    cEngines* m_pEngines = nullptr;           // borrowed
    cRequestInbox* m_pRequestInbox = nullptr; // borrowed
    cLooper* m_pLooper = nullptr;             // borrowed
    int32_t m_eLauncher = 3;
    uint32_t m_uOrdersProcessed = 0; // orders consumed since Init
    uint32_t m_uFramesRendered = 0;  // frames drawn since Init
    cOutputInterpreter m_tOutputInterpreter;
    lcIdManager m_tIdManager;                             // reset at every world creation
    cClientChallengeLoader* m_pChallengeLoader = nullptr; // owned, from Init to Close
    cClientGraphManager* m_pGraphManager = nullptr;       // owned, from Init to Close
    cClientRoadAnalyzer* m_pRoadAnalyzer = nullptr;       // owned, from Init to Close
    uint32_t m_uWorldID = 0; // the world resident, from its creation order to its destruction
    int32_t m_aiPlayerStates[8] = {};
    float m_afPlayerProgress[8] = {};
    bool m_bChallengeIntro = false;
    bool m_bNetworkPauseMenu = false;
    int32_t m_iViewedPlayer = 0;
    float m_afPlayerAdvancement[8] = {}; // written by the road analyser's locate step
};
