/*
 * Handles the pause menu during replay playback, with one button to resume and one to leave. It
 * changes no game status itself: it posts status requests to the server's inbox, or on a network
 * client feeds an order to the client simulation. The engines, inbox, simulations and menus it
 * reaches come from g_sMenuGlobals, and each pointer is tested before use.
 */
#include "cmenureplay.h"

#include "cclientsim.h"
#include "cengines.h"
#include "clooper.h"
#include "cmenuingame.h"
#include "cnet.h"
#include "coffgame.h"
#include "creplaymanager.h"
#include "crequestinbox.h"
#include "cserversim.h"
#include "sorder.h"
#include "srequestbase.h"

namespace
{
// Gives -1 as the sender when there are no engines.
int32_t Workstation()
{
    return g_sMenuGlobals.m_pEngines != nullptr ? g_sMenuGlobals.m_pEngines->nGetMyWorkstationID()
                                                : -1;
}
} // namespace

void cMenuReplay::Open(sMenuDatas*)
{
    SFLB__CreateButtonIngame(E_STRINGS(197), P2d{0, -100}, 0, false);
    SFLB__CreateButtonIngame(E_STRINGS(174), P2d{0, -50}, 1, false);
    const int32_t aiReference[4] = {k_REFERENCE_HEIGHT, 0, 0, k_REFERENCE_WIDTH};
    int32_t aiRect[4];
    cMenuIngame::ClientRect(aiRect);
    RefreshScales(aiReference, aiRect);
}

// Only posts the request, so the status has not changed yet on return; without an inbox nothing
// happens.
void cMenuReplay::Resume()
{
    if (g_sMenuGlobals.m_pRequestInbox != nullptr)
    {
        g_sMenuGlobals.m_pRequestInbox->PostToServer(
            NewRequest(sRequestGameStatus(Workstation(), E_GAMESTATUS_INGAME)));
    }
}

void cMenuReplay::OnMove(int32_t eMove, int32_t, sMenuDatas*)
{
    cClientSim* pClient = g_sMenuGlobals.m_pClientSim;
    switch (eMove)
    {
    case k_MOVE_UP:
    case k_MOVE_DOWN:
        MoveHighlight(eMove, true);
        return;
    case k_MOVE_BACK:
        Resume();
        return;
    case k_MOVE_VALIDATE:
        break;
    default:
        return;
    }
    PlaySound(1);
    const int32_t iValue = GetHighlightedValue();
    if (iValue == 0)
    {
        Resume();
        if (pClient != nullptr)
        {
            pClient->SetCursorVisible(false);
        }
        return;
    }
    if (iValue != 1)
    {
        return;
    }
    const cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    // A network client posts nothing to the server here. It leaves by handling a server-lost order
    // locally, as if the connection had gone.
    if (pEngines != nullptr && pEngines->GetNet() != nullptr && pEngines->GetNet()->IsNetworkClient())
    {
        sOrder* pLost = NewOrderOf<sOrderServerLost>();
        if (pLost != nullptr && pClient != nullptr)
        {
            pClient->ProcessOrder(pLost);
        }
        return;
    }
    // The playing status is posted before the off-game one, so the off-game request is the later
    // of the two.
    Resume();
    cReplayManager* pReplay = g_sMenuGlobals.m_pServerSim != nullptr
                                  ? g_sMenuGlobals.m_pServerSim->GetReplayManager()
                                  : nullptr;
    if (pReplay != nullptr)
    {
        // Ends the playback mode before the off-game status is requested.
        pReplay->SetMode(E_REPLAY_NONE);
    }
    if (g_sMenuGlobals.m_pRequestInbox != nullptr)
    {
        g_sMenuGlobals.m_pRequestInbox->PostToServer(
            NewRequest(sRequestGameStatus(Workstation(), E_GAMESTATUS_OFFGAME)));
    }
    // The page can be shown only once the off-game menus are initialised.
    if (g_sMenuGlobals.m_pOffgame != nullptr && g_sMenuGlobals.m_pOffgame->IsInit())
    {
        g_sMenuGlobals.m_pOffgame->ShowPage(22);
    }
}
