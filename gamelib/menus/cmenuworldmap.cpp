/*
 * Builds and runs the page where a challenge is picked on a grid map split into two tiers. Open
 * creates the widgets of both tiers once; SwitchTier then only shows or hides them by
 * IsProChallenge and swaps the background, while Render shows each frame the details of the
 * highlighted button. Challenge states come from the profile of local player 0, and button values
 * tell Validate whether to go back, turn the page or start a challenge. StartChallenge records the
 * tier in the menu state so that the next Open returns to it.
 */
#include "cmenuworldmap.h"

#include <cstdio>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "lcglobals.h"
#include "lcstring.h"
#include "smenustate.h"

namespace
{
// These two values must stay below k_FIRST_CHALLENGE_VALUE: Render takes every value from there up
// as a challenge.
constexpr int32_t k_VALUE_BACK = 1;
constexpr int32_t k_VALUE_PAGE = 2;

// Where the fixed unlocks of the championship results are announced.
struct sHardCodedMarker
{
    uint32_t m_uChallenge; // the button it sits by
    // The marker is made only while this challenge is locked in the profile.
    int32_t m_eTarget;
    const char* m_pPicture;
    // Column and line are grid steps, not pixels; Grid converts them.
    int32_t m_iColumn;
    int32_t m_iLine;
};
constexpr sHardCodedMarker k_aHARD_CODED_MARKERS[] = {
    {1, 40, "Menu_Unlock_Silver", 3, 7},
    {5, 40, "Menu_Unlock_Silver", 6, 10},
    {22, 41, "Menu_Unlock_Silver", 6, 22},
    {23, 45, "Menu_Unlock_Gold", 9, 4},
};

// The order is that of the challenge status, which RefreshChallengeStates passes as the scroller
// value: 0 locked, 1 unlocked, 2 bronze, 3 silver, 4 gold.
constexpr const char* k_MEDAL_PICTURES =
    "Menu_Medal_Locked\nMenu_Medal_Unlocked\nMenu_Medal_Bronze\nMenu_Medal_Silver\nMenu_Medal_Gold";
// The order must match the results of GetChallengeCountry, 0 to 4, since Render passes them to the
// scroller unchanged.
constexpr const char* k_FLAG_PICTURES =
    "Menu_Flags_Fr\nMenu_Flags_Ger\nMenu_Flag_Uk\nMenu_Flag_Us\nMenu_Flags_Ant";

// Null as long as there are no engines, so each caller tests the result before reading a profile.
cDataBank* DataBank()
{
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    return pEngines != nullptr ? pEngines->GetDataBank() : nullptr;
}

// The raw profile state of local player 0, and whether every challenge counts as unlocked.
int32_t RawStatus(int32_t eChallenge)
{
    // The range is checked before the profile array is indexed. With no data bank, or outside 0 to
    // 45, the answer is 0, which reads as locked.
    cDataBank* pBank = DataBank();
    if (pBank == nullptr || eChallenge < 0 || eChallenge >= 46)
    {
        return 0;
    }
    return pBank->GetPlayerProfile(0).m_aiChallenges[eChallenge];
}

bool AllChallenges()
{
    cDataBank* pBank = DataBank();
    return pBank != nullptr && pBank->GetPlayerProfile(0).m_uFlag0 != 0; // every challenge
}

bool AllBonuses()
{
    cDataBank* pBank = DataBank();
    return pBank != nullptr && pBank->GetPlayerProfile(0).m_uFlag1 != 0; // every bonus
}

// A challenge's unlock still to be announced: its target is locked and no cheat opened it.
bool TargetStillLocked(int32_t eTarget)
{
    return RawStatus(eTarget) == 0 && !AllChallenges();
}

P2d Grid(int32_t iColumn, int32_t iLine)
{
    // Grid place (0, 0) lies at pixel (80, 160); each column or line adds k_GRID pixels.
    return P2d{80 + cMenuWorldMap::k_GRID * iColumn, 160 + cMenuWorldMap::k_GRID * iLine};
}

// Null without a client simulation; the widgets are then still created, at grid place (0, 0) and
// without pictures.
const sChampionshipLayout* Layout(uint32_t uChallenge)
{
    const cClientSim* pClient = g_sMenuGlobals.m_pClientSim;
    return pClient != nullptr ? &pClient->GetChampionshipLayout(uChallenge) : nullptr;
}
} // namespace

