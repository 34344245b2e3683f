#pragma once
#include <cstdint>

#include "lcarray.h" // lcArray, the tracked and tracker lists held by value

class cChallengeManager;
class cClientSim;
class cEngines;
class cOrderInbox;
class cPlayerManager;
class cPNJManager;
class cReplayManager;
class cServerGraphManager;
class cCameraManager;
class cRequestInbox;
class cWorldAccess;
struct sOrder;
struct sRequestBase;
struct sRequestGameParams;

// The authoritative server simulation: owns the server-side managers, runs a server step and
// post-step in every simulation step, and is the only place where orders leave the server
// (SendOrder) and requests enter it (ReceiveRequest). Every request carries the workstation
// that sent it; a record from another workstation passes its checks first and is dropped with
// a trace otherwise. Owned by the main loop for one pass of the restart loop; on a network
// client it exists but its steps return at once. Main thread only.
class cServerSim
{
public:
    static constexpr uint32_t k_PLAYER_COUNT = 8;
    static constexpr int32_t k_COUNTDOWN_IDLE = -1;
    static constexpr int32_t k_COUNTDOWN_STEP_WAITING_FOR_PLAYERS = -2;
    static constexpr int32_t k_COUNTDOWN_WAITING_FOR_CARS = -3;
    static constexpr double k_BLOCKED_WAIT = 15.0; // seconds a blocked workstation holds the start
    static constexpr int32_t k_REST_COUNTER_MAX = 300;

    cServerSim();          // creates the managers, closed
    virtual ~cServerSim(); // reports "close before destroy"; deletes the managers
    void Init(cOrderInbox* pOrderInbox, cWorldAccess* pWorldAccess, cEngines* pEngines,
              cClientSim* pClientSim, cRequestInbox* pRequestInbox);
    void Close();

    void UpdateSimLoop(); // the server step, before the loop counter advances
    void PostSimLoop();   // the server post-step, after it

    // Sending methods: 0 every workstation and here, 1 every workstation but the target and
    // here unless the target is this one, 2 every workstation but the target, 3 the target,
    // 4 here only, 5 every workstation. Takes the order.
    void SendOrder(sOrder* pOrder, int32_t iMethod, int32_t iTarget = -1);
    // Takes the request. iWorkstation: the sender, as the transport names it; requests made
    // on this machine carry GetLocalWorkstation().
    void ReceiveRequest(sRequestBase* pRequest, int32_t iWorkstation);
    void PostToSelf(sRequestBase* pRequest); // a request this machine's server makes; null-safe
    // True when the type is handled (the request is then freed), false for an unknown type.
    bool ProcessRequest(sRequestBase* pRequest);

    void PlacePlayerCar(uint32_t uPlayer, bool bRespawn);
    void TrackObject(uint32_t uResidentID, bool bTrack);
    void UpdateCountDown();
    void UpdateScoring();

    // What the managers send and ask.
    void SendGameParams();                                // order 62 with the current parameters
    void SendKick(int32_t iWorkstation, int32_t iReason); // order 65 to that workstation
    void SendLoadingMode(int32_t iMode);                  // order 120
    int32_t GetLocalWorkstation() const;                  // -1 without a network activity
    void AddWorkstation(int32_t iWorkstation);            // to the broadcast list
    bool AreCarLightsDisabled() const;

    int32_t GetGameStatus() const { return m_iGameStatus; }
    int32_t GetCountDownStep() const { return m_iNextCountDownStep; }
    uint32_t GetWorldID() const { return m_uWorldID; }
    uint32_t GetTrackedCount() const; // tracked objects with an id
    // Steps the tracked object has rested, up to 301; 0 while awake, -1 never awake or untracked.
    int32_t GetRestCounter(uint32_t uResidentID) const;
    bool IsTrackedObject(uint32_t uResidentID) const;
    uint32_t GetTrackerCount() const { return m_asTrackers.GetSize(); }
    cPlayerManager* GetPlayerManager() const { return m_pPlayerManager; }
    cChallengeManager* GetChallengeManager() const { return m_pChallengeManager; }
    cServerGraphManager* GetServerGraphManager() const { return m_pServerGraphManager; }
    cReplayManager* GetReplayManager() const { return m_pReplayManager; }
    cPNJManager* GetPNJManager() const { return m_pPNJManager; }
    cCameraManager* GetCameraManager() const { return m_pCameraManager; }
    cClientSim* GetClientSim() const { return m_pClientSim; } // the host's

private:
    struct sTrackedObject
    {
        uint32_t m_uResidentID; // 0: free record
        int32_t m_iRestCounter; // steps at rest, -1 never awake
    };
    struct sTracker
    {
        uint32_t m_uResidentID;
        uint32_t m_uStamp;
        int32_t m_iOwner; // workstation, -1 none
        uint32_t m_uLoop; // simulation loop of the last update
    };

