/*
 * Offers the ways into a network game and opens the connection for the one chosen. Host starts a
 * server and goes on to the arcade or battle page; the local network button connects as a client
 * and uses JoinAsClient, as the join-by-address screen does. Each attempt sets the ports first,
 * then the status, and reads the status back to learn whether it worked. Both routes end with
 * PostLocalPlayer, which must come after the connection because its request carries the current
 * network status.
 */
#include "cmenuonlineselect.h"

#include "cdatabank.h"
#include "cengines.h"
#include "cenginegraph.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cnet.h"
#include "crequestinbox.h"
#include "smenustate.h"
#include "srequestbase.h"

namespace
{
constexpr int32_t k_PAGE_MAIN = 1;
constexpr int32_t k_PAGE_CLIENT_IP = 6;
constexpr int32_t k_PAGE_SERVER_ERROR = 7;
constexpr int32_t k_PAGE_CLIENT_ERROR = 8;
constexpr int32_t k_PAGE_CLIENT_ROOM = 22;
constexpr int32_t k_PAGE_BATTLE = 23;
constexpr int32_t k_PAGE_ARCADE = 24;
// Values of m_eWaitingRoomStatus; the main menu writes 0 or 1 into the same field.
constexpr int32_t k_ROOM_SERVER = 2;
constexpr int32_t k_ROOM_CLIENT = 3;
constexpr int32_t k_SLOT_OPEN = 0;
constexpr int32_t k_SLOT_CLOSED = 2;
} // namespace

void cMenuOnlineSelect::Open(sMenuDatas* pState)
{
    CreateBackground("Menu_Fond_Main_1024");
    CreateTitle(E_STRINGS(8), P2d{50, 30});
    // The values 0 to 4 are what OnMove switches on; Host also receives 0 or 1 to choose between
    // the arcade and battle pages.
    CreateButton("Menu_Bouton_Server_Off", "Menu_Bouton_Server_On", E_STRINGS(66), P2d{76, 300}, 0, 0);
    CreateButton("Menu_Bouton_Defi_Off", "Menu_Bouton_Defi_On", E_STRINGS(67), P2d{95, 425}, 1, 0);
    CreateButton("Menu_Bouton_Lan_Off", "Menu_Bouton_Lan_On", E_STRINGS(68), P2d{145, 545}, 2, 0);
    CreateButton("Menu_Bouton_Net_Off", "Menu_Bouton_Net_On", E_STRINGS(69), P2d{225, 645}, 3, 0);
    CreateButton("Menu_Bouton_Back_Off", "Menu_Bouton_Back_On", E_STRINGS(3), P2d{885, 630}, 4, 1);
    m_uWaiting = CreateSubTitle(E_STRINGS(70), P2d{400, 350}, false);
    if (!IsPadInUse() || pState == nullptr)
    {
        return;
    }
    const int32_t iFrom = pState->m_iPreviousPage;
    const bool bHosting = pState->m_eWaitingRoomStatus == k_ROOM_SERVER;
    if (iFrom == k_PAGE_CLIENT_IP)
    {
        HighlightButtonByValue(3);
    }
    else if (iFrom == k_PAGE_BATTLE || iFrom == k_PAGE_ARCADE)
    {
        // Back from a hosted game's page, the button that started it is highlighted: page 23 gives
        // value 1 and page 24 value 0, the reverse of the choice in Host. When not hosting, no
        // highlight is set here.
        if (bHosting)
        {
            HighlightButtonByValue(iFrom == k_PAGE_BATTLE ? 1 : 0);
        }
    }
    else
    {
        HighlightButtonByValue(0);
    }
}

void cMenuOnlineSelect::PostLocalPlayer()
{
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    cRequestInbox* pInbox = g_sMenuGlobals.m_pRequestInbox;
    // Without engines, inbox or data bank nothing is posted, and the callers are not told.
    if (pEngines == nullptr || pInbox == nullptr || pEngines->GetDataBank() == nullptr)
    {
        return;
    }
    sRequestPlayerInfo sPlayer;
    sPlayer.m_iWorkstation = pEngines->nGetMyWorkstationID();
    sPlayer.m_iLocalPlayer = 0;
    sPlayer.m_sPlayerInfo = pEngines->GetDataBank()->GetPlayerProfile(0).m_sPlayerInfo;
    sPlayer.m_iNetStatus = pEngines->nGetNetStatus();
    sPlayer.m_iSlot = E_PLAYERS::E_PLAYER_NONE;
    sPlayer.m_bComputerDriver = 0;
    pInbox->PostRequest(NewRequest(sPlayer), true);
}

