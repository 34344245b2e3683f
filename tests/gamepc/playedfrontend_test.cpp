// The front end played as a user plays it: the program runs in this process on the sample data
// under Xvfb; keys and the mouse come from xdotool through the X server, the pad is an SDL
// virtual game controller. Each walk creates a profile by typing its name, opens and leaves the
// options, and ends the program on the quit page with exit code 0. On the way the pages are
// photographed as the player sees them (the screenshot key's own path) and compared with their
// references: the whole 1024 x 768 window averaged in blocks of 4 x 4, 8 levels per channel on
// 1 % of the blocks. QUORVEL_UPDATE_REFERENCES=1 rewrites them.
#include "playedharness.h"
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <signal.h>
#include <sys/wait.h>
#include <string>
#include <vector>

#include "cengines.h"
#include "cenginegraph.h"
#include "cclientsim.h"
#include "cgamelib.h"
#include "cmenuingame.h"
#include "clooper.h"
#include "cmenu.h"
#include "coffgame.h"
#include "coffgamepc.h"
#include "cmenuprofilecreate.h"
#include "testtempdir.h"
#include "win32_sdl.h"
#include "windows.h"

namespace
{
// "YYMMDD_Quorvel" and a number of three digits or more, ".bmp" (std::regex trips GCC 12's
// uninitialised-use warning in the sanitized build).
bool IsShotName(const std::string& s)
{
    const std::string sMiddle = "_Quorvel";
    const std::string sEnd = ".bmp";
    auto Digits = [&s](size_t uFrom, size_t uTo) {
        for (size_t u = uFrom; u < uTo; ++u)
            if (s[u] < '0' || s[u] > '9')
                return false;
        return true;
    };
    const size_t uNumber = 6 + sMiddle.size();
    return s.size() >= uNumber + 3 + sEnd.size() && Digits(0, 6) &&
           s.compare(6, sMiddle.size(), sMiddle) == 0 &&
           s.compare(s.size() - sEnd.size(), sEnd.size(), sEnd) == 0 &&
           Digits(uNumber, s.size() - sEnd.size());
}

// The contrast ratio (WCAG: relative luminances, (lighter + 0.05) / (darker + 0.05)) of what is
// drawn in a rectangle of the 1024 x 768 layout against what lies behind it, measured on a shot:
// the background is the rectangle's most frequent colour, the text the pixel that differs most
// from it in luminance. The layout is scaled to the window's height and centred; the shot
// stretches the window over the screen. 0 when the shot cannot be read.
double Luminance(uint8_t uR, uint8_t uG, uint8_t uB)
{
    const auto Channel = [](uint8_t u)
    {
        const double d = u / 255.0;
        return d <= 0.03928 ? d / 12.92 : std::pow((d + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * Channel(uR) + 0.7152 * Channel(uG) + 0.0722 * Channel(uB);
}

double ContrastInShot(const std::filesystem::path& sShot, uint32_t uWindowW, uint32_t uWindowH,
                      int32_t iLeft, int32_t iTop, int32_t iRight, int32_t iBottom)
{
    const std::string sData = played::ReadFile(sShot);
    if (sData.size() < 54 || sData[0] != 'B' || sData[1] != 'M')
        return 0.0;
    const auto U32 = [&sData](size_t u)
    {
        uint32_t uValue = 0;
        for (size_t i = 0; i < 4; ++i)
            uValue |= uint32_t(uint8_t(sData[u + i])) << (8 * i);
        return uValue;
    };
    const uint32_t uOffset = U32(10);
    const auto iW = static_cast<int32_t>(U32(18));
    const auto iRawH = static_cast<int32_t>(U32(22));
    const uint32_t uBits = U32(28) & 0xFFFF;
    const int32_t iH = iRawH < 0 ? -iRawH : iRawH;
    if ((uBits != 24 && uBits != 32) || iW <= 0 || iH <= 0)
        return 0.0;
    const size_t uStride = (size_t(iW) * (uBits / 8) + 3) / 4 * 4;
    const double dScale = uWindowH / 768.0;
    const double dOffX = (uWindowW - 1024 * dScale) / 2;
    std::map<uint32_t, int32_t> aCount;
    std::vector<uint32_t> aPixels;
    for (int32_t y = iTop; y < iBottom; ++y)
        for (int32_t x = iLeft; x < iRight; ++x)
        {
            const double dWx = dOffX + x * dScale;
            const double dWy = y * dScale;
            const auto iSx = static_cast<int32_t>(dWx * iW / uWindowW);
            const auto iSy = static_cast<int32_t>(dWy * iH / uWindowH);
            if (iSx < 0 || iSx >= iW || iSy < 0 || iSy >= iH)
                continue;
            const int32_t iRow = iRawH > 0 ? iH - 1 - iSy : iSy;
            const size_t uAt = uOffset + size_t(iRow) * uStride + size_t(iSx) * (uBits / 8);
            if (uAt + 3 > sData.size())
                return 0.0;
            const uint32_t uColour = uint32_t(uint8_t(sData[uAt + 2])) << 16 |
                                     uint32_t(uint8_t(sData[uAt + 1])) << 8 |
                                     uint32_t(uint8_t(sData[uAt]));
            ++aCount[uColour];
            aPixels.push_back(uColour);
        }
    if (aPixels.empty())
        return 0.0;
    uint32_t uBack = 0;
    int32_t iBest = -1;
    for (const auto& [uColour, iCount] : aCount)
        if (iCount > iBest)
        {
            iBest = iCount;
            uBack = uColour;
        }
    const auto Lum = [](uint32_t u)
    { return Luminance(uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)); };
    const double dBack = Lum(uBack);
    double dText = dBack;
    for (uint32_t u : aPixels)
        if (std::fabs(Lum(u) - dBack) > std::fabs(dText - dBack))
            dText = Lum(u);
    return (std::max(dText, dBack) + 0.05) / (std::min(dText, dBack) + 0.05);
}

using played::Highlighted;
using played::Page;

// One step of a walk: once its condition holds, its action runs (once).
struct sStep
{
    std::string m_sName;
    std::function<bool(cVelkorGamePC&)> m_fnReady;
    std::function<void(cVelkorGamePC&)> m_fnAction;
    // A pad button tapped (held 4 frames, released 6) until m_fnReady holds; -1 none.
    int32_t m_eTapButton = -1;
    // An xdotool command (keys, a click) run until m_fnReady holds, again every 60 frames: what
    // the program missed while another window of the test run held the focus is done again.
    std::string m_sRepeat;
    // The walk's last step: its tap or repeat goes on until the program ends (never "ready").
    bool m_bEnds = false;
};

struct sWalk
{
    std::vector<sStep> m_aSteps;
    uint32_t m_uNext = 0;
    uint32_t m_uWaited = 0;  // frames the current step has waited
    bool m_bHeld = false;    // the tapped button is down
    std::string m_sStuck;    // the step that never became ready
    played::sReports m_tReports;
    unsigned long m_uWindow = 0; // X11 id of the program's window
    SDL_Joystick* m_pPad = nullptr;
    uint32_t m_uFrame = 0;
    uint32_t m_uMark = 0;              // a frame a later step counts from
    int32_t m_iLastPage = -1;          // the front end's page at the last frame
    std::vector<std::string> m_aShots; // what each page's screenshot showed against its reference
    std::vector<std::filesystem::path> m_aShotFiles; // the file each shot was written to
    uint32_t m_uShotWidth = 1024; // the window's size, to which the shots are brought back
    uint32_t m_uShotHeight = 768;
};

sWalk* g_pWalk = nullptr;
constexpr uint32_t k_MAX_WAIT = 600; // frames a step may wait before the walk fails

std::string TypedName(cVelkorGamePC& rApp)
{
    if (Page(rApp) != 15)
        return "";
    return static_cast<cMenuProfileCreate*>(played::FrontEnd(rApp)->GetCurrentPage())->GetName().GetText();
}

void XDoTool(const std::string& sArguments);

// Other programs of the test run share the display: the window is raised and given the
// keyboard before every key and click.
void Front()
{
    const std::string sCommand = "xdotool windowraise " + std::to_string(g_pWalk->m_uWindow) +
                                 " windowfocus --sync " + std::to_string(g_pWalk->m_uWindow) +
                                 " > /dev/null 2>&1";
    EXPECT_EQ(std::system(sCommand.c_str()), 0) << sCommand;
}

void XDoTool(const std::string& sArguments)
{
    if (sArguments.rfind("windowfocus", 0) != 0)
        Front();
    const std::string sCommand = "xdotool " + sArguments + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(sCommand.c_str()), 0) << sCommand;
}

std::string WindowId()
{
    return std::to_string(g_pWalk->m_uWindow);
}

// A pad button pressed for this frame, released at the next (the menus act on release).
void PadPress(int32_t eButton)
{
    SDL_JoystickSetVirtualButton(g_pWalk->m_pPad, eButton, 1);
}
void PadRelease(int32_t eButton)
{
    SDL_JoystickSetVirtualButton(g_pWalk->m_pPad, eButton, 0);
}

void OnFrame(cVelkorGamePC& rApp, uint32_t uFrame, void*)
{
    sWalk& rWalk = *g_pWalk;
    rWalk.m_uFrame = uFrame;
    rWalk.m_iLastPage = Page(rApp); // after the frame's tick: the page that took the last input
    if (uFrame == 2)
    {
        SDL_SysWMinfo sInfo;
        SDL_VERSION(&sInfo.version);
        if (SDL_GetWindowWMInfo(Win32GetSdlWindow(rApp.GetMainWindow()), &sInfo))
            rWalk.m_uWindow = sInfo.info.x11.window;
        // The pointer rests off the window: where an earlier walk left it, it would point at a
        // button of this one.
        XDoTool("windowfocus --sync " + WindowId());
        XDoTool("mousemove 0 0");
    }
    if (uFrame < 3 || rWalk.m_uNext >= rWalk.m_aSteps.size())
        return;
    sStep& rStep = rWalk.m_aSteps[rWalk.m_uNext];
    if (rStep.m_eTapButton >= 0)
    {
        // Taps until the effect shows; a tap the program missed is simply tapped again.
        const uint32_t uCycle = rWalk.m_uWaited % 10;
        if (!rWalk.m_bHeld && uCycle == 0 && !rStep.m_fnReady(rApp))
        {
            Front(); // an inactive program reads no pad
            PadPress(rStep.m_eTapButton);
            rWalk.m_bHeld = true;
        }
        else if (rWalk.m_bHeld && uCycle == 4)
        {
            PadRelease(rStep.m_eTapButton);
            rWalk.m_bHeld = false;
        }
        else if (!rWalk.m_bHeld && rStep.m_fnReady(rApp))
        {
            rWalk.m_uWaited = 0;
            ++rWalk.m_uNext;
            return;
        }
    }
    if (!rStep.m_sRepeat.empty())
    {
        if (rStep.m_fnReady(rApp))
        {
            rWalk.m_uWaited = 0;
            ++rWalk.m_uNext;
            return;
        }
        if (rWalk.m_uWaited % 60 == 0)
        {
            std::string sCommand = rStep.m_sRepeat; // "%W": the window, known once it is open
            const size_t uAt = sCommand.find("%W");
            if (uAt != std::string::npos)
                sCommand.replace(uAt, 2, WindowId());
            XDoTool(sCommand);
        }
    }
    if (rStep.m_eTapButton >= 0 || !rStep.m_sRepeat.empty() || !rStep.m_fnReady(rApp))
    {
        if (++rWalk.m_uWaited > k_MAX_WAIT)
        {
            rWalk.m_sStuck = rStep.m_sName + " (page " + std::to_string(Page(rApp)) +
                             ", highlighted value " + std::to_string(Highlighted(rApp)) + ", name " +
                             TypedName(rApp) + ")";
            rWalk.m_uNext = static_cast<uint32_t>(rWalk.m_aSteps.size());
            PostQuitMessage(3);
        }
        return;
    }
    rWalk.m_uWaited = 0;
    ++rWalk.m_uNext;
    rStep.m_fnAction(rApp);
}

std::function<bool(cVelkorGamePC&)> OnPage(int32_t iPage)
{
    return [iPage](cVelkorGamePC& rApp) { return Page(rApp) == iPage; };
}

std::function<bool(cVelkorGamePC&)> OnValue(int32_t iPage, int32_t iValue)
{
    return [iPage, iValue](cVelkorGamePC& rApp)
    { return Page(rApp) == iPage && Highlighted(rApp) == iValue; };
}

std::function<bool(cVelkorGamePC&)> EveryFrame()
{
    return [](cVelkorGamePC&) { return true; };
}

class cPlayedFrontEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sUser = m_tDir.GetPath() / "user";
        played::PrepareRun(m_sUser);
        g_pWalk = &m_tWalk;
    }
    void TearDown() override
    {
        if (m_tWalk.m_pPad != nullptr)
            SDL_JoystickClose(m_tWalk.m_pPad);
        g_pWalk = nullptr;
    }

