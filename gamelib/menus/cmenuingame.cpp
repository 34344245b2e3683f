/*
 * Runs the menu shown over a game in progress. Open chooses the buttons from the battle state, the
 * network role and the replay mode; OnMove turns the chosen one into an ordered run of requests to
 * the local server, calls on the client simulation and a change of front page. The ways out of a
 * game depend on the role: a solo game ends, a host takes its session back to its room, and a
 * network client only removes itself. The game parameters are edited in place in the data bank and
 * then posted, and the helpers accept missing globals by doing nothing or returning a neutral
 * value.
 */
#include "cmenuingame.h"

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenuwaitingroom.h"
#include "cnet.h"
#include "coffgame.h"
#include "coffgamepc.h"
#include "creplaymanager.h"
#include "crequestinbox.h"
#include "cserversim.h"
#include "globalsbase.h"
#include "lcglobals.h"
#include "slevelinfo.h"
#include "sorder.h"
#include "srequestbase.h"

namespace
{
// Battle series run from 0 to 3, so 4 stands for a game outside any battle.
constexpr int32_t k_NO_BATTLE = 4;
constexpr uint32_t k_LAST_BATTLE_STEP = 4; // battle steps 0..3 have a next one
constexpr int32_t k_PAGE_WAITING_ROOM = 22;
constexpr int32_t k_PAGE_HOST_ROOM = 14;
constexpr int32_t k_aiCAPTIONS[5] = {197, 198, 200, 201, 174}; // by button value

// A missing net counts as solo, so the menu then behaves as in a local game.
E_NET_STATUS NetStatus()
{
    const cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    return pEngines != nullptr && pEngines->GetNet() != nullptr ? pEngines->GetNet()->GetStatus()
                                                                : E_NET_STATUS_SOLO;
}

bool IsNetworkClient()
{
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    return pEngines != nullptr && pEngines->GetNet() != nullptr &&
           pEngines->GetNet()->IsNetworkClient();
}

// Returns the data bank's own record, not a copy: what StepBattle or LeaveTheGame writes through
// it stays there. Null without engines or a data bank.
sGameParams* GameParams()
{
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    return pEngines != nullptr && pEngines->GetDataBank() != nullptr
               ? &pEngines->GetDataBank()->GetLocalGameParams()
               : nullptr;
}

cReplayManager* ReplayManager()
{
    return g_sMenuGlobals.m_pServerSim != nullptr ? g_sMenuGlobals.m_pServerSim->GetReplayManager()
                                                  : nullptr;
}

// Straight to the local server, unstamped.
template <typename T> void ToServer(const T& rRequest)
{
    // Without an inbox the request is dropped silently and the caller carries on with its
    // remaining steps.
    if (g_sMenuGlobals.m_pRequestInbox != nullptr)
    {
        g_sMenuGlobals.m_pRequestInbox->PostToServer(NewRequest(rRequest));
    }
}

int32_t Workstation()
{
    return g_sMenuGlobals.m_pEngines != nullptr ? g_sMenuGlobals.m_pEngines->nGetMyWorkstationID()
                                                : -1;
}

// The running challenge ends and its level goes.
void StopAndUnload()
{
    // The stop is posted ahead of the unload, so the challenge is told to end before its level is
    // taken away.
    ToServer(sRequestStartGame(0, 0));
    ToServer(sRequestUnloadMap());
}

void ShowFrontPage(int32_t iPage)
{
    if (g_sMenuGlobals.m_pOffgame != nullptr && g_sMenuGlobals.m_pOffgame->IsInit())
    {
        g_sMenuGlobals.m_pOffgame->ShowPage(iPage);
    }
}

// The game stops and unloads, a battle ends, and the server hears this workstation is off the game.
void LeaveTheGame()
{
    StopAndUnload();
    sGameParams* pParams = GameParams();
    if (pParams != nullptr && pParams->m_iBattleSeries != k_NO_BATTLE)
    {
        // 5 lies past the last step, 4, so the test for a next battle fails from now on. The
        // change is posted so that the server gets the same value.
        pParams->m_uDefiChallengeIndex = 5; // the battle is over
        ToServer(sRequestGameParams(*pParams));
    }
    ToServer(sRequestGameStatus(Workstation(), E_GAMESTATUS_OFFGAME));
}

// A host leaving its game for the waiting room keeps its session, as after the race's result:
// the game stops on every workstation, whose players meet again in the host's room.
void ReturnHostToRoom()
{
    cClientSim* pClient = g_sMenuGlobals.m_pClientSim;
    // The call is a toggle, so it may only run while the menu is open; otherwise it would open it.
    if (pClient != nullptr && pClient->IsNetworkPauseMenuOpen())
    {
        pClient->ToggleNetworkPauseMenu();
    }
    LeaveTheGame();
    ShowFrontPage(k_PAGE_HOST_ROOM);
    // Every room's chat says why the race stopped; the room opened first shows it.
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    lcStringAlloc sLine;
    // The name comes from the profile of local player 0: "Ann" gives "Ann left the race for the
    // waiting room". Without a data bank the name part is empty.
    sLine.AssignText(pEngines != nullptr && pEngines->GetDataBank() != nullptr
                         ? pEngines->GetDataBank()->GetPlayerProfile(0).m_sPlayerInfo.m_sName.GetText()
                         : "");
    sLine.AppendText(" left the race for the waiting room");
    sRequestWaitingRoomName sChat;
    sChat.m_ePlayer = 11;
    sChat.m_sName.AssignString(sLine);
    ToServer(sChat);
}

// A network client leaves as if its server had gone: the client's own way out of a game.
void LeaveAsServerLost()
{
    if (g_sMenuGlobals.m_pClientSim == nullptr)
    {
        return;
    }
    // The order is made here and given straight to the client's handler; nothing is posted to the
    // server, whose game goes on for the others.
    sOrder* pLost = NewOrderOf<sOrderServerLost>();
    if (pLost != nullptr)
    {
        g_sMenuGlobals.m_pClientSim->ProcessOrder(pLost);
    }
}
} // namespace

