/*
 * Drives the additional map list with key moves and checks the eight lines, the page buttons, the
 * details of the pointed line and the way back to the arcade screen. The fixture opens the screen
 * and renders it once; after that each move is followed by a render, because the checks read what
 * rendering has put into the widgets. The menu state is the test's own, so a page the screen asks
 * for is only recorded there and never opened.
 */
#include "cmenuadditionalmap.h"

#include <gtest/gtest.h>

#include <string>

#include "lcglobals.h"
#include "menutestscreen.h"
#include "smenustate.h"

namespace
{
class cMenuAdditionalMapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_tScreen.Open(&m_sState);
        m_tScreen.Render(&m_sState);
    }
    void TearDown() override { m_tScreen.Close(); }
    // Reads the first line only, so the text must have at least one. A text that has been emptied
    // still has its line and gives "".
    std::string Line(uint32_t uText) const
    {
        return m_tMenu.Text(m_tScreen.GetText(uText).m_auLines[0]);
    }
    bool Shown(uint32_t uText) const { return m_tScreen.GetText(uText).m_bVisible != 0; }
    // Handles a move as one frame would: first the move, then the render that brings lines, flags
    // and details up to date.
    void Move(int32_t eMove)
    {
        m_tScreen.OnMove(eMove, 0, &m_sState);
        m_tScreen.Render(&m_sState);
    }

    // Declared before the screen so that it is still there when the screen is destroyed.
    cMenuTestScreen m_tMenu;
    sMenuState m_sState;
    cMenuAdditionalMap m_tScreen;
};
} // namespace

TEST_F(cMenuAdditionalMapTest, UpAndDownTurnPagesOfEightAndTheLastShowsTwoLines)
{
    // The page table below rests on this number: 26 entries fill three pages of 8 and leave 2 for
    // the last.
    ASSERT_EQ(m_tScreen.GetEntryCount(), 26u);
    // The first entry goes 0, 8, 16, 24 and stops at both ends: another down at 24 or up at 0
    // changes nothing. The page button that leads nowhere is disabled, not hidden.
    const struct
    {
        int32_t m_eMove;
        int32_t m_iFirst;
        uint32_t m_uLines;   // lines shown
        int32_t m_ePrevious; // status of the page buttons
        int32_t m_eNext;
    } k_aSteps[] = {
        {0, 0, 8, E_BUTTON_DISABLED, E_BUTTON_ENABLED},
        {k_MOVE_DOWN, 8, 8, E_BUTTON_ENABLED, E_BUTTON_ENABLED},
        {k_MOVE_DOWN, 16, 8, E_BUTTON_ENABLED, E_BUTTON_ENABLED},
        {k_MOVE_DOWN, 24, 2, E_BUTTON_ENABLED, E_BUTTON_DISABLED},
        {k_MOVE_DOWN, 24, 2, E_BUTTON_ENABLED, E_BUTTON_DISABLED},
        {k_MOVE_UP, 16, 8, E_BUTTON_ENABLED, E_BUTTON_ENABLED},
        {k_MOVE_UP, 8, 8, E_BUTTON_ENABLED, E_BUTTON_ENABLED},
        {k_MOVE_UP, 0, 8, E_BUTTON_DISABLED, E_BUTTON_ENABLED},
        {k_MOVE_UP, 0, 8, E_BUTTON_DISABLED, E_BUTTON_ENABLED},
    };
    for (const auto& r : k_aSteps)
    {
        SCOPED_TRACE(r.m_iFirst);
        // The first row has no move and checks the page as SetUp left it.
        if (r.m_eMove != 0)
        {
            Move(r.m_eMove);
        }
        EXPECT_EQ(m_tScreen.GetFirstEntry(), r.m_iFirst);
        EXPECT_EQ(m_tScreen.GetHighlight(), -1) << "no move changes the highlight";
        EXPECT_EQ(m_tScreen.ButtonGetStatus(m_tScreen.GetPreviousPageButton()), r.m_ePrevious);
        EXPECT_EQ(m_tScreen.ButtonGetStatus(m_tScreen.GetNextPageButton()), r.m_eNext);
        for (uint32_t i = 0; i < cMenuAdditionalMap::k_LINES; ++i)
        {
            const bool bShown = i < r.m_uLines;
            EXPECT_EQ(m_tScreen.ButtonGetStatus(m_tScreen.GetLineButton(i)) != E_BUTTON_HIDDEN,
                      bShown) << i;
            EXPECT_EQ(Shown(m_tScreen.GetLineName(i)), bShown) << i;
            EXPECT_EQ(m_tScreen.GetScroller(m_tScreen.GetLineFlag(i)).m_bShown != 0, bShown) << i;
            if (bShown)
            {
                EXPECT_EQ(Line(m_tScreen.GetLineName(i)),
                          "Test de map " + std::to_string(r.m_iFirst + static_cast<int32_t>(i)));
                // Entry n of the sample list carries flag n % 5, so entry 24, the first on the
                // last page, shows flag 4. A flag that followed the line instead of the entry
                // would show 0.
                EXPECT_EQ(m_tScreen.ScrollerGetValue(m_tScreen.GetLineFlag(i)),
                          (r.m_iFirst + static_cast<int32_t>(i)) % 5);
            }
        }
    }
}

