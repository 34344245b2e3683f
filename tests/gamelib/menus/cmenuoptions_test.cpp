#include "cmenuoptions.h"

#include <gtest/gtest.h>

#include "frontendtest.h"

// The options screen on the whole PC front end over the sample data.
namespace
{
class cMenuOptionsTest : public cFrontEndTest<>
{
protected:
    // The options page opened as the main menu opens it, with the last input from the keyboard
    // (0) or the first pad (8).
    void OpenOptions(int32_t eModifier)
    {
        m_pGameLib->m_eLastInputModifier = eModifier;
        Offgame().ShowPage(1);
        Offgame().ShowPage(5);
        ASSERT_EQ(Page(), 5);
    }
    int32_t Highlighted() const { return Current()->GetHighlight() < 0 ? -1 : Current()->GetHighlightedValue(); }
};
} // namespace

// Up and down walk the Controls, System and Back column as they would without the profile
// buttons: up from nothing reaches Back, then System, and Controls and System alternate. Right
// reaches the profile column (new, choose, delete), up and down stay in it, and left leaves it
// for Controls: the only way keys and pads reach the profile screens.
TEST_F(cMenuOptionsTest, UpAndDownKeepToTheirColumnAndSidewaysReachesTheProfiles)
{
    struct sCase
    {
        const char* m_pName;
        int32_t m_eModifier;
        std::vector<std::pair<int32_t, int32_t>> m_aSteps; // move, highlighted value after it
    };
    const std::vector<sCase> aCases = {
        {"keyboard, from nothing up",
         0,
         {{k_MOVE_UP, 5}, {k_MOVE_UP, 3}, {k_MOVE_UP, 4}, {k_MOVE_UP, 3}, {k_MOVE_DOWN, 4}, {k_MOVE_DOWN, 3}}},
        {"keyboard, from nothing down", 0, {{k_MOVE_DOWN, 4}, {k_MOVE_DOWN, 3}, {k_MOVE_LEFT, 3}}},
        {"keyboard, to the profiles and back",
         0,
         {{k_MOVE_RIGHT, 0},
          {k_MOVE_DOWN, 1},
          {k_MOVE_DOWN, 2},
          {k_MOVE_DOWN, 0},
          {k_MOVE_UP, 2},
          {k_MOVE_RIGHT, 2},
          {k_MOVE_LEFT, 4}}},
        {"pad, from Controls", 8, {{k_MOVE_DOWN, 3}, {k_MOVE_RIGHT, 0}, {k_MOVE_UP, 2}, {k_MOVE_LEFT, 4}}},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        OpenOptions(r.m_eModifier);
        EXPECT_EQ(Highlighted(), r.m_eModifier == 8 ? 4 : -1) << "a pad starts on Controls";
        for (const auto& [eMove, iValue] : r.m_aSteps)
        {
            Order(eMove);
            ASSERT_EQ(Page(), 5);
            EXPECT_EQ(Highlighted(), iValue) << "after move " << eMove;
        }
        for (uint32_t u = 0; u < Current()->GetButtonCount(); ++u)
            EXPECT_EQ(Current()->ButtonGetStatus(u), E_BUTTON_ENABLED) << "button " << u;
    }
    // Each profile button opens its screen.
    const std::pair<int32_t, int32_t> aPages[] = {{0, 15}, {1, 17}, {2, 18}};
    for (const auto& [iValue, iPage] : aPages)
    {
        OpenOptions(0);
        Choose(iValue);
        EXPECT_EQ(Page(), iPage) << iValue;
    }
}