    // Request checks and handlers (cserversimrequests.cpp).
    bool AcceptRequest(sRequestBase* pRequest, int32_t iWorkstation);
    bool IsPlayerOf(int32_t iPlayer, bool bRemote, int32_t iWorkstation);
    bool CheckFields(sRequestBase* pRequest, bool bRemote, int32_t iWorkstation);
    bool CheckControlFields(sRequestBase* pRequest, bool bRemote, int32_t iWorkstation);
    bool CheckGameParams(sRequestGameParams* pParams, bool bRemote, int32_t iWorkstation);
    bool PassesReplayFilter(const sRequestBase* pRequest);
    void CreateWorld(const sRequestBase* pRequest);
    void UnloadLevel(const sRequestBase* pRequest);
    void LoadChallenge(const sRequestBase* pRequest);
    void ReleaseRoadGraph(); // the node ids back to the id manager, the loader unbound
    void LoadLevel(const sRequestBase* pRequest);
    void SendLoadingStep(uint32_t uType);
    void OnPlayerInfo(const sRequestBase* pRequest);
    void SendWorldOrder(uint32_t uType, uint32_t uSize);
    void SetGameParams(const sRequestBase* pRequest);
    void RelayChatLine(const sRequestBase* pRequest);
    void SetPlayerInfo(const sRequestBase* pRequest);
    void ChangeTeam(const sRequestBase* pRequest);
    void StartGame(const sRequestBase* pRequest);
    void SendLevelMusic(bool bPlay);
    void SetGameStatus(const sRequestBase* pRequest);
    void OnWorkstationLost(const sRequestBase* pRequest);
    void RemoveDisconnectedPlayers(bool bDestroyCars);
    void AcknowledgeCountDown(const sRequestBase* pRequest);
    void OnJoin(const sRequestBase* pRequest);
    void ResetGame(const sRequestBase* pRequest);
    void OnCarState(const sRequestBase* pRequest);
    void ReloadCars(const sRequestBase* pRequest);
    void Respawn(const sRequestBase* pRequest);
    void ProcessTrackerRequest(sRequestBase* pRequest);
    void SendTrackedState(const sRequestBase* pRequest);

    // Steps (cserversim.cpp).
    void DeliverOrder(sOrder* pOrder, int32_t iMethod, int32_t iTarget);
    bool IsNetworkClient() const;
    uint32_t GetLoop() const;
    void Stamp(sOrder* pOrder) const;
    void SendToNetwork(sOrder* pOrder, int32_t iMethod, int32_t iTarget);
    void UpdateTrackedObjects();
    void SendObjectStates(); // with the car states, for the loose objects of some modes
    void SendCarStates(); // every second call: order 118 of each car to this host's world
    void CountDownWaitForPlayers();
    void CountDownWaitForCars();
    bool WaitForBlockedWorkstations(); // true while the start must wait
    void CountDownStep();
    bool AllRacingPlayersAcknowledged(int32_t iStep) const;
    void SendCountDownStep(int32_t iStep);
    void CheckLastPlayers();
    int32_t CountRacingTeams(int32_t& riPlayers) const;
    void AbortGame(int32_t iText);

    bool m_bInit = false;
    lcArray<sTrackedObject> m_asTrackedObjects; // one map's physical objects
    lcArray<sTracker> m_asTrackers;             // from a tracker request to the next countdown
    cOrderInbox* m_pOrderInbox = nullptr;       // borrowed
    cWorldAccess* m_pWorldAccess = nullptr;     // borrowed
    cPlayerManager* m_pPlayerManager = nullptr; // owned
    cChallengeManager* m_pChallengeManager = nullptr;     // owned
    cReplayManager* m_pReplayManager = nullptr;           // owned
    bool m_bCarStatesDue = false;
    cPNJManager* m_pPNJManager = nullptr;                 // owned; the computer drivers
    cServerGraphManager* m_pServerGraphManager = nullptr; // owned; the road graph's node ids
    cCameraManager* m_pCameraManager = nullptr;           // owned
    cEngines* m_pEngines = nullptr;                       // borrowed
    cClientSim* m_pClientSim = nullptr;                   // borrowed; the host's
    cRequestInbox* m_pRequestInbox = nullptr;             // borrowed
    uint32_t m_uWorldID = 0;                              // one map
    double m_tCountDownStart = 0.0;                       // engine seconds
    double m_tWaitingStart = 0.0;                         // seconds since the timer origin
    int32_t m_iNextCountDownStep = k_COUNTDOWN_IDLE;
    int32_t m_aiAckSteps[k_PLAYER_COUNT] = {};
    int32_t m_iGameStatus = 0; // E_GAMESTATUS
};
