/*
 * Builds and runs the arcade grid of challenge tiles. Open creates the fixed widgets, then a
 * button, texts and labels for each tile, and ShowArea enables the tiles of one area and hides the
 * rest. The range it stores, [m_iRangeStart, m_iRangeEnd), steers later moves and highlights,
 * while the area number is read back from the picker. OnMove passes directions to MoveInColumns
 * and validation to Validate, which tells buttons apart by value and starts a tile, changes area
 * or goes back. Render derives the visible details from the highlighted button.
 */
#include "cmenuarcade.h"

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenuworldmap.h"
#include "lcglobals.h"
#include "lcstring.h"
#include "smenustate.h"

namespace
{
// Button values, told apart in Validate. They stay below k_FIRST_TILE (6), where the tiles' values
// begin, so one number separates a fixed button from a tile.
constexpr int32_t k_VALUE_BACK = 1;
constexpr int32_t k_VALUE_NEXT_AREA = 2;
constexpr int32_t k_VALUE_PREVIOUS_AREA = 3;
constexpr int32_t k_VALUE_ADDITIONAL_MAPS = 4;
constexpr int32_t k_VALUE_CUSTOM_MAP = 5;

// Tile range of each area, in the order of the area picker (FR, DE, UK, US, the Antarctic).
constexpr int32_t k_aAREA_STARTS[cMenuArcade::k_AREAS] = {0, 20, 10, 30, 40};
// Exclusive ends, paired by index with the starts. The ranges do not overlap and together cover
// tiles 0 to 45, but they do not rise with the area: area 1 is tiles 20 to 29, area 2 tiles 10 to
// 19.
constexpr int32_t k_aAREA_ENDS[cMenuArcade::k_AREAS] = {10, 30, 20, 40, 46};

const sChampionshipLayout* Layout(uint32_t uTile)
{
    const cClientSim* pClient = g_sMenuGlobals.m_pClientSim;
    return pClient != nullptr ? &pClient->GetChampionshipLayout(uTile) : nullptr;
}
} // namespace

bool cMenuArcade::GetAreaRange(int32_t iArea, int32_t& rStart, int32_t& rEnd)
{
    // An area out of range leaves rStart and rEnd untouched, so ShowArea, which ignores the
    // result, keeps its previous range.
    if (iArea < 0 || iArea >= k_AREAS)
    {
        return false;
    }
    rStart = k_aAREA_STARTS[iArea];
    rEnd = k_aAREA_ENDS[iArea];
    return true;
}

P2d cMenuArcade::GetTilePosition(int32_t iTile)
{
    // Below 40 the tiles come in tens, five to a column; the last six stand three to a column.
    // Tile 27: first 20, place 7, so right column, row 2, at (315, 429). Tile 43: first 40, place
    // 3, so right column, row 0, at (315, 279).
    const int32_t iFirst = iTile >= 40 ? 40 : iTile - iTile % 10;
    const int32_t iLeftCount = iTile >= 40 ? 3 : 5;
    const int32_t iInArea = iTile - iFirst;
    const bool bLeft = iInArea < iLeftCount;
    const int32_t iRow = bLeft ? iInArea : iInArea - iLeftCount;
    return P2d{bLeft ? 0 : 315, 279 + 75 * iRow};
}

// ---- Building.

void cMenuArcade::Open(sMenuDatas* pState)
{
    CreateFixedWidgets();
    for (uint32_t k = 0; k < k_TILES; ++k)
    {
        CreateTile(k);
    }
    ScrollerSetValue(m_uAreaPicker, pState->m_iArcadeArea);
    ShowArea(pState->m_iArcadeArea);
    // The area's name shows, with arrows for a mouse or keyboard; a pad has its bumpers' hints.
    SFLB__ScrollerSetX(m_uAreaPicker, IsPadInUse());
    if (!IsPadInUse())
    {
        TextSetVisible(m_uLabelLB, false);
        TextSetVisible(m_uLabelRB, false);
        TextSetVisible(m_uLabelB, false);
        return;
    }
    int32_t iStart = 0, iEnd = 0;
    if (pState->m_iPreviousPage != 22 && GetAreaRange(pState->m_iArcadeArea, iStart, iEnd))
    {
        HighlightTile(iStart);
    }
}

