/*
 * Lists the stored profiles and assigns the chosen one to a local player; its static helpers also
 * serve the delete page. BuildList reads each profile file into an entry with a button and medal
 * labels, ShowEntry displays one entry's details at each drawing, and MoveOrBack handles the moves
 * common to both pages. They are tied together by one rule: a button's value minus the page's
 * first value is the index of its entry. A page must therefore pass the same first value to
 * BuildList and ShowEntry.
 */
#include "cmenuprofileload.h"

#include <cstring>

#include "cdatabank.h"
#include "cengines.h"
#include "cgamelib.h"
#include "ciniloader.h"
#include "cmenuoptions.h"
#include "lcstringvector.h"
#include "smenustate.h"

namespace
{
// The order matches auCounts in BuildList and m_auMedalLabels: gold, silver, bronze.
const char* const k_apMEDALS[3] = {"Menu_Medal_Gold", "Menu_Medal_Silver", "Menu_Medal_Bronze"};
} // namespace

cMenuProfileLoad::~cMenuProfileLoad()
{
    m_asEntries.FreeAll();
}

void cMenuProfileLoad::BuildList(cMenu& rMenu, lcArray<sProfileListEntry>& rEntries,
                                 int32_t iFirstValue, bool bButtonFirst)
{
    // Without this, opening the page again would add the profiles to the old entries, whose label
    // indexes are stale.
    rEntries.RemoveAll();
    lcStringVector asFiles;
    cMenuOptions::ListProfileFiles(&asFiles);
    P2d tPos{110, 350};
    int32_t iValue = iFirstValue;
    for (uint32_t i = 0; i < asFiles.Size(); ++i)
    {
        lcStringAlloc sName = asFiles[i].RemoveExtension();
        if (sName.IsEmpty() || g_pGameLib == nullptr)
        {
            // Skipping a file advances neither the value nor the position, so the list has no gap
            // and values still match entry indexes.
            continue;
        }
        sPlayerProfile sProfile;
        sProfile.m_sPlayerInfo.Reset();
        sProfile.ResetPrivateInfo();
        if (!g_pGameLib->LoadProfileFile(sProfile, sName))
        {
            continue;
        }
        sProfileListEntry sEntry;
        sEntry.m_sName.AssignString(sName);
        sEntry.m_eCountry = sProfile.m_sPlayerInfo.eCountry;
        // Stored difficulties start at 1 and the scroller at 0, so a stored 1 becomes 0.
        sEntry.m_iDifficulty = sProfile.m_sPlayerInfo.m_iDifficulty - 1;
        uint32_t auCounts[3] = {0, 0, 0}; // gold, silver, bronze
        for (int32_t iStatus : sProfile.m_aiChallenges)
        {
            if (iStatus >= 2 && iStatus <= 4)
            {
                // Status 4 counts as gold (index 0), 3 as silver (1) and 2 as bronze (2); other
                // statuses earn no medal.
                ++auCounts[4 - iStatus];
            }
        }
        if (bButtonFirst)
        {
            rMenu.SFLB__CreateButtonT("Menu_Boite_Grande_Off", "Menu_Boite_Grande_Off",
                                      "Menu_Boite_Grande_On", sName, tPos, iValue, 4);
        }
        for (uint32_t j = 0; j < 3; ++j)
        {
            lcStringAlloc sCount;
            sCount.Format("%u x", auCounts[j]);
            // The labels of every profile share the same three places, x 550, 630 and 710, so they
            // would overlap if ShowEntry did not hide all but one set.
            sEntry.m_auMedalLabels[j] = rMenu.SFLB__CreateLabelMedal(
                sCount, k_apMEDALS[j], P2d{550 + 80 * static_cast<int32_t>(j), 550}, true);
        }
        if (!bButtonFirst)
        {
            rMenu.SFLB__CreateButtonT("Menu_Boite_Grande_Off", "Menu_Boite_Grande_Off",
                                      "Menu_Boite_Grande_On", sName, tPos, iValue, 4);
        }
        sProfile.m_aLevelRecords.FreeAll();
        rEntries.Add(sEntry);
        // Advances together with the added entry: from a first value of 3, the second profile gets
        // value 4 and y 385.
        ++iValue;
        tPos.y += 35;
    }
}

