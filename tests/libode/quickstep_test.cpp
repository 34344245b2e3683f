#include "step.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "coreservices.h"
#include "lcmemorymanager.h"
#include "odetest.h"

namespace
{
struct dxQuickStepperTest : testing::Test
{
    cTestCoreServices m_tServices;
};

// A pile of two boxes on hand-made ground contacts plus a hinged pendulum, stepped n times;
// returns the raw bytes of every body's state.
std::vector<unsigned char> runScene(int n, bool stirGenerator, int moreIterationsAt = -1)
{
    dxWorld* w = dWorldCreate();
    w->gravity[1] = -9.81f;
    dxBody* box = dBodyCreate(w);
    dBodySetPosition(box, 0, 0.6f, 0);
    box->avel[1] = 0.7f;
    box->lvel[0] = 0.5f;
    dxBody* top = dBodyCreate(w);
    dBodySetPosition(top, 0.2f, 1.8f, 0.1f);
    dxBody* bob = dBodyCreate(w);
    dBodySetPosition(bob, 3, 2, 0);
    dxJoint* hinge = dJointCreateHinge(w, nullptr);
    dJointAttach(hinge, bob, nullptr);
    dJointSetHingeAnchor(hinge, 2, 2, 0);
    dJointSetHingeAxis(hinge, 0, 0, 1);

    dSurfaceParameters s = {};
    s.mode = dContactApprox1_1 | dContactApprox1_2;
    s.mu = 0.4f;
    const dReal half[3] = {0.5f, 0.5f, 0.5f};
    dxJointGroup* g = dJointGroupCreate();
    for (int i = 0; i < n; i++)
    {
        dJointGroupEmpty(g);
        addBoxGroundContacts(w, g, box, half, s);
        // Top box on the lower one: contacts at its bottom corners below the lower top face.
        for (int c = 0; c < 4; c++)
        {
            dReal local[3] = {(c & 1) ? 0.5f : -0.5f, -0.5f, (c & 2) ? 0.5f : -0.5f};
            dReal p[3];
            dMultiply0_331(p, top->R, local);
            for (int k = 0; k < 3; k++)
                p[k] += top->pos[k];
            dReal depth = box->pos[1] + 0.5f - p[1];
            if (depth <= 0)
                continue;
            dContact ct = {};
            ct.surface = s;
            dCopyVector3(ct.geom.pos, p);
            ct.geom.normal[1] = 1;
            ct.geom.depth = depth;
            dJointAttach(dJointCreateContact(w, g, &ct), top, box);
        }
        if (stirGenerator)
        {
            for (int k = 0; k < i % 7; k++)
                dRand();
        }
        if (i == moreIterationsAt)
            w->qs.num_iterations = 30;
        dxProcessIslands(w, 0.01f);
    }
    std::vector<unsigned char> state;
    for (dxBody* b = w->firstbody; b; b = b->next)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(b->pos);
        state.insert(state.end(), p, p + sizeof(dReal) * 4);
        p = reinterpret_cast<const unsigned char*>(b->q);
        state.insert(state.end(), p, p + sizeof(dReal) * 4);
        p = reinterpret_cast<const unsigned char*>(b->lvel);
        state.insert(state.end(), p, p + sizeof(dReal) * 4);
        p = reinterpret_cast<const unsigned char*>(b->avel);
        state.insert(state.end(), p, p + sizeof(dReal) * 4);
    }
    dJointGroupDestroy(g);
    dWorldDestroy(w);
    return state;
}
} // namespace

