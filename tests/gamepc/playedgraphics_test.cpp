// What the game draws in a level, played as a player meets it with SDL key events, in a window
// that fills the 1280 x 1024 display, on the driven game clock (every frame 0.04 s of game time):
// - "-solo:FrBistroSprint": the car stands after the go: the spark fountain beside the road throws
//   its sparks, warm points around it and nowhere else. Then Down is held: the car brakes and
//   backs away, and its reversing lamps' white flares show behind it only while the key is held.
//   Each effect is measured against the next frame drawn without it (its objects hidden), so what
//   counts is what the effect adds, however bright the level around it is lit.
// - "-solo:FrBistroDayRace": at the countdown's last step the level's daylight haze (its table
//   fog, exponential in the depth buffer's 0..1) blends the room, far end and car alike, toward
//   the fog's colour, measured against the next frame drawn without fog (the cars' places on the
//   start grid change from run to run, so no whole-window reference).
// - "-solo:FrBistroSprint": a time warp launched (the world's order, as a car's bonus sends it)
//   blurs and cools the whole view while it runs, and the view is plain again once it is over.
// - "-solo:FrBistroDayRace" from its waiting room, three seats clicked open to local players 2 to
//   4 and the computer drivers' seats closed: the race runs in four views. At the countdown's
//   last step every view takes the haze (against the next frame drawn without fog). Once the
//   four cars stand after the go, each is given a freeze ray as the server gives a picked-up
//   bonus: a car that has a car ahead of it in its aim shows the red reticule in its own view,
//   on that car where its view shows it.
// - "-solo:FrBistroSprint": the standing car is given an oil slick and Space drops it behind the
//   car; the car drives to the finish, and the replay (View replay of the pause menu) shows the
//   start from the replay camera beside the road: the slick's picture darkens the road there.
// - "-solo:FrBistroSprint" to the finish, then its replay: view 0 shows the track's replay
//   camera, far beside the road, the car drawn small where that camera's view puts it.
// - "-solo:FrBistroSprint": the sign over the road ahead of the start is a billboard.
// - "-solo:FrBistroDayRace": at the countdown's last step the bistro counter, a mirror, blends the
//   room mirrored under the floor over its wood, against the next frame drawn with the camera
//   outside the mirror's box.
// - "-solo:FrBistroSprint": the lamp past the end of the road shows its flare to the standing
//   car; Up is held, then Down brakes the car short of the finish: the end wall now lies between
//   the eye and the lamp, and the flare is out.
// - "-solo:FrBistroNightRace" (opened in the player's profile): the standing car's view has
//   street lamps far ahead, glowing over their heads (the level's flare entries beside the
//   lights), measured against the next frame drawn without flares.
#include "playedharness.h"
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cenginegraph.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenuingame.h"
#include "cmenuwaitingroom.h"
#include "cresidentcamera.h"
#include "cworld.h"
#include "cworldcontrollers.h"
#include "corderinbox.h"
#include "cresidentcar.h"
#include "cshadowmanager.h"
#include "cshadowprojlight.h"
#include "cworldaccess.h"
#include "ldxdevice.h"
#include "ldxobject.h"
#include "ldxrenderview.h"
#include "ldxtablefogeffect.h"
#include "lgfog.h"
#include "lgdevice.h"
#include "lcmemorymanager.h"
#include "lgobject.h"
#include "lgreflector.h"
#include "referenceimage.h"
#include "sorder.h"
#include "testtempdir.h"

namespace
{
using played::cWalk;
using played::tCheck;

constexpr int32_t k_WIDTH = 1280;
constexpr int32_t k_HEIGHT = 1024;

played::sDrivenClock g_tClock;

cLooper* Looper(cVelkorGamePC& rApp)
{
    return rApp.GetGameLib()->GetLooper();
}
using played::Client;

played::sStep Step(const std::string& sName, tCheck fnDone, const std::string& sShot = "")
{
    return {sName, std::move(fnDone), SDL_SCANCODE_UNKNOWN, nullptr, sShot};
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

played::sStep CountdownAtItsLastStep()
{
    return Step("the countdown shows its last step",
                [](cVelkorGamePC& rApp)
                {
                    return Looper(rApp)->GetGameStatus() == E_GAMESTATUS_INGAME &&
                           Client(rApp)->IsLiveGame() && Client(rApp)->GetCountDownStep() == 1;
                });
}

bool RaceRuns(cVelkorGamePC& rApp)
{
    return Looper(rApp)->GetGameStatus() == E_GAMESTATUS_INGAME &&
           !Client(rApp)->IsIngameMenuShown() && Client(rApp)->IsLiveGame() &&
           Client(rApp)->GetCountDownStep() == 0;
}

// A part of the screen given in fractions of its size.
struct sRegion
{
    float m_fLeft, m_fTop, m_fRight, m_fBottom;
};

template <typename tTest>
uint32_t CountPixels(const sTestImage& rImage, const sRegion& rRegion, tTest fnTest)
{
    uint32_t uCount = 0;
    const uint32_t w = rImage.m_uWidth, h = rImage.m_uHeight;
    for (uint32_t y = static_cast<uint32_t>(rRegion.m_fTop * h);
         y < static_cast<uint32_t>(rRegion.m_fBottom * h); ++y)
        for (uint32_t x = static_cast<uint32_t>(rRegion.m_fLeft * w);
             x < static_cast<uint32_t>(rRegion.m_fRight * w); ++x)
            uCount += fnTest(4 * (static_cast<size_t>(y) * w + x)) ? 1 : 0;
    return uCount;
}

// Hides every shown world object in one of the given states (particles, lens flares); their ids.
std::vector<uint32_t> HideObjects(cVelkorGamePC& rApp, uint16_t uState)
{
    std::vector<uint32_t> aHidden;
    cEngineGraph* pGraph = rApp.GetGameLib()->GetEngines()->GetGraph();
    for (uint32_t i = 0; i < pGraph->GetWorldObjectTableSize(); ++i)
    {
        lgObject* pObject = pGraph->FindWorldObject(i);
        if (pObject != nullptr && (pObject->GetState() & uState) != 0 &&
            pObject->HasState(lgObject::k_STATE_SHOWN))
        {
            pGraph->GetDevice()->SetObjectVisible(pObject, false);
            pObject->SetShown(false);
            aHidden.push_back(i);
        }
    }
    return aHidden;
}

void ShowObjects(cVelkorGamePC& rApp, const std::vector<uint32_t>& rIDs)
{
    cEngineGraph* pGraph = rApp.GetGameLib()->GetEngines()->GetGraph();
    for (uint32_t uID : rIDs)
        if (lgObject* pObject = pGraph->FindWorldObject(uID))
        {
            pGraph->GetDevice()->SetObjectVisible(pObject, true);
            pObject->SetShown(true);
        }
}

// Two shots of consecutive frames: <sName>.bmp as drawn, then <sName>_without.bmp after
// fnRemove took the effect away (fnRestore brings it back afterwards). One frame is 0.04 s of game
// time, so the rest of the scene moves by next to nothing between the two.
played::sStep ShotWithAndWithout(const std::string& sName, std::filesystem::path sUser,
                                 played::tAction fnRemove, played::tAction fnRestore)
{
    auto pPhase = std::make_shared<int32_t>(0);
    return Step("shots of " + sName + " with and without its effect",
                [=](cVelkorGamePC& rApp)
                {
                    cEngineGraph* pGraph = rApp.GetGameLib()->GetEngines()->GetGraph();
                    const std::filesystem::path sShot = played::ShotFile(sUser);
                    if (*pPhase == 0)
                    {
                        std::filesystem::remove(sShot);
                        pGraph->RequestScreenshot();
                        *pPhase = 1;
                        return false;
                    }
                    if (!std::filesystem::is_regular_file(sShot))
                        return false;
                    if (*pPhase == 1)
                    {
                        std::filesystem::rename(sShot, sUser / (sName + ".bmp"));
                        fnRemove(rApp);
                        pGraph->RequestScreenshot();
                        *pPhase = 2;
                        return false;
                    }
                    std::filesystem::rename(sShot, sUser / (sName + "_without.bmp"));
                    fnRestore(rApp);
                    *pPhase = 0;
                    return true;
                });
}

// The same, the effect being the shown world objects in one of the given states.
played::sStep ShotWithAndWithout(const std::string& sName, std::filesystem::path sUser,
                                 uint16_t uHidden)
{
    auto pHidden = std::make_shared<std::vector<uint32_t>>();
    return ShotWithAndWithout(
        sName, std::move(sUser),
        [=](cVelkorGamePC& rApp) { *pHidden = HideObjects(rApp, uHidden); },
        [=](cVelkorGamePC& rApp) { ShowObjects(rApp, *pHidden); });
}

// Pixels of a region that an effect adds: those that pass fnAdded (with, without) against every
// pixel of the shot without it within 2 pixels, so that the scene's edges, moved a pixel by the
// chase camera's sway between the two frames, do not count.
// fnEach(x, y) is told each pixel counted.
template <typename tTest, typename tEach>
uint32_t CountAdded(const sTestImage& rWith, const sTestImage& rWithout, const sRegion& rRegion,
                    tTest fnAdded, tEach fnEach)
{
    if (rWith.m_aRgba.size() != rWithout.m_aRgba.size())
        return 0;
    const int32_t w = static_cast<int32_t>(rWith.m_uWidth);
    const int32_t h = static_cast<int32_t>(rWith.m_uHeight);
    return CountPixels(rWith, rRegion,
                       [&](size_t i)
                       {
                           const int32_t x = static_cast<int32_t>(i / 4) % w;
                           const int32_t y = static_cast<int32_t>(i / 4) / w;
                           for (int32_t v = std::max(0, y - 2); v <= std::min(h - 1, y + 2); ++v)
                               for (int32_t u = std::max(0, x - 2); u <= std::min(w - 1, x + 2); ++u)
                                   if (!fnAdded(&rWith.m_aRgba[i],
                                                &rWithout.m_aRgba[4 * (size_t(v) * w + u)]))
                                       return false;
                           fnEach(x, y);
                           return true;
                       });
}

template <typename tTest>
uint32_t CountAdded(const sTestImage& rWith, const sTestImage& rWithout, const sRegion& rRegion,
                    tTest fnAdded)
{
    return CountAdded(rWith, rWithout, rRegion, fnAdded, [](int32_t, int32_t) {});
}

// Sparks: yellow to orange points (not the kerbs' red), redder than what lies behind them.
uint32_t CountSparks(const sTestImage& rWith, const sTestImage& rWithout, const sRegion& rRegion)
{
    return CountAdded(rWith, rWithout, rRegion,
                      [](const uint8_t* w, const uint8_t* o)
                      {
                          return int32_t(w[0]) >= int32_t(o[0]) + 40 && w[0] >= w[2] &&
                                 w[1] >= 100;
                      });
}

// A white lamp's flare: near-white where the frame without it is not.
uint32_t CountWhite(const sTestImage& rWith, const sTestImage& rWithout, const sRegion& rRegion)
{
    const auto White = [](const uint8_t* p) { return p[0] >= 235 && p[1] >= 235 && p[2] >= 235; };
    return CountAdded(rWith, rWithout, rRegion,
                      [&](const uint8_t* w, const uint8_t* o) { return White(w) && !White(o); });
}

class cPlayedGraphicsTest : public ::testing::Test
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

    // Each shot is kept in the working folder as "playedgraphics_<name>.bmp" and read.
    void KeepAndRead(cWalk& rWalk, std::initializer_list<const char*> aNames,
                     std::map<std::string, sTestImage>& rShots) const
    {
        for (const char* pShot : aNames)
        {
            std::error_code tError;
            std::filesystem::copy_file(rWalk.GetShot(pShot),
                                       m_sKeep / (std::string("playedgraphics_") + pShot + ".bmp"),
                                       std::filesystem::copy_options::overwrite_existing, tError);
            rShots[pShot] = ReadTestBmp(rWalk.GetShot(pShot));
            ASSERT_FALSE(rShots[pShot].m_aRgba.empty()) << pShot;
        }
    }

    // The test's working folder, where the shots are kept (before m_tDir moves into its own).
    std::filesystem::path m_sKeep = std::filesystem::current_path();
    cTestTempDir m_tDir;
    std::filesystem::path m_sUser;
};
} // namespace

