/*
 * Tells the player why no further profile can be created, and sends back or validation to page 5;
 * other moves are ignored and no state is kept.
 */
#include "cmenuprofilecreateerror.h"

#include "smenustate.h"

void cMenuProfileCreateError::Open(sMenuDatas*)
{
    CreateBackground("Menu_Fond_Options_1920");
    CreateTitle(E_STRINGS(16), P2d{50, 30});
    CreateButton("Menu_Bouton_Back_Off", "Menu_Bouton_Back_On", E_STRINGS(0), P2d{885, 630}, 0, 0);
    CreateDescription(E_STRINGS(24), P2d{120, 400}, true, true, 0, E_TEXT_ALIGN_LEFT);
}

void cMenuProfileCreateError::OnMove(int32_t eMove, int32_t, sMenuDatas* pState)
{
    if (eMove == k_MOVE_BACK || eMove == k_MOVE_VALIDATE)
    {
        PlaySound(1);
        pState->m_iPage = 5;
    }
}
