// Solo races played as a player meets them, with SDL key events, in a window that fills the
// 1280 x 1024 display, on the driven game clock (every frame 0.04 s of game time):
// - "-solo:FrBistroSprint": the car stands for 6 s, Escape and Restart start the race again, Up
//   held drives it to the finish: the time the race keeps is the time from the new go.
// - "-solo:FrBistroSprint": Escape, View replay, and the window is closed while the replay plays:
//   the program ends with 0 and no assertion.
// - "-solo:FrBistroDayRace" with AutoRespawn on: Up held and Left tapped every 14 s, as a player
//   who steers into the kerb at the loop; the server puts the car back whenever it stops making
//   way along its road, so it is never stuck for much longer than its 4 s + 4 s.
#include "playedharness.h"
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "cclientroadanalyzer.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenuingame.h"
#include "cresidentcar.h"
#include "cworldaccess.h"
#include "testtempdir.h"

namespace
{
using played::cWalk;
using played::tCheck;

constexpr int32_t k_WIDTH = 1280;
constexpr int32_t k_HEIGHT = 1024;
constexpr int32_t k_FINISHED = 4; // the player's state once past the finish

played::sDrivenClock g_tClock;

cLooper* Looper(cVelkorGamePC& rApp)
{
    return rApp.GetGameLib()->GetLooper();
}
using played::Client;
double GameTime(cVelkorGamePC& rApp)
{
    return rApp.GetGameLib()->GetEngines()->GetTime();
}

played::sStep Step(const std::string& sName, tCheck fnDone, SDL_Scancode eKey = SDL_SCANCODE_UNKNOWN)
{
    return {sName, std::move(fnDone), eKey, nullptr, ""};
}

played::sStep DriveTheClock()
{
    return Step("the engines' clock is driven",
                [](cVelkorGamePC& rApp)
                {
                    cEngines* pEngines = rApp.GetGameLib()->GetEngines();
                    g_tClock.m_dNow = pEngines->GetEngineTime();
                    pEngines->SetClock(&played::sDrivenClock::Read, &g_tClock);
                    return true;
                });
}

played::sStep Key(const std::string& sName, SDL_Scancode eKey, bool bDown)
{
    return Step(sName,
                [eKey, bDown](cVelkorGamePC& rApp)
                {
                    played::PushKey(rApp, eKey, bDown);
                    return true;
                });
}

// A live race (true) or a replay (false) runs, past its countdown's go.
tCheck Running(bool bLive)
{
    return [bLive](cVelkorGamePC& rApp)
    {
        return Looper(rApp)->GetGameStatus() == E_GAMESTATUS_INGAME &&
               !Client(rApp)->IsIngameMenuShown() && Client(rApp)->IsLiveGame() == bLive &&
               Client(rApp)->GetCountDownStep() == 0;
    };
}

tCheck PauseMenuOn(int32_t iValue)
{
    return [iValue](cVelkorGamePC& rApp)
    {
        return Looper(rApp)->GetGameStatus() == E_GAMESTATUS_PAUSE &&
               Client(rApp)->IsIngameMenuShown() &&
               Client(rApp)->GetIngameMenu()->GetHighlightedValue() == iValue;
    };
}

class cPlayedSoloRaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sUser = m_tDir.GetPath() / "user";
        played::PrepareRun(m_sUser, k_WIDTH, k_HEIGHT);
        g_tClock = played::sDrivenClock();
    }
    void ExpectCleanRun(cWalk& rWalk, const char* pCommandLine)
    {
        EXPECT_EQ(rWalk.Play(pCommandLine), 0);
        EXPECT_EQ(rWalk.GetStuck(), "") << "the walk stopped waiting at this step";
        EXPECT_TRUE(rWalk.GetReports().m_aAsserts.empty()) << rWalk.GetReports().m_aAsserts.front();
        EXPECT_EQ(played::ErrorsBesidesSound(rWalk.GetReports()), "");
    }

    cTestTempDir m_tDir;
    std::filesystem::path m_sUser;
};
} // namespace