cMenuWorldMap::~cMenuWorldMap()
{
    m_asMarkers.RemoveAll();
}

// ---- Challenge facts.

int32_t cMenuWorldMap::GetChallengeStatus(int32_t eChallenge)
{
    // The all-challenges flag only lifts 0 to 1. A status of 2 to 4 is returned as it is, so
    // medals already won stay visible.
    const int32_t iStatus = RawStatus(eChallenge);
    return iStatus == 0 && AllChallenges() ? 1 : iStatus;
}

bool cMenuWorldMap::IsProChallenge(int32_t eChallenge)
{
    // The exceptions come first because the rule below would put them in the other tier: 5, 15 and
    // 16 end in 5 or 6 yet are amateur, while 11, 23 and 24 end in 4 or less yet are pro.
    if (eChallenge == 5 || eChallenge == 15 || eChallenge == 16)
    {
        return false;
    }
    if (eChallenge == 11 || eChallenge == 23 || eChallenge == 24)
    {
        return true;
    }
    // In each ten the last digits 0 to 4 are amateur and 5 to 9 pro, so 2 is amateur and 37 is
    // pro. From 40 on only 40 to 42 are amateur.
    const int32_t iInTen = eChallenge % 10;
    const bool bAmateur = eChallenge >= 40 ? eChallenge <= 42 : iInTen <= 4;
    return !bAmateur;
}

int32_t cMenuWorldMap::GetChallengeCountry(int32_t eChallenge)
{
    // The second and third tens are swapped against the flag list. Challenge 23 has tens 2, which
    // gives 1, the German flag; 50 and above fall back to 4.
    static constexpr int32_t k_aBY_TENS[5] = {0, 2, 1, 3, 4}; // FR, UK, DE, US, the Antarctic
    const int32_t iTens = eChallenge / 10;
    return iTens >= 0 && iTens < 5 ? k_aBY_TENS[iTens] : 4;
}

const char* cMenuWorldMap::GetMarkerPicture(int32_t iCondition)
{
    // Conditions use the same numbers as the medal statuses. Null for the others makes AddMarker
    // skip the marker.
    switch (iCondition)
    {
    case 2:
        return "Menu_Medal_Bronze";
    case 3:
        return "Menu_Medal_Silver";
    case 4:
        return "Menu_Medal_Gold";
    default:
        return nullptr;
    }
}

uint32_t cMenuWorldMap::GetAdventureComputers(int32_t iRecommendedPlayers)
{
    // The player takes one slot of eight: a count of 0 must not wrap, nor ask past the slots.
    if (iRecommendedPlayers <= 1)
    {
        return 0;
    }
    // A level recommending 6 players gets 5 computers; one recommending 12 gets 7, which fills the
    // eight slots.
    return iRecommendedPlayers > 8 ? 7u : static_cast<uint32_t>(iRecommendedPlayers - 1);
}

// ---- Building.

