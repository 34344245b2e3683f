// What shows and sounds a car after each step: the engine loop through the sound engine, the
// brake and reversing lamps, the boost trail, and the reticule on the target.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bonustestworld.h"
#include "catomiclensflare.h"
#include "cdatabank.h"
#include "cenginesound.h"
#include "cresidentcamera.h"
#include "cxcheatcodemanager.h"
#include "fmodtesting.h"
#include "lccolor.h"
#include "lgresourcecache.h"
#include "testwav.h"

namespace
{
constexpr int32_t k_ROCKET = 0, k_BOOST = 2;
constexpr int32_t k_WAV_RATE = 22050;

void WriteBytes(const std::filesystem::path& sPath, const std::vector<uint8_t>& a)
{
    if (sPath.has_parent_path())
    {
        std::filesystem::create_directories(sPath.parent_path());
    }
    std::ofstream tOut(sPath, std::ios::binary | std::ios::trunc);
    tOut.write(reinterpret_cast<const char*>(a.data()), static_cast<std::streamsize>(a.size()));
}
} // namespace

class cResidentCarPresentationTest : public cBonusTestWorld
{
protected:
    void SetUp() override
    {
        cBonusTestWorld::SetUp();
        AddGround("test/slab.ldo", {Slab(100.0f, 300.0f, 300.0f)});
    }
    void TearDown() override
    {
        cBonusTestWorld::TearDown();
        FSOUND_Testing_SetDeviceless(false);
    }
    // Sound on, with no audio device: an empty sound pack, and the car's engine loop, scrape and
    // landing as loose files at 22,050 Hz (loose files win over the pack).
    void StartSound(E_CARS eCar)
    {
        FSOUND_Testing_SetDeviceless(true);
        WriteBytes("data2.bin", {0xAA, 0xCC, 0xBB, 0xAA, 0, 0, 0, 0, 4, 0, 0, 0});
        const sCarData& r = m_pEngines->GetDataBank()->GetCarData(eCar);
        for (const char* pName : {r.m_sSound.EngineFilename.GetText(),
                                  "3d events/carbody_ground.wav", "3d events/car_landing.wav"})
        {
            WriteBytes(std::filesystem::path("Sounds") / pName,
                       MakeTestSine(k_WAV_RATE, 200.0, 10000.0, k_WAV_RATE));
        }
        m_pEngines->EnableSound(true);
        ASSERT_NE(m_pEngines->GetSound(), nullptr);
    }
    cResidentCar* Settled(uint32_t uID, int32_t iTeam, const P3d& rAt)
    {
        cResidentCar* p = MakeTeamCar(uID, iTeam, rAt);
        for (int32_t i = 0; i < 30 && p != nullptr; ++i)
        {
            StepAll({p}, 0);
        }
        return p;
    }
    // Lamps 4..7 lit, as a bit set (bit 0 = lamp 4).
    static uint32_t LitLamps(const cResidentCar* p)
    {
        uint32_t u = 0;
        for (uint32_t i = 4; i < 8; ++i)
        {
            const cAtomicLensFlare* pFlare = p->GetFlare(i);
            u |= pFlare != nullptr && pFlare->IsEnabled() ? 1u << (i - 4) : 0u;
        }
        return u;
    }
};

// The engine loop starts silent at the file's own rate plus the car's modifier; revving up it
// rises in volume to its first value of at least 130 and in pitch with the speed; at rest with
// no throttle it fades out again and drops back to its base pitch.
TEST_F(cResidentCarPresentationTest, EngineLoopFollowsTheRevs)
{
    const E_CARS eCar(E_CARS::E_CAR_BUG);
    StartSound(eCar);
    cResidentCar* p = Settled(5, 0, P3d(0, 0.3f, -200));
    ASSERT_NE(p, nullptr);
    cEngineSound* pSound = m_pEngines->GetSound();
    const uint32_t uEngine = p->GetEngineSoundID();
    ASSERT_NE(uEngine, 0u);
    const sCarSound& rTuning = m_pEngines->GetDataBank()->GetCarData(eCar).m_sSound;
    const int32_t iBase = k_WAV_RATE + rTuning.EngineFrequencyModifier;
    EXPECT_EQ(p->GetEngineBaseFrequency(), iBase);
    EXPECT_EQ(pSound->GetVolume(uEngine), 0) << "parked before the start: silent";
    EXPECT_EQ(m_pEngines->GetSoundFrequency(uEngine), iBase);

    // The pitch at 2, 5 and 10 units a second.
    std::vector<int32_t> aPitches;
    const float afSpeeds[] = {2.0f, 5.0f, 10.0f};
    int32_t iMaxVolume = 0, iLastFrequency = iBase;
    for (int32_t i = 0; i < 1500 && aPitches.size() < 3; ++i)
    {
        StepAll({p}, 255);
        iLastFrequency = m_pEngines->GetSoundFrequency(uEngine);
        iMaxVolume = std::max(iMaxVolume, pSound->GetVolume(uEngine));
        if (p->GetForwardSpeed() > afSpeeds[aPitches.size()] && !p->IsAirborne())
        {
            aPitches.push_back(iLastFrequency);
        }
    }
    const float fSpeed = p->GetForwardSpeed();
    ASSERT_EQ(aPitches.size(), 3u) << "reached " << fSpeed;
    EXPECT_GT(aPitches[0], iBase);
    EXPECT_GT(aPitches[1], aPitches[0]);
    EXPECT_GT(aPitches[2], aPitches[1]);
    // On the ground the pitch tracks |speed| / 50 of the range above the base, within the
    // 500 Hz steps it moves by at speed.
    const float fTarget = fSpeed / 50.0f * static_cast<float>(rTuning.EngineFrequencyRange) +
                          static_cast<float>(iBase);
    EXPECT_NEAR(static_cast<float>(iLastFrequency), fTarget, 1500.0f);
    // Volume: 10 a step (steps of 0.01 s) from 0 up to the first value of at least 130.
    EXPECT_EQ(iMaxVolume, 130);
    EXPECT_EQ(pSound->GetVolume(uEngine), 130);

    // Brake to a standstill, then let go: the loop fades by 10 a step to silence.
    for (int32_t i = 0; i < 600 && std::fabs(p->GetForwardSpeed()) > 0.5f; ++i)
    {
        StepAll({p}, p->GetForwardSpeed() > 0.0f ? -255 : 255);
    }
    ASSERT_LE(std::fabs(p->GetForwardSpeed()), 1.0f);
    StepAll({p}, 0);
    const int32_t iFading = pSound->GetVolume(uEngine);
    StepAll({p}, 0);
    EXPECT_EQ(pSound->GetVolume(uEngine), std::max(0, iFading - 10));
    for (int32_t i = 0; i < 20; ++i)
    {
        StepAll({p}, 0);
    }
    EXPECT_EQ(pSound->GetVolume(uEngine), 0);
    EXPECT_NEAR(m_pEngines->GetSoundFrequency(uEngine), iBase, 20000 / 50 + 1);

    // The facade gives the id back when the sound is unloaded.
    const uint32_t uReleased = m_pEngines->GetSoundIDs().GetReleasedCount();
    m_pEngines->UnloadSound(uEngine);
    EXPECT_EQ(m_pEngines->GetSoundIDs().GetReleasedCount(), uReleased + 1);
    m_pEngines->SetSoundVolume(uEngine, 50); // an unloaded sound: reported, nothing breaks
}

