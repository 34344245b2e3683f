// Whole scenes of the dynamics: bodies, joints and hand-made contacts stepped together, checked
// against what the physics says they must do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "coreservices.h"
#include "odetest.h"
#include "scenecar.h"

namespace
{
struct dxWorldSceneTest : testing::Test
{
    cTestCoreServices m_tServices;
    dxWorld* m_pWorld = dWorldCreate();
    dxJointGroup* m_pContacts = dJointGroupCreate();
    dxWorldSceneTest() { m_pWorld->gravity[1] = -9.81f; }
    ~dxWorldSceneTest() override
    {
        dJointGroupDestroy(m_pContacts);
        dWorldDestroy(m_pWorld);
    }

    dxBody* body(dReal mass, dReal inertia, dReal x, dReal y, dReal z)
    {
        dxBody* b = dBodyCreate(m_pWorld);
        dMass m;
        dMassSetZero(&m);
        m.mass = mass;
        m.I[0] = m.I[5] = m.I[10] = inertia;
        dBodySetMass(b, &m);
        dBodySetPosition(b, x, y, z);
        return b;
    }
};

dReal distance(const dReal* a, const dReal* b)
{
    const dReal d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return dSqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}
} // namespace

// A bob hanging from a fixed point, released at a small angle: the rod keeps its length and
// the swing keeps the period of 2 pi sqrt(L / g) (plus the bob's own small inertia).
TEST_F(dxWorldSceneTest, PendulumKeepsItsLengthAndPeriod)
{
    const dReal L = 1.5f, angle = 0.1f, h = 0.002f;
    const dReal anchor[3] = {0, 3, 0};
    for (int kind = 0; kind < 2; kind++)
    {
        SCOPED_TRACE(kind ? "hinge" : "ball");
        dxBody* bob = body(1, 1e-3f, anchor[0] + L * dSin(angle), anchor[1] - L * dCos(angle), 0);
        dxJoint* j = kind ? dJointCreateHinge(m_pWorld, nullptr) : dJointCreateBall(m_pWorld, nullptr);
        dJointAttach(j, bob, nullptr);
        if (kind)
        {
            dJointSetHingeAnchor(j, anchor[0], anchor[1], anchor[2]);
            dJointSetHingeAxis(j, 0, 0, 1);
        }
        else
            dJointSetBallAnchor(j, anchor[0], anchor[1], anchor[2]);

        // Upward crossings of x = 0 (moving towards +x) mark whole periods.
        std::vector<dReal> crossings;
        dReal worstLength = 0, widest = 0;
        dReal t = 0, prevX = bob->pos[0];
        for (int i = 0; i < 4000; i++)
        {
            dxProcessIslands(m_pWorld, h);
            t += h;
            const dReal x = bob->pos[0];
            if (prevX < 0 && x >= 0)
                crossings.push_back(t - h * x / (x - prevX));
            prevX = x;
            worstLength = std::max(worstLength, dFabs(distance(bob->pos, anchor) - L));
            widest = std::max(widest, dFabs(x));
        }
        ASSERT_GE(crossings.size(), 3u);
        const dReal period = (crossings.back() - crossings.front()) / dReal(crossings.size() - 1);
        const dReal expected = 2 * dPI * dSqrt((L * L + 1e-3f) / (9.81f * L));
        EXPECT_NEAR(period, expected, 0.01f * expected);
        EXPECT_LT(worstLength, 0.005f) << "the rod stretched";
        EXPECT_LT(widest, L * dSin(angle) * 1.02f) << "the swing gained energy";
        EXPECT_GT(widest, L * dSin(angle) * 0.9f) << "the swing died away";
        EXPECT_NEAR(bob->pos[2], 0, 1e-4f) << "left its plane";
        dJointDestroy(j);
        dBodyDestroy(bob);
    }
}

