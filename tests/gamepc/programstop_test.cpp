// What a player meets before any menu: the window the program opens, how it ends on Ctrl+C or a
// stop request (which close the window as the window manager's close button does), and what it
// does with no display at all.
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lcglobals.h"
#include "playedharness.h"
#include "testtempdir.h"
#include "win32_sdl.h"
#include "windows.h"

namespace
{
struct sStopRun
{
    int m_iSignal = 0;
    uint32_t m_uFrames = 0;
};

uint32_t g_uLeakReports = 0; // of the passes run by this process

int32_t CountLeak(const lcErrorReport&)
{
    ++g_uLeakReports;
    return 0;
}

std::string ReadText(const char* pPath)
{
    std::ifstream tFile(pPath);
    std::stringstream sText;
    sText << tFile.rdbuf();
    return sText.str();
}

// A run folder made by the sample-data builder and an empty per-user folder.
class cProgramStopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string sBuild = std::string(QUORVEL_SAMPLEDATA) + " . > sampledata.txt 2>&1";
        ASSERT_EQ(std::system(sBuild.c_str()), 0);
        setenv("XDG_DATA_HOME", (m_tDir.GetPath() / "user").c_str(), 1);
        // Any box fails the test (an ERROR or ASSERT report raises one) but the second-instance
        // box: another test may hold the single-instance mutex.
        setenv("QUORVEL_MSGBOX", "fail", 1);
        setenv("QUORVEL_MSGBOX_EXPECT", played::k_SECOND_INSTANCE_BOX, 1);
    }

    cTestTempDir m_tDir;
};
} // namespace

// The signal arrives while frames run; the loop must end through the close of the window, with
// the device released after its window is gone, and leave nothing behind.
TEST_F(cProgramStopTest, StopSignalsEndTheProgramAsACloseDoes)
{
    for (int iSignal : {SIGINT, SIGTERM})
    {
        SCOPED_TRACE(iSignal);
        sStopRun tRun;
        tRun.m_iSignal = iSignal;
        g_uLeakReports = 0;
        sRunHooks sHooks;
        sHooks.m_pfnPassStarted = [](void*)
        { g_pGlobals->SetChannel(E_ERRORCHANNEL_LEAK_REPORT, CountLeak, "LEAK REPORT"); };
        sHooks.m_pfnFrame = [](cVelkorGamePC&, uint32_t uFrame, void* pContext)
        {
            sStopRun* pRun = static_cast<sStopRun*>(pContext);
            pRun->m_uFrames = uFrame + 1;
            if (uFrame == 5)
            {
                raise(pRun->m_iSignal);
            }
        };
        sHooks.m_pContext = &tRun;
        EXPECT_EQ(RunRestartLoop(reinterpret_cast<HINSTANCE__*>(0x400000), "", &sHooks), 0);
        EXPECT_GE(tRun.m_uFrames, 6u) << "frames ran until the signal";
        EXPECT_LE(tRun.m_uFrames, 8u) << "the signal ended the loop at once";
        EXPECT_EQ(g_pGamePC, nullptr);
        EXPECT_EQ(g_pGlobals, nullptr);
        EXPECT_EQ(g_uLeakReports, 0u);
        EXPECT_EQ(ReadText("ErrorLog.txt").find("ERROR"), std::string::npos)
            << ReadText("ErrorLog.txt");
    }
}

// "Options.ini" asks for an 800 x 600 window: the window on the screen has exactly that size
// and the render view fills it, whatever margins the main window keeps around the view.
TEST_F(cProgramStopTest, TheWindowIsExactlyTheConfiguredSize)
{
    const std::filesystem::path sSettings =
        m_tDir.GetPath() / "user/Nimbrost/Quorvel/Save/Settings";
    std::filesystem::create_directories(sSettings);
    std::string sOptions = ReadText("Data/Default/Settings/Options.ini");
    ASSERT_NE(sOptions.find("WindowWidth=1024"), std::string::npos);
    sOptions.replace(sOptions.find("WindowWidth=1024"), 16, "WindowWidth=800");
    sOptions.replace(sOptions.find("WindowHeight=768"), 16, "WindowHeight=600");
    std::ofstream(sSettings / "Options.ini") << sOptions;

    struct sSeen
    {
        int m_iWidth = 0;
        int m_iHeight = 0;
        RECT m_tView = {0, 0, 0, 0};
    } tSeen;
    sRunHooks sHooks;
    sHooks.m_pfnFrame = [](cVelkorGamePC& rApp, uint32_t uFrame, void* pContext)
    {
        sSeen* pSeen = static_cast<sSeen*>(pContext);
        if (uFrame != 3)
        {
            return;
        }
        SDL_GetWindowSize(Win32GetSdlWindow(rApp.GetMainWindow()), &pSeen->m_iWidth,
                          &pSeen->m_iHeight);
        Win32GetSdlClientRect(rApp.GetRenderWindow(), &pSeen->m_tView);
        PostQuitMessage(0);
    };
    sHooks.m_pContext = &tSeen;
    EXPECT_EQ(RunRestartLoop(reinterpret_cast<HINSTANCE__*>(0x400000), "", &sHooks), 0);
    EXPECT_EQ(tSeen.m_iWidth, 800);
    EXPECT_EQ(tSeen.m_iHeight, 600);
    EXPECT_EQ(tSeen.m_tView.left, 0);
    EXPECT_EQ(tSeen.m_tView.top, 0);
    EXPECT_EQ(tSeen.m_tView.right, 800);
    EXPECT_EQ(tSeen.m_tView.bottom, 600);
}

// No display and no driver asked for: the program says what it needs and fails at once, instead
// of running unseen on a fallback driver.
TEST_F(cProgramStopTest, WithoutADisplayTheProgramSaysSoAndFails)
{
    // The program passes the second-instance box of a test running beside this one (SetUp); any
    // other box fails the run.
    const std::string sRun = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "
                             "timeout -s KILL 60 " +
                             std::string(QUORVEL_PROGRAM) + " > out.txt 2>&1";
    const int iStatus = std::system(sRun.c_str());
    ASSERT_TRUE(WIFEXITED(iStatus)) << "ended by a signal: it hung or crashed";
    EXPECT_NE(WEXITSTATUS(iStatus), 0);
    EXPECT_NE(WEXITSTATUS(iStatus), QUORVEL_MSGBOX_FAIL_EXIT_CODE) << ReadText("out.txt");
    EXPECT_NE(ReadText("out.txt").find("needs a display"), std::string::npos)
        << ReadText("out.txt");
}
