#include "cmenuingamecontinue.h"

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cmenuingame.h"
#include "cnet.h"

namespace
{
double EngineTime()
{
    return g_sMenuGlobals.m_pEngines != nullptr ? g_sMenuGlobals.m_pEngines->GetEngineTime() : 0.0;
}

bool IsNetworkClient()
{
    const cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    return pEngines != nullptr && pEngines->GetNet() != nullptr &&
           pEngines->GetNet()->IsNetworkClient();
}
} // namespace

void cMenuIngameContinue::Open(sMenuDatas*)
{
    m_uButton = SFLB__CreateButtonContinue("Menu_Bouton_Next_Off", "Menu_Bouton_Next_On",
                                           P2d{50, 50}, k_VALUE);
    const int32_t aiReference[4] = {k_REFERENCE_HEIGHT, 0, 0, k_REFERENCE_WIDTH};
    int32_t aiRect[4];
    cMenuIngame::ClientRect(aiRect);
    RefreshScales(aiReference, aiRect);
}

void cMenuIngameContinue::OnShow(sMenuDatas*)
{
    m_dActivationTime = EngineTime() + k_ACTIVATION_DELAY;
    if (m_uButton >= GetButtonCount())
    {
        return;
    }
    ButtonSetStatus(m_uButton, IsNetworkClient() ? E_BUTTON_HIDDEN : E_BUTTON_HIGHLIGHTED);
}

// Only a local player's validation counts (ePlayer an E_PLAYERS value, found among the data
// bank's local player slots), and only once the button has been seen a moment: a key still
// held from the race does not skip the results.
void cMenuIngameContinue::OnMove(int32_t eMove, int32_t ePlayer, sMenuDatas*)
{
    cClientSim* pClient = g_sMenuGlobals.m_pClientSim;
    const cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    const cDataBank* pBank = pEngines != nullptr ? pEngines->GetDataBank() : nullptr;
    if (pClient == nullptr || pBank == nullptr)
    {
        return;
    }
    uint32_t uLocal = 0;
    while (uLocal < cClientSim::k_MAX_LOCAL_PLAYERS && pBank->m_aeLocalPlayers[uLocal].Get() != ePlayer)
    {
        ++uLocal;
    }
    if (uLocal == cClientSim::k_MAX_LOCAL_PLAYERS ||
        pClient->GetLocalPlayer(uLocal) == cClientSim::k_PLAYER_NONE)
    {
        return;
    }
    if (eMove != k_MOVE_VALIDATE || EngineTime() <= m_dActivationTime || IsNetworkClient())
    {
        return;
    }
    PlaySound(1);
    pClient->SFLB_ApplyContinueButton();
}
