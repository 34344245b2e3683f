/*
 * Runs the particle simulation step by step without drawing and checks births, ageing, colour and
 * trail against values worked out by hand. Make writes a definition, loads it into the fixture's
 * atomic and builds a batch on that atomic; the test then calls Update with a time step and the
 * emitter matrix and reads the pool. A record with an age of 0 or more is alive. Most time steps
 * are fractions such as 0.25 or 0.125, which floats hold exactly, so ages and clocks can be
 * compared without a tolerance.
 */
#include "lgparticlebatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coreservices.h"
#include "lcmaths.h"
#include "lgparticleatomic.h"
#include "lgparticleemitter.h"
#include "particlefixtures.h"
#include "testtempdir.h"

namespace
{
// The simulation alone: nothing is drawn.
class cSimulatedBatch : public lgParticleBatch
{
public:
    using lgParticleBatch::lgParticleBatch;
    void Render(const lgMatrix&) override {}
};

class lgParticleBatchTest : public ::testing::Test
{
protected:
    // The reference is good until the next Make or until m_pBatch is reset. A failed load is only
    // noted, because the ASSERT macros need a function that returns void, and the batch is built
    // all the same.
    cSimulatedBatch& Make(const sParticleText& rText)
    {
        rText.Write("Test");
        P3d vCentre;
        float fRadius = 0.0f;
        EXPECT_TRUE(m_sAtomic.Load(lcStringAlloc("Test"), vCentre, fRadius))
            << m_sCore.DescribeReports();
        m_pBatch = std::make_unique<cSimulatedBatch>(&m_sAtomic, nullptr);
        return *m_pBatch;
    }
    // Live particles in pool order.
    std::vector<const sParticle*> Live() const
    {
        std::vector<const sParticle*> a;
        for (uint32_t i = 0; i < m_pBatch->GetParticles().GetSize(); ++i)
            if (m_pBatch->GetParticles()[i].m_fAge >= 0.0f)
                a.push_back(&m_pBatch->GetParticles()[i]);
        return a;
    }