void cMenuWorldMap::Open(sMenuDatas* pState)
{
    // Label ids from an earlier opening must not stay in the list, since SwitchTier sets the
    // visibility of each one it finds.
    m_asMarkers.RemoveAll();
    // SwitchTier below destroys this background and creates the one of the tier it shows.
    CreateBackground("Menu_Fond_World_pro_1920");
    switch (pState->m_eWaitingRoomStatus)
    {
    case 0:
        CreateTitle(E_STRINGS(5), P2d{20, 0});
        break;
    case 1:
        CreateTitle(E_STRINGS(6), P2d{20, 0});
        break;
    case 2:
        CreateTitle(E_STRINGS(66), P2d{20, 0});
        break;
    default:
        break;
    }
    CreatePageButtons();
    for (uint32_t i = 0; i < k_CHALLENGES; ++i)
    {
        CreateChallengeWidgets(i, pState);
    }
    // Needs the buttons and medal pickers that the loop above has created.
    RefreshChallengeStates();
    CreateMedalCounts();
    m_uFlagPicker = BuildPictScroller("Menu_Flags_Off", "Menu_Arrow_L_Off", "Menu_Arrow_L_On", -1,
                                      "Menu_Arrow_R_Off", "Menu_Arrow_R_On", -1, k_FLAG_PICTURES,
                                      P2d{500, 70}, false);
    SFLB__ScrollerSetStatus(m_uFlagPicker, E_BUTTON_HIDDEN);
    // SwitchTier flips this flag, so starting from true makes the first call show the amateur
    // tier. A second call brings back the pro tier when the last challenge was started from there.
    m_bPro = true;
    // The hint labels must exist before SwitchTier, which sets their visibility.
    CreateHints();
    SwitchTier();
    if (pState->m_bWorldMapPro)
    {
        SwitchTier();
    }
    if (!IsPadInUse())
    {
        return;
    }
    // Coming back from the waiting room, the pad highlight returns to the challenge chosen there.
    // If that number is out of range, the highlight stays where SwitchTier left it.
    if (pState->m_iPreviousPage == 22)
    {
        const int32_t iButton = FindChallengeButton(pState->m_eWaitingRoomChallenge);
        if (iButton >= 0)
        {
            TakeHighlight(static_cast<uint32_t>(iButton));
        }
        return;
    }
    HighlightUnlockedOfPage();
}

void cMenuWorldMap::CreatePageButtons()
{
    lcStringAlloc sCaption;
    GetString(E_STRINGS(78), sCaption);
    // Next and Rewind carry the same value, because turning the page is a toggle and SwitchTier
    // shows just one of them at a time.
    m_uNextButton = SFLB__CreateButtonT("Menu_Bouton_Next_Off", "Menu_Bouton_Next_Off",
                                        "Menu_Bouton_Next_On", sCaption, P2d{885, 630},
                                        k_VALUE_PAGE, 1);
    GetString(E_STRINGS(79), sCaption);
    m_uRewindButton = SFLB__CreateButtonT("Menu_Bouton_Rewind_Off", "Menu_Bouton_Rewind_Off",
                                          "Menu_Bouton_Rewind_On", sCaption, P2d{3, 630},
                                          k_VALUE_PAGE, 0);
    // Rewind and Back share the place (3, 630), so they must not be visible together: Rewind
    // belongs to the pro tier, Back to the amateur tier.
    ButtonSetStatus(m_uRewindButton, E_BUTTON_HIDDEN);
    GetString(E_STRINGS(3), sCaption);
    m_uBackButton = SFLB__CreateButtonT("Menu_Bouton_Back_Off", "Menu_Bouton_Back_Off",
                                        "Menu_Bouton_Back_On", sCaption, P2d{3, 630},
                                        k_VALUE_BACK, 0);
}