// A wheel on a hinge-2 joint under a chassis held in place: the steering motor turns it up to
// its stop and no further, the axle motor spins it at the asked speed, and the suspension
// gives under a load in proportion to it and springs back when it goes.
TEST_F(dxWorldSceneTest, Hinge2WheelSteersSpinsAndSuspends)
{
    m_pWorld->gravity[1] = 0;
    const dReal h = 0.01f;
    dxBody* chassis = body(10, 1, 0, 1, 0);
    dxJoint* hold = dJointCreateFixed(m_pWorld, nullptr);
    dJointAttach(hold, chassis, nullptr);
    dJointSetFixed(hold);
    dxBody* wheel = body(0.5f, 0.02f, 0.7f, 0.6f, 0.6f);
    auto* j = static_cast<dxJointHinge2*>(dJointCreateHinge2(m_pWorld, nullptr));
    dJointAttach(j, chassis, wheel);
    dJointSetHinge2Anchor(j, 0.7f, 0.6f, 0.6f);
    dJointSetHinge2Axis1(j, 0, 1, 0);
    dJointSetHinge2Axis2(j, 0, 0, 1);
    j->limot1.set(dParamLoStop, -0.4f);
    j->limot1.set(dParamHiStop, 0.4f);
    j->susp_erp = 0.4f;
    j->susp_cfm = 0.01f;

    // Steering: driven hard towards +, stopped at the high stop.
    j->limot1.set(dParamVel, 2);
    j->limot1.set(dParamFMax, 20);
    dReal steerMax = -1;
    for (int i = 0; i < 200; i++)
    {
        dxProcessIslands(m_pWorld, h);
        steerMax = std::max(steerMax, dJointGetHinge2Angle1(j));
    }
    EXPECT_NEAR(dJointGetHinge2Angle1(j), 0.4f, 0.03f);
    EXPECT_LT(steerMax, 0.45f) << "steered through its stop";
    // The other way round, then back to straight with the motor holding it.
    j->limot1.set(dParamVel, -2);
    for (int i = 0; i < 200; i++)
        dxProcessIslands(m_pWorld, h);
    EXPECT_NEAR(dJointGetHinge2Angle1(j), -0.4f, 0.03f);
    // Stops closed to zero lock it straight, as the rear wheels of a car are.
    j->limot1.set(dParamVel, 0);
    j->limot1.set(dParamLoStop, 0);
    j->limot1.set(dParamHiStop, 0);
    for (int i = 0; i < 50; i++)
        dxProcessIslands(m_pWorld, h);
    EXPECT_NEAR(dJointGetHinge2Angle1(j), 0, 0.01f);

    // Spinning about the axle (the second axis goes with the wheel); the motor speed is that of
    // the chassis relative to the wheel.
    j->limot2.set(dParamVel, 5);
    j->limot2.set(dParamFMax, 10);
    for (int i = 0; i < 100; i++)
        dxProcessIslands(m_pWorld, h);
    dVector3 axle;
    dJointGetHinge2Axis2(j, axle);
    EXPECT_NEAR(dDot(wheel->avel, axle), -5, 0.05f);
    EXPECT_NEAR(dJointGetHinge2Angle1(j), 0, 0.01f) << "spinning must not steer";
    j->limot2.set(dParamVel, 0);
    for (int i = 0; i < 100; i++)
        dxProcessIslands(m_pWorld, h);
    EXPECT_NEAR(dDot(wheel->avel, axle), 0, 0.05f);

    // Suspension: a spring of erp / (h cfm) along the steering axis.
    const dReal k = j->susp_erp / (h * j->susp_cfm);
    const dReal restY = wheel->pos[1];
    dReal give[2];
    for (int load = 0; load < 2; load++)
    {
        const dReal force = 20 * dReal(load + 1);
        for (int i = 0; i < 300; i++)
        {
            wheel->facc[1] = force;
            dxProcessIslands(m_pWorld, h);
        }
        give[load] = wheel->pos[1] - restY;
        EXPECT_NEAR(give[load], force / k, 0.3f * force / k) << "load " << force;
        EXPECT_NEAR(wheel->pos[0], 0.7f, 0.005f) << "gave sideways";
    }
    EXPECT_NEAR(give[1] / give[0], 2, 0.2f);
    for (int i = 0; i < 300; i++)
        dxProcessIslands(m_pWorld, h);
    EXPECT_NEAR(wheel->pos[1], restY, 1e-3f) << "did not spring back";
}

