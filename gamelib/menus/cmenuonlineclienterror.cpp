/*
 * Shows a title, an explanatory text and a single button; the back and validate moves both return
 * to page 3, and other moves are ignored.
 */
#include "cmenuonlineclienterror.h"

#include "smenustate.h"

void cMenuOnlineClientError::Open(sMenuDatas*)
{
    CreateBackground("Menu_Fond_Main_1024");
    CreateTitle(E_STRINGS(72), P2d{50, 30});
    CreateDescription(E_STRINGS(73), P2d{50, 250}, true, true, 0, E_TEXT_ALIGN_LEFT);
    CreateButton("Menu_Bouton_Back_Off", "Menu_Bouton_Back_On", E_STRINGS(3), P2d{885, 630}, 0, 1);
}

void cMenuOnlineClientError::OnMove(int32_t eMove, int32_t, sMenuDatas* pState)
{
    if (eMove == k_MOVE_BACK || eMove == k_MOVE_VALIDATE)
    {
        PlaySound(1);
        pState->m_iPage = 3;
    }
}