TEST_F(dxQuickStepperTest, GeneratorFollowsItsRecurrence)
{
    dRandSetSeed(0);
    EXPECT_EQ(dRand(), 1013904223u);
    EXPECT_EQ(dRand(), 1013904223u * 1664525u + 1013904223u);
    // dRandInt folds the high bits down for small ranges; results stay in range.
    dRandSetSeed(0);
    for (int n : {1, 2, 3, 4, 5, 16, 17, 256, 257, 65536, 65537, 1 << 30})
    {
        for (int i = 0; i < 50; i++)
        {
            int r = dRandInt(n);
            ASSERT_GE(r, 0);
            ASSERT_LT(r, n);
        }
    }
    dRandSetSeed(0);
    uint32_t r = 1013904223u;
    r ^= r >> 16;
    r ^= r >> 8;
    r ^= r >> 4;
    r ^= r >> 2;
    r ^= r >> 1;
    EXPECT_EQ(dRandInt(2), static_cast<int>(r % 2));
}

// dRandInt's remainder (taken without a division for small ranges) is the division's for every
// range the shuffles use and on both sides of the table's end, whatever the folded draw.
TEST_F(dxQuickStepperTest, GeneratorRemaindersAreTheDivisions)
{
    const auto expected = [](uint32_t seed, uint32_t n) {
        uint32_t r = seed * 1664525u + 1013904223u;
        const uint32_t folds[] = {65536, 256, 16, 4, 2};
        const int shifts[] = {16, 8, 4, 2, 1};
        for (int k = 0; k < 5 && n <= folds[k]; k++)
            r ^= r >> shifts[k];
        return static_cast<int>(r % n);
    };
    std::vector<uint32_t> seeds = {0u, 1u, 0x7fffffffu, 0x80000000u, 0xfffffffeu, 0xffffffffu};
    // Seeds whose raw draw is an extreme of 32 bits (the recurrence run backwards).
    for (uint32_t raw : {0u, 1u, 0x7fffffffu, 0x80000000u, 0xfffffffeu, 0xffffffffu})
        seeds.push_back((raw - 1013904223u) * 0xfee058c5u);
    uint32_t x = 12345u;
    for (int i = 0; i < 200; i++)
    {
        x = x * 2654435761u + 97u;
        seeds.push_back(x);
    }
    std::vector<int> ranges;
    for (int n = 1; n <= 1100; n++)
        ranges.push_back(n);
    for (int n : {4095, 65535, 65536, 65537, 1 << 20, (1 << 30) + 7, 0x7fffffff})
        ranges.push_back(n);
    for (int n : ranges)
    {
        for (uint32_t seed : seeds)
        {
            dRandSetSeed(seed);
            ASSERT_EQ(dRandInt(n), expected(seed, static_cast<uint32_t>(n)))
                << "range " << n << ", seed " << seed;
        }
    }
}

// The generator is reset before every island, so the same scene repeats bit for bit even when
// something else draws from the generator between steps.
TEST_F(dxQuickStepperTest, IdenticalRunsAreBitIdentical)
{
    std::vector<unsigned char> a = runScene(150, false);
    std::vector<unsigned char> b = runScene(150, true);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
    // The scene is not trivially at rest: the boxes settled, the pendulum swings.
    std::vector<unsigned char> c = runScene(149, false);
    EXPECT_FALSE(a == c);
}

// The 8-float sweeps (a body's half row and its force as one vector) end every body where the
// 4-float sweeps do, bit for bit: the scene has an island of two bodies bound by contacts and
// an island of one hinged body, so rows with and without a second body are swept in a group.
TEST_F(dxQuickStepperTest, WideSweepsGiveTheBitsOfNarrowOnes)
{
    if (!__builtin_cpu_supports("avx"))
    {
        GTEST_SKIP() << "no 8-float vectors on this processor";
    }
    std::vector<unsigned char> wide = runScene(150, false);
    dxQuickStepAllowWideSweeps(false);
    std::vector<unsigned char> narrow = runScene(150, false);
    dxQuickStepAllowWideSweeps(true);
    ASSERT_EQ(wide.size(), narrow.size());
    EXPECT_TRUE(wide == narrow);
}

