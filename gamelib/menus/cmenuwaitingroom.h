#pragma once
#include <cstdint>

#include "cmenu.h"      // base class
#include "lcstring.h"   // lcStringAlloc, held by value
#include "slevelinfo.h" // sLevelInfo, held by value

struct sGameParams;

enum E_WAITINGROOM_STATUS : int32_t
{
    E_WAITINGROOM_STATUS_SOLO = 0,
    E_WAITINGROOM_STATUS_ADVENTURE = 1,
    E_WAITINGROOM_STATUS_SERVER = 2,
    E_WAITINGROOM_STATUS_CLIENT = 3,
};

enum E_SLOT_STATUS : int32_t
{
    E_SLOT_STATUS_OPEN = 0,
    E_SLOT_STATUS_COMPUTER = 1,
    E_SLOT_STATUS_CLOSED = 2,
};

// Screens 14 and 22: the lobby where the players of the next game gather. Eight player slots
// (status, country, team colour, name), the map, the car type and the A.I. level of the game.
// The host (or the solo player) edits the game parameters of the data bank and posts them; every
// frame the room shows again what the server's orders wrote there, so a client follows the
// host. The host starts the game; a client leaves back to the online selection.
class cMenuWaitingRoom : public cMenu
{
public:
    static constexpr int32_t k_ROWS = 8;
    static constexpr int32_t k_BUTTON_COUNTRY_PREVIOUS = 1000;
    static constexpr int32_t k_BUTTON_COUNTRY_NEXT = 1008;
    static constexpr int32_t k_BUTTON_SLOT_PREVIOUS = 1016;
    static constexpr int32_t k_BUTTON_SLOT_NEXT = 1024;
    static constexpr int32_t k_BUTTON_TEAM_PREVIOUS = 1032;
    static constexpr int32_t k_BUTTON_TEAM_NEXT = 1040;
    static constexpr int32_t k_BUTTON_AI_PREVIOUS = 1048;
    static constexpr int32_t k_BUTTON_AI_NEXT = 1049;
    static constexpr int32_t k_BUTTON_CAR_PREVIOUS = 1050;
    static constexpr int32_t k_BUTTON_CAR_NEXT = 1051;
    static constexpr int32_t k_BUTTON_CHAT = 1056;
    static constexpr int32_t k_BUTTON_START = 1057;
    static constexpr int32_t k_BUTTON_BACK = 1058;
    static constexpr double k_KEEP_ALIVE_PERIOD = 5.0; // seconds between a client's keep-alives
    static constexpr uint32_t k_CHAT_TYPED = 25;        // characters of a chat entry
    static constexpr uint32_t k_CHAT_SHOWN = 8;         // chat lines, oldest first
    static constexpr int32_t k_PAD_HINTS = 7;

    cMenuWaitingRoom();
    ~cMenuWaitingRoom() override;
    void Open(sMenuDatas* pState) override;
    void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) override;
    void OnChar(const sInputEvent* pEvent, sMenuDatas* pState) override;
    void Render(sMenuDatas* pState) override;
    void Close() override;

    // The team a slot steps to from iTeam (direction +1 or -1) on a map of iMaxTeams teams of at
    // most iMaxPlayers: the first team, wrapping within the limits, that holds fewer active
    // players (the slot itself not counted). When none does after iMaxTeams steps, iTeam stays,
    // even when it lies outside the limits after a change of map.
    static int32_t SteppedTeam(const sGameParams& rParams, uint32_t uRow, int32_t iDirection,
                               int32_t iMaxTeams, int32_t iMaxPlayers);
    // Every active slot whose team lies outside the map's iMaxTeams, or that finds its team
    // already holding iMaxPlayers of the slots before it, is stepped forward and back into the
    // limits; the teams of a map played before stay only where they fit. True when one moved.
    static bool FitTeams(sGameParams& rParams, int32_t iMaxTeams, int32_t iMaxPlayers);
    // The car picture of the first slot: team + 8 x car of its country and the car type; -1 (the
    // empty frame) when the slot is closed or the car has no picture (car 12 and over).
    static int32_t CarPicture(const sGameParams& rParams);
    // The car type after iType in the direction, skipping what the challenge's "PlayableCars"
    // forbids: Heavy unless 0, Light when 2.
    static int32_t SteppedCarType(int32_t iType, int32_t iDirection, int32_t iPlayableCars);

    bool IsEditable() const { return m_iRoomMode == 2; }
    int32_t GetRowCursor() const { return m_iRowCursor; }
    int32_t GetShownCarPicture() const { return m_iCarPicture; }
    uint32_t GetStartButton() const { return m_uStart; }
    uint32_t GetChatBox() const { return m_uChatBox; }
    const char* GetChatEntry() const { return m_sChatEntry.GetText(); }
    const char* GetChatLine(uint32_t uLine) const { return m_asChatLines[uLine % k_CHAT_SHOWN].GetText(); }
    bool IsRegistered() const { return m_bRegistered; }
    const lcStringAlloc& GetServerListUrl() const { return m_sServerListUrl; } // the last asked
    const char* GetPreviewShown() const { return m_sPreviewShown.GetText(); }
    bool IsPadHintShown(int32_t iHint) const;
    bool IsRowHighlightShown(int32_t iRow) const;
    bool IsPadLayout() const { return m_bPadLayout; }
    uint32_t GetAILevelPicker() const { return m_uAILevel; }
    uint32_t GetAICaption() const { return m_uAICaption; }
    uint32_t GetCarCaption() const { return m_uCarCaption; }
    uint32_t GetMapDescription() const { return m_uMapDescription; }
    uint32_t GetPadHint(int32_t iHint) const { return m_auPadHints[iHint % k_PAD_HINTS]; }
    uint32_t GetCountryPicker(int32_t iRow) const { return m_auCountry[iRow & 7]; }
    // The cheat a chat text is, whole and in any case: 0 none, else the flags it sets (1 every
    // bonus, 2 every challenge, 4 every battle).
    static uint32_t ChatCheat(const char* pText);

