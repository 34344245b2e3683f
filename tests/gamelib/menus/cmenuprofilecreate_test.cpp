/*
 * Drives the profile creation page with typed characters and menu moves, then compares the name
 * box's drawn text with the expected name and caret. Input and drawing share one menu state, and
 * each check draws a frame first.
 */
#include "cmenuprofilecreate.h"

#include <gtest/gtest.h>

#include <string>

#include "lckeys.h"
#include "menutestscreen.h"
#include "smenustate.h"
#include "testtempdir.h"

namespace
{
// The name box as drawn while the player types, moves off it and comes back.
class cMenuProfileCreateTest : public ::testing::Test
{
protected:
    void SetUp() override { m_tPage.Open(&m_sState); }
    void TearDown() override { m_tPage.Close(); }

    void Type(const char* pText)
    {
        for (const char* p = pText; *p != 0; ++p)
        {
            sInputEvent sEvent;
            sEvent.m_eType = E_INPUTEVENT::E_INPUTEVENT_CHAR;
            // Going through unsigned char keeps bytes above 127 from turning negative where char
            // is signed.
            sEvent.m_iValue = static_cast<unsigned char>(*p);
            m_tPage.OnChar(&sEvent, &m_sState);
        }
    }
    // The name box's text after a frame is drawn.
    std::string Shown()
    {
        m_tPage.Render(&m_sState);
        return m_tScreen.Text(m_tPage.GetButton(0).m_uCaption);
    }

    // Members are destroyed in reverse order, so the folder outlives the screen and the page.
    cTestTempDir m_tDir;
    cMenuTestScreen m_tScreen;
    sMenuState m_sState;
    cMenuProfileCreate m_tPage;
};
} // namespace

TEST_F(cMenuProfileCreateTest, TheNameBoxShowsACaretWhileItTakesLetters)
{
    // Shown reads button 0, so a different button there ends the test at once.
    ASSERT_EQ(m_tPage.GetButton(0).m_iValue, 0) << "the name box";
    EXPECT_EQ(Shown(), "_") << "an empty box waits for the first letter";
    Type("Ab");
    EXPECT_EQ(Shown(), "Ab_");
    m_tPage.OnMove(k_MOVE_DOWN, 0, &m_sState);
    EXPECT_EQ(Shown(), "Ab") << "another button highlighted: no caret";
    m_tPage.OnMove(k_MOVE_UP, 0, &m_sState);
    EXPECT_EQ(Shown(), "Ab_");
    m_tPage.OnMove(k_MOVE_BACK, 0, &m_sState); // rubs the last letter out
    EXPECT_EQ(Shown(), "A_");
    // Seven letters after the remaining "A" make eight, the length at which the caret goes.
    Type("bcdefgh");
    EXPECT_EQ(Shown(), "Abcdefgh") << "a full name takes no more letters";
    EXPECT_EQ(std::string(m_tPage.GetName().GetText()), "Abcdefgh") << "the caret is not typed";
}
