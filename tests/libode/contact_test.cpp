/*
 * Checks how a contact joint turns its surface settings into constraint rows, and how such
 * contacts behave in a running simulation. The row tests fill a dContact, create a joint from it,
 * attach the bodies and then call rows.build, whose results they compare with hand-computed
 * values. Attaching has to come before building, because the rows depend on which bodies are
 * present and in which order. The last test steps a world with fresh contacts until its box is
 * disabled.
 */
#include "joint.h"

#include <gtest/gtest.h>

#include "coreservices.h"
#include "odetest.h"

namespace
{
struct dxJointContactTest : testing::Test
{
    // Declared before the world so that it is constructed first and is still alive when the
    // destructor body calls dWorldDestroy.
    cTestCoreServices m_tServices;
    dxWorld* m_pWorld = dWorldCreate();
    dxBody* m_pA = dBodyCreate(m_pWorld);
    dxBody* m_pB = dBodyCreate(m_pWorld);
    ~dxJointContactTest() override { dWorldDestroy(m_pWorld); }

    // Everything not set here is zero, including the position and fdir1. The normal is +y, so body
    // A approaches when it moves towards -y.
    dContact contact(int mode, dReal mu, dReal mu2 = 0)
    {
        dContact c = {};
        c.surface.mode = mode;
        c.surface.mu = mu;
        c.surface.mu2 = mu2;
        c.geom.normal[1] = 1;
        c.geom.depth = 0.01f;
        return c;
    }
};
} // namespace

TEST_F(dxJointContactTest, RowCountsAndFrictionBounds)
{
    struct sCase
    {
        const char* m_pName;
        int m_iMode;
        dReal m_fMu;
        dReal m_fMu2;
        int m_iRows;
        int m_iNub;
        dReal m_fBound1;
        dReal m_fBound2;
    };
    // Row 0 is the normal, and each friction direction with a positive coefficient adds one.
    // Without dContactMu2, mu serves both directions, so 0.5 gives 1 + 2 = 3 rows; with it, mu 1
    // and mu2 -3 give 2, since the negative value counts as zero. The nub value is 2 when an
    // infinite mu covers both directions.
    const sCase cases[] = {
        {"no friction", 0, 0, 0, 1, 0, 0, 0},
        {"negative mu is zero", 0, -1, 0, 1, 0, 0, 0},
        {"one mu", 0, 0.5f, 0, 3, 0, 0.5f, 0.5f},
        {"infinite mu is unbounded", 0, dInfinity, 0, 3, 2, dInfinity, dInfinity},
        {"mu2 only: direction 1 bound 0", dContactMu2, 0, 0.5f, 2, 0, 0, 0},
        {"mu only with mu2 flag", dContactMu2, 1, 0, 2, 0, 1, 0},
        {"both", dContactMu2, 1, 0.25f, 3, 0, 1, 0.25f},
        {"negative mu2 is zero", dContactMu2, 1, -3, 2, 0, 1, 0},
    };
    sOdeRows rows;
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        dContact ct = contact(c.m_iMode, c.m_fMu, c.m_fMu2);
        dxJoint* j = dJointCreateContact(m_pWorld, nullptr, &ct);
        dJointAttach(j, m_pA, m_pB);
        rows.build(j, 100, 0.2f);
        EXPECT_EQ(rows.info1.m, c.m_iRows);
        EXPECT_EQ(rows.info1.nub, c.m_iNub);
        // The normal force may only push the bodies apart, so its lower bound is 0 and its upper
        // bound infinite.
        EXPECT_EQ(rows.lo[0], 0);
        EXPECT_EQ(rows.hi[0], dInfinity);
        if (c.m_iRows >= 2)
        {
            EXPECT_EQ(rows.hi[1], c.m_fBound1);
            EXPECT_EQ(rows.lo[1], -c.m_fBound1);
        }
        if (c.m_iRows >= 3)
        {
            EXPECT_EQ(rows.hi[2], c.m_fBound2);
        }
        dJointDestroy(j);
    }
}

