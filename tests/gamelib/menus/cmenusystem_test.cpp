#include "cmenusystem.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "coffgame.h"
#include "coffgamepc.h"
#include "coreservices.h"
#include "databanktestfiles.h"
#include "frontendtest.h"
#include "lcmemorymanager.h"
#include "lwdisplay.h"
#include "smenustate.h"
#include "testmodeldevice.h"
#include "testtempdir.h"
#include "windows.h"

namespace
{
// A device with a display-mode list of the test's choosing that records its window resizes.
class cModeDevice : public cTestModelDevice
{
public:
    void AddMode(int32_t iWidth, int32_t iHeight, int32_t iHz, int32_t iBits = 32)
    {
        lwDisplay& r = m_aStorage.emplace_back();
        r.m_iWidth = iWidth;
        r.m_iHeight = iHeight;
        r.m_iRefreshRate = iHz;
        r.m_iBitDepth = iBits;
        m_aModes.push_back(&r);
    }
    const lgDisplay::tModes& GetDisplayModes() override { return m_aModes; }
    void ResizeWindow(int32_t iWidth, int32_t iHeight) override
    {
        m_aResizes.push_back({iWidth, iHeight});
    }
    std::vector<std::pair<int32_t, int32_t>> m_aResizes;

private:
    std::deque<lwDisplay> m_aStorage;
    lgDisplay::tModes m_aModes;
};

// The system options on the whole PC front end over the sample data, with six display modes:
// two sizes with two rates each, a 16-bit mode and a size with one rate.
class cMenuSystemTest : public cFrontEndTest<cModeDevice>
{
protected:
    void SetUp() override
    {
        m_tDevice.AddMode(800, 600, 60);
        m_tDevice.AddMode(800, 600, 75);
        m_tDevice.AddMode(1024, 768, 60);
        m_tDevice.AddMode(1024, 768, 75);
        m_tDevice.AddMode(1280, 720, 60, 16);
        m_tDevice.AddMode(1280, 1024, 60);
        m_tDevice.AddMode(1920, 1200, 60); // larger than the 1280 x 1024 test display
        cFrontEndTest::SetUp();
        g_bRestartApplication = false;
        Options().m_bFullScreen = false;
        Options().m_iWindowWidth = 1024;
        Options().m_iWindowHeight = 768;
        Options().m_iRefreshRate = 60;
        Offgame().ShowPage(19);
    }
    void TearDown() override
    {
        MSG sMessage;
        while (PeekMessageA(&sMessage, nullptr, 0, 0, PM_REMOVE))
        {
        }
        g_bRestartApplication = false;
        cFrontEndTest::TearDown();
    }
    cMenuSystem& Screen() const
    {
        return *static_cast<cMenuSystem*>(Offgame().GetPC()->GetPage(19));
    }
    sGameOptions& Options() const { return Bank().m_sOptions; }
    void Choose(int32_t iValue)
    {
        ASSERT_EQ(State().m_iPage, 19);
        Offgame().HighlightButton(iValue);
        Offgame().OnMenuOrder(k_MOVE_VALIDATE, 0);
    }
    bool QuitPosted() const
    {
        MSG sMessage;
        return PeekMessageA(&sMessage, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
    }
    std::string OptionsFile() const
    {
        return ReadTestFile(std::string(getenv("XDG_DATA_HOME")) +
                            "/Nimbrost/Quorvel/Save/Settings/Options.ini");
    }
};
} // namespace

TEST_F(cMenuSystemTest, ArrowsStepThroughSizesAndRatesOfThe32BitModes)
{
    EXPECT_EQ(Screen().GetModeIndex(), 2) << "the options' mode is found";
    const struct
    {
        int32_t m_iArrow;
        int32_t m_iMode;
    } k_aSteps[] = {
        {8, 5},  // next size skips the 16-bit mode
        {10, 5}, // a size with one rate keeps its mode
        {8, 0},  // wraps to the first size: the mode larger than the desktop is never offered
        {10, 1}, {10, 0}, // the rates of one size, wrapping
        {7, 5},  // previous size wraps backwards, past the mode larger than the desktop
        {7, 3},  // and meets the previous size at its last mode
        {9, 2},  {7, 1},
    };
    for (const auto& r : k_aSteps)
    {
        Choose(r.m_iArrow);
        EXPECT_EQ(Screen().GetModeIndex(), r.m_iMode) << "arrow " << r.m_iArrow;
        EXPECT_EQ(Screen().ScrollerGetValue(Screen().GetResolutionPicker() + 1), r.m_iMode)
            << "both pickers show the mode";
    }
}

TEST_F(cMenuSystemTest, ANewSizeInAWindowIsAppliedAtOnceAndWritten)
{
    Choose(8);
    Choose(20);
    EXPECT_EQ(State().m_iPage, 5);
    EXPECT_FALSE(g_bRestartApplication);
    EXPECT_FALSE(QuitPosted());
    ASSERT_EQ(m_tDevice.m_aResizes.size(), 1u);
    EXPECT_EQ(m_tDevice.m_aResizes[0], std::make_pair(1280, 1024));
    const std::string sText = OptionsFile();
    EXPECT_NE(sText.find("WindowWidth = 1280"), std::string::npos) << sText;
    EXPECT_NE(sText.find("WindowHeight = 1024"), std::string::npos);
}

TEST_F(cMenuSystemTest, FullScreenChangesRestartThroughTheLoopAndTwoTogglesChangeNothing)
{
    Choose(0);
    Choose(0);
    Choose(20);
    EXPECT_EQ(State().m_iPage, 5) << "toggled twice: back to the options menu";
    EXPECT_FALSE(g_bRestartApplication);
    EXPECT_TRUE(m_tDevice.m_aResizes.empty());

    Offgame().ShowPage(19);
    Choose(0); // full screen on
    Choose(8);
    Choose(20);
    EXPECT_TRUE(g_bRestartApplication);
    EXPECT_TRUE(QuitPosted());
    EXPECT_TRUE(Options().m_bFullScreen);
    EXPECT_EQ(Options().m_iWindowWidth, 1280);
    EXPECT_NE(OptionsFile().find("FullScreen = 1"), std::string::npos);
}

TEST_F(cMenuSystemTest, ANewLanguageAlwaysRestarts)
{
    Choose(12); // English to German
    Choose(20);
    EXPECT_TRUE(g_bRestartApplication);
    EXPECT_TRUE(QuitPosted());
    EXPECT_TRUE(Options().m_bUseDebugLanguage);
    EXPECT_STREQ(Options().m_sDebugLanguage.GetText(), "German");
}

TEST_F(cMenuSystemTest, ShadowQualityIsReadWithoutCaseAndWrittenByName)
{
    const struct
    {
        const char* m_pSetting;
        int32_t m_iPicker;
        const char* m_pWritten; // after one step right and Apply
    } k_aCases[] = {
        {"Best", 2, "Simple"}, {"default", 1, "Best"}, {"SIMPLE", 0, "Default"},
        {"Ultra", 0, "Default"}, // unknown: the picker keeps its first value
    };
    for (const auto& r : k_aCases)
    {
        SCOPED_TRACE(r.m_pSetting);
        Options().m_sShadowSettings.AssignText(r.m_pSetting);
        Offgame().ShowPage(19);
        EXPECT_EQ(Screen().ScrollerGetValue(Screen().GetQualityPicker()), r.m_iPicker);
        Choose(3);
        Choose(20);
        EXPECT_STREQ(Options().m_sShadowSettings.GetText(), r.m_pWritten);
    }
}

TEST_F(cMenuSystemTest, BackKeepsTheOptions)
{
    Choose(13);
    Choose(17);
    Choose(8);
    Choose(21);
    EXPECT_EQ(State().m_iPage, 5);
    EXPECT_EQ(m_pGameLib->GetEngines()->GetSound(), nullptr) << "the test data is silent";
    EXPECT_TRUE(m_tDevice.m_aResizes.empty());
    EXPECT_FALSE(Options().m_bEnableSound);
    EXPECT_TRUE(Options().m_bAutoRespawn) << "the box changed only the screen's copy";
    EXPECT_EQ(OptionsFile(), "");
}

TEST_F(cMenuSystemTest, WithAPadSidewaysChangesTheHighlightedWidgetAndValidateApplies)
{
    m_pGameLib->m_eLastInputModifier = 8; // pad 1
    Offgame().ShowPage(19);
    EXPECT_EQ(Screen().GetHighlightedValue(), 0) << "the pad starts on full screen";
    const auto Move = [this](int32_t eMove) { Offgame().OnMenuOrder(eMove, 0); };
    Offgame().HighlightButton(-1); // the size picker's frame carries the pad's moves
    Move(k_MOVE_RIGHT);
    EXPECT_EQ(Screen().GetModeIndex(), 5);
    Offgame().HighlightButton(16);
    Move(k_MOVE_LEFT);
    Move(k_MOVE_LEFT);
    Offgame().HighlightButton(19);
    Move(k_MOVE_RIGHT); // replay off
    Move(k_MOVE_DOWN);  // from replay down wraps to full screen
    EXPECT_EQ(Screen().GetHighlightedValue(), 0);
    Move(k_MOVE_VALIDATE); // applies, whatever is highlighted
    EXPECT_EQ(State().m_iPage, 5);
    ASSERT_EQ(m_tDevice.m_aResizes.size(), 1u);
    EXPECT_EQ(m_tDevice.m_aResizes[0], std::make_pair(1280, 1024));
    EXPECT_FALSE(Options().m_bEnableReplay);
    EXPECT_EQ(Options().m_iMusicVolume, 150 - 51) << "two tenths of 255 less";
    EXPECT_FALSE(g_bRestartApplication);
}

// Without a pad, up and down pass through Apply between the replay box and full screen, so that
// the keys apply as a click does.
TEST_F(cMenuSystemTest, TheKeysReachApplyBetweenTheLastAndTheFirstWidget)
{
    const auto Move = [this](int32_t eMove)
    {
        Offgame().OnMenuOrder(eMove, 0);
        return Screen().GetHighlightedValue();
    };
    Choose(17); // auto respawn off
    Offgame().HighlightButton(19);
    EXPECT_EQ(Move(k_MOVE_DOWN), 20);
    EXPECT_EQ(Move(k_MOVE_DOWN), 0);
    EXPECT_EQ(Move(k_MOVE_UP), 20);
    EXPECT_EQ(Move(k_MOVE_UP), 19);
    EXPECT_EQ(Move(k_MOVE_DOWN), 20);
    EXPECT_EQ(State().m_iPage, 19) << "moving applies nothing";
    Move(k_MOVE_VALIDATE);
    EXPECT_EQ(State().m_iPage, 5);
    EXPECT_FALSE(Options().m_bAutoRespawn);
    EXPECT_NE(OptionsFile(), "");
}