void cMenuWorldMap::CreateChallengeWidgets(uint32_t uChallenge, const sMenuDatas* pState)
{
    const sChampionshipLayout* pLayout = Layout(uChallenge);
    const P2d tPos = pLayout != nullptr ? Grid(pLayout->m_iColumn, pLayout->m_iLine) : Grid(0, 0);
    const int32_t iChallenge = static_cast<int32_t>(uChallenge);
    const int32_t iStatus = GetChallengeStatus(iChallenge);
    if (g_sMenuGlobals.m_pEngines != nullptr && DataBank() != nullptr)
    {
        g_sMenuGlobals.m_pEngines->GetLevelFileName(E_CHALLENGES(iChallenge));
    }
    const char* pPicture = "";
    // The picture is chosen once, at creation. The same one serves as the first two button
    // pictures, so a locked challenge keeps its disabled look even when SwitchTier enables its
    // button.
    if (pLayout != nullptr)
    {
        pPicture = iStatus != 0 ? pLayout->m_sBackground.GetText()
                                : pLayout->m_sBackgroundDisabled.GetText();
    }
    // Render and Validate subtract k_FIRST_CHALLENGE_VALUE again to get the challenge number.
    m_auChallengeButton[uChallenge] =
        SFLB__CreateButtonT(pPicture, pPicture, "", lcStringAlloc(), tPos,
                            iChallenge + k_FIRST_CHALLENGE_VALUE, 4);
    const lcStringAlloc sEmpty;
    m_auHighlightLabel[uChallenge] = SFLB__CreateLabelT(
        sEmpty, "Menu_Challenge_Highlight", P2d{tPos.x - 11, tPos.y - 11}, false, 1, 4, 0, false);
    // The names are consecutive strings: challenge 3 uses string 84. All of them sit at the same
    // place, and Render shows one at most.
    m_auNameText[uChallenge] =
        CreateDescription(E_STRINGS(81 + iChallenge), P2d{580, 75}, false, false, 0, 0);
    // Markers are made only in an adventure and only around a challenge already open. This must
    // come after the button is created, because AddMarker measures it.
    if (pState->m_eWaitingRoomStatus == 1 && iStatus != 0 && pLayout != nullptr)
    {
        AddUnlockMarkers(uChallenge, *pLayout);
    }
    m_auMedalPicker[uChallenge] =
        BuildPictScroller("Menu_Medal_Locked", "Menu_Arrow_L_Off", "Menu_Arrow_L_On", -1,
                          "Menu_Arrow_R_Off", "Menu_Arrow_R_On", -1, k_MEDAL_PICTURES,
                          P2d{tPos.x - 10, tPos.y - 10}, true);
    SFLB__ScrollerSetStatus(m_auMedalPicker[uChallenge], E_BUTTON_DISABLED);
    // The previews share one place too, and each uses the third preview picture of its layout.
    m_auPreviewLabel[uChallenge] =
        SFLB__CreateLabelT(sEmpty, pLayout != nullptr ? pLayout->m_asPreviews[2].GetText() : "",
                           P2d{850, 30}, false, 1, 4, 0, false);
}

void cMenuWorldMap::AddUnlockMarkers(uint32_t uChallenge, const sChampionshipLayout& rLayout)
{
    for (uint32_t u = 0; u < rLayout.m_asUnlocks.GetSize(); ++u)
    {
        const sChampionshipUnlock& r = rLayout.m_asUnlocks[u];
        // Checked only while the page is being opened, so a marker for a target unlocked later
        // goes away at the next Open.
        if (TargetStillLocked(r.m_eChallenge))
        {
            AddMarker(uChallenge, GetMarkerPicture(r.m_iCondition), r.m_iPosX, r.m_iPosY);
        }
    }
    AddHardCodedUnlockMarkers(uChallenge);
    cDataBank* pBank = DataBank();
    for (uint32_t u = 0; u < rLayout.m_asBonusUnlocks.GetSize(); ++u)
    {
        const sChampionshipBonusUnlock& r = rLayout.m_asBonusUnlocks[u];
        // A bonus number outside 0 to 11 gets no marker, which also keeps the profile array from
        // being read out of bounds.
        const bool bKnown = r.m_iBonus >= 0 && r.m_iBonus < 12;
        // Bonuses have their own cheat flag; the all-challenges flag does not hide these markers.
        if (bKnown && pBank != nullptr && pBank->GetPlayerProfile(0).m_aiBonus[r.m_iBonus] == 0 &&
            !AllBonuses())
        {
            AddMarker(uChallenge, GetMarkerPicture(r.m_iCondition), r.m_iPosX, r.m_iPosY);
        }
    }
}