    int32_t Play(const char* pCommandLine = "")
    {
        sRunHooks sHooks;
        sHooks.m_pfnFrame = OnFrame;
        const int32_t iCode = played::RunAlone(pCommandLine, sHooks, &m_tWalk.m_tReports);
        EXPECT_EQ(m_tWalk.m_sStuck, "") << "the walk stopped waiting at this step";
        const bool bEnds = !m_tWalk.m_aSteps.empty() && m_tWalk.m_aSteps.back().m_bEnds;
        EXPECT_EQ(m_tWalk.m_uNext, m_tWalk.m_aSteps.size() - (bEnds ? 1 : 0))
            << "the program ended at the walk's last step";
        return iCode;
    }
    bool ProfileStored(const char* pName) const
    {
        return std::filesystem::is_regular_file(m_sUser / "Nimbrost/Quorvel/Save/Remote" / pName) &&
               std::filesystem::is_regular_file(m_sUser / "Nimbrost/Quorvel/Save/User/Profile" /
                                                (std::string(pName) + ".ini"));
    }
    void Add(const std::string& sName, std::function<bool(cVelkorGamePC&)> fnReady,
             std::function<void(cVelkorGamePC&)> fnAction)
    {
        m_tWalk.m_aSteps.push_back({sName, std::move(fnReady), std::move(fnAction), -1, ""});
    }