private:
    void Refresh(sMenuDatas* pState);
    void ShowMap(int32_t iChallenge);
    bool TeamLimitsChanged(const sMenuDatas* pState) const;
    void ChangeSlotStatus(int32_t iRow, int32_t iDirection, sMenuDatas* pState);
    void ChangeTeam(int32_t iRow, int32_t iDirection);
    void ChangeCountry(int32_t iRow, int32_t iDirection);
    void ChangeCarType(int32_t iDirection);
    void ChangeAILevel(int32_t iDirection);
    void Act(int32_t iValue, sMenuDatas* pState);
    void Start(sMenuDatas* pState);
    void Leave(sMenuDatas* pState);
    void PostGameParams();
    void PostPlayer(int32_t iRow, int32_t iLocal, bool bComputer);
    void SetCarPicture(int32_t iPicture);
    void SetPreview(const char* pPicture);
    void SendChat();
    void AddChatLine(const char* pLine);
    bool RequestServerList(bool bRegister);
    void ShowPadHints();
    void SetPadLayout(bool bPad);
    void PlaceGameChoices();
    static void CarCaption(lcStringAlloc& rOut);
    void StepTeamIntoLimits(int32_t iRow);
    // A solo game chosen on the arcade grid or the battle page: closed seats become computer
    // drivers' until the level's recommended number of players is seated; computer drivers past
    // that number leave their seats.
    void SeatComputers();
    void ForgetProfileSlot(int32_t iRow);

    int32_t m_eStatus = E_WAITINGROOM_STATUS_SOLO;
    uint32_t m_auCountry[k_ROWS] = {};
    uint32_t m_auSlot[k_ROWS] = {};
    uint32_t m_auName[k_ROWS] = {};
    uint32_t m_auTeam[k_ROWS] = {};
    uint32_t m_uAILevel = 0;
    uint32_t m_uMapName = 0;
    uint32_t m_uMapDescription = 0;
    uint32_t m_uCarType = 0;
    uint32_t m_uAICaption = 0;  // captions of the A.I. level and car type pickers
    uint32_t m_uCarCaption = 0;
    uint32_t m_uStart = 0;
    uint32_t m_uCarPictureID = 0; // HUD element of the car picture
    int32_t m_iCarPicture = -2;   // shown index, -1 the empty frame, -2 none yet
    int32_t m_iRowCursor = 0;
    int32_t m_iRoomMode = 1;   // 1 read-only, 2 editable
    int32_t m_iMapShown = -1;  // E_CHALLENGES
    lcStringAlloc m_sLevelShown;
    sLevelInfo m_sLevel;       // team limits of the map shown
    bool m_bLevelRead = false;
    double m_dKeepAlive = 0.0; // engine time of the last keep-alive
    bool m_bPadLayout = false;
    bool m_bOpen = false;
    uint32_t m_uChatBox = 0;
    lcStringAlloc m_sChatEntry;
    uint32_t m_auChatLines[k_CHAT_SHOWN] = {};
    lcStringAlloc m_asChatLines[k_CHAT_SHOWN];
    uint32_t m_uChatSeen = 0; // chat lines of the client simulation already shown
    bool m_bRegistered = false;
    lcStringAlloc m_sServerListUrl;
    uint32_t m_auPadHints[k_PAD_HINTS] = {};
    uint32_t m_auRowHighlights[k_ROWS] = {};
    uint32_t m_uPreviewID = 0; // HUD element of the map preview
    lcStringAlloc m_sPreviewShown;
};
