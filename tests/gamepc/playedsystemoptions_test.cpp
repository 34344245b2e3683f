// The system screens played as a user plays them: the program runs in this process on the sample
// data under Xvfb and the keys are SDL key events pushed into its queue. The walk reads the
// credits and the additional maps, rebinds player 1's Accelerate to T on the controls screen
// and keeps it with OK (over a "Controls.ini" that already exists), then picks a smaller size
// and another language on the system screen and applies them: the program ends its pass and
// the restart loop starts the next one, whose window has the new size and whose player still
// accelerates with T; there Reset to defaults brings back the keys of a first start. OK and Apply are reached with the arrows, as a player without a mouse does. Each screen's shot is compared with its reference.
#include "playedharness.h"
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenu.h"
#include "cmenucontrols.h"
#include "cmenusystem.h"
#include "lgdevice.h"
#include "coffgame.h"
#include "lwdisplay.h"
#include "testtempdir.h"

namespace
{
using played::cWalk;
using played::PageIf;
using played::tCheck;

constexpr uint32_t k_MAX_FRAMES = 5000; // frames the whole walk may take before it fails
// The window fills the display, so that the device's shot is the frame as drawn.
constexpr int32_t k_WIDTH = 1280;
constexpr int32_t k_HEIGHT = 1024;
// The new size: four sizes before 1280 x 1024 in the mode list, and one that fits the display
// with the window's frame (a larger window is cut to the display).
constexpr int32_t k_NEW_WIDTH = 1024;
constexpr int32_t k_NEW_HEIGHT = 768;
// T released, as the keyboard's key message carries it: scan code 0x14, the release bits.
constexpr int32_t k_T_RELEASED = static_cast<int32_t>(1u + (0x14u << 16) + (3u << 30));

// What the walk saw of the second pass.
struct sSecondPass
{
    int32_t m_aiMode[2] = {0, 0};   // the display mode the pass opened its window in
    int32_t m_aiWindow[2] = {0, 0}; // the window's size as the X server has it
    sControlBindings m_sBindings = {};
    std::string m_sCaption;
    std::vector<std::string> m_aTexts; // a text of the controls, system, world map, extra maps
    sControlBindings m_sFirstStart = {}; // the controls page as the first pass opened it
    sControlBindings m_sReset = {};      // the second pass's page after Reset to defaults
};

template <typename T> T* PageAs(cVelkorGamePC& rApp, int32_t iPage)
{
    return static_cast<T*>(PageIf(rApp, iPage));
}

tCheck OnPage(const cWalk& rWalk, int32_t iPage, int32_t iValue = -2, uint32_t uPass = 1)
{
    return [&rWalk, iPage, iValue, uPass](cVelkorGamePC& rApp)
    {
        const cMenu* pPage = PageIf(rApp, iPage);
        return rWalk.GetPasses() == uPass && pPage != nullptr &&
               (iValue == -2 || pPage->GetHighlightedValue() == iValue);
    };
}

played::tAction ShowPage(int32_t iPage)
{
    return [iPage](cVelkorGamePC& rApp)
    { rApp.GetGameLib()->GetLooper()->GetOffgame()->ShowPage(iPage); };
}

class cPlayedSystemOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        played::PrepareRun(m_sUser, k_WIDTH, k_HEIGHT);
        // A file an earlier save left: OK must write over it.
        std::filesystem::copy_file("Data/Default/Settings/Controls.ini",
                                   played::SettingsFolder(m_sUser) / "Controls.ini");
    }

    void Add(std::string sName, tCheck fnDone, SDL_Scancode eKey = SDL_SCANCODE_UNKNOWN,
             played::tAction fnAct = nullptr, std::string sShot = "")
    {
        m_tWalk.Add({std::move(sName), std::move(fnDone), eKey, std::move(fnAct), std::move(sShot)});
    }
    // The shot is the whole window, compared in blocks with its reference.
    void CompareShot(const std::string& sName)
    {
        EXPECT_EQ(played::CompareShot(m_tWalk.GetShot(sName), "played_" + sName, k_WIDTH, k_HEIGHT,
                                      8, 0.005),
                  "");
    }

    cTestTempDir m_tDir;
    std::filesystem::path m_sUser = m_tDir.GetPath() / "user";
    cWalk m_tWalk{m_sUser, k_MAX_FRAMES};
};

// The size the resolution picker shows.
bool PickedSize(cVelkorGamePC& rApp, int32_t iWidth, int32_t iHeight)
{
    const cMenuSystem* pScreen = PageAs<cMenuSystem>(rApp, 19);
    lgDevice* pDevice = rApp.GetGameLib()->GetEngines()->GetDevice();
    if (pScreen == nullptr || pDevice == nullptr)
        return false;
    const int32_t iMode = pScreen->GetModeIndex();
    const lgDisplay::tModes& rModes = pDevice->GetDisplayModes();
    return iMode >= 0 && static_cast<size_t>(iMode) < rModes.size() &&
           rModes[static_cast<size_t>(iMode)]->m_iWidth == iWidth &&
           rModes[static_cast<size_t>(iMode)]->m_iHeight == iHeight;
}
} // namespace

