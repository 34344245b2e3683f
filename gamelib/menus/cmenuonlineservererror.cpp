#include "cmenuonlineservererror.h"

#include "smenustate.h"

// A player whose hosting failed sees what happened and a way back, as on the join failure page.
void cMenuOnlineServerError::Open(sMenuDatas*)
{
    CreateBackground("Menu_Fond_Main_1024");
    CreateTitle(E_STRINGS(74), P2d{50, 30});
    CreateButton("Menu_Bouton_Back_Off", "Menu_Bouton_Back_On", E_STRINGS(3), P2d{885, 630}, 0, 1);
}

void cMenuOnlineServerError::OnMove(int32_t eMove, int32_t, sMenuDatas* pState)
{
    if (eMove == k_MOVE_BACK || eMove == k_MOVE_VALIDATE)
    {
        PlaySound(1);
        pState->m_iPage = 3;
    }
}