TEST_F(dxJointContactTest, DepthSurfaceLayerMaxVelAndBounce)
{
    struct sCase
    {
        const char* m_pName;
        dReal m_fDepth;
        dReal m_fMinDepth;
        dReal m_fMaxVel;
        dReal m_fApproach; // speed of body A towards body B
        int m_iMode;
        dReal m_fExpected;
    };
    // The expected value is 100 * erp * (depth - min_depth), not below 0 and capped at max_vel:
    // depth 1 would give 100 * 0.2 * 1 = 20, which is cut to 0.5. An approach speed of 2 with
    // bounce 0.5 asks for 1, while 0.05 stays under the bounce_vel threshold of 0.1.
    const sCase cases[] = {
        {"plain erp correction", 0.01f, 0, dInfinity, 0, 0, 100 * 0.2f * 0.01f},
        {"inside the surface layer", 0.01f, 0.02f, dInfinity, 0, 0, 0},
        {"surface layer subtracted", 0.03f, 0.02f, dInfinity, 0, 0, 100 * 0.2f * 0.01f},
        {"capped by max_vel", 1, 0, 0.5f, 0, 0, 0.5f},
        {"bounce", 0, 0, dInfinity, 2, dContactBounce, 1},
        {"too slow to bounce", 0, 0, dInfinity, 0.05f, dContactBounce, 0},
        {"soft erp", 0.01f, 0, dInfinity, 0, dContactSoftERP, 100 * 0.5f * 0.01f},
    };
    sOdeRows rows;
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        // The world and body A outlive each iteration, so every case has to set these values
        // again.
        m_pWorld->contactp.min_depth = c.m_fMinDepth;
        m_pWorld->contactp.max_vel = c.m_fMaxVel;
        m_pA->lvel[1] = -c.m_fApproach;
        dContact ct = contact(c.m_iMode, 0);
        ct.geom.depth = c.m_fDepth;
        // Set for every case, but soft_erp counts only with its mode flag: without dContactSoftERP
        // the plain case still uses the 0.2 passed to build.
        ct.surface.bounce = 0.5f;
        ct.surface.bounce_vel = 0.1f;
        ct.surface.soft_erp = 0.5f;
        dxJoint* j = dJointCreateContact(m_pWorld, nullptr, &ct);
        dJointAttach(j, m_pA, m_pB);
        rows.build(j, 100, 0.2f);
        EXPECT_NEAR(rows.c[0], c.m_fExpected, 1e-5f);
        dJointDestroy(j);
    }
}

TEST_F(dxJointContactTest, StaticAndReversedContactsAndFrictionDirection)
{
    dBodySetPosition(m_pA, 0, 1, 0);
    dContact ct = contact(dContactFDir1 | dContactApprox1_1 | dContactSoftCFM, 1);
    // Relative to the body at (0, 1, 0) this point is c1 = (1, -1, 0), and its cross product with
    // the normal (0, 1, 0) is (0, 0, 1), hence the 1 expected in entry 5.
    ct.geom.pos[0] = 1;
    ct.fdir1[0] = 1;
    ct.surface.soft_cfm = 0.25f;
    dxJoint* j = dJointCreateContact(m_pWorld, nullptr, &ct);
    dJointAttach(j, m_pA, nullptr);
    sOdeRows rows;
    rows.build(j, 100, 0.2f);
    ASSERT_EQ(rows.info1.m, 3);
    for (int r = 0; r < 3; r++)
        for (int k = 6; k < 12; k++)
            EXPECT_EQ(rows.row(r)[k], 0) << "no second body entries";
    // Entries 0 to 2 of a row are the linear part of the attached body and 3 to 5 its angular
    // part.
    EXPECT_EQ(rows.row(0)[1], 1);
    EXPECT_EQ(rows.row(1)[0], 1) << "direction 1 is fdir1";
    EXPECT_EQ(rows.row(2)[2], -1) << "direction 2 is normal x fdir1";
    // dContactApprox1_1 ties the bound of direction 1 to row 0, the normal force. Direction 2
    // lacks its flag, so -1 marks its bound as independent.
    EXPECT_EQ(rows.findex[1], 0);
    EXPECT_EQ(rows.findex[2], -1);
    EXPECT_EQ(rows.cfm[0], 0.25f);

    // Contact point (1, 0, 0) against body at (0, 1, 0): J1a = c1 x n.
    EXPECT_NEAR(rows.row(0)[5], 1, 1e-6f);

    // With only a second body, its entries still go in the first block, with the normal reversed.
    // Direction 2 is normal x fdir1, so its sign changes too.
    dJointAttach(j, nullptr, m_pA);
    rows.build(j, 100, 0.2f);
    EXPECT_EQ(rows.row(0)[1], -1) << "normal flipped when given as second body";
    EXPECT_EQ(rows.row(2)[2], 1);
}

