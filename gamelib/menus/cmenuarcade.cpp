#include "cmenuarcade.h"

#include "cdatabank.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cnet.h"
#include "smenustate.h"

namespace
{
constexpr int32_t k_PAGE_HOST_ROOM = 14;
} // namespace

void cMenuArcade::Open(sMenuDatas*)
{
    CreateBackground("Menu_Fond_Main_1024");
    CreateButton("Menu_Bouton_Back_Off", "Menu_Bouton_Back_On", E_STRINGS(3), P2d{885, 630}, 1, 0);
    ButtonSetStatus(CreateButton("Menu_Bouton_Back_Off", "Menu_Bouton_Back_On", E_STRINGS(0),
                                 P2d{0, 0}, 5, 0),
                    E_BUTTON_HIDDEN);
    for (int32_t k = 0; k < E_CHALLENGES::E_CHALLENGE_MAX; ++k)
    {
        lcStringAlloc sName;
        sName.AssignText(GetChallengeName(k));
        ButtonSetStatus(SFLB__CreateButtonT("Menu_Boite_Grande_Off", "Menu_Boite_Grande_Off",
                                            "Menu_Boite_Grande_On", sName, P2d{110, 300},
                                            k + k_FIRST_TILE, 4),
                        E_BUTTON_HIDDEN);
    }
}

void cMenuArcade::OnMove(int32_t eMove, int32_t, sMenuDatas* pState)
{
    if (eMove == k_MOVE_BACK || eMove == k_MOVE_SELECT)
    {
        PlaySound(1);
        pState->m_iPage = 1;
        return;
    }
    if (eMove != k_MOVE_VALIDATE)
    {
        return;
    }
    PlaySound(1);
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    cDataBank* pBank = pEngines != nullptr ? pEngines->GetDataBank() : nullptr;
    cLooper* pLooper = g_pGameLib != nullptr ? g_pGameLib->GetLooper() : nullptr;
    const int32_t iValue = GetHighlightedValue();
    if (iValue == 1)
    {
        pState->m_iPage = 1;
        return;
    }
    if (pBank == nullptr)
    {
        return;
    }
    sGameParams& rParams = pBank->GetLocalGameParams();
    const int32_t iChallenge = iValue - k_FIRST_TILE;
    if (iValue == 5 && !pState->m_szCommandLineLevel.IsEmpty())
    {
        rParams.m_eChallenge = E_CHALLENGES(E_CHALLENGES::E_CHALLENGE_MAX);
        rParams.m_sLevelName.AssignString(pState->m_szCommandLineLevel);
        pState->m_szCommandLineLevel.Free();
    }
    else if (iChallenge >= 0 && iChallenge < E_CHALLENGES::E_CHALLENGE_MAX)
    {
        rParams.m_eChallenge = E_CHALLENGES(iChallenge);
        rParams.m_sLevelName.AssignText(GetChallengeName(iChallenge));
    }
    else
    {
        return;
    }
    if (pLooper != nullptr)
    {
        pLooper->PostGameParams(rParams);
    }
    // A host gathers its players in the waiting room before the game starts.
    const bool bHosting = pEngines != nullptr && pEngines->nGetNetStatus() == E_NET_STATUS_SERVER;
    pState->m_iPage = bHosting ? k_PAGE_HOST_ROOM : k_PAGE_LEAVE;
}
