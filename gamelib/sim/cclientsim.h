#pragma once
#include <cstdint>

#include "coutputinterpreter.h" // cOutputInterpreter, held by value
#include "cplayermanager.h"     // sPlayerData, held by value
#include "cquorvelachievement.h" // sPendingUnlock, the pending queue
#include "lcarray.h"            // lcArray, the resident lists held by value
#include "lcidmanager.h"        // lcIdManager, held by value
#include "globals.h"            // sRaceRecord, sChallengeInitInfos, sChampionshipLayout, held by value

class cAchievementManager;
class cClientCameraManager;
class cClientChallengeLoader;
class cClientChallengeManager;
class cClientGraphManager;
class cClientRoadAnalyzer;
class cResidentCar;
class cEngines;
class cLooper;
class cMenu;
class cMenuIngame;
class cMenuIngameContinue;
class cMenuReplay;
class cRequestInbox;
class cWorldAccess;
class lcIni;
class lcStringVector;
class lgMatrix;
struct P3d;
struct sGameParams;
struct sLevelRecord;
struct sInputEvent;
struct sMenuPointer;
struct sOrder;
struct sOrderValidation;
struct sRequestBase;

// The client side of the game state, one per process (host and network client alike): applies
// every order that reaches this machine to its own bookkeeping (local players, views and
// cameras, the resident lists, the loading screen, the game flow), turns the local players'
// held controls into orders for its own world copy, and drives the per-step and per-frame work.
// Orders it builds for its own world are stamped CLIENT and never travel. Every index read from
// an order or a request is checked against its table first; an out-of-range one is traced and
// the order changes nothing. Owned by the main loop for one pass of the restart loop; main
// thread only.
class cClientSim
{
public:
    static constexpr uint32_t k_MAX_PLAYERS = 8;
    static constexpr uint32_t k_MAX_LOCAL_PLAYERS = 4;
    static constexpr uint32_t k_MAX_LOCAL_VIEWS = 4;
    static constexpr int32_t k_PLAYER_NONE = 9;
    static constexpr uint32_t k_CONTROL_COUNT = sPlayerData::k_CONTROL_COUNT;
    static constexpr uint32_t k_LAG_SAMPLES = 100;
    static constexpr uint32_t k_DESC_LINES = 4;
    static constexpr int32_t k_COUNTDOWN_NONE = -1;
    static constexpr int32_t k_COUNTDOWN_WAITING_FOR_PLAYERS = -2;
    static constexpr int32_t k_COUNTDOWN_WAITING_FOR_CARS = -3;
    static constexpr int32_t k_COUNTDOWN_NUM_IMAGES = 4;

