/*
 * Runs the credits page inside the whole PC front end, with moves sent through the off-game layer
 * and a clock that only the tests advance. The fixture installs its clock and then opens page 4.
 * The tests turn pages or type cheat codes as moves, then read back the page number, the first
 * lines of texts, the highlight and the active cheats. Codes count only on the last page, so the
 * cheat test must go there first.
 */
#include "cmenucredits.h"

#include <gtest/gtest.h>

#include <string>

#include "cenginegraph.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "coffgame.h"
#include "coffgamepc.h"
#include "coreservices.h"
#include "cstringmanager.h"
#include "databanktestfiles.h"
#include "frontendtest.h"
#include "lcmemorymanager.h"
#include "menutestscreen.h"
#include "smenustate.h"
#include "testtempdir.h"

namespace
{
// Reads the time through the pointer on every call, so a change to the fixture's m_iNowMs is seen
// at the next read without setting the clock again.
int64_t TestClock(void* pContext)
{
    return *static_cast<int64_t*>(pContext);
}

// The credits on the whole PC front end over the sample data (its cheat codes), with a clock
// the test moves.
class cMenuCreditsTest : public cFrontEndTest<cMenuTestDevice>
{
protected:
    void SetUp() override
    {
        cFrontEndTest::SetUp();
        // The clock goes in before the page opens, so the visit is on test time from its start.
        Screen().SetClock(TestClock, &m_iNowMs);
        Offgame().ShowPage(4);
    }
    cMenuCredits& Screen() const
    {
        return *static_cast<cMenuCredits*>(Offgame().GetPC()->GetPage(4));
    }
    void Move(int32_t eMove)
    {
        m_iNowMs += 300; // a player's pace between the keys of a code
        Offgame().OnMenuOrder(eMove, 0);
    }
    // The code's letters as moves (as "CheatCode.ini" spells them).
    void Enter(const char* pCode)
    {
        for (const char* p = pCode; *p != 0; ++p)
        {
            // A letter's position here picks the move at the same position below: 'r' is at 1 and
            // gives 4, 'L' is at 8 and gives 15. Codes may hold only these ten letters, since find
            // has no valid index for another.
            const std::string k_sLETTERS = "lrudXBYALR";
            const int32_t k_aMOVES[] = {3, 4, 5, 6, 7, 8, 9, 10, 15, 16};
            Move(k_aMOVES[k_sLETTERS.find(*p)]);
        }
    }
    std::string FirstLine(uint32_t uText) const
    {
        const cMenuTestText* p = dynamic_cast<const cMenuTestText*>(
            m_pGameLib->GetEngines()->GetHUD(Screen().GetText(uText).m_auLines[0]));
        // A text that is not a test text gives a marker, so the comparison fails with a readable
        // value instead of a crash.
        return p != nullptr ? p->m_sText : "<none>";
    }
    static std::string FirstLineOf(int32_t iId)
    {
        const std::string s = cStringManager::GetBuiltInText(iId);
        // Without a line break find gives npos, and substr then returns the whole text.
        return s.substr(0, s.find('\n'));
    }
    bool Shown(uint32_t uText) const { return Screen().GetText(uText).m_bVisible != 0; }
    void ToLastPage()
    {
        // Three turns lead from page 0 to page 3, so this must start on the first page.
        for (int i = 0; i < 3; ++i)
        {
            Offgame().HighlightButton(1);
            Move(k_MOVE_VALIDATE);
        }
        ASSERT_EQ(Screen().GetPage(), cMenuCredits::k_LAST_PAGE);
    }

    int64_t m_iNowMs = 10000;
};
} // namespace

TEST_F(cMenuCreditsTest, NextTurnsTheFourPagesAndStopsOnTheLast)
{
    const int32_t k_aMAIN[4] = {13, 14, 15, 490};
    for (uint32_t uPage = 0; uPage < 4; ++uPage)
    {
        SCOPED_TRACE(uPage);
        EXPECT_EQ(Screen().GetPage(), uPage);
        EXPECT_EQ(FirstLine(Screen().GetMainText()), FirstLineOf(k_aMAIN[uPage]));
        if (uPage < 3)
        {
            Offgame().HighlightButton(1);
            Move(k_MOVE_VALIDATE);
        }
    }
    EXPECT_EQ(FirstLine(Screen().GetSideText()), FirstLineOf(491));
    EXPECT_EQ(Screen().GetButton(Screen().GetNextButton()).m_bVisible, 0) << "Next is hidden";
    EXPECT_EQ(Screen().GetHighlightedValue(), 0) << "Back takes the highlight";
    Move(k_MOVE_BACK); // move 9 is not a way back here
    EXPECT_EQ(State().m_iPage, 4);
    Move(k_MOVE_SELECT);
    EXPECT_EQ(State().m_iPage, 1);
    Offgame().ShowPage(4);
    EXPECT_EQ(Screen().GetPage(), 0u) << "every visit starts on the first page";
}

TEST_F(cMenuCreditsTest, ACheatOnTheLastPageShowsTheFirstLineOfItsConfirmationForASecondAndAHalf)
{
    Enter("LRLRXYXY"); // before the last page nothing listens
    EXPECT_FALSE(m_pGameLib->GetEngines()->IsCheatCodeActive(1));
    ToLastPage();
    Enter("rrllRRLL");
    EXPECT_TRUE(m_pGameLib->GetEngines()->IsCheatCodeActive(3));
    EXPECT_TRUE(Shown(Screen().GetMessageText()));
    EXPECT_EQ(FirstLine(Screen().GetMessageText()), "Turbo Pack Unlocked.");
    Enter("LRLRXYXY");
    EXPECT_TRUE(m_pGameLib->GetEngines()->IsCheatCodeActive(1));
    EXPECT_EQ(FirstLine(Screen().GetMessageText()), "Golden Ride Unlocked.");
    m_iNowMs += cMenuCredits::k_MESSAGE_MS; // the new cheat restarted the time
    Offgame().Tick();
    EXPECT_TRUE(Shown(Screen().GetMessageText()));
    // The limit itself still shows the message; one millisecond past it hides it.
    m_iNowMs += 1;
    Offgame().Tick();
    EXPECT_FALSE(Shown(Screen().GetMessageText()));
    EXPECT_EQ(State().m_iPage, 4);
}

TEST_F(cMenuCreditsTest, WithAPadValidateTurnsPagesUpToTheLastAndBLeaves)
{
    m_pGameLib->m_eLastInputModifier = 8;
    Offgame().ShowPage(4);
    EXPECT_EQ(Screen().GetHighlightedValue(), 1) << "the pad starts on Next";
    // Three validates reach page 3; the other two must change nothing.
    for (int i = 0; i < 5; ++i)
    {
        Move(k_MOVE_VALIDATE);
    }
    EXPECT_EQ(Screen().GetPage(), 3u);
    EXPECT_EQ(State().m_iPage, 4) << "validate on the last page does nothing more";
    Enter("AB"); // inside a code all the same
    EXPECT_EQ(State().m_iPage, 1);
}
