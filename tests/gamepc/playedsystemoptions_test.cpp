// The system screens played as a user plays them: the program runs in this process on the sample
// data under Xvfb, keys are SDL key events pushed into its queue and clicks come from xdotool.
// The walk reads the credits and the additional maps, rebinds player 1's Accelerate to T on the
// controls screen and keeps it with OK (over a "Controls.ini" that already exists), then picks a
// smaller size and another language on the system screen and applies them: the program ends its
// pass and the restart loop starts the next one, whose window has the new size and whose player
// still accelerates with T. Each screen's shot is compared with its reference.
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenu.h"
#include "cmenucontrols.h"
#include "cmenusystem.h"
#include "coffgame.h"
#include "coffgamepc.h"
#include "lcglobals.h"
#include "lgdevice.h"
#include "lwdisplay.h"
#include "referenceimage.h"
#include "sourcetree.h"
#include "testtempdir.h"
#include "win32_sdl.h"
#include "windows.h"

namespace
{
constexpr uint32_t k_MAX_FRAMES = 5000;  // frames the whole walk may take before it fails
constexpr uint32_t k_SETTLE_FRAMES = 10; // frames a screen is shown before its shot
constexpr uint32_t k_REPEAT_FRAMES = 20; // a key the program missed is pressed again
constexpr uint32_t k_SHOT_SCALE = 4;     // shots are compared in blocks of 4 x 4
// The window fills the display, so that the device's shot is the frame as drawn; the menus keep
// scale 1 and are centred 128 pixels in from both sides.
constexpr int32_t k_WIDTH = 1280;
constexpr int32_t k_HEIGHT = 1024;
constexpr int32_t k_CENTRING = 128;
// The new size: four sizes before 1280 x 1024 in the mode list, and one that fits the display
// with the window's frame (a larger window is cut to the display).
constexpr int32_t k_NEW_WIDTH = 1024;
constexpr int32_t k_NEW_HEIGHT = 768;
// T released, as the keyboard's key message carries it: scan code 0x14, the release bits.
constexpr int32_t k_T_RELEASED = static_cast<int32_t>(1u + (0x14u << 16) + (3u << 30));

using tCheck = std::function<bool(cVelkorGamePC&)>;

// One step of the walk: until its condition holds, its key is pressed, its click made or its
// page shown again every k_REPEAT_FRAMES; then its shot is taken.
struct sStep
{
    std::string m_sName;
    tCheck m_fnDone;
    SDL_Scancode m_eKey = SDL_SCANCODE_UNKNOWN;
    P2d m_tClick = {-1, -1}; // in the 1024 x 768 menu frame
    int32_t m_iShowPage = -1;
    const char* m_pShot = nullptr;
};

struct sWalk
{
    std::vector<sStep> m_aSteps;
    uint32_t m_uStep = 0;
    uint32_t m_uTicks = 0;     // frames of every pass
    uint32_t m_uStepTick = 0;  // first frame of the current step
    uint32_t m_uShotTick = 0;  // frame the shot was asked for, 0 none
    uint32_t m_uPasses = 0;
    std::filesystem::path m_sUser;
    std::vector<std::string> m_aAsserts;
    int32_t m_aiSecondPassClient[2] = {0, 0}; // the second pass's window mode
    sControlBindings m_sSecondPassBindings = {};
    std::string m_sSecondPassCaption;
    bool m_bAltF4 = false;
    std::string m_sStuck;
};
sWalk* g_pWalk = nullptr;

int32_t RecordAssert(const lcErrorReport& rReport)
{
    if (g_pWalk != nullptr)
        g_pWalk->m_aAsserts.push_back(std::string(rReport.m_pFile != nullptr ? rReport.m_pFile : "") +
                                      ": " + rReport.m_aMessage);
    return 0;
}

void OnPassStarted(void*)
{
    g_pGlobals->SetChannel(E_ERRORCHANNEL_ASSERT, RecordAssert, "ASSERT");
    ++g_pWalk->m_uPasses;
}

std::string WindowId(cVelkorGamePC& rApp)
{
    SDL_SysWMinfo sInfo;
    SDL_VERSION(&sInfo.version);
    if (!SDL_GetWindowWMInfo(Win32GetSdlWindow(rApp.GetMainWindow()), &sInfo))
        return "";
    return std::to_string(sInfo.info.x11.window);
}

// The program reads keys only while its window has the focus.
void Focus(cVelkorGamePC& rApp)
{
    const std::string sWindow = WindowId(rApp);
    const std::string sCommand = "xdotool windowraise " + sWindow + " windowfocus --sync " +
                                 sWindow + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(sCommand.c_str()), 0) << sCommand;
}

