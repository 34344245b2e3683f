/*
 * Runs the arcade challenge screen inside the whole front end on the sample data: its five areas,
 * the two columns of tiles, the area picker, and what validating a locked or an open tile does. A
 * test starts a pass, chooses the area and input device, opens page 24 and then sends moves. Moves
 * given through Order are acted on by the front end; those given through MoveOnly work on a copy
 * of the menu state, so a requested page can be read without being opened.
 */
#include "cmenuarcade.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cclientsim.h"
#include "challengescreentest.h"

namespace
{
class cMenuArcadeTest : public cChallengeScreenTest
{
protected:
    // The cast is unchecked, so this may be called only while page 24 is the current one. Open
    // makes sure of that.
    cMenuArcade& Arcade() const { return *static_cast<cMenuArcade*>(Current()); }
    // The area is written before the page opens because the screen takes its first area from the
    // state. Setting it later would not change what is shown.
    void OpenArea(int32_t iArea)
    {
        State().m_iArcadeArea = iArea;
        Open(24, 0);
    }
    // Tiles are numbered from 0 across all areas, and their button values are shifted by
    // k_FIRST_TILE because the back button and the arrows use the low values.
    int32_t HighlightedTile() const
    {
        return Arcade().GetHighlightedValue() - cMenuArcade::k_FIRST_TILE;
    }
    void Highlight(int32_t iTile) const
    {
        Arcade().HighlightButtonByValue(iTile + cMenuArcade::k_FIRST_TILE);
    }
    std::vector<int32_t> ShownTiles() const
    {
        std::vector<int32_t> a;
        for (uint32_t k = 0; k < cMenuArcade::k_TILES; ++k)
            if (Arcade().ButtonGetStatus(Arcade().GetTileButton(k)) == E_BUTTON_ENABLED)
                a.push_back(static_cast<int32_t>(k));
        return a;
    }
    std::string FirstLine(uint32_t uText) const
    {
        const sMenuText& r = Arcade().GetText(uText);
        const auto* p = dynamic_cast<const cMenuTestText*>(
            m_pGameLib->GetEngines()->GetHUD(r.m_uLineCount > 0 ? r.m_auLines[0] : 0));
        return p != nullptr ? p->m_sText : std::string("<none>");
    }
};
} // namespace

// The five areas in the picker's order, each in two columns: the first half of the area (three
// tiles in the Antarctic) on the left at x 0, the rest at x 315, rows 75 pixels apart.
TEST_F(cMenuArcadeTest, EachAreaShowsItsTilesInTwoColumns)
{
    struct sArea
    {
        int32_t m_iStart, m_iEnd, m_iLeft;
    };
    // Rows follow the picker, not the tile numbers: picker index 1 holds tiles 20 to 29 and index
    // 2 holds 10 to 19, so an area cannot be found by dividing by ten. The end is exclusive.
    const sArea aAreas[cMenuArcade::k_AREAS] = {{0, 10, 5}, {20, 30, 5}, {10, 20, 5},
                                                {30, 40, 5}, {40, 46, 3}};
    StartPass();
    for (int32_t a = 0; a < cMenuArcade::k_AREAS; ++a)
    {
        SCOPED_TRACE("area " + std::to_string(a));
        OpenArea(a);
        const sArea& r = aAreas[a];
        EXPECT_EQ(Arcade().GetRangeStart(), r.m_iStart);
        EXPECT_EQ(Arcade().GetRangeEnd(), r.m_iEnd);
        EXPECT_EQ(Arcade().ScrollerGetValue(Arcade().GetAreaPicker()), a);
        std::vector<int32_t> aExpected;
        for (int32_t k = r.m_iStart; k < r.m_iEnd; ++k)
            aExpected.push_back(k);
        EXPECT_EQ(ShownTiles(), aExpected) << "locked tiles show too";
        for (int32_t k = r.m_iStart; k < r.m_iEnd; ++k)
        {
            float fX = 0.0f, fY = 0.0f;
            m_pGameLib->GetEngines()->GetHUDPosition(
                Arcade().GetButton(Arcade().GetTileButton(static_cast<uint32_t>(k))).m_uOff, fX, fY);
            // Tile 44 in the last area is 44 - 40 = 4 places in, past the 3 of the left column. It
            // stands at x 315 in row 4 - 3 = 1, at y 279 + 75 = 354.
            const bool bLeft = k - r.m_iStart < r.m_iLeft;
            const int32_t iRow = bLeft ? k - r.m_iStart : k - r.m_iStart - r.m_iLeft;
            EXPECT_EQ(fX, bLeft ? 0.0f : 315.0f) << "tile " << k;
            EXPECT_EQ(fY, 279.0f + 75.0f * static_cast<float>(iRow)) << "tile " << k;
        }
    }
}

