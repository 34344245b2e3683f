/*
 * Shows a list of map entries one page at a time, with a details panel for the entry whose line is
 * highlighted. Open creates the entries and a fixed set of line widgets, and paging only moves
 * m_iFirstEntry. Render then maps each line to entry m_iFirstEntry plus line, refills its texts
 * and flag, and draws. The per-line arrays hold widget indexes and run parallel to each other, so
 * they must be filled together in Open and emptied together in Close.
 */
#include "cmenuadditionalmap.h"

#include "cstringmanager.h"
#include "lcglobals.h"
#include "smenustate.h"

namespace
{
constexpr int32_t k_BACK = 1;
constexpr int32_t k_NEXT_PAGE = 2;
constexpr int32_t k_PREVIOUS_PAGE = 3;
constexpr int32_t k_FIRST_LINE = 4;
constexpr const char* k_DESCRIPTION = "Et bla et bla et bla et bla et bla et bla et bla et bla et "
                                      "bla et bla et bla et bla et bla";

// The built-in English text, whatever the language.
lcStringAlloc English(int32_t iId)
{
    // A null result for an unknown id becomes an empty text, so callers can append to it without a
    // check.
    const char* pText = cStringManager::GetBuiltInText(iId);
    lcStringAlloc sText;
    sText.AssignText(pText != nullptr ? pText : "");
    return sText;
}
} // namespace

// These arrays hold plain widget indexes, so freeing them destroys no widget; Close has to run
// first for that.
cMenuAdditionalMap::~cMenuAdditionalMap()
{
    m_auEntryTexts.FreeAll();
    m_auLineButtons.FreeAll();
    m_auLineFlags.FreeAll();
    m_auLineNames.FreeAll();
    m_auLineNamesHighlighted.FreeAll();
}

void cMenuAdditionalMap::FillTestEntries()
{
    m_asEntries.clear();
    for (uint32_t i = 0; i < k_TEST_ENTRIES; ++i)
    {
        sAdditionalMapEntry& r = m_asEntries.emplace_back();
        r.m_sName.Format("Test de map %u", i);
        // The country picks a flag by its index in the picture list of BuildLine, which has five
        // names; the remainder keeps it within 0 to 4, so index 7 would give 2, the third flag.
        r.m_eCountry = E_COUNTRIES(static_cast<int32_t>(i % 5));
        r.m_sDescription.AssignText(k_DESCRIPTION);
        r.m_sCarType.AssignText("Trucks");
        r.m_iTeamColor = 8;
        r.m_sMode.AssignText("Race");
    }
    // One description text per entry, added in entry order so that both arrays share an index.
    // They all sit at the same position and are created visible; Render hides them before drawing
    // and shows at most one.
    m_auEntryTexts.RemoveAll();
    for (uint32_t j = 0; j < k_TEST_ENTRIES; ++j)
    {
        m_auEntryTexts.Add(SFLB__CreateDescriptionT(m_asEntries[j].m_sDescription, P2d{750, 210},
                                                    true, true, 0, E_TEXT_ALIGN_LEFT));
    }
}

void cMenuAdditionalMap::Open(sMenuDatas*)
{
    FillTestEntries();
    CreateBackground("Menu_Fond_AdditionalMap_1024");
    CreateTitle(E_STRINGS(325), P2d{24, -40});
    for (uint32_t i = 0; i < k_LINES; ++i)
    {
        BuildLine(i);
    }
    lcStringAlloc sEmpty;
    m_uMapNameText = SFLB__CreateSubTitleT(sEmpty, P2d{763, 95}, true);
    m_uCarTypeText = SFLB__CreateDescriptionT(sEmpty, P2d{750, 360}, true, true, 0, E_TEXT_ALIGN_LEFT);
    m_uTeamColorText =
        SFLB__CreateDescriptionT(sEmpty, P2d{750, 390}, true, true, 0, E_TEXT_ALIGN_LEFT);
    m_uModeText = SFLB__CreateDescriptionT(sEmpty, P2d{750, 420}, true, true, 0, E_TEXT_ALIGN_LEFT);
    // A 1920 x 1200 shading centred on the reference frame.
    SFLB__CreateLabelT(sEmpty, "Menu_Fond_Degrade_Arcade", P2d{-448, -216}, true, 4, 4, 0, false);
    lcStringAlloc sCaption;
    GetString(E_STRINGS(289), sCaption);
    m_uPreviousPageButton = SFLB__CreateButtonT(
        "Menu_AddMap_Right_Back", "Menu_AddMap_Right_Back", "Menu_AddMap_Right_Highlight", sCaption,
        P2d{100, 601}, k_PREVIOUS_PAGE, 2);
    GetString(E_STRINGS(288), sCaption);
    m_uNextPageButton = SFLB__CreateButtonT("Menu_AddMap_Left_Back", "Menu_AddMap_Left_Back",
                                            "Menu_AddMap_Left_Highlight", sCaption, P2d{600, 601},
                                            k_NEXT_PAGE, 3);
    m_iFirstEntry = 0;
    SFLB__CreateButtonT("Menu_Bouton_Back_Off", "Menu_Bouton_Back_Off", "Menu_Bouton_Back_On",
                        sEmpty, P2d{885, 630}, k_BACK, 0);
    // With the first entry at 0 this turns no page; it only sets the state of the two page
    // buttons, so both must exist by now.
    PreviousPage();
}

