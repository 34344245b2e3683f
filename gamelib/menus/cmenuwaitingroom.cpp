/*
 * Runs the room where seats, teams, countries, car type and difficulty are settled before a game
 * starts. The local game parameters in the data bank are the shared state: the input handlers
 * change them in place and post them, and Render calls Refresh, which copies them back into the
 * widgets. Open has to come first, because it builds the widgets and reads the level whose team
 * limits the steppers need; Close takes the room down and withdraws a server list registration.
 * OnMove acts on the pad's row cursor directly or hands the highlighted button's value to Act.
 * Players enter and leave seats through posted requests, not by edits alone.
 */
#include "cmenuwaitingroom.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cnet.h"
#include "cplayermanager.h"
#include "crequestinbox.h"
#include "cserversim.h"
#include "lcfilemanager.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcmaths.h"
#include "lckeys.h"
#include "lwfileutils.h"
#include "lwinternetsession.h"
#include "lwthreadhttp.h"
#include "smenustate.h"
#include "srequestbase.h"

namespace
{
constexpr int32_t k_PAGE_WORLD_MAP = 2;
constexpr int32_t k_PAGE_ONLINE = 3;
constexpr int32_t k_PAGE_BATTLE = 23;
constexpr int32_t k_PAGE_ARCADE = 24;
// Challenges 0 to 45 have their own strings and layout; 46, like any number outside that range, is
// shown as a custom map.
constexpr int32_t k_CUSTOM_MAP = 46;
// The m_iBattleSeries value that Leave reads as no battle being played; any other value sends the
// player back to the battle page.
constexpr int32_t k_NO_BATTLE = 4;
constexpr int32_t k_CAR_PICTURES = 96; // eight colours of the cars 0-11
constexpr int32_t k_MOVE_X = 7;
constexpr int32_t k_MOVE_Y = 9;

// One picture name per line, in the order of the picker's values: country 2 shows the third
// picture. ChangeCountry wraps at 4, so a picture added here needs that count changed too.
const char* const k_pCOUNTRIES = "Menu_Flags_Fr\nMenu_Flags_Ger\nMenu_Flag_Uk\nMenu_Flag_Us";
// The order is that of m_iSlotUse, which Refresh passes to the picker unchanged: player, computer,
// closed.
const char* const k_pSLOTS =
    "Menu_waiting_room_joueur_symbole\nMenu_waiting_room_IA_symbole\nMenu_waiting_room_Ferme_symbole";
const char* const k_pTEAMS = "Menu_team_orange\nMenu_team_blue\nMenu_team_green\nMenu_team_red\n"
                             "Menu_team_Black\nMenu_team_yellow\nMenu_team_rose\nMenu_team_white";
const char* const k_apMODELS[12] = {"Bug",   "Wunder", "Bison",  "Pallas",  "Nimble", "Fox",
                                    "Mirage", "Hunter", "Speeder", "frogger", "silver", "Peps"};
// Colour 4 has no common spelling: its ending and capital differ from car to car, so it is looked
// up by car here and k_apCOLOURS holds null at that index. The strings become parts of picture
// names and must keep their exact spelling.
const char* const k_apFIFTH[12] = {"Noire", "Grise", "Noir",  "Grise", "grise", "Noire",
                                   "grise", "Grise", "Noire", "Noire", "Noire", "Grise"};
const char* const k_apCOLOURS[8] = {"Orange", "Bleue", "Verte", "Rouge", nullptr, "Jaune", "Rose", "Blanche"};

// The pad's hints: picture, caption (0 none), position, and whether only a host's room acts on it.
struct sPadHint
{
    const char* m_pPicture;
    int32_t m_iCaption;
    int32_t m_iX, m_iY;
    bool m_bHostOnly;
};
// Indexed like m_auPadHints, so the order here fixes which widget ShowPadHints shows or hides. The
// first two stand at x 692, where the captions' usual x of 700 would overlap them;
// PlaceGameChoices moves those captions.
const sPadHint k_aPAD_HINTS[cMenuWaitingRoom::k_PAD_HINTS] = {
    {"Controls_Joypad_LB", 0, 692, 398, false},   {"Controls_Joypad_RB", 0, 692, 435, true},
    {"Controls_Joypad_Y", 176, 300, 599, false},  {"Controls_Joypad_Arrow_Left_Right", 291, 70, 599, true},
    {"Controls_Joypad_X", 292, 300, 639, true},   {"Controls_Joypad_B", 3, 500, 599, false},
    {"Controls_Joypad_A", 294, 500, 639, false},
};

// Words typed in the chat box of a solo or hosting room: profile flags and the confirmation.
struct sChatCheat
{
    const char* m_pWord;
    uint32_t m_uFlags; // 1 every bonus, 2 every challenge, 4 every battle
    int32_t m_iText;
};
// The flags are bits that add up: the last word has 7, which is 1 + 2 + 4, and so sets all three
// profile flags.
const sChatCheat k_aCHAT_CHEATS[] = {
    {"WindyBark", 1, 191}, {"MintCove", 2, 192}, {"RedPlumes", 4, 193}, {"LowBrimHat", 7, 194}};

constexpr const char* k_pSERVER_BUSY = "**ERROR : Server Busy, please retry**";
constexpr const char* k_pNOT_LISTED = "This game is on no server list: players join with this computer's address";

// The player's communication options ("ServerName", "ServerPwd" and "ServerList", the list
// server's address, empty where there is none), the saved ones before the defaults.
void ReadCommOptions(lcStringAlloc& rName, lcStringAlloc& rPassword, lcStringAlloc& rList)
{
    lcStringAlloc sFolder = GetSavedGamesFolder();
    sFolder.AppendText("Save/Settings/");
    sFolder.AppendText("CommOptions.ini");
    lcIni* pIni = g_pIniManager != nullptr ? g_pIniManager->Open(sFolder) : nullptr;
    if (pIni == nullptr && g_pIniManager != nullptr)
    {
        pIni = g_pIniManager->Open("Default/Settings/CommOptions.ini");
    }
    LC_ASSERT(pIni != nullptr, "pOptionsIni");
    if (pIni != nullptr)
    {
        rName = pIni->GetString("System", "ServerName");
        rPassword = pIni->GetString("System", "ServerPwd");
        // GetCurrentValue takes no key, so it has to follow the two searches directly. The key is
        // optional, unlike the name and password, which are read without a check.
        if (pIni->FindSection("System") && pIni->FindKey("ServerList"))
        {
            rList = pIni->GetCurrentValue();
        }
        g_pIniManager->Release(pIni);
    }
}

// The remainder of a negative number is negative in C++, so the count is added before a second
// remainder: Wrap(-1, 3) gives -1, then 2, then 2. iCount must be above zero, as zero would divide
// by zero.
int32_t Wrap(int32_t iValue, int32_t iCount)
{
    return ((iValue % iCount) + iCount) % iCount;
}

// Returns the data bank's own parameters, not a copy, so a change through the pointer takes effect
// locally at once and still has to be posted. It is null while the engines or the data bank are
// absent, which callers check.
sGameParams* Params()
{
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    return pEngines != nullptr && pEngines->GetDataBank() != nullptr
               ? &pEngines->GetDataBank()->GetLocalGameParams()
               : nullptr;
}

// Takes over the request: it goes to the inbox or, where there is none, is freed here, so callers
// must not touch it afterwards. Null is ignored.
void PostRequest(sRequestBase* pRequest)
{
    if (g_sMenuGlobals.m_pRequestInbox != nullptr && pRequest != nullptr)
    {
        g_sMenuGlobals.m_pRequestInbox->PostRequest(pRequest, true);
    }
    else if (pRequest != nullptr)
    {
        FreeRequest(pRequest);
    }
}
} // namespace

cMenuWaitingRoom::cMenuWaitingRoom() = default;

cMenuWaitingRoom::~cMenuWaitingRoom()
{
    // The value -2 drops the sprite without making another. After Close the value is already -2
    // and the call returns at once.
    SetCarPicture(-2);
}