    // The quit page, shown as when changed settings need a restart, and the player's input there
    // (a pad button tapped, or an xdotool command) again and again until the program ends; the
    // caller checks that it ended there, with 0.
    void QuitOnTheQuitPage(int32_t eTapButton, const std::string& sRepeat)
    {
        ShowPage("quit page", k_QUIT_PAGE);
        Add("quit page shown", OnPage(k_QUIT_PAGE), [](cVelkorGamePC&) {});
        EndWith("the quit page ends the program", eTapButton, sRepeat);
    }
    void EndWith(const std::string& sName, int32_t eTapButton, const std::string& sRepeat)
    {
        m_tWalk.m_aSteps.push_back(
            {sName, [](cVelkorGamePC&) { return false; }, nullptr, eTapButton, sRepeat, true});
    }
    static constexpr int32_t k_QUIT_PAGE = 20;

    void OpenOnA720HighDesktop(int32_t iWidth, int32_t iHeight, bool bKept);

    // The page shown through the front end, as the game shows pages when it returns to it.
    void ShowPage(const std::string& sName, int32_t iPage)
    {
        Add(sName, EveryFrame(),
            [iPage](cVelkorGamePC& rApp) { rApp.GetGameLib()->GetLooper()->GetOffgame()->ShowPage(iPage); });
    }

