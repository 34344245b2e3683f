/*
 * Drives dxProcessIslands through small worlds and checks what one or more steps do to bodies:
 * gravity, speed limits, own step sizes, falling asleep and waking. Bodies linked by joints form
 * one island and are stepped together, so several tests use a joint without rows to tie bodies
 * without adding forces. Velocities and positions are compared with values worked out by hand, and
 * the auto-disable countdown is read from adis_stepsleft. The last test counts memory blocks while
 * an island grows.
 */
#include "step.h"

#include <gtest/gtest.h>

#include "coreservices.h"
#include "lcmemorymanager.h"
#include "odetest.h"

namespace
{
struct dxProcessIslandsTest : testing::Test
{
    // Declared before the world, so the services exist when the world is created. The destructor
    // body runs before members are destroyed, so they also outlive it.
    cTestCoreServices m_tServices;
    dxWorld* m_pWorld = dWorldCreate();
    ~dxProcessIslandsTest() override { dWorldDestroy(m_pWorld); }

    // A joint that joins two bodies into one island without adding any row.
    dxJoint* link(dxBody* a, dxBody* b)
    {
        dxJoint* j = createJoint(m_pWorld, nullptr, &dx_null_class);
        dJointAttach(j, a, b);
        return j;
    }
};
} // namespace

TEST_F(dxProcessIslandsTest, BodiesFallUnderGravityWithTheirOwnGravityModes)
{
    m_pWorld->gravity[1] = -9.81f;
    dxBody* world = dBodyCreate(m_pWorld);
    dxBody* none = dBodyCreate(m_pWorld);
    none->flags |= dxBodyNoGravity;
    dxBody* own = dBodyCreate(m_pWorld);
    own->flags |= dxBodyOwnGravity;
    own->gravity[0] = 2;
    dxBody* both = dBodyCreate(m_pWorld);
    both->flags |= dxBodyNoGravity | dxBodyOwnGravity;
    both->gravity[0] = 2;
    dMass m;
    dMassSetZero(&m);
    // Only this body gets a mass of 3. Its fall must still match the formula below, which has no
    // mass in it.
    m.mass = 3;
    m.I[0] = m.I[5] = m.I[10] = 1;
    dBodySetMass(world, &m);
    for (dxBody* b = m_pWorld->firstbody; b; b = b->next)
        dBodySetPosition(b, 0, 10, 0);

    const int n = 100;
    const dReal h = 0.01f;
    for (int i = 0; i < n; i++)
        dxProcessIslands(m_pWorld, h);

    // Semi-implicit Euler: v = n g h, y = y0 + g h^2 n (n + 1) / 2, whatever the mass.
    EXPECT_NEAR(world->lvel[1], -9.81f, 1e-4f);
    // With h = 0.01 and n = 100 the drop is 9.81 x 0.0001 x 5050, about 4.954, so the body ends
    // near y = 5.046.
    EXPECT_NEAR(world->pos[1], 10 - 9.81f * h * h * n * (n + 1) / 2, 1e-3f);
    EXPECT_EQ(none->pos[1], 10);
    EXPECT_EQ(none->lvel[1], 0);
    EXPECT_NEAR(own->lvel[0], 2, 1e-4f);
    EXPECT_EQ(own->lvel[1], 0);
    EXPECT_EQ(both->lvel[0], 0) << "no gravity wins over own gravity";
    EXPECT_EQ(world->facc[1], 0) << "accumulators cleared";
}

TEST_F(dxProcessIslandsTest, AnIdleBodyIsDisabledAfterItsEleventhIdleStep)
{
    m_pWorld->adis_mode = 1;
    dxBody* b = dBodyCreate(m_pWorld);
    // The countdown may reach zero without disabling the body; it takes one more idle step after
    // that, the eleventh.
    for (int i = 1; i <= 10; i++)
    {
        dxProcessIslands(m_pWorld, 0.01f);
        ASSERT_FALSE(b->flags & dxBodyDisabled) << "step " << i;
    }
    dxProcessIslands(m_pWorld, 0.01f);
    EXPECT_TRUE(b->flags & dxBodyDisabled);

    // Thresholds: at the value is idle, above it is not.
    struct sCase
    {
        const char* m_pName;
        dReal v[3];
        dReal w[3];
        bool m_bIdle;
    };
    const dReal t = 0.001f;
    const sCase cases[] = {
        {"slow slide along x", {t * 1.01f, 0, 0}, {0, 0, 0}, false},
        {"slow slide along z", {0, 0, t * 1.01f}, {0, 0, 0}, false},
        {"vertical at the threshold", {0, t, 0}, {0, 0, 0}, true},
        {"vertical above", {0, t * 1.01f, 0}, {0, 0, 0}, false},
        {"spinning", {0, 0, 0}, {0, t * 1.01f, 0}, false},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        dBodyEnable(b);
        b->flags |= dxBodyNoGravity;
        // The vertical limit is held as a squared speed, so t * t makes a vertical speed of
        // exactly t the last idle value.
        b->adis.vertical_threshold = t * t;
        // Starting at 3 keeps the two outcomes apart: an idle body counts down to 2, a moving one
        // is reloaded to 10.
        b->adis_stepsleft = 3;
        for (int i = 0; i < 3; i++)
        {
            b->lvel[i] = c.v[i];
            b->avel[i] = c.w[i];
        }
        // Called directly rather than through a full step, so the velocities judged are exactly
        // those set above.
        dInternalHandleAutoDisabling(m_pWorld, 0.01f);
        EXPECT_EQ(b->adis_stepsleft, c.m_bIdle ? 2 : 10);
    }
}