// A box set down on ground contacts stays where it was put, falls asleep once idle, and an
// added force wakes it and moves it.
TEST_F(dxWorldSceneTest, BoxRestsWithoutDriftSleepsAndWakesOnForce)
{
    m_pWorld->adis_mode = 1;
    dxBody* box = body(2, 2 * 2.0f / 12, 1, 0.5f, -2);
    box->flags |= dxBodyWakeOnForce;
    dSurfaceParameters surface = {};
    surface.mode = dContactApprox1_1 | dContactApprox1_2;
    surface.mu = 0.8f;
    const dReal half[3] = {0.5f, 0.5f, 0.5f};

    int sleptAt = -1;
    for (int step = 0; step < 400; step++)
    {
        dJointGroupEmpty(m_pContacts);
        addBoxGroundContacts(m_pWorld, m_pContacts, box, half, surface);
        dxProcessIslands(m_pWorld, 0.01f);
        ASSERT_NEAR(box->pos[0], 1, 1e-4f) << "drifted at step " << step;
        ASSERT_NEAR(box->pos[2], -2, 1e-4f) << "drifted at step " << step;
        ASSERT_NEAR(box->pos[1], 0.5f, 0.01f) << "step " << step;
        if (sleptAt < 0 && (box->flags & dxBodyDisabled))
            sleptAt = step;
    }
    ASSERT_GE(sleptAt, 0) << "never fell asleep";
    EXPECT_LT(sleptAt, 100);
    EXPECT_TRUE(box->flags & dxBodyDisabled) << "woke by itself";
    EXPECT_GT(box->R[5], 0.9999f);

    // A push well above what friction holds (mu m g = 15.7 N).
    for (int step = 0; step < 30; step++)
    {
        box->facc[0] = 40;
        dJointGroupEmpty(m_pContacts);
        addBoxGroundContacts(m_pWorld, m_pContacts, box, half, surface);
        dxProcessIslands(m_pWorld, 0.01f);
    }
    EXPECT_FALSE(box->flags & dxBodyDisabled);
    EXPECT_GT(box->pos[0], 1.05f) << "the push did not move it";
    EXPECT_NEAR(box->pos[1], 0.5f, 0.02f);
}

namespace
{
// Contacts of box 'upper' sitting on box 'lower' (both about upright, same half size): the
// upper box's bottom corners, held inside the lower box's top face, normal up.
void addStackContacts(dxWorld* w, dxJointGroup* g, dxBody* upper, dxBody* lower, dReal half,
                      const dSurfaceParameters& surface)
{
    const dReal top = lower->pos[1] + half;
    for (int corner = 0; corner < 4; corner++)
    {
        const dReal local[3] = {(corner & 1) ? half : -half, -half, (corner & 2) ? half : -half};
        dReal p[3];
        dMultiply0_331(p, upper->R, local);
        for (int i = 0; i < 3; i++)
            p[i] += upper->pos[i];
        if (p[1] > top + 0.005f)
            continue;
        dContact c;
        memset(&c, 0, sizeof(c));
        c.surface = surface;
        c.geom.pos[0] = std::clamp(p[0], lower->pos[0] - half, lower->pos[0] + half);
        c.geom.pos[1] = p[1];
        c.geom.pos[2] = std::clamp(p[2], lower->pos[2] - half, lower->pos[2] + half);
        c.geom.normal[1] = 1;
        c.geom.depth = top - p[1];
        dJointAttach(dJointCreateContact(w, g, &c), upper, lower);
    }
}
} // namespace