void cMenuIngame::ClientRect(int32_t aiRect[4])
{
    const int32_t aiReference[4] = {k_REFERENCE_HEIGHT, 0, 0, k_REFERENCE_WIDTH};
    const int32_t* pRect = g_pGameLib != nullptr ? g_pGameLib->GetRenderRect() : nullptr;
    // The order is bottom, top, left, right. Either all four values are taken or none: an empty
    // rectangle such as 0, 0, 0, 0 falls back to the reference frame, which keeps the scale at 1
    // instead of shrinking the menu to nothing.
    const bool bKnown = pRect != nullptr && pRect[0] > pRect[1] && pRect[3] > pRect[2];
    for (uint32_t i = 0; i < 4; ++i)
    {
        aiRect[i] = bKnown ? pRect[i] : aiReference[i];
    }
}

void cMenuIngame::Open(sMenuDatas*)
{
    if (g_sMenuGlobals.m_pClientSim != nullptr)
    {
        g_sMenuGlobals.m_pClientSim->SetPause(false); // no results or continue under the menu
    }
    const sGameParams* pParams = GameParams();
    const int32_t iBattle = pParams != nullptr ? pParams->m_iBattleSeries : k_NO_BATTLE;
    const E_NET_STATUS eNet = NetStatus();
    const cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    const cReplayManager* pReplay = ReplayManager();
    int32_t iY = k_FIRST_Y;
    // Each button takes the next free row, so one that is not added leaves no gap: the second
    // button added sits at k_FIRST_Y + k_STEP_Y whichever it is.
    const auto Add = [this, &iY](int32_t iValue)
    {
        const uint32_t u = SFLB__CreateButtonIngame(E_STRINGS(k_aiCAPTIONS[iValue]), P2d{0, iY}, iValue, false);
        iY += k_STEP_Y;
        return u;
    };
    const uint32_t uResume = Add(k_RESUME);
    if (iBattle == k_NO_BATTLE)
    {
        const uint32_t uRestart = Add(k_RESTART);
        if (IsNetworkClient())
        {
            // The button is hidden after it has been added, so it keeps its row and the buttons
            // below stay where a host sees them.
            ButtonSetStatus(uRestart, E_BUTTON_HIDDEN); // the host restarts
        }
        const bool bReplay = pEngines != nullptr && pEngines->GetDataBank() != nullptr &&
                             pEngines->GetDataBank()->m_sOptions.m_bEnableReplay;
        // Needs the option, a solo game and a manager that is recording; while a replay is being
        // played the mode differs and the button is left out.
        if (bReplay && eNet == E_NET_STATUS_SOLO && pReplay != nullptr &&
            pReplay->GetMode() == E_REPLAY_RECORD)
        {
            Add(k_VIEW_REPLAY);
        }
    }
    else if (pParams->m_uDefiChallengeIndex < k_LAST_BATTLE_STEP &&
             (eNet == E_NET_STATUS_SOLO || eNet == E_NET_STATUS_SERVER))
    {
        // pParams cannot be null here, because missing parameters count as no battle and take the
        // branch above. Only a solo player or the host may move a battle on, and at step 4 there
        // is nothing to move on to.
        Add(k_NEXT_BATTLE);
    }
    Add(k_WAITING_ROOM);
    ButtonSetStatus(uResume, E_BUTTON_HIGHLIGHTED);
    const int32_t aiReference[4] = {k_REFERENCE_HEIGHT, 0, 0, k_REFERENCE_WIDTH};
    int32_t aiRect[4];
    ClientRect(aiRect);
    // The buttons were placed in reference coordinates, so scaling waits until the last one
    // exists; a button added later would stay unscaled.
    RefreshScales(aiReference, aiRect);
}