TEST_F(dxProcessIslandsTest, WakeOnForceNeedsMoreThanTheThreshold)
{
    dxBody* b = dBodyCreate(m_pWorld);
    b->flags |= dxBodyDisabled | dxBodyWakeOnForce;
    // The threshold lies between 0.3 and 0.32. The first force must neither wake the body nor be
    // cleared, the second must wake it.
    b->facc[0] = 0.3f;
    dxProcessIslands(m_pWorld, 0.01f);
    EXPECT_TRUE(b->flags & dxBodyDisabled);
    EXPECT_EQ(b->facc[0], 0.3f) << "kept while asleep";
    EXPECT_EQ(b->lvel[0], 0);

    b->facc[0] = 0.32f;
    dxProcessIslands(m_pWorld, 0.01f);
    EXPECT_FALSE(b->flags & dxBodyDisabled);
    EXPECT_NEAR(b->lvel[0], 0.0032f, 1e-7f) << "stepped in the same call";
}

TEST_F(dxProcessIslandsTest, DisabledBodiesStayAsleepUnlessJoinedToAnAwakeOne)
{
    dxBody* sleeper = dBodyCreate(m_pWorld);
    sleeper->flags |= dxBodyDisabled;
    sleeper->lvel[0] = 0;
    dxBody* lone = dBodyCreate(m_pWorld);
    lone->flags |= dxBodyDisabled;
    dxBody* awake = dBodyCreate(m_pWorld);
    link(awake, sleeper);
    // Given to the sleeper itself, so its move of 1 x 0.01 shows that it was integrated in the
    // very step that woke it.
    sleeper->lvel[0] = 1;
    dxProcessIslands(m_pWorld, 0.01f);
    EXPECT_FALSE(sleeper->flags & dxBodyDisabled);
    EXPECT_NEAR(sleeper->pos[0], 0.01f, 1e-7f);
    EXPECT_TRUE(lone->flags & dxBodyDisabled);
}

TEST_F(dxProcessIslandsTest, OwnStepSetsTheIslandStep)
{
    dxBody* seed = dBodyCreate(m_pWorld);
    seed->flags |= dxBodyOwnStep;
    seed->own_step = 0.005f;
    seed->lvel[0] = 1;
    // At speed 1 the distance equals the step used: 0.005 for the body's own step, 0.01 had the
    // world's been taken.
    dxProcessIslands(m_pWorld, 0.01f);
    EXPECT_NEAR(seed->pos[0], 0.005f, 1e-7f);

    // A later own-step body in the island replaces the value, even by 0 (then the world step).
    dxBody* other = dBodyCreate(m_pWorld);
    dBodySetPosition(seed, 0, 0, 0);
    other->flags |= dxBodyOwnStep;
    other->own_step = 0;
    link(seed, other);
    // The seed is the first body of the world list: the newest.
    dxBody* first = m_pWorld->firstbody;
    // The rest depends on this order: the island is walked from the newest body, so seed is
    // reached later, through the link.
    ASSERT_EQ(first, other);
    other->own_step = 0.005f;
    // The walk takes 0.005 from other, then seed replaces it with 0, which stands for the world
    // step. Hence other moves 0.01 and not 0.005.
    seed->own_step = 0;
    other->lvel[0] = 1;
    dxProcessIslands(m_pWorld, 0.01f);
    EXPECT_NEAR(other->pos[0], 0.01f, 1e-7f);
}

TEST_F(dxProcessIslandsTest, SpeedLimitsClampAfterIntegration)
{
    struct sCase
    {
        dReal v[3];
        dReal m_fLimit;
        dReal m_aExpected[3];
    };
    // Clamping scales the whole vector and keeps its direction: (30, 40, 0) has speed 50, so a
    // limit of 25 halves it to (15, 20, 0). The last row, at speed 5, is under its limit and stays
    // as it is.
    const sCase cases[] = {
        {{40, 0, 0}, 30, {30, 0, 0}},
        {{30, 40, 0}, 25, {15, 20, 0}},
        {{3, 4, 0}, 25, {3, 4, 0}},
    };
    dxBody* b = dBodyCreate(m_pWorld);
    for (const sCase& c : cases)
    {
        dBodySetPosition(b, 0, 0, 0);
        b->max_linear_speed = c.m_fLimit;
        b->max_angular_speed = c.m_fLimit;
        for (int i = 0; i < 3; i++)
        {
            b->lvel[i] = c.v[i];
            b->avel[i] = c.v[i];
        }
        dxProcessIslands(m_pWorld, 0.01f);
        // The position is integrated before the clamp, so the first row moves 40 x 0.01 = 0.4
        // although its speed ends at 30.
        EXPECT_NEAR(b->pos[0], c.v[0] * 0.01f, 1e-5f) << "moved with the unclamped speed";
        for (int i = 0; i < 3; i++)
        {
            EXPECT_NEAR(b->lvel[i], c.m_aExpected[i], 1e-5f);
            EXPECT_NEAR(b->avel[i], c.m_aExpected[i], 1e-5f);
        }
    }
}