// Walks the allowed teams in one direction and returns the first with room for this row. Only
// other active players count as holding a team. With 4 teams of 2, a row on team 3 stepping
// forward tries 0, 1 and 2, and keeps 3 if those are full. Nothing is written; the caller stores
// the result.
int32_t cMenuWaitingRoom::SteppedTeam(const sGameParams& rParams, uint32_t uRow,
                                      int32_t iDirection, int32_t iMaxTeams, int32_t iMaxPlayers)
{
    const int32_t iStart = rParams.sPlayers[uRow].m_sPlayerInfo.m_eTeam.Get();
    // Without teams there is nothing to step through, and Wrap would divide by zero.
    if (iMaxTeams <= 0)
    {
        return iStart;
    }
    int32_t iTeam = iStart;
    // At most one round of the allowed teams: a start outside them is never met again.
    for (int32_t iStep = 0; iStep < iMaxTeams; ++iStep)
    {
        iTeam = Wrap(iTeam + (iDirection < 0 ? -1 : 1), iMaxTeams);
        // Back at the start means that all other allowed teams are full, so the row stays where it
        // is.
        if (iTeam == iStart)
        {
            return iStart;
        }
        int32_t iHeld = 0;
        for (uint32_t u = 0; u < static_cast<uint32_t>(k_ROWS); ++u)
        {
            const sPlayerInfo& r = rParams.sPlayers[u].m_sPlayerInfo;
            // The row itself is left out, since it gives up its present team by moving.
            iHeld += u != uRow && r.m_bActive && r.m_eTeam.Get() == iTeam ? 1 : 0;
        }
        if (iHeld < iMaxPlayers)
        {
            return iTeam;
        }
    }
    // Reached when the start lies outside the limits and every allowed team is full; the row then
    // keeps a team outside the limits.
    return iStart;
}

// Goes through the rows in order and moves those whose team is out of range or already filled by
// the rows before them, so the earlier rows keep their teams. The result tells whether a row
// needed stepping. Nothing is posted here; Open posts later.
bool cMenuWaitingRoom::FitTeams(sGameParams& rParams, int32_t iMaxTeams, int32_t iMaxPlayers)
{
    bool bMoved = false;
    for (uint32_t uRow = 0; iMaxTeams > 0 && uRow < static_cast<uint32_t>(k_ROWS); ++uRow)
    {
        sPlayerInfo& rInfo = rParams.sPlayers[uRow].m_sPlayerInfo;
        const int32_t iTeam = rInfo.m_eTeam.Get();
        int32_t iHeld = 0;
        for (uint32_t u = 0; u < uRow; ++u)
        {
            const sPlayerInfo& r = rParams.sPlayers[u].m_sPlayerInfo;
            iHeld += r.m_bActive && r.m_eTeam.Get() == iTeam ? 1 : 0;
        }
        // Only rows before this one count. With 2 teams of 2 and teams 0, 0, 0, 1, rows 0 and 1
        // pass, and row 2 finds two holders and is moved.
        if (!rInfo.m_bActive || (iTeam >= 0 && iTeam < iMaxTeams && iHeld < iMaxPlayers))
        {
            continue;
        }
        // Stepping forward and then back lands on the row's own team if that is allowed and has
        // room, otherwise on one that has. In the case above, row 2 steps from 0 to 1; the step
        // back finds team 0 full and stays on 1. The second step must read the team stored by the
        // first.
        rInfo.m_eTeam = E_PLAYER_TEAMS(SteppedTeam(rParams, uRow, 1, iMaxTeams, iMaxPlayers));
        rInfo.m_eTeam = E_PLAYER_TEAMS(SteppedTeam(rParams, uRow, -1, iMaxTeams, iMaxPlayers));
        bMoved = true;
    }
    return bMoved;
}

// Numbers the picture of the first seat's car as team + 8 * car, so car 3 in team 2 gives 26;
// SetCarPicture splits it again by 8. A closed seat, a missing car or a team outside 0 to 7 gives
// -1, the empty frame.
int32_t cMenuWaitingRoom::CarPicture(const sGameParams& rParams)
{
    const sGamePlayer& rFirst = rParams.sPlayers[0];
    if (rFirst.m_iSlotUse == E_SLOT_STATUS_CLOSED)
    {
        return -1;
    }
    const int32_t iCar = GetCountryCar(rFirst.m_sPlayerInfo.eCountry, rParams.m_sRaceParams.m_eCarType).Get();
    const int32_t iTeam = rFirst.m_sPlayerInfo.m_eTeam.Get();
    if (iCar < 0 || iTeam < 0 || iTeam >= 8)
    {
        return -1;
    }
    const int32_t iPicture = iTeam + 8 * iCar;
    // Car 11 in team 7 gives 95, the last picture. A higher car would index past the model names
    // in SetCarPicture, so it becomes -1.
    return iPicture < k_CAR_PICTURES ? iPicture : -1;
}

// Steps through the three types and skips those the challenge bars: any iPlayableCars other than 0
// bars the heavy type, and 2 bars the light one as well. Three steps lead back to the start, so
// with a single permitted type that type is returned.
int32_t cMenuWaitingRoom::SteppedCarType(int32_t iType, int32_t iDirection, int32_t iPlayableCars)
{
    int32_t iNext = Wrap(iType, 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        iNext = Wrap(iNext + (iDirection < 0 ? -1 : 1), 3);
        const bool bForbidden = (iNext == E_CAR_TYPES::E_CAR_TYPE_HEAVY && iPlayableCars != 0) ||
                                (iNext == E_CAR_TYPES::E_CAR_TYPE_LIGHT && iPlayableCars == 2);
        if (!bForbidden)
        {
            return iNext;
        }
    }
    return iType;
}