void cMenuArcade::CreateFixedWidgets()
{
    CreateBackground("Menu_Fond_Arcade_1920");
    CreateTitle(E_STRINGS(5), P2d{80, 0});
    m_uAreaPicker = BuildScroller("Menu_Boite_Grande_Off", "Menu_Arrow_L_Off", "Menu_Arrow_L_On",
                                  k_VALUE_PREVIOUS_AREA, "Menu_Arrow_R_Off", "Menu_Arrow_R_On",
                                  k_VALUE_NEXT_AREA, E_STRINGS(76), P2d{210, 180}, true, false);
    CentreScrollerValues(m_uAreaPicker, P2d{210, 180});
    const lcStringAlloc sEmpty;
    m_uLabelLB = SFLB__CreateLabelT(sEmpty, "Controls_Joypad_LB", P2d{152, 175}, true, 2, 4, 0, false);
    m_uLabelRB = SFLB__CreateLabelT(sEmpty, "Controls_Joypad_RB", P2d{410, 175}, true, 2, 4, 0, false);
    m_uLabelB = SFLB__CreateLabelT(sEmpty, "Controls_Joypad_B", P2d{840, 656}, true, 2, 4, 0, false);
    lcStringAlloc sCaption;
    GetString(E_STRINGS(3), sCaption);
    SFLB__CreateButtonT("Menu_Bouton_Back_Off", "Menu_Bouton_Back_Off", "Menu_Bouton_Back_On",
                        sCaption, P2d{885, 630}, k_VALUE_BACK, 0);
    // The custom-map and additional-maps buttons stay hidden: nothing on this screen shows them.
    ButtonSetStatus(SFLB__CreateButtonT("Menu_Bouton_Back_Off", "Menu_Bouton_Back_Off",
                                        "Menu_Bouton_Back_On", sEmpty, P2d{0, 0},
                                        k_VALUE_CUSTOM_MAP, 0),
                    E_BUTTON_HIDDEN);
    GetString(E_STRINGS(325), sCaption);
    ButtonSetStatus(SFLB__CreateButtonT("reset_control_large", "reset_control_large",
                                        "reset_control_large_On", sCaption, P2d{200, 650},
                                        k_VALUE_ADDITIONAL_MAPS, 4),
                    E_BUTTON_HIDDEN);
}

void cMenuArcade::CreateTile(uint32_t uTile)
{
    const int32_t iTile = static_cast<int32_t>(uTile);
    const int32_t iStatus = cMenuWorldMap::GetChallengeStatus(iTile);
    const P2d tPos = GetTilePosition(iTile);
    const sChampionshipLayout* pLayout = Layout(uTile);
    const char* pPicture = "";
    if (pLayout != nullptr)
    {
        pPicture = iStatus != 0 ? pLayout->m_sBackground.GetText()
                                : pLayout->m_sBackgroundDisabled.GetText();
    }
    // The value is tile + 6, so the tiles take 6 to 51, and Validate and Render subtract 6 again.
    // Name texts run from 81 to 126, directly before the descriptions at 127 to 172.
    m_auTileButton[uTile] = SFLB__CreateButtonArcade(pPicture, "", E_STRINGS(81 + iTile), tPos,
                                                     iTile + k_FIRST_TILE, 0, 0, 0);
    const lcStringAlloc sEmpty;
    m_auHighlightLabel[uTile] = SFLB__CreateLabelT(
        sEmpty, "Menu_Challenge_Highlight", P2d{tPos.x - 11, tPos.y - 11}, false, 1, 4, 0, false);
    m_auDescriptionText[uTile] =
        CreateDescription(iStatus != 0 ? E_STRINGS(127 + iTile) : E_STRINGS(77), P2d{700, 180},
                          true, true, 0, 0);
    m_auPreview1Label[uTile] =
        SFLB__CreateLabelT(sEmpty, pLayout != nullptr ? pLayout->m_asPreviews[0].GetText() : "",
                           P2d{710, 511}, true, 1, 4, 0, false);
    m_auPreview2Label[uTile] =
        SFLB__CreateLabelT(sEmpty, pLayout != nullptr ? pLayout->m_asPreviews[1].GetText() : "",
                           P2d{879, 495}, true, 1, 4, 0, false);
}

// ---- Areas.

void cMenuArcade::ShowArea(int32_t iArea)
{
    // Hiding all tiles first means the area shown before needs no tracking. Locked tiles are
    // enabled as well: they can be highlighted and read, and Validate refuses to start them.
    for (uint32_t k = 0; k < k_TILES; ++k)
    {
        ButtonSetStatus(m_auTileButton[k], E_BUTTON_HIDDEN);
    }
    GetAreaRange(iArea, m_iRangeStart, m_iRangeEnd);
    for (int32_t k = m_iRangeStart; k < m_iRangeEnd; ++k)
    {
        ButtonSetStatus(m_auTileButton[k], E_BUTTON_ENABLED);
    }
    if (IsPadInUse() && m_iRangeEnd > m_iRangeStart)
    {
        HighlightTile(m_iRangeStart);
    }
}

