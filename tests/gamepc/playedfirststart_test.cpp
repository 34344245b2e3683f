// A first start as a new player meets it, with no per-user files: the keys go from the main menu
// to the options and a new profile whose name is typed, then to the arcade and the day race's
// waiting room, where computer drivers fill the free seats. A click on the second seat's left
// arrow seats the second local player there, a click on Start starts the race in two views. The
// two local players stay on the grid (the second has no input of its own): the first computer
// driver over the line starts the race's end delay, which then ends it for the others, so that
// both displays show the result table with every seated player's rank. Continue leads back to the arcade. The profile
// page is compared with its reference; the two-view race at its go and the result tables are
// photographed too (QUORVEL_KEEP_SHOTS keeps them). The engines' clock is driven by the test,
// faster while the computer drivers race.
#include "playedharness.h"
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cenginegraph.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenuprofilecreate.h"
#include "cmenuwaitingroom.h"
#include "cresidentcar.h"
#include "cresidentcarlayout.h"
#include "cworldaccess.h"
#include "testtempdir.h"
#include "win32_sdl.h"

namespace
{
using played::Client;
using played::OnPage;
using played::tCheck;

constexpr uint32_t k_MAX_FRAMES = 9000; // the whole walk, its menus and the intro at a frame's time
constexpr int32_t k_WIDTH = 1024;
constexpr int32_t k_HEIGHT = 768;
constexpr int32_t k_PAGE_OPTIONS = 5;
constexpr int32_t k_PAGE_CREATE = 15;
constexpr int32_t k_PAGE_ARCADE = 24;
constexpr int32_t k_PAGE_WAITING_ROOM = 22;
constexpr int32_t k_DAY_RACE_TILE = 10; // challenge 4, the race a new profile has open
constexpr int32_t k_FINISHED = 4;       // a player's state once past the finish
constexpr const char* k_NAME = "Ada";

// The engines' clock: a frame of game time per read, more while the race runs to its end, or,
// while held, so little that the scene stands still for a shot.
struct sClock
{
    static constexpr double k_RACE_FRAME_SECONDS = 0.25; // 25 simulation steps a frame
    double m_dNow = 0.0;
    double m_dFrame = played::sDrivenClock::k_FRAME_SECONDS;
    bool m_bHeld = false;
    static double Read(void* pContext)
    {
        sClock& r = *static_cast<sClock*>(pContext);
        r.m_dNow += r.m_bHeld ? 1e-7 : r.m_dFrame;
        return r.m_dNow;
    }
};



const sGameParams& Params(cVelkorGamePC& rApp)
{
    return rApp.GetGameLib()->GetEngines()->GetDataBank()->GetLocalGameParams();
}

// Local player u's car, null before it is made.
cResidentCar* LocalCar(cVelkorGamePC& rApp, uint32_t uLocal)
{
    cClientSim* pClient = Client(rApp);
    const int32_t ePlayer = pClient->GetLocalPlayer(uLocal);
    const uint32_t uCar = ePlayer != cClientSim::k_PLAYER_NONE ? pClient->GetPlayerCarID(ePlayer) : 0;
    return uCar != 0 ? dynamic_cast<cResidentCar*>(
                           rApp.GetGameLib()->GetLooper()->GetWorldAccess()->GetResident(uCar))
                     : nullptr;
}

bool Racing(cVelkorGamePC& rApp)
{
    return rApp.GetGameLib()->GetLooper()->GetGameStatus() == E_GAMESTATUS_INGAME &&
           LocalCar(rApp, 0) != nullptr && LocalCar(rApp, 1) != nullptr &&
           !Client(rApp)->IsChallengeIntroRunning() && Client(rApp)->GetCountDownStep() == 0;
}

bool TablesShown(cVelkorGamePC& rApp)
{
    for (uint32_t u = 0; u < 2; ++u)
        if (LocalCar(rApp, u) == nullptr || !LocalCar(rApp, u)->GetLayout().IsResultTableShown())
            return false;
    return true;
}

class cPlayedFirstStartTest : public ::testing::Test
{
protected:
    void SetUp() override { played::PrepareRun(m_sUser, k_WIDTH, k_HEIGHT); }
    void Add(std::string sName, tCheck fnDone, SDL_Scancode eKey = SDL_SCANCODE_UNKNOWN,
             played::tAction fnAct = nullptr, std::string sShot = "")
    {
        m_tWalk.Add({std::move(sName), std::move(fnDone), eKey, std::move(fnAct), std::move(sShot)});
    }
    void Once(const std::string& sName, played::tAction fnAct, const std::string& sShot = "")
    {
        m_tWalk.AddOnce(sName, std::move(fnAct), sShot);
    }
    std::string Compare(const std::string& sShot, uint32_t uLevels, double dShare) const
    {
        return played::CompareShot(m_tWalk.GetShot(sShot), sShot, k_WIDTH, k_HEIGHT, uLevels, dShare, 8);
    }