TEST_F(cPlayedSoloRaceTest, RestartRunsTheRaceClockFromTheNewGo)
{
    cWalk tWalk(m_sUser, 6000);
    double dRestart = 0.0, dGo = 0.0, dFinish = 0.0, dRecorded = -1.0;
    tWalk.Add(DriveTheClock());
    tWalk.Add(Step("the race runs", Running(true)));
    tWalk.Add(Step("the car stands for 6 s",
                   [&tWalk](cVelkorGamePC&) { return tWalk.GetFramesInStep() >= 150; }));
    tWalk.Add(Step("Escape pauses", PauseMenuOn(cMenuIngame::k_RESUME), SDL_SCANCODE_ESCAPE));
    tWalk.Add(Step("down to Restart", PauseMenuOn(cMenuIngame::k_RESTART), SDL_SCANCODE_DOWN));
    tWalk.Add(Step("Return restarts: the countdown again",
                   [&dRestart](cVelkorGamePC& rApp)
                   {
                       dRestart = GameTime(rApp);
                       return Looper(rApp)->GetGameStatus() == E_GAMESTATUS_INGAME &&
                              !Client(rApp)->IsIngameMenuShown() &&
                              Client(rApp)->GetCountDownStep() != 0;
                   },
                   SDL_SCANCODE_RETURN));
    tWalk.Add(Step("the new go",
                   [&dGo](cVelkorGamePC& rApp)
                   {
                       dGo = GameTime(rApp);
                       return Running(true)(rApp);
                   }));
    tWalk.Add(Key("Up held", SDL_SCANCODE_UP, true));
    tWalk.Add(Step("the finish",
                   [&dFinish, &dRecorded](cVelkorGamePC& rApp)
                   {
                       dFinish = GameTime(rApp);
                       dRecorded = Client(rApp)->GetRaceRecord(0).m_tTime;
                       return Client(rApp)->GetPlayerState(0) == k_FINISHED;
                   }));
    tWalk.Add(Key("Up released", SDL_SCANCODE_UP, false));
    ExpectCleanRun(tWalk, "-solo:FrBistroSprint -launch");
    ASSERT_GT(dGo, dRestart);
    // The go is seen on the frame after it came, the finish on the frame it came: a frame each.
    EXPECT_GT(dRecorded, 0.0);
    EXPECT_NEAR(dRecorded, dFinish - dGo, 2 * played::sDrivenClock::k_FRAME_SECONDS)
        << "go " << dGo << ", finish " << dFinish;
}

TEST_F(cPlayedSoloRaceTest, ClosingTheWindowDuringAReplayEndsCleanly)
{
    cWalk tWalk(m_sUser, 3000);
    tWalk.Add(DriveTheClock());
    tWalk.Add(Step("the race runs", Running(true)));
    tWalk.Add(Key("Up held", SDL_SCANCODE_UP, true));
    tWalk.Add(Step("the car drives for 4 s",
                   [&tWalk](cVelkorGamePC&) { return tWalk.GetFramesInStep() >= 100; }));
    tWalk.Add(Key("Up released", SDL_SCANCODE_UP, false));
    tWalk.Add(Step("Escape pauses", PauseMenuOn(cMenuIngame::k_RESUME), SDL_SCANCODE_ESCAPE));
    tWalk.Add(Step("down to View replay", PauseMenuOn(cMenuIngame::k_VIEW_REPLAY), SDL_SCANCODE_DOWN));
    tWalk.Add(Step("Return plays the replay", Running(false), SDL_SCANCODE_RETURN));
    tWalk.Add(Step("the replay plays for 2 s",
                   [&tWalk](cVelkorGamePC& rApp)
                   { return tWalk.GetFramesInStep() >= 50 && Running(false)(rApp); }));
    // The walk's end closes the window (Alt+F4) with the replay still playing.
    ExpectCleanRun(tWalk, "-solo:FrBistroSprint -launch");
}

