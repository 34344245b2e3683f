/*
 * Shows the stored profiles and deletes the one validated, then returns to page 5. The list, the
 * details of the highlighted entry and the common moves come from the static helpers of
 * cMenuProfileLoad.
 */
#include "cmenuprofiledelete.h"

#include "cgamelib.h"
#include "smenustate.h"
#include "windows.h"

cMenuProfileDelete::~cMenuProfileDelete()
{
    m_asEntries.FreeAll();
}

void cMenuProfileDelete::Open(sMenuDatas*)
{
    CreateBackground("Menu_Fond_Options_1920");
    CreateTitle(E_STRINGS(18), P2d{50, 30});
    CreateButton("Menu_Bouton_Back_Off", "Menu_Bouton_Back_On", E_STRINGS(0), P2d{885, 630}, 0, 0);
    m_uPreview = BuildPictScroller("Teampreview_Empty", "Menu_Arrow_L_Off", "Menu_Arrow_L_On", 0,
                                   "Menu_Arrow_R_Off", "Menu_Arrow_R_On", 0,
                                   "fr_rouge\nger_blanche\nuk_orange\nus_noire", P2d{500, 300},
                                   true);
    SFLB__ScrollerSetStatus(m_uPreview, 1);
    CreateDescription(E_STRINGS(189), P2d{500, 450}, true, true, 0, E_TEXT_ALIGN_LEFT);
    m_uDifficulty = BuildScroller("Menu_Boite_Grande_Off", "Menu_Arrow_L_Off", "Menu_Arrow_L_On", 0,
                                  "Menu_Arrow_R_Off", "Menu_Arrow_R_On", 0, E_STRINGS(190),
                                  P2d{650, 451}, true, false);
    SFLB__ScrollerSetStatus(m_uDifficulty, 1);
    // Back has value 0, so entries start at 1; Render and OnMove must use the same offset.
    cMenuProfileLoad::BuildList(*this, m_asEntries, 1, true);
}

void cMenuProfileDelete::Render(sMenuDatas*)
{
    cMenuProfileLoad::ShowEntry(*this, m_asEntries, m_uPreview, m_uDifficulty, 1);
    DrawWidgets();
}

void cMenuProfileDelete::OnMove(int32_t eMove, int32_t, sMenuDatas* pState)
{
    // Past this point the move can only be a validation.
    if (cMenuProfileLoad::MoveOrBack(*this, eMove, pState))
    {
        return;
    }
    PlaySound(1);
    const int32_t iValue = GetHighlightedValue();
    if (iValue == 0)
    {
        pState->m_iPage = 5;
        return;
    }
    if (iValue < 1 || static_cast<uint32_t>(iValue - 1) >= m_asEntries.GetSize() ||
        g_pGameLib == nullptr)
    {
        return;
    }
    lcStringAlloc sName;
    sName.AssignText(m_asEntries[static_cast<uint32_t>(iValue - 1)].m_sName.GetText());
    // The list is not updated by the delete, so a size of 1 still means that the deleted entry was
    // the only one listed.
    if (g_pGameLib->DeleteProfile(sName) && m_asEntries.GetSize() == 1)
    {
        // The mask gives a country from 0 to 3, and 1 is the lowest stored difficulty.
        g_pGameLib->CreateProfile(lcStringAlloc("Player1"), rand_msvc() & 3, 1);
    }
    pState->m_iPage = 5;
}
