// The challenge screens played as a user plays them: the program runs in this process on the
// sample data under Xvfb with a new profile, the keys are SDL key events pushed into the
// program's event queue and the clicks go through the X server (xdotool). From the main menu
// the walk opens the world map (Adventure), turns to its PRO page and back, and goes back; opens
// the battle selection and goes back; opens the arcade and goes back; opens the world map again
// and clicks the day race, the one race a new profile has open, and starts it from its waiting
// room: its level must load with the player's car. The pause menu then leaves the game for its waiting room, and back from there is
// the world map. A screenshot of each screen must match its reference.
#include "playedharness.h"
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenuingame.h"
#include "cmenuworldmap.h"
#include "coffgamepc.h"
#include "testtempdir.h"

namespace
{
using played::cWalk;
using played::tCheck;

constexpr uint32_t k_MAX_FRAMES = 4000; // frames the whole walk may take before it fails
// The window fills the display, so that the device's shot (its frame stretched over the screen)
// is the frame as drawn; the menus keep scale 1 and are centred 128 pixels in from both sides.
constexpr int32_t k_WIDTH = 1280;
constexpr int32_t k_HEIGHT = 1024;
constexpr int32_t k_CENTRING = 128;

// The step is done when this page shows, with this button value highlighted (-2 any).
using played::OnPage;

// The world map shows this page of challenges.
tCheck OnTier(bool bPro)
{
    return [bPro](cVelkorGamePC& rApp)
    {
        const cMenuWorldMap* pMap = static_cast<cMenuWorldMap*>(played::PageIf(rApp, 2));
        return pMap != nullptr && pMap->IsPro() == bPro;
    };
}

// A click on the middle of a 128 x 96 button at a menu position; the pointer then rests off the
// window, where it highlights nothing the next shots show.
played::tAction ClickButton(P2d tAt)
{
    return [tAt](cVelkorGamePC& rApp)
    {
        played::ClickAt(rApp, k_CENTRING + tAt.x + 64, k_CENTRING + tAt.y + 48);
        EXPECT_EQ(std::system("xdotool mousemove 0 0 > /dev/null 2>&1"), 0);
    };
}

// The day race's picture: its grid place in the sample championship, the middle of its 54 x 36
// picture, in the centred menu frame.
void ClickDayRace(cVelkorGamePC& rApp)
{
    const sChampionshipLayout& r =
        rApp.GetGameLib()->GetLooper()->GetClientSim()->GetChampionshipLayout(4);
    played::ClickAt(rApp, k_CENTRING + 80 + 18 * r.m_iColumn + 27,
                    k_CENTRING + 160 + 18 * r.m_iLine + 18);
}

// The game is paused on its pause menu.
bool Paused(cVelkorGamePC& rApp)
{
    const cLooper* pLooper = rApp.GetGameLib()->GetLooper();
    return pLooper->GetGameStatus() == E_GAMESTATUS_PAUSE && pLooper->GetClientSim()->IsIngameMenuShown();
}

// What the started game showed.
struct sGame
{
    std::string m_sLevel;    // the level the game loaded
    bool m_bCarMade = false; // the player's car exists in that level
    bool m_bAdventure = false;
    uint32_t m_uComputers = 0; // computer drivers the server took in
};

void WatchGame(cVelkorGamePC& rApp, sGame& rGame)
{
    cGameLib* pGameLib = rApp.GetGameLib();
    cClientSim* pClient = pGameLib->GetLooper()->GetClientSim();
    rGame.m_sLevel = pGameLib->GetEngines()->GetDataBank()->GetLocalGameParams().m_sLevelName.GetText();
    cOffgamePC* pPC = played::FrontEnd(rApp);
    rGame.m_bAdventure = pPC != nullptr && pPC->GetMenuState().m_iMode == 1;
    const int32_t ePlayer = pClient->GetLocalPlayer(0);
    rGame.m_bCarMade = ePlayer != cClientSim::k_PLAYER_NONE && pClient->GetPlayerCarID(ePlayer) != 0;
    uint32_t uComputers = 0;
    for (uint32_t p = 0; p < 8; ++p)
        uComputers += pClient->IsLocalPNJ(p) ? 1 : 0;
    rGame.m_uComputers = uComputers;
}

class cPlayedWorldMapTest : public ::testing::Test
{
protected:
    void SetUp() override { played::PrepareRun(m_sUser, k_WIDTH, k_HEIGHT); }

    void Add(std::string sName, tCheck fnDone, SDL_Scancode eKey = SDL_SCANCODE_UNKNOWN,
             played::tAction fnAct = nullptr, std::string sShot = "")
    {
        m_tWalk.Add({std::move(sName), std::move(fnDone), eKey, std::move(fnAct), std::move(sShot)});
    }
    // The shot is the whole window, compared in blocks with its reference.
    void CompareShot(const std::string& sName)
    {
        EXPECT_EQ(played::CompareShot(m_tWalk.GetShot(sName), "played_" + sName, k_WIDTH, k_HEIGHT,
                                      6, 0.0005),
                  "");
    }

    cTestTempDir m_tDir;
    std::filesystem::path m_sUser = m_tDir.GetPath() / "user";
    cWalk m_tWalk{m_sUser, k_MAX_FRAMES};
};
} // namespace