void cMenuWorldMap::AddHardCodedUnlockMarkers(uint32_t uChallenge)
{
    for (const sHardCodedMarker& r : k_aHARD_CODED_MARKERS)
    {
        if (r.m_uChallenge == uChallenge && TargetStillLocked(r.m_eTarget))
        {
            AddMarker(uChallenge, r.m_pPicture, r.m_iColumn, r.m_iLine);
        }
    }
}

// Sits at the grid place offset by half this challenge's button plus 8 pixels, so that the
// medal covers the lower right of the button placed there. A condition with no medal picture
// shows nothing, so no marker is made for it.
void cMenuWorldMap::AddMarker(uint32_t uChallenge, const char* pPicture, int32_t iColumn,
                              int32_t iLine)
{
    if (pPicture == nullptr)
    {
        return;
    }
    const uint32_t uOff = m_asButtons[m_auChallengeButton[uChallenge]].m_uOff;
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    if (pEngines == nullptr || pEngines->GetHUD(uOff) == nullptr)
    {
        LC_ASSERT(false, "pChallengeButton");
    }
    int32_t iW = 0, iH = 0;
    ElementSize(uOff, iW, iH);
    const P2d tGrid = Grid(iColumn, iLine);
    // With a button of 60 x 40 pixels the marker lies 38 pixels right of and 28 below the grid
    // place.
    const P2d tPos = {tGrid.x + iW / 2 + 8, tGrid.y + iH / 2 + 8};
    sUnlockMarker sMarker;
    sMarker.uLabel = SFLB__CreateLabelT(lcStringAlloc(), pPicture, tPos, true, 1, 4, 0, false);
    // The tier is that of the challenge announcing the unlock, not of its target, so the marker is
    // shown and hidden together with the button it belongs to.
    sMarker.bPro = IsProChallenge(static_cast<int32_t>(uChallenge));
    m_asMarkers.Add(sMarker);
}

void cMenuWorldMap::RefreshChallengeStates()
{
    for (uint32_t i = 0; i < k_CHALLENGES; ++i)
    {
        const int32_t iStatus = GetChallengeStatus(static_cast<int32_t>(i));
        ScrollerSetValue(m_auMedalPicker[i], iStatus);
        ButtonSetStatus(m_auChallengeButton[i], iStatus != 0 ? E_BUTTON_ENABLED : E_BUTTON_DISABLED);
    }
}

void cMenuWorldMap::CreateMedalCounts()
{
    static const char* const k_apMEDALS[3] = {"Menu_Medal_Gold", "Menu_Medal_Silver",
                                              "Menu_Medal_Bronze"};
    uint32_t auCounts[3] = {0, 0, 0};
    for (uint32_t i = 0; i < k_CHALLENGES; ++i)
    {
        const int32_t iStatus = GetChallengeStatus(static_cast<int32_t>(i));
        if (iStatus >= 2 && iStatus <= 4)
        {
            // Turns the status into an index of k_apMEDALS: gold 4 gives 0, silver 3 gives 1,
            // bronze 2 gives 2. Both tiers are counted together.
            ++auCounts[4 - iStatus];
        }
    }
    for (uint32_t m = 0; m < 3; ++m)
    {
        // Ten digits, the two characters after them and the terminator take 13 bytes, so any
        // 32-bit count fits.
        char aText[16];
        std::snprintf(aText, sizeof(aText), "%u x", auCounts[m]);
        m_auMedalCountLabel[m] = SFLB__CreateLabelMedal(
            lcStringAlloc(aText), k_apMEDALS[m], P2d{960, 165 + 30 * static_cast<int32_t>(m)}, true);
    }
}

