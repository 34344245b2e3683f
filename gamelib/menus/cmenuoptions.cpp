/*
 * Runs the options page and holds the search for profile files that the creation and list pages
 * also use. Open lays out two columns, the navigation buttons first and the three profile buttons
 * after them, and keeps the button indexes that the moves depend on. OnMove turns moves into
 * highlight changes and, on validation, maps the highlighted button's value to the next page
 * number in m_iPage. Open has to run before OnMove, because the kept indexes are 0 until then.
 */
#include "cmenuoptions.h"

#include <utility>

#include "cgamelib.h"
#include "lcstring.h"
#include "lcstringvector.h"
#include "lwfileutils.h"
#include "smenustate.h"
#include "windows.h"

namespace
{
constexpr uint32_t k_MAX_PROFILES = 9; // more profile files than this: the limit page
}

// OnMove passes null just to count; the other pages pass a vector and get names with their
// extension, such as "Player1.ini".
uint32_t cMenuOptions::ListProfileFiles(lcStringVector* pNames)
{
    lcStringAlloc sPattern = GetSavedGamesFolder();
    sPattern.AppendText("Save/User/Profile/*.ini");
    WIN32_FIND_DATAA sFound;
    HANDLE hFind = FindFirstFileA(sPattern.GetText(), &sFound);
    // A search without a match ends here too, with no handle to close.
    if (hFind == INVALID_HANDLE_VALUE)
    {
        return 0;
    }
    uint32_t uCount = 0;
    do
    {
        // A local file whose profile left the remote storage (deleted elsewhere, or before
        // deleting took the local file too) is no profile.
        lcStringAlloc sName;
        sName.AssignText(sFound.cFileName); // the search's buffer is reused
        if (g_pGameLib != nullptr && !g_pGameLib->IsProfileStored(sName.RemoveExtension()))
        {
            // In a do-while, continue jumps to the condition, so FindNextFileA still advances to
            // the next file.
            continue;
        }
        ++uCount;
        if (pNames != nullptr)
        {
            pNames->Add(std::move(sName));
        }
    } while (FindNextFileA(hFind, &sFound));
    FindClose(hFind);
    return uCount;
}

void cMenuOptions::Open(sMenuDatas* pState)
{
    CreateTitle(E_STRINGS(9), P2d{50, 30});
    CreateBackground("Menu_Fond_Options_1920");
    m_uControlsButton = CreateButton("Menu_Bouton_Controls_Off", "Menu_Bouton_Controls_On",
                                     E_STRINGS(20), P2d{385, 285}, 4, 0);
    m_uSystemButton = CreateButton("Menu_Bouton_System_Off", "Menu_Bouton_System_On",
                                   E_STRINGS(19), P2d{355, 460}, 3, 0);
    CreateButton("Menu_Bouton_Back_Off", "Menu_Bouton_Back_On", E_STRINGS(3), P2d{885, 630}, 5, 1);
    // The profile screens, which no button led to: new, choose, delete, in a column of their
    // own that left and right reach.
    m_uFirstProfileButton = GetButtonCount();
    // The index stored above is that of the first button made here, and MoveInColumn counts on the
    // three being consecutive. They take strings 16 to 18, values 0 to 2 and y 285, 355 and 425.
    for (int32_t i = 0; i < 3; ++i)
    {
        CreateButton("Menu_Boite_Grande_Off", "Menu_Boite_Grande_On", E_STRINGS(16 + i),
                     P2d{640, 285 + 70 * i}, i, 4);
    }
    lcStringAlloc sEmpty;
    m_uPadHint = SFLB__CreateLabelT(sEmpty, "Controls_Joypad_B", P2d{911, 586}, true, 2, 4, 0,
                                    false);
    // Without a pad Open sets no highlight, so the move code has to cope with none.
    if (!IsPadInUse())
    {
        TextSetVisible(m_uPadHint, false);
        return;
    }
    // Coming back from page 19, the System page, the highlight returns to its button.
    ButtonSetStatus(pState->m_iPreviousPage == 19 ? m_uSystemButton : m_uControlsButton,
                    E_BUTTON_HIGHLIGHTED);
}

// The index test makes "nothing highlighted" count as outside the profile column, whatever value
// is reported then.
bool cMenuOptions::IsProfileHighlighted() const
{
    const int32_t iValue = GetHighlightedValue();
    return m_iHighlight >= 0 && iValue >= 0 && iValue <= 2;
}

void cMenuOptions::MoveInColumn(int32_t eMove)
{
    const bool bProfiles = IsProfileHighlighted();
    const uint32_t uCount = GetButtonCount();
    for (uint32_t u = 0; u < uCount; ++u)
    {
        // Takes the other column out of play while MoveHighlight runs. With the first profile
        // button at index 3 and Controls highlighted, buttons 3 to 5 are disabled and the rest
        // stay.
        if ((u >= m_uFirstProfileButton && u < m_uFirstProfileButton + 3) != bProfiles)
        {
            ButtonSetStatus(u, E_BUTTON_DISABLED);
        }
    }
    MoveHighlight(eMove, true);
    // Enables every disabled button, so one disabled for another reason would not stay so after a
    // move.
    for (uint32_t u = 0; u < uCount; ++u)
    {
        if (ButtonGetStatus(u) == E_BUTTON_DISABLED)
        {
            ButtonSetStatus(u, E_BUTTON_ENABLED);
        }
    }
}

void cMenuOptions::OnMove(int32_t eMove, int32_t, sMenuDatas* pState)
{
    switch (eMove)
    {
    case k_MOVE_UP:
        // Up from Controls (value 4) goes straight to System, and down from System (value 3) to
        // Controls; both bypass the general move.
        if (GetHighlightedValue() == 4)
        {
            ButtonSetStatus(m_uSystemButton, E_BUTTON_HIGHLIGHTED);
        }
        else
        {
            MoveInColumn(eMove);
        }
        PlaySound(4);
        break;
    case k_MOVE_DOWN:
        if (GetHighlightedValue() == 3)
        {
            ButtonSetStatus(m_uControlsButton, E_BUTTON_HIGHLIGHTED);
        }
        else
        {
            MoveInColumn(eMove);
        }
        PlaySound(4);
        break;
    case k_MOVE_LEFT:
    case k_MOVE_RIGHT:
        // Keys and pads reach the profile column only this way.
        if ((eMove == k_MOVE_RIGHT) != IsProfileHighlighted())
        {
            ButtonSetStatus(eMove == k_MOVE_RIGHT ? m_uFirstProfileButton : m_uControlsButton,
                            E_BUTTON_HIGHLIGHTED);
            PlaySound(4);
        }
        break;
    case k_MOVE_SELECT:
    case k_MOVE_BACK:
        PlaySound(1);
        pState->m_iPage = 1;
        break;
    case k_MOVE_VALIDATE:
        PlaySound(1);
        switch (GetHighlightedValue())
        {
        case 0:
            // Nine stored profiles still open the creation page (15); ten lead to the limit page
            // (16).
            pState->m_iPage = ListProfileFiles(nullptr) > k_MAX_PROFILES ? 16 : 15;
            break;
        case 1:
            pState->m_iPage = 17;
            break;
        case 2:
            pState->m_iPage = 18;
            break;
        case 3:
            pState->m_iPage = 19;
            break;
        case 4:
            pState->m_iPage = 21;
            break;
        case 5:
            PlaySound(1);
            pState->m_iPage = 1;
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}