void cMenuAdditionalMap::BuildLine(uint32_t uLine)
{
    const int32_t iY = 199 + 49 * static_cast<int32_t>(uLine);
    lcStringAlloc sEmpty;
    m_auLineButtons.Add(SFLB__CreateButtonT(
        "Menu_AdditionalMap_BackGround", "Menu_AdditionalMap_BackGround",
        "Menu_AdditionalMap_Highlight", sEmpty, P2d{-447, iY},
        k_FIRST_LINE + static_cast<int32_t>(uLine), 0));
    // Each line has two name texts, a plain one and one for the highlighted state 3 units higher;
    // ShowLine keeps exactly one of them visible.
    m_auLineNames.Add(
        SFLB__CreateDescriptionT(sEmpty, P2d{450, iY + 3}, true, true, 7, E_TEXT_ALIGN_CENTER));
    m_auLineNamesHighlighted.Add(
        SFLB__CreateDescriptionT(sEmpty, P2d{450, iY}, true, true, 3, E_TEXT_ALIGN_CENTER));
    m_auLineFlags.Add(BuildPictScroller(
        "Menu_Flags_Off", "Menu_Arrow_L_Off", "Menu_Arrow_L_On", 0, "Menu_Arrow_R_Off",
        "Menu_Arrow_R_On", 0,
        "Menu_Flags_Fr\nMenu_Flags_Ger\nMenu_Flag_Uk\nMenu_Flag_Us\nMenu_Flags_Ant", P2d{100, iY + 3},
        true));
}

// Enabled: shown and enabled; disabled: shown, not enabled. Either way without the highlight.
void cMenuAdditionalMap::SetPageButton(uint32_t uButton, bool bEnabled)
{
    ButtonSetStatus(uButton, bEnabled ? E_BUTTON_ENABLED : E_BUTTON_DISABLED);
}

// Steps forward only if an entry exists beyond the current page. With 8 lines and 20 entries, say,
// the first entry goes 0, 8, 16 and stays there, as 16 + 8 is not below 20.
void cMenuAdditionalMap::NextPage()
{
    const int32_t iCount = static_cast<int32_t>(m_asEntries.size());
    if (m_iFirstEntry + static_cast<int32_t>(k_LINES) < iCount)
    {
        m_iFirstEntry += k_LINES;
    }
    // Tested again after the step, so reaching the last page disables the button at once.
    if (m_iFirstEntry + static_cast<int32_t>(k_LINES) >= iCount)
    {
        SetPageButton(m_uNextPageButton, false);
    }
    // Only a disabled button is changed: setting a highlighted one to enabled would take its
    // highlight away.
    if (ButtonGetStatus(m_uPreviousPageButton) == E_BUTTON_DISABLED)
    {
        SetPageButton(m_uPreviousPageButton, true);
    }
}

void cMenuAdditionalMap::PreviousPage()
{
    const int32_t iCount = static_cast<int32_t>(m_asEntries.size());
    if (m_iFirstEntry > 0)
    {
        m_iFirstEntry -= k_LINES;
    }
    // The first entry starts at 0 and moves by whole pages, so stepping back lands exactly on 0.
    // Another starting value could skip past it and go negative.
    if (m_iFirstEntry == 0)
    {
        SetPageButton(m_uPreviousPageButton, false);
    }
    if (m_iFirstEntry + static_cast<int32_t>(k_LINES) < iCount)
    {
        if (ButtonGetStatus(m_uNextPageButton) == E_BUTTON_DISABLED)
        {
            SetPageButton(m_uNextPageButton, true);
        }
    }
    else
    {
        // Reached when all entries fit on the first page; both page buttons are then disabled.
        SetPageButton(m_uNextPageButton, false);
    }
}