void cMenuWorldMap::CreateHints()
{
    const lcStringAlloc sEmpty;
    // LB and B nearly overlap, but SwitchTier shows LB only on the pro tier and B only on the
    // amateur tier.
    m_uLabelLB = SFLB__CreateLabelT(sEmpty, "Controls_Joypad_LB", P2d{23, 586}, true, 2, 4, 0, false);
    m_uLabelRB = SFLB__CreateLabelT(sEmpty, "Controls_Joypad_RB", P2d{907, 586}, true, 2, 4, 0, false);
    m_uLabelB = SFLB__CreateLabelT(sEmpty, "Controls_Joypad_B", P2d{29, 586}, true, 2, 4, 0, false);
}

// ---- Pages.

void cMenuWorldMap::SwitchTier()
{
    // The flag is flipped first; everything below is derived from the new value, so one call
    // brings all widgets into line with the tier.
    m_bPro = !m_bPro;
    const bool bPad = IsPadInUse();
    if (m_bPro)
    {
        ButtonSetStatus(m_uRewindButton, E_BUTTON_ENABLED);
        ButtonSetStatus(m_uRewindButton, E_BUTTON_HIGHLIGHTED);
        ButtonSetStatus(m_uNextButton, E_BUTTON_HIDDEN);
        ButtonSetStatus(m_uBackButton, E_BUTTON_HIDDEN);
    }
    else
    {
        ButtonSetStatus(m_uNextButton, E_BUTTON_ENABLED);
        ButtonSetStatus(m_uNextButton, E_BUTTON_HIGHLIGHTED);
        ButtonSetStatus(m_uRewindButton, E_BUTTON_HIDDEN);
        ButtonSetStatus(m_uBackButton, E_BUTTON_ENABLED);
    }
    TextSetVisible(m_uLabelLB, bPad && m_bPro);
    TextSetVisible(m_uLabelRB, bPad && !m_bPro);
    TextSetVisible(m_uLabelB, bPad && !m_bPro);
    for (uint32_t u = 0; u < m_asMarkers.GetSize(); ++u)
    {
        TextSetVisible(m_asMarkers[u].uLabel, m_asMarkers[u].bPro == m_bPro);
    }
    for (uint32_t i = 0; i < k_CHALLENGES; ++i)
    {
        const bool bOnPage = IsProChallenge(static_cast<int32_t>(i)) == m_bPro;
        // Locked challenges of the page are enabled as well, which replaces the status set by
        // RefreshChallengeStates.
        ButtonSetStatus(m_auChallengeButton[i], bOnPage ? E_BUTTON_ENABLED : E_BUTTON_HIDDEN);
        SFLB__ScrollerSetStatus(m_auMedalPicker[i], bOnPage ? E_BUTTON_DISABLED : E_BUTTON_HIDDEN);
    }
    // The old background goes before the new one is created, so two never exist at once.
    DestroyElement(m_uBackgroundID);
    CreateBackground(m_bPro ? "Menu_Fond_World_pro_1920" : "Menu_Fond_World_amateur_1920");
    if (bPad)
    {
        // The highlight may still be on a button of the tier just hidden, so a pad is moved to the
        // new page.
        HighlightUnlockedOfPage();
    }
    // Height comes first and width last. When there is no window rectangle, or its last value is
    // not above 0, the reference size takes its place.
    const int32_t aiReference[4] = {k_REFERENCE_HEIGHT, 0, 0, k_REFERENCE_WIDTH};
    const int32_t* pWindow = g_pGameLib != nullptr ? g_pGameLib->GetRenderRect() : nullptr;
    RefreshScales(aiReference, pWindow != nullptr && pWindow[3] > 0 ? pWindow : aiReference);
}

// Every challenge of the page that the profile opened takes the highlight in turn: the last one
// keeps it.
void cMenuWorldMap::HighlightUnlockedOfPage()
{
    for (uint32_t i = 0; i < k_CHALLENGES; ++i)
    {
        const int32_t iChallenge = static_cast<int32_t>(i);
        // Reads the raw status, so challenges opened only by the all-challenges flag are passed
        // over. If the page has none opened by the profile, the highlight does not move.
        if (IsProChallenge(iChallenge) == m_bPro && RawStatus(iChallenge) > 0)
        {
            TakeHighlight(m_auChallengeButton[i]);
        }
    }
}

