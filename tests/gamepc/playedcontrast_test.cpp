// Every text a player meets must be readable: the walk goes with the keys through every page of
// the front end (main menu, options, system, controls, profile creation and choice, credits,
// battles, world map, arcade, waiting room), a solo race with its display in one view, the pause
// menu, and the race again with four local players in four views. On each, two shots of one frame are taken,
// one with the texts and one without them (the engine's debug switch), and each text's contrast
// ratio against what lies behind it is measured on those pixels: at least 4.5:1. The engines'
// clock is driven by the test and nearly stands still between the two shots of a race.
#include "playedharness.h"
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cclientsim.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenu.h"
#include "cmenuingame.h"
#include "cmenuwaitingroom.h"
#include "lghud.h"
#include "testtempdir.h"

namespace
{
using played::cWalk;
using played::tCheck;

constexpr uint32_t k_MAX_FRAMES = 9000;
constexpr int32_t k_WIDTH = 1280;
constexpr int32_t k_HEIGHT = 1024;
constexpr double k_MIN_CONTRAST = 4.5;
constexpr int32_t k_PAGE_WAITING_ROOM = 22;

// The engines' clock: a frame of game time per read, or, while held, so little that a race moves
// on only slowly (the loop draws only when its clock has moved).
struct sClock
{
    double m_dNow = 0.0;
    bool m_bHeld = false;
    static double Read(void* pContext)
    {
        sClock& r = *static_cast<sClock*>(pContext);
        r.m_dNow += r.m_bHeld ? 1e-7 : played::sDrivenClock::k_FRAME_SECONDS;
        return r.m_dNow;
    }
};

using played::OnPage;

using played::Client;

bool Paused(cVelkorGamePC& rApp)
{
    const cLooper* pLooper = rApp.GetGameLib()->GetLooper();
    return pLooper->GetGameStatus() == E_GAMESTATUS_PAUSE && Client(rApp)->IsIngameMenuShown();
}

// A race past its intro and count-down, with the first local player's car.
bool Racing(cVelkorGamePC& rApp)
{
    cClientSim* pClient = Client(rApp);
    const int32_t ePlayer = pClient->GetLocalPlayer(0);
    return rApp.GetGameLib()->GetLooper()->GetGameStatus() == E_GAMESTATUS_INGAME &&
           ePlayer != cClientSim::k_PLAYER_NONE && pClient->GetPlayerCarID(ePlayer) != 0 &&
           !pClient->IsChallengeIntroRunning() && pClient->GetCountDownStep() == 0;
}


// The texts a measured shot drew.
struct sShotTexts
{
    std::vector<played::sDrawnText> m_aTexts;
    std::vector<played::sDrawnText> m_aLater; // after the shot without texts
};

// A text that read the same, in the same place, after both shots.
bool Steady(const played::sDrawnText& r, const std::vector<played::sDrawnText>& rLater)
{
    for (const played::sDrawnText& t : rLater)
        if (t.m_sText == r.m_sText && t.m_tRect.m_iLeft == r.m_tRect.m_iLeft &&
            t.m_tRect.m_iTop == r.m_tRect.m_iTop)
            return true;
    return false;
}

class cPlayedContrastTest : public ::testing::Test
{
protected:
    void SetUp() override { played::PrepareRun(m_sUser, k_WIDTH, k_HEIGHT); }

    void Add(std::string sName, tCheck fnDone, SDL_Scancode eKey = SDL_SCANCODE_UNKNOWN,
             played::tAction fnAct = nullptr, std::string sShot = "")
    {
        m_tWalk.Add(
            {std::move(sName), std::move(fnDone), eKey, std::move(fnAct), std::move(sShot)});
    }

    void Once(const std::string& sName, played::tAction fnAct, const std::string& sShot = "")
    {
        m_tWalk.AddOnce(sName, std::move(fnAct), sShot);
    }

    // The page as it shows (its clock held), its texts, then the same frame without them.
    void Measure(const std::string& sName, tCheck fnShows)
    {
        Add("the " + sName + " shows", fnShows);
        Once(
            sName + ": its clock held", [this](cVelkorGamePC&) { m_tClock.m_bHeld = true; }, sName);
        Once(
            sName + ": its texts, then none",
            [this, sName](cVelkorGamePC& rApp)
            {
                m_aShots[sName].m_aTexts = played::DrawnTexts(rApp);
                played::HideTexts(rApp, true);
            },
            sName + "_bare");
        Once(sName + ": the texts again",
             [this, sName](cVelkorGamePC& rApp)
             {
                 played::HideTexts(rApp, false);
                 m_tClock.m_bHeld = false;
                 m_aShots[sName].m_aLater = played::DrawnTexts(rApp);
             });
    }