TEST_F(cPlayedSoloRaceTest, ACarStuckOnTheKerbIsPutBack)
{
    constexpr uint32_t k_TAP_FRAMES = 350;   // 14 s of game time between two taps of Left
    constexpr uint32_t k_TAP_LENGTH = 5;     // Left held for 0.2 s
    constexpr uint32_t k_DRIVE_FRAMES = 2250; // 90 s of game time
    cWalk tWalk(m_sUser, 8000);
    double dMark = -1.0, dMarkTime = 0.0, dLongestStand = 0.0, tPutBack = -1.0;
    float fMark = 0.0f;
    P3d vLastPlace(0.0f, 0.0f, 0.0f);
    tWalk.Add(DriveTheClock());
    tWalk.Add(Step("AutoRespawn is on",
                   [](cVelkorGamePC& rApp)
                   {
                       rApp.GetGameLib()->GetEngines()->GetDataBank()->m_sOptions.m_bAutoRespawn = true;
                       return true;
                   }));
    tWalk.Add(Step("the race runs", Running(true)));
    tWalk.Add(Key("Up held", SDL_SCANCODE_UP, true));
    // The longest time the car's place along the road stays within half a road width.
    tWalk.Add(Step("Left tapped every 14 s for 90 s",
                   [&](cVelkorGamePC& rApp)
                   {
                       const uint32_t uFrame = tWalk.GetFramesInStep();
                       if (uFrame % k_TAP_FRAMES == k_TAP_FRAMES - k_TAP_LENGTH)
                           played::PushKey(rApp, SDL_SCANCODE_LEFT, true);
                       if (uFrame % k_TAP_FRAMES == 0 && uFrame > 0)
                           played::PushKey(rApp, SDL_SCANCODE_LEFT, false);
                       const cClientRoadAnalyzer* pRoad = Client(rApp)->GetRoadAnalyzer();
                       const sTrackedObject* pCar = pRoad->FindTracked(Client(rApp)->GetPlayerCarID(0));
                       const float fWidth =
                           rApp.GetGameLib()->GetEngines()->GetDataBank()->m_sWorldSettings.m_fRoadWidth;
                       const double dNow = GameTime(rApp);
                       if (pCar != nullptr)
                       {
                           const float fAt = pCar->m_sPosition.m_fClampedAdvancement;
                           // A car put back near the place it stood on starts a new stand: a
                           // barrier can hold it close to the gate it is put back at.
                           const cResidentCar* pResident = dynamic_cast<const cResidentCar*>(
                               rApp.GetGameLib()->GetLooper()->GetWorldAccess()->GetResident(
                                   Client(rApp)->GetPlayerCarID(0)));
                           const double tHold = pResident != nullptr ? pResident->GetHoldTime() : -1.0;
                           // Put back: a respawn's stamp, or a jump no car drives in one frame.
                           const P3d vAt = pResident != nullptr ? pResident->GetMatrix().GetPosition()
                                                                : vLastPlace;
                           const P3d vJump = vAt - vLastPlace;
                           const bool bPutBack =
                               tHold != tPutBack || vJump.x * vJump.x + vJump.y * vJump.y + vJump.z * vJump.z > 9.0f;
                           tPutBack = tHold;
                           vLastPlace = vAt;
                           if (dMark < 0.0 || bPutBack ||
                               std::fabs(fAt - fMark) * pRoad->GetTotalLength() >= 0.5f * fWidth)
                           {
                               dMark = 0.0;
                               fMark = fAt;
                               dMarkTime = dNow;
                           }
                           dLongestStand = std::max(dLongestStand, dNow - dMarkTime);
                       }
                       return uFrame >= k_DRIVE_FRAMES;
                   }));
    tWalk.Add(Key("Up released", SDL_SCANCODE_UP, false));
    ExpectCleanRun(tWalk, "-solo:FrBistroDayRace -launch");
    EXPECT_GT(dMark, -1.0) << "the car was on its road";
    // 4 s without progress make it lost, 4 s lost put it back; a frame or two for the orders.
    // The game's progress mark is not the test's: held against a barrier the car crawls, and
    // the game's mark can be set up to a few seconds after the test's (9.3 s and 11 s measured
    // with the mark set at the test's place). A car never put back stands until the next tap.
    EXPECT_LT(dLongestStand, 12.5) << "the car stood that long in one place of its road";
}
