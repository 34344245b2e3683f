/*
 * Checks what the world controllers keep for a running game: the interpolation ratio between
 * simulation steps, the lists of followed objects, shadow casters, moving objects, cars and
 * cameras, the sound events and the choice of the shadow light. Each test goes through the
 * controllers of the fixture's world, and provoked failures are read back from the reports that
 * m_tCore collects. Reports add up during a test, so a check that nothing went wrong must come
 * before the calls that provoke an error, or the reports must be cleared first.
 */
#include "cworldcontrollers.h"

#include <algorithm>
#include <vector>

#include "cenginegraph.h"
#include "cresidentlight.h"
#include "csoundeventmanager.h"
#include "sdescriptordatas.h"
#include "worldtestfixture.h"

using cWorldControllersTest = cWorldTest;

TEST_F(cWorldControllersTest, InterpolationRatioFromTheTimeLeftAndTheLastFrame)
{
    // The loop delay sets the limit of the "beyond a step" case: 0.03 left still gives 0.25, 0.031
    // gives 0.
    m_pEngines->GetDataBank()->SetLoopDelays(0.03, 0.03);
    cEngineGraph* pGraph = m_pEngines->GetGraph();
    struct sCase
    {
        const char* m_pName;
        double m_dLastFrame; // < 0: no frame before
        double m_dLeft;
        float m_fRatio;
        const char* m_pTrace;
    };
    const sCase aCases[] = {
        {"no time left: all the way", 0.01, 0.0, 1.0f, nullptr},
        {"t = f", 0.01, 0.01, 0.5f, nullptr},
        {"t = 3f", 0.01, 0.03, 0.25f, nullptr},
        {"beyond a step", 0.01, 0.031, 0.0f, "special case : no move"},
        {"first frame", -1.0, 0.01, 0.0f, "special case : no frame before"},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        m_tCore.ClearReports();
        // The graph engine has to forget the frames of the previous case, or "first frame" would
        // find a frame before it.
        pGraph->Init(m_pEngines);
        if (r.m_dLastFrame >= 0.0)
        {
            // Two frame starts are needed to give a frame length: 1.0 and 1.01 make a last frame
            // of 0.01.
            pGraph->StartFrame(1.0);
            pGraph->StartFrame(1.0 + r.m_dLastFrame);
        }
        EXPECT_NEAR(Controllers()->ComputeRatio(r.m_dLeft), r.m_fRatio, 1e-6f);
        if (r.m_pTrace != nullptr)
        {
            EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, r.m_pTrace));
        }
    }
}

TEST_F(cWorldControllersTest, ListsKeepTheirPlacesAndReuseFreeEntries)
{
    cWorldControllers* p = Controllers();
    p->AddObjectToFollow(5);
    p->AddObjectToFollow(6);
    // Removing 5 frees entry 0 without moving 6 from entry 1, and 7 then takes entry 0 instead of
    // lengthening the list.
    p->RemoveObjectToFollow(5);
    p->AddObjectToFollow(7);
    EXPECT_EQ(p->GetObjectsToFollow()[0], 7u);
    EXPECT_EQ(p->GetObjectsToFollow()[1], 6u);
    p->RemoveObjectToFollow(9);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "object not found 9"));
    p->AddShadowCaster(3, 1);
    p->AddShadowCaster(4, 2);
    p->RemoveShadowCaster(3);
    EXPECT_EQ(p->GetShadowList()[0].m_uResidentID, 0u);
    EXPECT_EQ(p->GetShadowList()[1].m_uResidentID, 4u);
    // The ID is already gone, so a second removal is reported as an error rather than ignored.
    p->RemoveShadowCaster(3);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "3 ID not found"));
    p->RemoveLight(1, 9);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "unknown lighting method"));
}

// Residents, cars and cameras take the first free entry and zero it when they close, so games
// played one after the other on the same controllers do not make the lists longer.
TEST_F(cWorldControllersTest, MovingObjectsCarsAndCamerasReuseFreeEntries)
{
    cWorldControllers* p = Controllers();
    const uint32_t uBefore = p->GetMovingObjects().GetSize();
    const uint32_t uCameras = p->GetCameras().GetSize();
    const uint32_t uReplayCameras = p->GetReplayCameras().GetSize();
    for (uint32_t uGame = 0; uGame < 100; ++uGame)
    {
        for (uint32_t uID = 1000; uID < 1040; ++uID)
            p->AddMovingObject(uID);
        p->RemoveMovingObject(1010);
        // 1010 is the eleventh ID added, hence entry uBefore + 10. This relies on the entries
        // below uBefore being taken and on each game leaving its own entries free.
        EXPECT_EQ(p->GetMovingObjects()[uBefore + 10], 0u);
        p->AddMovingObject(1040);
        EXPECT_EQ(p->GetMovingObjects()[uBefore + 10], 1040u) << "the first free entry";
        for (uint32_t uID = 1000; uID <= 1040; ++uID)
            if (uID != 1010)
                p->RemoveMovingObject(uID);
        p->RegisterCar(2000);
        p->RegisterCar(2001);
        p->RemoveCar(2000);
        EXPECT_EQ(p->GetCars()[0], 0u);
        p->RemoveCar(2001);
        for (const uint32_t uKind : {1u, 2u})
        {
            p->RegisterCamera(3000, uKind);
            p->RemoveCamera(3000, uKind);
        }
    }
    // One camera at a time is registered, so a list grows by one entry at most, and not at all if
    // it already had a free one.
    EXPECT_LE(p->GetCameras().GetSize(), uCameras + 1);
    EXPECT_LE(p->GetReplayCameras().GetSize(), uReplayCameras + 1);
    // At most 40 objects live at once, as 1040 replaces 1010, so 100 games still need just 40 more
    // entries.
    EXPECT_EQ(p->GetMovingObjects().GetSize(), uBefore + 40);
    EXPECT_EQ(p->GetCars().GetSize(), 2u);
    EXPECT_FALSE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "not found")) << m_tCore.DescribeReports();
}