void cMenuWaitingRoom::Open(sMenuDatas* pState)
{
    m_bPadLayout = false;
    for (lcStringAlloc& r : m_asChatLines)
    {
        r.Free();
    }
    // Lines received before the room opened count as seen; Refresh adds only those that come
    // after.
    m_uChatSeen = g_sMenuGlobals.m_pClientSim != nullptr ? g_sMenuGlobals.m_pClientSim->GetChatLineCount() : 0;
    m_bRegistered = false;
    m_eStatus = pState != nullptr ? pState->m_eWaitingRoomStatus : E_WAITINGROOM_STATUS_SOLO;
    // Used by Refresh as the status of team pickers in a room that is not editable, and of an
    // adventure's computer drivers' country pickers.
    m_iRoomMode = (m_eStatus == E_WAITINGROOM_STATUS_SOLO || m_eStatus == E_WAITINGROOM_STATUS_SERVER) ? 2 : 1;
    m_dKeepAlive = 0.0;
    m_iRowCursor = 0;
    // These values match no real picture or map, so the first Refresh builds the car picture and
    // the first ShowMap reads the level instead of taking them for already shown.
    m_iCarPicture = -2;
    m_iMapShown = -1;
    m_sLevelShown.Free();
    m_bLevelRead = false;

    CreateBackground("Menu_Fond_Waiting_1920");
    lcStringAlloc sNone;
    SFLB__CreateLabelT(sNone, "Menu_Right_Waiting_1920", P2d{633, -216}, true, 1, 0, 0, false);
    CreateTitle(E_STRINGS(174), P2d{50, 0});
    m_uStart = CreateButton("Menu_Bouton_Arcade_Off", "Menu_Bouton_Arcade_On", E_STRINGS(0), P2d{885, 630},
                            k_BUTTON_START, 1);
    CreateButton("Menu_Bouton_Back_Off", "Menu_Bouton_Back_On", E_STRINGS(0), P2d{3, 630}, k_BUTTON_BACK, 0);
    m_uMapName = SFLB__CreateSubTitleT(sNone, P2d{740, 80}, true);
    m_uMapDescription = SFLB__CreateDescriptionT(sNone, P2d{710, 160}, true, true, 0, E_TEXT_ALIGN_LEFT);
    m_uAICaption = CreateDescription(E_STRINGS(189), P2d{700, 402}, false, true, 0, E_TEXT_ALIGN_LEFT);
    m_uAILevel = BuildScroller("Menu_Boite_Moyenne_Off", "Menu_Arrow_L_Off", "Menu_Arrow_L_On",
                               k_BUTTON_AI_PREVIOUS, "Menu_Arrow_R_Off", "Menu_Arrow_R_On", k_BUTTON_AI_NEXT,
                               E_STRINGS(190), P2d{862, 403}, true, false);
    lcStringAlloc sCarCaption;
    CarCaption(sCarCaption);
    m_uCarCaption = SFLB__CreateDescriptionT(sCarCaption, P2d{700, 442}, false, true, 0, E_TEXT_ALIGN_LEFT);
    m_uCarType = BuildScroller("Menu_Boite_Moyenne_Off", "Menu_Arrow_L_Off", "Menu_Arrow_L_On",
                               k_BUTTON_CAR_PREVIOUS, "Menu_Arrow_R_Off", "Menu_Arrow_R_On",
                               k_BUTTON_CAR_NEXT, E_STRINGS(188), P2d{862, 443}, true, false);
    CreateDescription(E_STRINGS(176), P2d{20, 117}, false, true, 0, E_TEXT_ALIGN_LEFT);
    CreateDescription(E_STRINGS(178), P2d{145, 117}, false, true, 0, E_TEXT_ALIGN_LEFT);
    CreateDescription(E_STRINGS(181), P2d{240, 117}, false, true, 0, E_TEXT_ALIGN_LEFT);
    CreateDescription(E_STRINGS(182), P2d{520, 117}, false, true, 0, E_TEXT_ALIGN_LEFT);
    for (int32_t i = 0; i < k_ROWS; ++i)
    {
        // Row 3 stands at 177 + 49 * 3 = 324. The row highlights below use the same sum and have
        // to be changed together with it.
        const int32_t y = 177 + 49 * i;
        // Adding the row to the base value gives each arrow its own button value; Act finds the
        // row again in the low three bits.
        m_auCountry[i] = BuildPictScroller("Menu_Flags_Off", "Menu_Arrow_L_Off", "Menu_Arrow_L_On",
                                           k_BUTTON_COUNTRY_PREVIOUS + i, "Menu_Arrow_R_Off", "Menu_Arrow_R_On",
                                           k_BUTTON_COUNTRY_NEXT + i, k_pCOUNTRIES, P2d{40, y}, true);
        m_auSlot[i] = BuildPictScroller("Menu_waiting_room_Transparent", "Menu_Arrow_L_Off", "Menu_Arrow_L_On",
                                        k_BUTTON_SLOT_PREVIOUS + i, "Menu_Arrow_R_Off", "Menu_Arrow_R_On",
                                        k_BUTTON_SLOT_NEXT + i, k_pSLOTS, P2d{150, y}, true);
        m_auName[i] = SFLB__CreateDescriptionT(sNone, P2d{240, y}, false, true, 0, E_TEXT_ALIGN_LEFT);
        m_auTeam[i] = BuildPictScroller("Menu_team_off", "Menu_Arrow_L_Off", "Menu_Arrow_L_On",
                                        k_BUTTON_TEAM_PREVIOUS + i, "Menu_Arrow_R_Off", "Menu_Arrow_R_On",
                                        k_BUTTON_TEAM_NEXT + i, k_pTEAMS, P2d{540, y}, true);
    }
    // A client cannot start the game; Start refuses it as well, for the moves that do not go
    // through the button.
    if (m_eStatus == E_WAITINGROOM_STATUS_CLIENT)
    {
        ButtonSetStatus(m_uStart, E_BUTTON_HIDDEN);
    }
    for (uint32_t k = 0; k < k_CHAT_SHOWN; ++k)
    {
        m_auChatLines[k] = SFLB__CreateDescriptionT(sNone, P2d{220, 535 + 18 * int32_t(k)}, false, true, 0,
                                                    E_TEXT_ALIGN_LEFT);
    }
    m_uChatBox = CreateButton("Menu_Boite_TresGrande_off", "Menu_Boite_TresGrande_on", E_STRINGS(0), P2d{220, 690},
                              k_BUTTON_CHAT, 4);
    ButtonSetText(m_uChatBox, m_sChatEntry);
    for (int32_t i = 0; i < k_PAD_HINTS; ++i)
    {
        const sPadHint& r = k_aPAD_HINTS[i];
        m_auPadHints[i] = CreateLabel(E_STRINGS(r.m_iCaption), r.m_pPicture, P2d{r.m_iX, r.m_iY}, false, 1, 0);
    }
    for (int32_t i = 0; i < k_ROWS; ++i)
    {
        m_auRowHighlights[i] =
            SFLB__CreateLabelT(sNone, "Menu_Waiting_Highlight", P2d{10, 177 + 49 * i}, false, 1, 4, 0, false);
    }
    // Comes after the chat labels are built, because a refused or impossible registration reports
    // itself in them.
    if (pState != nullptr && pState->m_bCommandLineServer)
    {
        RequestServerList(true);
    }

    sGameParams* pParams = Params();
    if (pParams != nullptr)
    {
        // Has to run before the team checks below: it fills m_sLevel and sets m_bLevelRead, on
        // which they depend.
        ShowMap(pParams->m_eChallenge.Get());
        // New team limits: every slot is stepped into them. A client's parameters are the host's.
        if (m_eStatus != E_WAITINGROOM_STATUS_CLIENT && m_bLevelRead && TeamLimitsChanged(pState))
        {
            for (int32_t i = 0; i < k_ROWS; ++i)
            {
                ChangeTeam(i, 1);
                ChangeTeam(i, -1);
            }
        }
        // Limits alike are no proof: a battle's next game is not chosen here, and the map
        // recorded as the one before may not be the one whose teams the seats hold.
        if (m_eStatus != E_WAITINGROOM_STATUS_CLIENT && m_bLevelRead)
        {
            FitTeams(*pParams, m_sLevel.m_sRules.m_iMaxTeams, m_sLevel.m_sRules.m_iMaxPlayersPerTeam);
        }
        const bool bChosenNow = pState != nullptr && (pState->m_iPreviousPage == k_PAGE_ARCADE ||
                                                      pState->m_iPreviousPage == k_PAGE_BATTLE);
        // Computers are seated only when the player has just come from choosing a map. Coming from
        // another page leaves the seats as they were.
        if (m_eStatus == E_WAITINGROOM_STATUS_SOLO && bChosenNow && m_bLevelRead)
        {
            SeatComputers();
        }
        if (m_eStatus != E_WAITINGROOM_STATUS_CLIENT)
        {
            if (m_bLevelRead)
            {
                // The level's own car type replaces whatever was chosen before, each time a room
                // that is not a client's opens.
                pParams->m_sRaceParams.m_eCarType = m_sLevel.m_sRules.m_eCarType;
            }
            // FitTeams and the line above change only the local parameters, so they are sent on
            // here in one go.
            PostGameParams();
        }
    }
    Refresh(pState);
    if (m_eStatus != E_WAITINGROOM_STATUS_CLIENT)
    {
        HighlightButtonByValue(k_BUTTON_START);
    }
    SetPadLayout(IsPadInUse());
    ShowPadHints();
    // Records the map this room was opened with; it stays unset when ShowMap had no parameters to
    // work from.
    if (pState != nullptr && m_iMapShown >= 0)
    {
        pState->m_eWaitingRoomChallenge = E_CHALLENGES(m_iMapShown);
    }
    // Set last, because ShowMap takes its description position and AddChatLine its widget check
    // from it while the room is still being built.
    m_bOpen = true;
}

// The limits of the level shown against those of the challenge chosen before it; a custom map
// chosen before, or a level not found, has none (-1), so the limits differ.
bool cMenuWaitingRoom::TeamLimitsChanged(const sMenuDatas* pState) const
{
    // Without menu data the previous map counts as custom. The limits then stay at -1 and differ
    // from those of a normal level, so the teams are stepped.
    const int32_t iPrevious = pState != nullptr ? pState->m_ePreviousChallenge.Get() : k_CUSTOM_MAP;
    const char* pName = iPrevious != k_CUSTOM_MAP ? GetChallengeName(iPrevious) : nullptr;
    int32_t iMaxTeams = -1, iMaxPlayers = -1;
    lcStringAlloc sPath;
    sPath.AssignText("Bin/Levels/");
    sPath.AppendText(pName != nullptr ? pName : "");
    sPath.AppendText(".dam");
    if (pName != nullptr && g_pFileManager != nullptr && g_pFileManager->FindFileSystem(sPath) != nullptr)
    {
        // Read into a local, so that the level now shown in m_sLevel is not overwritten by the
        // previous one.
        sLevelInfo sPreviousLevel;
        cDataBank::LoadLevelInfo(sPath, sPreviousLevel);
        iMaxTeams = sPreviousLevel.m_sRules.m_iMaxTeams;
        iMaxPlayers = sPreviousLevel.m_sRules.m_iMaxPlayersPerTeam;
    }
    return iMaxTeams != m_sLevel.m_sRules.m_iMaxTeams || iMaxPlayers != m_sLevel.m_sRules.m_iMaxPlayersPerTeam;
}

