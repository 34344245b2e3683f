#pragma once
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "lcarray.h"             // the groups and lists, held by value
#include "lcstlallocator.h"      // the id map's storage
#include "lcstring.h"            // the scratch text, held by value
#include "globals.h"              // sChallengeInitInfos, held by value

class cEngines;
struct sInterfaceObject;

// One minimap marker: the world position it was last given and where it sits on the map.
struct sLayoutMarker
{
    float m_fX = 0.0f, m_fY = 0.0f, m_fZ = 0.0f;
    uint32_t m_uHUDID = 0;
    int32_t m_iMapX = 0;
    int32_t m_iMapY = 0;
};

// One team's marker on the position bar.
struct sLayoutTeamMarker
{
    float m_fX = 0.0f, m_fY = 0.0f, m_fZ = 0.0f;
    uint32_t m_uHUDID = 0;
    int32_t m_iBarX = 0;
    int32_t m_iBarY = 0;
};

// One row of the result table: three HUD texts.
struct sLayoutResultRow
{
    uint8_t m_uUsed = 0;
    uint32_t m_uRankText = 0;
    uint32_t m_uNameText = 0;
    uint32_t m_uValueText = 0;
};

struct sLayoutResultKey
{
    sLayoutResultRow* m_pRow;
    int32_t m_iKey; // compared as unsigned: rank order
};

// The in-race display of one car: gauge, countdown, timers, lap, round and score rows, medal
// and best-time panels, timed event pictures, tracking messages, minimap, position bar, result
// table and championship panel. Every element is a HUD object of the engines facade registered
// in the car's interface-object list, which the car draws in its view; showing an element sets
// its entry's visible flag. Embedded in the car; inert until Init, which runs once for a car
// that a local view follows. There is no Close: the entries live until the car is closed, which
// destroys their HUD objects. Times are the engines' game time in seconds. Main thread only.
class cResidentCarLayout
{
public:
    static constexpr uint32_t k_MAX_PLAYERS = 8;
    static constexpr uint32_t k_MARKER_LISTS = 54; // kind x 9 + slot
    static constexpr uint32_t k_COUNTDOWN_NUM_IMAGES = 4;
    static constexpr int32_t k_COUNTDOWN_STEP_WAITING_FOR_PLAYERS = -2;
    static constexpr uint32_t k_TEAM_COLOURS = 9;
    static const uint32_t k_auTEAM_COLOURS[k_TEAM_COLOURS]; // ARGB by E_PLAYER_TEAMS

    cResidentCarLayout();
    ~cResidentCarLayout(); // destroys no HUD object
    cResidentCarLayout(const cResidentCarLayout&) = delete;
    cResidentCarLayout& operator=(const cResidentCarLayout&) = delete;

    // pElements is the car's interface-object list (borrowed, outlives the display).
    void Init(cEngines* pEngines, lcArray<sInterfaceObject>* pElements,
              const sChallengeInitInfos& rInfos, int32_t eTeam);
    // Once per drawn frame; pOpponent is null when the player has none.
    void Update(const sRaceRecord& rPlayer, const sRaceRecord* pOpponent);
    bool IsInit() const { return m_bInit; }

    // "mm:ss:hh" of t seconds, hundredths truncated; "--:--:--" from 99 minutes on; a negative
    // or non-finite time reads "00:00:00".
    static void FormatRaceTime(lcStringAlloc& rText, float fSeconds);

    // ---- Events of the car (validation and reset orders, gauge, reticule).
    void SetElementVisible(uint32_t uHUDID, bool bVisible); // nothing for id 0
    void SetElementsVisible(const lcArray<uint32_t>& rGroup, bool bVisible);
    void StartGaugeBlink(bool bEmpty);
    void ShowReticule(bool bVisible);
    // The reticule's offset from the view's centre, in pixels.
    void PlaceReticule(float fX, float fY);
    void ShowWaitingPlayers(bool bVisible);
    void ShowCountText(bool bStart);
    void ShowFinish(int32_t iRank);
    void Reset();
    void ShowCountdownStep(int32_t iCountdown, bool bNetworkGame);
    void ShowScoreEvent(uint32_t uPicture);
    void ShowCheckpointPassed();
    void ShowWrongCheckpoint();
    void ShowBattleUnlocked();
    // Keep-away: says why the player's game ended when a thrown object touched him; Reset hides
    // it. Nothing in other race styles.
    void ShowHitOut();