TEST_F(cMenuArcadeTest, MovesSwapColumnsAndWrapWithinAColumnAndAreasWrapAround)
{
    struct sCase
    {
        int32_t m_iArea;
        int32_t m_iFrom;
        int32_t m_eMove;
        int32_t m_iTo;
    };
    // Left and right keep the row: in the last area 41 goes to 41 + 3 = 44, in the others the step
    // is 5, so 0 goes to 5. Up and down stay in the column: 43 is the top of the right column 43
    // to 45, so up wraps to 45.
    const sCase aCases[] = {
        {4, 43, k_MOVE_UP, 45},   {4, 40, k_MOVE_UP, 42},    {4, 42, k_MOVE_DOWN, 40},
        {4, 45, k_MOVE_DOWN, 43}, {4, 41, k_MOVE_RIGHT, 44}, {4, 44, k_MOVE_LEFT, 41},
        {0, 0, k_MOVE_RIGHT, 5},  {0, 7, k_MOVE_LEFT, 2},    {0, 4, k_MOVE_DOWN, 0},
        {0, 5, k_MOVE_UP, 9},     {2, 12, k_MOVE_DOWN, 13},  {3, 36, k_MOVE_UP, 35},
    };
    StartPass();
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE("area " + std::to_string(r.m_iArea) + ", tile " + std::to_string(r.m_iFrom) +
                     ", move " + std::to_string(r.m_eMove));
        OpenArea(r.m_iArea);
        Highlight(r.m_iFrom);
        Order(r.m_eMove);
        EXPECT_EQ(HighlightedTile(), r.m_iTo);
    }
    // Keys from the back button (the pointer left it there) step down into the left column.
    for (int32_t eMove : {k_MOVE_RIGHT, k_MOVE_LEFT})
    {
        // The page is opened again for each move so that both start from the same state. Tile 4 is
        // the bottom of the left column.
        OpenArea(0);
        Arcade().HighlightButtonByValue(1);
        Order(eMove);
        EXPECT_EQ(HighlightedTile(), 4) << "move " << eMove;
    }
    OpenArea(0);
    Order(k_MOVE_PREVIOUS_PAGE);
    EXPECT_EQ(Arcade().GetRangeStart(), 40) << "back from France is the Antarctic";
    Order(k_MOVE_NEXT_PAGE);
    EXPECT_EQ(Arcade().GetRangeStart(), 0) << "on from the Antarctic is France";
    Order(k_MOVE_NEXT_PAGE);
    EXPECT_EQ(Arcade().GetRangeStart(), 20) << "then Germany";
}

TEST_F(cMenuArcadeTest, APadNeverRestsOnTheBackButtonOrTheAreaArrows)
{
    StartPass();
    // Must come before the page opens, because the first highlight depends on the input device.
    SetPad(true);
    OpenArea(3);
    EXPECT_EQ(HighlightedTile(), 30) << "a pad starts on the area's first tile";
    Arcade().HighlightButtonByValue(1); // the back button, as the pointer leaves it
    Order(k_MOVE_RIGHT);
    // Only the area is fixed here, not the tile: whichever of 30 to 39 is taken, the highlight has
    // left the back button.
    EXPECT_GE(HighlightedTile(), 30);
    EXPECT_LT(HighlightedTile(), 40);
    Order(k_MOVE_NEXT_PAGE);
    EXPECT_EQ(HighlightedTile(), 40);
    // Back from the waiting room no tile is forced: the area chosen last shows again.
    State().m_iArcadeArea = 4;
    // The previous page has to be in the state before Open, as it tells the screen that the player
    // comes from the waiting room. Only the area is checked afterwards.
    State().m_iPreviousPage = 22;
    Open(24, 0);
    EXPECT_EQ(Arcade().GetRangeStart(), 40);
}