// A car landing from a fall sounds as loud as the fall was long (2 a step in the air after
// the first 0.05 s, at most 200) and reports that as its landing strength; a car that never
// leaves the ground makes no landing sound.
TEST_F(cResidentCarPresentationTest, LandingSoundsWithTheLengthOfTheFall)
{
    StartSound(E_CARS(E_CARS::E_CAR_BUG));
    cResidentCar* p = Settled(5, 0, P3d(0, 0.3f, 0));
    ASSERT_NE(p, nullptr);
    Send(p, 80, 21); // the start releases the car
    cEngineSound* pSound = m_pEngines->GetSound();
    const uint32_t uLanding = p->GetLandingSoundID();
    ASSERT_NE(uLanding, 0u);
    pSound->SetVolume(uLanding, 0);
    StepAll({p}, 0);
    EXPECT_EQ(pSound->GetVolume(uLanding), 0) << "resting on its wheels";
    int32_t iPrevious = 0;
    for (float fHeight : {1.0f, 4.0f, 20.0f})
    {
        SCOPED_TRACE(fHeight);
        lgMatrix m;
        m.SetPosition(P3d(0.0f, fHeight, 0.0f));
        Place(p, m, true);
        float fStrength = 0.0f;
        for (int32_t i = 0; i < 400 && fStrength == 0.0f; ++i)
        {
            StepAll({p}, 0);
            fStrength = p->GetLandingStrength();
        }
        const int32_t iVolume = pSound->GetVolume(uLanding);
        EXPECT_GT(iVolume, iPrevious) << "a longer fall, a louder landing";
        EXPECT_NEAR(fStrength, static_cast<float>(iVolume) / 200.0f, 1e-6f);
        // Free fall from the wheels' height: 2 a step, less the first 0.05 s.
        const float fSteps = std::sqrt(2.0f * (fHeight - 0.3f) / 9.81f) / 0.01f - 5.0f;
        EXPECT_NEAR(static_cast<float>(iVolume), std::min(200.0f, 2.0f * fSteps), 24.0f);
        iPrevious = iVolume;
        for (int32_t i = 0; i < 100; ++i)
        {
            StepAll({p}, 0);
        }
    }
    EXPECT_EQ(iPrevious, 200) << "at most 200";
}

// Scraping along a wall: above speed 10 the spark of the touching side shows, the other stays
// hidden; a slower scrape shows none but still sounds; away from the wall both
// sparks go and the scrape falls silent. Right side first, then left.
TEST_F(cResidentCarPresentationTest, ScrapingAWallSparksOnItsSide)
{
    m_tModels.AddModel("Cars/Sparkle.ldo", {CubePart(0.1f)});
    StartSound(E_CARS(E_CARS::E_CAR_BUG));
    cEngineSound* pSound = m_pEngines->GetSound();
    for (float fSide : {1.0f, -1.0f})
    {
        SCOPED_TRACE(fSide);
        // The side ray reaches 0.2 beyond the body's 0.9 half width; the body clears the wall.
        const float x0 = fSide > 0.0f ? 0.0f : 20.0f, x = x0 + fSide * 1.05f;
        AddGround(fSide > 0.0f ? "test/wall_right.ldo" : "test/wall_left.ldo",
                  {{{P3d(x, 0, -50), P3d(x, 3, -50), P3d(x, 3, 300), P3d(x, 0, 300)},
                    {0, 1, 3, 1, 2, 3, 3, 1, 0, 3, 2, 1}}});
        cResidentCar* p = Settled(5, 0, P3d(x0, 0.3f, 0));
        ASSERT_NE(p, nullptr);
        Send(p, 80, 21);
        const uint32_t uNear = p->GetSpark(fSide > 0.0f ? 0 : 1)->GetObjectID();
        const uint32_t uFar = p->GetSpark(fSide > 0.0f ? 1 : 0)->GetObjectID();
        const uint32_t uScrape = p->GetScrapeSoundID();
        for (int32_t i = 0; i < 1000 && p->GetSpeed() <= 11.0f; ++i)
        {
            StepAll({p}, 255);
        }
        ASSERT_GT(p->GetSpeed(), 11.0f);
        EXPECT_TRUE(Visible(uNear)) << "the touching side sparks";
        EXPECT_FALSE(Visible(uFar));
        EXPECT_EQ(p->GetSideContact(), static_cast<int32_t>(fSide)) << "the pad's skid value";
        EXPECT_GT(pSound->GetVolume(uScrape), 0);

        for (int32_t i = 0; i < 300 && p->GetSpeed() > 6.0f; ++i)
        {
            StepAll({p}, -255);
        }
        StepAll({p}, 0);
        ASSERT_GT(p->GetSpeed(), 1.5f);
        ASSERT_LT(p->GetSpeed(), 10.0f);
        EXPECT_FALSE(Visible(uNear)) << "too slow to spark";
        EXPECT_GT(pSound->GetVolume(uScrape), 0) << "but it still scrapes";

        lgMatrix m;
        m.SetPosition(P3d(x0 - fSide * 8.0f, 0.3f, 0.0f));
        Place(p, m, true);
        StepAll({p}, 0);
        EXPECT_FALSE(Visible(uNear));
        EXPECT_EQ(pSound->GetVolume(uScrape), 0) << "silent off the wall";
        Table()->DestroyResident(5);
    }
}

