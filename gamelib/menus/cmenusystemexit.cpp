/*
 * Shows a fixed screen of title, text and one button; the back or validate move from any player
 * plays a sound and posts WM_QUIT, which ends the Windows message loop.
 */
#include "cmenusystemexit.h"

#include "windows.h"

void cMenuSystemExit::Open(sMenuDatas*)
{
    CreateBackground("Menu_Fond_Main_1024");
    CreateTitle(E_STRINGS(56), P2d{50, 30});
    CreateDescription(E_STRINGS(57), P2d{50, 250}, true, true, 0, E_TEXT_ALIGN_LEFT);
    CreateButton("Menu_Bouton_Exit_Off", "Menu_Bouton_Exit_On", E_STRINGS(11), P2d{885, 630}, 0,
                 1);
}

void cMenuSystemExit::OnMove(int32_t eMove, int32_t, sMenuDatas*)
{
    if (eMove == k_MOVE_BACK || eMove == k_MOVE_VALIDATE)
    {
        PlaySound(1);
        PostQuitMessage(0);
    }
}