void cMenuArcade::ChangeArea(bool bForward)
{
    int32_t iArea = ScrollerGetValue(m_uAreaPicker) + (bForward ? 1 : -1);
    if (iArea >= k_AREAS)
    {
        iArea = 0;
    }
    else if (iArea < 0)
    {
        iArea = k_AREAS - 1;
    }
    ScrollerSetValue(m_uAreaPicker, iArea);
    ShowArea(iArea);
}

void cMenuArcade::HighlightTile(int32_t iTile)
{
    // iTile indexes the handle array unchecked, so it must be 0 to 45.
    TakeHighlight(m_auTileButton[iTile]);
}

bool cMenuArcade::IsOnTile(int32_t iTile) const
{
    return GetHighlightedValue() == iTile + k_FIRST_TILE;
}

// ---- Frames and moves.

void cMenuArcade::Render(sMenuDatas*)
{
    // The details are worked out afresh on each frame: hide them all, then show one set, so no
    // move has to switch them itself.
    for (uint32_t k = 0; k < k_TILES; ++k)
    {
        TextSetVisible(m_auHighlightLabel[k], false);
        TextSetVisible(m_auDescriptionText[k], false);
        TextSetVisible(m_auPreview1Label[k], false);
        TextSetVisible(m_auPreview2Label[k], false);
    }
    const int32_t iValue =
        m_iHighlight >= 0 ? m_asButtons[static_cast<uint32_t>(m_iHighlight)].m_iValue : -1;
    if (iValue >= k_FIRST_TILE && iValue < k_FIRST_TILE + static_cast<int32_t>(k_TILES))
    {
        const uint32_t uTile = static_cast<uint32_t>(iValue - k_FIRST_TILE);
        TextSetVisible(m_auHighlightLabel[uTile], true);
        TextSetVisible(m_auDescriptionText[uTile], true);
        TextSetVisible(m_auPreview1Label[uTile], true);
        TextSetVisible(m_auPreview2Label[uTile], true);
    }
    DrawWidgets();
}

void cMenuArcade::OnMove(int32_t eMove, int32_t, sMenuDatas* pState)
{
    const bool bPad = IsPadInUse();
    SFLB__ScrollerSetX(m_uAreaPicker, bPad);
    TextSetVisible(m_uLabelLB, bPad);
    TextSetVisible(m_uLabelRB, bPad);
    TextSetVisible(m_uLabelB, bPad);
    switch (eMove)
    {
    case k_MOVE_LEFT:
    case k_MOVE_RIGHT:
    case k_MOVE_UP:
    case k_MOVE_DOWN:
        MoveInColumns(eMove);
        break;
    case k_MOVE_SELECT:
    case k_MOVE_BACK:
        GoBack(pState);
        break;
    case k_MOVE_VALIDATE:
        PlaySound(1);
        Validate(pState);
        break;
    case k_MOVE_PREVIOUS_PAGE:
        ChangeArea(false);
        break;
    case k_MOVE_NEXT_PAGE:
        ChangeArea(true);
        break;
    default:
        break;
    }
    // Runs after the move has acted: a pad does not stay on Back, an area arrow or the
    // additional-maps button but returns to the area's first tile. Its back and page moves do
    // those jobs.
    const int32_t iValue = GetHighlightedValue();
    if (bPad && iValue >= k_VALUE_BACK && iValue <= k_VALUE_ADDITIONAL_MAPS &&
        m_iRangeEnd > m_iRangeStart)
    {
        HighlightTile(m_iRangeStart);
    }
}

// Two columns: left and right swap between them, up and down wrap within the column.
void cMenuArcade::MoveInColumns(int32_t eMove)
{
    const int32_t s = m_iRangeStart;
    const int32_t e = m_iRangeEnd;
    // n is the number of tiles in a column and m the right column's first tile, matching
    // GetTilePosition: tiles 0 to 9 give n 5 and m 5, tiles 40 to 45 give n 3 and m 43. An area
    // needs an even number of tiles for this.
    const int32_t n = (e - s) / 2;
    const int32_t m = s + n;
    if (eMove == k_MOVE_LEFT || eMove == k_MOVE_RIGHT)
    {
        if (n <= 0)
        {
            return;
        }
        // Buttons before the right column's first tile (the left column, Back, the area picker)
        // step down into the tiles; the rest step up.
        const bool bBefore = m_iHighlight >= 0 && m_iHighlight < m + k_FIRST_TILE;
        for (int32_t i = 0; i < n; ++i)
        {
            MoveHighlight(bBefore ? k_MOVE_DOWN : k_MOVE_UP, true);
        }
        return;
    }
    // Wraps at the four column ends. For tiles 0 to 9, up goes from 0 to 4 and from 5 to 9, down
    // from 4 to 0 and from 9 to 5. Other steps are left to MoveHighlight.
    if (eMove == k_MOVE_UP && IsOnTile(s))
    {
        HighlightTile(m - 1);
    }
    else if (eMove == k_MOVE_UP && IsOnTile(m))
    {
        HighlightTile(e - 1);
    }
    else if (eMove == k_MOVE_DOWN && IsOnTile(m - 1))
    {
        HighlightTile(s);
    }
    else if (eMove == k_MOVE_DOWN && IsOnTile(e - 1))
    {
        HighlightTile(m);
    }
    else
    {
        MoveHighlight(eMove, true);
    }
}