// The map's name, description and team limits; its level definition is read once per map.
void cMenuWaitingRoom::ShowMap(int32_t iChallenge)
{
    sGameParams* pParams = Params();
    if (pParams == nullptr)
    {
        return;
    }
    // Both are compared, since two custom maps can share number 46 and differ only in their level
    // name. Refresh calls this on every Render, so the early return also spares reading the level
    // file each time.
    const bool bSame = iChallenge == m_iMapShown &&
                       std::strcmp(m_sLevelShown.GetText(), pParams->m_sLevelName.GetText()) == 0;
    if (bSame)
    {
        return;
    }
    // Recorded before the file is looked for, so a level that cannot be found is not searched for
    // again until the map changes.
    m_iMapShown = iChallenge;
    m_sLevelShown.AssignText(pParams->m_sLevelName.GetText());
    lcStringAlloc sName, sDescription;
    if (iChallenge >= 0 && iChallenge < k_CUSTOM_MAP)
    {
        // Names and descriptions lie in two runs of 46 strings: challenge 0 uses 81 and 127,
        // challenge 45 uses 126 and 172. The two runs touch, so another numbered challenge cannot
        // simply be added at the end of the first.
        GetString(E_STRINGS(81 + iChallenge), sName);
        GetString(E_STRINGS(127 + iChallenge), sDescription);
    }
    else
    {
        sName.AssignText("Custom Map");
        sDescription.AssignText("Custom Map");
    }
    TextUpdate(m_uMapName, sName);
    // Wrapped as the description was built; a map changed while the room shows moves it to 700.
    TextReplaceT(m_uMapDescription, sDescription, P2d{m_bOpen ? 700 : 710, 160}, true);
    const cClientSim* pClient = g_sMenuGlobals.m_pClientSim;
    const char* pPreview = "TN_PreviewUnknown";
    if (iChallenge >= 0 && iChallenge < k_CUSTOM_MAP && pClient != nullptr &&
        pClient->GetChampionshipLayout(uint32_t(iChallenge)).m_asPreviews[0].GetLength() > 0)
    {
        pPreview = pClient->GetChampionshipLayout(uint32_t(iChallenge)).m_asPreviews[0].GetText();
    }
    SetPreview(pPreview);
    // If the file is not found, m_sLevel still holds the former map's rules. This flag keeps
    // ChangeTeam and Open from applying them.
    m_bLevelRead = false;
    lcStringAlloc sPath;
    sPath.AssignText("Bin/Levels/");
    sPath.AppendText(pParams->m_sLevelName.GetText());
    sPath.AppendText(".dam");
    if (pParams->m_sLevelName.GetLength() > 0 && g_pFileManager != nullptr &&
        g_pFileManager->FindFileSystem(sPath) != nullptr)
    {
        cDataBank::LoadLevelInfo(sPath, m_sLevel);
        m_bLevelRead = true;
    }
}

// Copies the parameters into the widgets and takes in new chat lines. It runs on every Render, so
// a change made elsewhere, such as by the host, shows without a separate notice. It changes no
// parameters itself.
void cMenuWaitingRoom::Refresh(sMenuDatas*)
{
    const sGameParams* pParams = Params();
    if (pParams == nullptr)
    {
        return;
    }
    cClientSim* pClient = g_sMenuGlobals.m_pClientSim;
    for (int32_t i = 0; i < k_ROWS; ++i)
    {
        const sGamePlayer& rEntry = pParams->sPlayers[i];
        const sPlayerInfo& rInfo = rEntry.m_sPlayerInfo;
        ScrollerSetValue(m_auSlot[i], rEntry.m_iSlotUse);
        // Row 0 cannot be opened, closed or given to a computer; ChangeSlotStatus refuses it too.
        SFLB__ScrollerSetStatus(m_auSlot[i], IsEditable() && i != 0 ? E_BUTTON_ENABLED : E_BUTTON_DISABLED);
        // The slot's status is still shown for an empty seat, so that it can be opened; the name,
        // team and country are blanked and their pickers disabled.
        if (!rInfo.m_bActive)
        {
            TextUpdate(m_auName[i], lcStringAlloc());
            ScrollerSetValue(m_auTeam[i], -1);
            ScrollerSetValue(m_auCountry[i], -1);
            SFLB__ScrollerSetStatus(m_auTeam[i], E_BUTTON_DISABLED);
            SFLB__ScrollerSetStatus(m_auCountry[i], E_BUTTON_DISABLED);
            continue;
        }
        lcStringAlloc sName;
        sName.AssignText(rInfo.m_sName.GetText());
        TextUpdate(m_auName[i], sName);
        ScrollerSetValue(m_auTeam[i], rInfo.m_eTeam.Get());
        SFLB__ScrollerSetStatus(m_auTeam[i], IsEditable() ? 4 : m_iRoomMode);
        ScrollerSetValue(m_auCountry[i], rInfo.eCountry.Get());
        bool bOwn = false;
        // In a solo room any seat that is not closed may choose its country, computers included;
        // in other rooms only those of the first two local players count as own.
        if (m_eStatus == E_WAITINGROOM_STATUS_SOLO)
        {
            bOwn = rEntry.m_iSlotUse != E_SLOT_STATUS_CLOSED;
        }
        else if (pClient != nullptr)
        {
            bOwn = pClient->GetLocalPlayer(0) == i || pClient->GetLocalPlayer(1) == i;
        }
        int32_t eCountry = bOwn ? 4 : E_BUTTON_DISABLED;
        if (m_eStatus == E_WAITINGROOM_STATUS_ADVENTURE && rEntry.m_iSlotUse == E_SLOT_STATUS_COMPUTER)
        {
            eCountry = m_iRoomMode;
        }
        else if (m_eStatus == E_WAITINGROOM_STATUS_ADVENTURE && i > 0)
        {
            eCountry = E_BUTTON_DISABLED; // only the adventurer's own row chooses
        }
        SFLB__ScrollerSetStatus(m_auCountry[i], eCountry);
    }
    if (pClient != nullptr)
    {
        const uint32_t uCount = pClient->GetChatLineCount();
        // The client keeps only its last k_CHAT_LINES lines, so older unseen ones are skipped. If
        // it kept 16, with 5 seen and 30 received, 25 are new but reading starts at 30 - 16 = 14.
        uint32_t n = uCount - m_uChatSeen > cClientSim::k_CHAT_LINES ? uCount - cClientSim::k_CHAT_LINES : m_uChatSeen;
        for (; n < uCount; ++n)
        {
            AddChatLine(pClient->GetChatLine(n));
        }
        m_uChatSeen = uCount;
    }
    SetCarPicture(CarPicture(*pParams));
    ShowMap(pParams->m_eChallenge.Get());
    // The difficulty runs from 1 to 3 and the picker from 0 to 2.
    ScrollerSetValue(m_uAILevel, pParams->m_sRaceParams.m_iDifficulty - 1);
    ScrollerSetValue(m_uCarType, pParams->m_sRaceParams.m_eCarType.Get());
}

// "TN_" + model + "_" + colour, or the empty frame.
void cMenuWaitingRoom::SetCarPicture(int32_t iPicture)
{
    if (iPicture == m_iCarPicture)
    {
        return;
    }
    if (m_uCarPictureID != 0)
    {
        DestroyElement(m_uCarPictureID);
        m_uCarPictureID = 0;
    }
    m_iCarPicture = iPicture;
    if (iPicture == -2)
    {
        return;
    }
    lcStringAlloc sName;
    if (iPicture < 0)
    {
        sName.AssignText("TN_Empty");
    }
    else
    {
        // Picture 26 is car 3 and colour 2, "TN_Pallas_Verte"; picture 12 is car 1 and colour 4,
        // which takes the car's own spelling and gives "TN_Wunder_Grise".
        const int32_t iCar = iPicture / 8;
        const int32_t iColour = iPicture % 8;
        sName.AssignText("TN_");
        sName.AppendText(k_apMODELS[iCar]);
        sName.AppendText("_");
        sName.AppendText(iColour == 4 ? k_apFIFTH[iCar] : k_apCOLOURS[iColour]);
    }
    m_uCarPictureID = NewSprite(sName.GetText(), -1, -1, 3, true, 900, 515);
    SetElementScale(m_uCarPictureID);
}