TEST_F(cWorldControllersTest, SoundEventsCycleThroughTheirVariants)
{
    cSoundEventManager* p = Controllers()->GetSoundEventManager();
    p->RegisterEvent(E_SOUND_EVENT_CAR_CAR);
    const sSoundEvent* pCarCar = p->GetEvent(E_SOUND_EVENT_CAR_CAR);
    ASSERT_NE(pCarCar, nullptr);
    ASSERT_EQ(pCarCar->m_asVariants.GetSize(), 8u);
    std::vector<uint32_t> aPlayed;
    const P3d vAt(0, 0, 0);
    for (int32_t i = 0; i < 8; ++i)
    {
        aPlayed.push_back(p->Play(E_SOUND_EVENT_CAR_CAR, false, &vAt, nullptr, nullptr));
    }
    // Sorting puts equal results side by side, so the check does not depend on the order in which
    // the variants are played.
    std::sort(aPlayed.begin(), aPlayed.end());
    EXPECT_EQ(std::adjacent_find(aPlayed.begin(), aPlayed.end()), aPlayed.end())
        << "each of the eight variants once per cycle";
    EXPECT_NE(p->Play(E_SOUND_EVENT_CAR_CAR, false, &vAt, nullptr, nullptr), 0u)
        << "the ninth play starts a new cycle";
    // The count restarts with the new cycle: the ninth play leaves 1, not 9.
    EXPECT_EQ(pCarCar->m_uPlayed, 1u);

    p->RegisterEvent(E_SOUND_EVENT_COUNTDOWN);
    const uint32_t uOnly = p->Play(E_SOUND_EVENT_COUNTDOWN, false, nullptr, nullptr, nullptr);
    EXPECT_EQ(p->Play(E_SOUND_EVENT_COUNTDOWN, false, nullptr, nullptr, nullptr), uOnly);
    // Repeated plays of this event return the same value and leave the play count at 0.
    EXPECT_EQ(p->GetEvent(E_SOUND_EVENT_COUNTDOWN)->m_uPlayed, 0u);
    // Must stay ahead of the calls below, which report errors and assertions on purpose.
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();

    p->RegisterEvent(E_2D_SOUND_EVENT_MAX);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "unmanaged sound event"));
    EXPECT_EQ(p->Play(E_2D_SOUND_EVENT_MAX, false, nullptr, nullptr, nullptr), 0u);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "Init sound event first"));
    p->Play(E_SOUND_EVENT_WOOD_RAMP, false, nullptr, nullptr, nullptr);
    p->RegisterEvent(E_SOUND_EVENT_CAR_WATER);
    // A null position is accepted for the countdown above, but asserts for this 3D event.
    p->Play(E_SOUND_EVENT_CAR_WATER, false, nullptr, nullptr, nullptr);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "3D sound event should have a position"));
    p->ReleaseEvent(E_SOUND_EVENT_CAR_CAR);
    p->ReleaseEvent(E_SOUND_EVENT_COUNTDOWN);
    p->ReleaseEvent(E_SOUND_EVENT_CAR_WATER);
    EXPECT_EQ(p->GetEvent(E_SOUND_EVENT_CAR_CAR), nullptr);
}

TEST_F(cWorldControllersTest, ShadowLightIsTheBrightestOfTheStylesLists)
{
    // Method-0 light of mean 60 and a dynamic light of mean 60 at the same place; a farther
    // dynamic light; an ambient light that never counts.
    struct sLight
    {
        uint32_t m_uID;
        int32_t m_iMethod;
        int32_t m_iShape;
        // The mean is taken over red, green and blue: 0x1e, 0x3c and 0x5a are 30, 60 and 90, which
        // gives 60.
        uint32_t m_uColor;
        P3d m_vAt;
    };
    const sLight aLights[] = {
        {2, 0, 2, 0xff1e3c5au, P3d(0, 0, 0)},
        {3, 1, 2, 0xff1e3c5au, P3d(0, 0, 0)},
        {4, 1, 2, 0xffffffffu, P3d(0, 0, 8)},
        {5, 1, 1, 0xffffffffu, P3d(0, 0, 0)},
    };
    for (const sLight& r : aLights)
    {
        sLightSettings s;
        s.m_eLightShape = r.m_iShape;
        s.m_eLightingMethod = r.m_iMethod;
        s.m_uColor = r.m_uColor;
        s.m_fRadius = 10.0f;
        Table()->CreateResident(r.m_uID, E_RESIDENT_LIGHT);
        dynamic_cast<cResidentLight*>(Table()->GetResident(r.m_uID))
            ->Init(Controllers(), Table(), lcStringAlloc("Light"), r.m_vAt, P3d(0, 0, 1), s);
    }
    struct sCase
    {
        P3d m_vAt;
        uint32_t m_uStyle;
        // 0 stands for no light found.
        uint32_t m_uLight;
    };
    const sCase aCases[] = {
        {P3d(1, 0, 0), 2, 2},   // a tie keeps the method-0 light, scanned first
        {P3d(1, 0, 0), 1, 3},   // style 1: dynamic lights only
        {P3d(0, 0, 7), 2, 4},   // the bright dynamic light is strictly brighter there
        {P3d(0, 0, 100), 2, 0}, // far from every light
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_uLight);
        EXPECT_EQ(Controllers()->ChooseShadowLight(r.m_vAt, r.m_uStyle), r.m_uLight);
    }
    Controllers()->UpdateLights();
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}