// A box dropped with a slide and a spin onto a ground of hand-made contacts bounces, slides to a
// stop, and is put to sleep by the automatic-disable pass.
TEST_F(dxJointContactTest, BoxOnGroundComesToRestAndIsDisabled)
{
    dBodyDestroy(m_pA);
    dBodyDestroy(m_pB);
    m_pWorld->gravity[1] = -9.81f;
    m_pWorld->adis_mode = 1;
    dxBody* box = dBodyCreate(m_pWorld);
    dMass m;
    dMassSetZero(&m);
    m.mass = 2;
    // Cube of mass 2 and side 1: m * (1 + 1) / 12 = 1/3 on the diagonal, whose indices are 0, 5
    // and 10 because rows are four values wide.
    m.I[0] = m.I[5] = m.I[10] = 2 * (1.0f + 1.0f) / 12;
    dBodySetMass(box, &m);
    dBodySetPosition(box, 0, 1.5f, 0);
    box->lvel[0] = 2;
    box->avel[1] = 1;

    dSurfaceParameters surface = {};
    surface.mode = dContactBounce | dContactApprox1_1 | dContactApprox1_2;
    surface.mu = 0.6f;
    surface.bounce = 0.4f;
    surface.bounce_vel = 0.2f;
    const dReal half[3] = {0.5f, 0.5f, 0.5f};

    dxJointGroup* contacts = dJointGroupCreate();
    dReal peak = 0;
    bool bounced = false;
    int disabledAt = -1;
    for (int step = 0; step < 1000 && disabledAt < 0; step++)
    {
        // Contacts hold for one step only. Without emptying the group, joints from earlier
        // positions would pile up and keep acting on the box.
        dJointGroupEmpty(contacts);
        addBoxGroundContacts(m_pWorld, contacts, box, half, surface);
        // Read before the step so that a bounce shows as a reversal within it. Falling 1 m gives
        // about 4.4 m/s, and a bounce of 0.4 returns roughly 1.8, above the threshold of 1.
        dReal vy = box->lvel[1];
        dxProcessIslands(m_pWorld, 0.01f);
        if (vy < -1 && box->lvel[1] > 1)
            bounced = true;
        if (box->pos[1] > peak && bounced)
            peak = box->pos[1];
        if (box->flags & dxBodyDisabled)
            disabledAt = step;
    }
    // The group goes before the fixture destructor destroys the world its joints belong to.
    dJointGroupDestroy(contacts);
    EXPECT_TRUE(bounced);
    ASSERT_GE(disabledAt, 0) << "never came to rest";
    EXPECT_NEAR(box->pos[1], 0.5f, 0.01f);
    EXPECT_GT(box->pos[0], 0.1f) << "it slid";
    // Compared exactly, because a disabled body is expected to have its velocities cleared and not
    // merely small.
    EXPECT_EQ(box->lvel[0], 0);
    EXPECT_EQ(box->avel[1], 0);
    // Upright: the box's y axis is still vertical.
    EXPECT_GT(box->R[5], 0.999f);
}
