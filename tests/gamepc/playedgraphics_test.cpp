// What the game draws in a level, played as a player meets it with SDL key events, in a window
// that fills the 1280 x 1024 display, on the driven game clock (every frame 0.04 s of game time):
// - "-solo:FrBistroSprint": the car stands after the go: the spark fountain beside the road throws
//   its sparks, bright warm points around it and nowhere else. Then Down is
//   held: the car brakes and backs away, and its reversing lamps' white flares show behind it
//   only while the key is held.
// - "-solo:FrBistroSprint": a time warp launched (the world's order, as a car's bonus sends it)
//   blurs and cools the whole view while it runs, and the view is plain again once it is over.
#include "playedharness.h"
#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "cclientsim.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "corderinbox.h"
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
cClientSim* Client(cVelkorGamePC& rApp)
{
    return Looper(rApp)->GetClientSim();
}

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

// Spark-coloured pixels: pale yellow (the sky is blue, the road grey, the gate's checks white, the
// kerbs pink and the centre line a deep yellow).
uint32_t CountSparks(const sTestImage& rImage, const sRegion& rRegion)
{
    return CountPixels(rImage, rRegion,
                       [&rImage](size_t i)
                       {
                           const int32_t r = rImage.m_aRgba[i], g = rImage.m_aRgba[i + 1];
                           const int32_t b = rImage.m_aRgba[i + 2];
                           return r >= 230 && g >= 230 && b >= 120 && b <= 225;
                       });
}

// Near-white pixels: the core of a white lamp's flare (the car, the road and its lines are darker
// or coloured there).
uint32_t CountWhite(const sTestImage& rImage, const sRegion& rRegion)
{
    return CountPixels(rImage, rRegion,
                       [&rImage](size_t i)
                       {
                           return rImage.m_aRgba[i] >= 235 && rImage.m_aRgba[i + 1] >= 235 &&
                                  rImage.m_aRgba[i + 2] >= 235;
                       });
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

    // The test's working folder, where the shots are kept (before m_tDir moves into its own).
    std::filesystem::path m_sKeep = std::filesystem::current_path();
    cTestTempDir m_tDir;
    std::filesystem::path m_sUser;
};
} // namespace

TEST_F(cPlayedGraphicsTest, SparksFlyAndReversingLampsFlareOnlyWhileBacking)
{
    cWalk tWalk(m_sUser, 2000);
    tWalk.Add(DriveTheClock());
    tWalk.Add(Step("the race runs", RaceRuns));
    tWalk.Add(Step("the car stands for 1 s",
                   [&tWalk](cVelkorGamePC&) { return tWalk.GetFramesInStep() >= 25; }, "standing"));
    tWalk.Add(Key("Down held", SDL_SCANCODE_DOWN, true));
    // The lamps' flares fade in over 0.2 s.
    tWalk.Add(Step("the car backs for 0.6 s",
                   [&tWalk](cVelkorGamePC&) { return tWalk.GetFramesInStep() >= 5; }, "backing"));
    tWalk.Add(Key("Down released", SDL_SCANCODE_DOWN, false));
    tWalk.Add(Step("the key is up for 1 s",
                   [&tWalk](cVelkorGamePC&) { return tWalk.GetFramesInStep() >= 25; }, "released"));
    ExpectCleanRun(tWalk, "-solo:FrBistroSprint -launch");
    // Kept beside the test's working folder, to be looked at.
    for (const char* pShot : {"standing", "backing", "released"})
    {
        std::error_code tError;
        std::filesystem::copy_file(tWalk.GetShot(pShot),
                                   m_sKeep / (std::string("playedgraphics_") + pShot + ".bmp"),
                                   std::filesystem::copy_options::overwrite_existing, tError);
    }
    const sTestImage sStanding = ReadTestBmp(tWalk.GetShot("standing"));
    const sTestImage sBacking = ReadTestBmp(tWalk.GetShot("backing"));
    const sTestImage sReleased = ReadTestBmp(tWalk.GetShot("released"));
    ASSERT_FALSE(sStanding.m_aRgba.empty());
    for (const sTestImage* p : {&sBacking, &sReleased})
        ASSERT_EQ(p->m_aRgba.size(), sStanding.m_aRgba.size());
    // The fountain stands left of the road ahead; the same part of the screen on the right has
    // no sparks.
    const sRegion sFountain = {0.2f, 0.25f, 0.45f, 0.5f};
    const sRegion sMirrored = {0.55f, 0.25f, 0.8f, 0.5f};
    EXPECT_GT(CountSparks(sStanding, sFountain), 20u);
    EXPECT_LT(CountSparks(sStanding, sMirrored), 5u);
    // Behind the car, in the middle of the lower half.
    const sRegion sBehind = {0.3f, 0.5f, 0.7f, 1.0f};
    EXPECT_LT(CountWhite(sStanding, sBehind), 10u);
    EXPECT_GT(CountWhite(sBacking, sBehind), 30u);
    EXPECT_LT(CountWhite(sReleased, sBehind), 10u);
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