// Null removes the preview, as Close does. The same name again keeps the present sprite instead of
// destroying and rebuilding it.
void cMenuWaitingRoom::SetPreview(const char* pPicture)
{
    if (pPicture != nullptr && m_uPreviewID != 0 && std::strcmp(pPicture, m_sPreviewShown.GetText()) == 0)
    {
        return;
    }
    if (m_uPreviewID != 0)
    {
        DestroyElement(m_uPreviewID);
        m_uPreviewID = 0;
    }
    m_sPreviewShown.Free();
    if (pPicture == nullptr)
    {
        return;
    }
    m_sPreviewShown.AssignText(pPicture);
    m_uPreviewID = NewSprite(pPicture, -1, -1, 3, true, 710, 511);
    SetElementScale(m_uPreviewID);
}

bool cMenuWaitingRoom::IsPadHintShown(int32_t iHint) const
{
    return iHint >= 0 && iHint < k_PAD_HINTS && GetText(m_auPadHints[iHint]).m_bVisible != 0;
}

bool cMenuWaitingRoom::IsRowHighlightShown(int32_t iRow) const
{
    return iRow >= 0 && iRow < k_ROWS && GetText(m_auRowHighlights[iRow]).m_bVisible != 0;
}

// The hints show with a pad; those of the host's actions only where the room is editable. The
// pad's row cursor shows as the highlight of its row.
void cMenuWaitingRoom::ShowPadHints()
{
    for (int32_t i = 0; i < k_PAD_HINTS; ++i)
    {
        TextSetVisible(m_auPadHints[i], m_bPadLayout && (IsEditable() || !k_aPAD_HINTS[i].m_bHostOnly));
    }
    for (int32_t i = 0; i < k_ROWS; ++i)
    {
        TextSetVisible(m_auRowHighlights[i], m_bPadLayout && i == m_iRowCursor);
    }
}

// The pad has no pointer for the rows' arrows: its rows step without them, and the game's
// two pickers and their captions move right to make room for the shoulder buttons' hints.
void cMenuWaitingRoom::SetPadLayout(bool bPad)
{
    // Stored before PlaceGameChoices runs, since that reads the flag to pick its positions.
    // ShowPadHints reads it too, so callers run it afterwards.
    m_bPadLayout = bPad;
    for (int32_t i = 0; i < k_ROWS; ++i)
    {
        for (uint32_t uPicker : {m_auCountry[i], m_auSlot[i], m_auTeam[i]})
        {
            SFLB__ScrollerSetX(uPicker, bPad);
        }
    }
    PlaceGameChoices();
}

void cMenuWaitingRoom::CarCaption(lcStringAlloc& rOut)
{
    GetString(E_STRINGS(187), rOut);
    rOut.AppendText(" : ");
}

// Moves the captions from x 700 to 740 and the pickers from 862 to 877 for the pad, and back
// again. The texts are replaced at their new place, so their scale is refreshed afterwards and the
// pickers' values are centred anew.
void cMenuWaitingRoom::PlaceGameChoices()
{
    const int32_t iCaptionX = m_bPadLayout ? 740 : 700;
    const int32_t iPickerX = m_bPadLayout ? 877 : 862;
    lcStringAlloc sCaption;
    GetString(E_STRINGS(189), sCaption);
    TextReplaceT(m_uAICaption, sCaption, P2d{iCaptionX, 402}, false);
    CarCaption(sCaption);
    TextReplaceT(m_uCarCaption, sCaption, P2d{iCaptionX, 442}, false);
    SFLB__TextRefreshScale(m_uAICaption);
    SFLB__TextRefreshScale(m_uCarCaption);
    SFLB__ScrollerSetPosition(m_uAILevel, P2d{iPickerX, 403});
    SFLB__ScrollerSetPosition(m_uCarType, P2d{iPickerX, 443});
    CentreScrollerValues(m_uAILevel, P2d{iPickerX, 403});
    CentreScrollerValues(m_uCarType, P2d{iPickerX, 443});
}

// Moves the kept lines up by one, which drops the oldest, and puts the new one last. Null adds a
// blank line.
void cMenuWaitingRoom::AddChatLine(const char* pLine)
{
    for (uint32_t k = 0; k + 1 < k_CHAT_SHOWN; ++k)
    {
        m_asChatLines[k].AssignText(m_asChatLines[k + 1].GetText());
    }
    m_asChatLines[k_CHAT_SHOWN - 1].AssignText(pLine != nullptr ? pLine : "");
    // Before the widgets are built their IDs are still alike, and the text is only stored. While
    // Open is running the IDs already differ, so a message from RequestServerList is shown
    // although m_bOpen is not yet set.
    if (!m_bOpen && m_auChatLines[0] == m_auChatLines[1])
    {
        return; // no widgets yet
    }
    for (uint32_t k = 0; k < k_CHAT_SHOWN; ++k)
    {
        TextUpdate(m_auChatLines[k], m_asChatLines[k]);
    }
}

// Gives a word's flags without applying them, in any mix of capitals; other text and null give 0.
// SendChat searches the table itself because it needs the confirmation text as well.
uint32_t cMenuWaitingRoom::ChatCheat(const char* pText)
{
    for (const sChatCheat& r : k_aCHAT_CHEATS)
    {
        if (pText != nullptr && strcasecmp(pText, r.m_pWord) == 0)
        {
            return r.m_uFlags;
        }
    }
    return 0;
}

// The entry goes to the server as request 13 behind local player 0's name; in a solo or hosting room a cheat word sets its flags and is replaced by its confirmation.
void cMenuWaitingRoom::SendChat()
{
    if (m_sChatEntry.IsEmpty())
    {
        return;
    }
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    cDataBank* pBank = pEngines != nullptr ? pEngines->GetDataBank() : nullptr;
    lcStringAlloc sText;
    sText.AssignText(m_sChatEntry.GetText());
    const int32_t iNet = pEngines != nullptr ? pEngines->nGetNetStatus() : E_NET_STATUS_SOLO;
    // The engine's network status decides here, not the room's; without an engine the game counts
    // as solo.
    if (iNet == E_NET_STATUS_SOLO || iNet == E_NET_STATUS_SERVER)
    {
        for (const sChatCheat& r : k_aCHAT_CHEATS)
        {
            if (strcasecmp(m_sChatEntry.GetText(), r.m_pWord) != 0)
            {
                continue;
            }
            if (pBank != nullptr)
            {
                sPlayerProfile& rProfile = pBank->GetPlayerProfile(0);
                // A flag is set or left as it was, never cleared, so several words add up. The
                // word's bits do not follow the flags' numbers: bit 1 sets m_uFlag1, bit 2
                // m_uFlag0 and bit 4 m_uFlag2.
                rProfile.m_uFlag1 = (r.m_uFlags & 1) != 0 ? 1 : rProfile.m_uFlag1;
                rProfile.m_uFlag0 = (r.m_uFlags & 2) != 0 ? 1 : rProfile.m_uFlag0;
                rProfile.m_uFlag2 = (r.m_uFlags & 4) != 0 ? 1 : rProfile.m_uFlag2;
            }
            // Replaces the typed word before the line is put together, so the word itself is not
            // sent.
            GetString(E_STRINGS(r.m_iText), sText);
            break;
        }
    }
    lcStringAlloc sLine;
    sLine.AssignText(pBank != nullptr ? pBank->GetPlayerProfile(0).m_sPlayerInfo.m_sName.GetText() : "");
    sLine.AppendText(" : ");
    sLine.AppendText(sText.GetText());
    sRequestWaitingRoomName sChat;
    sChat.m_ePlayer = 11;
    sChat.m_sName.AssignString(sLine);
    PostRequest(NewRequest(sChat));
    // The box is emptied only after the line has been built from it, and its button has to be
    // told, as it does not follow the string by itself.
    m_sChatEntry.Free();
    ButtonSetText(m_uChatBox, m_sChatEntry);
}

