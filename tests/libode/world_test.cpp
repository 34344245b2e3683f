/*
 * Checks how worlds, bodies, joints and geoms are created, linked together and torn down. The
 * fixture tests each start from a fresh world, change it through the library calls and then read
 * the raw fields of dxWorld and dxBody: list links, counters, flags and group rings. The last two
 * tests build their own world, because they destroy it midway and examine what is left: warnings,
 * live memory blocks and geom poses. In each test the core services are constructed before the
 * world and outlive it.
 */
#include "world.h"

#include <gtest/gtest.h>

#include <cmath>

#include "collision.h"
#include "coreservices.h"
#include "step.h"
#include "joint.h"
#include "lcmemorymanager.h"

namespace
{
struct sWorldFixture : testing::Test
{
    // Declaration order matters: members are initialised from top to bottom, so the services exist
    // before dWorldCreate() runs for m_pWorld, and they go away only after the destructor body has
    // destroyed the world.
    cTestCoreServices m_tServices;
    dxWorld* m_pWorld = dWorldCreate();
    ~sWorldFixture() override
    {
        // A test that destroys the world itself must set m_pWorld to null, or the world would be
        // destroyed twice.
        if (m_pWorld)
            dWorldDestroy(m_pWorld);
    }

    // A ring a -> b -> c -> a, as the spaces' group building leaves it.
    void makeRing(dxBody** bodies, int n)
    {
        // The modulo closes the ring: with n = 3, bodies[2] gets bodies[0]. Pass at least two
        // bodies, since n = 1 would link a body to itself.
        for (int i = 0; i < n; i++)
            bodies[i]->group_next = bodies[(i + 1) % n];
    }
};

using dxWorldTest = sWorldFixture;
using dxBodyTest = sWorldFixture;
} // namespace

TEST_F(dxWorldTest, CreationDefaults)
{
    dxWorld* w = m_pWorld;
    EXPECT_EQ(w->nb, 0);
    EXPECT_EQ(w->nj, 0);
    EXPECT_FLOAT_EQ(w->global_erp, 0.2f);
    EXPECT_FLOAT_EQ(w->global_cfm, 1e-5f);
    // The expected value is the single-precision product, compared exactly; writing 1e-6f here
    // could differ in the last bit.
    EXPECT_EQ(w->adis.horizontal_threshold, 0.001f * 0.001f);
    EXPECT_EQ(w->adis.idle_steps, 10);
    EXPECT_EQ(w->adis.idle_time, 0);
    EXPECT_EQ(w->adis_mode, 0);
    EXPECT_EQ(w->qs.num_iterations, 20);
    EXPECT_FLOAT_EQ(w->qs.w, 1.3f);
    EXPECT_EQ(w->contactp.max_vel, FLT_MAX);
    EXPECT_EQ(w->contactp.min_depth, 0);
}

TEST_F(dxBodyTest, CreationFlagsFollowTheWorldsAutoDisableMode)
{
    struct sCase
    {
        int32_t m_iMode;
        uint32_t m_uFlags;
    };
    // Mode 1 sets 0x10 and mode 2 adds 0x200 to it. Mode 7 must give the same flags as mode 2.
    const sCase cases[] = {{0, 0}, {1, 0x10}, {2, 0x210}, {7, 0x210}};
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.m_iMode);
        m_pWorld->adis_mode = c.m_iMode;
        dxBody* b = dBodyCreate(m_pWorld);
        EXPECT_EQ(b->flags, c.m_uFlags);
        EXPECT_EQ(b->adis_stepsleft, 10);
        EXPECT_EQ(b->invMass, 1);
        EXPECT_EQ(b->q[0], 1);
        EXPECT_EQ(b->max_linear_speed, dInfinity);
        EXPECT_EQ(m_pWorld->firstbody, b) << "newest first";
        // tome holds the address of the pointer that leads to this body, so a body can be unlinked
        // without searching the list. Inserting at the front must therefore also move the old
        // head's tome to &b->next, which is checked below from the second pass on.
        EXPECT_EQ(b->tome, &m_pWorld->firstbody);
        if (b->next)
        {
            EXPECT_EQ(b->next->tome, &b->next);
        }
    }
    // The bodies of earlier passes are kept, so the count matches the four cases.
    EXPECT_EQ(m_pWorld->nb, 4);
}

// New bodies go to the front, so the list is c, b, a. Removing b tests a middle link and removing
// c then tests the head; both must repair the tome of the body that follows.
TEST_F(dxBodyTest, DestroyUnlinksFromTheMiddleOfTheList)
{
    dxBody* a = dBodyCreate(m_pWorld);
    dxBody* b = dBodyCreate(m_pWorld);
    dxBody* c = dBodyCreate(m_pWorld);
    dBodyDestroy(b);
    EXPECT_EQ(m_pWorld->nb, 2);
    EXPECT_EQ(m_pWorld->firstbody, c);
    EXPECT_EQ(c->next, a);
    EXPECT_EQ(a->tome, &c->next);
    dBodyDestroy(c);
    EXPECT_EQ(m_pWorld->firstbody, a);
    EXPECT_EQ(a->tome, &m_pWorld->firstbody);
}