TEST_F(cPlayedSystemOptionsTest, ABindingAndANewSizeOutliveTheRestart)
{
    const cWalk& w = m_tWalk;
    sSecondPass tSecond;
    // Main menu values: 4 Options, 5 Credits; options: 4 Controls, 3 System.
    Add("the main menu", OnPage(w, 1));
    Add("down to Credits", OnPage(w, 1, 5), SDL_SCANCODE_DOWN);
    Add("Return opens the credits", OnPage(w, 4), SDL_SCANCODE_RETURN, nullptr, "credits");
    Add("Space leaves them", OnPage(w, 1), SDL_SCANCODE_SPACE);
    // No button leads to the additional maps in the sample arcade screen: the page is shown.
    Add("the additional maps", OnPage(w, 27), SDL_SCANCODE_UNKNOWN, ShowPage(27), "additionalmaps");
    Add("Escape goes to the arcade", OnPage(w, 24), SDL_SCANCODE_ESCAPE);
    Add("Escape goes back to the main menu", OnPage(w, 1), SDL_SCANCODE_ESCAPE);
    Add("down to Options", OnPage(w, 1, 4), SDL_SCANCODE_DOWN);
    Add("Return opens the options", OnPage(w, 5), SDL_SCANCODE_RETURN);
    Add("down to Controls", OnPage(w, 5, 4), SDL_SCANCODE_DOWN);
    Add("Return opens the controls", OnPage(w, 21), SDL_SCANCODE_RETURN);
    m_tWalk.AddOnce("the first start's bindings",
                    [&tSecond](cVelkorGamePC& rApp)
                    { tSecond.m_sFirstStart = PageAs<cMenuControls>(rApp, 21)->GetBindings(); });
    Add("down to Accelerate", OnPage(w, 21, 7), SDL_SCANCODE_DOWN);
    Add("Return waits for a key",
        [](cVelkorGamePC& rApp)
        {
            const cMenuControls* p = PageAs<cMenuControls>(rApp, 21);
            return p != nullptr && p->GetWaitingAction() == 0;
        },
        SDL_SCANCODE_RETURN);
    Add("T binds it",
        [](cVelkorGamePC& rApp)
        {
            const cMenuControls* p = PageAs<cMenuControls>(rApp, 21);
            return p != nullptr && p->GetWaitingAction() == cMenuControls::k_NO_ACTION &&
                   p->GetBindings().m_asMain[0].m_aiButton[0] == k_T_RELEASED;
        },
        SDL_SCANCODE_T, nullptr, "controls");
    Add("up to OK", OnPage(w, 21, 5), SDL_SCANCODE_UP);
    Add("Return on OK keeps it", OnPage(w, 5), SDL_SCANCODE_RETURN);
    Add("up to System", OnPage(w, 5, 3), SDL_SCANCODE_UP);
    Add("Return opens the system options", OnPage(w, 19), SDL_SCANCODE_RETURN, nullptr, "system");
    std::vector<played::sShotRect> aValues;
    Add("the pickers' values are found",
        [&aValues](cVelkorGamePC& rApp)
        {
            aValues = played::PickerValueRects(rApp, *PageIf(rApp, 19), 0);
            return true;
        });
    Add("down to the smaller size", OnPage(w, 19, 7), SDL_SCANCODE_DOWN);
    Add("Return steps back to 1024 x 768",
        [](cVelkorGamePC& rApp) { return PickedSize(rApp, k_NEW_WIDTH, k_NEW_HEIGHT); },
        SDL_SCANCODE_RETURN);
    Add("down to the previous language", OnPage(w, 19, 11), SDL_SCANCODE_DOWN);
    Add("Return picks French",
        [](cVelkorGamePC& rApp)
        {
            const cMenuSystem* p = PageAs<cMenuSystem>(rApp, 19);
            return p != nullptr && p->ScrollerGetValue(p->GetLanguagePicker()) == 0;
        },
        SDL_SCANCODE_RETURN);
    Add("down to Apply", OnPage(w, 19, 20), SDL_SCANCODE_DOWN);
    Add("Return on Apply restarts the program", OnPage(w, 1, -2, 2), SDL_SCANCODE_RETURN);
    Add("the new pass's window",
        [&tSecond](cVelkorGamePC& rApp)
        {
            // The mode the new pass opened its window in, and the window the X server shows.
            const lwDisplay* pDisplay = static_cast<const lwDisplay*>(rApp.GetDisplay());
            tSecond.m_aiMode[0] = pDisplay != nullptr ? pDisplay->m_iWidth : 0;
            tSecond.m_aiMode[1] = pDisplay != nullptr ? pDisplay->m_iHeight : 0;
            return played::XWindowSize(rApp, tSecond.m_aiWindow[0], tSecond.m_aiWindow[1]);
        });
    Add("down to Options again", OnPage(w, 1, 4, 2), SDL_SCANCODE_DOWN);
    Add("Return opens them", OnPage(w, 5, -2, 2), SDL_SCANCODE_RETURN);
    Add("down to Controls again", OnPage(w, 5, 4, 2), SDL_SCANCODE_DOWN);
    Add("the controls of the new pass",
        [&w, &tSecond](cVelkorGamePC& rApp)
        {
            const cMenuControls* p = PageAs<cMenuControls>(rApp, 21);
            if (w.GetPasses() != 2 || p == nullptr)
                return false;
            tSecond.m_sBindings = p->GetBindings();
            lcStringAlloc sName;
            cMenuControls::GetBindingName(0, p->GetBindings().m_asMain[0].m_aiButton[0], sName);
            tSecond.m_sCaption = sName.GetText();
            for (const int32_t iText : {29, 40, 80, 325})
            {
                lcStringAlloc sText;
                cMenu::GetString(E_STRINGS(iText), sText);
                tSecond.m_aTexts.push_back(sText.GetText());
            }
            return true;
        },
        SDL_SCANCODE_RETURN);
    Add("down to Accelerate in the new pass", OnPage(w, 21, 7, 2), SDL_SCANCODE_DOWN);
    Add("up to OK in the new pass", OnPage(w, 21, 5, 2), SDL_SCANCODE_UP);
    Add("up to Reset to defaults", OnPage(w, 21, 4, 2), SDL_SCANCODE_UP);
    Add("Return resets",
        [&tSecond](cVelkorGamePC& rApp)
        {
            const cMenuControls* p = PageAs<cMenuControls>(rApp, 21);
            if (p == nullptr || p->GetBindings().m_asMain[0].m_aiButton[0] == k_T_RELEASED)
                return false;
            tSecond.m_sReset = p->GetBindings();
            return true;
        },
        SDL_SCANCODE_RETURN, nullptr, "controls_reset");
    EXPECT_EQ(m_tWalk.Play(), 0);
    EXPECT_EQ(m_tWalk.GetStuck(), "") << "the walk stopped waiting at this step";
    EXPECT_EQ(m_tWalk.GetPasses(), 2u);

    // The new pass opens its window in the new mode, and the window on the screen has its size.
    EXPECT_EQ(tSecond.m_aiMode[0], k_NEW_WIDTH);
    EXPECT_EQ(tSecond.m_aiMode[1], k_NEW_HEIGHT);
    EXPECT_EQ(tSecond.m_aiWindow[0], k_NEW_WIDTH);
    EXPECT_EQ(tSecond.m_aiWindow[1], k_NEW_HEIGHT);
    const std::filesystem::path sSettings = played::SettingsFolder(m_sUser);
    const std::string sOptions = played::ReadFile(sSettings / "Options.ini");
    EXPECT_NE(sOptions.find("WindowWidth = 1024"), std::string::npos) << sOptions;
    EXPECT_NE(sOptions.find("WindowHeight = 768"), std::string::npos);
    EXPECT_NE(sOptions.find("DebugLanguage = \"French\""), std::string::npos);
    // The binding is in the file and in the game's table of the new pass.
    EXPECT_NE(played::ReadFile(sSettings / "Controls.ini").find("Button0 = " + std::to_string(k_T_RELEASED)),
              std::string::npos);
    EXPECT_EQ(tSecond.m_sBindings.m_asMain[0].m_aiButton[0], k_T_RELEASED);
    EXPECT_EQ(tSecond.m_sBindings.m_asMain[0].m_aiController[0], 0);
    EXPECT_EQ(tSecond.m_sCaption, "T");
    // The new pass speaks French (the game's texts are Latin-1).
    const std::vector<std::string> aFrench = {"Tourner \xE0 gauche", "Plein \xE9" "cran",
                                              "Choisissez un d\xE9" "fi", "Cartes suppl\xE9mentaires"};
    EXPECT_EQ(tSecond.m_aTexts, aFrench);

    // Reset to defaults: the bindings of the first start (the shipped file), every player, both
    // sets; the page shows player 1's Up, Down, Left, Right, 1, 2, Space, R and C.
    EXPECT_EQ(std::memcmp(&tSecond.m_sReset, &tSecond.m_sFirstStart, sizeof(sControlBindings)), 0);
    EXPECT_EQ(tSecond.m_sFirstStart.m_asMain[0].m_aiButton[6], 0x39 << 16) << "Space";

    const std::vector<std::string> aShots = {"credits", "additionalmaps", "controls", "system",
                                             "controls_reset"};
    ASSERT_EQ(m_tWalk.GetShots(), aShots);
    for (const std::string& s : aShots)
        CompareShot(s);
    // Size, refresh rate, shadow quality and language read against their boxes: 4.5:1 or more.
    EXPECT_EQ(aValues.size(), 4u);
    for (size_t u = 0; u < aValues.size(); ++u)
        EXPECT_GE(played::ContrastInRect(m_tWalk.GetShot("system"), aValues[u]), 4.5) << "picker " << u;
}