// The server list answers through the web request worker; a registration it refuses shows in
// the chat lines. Without a list server nothing is asked, and the room says how players join.
bool cMenuWaitingRoom::RequestServerList(bool bRegister)
{
    if (!bRegister && !m_bRegistered)
    {
        return false;
    }
    lcStringAlloc sName, sPassword, sUrl;
    ReadCommOptions(sName, sPassword, sUrl);
    if (sUrl.IsEmpty())
    {
        m_bRegistered = false;
        if (std::strcmp(m_asChatLines[k_CHAT_SHOWN - 1].GetText(), k_pNOT_LISTED) != 0)
        {
            AddChatLine(k_pNOT_LISTED); // once, not again on every return to the room
        }
        return false;
    }
    // Follows the request, not its answer: a registration without a reply is still withdrawn by
    // Start or Close. Withdrawing clears it, so a second withdrawal sends nothing.
    m_bRegistered = bRegister;
    if (bRegister)
    {
        // The script name is joined straight onto the configured address, so that has to end with
        // its own separator.
        sUrl.AppendText("register.php?name=");
        sUrl.AppendText(sName.GetText());
        sUrl.AppendText("&pass=");
        sUrl.AppendText(sPassword.GetText());
    }
    else
    {
        sUrl.AppendText("remove.php");
    }
    m_sServerListUrl.AssignText(sUrl.GetText());
    sHTTPRequestSink sSink;
    // Whether an answer came is worked out before the result is deleted below; the sink's result
    // is this method's to free.
    const bool bAnswered = lwInternetSession::Request(sSink, sUrl.GetText(), 1.0) && sSink.m_pResult != nullptr;
    if (sSink.m_pResult != nullptr)
    {
        LC_DELETE(sSink.m_pResult);
    }
    if (bRegister && !bAnswered)
    {
        AddChatLine(k_pSERVER_BUSY);
    }
    return bAnswered;
}

// Refreshes first, so that the widgets drawn show the current parameters. The car picture and the
// preview are sprites of this class and not part of DrawWidgets, so they are drawn separately,
// after it.
void cMenuWaitingRoom::Render(sMenuDatas* pState)
{
    Refresh(pState);
    DrawWidgets();
    if (m_uCarPictureID != 0)
    {
        Draw(m_uCarPictureID);
    }
    if (m_uPreviewID != 0)
    {
        Draw(m_uPreviewID);
    }
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    cNet* pNet = pEngines != nullptr ? pEngines->GetNet() : nullptr;
    if (pNet == nullptr || !pNet->IsNetworkClient())
    {
        return;
    }
    // The host hears from an idle client at least every few seconds.
    const double dNow = pEngines->GetEngineTime();
    // Open sets the last time to 0, so the first message goes out as soon as the engine time
    // itself exceeds the period.
    if (dNow - m_dKeepAlive > k_KEEP_ALIVE_PERIOD)
    {
        m_dKeepAlive = dNow;
        // The same request as a chat line, but with no text assigned.
        sRequestWaitingRoomName sChat;
        sChat.m_ePlayer = 11;
        PostRequest(NewRequest(sChat));
    }
}

void cMenuWaitingRoom::Close()
{
    if (m_bRegistered)
    {
        // Comes before the widgets are closed, because it may still add a chat line when the list
        // address has since been removed.
        RequestServerList(false);
    }
    // The two sprites are held by ID in this class, so they are released one by one beside the
    // widgets.
    SetCarPicture(-2);
    SetPreview(nullptr);
    SFLB__CloseAll();
    m_bOpen = false;
}

// Sends the local parameters on after a change, through the looper where there is one and
// otherwise as a request. A method that edits the parameters without calling this changes only the
// local data.
void cMenuWaitingRoom::PostGameParams()
{
    sGameParams* pParams = Params();
    cLooper* pLooper = g_pGameLib != nullptr ? g_pGameLib->GetLooper() : nullptr;
    if (pParams == nullptr)
    {
        return;
    }
    if (pLooper != nullptr)
    {
        pLooper->PostGameParams(*pParams);
    }
    else
    {
        PostRequest(NewRequest(sRequestGameParams(*pParams)));
    }
}

void cMenuWaitingRoom::ChangeTeam(int32_t iRow, int32_t iDirection)
{
    sGameParams* pParams = Params();
    // The limits come from m_sLevel, so no team changes until a level has been read. The row check
    // also covers values that come from buttons.
    if (pParams == nullptr || iRow < 0 || iRow >= k_ROWS || !m_bLevelRead)
    {
        return;
    }
    const int32_t iTeam = SteppedTeam(*pParams, static_cast<uint32_t>(iRow), iDirection,
                                      m_sLevel.m_sRules.m_iMaxTeams, m_sLevel.m_sRules.m_iMaxPlayersPerTeam);
    pParams->sPlayers[iRow].m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(iTeam);
    PostGameParams();
}

void cMenuWaitingRoom::ChangeCountry(int32_t iRow, int32_t iDirection)
{
    sGameParams* pParams = Params();
    if (pParams == nullptr || iRow < 0 || iRow >= k_ROWS)
    {
        return;
    }
    sGamePlayer& rEntry = pParams->sPlayers[iRow];
    LC_ASSERT(rEntry.m_iSlotUse != E_SLOT_STATUS_CLOSED, "rPInfos.m_eSlotStatus != E_SLOT_STATUS_CLOSED");
    // Wraps over the four countries: forward from 3 gives 0, back from 0 gives 3.
    rEntry.m_sPlayerInfo.eCountry = E_COUNTRIES(Wrap(rEntry.m_sPlayerInfo.eCountry.Get() + iDirection, 4));
    PostGameParams();
}

void cMenuWaitingRoom::ChangeCarType(int32_t iDirection)
{
    sGameParams* pParams = Params();
    if (pParams == nullptr)
    {
        return;
    }
    const int32_t iChallenge = pParams->m_eChallenge.Get();
    // Only numbered challenges have a layout to ask; a custom map gets 0, which bars no type.
    const int32_t iPlayable = g_sMenuGlobals.m_pClientSim != nullptr && iChallenge >= 0 && iChallenge < k_CUSTOM_MAP
                                  ? g_sMenuGlobals.m_pClientSim->GetChampionshipLayout(uint32_t(iChallenge)).m_iPlayableCars
                                  : 0;
    pParams->m_sRaceParams.m_eCarType =
        E_CAR_TYPES(SteppedCarType(pParams->m_sRaceParams.m_eCarType.Get(), iDirection, iPlayable));
    PostGameParams();
}

void cMenuWaitingRoom::ChangeAILevel(int32_t iDirection)
{
    sGameParams* pParams = Params();
    if (pParams == nullptr)
    {
        return;
    }
    // Works on 0 to 2 and adds the 1 back: forward from 3 gives Wrap(3, 3) + 1 = 1, back from 1
    // gives Wrap(-1, 3) + 1 = 3.
    pParams->m_sRaceParams.m_iDifficulty = Wrap(pParams->m_sRaceParams.m_iDifficulty - 1 + iDirection, 3) + 1;
    PostGameParams();
}

// Asks for a player to be seated in the row: a computer with the common name and a random country,
// or the local player iLocal with the data of their profile. iLocal has to be a valid profile
// number unless bComputer is set, when it is ignored.
void cMenuWaitingRoom::PostPlayer(int32_t iRow, int32_t iLocal, bool bComputer)
{
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    if (pEngines == nullptr || pEngines->GetDataBank() == nullptr)
    {
        return;
    }
    sRequestPlayerInfo sPlayer;
    sPlayer.m_iWorkstation = pEngines->nGetMyWorkstationID();
    sPlayer.m_iLocalPlayer = bComputer ? -1 : iLocal;
    if (bComputer)
    {
        lcStringAlloc sName;
        GetString(E_STRINGS(180), sName);
        sPlayer.m_sPlayerInfo.m_sName.AssignString(sName);
        // The low two bits give 0 to 3, one of the four countries.
        sPlayer.m_sPlayerInfo.eCountry = E_COUNTRIES(lcRand() & 3);
    }
    else
    {
        sPlayer.m_sPlayerInfo = pEngines->GetDataBank()->GetPlayerProfile(uint32_t(iLocal)).m_sPlayerInfo;
    }
    // Set after the profile's data is copied, which would otherwise overwrite it. The row number
    // may lie beyond the level's teams, so callers run StepTeamIntoLimits next.
    sPlayer.m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(iRow);
    if (!bComputer)
    {
        // The profile records the slot its player sits in.
        sPlayer.m_sPlayerInfo.m_iLink = iRow;
        // OnMove finds a second to fourth player's seat through this link, and ForgetProfileSlot
        // clears it when the seat goes to someone else.
        pEngines->GetDataBank()->GetPlayerProfile(uint32_t(iLocal)).m_sPlayerInfo.m_iLink = iRow;
    }
    sPlayer.m_iNetStatus = pEngines->nGetNetStatus();
    sPlayer.m_iSlot = iRow;
    sPlayer.m_bComputerDriver = bComputer ? 1 : 0;
    PostRequest(NewRequest(sPlayer));
}

