#pragma once
#include <cstdint>

#include "lcarray.h"    // lcArray, the launched bonuses
#include "slevelinfo.h" // sLevelInfo, held by value

class cClientSim;
class cResidentCar;
class cResidentCarBonus;
class cEngines;
class cServerSim;
class cTeamManager;
class cWorldAccess;
class lgMatrix;
struct sGameParams;
struct sRequestBase;
struct sRequestPlayerInfo;

// The state of a player slot.
enum E_PLAYER_STATE : int32_t
{
    E_PLAYER_STATE_FREE = 0,
    E_PLAYER_STATE_JOINED,  // waiting in the front end
    E_PLAYER_STATE_WAITING, // in the game, waiting for the start
    E_PLAYER_STATE_PLAYING,
    E_PLAYER_STATE_OUT, // in the game, no longer playing
    E_PLAYER_STATE_DISCONNECTED,
    E_PLAYER_STATE_MAX
};

// One player slot as the server keeps it. A player waiting, playing or out has a car; a free
// or joined player has none; a disconnected one may still have one.
struct sPlayerData
{
    static constexpr uint32_t k_CONTROL_COUNT = 27;
    static constexpr uint8_t k_SCALE_PAD = 50; // a control held fully

    uint8_t m_auControls[k_CONTROL_COUNT] = {}; // by car control number
    uint32_t m_uCarID = 0;                      // resident id, 0 none
    uint32_t m_uLightID = 0;                    // the car light's resident id, 0 none
    int32_t m_iState = E_PLAYER_STATE_FREE;
    uint8_t m_uBonusReady = 0;
    double m_tBonusReady = 0.0;  // engine seconds
    int32_t m_iWorkstation = -1; // -1 none
};

// The server's record of the eight player slots: who holds a slot and from which workstation,
// in which state, with which car and light, and at which start slot. Creates and destroys the
// players' cars at game start and stop, places them, and turns control requests into held
// controls. Owned by the server simulation; every order leaves through cServerSim::SendOrder.
// Main thread only.
class cPlayerManager
{
public:
    static constexpr uint32_t k_MAX_PLAYERS = 8;
    static constexpr uint32_t k_NO_PLAYER = 9; // E_PLAYER_NONE

    cPlayerManager();          // creates the team manager
    virtual ~cPlayerManager(); // reports "close before destroy"; deletes the team manager
    void Init(cWorldAccess* pWorldAccess, cServerSim* pServerSim, cClientSim* pClientSim,
              cEngines* pEngines);
    void Close(); // every record back to its start values

    // The record of a player; an index of 8 or more is reported and answers slot 0's.
    sPlayerData& GetPlayerData(uint32_t uPlayer);
    uint32_t GetPlayerFromCar(uint32_t uCarID) const;              // 9 when none
    uint32_t GetPlayerFromWorkstation(int32_t iWorkstation) const; // 9 when none
    uint32_t GetFreePlayer() const;                                // 9 when none
    int32_t GetPlayerTeam(uint32_t uPlayer) const;                 // the start slot
    int32_t CountPlayersInState(int32_t iState) const;
    cTeamManager* GetTeamManager() const { return m_pTeamManager; }

    void SetPlayerState(uint32_t uPlayer, int32_t iState); // order 61
    void RemovePlayer(uint32_t uPlayer);                   // order 58, then state 0
    void DestroyPlayerCar(uint32_t uPlayer);               // light and car, camera detached
    void PlacePlayerCar(uint32_t uPlayer, uint32_t uPlacementID, bool bRespawn);
    void AssignStartSlots();