TEST_F(dxProcessIslandsTest, SteppingAGroupMemberWakesTheWholeGroup)
{
    dxBody* b[3] = {dBodyCreate(m_pWorld), dBodyCreate(m_pWorld), dBodyCreate(m_pWorld)};
    for (int i = 0; i < 3; i++)
    {
        // Closes the ring 0, 1, 2, 0 by hand. No joint ties the bodies, so the two sleepers can
        // only be woken through these links.
        b[i]->group_next = b[(i + 1) % 3];
        // A value that a reload must overwrite, so the 10 checked below proves the countdown was
        // restarted for each member.
        b[i]->adis_stepsleft = -1;
    }
    b[1]->flags |= dxBodyDisabled;
    b[2]->flags |= dxBodyDisabled;
    dxProcessIslands(m_pWorld, 0.01f);
    for (dxBody* x : b)
    {
        EXPECT_FALSE(x->flags & dxBodyDisabled);
        EXPECT_EQ(x->adis_stepsleft, 10);
        EXPECT_EQ(x->group_next, nullptr);
    }
}

TEST_F(dxProcessIslandsTest, LeavingContactRuleRestartsTheCountdownOnce)
{
    m_pWorld->adis_mode = 2;
    dxBody* alone = dBodyCreate(m_pWorld);
    dxBody* a = dBodyCreate(m_pWorld);
    dxBody* b = dBodyCreate(m_pWorld);
    dContact c = {};
    c.geom.normal[1] = 1;
    dJointAttach(dJointCreateContact(m_pWorld, nullptr, &c), a, b);
    // Static ground only: a contact without a second body does not count.
    dJointAttach(dJointCreateContact(m_pWorld, nullptr, &c), alone, nullptr);

    dxProcessIslands(m_pWorld, 0.01f);
    EXPECT_EQ(alone->adis_stepsleft, 10) << "reloaded at the first idle step";
    EXPECT_EQ(alone->adis_left_contact, 1);
    EXPECT_EQ(a->adis_stepsleft, 9) << "touching a body: plain countdown";
    int steps = 1;
    // The limit of 50 ends the loop if the body never falls asleep; the count below then fails.
    while (!(alone->flags & dxBodyDisabled) && steps < 50)
    {
        dxProcessIslands(m_pWorld, 0.01f);
        steps++;
    }
    // Step 1 reloads the countdown to 10, steps 2 to 11 bring it to 0 and step 12 disables the
    // body. That is one step more than the plain countdown needs.
    EXPECT_EQ(steps, 12);
    EXPECT_TRUE(a->flags & dxBodyDisabled);
}

TEST_F(dxProcessIslandsTest, WorldWithoutBodiesIsNotTouched)
{
    dxJoint* j = createJoint(m_pWorld, nullptr, &dx_null_class);
    // An arbitrary mark: with no bodies the step must return without writing to the joints.
    j->tag = 5;
    dxProcessIslands(m_pWorld, 0.01f);
    EXPECT_EQ(j->tag, 5);
}

// An island that grows by one body and one ball joint per step needs ever larger scratch
// arrays; blocks are added in doubling sizes, so a few hundred steps add only a handful.
TEST_F(dxProcessIslandsTest, AGrowingIslandAddsFewScratchBlocks)
{
    constexpr int k_BODIES = 300;
    dxBody* bodies[k_BODIES];
    dxJoint* joints[k_BODIES];
    for (int i = 0; i < k_BODIES; i++)
    {
        bodies[i] = dBodyCreate(m_pWorld);
        dBodySetPosition(bodies[i], dReal(i), 0, 0);
        joints[i] = dJointCreateBall(m_pWorld, nullptr);
    }
    lcMemoryManager* mem = lcMemoryManager::g_pMemory;
    // Taken after all bodies and joints exist, so the difference counts only blocks that stepping
    // adds and still holds.
    const uint32_t before = mem->GetLiveBlockCount();
    for (int i = 1; i < k_BODIES; i++)
    {
        // Joint i ties body i to the chain, so the island has i + 1 bodies at this step; bodies
        // further along are still islands of their own.
        dJointAttach(joints[i], bodies[i - 1], bodies[i]);
        dJointSetBallAnchor(joints[i], dReal(i) - 0.5f, 0, 0);
        dxProcessIslands(m_pWorld, 0.01f);
    }
    // A new block at each growth would add up to 299 over the loop, far beyond this limit.
    EXPECT_LE(mem->GetLiveBlockCount() - before, 8u);
}