    // ---- Results and championship panel, written by the client simulation.
    void AddPlayerResult(const sRaceRecord& rPlayer, uint32_t uPlayer);
    void InsertResultRow(sLayoutResultRow* pRow, int32_t iKey);
    void LayoutResultRows();
    void ShowResultPanel();
    // The battle's standing after a result: ranks 1..8 and cumulated points by player.
    void ShowBattleStanding(const uint32_t auPoints[k_MAX_PLAYERS], const uint32_t auRanks[k_MAX_PLAYERS]);
    bool IsResultListed(const sLayoutResultRow* pRow) const;
    void ShowResultTable(bool bVisible);
    void ClearResults();
    // pChampDatas: one entry per challenge (46), null is reported.
    void ShowChampionshipResults(const sChampionshipLayout* pChampDatas,
                                 const sChampionshipLayoutResults& rResults);

    // ---- Read by the car, the client simulation and tests.
    uint32_t GetGaugeState() const { return m_uGaugeState; }
    void SetGaugeState(uint32_t uState) { m_uGaugeState = uState; }
    void StampGaugeFlash(double dNow) { m_dGaugeFlashStart = dNow; }
    bool IsFinished() const { return m_bFinished; }
    bool IsResultTableShown() const { return m_bResultTableShown; }
    bool IsBattleUnlockedShown() const { return m_bBattleUnlockedShown; }
    const lcArray<uint32_t>& GetHitOutMessage() const { return m_auHitOut; }
    float GetViewScale() const { return m_fViewScale; }
    const float* GetScaleA() const { return m_afScaleA; }
    const float* GetScaleB() const { return m_afScaleB; }
    const float* GetScaleC() const { return m_afScaleC; }
    uint32_t GetGaugeFill() const { return m_uGaugeFill; }
    uint32_t GetFullFlash() const { return m_uFullFlash; }
    uint32_t GetReticule() const { return m_uReticule; }
    uint32_t GetScorePicture(uint32_t uIndex) const { return m_auScorePictures[uIndex % 2]; }
    uint32_t GetLapPicture() const { return m_uLapPicture; }
    uint32_t GetFlashOverlay() const { return m_uFlashOverlay; }
    uint32_t GetTimeWarpOverlay() const { return m_uTimeWarpOverlay; }
    uint32_t GetSkullOverlay() const { return m_uSkullOverlay; }
    sLayoutResultRow& GetResultRow(uint32_t uRow) { return m_asResultRows[uRow % k_MAX_PLAYERS]; }
    uint32_t GetResultTitle() const { return m_uResultTitle; }
    void ClearResultList() { m_asResultList.RemoveAll(); }
    bool IsElementVisible(uint32_t uHUDID) const; // false for an id not registered
    int32_t GetShownRank() const { return m_iShownRank; }
    uint32_t GetElementCount() const;
    const sChallengeInitInfos& GetInitInfos() const { return m_sInitInfos; }

private:
    typedef lcArray<uint32_t> tGroup;
    typedef std::unordered_map<uint32_t, uint32_t, std::hash<uint32_t>, std::equal_to<uint32_t>,
                               lcStlAllocator<std::pair<const uint32_t, uint32_t>>>
        tIdMap;

    // Placement of one element: offset, alignment, layer, use-scale flag and scale pair.
    struct sPlace
    {
        int32_t m_iX;
        int32_t m_iY;
        int32_t m_iAlignX;
        int32_t m_iAlignY;
        int32_t m_iLayer;
        bool m_bUseScale;
        const float* m_pScale; // null: none
    };