    cClientSim();          // creates the challenge and camera managers, graph manager, analyser
    virtual ~cClientSim(); // reports "close before destroy" when still initialised
    // Closes first. The request inbox and the looper may be null (a client without a server).
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cRequestInbox* pRequestInbox,
              cLooper* pLooper, int32_t eLauncher);
    void Close(); // destroys a loading screen left

    // The three stages: PreProcessOrder looks before the world (never frees), ProcessOrder
    // after it (always frees, also after a report).
    void PreProcessOrder(sOrder* pOrder);
    void ProcessOrder(sOrder* pOrder);
    void ProcessLocalRequest(sRequestBase* pRequest); // always frees the request

    // Main loop hooks: once per input step while a game runs; around each simulation step;
    // once per rendered frame (dTimeBeforeStep: seconds until the next simulation step).
    void SendControlOrders();
    void PreSimLoop();
    void PostSimLoop();
    void FrameUpdate(double dTimeBeforeStep = 0.0);

    // An order for this machine's world alone: stamped (loop x 16 + CLIENT), run by the world,
    // released when asked (an order on the stack is not).
    void ApplyLocalOrder(sOrder* pOrder, bool bRelease);
    void SetClientResident(bool bAdd, uint32_t uID);
    void SetSimulatedResident(uint32_t uID, bool bAdd);
    void DestroyClientResidents(); // order 119 for every client resident, then the world

    // Local players: slot 0..3 -> E_PLAYERS.
    bool IsLocalPlayer(int32_t ePlayer) const;
    uint32_t GetLocalIndex(int32_t ePlayer) const; // 4 when in no slot
    int32_t GetLocalPlayer(uint32_t uLocalIndex) const;
    uint32_t GetLocalPlayerCount() const { return m_uNbLocalPlayers; }
    uint32_t GetHumansFinished() const { return m_uHumansFinished; }
    uint32_t GetPlayersFinished() const { return m_uPlayersFinished; }
    // Before the players of a new game are set up: the finish counts of the last game go.
    void ResetGameCounters() { ClearFinishCounters(); }
    void ReleasePlayerControls(int32_t ePlayer);
    bool IsLocalComputerDriver(uint32_t ePlayer) const;

    // The waiting room's chat (order 11): the last k_CHAT_LINES lines and the count of all.
    static constexpr uint32_t k_CHAT_LINES = 8;
    uint32_t GetChatLineCount() const { return m_uChatLines; }
    const char* GetChatLine(uint32_t uNumber) const; // "" once it is not among the last lines

    // Local views (cclientsimviews.cpp).
    void SFLB__ActivateLocalCameras();
    void SFLB__DeActivateLocalCameras();
    void SFLB__SetLocalViewPlayer(uint32_t uView, int32_t ePlayer);
    void SFLB__ManageScriptedCamera(const sOrder* pOrder);
    void SwitchView(bool bPointOfView);
    int32_t GetPlayerFromCar(uint32_t uCarID) const; // k_PLAYER_NONE when no player has it
    bool IsActiveViewCamera(int32_t ePlayer) const;
    uint32_t GetLocalViewCount() const { return m_uNbLocalViews; }
    uint32_t GetViewCamera(uint32_t uView) const; // 0 for a view outside 0..3
    int32_t GetViewPlayer(uint32_t uView) const;  // k_PLAYER_NONE for a view outside 0..3
    void SetViewMode(uint32_t uLocalIndex, int32_t iMode);

    // Clock, lag and car upstream (cclientsimloading.cpp).
    void SynchronizeClock(int32_t iLoop);
    void ResetInterpolation();
    void MeasureDynamicLag(const sOrder* pOrder);
    void SendCarStates();
    // Loading screen (cclientsimloading.cpp).
    void CreateLoadingScreen(uint32_t uExpected);
    void ShowLoadingScreen();
    void HideLoadingScreen();
    void DestroyLoadingScreen(); // also clears the shown flag and the expected count
    bool IsLoadingScreenShown() const { return m_bLoadingScreenShown; }
    bool HasLoadingScreen() const { return m_uLoadingScreen != 0; }
    uint32_t GetLoadingExpected() const { return m_uLoadingExpected; }
    uint32_t GetLoadingCreated() const { return m_uLoadingCreated; }
    uint32_t GetLoadingProgressHUD() const { return m_uLoadingProgress; }
    uint32_t GetLoadingDescriptionHUD(uint32_t uLine) const { return m_auLoadingDesc[uLine & 3]; }

    // Pause and menus.
    void SetPause(bool bPause);
    void ToggleNetworkPauseMenu();
    bool IsNetworkPauseMenuOpen() const { return m_bNetworkPauseMenu; }
    // Non-zero: bonus pick-ups appear in a solo game even when the options disable bonuses.
    uint8_t GetLocalBonus() const { return m_uLocalBonus; }
    void SetLocalBonus(uint8_t uLocalBonus) { m_uLocalBonus = uLocalBonus; }
    bool IsContinueMenuShown() const { return m_bContinueMenu; }
    bool IsIngameMenuShown() const { return m_bIngameMenu; }
    void SetCursorVisible(bool bVisible);
    // The in-game menus (cclientsimmenus.cpp): the pause menu, the continue button after the
    // results and the replay's pause menu, owned here and fed the menu requests.
    cMenuIngame* GetIngameMenu() const { return m_pMenuIngame; }
    cMenuIngameContinue* GetContinueMenu() const { return m_pMenuContinue; }
    cMenuReplay* GetReplayMenu() const { return m_pMenuReplay; }
    // After the results: the next challenge of the battle, or back to the front end.
    void SFLB_ApplyContinueButton();

    // Editor selection (cclientsimeditor.cpp), with the editor launcher only: a ray from the
    // free camera through the pointer finds the hovered resident (or point, in mode 2); the
    // selection key selects it. Markers are debug boxes of four dummy objects.
    static constexpr float k_PICK_RAY_LENGTH = 5000.0f;
    enum : uint32_t
    {
        k_MARKER_HOVER = 0,
        k_MARKER_SELECTION,
        k_MARKER_TAG,
        k_MARKER_ORIGIN,
        k_MARKER_COUNT
    };
    void SetSelectionMode(int32_t eMode) { m_eSelectionMode = eMode; }
    int32_t GetSelectionMode() const { return m_eSelectionMode; }
    void SetSelectionFilter(int32_t iFilter) { m_iSelectionFilter = iFilter; }
    void ResetSelectionMode();
    // Pointer position in pixels of the view, y counted from the bottom.
    void AimPickRay(int32_t iX, int32_t iY, int32_t iWidth, int32_t iHeight);
    void UpdateSelection();
    void SelectResident(uint32_t uResidentID);
    void ClearHover();
    void ClearSelectionMarkers();
    bool PassesSelectionFilter(uint32_t uResidentID, int32_t iFilter) const;
    void SetHoverColour(float fR, float fG, float fB);
    void SetSelectionColour(float fR, float fG, float fB);
    // The selection key: in mode 2 the hovered point becomes the reference point, otherwise
    // the hovered resident becomes the selection.
    void EditorSelect();
    uint32_t GetPickRayID() const { return m_uObjectPointer; }
    uint32_t GetMarkerID(uint32_t uMarker) const { return m_auMarkers[uMarker]; }
    bool IsHoverBoxShown() const { return m_bHoverBoxShown; }
    bool IsSelectionBoxShown() const { return m_bSelectionBoxShown; }
    bool IsPickingEnabled() const { return m_bPickingEnabled; }
    uint32_t GetHoveredResident() const { return m_uHoveredResident; }
    const float* GetPickPoint() const { return m_afPickPoint; }
    uint32_t GetSelectedResident() const { return m_uSelectedResident; }
    const float* GetReferencePoint() const { return m_afReferencePoint; }

    // Game flow (cclientsimflow.cpp).
    void LeaveGame();
    void OnServerLost();
    void ResetDisconnectionStatus();

    // Viewport: {bottom, top, left, right}.
    void SetViewport(uint32_t uBottom, uint32_t uTop, uint32_t uLeft, uint32_t uRight);
    float GetHUDScaleX() const { return m_fHUDScaleX; }
    int32_t GetViewportOffsetX() const { return m_iOffsetX; }
    int32_t GetViewportOffsetY() const { return m_iOffsetY; }

    // What the rest of the game reads.
    uint32_t GetOrdersProcessed() const { return m_uOrdersProcessed; }
    uint32_t GetFramesRendered() const { return m_uFramesRendered; }
    // The resident ids of this machine; the host's server takes its ids from it too.
    lcIdManager& GetIdManager() { return m_tIdManager; }
    cRequestInbox* GetRequestInbox() const { return m_pRequestInbox; } // may be null
    bool IsLocalPNJ(uint32_t ePlayer) const { return ePlayer < 8 && m_abLocalPNJ[ePlayer]; }
    cClientChallengeLoader* GetChallengeLoader() const;
    cClientChallengeManager* GetChallengeManager() const { return m_pChallengeManager; }
    cClientCameraManager* GetCameraManager() const { return m_pCameraManager; }
    cClientGraphManager* GetGraphManager() const { return m_pGraphManager; }
    cClientRoadAnalyzer* GetRoadAnalyzer() const { return m_pRoadAnalyzer; }
    cOutputInterpreter& GetOutputInterpreter() { return m_tOutputInterpreter; }
    const sPlayerData& GetPlayerData(uint32_t uPlayer) const; // a player outside 0..7: player 0
    int32_t GetPlayerState(int32_t ePlayer) const; // 0 for a player outside 0..7
    // The road advancement of a player (0 for a player outside 0..7); the race ranks runners
    // on the same checkpoint by it.
    float GetPlayerAdvancement(uint32_t ePlayer) const
    {
        return ePlayer < 8 ? m_afPlayerAdvancement[ePlayer] : 0.0f;
    }
    uint32_t GetPlayerCarID(int32_t ePlayer) const; // 0 while the player has no car
    cWorldAccess* GetWorldAccess() const { return m_pWorldAccess; }
    uint32_t GetWorldID() const { return m_uWorldID; }
    uint32_t GetWorldCameraID() const { return m_uWorldCameraID; }
    uint32_t GetReplayCameraID() const { return m_uReplayCameraID; }
    uint32_t GetFollowedCarID() const { return m_uFollowedCarID; }
    const lcArray<uint32_t>& GetClientResidents() const { return m_auClientResidents; }
    const lcArray<uint32_t>& GetSimulatedResidents() const { return m_auSimulatedResidents; }
    int32_t GetCountDownStep() const { return m_iCountDownStep; }
    bool IsPhysicsFrozen() const { return m_bPhysicsFrozen; }
    bool IsLiveGame() const { return m_bLiveGame; }
    void SetLiveGame(bool bLive) { m_bLiveGame = bLive; }
    // The value of the last solo result, which a ghost run is measured by; FLT_MAX for none.
    float GetLastSoloValue() const { return m_fLastSoloValue; }
    void SetLastSoloValue(float fValue) { m_fLastSoloValue = fValue; }
    bool IsPlayerLost(uint32_t uPlayer) const { return uPlayer < k_MAX_PLAYERS && m_abPlayerLost[uPlayer]; }
    bool IsChallengeIntroRunning() const { return m_bChallengeIntro; }
    // Pack of a challenge in the championship table (E_CHALLENGES); every challenge of the
    // game is in pack 0, -1 for a value outside the table.
    int32_t GetChallengePack(int32_t iChallenge) const;
    int32_t GetLauncher() const { return m_eLauncher; }

    // Race start and scoring (cclientsimrace.cpp). Times are engine seconds.
    struct sInterestingObject
    {
        uint32_t m_uID;    // resident; 0 once destroyed
        uint32_t m_uOwner; // E_PLAYERS or E_PLAYER_TEAMS, as the creation order gave it
    };
    struct sChallengeInfos
    {
        sChallengeInitInfos m_asInitInfos;
        double m_tStartTime = 0.0;
        bool m_bWaitingForStart = false;
        lcArray<sInterestingObject> m_auInterestingObjects; // minimap marks, jump target
    };
    // What one player's advancement is computed from; a divisor of 0 makes it 0 and sets
    // m_bZeroDivisor.
    struct sAdvancementInputs
    {
        int32_t m_iState = 0;          // player state: 0..2 waiting, 3 racing, 4 finished, 5 lost
        float m_fPrevious = -1.0f;     // the advancement of the last step
        int32_t m_iLaps = 0;
        float m_fLapFraction = 0.0f;   // of the current lap, from the road graph
        bool m_bOffRoad = false;
        uint32_t m_uRounds = 0;
        int32_t m_iScore = 0;
        uint32_t m_uScoreMax = 0;
        int32_t m_iJumpScore = 0;
        uint32_t m_uAttempts = 0;
        double m_tTime = 0.0;          // elapsed, or remaining for the duel's chasers
        float m_fWinningParam = 0.0f;
        double m_tWinningTime = 0.0;
        int32_t m_iTeamScoreSum = 0;   // death-match: the scores of the player's team
        uint32_t m_uTeamCars = 0;
        int32_t m_iCounter = 0;        // free ride
        int32_t m_iCount = 0;          // free ride: the scoring record's count
        int32_t m_iTeam = 0;           // duel: team 0 races the laps
        float m_fChallengeValue = 0.0f; // chase: the challenge's own advancement
    };
    static float ComputeAdvancement(int32_t eRaceStyle, const sAdvancementInputs& rIn,
                                    bool& rbZeroDivisor);
    // Medal thresholds of a championship level for the profile's difficulty (1 easy, 2 medium).
    static void ComputeMedalThresholds(int32_t eChampionType, bool bBiggerIsBetter,
                                       const float afLevel[3], int32_t iDifficulty,
                                       float afOut[3]);
    void StartChallengeIntro();
    void EndChallengeIntro();
    void UpdateIntroAndReadiness();
    void SetupRace();
    void UpdateRaceRecords();
    int32_t CheckCarInGameArea(int32_t ePlayer); // 0 inside or without a game area, 2 outside
    double GetElapsedTime(int32_t ePlayer) const;
    double GetRemainingTime(int32_t ePlayer) const;
    uint32_t GetJumpScore(int32_t ePlayer);
    int32_t FindOpponent(int32_t ePlayer) const; // E_PLAYERS; NONE (9) without opponent
    // The client's bookkeeping of challenge orders, one call from the dispatcher each.
    void OnCountdownGo();                                    // countdown step 0
    void ApplyPlayerReset(const sOrder* pOrder);             // order 79, at a game reset
    void ApplyRaceValidation(const sOrderValidation* pValidation, int32_t ePlayer);
    void ApplyPlayerFinished(sOrder* pOrder); // kind 7, before the world; rewrites its value
    void AddInterestingObject(const sOrder* pOrder);         // creation orders 15 to 39
    void ForgetInterestingObject(uint32_t uID);              // order 119
    void ApplyAchievementOrder(const sOrder* pOrder);        // orders 49, 50, 99, 100, 110
    const sChallengeInfos& GetChallengeInfos() const { return m_sChallengeInfos; }
    const sRaceRecord& GetRaceRecord(uint32_t ePlayer) const { return m_asRaceRecords[ePlayer & 7]; }
    sRaceRecord& RaceRecord(uint32_t ePlayer) { return m_asRaceRecords[ePlayer & 7]; }
    // The record the display of ePlayer compares with; null for none.
    const sRaceRecord* GetOpponentRecord(uint32_t ePlayer) const;

    // Championship and results (cclientsimresults.cpp).
    static constexpr uint32_t k_MAX_NETWORK_PLAYERS = 4;
    struct sNetworkResultEntry
    {
        lcStringAlloc m_sName;
        float m_fValue = -1.0f;
        int32_t m_eTeam = 8;
        int32_t m_eCountry = 4;
        int32_t m_iFinalRank = 0;
        int32_t m_aiValues[2] = {};
    };
    struct sNetworkResults
    {
        int32_t m_eChallenge = 46;
        int32_t m_eCarType = 4;
        uint32_t m_uResultType = 5;
        sNetworkResultEntry m_asEntries[k_MAX_NETWORK_PLAYERS];
        uint32_t m_uCount = 0;
        uint32_t m_uHighestFinalRank = 0;
    };
    // What the championship score formulas read of the race record of local slot 0.
    struct sScoreInputs
    {
        double m_tTime = 0.0;
        int32_t m_iScore = 0;
        int32_t m_iFinalRank = 0;
        float m_fAdvancement = 0.0f;
        uint32_t m_uScoreMax = 0;
        int32_t m_iOpponentScore = 0; // 0 without opponent
        int32_t m_iRecommendedPlayers = 0;
    };
    // 0..5000 after the bounds; a divisor of 0 makes the score 0 and sets rbZeroDivisor.
    static float ComputeChampionshipScore(int32_t eChallenge, const sScoreInputs& rIn,
                                          bool& rbZeroDivisor);
    static uint32_t GetBattlePoints(uint32_t uRank); // 10, 8, 6, 5, 4, 3, 2, 1, then 0
    // Inserts v among the three bests (best first) and returns its rank 0..2, 3 when none.
    static uint32_t InsertBestValue(float afBest[3], float fValue, bool bBiggerIsBetter,
                                    bool bStore);
    void ReadChampionshipLayout();
    uint32_t SFLB__ManageDefiResults(int32_t ePlayer, uint32_t uRank);
    uint32_t SFLB__ManageChampionshipResults(int32_t ePlayer, uint32_t uValue);
    uint32_t SFLB__ManageSoloResults(int32_t ePlayer, uint32_t uValue);
    void SFLB__CheckHardCodedUnlocks(int32_t eUnlock, int32_t eRequired, int32_t eStatus,
                                     sChampionshipLayoutResults& rResults);
    float GetChampionshipScore();
    void BuildNetworkResults();
    void ClearNetworkResults() { m_sNetworkResults = sNetworkResults(); }
    void QueueAchievements();
    void FlushPendingUnlocks();
    void ResetDefiPoints();
    const sChampionshipLayout& GetChampionshipLayout(uint32_t uChallenge) const
    {
        return m_asChampionshipLayout[uChallenge < 46 ? uChallenge : 0];
    }
    const sChampionshipLayoutResults& GetChampionshipResults() const { return m_sChampionshipResults; }
    uint32_t GetDefiPoints(uint32_t ePlayer) const { return m_auDefiPoints[ePlayer & 7]; }
    const sNetworkResults& GetNetworkResults() const { return m_sNetworkResults; }
    // Kinds: 0 an achievement, 1 a challenge to open, 2 a bonus to grant.
    const lcArray<sPendingUnlock>& GetPendingUnlocks() const { return m_asPendingUnlocks; }
    int32_t GetLastSoloMedal() const { return m_iLastSoloMedal; }
    void ResetLastSoloResult();
    cAchievementManager* GetAchievementManager() const { return m_pAchievementManager; }