int32_t cMenuWorldMap::FindChallengeButton(int32_t eChallenge) const
{
    // The result is an index into m_asButtons, so -1 cannot be mistaken for a button.
    if (eChallenge < 0 || eChallenge >= static_cast<int32_t>(k_CHALLENGES))
    {
        return -1;
    }
    return static_cast<int32_t>(m_auChallengeButton[eChallenge]);
}

// ---- Frames and moves.

void cMenuWorldMap::Render(sMenuDatas*)
{
    // Everything tied to the highlight is hidden first and then shown for one challenge, so the
    // previous highlight need not be remembered.
    for (uint32_t i = 0; i < k_CHALLENGES; ++i)
    {
        TextSetVisible(m_auNameText[i], false);
        TextSetVisible(m_auHighlightLabel[i], false);
        TextSetVisible(m_auPreviewLabel[i], false);
    }
    SFLB__ScrollerSetStatus(m_uFlagPicker, E_BUTTON_HIDDEN);
    const int32_t iValue =
        m_iHighlight >= 0 ? m_asButtons[static_cast<uint32_t>(m_iHighlight)].m_iValue : -1;
    if (iValue >= k_FIRST_CHALLENGE_VALUE)
    {
        const uint32_t uChallenge = static_cast<uint32_t>(iValue - k_FIRST_CHALLENGE_VALUE);
        ScrollerSetValue(m_uFlagPicker, GetChallengeCountry(static_cast<int32_t>(uChallenge)));
        SFLB__ScrollerSetStatus(m_uFlagPicker, E_BUTTON_DISABLED);
        TextSetVisible(m_auNameText[uChallenge], true);
        TextSetVisible(m_auHighlightLabel[uChallenge], true);
        TextSetVisible(m_auPreviewLabel[uChallenge], true);
    }
    // Drawn last, so that the visibility set above already counts for this frame.
    DrawWidgets();
}

void cMenuWorldMap::Close()
{
    cMenu::Close();
    m_asMarkers.RemoveAll();
}

void cMenuWorldMap::OnMove(int32_t eMove, int32_t, sMenuDatas* pState)
{
    // The input device may have changed since the last SwitchTier, so the page hints are set again
    // on every move.
    const bool bPad = IsPadInUse();
    TextSetVisible(m_uLabelLB, bPad && m_bPro);
    TextSetVisible(m_uLabelRB, bPad && !m_bPro);
    if (bPad)
    {
        // Done before the move is handled, so a pad move starts from a challenge even if the
        // pointer left the highlight on a page or back button.
        KeepPadHighlightOnChallenges();
    }
    switch (eMove)
    {
    case k_MOVE_LEFT:
    case k_MOVE_RIGHT:
    case k_MOVE_UP:
    case k_MOVE_DOWN:
        MoveOnMap(eMove);
        break;
    case k_MOVE_VALIDATE:
        Validate(pState);
        break;
    case k_MOVE_SELECT:
    // Leaves the map from either tier; going back does not pass through the amateur page first.
    case k_MOVE_BACK:
        GoBack(pState);
        break;
    case k_MOVE_PREVIOUS_PAGE:
        // SwitchTier is a toggle, so without this test "previous" on the amateur page would turn
        // to the pro page. The next-page move has the opposite test.
        if (m_bPro)
        {
            SwitchTier();
        }
        break;
    case k_MOVE_NEXT_PAGE:
        if (!m_bPro)
        {
            SwitchTier();
        }
        break;
    default:
        break;
    }
}