    // Once fnReady holds and the page has been drawn for a few frames, the screenshot key's
    // request; at the next frame the picture written for it is compared with sReference.
    void Shot(const std::string& sReference, std::function<bool(cVelkorGamePC&)> fnReady)
    {
        const std::filesystem::path sUser = m_sUser;
        Add(sReference + " shown", std::move(fnReady),
            [](cVelkorGamePC&) { g_pWalk->m_uMark = g_pWalk->m_uFrame; });
        Add(sReference + " settled",
            [](cVelkorGamePC&) { return g_pWalk->m_uFrame >= g_pWalk->m_uMark + 8; },
            [](cVelkorGamePC& rApp)
            { rApp.GetGameLib()->GetEngines()->GetGraph()->RequestScreenshot(); });
        Add(sReference + " taken",
            [](cVelkorGamePC& rApp)
            { return !rApp.GetGameLib()->GetEngines()->GetGraph()->IsScreenshotRequested(); },
            [sUser, sReference](cVelkorGamePC&)
            {
                const std::filesystem::path sShot = played::ShotFile(sUser);
                g_pWalk->m_aShotFiles.push_back(sShot);
                g_pWalk->m_aShots.push_back(played::CompareShot(sShot, sReference, g_pWalk->m_uShotWidth,
                                                                      g_pWalk->m_uShotHeight, 8, 0.01));
            });
    }

    // Every page was photographed, each shot into a dated, numbered bitmap of its own that is
    // still there at the end (none overwrote another), and each matched its reference.
    void ExpectShots(size_t uCount)
    {
        EXPECT_EQ(m_tWalk.m_aShots.size(), uCount) << "every page was photographed";
        for (const std::string& r : m_tWalk.m_aShots)
            EXPECT_EQ(r, "");
        std::set<std::filesystem::path> aDistinct;
        for (const std::filesystem::path& r : m_tWalk.m_aShotFiles)
        {
            EXPECT_TRUE(IsShotName(r.filename().string())) << r;
            EXPECT_TRUE(std::filesystem::is_regular_file(r)) << r;
            aDistinct.insert(r);
        }
        EXPECT_EQ(aDistinct.size(), uCount) << "no shot took an earlier one's file";
    }

    cTestTempDir m_tDir;
    std::filesystem::path m_sUser;
    sWalk m_tWalk;
};
} // namespace

