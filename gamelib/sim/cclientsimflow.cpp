// The client's game flow: leaving a game, the server going away, the game status and player
// state orders, and the reset of the disconnection marks.
#include "cclientsim.h"

#include "cmenuingame.h"
#include "cmenureplay.h"

#include "cdatabank.h"
#include "cengines.h"
#include "clooper.h"
#include "cnet.h"
#include "lcglobals.h"
#include "lcstringfixed.h"
#include "sdatabankrecords.h"
#include "sorder.h"

namespace
{
constexpr int32_t k_STATE_FINISHED = 4;
constexpr int32_t k_STATE_DISCONNECTED = 5;
// Exclusive bound: ApplyPlayerState accepts states 0 to 5 and refuses 6.
constexpr int32_t k_STATE_MAX = 6;
// The rank of a record without a result; OnPlayerDisconnectedInRace tells by it whether the player
// still has to be counted.
constexpr int32_t k_RANK_NONE = 9;
} // namespace

// The level's client residents go, the music stops and the front end takes over.
void cClientSim::LeaveGame()
{
    SFLB__DeActivateLocalCameras();
    DestroyClientResidents();
    m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
    const lcStringFixed<126>& rMusic = m_pEngines->GetDataBank()->m_sWorldSettings.m_sMusic;
    // A level without music has an empty name and gets no stop order.
    if (rMusic.GetLength() != 0)
    {
        sOrderLevelMusic* pMusic = NewOrderOf<sOrderLevelMusic>();
        if (pMusic != nullptr)
        {
            pMusic->m_uPlay = 0;
            PutPackedString(pMusic->m_aMusicName, 126, rMusic.GetText());
            ApplyLocalOrder(pMusic, true);
        }
    }
    // With all three flags down, RenderMenus, MenusOnMove and MenusOnPointer reach no menu.
    m_bIngameMenu = m_bNetworkPauseMenu = m_bContinueMenu = false;
    if (m_pLooper != nullptr)
    {
        m_pLooper->PostGameStatus(E_GAMESTATUS_OFFGAME);
    }
}

void cClientSim::OnServerLost()
{
    // The server can vanish while residents are still arriving. DestroyLoadingScreen asserts that
    // a screen exists, hence the test on its id; it also gives back the sound volume saved when
    // the screen was created.
    if (m_uLoadingScreen != 0)
    {
        LC_LOG("Server lost : destroying loading screen");
        DestroyLoadingScreen();
    }
    SFLB__DeActivateLocalCameras();
    DestroyClientResidents();
    m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
    if (m_pLooper != nullptr)
    {
        // The status is read before the posts below, so the cursor comes back only when a game was
        // being left.
        if (m_pLooper->GetGameStatus() != E_GAMESTATUS_OFFGAME)
        {
            SetCursorVisible(true);
        }
        m_pLooper->PostGameStatus(E_GAMESTATUS_NONE);
        m_pLooper->PostGameStatus(E_GAMESTATUS_OFFGAME);
        m_pLooper->SetupPlayers(1, 0);
    }
    m_bNetworkPauseMenu = false;
}

// Hands the ordered status to the looper, then sets the flags by which the menu functions choose
// what to draw and feed. The continue menu's flag is left alone in every case.
void cClientSim::ApplyGameStatus(const sOrder* pOrder)
{
    const sOrderGameStatus* pStatus = OrderAs<sOrderGameStatus>(pOrder);
    if (pStatus == nullptr)
    {
        return;
    }
    if (m_pLooper != nullptr)
    {
        m_pLooper->SetGameStatus(pStatus->m_iStatus);
    }
    switch (pStatus->m_iStatus)
    {
    case E_GAMESTATUS_PAUSE:
        // Outside a live game the pause is released, and only the replay menu comes up.
        if (!m_bLiveGame)
        {
            SetPause(false);
        }
        // The choice by m_bLiveGame must match the one in RenderMenus and MenusOnMove, or the menu
        // opened here would not be the one drawn. ReopenMenu does nothing when the globals belong
        // to another simulation; the flag below may still be set, as those functions make the same
        // test.
        ReopenMenu(m_bLiveGame ? static_cast<cMenu*>(m_pMenuIngame)
                               : static_cast<cMenu*>(m_pMenuReplay),
                   false);
        m_bIngameMenu = true;
        break;
    case E_GAMESTATUS_INGAME:
        // Only the closing depends on the globals; the cursor and the flags are set in either
        // case.
        if (OwnsMenuGlobals())
        {
            m_pMenuIngame->Close();
            m_pMenuReplay->Close();
        }
        SetCursorVisible(false);
        m_bIngameMenu = m_bNetworkPauseMenu = false;
        break;
    case E_GAMESTATUS_MAPLOADED:
        SetPause(false);
        m_bIngameMenu = m_bNetworkPauseMenu = false;
        break;
    default:
        m_bIngameMenu = m_bNetworkPauseMenu = false;
        break;
    }
}