    cTestTempDir m_sTemp;
    cTestCoreServices m_sCore;
    lgParticleAtomic m_sAtomic;
    // Declared after m_sAtomic so that it is destroyed first: the batch is built on the atomic's
    // address.
    std::unique_ptr<cSimulatedBatch> m_pBatch;
    lgMatrix m_mEmitter;
};

TEST_F(lgParticleBatchTest, EmitsTheRateEachGapWithinThePool)
{
    cSimulatedBatch& r = Make(sParticleText().Set("Particules", "Life", "100"));
    // Rate 3 every 0.5 s into 10 records, updated every 0.25 s.
    const int32_t k_aiACTIVE[] = {3, 3, 6, 6, 9, 9, 10, 10, 10, 10};
    // The first update emits at once, without waiting for a gap, and an emission sets the clock
    // back to 0. The fourth emission finds one free record and raises 9 to 10. After that the pool
    // is full, so nothing is emitted at 0.5 and the clock runs on to 0.75.
    const double k_adCLOCK[] = {0, 0.25, 0, 0.25, 0, 0.25, 0, 0.25, 0.5, 0.75};
    for (uint32_t i = 0; i < 10; ++i)
    {
        SCOPED_TRACE(i);
        r.Update(0.25, m_mEmitter);
        EXPECT_EQ(r.GetActiveCount(), k_aiACTIVE[i]);
        EXPECT_DOUBLE_EQ(r.GetCurrentTime(), k_adCLOCK[i]);
    }
    // The first record of the pool is the first one born.
    EXPECT_EQ(r.GetParticles()[0].m_fAge, 2.25f);
    EXPECT_EQ(r.GetParticles()[9].m_fAge, 0.75f);
}

TEST_F(lgParticleBatchTest, AFullerEmissionThanThePoolTakesWhatIsFree)
{
    cSimulatedBatch& r = Make(sParticleText()
                                  .Set("Emission", "Rate", "5")
                                  .Set("Emission", "MaxParticles", "2")
                                  .Set("Particules", "Life", "100"));
    r.Update(0.75, m_mEmitter);
    EXPECT_EQ(r.GetActiveCount(), 2);
    EXPECT_EQ(r.GetCurrentTime(), 0.0); // emitted: the clock restarts
}

TEST_F(lgParticleBatchTest, AParticleLivesUntilItsAgeReachesItsLife)
{
    cSimulatedBatch& r =
        Make(sParticleText().Set("Emission", "Rate", "1").Set("Emission", "Gap", "100"));
    std::vector<float> aAges;
    for (int i = 0; i < 6; ++i)
    {
        r.Update(0.25, m_mEmitter);
        for (const sParticle* p : Live())
            aAges.push_back(p->m_fAge);
    }
    // The fifth update would bring the age to 1, which equals the life, so the particle is already
    // gone and the last two updates add nothing.
    EXPECT_EQ(aAges, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(r.GetActiveCount(), 0);
}

TEST_F(lgParticleBatchTest, ColourMovesTowardTheSecondStageAndStopsAtTheSecondToLast)
{
    sParticleText sText;
    sText.Set("Emission", "Rate", "1").Set("Emission", "Gap", "100");
    sText.Set("Colors", "NbStages", "3").Set("Colors", "Color2", "255,0,0,255");
    sText.Set("Colors", "Color3", "0,0,255,255").Set("Colors", "Time2", "0.5");
    cSimulatedBatch& r = Make(sText);
    std::vector<float> aGreen;
    for (int i = 0; i < 8; ++i)
    {
        r.Update(0.125, m_mEmitter);
        aGreen.push_back(Live().at(0)->m_afColor[1]);
        EXPECT_EQ(Live().at(0)->m_afColor[2], aGreen.back()); // never toward blue
    }
    // Ages 0 .. 0.875 with a life of 1: white to red until half the life, then held.
    const std::vector<float> k_aEXPECTED = {255.0f, 191.25f, 127.5f, 63.75f,
                                            63.75f, 63.75f,  63.75f, 63.75f};
    EXPECT_EQ(aGreen, k_aEXPECTED);

    // The old batch goes first because Make reloads the atomic it was built on.
    m_pBatch.reset();
    sText.Set("Colors", "NbStages", "2").Set("Colors", "Time2", "");
    cSimulatedBatch& rTwo = Make(sText);
    for (int i = 0; i < 7; ++i)
        rTwo.Update(0.125, m_mEmitter);
    EXPECT_EQ(Live().at(0)->m_afColor[1], 255.0f); // two stages: the first value all life
}

// The draws of one emission, in their order, from an independent replay of the generator.
TEST_F(lgParticleBatchTest, RandomDrawsFollowTheirOrder)
{
    sParticleText sText;
    sText.Set("Emission", "Rate", "2")
        .Set("Emission", "Bias", "1")
        .Set("Emission", "BiasGap", "0.25");
    sText.Set("Particules", "Life", "10").Set("Particules", "Bias", "0.5");
    sText.Set("Particules", "DirectionBias", "1,2,3");
    sText.Set("Particules", "InitVelocity", "2").Set("Particules", "InitVelocityBias", "1");
    sText.Set("Colors", "BiasColor1", "10,10,10,10").Set("Size", "XYBias1", "2,2");
    sText.Set("Texture", "UV0Bias1", "0.5,0.5").Set("Texture", "UV1Bias1", "0.25,0.25");
    cSimulatedBatch& rBatch = Make(sText);
    // Seeded after Make, so that the replay below starts from the same state as Update, whatever
    // loading and building may have drawn.
    lcSrand(1234);
    rBatch.Update(0.1, m_mEmitter);

    lcSrand(1234);
    // R gives 0 to 1 and S gives -1 to 1. Each call uses up one number, so the checks below must
    // stay in this order: moving, adding or removing one shifts all the draws after it.
    auto R = [] { return static_cast<float>(lcRand()) / 32767.0f; };
    auto S = [&] { return 2.0f * R() - 1.0f; };
    // The cast cuts toward zero, so with a Bias of 1 the count differs from 2 only when the draw
    // is exactly -1 or 1.
    const int iCount = 2 + static_cast<int>(S() * 1.0f);
    ASSERT_EQ(rBatch.GetActiveCount(), iCount);
    for (int i = 0; i < iCount; ++i)
    {
        SCOPED_TRACE(i);
        const sParticle& p = rBatch.GetParticles()[static_cast<uint32_t>(i)];
        EXPECT_FLOAT_EQ(p.m_fEndLife, 10.0f + S() * 0.5f);
        // One draw serves the whole direction, scaled on each axis by that axis's bias, while the
        // position further down takes a separate draw for x, y and z. Direction and speed use R,
        // so their bias only adds: the speed lies between 2 and 3.
        const float rDirection = R();
        EXPECT_FLOAT_EQ(p.m_vDirection.z, 0.0f + 3.0f * rDirection);
        EXPECT_FLOAT_EQ(p.m_fSpeed, 2.0f + R() * 1.0f);
        const float x = (R() - 0.5f) * 2.0f, y = (R() - 0.5f) * 4.0f, z = (R() - 0.5f) * 6.0f;
        EXPECT_FLOAT_EQ(p.m_vPosition.x, x);
        EXPECT_FLOAT_EQ(p.m_vPosition.y, y);
        EXPECT_FLOAT_EQ(p.m_vPosition.z, z);
        // A stage's colour, size and texture corners take one draw each, shared by their
        // components; checking one component is enough to keep the replay in step.
        EXPECT_FLOAT_EQ(p.m_afColor[0], 255.0f + S() * 10.0f);
        EXPECT_FLOAT_EQ(p.m_afHalfSize[0], (1.0f + S() * 2.0f) * 0.5f);
        EXPECT_FLOAT_EQ(p.m_afFirst[0], 0.0f + S() * 0.5f);
        EXPECT_FLOAT_EQ(p.m_afSecond[0], 1.0f + S() * 0.25f);
    }
    // The gap is drawn once, after the last particle of the emission, and lies between 0.25 and
    // 0.75. The update stops 0.01 short of it, and lives of at least 9.5 keep deaths out of the
    // count.
    const float fGapDraw = S();
    rBatch.Update(0.5 + fGapDraw * 0.25 - 0.01, m_mEmitter);
    EXPECT_EQ(rBatch.GetActiveCount(), iCount) << "the next emission waits for the drawn gap";
}

TEST_F(lgParticleBatchTest, TrailPointsLeaveTheTrailWhenTheyDieEvenOutOfOrder)
{
    sParticleText sText;
    sText.Set("Emitter", "Type", "POINTSLIST").Set("Emitter", "Size", "");
    sText.Set("Emission", "Rate", "1")
        .Set("Emission", "Gap", "0.125")
        .Set("Emission", "MaxParticles", "8");
    // Lives run from 0.05 to 0.95, so a later particle often dies before an earlier one. At one
    // birth every 0.125, no more than eight are alive together, which the pool of 8 can hold.
    sText.Set("Particules", "Life", "0.5").Set("Particules", "Bias", "0.45");
    cSimulatedBatch& r = Make(sText);
    lcSrand(99);
    for (int i = 0; i < 200; ++i)
    {
        m_mEmitter.SetPosition(P3d(static_cast<float>(i), 0.0f, 0.0f));
        r.Update(0.125, m_mEmitter);
        // The trail holds pool indices. Equal sizes and a live record behind each index show that
        // no dead particle stays in it.
        ASSERT_EQ(r.GetTrail().GetSize(), static_cast<uint32_t>(r.GetActiveCount()));
        for (uint32_t j = 0; j < r.GetTrail().GetSize(); ++j)
            ASSERT_GE(r.GetParticles()[r.GetTrail()[j]].m_fAge, 0.0f);
    }
    // A points-list particle is born where the emitter stands.
    EXPECT_EQ(r.GetParticles()[r.GetTrail()[r.GetTrail().GetSize() - 1]].m_vPosition,
              P3d(199.0f, 0.0f, 0.0f));
}
} // namespace