void PushKey(cVelkorGamePC& rApp, SDL_Scancode eCode, bool bDown)
{
    SDL_Event tEvent = {};
    tEvent.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
    tEvent.key.windowID = SDL_GetWindowID(Win32GetSdlWindow(rApp.GetMainWindow()));
    tEvent.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    tEvent.key.keysym.scancode = eCode;
    tEvent.key.keysym.sym = SDL_GetKeyFromScancode(eCode);
    SDL_PushEvent(&tEvent);
}

// The middle of a 128 x 96 button at a menu position.
void Click(cVelkorGamePC& rApp, P2d tAt)
{
    const std::string sCommand = "xdotool mousemove --window " + WindowId(rApp) + " " +
                                 std::to_string(k_CENTRING + tAt.x + 64) + " " +
                                 std::to_string(k_CENTRING + tAt.y + 48) +
                                 " sleep 0.05 click 1 > /dev/null 2>&1";
    EXPECT_EQ(std::system(sCommand.c_str()), 0) << sCommand;
}

cOffgamePC* FrontEnd(cVelkorGamePC& rApp)
{
    cOffgame* pOffgame = rApp.GetGameLib()->GetLooper()->GetOffgame();
    return pOffgame != nullptr ? pOffgame->GetPC() : nullptr;
}

template <typename T> T* PageAs(cVelkorGamePC& rApp, int32_t iPage)
{
    cOffgamePC* pPC = FrontEnd(rApp);
    return pPC != nullptr && pPC->GetMenuState().m_iPage == iPage
               ? static_cast<T*>(pPC->GetCurrentPage())
               : nullptr;
}

tCheck OnPage(int32_t iPage, int32_t iValue = -2, uint32_t uPass = 1)
{
    return [iPage, iValue, uPass](cVelkorGamePC& rApp)
    {
        const cMenu* pPage = PageAs<cMenu>(rApp, iPage);
        return g_pWalk->m_uPasses == uPass && pPage != nullptr &&
               (iValue == -2 || pPage->GetHighlightedValue() == iValue);
    };
}

std::filesystem::path ShotFile()
{
    return g_pWalk->m_sUser / "Nimbrost/Quorvel/Quorvel";
}

bool TakeShot(cVelkorGamePC& rApp, const sStep& r)
{
    sWalk& rWalk = *g_pWalk;
    if (rWalk.m_uShotTick == 0)
    {
        if (rWalk.m_uTicks < rWalk.m_uStepTick + k_SETTLE_FRAMES)
            return false;
        std::filesystem::remove(ShotFile());
        rApp.GetGameLib()->GetEngines()->GetGraph()->RequestScreenshot();
        rWalk.m_uShotTick = rWalk.m_uTicks;
        return false;
    }
    if (!std::filesystem::is_regular_file(ShotFile()) || rWalk.m_uTicks < rWalk.m_uShotTick + 2)
        return false;
    std::filesystem::rename(ShotFile(), rWalk.m_sUser / (std::string(r.m_pShot) + ".bmp"));
    rWalk.m_uShotTick = 0;
    return true;
}

