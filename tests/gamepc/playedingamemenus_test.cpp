// The in-game menus played as a user meets them, in a solo sprint (-solo:FrBistroSprint) in a
// window that fills the 1280 x 1024 display, with SDL key events: Up held to the finish brings
// up the continue button over the results, Escape then opens the pause menu, whose View replay
// plays the race again, Escape in the replay opens the replay menu, and its last button leaves
// for the front end. The engines' clock is driven (every frame 0.04 s of game time). Each
// menu's shot is compared with tests/gamepc/reference/ingame_*.png: the pause menu over the
// stopped race in blocks of 4 x 4 pixels, 16 levels per channel on 0.5 % of the blocks; the
// continue button and the replay menu in blocks of 16 x 16, 32 levels on 0.2 % and 0.5 %: after
// the finish and in the replay the car stands a little apart from run to run, which shifts the
// road's squares, while a missing button moves more than 1 % of the blocks by far more. (Escape
// pausing and resuming the running race is played in the front-end walks.)
#include "playedharness.h"
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cclientsim.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenu.h"
#include "cmenuingame.h"
#include "cmenuingamecontinue.h"
#include "cmenureplay.h"
#include "testtempdir.h"

namespace
{
using played::cWalk;
using played::tCheck;

constexpr uint32_t k_MAX_FRAMES = 6000; // frames the whole walk may take before it fails
constexpr int32_t k_WIDTH = 1280;
constexpr int32_t k_HEIGHT = 1024;
constexpr uint32_t k_RESULTS_FRAMES = 30; // after the finish, before the continue button's shot

cLooper* Looper(cVelkorGamePC& rApp)
{
    return rApp.GetGameLib()->GetLooper();
}
using played::Client;

// The game is paused under the menu of a live game (true) or of a replay (false).
tCheck Paused(bool bLive)
{
    return [bLive](cVelkorGamePC& rApp)
    {
        return Looper(rApp)->GetGameStatus() == E_GAMESTATUS_PAUSE &&
               Client(rApp)->IsIngameMenuShown() && Client(rApp)->IsLiveGame() == bLive;
    };
}

tCheck Running(bool bLive)
{
    return [bLive](cVelkorGamePC& rApp)
    {
        return Looper(rApp)->GetGameStatus() == E_GAMESTATUS_INGAME &&
               !Client(rApp)->IsIngameMenuShown() && Client(rApp)->IsLiveGame() == bLive &&
               Client(rApp)->GetCountDownStep() == 0;
    };
}

played::sStep Step(const std::string& sName, tCheck fnDone, SDL_Scancode eKey = SDL_SCANCODE_UNKNOWN,
                   const std::string& sShot = "")
{
    return {sName, std::move(fnDone), eKey, nullptr, sShot};
}

tCheck PauseMenuOn(int32_t iValue)
{
    return [iValue](cVelkorGamePC& rApp)
    { return Paused(true)(rApp) && Client(rApp)->GetIngameMenu()->GetHighlightedValue() == iValue; };
}

// Where the captions of a menu's shown buttons were drawn, with some of their box around them.
constexpr int32_t k_CAPTION_MARGIN = 3;
std::vector<played::sShotRect> CaptionRects(cVelkorGamePC& rApp, const cMenu& rMenu)
{
    std::vector<played::sShotRect> aRects;
    for (uint32_t u = 0; u < rMenu.GetButtonCount(); ++u)
        if (rMenu.GetButton(u).m_bVisible != 0)
            aRects.push_back(played::ElementRect(rApp, rMenu.GetButton(u).m_uCaption, k_CAPTION_MARGIN));
    return aRects;
}

// The boxes of a menu's shown buttons (each picture's middle half, where no caption reaches the
// box's edges: a band above the caption).
std::vector<played::sShotRect> BoxRects(cVelkorGamePC& rApp, const cMenu& rMenu)
{
    std::vector<played::sShotRect> aRects;
    for (uint32_t u = 0; u < rMenu.GetButtonCount(); ++u)
        if (rMenu.GetButton(u).m_bVisible != 0)
        {
            played::sShotRect t = played::ElementRect(rApp, rMenu.GetButton(u).m_uOff);
            const int32_t iW = t.m_iRight - t.m_iLeft;
            const int32_t iH = t.m_iBottom - t.m_iTop;
            aRects.push_back({t.m_iLeft + iW / 4, t.m_iTop + iH / 6, t.m_iRight - iW / 4,
                              t.m_iTop + iH / 4 + 1});
        }
    return aRects;
}

// The most frequent colour of a rectangle of a shot (the shot is the window), as 0xRRGGBB; 0
// when the shot cannot be read.
uint32_t BoxColour(const std::filesystem::path& sShot, const played::sShotRect& rRect)
{
    SDL_Surface* pRead = SDL_LoadBMP(sShot.c_str());
    if (pRead == nullptr)
        return 0;
    SDL_Surface* p = SDL_ConvertSurfaceFormat(pRead, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(pRead);
    if (p == nullptr)
        return 0;
    std::map<uint32_t, uint32_t> aCounts;
    for (int32_t y = std::max(rRect.m_iTop, 0); y < std::min(rRect.m_iBottom, p->h); ++y)
        for (int32_t x = std::max(rRect.m_iLeft, 0); x < std::min(rRect.m_iRight, p->w); ++x)
            ++aCounts[static_cast<const uint32_t*>(p->pixels)[y * (p->pitch / 4) + x] & 0xFFFFFFu];
    SDL_FreeSurface(p);
    uint32_t uBest = 0, uCount = 0;
    for (const auto& [uColour, u] : aCounts)
        if (u > uCount)
            uBest = uColour, uCount = u;
    return uBest;
}

// How far two colours lie apart: the largest difference of a channel.
int32_t ColourDistance(uint32_t a, uint32_t b)
{
    int32_t iMax = 0;
    for (int32_t iShift : {0, 8, 16})
        iMax = std::max(iMax, std::abs(int32_t((a >> iShift) & 0xFF) - int32_t((b >> iShift) & 0xFF)));
    return iMax;
}

class cPlayedIngameMenusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sUser = m_tDir.GetPath() / "user";
        played::PrepareRun(m_sUser, k_WIDTH, k_HEIGHT);
    }
    void ExpectShot(const cWalk& rWalk, const std::string& sName, uint32_t uBlock, uint32_t uLevels,
                    double dShare) const
    {
        EXPECT_EQ(played::CompareShot(rWalk.GetShot(sName), sName, k_WIDTH, k_HEIGHT, uLevels, dShare, uBlock), "")
            << sName;
    }