TEST_F(cPlayedGraphicsTest, SparksFlyAndReversingLampsFlareOnlyWhileBacking)
{
    constexpr uint16_t k_SPARKS = lgObject::k_STATE_PARTICLES;
    constexpr uint16_t k_FLARES = lgObject::k_STATE_LENS_FLARE;
    cWalk tWalk(m_sUser, 2000);
    tWalk.Add(DriveTheClock());
    tWalk.Add(Step("the race runs", RaceRuns));
    tWalk.Add(Step("the car stands for 1 s",
                   [&tWalk](cVelkorGamePC&) { return tWalk.GetFramesInStep() >= 25; }));
    tWalk.Add(ShotWithAndWithout("sparks", m_sUser, k_SPARKS));
    tWalk.Add(ShotWithAndWithout("standing", m_sUser, k_FLARES));
    tWalk.Add(Key("Down held", SDL_SCANCODE_DOWN, true));
    // The lamps' flares fade in over 0.2 s.
    tWalk.Add(Step("the car backs for 0.6 s",
                   [&tWalk](cVelkorGamePC&) { return tWalk.GetFramesInStep() >= 15; }));
    tWalk.Add(ShotWithAndWithout("backing", m_sUser, k_FLARES));
    tWalk.Add(Key("Down released", SDL_SCANCODE_DOWN, false));
    tWalk.Add(Step("the key is up for 1 s",
                   [&tWalk](cVelkorGamePC&) { return tWalk.GetFramesInStep() >= 25; }));
    tWalk.Add(ShotWithAndWithout("released", m_sUser, k_FLARES));
    ExpectCleanRun(tWalk, "-solo:FrBistroSprint -launch");
    std::map<std::string, sTestImage> aShots;
    for (const char* pShot : {"sparks", "standing", "backing", "released"})
        for (const std::string& sShot : {std::string(pShot), std::string(pShot) + "_without"})
        {
            // Kept beside the test's working folder, to be looked at.
            std::error_code tError;
            std::filesystem::copy_file(tWalk.GetShot(sShot),
                                       m_sKeep / ("playedgraphics_" + sShot + ".bmp"),
                                       std::filesystem::copy_options::overwrite_existing, tError);
            aShots[sShot] = ReadTestBmp(tWalk.GetShot(sShot));
            ASSERT_FALSE(aShots[sShot].m_aRgba.empty()) << sShot;
        }
    // The fountain stands left of the road ahead; the same part of the screen on the right has
    // no sparks (the far end of the road, in the middle, is left out: its thin lines sway most).
    const sRegion sFountain = {0.25f, 0.3f, 0.45f, 0.45f};
    const sRegion sMirrored = {0.6f, 0.3f, 0.8f, 0.45f};
    EXPECT_GT(CountSparks(aShots["sparks"], aShots["sparks_without"], sFountain), 20u);
    EXPECT_LT(CountSparks(aShots["sparks"], aShots["sparks_without"], sMirrored), 5u);
    // Behind the car, in the middle of the lower half.
    const sRegion sBehind = {0.3f, 0.5f, 0.7f, 1.0f};
    EXPECT_LT(CountWhite(aShots["standing"], aShots["standing_without"], sBehind), 10u);
    EXPECT_GT(CountWhite(aShots["backing"], aShots["backing_without"], sBehind), 30u);
    EXPECT_LT(CountWhite(aShots["released"], aShots["released_without"], sBehind), 10u);
}

TEST_F(cPlayedGraphicsTest, ATimeWarpBlursAndCoolsTheViewUntilItIsOver)
{
    cWalk tWalk(m_sUser, 2000);
    tWalk.Add(DriveTheClock());
    tWalk.Add(Step("the race runs", RaceRuns));
    tWalk.Add(Step("the car stands for 1 s",
                   [&tWalk](cVelkorGamePC&) { return tWalk.GetFramesInStep() >= 25; }, "plain"));
    tWalk.Add(Step("a time warp is launched",
                   [](cVelkorGamePC& rApp)
                   {
                       sOrderTimeWarp* pOrder = NewOrderOf<sOrderTimeWarp>();
                       pOrder->m_iLauncher = 0;
                       Looper(rApp)->GetOrderInbox()->ReceiveOrder(pOrder);
                       return true;
                   }));
    // Its life time is 6 s: slowing down for 5 s, recovering in the last.
    tWalk.Add(Step("the warp runs for 2 s",
                   [&tWalk](cVelkorGamePC&) { return tWalk.GetFramesInStep() >= 50; }, "warped"));
    tWalk.Add(Step("the warp is over",
                   [&tWalk](cVelkorGamePC&) { return tWalk.GetFramesInStep() >= 125; }, "over"));
    ExpectCleanRun(tWalk, "-solo:FrBistroSprint -launch");
    for (const char* pShot : {"plain", "warped", "over"})
    {
        std::error_code tError;
        std::filesystem::copy_file(tWalk.GetShot(pShot),
                                   m_sKeep / (std::string("playedgraphics_warp_") + pShot + ".bmp"),
                                   std::filesystem::copy_options::overwrite_existing, tError);
    }
    const sTestImage sPlain = ReadTestBmp(tWalk.GetShot("plain"));
    const sTestImage sWarped = ReadTestBmp(tWalk.GetShot("warped"));
    const sTestImage sOver = ReadTestBmp(tWalk.GetShot("over"));
    ASSERT_FALSE(sPlain.m_aRgba.empty());
    for (const sTestImage* p : {&sWarped, &sOver})
        ASSERT_EQ(p->m_aRgba.size(), sPlain.m_aRgba.size());
    // The 3D view below the HUD's top lines. The car creeps a little meanwhile, so the shots are
    // compared by how sharp and how cold they are, not pixel by pixel.
    const sRegion sView = {0.1f, 0.2f, 0.9f, 0.9f};
    const auto Sharpness = [&](const sTestImage& rImage)
    {
        double dSum = 0.0;
        CountPixels(rImage, sView,
                    [&](size_t i)
                    {
                        for (size_t c = 0; c < 3; ++c)
                            dSum += std::abs(int(rImage.m_aRgba[i + c]) -
                                             int(rImage.m_aRgba[i + 4 + c]));
                        return true;
                    });
        return dSum;
    };
    // Bluer than red: the cold tint.
    const auto Cold = [&](const sTestImage& rImage)
    {
        return CountPixels(rImage, sView,
                           [&rImage](size_t i)
                           { return int(rImage.m_aRgba[i + 2]) > int(rImage.m_aRgba[i]) + 20; });
    };
    const uint32_t uAll = static_cast<uint32_t>(0.8f * 0.7f * sPlain.m_uWidth * sPlain.m_uHeight);
    EXPECT_LT(Sharpness(sWarped), 0.7 * Sharpness(sPlain)) << "blurred towards the centre";
    EXPECT_GT(Cold(sWarped), Cold(sPlain) + uAll / 10) << "of " << uAll;
    EXPECT_GT(Sharpness(sOver), 0.85 * Sharpness(sPlain));
    EXPECT_LT(Cold(sOver), Cold(sPlain) + uAll / 50) << "of " << uAll;
}

