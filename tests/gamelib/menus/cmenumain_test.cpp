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

// The start screen opens after the game has loaded: the prompt shows instead of the loading
// text and the start button is highlighted, so validate leaves for the main menu. The loading
// bar grows with the progress, 6 x (progress + 1) times the page's scale, and the prompt pulses
// only once loading is done; validating leaves only from the start button.
TEST_F(cMenuMainTest, TheStartScreenFollowsTheLoadingAndStartsOnlyFromItsButton)
{
    Offgame().ShowPage(0);
    ASSERT_EQ(Page(), 0);
    cMenuStart& rStart = Start();
    EXPECT_EQ(rStart.m_fProgress, 100.0f);
    EXPECT_TRUE(rStart.GetText(rStart.GetPromptText()).m_bVisible);
    EXPECT_FALSE(rStart.GetText(rStart.GetLoadingText()).m_bVisible);
    EXPECT_EQ(rStart.GetHighlight(), static_cast<int32_t>(rStart.GetStartButton()));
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

    rStart.ButtonSetStatus(rStart.GetStartButton(), E_BUTTON_ENABLED);
    Order(k_MOVE_VALIDATE);
    EXPECT_EQ(Page(), 0) << "nothing highlighted: no start";
    rStart.HighlightButtonByValue(0);
    Order(k_MOVE_VALIDATE);
    EXPECT_EQ(Page(), 1);
    Offgame().ShowPage(0);
    Order(k_MOVE_VALIDATE);
    EXPECT_EQ(Page(), 1) << "opened again, validate starts at once";
}

// In a window other than 1024 x 768 the start screen places its bar and cars picture by the
// page's scale, when it opens and when the window changes.
TEST_F(cMenuMainTest, TheStartScreenScalesItsBarAndCarsWithTheWindow)
{
    const auto Picture = [this](const char* pName) -> lgHud*
    {
        lgHud* pFound = nullptr;
        for (const auto& [uID, sName] : m_tDevice.m_aNames)
            if (sName.find(pName) != std::string::npos && Engines().GetHUD(uID) != nullptr)
                pFound = Engines().GetHUD(uID);
        return pFound;
    };
    struct sCase
    {
        const char* m_pName;
        int32_t m_iWidth, m_iHeight;
        float m_fScale;
    };
    const sCase aCases[] = {{"1280 x 720", 1280, 720, 0.9375f}, {"800 x 600", 800, 600, 0.78125f}};
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        Offgame().SetRenderRect(768, 0, 0, 1024);
        Offgame().ShowPage(0);
        Offgame().SetRenderRect(r.m_iHeight, 0, 0, r.m_iWidth);
        for (const char* pWhen : {"resized", "opened"})
        {
            SCOPED_TRACE(pWhen);
            const lgHud* pCars = Picture("Voitures_Loading00");
            const lgHud* pBar = Picture("barre_loading");
            ASSERT_NE(pCars, nullptr);
            ASSERT_NE(pBar, nullptr);
            EXPECT_EQ(pCars->m_iOffsetX, static_cast<int32_t>(157.0f * r.m_fScale));
            EXPECT_EQ(pCars->m_iOffsetY, static_cast<int32_t>(100.0f * r.m_fScale));
            EXPECT_FLOAT_EQ(pCars->m_fScaleX, r.m_fScale);
            EXPECT_EQ(pBar->m_iOffsetX, static_cast<int32_t>(-300.0f * r.m_fScale));
            EXPECT_EQ(pBar->m_iOffsetY, static_cast<int32_t>(270.0f * r.m_fScale));
            Offgame().ShowPage(0); // opened again in the same window
        }
    }
}