void Act(cVelkorGamePC& rApp, const sStep& r)
{
    if (r.m_eKey != SDL_SCANCODE_UNKNOWN)
    {
        Focus(rApp);
        PushKey(rApp, r.m_eKey, true);
        PushKey(rApp, r.m_eKey, false); // the menus act on the release
    }
    if (r.m_tClick.x >= 0)
    {
        Focus(rApp);
        Click(rApp, r.m_tClick);
    }
    if (r.m_iShowPage >= 0)
        rApp.GetGameLib()->GetLooper()->GetOffgame()->ShowPage(r.m_iShowPage);
}

void OnFrame(cVelkorGamePC& rApp, uint32_t uFrame, void*)
{
    sWalk& rWalk = *g_pWalk;
    ++rWalk.m_uTicks;
    if (rWalk.m_bAltF4)
        return;
    if (uFrame == 2)
        Focus(rApp);
    if (rWalk.m_uTicks > k_MAX_FRAMES || rWalk.m_uStep >= rWalk.m_aSteps.size())
    {
        if (rWalk.m_uStep < rWalk.m_aSteps.size())
            rWalk.m_sStuck = rWalk.m_aSteps[rWalk.m_uStep].m_sName;
        PushKey(rApp, SDL_SCANCODE_LALT, true);
        PushKey(rApp, SDL_SCANCODE_F4, true);
        rWalk.m_bAltF4 = true;
        return;
    }
    const sStep& r = rWalk.m_aSteps[rWalk.m_uStep];
    const bool bDone = r.m_fnDone(rApp);
    if (bDone && (r.m_pShot == nullptr || TakeShot(rApp, r)))
    {
        ++rWalk.m_uStep;
        rWalk.m_uStepTick = rWalk.m_uTicks;
        return;
    }
    if (!bDone && (rWalk.m_uTicks - rWalk.m_uStepTick) % k_REPEAT_FRAMES == 1)
        Act(rApp, r);
}

class cPlayedSystemOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string sBuild = std::string(QUORVEL_SAMPLEDATA) + " . > sampledata.txt 2>&1";
        ASSERT_EQ(std::system(sBuild.c_str()), 0);
        m_tWalk.m_sUser = m_tDir.GetPath() / "user";
        const std::filesystem::path sSettings = Settings();
        std::filesystem::create_directories(sSettings);
        std::string sOptions = ReadFile("Data/Default/Settings/Options.ini");
        const auto SetKey = [&sOptions](const std::string& sKey, int32_t iValue)
        {
            const size_t uAt = sOptions.find(sKey + "=");
            ASSERT_NE(uAt, std::string::npos) << sKey;
            const size_t uEnd = sOptions.find_first_of("\r\n", uAt);
            sOptions.replace(uAt, uEnd - uAt, sKey + "=" + std::to_string(iValue));
        };
        SetKey("WindowWidth", k_WIDTH);
        SetKey("WindowHeight", k_HEIGHT);
        std::ofstream(sSettings / "Options.ini") << sOptions;
        // A file an earlier save left: OK must write over it.
        std::filesystem::copy_file("Data/Default/Settings/Controls.ini", sSettings / "Controls.ini");
        setenv("XDG_DATA_HOME", m_tWalk.m_sUser.c_str(), 1);
        setenv("QUORVEL_MSGBOX", "ok", 1);
        g_pWalk = &m_tWalk;
    }
    void TearDown() override { g_pWalk = nullptr; }

    std::filesystem::path Settings() const
    {
        return m_tWalk.m_sUser / "Nimbrost/Quorvel/Save/Settings";
    }
    static std::string ReadFile(const std::filesystem::path& sPath)
    {
        std::ifstream tIn(sPath, std::ios::binary);
        std::stringstream sText;
        sText << tIn.rdbuf();
        return sText.str();
    }
    void Add(sStep sNew) { m_tWalk.m_aSteps.push_back(std::move(sNew)); }

    int32_t Play()
    {
        // One played run at a time on the machine: the runs share the display's keyboard focus.
        const int iLock = open("/tmp/quorvel-played-walks.lock", O_CREAT | O_RDWR, 0666);
        EXPECT_GE(iLock, 0);
        flock(iLock, LOCK_EX);
        sRunHooks sHooks;
        sHooks.m_pfnPassStarted = OnPassStarted;
        sHooks.m_pfnFrame = OnFrame;
        const int32_t iCode = RunRestartLoop(reinterpret_cast<HINSTANCE__*>(0x400000), "", &sHooks);
        flock(iLock, LOCK_UN);
        close(iLock);
        return iCode;
    }
    // The shot is the whole window, compared in blocks with its reference.
    void CompareShot(const std::string& sName)
    {
        SCOPED_TRACE(sName);
        const sTestImage tShot = ReadTestBmp(m_tWalk.m_sUser / (sName + ".bmp"));
        ASSERT_GE(tShot.m_uWidth, uint32_t(k_WIDTH));
        ASSERT_GE(tShot.m_uHeight, uint32_t(k_HEIGHT));
        const sTestImage tSmall = AverageBlocks(tShot, k_SHOT_SCALE);
        const std::filesystem::path sReference =
            SourceTree() / "tests/gamepc/reference" / ("played_" + sName + ".png");
        if (UpdatingReferences())
        {
            ASSERT_TRUE(WriteTestPng(sReference, tSmall));
            return;
        }
        std::string sMessage;
        EXPECT_TRUE(MatchesReference(tSmall, ReadTestPngFile(sReference), 8, 0.005,
                                     "played_" + sName, sMessage))
            << sMessage;
    }

    cTestTempDir m_tDir;
    sWalk m_tWalk;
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
    // Main menu values: 4 Options, 5 Credits; options: 4 Controls, 3 System.
    Add({"the main menu", OnPage(1)});
    Add({"down to Credits", OnPage(1, 5), SDL_SCANCODE_DOWN});
    Add({"Return opens the credits", OnPage(4), SDL_SCANCODE_RETURN, {-1, -1}, -1, "credits"});
    Add({"Space leaves them", OnPage(1), SDL_SCANCODE_SPACE});
    // No button leads to the additional maps in the sample arcade screen: the page is shown.
    Add({"the additional maps", OnPage(27), SDL_SCANCODE_UNKNOWN, {-1, -1}, 27, "additionalmaps"});
    Add({"Escape goes to the arcade", OnPage(24), SDL_SCANCODE_ESCAPE});
    Add({"Escape goes back to the main menu", OnPage(1), SDL_SCANCODE_ESCAPE});
    Add({"down to Options", OnPage(1, 4), SDL_SCANCODE_DOWN});
    Add({"Return opens the options", OnPage(5), SDL_SCANCODE_RETURN});
    Add({"down to Controls", OnPage(5, 4), SDL_SCANCODE_DOWN});
    Add({"Return opens the controls", OnPage(21), SDL_SCANCODE_RETURN});
    Add({"down to Accelerate", OnPage(21, 7), SDL_SCANCODE_DOWN});
    Add({"Return waits for a key",
         [](cVelkorGamePC& rApp)
         {
             const cMenuControls* p = PageAs<cMenuControls>(rApp, 21);
             return p != nullptr && p->GetWaitingAction() == 0;
         },
         SDL_SCANCODE_RETURN});
    Add({"T binds it",
         [](cVelkorGamePC& rApp)
         {
             const cMenuControls* p = PageAs<cMenuControls>(rApp, 21);
             return p != nullptr && p->GetWaitingAction() == cMenuControls::k_NO_ACTION &&
                    p->GetBindings().m_asMain[0].m_aiButton[0] == k_T_RELEASED;
         },
         SDL_SCANCODE_T, {-1, -1}, -1, "controls"});
    Add({"a click on OK keeps it", OnPage(5), SDL_SCANCODE_UNKNOWN, {885, 630}});
    Add({"up to System", OnPage(5, 3), SDL_SCANCODE_UP});
    Add({"Return opens the system options", OnPage(19), SDL_SCANCODE_RETURN, {-1, -1}, -1,
         "system"});
    Add({"down to the smaller size", OnPage(19, 7), SDL_SCANCODE_DOWN});
    Add({"Return steps back to 1024 x 768",
         [](cVelkorGamePC& rApp) { return PickedSize(rApp, k_NEW_WIDTH, k_NEW_HEIGHT); },
         SDL_SCANCODE_RETURN});
    Add({"down to the previous language", OnPage(19, 11), SDL_SCANCODE_DOWN});
    Add({"Return picks French",
         [](cVelkorGamePC& rApp)
         {
             const cMenuSystem* p = PageAs<cMenuSystem>(rApp, 19);
             return p != nullptr && p->ScrollerGetValue(p->GetLanguagePicker()) == 0;
         },
         SDL_SCANCODE_RETURN});
    Add({"a click on Apply restarts the program", OnPage(1, -2, 2), SDL_SCANCODE_UNKNOWN,
         {885, 630}});
    Add({"the new pass's window",
         [](cVelkorGamePC& rApp)
         {
             // The mode the new pass opened its window in (see the note at the end).
             const lwDisplay* pDisplay = static_cast<const lwDisplay*>(rApp.GetDisplay());
             g_pWalk->m_aiSecondPassClient[0] = pDisplay != nullptr ? pDisplay->m_iWidth : 0;
             g_pWalk->m_aiSecondPassClient[1] = pDisplay != nullptr ? pDisplay->m_iHeight : 0;
             return true;
         }});
    Add({"down to Options again", OnPage(1, 4, 2), SDL_SCANCODE_DOWN});
    Add({"Return opens them", OnPage(5, -2, 2), SDL_SCANCODE_RETURN});
    Add({"down to Controls again", OnPage(5, 4, 2), SDL_SCANCODE_DOWN});
    Add({"the controls of the new pass",
         [](cVelkorGamePC& rApp)
         {
             const cMenuControls* p = PageAs<cMenuControls>(rApp, 21);
             if (g_pWalk->m_uPasses != 2 || p == nullptr)
                 return false;
             g_pWalk->m_sSecondPassBindings = p->GetBindings();
             lcStringAlloc sName;
             cMenuControls::GetBindingName(0, p->GetBindings().m_asMain[0].m_aiButton[0], sName);
             g_pWalk->m_sSecondPassCaption = sName.GetText();
             return true;
         },
         SDL_SCANCODE_RETURN});
    EXPECT_EQ(Play(), 0);
    EXPECT_EQ(m_tWalk.m_sStuck, "") << "the walk stopped waiting at this step";
    EXPECT_EQ(m_tWalk.m_uPasses, 2u);
    EXPECT_TRUE(m_tWalk.m_aAsserts.empty()) << m_tWalk.m_aAsserts.front();

    // The new pass opens its window in the new mode. (Under Xvfb the X window of a second pass
    // keeps the first pass's size: the SDL window reports it, so the client area is not checked.)
    EXPECT_EQ(m_tWalk.m_aiSecondPassClient[0], k_NEW_WIDTH);
    EXPECT_EQ(m_tWalk.m_aiSecondPassClient[1], k_NEW_HEIGHT);
    const std::string sOptions = ReadFile(Settings() / "Options.ini");
    EXPECT_NE(sOptions.find("WindowWidth = 1024"), std::string::npos) << sOptions;
    EXPECT_NE(sOptions.find("WindowHeight = 768"), std::string::npos);
    EXPECT_NE(sOptions.find("DebugLanguage = \"French\""), std::string::npos);
    // The binding is in the file and in the game's table of the new pass.
    EXPECT_NE(ReadFile(Settings() / "Controls.ini").find("Button0 = " + std::to_string(k_T_RELEASED)),
              std::string::npos);
    EXPECT_EQ(m_tWalk.m_sSecondPassBindings.m_asMain[0].m_aiButton[0], k_T_RELEASED);
    EXPECT_EQ(m_tWalk.m_sSecondPassBindings.m_asMain[0].m_aiController[0], 0);
    EXPECT_EQ(m_tWalk.m_sSecondPassCaption, "T");

    for (const char* pShot : {"credits", "additionalmaps", "controls", "system"})
        CompareShot(pShot);
}