    // The texts of a measured shot that read too faintly, one a line, with their ratio.
    std::string Faint(const std::string& sName)
    {
        std::ostringstream tOut;
        const std::filesystem::path sWith = m_tWalk.GetShot(sName);
        const std::filesystem::path sWithout = m_tWalk.GetShot(sName + "_bare");
        for (const played::sDrawnText& r : m_aShots[sName].m_aTexts)
        {
            const double dRatio = played::TextContrast(sWith, sWithout, r.m_tRect);
            // A text of blanks leaves no pixel; a running clock's digits are not those of either
            // shot (the held clock still moves a little), so they cannot be weighed here.
            if ((dRatio == 0.0 && r.m_sText.find_first_not_of(" \n") == std::string::npos) ||
                !Steady(r, m_aShots[sName].m_aLater))
                continue;
            if (dRatio < k_MIN_CONTRAST)
                tOut << sName << ": \"" << r.m_sText << "\" at (" << r.m_tRect.m_iLeft << ", "
                     << r.m_tRect.m_iTop << ") reads at " << dRatio << ":1\n";
        }
        return tOut.str();
    }

    cTestTempDir m_tDir;
    std::filesystem::path m_sUser = m_tDir.GetPath() / "user";
    cWalk m_tWalk{m_sUser, k_MAX_FRAMES};
    sClock m_tClock;
    std::map<std::string, sShotTexts> m_aShots;
};
} // namespace