// Without a pad the area's name shows between two arrows a click goes through; a pad changes
// areas with its bumpers, whose hints stand where the arrows would.
TEST_F(cMenuArcadeTest, TheAreaPickerShowsItsNameAndArrowsUnlessAPadIsInUse)
{
    StartPass();
    OpenArea(0);
    const sMenuScroller& r = Arcade().GetScroller(Arcade().GetAreaPicker());
    EXPECT_TRUE(r.m_bShown) << "the area's name shows";
    EXPECT_NE(Arcade().ButtonGetStatus(r.m_uLeft), E_BUTTON_HIDDEN);
    EXPECT_NE(Arcade().ButtonGetStatus(r.m_uRight), E_BUTTON_HIDDEN);
    Arcade().HighlightButtonByValue(2); // the right arrow, under the pointer
    Order(k_MOVE_VALIDATE);
    EXPECT_EQ(Arcade().GetRangeStart(), 20) << "a click on the right arrow shows Germany";
    Arcade().HighlightButtonByValue(3);
    Order(k_MOVE_VALIDATE);
    EXPECT_EQ(Arcade().GetRangeStart(), 0) << "the left arrow goes back to France";

    SetPad(true);
    // The page is opened again after the change of input device, and the picker is looked up
    // afresh instead of through the earlier reference.
    OpenArea(0);
    const sMenuScroller& rPad = Arcade().GetScroller(Arcade().GetAreaPicker());
    EXPECT_TRUE(rPad.m_bShown);
    EXPECT_EQ(Arcade().ButtonGetStatus(rPad.m_uLeft), E_BUTTON_HIDDEN);
    EXPECT_EQ(Arcade().ButtonGetStatus(rPad.m_uRight), E_BUTTON_HIDDEN);
}