TEST_F(cPlayedGraphicsTest, TheDayRacesHazeBlendsTheRoomTowardItsColour)
{
    cWalk tWalk(m_sUser, 2000);
    tWalk.Add(DriveTheClock());
    tWalk.Add(CountdownAtItsLastStep());
    const auto SetFog = [](cVelkorGamePC& rApp, const lgFog& rFog)
    { rApp.GetGameLib()->GetEngines()->GetGraph()->GetDevice()->SetTableFog(rFog); };
    // The haze of the sample's "Fog.ini", given back after the shot without it.
    lgFog sHaze;
    sHaze.m_iType = 2;
    sHaze.m_fDensity = 0.35f;
    sHaze.m_fZDensity = 0.5f;
    sHaze.m_fZStart = 0.2f;
    sHaze.m_fMinFarClip = 800.0f;
    const uint8_t aColour[3] = {176, 190, 212};
    std::copy(aColour, aColour + 3, sHaze.m_aColor);
    tWalk.Add(ShotWithAndWithout(
        "fog", m_sUser, [&](cVelkorGamePC& rApp) { SetFog(rApp, lgFog()); },
        [&](cVelkorGamePC& rApp) { SetFog(rApp, sHaze); }));
    ExpectCleanRun(tWalk, "-solo:FrBistroDayRace -launch");
    for (const char* pShot : {"fog", "fog_without"})
    {
        std::error_code tError;
        std::filesystem::copy_file(tWalk.GetShot(pShot),
                                   m_sKeep / (std::string("playedgraphics_") + pShot + ".bmp"),
                                   std::filesystem::copy_options::overwrite_existing, tError);
    }
    const sTestImage sFog = ReadTestBmp(tWalk.GetShot("fog"));
    const sTestImage sClear = ReadTestBmp(tWalk.GetShot("fog_without"));
    ASSERT_FALSE(sFog.m_aRgba.empty());
    ASSERT_EQ(sFog.m_aRgba.size(), sClear.m_aRgba.size());
    // The mean distance (sum over the three channels) of a region's pixels to the fog's colour.
    const auto ToFog = [&](const sTestImage& rImage, const sRegion& rRegion)
    {
        double dSum = 0.0;
        const uint32_t n = CountPixels(rImage, rRegion,
                                       [&](size_t i)
                                       {
                                           for (size_t c = 0; c < 3; ++c)
                                               dSum += std::abs(int32_t(rImage.m_aRgba[i + c]) -
                                                                int32_t(aColour[c]));
                                           return true;
                                       });
        return n > 0 ? dSum / n : 0.0;
    };
    // The far end of the room about the horizon, and the car's back just ahead of the camera:
    // the depth buffer's values of both lie near 1, so both take about the same share of fog.
    const sRegion sFar = {0.25f, 0.3f, 0.75f, 0.42f};
    const sRegion sNear = {0.42f, 0.6f, 0.58f, 0.7f};
    for (const sRegion& r : {sFar, sNear})
    {
        const double dClear = ToFog(sClear, r), dFog = ToFog(sFog, r);
        EXPECT_LT(dFog, 0.8 * dClear) << "at " << r.m_fTop;
        EXPECT_GT(dFog, 0.5 * dClear) << "at " << r.m_fTop;
    }
}

namespace
{
constexpr int32_t k_PAGE_WAITING_ROOM = 22;


const sGamePlayer& Seat(cVelkorGamePC& rApp, int32_t iSeat)
{
    return rApp.GetGameLib()->GetEngines()->GetDataBank()->GetLocalGameParams().sPlayers[iSeat];
}

// The car a view follows.
cResidentCar* ViewCar(cVelkorGamePC& rApp, uint32_t uView)
{
    cClientSim* pClient = Client(rApp);
    const int32_t ePlayer = pClient->GetViewPlayer(uView);
    const uint32_t uCar = ePlayer != cClientSim::k_PLAYER_NONE ? pClient->GetPlayerCarID(ePlayer) : 0;
    return uCar != 0 ? dynamic_cast<cResidentCar*>(
                           rApp.GetGameLib()->GetLooper()->GetWorldAccess()->GetResident(uCar))
                     : nullptr;
}

// One shot of the frame drawn next, kept as <sName>.bmp.
played::sStep Shot(const std::string& sName, std::filesystem::path sUser)
{
    auto pAsked = std::make_shared<bool>(false);
    return Step("a shot of " + sName,
                [=](cVelkorGamePC& rApp)
                {
                    const std::filesystem::path sShot = played::ShotFile(sUser);
                    if (!*pAsked)
                    {
                        std::filesystem::remove(sShot);
                        rApp.GetGameLib()->GetEngines()->GetGraph()->RequestScreenshot();
                        *pAsked = true;
                        return false;
                    }
                    if (!std::filesystem::is_regular_file(sShot))
                        return false;
                    std::filesystem::rename(sShot, sUser / (sName + ".bmp"));
                    return true;
                });
}

// A bonus as the server gives a picked-up one: one more of its kind, then ready.
void GiveBonus(cVelkorGamePC& rApp, uint32_t uCar, int32_t eType)
{
    sOrder100* pAmount = NewOrderOf<sOrder100>(uCar);
    pAmount->m_uValue1 = static_cast<uint32_t>(eType);
    pAmount->m_uValue2 = 1;
    Looper(rApp)->GetOrderInbox()->ReceiveOrder(pAmount);
    sOrderBonusState* pReady = NewOrderOf<sOrderBonusState>(uCar);
    pReady->m_iKind = 1;
    pReady->m_iBonusType = eType;
    Looper(rApp)->GetOrderInbox()->ReceiveOrder(pReady);
}
// A view's part of the window, in the window's pixels.
struct sViewBox
{
    int32_t m_iLeft = 0, m_iTop = 0, m_iRight = 0, m_iBottom = 0;
    sRegion Part(float fLeft, float fTop, float fRight, float fBottom, uint32_t uWidth,
                 uint32_t uHeight) const
    {
        const float w = float(m_iRight - m_iLeft), h = float(m_iBottom - m_iTop);
        return {(m_iLeft + fLeft * w) / uWidth, (m_iTop + fTop * h) / uHeight,
                (m_iLeft + fRight * w) / uWidth, (m_iTop + fBottom * h) / uHeight};
    }
};

// Where a view draws a point of the world, in the window's pixels (false behind the camera).
bool Project(const ldxRenderView& rView, const P3d& rPoint, float& rX, float& rY)
{
    const lgMatrix& m = rView.GetViewProjection();
    float a[4];
    for (uint32_t c = 0; c < 4; ++c)
        a[c] = rPoint.x * m(0, c) + rPoint.y * m(1, c) + rPoint.z * m(2, c) + m(3, c);
    if (a[3] <= 0.0f)
        return false;
    const D3DVIEWPORT9& v = rView.GetViewport();
    rX = float(v.X) + (a[0] / a[3] + 1.0f) * 0.5f * float(v.Width);
    rY = float(v.Y) + (1.0f - a[1] / a[3]) * 0.5f * float(v.Height);
    return true;
}

// The reticule's red, added where the frame before it had none; its pixels' mean place too.
uint32_t CountReticule(const sTestImage& rWith, const sTestImage& rWithout, const sRegion& rRegion,
                       double* pX = nullptr, double* pY = nullptr)
{
    const auto Red = [](const uint8_t* p) { return p[0] >= 200 && p[1] <= 120 && p[2] <= 110; };
    double dX = 0.0, dY = 0.0;
    const uint32_t n = CountAdded(
        rWith, rWithout, rRegion, [&](const uint8_t* w, const uint8_t* o) { return Red(w) && !Red(o); },
        [&](int32_t x, int32_t y)
        {
            dX += x;
            dY += y;
        });
    if (pX != nullptr && pY != nullptr && n > 0)
    {
        *pX = dX / n;
        *pY = dY / n;
    }
    return n;
}
} // namespace

