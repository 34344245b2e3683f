/*
 * Lets a player build a new profile from a typed name, a country and a difficulty, then stores and
 * selects it. Characters arrive through OnChar and change m_sName, while OnMove handles
 * navigation, the picker arrows and confirmation. RefreshNameBox copies the name to the button
 * text, both after an edit and from Render when the caret has to appear or vanish. Leaving the
 * page means writing 5 to m_iPage; a refused or failed creation keeps the page and what was
 * entered.
 */
#include "cmenuprofilecreate.h"

#include "cgamelib.h"
#include "cmenuoptions.h"
#include "lckeys.h"
#include "lcstringvector.h"
#include "smenustate.h"

namespace
{
const char* const k_pARROW_L = "Menu_Arrow_L_Off";
const char* const k_pARROW_L_ON = "Menu_Arrow_L_On";
const char* const k_pARROW_R = "Menu_Arrow_R_Off";
const char* const k_pARROW_R_ON = "Menu_Arrow_R_On";

// The name becomes a file name, so only ASCII letters and digits pass; dots, separators and
// accented letters are refused.
bool IsNameCharacter(int32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A profile file of that name exists already (names compare without case, as file names do).
bool ProfileExists(const lcStringAlloc& rName)
{
    // Only files that ListProfileFiles reports count, so a local file whose profile is no longer
    // in the remote storage does not block its name.
    lcStringVector asFiles;
    cMenuOptions::ListProfileFiles(&asFiles);
    lcStringAlloc sFile(rName);
    sFile.AppendText(".ini");
    for (uint32_t i = 0; i < asFiles.Size(); ++i)
    {
        const char* a = asFiles[i].GetText();
        const char* b = sFile.GetText();
        // Setting bit 0x20 folds ASCII case: 'A' (0x41) and 'a' (0x61) both give 0x61. Digits and
        // the dot already have the bit, so they compare unchanged.
        while (*a != 0 && *b != 0 && (*a | 0x20) == (*b | 0x20))
        {
            ++a;
            ++b;
        }
        // Both strings must end together; a name that is only the beginning of another does not
        // match.
        if (*a == 0 && *b == 0)
        {
            return true;
        }
    }
    return false;
}
} // namespace

cMenuProfileCreate::~cMenuProfileCreate()
{
    m_sName.Free();
}

void cMenuProfileCreate::Open(sMenuDatas*)
{
    CreateBackground("Menu_Fond_Options_1920");
    CreateTitle(E_STRINGS(16), P2d{50, 30});
    // Each opening starts with an empty name, whatever was typed on an earlier visit.
    m_sName.Free();
    CreateSubTitle(E_STRINGS(21), P2d{150, 320}, true);
    // OnChar recognises the box by its value 0, while the caret and back tests use the index kept
    // here.
    m_uNameBox = CreateButton("Menu_Boite_Grande_Off", "Menu_Boite_Grande_On", E_STRINGS(0),
                              P2d{550, 340}, 0, 4);
    CreateSubTitle(E_STRINGS(22), P2d{150, 380}, true);
    // The arrows carry values 1 and 2, which OnMove reads back. The picker's position is passed to
    // CreateProfile as the country, so the order of the flags matters.
    m_uCountryPicker = BuildPictScroller("Menu_Flag_Uk", k_pARROW_L, k_pARROW_L_ON, 1, k_pARROW_R,
                                         k_pARROW_R_ON, 2,
                                         "Menu_Flags_Fr\nMenu_Flags_Ger\nMenu_Flag_Uk\nMenu_Flag_Us",
                                         P2d{550, 400}, true);
    // The cars follow the same country order as the flags, and OnMove steps both pickers together;
    // a change to one list needs the same change in the other.
    m_uPreview = BuildPictScroller("Teampreview_Empty", k_pARROW_L, k_pARROW_L_ON, 0, k_pARROW_R,
                                   k_pARROW_R_ON, 0, "fr_rouge\nger_blanche\nuk_orange\nus_noire",
                                   P2d{380, 600}, true);
    SFLB__ScrollerSetStatus(m_uPreview, 1);
    CreateSubTitle(E_STRINGS(23), P2d{150, 440}, true);
    m_uDifficultyPicker = BuildScroller("Menu_Boite_Grande_Off", k_pARROW_L, k_pARROW_L_ON, 3,
                                        k_pARROW_R, k_pARROW_R_ON, 4, E_STRINGS(190),
                                        P2d{550, 460}, true, false);
    CreateButton("Menu_Bouton_Arcade_Off", "Menu_Bouton_Arcade_On", E_STRINGS(0), P2d{885, 630}, 6,
                 0);
    CreateButton("Menu_Bouton_Back_Off", "Menu_Bouton_Back_On", E_STRINGS(0), P2d{3, 630}, 5, 0);
    // Typing needs the name box highlighted; without it a keyboard or a pad could not start.
    ButtonSetStatus(m_uNameBox, E_BUTTON_HIGHLIGHTED);
    RefreshNameBox(true);
}

void cMenuProfileCreate::OnChar(const sInputEvent* pEvent, sMenuDatas*)
{
    // Typing counts only while a button with value 0 holds the highlight. The index is checked
    // against the array first, since it can be negative or out of range.
    if (pEvent == nullptr || pEvent->m_eType.Get() != E_INPUTEVENT::E_INPUTEVENT_CHAR ||
        m_iHighlight < 0 || static_cast<uint32_t>(m_iHighlight) >= m_asButtons.GetSize() ||
        m_asButtons[static_cast<uint32_t>(m_iHighlight)].m_iValue != 0)
    {
        return;
    }
    if (m_sName.GetLength() >= k_NAME_MAX)
    {
        return;
    }
    const int32_t c = pEvent->m_iValue;
    if (IsNameCharacter(c))
    {
        // The cast loses nothing because IsNameCharacter admits only ASCII; the second element
        // ends the string for AppendText.
        const char aText[2] = {static_cast<char>(c), 0};
        m_sName.AppendText(aText);
    }
    else if (c == 8 && !m_sName.IsEmpty())
    {
        m_sName.Truncate(m_sName.GetLength() - 1);
    }
    else
    {
        return;
    }
    RefreshNameBox(true);
}

void cMenuProfileCreate::RemoveLastCharacter()
{
    // The test keeps GetLength() - 1 from going below zero.
    if (!m_sName.IsEmpty())
    {
        m_sName.Truncate(m_sName.GetLength() - 1);
        RefreshNameBox(true);
    }
}

// The name box shows where the next letter goes while it takes letters: a caret after the name
// while typing reaches the box (it holds the highlight index, even with the pointer off it) and
// the name has room left.
void cMenuProfileCreate::RefreshNameBox(bool bForce)
{
    const bool bCaret =
        m_iHighlight == static_cast<int32_t>(m_uNameBox) && m_sName.GetLength() < k_NAME_MAX;
    // Render calls this for each drawing, so the text is rebuilt only when the caret changes.
    // Edits pass bForce because going from "AB" to "ABC" leaves the caret shown and would
    // otherwise go unnoticed.
    if (!bForce && bCaret == m_bCaretShown)
    {
        return;
    }
    m_bCaretShown = bCaret;
    // The caret is added to a copy, so it never becomes part of the name that is saved.
    lcStringAlloc sShown(m_sName);
    if (bCaret)
    {
        sShown.AppendText("_");
    }
    ButtonSetText(m_uNameBox, sShown);
}

void cMenuProfileCreate::Render(sMenuDatas* pState)
{
    // Moving the highlight does not itself refresh the box, so the caret is brought up to date
    // here, before drawing.
    RefreshNameBox(false);
    cMenu::Render(pState);
}

void cMenuProfileCreate::OnMove(int32_t eMove, int32_t, sMenuDatas* pState)
{
    if (eMove == k_MOVE_UP || eMove == k_MOVE_DOWN)
    {
        PlaySound(4);
        MoveHighlight(eMove, true);
        return;
    }
    if (eMove == k_MOVE_SELECT || eMove == k_MOVE_BACK)
    {
        // The box holds the highlight from the start: with nothing typed, back leaves the page.
        if (m_iHighlight == static_cast<int32_t>(m_uNameBox) && !m_sName.IsEmpty())
        {
            RemoveLastCharacter();
            return;
        }
        PlaySound(1);
        pState->m_iPage = 5;
        return;
    }
    if (eMove != k_MOVE_VALIDATE)
    {
        return;
    }
    PlaySound(1);
    switch (GetHighlightedValue())
    {
    case 1:
    case 2:
    {
        // One direction drives both pickers, which keeps the car in step with the flag.
        const int32_t eDirection = GetHighlightedValue() == 1 ? k_MOVE_LEFT : k_MOVE_RIGHT;
        SFLB__ScrollerNext(m_uCountryPicker, eDirection);
        SFLB__ScrollerNext(m_uPreview, eDirection);
        break;
    }
    case 3:
        SFLB__ScrollerNext(m_uDifficultyPicker, k_MOVE_LEFT);
        break;
    case 4:
        SFLB__ScrollerNext(m_uDifficultyPicker, k_MOVE_RIGHT);
        break;
    case 5:
        pState->m_iPage = 5;
        break;
    case 6:
    {
        // The duplicate test comes last, as it searches the folder; a refusal leaves the page as
        // it is.
        if (m_sName.IsEmpty() || g_pGameLib == nullptr || ProfileExists(m_sName))
        {
            return;
        }
        // ToNarrow works on this copy, so m_sName stays as typed if the creation fails.
        lcStringAlloc sName(m_sName);
        sName.ToNarrow();
        // The picker counts from 0 but a profile stores difficulty from 1, so the first choice is
        // saved as 1. The list pages subtract the 1 again.
        if (!g_pGameLib->CreateProfile(sName, ScrollerGetValue(m_uCountryPicker),
                                       ScrollerGetValue(m_uDifficultyPicker) + 1))
        {
            return;
        }
        // Reached only once the profile has been created; slot 0 is the first local player.
        g_pGameLib->SelectProfile(0, sName, true);
        pState->m_iPage = 5;
        break;
    }
    default:
        break;
    }
}
