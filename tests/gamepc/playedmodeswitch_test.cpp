// Settings of one game carried into the next, played as a player meets them: from the arcade
// grid, table football (two teams of up to four) is started from its waiting room, Escape
// pauses it, the pause menu's "Waiting Room" leads back to its room, Back to the grid, and the
// night race (teams of one) is started from its room. That game must start as it does when
// chosen first: its seats in teams of one within its limits, its players on the first start
// places, and no ASSERT or ERROR report on the way (the table football's team play once left the
// next game's start places assigned by teams, one report per seat). The engines' clock is driven (0.04 s of
// game time a frame).
#include "playedharness.h"
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenuingame.h"
#include "cplayermanager.h"
#include "cserversim.h"
#include "testtempdir.h"

namespace
{
using played::Client;
using played::OnPage;
using played::tCheck;

constexpr uint32_t k_MAX_FRAMES = 6000;
constexpr int32_t k_WIDTH = 1024;
constexpr int32_t k_HEIGHT = 768;
constexpr int32_t k_PAGE_WAITING_ROOM = 22;
constexpr int32_t k_PAGE_ARCADE = 24;
constexpr int32_t k_BUTTON_ROOM_BACK = 1058;
constexpr int32_t k_NIGHT_RACE = 0;   // FrBistroNightRace: eight teams of one
constexpr int32_t k_TABLE_FOOTBALL = 2; // FrBistroBabyFoot: two teams of four
constexpr uint32_t k_PLAY_FRAMES = 75; // of the night race, past its first start

// A new player's profile with the first challenges of the arcade grid open.
void WriteProfile(const std::filesystem::path& sUser)
{
    const std::filesystem::path sSave = sUser / "Nimbrost/Quorvel/Save";
    std::filesystem::create_directories(sSave / "Remote");
    std::filesystem::create_directories(sSave / "User/Profile");
    std::ofstream(sSave / "Remote/Player1") << "[Player]\nPlayerName=\"Player1\"\nCountry=FR\n"
                                               "Difficulty=1\n[Championship]\nChallenge0=1\n"
                                               "Challenge1=1\nChallenge2=1\nChallenge4=1\n";
    std::ofstream(sSave / "User/Profile/Player1.ini");
}

const sGameParams& Params(cVelkorGamePC& rApp)
{
    return rApp.GetGameLib()->GetEngines()->GetDataBank()->GetLocalGameParams();
}

cLooper* Looper(cVelkorGamePC& rApp)
{
    return rApp.GetGameLib()->GetLooper();
}

// The arcade's first area: tiles 0-4 in the left column, 5-9 in the right; a tile's button
// value is its index + 6. Down walks a column, Right swaps columns.
played::tAction WalkToTile(int32_t iTile)
{
    return [iTile](cVelkorGamePC& rApp)
    {
        const int32_t iOn = played::Highlighted(rApp) - 6;
        const bool bOnTile = iOn >= 0 && iOn < 10;
        played::Tap(rApp, bOnTile && (iOn < 5) != (iTile < 5) ? SDL_SCANCODE_RIGHT : SDL_SCANCODE_DOWN);
    };
}

tCheck RoomOf(int32_t iChallenge)
{
    return [iChallenge](cVelkorGamePC& rApp)
    {
        return OnPage(k_PAGE_WAITING_ROOM)(rApp) && !rApp.GetGameLib()->IsMapLoaded() &&
               Params(rApp).m_eChallenge.Get() == iChallenge;
    };
}

// The level of the challenge with the player's car, past the count-down's start.
tCheck GameOn(int32_t iChallenge)
{
    return [iChallenge](cVelkorGamePC& rApp)
    {
        cClientSim* pClient = Client(rApp);
        const int32_t ePlayer = pClient->GetLocalPlayer(0);
        return rApp.GetGameLib()->IsMapLoaded() && Params(rApp).m_eChallenge.Get() == iChallenge &&
               Looper(rApp)->GetGameStatus() == E_GAMESTATUS_INGAME && ePlayer != cClientSim::k_PLAYER_NONE &&
               pClient->GetPlayerCarID(ePlayer) != 0;
    };
}

tCheck PauseMenuOn(int32_t iValue)
{
    return [iValue](cVelkorGamePC& rApp)
    {
        return Looper(rApp)->GetGameStatus() == E_GAMESTATUS_PAUSE && Client(rApp)->IsIngameMenuShown() &&
               Client(rApp)->GetIngameMenu()->GetHighlightedValue() == iValue;
    };
}

// What the night race started with.
struct sNightRaceStart
{
    std::vector<int32_t> m_aTeams;      // of the seated players
    std::vector<int32_t> m_aStartPlaces; // of the seated players
    int32_t m_iMaxTeams = 0, m_iMaxPlayers = 0;
};

class cPlayedModeSwitchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        played::PrepareRun(m_sUser, k_WIDTH, k_HEIGHT);
        WriteProfile(m_sUser);
    }
    void Add(std::string sName, tCheck fnDone, SDL_Scancode eKey = SDL_SCANCODE_UNKNOWN,
             played::tAction fnAct = nullptr, std::string sShot = "")
    {
        m_tWalk.Add({std::move(sName), std::move(fnDone), eKey, std::move(fnAct), std::move(sShot)});
    }
    void ChooseOnTheGrid(int32_t iChallenge, const std::string& sName)
    {
        Add("to the " + sName + " tile", OnPage(k_PAGE_ARCADE, iChallenge + 6), SDL_SCANCODE_UNKNOWN,
            WalkToTile(iChallenge));
        Add("Return opens the " + sName + " room", RoomOf(iChallenge), SDL_SCANCODE_RETURN);
        Add("Return starts the " + sName, GameOn(iChallenge), SDL_SCANCODE_RETURN);
    }

    cTestTempDir m_tDir;
    std::filesystem::path m_sUser = m_tDir.GetPath() / "user";
    played::cWalk m_tWalk{m_sUser, k_MAX_FRAMES};
    played::sDrivenClock m_tClock;
};
} // namespace