void cMenuProfileLoad::ShowEntry(cMenu& rMenu, lcArray<sProfileListEntry>& rEntries,
                                 uint32_t uPreview, uint32_t uDifficulty, int32_t iFirstValue,
                                 const char* pShownName)
{
    // Hiding every label first means the previously shown entry need not be remembered.
    for (uint32_t i = 0; i < rEntries.GetSize(); ++i)
    {
        for (uint32_t uLabel : rEntries[i].m_auMedalLabels)
        {
            rMenu.TextSetVisible(uLabel, false);
        }
    }
    const int32_t iHighlight = rMenu.GetHighlight();
    int32_t iEntry = -1;
    if (iHighlight >= 0 && static_cast<uint32_t>(iHighlight) < rMenu.GetButtonCount())
    {
        // With a first value of 3, value 4 gives entry 1, while Back (2) gives -1 and so counts as
        // no entry.
        iEntry = rMenu.GetButton(static_cast<uint32_t>(iHighlight)).m_iValue - iFirstValue;
    }
    if (iEntry < 0 || static_cast<uint32_t>(iEntry) >= rEntries.GetSize())
    {
        // No profile under the highlight: the one the page names (the slot's own) rather than
        // the pickers' first values, which belong to no profile.
        iEntry = -1;
        // A null name ends the loop before its first pass. The comparison is exact, case included.
        for (uint32_t i = 0; pShownName != nullptr && i < rEntries.GetSize(); ++i)
        {
            if (std::strcmp(rEntries[i].m_sName.GetText(), pShownName) == 0)
            {
                iEntry = static_cast<int32_t>(i);
            }
        }
        // The medals stay hidden here, and the two pickers keep the values they last had.
        if (iEntry < 0)
        {
            return;
        }
    }
    const sProfileListEntry& r = rEntries[static_cast<uint32_t>(iEntry)];
    rMenu.ScrollerSetValue(uPreview, r.m_eCountry.Get());
    rMenu.ScrollerSetValue(uDifficulty, r.m_iDifficulty);
    for (uint32_t uLabel : r.m_auMedalLabels)
    {
        rMenu.TextSetVisible(uLabel, true);
    }
}

// Returns true when the move needs nothing more from the caller. Left and right also give true, so
// they are swallowed, and only validation gets through as false.
bool cMenuProfileLoad::MoveOrBack(cMenu& rMenu, int32_t eMove, sMenuDatas* pState)
{
    if (eMove == k_MOVE_UP || eMove == k_MOVE_DOWN)
    {
        PlaySound(4);
        rMenu.MoveHighlight(eMove, true);
        return true;
    }
    if (eMove == k_MOVE_SELECT || eMove == k_MOVE_BACK)
    {
        PlaySound(1);
        pState->m_iPage = 5;
        return true;
    }
    return eMove != k_MOVE_VALIDATE;
}

void cMenuProfileLoad::Open(sMenuDatas*)
{
    CreateBackground("Menu_Fond_Options_1920");
    CreateTitle(E_STRINGS(17), P2d{50, 30});
    // Values 0 and 1 are the slot arrows and 2 is Back, which is why the profiles start at 3
    // below.
    m_uSlotPicker = BuildScroller("Menu_Boite_Grande_Off", "Menu_Arrow_L_Off", "Menu_Arrow_L_On", 0,
                                  "Menu_Arrow_R_Off", "Menu_Arrow_R_On", 1, E_STRINGS(25),
                                  P2d{110, 300}, true, false);
    CreateButton("Menu_Bouton_Back_Off", "Menu_Bouton_Back_On", E_STRINGS(0), P2d{885, 630}, 2, 0);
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
    BuildList(*this, m_asEntries, 3, false);
}

void cMenuProfileLoad::Render(sMenuDatas*)
{
    const cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    const int32_t iSlot = ScrollerGetValue(m_uSlotPicker);
    // Stays null when there is no data bank or the slot is outside the name array; ShowEntry then
    // has no name to fall back on. Otherwise, with the highlight on a slot arrow, the page shows
    // the profile that slot uses now, and stepping the slot changes it at the next drawing.
    const char* pActive = pEngines != nullptr && pEngines->GetDataBank() != nullptr &&
                                  iSlot >= 0 && iSlot < static_cast<int32_t>(k_MAX_LOCAL_PLAYERS)
                              ? pEngines->GetDataBank()->m_sOptions.m_asProfileNames[iSlot].GetText()
                              : nullptr;
    ShowEntry(*this, m_asEntries, m_uPreview, m_uDifficulty, 3, pActive);
    DrawWidgets();
}

void cMenuProfileLoad::OnMove(int32_t eMove, int32_t, sMenuDatas* pState)
{
    if (MoveOrBack(*this, eMove, pState))
    {
        return;
    }
    PlaySound(1);
    const int32_t iValue = GetHighlightedValue();
    if (iValue == 0 || iValue == 1)
    {
        // Changing the slot keeps the page open, so a profile can then be picked for it.
        SFLB__ScrollerNext(m_uSlotPicker, iValue == 0 ? k_MOVE_LEFT : k_MOVE_RIGHT);
    }
    else if (iValue == 2)
    {
        pState->m_iPage = 5;
    }
    else if (iValue >= 3 && static_cast<uint32_t>(iValue - 3) < m_asEntries.GetSize() &&
             g_pGameLib != nullptr)
    {
        lcStringAlloc sName;
        sName.AssignText(m_asEntries[static_cast<uint32_t>(iValue - 3)].m_sName.GetText());
        // The slot picker's position is the index of the local player who gets the profile.
        g_pGameLib->SelectProfile(static_cast<uint32_t>(ScrollerGetValue(m_uSlotPicker)), sName,
                                  true);
        pState->m_iPage = 5;
    }
}