    double Now() const;
    // The integer part, kept within 32 bits (0 for a value that is not a number): values from
    // files and the network are shown, never trusted.
    static int32_t ToInt(double d);
    int32_t RaceStyle() const { return m_sInitInfos.m_eRaceStyle; }
    void AddElement(uint32_t uHUDID, bool bVisible);
    void Place(uint32_t uHUDID, const sPlace& rPlace);
    uint32_t NewPicture(const char* pPath, const sPlace& rPlace, bool bVisible);
    uint32_t NewText(const char* pFont, float fSizeA, float fSizeB, const uint32_t* pColour,
                     const lcStringAlloc& rText, const sPlace& rPlace, bool bVisible);
    void SetText(uint32_t uHUDID, const lcStringAlloc& rText);
    int32_t Width(uint32_t uHUDID) const;  // 0 without a HUD object
    int32_t Height(uint32_t uHUDID) const; // 0 without a HUD object
    void GetString(int32_t iString, lcStringAlloc& rOut) const;
    uint32_t TeamColour(int32_t eTeam) const;
    int32_t ValueColumn(int32_t iX0) const;
    bool IsMinimapStyle() const;

    // Elements (cresidentcarlayoutelements.cpp).
    void CreateLocalisedPicture(uint32_t& rHUDID, const char* pName);
    bool CreateLocalisedElement(tGroup& rGroup, const char* pName, const char* pFallback,
                                int32_t iString, const char* pFont);
    // Places and registers a group stacked upward from iY by iStep per element.
    void PlaceGroup(const tGroup& rGroup, int32_t iX, int32_t iY, int32_t iStep,
                    const sPlace& rPlace);
    void BuildFlashOverlay();
    void BuildTimeWarpOverlay();
    void BuildSkullOverlay();
    uint32_t BuildOverlay(const char* pPicture, uint32_t uColour);
    void BuildGauge();
    void BuildCountdown();
    void BuildFinishPictures();
    void BuildReticule();
    void BuildBestTimes();
    void BuildMedalTargets();
    void BuildTrackingMessages();
    void BuildBattleUnlocked();
    void BuildHitOut();
    void BuildCountText();
    void BuildCheckpoint();
    void BuildWrongCheckpoint();
    void BuildLapCounter();
    void BuildTimerRow();
    void BuildBestLapRow();
    void BuildScoreRow(int32_t iKind);
    void BuildTotalRow();
    void BuildRoundRow(int32_t iRow);
    void BuildRoundWaiting();
    uint32_t NewLabel(int32_t iString, int32_t iX, int32_t iY, bool bUseScale);
    uint32_t NewValue(const lcStringAlloc& rText, int32_t iX, int32_t iY, bool bUseScale,
                      const uint32_t* pColour);
    void BuildStyleElements();
    void FillBestTimes();
    void UpdateCheckpointFlash();
    void UpdateLapCounter(int32_t iLapsDone, uint32_t uLapCount);
    void UpdateScore(int32_t iScore, uint32_t uScoreMax, int32_t iOpponentScore);
    uint32_t CountTeams() const;
    void RefreshStyle(const sRaceRecord& rPlayer, const sRaceRecord* pOpponent);
    void UpdateGaugeFlash();
    void UpdateTracking(uint32_t uMessage);
    void UpdateCountText(const sRaceRecord& rPlayer);
    void UpdateScoreCounter();
    void SetTimeText(uint32_t uHUDID, double dSeconds);
    void SetRoundText(int32_t iRoundsDone);

    // Results (cresidentcarlayoutresults.cpp).
    void BuildResultRows();
    int32_t LevelChampionType() const;
    uint32_t NewPanelText(const lcStringAlloc& rText, int32_t iX, int32_t iY);
    uint32_t NewPanelPicture(const char* pPath, int32_t iX, int32_t iY);

    // Minimap and position bar (cresidentcarlayoutmap.cpp).
    void BuildMinimap();
    uint32_t CreateMinimapMarker(uint32_t uKind, int32_t eTeam);
    void AddMarker(uint32_t uList, uint32_t uKind, int32_t eTeam, int32_t iLayer);
    void UpdateMinimap(const lcArray<P3d>* pLists);
    void BuildPositionBar(int32_t iRow);
    void UpdatePositionBar(const float* pProgress);
    void MoveRankPicture(int32_t iRank);
    int32_t PlayerTeam(uint32_t uPlayer) const;