// A spark's animation starts again whenever the scrape at speed changes side since the step
// before: meeting a wall, leaving it and meeting it again, or going from one flank's wall to
// the other's. A scrape that goes on restarts nothing. Walls right of x = 0 and left of x = 20.
TEST_F(cResidentCarPresentationTest, AScrapeThatChangesSideRestartsItsSpark)
{
    m_tModels.AddModel("Cars/Sparkle.ldo", {CubePart(0.1f)});
    AddGround("test/wall_right.ldo",
              {{{P3d(1.05f, 0, -50), P3d(1.05f, 3, -50), P3d(1.05f, 3, 300), P3d(1.05f, 0, 300)},
                {0, 1, 3, 1, 2, 3, 3, 1, 0, 3, 2, 1}}});
    AddGround("test/wall_left.ldo", {{{P3d(18.95f, 0, -50), P3d(18.95f, 3, -50),
                                       P3d(18.95f, 3, 300), P3d(18.95f, 0, 300)},
                                      {0, 1, 3, 1, 2, 3, 3, 1, 0, 3, 2, 1}}});
    cResidentCar* p = Settled(5, 0, P3d(-30.0f, 0.3f, 0));
    ASSERT_NE(p, nullptr);
    const auto Restarts = [this](const cAtomicObject* pSpark)
    {
        const cTestMeshObject* pObject = dynamic_cast<const cTestMeshObject*>(
            m_pEngines->GetGraph()->FindWorldObject(pSpark->GetObjectID()));
        return pObject != nullptr ? pObject->GetRestarts() : 999u;
    };
    const cAtomicObject* pRight = p->GetSpark(0);
    const cAtomicObject* pLeft = p->GetSpark(1);
    // Moved sideways with its motion kept; one step follows.
    const auto MoveTo = [&](float fX)
    {
        lgMatrix m;
        m.SetPosition(P3d(fX, Position(p).y, Position(p).z));
        Place(p, m, false);
        StepAll({p}, 255);
    };
    for (int32_t i = 0; i < 1000 && p->GetSpeed() <= 12.0f; ++i)
    {
        StepAll({p}, 255);
    }
    ASSERT_GT(p->GetSpeed(), 12.0f);
    ASSERT_EQ(Restarts(pRight) + Restarts(pLeft), 0u) << "no wall yet";

    MoveTo(0.0f);
    ASSERT_EQ(p->GetSideContact(), 1);
    EXPECT_TRUE(Visible(pRight->GetObjectID()));
    EXPECT_EQ(Restarts(pRight), 1u) << "the scrape begins at speed";
    for (int32_t i = 0; i < 30; ++i)
    {
        StepAll({p}, 255);
    }
    ASSERT_EQ(p->GetSideContact(), 1);
    ASSERT_GT(p->GetSpeed(), 10.0f);
    EXPECT_EQ(Restarts(pRight), 1u) << "a scrape that goes on";

    MoveTo(20.0f);
    ASSERT_EQ(p->GetSideContact(), -1);
    EXPECT_EQ(Restarts(pLeft), 1u) << "from the right flank's wall to the left one's";
    EXPECT_EQ(Restarts(pRight), 1u);

    MoveTo(-30.0f);
    ASSERT_EQ(p->GetSideContact(), 0);
    MoveTo(20.0f);
    EXPECT_EQ(Restarts(pLeft), 2u) << "back on the wall after a step away";
    EXPECT_EQ(Restarts(pRight), 1u);
}