// The world's table of shuffles gives the orders and the generator's end of drawing each
// shuffle: islands of several row counts (the pile's contacts come and go, the pendulum keeps
// five rows), and a table made for 20 iterations, then needed for 30 (four shuffles).
TEST_F(dxQuickStepperTest, ShuffleTablesGiveTheOrdersOfTheGenerator)
{
    for (int moreIterationsAt : {-1, 60})
    {
        SCOPED_TRACE(moreIterationsAt);
        dRandSetSeed(0);
        std::vector<unsigned char> table = runScene(150, false, moreIterationsAt);
        const uint32_t tableSeed = dRandGetSeed();
        dxQuickStepAllowShuffleTables(false);
        dRandSetSeed(0);
        std::vector<unsigned char> drawn = runScene(150, false, moreIterationsAt);
        const uint32_t drawnSeed = dRandGetSeed();
        dxQuickStepAllowShuffleTables(true);
        ASSERT_EQ(table.size(), drawn.size());
        EXPECT_TRUE(table == drawn);
        EXPECT_EQ(tableSeed, drawnSeed);
        EXPECT_NE(tableSeed, 0u);
    }
}

TEST_F(dxQuickStepperTest, WarmStartIsDampedAndAppliedWithoutSweeps)
{
    dxWorld* w = dWorldCreate();
    w->qs.num_iterations = 0;
    dxBody* b = dBodyCreate(w);
    dxJoint* j = dJointCreateBall(w, nullptr);
    dJointAttach(j, b, nullptr);
    dJointSetBallAnchor(j, 0, 0, 0);
    j->lambda[0] = 10;
    dJointFeedback fb = {};
    fb.f2[0] = 7;
    fb.t2[1] = 7;
    j->feedback = &fb;
    dxProcessIslands(w, 0.01f);
    EXPECT_FLOAT_EQ(j->lambda[0], 9);
    EXPECT_FLOAT_EQ(b->lvel[0], 0.09f);
    EXPECT_FLOAT_EQ(fb.f1[0], 9) << "constraint force, not divided by mass";
    EXPECT_EQ(fb.f2[0], 7) << "one-body joint leaves the second half alone";
    EXPECT_EQ(fb.t2[1], 7);
    dWorldDestroy(w);
}

TEST_F(dxQuickStepperTest, FrictionBoundFollowsTheNormalForce)
{
    // A unit box sliding at 1 m/s: with bounds tied to the normal force the deceleration is
    // mu g; with fixed bounds it is (corners x mu) / mass.
    struct sCase
    {
        const char* m_pName;
        int m_iMode;
        dReal m_fDecel;
    };
    const sCase cases[] = {
        {"normal-force bound", dContactApprox1_1 | dContactApprox1_2, 0.5f * 9.81f},
        {"fixed bound", 0, 4 * 0.5f / 2},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        dxWorld* w = dWorldCreate();
        w->gravity[1] = -9.81f;
        dxBody* box = dBodyCreate(w);
        dMass m;
        dMassSetZero(&m);
        m.mass = 2;
        m.I[0] = m.I[5] = m.I[10] = 2 * 2.0f / 12;
        dBodySetMass(box, &m);
        dBodySetPosition(box, 0, 0.5f, 0);
        box->lvel[0] = 1;
        dSurfaceParameters s = {};
        s.mode = c.m_iMode;
        s.mu = 0.5f;
        const dReal half[3] = {0.5f, 0.5f, 0.5f};
        dxJointGroup* g = dJointGroupCreate();
        for (int i = 0; i < 10; i++)
        {
            dBodySetPosition(box, box->pos[0], 0.4999f, box->pos[2]);
            dJointGroupEmpty(g);
            addBoxGroundContacts(w, g, box, half, s);
            dxProcessIslands(w, 0.01f);
        }
        EXPECT_NEAR(box->lvel[0], 1 - c.m_fDecel * 0.1f, 0.03f);
        dJointGroupDestroy(g);
        dWorldDestroy(w);
    }
}

