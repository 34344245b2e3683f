#include "cworldcontrollers.h"
#include <algorithm>
#include <vector>

#include "cgraphengine.h"
#include "csoundeventmanager.h"
#include "worldtestfixture.h"

using cWorldControllersTest = cWorldTest;

TEST_F(cWorldControllersTest, InterpolationRatioFromTheTimeLeftAndTheLastFrame)
{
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
        pGraph->Init(m_pEngines);
        if (r.m_dLastFrame >= 0.0)
        {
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
    p->RemoveShadowCaster(3);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "3 ID not found"));
    p->RemoveLight(1, 9);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "unknown lighting method"));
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
    std::sort(aPlayed.begin(), aPlayed.end());
    EXPECT_EQ(std::adjacent_find(aPlayed.begin(), aPlayed.end()), aPlayed.end())
        << "each of the eight variants once per cycle";
    EXPECT_NE(p->Play(E_SOUND_EVENT_CAR_CAR, false, &vAt, nullptr, nullptr), 0u)
        << "the ninth play starts a new cycle";
    EXPECT_EQ(pCarCar->m_uPlayed, 1u);

    p->RegisterEvent(E_SOUND_EVENT_COUNTDOWN);
    const uint32_t uOnly = p->Play(E_SOUND_EVENT_COUNTDOWN, false, nullptr, nullptr, nullptr);
    EXPECT_EQ(p->Play(E_SOUND_EVENT_COUNTDOWN, false, nullptr, nullptr, nullptr), uOnly);
    EXPECT_EQ(p->GetEvent(E_SOUND_EVENT_COUNTDOWN)->m_uPlayed, 0u);
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();

    p->RegisterEvent(E_2D_SOUND_EVENT_MAX);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "unmanaged sound event"));
    EXPECT_EQ(p->Play(E_2D_SOUND_EVENT_MAX, false, nullptr, nullptr, nullptr), 0u);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "Init sound event first"));
    p->Play(E_SOUND_EVENT_WOOD_RAMP, false, nullptr, nullptr, nullptr);
    p->RegisterEvent(E_SOUND_EVENT_CAR_WATER);
    p->Play(E_SOUND_EVENT_CAR_WATER, false, nullptr, nullptr, nullptr);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "3D sound event should have a position"));
    p->ReleaseEvent(E_SOUND_EVENT_CAR_CAR);
    p->ReleaseEvent(E_SOUND_EVENT_COUNTDOWN);
    p->ReleaseEvent(E_SOUND_EVENT_CAR_WATER);
    EXPECT_EQ(p->GetEvent(E_SOUND_EVENT_CAR_CAR), nullptr);
}