// Ten boxes stacked, each a little off the one below: the tower stands, every box stays on its
// place, level and unsunk.
TEST_F(dxWorldSceneTest, StackOfTenBoxesStaysStanding)
{
    const int k_COUNT = 10;
    const dReal half = 0.5f;
    dxBody* boxes[k_COUNT];
    dReal startX[k_COUNT];
    for (int i = 0; i < k_COUNT; i++)
    {
        startX[i] = (i % 2) ? 0.1f : 0;
        boxes[i] = body(1, 1.0f / 6, startX[i], half + dReal(i) * 2 * half, 0);
    }
    dSurfaceParameters surface = {};
    surface.mode = dContactApprox1_1 | dContactApprox1_2;
    surface.mu = 0.8f;
    const dReal halves[3] = {half, half, half};
    for (int step = 0; step < 600; step++)
    {
        dJointGroupEmpty(m_pContacts);
        addBoxGroundContacts(m_pWorld, m_pContacts, boxes[0], halves, surface);
        for (int i = 1; i < k_COUNT; i++)
            addStackContacts(m_pWorld, m_pContacts, boxes[i], boxes[i - 1], half, surface);
        dxProcessIslands(m_pWorld, 0.01f);
    }
    // The iterative solver is not converged on a tall stack and its generator restarts every
    // step, so the same bias each step makes the boxes creep (about 1 cm/s with 20 iterations):
    // standing means each box still well over the one below, level and at its height.
    for (int i = 0; i < k_COUNT; i++)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(boxes[i]->pos[0], startX[i], 0.25f);
        EXPECT_NEAR(boxes[i]->pos[2], 0, 0.25f);
        if (i > 0)
        {
            EXPECT_LT(dFabs(boxes[i]->pos[0] - boxes[i - 1]->pos[0]), half / 2);
            EXPECT_LT(dFabs(boxes[i]->pos[2] - boxes[i - 1]->pos[2]), half / 2);
        }
        EXPECT_NEAR(boxes[i]->pos[1], half + dReal(i) * 2 * half, 0.01f + 0.005f * dReal(i));
        EXPECT_GT(boxes[i]->R[5], 0.999f) << "tilted";
    }
}

// The car on a plane: motor torque on the wheels speeds it up, the front wheels turn it, the
// motors at zero speed brake it, and stopped it stays where it is.
TEST_F(dxWorldSceneTest, CarAcceleratesSteersBrakesAndStaysAtRest)
{
    dGeomID plane = dCreatePlane(nullptr, 0, 1, 0, 0);
    {
        sSceneCar car(plane, 0, sSceneCar::k_WHEEL_RADIUS, 0);
        const dReal h = 0.01f;
        for (int i = 0; i < 50; i++)
            car.step(h);
        EXPECT_LT(car.speed(), 0.01f) << "rolls away undriven";

        car.drive(12, 2);
        dReal lastSpeed = 0;
        for (int i = 0; i < 150; i++)
        {
            car.step(h);
            if (i % 10 == 9 && i < 40)
            {
                EXPECT_GT(car.speed(), lastSpeed) << "not speeding up at step " << i;
                lastSpeed = car.speed();
            }
        }
        EXPECT_GT(car.chassis->pos[0], 2.0f);
        EXPECT_NEAR(car.chassis->lvel[0], 12 * sSceneCar::k_WHEEL_RADIUS, 0.2f) << "top speed";
        EXPECT_NEAR(car.heading(), 0, 0.05f) << "pulls to one side";

        // A right turn, then the other way round.
        car.steer(0.3f);
        for (int i = 0; i < 200; i++)
        {
            car.step(h);
            ASSERT_LE(dFabs(dJointGetHinge2Angle1(car.hinges[0])), 0.52f) << "steered past its stop";
        }
        const dReal right = car.heading();
        EXPECT_GT(right, 0.5f) << "did not turn right";
        EXPECT_GT(car.chassis->pos[2], 0.5f);
        car.steer(-0.3f);
        for (int i = 0; i < 200; i++)
            car.step(h);
        EXPECT_LT(car.heading(), right - 0.5f) << "did not turn left";
        EXPECT_GT(car.chassis->R[5], 0.95f) << "rolled over in the turns";

        // Brakes: motors held at zero speed.
        car.steer(0);
        car.drive(0, 5);
        int stoppedAt = -1;
        for (int i = 0; i < 300 && stoppedAt < 0; i++)
        {
            car.step(h);
            if (car.speed() < 0.01f)
                stoppedAt = i;
        }
        ASSERT_GE(stoppedAt, 0) << "never stopped";
        EXPECT_LT(stoppedAt, 200);
        dReal at[3] = {car.chassis->pos[0], car.chassis->pos[1], car.chassis->pos[2]};
        for (int i = 0; i < 300; i++)
            car.step(h);
        EXPECT_LT(distance(car.chassis->pos, at), 0.01f) << "drifts while stopped";
        EXPECT_LT(car.speed(), 0.005f);
        EXPECT_NEAR(car.chassis->pos[1], sSceneCar::k_WHEEL_RADIUS + 0.45f, 0.1f);
        EXPECT_GT(car.chassis->R[5], 0.99f);
        EXPECT_GT(car.lastContacts, 3) << "not on its wheels";
    }
    dGeomDestroy(plane);
    dCloseCollisionKernel();
}