void cMenuArcade::Validate(sMenuDatas* pState)
{
    const int32_t iValue = GetHighlightedValue();
    switch (iValue)
    {
    case -1:
        return;
    case k_VALUE_BACK:
        GoBack(pState);
        return;
    case k_VALUE_NEXT_AREA:
        ChangeArea(true);
        return;
    case k_VALUE_PREVIOUS_AREA:
        ChangeArea(false);
        return;
    case k_VALUE_ADDITIONAL_MAPS:
        // Set before the call: with no command-line level StartCustomMap returns at once and page
        // 27 stands.
        pState->m_iPage = 27;
        StartCustomMap(pState);
        return;
    case k_VALUE_CUSTOM_MAP:
        StartCustomMap(pState);
        return;
    default:
        break;
    }
    const int32_t iTile = iValue - k_FIRST_TILE;
    if (iTile < 0 || iTile >= static_cast<int32_t>(k_TILES))
    {
        return;
    }
    if (cMenuWorldMap::GetChallengeStatus(iTile) != 0)
    {
        StartTile(iTile, pState);
        return;
    }
    ShowLockedTile(iTile);
}

// A locked tile does not start; it shows, in its own area, with its "not unlocked yet" text. A
// challenge named on the command line may lie outside the area on screen.
void cMenuArcade::ShowLockedTile(int32_t iTile)
{
    for (int32_t iArea = 0; iArea < k_AREAS; ++iArea)
    {
        // The last two tests skip the switch when the tile is already on screen. Tile 25 with area
        // 0 shown: area 1 holds 20 to 29, so the picker and tiles change to it. The range changes
        // inside the loop, but no later area can match.
        if (iTile >= k_aAREA_STARTS[iArea] && iTile < k_aAREA_ENDS[iArea] &&
            (iTile < m_iRangeStart || iTile >= m_iRangeEnd))
        {
            ScrollerSetValue(m_uAreaPicker, iArea);
            ShowArea(iArea);
        }
    }
    // Must follow ShowArea, which in pad use puts the highlight on the area's first tile.
    HighlightTile(iTile);
}

void cMenuArcade::StartTile(int32_t iTile, sMenuDatas* pState)
{
    GoToGameStart(pState);
    if (g_sMenuGlobals.m_pEngines != nullptr && g_sMenuGlobals.m_pEngines->GetDataBank() != nullptr)
    {
        g_sMenuGlobals.m_pEngines->GetLevelFileName(E_CHALLENGES(iTile));
    }
    PostFirstPlayerDifficulty();
    PostChallenge(pState, iTile);
    // Stored when a tile starts, not on each area change; Open reads it to show this area again.
    pState->m_iArcadeArea = ScrollerGetValue(m_uAreaPicker);
}

// A level named on the command line, played outside the challenge table.
void cMenuArcade::StartCustomMap(sMenuDatas* pState)
{
    cEngines* pEngines = g_sMenuGlobals.m_pEngines;
    cDataBank* pBank = pEngines != nullptr ? pEngines->GetDataBank() : nullptr;
    if (pState->m_szCommandLineLevel.IsEmpty() || pBank == nullptr)
    {
        return;
    }
    GoToGameStart(pState);
    sGameParams& rParams = pBank->GetLocalGameParams();
    // The data bank's own params are written in place. E_CHALLENGE_MAX is no entry of the tile
    // table; the level name says what to play instead.
    rParams.m_eChallenge = E_CHALLENGES(E_CHALLENGES::E_CHALLENGE_MAX);
    rParams.m_sLevelName.AssignString(pState->m_szCommandLineLevel);
    // Freed once the params have the name, so the level serves one start and is not picked up
    // again by a later call.
    pState->m_szCommandLineLevel.Free();
    if (g_pGameLib != nullptr && g_pGameLib->GetLooper() != nullptr)
    {
        g_pGameLib->GetLooper()->PostGameParams(rParams);
    }
}

void cMenuArcade::GoBack(sMenuDatas* pState)
{
    if (!GoBackToCaller(pState, false))
    {
        LC_ASSERT(false, "impossible waiting room status");
    }
}