// The colour-cycle order (85) turns the tint's hue one of 240 steps per simulation step, up or
// down, keeping lightness and saturation; switched off, the tint stays. The tint starts as the
// colour of the car's model entry.
TEST_F(cResidentCarPresentationTest, TheColourCycleTurnsTheTintsHue)
{
    sCarMesh& rMesh = m_pEngines->GetDataBank()->m_asCarData[E_CARS::E_CAR_BUG].m_sMesh;
    const uint8_t auRed[4] = {200, 40, 40, 255};
    std::copy(std::begin(auRed), std::end(auRed), rMesh.m_asEntries[2].m_auColor);
    rMesh.m_asEntries[2].m_sName.AssignText("test/team.ldo");
    m_tModels.AddNamedModels("test/team.ldo",
                             {rMesh.BodyClump.GetText(), rMesh.FrontWheelClump.GetText(),
                              rMesh.RearWheelClump.GetText()},
                             {CubePart(0.5f)});
    cResidentCar* p = Settled(5, 2, P3d(0, 0.3f, 0));
    ASSERT_NE(p, nullptr);
    const cTestMeshObject* pBody = dynamic_cast<const cTestMeshObject*>(
        m_pEngines->GetGraph()->FindWorldObject(p->GetMainObjectID()));
    ASSERT_NE(pBody, nullptr);
    // What is drawn: the body's paint facing the view is the tint (R in the low byte).
    const auto Painted = [pBody]()
    {
        const uint32_t u = pBody->GetColor(0);
        return std::vector<uint8_t>{uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16),
                                    uint8_t(u >> 24)};
    };
    const auto Hls = [p]()
    {
        uint16_t h = 0, l = 0, s = 0;
        RGBToHLS(p->GetTint()[0], p->GetTint()[1], p->GetTint()[2], h, l, s);
        return std::array<int32_t, 3>{h, l, s};
    };
    const auto Cycle = [&](uint8_t uDirection, uint8_t uOn)
    {
        sOrder* pOrder = NewOrder(85, 10, p->GetResidentID());
        reinterpret_cast<uint8_t*>(pOrder)[8] = uDirection;
        reinterpret_cast<uint8_t*>(pOrder)[9] = uOn;
        p->ProcessOrder(pOrder);
        FreeOrder(pOrder);
    };
    EXPECT_EQ(std::vector<uint8_t>(p->GetTint(), p->GetTint() + 4),
              std::vector<uint8_t>(std::begin(auRed), std::end(auRed)))
        << "no cycle yet: the model entry's colour";
    const std::array<int32_t, 3> aStart = Hls();
    ASSERT_GT(aStart[2], 0) << "a colour with a hue";

    Cycle(1, 1);
    Run(p, 40, 0, 0);
    const std::array<int32_t, 3> aUp = Hls();
    EXPECT_NEAR(aUp[0], (aStart[0] + 40) % 240, 3) << "forty steps up";
    EXPECT_NEAR(aUp[1], aStart[1], 2) << "lightness kept";
    EXPECT_NEAR(aUp[2], aStart[2], 3) << "saturation kept";
    EXPECT_EQ(p->GetTint()[3], 255) << "alpha untouched";
    EXPECT_EQ(Painted(), std::vector<uint8_t>(p->GetTint(), p->GetTint() + 4))
        << "the body shows the turned colour";

    Cycle(1, 0);
    const std::vector<uint8_t> aHeld(p->GetTint(), p->GetTint() + 4);
    Run(p, 20, 0, 0);
    EXPECT_EQ(std::vector<uint8_t>(p->GetTint(), p->GetTint() + 4), aHeld) << "switched off";

    Cycle(0, 1);
    Run(p, 60, 0, 0);
    EXPECT_NEAR(Hls()[0], (aUp[0] + 240 - 60) % 240, 4) << "sixty steps down, through hue 0";
    EXPECT_EQ(Painted(), std::vector<uint8_t>(p->GetTint(), p->GetTint() + 4));
    EXPECT_EQ(p->GetTintAmount(), 0.0f);
}

// The mounted bonus rolls and pitches with the body in every step, not only when an order
// places it: on a car that leans in a turn, its up axis leans as the body's does.
TEST_F(cResidentCarPresentationTest, TheMountedBonusLeansWithTheBody)
{
    cResidentCar* p = Settled(5, 0, P3d(0, 0.3f, 0));
    ASSERT_NE(p, nullptr);
    Give(p, k_ROCKET, 3);
    ASSERT_EQ(p->GetBonusAtom()->GetSelectedType(), k_ROCKET);
    const P3d vUpright = p->GetBonusAtom()->m_mRelativePosition.GetRow(1);
    EXPECT_NEAR(vUpright.y, 1.0f, 1e-4f) << "placed by the order, upright";
    Run(p, 120, 255, 0);
    Run(p, 60, 255, 255);
    ASSERT_GT(std::fabs(p->GetRoll()), 0.05f) << "the body leans in the turn";
    // The body's up axis, rolled by r after a pitch p: x = -cos p sin r.
    constexpr float k_DEG = 3.14159265f / 180.0f;
    const P3d vUp = p->GetBonusAtom()->m_mRelativePosition.GetRow(1);
    EXPECT_NEAR(vUp.x, -std::cos(p->GetPitch() * k_DEG) * std::sin(p->GetRoll() * k_DEG), 1e-6f);
}