TEST_F(cPlayedFrontEndTest, KeyboardWalkCreatesAProfileAndQuits)
{
    const auto KeysUntil = [this](const std::string& sName, const std::string& sKeys,
                                  std::function<bool(cVelkorGamePC&)> fnDone)
    {
        m_tWalk.m_aSteps.push_back({sName, std::move(fnDone), nullptr, -1, "key " + sKeys});
    };
    Add("main menu", OnPage(1), [](cVelkorGamePC&) {});
    // The start screen, which the PC front end passes by, is photographed on its own.
    ShowPage("start screen", 0);
    Shot("frontend_start", OnPage(0));
    ShowPage("back to the main menu", 1);
    Shot("frontend_main", OnPage(1));
    KeysUntil("down to Options", "Down", OnValue(1, 4));
    KeysUntil("Return on Options", "Return", OnPage(5));
    Shot("frontend_options", OnPage(5));
    KeysUntil("right to New profile", "Right", OnValue(5, 0));
    KeysUntil("Return on New profile", "Return", OnPage(15));
    // Too long, and with characters a profile name may not hold: only letters and digits, and
    // eight of them, are taken. (Space is bound to the back move, which in the name box
    // deletes a character, so the name has no blank.)
    Add("creation page", OnValue(15, 0),
        [](cVelkorGamePC&) { XDoTool("type --delay 40 'Wal-ker2024x'"); });
    Shot("frontend_profilecreate", [](cVelkorGamePC& rApp) { return TypedName(rApp) == "Walker20"; });
    KeysUntil("down to OK", "Down", OnValue(15, 6));
    KeysUntil("Return on OK", "Return", OnPage(5));
    // The two profile lists: choose, then delete; Escape leaves each without a change.
    KeysUntil("right to the profile column", "Right", [](cVelkorGamePC& rApp)
              { return Page(rApp) == 5 && Highlighted(rApp) >= 0 && Highlighted(rApp) <= 2; });
    KeysUntil("down to Choose profile", "Down", OnValue(5, 1));
    KeysUntil("Return on Choose profile", "Return", OnPage(17));
    Shot("frontend_profileload", OnPage(17));
    std::vector<played::sShotRect> aLoadValues;
    std::filesystem::path sLoadShot;
    Add("profile choice's pickers found", OnPage(17),
        [&aLoadValues, &sLoadShot](cVelkorGamePC& rApp)
        {
            aLoadValues = played::PickerValueRects(rApp, *played::PageIf(rApp, 17), 0);
            sLoadShot = g_pWalk->m_aShotFiles.back();
        });
    KeysUntil("Escape leaves the choice", "Escape", OnPage(5));
    KeysUntil("right to the profile column again", "Right", [](cVelkorGamePC& rApp)
              { return Page(rApp) == 5 && Highlighted(rApp) >= 0 && Highlighted(rApp) <= 2; });
    KeysUntil("down to Delete profile", "Down", OnValue(5, 2));
    KeysUntil("Return on Delete profile", "Return", OnPage(18));
    Shot("frontend_profiledelete", OnPage(18));
    KeysUntil("Escape leaves the deletion", "Escape", OnPage(5));
    KeysUntil("Escape leaves the options", "Escape", OnPage(1));
    // The quit page, shown when changed settings need a restart: Escape quits as Exit does.
    ShowPage("quit page", k_QUIT_PAGE);
    Shot("frontend_quit", OnPage(k_QUIT_PAGE));
    EndWith("Escape on the quit page", -1, "key Escape");
    EXPECT_EQ(Play(), 0);
    EXPECT_EQ(m_tWalk.m_iLastPage, k_QUIT_PAGE);
    EXPECT_TRUE(ProfileStored("Walker20"));
    ExpectShots(7);
    // The profile, its car and its A.I. level read against their boxes: 4.5:1 or more.
    EXPECT_EQ(aLoadValues.size(), 3u);
    for (size_t u = 0; u < aLoadValues.size(); ++u)
        EXPECT_GE(played::ContrastInRect(sLoadShot, aLoadValues[u], m_tWalk.m_uShotWidth,
                                         m_tWalk.m_uShotHeight), 4.5)
            << "picker " << u;
}

// A first start, with no options of the user's own, on a 1280 x 720 desktop: the default
// 1024 x 768 window would hide the lowest buttons, so a window that fits, frame and all, is
// opened without a word and kept in the user's options; Exit Game is on the screen and quits.
TEST_F(cPlayedFrontEndTest, AFirstStartOnA720HighDesktopOpensAWindowThatFits)
{
    const pid_t iDisplay = played::StartOwnDisplay(1280, 720);
    ASSERT_GT(iDisplay, 0) << "Xvfb did not start";
    static int32_t s_aiWindow[4] = {}; // x, y, width, height on the desktop
    Add("main menu", OnPage(1),
        [](cVelkorGamePC& rApp)
        {
            SDL_Window* pWindow = Win32GetSdlWindow(rApp.GetMainWindow());
            SDL_GetWindowPosition(pWindow, &s_aiWindow[0], &s_aiWindow[1]);
            SDL_GetWindowSize(pWindow, &s_aiWindow[2], &s_aiWindow[3]);
            // Exit Game's centre, (949, 678) of the layout, which is scaled to the window's
            // height and centred; the quit page's button is at the same place.
            const double dScale = s_aiWindow[3] / 768.0;
            const int32_t iX = static_cast<int32_t>((s_aiWindow[2] - 1024 * dScale) / 2 + 949 * dScale);
            const int32_t iY = static_cast<int32_t>(678 * dScale);
            g_pWalk->m_uShotWidth = static_cast<uint32_t>(s_aiWindow[2]);
            g_pWalk->m_uShotHeight = static_cast<uint32_t>(s_aiWindow[3]);
            g_pWalk->m_aSteps.back().m_sRepeat = "mousemove --window %W " + std::to_string(iX) +
                                                 " " + std::to_string(iY) + " sleep 0.05 click 1";
        });
    Shot("frontend_main_720", OnPage(1));
    EndWith("Exit Game clicked, then the quit page's button", -1, "key Escape");
    const int32_t iCode = Play();
    kill(iDisplay, SIGTERM);
    waitpid(iDisplay, nullptr, 0);
    EXPECT_EQ(iCode, 0);
    EXPECT_EQ(m_tWalk.m_iLastPage, 1) << "Exit Game on the main menu quits";
    ExpectShots(1);
    // The version line, in the corner below Exit Game (whose picture spans 885..1013 x
    // 630..726), is readable, and so are the buttons' names.
    ASSERT_EQ(m_tWalk.m_aShotFiles.size(), 1u);
    const std::filesystem::path& sShot = m_tWalk.m_aShotFiles[0];
    const auto uW = static_cast<uint32_t>(s_aiWindow[2]);
    const auto uH = static_cast<uint32_t>(s_aiWindow[3]);
    EXPECT_GE(ContrastInShot(sShot, uW, uH, 700, 730, 1020, 766), 4.5) << "the version line";
    EXPECT_GE(ContrastInShot(sShot, uW, uH, 700, 650, 880, 710), 4.5) << "Exit Game";
    EXPECT_GE(ContrastInShot(sShot, uW, uH, 262, 135, 440, 185), 4.5) << "Adventure";
    EXPECT_GE(s_aiWindow[0], 0);
    EXPECT_GE(s_aiWindow[1], 0);
    EXPECT_LE(s_aiWindow[0] + s_aiWindow[2], 1280) << "the window's right edge is on the desktop";
    EXPECT_LE(s_aiWindow[1] + s_aiWindow[3], 720) << "the window's lower edge is on the desktop";
    EXPECT_GE(s_aiWindow[2], 800);
    EXPECT_GE(s_aiWindow[3], 600);
    const std::string sOptions =
        played::ReadFile(played::SettingsFolder(m_sUser) / "Options.ini");
    EXPECT_NE(sOptions.find("WindowWidth = " + std::to_string(s_aiWindow[2])), std::string::npos)
        << sOptions;
    EXPECT_NE(sOptions.find("WindowHeight = " + std::to_string(s_aiWindow[3])), std::string::npos)
        << sOptions;
}