    cTestTempDir m_tDir;
    std::filesystem::path m_sUser = m_tDir.GetPath() / "user";
    played::cWalk m_tWalk{m_sUser, k_MAX_FRAMES};
    sClock m_tClock;
};
} // namespace

TEST_F(cPlayedFirstStartTest, ANewProfileRacesASplitScreenArcadeRaceToItsRankedResultsAndBack)
{
#if defined(__SANITIZE_ADDRESS__)
    // The walk waits for the computer drivers to finish 2:45 of race; the sanitized build's
    // frames carry less game time each (its steps are slower) and the race outlasts the budget.
    GTEST_SKIP() << "too long a race for the sanitized build";
#endif
    ASSERT_FALSE(std::filesystem::exists(m_sUser / "Nimbrost/Quorvel/Save/Remote")) << "a first start";
    uint32_t uSeated = 0;
    uint32_t uViews = 0;
    std::vector<int32_t> aiRanks;
    std::vector<played::sDrawnText> aTexts;
    std::string sChosen; // local player 1's profile

    Once("the test drives the clock and lists the drawn texts",
         [this](cVelkorGamePC& rApp)
         {
             m_tClock.m_dNow = rApp.GetGameLib()->GetEngines()->GetTime();
             rApp.GetGameLib()->GetEngines()->SetClock(&sClock::Read, &m_tClock);
             played::RecordTexts(rApp, true);
         });
    Add("the main menu", OnPage(1));
    Add("down to Options", OnPage(1, 4), SDL_SCANCODE_DOWN);
    Add("Return opens the options", OnPage(k_PAGE_OPTIONS), SDL_SCANCODE_RETURN);
    Add("right to New profile", OnPage(k_PAGE_OPTIONS, 0), SDL_SCANCODE_RIGHT);
    Add("Return opens the profile creation", OnPage(k_PAGE_CREATE), SDL_SCANCODE_RETURN);
    Add(
        "the name typed",
        [](cVelkorGamePC& rApp)
        {
            auto* pPage = static_cast<cMenuProfileCreate*>(played::PageIf(rApp, k_PAGE_CREATE));
            return pPage != nullptr && pPage->GetName().GetText() == std::string(k_NAME);
        },
        SDL_SCANCODE_UNKNOWN,
        [](cVelkorGamePC& rApp)
        {
            auto* pPage = static_cast<cMenuProfileCreate*>(played::PageIf(rApp, k_PAGE_CREATE));
            if (pPage != nullptr && pPage->GetName().IsEmpty())
                played::TypeText(rApp, k_NAME);
        },
        "firststart_profile");
    Add("down to OK", OnPage(k_PAGE_CREATE, 6), SDL_SCANCODE_DOWN);
    Add("Return creates the profile", OnPage(k_PAGE_OPTIONS), SDL_SCANCODE_RETURN);
    Add("Escape goes back to the main menu", OnPage(1), SDL_SCANCODE_ESCAPE);
    Add("down to Arcade", OnPage(1, 1), SDL_SCANCODE_DOWN);
    Add("Return opens the arcade", OnPage(k_PAGE_ARCADE), SDL_SCANCODE_RETURN);
    Add("down to the day race", OnPage(k_PAGE_ARCADE, k_DAY_RACE_TILE), SDL_SCANCODE_DOWN);
    Add("Return opens its waiting room", OnPage(k_PAGE_WAITING_ROOM), SDL_SCANCODE_RETURN);
    Add("a click on the second seat's left arrow seats the second local player",
        [](cVelkorGamePC& rApp) { return Client(rApp)->GetLocalPlayer(1) == 1; }, SDL_SCANCODE_UNKNOWN,
        played::ClickButton(k_PAGE_WAITING_ROOM, cMenuWaitingRoom::k_BUTTON_SLOT_PREVIOUS + 1));
    Add(
        "a click on Start starts the race",
        [&uSeated, &sChosen](cVelkorGamePC& rApp)
        {
            sChosen = rApp.GetGameLib()->GetEngines()->GetDataBank()->m_sOptions.m_asProfileNames[0].GetText();
            uSeated = 0;
            for (const sGamePlayer& r : Params(rApp).sPlayers)
                uSeated += r.m_sPlayerInfo.m_bActive ? 1 : 0;
            return rApp.GetGameLib()->IsMapLoaded();
        },
        SDL_SCANCODE_UNKNOWN, played::ClickButton(k_PAGE_WAITING_ROOM, cMenuWaitingRoom::k_BUTTON_START));
    // Up, pressed anew now and then, ends the intro.
    Add("the race is on", Racing, SDL_SCANCODE_UP);
    Once("the clock held at the go",
         [this, &uViews](cVelkorGamePC& rApp)
         {
             m_tClock.m_bHeld = true;
             uViews = rApp.GetGameLib()->GetEngines()->GetGraph()->GetRenderViewCount();
         });
    Once("the two views", [](cVelkorGamePC&) {}, "firststart_race");
    Once("the clock runs fast",
         [this](cVelkorGamePC&)
         {
             m_tClock.m_bHeld = false;
             m_tClock.m_dFrame = sClock::k_RACE_FRAME_SECONDS;
         });
    Add("the race ends on both displays' result tables", TablesShown);
    Once("the clock back to a frame's time",
         [this](cVelkorGamePC&) { m_tClock.m_dFrame = played::sDrivenClock::k_FRAME_SECONDS; });
    Add("the tables have settled", [this](cVelkorGamePC&) { return m_tWalk.GetFramesInStep() > 40; });
    Once(
        "the result tables",
        [this, &aiRanks](cVelkorGamePC& rApp)
        {
            m_tClock.m_bHeld = true;
            for (uint32_t u = 0; u < 8; ++u)
                if (Params(rApp).sPlayers[u].m_sPlayerInfo.m_bActive)
                    aiRanks.push_back(Client(rApp)->GetPlayerState(int32_t(u)) == k_FINISHED
                                          ? Client(rApp)->GetRaceRecord(u).m_iFinalRank
                                          : -1);
        },
        "firststart_results");
    Once("the tables' texts",
         [this, &aTexts](cVelkorGamePC& rApp)
         {
             aTexts = played::DrawnTexts(rApp);
             m_tClock.m_bHeld = false;
         });
    Add("the continue button", [](cVelkorGamePC& rApp) { return Client(rApp)->IsContinueMenuShown(); });
    Add(
        "Return continues to the arcade",
        [](cVelkorGamePC& rApp)
        {
            return rApp.GetGameLib()->GetLooper()->GetGameStatus() == E_GAMESTATUS_OFFGAME &&
                   OnPage(k_PAGE_ARCADE)(rApp);
        },
        SDL_SCANCODE_RETURN);

    EXPECT_EQ(m_tWalk.Play(), 0) << "the program ends with 0";
    ASSERT_EQ(m_tWalk.GetStuck(), "") << "the walk never got past this step";
    EXPECT_EQ(played::UnexpectedReports(m_tWalk.GetReports()), "");
    const char* pKeep = std::getenv("QUORVEL_KEEP_SHOTS"); // a folder to look at the shots in
    for (const char* p : {"firststart_profile", "firststart_race", "firststart_results"})
    {
        if (pKeep != nullptr && *pKeep != 0)
        {
            std::error_code tError;
            std::filesystem::create_directories(pKeep, tError);
            std::filesystem::copy_file(m_tWalk.GetShot(p), std::filesystem::path(pKeep) / (std::string(p) + ".bmp"),
                                       std::filesystem::copy_options::overwrite_existing, tError);
        }
    }
    // The race and its tables are not repeated picture for picture (the clicks reach the program
    // through the X server a frame sooner or later, and the computer drivers' race follows): their
    // shots are kept to be looked at, and what they must show is checked below.
    EXPECT_EQ(Compare("firststart_profile", 8, 0.01), "");

    EXPECT_EQ(uViews, 2u) << "a view a local player";
    EXPECT_EQ(sChosen, k_NAME) << "the new profile is local player 1's";
    EXPECT_GT(uSeated, 2u) << "computer drivers in the free seats";
    // Every seated player finished with a rank of its own, 1 to the number seated, and each
    // rank is written on the tables ("%d - ").
    ASSERT_EQ(aiRanks.size(), uSeated);
    EXPECT_EQ(std::set<int32_t>(aiRanks.begin(), aiRanks.end()).size(), aiRanks.size());
    for (int32_t iRank : aiRanks)
    {
        EXPECT_GE(iRank, 1);
        EXPECT_LE(iRank, int32_t(uSeated));
        bool bDrawn = false;
        for (const played::sDrawnText& r : aTexts)
            bDrawn = bDrawn || r.m_sText.rfind(std::to_string(iRank) + " -", 0) == 0;
        EXPECT_TRUE(bDrawn) << "rank " << iRank << " on the table";
    }
    EXPECT_TRUE(std::filesystem::exists(m_sUser / "Nimbrost/Quorvel/Save/Remote" / k_NAME));
}