// A player who disconnects during the race counts as finished, so that the others are not kept
// waiting for him.
void cClientSim::ApplyPlayerState(const sOrder* pOrder)
{
    const sOrderPlayerState* pState = OrderAs<sOrderPlayerState>(pOrder);
    if (pState == nullptr)
    {
        return;
    }
    const int32_t ePlayer = pState->m_iPlayer;
    const int32_t iState = pState->m_iState;
    // Both values come from the order, and the player indexes several arrays below, so a negative
    // or too large one must stop here.
    if (ePlayer < 0 || ePlayer >= static_cast<int32_t>(k_MAX_PLAYERS) || iState < 0 ||
        iState >= k_STATE_MAX)
    {
        LC_TRACE("order 61 refused: player %d, state %d", ePlayer, iState);
        return;
    }
    sPlayerData& rPlayer = m_asPlayersData[ePlayer];
    // Kept before it is overwritten: a player who had already finished keeps his result when he
    // disconnects.
    const int32_t iOld = rPlayer.m_iState;
    rPlayer.m_iState = iState;
    // A player who is not local gives an index of k_MAX_LOCAL_PLAYERS or more, and no controller
    // is touched.
    const uint32_t uLocal = GetLocalIndex(ePlayer);
    if (uLocal < k_MAX_LOCAL_PLAYERS)
    {
        m_tOutputInterpreter.SetControllerState(uLocal, iState);
        m_tOutputInterpreter.UpdateControllerPause(uLocal);
    }
    // Step 0 means that the race is running; a disconnection at another step changes no race
    // record or count.
    if (iState == k_STATE_DISCONNECTED && m_iCountDownStep == 0)
    {
        OnPlayerDisconnectedInRace(ePlayer, iOld);
    }
    sGameParams& rParams = *GameParams();
    // Only state 0 makes the player inactive; one who disconnected, state 5, stays active.
    rParams.sPlayers[ePlayer].m_sPlayerInfo.m_bActive = iState != 0;
    rParams.m_bChanged = true;
    if (rPlayer.m_uCarID != 0)
    {
        // The car receives its own order with the same player and state, addressed by its id; id 0
        // means that there is no car.
        sOrderPlayerState* pCarState = NewOrderOf<sOrderPlayerState>(rPlayer.m_uCarID);
        if (pCarState != nullptr)
        {
            pCarState->m_iPlayer = ePlayer;
            pCarState->m_iState = iState;
            ApplyLocalOrder(pCarState, true);
        }
    }
    const int64_t iAttempts = m_sChallengeInfos.m_asInitInfos.m_uAttempts;
    // With a limit of 3 attempts, a record holding 2 gives 2 + 1 == 3 and the camera switches; a
    // record holding 1 does not. With 0 attempts set, each finish switches it.
    if (iState == k_STATE_FINISHED &&
        (iAttempts == 0 || iAttempts == m_asRaceRecords[ePlayer].m_iAttempts + 1))
    {
        SwitchToFinishCamera(rPlayer.m_uCarID);
    }
}

// A lost player's unfinished race counts for nothing; the last human lost ends the race for
// the humans as a finish would.
void cClientSim::OnPlayerDisconnectedInRace(int32_t ePlayer, int32_t iOld)
{
    sRaceRecord& r = m_asRaceRecords[ePlayer];
    if (iOld != k_STATE_FINISHED)
    {
        r.m_iJumpScore = r.m_iScore = r.m_iLaps = r.m_iAttempts = 0;
        r.m_tSecondTime = r.m_tTime = 0.0;
        r.m_iFinalRank = k_RANK_NONE;
    }
    // A player who finished with rank 2 and then leaves stops here, as he is already counted.
    if (m_bAllHumansFinished || r.m_iFinalRank != k_RANK_NONE)
    {
        return;
    }
    LC_LOG("Player %d declared finished because of disconnection", ePlayer);
    ++m_uHumansDeclaredFinished;
    ++m_uPlayersFinished;
    // Real finishes and declared ones add up: with 4 humans expected, 3 finished and 1 declared, 3
    // + 1 == 4 ends their race.
    if (m_uHumansFinished + m_uHumansDeclaredFinished == m_uHumansExpected)
    {
        m_bAllHumansFinished = true;
        SetPause(true);
        m_uHumansFinished = m_uHumansDeclaredFinished = m_uHumansExpected = 0;
    }
    // m_uPlayersFinished is not cleared with the human counts above, because this comparison still
    // needs it.
    m_bAllFinished = m_uPlayersFinished == m_uPlayersExpected;
    if (m_bAllHumansFinished)
    {
        // Called last, when both finished flags are up to date.
        CloseHumansRace();
    }
}

void cClientSim::SwitchToFinishCamera(uint32_t uCar)
{
    // Null when there is no car as well as when no order could be made; the camera then stays as
    // it is.
    sOrderCarCameraType* pCamera = uCar != 0 ? NewOrderOf<sOrderCarCameraType>(uCar) : nullptr;
    if (pCamera != nullptr)
    {
        pCamera->m_iCameraType = 3;
        pCamera->m_iAction = 2;
        ApplyLocalOrder(pCamera, true);
    }
}

void cClientSim::ResetDisconnectionStatus()
{
    LC_LOG("Reset disconnexion status");
    for (bool& rLost : m_abPlayerLost)
    {
        rLost = false;
    }
}