// A window size of the user's options on a 1280 x 720 desktop of its own (one a test: a program
// keeps its display till its process ends): the desktop's own size (as System offers it) is
// kept and placed so that all its drawn area lies on the desktop; an unusable size gives way,
// once and said, to one that fits with its frame at the desktop's corner.
void cPlayedFrontEndTest::OpenOnA720HighDesktop(int32_t iWidth, int32_t iHeight, bool bKept)
{
    played::PrepareRun(m_sUser, iWidth, iHeight);
    if (!bKept)
        m_tWalk.m_tReports.m_aExpected = {"is not supported"};
    const pid_t iDisplay = played::StartOwnDisplay(1280, 720);
    ASSERT_GT(iDisplay, 0) << "Xvfb did not start";
    static int32_t s_aiDrawn[4] = {}; // x, y, width, height of the drawn area on the desktop
    static RECT s_sFramed = {};       // the whole window
    Add("main menu", OnPage(1),
        [](cVelkorGamePC& rApp)
        {
            SDL_Window* pWindow = Win32GetSdlWindow(rApp.GetMainWindow());
            SDL_GetWindowPosition(pWindow, &s_aiDrawn[0], &s_aiDrawn[1]);
            SDL_GetWindowSize(pWindow, &s_aiDrawn[2], &s_aiDrawn[3]);
            GetWindowRect(rApp.GetMainWindow(), &s_sFramed);
        });
    QuitOnTheQuitPage(-1, "key Escape");
    const int32_t iCode = Play();
    kill(iDisplay, SIGTERM);
    waitpid(iDisplay, nullptr, 0);
    EXPECT_EQ(iCode, 0);
    EXPECT_GE(s_aiDrawn[0], 0);
    EXPECT_GE(s_aiDrawn[1], 0);
    EXPECT_LE(s_aiDrawn[0] + s_aiDrawn[2], 1280) << "the right edge is on the desktop";
    EXPECT_LE(s_aiDrawn[1] + s_aiDrawn[3], 720) << "the lower edge is on the desktop";
    if (bKept)
    {
        EXPECT_EQ(s_aiDrawn[2], iWidth);
        EXPECT_EQ(s_aiDrawn[3], iHeight);
        return;
    }
    EXPECT_GE(s_aiDrawn[3], 600);
    EXPECT_EQ(s_sFramed.left, 0);
    EXPECT_EQ(s_sFramed.top, 0);
    EXPECT_LE(s_sFramed.right, 1280) << "the frame too";
    EXPECT_LE(s_sFramed.bottom, 720);
}

TEST_F(cPlayedFrontEndTest, TheDesktopsOwnSizeLiesOnA720HighDesktop)
{
    OpenOnA720HighDesktop(1280, 720, true);
}

TEST_F(cPlayedFrontEndTest, AnUnusableSizeGivesWayToOneThatFitsA720HighDesktopWithItsFrame)
{
    OpenOnA720HighDesktop(5000, 5000, false);
}