void cMenuIngame::OnShow(sMenuDatas*)
{
    // Puts the highlight back on Resume at each showing, so the choice made last time does not
    // carry over.
    HighlightButtonByValue(k_RESUME);
}

void cMenuIngame::Render(sMenuDatas*)
{
    DrawWidgets();
}

void cMenuIngame::Resume()
{
    cClientSim* pClient = g_sMenuGlobals.m_pClientSim;
    // A solo pause is a game status that has to be requested back, while a network pause is just a
    // menu on this client that is toggled shut.
    if (NetStatus() == E_NET_STATUS_SOLO)
    {
        if (g_sMenuGlobals.m_pRequestInbox != nullptr)
        {
            g_sMenuGlobals.m_pRequestInbox->PostRequest(
                NewRequest(sRequestGameStatus(Workstation(), E_GAMESTATUS_INGAME)), true);
        }
        // One engines tick: the clock moves on from the pause before the game steps again.
        if (g_sMenuGlobals.m_pEngines != nullptr)
        {
            g_sMenuGlobals.m_pEngines->Update();
        }
        return;
    }
    if (pClient != nullptr)
    {
        LC_ASSERT(pClient->IsNetworkPauseMenuOpen(), "g_pClientSim->IsOnlinePause()");
        pClient->ToggleNetworkPauseMenu();
    }
}

void cMenuIngame::EndGame()
{
    // Resume has to come before the status changes, because it branches on that status: a host
    // already set to solo would take the solo path and leave its network pause menu open.
    Resume();
    if (NetStatus() == E_NET_STATUS_SERVER && g_sMenuGlobals.m_pEngines != nullptr)
    {
        // GetNet cannot be null here, since NetStatus reports a server only when there is a net.
        g_sMenuGlobals.m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
    }
    LeaveTheGame();
}