// With sound off the facade's sound services do nothing and give 0; the car drives silently.
TEST_F(cResidentCarPresentationTest, SoundOffLeavesTheCarSilent)
{
    cResidentCar* p = Settled(5, 0, P3d(0, 0.3f, 0));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(m_pEngines->GetSound(), nullptr);
    EXPECT_EQ(m_pEngines->GetSoundFrequency(p->GetEngineSoundID()), 0);
    m_pEngines->SetSoundVolume(p->GetEngineSoundID(), 10);
    m_tCore.ClearReports(); // the test models have no car parts
    Run(p, 150, 255, 0);
    EXPECT_GT(p->GetForwardSpeed(), 3.0f);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// Brake lamps (flares 4 and 5) while braking, reversing lamps (6 and 7) only while braking
// backwards, for every number of flares a car file may give: a car with fewer than eight lights
// those it has and reports nothing.
TEST_F(cResidentCarPresentationTest, LampsLightTheFlaresTheCarHas)
{
    m_tModels.AddModel("Flares/CarRear.png", {Slab(0.1f, 0.1f, 0.1f)});
    sCarData& rCar = m_pEngines->GetDataBank()->GetCarData(E_CARS(E_CARS::E_CAR_BUG));
    const sCarLight sSaved = rCar.m_sLight;
    for (uint32_t uFlares = 0; uFlares <= 8; ++uFlares)
    {
        SCOPED_TRACE(uFlares);
        // The level's graphics hold the flare picture (the last car took it with it).
        ASSERT_TRUE(m_pEngines->GetGraph()->GetResourceCache()->LoadObjectFile(
            lcStringAlloc("Flares/CarRear.png")));
        for (uint32_t i = 0; i < 10; ++i)
        {
            if (i < uFlares)
            {
                rCar.m_sLight.m_asLensFlares[i].Filename.AssignText("Flares/CarRear.png");
            }
            else
            {
                rCar.m_sLight.m_asLensFlares[i].Filename.Clear();
            }
        }
        cResidentCar* p = Settled(5, 0, P3d(0, 0.3f, 0));
        ASSERT_NE(p, nullptr);
        m_tCore.ClearReports(); // the test models have no car parts
        ASSERT_EQ(p->GetFlareCount(), uFlares);
        const uint32_t uHave = uFlares > 4 ? (1u << std::min(4u, uFlares - 4)) - 1 : 0u;
        EXPECT_EQ(LitLamps(p), 0u) << "dark at rest";

        Run(p, 150, 255, 0);
        ASSERT_GT(p->GetForwardSpeed(), 3.0f);
        EXPECT_EQ(LitLamps(p), 0u) << "dark while accelerating";
        StepAll({p}, -255);
        ASSERT_GT(p->GetForwardSpeed(), 0.0f);
        EXPECT_EQ(LitLamps(p), uHave & 0x3u) << "braking while rolling forward";

        for (int32_t i = 0; i < 400 && p->GetForwardSpeed() > -1.0f; ++i)
        {
            StepAll({p}, -255);
        }
        ASSERT_LT(p->GetForwardSpeed(), 0.0f) << "the brake ends in reverse";
        EXPECT_EQ(LitLamps(p), uHave) << "reversing";
        StepAll({p}, 0);
        EXPECT_EQ(LitLamps(p), 0u) << "let go";
        for (uint32_t i = 0; i < std::min(4u, uFlares); ++i)
        {
            EXPECT_TRUE(p->GetFlare(i)->IsEnabled()) << "head lamp " << i << " stays on";
        }
        EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
        Table()->DestroyResident(5);
    }
    rCar.m_sLight = sSaved;
}

// A boost grows the trail one segment a step up to nine, the newest where the car was a step
// before; once the boost is over it shrinks one segment a step.
TEST_F(cResidentCarPresentationTest, BoostTrailGrowsFollowsAndShrinks)
{
    cResidentCar* p = Settled(5, 0, P3d(0, 0.3f, -100));
    ASSERT_NE(p, nullptr);
    Give(p, k_BOOST, 1);
    Action(p, 5, k_BOOST);
    Action(p, 1, k_BOOST);
    Action(p, 2, k_BOOST);
    ASSERT_GE(p->GetBoostCounter(), 0);
    int32_t iExpected = 0;
    int32_t iLongest = 0;
    for (int32_t i = 0; i < 400 && (p->GetBoostCounter() >= 0 || p->GetTrailCount() > 0); ++i)
    {
        const P3d vBefore = Position(p);
        StepAll({p}, 255);
        const bool bBoosting = p->GetBoostCounter() >= 0; // as the step left it
        iExpected = bBoosting ? std::min(9, iExpected + 1) : std::max(0, iExpected - 1);
        ASSERT_EQ(p->GetTrailCount(), iExpected) << "step " << i;
        iLongest = std::max(iLongest, iExpected);
        if (iExpected > 0)
        {
            const cAtomicObject* pNewest = p->GetGhostTail(static_cast<uint32_t>(iExpected - 1));
            ASSERT_NE(pNewest, nullptr);
            const P3d vAt = (pNewest->m_mRelativePosition * p->GetMatrix()).GetPosition();
            EXPECT_NEAR(vAt.z, vBefore.z, 1e-3f) << "step " << i;
            EXPECT_NEAR(vAt.x, vBefore.x, 1e-3f) << "step " << i;
        }
        for (int32_t k = 0; k < 9; ++k)
        {
            EXPECT_EQ(Visible(p->GetGhostTail(static_cast<uint32_t>(k))->GetObjectID()),
                      k < iExpected)
                << "segment " << k << " at step " << i;
        }
    }
    EXPECT_EQ(iLongest, 9);
    EXPECT_EQ(p->GetTrailCount(), 0);
}

// The reticule sits where the target's aim point shows in the view that follows the car: it
// moves right when the target moves right, and goes when the target leaves the picture.
TEST_F(cResidentCarPresentationTest, ReticuleFollowsTheTarget)
{
    cResidentCar* pCar = MakeTeamCar(5, 0, P3d(0, 0.3f, 0));
    cResidentCar* pTarget = MakeTeamCar(6, 1, P3d(0, 0.3f, 40));
    ASSERT_NE(pCar, nullptr);
    ASSERT_NE(pTarget, nullptr);
    m_pEngines->GetGraph()->SetScreenRect({768, 0, 0, 1024});
    m_pEngines->GetGraph()->SetRenderViews(1);
    // The view's camera: behind the car, looking down +z.
    cResidentCamera::sCameraDatas d;
    d.m_uKind = 1;
    d.m_mBase.SetPosition(P3d(0, 2.0f, -6.0f));
    d.m_fRadius = 0.0f;
    d.m_fDistanceMin = 0.0f;
    d.m_fMaxAimingDistance = 1000.0f;
    cResidentCamera* pCamera = Create<cResidentCamera>(9, E_RESIDENT_CAMERA);
    pCamera->Init(Controllers(), Table(), d);
    lcArray<sTargetSphere> aNone;
    pCamera->FitTargets(aNone, P3d(0, 2.0f, 100.0f));
    Controllers()->SetViewCamera(9, 0);
    Controllers()->SetListenerTarget(0, 5);
    sChallengeInitInfos sInfos;
    pCar->InitLayout(sInfos);
    cResidentCarLayout& rLayout = pCar->GetLayout();
    ASSERT_NE(rLayout.GetReticule(), 0u);
    EXPECT_FALSE(rLayout.IsElementVisible(rLayout.GetReticule()));

    for (int32_t i = 0; i < 30; ++i)
    {
        StepAll({pCar, pTarget}, 0); // both settle on their wheels
    }
    Give(pCar, k_ROCKET, 3);
    Action(pCar, 1, k_ROCKET);
    StepAll({pCar, pTarget}, 0);
    ASSERT_EQ(pCar->GetBonusTarget(), pTarget->GetResidentID());
    EXPECT_TRUE(rLayout.IsElementVisible(rLayout.GetReticule()));
    // Straight ahead: the aim point (one unit above the target) is just above the centre.
    const float fFocal = 512.0f / std::tan(pCamera->GetCameraSettings().m_fFieldOfView * 0.5f);
    const P3d vAim = Position(pTarget) + P3d(0, 1, 0);
    EXPECT_NEAR(pCar->GetReticuleX(), 0.0f, 0.5f);
    EXPECT_NEAR(pCar->GetReticuleY(), -(vAim.y - 2.0f) / (vAim.z + 6.0f) * fFocal, 0.5f);

    // In a split screen the view is half as wide: the same aim lies half as far from its centre.
    const float fFullY = pCar->GetReticuleY();
    m_pEngines->GetGraph()->SetRenderViews(2);
    StepAll({pCar, pTarget}, 0);
    EXPECT_NEAR(pCar->GetReticuleY(), fFullY * 0.5f, 0.5f) << "view 0 is 512 wide";
    m_pEngines->GetGraph()->SetRenderViews(1);
    StepAll({pCar, pTarget}, 0);

    float fLastX = pCar->GetReticuleX();
    for (float x : {2.0f, 4.0f, 6.0f})
    {
        lgMatrix m;
        m.SetPosition(P3d(x, 0.3f, 40.0f));
        Place(pTarget, m, true);
        StepAll({pCar, pTarget}, 0);
        ASSERT_EQ(pCar->GetBonusTarget(), pTarget->GetResidentID()) << x;
        const P3d v = Position(pTarget) + P3d(0, 1, 0);
        EXPECT_NEAR(pCar->GetReticuleX(), v.x / (v.z + 6.0f) * fFocal, 0.5f) << x;
        EXPECT_GT(pCar->GetReticuleX(), fLastX) << x;
        fLastX = pCar->GetReticuleX();
    }
    // A target the camera cannot see leaves the reticule where it was.
    Controllers()->SetListenerTarget(0, 0);
    lgMatrix m;
    m.SetPosition(P3d(-3.0f, 0.3f, 40.0f));
    Place(pTarget, m, true);
    StepAll({pCar, pTarget}, 0);
    EXPECT_FLOAT_EQ(pCar->GetReticuleX(), fLastX) << "no view follows the car";
    EXPECT_FALSE(rLayout.IsElementVisible(rLayout.GetReticule()));
    aNone.FreeAll();
}

// A reset fills the tank silently: the gauge's "full" flash belongs to a tank that refills by
// itself, not to the reset after an empty tank.
TEST_F(cResidentCarPresentationTest, AResetFillsTheGaugeWithoutTheFullFlash)
{
    cResidentCar* p = Settled(5, 0, P3d(0, 0.3f, 0));
    ASSERT_NE(p, nullptr);
    sChallengeInitInfos sInfos;
    p->InitLayout(sInfos);
    cResidentCarLayout& rLayout = p->GetLayout();
    const uint32_t uFlash = rLayout.GetFullFlash();
    ASSERT_NE(uFlash, 0u);
    sRaceRecord sRecord = {};
    const auto Flashing = [&](int32_t iThrottle = 0)
    {
        StepAll({p}, iThrottle);
        p->UpdateLayout(sRecord, nullptr);
        return rLayout.IsElementVisible(uFlash);
    };
    const auto SetTank = [&](float fTank)
    {
        sOrder* pOrder = NewOrder(106, 12, p->GetResidentID());
        std::memcpy(reinterpret_cast<uint8_t*>(pOrder) + 8, &fTank, 4);
        p->ProcessOrder(pOrder);
        FreeOrder(pOrder);
    };
    const float fCapacity = p->GetTuning().fTankCapacity;
    EXPECT_FALSE(Flashing());
    // Emptied under throttle, which keeps it from refilling once the wheels touch.
    for (int32_t i = 0; i < 50 && p->GetTankState() != 0; ++i)
    {
        SetTank(0.0f);
        EXPECT_FALSE(Flashing(255));
    }
    ASSERT_EQ(p->GetTankState(), 0) << "empty";
    ASSERT_EQ(rLayout.GetGaugeState(), 0u);

    Send(p, 79, 9); // reset
    ASSERT_EQ(p->GetTank(), fCapacity);
    EXPECT_FALSE(Flashing()) << "a reset is no refill";
    EXPECT_EQ(rLayout.GetGaugeState(), 1u);

    SetTank(fCapacity * 0.9f);
    bool bFlashed = false;
    for (int32_t i = 0; i < 5000 && !bFlashed; ++i)
    {
        bFlashed = Flashing();
    }
    EXPECT_EQ(p->GetTankState(), 1) << "refilled at rest";
    EXPECT_TRUE(bFlashed) << "a tank full again by itself flashes";
}

// A pending time warp shows the warp overlay on a device without a warp effect of its own, for
// the warp's "LifeTime"; then the overlay goes.
TEST_F(cResidentCarPresentationTest, PendingTimeWarpShowsItsOverlay)
{
    cResidentCar* p = Settled(5, 0, P3d(0, 0.3f, 0));
    ASSERT_NE(p, nullptr);
    sChallengeInitInfos sInfos;
    p->InitLayout(sInfos);
    cResidentCarLayout& rLayout = p->GetLayout();
    const uint32_t uWarp = rLayout.GetTimeWarpOverlay();
    ASSERT_NE(uWarp, 0u);
    sRaceRecord sRecord = {};
    p->UpdateLayout(sRecord, nullptr);
    EXPECT_FALSE(rLayout.IsElementVisible(uWarp));
    Hit(p, 9, false);
    const double dLife = m_pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusTimewarp.m_tLifeTime;
    const int32_t iSteps = static_cast<int32_t>(dLife / k_STEP);
    int32_t iShown = 0;
    for (int32_t i = 0; i < iSteps + 20; ++i)
    {
        StepAll({p}, 0);
        p->UpdateLayout(sRecord, nullptr);
        iShown += rLayout.IsElementVisible(uWarp) ? 1 : 0;
    }
    EXPECT_NEAR(iShown, iSteps, 3);
    EXPECT_FALSE(rLayout.IsElementVisible(uWarp));
}

// Driving head-on into a wall: the step of the new front contact measures the crash (the speed
// lost over 20, at most 1) and the next step forgets it; nothing before the wall counts.
TEST_F(cResidentCarPresentationTest, HeadOnIntoAWallMeasuresTheCrashOnce)
{
    AddGround("test/wall.ldo", {{{P3d(-20, 0, 40), P3d(-20, 6, 40), P3d(20, 6, 40), P3d(20, 0, 40)},
                                 {0, 1, 3, 1, 2, 3}}});
    cResidentCar* p = Settled(5, 0, P3d(0, 0.3f, 0));
    ASSERT_NE(p, nullptr);
    int32_t iCrashStep = -1;
    float fStrength = 0.0f, fSpeedBefore = 0.0f, fLastSpeed = 0.0f;
    for (int32_t i = 0; i < 800 && iCrashStep < 0; ++i)
    {
        fLastSpeed = p->GetForwardSpeed();
        StepAll({p}, 255);
        if (p->GetCrashStrength() > 0.0f)
        {
            iCrashStep = i;
            fStrength = p->GetCrashStrength();
            fSpeedBefore = fLastSpeed;
        }
    }
    ASSERT_GE(iCrashStep, 0) << "the car reached the wall at " << Position(p).z;
    EXPECT_GT(Position(p).z, 30.0f);
    EXPECT_GT(fSpeedBefore, 5.0f);
    EXPECT_LE(fStrength, 1.0f);
    EXPECT_NEAR(fStrength, std::min(1.0f, (fSpeedBefore - p->GetForwardSpeed()) / 20.0f), 0.3f);
    StepAll({p}, 255);
    EXPECT_EQ(p->GetCrashStrength(), 0.0f) << "pressed against the wall: no new crash";
}

namespace
{
// A car of team 0 from its creation order, with its computer-driven byte.
cResidentCar* MakeDrivenCar(cWorldAccess* pWorld, cResidentController* pTable, uint32_t uID,
                            bool bComputer)
{
    sOrder* pOrder = NewOrder(51, 25, 0);
    const int32_t aValues[4] = {static_cast<int32_t>(uID), E_CARS::E_CAR_BUG, 0, 0};
    std::memcpy(reinterpret_cast<uint8_t*>(pOrder) + 8, aValues, sizeof(aValues));
    reinterpret_cast<uint8_t*>(pOrder)[24] = bComputer ? 1 : 0;
    pWorld->ProcessOrder(pOrder);
    FreeOrder(pOrder);
    return dynamic_cast<cResidentCar*>(pTable->GetResident(uID));
}
} // namespace

// With the GoldenRide cheat on, a person's car wears the eighth model ("Name8") and its shine
// (render flag 2); a computer-driven car keeps its team's model. Only the computer-driven car
// owns an AI ray, an object of the collision engine.
TEST_F(cResidentCarPresentationTest, GoldenRideAndTheAIRayFollowWhoDrives)
{
    sCarData& rCar = m_pEngines->GetDataBank()->GetCarData(E_CARS(E_CARS::E_CAR_BUG));
    rCar.m_sMesh.m_asEntries[0].m_sName.AssignText("test/team.ldo");
    rCar.m_sMesh.m_asEntries[7].m_sName.AssignText("test/golden.ldo");
    const uint8_t aRed[4] = {230, 20, 10, 255}, aGold[4] = {250, 200, 40, 255};
    std::memcpy(rCar.m_sMesh.m_asEntries[0].m_auColor, aRed, 4);
    std::memcpy(rCar.m_sMesh.m_asEntries[7].m_auColor, aGold, 4);
    for (const char* pFile : {"test/team.ldo", "test/golden.ldo"})
    {
        m_tModels.AddNamedModels(pFile,
                                 {rCar.m_sMesh.BodyClump.GetText(),
                                  rCar.m_sMesh.FrontWheelClump.GetText(),
                                  rCar.m_sMesh.RearWheelClump.GetText()},
                                 {CubePart(0.5f)});
    }
    ASSERT_NE(m_pEngines->GetCheatCodes(), nullptr);
    cXCheatCode* pGolden =
        m_pEngines->GetCheatCodes()->GetCheat(E_CHEAT_CODES::E_CHEAT_CODE_GOLDENRIDE);
    ASSERT_NE(pGolden, nullptr);
    pGolden->m_bActive = true;
    ASSERT_TRUE(m_pEngines->IsCheatCodeActive(E_CHEAT_CODES::E_CHEAT_CODE_GOLDENRIDE));

    cResidentCar* pPerson = MakeDrivenCar(m_pWorldAccess, Table(), 5, false);
    cResidentCar* pComputer = MakeDrivenCar(m_pWorldAccess, Table(), 6, true);
    ASSERT_NE(pPerson, nullptr);
    ASSERT_NE(pComputer, nullptr);
    const struct
    {
        const char* m_pName;
        cResidentCar* m_pCar;
        const char* m_pModel;
        bool m_bShine;
        bool m_bRay;
        uint32_t m_uEntry; // of the model and its paint colour
    } aRows[] = {{"a person's car", pPerson, "test/golden.ldo", true, false, 7},
                 {"a computer-driven car", pComputer, "test/team.ldo", false, true, 0}};
    for (const auto& r : aRows)
    {
        SCOPED_TRACE(r.m_pName);
        const uint32_t uBody = r.m_pCar->GetMainObjectID();
        ASSERT_NE(uBody, 0u);
        const lgObject* pBody = m_pEngines->GetGraph()->FindWorldObject(uBody);
        ASSERT_NE(pBody, nullptr);
        ASSERT_NE(pBody->GetMainObject(), nullptr);
        EXPECT_STREQ(pBody->GetMainObject()->GetFileName().GetText(), r.m_pModel);
        EXPECT_EQ(m_pEngines->GetGraph()->HasObjectRenderFlag(uBody, 2), r.m_bShine);
        EXPECT_EQ(r.m_pCar->GetAIRayID() != 0, r.m_bRay);
        // The body's paint: the entry's colour facing the view, half of it at grazing angles.
        const uint8_t* pColour = rCar.m_sMesh.m_asEntries[r.m_uEntry].m_auColor;
        const uint32_t uFacing = pColour[0] | pColour[1] << 8 | pColour[2] << 16 |
                                 static_cast<uint32_t>(pColour[3]) << 24;
        const uint32_t uGrazing = pColour[0] / 2 | (pColour[1] / 2) << 8 |
                                  (pColour[2] / 2) << 16 | static_cast<uint32_t>(pColour[3]) << 24;
        const cTestMeshObject* pMesh = dynamic_cast<const cTestMeshObject*>(pBody);
        ASSERT_NE(pMesh, nullptr);
        EXPECT_EQ(pMesh->GetColor(0), uFacing);
        EXPECT_EQ(pMesh->GetColor(1), uGrazing);
        if (r.m_bRay)
        {
            EXPECT_TRUE(m_pEngines->GetCollision()->HasObject(r.m_pCar->GetAIRayID()));
        }
    }
    pGolden->m_bActive = false;
}

// A placement with reset takes the whole boost trail away at once.
TEST_F(cResidentCarPresentationTest, APlacementWithResetHidesTheBoostTrail)
{
    cResidentCar* p = Settled(5, 0, P3d(0, 0.3f, -100));
    ASSERT_NE(p, nullptr);
    Give(p, k_BOOST, 1);
    Action(p, 5, k_BOOST);
    Action(p, 1, k_BOOST);
    Action(p, 2, k_BOOST);
    for (int32_t i = 0; i < 5; ++i)
    {
        StepAll({p}, 255);
    }
    ASSERT_EQ(p->GetTrailCount(), 5);
    lgMatrix m;
    m.SetPosition(P3d(0, 0.3f, -50));
    Place(p, m, false);
    EXPECT_EQ(p->GetTrailCount(), 5) << "a placement without reset keeps it";
    Place(p, m, true);
    EXPECT_EQ(p->GetTrailCount(), 0);
    for (uint32_t k = 0; k < 9; ++k)
    {
        EXPECT_FALSE(Visible(p->GetGhostTail(k)->GetObjectID())) << "segment " << k;
    }
}

// Between the pre-step and the post-step the car's atoms stand where the simulation has the
// car; the post-step gives the display back the matrix it was showing, to blend on from.
TEST_F(cResidentCarPresentationTest, TheStepShowsTheSimulationMatrixAndGivesTheDisplayBack)
{
    cResidentCar* p = Settled(5, 0, P3d(0, 0.3f, 0));
    ASSERT_NE(p, nullptr);
    Run(p, 60, 255, 0);
    p->InterpolateDisplay(0.5f); // the display trails the car, as between two frames
    const P3d vShown = p->GetDisplayMatrix().GetPosition();
    ASSERT_GT(Position(p).z - vShown.z, 0.01f) << "the display trails a moving car";

    Send(p, 72);
    EXPECT_EQ(p->GetDisplayMatrix().GetPosition(), Position(p));
    const cAtomicObject* pAtom = p->GetGhostTail(0); // any atom follows the display
    ASSERT_NE(pAtom, nullptr);
    const P3d vAtom = (pAtom->m_mRelativePosition * p->GetMatrix()).GetPosition();
    EXPECT_NEAR(pAtom->m_mWorld.GetPosition().z, vAtom.z, 1e-4f) << "the atoms at the car";
    Send(p, 73);
    Send(p, 75, 9);
    EXPECT_EQ(p->GetDisplayMatrix().GetPosition(), vShown) << "the display it was showing";
}

// The countdown's "waiting for players" step, shown, forgets the car's stamped states (those of
// the race before); unshown it leaves them.
TEST_F(cResidentCarPresentationTest, WaitingForPlayersForgetsTheCarsStates)
{
    cResidentCar* p = Settled(5, 0, P3d(0, 0.3f, 0));
    ASSERT_NE(p, nullptr);
    sChallengeInitInfos sInfos;
    p->InitLayout(sInfos);
    m_tCore.ClearReports(); // a layout of no race style
    sPhysicObjectState asStates[sStampedFrame::k_STATES] = {};
    p->AddStampedFrame(asStates, 40, 0.0f, 0.0f);
    ASSERT_EQ(p->GetLastFrameStamp(), 40u);
    SendWords(p, 80, 21, 0, -2.0f, 0.0f, uint8_t(0));
    EXPECT_EQ(p->GetLastFrameStamp(), 40u) << "not shown";
    SendWords(p, 80, 21, 0, -2.0f, 0.0f, uint8_t(1));
    EXPECT_EQ(p->GetLastFrameStamp(), 0u);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// A validation shown to a viewed car: kinds the display has nothing for (8, and any outside the
// catalogue) are reported once each; unshown, kind 8 (a jump without landing, a caught player)
// is quiet, and a shown finish is no fault.
TEST_F(cResidentCarPresentationTest, AShownValidationOfKindEightIsReported)
{
    cResidentCar* p = Settled(5, 0, P3d(0, 0.3f, 0));
    ASSERT_NE(p, nullptr);
    sChallengeInitInfos sInfos;
    p->InitLayout(sInfos);
    m_tCore.ClearReports();
    const struct
    {
        int32_t m_iKind;
        uint8_t m_uShow;
        int32_t m_iErrors;
    } aRows[] = {{8, 0, 0}, {8, 1, 1}, {12, 1, 1}, {12, 0, 0}, {1, 1, 0}, {7, 1, 0}};
    for (const auto& r : aRows)
    {
        SCOPED_TRACE(testing::Message() << "kind " << r.m_iKind << " shown " << int(r.m_uShow));
        m_tCore.ClearReports();
        SendWords(p, 80, 21, r.m_iKind, 2.0f, 0.0f, r.m_uShow);
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), r.m_iErrors)
            << m_tCore.DescribeReports();
    }
}