TEST_F(cPlayedModeSwitchTest, NightRaceAfterTableFootballThroughItsWaitingRoomStartsInItsOwnTeams)
{
    sNightRaceStart tNightRace;
    m_tWalk.AddOnce("the engines' clock is driven",
                    [this](cVelkorGamePC& rApp)
                    {
                        cEngines* pEngines = rApp.GetGameLib()->GetEngines();
                        m_tClock.m_dNow = pEngines->GetTime();
                        pEngines->SetClock(&played::sDrivenClock::Read, &m_tClock);
                    });
    Add("the main menu", OnPage(1));
    Add("down to Arcade", OnPage(1, 1), SDL_SCANCODE_DOWN);
    Add("Return opens the arcade grid", OnPage(k_PAGE_ARCADE), SDL_SCANCODE_RETURN);
    ChooseOnTheGrid(k_TABLE_FOOTBALL, "table football");
    Add("Escape pauses it", PauseMenuOn(cMenuIngame::k_RESUME), SDL_SCANCODE_ESCAPE);
    Add("down to Waiting Room", PauseMenuOn(cMenuIngame::k_WAITING_ROOM), SDL_SCANCODE_DOWN);
    Add("Return leads back to its room", RoomOf(k_TABLE_FOOTBALL), SDL_SCANCODE_RETURN);
    Add("Back leads to the grid", OnPage(k_PAGE_ARCADE), SDL_SCANCODE_UNKNOWN,
        played::ClickButton(k_PAGE_WAITING_ROOM, k_BUTTON_ROOM_BACK));
    ChooseOnTheGrid(k_NIGHT_RACE, "night race");
    Add("the night race plays on", [this](cVelkorGamePC&) { return m_tWalk.GetFramesInStep() >= k_PLAY_FRAMES; },
        SDL_SCANCODE_UNKNOWN, nullptr, "modeswitch_nightrace");
    m_tWalk.AddOnce("the night race's seats and start places",
                    [&tNightRace](cVelkorGamePC& rApp)
                    {
                        cPlayerManager* pPlayers = Looper(rApp)->GetServerSim()->GetPlayerManager();
                        const sLevelInfo& rLevel = rApp.GetGameLib()->GetEngines()->GetLevelFileName(
                            E_CHALLENGES(k_NIGHT_RACE));
                        tNightRace.m_iMaxTeams = rLevel.m_sRules.m_iMaxTeams;
                        tNightRace.m_iMaxPlayers = rLevel.m_sRules.m_iMaxPlayersPerTeam;
                        for (uint32_t u = 0; u < cPlayerManager::k_MAX_PLAYERS; ++u)
                            if (Params(rApp).sPlayers[u].m_sPlayerInfo.m_bActive)
                            {
                                tNightRace.m_aTeams.push_back(Params(rApp).sPlayers[u].m_sPlayerInfo.m_eTeam.Get());
                                tNightRace.m_aStartPlaces.push_back(pPlayers->GetPlayerTeam(u));
                            }
                    });
    EXPECT_EQ(m_tWalk.Play(), 0);
    EXPECT_EQ(m_tWalk.GetStuck(), "") << "the walk stopped waiting at this step";
    EXPECT_EQ(played::UnexpectedReports(m_tWalk.GetReports()), "");
    ASSERT_EQ(tNightRace.m_iMaxPlayers, 1) << "the night race's teams are of one";
    ASSERT_FALSE(tNightRace.m_aTeams.empty());
    const size_t uSeated = tNightRace.m_aTeams.size();
    std::vector<int32_t> aHeld(8, 0), aPlaces(8, 0);
    for (size_t i = 0; i < uSeated; ++i)
    {
        const int32_t iTeam = tNightRace.m_aTeams[i];
        ASSERT_TRUE(iTeam >= 0 && iTeam < tNightRace.m_iMaxTeams) << "seat " << i << " team " << iTeam;
        EXPECT_EQ(++aHeld[iTeam], 1) << "team " << iTeam << " holds two players";
        const int32_t iPlace = tNightRace.m_aStartPlaces[i];
        ASSERT_TRUE(iPlace >= 0 && iPlace < int32_t(uSeated)) << "seat " << i << " starts on place " << iPlace;
        EXPECT_EQ(++aPlaces[iPlace], 1) << "start place " << iPlace << " taken twice";
    }
}