// In the sample data tile 0 is locked and tile 4 open. Both can be highlighted and show a
// description, but only an open one posts requests and asks for another page.
TEST_F(cMenuArcadeTest, LockedTilesShowTheirLockedPictureAndTextAndOpenOnesStart)
{
    StartPass();
    OpenArea(0);
    const sChampionshipLayout& rLocked = m_pGameLib->GetLooper()->GetClientSim()->GetChampionshipLayout(0);
    const sChampionshipLayout& rOpen = m_pGameLib->GetLooper()->GetClientSim()->GetChampionshipLayout(4);
    // With an empty name the picture check below would compare little more than the path prefix.
    ASSERT_NE(rLocked.m_sBackgroundDisabled.GetLength(), 0u) << "the sample data names the pictures";
    EXPECT_EQ(Picture(Arcade().GetButton(Arcade().GetTileButton(0)).m_uOff),
              std::string("HUD/Off/") + rLocked.m_sBackgroundDisabled.GetText());
    EXPECT_EQ(Picture(Arcade().GetButton(Arcade().GetTileButton(4)).m_uOff),
              std::string("HUD/Off/") + rOpen.m_sBackground.GetText());
    lcStringAlloc sLockedText, sRules;
    cMenu::GetString(E_STRINGS(77), sLockedText);
    // Locked tiles share string 77, while an open tile has its own rules at 127 plus its number,
    // 131 for tile 4.
    cMenu::GetString(E_STRINGS(127 + 4), sRules);
    // Eight characters are compared because the description may be wrapped, and its first line
    // then holds only the start of the string.
    EXPECT_EQ(FirstLine(Arcade().GetDescriptionText(0)).substr(0, 8),
              std::string(sLockedText.GetText()).substr(0, 8));
    EXPECT_EQ(FirstLine(Arcade().GetDescriptionText(4)).substr(0, 8),
              std::string(sRules.GetText()).substr(0, 8));
    Highlight(0);
    // Which description is visible follows the highlight only once the screen has been rendered.
    Render();
    EXPECT_TRUE(Arcade().GetText(Arcade().GetDescriptionText(0)).m_bVisible);
    EXPECT_FALSE(Arcade().GetText(Arcade().GetDescriptionText(4)).m_bVisible);
    sMenuState tState = State();
    // Opening the page may have posted requests, so the list is emptied to leave only those of the
    // move.
    m_aRequests.clear();
    MoveOnly(k_MOVE_VALIDATE, tState);
    EXPECT_EQ(tState.m_iPage, 24) << "a locked tile stays";
    // This 22 is a request type and has nothing to do with page 22, the waiting room.
    EXPECT_TRUE(TakeRequests(22).empty());
    // An open tile of another area starts, and its area is kept for the next visit.
    Order(k_MOVE_NEXT_PAGE);
    Order(k_MOVE_NEXT_PAGE); // the United Kingdom
    Highlight(12);
    // Set to something other than the tile so that both writes can be seen: 3 has to end up as the
    // previous challenge and 12 as the current one.
    Params().m_eChallenge = E_CHALLENGES(3);
    Profile().m_sPlayerInfo.m_iDifficulty = 3;
    MoveOnly(k_MOVE_VALIDATE, tState);
    EXPECT_TRUE(IsGameStartPage(tState.m_iPage)) << tState.m_iPage;
    // The copy was taken while area 0 was showing, so the 2 can only have been written by the
    // validated move.
    EXPECT_EQ(tState.m_iArcadeArea, 2);
    EXPECT_EQ(tState.m_ePreviousChallenge.Get(), 3);
    EXPECT_EQ(Params().m_eChallenge.Get(), 12);
    EXPECT_STREQ(Params().m_sLevelName.GetText(), "UkMiniGolfRace");
    EXPECT_EQ(Params().m_sRaceParams.m_iDifficulty, 3) << "player 0's difficulty";
    EXPECT_FALSE(TakeRequests(22).empty());
}

// A locked challenge named on the command line is validated while another area shows: it comes
// into view in its own area, highlighted, with its "not unlocked yet" text, and does not start.
TEST_F(cMenuArcadeTest, ALockedTileOfAnotherAreaShowsWhyItDoesNotStart)
{
    // Tile 14 lies outside the range 0 to 9 shown by area 0, so the screen has to find the tile's
    // area itself: range start 10, picker index 2.
    StartPass();
    OpenArea(0);
    Highlight(14); // the arena race, in the United Kingdom's area
    sMenuState tState = State();
    // Cleared after opening so that an empty result below speaks for the validated move alone.
    m_aRequests.clear();
    MoveOnly(k_MOVE_VALIDATE, tState);
    EXPECT_EQ(tState.m_iPage, 24);
    EXPECT_TRUE(TakeRequests(22).empty()) << "nothing starts";
    EXPECT_EQ(Arcade().GetRangeStart(), 10);
    EXPECT_EQ(Arcade().ScrollerGetValue(Arcade().GetAreaPicker()), 2);
    EXPECT_EQ(HighlightedTile(), 14);
    Render();
    lcStringAlloc sLockedText;
    cMenu::GetString(E_STRINGS(77), sLockedText);
    EXPECT_TRUE(Arcade().GetText(Arcade().GetDescriptionText(14)).m_bVisible);
    EXPECT_EQ(FirstLine(Arcade().GetDescriptionText(14)).substr(0, 8),
              std::string(sLockedText.GetText()).substr(0, 8));
    // Locked tiles stay enabled rather than disabled. Otherwise they could not be highlighted, and
    // their explanation would never show.
    EXPECT_EQ(Arcade().ButtonGetStatus(Arcade().GetTileButton(14)), E_BUTTON_ENABLED);
}