// With more profiles than the list holds, New profile shows the limit page instead of the name
// box; its button goes back to the options, and every profile is still there, none added.
TEST_F(cPlayedFrontEndTest, AFullProfileListShowsTheLimitPage)
{
    const auto KeysUntil = [this](const std::string& sName, const std::string& sKeys,
                                  std::function<bool(cVelkorGamePC&)> fnDone)
    {
        m_tWalk.m_aSteps.push_back({sName, std::move(fnDone), nullptr, -1, "key " + sKeys});
    };
    // Ten profiles stored as the game stores them: the local file and the remote copy.
    const std::filesystem::path sProfiles = m_sUser / "Nimbrost/Quorvel/Save/User/Profile";
    const std::filesystem::path sRemote = m_sUser / "Nimbrost/Quorvel/Save/Remote";
    std::filesystem::create_directories(sProfiles);
    std::filesystem::create_directories(sRemote);
    std::vector<std::string> aKept;
    for (int i = 0; i < 10; ++i)
    {
        aKept.push_back("[Profile]\nName=Racer" + std::to_string(i) + "\n");
        std::ofstream(sProfiles / ("Racer" + std::to_string(i) + ".ini")) << aKept.back();
        std::ofstream(sRemote / ("Racer" + std::to_string(i))) << aKept.back();
    }
    const auto Count = [&sProfiles]()
    {
        return std::distance(std::filesystem::directory_iterator(sProfiles),
                             std::filesystem::directory_iterator());
    };
    static std::ptrdiff_t s_iAtStart = 0; // the game's own first profile may have joined them
    Add("main menu", OnPage(1), [Count](cVelkorGamePC&) { s_iAtStart = Count(); });
    KeysUntil("down to Options", "Down", OnValue(1, 4));
    KeysUntil("Return on Options", "Return", OnPage(5));
    KeysUntil("right to New profile", "Right", OnValue(5, 0));
    KeysUntil("Return on New profile", "Return", OnPage(16));
    Shot("frontend_limit", OnPage(16));
    KeysUntil("Return goes back to the options", "Return", OnPage(5));
    KeysUntil("Escape leaves the options", "Escape", OnPage(1));
    QuitOnTheQuitPage(-1, "key Escape");
    EXPECT_EQ(Play(), 0);
    EXPECT_EQ(m_tWalk.m_iLastPage, k_QUIT_PAGE);
    EXPECT_GE(s_iAtStart, 10);
    EXPECT_EQ(Count(), s_iAtStart) << "no profile was added or removed";
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(played::ReadFile(sProfiles / ("Racer" + std::to_string(i) + ".ini")), aKept[size_t(i)]);
    ExpectShots(1);
}

// The pad walks the menus (the name is typed on the keyboard: a pad has no letters).
TEST_F(cPlayedFrontEndTest, PadWalkCreatesAProfileAndQuits)
{
    const auto TapUntil = [this](const std::string& sName, int32_t eButton,
                                 std::function<bool(cVelkorGamePC&)> fnDone)
    {
        m_tWalk.m_aSteps.push_back({sName, std::move(fnDone), nullptr, eButton, ""});
    };
    Add("pad plugged", OnPage(1),
        [this](cVelkorGamePC&)
        {
            ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
            const int iIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                                         SDL_CONTROLLER_AXIS_MAX,
                                                         SDL_CONTROLLER_BUTTON_MAX, 0);
            ASSERT_GE(iIndex, 0) << SDL_GetError();
            m_tWalk.m_pPad = SDL_JoystickOpen(iIndex);
            ASSERT_NE(m_tWalk.m_pPad, nullptr) << SDL_GetError();
        });
    TapUntil("down to Options", SDL_CONTROLLER_BUTTON_DPAD_DOWN, OnValue(1, 4));
    TapUntil("A on Options", SDL_CONTROLLER_BUTTON_A, OnPage(5));
    // With a pad the options open on Controls and show the pad's back button.
    Shot("frontend_options_pad", OnValue(5, 4));
    TapUntil("right to New profile", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, OnValue(5, 0));
    TapUntil("A on New profile", SDL_CONTROLLER_BUTTON_A, OnPage(15));
    Add("creation page", OnValue(15, 0), [](cVelkorGamePC&) { XDoTool("type --delay 40 Pad1"); });
    Add("name typed", [](cVelkorGamePC& rApp) { return TypedName(rApp) == "Pad1"; },
        [](cVelkorGamePC&) {});
    TapUntil("down to OK", SDL_CONTROLLER_BUTTON_DPAD_DOWN, OnValue(15, 6));
    TapUntil("A on OK", SDL_CONTROLLER_BUTTON_A, OnPage(5));
    TapUntil("B leaves the options", SDL_CONTROLLER_BUTTON_B, OnPage(1));
    QuitOnTheQuitPage(SDL_CONTROLLER_BUTTON_A, "");
    EXPECT_EQ(Play(), 0);
    EXPECT_EQ(m_tWalk.m_iLastPage, k_QUIT_PAGE);
    m_tWalk.m_pPad = nullptr; // closed with SDL at the end of the pass
    EXPECT_TRUE(ProfileStored("Pad1"));
    ExpectShots(1);
}