    cTestTempDir m_tDir;
    std::filesystem::path m_sUser;
};
} // namespace

TEST_F(cPlayedIngameMenusTest, PauseContinueAndReplayMenusShowAndAct)
{
    static played::sDrivenClock s_tClock;
    s_tClock = played::sDrivenClock();
    cWalk tWalk(m_sUser, k_MAX_FRAMES);
    const tCheck Once = [](cVelkorGamePC&) { return true; };
    tWalk.Add(Step("the engines' clock is driven",
               [](cVelkorGamePC& rApp)
               {
                   cEngines* pEngines = rApp.GetGameLib()->GetEngines();
                   s_tClock.m_dNow = pEngines->GetTime();
                   pEngines->SetClock(&played::sDrivenClock::Read, &s_tClock);
                   return true;
               }));
    tWalk.Add(Step("the race runs", Running(true)));
    tWalk.Add(Step("Up held",
               [](cVelkorGamePC& rApp)
               {
                   played::PushKey(rApp, SDL_SCANCODE_UP, true);
                   return true;
               }));
    tWalk.Add(Step("the finish brings up the continue button",
                   [](cVelkorGamePC& rApp) { return Client(rApp)->IsContinueMenuShown(); }));
    // The results and the laurel come in over the first frames: the shot waits until they stand.
    tWalk.Add(Step("the results stand",
                   [&tWalk](cVelkorGamePC& rApp)
                   { return tWalk.GetFramesInStep() >= k_RESULTS_FRAMES && Client(rApp)->IsContinueMenuShown(); },
                   SDL_SCANCODE_UNKNOWN, "ingame_continue"));
    tWalk.Add(Step("Up released",
               [](cVelkorGamePC& rApp)
               {
                   played::PushKey(rApp, SDL_SCANCODE_UP, false);
                   return true;
               }));
    tWalk.Add(Step("Escape opens the pause menu", Paused(true), SDL_SCANCODE_ESCAPE, "ingame_pause"));
    std::vector<played::sShotRect> aPauseCaptions, aReplayCaptions, aPauseBoxes;
    tWalk.Add(Step("the pause menu's captions are found",
                   [&aPauseCaptions, &aPauseBoxes](cVelkorGamePC& rApp)
                   {
                       aPauseCaptions = CaptionRects(rApp, *Client(rApp)->GetIngameMenu());
                       aPauseBoxes = BoxRects(rApp, *Client(rApp)->GetIngameMenu());
                       return true;
                   }));
    tWalk.Add(Step("down to Restart", PauseMenuOn(cMenuIngame::k_RESTART), SDL_SCANCODE_DOWN,
                   "ingame_pause_restart"));
    tWalk.Add(Step("up to Resume", PauseMenuOn(cMenuIngame::k_RESUME), SDL_SCANCODE_UP));
    tWalk.Add(Step("down to Restart again", PauseMenuOn(cMenuIngame::k_RESTART), SDL_SCANCODE_DOWN));
    tWalk.Add(Step("down to View replay", PauseMenuOn(cMenuIngame::k_VIEW_REPLAY), SDL_SCANCODE_DOWN));
    tWalk.Add(Step("Return views the replay", Running(false), SDL_SCANCODE_RETURN));
    tWalk.Add(Step("Escape opens the replay menu", Paused(false), SDL_SCANCODE_ESCAPE,
                   "ingame_replay"));
    tWalk.Add(Step("the replay menu's captions are found",
                   [&aReplayCaptions](cVelkorGamePC& rApp)
                   {
                       aReplayCaptions = CaptionRects(rApp, *Client(rApp)->GetReplayMenu());
                       return true;
                   }));
    tWalk.Add(Step("down to the last button",
               [](cVelkorGamePC& rApp)
               { return Paused(false)(rApp) && Client(rApp)->GetReplayMenu()->GetHighlightedValue() == 1; },
               SDL_SCANCODE_DOWN));
    tWalk.Add(Step("Return leaves for the front end",
               [](cVelkorGamePC& rApp)
               { return Looper(rApp)->GetGameStatus() == E_GAMESTATUS_OFFGAME && played::Page(rApp) >= 0; },
               SDL_SCANCODE_RETURN));
    tWalk.Add(Step("the front end shows", Once));
    EXPECT_EQ(tWalk.Play("-solo:FrBistroSprint -launch"), 0);
    EXPECT_EQ(tWalk.GetStuck(), "") << "the walk stopped waiting at this step";
    ASSERT_EQ(tWalk.GetShots().size(), 4u);
    ExpectShot(tWalk, "ingame_pause", 4, 16, 0.005);
    ExpectShot(tWalk, "ingame_continue", 16, 32, 0.002);
    ExpectShot(tWalk, "ingame_replay", 16, 32, 0.005);
    // The highlighted button is told from the others by its box: Resume when the menu opens,
    // Restart after Down; the others look alike.
    ASSERT_EQ(aPauseBoxes.size(), 4u);
    for (const auto& [sShot, uLit] : {std::pair{"ingame_pause", 0u}, std::pair{"ingame_pause_restart", 1u}})
    {
        const uint32_t uLitColour = BoxColour(tWalk.GetShot(sShot), aPauseBoxes[uLit]);
        const uint32_t uFirstOther = BoxColour(tWalk.GetShot(sShot), aPauseBoxes[uLit == 0 ? 1 : 0]);
        for (uint32_t u = 0; u < aPauseBoxes.size(); ++u)
        {
            if (u == uLit)
                continue;
            const uint32_t uColour = BoxColour(tWalk.GetShot(sShot), aPauseBoxes[u]);
            EXPECT_GE(ColourDistance(uColour, uLitColour), 24) << sShot << " button " << u;
            EXPECT_LE(ColourDistance(uColour, uFirstOther), 8) << sShot << " button " << u;
        }
    }
    // Each caption reads against its box: 4.5:1 or more.
    EXPECT_EQ(aPauseCaptions.size(), 4u) << "Resume game, Restart, View Replay, Waiting Room";
    EXPECT_EQ(aReplayCaptions.size(), 2u) << "Resume game, Waiting Room";
    for (const auto& [sShot, pRects] : {std::pair{"ingame_pause", &aPauseCaptions}, std::pair{"ingame_replay", &aReplayCaptions}})
        for (size_t u = 0; u < pRects->size(); ++u)
            EXPECT_GE(played::ContrastInRect(tWalk.GetShot(sShot), (*pRects)[u]), 4.5) << sShot << " button " << u;
}