void cMenuOnlineSelect::JoinAsClient(sMenuDatas* pState)
{
    pState->m_eWaitingRoomStatus = k_ROOM_CLIENT;
    pState->m_iPage = k_PAGE_CLIENT_ROOM;
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    if (pEngines != nullptr && pEngines->GetDataBank() != nullptr)
    {
        sGameParams& rParams = pEngines->GetDataBank()->GetLocalGameParams();
        // Both the active flag and the slot use are reset, so no entry keeps a player from earlier
        // parameters.
        for (sGamePlayer& rPlayer : rParams.sPlayers)
        {
            rPlayer.m_sPlayerInfo.m_bActive = false;
            rPlayer.m_iSlotUse = k_SLOT_CLOSED;
        }
        rParams.m_eChallenge = E_CHALLENGES(0);
        rParams.m_sRaceParams.m_iDifficulty = 1;
    }
    PostLocalPlayer();
}

void cMenuOnlineSelect::Host(int32_t iButton, sMenuDatas* pState)
{
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    cNet* pNet = pEngines != nullptr ? pEngines->GetNet() : nullptr;
    // Opening the server blocks, so the waiting text goes up first and comes down before the
    // result is judged.
    ShowWaiting(m_uWaiting, true);
    if (pNet != nullptr)
    {
        pNet->SetLocalPort(pEngines->GetDataBank()->m_sOptions.m_uPort);
        pNet->SetStatus(E_NET_STATUS_SERVER);
        pEngines->Update(); // one engine tick: its network pass answers the first datagrams
    }
    ShowWaiting(m_uWaiting, false);
    // Past this check pNet is not null, and so pEngines is not null either, which the code below
    // relies on.
    if (pNet == nullptr || pNet->GetStatus() != E_NET_STATUS_SERVER)
    {
        pState->m_iPage = k_PAGE_SERVER_ERROR;
        return;
    }
    pState->m_eWaitingRoomStatus = k_ROOM_SERVER;
    pState->m_iPage = iButton == 0 ? k_PAGE_ARCADE : k_PAGE_BATTLE;
    cLooper* pLooper = g_pGameLib != nullptr ? g_pGameLib->GetLooper() : nullptr;
    if (pLooper != nullptr)
    {
        pLooper->SetupPlayers(0, 0);
    }
    sGameParams& rParams = pEngines->GetDataBank()->GetLocalGameParams();
    // The slots are opened before the parameters are posted, so the posted set already shows them
    // open. JoinAsClient does the opposite and closes them.
    for (sGamePlayer& rPlayer : rParams.sPlayers)
    {
        rPlayer.m_iSlotUse = k_SLOT_OPEN;
    }
    if (pLooper != nullptr)
    {
        pLooper->PostGameParams(rParams);
    }
    PostLocalPlayer();
}

void cMenuOnlineSelect::OnMove(int32_t eMove, int32_t, sMenuDatas* pState)
{
    if (eMove == k_MOVE_UP || eMove == k_MOVE_DOWN)
    {
        MoveHighlight(eMove, true);
        return;
    }
    if (eMove == k_MOVE_SELECT || eMove == k_MOVE_BACK)
    {
        PlaySound(1);
        pState->m_iPage = k_PAGE_MAIN;
        return;
    }
    if (eMove != k_MOVE_VALIDATE)
    {
        return;
    }
    PlaySound(1);
    switch (GetHighlightedValue())
    {
    case 0:
    case 1:
        Host(GetHighlightedValue(), pState);
        break;
    case 2:
    {
        cEngines* pEngines = g_sMenuGlobals.m_pEngines;
        cNet* pNet = pEngines != nullptr ? pEngines->GetNet() : nullptr;
        ShowWaiting(m_uWaiting, true);
        if (pNet != nullptr && pEngines->GetDataBank() != nullptr)
        {
            const sGameOptions& rOptions = pEngines->GetDataBank()->m_sOptions;
            pNet->SetRemote(rOptions.m_szIpServer, rOptions.m_uPort);
            // Port 0 lets the system pick a free local port; the options' port is used for the
            // remote side only.
            pNet->SetLocalPort(0);
            pNet->SetStatus(E_NET_STATUS_CLIENT_LAN);
        }
        ShowWaiting(m_uWaiting, false);
        // A missing network object is treated like a failed connection.
        if (pNet != nullptr && pNet->GetStatus() == E_NET_STATUS_CLIENT_LAN)
        {
            JoinAsClient(pState);
        }
        else
        {
            pState->m_iPage = k_PAGE_CLIENT_ERROR;
        }
        break;
    }
    case 3:
        pState->m_iPage = k_PAGE_CLIENT_IP;
        break;
    case 4:
        pState->m_iPage = k_PAGE_MAIN;
        break;
    default:
        break;
    }
}