// The mouse: a move highlights, a click validates (1024 x 768 window, layout scale 1).
TEST_F(cPlayedFrontEndTest, MouseWalkCreatesAProfileAndQuits)
{
    const auto ClickUntil = [this](const std::string& sName, int32_t iX, int32_t iY,
                                   std::function<bool(cVelkorGamePC&)> fnDone)
    {
        m_tWalk.m_aSteps.push_back({sName, std::move(fnDone), nullptr, -1,
                                    "mousemove --window %W " + std::to_string(iX) +
                                        " " + std::to_string(iY) + " sleep 0.05 click 1"});
    };
    Add("main menu", OnPage(1), [](cVelkorGamePC&) {});
    ClickUntil("Options, at (140, 470)", 204, 518, OnPage(5));
    ClickUntil("New profile, at (640, 285)", 768, 301, OnPage(15));
    Add("creation page", OnValue(15, 0), [](cVelkorGamePC&) { XDoTool("type --delay 40 Mouse"); });
    Add("name typed", [](cVelkorGamePC& rApp) { return TypedName(rApp) == "Mouse"; },
        [](cVelkorGamePC&) {});
    ClickUntil("OK, at (885, 630)", 949, 678, OnPage(5));
    ClickUntil("Back, at (885, 630)", 949, 678, OnPage(1));
    // The quit page's one button, Exit Game at (885, 630), quits.
    QuitOnTheQuitPage(-1, "mousemove --window %W 949 678 sleep 0.05 click 1");
    EXPECT_EQ(Play(), 0);
    EXPECT_EQ(m_tWalk.m_iLastPage, k_QUIT_PAGE);
    EXPECT_TRUE(ProfileStored("Mouse"));
}

// In a running solo race Escape pauses: the pause menu opens with Resume highlighted and the
// simulation stops stepping; Escape again resumes and the game steps on; from the pause menu
// the last button leaves the game for the front end.
TEST_F(cPlayedFrontEndTest, EscapePausesASoloRaceAndThePauseMenuResumesAndLeaves)
{
    const auto KeysUntil = [this](const std::string& sName, const std::string& sKeys,
                                  std::function<bool(cVelkorGamePC&)> fnDone)
    {
        m_tWalk.m_aSteps.push_back({sName, std::move(fnDone), nullptr, -1, "key " + sKeys});
    };
    static double s_dLastStep = 0.0;
    const auto Looper = [](cVelkorGamePC& rApp) { return rApp.GetGameLib()->GetLooper(); };
    const auto Paused = [Looper](cVelkorGamePC& rApp)
    {
        return Looper(rApp)->GetGameStatus() == 4 &&
               Looper(rApp)->GetClientSim()->IsIngameMenuShown();
    };
    Add("the race runs", [Looper](cVelkorGamePC& rApp)
        { return Looper(rApp)->GetGameStatus() == 3 && Looper(rApp)->GetClientSim()->GetCountDownStep() == 0; },
        [](cVelkorGamePC&) {});
    KeysUntil("Escape pauses", "Escape", Paused);
    Add("the pause menu", EveryFrame(),
        [Looper](cVelkorGamePC& rApp)
        {
            const cMenuIngame* pMenu = Looper(rApp)->GetClientSim()->GetIngameMenu();
            EXPECT_EQ(pMenu->GetHighlightedValue(), cMenuIngame::k_RESUME);
            ASSERT_GE(pMenu->GetButtonCount(), 3u);
            EXPECT_EQ(pMenu->GetButton(1).m_iValue, cMenuIngame::k_RESTART);
            EXPECT_EQ(pMenu->GetButton(pMenu->GetButtonCount() - 1).m_iValue,
                      cMenuIngame::k_WAITING_ROOM);
            EXPECT_FALSE(Looper(rApp)->IsSimLoopRunning());
            s_dLastStep = Looper(rApp)->GetSimLoopLast();
            g_pWalk->m_uMark = g_pWalk->m_uFrame;
        });
    Add("a second with the menu open",
        [](cVelkorGamePC&) { return g_pWalk->m_uFrame >= g_pWalk->m_uMark + 60; },
        [Looper](cVelkorGamePC& rApp)
        { EXPECT_EQ(Looper(rApp)->GetSimLoopLast(), s_dLastStep) << "no step while paused"; });
    KeysUntil("Escape resumes", "Escape", [Looper](cVelkorGamePC& rApp)
              { return Looper(rApp)->GetGameStatus() == 3 && !Looper(rApp)->GetClientSim()->IsIngameMenuShown(); });
    Add("the game steps again",
        [Looper](cVelkorGamePC& rApp) { return Looper(rApp)->GetSimLoopLast() > s_dLastStep; },
        [](cVelkorGamePC&) {});
    KeysUntil("Escape pauses again", "Escape", Paused);
    KeysUntil("down to the last button", "Down", [Looper](cVelkorGamePC& rApp)
              { return Looper(rApp)->GetClientSim()->GetIngameMenu()->GetHighlightedValue() ==
                       cMenuIngame::k_WAITING_ROOM; });
    KeysUntil("Return leaves the game", "Return", [Looper](cVelkorGamePC& rApp)
              { return Looper(rApp)->GetGameStatus() == 1 && Page(rApp) != 31 && Page(rApp) != 32; });
    QuitOnTheQuitPage(-1, "key Escape");
    EXPECT_EQ(Play("-solo:FrBistroSprint -launch"), 0);
    EXPECT_EQ(m_tWalk.m_iLastPage, k_QUIT_PAGE);
}