    // The player requests the dispatcher hands on, already checked against their sender.
    void ProcessRequest(const sRequestBase* pRequest);
    // Once per server step: ready orders for the players whose reload time passed, then the
    // life of every launched bonus resident (dying once "LifeTime" has passed, destroyed once
    // dead for "PostLifeTime").
    void Update();
    // A homing bonus's target: the leading player's car when the leader is of another team.
    void UpdateBonusTarget(uint32_t uBonusID);
    // Once per server post-step: the server's value of each car's synchronised float (its tank)
    // goes out unreliably every 301 counts of a counter all cars share.
    void SendCarValues();
    // Once per server post-step while the automatic respawn is on: a playing car off the road
    // (road race styles) or outside the game area (the others) for more than 4 s is respawned.
    // In a race (race, downhill, weakest link) a car whose place along the road has not moved by
    // half a road width for 4 s counts as lost too: stuck on a kerb or against a wall, it stays
    // on the road.
    // Computer drivers run on this machine respawn themselves.
    void CheckRespawn();
    uint32_t GetLaunchedBonusCount() const; // launched bonus residents alive

private:
    void ResetStartSlots();
    void Join(const sRequestBase* pRequest);
    void TakeSlot(uint32_t uSlot, const sRequestPlayerInfo& rRequest);
    void ChangeTeam(const sRequestBase* pRequest);
    void StartOrStopGame(const sRequestBase* pRequest);
    void StartGame();
    void CreatePlayerCar(uint32_t uPlayer);
    void UpdateRaceMode(uint32_t uCarsCreated);
    void StopGame();
    void OnWorkstationLost(const sRequestBase* pRequest);
    void ResetGame(const sRequestBase* pRequest);
    void SetControl(const sRequestBase* pRequest);
    void SetAnalogControl(const sRequestBase* pRequest);
    void SendToPlayingCars(const sRequestBase* pRequest);
    void ReloadCars();
    // Bonuses.
    struct sLaunchedBonus
    {
        uint32_t m_uID = 0;    // bonus resident id, 0: a free record
        double m_tTime = 0.0;  // engine seconds: the launch, then the last dying step
    };
    void LaunchBonus(const sRequestBase* pRequest);
    void SelectBonus(const sRequestBase* pRequest);
    uint32_t NewBonusResident(); // an id recorded with the engine time
    void ForgetBonusResident(uint32_t uID); // order 119, id released, record freed
    void SendBonusState(uint32_t uCarID, int32_t iKind, int32_t eType);
    void SendHitToOpponents(uint32_t uLauncher, int32_t eType);
    void CreateBonusResident(uint32_t uPlayer, int32_t eType);
    void UpdateBonusReady();
    void UpdateLaunchedBonus(sLaunchedBonus& rRecord);
    void DestroyLaunchedBonuses();
    cResidentCar* CarOf(uint32_t uPlayer) const; // null without a car
    int32_t TeamOf(uint32_t uPlayer) const;
    void DestroyResident(uint32_t& rID); // order 119, the id back to the allocator, 0
    void GetStartMatrix(uint32_t uPlayer, uint32_t uPlacementID, lgMatrix& rMatrix);
    void UpdateNoKind3();
    bool IsCarLost(uint32_t uPlayer, const cResidentCar& rCar);
    bool HasStalled(uint32_t uPlayer, float fAdvancement); // also moves the progress mark
    void LoadLevelRules(); // the level file of the game's challenge, else of its level
    void AssignFreeSlots(const sGameParams& rParams);
    void AssignTeamSlots(const sGameParams& rParams);
    // Two players about to get cars (joined) are of one team: the game will be a team game.
    bool JoinedShareATeam(const sGameParams& rParams) const;

    bool m_bInit = false;
    sPlayerData m_asPlayersData[k_MAX_PLAYERS];
    int32_t m_aiStartSlots[k_MAX_PLAYERS]; // 0..7
    int32_t m_aiPlayerKinds[k_MAX_PLAYERS];
    bool m_bNoKind3 = true;
    int32_t m_iCarValueCounter = 0;
    double m_atRespawnTimers[k_MAX_PLAYERS] = {}; // engine seconds the car was lost; 0 not lost
    // Where along its road (a share of the road's length) each car last made progress, and
    // when (engine seconds; negative: no mark, the next check sets it).
    float m_afProgressMarks[k_MAX_PLAYERS] = {};
    double m_atProgressTimes[k_MAX_PLAYERS] = {-1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0, -1.0};
    sLevelInfo m_sLevelInfo; // the rules of the current game's level, read at start and reset
    cWorldAccess* m_pWorldAccess = nullptr; // borrowed
    cServerSim* m_pServerSim = nullptr;     // borrowed; owns this
    cClientSim* m_pClientSim = nullptr;     // borrowed; the host's
    cEngines* m_pEngines = nullptr;         // borrowed
    cTeamManager* m_pTeamManager = nullptr; // owned
    lcArray<sLaunchedBonus> m_asLaunchedBonuses; // one game: emptied at stop and reset
};
