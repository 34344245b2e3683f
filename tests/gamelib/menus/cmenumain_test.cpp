#include "cmenumain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cmenustart.h"
#include "frontendtest.h"
#include "lghud.h"
#include "menutestscreen.h"

// The start screen and the main menu on the whole PC front end over the sample data, with HUD
// texts that keep what they show.
namespace
{
class cMenuMainTest : public cFrontEndTest<cMenuTestDevice>
{
protected:
    std::string Line(const cMenu& rPage, uint32_t uText, uint32_t uLine = 0) const
    {
        const cMenuTestText* p =
            dynamic_cast<const cMenuTestText*>(Engines().GetHUD(rPage.GetText(uText).m_auLines[uLine]));
        return p != nullptr ? p->m_sText : "<none>";
    }
    // The main menu's last text: the version label in the bottom-right corner.
    std::string VersionLabel() const
    {
        Offgame().ShowPage(1);
        const cMenu& rMain = *Current();
        const uint32_t uLabel = rMain.GetTextCount() - 1;
        std::string s = Line(rMain, uLabel);
        for (uint32_t u = 1; u < rMain.GetText(uLabel).m_uLineCount; ++u)
            s += "\n" + Line(rMain, uLabel, u);
        return s;
    }
    cMenuStart& Start() const { return *static_cast<cMenuStart*>(Offgame().GetPC()->GetPage(0)); }
};
} // namespace

// The label is the build's version file followed by " - Steam"; without the file it says that
// the build went wrong instead of failing.
TEST_F(cMenuMainTest, TheVersionLabelReadsTheVersionFileOrSaysItIsMissing)
{
    const std::string sVersion = ReadTestFile("Default/Settings/version.txt");
    ASSERT_FALSE(sVersion.empty());
    EXPECT_EQ(VersionLabel(), sVersion + " - Steam");
    std::filesystem::remove("Default/Settings/version.txt");
    EXPECT_EQ(VersionLabel(), "Could not open version.txt\nSomething went wrong in the build");
}

// The loading bar grows with the progress, 6 x (progress + 1) times the page's scale, and the
// prompt pulses only once loading is done; validating leaves for the main menu only from the
// start button.
TEST_F(cMenuMainTest, TheStartScreenFollowsTheLoadingAndStartsOnlyFromItsButton)
{
    Offgame().ShowPage(0);
    ASSERT_EQ(Page(), 0);
    cMenuStart& rStart = Start();
    const uint32_t uPrompt = rStart.GetText(rStart.GetPromptText()).m_auLines[0];
    const uint8_t uAlpha = Engines().GetHUD(uPrompt)->m_sColor.a;
    lgHud* pBar = nullptr;
    for (float fProgress : {0.0f, 50.0f})
    {
        rStart.m_fProgress = fProgress;
        rStart.Render(&State());
        for (uint32_t uID = 1; uID < 4096 && pBar == nullptr; ++uID)
            if (m_tDevice.m_aNames.count(uID) != 0 &&
                m_tDevice.m_aNames[uID].find("barre_loading") != std::string::npos)
                pBar = Engines().GetHUD(uID);
        ASSERT_NE(pBar, nullptr);
        // The bar's height is doubled: its width is the page's scale x 6 x (progress + 1).
        EXPECT_FLOAT_EQ(pBar->m_fScaleX, pBar->m_fScaleY / 2.0f * 6.0f * (fProgress + 1.0f)) << fProgress;
        EXPECT_EQ(Engines().GetHUD(uPrompt)->m_sColor.a, uAlpha) << "no pulse while loading";
    }
    rStart.m_fProgress = 100.0f;
    rStart.Render(&State());
    rStart.Render(&State());
    EXPECT_NE(Engines().GetHUD(uPrompt)->m_sColor.a, uAlpha) << "the prompt pulses once loaded";

    Order(k_MOVE_VALIDATE);
    EXPECT_EQ(Page(), 0) << "nothing highlighted: no start";
    rStart.HighlightButtonByValue(0);
    Order(k_MOVE_VALIDATE);
    EXPECT_EQ(Page(), 1);
}