private:
    // The editor's pick objects (cclientsimeditor.cpp), made with the world, gone with it.
    void CreatePickObjects();
    void DestroyPickObjects();
    void ShowOriginMarker(bool bShown);
    void SetMarkerShown(uint32_t uMarker, bool bShown, bool& rShown);
    void DrawMarkerBox(uint32_t uMarker, const P3d& rA, const P3d& rB, const float afColour[3],
                       bool bAligned);
    bool GetResidentBox(uint32_t uResidentID, P3d& rCentre, P3d& rHalf, lgMatrix& rMatrix) const;
    void PlaceMarker(uint32_t uMarker, const lgMatrix& rMatrix);
    void HoverResident(uint32_t uResidentID);
    void HoverPoint(const P3d& rPoint);
    void FollowSelection();

    // The dispatcher (cclientsimorders.cpp): one handler per order type.
    void PreProcessDestroy(const sOrder* pOrder);
    void MirrorHostID(uint32_t uHostID);
    void ProcessOrderByType(const sOrder* pOrder);
    void OnWorldCreate(const sOrder* pOrder);
    void OnChallengeRebuild();
    void OnCameraCreate(const sOrder* pOrder);
    void OnLevelLoad(const sOrder* pOrder);
    void OnLevelOrder(const sOrder* pOrder);
    void OnResidentCreated(const sOrder* pOrder, bool bChallenge, bool bSimulated);
    void OnCarCreate(const sOrder* pOrder);
    void OnTimeWarp(const sOrder* pOrder);
    void OnLocalPlayer(const sOrder* pOrder);
    void OnLocalPlayerRemoved(const sOrder* pOrder);
    // The data bank's local player slots mirror this workstation's local players, so the
    // achievements and the pick-ups that read them see the running game.
    void PublishLocalPlayers() const;
    void OnSetViewCamera(const sOrder* pOrder);
    void OnGameParams(const sOrder* pOrder);
    void OnChatLine(const sOrder* pOrder);
    void OnPlayerLost(const sOrder* pOrder);
    void OnGameStart(const sOrder* pOrder);
    void OnDestroy(const sOrder* pOrder);
    void ApplyValidation(const sOrder* pOrder);
    void ApplyCountDownStep(const sOrderValidation* pValidation, int32_t ePlayer);
    void ApplyLoadingStatus(const sOrder* pOrder);
    void AnnounceBattleUnlocked(const sOrder* pOrder); // order 103 of a defi marker
    void ApplyGameStatus(const sOrder* pOrder);
    void ApplyPlayerState(const sOrder* pOrder);
    void OnPlayerDisconnectedInRace(int32_t ePlayer, int32_t iOld);
    void SwitchToFinishCamera(uint32_t uCar);
    void OnFrontEndRequest(const sRequestBase* pRequest);
    // cclientsimmenus.cpp
    bool OwnsMenuGlobals() const;
    void CloseMenus();
    void ReopenMenu(cMenu* pMenu, bool bShow);
    void RenderMenus();
    void MenusOnMove(int32_t iCommand, int32_t iParameter);
    void MenusOnPointer(const sMenuPointer& rPointer);
    void NetworkPauseMenuOnKey(const sInputEvent& rEvent);
    void OnCameraMoveRequest(const sRequestBase* pRequest);
    void OnCarControlRequest(const sRequestBase* pRequest);
    void OnCarAnalogRequest(const sRequestBase* pRequest);
    void OnCarCameraRequest(const sRequestBase* pRequest);
    // Views (cclientsimviews.cpp).
    void SetViewCameraOrder(uint32_t uCameraID, uint32_t uView, bool bReplayCamera);
    void SwitchPointOfViewOff();
    bool ViewOfMode(uint32_t uSlot, uint32_t& ruCamera, int32_t& rePlayer) const;
    uint32_t PlayerCamera(int32_t ePlayer) const;
    void SetRenderViewCount(uint32_t uCount);
    // Loading screen steps (cclientsimloading.cpp).
    void CreateLoadingHUDs(const lcStringVector& rDescription);
    void ReadLoadingDescription(uint32_t uExpected, lcStringVector& rLines) const;
    void SetLoadingCamera(const uint8_t* pColour); // null: the default clear colour
    void DrawLoadingProgress();
    void DestroyLoadingHUD(uint32_t& ruID);
    cResidentCar* LocalCar(uint32_t uSlot) const;
    // Step helpers.
    void ApplySimulatedOrder(uint32_t uType);
    void ClearFinishFlags();
    void ClearFinishCounters();
    void ResetState();
    bool IsNetworkClient() const;
    void ReportServerCheck(const char* pExpression, const char* pMessage) const;
    sGameParams* GameParams() const;
    int32_t SimLoop() const;

    // Context, from Init to Close.
    bool m_bInit = false;
    cWorldAccess* m_pWorldAccess = nullptr;   // borrowed
    cEngines* m_pEngines = nullptr;           // borrowed
    cRequestInbox* m_pRequestInbox = nullptr; // borrowed; may be null
    cLooper* m_pLooper = nullptr;             // borrowed; may be null
    int32_t m_eLauncher = 3;                  // E_LAUNCHERS; the maximum until Init

    // Owned for the object's life.
    cClientChallengeManager* m_pChallengeManager = nullptr;
    cClientCameraManager* m_pCameraManager = nullptr;
    cClientGraphManager* m_pGraphManager = nullptr;
    cClientRoadAnalyzer* m_pRoadAnalyzer = nullptr;
    cOutputInterpreter m_tOutputInterpreter;
    lcIdManager m_tIdManager; // reset at every world creation

    // One map: the world and its cameras (0 none).
    uint32_t m_uWorldID = 0;
    uint32_t m_uWorldCameraID = 0;
    uint32_t m_uReplayCameraID = 0;
    uint32_t m_uFollowedCarID = 0;
    // Client residents (network client only; 0 free slot) and the simulated residents.
    lcArray<uint32_t> m_auClientResidents;
    uint32_t m_uClientWorldResident = 0;
    bool m_bDestroyingClientResidents = false;
    lcArray<uint32_t> m_auSimulatedResidents;

    // Players and local slots.
    sPlayerData m_asPlayersData[k_MAX_PLAYERS];
    float m_afPlayerAdvancement[k_MAX_PLAYERS] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f}; // by UpdateRaceRecords
    int32_t m_aeLocalPlayers[k_MAX_LOCAL_PLAYERS] = {9, 9, 9, 9};
    uint32_t m_uNbLocalPlayers = 0;
    bool m_abLocalPNJ[k_MAX_PLAYERS] = {};
    bool m_abPlayerLost[k_MAX_PLAYERS] = {};
    uint8_t m_auCameraKeys[k_CONTROL_COUNT] = {};

    // Local views.
    int32_t m_aiViewModes[k_MAX_LOCAL_VIEWS] = {};
    int32_t m_aeViewPlayers[k_MAX_LOCAL_VIEWS] = {9, 9, 9, 9};
    uint32_t m_auViewCameras[k_MAX_LOCAL_VIEWS] = {};
    uint32_t m_uNbLocalViews = 0;

    // One game.
    int32_t m_iCountDownStep = k_COUNTDOWN_NONE;
    bool m_bLiveGame = true;
    float m_fLastSoloValue = 3.4028235e38f;
    bool m_bPhysicsFrozen = true; // the payload of world order 75
    bool m_bChampionship = false;
    bool m_bContinueMenu = false;
    bool m_bIngameMenu = false;
    bool m_bNetworkPauseMenu = false;
    uint8_t m_uLocalBonus = 0;
    bool m_bChallengeIntro = false;
    bool m_bAllHumansFinished = false;
    bool m_bAllFinished = false;
    uint32_t m_uHumansFinished = 0;
    uint32_t m_uHumansDeclaredFinished = 0;
    uint32_t m_uHumansExpected = 0;
    uint32_t m_uPlayersFinished = 0;
    uint32_t m_uPlayersExpected = 0;
    // Editor selection.
    uint32_t m_uObjectPointer = 0; // the pick ray, 0 none
    uint32_t m_auMarkers[k_MARKER_COUNT] = {};
    int32_t m_eSelectionMode = 3;
    int32_t m_iSelectionFilter = 8;
    bool m_bPickingEnabled = true;
    bool m_bHoverBoxShown = false;
    bool m_bSelectionBoxShown = false;
    bool m_bSelectionTagShown = false;
    uint32_t m_uHoveredResident = 0;
    uint32_t m_uSelectedResident = 0;
    float m_afPickPoint[3] = {0.0f, 0.0f, 0.0f};
    float m_afReferencePoint[3] = {0.0f, 0.0f, 0.0f};
    float m_afHoverColour[3] = {1.0f, 1.0f, 0.0f};
    float m_afSelectionColour[3] = {1.0f, 0.0f, 0.0f};
    cMenuIngame* m_pMenuIngame = nullptr;           // owned
    cMenuIngameContinue* m_pMenuContinue = nullptr; // owned
    cMenuReplay* m_pMenuReplay = nullptr;           // owned

    // Dynamic lag and car upstream.
    int32_t m_aiLagSamples[k_LAG_SAMPLES] = {};
    uint32_t m_uLagSamples = 0;
    uint32_t m_uUpstreamStep = 0;
    float m_afUpstreamA[k_MAX_LOCAL_PLAYERS] = {};
    float m_afUpstreamB[k_MAX_LOCAL_PLAYERS] = {};

    // Loading screen: HUD ids (0 none), counts, the sound volume it muted.
    uint32_t m_uLoadingScreen = 0;
    uint32_t m_uLoadingCar = 0;
    uint32_t m_uLoadingTitle = 0;
    uint32_t m_auLoadingDesc[k_DESC_LINES] = {};
    uint32_t m_uLoadingBlack = 0;
    uint32_t m_uLoadingProgress = 0;
    bool m_bLoadingScreenShown = false;
    uint32_t m_uLoadingExpected = 0;
    uint32_t m_uLoadingCreated = 0;
    int32_t m_iSavedVolume = 0;

    // Viewport of the 1024 x 768 layout.
    uint32_t m_auViewport[4] = {768, 0, 0, 1024};
    int32_t m_iOffsetX = 0;
    int32_t m_iOffsetY = 0;
    float m_fHUDScaleX = 1.0f;
    float m_fHUDScaleY = 1.0f;
    bool m_bFullSize = true;


    // Race start and scoring, championship and results: one race, or the process (layout).
    void SetupRaceStyle(int32_t eRaceStyle);
    void SetTeamValues();
    void ApplyChampionshipThresholds();
    void StartDisplays();
    float NextAdvancement(uint32_t ePlayer);
    void FillRaceRecord(uint32_t ePlayer);
    void MarkCars(uint32_t ePlayer);
    void MarkObjects(uint32_t ePlayer, int32_t eRaceStyle);
    bool GetGameArea(P3d& rMin, P3d& rMax) const;
    bool GetResidentPosition(uint32_t uID, P3d& rPosition) const;
    cResidentCar* PlayerCar(uint32_t ePlayer) const; // null without a car resident
    void ReportZeroDivisor(const char* pWhat);
    void PostCountdownAck(int32_t iStep);
    int32_t PlayerTeam(uint32_t ePlayer) const;
    bool IsPresent(uint32_t ePlayer) const;
    void ReadLayoutSection(lcIni& rIni, uint32_t uChallenge);
    bool MeasureChampionshipValue(int32_t ePlayer, float& rValue, bool& rbBigger);
    void QueueUnlocks(uint32_t uChallenge, sChampionshipLayoutResults& rResults);
    void CloseResults();
    void QueueUnlock(int32_t iKind, uint32_t uSlot, int32_t iID);
    sLevelRecord* FindLevelRecord(bool bReport); // made when missing
    void CountFinishedPlayer(int32_t ePlayer);
    void CloseHumansRace();
    void UpdateAchievementState();

    sChallengeInfos m_sChallengeInfos;
    sRaceRecord m_asRaceRecords[k_MAX_PLAYERS];
    double m_tChallengeIntroStartTime = -1.0;
    bool m_bReadySent = false;
    bool m_bZeroDivisorReported = false; // once per challenge load
    sChampionshipLayout m_asChampionshipLayout[46]; // from Init to Close
    sChampionshipLayoutResults m_sChampionshipResults;
    uint32_t m_auDefiPoints[k_MAX_PLAYERS] = {}; // over the challenges of a battle
    lcArray<sPendingUnlock> m_asPendingUnlocks;   // until the next flush
    bool m_abProfileChanged[k_MAX_LOCAL_PLAYERS] = {};
    sNetworkResults m_sNetworkResults;
    int32_t m_iLastSoloMedal = -1;
    cAchievementManager* m_pAchievementManager = nullptr; // owned

    char m_aaChatLines[k_CHAT_LINES][127] = {}; // line n at n % k_CHAT_LINES
    uint32_t m_uChatLines = 0;
    uint32_t m_uOrdersProcessed = 0; // orders consumed since Init
    uint32_t m_uFramesRendered = 0;  // frames drawn since Init
};
