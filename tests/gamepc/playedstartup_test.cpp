// The program's start as a player meets it, under Xvfb:
// - plain, and with "-solo:FrBistroSprint" up to the running race: the start-up, the first frame
//   and the level's load take seconds, and none of it is caught up by the loops afterwards (no
//   burst of 100 input steps, no dropped simulation backlog);
// - "-solo:FrArenaRace", a challenge a new profile has not unlocked: the arcade grid shows it in
//   its own area, highlighted, with the text saying it is not unlocked yet, and nothing starts.
#include "playedharness.h"
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cclientsim.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenuarcade.h"
#include "lcglobals.h"
#include "testtempdir.h"
#include "windows.h"

namespace
{
constexpr uint32_t k_FRAMES_AFTER = 40; // frames shown once the awaited screen is up
constexpr uint32_t k_MAX_FRAMES = 2000;
constexpr int32_t k_PAGE_ARCADE = 24;

// A run recorded from the start of its pass: the assertions, errors and catch-up traces.
struct sStartRun
{
    played::sReports m_tReports;
    std::vector<std::string> m_aCatchUps;
    bool (*m_pfnReady)(cVelkorGamePC& rApp) = nullptr;
    uint32_t m_uReadyFrame = 0;
};
sStartRun* g_pRun = nullptr;

int32_t RecordTrace(const lcErrorReport& rReport)
{
    const std::string sText = rReport.m_aMessage;
    if (g_pRun != nullptr && sText.find("tours") != std::string::npos)
        g_pRun->m_aCatchUps.push_back(sText);
    return 0;
}

void OnPassStarted(void*)
{
    played::RecordReports(&g_pRun->m_tReports);
    g_pGlobals->SetChannel(E_ERRORCHANNEL_TRACE, RecordTrace, nullptr);
}

void OnFrame(cVelkorGamePC& rApp, uint32_t uFrame, void*)
{
    sStartRun& r = *g_pRun;
    if (uFrame == 2)
        played::Focus(rApp);
    if (r.m_uReadyFrame == 0 && r.m_pfnReady(rApp))
        r.m_uReadyFrame = uFrame;
    if ((r.m_uReadyFrame != 0 && uFrame == r.m_uReadyFrame + k_FRAMES_AFTER) || uFrame == k_MAX_FRAMES)
        PostQuitMessage(r.m_uReadyFrame != 0 ? 0 : 3);
}

int32_t RunStart(sStartRun& r, const char* pCommandLine)
{
    g_pRun = &r;
    sRunHooks sHooks;
    sHooks.m_pfnPassStarted = OnPassStarted;
    sHooks.m_pfnFrame = OnFrame;
    const int32_t iCode = played::RunAlone(pCommandLine, sHooks);
    played::RecordReports(nullptr);
    g_pRun = nullptr;
    return iCode;
}

cMenuArcade* Arcade(cVelkorGamePC& rApp)
{
    return static_cast<cMenuArcade*>(played::PageIf(rApp, k_PAGE_ARCADE));
}

class cPlayedStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sUser = m_tDir.GetPath() / "user";
        played::PrepareRun(m_sUser);
    }
    cTestTempDir m_tDir;
    std::filesystem::path m_sUser;
};
} // namespace

TEST_F(cPlayedStartupTest, NothingOfTheStartIsCaughtUp)
{
    struct sCase
    {
        const char* m_pCommandLine;
        bool (*m_pfnReady)(cVelkorGamePC& rApp);
    };
    const sCase aCases[] = {
        {"", [](cVelkorGamePC& rApp) { return played::Page(rApp) >= 0; }},
        {"-solo:FrBistroSprint -launch",
         [](cVelkorGamePC& rApp)
         {
             cLooper* pLooper = rApp.GetGameLib()->GetLooper();
             return pLooper->GetGameStatus() == E_GAMESTATUS_INGAME &&
                    pLooper->GetClientSim()->GetCountDownStep() == 0;
         }},
    };
    for (const sCase& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_pCommandLine);
        sStartRun tRun;
        tRun.m_pfnReady = rCase.m_pfnReady;
        EXPECT_EQ(RunStart(tRun, rCase.m_pCommandLine), 0) << "the awaited screen never came";
        EXPECT_TRUE(tRun.m_aCatchUps.empty()) << tRun.m_aCatchUps.front();
        EXPECT_TRUE(tRun.m_tReports.m_aAsserts.empty()) << tRun.m_tReports.m_aAsserts.front();
    }
}

TEST_F(cPlayedStartupTest, ALockedChallengeOnTheCommandLineSaysWhyItDoesNotStart)
{
    constexpr int32_t k_ARENA_RACE = 14; // locked in a new profile, in the United Kingdom's area
    sStartRun tRun;
    tRun.m_pfnReady = [](cVelkorGamePC& rApp)
    {
        cMenuArcade* pArcade = Arcade(rApp);
        return pArcade != nullptr && pArcade->GetRangeStart() == 10 &&
               pArcade->GetHighlightedValue() == k_ARENA_RACE + cMenuArcade::k_FIRST_TILE &&
               pArcade->GetText(pArcade->GetDescriptionText(k_ARENA_RACE)).m_bVisible;
    };
    EXPECT_EQ(RunStart(tRun, "-solo:FrArenaRace"), 0) << "the arena race's tile and text never showed";
    EXPECT_TRUE(tRun.m_tReports.m_aAsserts.empty()) << tRun.m_tReports.m_aAsserts.front();
}