TEST_F(dxBodyTest, DestroyingAGroupMemberShrinksTheRing)
{
    dxBody* b[3] = {dBodyCreate(m_pWorld), dBodyCreate(m_pWorld), dBodyCreate(m_pWorld)};
    // The ring is 0 -> 1 -> 2 -> 0. Without body 1 it must close as 0 -> 2 -> 0.
    makeRing(b, 3);
    dBodyDestroy(b[1]);
    EXPECT_EQ(b[0]->group_next, b[2]);
    EXPECT_EQ(b[2]->group_next, b[0]);

    // Plain unlinking would now leave body 0 pointing at itself; the link has to become null
    // instead.
    dBodyDestroy(b[2]);
    EXPECT_EQ(b[0]->group_next, nullptr) << "a group never has a single member";
}

TEST_F(dxBodyTest, EnableStableGroupWakesAndDissolvesTheWholeGroup)
{
    dxBody* b[3] = {dBodyCreate(m_pWorld), dBodyCreate(m_pWorld), dBodyCreate(m_pWorld)};
    makeRing(b, 3);
    // The counters start at values that differ from the expected ones, so a reset shows: -4 must
    // become the world's default of 10 idle steps, and -1 must become 0.
    for (dxBody* x : b)
    {
        x->flags |= dxBodyDisabled;
        x->adis_stepsleft = -4;
        x->adis_timeleft = -1;
        x->adis_left_contact = 1;
    }
    dBodyEnableStableGroup(b[1]);
    for (dxBody* x : b)
    {
        EXPECT_EQ(x->flags & dxBodyDisabled, 0u);
        EXPECT_EQ(x->adis_stepsleft, 10);
        EXPECT_EQ(x->adis_timeleft, 0);
        EXPECT_EQ(x->group_next, nullptr);
        EXPECT_EQ(x->adis_left_contact, 1) << "not touched";
    }

    // Outside a group only the disabled flag changes.
    dxBody* lone = dBodyCreate(m_pWorld);
    lone->flags |= dxBodyDisabled;
    lone->adis_stepsleft = -4;
    dBodyEnableStableGroup(lone);
    EXPECT_EQ(lone->flags & dxBodyDisabled, 0u);
    EXPECT_EQ(lone->adis_stepsleft, -4);

    // Unlike the group call above, dBodyEnable restarts the step counter of a lone body too.
    dBodyEnable(lone);
    EXPECT_EQ(lone->adis_stepsleft, 10);
}

TEST_F(dxBodyTest, SetRotationOfAZeroMatrixGivesTheIdentity)
{
    dxBody* b = dBodyCreate(m_pWorld);
    dMatrix3 R;
    // Turn the body first, so that the identity found later cannot be left over from its creation.
    // For 0.5 rad about y, R[2] is sin 0.5, about 0.479.
    dRFromAxisAndAngle(R, 0, 1, 0, 0.5f);
    dBodySetRotation(b, R);
    EXPECT_NEAR(b->R[2], R[2], 1e-6f);

    const dMatrix3 zero = {};
    dBodySetRotation(b, zero);
    EXPECT_EQ(b->q[0], 1);
    EXPECT_EQ(b->q[1], 0);
    dMatrix3 I;
    dRSetIdentity(I);
    // dMatrix3 is stored as three rows of four values, hence twelve.
    for (int i = 0; i < 12; i++)
        EXPECT_EQ(b->R[i], I[i]);
}

// Bad tuning data must not reach the solver: the body keeps its previous mass.
TEST_F(dxBodyTest, SetMassRefusesInvalidOrNonFiniteMass)
{
    dxBody* b = dBodyCreate(m_pWorld);
    dMass m;
    dMassSetZero(&m);
    // Elements 0, 5 and 10 are the diagonal of the inertia matrix. Mass 4 gives invMass 1/4, and
    // I[5] = 4 gives invI[5] = 1/4.
    m.mass = 4;
    m.I[0] = 2;
    m.I[5] = 4;
    m.I[10] = 8;
    dBodySetMass(b, &m);
    EXPECT_EQ(b->invMass, 0.25f);
    EXPECT_FLOAT_EQ(b->invI[5], 0.25f);

    struct sCase
    {
        const char* m_pName;
        dReal m_fMass;
        dReal m_fInertia;
    };
    const sCase cases[] = {{"zero", 0, 1},
                           {"negative", -2, 1},
                           {"NaN", NAN, 1},
                           {"infinite", INFINITY, 1},
                           {"NaN inertia", 1, NAN},
                           {"flat inertia", 1, 0},
                           {"infinite inertia", 1, INFINITY}};
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        // Each case starts from the good mass and replaces only the mass and the last diagonal
        // element. The body is not reset between cases, so a single accepted value would show in
        // the checks below.
        dMass bad = m;
        bad.mass = c.m_fMass;
        bad.I[10] = c.m_fInertia;
        dBodySetMass(b, &bad);
        EXPECT_EQ(b->mass.mass, 4);
        EXPECT_EQ(b->invMass, 0.25f);
    }
}