TEST_F(cPlayedContrastTest, EveryTextOfTheFrontEndTheHUDAndThePauseMenuReadsAgainstItsBackground)
{
    Once("the test drives the clock and lists the drawn texts",
         [this](cVelkorGamePC& rApp)
         {
             m_tClock.m_dNow = rApp.GetGameLib()->GetEngines()->GetTime();
             rApp.GetGameLib()->GetEngines()->SetClock(&sClock::Read, &m_tClock);
             played::RecordTexts(rApp, true);
         });
    // Main menu values: 0 Adventure, 1 Arcade, 2 Battle, 4 Options, 5 Credits; options: 3
    // System, 4 Controls, 0 profile creation, 1 profile choice.
    Add("the main menu", OnPage(1));
    Measure("main", OnPage(1));
    Add("down to Options", OnPage(1, 4), SDL_SCANCODE_DOWN);
    Add("Return opens the options", OnPage(5), SDL_SCANCODE_RETURN);
    Measure("options", OnPage(5));
    Add("down to System", OnPage(5, 3), SDL_SCANCODE_DOWN);
    Add("Return opens the system page", OnPage(19), SDL_SCANCODE_RETURN);
    Measure("system", OnPage(19));
    Add("Escape goes back to the options", OnPage(5), SDL_SCANCODE_ESCAPE);
    Add("down to Controls", OnPage(5, 4), SDL_SCANCODE_DOWN);
    Add("Return opens the controls", OnPage(21), SDL_SCANCODE_RETURN);
    Measure("controls", OnPage(21));
    Add("Escape goes back to the options again", OnPage(5), SDL_SCANCODE_ESCAPE);
    // The profile buttons are out of the keys' ring: the mouse reaches them.
    Add("a click opens the profile choice", OnPage(17), SDL_SCANCODE_UNKNOWN, played::ClickButton(5, 1));
    Measure("profileload", OnPage(17));
    Add("Escape goes back to the options once more", OnPage(5), SDL_SCANCODE_ESCAPE);
    Add("a click opens the profile creation", OnPage(15), SDL_SCANCODE_UNKNOWN, played::ClickButton(5, 0));
    Measure("profilecreate", OnPage(15));
    Add("Escape leaves the profile creation", OnPage(5), SDL_SCANCODE_ESCAPE);
    Add("Escape goes back to the main menu", OnPage(1), SDL_SCANCODE_ESCAPE);
    Add("down to Credits", OnPage(1, 5), SDL_SCANCODE_DOWN);
    Add("Return opens the credits", OnPage(4), SDL_SCANCODE_RETURN);
    Measure("credits", OnPage(4));
    Add("Space leaves the credits", OnPage(1), SDL_SCANCODE_SPACE);
    Add("down to Battle", OnPage(1, 2), SDL_SCANCODE_DOWN);
    Add("Return opens the battles", OnPage(23), SDL_SCANCODE_RETURN);
    Add("down to the first battle", OnPage(23, 1), SDL_SCANCODE_DOWN);
    Measure("battle", OnPage(23));
    Add("Escape leaves the battles", OnPage(1), SDL_SCANCODE_ESCAPE);
    Add("down to Adventure", OnPage(1, 0), SDL_SCANCODE_DOWN);
    Add("Return opens the world map", OnPage(2), SDL_SCANCODE_RETURN);
    Measure("worldmap", OnPage(2));
    Add("Escape leaves the world map", OnPage(1), SDL_SCANCODE_ESCAPE);
    Add("down to Arcade", OnPage(1, 1), SDL_SCANCODE_DOWN);
    Add("Return opens the arcade", OnPage(24), SDL_SCANCODE_RETURN);
    // The day race (challenge 4, tile value 10) is the one a new profile has open.
    Add("down to the day race", OnPage(24, 10), SDL_SCANCODE_DOWN);
    Measure("arcade", OnPage(24, 10));
    Add("Return opens its waiting room", OnPage(k_PAGE_WAITING_ROOM), SDL_SCANCODE_RETURN);
    Measure("waitingroom", OnPage(k_PAGE_WAITING_ROOM));
    // The room opens with Start highlighted; Up, pressed anew now and then, ends the intro.
    Add(
        "Return starts the race",
        [](cVelkorGamePC& rApp) { return rApp.GetGameLib()->IsMapLoaded(); }, SDL_SCANCODE_RETURN);
    Add("the race is on", Racing, SDL_SCANCODE_UP);
    Add("the display has settled",
        [this](cVelkorGamePC&) { return m_tWalk.GetFramesInStep() > 40; });
    Measure("hud1", Racing);
    Add("Escape pauses the game", Paused, SDL_SCANCODE_ESCAPE);
    Measure("pause", Paused);
    Add(
        "down to the waiting room",
        [](cVelkorGamePC& rApp)
        {
            return Paused(rApp) && Client(rApp)->GetIngameMenu()->GetHighlightedValue() ==
                                       cMenuIngame::k_WAITING_ROOM;
        },
        SDL_SCANCODE_DOWN);
    Add(
        "Return leaves the race for its waiting room",
        [](cVelkorGamePC& rApp)
        {
            return rApp.GetGameLib()->GetLooper()->GetGameStatus() == E_GAMESTATUS_OFFGAME &&
                   OnPage(k_PAGE_WAITING_ROOM)(rApp);
        },
        SDL_SCANCODE_RETURN);
    // Left on a computer driver's seat opens it to the next local player: three clicks seat
    // players 2 to 4, and the race is played in four views.
    for (int32_t iSeat = 1; iSeat <= 3; ++iSeat)
        Add(
            "a click on seat " + std::to_string(iSeat + 1) + "'s left arrow seats local player " +
                std::to_string(iSeat + 1),
            [iSeat](cVelkorGamePC& rApp) { return Client(rApp)->GetLocalPlayer(uint32_t(iSeat)) == iSeat; },
            SDL_SCANCODE_UNKNOWN, played::ClickButton(k_PAGE_WAITING_ROOM, cMenuWaitingRoom::k_BUTTON_SLOT_PREVIOUS + iSeat));
    Add(
        "a click on Start starts the race in four views",
        [](cVelkorGamePC& rApp) { return rApp.GetGameLib()->IsMapLoaded(); }, SDL_SCANCODE_UNKNOWN,
        played::ClickButton(k_PAGE_WAITING_ROOM, cMenuWaitingRoom::k_BUTTON_START));
    Add("the four-view race is on", [](cVelkorGamePC& rApp) { return Racing(rApp) && Client(rApp)->GetLocalPlayerCount() == 4; },
        SDL_SCANCODE_UP);
    Add("the four displays have settled",
        [this](cVelkorGamePC&) { return m_tWalk.GetFramesInStep() > 40; });
    Measure("hud4", Racing);

    EXPECT_EQ(m_tWalk.Play(), 0) << "the program ends with 0";
    EXPECT_EQ(m_tWalk.GetStuck(), "") << "the walk never got past this step";
    std::string sFaint;
    const char* pKeep = std::getenv("QUORVEL_KEEP_SHOTS"); // a folder to look at the shots in
    for (const auto& [sName, tTexts] : m_aShots)
    {
        if (pKeep != nullptr && *pKeep != 0)
        {
            std::error_code tError;
            std::filesystem::create_directories(pKeep, tError);
            for (const std::string& s : {sName, sName + "_bare"})
                std::filesystem::copy_file(
                    m_tWalk.GetShot(s), std::filesystem::path(pKeep) / (s + ".bmp"),
                    std::filesystem::copy_options::overwrite_existing, tError);
        }
        EXPECT_FALSE(tTexts.m_aTexts.empty()) << sName << " drew no text";
        if (!std::filesystem::exists(m_tWalk.GetShot(sName + "_bare")))
            continue;
        sFaint += Faint(sName);
    }
    EXPECT_EQ(sFaint, "") << "texts below " << k_MIN_CONTRAST << ":1";
    EXPECT_EQ(m_aShots.size(), 14u);
}