    uint32_t m_uGaugeState = 1; // 0 empty, 1 full, 2 in use
    lcArray<sLayoutMarker> m_aasMarkers[k_MARKER_LISTS];
    tGroup m_auWrongCheckpoint;
    cEngines* m_pEngines = nullptr;                // borrowed
    tIdMap m_tIdMap;                               // HUD id -> entry index of the car's list
    lcArray<sInterfaceObject>* m_pElements = nullptr; // the car's; borrowed
    sChallengeInitInfos m_sInitInfos;
    int32_t m_eTeam = 0;
    bool m_bInit = false;
    float m_fViewScale = 1.0f; // view height / 768, at least 1
    float m_afScaleA[2] = {1.0f, 1.0f}; // general elements
    float m_afScaleB[2] = {1.0f, 1.0f}; // minimap and result table
    float m_afScaleC[2] = {1.0f, 1.0f}; // gauge
    double m_dTooFarStart = 0.0;
    uint32_t m_uLabelWidth = 0; // characters
    double m_dCountdownTime = 0.0;
    double m_dScorePictureTime = 0.0;
    double m_dCheckpointTime = 0.0;
    tGroup m_auBattleUnlocked;
    double m_dWrongCheckpointTime = 0.0;
    bool m_bBattleUnlockedShown = false;
    double m_dBattleUnlockedTime = 0.0;
    sLayoutResultRow m_asResultRows[k_MAX_PLAYERS];
    lcArray<sLayoutResultKey> m_asResultList; // ascending by key
    // Behind the table: its ranks and names on the left, its values on the right, and its title
    // ("Results"), so that each text reads against the panel and not against the scene.
    uint32_t m_uResultBack = 0, m_uResultTitle = 0;
    bool m_bResultTableShown = false;
    tGroup m_auPanelElements; // championship panel, the last entries of the car's list
    int32_t m_iShownRank = 0;
    bool m_bFinished = false;
    double m_dCountStart = 0.0; // -1: not counting
    lcStringAlloc m_sText;
    uint32_t m_uGaugeFill = 0, m_uGaugeBackground = 0, m_uFullFlash = 0;
    tGroup m_auLowPower;
    double m_dGaugeFlashStart = 0.0;
    uint32_t m_uCheckpointPicture = 0, m_uFinishPicture = 0;
    uint32_t m_auScorePictures[2] = {};
    uint32_t m_uLapPicture = 0, m_uCountText = 0;
    tGroup m_auWaiting;
    uint32_t m_auCountdown[k_COUNTDOWN_NUM_IMAGES] = {};
    uint32_t m_auLaurels[3] = {};
    uint32_t m_uReticule = 0;
    uint32_t m_uScoreCounterText = 0;
    float m_fCounterValue = 0.0f, m_fCounterTarget = 0.0f;
    uint32_t m_uTimeLabel = 0, m_uTimeText = 0;
    uint32_t m_uTotalLabel = 0, m_uTotalText = 0;
    uint32_t m_uScoreLabel = 0, m_auScoreTexts[3] = {};
    bool m_bScoreToWin = false; // the score row reads own score / winning score
    uint32_t m_uLapLabel = 0, m_uLapText = 0;
    uint32_t m_uBestLabel = 0, m_uBestText = 0;
    uint32_t m_uRoundLabel = 0, m_uRoundText = 0;
    uint32_t m_uMinimap = 0;
    uint32_t m_auSmallLaurels[3] = {};
    uint32_t m_auBestTexts[3] = {};
    uint32_t m_auMedalTexts[3] = {};
    uint32_t m_uAdvancementBar = 0;
    sLayoutTeamMarker m_asTeamMarkers[k_MAX_PLAYERS];
    uint32_t m_auRankPictures[k_MAX_PLAYERS] = {};
    tGroup m_auWrongWay, m_auTooFarAway;
    uint32_t m_uFlashOverlay = 0, m_uTimeWarpOverlay = 0, m_uSkullOverlay = 0;
    tGroup m_auRoundWaiting;
    tGroup m_auHitOut; // keep-away only
    bool m_bCountdownShown = false, m_bCheckpointShown = false;
    bool m_bWrongCheckpointShown = false, m_bScorePictureShown = false;
};