// Moves a seat to its next status in three steps: free whoever sits there, store the new status,
// then seat a computer or, in a solo room, a local player. In a hosting room an open seat is left
// empty for a player from the network. Row 0 and rooms that are not editable are refused.
void cMenuWaitingRoom::ChangeSlotStatus(int32_t iRow, int32_t iDirection, sMenuDatas* pState)
{
    sGameParams* pParams = Params();
    if (pParams == nullptr || !IsEditable() || iRow <= 0 || iRow >= k_ROWS)
    {
        return;
    }
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    sGamePlayer& rEntry = pParams->sPlayers[iRow];
    // Read before the slot is freed: a solo server marks a freed slot closed at once.
    const int32_t iCurrent = Wrap(rEntry.m_iSlotUse, 3);
    if (rEntry.m_iSlotUse != E_SLOT_STATUS_CLOSED && rEntry.m_sPlayerInfo.m_bActive)
    {
        // In a room that is not solo, an open seat in use belongs to a player from the network, so
        // their workstation is disconnected before the player is removed. The host's own
        // workstation and the -1 of an unknown one are left alone.
        if (m_eStatus != E_WAITINGROOM_STATUS_SOLO && rEntry.m_iSlotUse == E_SLOT_STATUS_OPEN)
        {
            LC_ASSERT(m_eStatus == E_WAITINGROOM_STATUS_SERVER,
                      "_pDatas->eWaitingRoomStatus == E_WAITINGROOM_STATUS_SERVER");
            LC_ASSERT(rEntry.m_iSlotUse == E_SLOT_STATUS_OPEN, "rPInfos.m_eSlotStatus == E_SLOT_STATUS_OPEN");
            cServerSim* pServer = g_sMenuGlobals.m_pServerSim;
            const int32_t iWorkstation = pServer != nullptr && pServer->GetPlayerManager() != nullptr
                                             ? pServer->GetPlayerManager()->GetPlayerData(uint32_t(iRow)).m_iWorkstation
                                             : -1;
            const int32_t iMine = pEngines != nullptr ? pEngines->nGetMyWorkstationID() : 0;
            LC_ASSERT(iWorkstation != iMine, "uPlayerWk != g_pEngines->nGetMyWorkstationID()");
            if (iWorkstation != iMine && iWorkstation >= 0 && pEngines != nullptr && pEngines->GetNet() != nullptr)
            {
                pEngines->GetNet()->DisconnectClient(iWorkstation);
            }
        }
        PostRequest(NewRequest(sRequestRemovePlayer(uint8_t(iRow))));
    }
    // Indexed by the present status, in the order of the slot pictures. Right goes from open to
    // computer to closed and back to open; left runs the other way round. The tables depend on the
    // numbers of the statuses.
    static constexpr int32_t k_aRIGHT[3] = {E_SLOT_STATUS_COMPUTER, E_SLOT_STATUS_CLOSED, E_SLOT_STATUS_OPEN};
    static constexpr int32_t k_aLEFT[3] = {E_SLOT_STATUS_CLOSED, E_SLOT_STATUS_OPEN, E_SLOT_STATUS_COMPUTER};
    const int32_t iNew = iDirection > 0 ? k_aRIGHT[iCurrent] : k_aLEFT[iCurrent];
    rEntry.m_iSlotUse = iNew;
    // A seat given to a computer or closed must not stay linked to a profile, or that player's
    // moves would still point at it.
    if (iNew != E_SLOT_STATUS_OPEN)
    {
        ForgetProfileSlot(iRow);
    }
    if (iNew == E_SLOT_STATUS_COMPUTER)
    {
        PostPlayer(iRow, -1, true);
        StepTeamIntoLimits(iRow);
    }
    else if (iNew == E_SLOT_STATUS_OPEN && m_eStatus == E_WAITINGROOM_STATUS_SOLO)
    {
        cClientSim* pClient = g_sMenuGlobals.m_pClientSim;
        int32_t iLocal = -1;
        for (int32_t i = 0; i < 4 && pClient != nullptr; ++i)
        {
            // Takes the first of the four local players who has no seat yet.
            if (pClient->GetLocalPlayer(uint32_t(i)) == cClientSim::k_PLAYER_NONE)
            {
                iLocal = i;
                break;
            }
        }
        if (iLocal < 0)
        {
            // Every local player already has a slot: the slot goes on to the next status.
            ChangeSlotStatus(iRow, iDirection, pState);
            return;
        }
        PostPlayer(iRow, iLocal, false);
        StepTeamIntoLimits(iRow);
    }
    PostGameParams();
}

// Brings the number of active seats to the level's recommended count by adding or removing
// computers. Only one of the two loops finds work: the first runs below the count, the second
// above it. Open posts the parameters afterwards.
void cMenuWaitingRoom::SeatComputers()
{
    sGameParams* pParams = Params();
    if (pParams == nullptr)
    {
        return;
    }
    const int32_t iWanted = m_sLevel.m_sRules.m_iRecommendedPlayers < k_ROWS ? m_sLevel.m_sRules.m_iRecommendedPlayers
                                                                              : k_ROWS;
    int32_t iSeated = 0;
    for (int32_t i = 0; i < k_ROWS; ++i)
    {
        iSeated += pParams->sPlayers[i].m_sPlayerInfo.m_bActive ? 1 : 0;
    }
    // Starts at row 1 and takes closed seats only; open ones are left for players. With 4
    // recommended and only row 0 active, rows 1, 2 and 3 are filled.
    for (int32_t i = 1; i < k_ROWS && iSeated < iWanted; ++i)
    {
        sGamePlayer& rEntry = pParams->sPlayers[i];
        if (rEntry.m_sPlayerInfo.m_bActive || rEntry.m_iSlotUse != E_SLOT_STATUS_CLOSED)
        {
            continue;
        }
        rEntry.m_iSlotUse = E_SLOT_STATUS_COMPUTER;
        PostPlayer(i, -1, true);
        StepTeamIntoLimits(i);
        ++iSeated;
    }
    // Computer drivers seated for a map chosen before leave the seats this one does not want,
    // the last seats first; the local players keep theirs.
    for (int32_t i = k_ROWS - 1; i >= 1 && iSeated > iWanted; --i)
    {
        sGamePlayer& rEntry = pParams->sPlayers[i];
        if (!rEntry.m_sPlayerInfo.m_bActive || rEntry.m_iSlotUse != E_SLOT_STATUS_COMPUTER)
        {
            continue;
        }
        PostRequest(NewRequest(sRequestRemovePlayer(uint8_t(i))));
        rEntry.m_iSlotUse = E_SLOT_STATUS_CLOSED;
        --iSeated;
    }
}

// The new player takes team i; a step forward and back moves it out of a full team.
void cMenuWaitingRoom::StepTeamIntoLimits(int32_t iRow)
{
    sGameParams* pParams = Params();
    if (pParams != nullptr)
    {
        // Set here too, so that the steps start from the row's own number. For row 5 and 2 teams
        // with room, 5 goes forward to 6 % 2 = 0 and back to 1. Without a level read the steps do
        // nothing and the row number stays.
        pParams->sPlayers[iRow].m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(iRow);
    }
    ChangeTeam(iRow, 1);
    ChangeTeam(iRow, -1);
}

// A local player whose profile records this slot no longer sits in it.
void cMenuWaitingRoom::ForgetProfileSlot(int32_t iRow)
{
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    cDataBank* pBank = pEngines != nullptr ? pEngines->GetDataBank() : nullptr;
    for (uint32_t u = 0; pBank != nullptr && u < 4; ++u)
    {
        sPlayerInfo& rInfo = pBank->GetPlayerProfile(u).m_sPlayerInfo;
        if (rInfo.m_iLink == iRow)
        {
            rInfo.m_iLink = -1;
        }
    }
}

// Any room but a client's starts; the game is a championship one when the room is adventure's.
void cMenuWaitingRoom::Start(sMenuDatas* pState)
{
    if (m_eStatus == E_WAITINGROOM_STATUS_CLIENT)
    {
        return;
    }
    pState->m_iMode = m_eStatus == E_WAITINGROOM_STATUS_ADVENTURE ? 1 : 0;
    if (pState->m_bCommandLineServer)
    {
        // Withdrawn as the game starts. This clears m_bRegistered, so Close does not ask a second
        // time.
        RequestServerList(false);
    }
    pState->m_iPage = k_PAGE_LEAVE;
}