void cMenuAdditionalMap::OnMove(int32_t eMove, int32_t, sMenuDatas* pState)
{
    switch (eMove)
    {
    // Up and down turn whole pages and leave the line highlight alone.
    case k_MOVE_UP:
        PreviousPage();
        break;
    case k_MOVE_DOWN:
        NextPage();
        break;
    case k_MOVE_SELECT:
    case k_MOVE_BACK:
        // No move reaches the Back button: without a pointer this is the way out.
        PlaySound(1);
        Leave(pState);
        break;
    case k_MOVE_VALIDATE:
        PlaySound(1);
        switch (GetHighlightedValue())
        {
        case k_BACK:
            Leave(pState);
            break;
        case k_NEXT_PAGE:
            NextPage();
            break;
        case k_PREVIOUS_PAGE:
            PreviousPage();
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
}

// Statuses 0 and 2 lead to page 24; for any other the next page is left unchanged and an error is
// reported.
void cMenuAdditionalMap::Leave(sMenuDatas* pState)
{
    if (pState->m_eWaitingRoomStatus == 0 || pState->m_eWaitingRoomStatus == 2)
    {
        pState->m_iPage = 24;
        return;
    }
    LC_ERROR("impossible waiting room status");
}

void cMenuAdditionalMap::ClearDetails()
{
    const lcStringAlloc sEmpty = English(0);
    for (uint32_t uText : {m_uMapNameText, m_uCarTypeText, m_uTeamColorText, m_uModeText})
    {
        TextUpdate(uText, sEmpty);
    }
    for (uint32_t i = 0; i < m_auEntryTexts.GetSize(); ++i)
    {
        TextSetVisible(m_auEntryTexts[i], false);
    }
}

// The caller must make sure that the entry exists, as the index is not checked here. Only the
// pointed line writes to the details panel, which ClearDetails has reset beforehand.
void cMenuAdditionalMap::ShowLine(uint32_t uLine, bool bPointed)
{
    const uint32_t uEntry = static_cast<uint32_t>(m_iFirstEntry) + uLine;
    const sAdditionalMapEntry& r = m_asEntries[uEntry];
    if (bPointed)
    {
        ButtonSetStatus(m_auLineButtons[uLine], E_BUTTON_HIGHLIGHTED);
        TextUpdate(m_auLineNamesHighlighted[uLine], r.m_sName);
        TextSetVisible(m_auLineNamesHighlighted[uLine], true);
        TextSetVisible(m_auLineNames[uLine], false);
        TextSetVisible(m_auEntryTexts[uEntry], true);
        TextUpdate(m_uMapNameText, r.m_sName);
        // Gives built-in text 187 followed by " : Trucks" for a test entry; the colour line below
        // is built the same way and ends in " : 8".
        lcStringAlloc sLine = English(187);
        sLine.AppendText(" : ");
        sLine.AppendText(r.m_sCarType.GetText());
        TextUpdate(m_uCarTypeText, sLine);
        sLine = English(292);
        lcStringAlloc sColor;
        sColor.Format(" : %d", r.m_iTeamColor);
        sLine.AppendText(sColor.GetText());
        TextUpdate(m_uTeamColorText, sLine);
        TextUpdate(m_uModeText, r.m_sMode);
    }
    else
    {
        ButtonSetStatus(m_auLineButtons[uLine], E_BUTTON_ENABLED);
        TextUpdate(m_auLineNames[uLine], r.m_sName);
        TextSetVisible(m_auLineNames[uLine], true);
        TextSetVisible(m_auLineNamesHighlighted[uLine], false);
    }
    ScrollerSetValue(m_auLineFlags[uLine], r.m_eCountry.Get());
    // Undoes the status 0 set by HideLine when a page turn brings the line back into use.
    SFLB__ScrollerSetStatus(m_auLineFlags[uLine], 1);
}

void cMenuAdditionalMap::HideLine(uint32_t uLine)
{
    TextSetVisible(m_auLineNames[uLine], false);
    TextSetVisible(m_auLineNamesHighlighted[uLine], false);
    ButtonSetStatus(m_auLineButtons[uLine], E_BUTTON_HIDDEN);
    SFLB__ScrollerSetStatus(m_auLineFlags[uLine], 0);
}

void cMenuAdditionalMap::Render(sMenuDatas*)
{
    // Read before the loop, because ShowLine changes button states and with them the highlight
    // this value comes from.
    const int32_t iPointed = GetHighlightedValue();
    ClearDetails();
    for (uint32_t i = 0; i < m_auLineButtons.GetSize(); ++i)
    {
        if (static_cast<uint32_t>(m_iFirstEntry) + i < m_asEntries.size())
        {
            ShowLine(i, iPointed == k_FIRST_LINE + static_cast<int32_t>(i));
        }
        else
        {
            HideLine(i);
        }
    }
    DrawWidgets();
}

void cMenuAdditionalMap::Close()
{
    m_asEntries.clear();
    m_auLineButtons.RemoveAll();
    m_auLineNames.RemoveAll();
    m_auLineNamesHighlighted.RemoveAll();
    m_auLineFlags.RemoveAll();
    m_auEntryTexts.RemoveAll();
    SFLB__CloseAll();
}