TEST_F(dxBodyTest, DestroyingAJointedBodyLeavesTheJointUnattached)
{
    dxBody* a = dBodyCreate(m_pWorld);
    dxBody* b = dBodyCreate(m_pWorld);
    dxJoint* j = dJointCreateHinge(m_pWorld, nullptr);
    dJointAttach(j, a, b);
    // Destroying one end frees both: node 1 loses b as well, and b's joint list becomes empty. The
    // joint itself stays in the world's list and count.
    dBodyDestroy(a);
    EXPECT_EQ(m_pWorld->nj, 1);
    EXPECT_EQ(m_pWorld->firstjoint, j);
    EXPECT_EQ(j->node[0].body, nullptr);
    EXPECT_EQ(j->node[1].body, nullptr);
    EXPECT_EQ(b->firstjoint, nullptr);
}

TEST(dxWorld, DestroyReleasesEverythingAndWarnsOfGroupedJoints)
{
    cTestCoreServices services;
    // Taken before the world and the group exist, so the comparison at the end covers both.
    const uint32_t blocks0 = lcMemoryManager::g_pMemory->GetLiveBlockCount();
    dxWorld* w = dWorldCreate();
    dxJointGroup* g = dJointGroupCreate();
    dxBody* a = dBodyCreate(w);
    dxBody* b = dBodyCreate(w);
    // Two joints without a group, then two contacts in group g. The world frees the first two with
    // itself, while the grouped ones outlive it and cause one warning each.
    dJointAttach(dJointCreateBall(w, nullptr), a, b);
    dJointAttach(dJointCreateHinge(w, nullptr), a, nullptr);
    dContact c = {};
    dJointAttach(dJointCreateContact(w, g, &c), a, b);
    dJointAttach(dJointCreateContact(w, g, &c), b, nullptr);
    w->gravity[1] = -9.81f;
    dxProcessIslands(w, 0.01f); // leaves step scratch behind in the world

    testing::internal::CaptureStderr();
    dWorldDestroy(w);
    std::string err = testing::internal::GetCapturedStderr();
    const std::string line = "\nODE Message: warning: destroying world containing grouped joints\n";
    EXPECT_EQ(err, line + line) << "once per grouped joint";

    // The group still owns its (deactivated) joints; emptying must skip them.
    dJointGroupEmpty(g);
    dJointGroupDestroy(g);
    EXPECT_EQ(lcMemoryManager::g_pMemory->GetLiveBlockCount(), blocks0);
}

// Geoms outlive the bodies they were bound to: they keep the last pose, with no body.
TEST(dxWorld, DestroyingBodiesDetachesTheirGeoms)
{
    cTestCoreServices services;
    dxWorld* w = dWorldCreate();
    dxBody* a = dBodyCreate(w);
    dxBody* b = dBodyCreate(w);
    dxGeom* ga1 = dCreateSphere(nullptr, 1);
    dxGeom* ga2 = dCreateBox(nullptr, 1, 1, 1);
    dxGeom* gb = dCreateSphere(nullptr, 1);
    // Two geoms share body a, so destroying it must detach its whole geom list and not just the
    // first entry. Geom gb covers the other route, where the body goes with its world.
    dGeomSetBody(ga1, a);
    dGeomSetBody(ga2, a);
    dGeomSetBody(gb, b);
    dBodySetPosition(a, 1, 2, 3);
    dBodySetPosition(b, 4, 5, 6);
    dMatrix3 R;
    dRFromAxisAndAngle(R, 0, 1, 0, 0.5f);
    dBodySetRotation(a, R);

    dBodyDestroy(a);
    for (dxGeom* g : {ga1, ga2})
    {
        EXPECT_EQ(dGeomGetBody(g), nullptr);
        EXPECT_EQ(dGeomGetPosition(g)[2], 3);
        EXPECT_NEAR(dGeomGetRotation(g)[2], R[2], 1e-6f);
    }
    dWorldDestroy(w);
    EXPECT_EQ(dGeomGetBody(gb), nullptr);
    EXPECT_EQ(dGeomGetPosition(gb)[0], 4);
    dGeomDestroy(ga1);
    dGeomDestroy(ga2);
    dGeomDestroy(gb);
}