TEST_F(cPlayedWorldMapTest, MainMenuToTheChallengeScreensAndBackThenADayRaceFromTheMapAndBack)
{
    sGame tGame;
    // Main menu values: 0 Adventure, 1 Arcade, 2 Battle; world map challenge c has value c + 3.
    Add("the main menu", OnPage(1));
    Add("down to Adventure", OnPage(1, 0), SDL_SCANCODE_DOWN);
    Add("Return opens the world map", OnPage(2), SDL_SCANCODE_RETURN);
    Add("the world map's Amateur page", OnPage(2), SDL_SCANCODE_UNKNOWN, nullptr, "worldmap_amateur");
    Add("a click on PRO turns to the PRO page", OnTier(true), SDL_SCANCODE_UNKNOWN,
        ClickButton({885, 630}), "worldmap_pro");
    Add("a click on Amateur turns back", OnTier(false), SDL_SCANCODE_UNKNOWN, ClickButton({3, 630}));
    Add("Escape goes back to the main menu", OnPage(1), SDL_SCANCODE_ESCAPE);
    Add("down to Battle", OnPage(1, 2), SDL_SCANCODE_DOWN);
    Add("Return opens the battles", OnPage(23), SDL_SCANCODE_RETURN);
    Add("down to the first battle", OnPage(23, 1), SDL_SCANCODE_DOWN);
    Add("the battle selection", OnPage(23), SDL_SCANCODE_UNKNOWN, nullptr, "battle");
    Add("Escape goes back again", OnPage(1), SDL_SCANCODE_ESCAPE);
    Add("up to Arcade", OnPage(1, 1), SDL_SCANCODE_UP);
    Add("Return opens the arcade", OnPage(24), SDL_SCANCODE_RETURN);
    Add("down to the first tile", OnPage(24, 6), SDL_SCANCODE_DOWN);
    Add("the arcade grid", OnPage(24), SDL_SCANCODE_UNKNOWN, nullptr, "arcade");
    Add("Escape leaves the arcade", OnPage(1), SDL_SCANCODE_ESCAPE);
    Add("up to Adventure", OnPage(1, 0), SDL_SCANCODE_UP);
    Add("Return opens the world map again", OnPage(2), SDL_SCANCODE_RETURN);
    Add("a click on the day race opens its waiting room", OnPage(22), SDL_SCANCODE_UNKNOWN,
        ClickDayRace);
    // The room opens with Start highlighted.
    Add("Return starts the race from the waiting room",
        [](cVelkorGamePC& rApp) { return rApp.GetGameLib()->IsMapLoaded(); }, SDL_SCANCODE_RETURN);
    Add("its level with the player's car",
        [&tGame](cVelkorGamePC& rApp)
        {
            WatchGame(rApp, tGame);
            return tGame.m_bCarMade;
        });
    Add("the game runs a while", [this](cVelkorGamePC&) { return m_tWalk.GetFramesInStep() > 30; });
    // Back: Escape pauses the game (the first press may only end the level's intro), the pause
    // menu's last button leaves it for its waiting room, and back from there is the world map
    // the game was started from.
    Add("Escape pauses the game", Paused, SDL_SCANCODE_ESCAPE);
    Add("down to the last button",
        [](cVelkorGamePC& rApp)
        {
            const cMenuIngame* pMenu = rApp.GetGameLib()->GetLooper()->GetClientSim()->GetIngameMenu();
            return Paused(rApp) && pMenu->GetHighlightedValue() == cMenuIngame::k_WAITING_ROOM;
        },
        SDL_SCANCODE_DOWN);
    Add("Return leaves the game for its waiting room",
        [](cVelkorGamePC& rApp)
        {
            return rApp.GetGameLib()->GetLooper()->GetGameStatus() == E_GAMESTATUS_OFFGAME &&
                   !rApp.GetGameLib()->IsMapLoaded() && OnPage(22)(rApp);
        },
        SDL_SCANCODE_RETURN);
    // (The waiting room takes Escape for no move of its own; Space is its back move.)
    Add("Space goes back to the world map", OnPage(2), SDL_SCANCODE_SPACE, nullptr,
        "worldmap_after_game");
    Add("Escape goes back to the main menu at last", OnPage(1), SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(m_tWalk.Play(), 0) << "the program ends with 0";
    EXPECT_EQ(m_tWalk.GetStuck(), "") << "the walk never got past this step";
    EXPECT_EQ(tGame.m_sLevel, "FrBistroDayRace") << "the clicked challenge is the game's";
    EXPECT_TRUE(tGame.m_bCarMade) << "its level loaded with the player's car";
    EXPECT_TRUE(tGame.m_bAdventure) << "started as an Adventure game";
    EXPECT_EQ(tGame.m_uComputers, 7u) << "the level's eight recommended players, one of them ours";
    const std::vector<std::string> aShots = {"worldmap_amateur", "worldmap_pro", "battle",
                                             "arcade", "worldmap_after_game"};
    ASSERT_EQ(m_tWalk.GetShots(), aShots);
    for (const char* s : {"worldmap_amateur", "worldmap_pro", "battle", "arcade"})
        CompareShot(s);
    // Back from the game the map is as it was before (the day race was not won).
    EXPECT_EQ(played::CompareShot(m_tWalk.GetShot("worldmap_after_game"), "played_worldmap_amateur",
                                  k_WIDTH, k_HEIGHT, 6, 0.0005),
              "");
}
