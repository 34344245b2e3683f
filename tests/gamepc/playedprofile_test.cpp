// A profile played across starts of the program, as a player meets it: in a first run the player
// creates a profile by typing its name (and choosing Medium), which makes it local player 1's;
// a second run, "-solo:FrBistroSprint", races with it to the finish under the level's best time
// and goes on with the continue button; a third run races again and closes the window on the
// results; a last run finds that profile still chosen, both times among its bests, no "Player1"
// made meanwhile, and the profile list showing it as Medium. Keys and typed text come as SDL
// events; the engines' clock is driven during the races.
#include "playedharness.h"
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenu.h"
#include "cmenuprofilecreate.h"
#include "cmenuprofileload.h"
#include "coffgamepc.h"
#include "testtempdir.h"
#include "win32_sdl.h"
#include "windows.h"

namespace
{
using played::cWalk;
using played::tCheck;

constexpr const char* k_NAME = "Zora7";
constexpr int32_t k_PAGE_MAIN = 1;
constexpr int32_t k_PAGE_OPTIONS = 5;
constexpr int32_t k_PAGE_CREATE = 15;
constexpr int32_t k_PAGE_CHOOSE = 17;
constexpr int32_t k_PAGE_ARCADE = 24;
constexpr int32_t k_FINISHED = 4; // the player's state once past the finish

played::sDrivenClock g_tClock;

played::sStep Step(const std::string& sName, tCheck fnDone, SDL_Scancode eKey = SDL_SCANCODE_UNKNOWN)
{
    return {sName, std::move(fnDone), eKey, nullptr, ""};
}

tCheck OnValue(int32_t iPage, int32_t iValue)
{
    return [iPage, iValue](cVelkorGamePC& rApp)
    { return played::Page(rApp) == iPage && played::Highlighted(rApp) == iValue; };
}

using played::OnPage;

cMenuProfileCreate* CreatePage(cVelkorGamePC& rApp)
{
    return static_cast<cMenuProfileCreate*>(played::PageIf(rApp, k_PAGE_CREATE));
}


cDataBank* Bank(cVelkorGamePC& rApp)
{
    return rApp.GetGameLib()->GetEngines()->GetDataBank();
}

using played::Client;

class cPlayedProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sUser = m_tDir.GetPath() / "user";
        played::PrepareRun(m_sUser);
        g_tClock = played::sDrivenClock();
    }
    void Play(cWalk& rWalk, const char* pCommandLine)
    {
        SCOPED_TRACE(pCommandLine);
        EXPECT_EQ(rWalk.Play(pCommandLine), 0);
        EXPECT_EQ(rWalk.GetStuck(), "") << "the walk stopped waiting at this step";
        EXPECT_EQ(played::UnexpectedReports(rWalk.GetReports()), "");
    }
    struct sRace
    {
        std::string m_sChosen; // local player 1's profile when the race starts
        double m_dTime = -1.0;
        int32_t m_iMedal = 0; // 1 to 3: among the level's bests; 4: none
    };
    // "-solo:FrBistroSprint" with Up held to the finish; then the continue button, or Alt+F4 as
    // soon as the results are complete.
    sRace PlayRace(bool bContinue)
    {
        sRace tRace;
        cWalk tWalk(m_sUser, 6000);
        tWalk.Add(Step("the engines' clock is driven",
                       [&tRace](cVelkorGamePC& rApp)
                       {
                           tRace.m_sChosen = Bank(rApp)->m_sOptions.m_asProfileNames[0].GetText();
                           cEngines* pEngines = rApp.GetGameLib()->GetEngines();
                           g_tClock.m_dNow = pEngines->GetEngineTime();
                           pEngines->SetClock(&played::sDrivenClock::Read, &g_tClock);
                           return true;
                       }));
        tWalk.Add(Step("the race runs",
                       [](cVelkorGamePC& rApp)
                       {
                           return rApp.GetGameLib()->GetLooper()->GetGameStatus() ==
                                      E_GAMESTATUS_INGAME &&
                                  Client(rApp)->GetCountDownStep() == 0;
                       }));
        tWalk.Add(Step("Up held",
                       [](cVelkorGamePC& rApp)
                       {
                           played::PushKey(rApp, SDL_SCANCODE_UP, true);
                           return true;
                       }));
        tWalk.Add(Step("the finish",
                       [&tRace](cVelkorGamePC& rApp)
                       {
                           tRace.m_dTime = Client(rApp)->GetRaceRecord(0).m_tTime;
                           return Client(rApp)->GetPlayerState(0) == k_FINISHED;
                       }));
        tWalk.Add(Step("Up released",
                       [](cVelkorGamePC& rApp)
                       {
                           played::PushKey(rApp, SDL_SCANCODE_UP, false);
                           return true;
                       }));
        tWalk.Add(Step("the continue button",
                       [&tRace](cVelkorGamePC& rApp)
                       {
                           tRace.m_iMedal = Client(rApp)->GetLastSoloMedal();
                           return Client(rApp)->IsContinueMenuShown();
                       }));
        if (bContinue)
        {
            tWalk.Add(Step("Return continues to the arcade",
                           [](cVelkorGamePC& rApp)
                           {
                               return rApp.GetGameLib()->GetLooper()->GetGameStatus() ==
                                          E_GAMESTATUS_OFFGAME &&
                                      played::Page(rApp) == k_PAGE_ARCADE;
                           },
                           SDL_SCANCODE_RETURN));
        }
        Play(tWalk, "-solo:FrBistroSprint -launch");
        return tRace;
    }
    std::filesystem::path Remote(const std::string& sName) const
    {
        return m_sUser / "Nimbrost/Quorvel/Save/Remote" / sName;
    }

    cTestTempDir m_tDir;
    std::filesystem::path m_sUser;
};
} // namespace