TEST_F(cPlayedGraphicsTest, FourViewsTakeTheHazeAndEachShowsItsOwnReticuleOnItsTarget)
{
    cWalk tWalk(m_sUser, 3000);
    tWalk.Add(DriveTheClock());
    tWalk.Add(Step("the day race's waiting room", played::OnPage(k_PAGE_WAITING_ROOM)));
    for (int32_t iSeat = 1; iSeat <= 3; ++iSeat)
        tWalk.Add({"seat " + std::to_string(iSeat + 1) + " opens to a local player",
                   [iSeat](cVelkorGamePC& rApp)
                   { return Client(rApp)->GetLocalPlayer(uint32_t(iSeat)) == iSeat; },
                   SDL_SCANCODE_UNKNOWN,
                   played::ClickButton(k_PAGE_WAITING_ROOM, cMenuWaitingRoom::k_BUTTON_SLOT_PREVIOUS + iSeat),
                   ""});
    for (int32_t iSeat = 4; iSeat < cMenuWaitingRoom::k_ROWS; ++iSeat)
        tWalk.Add({"seat " + std::to_string(iSeat + 1) + " closes",
                   [iSeat](cVelkorGamePC& rApp)
                   { return !Seat(rApp, iSeat).m_sPlayerInfo.m_bActive; },
                   SDL_SCANCODE_UNKNOWN,
                   played::ClickButton(k_PAGE_WAITING_ROOM, cMenuWaitingRoom::k_BUTTON_SLOT_NEXT + iSeat), ""});
    tWalk.Add({"a click on Start", [](cVelkorGamePC& rApp) { return rApp.GetGameLib()->IsMapLoaded(); },
               SDL_SCANCODE_UNKNOWN, played::ClickButton(k_PAGE_WAITING_ROOM, cMenuWaitingRoom::k_BUTTON_START),
               ""});
    tWalk.Add(Step("the countdown shows its last step in four views",
                   [](cVelkorGamePC& rApp)
                   {
                       return Looper(rApp)->GetGameStatus() == E_GAMESTATUS_INGAME &&
                              Client(rApp)->IsLiveGame() &&
                              Client(rApp)->GetCountDownStep() == 1 &&
                              rApp.GetGameLib()->GetEngines()->GetGraph()->GetRenderViewCount() == 4;
                   }));
    lgDevice* pDevice = nullptr;
    lgFog sHaze; // the level's, given back after the shot without it
    float afFar[4] = {};
    tWalk.Add(Step("the level's haze and the views' far planes",
                   [&](cVelkorGamePC& rApp)
                   {
                       pDevice = rApp.GetGameLib()->GetEngines()->GetGraph()->GetDevice();
                       sHaze = static_cast<ldxDevice*>(pDevice)->GetTableFog()->GetFog();
                       for (uint32_t v = 0; v < 4; ++v)
                           afFar[v] = static_cast<ldxDevice*>(pDevice)->GetView(v).GetFar();
                       return true;
                   }));
    tWalk.Add(ShotWithAndWithout(
        "fog4", m_sUser, [&](cVelkorGamePC&) { pDevice->SetTableFog(lgFog()); },
        [&](cVelkorGamePC&) { pDevice->SetTableFog(sHaze); }));
    tWalk.Add(Step("the race runs", RaceRuns));
    tWalk.Add(Step("the cars stand for 1 s",
                   [&tWalk](cVelkorGamePC&) { return tWalk.GetFramesInStep() >= 25; }));
    tWalk.Add(Shot("unarmed", m_sUser));
    tWalk.Add(Step("each car is given a freeze ray, ready",
                   [](cVelkorGamePC& rApp)
                   {
                       for (uint32_t v = 0; v < 4; ++v)
                       {
                           const cResidentCar* pCar = ViewCar(rApp, v);
                           if (pCar == nullptr)
                               continue;
                           GiveBonus(rApp, pCar->GetResidentID(),
                                     E_CARBONUS_TYPE::E_CARBONUS_TYPE_FREEZE);
                       }
                       return true;
                   }));
    tWalk.Add(Step("the aim has settled",
                   [&tWalk](cVelkorGamePC&) { return tWalk.GetFramesInStep() >= 10; }));
    // Where each view should show its car's reticule: on its target, as that view draws it.
    struct sAim
    {
        bool m_bTarget = false;
        uint32_t m_uTarget = 0;
        P3d m_vAim;            // where the target was when the reticule was measured
        bool m_bStill = false; // the target stood still from then to the shot
        float m_fX = 0.0f, m_fY = 0.0f;
        sViewBox m_tView;
    };
    sAim aAims[4];
    tWalk.Add(Step("where each view's target lies",
                   [&](cVelkorGamePC& rApp)
                   {
                       cEngineGraph* pGraph = rApp.GetGameLib()->GetEngines()->GetGraph();
                       for (uint32_t v = 0; v < 4; ++v)
                       {
                           const sScreenRect& r = pGraph->GetViewRect(v);
                           aAims[v].m_tView = {r.m_iLeft, r.m_iTop, r.m_iRight, r.m_iBottom};
                           cResidentCar* pCar = ViewCar(rApp, v);
                           const cResidentObject* pTarget =
                               pCar != nullptr && pCar->GetBonusTarget() != 0
                                   ? dynamic_cast<const cResidentObject*>(
                                         Looper(rApp)->GetWorldAccess()->GetResident(pCar->GetBonusTarget()))
                                   : nullptr;
                           if (pTarget == nullptr)
                               continue;
                           aAims[v].m_bTarget = true;
                           aAims[v].m_uTarget = pCar->GetBonusTarget();
                           const lgMatrix& m = pTarget->GetDisplayMatrix();
                           aAims[v].m_vAim = m.GetPosition() + m.GetRow(1);
                           Project(static_cast<ldxDevice*>(pGraph->GetDevice())->GetView(v),
                                   aAims[v].m_vAim, aAims[v].m_fX, aAims[v].m_fY);
                       }
                       return true;
                   }));
    tWalk.Add(Shot("aimed", m_sUser));
    // A car that started on the table's edge may still be tumbling: its aim is not measured.
    tWalk.Add(Step("which targets stood still",
                   [&](cVelkorGamePC& rApp)
                   {
                       for (sAim& a : aAims)
                       {
                           const cResidentObject* pTarget =
                               a.m_bTarget ? dynamic_cast<const cResidentObject*>(
                                                 Looper(rApp)->GetWorldAccess()->GetResident(a.m_uTarget))
                                           : nullptr;
                           if (pTarget == nullptr)
                               continue;
                           const lgMatrix& m = pTarget->GetDisplayMatrix();
                           const P3d d = m.GetPosition() + m.GetRow(1) - a.m_vAim;
                           a.m_bStill = d.x * d.x + d.y * d.y + d.z * d.z < 0.01f;
                       }
                       return true;
                   }));
    ExpectCleanRun(tWalk, "-solo:FrBistroDayRace");
    std::map<std::string, sTestImage> aShots;
    ASSERT_NO_FATAL_FAILURE(KeepAndRead(tWalk, {"fog4", "fog4_without", "unarmed", "aimed"}, aShots));
    const uint32_t w = aShots["fog4"].m_uWidth, h = aShots["fog4"].m_uHeight;
    // Three or four views keep the haze's shorter far plane.
    for (float fFar : afFar)
        EXPECT_FLOAT_EQ(fFar, sHaze.m_fMinFarClip);
    const auto ToFog = [&](const sTestImage& rImage, const sRegion& rRegion)
    {
        double dSum = 0.0;
        const uint32_t n = CountPixels(rImage, rRegion,
                                       [&](size_t i)
                                       {
                                           for (size_t c = 0; c < 3; ++c)
                                               dSum += std::abs(int32_t(rImage.m_aRgba[i + c]) -
                                                                int32_t(sHaze.m_aColor[c]));
                                           return true;
                                       });
        return n > 0 ? dSum / n : 0.0;
    };
    for (uint32_t v = 0; v < 4; ++v)
    {
        SCOPED_TRACE("view " + std::to_string(v));
        // Beyond the far plane the views are cleared to the haze's colour; the room's far
        // end and the back of the car are blended toward it, not covered by it.
        const sRegion sFar = aAims[v].m_tView.Part(0.25f, 0.3f, 0.75f, 0.42f, w, h);
        const sRegion sNear = aAims[v].m_tView.Part(0.42f, 0.6f, 0.58f, 0.7f, w, h);
        EXPECT_LT(ToFog(aShots["fog4"], sFar), 0.3 * ToFog(aShots["fog4_without"], sFar));
        const double dClear = ToFog(aShots["fog4_without"], sNear);
        const double dFog = ToFog(aShots["fog4"], sNear);
        EXPECT_LT(dFog, 0.8 * dClear);
        EXPECT_GT(dFog, 0.3 * dClear);
    }
    // The reticule: on the target where the car's own view draws it, nowhere else in that view.
    uint32_t uAimed = 0;
    for (uint32_t v = 0; v < 4; ++v)
    {
        SCOPED_TRACE("view " + std::to_string(v));
        const sAim& a = aAims[v];
        const sRegion sView = a.m_tView.Part(0.0f, 0.0f, 1.0f, 1.0f, w, h);
        if (!a.m_bTarget || !a.m_bStill)
            continue;
        const uint32_t uInView = CountReticule(aShots["aimed"], aShots["unarmed"], sView);
        if (a.m_fX < a.m_tView.m_iLeft || a.m_fX >= a.m_tView.m_iRight ||
            a.m_fY < a.m_tView.m_iTop || a.m_fY >= a.m_tView.m_iBottom)
        {
            EXPECT_LT(uInView, 10u) << "a target outside the view has no reticule";
            continue;
        }
        ++uAimed;
        const auto Within = [](float f) { return std::clamp(f, 0.0f, 1.0f); };
        const sRegion sOnTarget = {Within((a.m_fX - 60.0f) / w), Within((a.m_fY - 60.0f) / h),
                                   Within((a.m_fX + 60.0f) / w), Within((a.m_fY + 60.0f) / h)};
        double dX = 0.0, dY = 0.0;
        const uint32_t uOnTarget =
            CountReticule(aShots["aimed"], aShots["unarmed"], sOnTarget, &dX, &dY);
        EXPECT_GT(uOnTarget, 30u) << "at " << a.m_fX << ", " << a.m_fY;
        // The rest: a lamp of a car that settled meanwhile.
        EXPECT_LT(uInView - uOnTarget, uOnTarget / 4);
        // The ring's middle lies within a few pixels of the target's drawn place.
        EXPECT_NEAR(dX, a.m_fX, 12.0);
        EXPECT_NEAR(dY, a.m_fY, 12.0);
    }
    EXPECT_GE(uAimed, 1u) << "some car has another ahead of it";
}