// A pad never rests on the page or back buttons: they are for the pointer and the page moves.
void cMenuWorldMap::KeepPadHighlightOnChallenges()
{
    const int32_t iValue =
        m_iHighlight >= 0 ? m_asButtons[static_cast<uint32_t>(m_iHighlight)].m_iValue : -1;
    int32_t eTarget = -1;
    if (iValue == k_VALUE_PAGE)
    {
        // The targets must lie on the visible tier: 37 is pro and 2 is amateur. Back is shown only
        // on the amateur tier, where 41 belongs.
        eTarget = m_bPro ? 37 : 2;
    }
    else if (iValue == k_VALUE_BACK)
    {
        eTarget = 41;
    }
    if (eTarget >= 0)
    {
        TakeHighlight(m_auChallengeButton[eTarget]);
    }
}

void cMenuWorldMap::MoveOnMap(int32_t eMove)
{
    const int32_t iBefore = m_iHighlight;
    if (!MoveHighlight2D(eMove))
    {
        return;
    }
    const int32_t iValue = m_asButtons[static_cast<uint32_t>(m_iHighlight)].m_iValue;
    // A move that lands on a page or back button is undone by returning the highlight to where it
    // was. With no earlier highlight there is nothing to return to, and it stays.
    if ((iValue == k_VALUE_BACK || iValue == k_VALUE_PAGE) && iBefore >= 0)
    {
        TakeHighlight(static_cast<uint32_t>(iBefore));
    }
}

void cMenuWorldMap::Validate(sMenuDatas* pState)
{
    PlaySound(1);
    const int32_t iValue = GetHighlightedValue();
    if (iValue == k_VALUE_BACK)
    {
        GoBack(pState);
        return;
    }
    if (iValue == k_VALUE_PAGE)
    {
        SwitchTier();
        return;
    }
    if (iValue < k_FIRST_CHALLENGE_VALUE ||
        iValue >= k_FIRST_CHALLENGE_VALUE + static_cast<int32_t>(k_CHALLENGES))
    {
        return;
    }
    const int32_t eChallenge = iValue - k_FIRST_CHALLENGE_VALUE;
    // Tested here because SwitchTier enables every button of the page, locked ones included;
    // validating a locked challenge plays the sound and does nothing more.
    if (GetChallengeStatus(eChallenge) != 0)
    {
        StartChallenge(eChallenge, pState);
    }
}

void cMenuWorldMap::StartChallenge(int32_t eChallenge, sMenuDatas* pState)
{
    GoToGameStart(pState);
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    cDataBank* pBank = DataBank();
    if (pEngines == nullptr || pBank == nullptr)
    {
        return;
    }
    const sLevelInfo& rLevel = pEngines->GetLevelFileName(E_CHALLENGES(eChallenge));
    PostFirstPlayerDifficulty();
    cLooper* pLooper = g_pGameLib != nullptr ? g_pGameLib->GetLooper() : nullptr;
    // Only an adventure fills the seats here: one human plus the computers the level recommends.
    // For the other statuses this function leaves seats and teams alone.
    if (pState->m_eWaitingRoomStatus == 1)
    {
        if (pLooper != nullptr)
        {
            pLooper->SetupPlayers(1, GetAdventureComputers(rLevel.m_sRules.m_iRecommendedPlayers));
        }
        sGameParams& rParams = pBank->GetLocalGameParams();
        rParams.sPlayers[0].m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(0);
        // The human always takes team 0, so the level's own entry for slot 0 is not used; slots 1
        // to 7 take the level's team of the same index.
        for (uint32_t p = 1; p < 8; ++p)
        {
            rParams.sPlayers[p].m_sPlayerInfo.m_eTeam = rLevel.m_sRules.m_aeTeams[p];
        }
    }
    PostChallenge(pState, eChallenge);
    // Open reads this to show the tier the challenge was started from.
    pState->m_bWorldMapPro = m_bPro;
}

void cMenuWorldMap::GoBack(sMenuDatas* pState)
{
    // The false result is treated as a programming error: the waiting room status matches no page
    // to return to.
    if (!GoBackToCaller(pState, true))
    {
        LC_ASSERT(false, "impossible waiting room status");
    }
}