TEST_F(cPlayedProfileTest, ACreatedProfileStaysChosenAcrossARaceAndRestarts)
{
    // First run: the profile is created by typing its name, with the difficulty Medium.
    cWalk tCreate(m_sUser, 3000);
    tCreate.Add(Step("main menu", OnPage(k_PAGE_MAIN)));
    tCreate.Add(Step("down to Options", OnValue(k_PAGE_MAIN, 4), SDL_SCANCODE_DOWN));
    tCreate.Add(Step("Return on Options", OnPage(k_PAGE_OPTIONS), SDL_SCANCODE_RETURN));
    tCreate.Add(Step("right to New profile", OnValue(k_PAGE_OPTIONS, 0), SDL_SCANCODE_RIGHT));
    tCreate.Add(Step("Return on New profile", OnPage(k_PAGE_CREATE), SDL_SCANCODE_RETURN));
    tCreate.Add(Step("the name typed",
                     [](cVelkorGamePC& rApp)
                     {
                         const cMenuProfileCreate* pPage = CreatePage(rApp);
                         if (pPage != nullptr && pPage->GetName().IsEmpty())
                             played::TypeText(rApp, k_NAME);
                         return true;
                     }));
    tCreate.Add(Step("the name shows",
                     [](cVelkorGamePC& rApp)
                     {
                         const cMenuProfileCreate* pPage = CreatePage(rApp);
                         return pPage != nullptr && pPage->GetName().GetText() == std::string(k_NAME);
                     }));
    tCreate.Add(Step("down to the difficulty's right arrow", OnValue(k_PAGE_CREATE, 4),
                     SDL_SCANCODE_DOWN));
    tCreate.Add(Step("Return makes it Medium",
                     [](cVelkorGamePC& rApp)
                     {
                         const cMenuProfileCreate* pPage = CreatePage(rApp);
                         return pPage != nullptr &&
                                pPage->ScrollerGetValue(pPage->GetDifficultyPicker()) == 1;
                     },
                     SDL_SCANCODE_RETURN));
    tCreate.Add(Step("down to OK", OnValue(k_PAGE_CREATE, 6), SDL_SCANCODE_DOWN));
    tCreate.Add(Step("Return on OK", OnPage(k_PAGE_OPTIONS), SDL_SCANCODE_RETURN));
    Play(tCreate, "");
    ASSERT_TRUE(std::filesystem::is_regular_file(Remote(k_NAME)));
    EXPECT_NE(played::ReadFile(Remote(k_NAME)).find("Difficulty = 2"), std::string::npos)
        << played::ReadFile(Remote(k_NAME));
    EXPECT_NE(played::ReadFile(Remote("Profiles.ini")).find("P0 = \"" + std::string(k_NAME) + "\""),
              std::string::npos)
        << played::ReadFile(Remote("Profiles.ini"));

    // Second run: a race to its finish with the chosen profile, then the continue button.
    const sRace tContinued = PlayRace(true);
    EXPECT_EQ(tContinued.m_sChosen, k_NAME) << "the second start keeps the chosen profile";
    ASSERT_GT(tContinued.m_dTime, 0.0);
    EXPECT_GE(tContinued.m_iMedal, 1);
    EXPECT_LE(tContinued.m_iMedal, 3) << "the time is among the level's three best";
    EXPECT_NE(played::ReadFile(Remote(k_NAME)).find("[FrBistroSprint]"), std::string::npos)
        << played::ReadFile(Remote(k_NAME));
    EXPECT_FALSE(std::filesystem::exists(Remote("Player1"))) << "no result went to a new Player1";

    // Third run: the same race, and the window is closed on its results.
    const sRace tClosed = PlayRace(false);
    EXPECT_EQ(tClosed.m_sChosen, k_NAME);
    EXPECT_GE(tClosed.m_iMedal, 1);
    EXPECT_LE(tClosed.m_iMedal, 3);

    // Last run: the profile is still chosen, holds both times and is listed as Medium.
    cWalk tCheck(m_sUser, 3000);
    std::string sChosen;
    int32_t iDifficulty = -1;
    int32_t iShownDifficulty = -1;
    std::vector<float> afBest;
    tCheck.Add(Step("the chosen profile",
                    [&](cVelkorGamePC& rApp)
                    {
                        sChosen = Bank(rApp)->m_sOptions.m_asProfileNames[0].GetText();
                        const sPlayerProfile& rProfile = Bank(rApp)->GetPlayerProfile(0);
                        iDifficulty = rProfile.m_sPlayerInfo.m_iDifficulty;
                        afBest.clear();
                        for (uint32_t u = 0; u < rProfile.m_aLevelRecords.GetSize(); ++u)
                            if (std::string(rProfile.m_aLevelRecords[u].m_sLevelName.GetText()) ==
                                "FrBistroSprint")
                                afBest.assign(rProfile.m_aLevelRecords[u].m_afBest,
                                              rProfile.m_aLevelRecords[u].m_afBest + 3);
                        return played::Page(rApp) == k_PAGE_MAIN;
                    }));
    tCheck.Add(Step("down to Options", OnValue(k_PAGE_MAIN, 4), SDL_SCANCODE_DOWN));
    tCheck.Add(Step("Return on Options", OnPage(k_PAGE_OPTIONS), SDL_SCANCODE_RETURN));
    tCheck.Add(Step("right to the profile column",
                    [](cVelkorGamePC& rApp)
                    {
                        return played::Page(rApp) == k_PAGE_OPTIONS && played::Highlighted(rApp) >= 0 &&
                               played::Highlighted(rApp) <= 2;
                    },
                    SDL_SCANCODE_RIGHT));
    tCheck.Add(Step("down to Choose profile", OnValue(k_PAGE_OPTIONS, 1), SDL_SCANCODE_DOWN));
    tCheck.Add(Step("Return on Choose profile", OnPage(k_PAGE_CHOOSE), SDL_SCANCODE_RETURN));
    tCheck.Add(Step("down to the profile", OnValue(k_PAGE_CHOOSE, 3), SDL_SCANCODE_DOWN));
    // The display follows the highlight when the page is drawn.
    tCheck.Add(Step("its difficulty shown",
                    [&iShownDifficulty, &tCheck](cVelkorGamePC& rApp)
                    {
                        auto* pPage = static_cast<cMenuProfileLoad*>(played::PageIf(rApp, k_PAGE_CHOOSE));
                        if (pPage == nullptr || tCheck.GetFramesInStep() < 3)
                            return false;
                        iShownDifficulty = pPage->ScrollerGetValue(pPage->GetDifficultyDisplay());
                        return true;
                    }));
    tCheck.Add(Step("Escape leaves the choice", OnPage(k_PAGE_OPTIONS), SDL_SCANCODE_ESCAPE));
    Play(tCheck, "");
    EXPECT_EQ(sChosen, k_NAME);
    EXPECT_EQ(iDifficulty, 2);
    ASSERT_EQ(afBest.size(), 3u) << "the level's record is in the chosen profile";
    EXPECT_NEAR(afBest[0], tContinued.m_dTime, 1e-3) << "the continued race's time";
    EXPECT_NEAR(afBest[1], tClosed.m_dTime, 1e-3) << "the time of the race closed on its results";
    EXPECT_EQ(iShownDifficulty, 1) << "Medium";
    EXPECT_FALSE(std::filesystem::exists(Remote("Player1")));
}