namespace
{
// The world's one light-projected shadow (the slick's: the level's own lights project nothing).
// Up held to the finish, then the pause menu with View replay highlighted.
void AddToTheReplayChoice(cWalk& rWalk)
{
    rWalk.Add(Key("Up held", SDL_SCANCODE_UP, true));
    rWalk.Add(Step("the finish brings up the continue button",
                   [](cVelkorGamePC& rApp) { return Client(rApp)->IsContinueMenuShown(); }));
    rWalk.Add(Key("Up released", SDL_SCANCODE_UP, false));
    rWalk.Add({"Escape opens the pause menu",
               [](cVelkorGamePC& rApp)
               {
                   return Looper(rApp)->GetGameStatus() == E_GAMESTATUS_PAUSE &&
                          Client(rApp)->IsIngameMenuShown();
               },
               SDL_SCANCODE_ESCAPE, nullptr, ""});
    rWalk.Add({"down to View replay",
               [](cVelkorGamePC& rApp)
               {
                   return Client(rApp)->GetIngameMenu()->GetHighlightedValue() ==
                          cMenuIngame::k_VIEW_REPLAY;
               },
               SDL_SCANCODE_DOWN, nullptr, ""});
}

cShadowProjLight* SlickShadow()
{
    return g_pShadowManager != nullptr && g_pShadowManager->GetLightShadowCount() > 0
               ? g_pShadowManager->GetLightShadow(0)
               : nullptr;
}

// Pixels that an oil slick darkens: well darker than the frame without it, and not bright.
uint32_t CountDarkened(const sTestImage& rWith, const sTestImage& rWithout, const sRegion& rRegion)
{
    const auto Sum = [](const uint8_t* p) { return int32_t(p[0]) + p[1] + p[2]; };
    return CountAdded(rWith, rWithout, rRegion,
                      [&](const uint8_t* w, const uint8_t* o) { return Sum(w) + 60 < Sum(o); });
}
} // namespace

TEST_F(cPlayedGraphicsTest, AnOilSlickDroppedBehindTheCarLiesOnTheRoad)
{
    cWalk tWalk(m_sUser, 5000);
    tWalk.Add(DriveTheClock());
    tWalk.Add(Step("the race runs", RaceRuns));
    tWalk.Add(Step("the car stands for 1 s",
                   [&tWalk](cVelkorGamePC&) { return tWalk.GetFramesInStep() >= 25; }));
    tWalk.Add(Step("the car is given an oil slick, ready",
                   [](cVelkorGamePC& rApp)
                   {
                       const cResidentCar* pCar = ViewCar(rApp, 0);
                       if (pCar == nullptr)
                           return false;
                       GiveBonus(rApp, pCar->GetResidentID(), E_CARBONUS_TYPE::E_CARBONUS_TYPE_OIL);
                       return true;
                   }));
    tWalk.Add(Step("the bonus is selected",
                   [&tWalk](cVelkorGamePC&) { return tWalk.GetFramesInStep() >= 10; }));
    tWalk.Add(Key("Space pressed", SDL_SCANCODE_SPACE, true));
    tWalk.Add(Key("Space released: the slick is dropped", SDL_SCANCODE_SPACE, false));
    tWalk.Add(Step("the slick's projector exists",
                   [](cVelkorGamePC&) { return SlickShadow() != nullptr; }));
    // The car drives away from the slick to the finish; the replay's camera beside the road
    // watches the start, where the slick lies, when the replay has dropped it again.
    AddToTheReplayChoice(tWalk);
    tWalk.Add({"Return views the replay",
               [](cVelkorGamePC& rApp)
               {
                   return Looper(rApp)->GetGameStatus() == E_GAMESTATUS_INGAME &&
                          !Client(rApp)->IsLiveGame() && SlickShadow() != nullptr;
               },
               SDL_SCANCODE_RETURN, nullptr, ""});
    tWalk.Add(Step("the replay's car drives off for 1.5 s",
                   [&tWalk](cVelkorGamePC&) { return tWalk.GetFramesInStep() >= 38; }));
    float fSlickX = -1.0f, fSlickY = -1.0f;
    bool bSlickInFront = false;
    uint32_t uSlickVertices = 0;
    P3d vSlick;
    tWalk.Add(Step("where the slick lies in the view",
                   [&](cVelkorGamePC& rApp)
                   {
                       cShadowProjLight* pShadow = SlickShadow();
                       if (pShadow == nullptr)
                           return true;
                       vSlick = pShadow->GetCastedPosition();
                       uSlickVertices = pShadow->GetVertexCount();
                       cEngineGraph* pGraph = rApp.GetGameLib()->GetEngines()->GetGraph();
                       bSlickInFront = Project(static_cast<ldxDevice*>(pGraph->GetDevice())->GetView(0),
                                               vSlick, fSlickX, fSlickY);
                       return true;
                   }));
    tWalk.Add(ShotWithAndWithout(
        "oil", m_sUser,
        [](cVelkorGamePC&)
        {
            // As the slick closes its light.
            cShadowProjLight* pShadow = SlickShadow();
            if (pShadow == nullptr)
                return;
            g_pShadowManager->RemoveShadow(pShadow);
            pShadow->Close();
            LC_DELETE(pShadow);
        },
        [](cVelkorGamePC&) {}));
    ExpectCleanRun(tWalk, "-solo:FrBistroSprint -launch");
    std::map<std::string, sTestImage> aShots;
    ASSERT_NO_FATAL_FAILURE(KeepAndRead(tWalk, {"oil", "oil_without"}, aShots));
    // The slick's picture darkens the road about the point below its light, and nothing else
    // (seen from the replay camera's post some 80 units away, it is a smear of a few hundred
    // pixels).
    ASSERT_TRUE(bSlickInFront);
    EXPECT_GT(uSlickVertices, 0u);
    const uint32_t w = aShots["oil"].m_uWidth, h = aShots["oil"].m_uHeight;
    const auto Within = [](float f) { return std::clamp(f, 0.0f, 1.0f); };
    const sRegion sAtSlick = {Within((fSlickX - 150.0f) / w), Within((fSlickY - 100.0f) / h),
                              Within((fSlickX + 150.0f) / w), Within((fSlickY + 100.0f) / h)};
    const uint32_t uAtSlick = CountDarkened(aShots["oil"], aShots["oil_without"], sAtSlick);
    const uint32_t uAll =
        CountDarkened(aShots["oil"], aShots["oil_without"], {0.0f, 0.0f, 1.0f, 1.0f});
    EXPECT_GT(uAtSlick, 60u);
    EXPECT_LT(uAll - uAtSlick, uAtSlick / 2);
}