void cMenuIngame::OnMove(int32_t eMove, int32_t, sMenuDatas*)
{
    cClientSim* pClient = g_sMenuGlobals.m_pClientSim;
    switch (eMove)
    {
    case k_MOVE_UP:
    case k_MOVE_DOWN:
        PlaySound(4);
        MoveHighlight(eMove, true);
        return;
    case k_MOVE_SELECT:
    case k_MOVE_BACK:
        break;
    case k_MOVE_VALIDATE:
        PlaySound(1);
        break;
    default:
        return;
    }
    // Select and Back act as Resume whichever button is highlighted.
    const int32_t iValue = eMove == k_MOVE_VALIDATE ? GetHighlightedValue() : k_RESUME;
    switch (iValue)
    {
    case k_RESUME:
        Resume();
        if (pClient != nullptr)
        {
            pClient->SetCursorVisible(false);
            pClient->SetPause(true); // the results and continue button come back
        }
        break;
    case k_RESTART:
        if (pClient != nullptr)
        {
            // Pending unlocks are flushed before the reset is posted, while the race they belong
            // to is still there.
            pClient->FlushPendingUnlocks();
        }
        // Posted before Resume, so the reset is already waiting when the game is released.
        ToServer(sRequestGameReset(0));
        Resume();
        break;
    case k_VIEW_REPLAY:
    {
        // The results of a finished race are saved before the replay takes their place.
        if (pClient != nullptr)
        {
            pClient->FlushPendingUnlocks();
        }
        Resume();
        StopAndUnload();
        ToServer(sRequestGameStatus(Workstation(), E_GAMESTATUS_OFFGAME));
        cReplayManager* pReplay = ReplayManager();
        if (pReplay != nullptr)
        {
            // The file is named before play mode is switched on below, so playback starts with its
            // source known.
            pReplay->SetReplayFile("save/user/demos/last_replay.dem");
        }
        // The map is also dropped directly, besides the unload request, and before the mode
        // changes; the test skips this when no map is loaded.
        if (g_pGameLib != nullptr && g_pGameLib->IsMapLoaded())
        {
            g_pGameLib->UnloadMap();
        }
        if (pReplay != nullptr)
        {
            pReplay->SetMode(E_REPLAY_PLAY);
        }
        break;
    }
    case k_NEXT_BATTLE:
    {
        Resume();
        StopAndUnload();
        sGameParams* pParams = GameParams();
        if (pParams == nullptr)
        {
            break;
        }
        // Tested before the step: 3 is the highest index that may still be raised, giving the last
        // challenge, 4.
        LC_ASSERT(pParams->m_uDefiChallengeIndex < k_LAST_BATTLE_STEP,
                  "g_pEngines->dLocalGameParams()->m_uDefiChallengeIndex < 4");
        // The parameters are stepped before they are posted, so the looper is given the next
        // challenge and not the one just left.
        StepBattle(g_sMenuGlobals.m_pEngines, *pParams);
        if (cLooper* pLooper = g_pGameLib != nullptr ? g_pGameLib->GetLooper() : nullptr)
        {
            pLooper->PostGameParams(*pParams);
        }
        ToServer(sRequestGameStatus(Workstation(), E_GAMESTATUS_OFFGAME));
        break;
    }
    case k_WAITING_ROOM:
    {
        // A client must not stop the shared game, so it turns off before any of the stop requests
        // below and closes its own menu before it leaves.
        if (IsNetworkClient())
        {
            Resume();
            Close();
            LeaveAsServerLost();
            break;
        }
        if (pClient != nullptr)
        {
            pClient->FlushPendingUnlocks();
        }
        // The host is dealt with before EndGame, which would set its net to solo and so give up
        // the session that ReturnHostToRoom keeps.
        if (NetStatus() == E_NET_STATUS_SERVER)
        {
            ReturnHostToRoom();
            break;
        }
        EndGame();
        ShowFrontPage(k_PAGE_WAITING_ROOM);
        break;
    }
    default:
        break;
    }
}

// Moves the battle on by one: series 1 at step 2 goes to step 3 and takes the challenge
// GetDefiChallenge(1, 3). The caller makes sure there is a next step.
void cMenuIngame::StepBattle(cEngines* pEngines, sGameParams& rParams)
{
    ++rParams.m_uDefiChallengeIndex;
    const E_CHALLENGES eNext = cEngines::GetDefiChallenge(
        static_cast<uint32_t>(rParams.m_iBattleSeries), rParams.m_uDefiChallengeIndex);
    rParams.m_eChallenge = eNext;
    const char* pName = GetChallengeName(eNext);
    rParams.m_sLevelName.AssignText(pName != nullptr ? pName : "");
    // The step, challenge and level name are already set at this point; only the level's own rules
    // are left as they were when they cannot be looked up.
    if (pEngines == nullptr || pEngines->GetDataBank() == nullptr || pName == nullptr)
    {
        return;
    }
    const sLevelInfo& rLevel = pEngines->GetLevelFileName(eNext);
    if (rLevel.m_iRaceStyle == E_RACESTYLE_MAX)
    {
        return; // the level file was not read (its reader reported it): keep what is set
    }
    TakeLevelRules(rLevel, rParams.m_sRaceParams);
    rParams.m_sRaceParams.m_eCarType = rLevel.m_sRules.m_eCarType;
    // Comes last, with the new level's limits, because the teams in rParams were set up for the
    // previous challenge.
    cMenuWaitingRoom::FitTeams(rParams, rLevel.m_sRules.m_iMaxTeams, rLevel.m_sRules.m_iMaxPlayersPerTeam);
}