TEST_F(cMenuAdditionalMapTest, ThePointedLineShowsItsDetailsAndNoLineShowsNone)
{
    // Turning the page first makes line and entry differ: the fourth line is now entry 8 + 3 = 11,
    // so details looked up by line number alone would show entry 3.
    Move(k_MOVE_DOWN);
    m_tScreen.HighlightButtonByValue(4 + 3); // the pointer on the fourth line: entry 11
    m_tScreen.Render(&m_sState);
    EXPECT_EQ(Line(m_tScreen.GetMapNameText()), "Test de map 11");
    EXPECT_EQ(Line(m_tScreen.GetCarTypeText()), "Car Type : Trucks");
    EXPECT_EQ(Line(m_tScreen.GetTeamColorText()), "Team Color : 8");
    EXPECT_EQ(Line(m_tScreen.GetModeText()), "Race");
    EXPECT_FALSE(Shown(m_tScreen.GetLineName(3))) << "the pointed style replaces the name";
    // Each entry has its own text, so all 26 are checked, not just the eight on the page.
    for (uint32_t e = 0; e < m_tScreen.GetEntryCount(); ++e)
    {
        EXPECT_EQ(Shown(m_tScreen.GetEntryText(e)), e == 11) << e;
    }
    m_tScreen.HighlightButtonByValue(2); // the next-page button
    m_tScreen.Render(&m_sState);
    for (uint32_t uText : {m_tScreen.GetMapNameText(), m_tScreen.GetCarTypeText(),
                           m_tScreen.GetTeamColorText(), m_tScreen.GetModeText()})
    {
        EXPECT_EQ(Line(uText), "");
    }
    for (uint32_t e = 0; e < m_tScreen.GetEntryCount(); ++e)
    {
        EXPECT_FALSE(Shown(m_tScreen.GetEntryText(e))) << e;
    }
}

// Status 1 is refused with an error report and no page change, while 0 and 2 lead to page 24. The
// button with value 1 is the back button.
TEST_F(cMenuAdditionalMapTest, BackReturnsToTheArcadeScreenOutsideTheGameRoomsOnly)
{
    m_sState.m_eWaitingRoomStatus = 1;
    m_tScreen.HighlightButtonByValue(1);
    Move(k_MOVE_VALIDATE);
    EXPECT_EQ(m_sState.m_iPage, k_PAGE_NONE);
    EXPECT_TRUE(m_tMenu.m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "impossible waiting room status"));
    for (int32_t eStatus : {0, 2})
    {
        for (int32_t eMove : {k_MOVE_VALIDATE, k_MOVE_BACK, k_MOVE_SELECT})
        {
            // Reset in each pass, since the 24 left by the pass before would otherwise satisfy the
            // check.
            m_sState.m_iPage = k_PAGE_NONE;
            m_sState.m_eWaitingRoomStatus = eStatus;
            m_tScreen.HighlightButtonByValue(1);
            Move(eMove);
            EXPECT_EQ(m_sState.m_iPage, 24) << eStatus << ", " << eMove;
        }
    }
    // Validating a line or a page button does not leave.
    m_sState.m_iPage = k_PAGE_NONE;
    // Value 5 is the second line, as the lines start at 4. The status is still 2 from the loop,
    // which allows leaving, so the page stays only because of the button.
    m_tScreen.HighlightButtonByValue(5);
    Move(k_MOVE_VALIDATE);
    EXPECT_EQ(m_sState.m_iPage, k_PAGE_NONE);
}