namespace
{
cWorldControllers* Controllers(cVelkorGamePC& rApp)
{
    return Looper(rApp)->GetWorldAccess()->GetWorld()->GetWorldControllers();
}

// Hides the shown world objects within fRadius of a point (a car's body, wheels and lamps).
std::vector<uint32_t> HideObjectsNear(cVelkorGamePC& rApp, const P3d& rPoint, float fRadius)
{
    std::vector<uint32_t> aHidden;
    cEngineGraph* pGraph = rApp.GetGameLib()->GetEngines()->GetGraph();
    for (uint32_t i = 0; i < pGraph->GetWorldObjectTableSize(); ++i)
    {
        lgObject* pObject = pGraph->FindWorldObject(i);
        if (pObject == nullptr || !pObject->HasState(lgObject::k_STATE_SHOWN))
            continue;
        lgMatrix m;
        pObject->GetMatrix(m);
        const P3d d = m.GetPosition() - rPoint;
        if (d.x * d.x + d.y * d.y + d.z * d.z < fRadius * fRadius)
        {
            pGraph->GetDevice()->SetObjectVisible(pObject, false);
            pObject->SetShown(false);
            aHidden.push_back(i);
        }
    }
    return aHidden;
}

// Pixels that differ between two shots by more than a little in some channel.
uint32_t CountChanged(const sTestImage& rWith, const sTestImage& rWithout, const sRegion& rRegion)
{
    if (rWith.m_aRgba.size() != rWithout.m_aRgba.size())
        return 0;
    return CountPixels(rWith, rRegion,
                       [&](size_t i)
                       {
                           for (size_t c = 0; c < 3; ++c)
                               if (std::abs(int32_t(rWith.m_aRgba[i + c]) -
                                            int32_t(rWithout.m_aRgba[i + c])) > 24)
                                   return true;
                           return false;
                       });
}
} // namespace

// The sprint is finished with Up held, then View replay of the pause menu plays it again: view 0
// shows the level's replay camera (beside the road), not the chase camera behind the car.
TEST_F(cPlayedGraphicsTest, TheReplayShowsTheRaceFromTheReplayCamera)
{
    const auto Running = [](bool bLive)
    {
        return [bLive](cVelkorGamePC& rApp)
        {
            return Looper(rApp)->GetGameStatus() == E_GAMESTATUS_INGAME &&
                   !Client(rApp)->IsIngameMenuShown() && Client(rApp)->IsLiveGame() == bLive &&
                   Client(rApp)->GetCountDownStep() == 0;
        };
    };
    cWalk tWalk(m_sUser, 4000);
    tWalk.Add(DriveTheClock());
    tWalk.Add(Step("the race runs", RaceRuns));
    AddToTheReplayChoice(tWalk);
    tWalk.Add({"Return views the replay", Running(false), SDL_SCANCODE_RETURN, nullptr, ""});
    tWalk.Add(Step("the replay runs for 2 s",
                   [&tWalk](cVelkorGamePC&) { return tWalk.GetFramesInStep() >= 50; }));
    // Where the replayed car is, and where view 0's camera and the level's replay cameras are.
    P3d vCar, vEye;
    std::vector<P3d> aReplayCameras;
    float fCarX = -1.0f, fCarY = -1.0f;
    bool bInFront = false;
    auto pHidden = std::make_shared<std::vector<uint32_t>>();
    tWalk.Add(Step("where the car and the cameras are",
                   [&](cVelkorGamePC& rApp)
                   {
                       const cResidentCar* pCar = ViewCar(rApp, 0);
                       if (pCar == nullptr)
                           return false;
                       vCar = pCar->GetDisplayMatrix().GetPosition();
                       cWorldControllers* pControllers = Controllers(rApp);
                       // The eye of the view the device draws: -t R^T of its view matrix.
                       cEngineGraph* pGraph = rApp.GetGameLib()->GetEngines()->GetGraph();
                       const lgMatrix& m = static_cast<ldxDevice*>(pGraph->GetDevice())->GetView(0).GetView();
                       float aEye[3];
                       for (uint32_t j = 0; j < 3; ++j)
                           aEye[j] = -(m(3, 0) * m(j, 0) + m(3, 1) * m(j, 1) + m(3, 2) * m(j, 2));
                       vEye = P3d(aEye[0], aEye[1], aEye[2]);
                       for (uint32_t i = 0; i < pControllers->GetReplayCameras().GetSize(); ++i)
                           if (const auto* pReplay = dynamic_cast<const cResidentCamera*>(
                                   Looper(rApp)->GetWorldAccess()->GetResident(
                                       pControllers->GetReplayCameras()[i])))
                               aReplayCameras.push_back(pReplay->GetMatrix().GetPosition());
                       bInFront = Project(static_cast<ldxDevice*>(pGraph->GetDevice())->GetView(0),
                                          vCar, fCarX, fCarY);
                       return true;
                   }));
    tWalk.Add(ShotWithAndWithout(
        "replay", m_sUser, [&](cVelkorGamePC& rApp) { *pHidden = HideObjectsNear(rApp, vCar, 4.0f); },
        [&](cVelkorGamePC& rApp) { ShowObjects(rApp, *pHidden); }));
    ExpectCleanRun(tWalk, "-solo:FrBistroSprint -launch");
    std::map<std::string, sTestImage> aShots;
    ASSERT_NO_FATAL_FAILURE(KeepAndRead(tWalk, {"replay", "replay_without"}, aShots));
    // The view's eye is one of the level's replay cameras, far from the car (the chase camera
    // keeps within a few units behind it).
    ASSERT_FALSE(aReplayCameras.empty());
    float fNearest = 1e9f;
    for (const P3d& p : aReplayCameras)
    {
        const P3d d = p - vEye;
        fNearest = std::min(fNearest, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    }
    EXPECT_LT(fNearest, 0.5f) << "the eye at " << vEye.x << ", " << vEye.y << ", " << vEye.z;
    const P3d d = vCar - vEye;
    EXPECT_GT(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 15.0f);
    // The car is drawn where the replay camera's view puts it.
    ASSERT_TRUE(bInFront);
    const uint32_t w = aShots["replay"].m_uWidth, h = aShots["replay"].m_uHeight;
    ASSERT_TRUE(fCarX >= 0.0f && fCarX < float(w) && fCarY >= 0.0f && fCarY < float(h))
        << fCarX << ", " << fCarY;
    const auto Within = [](float f) { return std::clamp(f, 0.0f, 1.0f); };
    const sRegion sAtCar = {Within((fCarX - 120.0f) / w), Within((fCarY - 120.0f) / h),
                            Within((fCarX + 120.0f) / w), Within((fCarY + 120.0f) / h)};
    const uint32_t uAtCar = CountChanged(aShots["replay"], aShots["replay_without"], sAtCar);
    // Seen from afar: the chase camera's car covers tens of thousands of pixels.
    EXPECT_GT(uAtCar, 100u);
    EXPECT_LT(uAtCar, 8000u);
}

// The sprint's sign over the road ahead of the start is a billboard: a 6 x 4 checkered
// picture turned to the camera, drawn where the view puts the sign's place, at its size.
TEST_F(cPlayedGraphicsTest, TheSignAheadOfTheStartIsABillboardFacingTheCamera)
{
    const P3d vSign(-6.0f, 5.0f, -30.0f); // the level's entry
    cWalk tWalk(m_sUser, 2000);
    tWalk.Add(DriveTheClock());
    tWalk.Add(Step("the race runs", RaceRuns));
    tWalk.Add(Step("the car stands for 1 s",
                   [&tWalk](cVelkorGamePC&) { return tWalk.GetFramesInStep() >= 25; }));
    float fX = -1.0f, fY = -1.0f, fRightX = -1.0f, fRightY = -1.0f;
    bool bInFront = false;
    auto pHidden = std::make_shared<std::vector<uint32_t>>();
    tWalk.Add(Step("where the sign lies in the view",
                   [&](cVelkorGamePC& rApp)
                   {
                       cEngineGraph* pGraph = rApp.GetGameLib()->GetEngines()->GetGraph();
                       const ldxRenderView& rView = static_cast<ldxDevice*>(pGraph->GetDevice())->GetView(0);
                       // The camera's right axis, the view matrix's first column: half the
                       // sign's width along it is its right edge.
                       const lgMatrix& m = rView.GetView();
                       const P3d vRight(m(0, 0), m(1, 0), m(2, 0));
                       bInFront = Project(rView, vSign, fX, fY) &&
                                  Project(rView, vSign + vRight * 3.0f, fRightX, fRightY);
                       return true;
                   }));
    tWalk.Add(ShotWithAndWithout(
        "billboard", m_sUser, [&](cVelkorGamePC& rApp) { *pHidden = HideObjectsNear(rApp, vSign, 1.0f); },
        [&](cVelkorGamePC& rApp) { ShowObjects(rApp, *pHidden); }));
    ExpectCleanRun(tWalk, "-solo:FrBistroSprint -launch");
    std::map<std::string, sTestImage> aShots;
    ASSERT_NO_FATAL_FAILURE(KeepAndRead(tWalk, {"billboard", "billboard_without"}, aShots));
    ASSERT_TRUE(bInFront);
    const uint32_t w = aShots["billboard"].m_uWidth, h = aShots["billboard"].m_uHeight;
    ASSERT_TRUE(fX >= 0.0f && fX < float(w) && fY >= 0.0f && fY < float(h)) << fX << ", " << fY;
    // Half its width on the screen; its height two thirds of the width.
    const float fHalf = std::abs(fRightX - fX);
    ASSERT_GT(fHalf, 10.0f);
    const auto Within = [](float f) { return std::clamp(f, 0.0f, 1.0f); };
    const sRegion sSign = {Within((fX - 1.2f * fHalf) / w), Within((fY - 0.8f * fHalf) / h),
                           Within((fX + 1.2f * fHalf) / w), Within((fY + 0.8f * fHalf) / h)};
    const sRegion sInner = {Within((fX - 0.8f * fHalf) / w), Within((fY - 0.5f * fHalf) / h),
                            Within((fX + 0.8f * fHalf) / w), Within((fY + 0.5f * fHalf) / h)};
    const sRegion sAround = {Within((fX - 2.0f * fHalf) / w), Within((fY - 1.4f * fHalf) / h),
                             Within((fX + 2.0f * fHalf) / w), Within((fY + 1.4f * fHalf) / h)};
    const uint32_t uInner = CountChanged(aShots["billboard"], aShots["billboard_without"], sInner);
    // Changed beyond the camera's sway of a pixel or two between the frames.
    const auto Changed = [](const uint8_t* w, const uint8_t* o)
    {
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int32_t(w[c]) - int32_t(o[c])) > 24)
                return true;
        return false;
    };
    const uint32_t uSign = CountAdded(aShots["billboard"], aShots["billboard_without"], sSign, Changed);
    const uint32_t uAround =
        CountAdded(aShots["billboard"], aShots["billboard_without"], sAround, Changed);
    // The checker covers most of its rectangle (its squares differ from the room behind them in
    // places only), and nothing is drawn for it around it.
    const double dInner = (1.6 * fHalf) * (1.0 * fHalf);
    EXPECT_GT(uInner, 0.3 * dInner) << "of " << dInner;
    EXPECT_LT(uAround - uSign, uSign / 10 + 20);
}