// Picks the page to return to from the room's kind, with the battle page first where a battle
// series is on. Missing parameters count as no battle. pState must not be null.
void cMenuWaitingRoom::Leave(sMenuDatas* pState)
{
    const sGameParams* pParams = Params();
    const bool bBattle = pParams != nullptr && pParams->m_iBattleSeries != k_NO_BATTLE;
    switch (m_eStatus)
    {
    case E_WAITINGROOM_STATUS_SOLO:
    case E_WAITINGROOM_STATUS_SERVER:
        pState->m_iPage = bBattle ? k_PAGE_BATTLE : k_PAGE_ARCADE;
        break;
    case E_WAITINGROOM_STATUS_ADVENTURE:
        pState->m_iPage = bBattle ? k_PAGE_BATTLE : k_PAGE_WORLD_MAP;
        break;
    case E_WAITINGROOM_STATUS_CLIENT:
    {
        cEngines* pEngines = g_sMenuGlobals.m_pEngines;
        if (pEngines != nullptr && pEngines->GetNet() != nullptr)
        {
            // A client gives up its network status before it goes back to the online page.
            pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
        }
        pState->m_iPage = k_PAGE_ONLINE;
        break;
    }
    default:
        break;
    }
}

// Turns a button's value into its action. The ranges are tested in rising order, so the values
// have to stay ordered as country, slot, team and then the single buttons, with each previous
// arrow's block before its next one.
void cMenuWaitingRoom::Act(int32_t iValue, sMenuDatas* pState)
{
    // The low three bits are the row, which holds only while each block of row buttons starts at a
    // multiple of 8: k_BUTTON_TEAM_NEXT + 5 gives row 5. For the single buttons the result is not
    // used.
    const int32_t iRow = iValue & 7;
    if (iValue >= k_BUTTON_COUNTRY_PREVIOUS && iValue < k_BUTTON_SLOT_PREVIOUS)
    {
        ChangeCountry(iRow, iValue < k_BUTTON_COUNTRY_NEXT ? -1 : 1);
    }
    else if (iValue >= k_BUTTON_SLOT_PREVIOUS && iValue < k_BUTTON_TEAM_PREVIOUS)
    {
        ChangeSlotStatus(iRow, iValue < k_BUTTON_SLOT_NEXT ? -1 : 1, pState);
    }
    else if (iValue >= k_BUTTON_TEAM_PREVIOUS && iValue < k_BUTTON_AI_PREVIOUS)
    {
        ChangeTeam(iRow, iValue < k_BUTTON_TEAM_NEXT ? -1 : 1);
    }
    else if (iValue == k_BUTTON_AI_PREVIOUS || iValue == k_BUTTON_AI_NEXT)
    {
        ChangeAILevel(iValue == k_BUTTON_AI_NEXT ? 1 : -1);
    }
    else if (iValue == k_BUTTON_CAR_PREVIOUS || iValue == k_BUTTON_CAR_NEXT)
    {
        ChangeCarType(iValue == k_BUTTON_CAR_NEXT ? 1 : -1);
    }
    else if (iValue == k_BUTTON_CHAT)
    {
        SendChat();
    }
    else if (iValue == k_BUTTON_START)
    {
        Start(pState);
    }
    else if (iValue == k_BUTTON_BACK)
    {
        Leave(pState);
    }
}

// Types into the chat box, and only while that is highlighted, so keys pressed elsewhere leave the
// entry alone. The text is sent by SendChat when the box is validated.
void cMenuWaitingRoom::OnChar(const sInputEvent* pEvent, sMenuDatas*)
{
    if (pEvent == nullptr || pEvent->m_eType.Get() != E_INPUTEVENT::E_INPUTEVENT_CHAR ||
        m_iHighlight != static_cast<int32_t>(m_uChatBox))
    {
        return;
    }
    const int32_t c = pEvent->m_iValue;
    // Code 8 is Backspace. On an empty entry it fails this test and the next one, and the method
    // returns without touching the button.
    if (c == 8 && !m_sChatEntry.IsEmpty())
    {
        m_sChatEntry.Truncate(m_sChatEntry.GetLength() - 1);
    }
    else if (c >= 32 && c <= 126 && m_sChatEntry.GetLength() < k_CHAT_TYPED) // narrow text
    {
        const char aText[2] = {static_cast<char>(c), 0};
        m_sChatEntry.AppendText(aText);
    }
    else
    {
        return;
    }
    ButtonSetText(m_uChatBox, m_sChatEntry);
}

// Handles a player's move. The layout is switched first when the input device has changed, so the
// move is read under the right layout. Players 1 to 3 can only change their own team and country
// in a solo room; the rest is for the main player.
void cMenuWaitingRoom::OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState)
{
    const bool bPadLayout = IsPadInUse();
    if (bPadLayout != m_bPadLayout)
    {
        SetPadLayout(bPadLayout);
        ShowPadHints();
    }
    sGameParams* pParams = Params();
    if (iPlayer >= 1 && iPlayer <= 3)
    {
        if (m_eStatus != E_WAITINGROOM_STATUS_SOLO || pParams == nullptr)
        {
            return;
        }
        // The seat the player's profile took in this room; one since closed or given to a
        // computer driver is no longer its own.
        cEngines* pEngines = g_sMenuGlobals.m_pEngines;
        const int32_t iSlot = pEngines != nullptr && pEngines->GetDataBank() != nullptr
                                  ? pEngines->GetDataBank()->GetPlayerProfile(uint32_t(iPlayer)).m_sPlayerInfo.m_iLink
                                  : -1;
        if (iSlot < 0 || iSlot >= k_ROWS || pParams->sPlayers[iSlot].m_iSlotUse != E_SLOT_STATUS_OPEN)
        {
            return;
        }
        if (eMove == k_MOVE_X)
        {
            ChangeTeam(iSlot, 1);
        }
        else if (eMove == k_MOVE_Y)
        {
            ChangeCountry(iSlot, 1);
        }
        return;
    }
    switch (eMove)
    {
    case k_MOVE_LEFT:
    case k_MOVE_RIGHT:
        // Row 0 keeps its status. The cursor starts there and moves only in the pad layout, so
        // without a pad having been used these moves do nothing.
        if (m_iRowCursor != 0 && IsEditable())
        {
            ChangeSlotStatus(m_iRowCursor, eMove == k_MOVE_RIGHT ? 1 : -1, pState);
        }
        break;
    case k_MOVE_UP:
    case k_MOVE_DOWN:
        if (m_bPadLayout)
        {
            // The cursor wraps at both ends: up from row 0 goes to the last row. The highlight has
            // to be shown again to follow it.
            m_iRowCursor = Wrap(m_iRowCursor + (eMove == k_MOVE_DOWN ? 1 : -1), k_ROWS);
            ShowPadHints();
        }
        else
        {
            MoveHighlight(eMove, true);
        }
        break;
    case k_MOVE_X:
        if (IsEditable())
        {
            ChangeTeam(m_iRowCursor, 1);
        }
        break;
    case k_MOVE_SELECT:
        // Space and Backspace send this move as well as their character: the typed character
        // has done the work, and the room stays open while the box is highlighted.
        if (m_iHighlight == static_cast<int32_t>(m_uChatBox))
        {
            break;
        }
        PlaySound(1);
        Leave(pState);
        break;
    case k_MOVE_Y:
        // The keyboard's Escape sends this move too; the room's back move is 8 (Space, pad B).
        if ((IsEditable() || m_iRowCursor == 0) && pParams != nullptr &&
            pParams->sPlayers[m_iRowCursor].m_iSlotUse != E_SLOT_STATUS_CLOSED)
        {
            ChangeCountry(m_iRowCursor, 1);
        }
        break;
    case k_MOVE_VALIDATE:
        // With a pad, validating starts the game from any row, since there the rows are chosen by
        // the cursor and not by a highlighted button. Otherwise the highlighted button decides.
        if (m_bPadLayout)
        {
            Start(pState);
            break;
        }
        PlaySound(1);
        Act(GetHighlightedValue(), pState);
        break;
    case k_MOVE_PREVIOUS_PAGE:
        ChangeAILevel(1);
        break;
    case k_MOVE_NEXT_PAGE:
        if (IsEditable())
        {
            ChangeCarType(1);
        }
        break;
    default:
        break;
    }
}