TEST_F(dxQuickStepperTest, FiniteRotationIsExactForAConstantSpin)
{
    dxWorld* w = dWorldCreate();
    dxBody* exact = dBodyCreate(w);
    exact->flags |= dxBodyFlagFiniteRotation;
    dxBody* approx = dBodyCreate(w);
    for (dxBody* b : {exact, approx})
        b->avel[2] = 10;
    dxProcessIslands(w, 0.1f);
    EXPECT_NEAR(2 * std::atan2(exact->q[3], exact->q[0]), 1.0f, 1e-5f);
    EXPECT_NEAR(2 * std::atan2(approx->q[3], approx->q[0]), 2 * std::atan(0.5f), 1e-5f);

    // Without spin the orientation stays as it was.
    dxBody* still = dBodyCreate(w);
    dMatrix3 R;
    dRFromAxisAndAngle(R, 1, 2, 3, 0.4f);
    dBodySetRotation(still, R);
    dQuaternion q0 = {still->q[0], still->q[1], still->q[2], still->q[3]};
    dxStepBody(still, 0.1f);
    for (int i = 0; i < 4; i++)
        EXPECT_NEAR(still->q[i], q0[i], 1e-7f);
    dWorldDestroy(w);
}

TEST_F(dxQuickStepperTest, StepsAllocateNothingOnceWarm)
{
    lcMemoryManager* mem = lcMemoryManager::g_pMemory;
    dxWorld* w = dWorldCreate();
    w->gravity[1] = -9.81f;
    dxBody* box = dBodyCreate(w);
    dBodySetPosition(box, 0, 0.45f, 0);
    dSurfaceParameters s = {};
    s.mu = 1;
    const dReal half[3] = {0.5f, 0.5f, 0.5f};
    dxJointGroup* g = dJointGroupCreate();
    uint32_t blocks = 0;
    for (int i = 0; i < 20; i++)
    {
        if (i == 10)
            blocks = mem->GetLiveBlockCount();
        dBodySetPosition(box, 0, 0.45f, 0);
        dJointGroupEmpty(g);
        addBoxGroundContacts(w, g, box, half, s);
        dxProcessIslands(w, 0.01f);
    }
    EXPECT_EQ(mem->GetLiveBlockCount(), blocks);
    dJointGroupDestroy(g);
    dWorldDestroy(w);
}

// Rows are reshuffled at iterations 0, 8 and 16 (m - 1 draws each), never for a single row.
TEST_F(dxQuickStepperTest, ShufflesDrawFromAGeneratorResetPerIsland)
{
    struct sCase
    {
        const char* m_pName;
        int m_iMode;
        dReal m_fMu;
        int m_iIterations;
        int m_iDraws;
    };
    const sCase cases[] = {
        {"one row", 0, 0, 20, 0},
        {"two rows", dContactMu2, 1, 20, 3},
        {"three rows", 0, 1, 20, 6},
        {"three rows, 8 iterations", 0, 1, 8, 2},
        {"three rows, 9 iterations", 0, 1, 9, 4},
        {"no sweeps", 0, 1, 0, 0},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        dxWorld* w = dWorldCreate();
        w->qs.num_iterations = c.m_iIterations;
        dxBody* b = dBodyCreate(w);
        dContact ct = {};
        ct.surface.mode = c.m_iMode;
        ct.surface.mu = c.m_fMu;
        ct.geom.normal[1] = 1;
        dJointAttach(dJointCreateContact(w, nullptr, &ct), b, nullptr);
        dRandSetSeed(12345);
        dxProcessIslands(w, 0.01f);
        uint32_t expected = 0;
        for (int i = 0; i < c.m_iDraws; i++)
            expected = expected * 1664525u + 1013904223u;
        EXPECT_EQ(dRandGetSeed(), expected);
        dWorldDestroy(w);
    }
}