namespace
{
// The eye of a view the device draws: -t R^T of its view matrix.
P3d Eye(cVelkorGamePC& rApp, uint32_t uView)
{
    cEngineGraph* pGraph = rApp.GetGameLib()->GetEngines()->GetGraph();
    const lgMatrix& m = static_cast<ldxDevice*>(pGraph->GetDevice())->GetView(uView).GetView();
    float aEye[3];
    for (uint32_t j = 0; j < 3; ++j)
        aEye[j] = -(m(3, 0) * m(j, 0) + m(3, 1) * m(j, 1) + m(3, 2) * m(j, 2));
    return P3d(aEye[0], aEye[1], aEye[2]);
}

// Pixels that a flare brightens: well brighter than the frame without it.
uint32_t CountBrightened(const sTestImage& rWith, const sTestImage& rWithout, const sRegion& rRegion)
{
    const auto Sum = [](const uint8_t* p) { return int32_t(p[0]) + p[1] + p[2]; };
    return CountAdded(rWith, rWithout, rRegion,
                      [&](const uint8_t* w, const uint8_t* o) { return Sum(w) > Sum(o) + 60; });
}

// Where view 0 draws a point and where its eye is, read at a step.
struct sSeen
{
    bool m_bInFront = false;
    float m_fX = -1.0f, m_fY = -1.0f;
    P3d m_vEye;
};

played::sStep See(const P3d& rPoint, sSeen& rSeen)
{
    return Step("where the view's eye is and where it draws the point",
                [&rSeen, rPoint](cVelkorGamePC& rApp)
                {
                    cEngineGraph* pGraph = rApp.GetGameLib()->GetEngines()->GetGraph();
                    rSeen.m_vEye = Eye(rApp, 0);
                    rSeen.m_bInFront = Project(static_cast<ldxDevice*>(pGraph->GetDevice())->GetView(0),
                                               rPoint, rSeen.m_fX, rSeen.m_fY);
                    return true;
                });
}
} // namespace

// The sprint's lamp past the end of the road faces the start: its flare shows over the end wall
// while the car stands at the start; the car drives up to the end and stops, and the lamp, still
// in the view, lies behind the wall: its flare is out. The flare's ray starts at the eye, which
// follows the car, not at the chase camera's resident, which stays where it was made.
TEST_F(cPlayedGraphicsTest, TheEndLampFlaresFromTheStartAndGoesOutBehindTheEndWall)
{
    const P3d vLamp(0.0f, 4.8f, 137.0f); // the level's entries: the lamp, the end wall's top
    constexpr float k_WALL_Z = 97.0f, k_WALL_TOP = 4.0f;
    constexpr uint16_t k_FLARES = lgObject::k_STATE_LENS_FLARE;
    cWalk tWalk(m_sUser, 3000);
    tWalk.Add(DriveTheClock());
    tWalk.Add(Step("the race runs", RaceRuns));
    tWalk.Add(Step("the car stands for 1 s",
                   [&tWalk](cVelkorGamePC&) { return tWalk.GetFramesInStep() >= 25; }));
    sSeen tStart, tNear;
    tWalk.Add(See(vLamp, tStart));
    tWalk.Add(ShotWithAndWithout("lamp_start", m_sUser, k_FLARES));
    tWalk.Add(Key("Up held", SDL_SCANCODE_UP, true));
    tWalk.Add(Step("the car nears the end",
                   [](cVelkorGamePC& rApp)
                   {
                       const cResidentCar* pCar = ViewCar(rApp, 0);
                       return pCar != nullptr && pCar->GetDisplayMatrix().GetPosition().z > 45.0f;
                   }));
    tWalk.Add(Key("Up released", SDL_SCANCODE_UP, false));
    tWalk.Add(Key("Down held: the car brakes", SDL_SCANCODE_DOWN, true));
    tWalk.Add(Step("the car stops",
                   [](cVelkorGamePC& rApp)
                   {
                       const cResidentCar* pCar = ViewCar(rApp, 0);
                       return pCar != nullptr && pCar->GetForwardSpeed() < 0.5f;
                   }));
    tWalk.Add(Key("Down released", SDL_SCANCODE_DOWN, false));
    // The flare fades out over 0.2 s.
    tWalk.Add(Step("the car stands for 0.6 s",
                   [&tWalk](cVelkorGamePC&) { return tWalk.GetFramesInStep() >= 15; }));
    tWalk.Add(See(vLamp, tNear));
    tWalk.Add(ShotWithAndWithout("lamp_near", m_sUser, k_FLARES));
    ExpectCleanRun(tWalk, "-solo:FrBistroSprint -launch");
    std::map<std::string, sTestImage> aShots;
    ASSERT_NO_FATAL_FAILURE(
        KeepAndRead(tWalk, {"lamp_start", "lamp_start_without", "lamp_near", "lamp_near_without"}, aShots));
    // Where the line from the eye to the lamp crosses the end wall: over its top, then under it.
    const auto AtWall = [&](const P3d& e)
    { return e.y + (vLamp.y - e.y) * (k_WALL_Z - e.z) / (vLamp.z - e.z); };
    EXPECT_GT(AtWall(tStart.m_vEye), k_WALL_TOP);
    EXPECT_LT(AtWall(tNear.m_vEye), k_WALL_TOP);
    const uint32_t w = aShots["lamp_start"].m_uWidth, h = aShots["lamp_start"].m_uHeight;
    const auto Around = [&](const sSeen& r)
    {
        const auto Within = [](float f) { return std::clamp(f, 0.0f, 1.0f); };
        return sRegion{Within((r.m_fX - 40.0f) / w), Within((r.m_fY - 40.0f) / h),
                       Within((r.m_fX + 40.0f) / w), Within((r.m_fY + 40.0f) / h)};
    };
    for (const sSeen* p : {&tStart, &tNear})
        ASSERT_TRUE(p->m_bInFront && p->m_fX >= 0.0f && p->m_fX < float(w) && p->m_fY >= 0.0f &&
                    p->m_fY < float(h))
            << p->m_fX << ", " << p->m_fY;
    const uint32_t uStart = CountBrightened(aShots["lamp_start"], aShots["lamp_start_without"], Around(tStart));
    const uint32_t uNear = CountBrightened(aShots["lamp_near"], aShots["lamp_near_without"], Around(tNear));
    // A glare some 20 pixels wide at the start; nothing once the wall is in the way.
    EXPECT_GT(uStart, 40u);
    EXPECT_LT(uNear, 3u);
}

namespace
{
// The mirrors among the shown world objects placed within fRadius of a point.
std::vector<ldxObject*> MirrorsNear(cVelkorGamePC& rApp, const P3d& rPoint, float fRadius)
{
    std::vector<ldxObject*> aMirrors;
    cEngineGraph* pGraph = rApp.GetGameLib()->GetEngines()->GetGraph();
    for (uint32_t i = 0; i < pGraph->GetWorldObjectTableSize(); ++i)
    {
        auto* pObject = static_cast<ldxObject*>(pGraph->FindWorldObject(i));
        if (pObject == nullptr || pObject->GetLayer() == 0)
            continue;
        lgMatrix m;
        pObject->GetMatrix(m);
        const P3d d = m.GetPosition() - rPoint;
        if (d.x * d.x + d.y * d.y + d.z * d.z < fRadius * fRadius)
            aMirrors.push_back(pObject);
    }
    return aMirrors;
}
} // namespace

// The day race's bistro counter is a mirror (its descriptor's floor-level plane, normal up): seen
// from the start, its faces blend the room mirrored under the floor over their wood, and they are
// plain wood in the next frame, where the camera is put outside the mirror's box.
TEST_F(cPlayedGraphicsTest, TheDayRacesCounterMirrorsTheRoomOverItsWood)
{
    const P3d vCounter(40.0f, 0.0f, 60.0f); // the level's entry; its mesh is 8 x 1.2 x 1.5
    cWalk tWalk(m_sUser, 2000);
    tWalk.Add(DriveTheClock());
    tWalk.Add(CountdownAtItsLastStep());
    // The view stands still (the car settled on its wheels, the camera caught up with it) before
    // the two shots, so that between them only the mirror changes.
    auto pLast = std::make_shared<std::array<float, 16>>();
    tWalk.Add(Step("the view stands still at the countdown's last step",
                   [pLast](cVelkorGamePC& rApp)
                   {
                       cEngineGraph* pGraph = rApp.GetGameLib()->GetEngines()->GetGraph();
                       const lgMatrix& m = static_cast<ldxDevice*>(pGraph->GetDevice())->GetView(0).GetView();
                       float fMoved = 0.0f;
                       for (uint32_t u = 0; u < 16; ++u)
                       {
                           fMoved = std::max(fMoved, std::fabs(m(u / 4, u % 4) - (*pLast)[u]));
                           (*pLast)[u] = m(u / 4, u % 4);
                       }
                       return Client(rApp)->GetCountDownStep() == 1 && fMoved < 1e-3f;
                   }));
    // Where the counter's box lies in the view.
    float fLeft = 1e9f, fTop = 1e9f, fRight = -1e9f, fBottom = -1e9f;
    bool bInFront = true;
    size_t uMirrors = 0;
    tWalk.Add(Step("where the counter lies in the view",
                   [&](cVelkorGamePC& rApp)
                   {
                       uMirrors = MirrorsNear(rApp, vCounter, 1.0f).size();
                       cEngineGraph* pGraph = rApp.GetGameLib()->GetEngines()->GetGraph();
                       const ldxRenderView& rView = static_cast<ldxDevice*>(pGraph->GetDevice())->GetView(0);
                       for (const float x : {-4.0f, 4.0f})
                           for (const float y : {0.0f, 1.2f})
                               for (const float z : {-0.75f, 0.75f})
                               {
                                   float fX = 0.0f, fY = 0.0f;
                                   bInFront = Project(rView, vCounter + P3d(x, y, z), fX, fY) && bInFront;
                                   fLeft = std::min(fLeft, fX), fRight = std::max(fRight, fX);
                                   fTop = std::min(fTop, fY), fBottom = std::max(fBottom, fY);
                               }
                       return true;
                   }));
    // The descriptor's mirror, and the same with a box that leaves the camera out.
    lgReflector sMirror;
    sMirror.m_vNormal = P3d(0.0f, 1.0f, 0.0f);
    lgReflector sOutside = sMirror;
    sOutside.m_vBoxDown = P3d(-1.0f, -1.0f, -1.0f);
    sOutside.m_vBoxUp = P3d(1.0f, 1.0f, 1.0f);
    const auto SetMirror = [&](const lgReflector& r)
    {
        return [&, r](cVelkorGamePC& rApp)
        {
            for (ldxObject* p : MirrorsNear(rApp, vCounter, 1.0f))
                p->SetReflector(r);
        };
    };
    tWalk.Add(ShotWithAndWithout("mirror", m_sUser, SetMirror(sOutside), SetMirror(sMirror)));
    ExpectCleanRun(tWalk, "-solo:FrBistroDayRace -launch");
    std::map<std::string, sTestImage> aShots;
    ASSERT_NO_FATAL_FAILURE(KeepAndRead(tWalk, {"mirror", "mirror_without"}, aShots));
    EXPECT_EQ(uMirrors, 1u);
    const uint32_t w = aShots["mirror"].m_uWidth, h = aShots["mirror"].m_uHeight;
    ASSERT_TRUE(bInFront && fLeft >= 0.0f && fRight < float(w) && fTop >= 0.0f && fBottom < float(h))
        << fLeft << ", " << fTop << " - " << fRight << ", " << fBottom;
    ASSERT_GT(fRight - fLeft, 40.0f);
    // Brighter by the mirrored room the mirror's blend colour adds, where the counter is drawn.
    const auto Brightened = [](const uint8_t* w, const uint8_t* o)
    { return int32_t(w[0]) + w[1] + w[2] > int32_t(o[0]) + o[1] + o[2] + 30; };
    const sRegion sCounter = {fLeft / w, fTop / h, fRight / w, fBottom / h};
    const sRegion sAround = {std::max(0.0f, fLeft - 100.0f) / w, std::max(0.0f, fTop - 100.0f) / h,
                             std::min(float(w), fRight + 100.0f) / w,
                             std::min(float(h), fBottom + 100.0f) / h};
    const uint32_t uCounter = CountAdded(aShots["mirror"], aShots["mirror_without"], sCounter, Brightened);
    const uint32_t uAround = CountAdded(aShots["mirror"], aShots["mirror_without"], sAround, Brightened);
    // Some 60 x 8 pixels at the start, the decor before it hiding its lower part: a hundred or so
    // take the mirrored room, and nothing else changes.
    EXPECT_GT(uCounter, 40u);
    EXPECT_LT(uAround - uCounter, uCounter / 10 + 20);
}

// The night race's street lamps glow over their heads: from the start the car's view has lamps far
// ahead, and a flare brightens the view round a lamp's head. The flares
// are the level's decor entries beside the lights (a light takes no flare).
TEST_F(cPlayedGraphicsTest, TheNightRacesStreetLampsFlareOverTheirHeads)
{
    {
        const std::filesystem::path sSave = m_sUser / "Nimbrost/Quorvel/Save";
        std::filesystem::create_directories(sSave / "Remote");
        std::filesystem::create_directories(sSave / "User/Profile");
        // The night race is the first challenge, locked for a new player.
        std::ofstream(sSave / "Remote/Player1") << "[Player]\nPlayerName=\"Player1\"\nCountry=FR\n"
                                                   "Difficulty=1\n[Championship]\nChallenge0=1\n";
        std::ofstream(sSave / "User/Profile/Player1.ini");
    }
    // The level's flare entries.
    const P3d avLamps[4] = {P3d(-78.0f, 8.6f, 31.6f), P3d(25.0f, 8.6f, 73.6f), P3d(78.0f, 8.6f, -6.4f),
                            P3d(-20.0f, 8.6f, -50.4f)};
    constexpr uint16_t k_FLARES = lgObject::k_STATE_LENS_FLARE;
    cWalk tWalk(m_sUser, 3000);
    tWalk.Add(DriveTheClock());
    tWalk.Add(Step("the race runs", RaceRuns));
    tWalk.Add(Step("the car stands for 1 s",
                   [&tWalk](cVelkorGamePC&) { return tWalk.GetFramesInStep() >= 25; }));
    sSeen atSeen[4];
    for (uint32_t i = 0; i < 4; ++i)
        tWalk.Add(See(avLamps[i], atSeen[i]));
    tWalk.Add(ShotWithAndWithout("night_lamps", m_sUser, k_FLARES));
    ExpectCleanRun(tWalk, "-solo:FrBistroNightRace -launch");
    std::map<std::string, sTestImage> aShots;
    ASSERT_NO_FATAL_FAILURE(KeepAndRead(tWalk, {"night_lamps", "night_lamps_without"}, aShots));
    const uint32_t w = aShots["night_lamps"].m_uWidth, h = aShots["night_lamps"].m_uHeight;
    // Lamps 1 and 2 stand far ahead of the start places, one of them at the view's edge from
    // some; the start's gantry or a car ahead may lie between the eye and a lamp (its flare then
    // out). The brightest glare of the lamps in view counts.
    uint32_t uBrightest = 0, uInView = 0;
    for (const sSeen& r : atSeen)
    {
        if (!r.m_bInFront || r.m_fX < 0.0f || r.m_fX >= float(w) || r.m_fY < 0.0f || r.m_fY >= float(h))
            continue;
        ++uInView;
        const auto Within = [](float f) { return std::clamp(f, 0.0f, 1.0f); };
        const sRegion sAround{Within((r.m_fX - 40.0f) / w), Within((r.m_fY - 40.0f) / h),
                              Within((r.m_fX + 40.0f) / w), Within((r.m_fY + 40.0f) / h)};
        uBrightest = std::max(
            uBrightest, CountBrightened(aShots["night_lamps"], aShots["night_lamps_without"], sAround));
    }
    EXPECT_GE(uInView, 1u);
    EXPECT_GT(uBrightest, 40u);
}
