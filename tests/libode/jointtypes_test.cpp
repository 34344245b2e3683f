// Joint classes: ball, hinge, slider, hinge-2, fixed, universal, null, angular motor, and the
// limit-motor block they share.
#include "joint.h"

#include <gtest/gtest.h>

#include <cmath>

#include "coreservices.h"
#include "odetest.h"

namespace
{
// Gives each test a fresh world and leaves it to make its own bodies. The services are declared
// first so that they are ready before the world is created and still alive when the destructor
// destroys it. The aliases below share this fixture while giving each group of tests its own suite
// name.
struct sJointFixture : testing::Test
{
    cTestCoreServices m_tServices;
    dxWorld* m_pWorld = dWorldCreate();
    ~sJointFixture() override { dWorldDestroy(m_pWorld); }

    dxBody* body(dReal x, dReal y, dReal z)
    {
        dxBody* b = dBodyCreate(m_pWorld);
        dBodySetPosition(b, x, y, z);
        return b;
    }
    static dReal distance(const dReal* a, const dReal* b)
    {
        // Compares the first three floats only; the fourth float of a dVector3 is padding.
        dReal d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
        return dLength(d);
    }
};

using dxJointLimitMotorTest = sJointFixture;
using dxJointBallTest = sJointFixture;
using dxJointHingeTest = sJointFixture;
using dxJointSliderTest = sJointFixture;
using dxJointHinge2Test = sJointFixture;
using dxJointFixedTest = sJointFixture;
using dxJointUniversalTest = sJointFixture;
} // namespace

// A hanging chain of every long-lived joint type, stepped under gravity with spin and push:
// each joint must keep its constraint.
TEST_F(dxJointBallTest, ChainOfBallHingeSliderHinge2HoldsItsConstraints)
{
    // The bodies start in a row along x, one unit apart at height 10, and gravity pulls along
    // negative y.
    m_pWorld->gravity[1] = -9.81f;
    dxBody* a = body(0, 10, 0);
    dxBody* b = body(1, 10, 0);
    dxBody* c = body(2, 10, 0);
    dxBody* d = body(3, 10, 0);

    dxJoint* ball = dJointCreateBall(m_pWorld, nullptr);
    // Attaching comes before the anchor and axis calls, because those store world positions and
    // directions relative to the attached bodies as they stand at that moment.
    dJointAttach(ball, a, nullptr);
    dJointSetBallAnchor(ball, -0.5f, 10, 0);
    dxJoint* hinge = dJointCreateHinge(m_pWorld, nullptr);
    dJointAttach(hinge, a, b);
    dJointSetHingeAnchor(hinge, 0.5f, 10, 0);
    dJointSetHingeAxis(hinge, 0, 0, 1);
    dxJoint* slider = dJointCreateSlider(m_pWorld, nullptr);
    dJointAttach(slider, b, c);
    dJointSetSliderAxis(slider, 1, 0, 0);
    dxJoint* hinge2 = dJointCreateHinge2(m_pWorld, nullptr);
    dJointAttach(hinge2, c, d);
    dJointSetHinge2Anchor(hinge2, 3, 10, 0);
    dJointSetHinge2Axis1(hinge2, 0, 1, 0);
    dJointSetHinge2Axis2(hinge2, 0, 0, 1);

    // The spin of b is about the hinge axis and that of d about the wheel axis, both z. The push
    // on c is along z, out of the plane of the chain, so the joints are loaded sideways too.
    b->avel[2] = 2;
    d->avel[2] = 5;
    c->lvel[2] = 1;
    // 300 steps of 0.01 make three seconds of simulated time.
    for (int step = 0; step < 300; step++)
    {
        dxProcessIslands(m_pWorld, 0.01f);
        SCOPED_TRACE(step);

        dVector3 p1;
        dVector3 p2;
        dJointGetBallAnchor(ball, p1);
        // Without a second body, anchor2 holds the fixed world point, so it can be compared
        // directly with the anchor carried by body a.
        EXPECT_LT(distance(p1, static_cast<dxJointBall*>(ball)->anchor2), 0.02f);

        dxJointHinge* h = static_cast<dxJointHinge*>(hinge);
        getAnchor(hinge, p1, h->anchor1);
        getAnchor2(hinge, p2, h->anchor2);
        EXPECT_LT(distance(p1, p2), 0.02f);
        dVector3 ax1;
        dVector3 ax2;
        // Each axis is stored in the frame of its own body. Turned into world space they must stay
        // parallel; a dot product of 0.999 allows about 2.6 degrees between them.
        dMultiply0_331(ax1, a->R, h->axis1);
        dMultiply0_331(ax2, b->R, h->axis2);
        EXPECT_GT(dDot(ax1, ax2), 0.999f);

        // The slider keeps the relative rotation and stays on its axis.
        dxJointSlider* sl = static_cast<dxJointSlider*>(slider);
        dQuaternion qr;
        dQMultiply1(qr, b->q, c->q);
        // The absolute value is needed because q and -q describe the same rotation. The dot
        // product is the cosine of half the angle between the two rotations, so 0.9995 allows
        // about 3.6 degrees.
        EXPECT_GT(std::fabs(qr[0] * sl->qrel[0] + dDot(qr + 1, sl->qrel + 1)), 0.9995f);
        dReal rel[3] = {c->pos[0] - b->pos[0], c->pos[1] - b->pos[1], c->pos[2] - b->pos[2]};
        dMultiply0_331(ax1, b->R, sl->axis1);
        dReal along = dDot(rel, ax1);
        // Subtracting the part along the axis leaves the sideways offset. At the start rel is (1,
        // 0, 0) and along is 1, so off is zero; sliding changes along but must not change off.
        dReal off[3] = {rel[0] - along * ax1[0], rel[1] - along * ax1[1], rel[2] - along * ax1[2]};
        EXPECT_LT(dLength(off), 0.02f);

        dxJointHinge2* h2 = static_cast<dxJointHinge2*>(hinge2);
        getAnchor(hinge2, p1, h2->anchor1);
        getAnchor2(hinge2, p2, h2->anchor2);
        EXPECT_LT(distance(p1, p2), 0.02f);
        // Stops at the first bad step, so one broken constraint does not repeat its failures for
        // the remaining steps.
        if (HasFailure())
            break;
    }
    // The chain really moved: it swung down from the horizontal.
    EXPECT_LT(d->pos[1], 9.0f);
}

TEST_F(dxJointLimitMotorTest, SetAcceptsOnlyValidParameters)
{
    dxJointLimitMotor l;
    l.init(m_pWorld);
    l.set(dParamFMax, 5);
    l.set(dParamFudgeFactor, 0.25f);
    struct sCase
    {
        const char* m_pName;
        int m_iNum;
        dReal m_fValue;
        dReal m_fFMax;
        dReal m_fFudge;
    };
    // The cases run in order on the same object, so each expected pair also includes what earlier
    // cases left behind. The last one expects fmax 0 because the case before it stored that. Both
    // ends of a valid range are shown to be accepted, zero for fmax and 1 for the fudge factor.
    const sCase cases[] = {
        {"negative fmax ignored", dParamFMax, -1, 5, 0.25f},
        {"NaN fmax ignored", dParamFMax, NAN, 5, 0.25f},
        {"fudge above 1 ignored", dParamFudgeFactor, 1.5f, 5, 0.25f},
        {"fudge below 0 ignored", dParamFudgeFactor, -0.1f, 5, 0.25f},
        {"suspension numbers ignored", dParamSuspensionERP, 0.9f, 5, 0.25f},
        {"negative number ignored", -1, 0.9f, 5, 0.25f},
        {"fmax zero accepted", dParamFMax, 0, 0, 0.25f},
        {"fudge 1 accepted", dParamFudgeFactor, 1, 0, 1},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        l.set(c.m_iNum, c.m_fValue);
        EXPECT_EQ(l.get(dParamFMax), c.m_fFMax);
        EXPECT_EQ(l.get(dParamFudgeFactor), c.m_fFudge);
    }
    // Reading a number this block does not hold gives 0.
    EXPECT_EQ(l.get(dParamSuspensionERP), 0);
    l.set(dParamLoStop, 3);
    l.set(dParamHiStop, -3);
    EXPECT_EQ(l.get(dParamLoStop), 3) << "no ordering check";
    // This value was never set here; it came from the world through init.
    EXPECT_EQ(l.get(dParamStopERP), m_pWorld->global_erp);
}

TEST_F(dxJointHingeTest, StopsDecideTheLimitRow)
{
    dxBody* a = body(0, 0, 0);
    dxBody* b = body(1, 0, 0);
    dxJoint* j = dJointCreateHinge(m_pWorld, nullptr);
    dJointAttach(j, a, b);
    dJointSetHingeAnchor(j, 0.5f, 0, 0);
    dJointSetHingeAxis(j, 0, 0, 1);
    dxJointLimitMotor& l = static_cast<dxJointHinge*>(j)->limot;
    sOdeRows rows;

    struct sCase
    {
        const char* m_pName;
        dReal m_fLo;
        dReal m_fHi;
        int m_iRows;
    };
    // Both bodies keep their starting rotation, so the hinge angle is 0 in every case. Five rows
    // hold the hinge itself, and a sixth appears only when the angle is at or past an active stop.
    // With stops -1 and 0 the angle sits on the high stop, giving 6 rows; with -3.2 and 1 it lies
    // between them, giving 5.
    const sCase cases[] = {
        {"locked at zero", 0, 0, 6},
        {"beyond pi never tested", -4, 4, 5},
        {"defaults", -dInfinity, dInfinity, 5},
        {"low stop inside pi is tested", -3.2f, 1, 5},
        {"at the high stop", -1, 0, 6},
        {"crossed stops are inactive", 1, -1, 5},
    };
    for (const sCase& c : cases)
    {
        SCOPED_TRACE(c.m_pName);
        l.set(dParamLoStop, c.m_fLo);
        l.set(dParamHiStop, c.m_fHi);
        rows.build(j, 100, 0.2f);
        EXPECT_EQ(rows.info1.m, c.m_iRows);
        // The limit row is not counted among the unbounded rows, even when the hinge is locked.
        EXPECT_EQ(rows.info1.nub, 5);
    }

    l.set(dParamLoStop, 0);
    l.set(dParamHiStop, 0);
    rows.build(j, 100, 0.2f);
    // Equal stops lock the hinge, so the row may push in both directions without bound.
    EXPECT_EQ(rows.lo[5], -dInfinity);
    EXPECT_EQ(rows.hi[5], dInfinity);
    // Entries 3 to 5 of a row act on the first body's rotation, so index 5 is its turn about z.
    EXPECT_EQ(rows.row(5)[5], 1) << "row 5 about the world z axis";

    // Stops removed after being at one: no stale row.
    l.set(dParamLoStop, -dInfinity);
    l.set(dParamHiStop, dInfinity);
    rows.build(j, 100, 0.2f);
    EXPECT_EQ(rows.info1.m, 5);
    EXPECT_EQ(rows.row(5)[5], 0);
}

TEST_F(dxJointHingeTest, PoweredAtTheLowStopPushesThroughTheAccumulators)
{
    dxBody* a = body(0, 0, 0);
    dxBody* b = body(1, 0, 0);
    dxJoint* j = dJointCreateHinge(m_pWorld, nullptr);
    dJointAttach(j, a, b);
    dJointSetHingeAnchor(j, 0.5f, 0, 0);
    dJointSetHingeAxis(j, 0, 0, 1);
    // Turn body 2 by +0.3 about z: the measured angle is -0.3, below a low stop of -0.2.
    dMatrix3 R;
    // The turn must come after the axis is set, because setting the axis records the current
    // relative rotation as angle zero.
    dRFromAxisAndAngle(R, 0, 0, 1, 0.3f);
    dBodySetRotation(b, R);
    EXPECT_NEAR(dJointGetHingeAngle(j), -0.3f, 1e-5f);

    dxJointLimitMotor& l = static_cast<dxJointHinge*>(j)->limot;
    // The high stop stays at its infinite default, so only the low stop can act.
    l.set(dParamLoStop, -0.2f);
    l.set(dParamVel, 2);
    l.set(dParamFMax, 10);
    l.set(dParamFudgeFactor, 0.5f);
    sOdeRows rows;
    // Built just once, because building the rows of a powered joint at a stop also adds torque to
    // the bodies, and a second build would add it again.
    rows.build(j, 100, 0.2f);
    ASSERT_EQ(rows.info1.m, 6);
    // The motor drives away from the stop, so its limit of 10 is scaled by the fudge factor 0.5.
    // The resulting 5 goes to the first body and -5 to the second.
    EXPECT_NEAR(a->tacc[2], 5, 1e-6f);
    EXPECT_NEAR(b->tacc[2], -5, 1e-6f);
    // A single stop may push the joint back inside but must not pull, so the force range is
    // one-sided.
    EXPECT_EQ(rows.lo[5], 0);
    EXPECT_EQ(rows.hi[5], dInfinity);
    // The angle is 0.1 below the stop: -0.3 - (-0.2) = -0.1. Rate 100 times error reduction 0.2
    // gives a gain of 20, so the target velocity is +2, back towards the stop.
    EXPECT_NEAR(rows.c[5], -(0.2f * 100 * (-0.1f)), 1e-4f);
    EXPECT_EQ(rows.cfm[5], l.stop_cfm);
}

TEST_F(dxJointHingeTest, AngleWrapsAtPiAndFlipsForAReversedJoint)
{
    dxBody* a = body(0, 0, 0);
    dxJoint* j = dJointCreateHinge(m_pWorld, nullptr);
    dJointAttach(j, a, nullptr);
    dJointSetHingeAxis(j, 0, 0, 1);
    dJointSetHingeAnchor(j, 0, 0, 0);
    dMatrix3 R;
    dRFromAxisAndAngle(R, 0, 0, 1, dPI - 0.01f);
    dBodySetRotation(a, R);
    EXPECT_NEAR(dJointGetHingeAngle(j), dPI - 0.01f, 1e-4f);
    // Just past half a turn the reported angle jumps to the negative end of its range: pi + 0.01
    // reads as -pi + 0.01.
    dRFromAxisAndAngle(R, 0, 0, 1, dPI + 0.01f);
    dBodySetRotation(a, R);
    EXPECT_NEAR(dJointGetHingeAngle(j), -dPI + 0.01f, 1e-4f);

    dxJoint* r = dJointCreateHinge(m_pWorld, nullptr);
    // The body returns to its unrotated pose before the second hinge is set up, so both hinges
    // measure from the same reference and can be compared below.
    dRSetIdentity(R);
    dBodySetRotation(a, R);
    dJointAttach(r, nullptr, a);
    dJointSetHingeAxis(r, 0, 0, 1);
    dRFromAxisAndAngle(R, 0, 0, 1, 0.5f);
    dBodySetRotation(a, R);
    // Both hinges hold the same body, which has turned by 0.5. The one attached with the body in
    // second place reports the opposite sign.
    EXPECT_NEAR(dJointGetHingeAngle(r), -dJointGetHingeAngle(j), 1e-6f);
    EXPECT_NEAR(dJointGetHingeAngle(r), -0.5f, 1e-5f);
}

TEST_F(dxJointSliderTest, AtRestPositionAndRowsAreZero)
{
    dxBody* a = body(1, 2, 3);
    dxBody* b = body(2, 2, 3);
    dMatrix3 R;
    dRFromAxisAndAngle(R, 1, 1, 0, 0.7f);
    // Body b is turned before the slider's axis is set, so the stored relative rotation is not the
    // identity. The rows must treat that tilted pose as the rest pose.
    dBodySetRotation(b, R);
    dxJoint* j = dJointCreateSlider(m_pWorld, nullptr);
    dJointAttach(j, a, b);
    dJointSetSliderAxis(j, 1, 0, 0);
    EXPECT_NEAR(dJointGetSliderPosition(j), 0, 1e-6f);
    sOdeRows rows;
    rows.build(j, 100, 0.2f);
    EXPECT_EQ(rows.info1.m, 5);
    // A right-hand side of zero in all five rows means the joint sees no error to correct.
    for (int r = 0; r < 5; r++)
        EXPECT_NEAR(rows.c[r], 0, 1e-4f) << r;

    // The position grows as the first body moves along the axis, so shifting a by +0.5 in x reads
    // as +0.5.
    dBodySetPosition(a, 1.5f, 2, 3);
    EXPECT_NEAR(dJointGetSliderPosition(j), 0.5f, 1e-6f);
    dxJointLimitMotor& l = static_cast<dxJointSlider*>(j)->limot;
    l.set(dParamHiStop, 0.25f);
    rows.build(j, 100, 0.2f);
    EXPECT_EQ(rows.info1.m, 6);
    // Limit 2 marks the high stop. The error is the overshoot, 0.5 - 0.25 = 0.25, and the upper
    // force bound of 0 lets the row push only back below the stop.
    EXPECT_EQ(l.limit, 2);
    EXPECT_NEAR(l.limit_err, 0.25f, 1e-6f);
    EXPECT_EQ(rows.hi[5], 0);
}

TEST_F(dxJointHinge2Test, RowsFollowTheMotorsAndStops)
{
    dxBody* car = body(0, 0, 0);
    dxBody* wheel = body(1, 0, 0);
    dxJoint* j = dJointCreateHinge2(m_pWorld, nullptr);
    dJointAttach(j, car, wheel);
    dJointSetHinge2Anchor(j, 1, 0, 0);
    dJointSetHinge2Axis1(j, 0, 1, 0);
    dJointSetHinge2Axis2(j, 0, 0, 1);
    dxJointHinge2* h = static_cast<dxJointHinge2*>(j);
    // c0 and s0 are the cosine and sine of the angle between the two axes; y and z are
    // perpendicular, hence 0 and 1.
    EXPECT_NEAR(h->c0, 0, 1e-6f);
    EXPECT_NEAR(h->s0, 1, 1e-6f);
    sOdeRows rows;
    rows.build(j, 100, 0.2f);
    // With no motor and no active stop, three rows hold the anchor and one holds the angle between
    // the axes.
    EXPECT_EQ(rows.info1.m, 4);

    h->limot2.set(dParamFMax, 3);
    h->limot2.set(dParamVel, 7);
    rows.build(j, 100, 0.2f);
    ASSERT_EQ(rows.info1.m, 5);
    EXPECT_NEAR(rows.row(4)[5], 1, 1e-6f) << "wheel axis takes row 4";
    // The right-hand side of a motor row is the wanted velocity.
    EXPECT_EQ(rows.c[4], 7);

    // Steering at a stop too: steering row 4, wheel row 5.
    h->limot1.set(dParamFMax, 1);
    // The steering angle is 0 here, so stops at 0 make the limit active. Motor and stop share one
    // row, so the count rises by one, to 6, and not by two.
    h->limot1.set(dParamLoStop, 0);
    h->limot1.set(dParamHiStop, 0);
    rows.build(j, 100, 0.2f);
    ASSERT_EQ(rows.info1.m, 6);
    EXPECT_NEAR(rows.row(4)[4], 1, 1e-6f);
    EXPECT_NEAR(rows.row(5)[5], 1, 1e-6f);

    // The value is exactly representable as a float, so the comparison below can be exact.
    h->susp_cfm = 0.125f;
    rows.build(j, 100, 0.2f);
    EXPECT_EQ(rows.cfm[0], 0.125f) << "suspension softens row 0";
}

TEST_F(dxJointHinge2Test, ParallelAxesKeepTheReferences)
{
    dxBody* car = body(0, 0, 0);
    dxBody* wheel = body(1, 0, 0);
    dxJoint* j = dJointCreateHinge2(m_pWorld, nullptr);
    dJointAttach(j, car, wheel);
    dJointSetHinge2Axis1(j, 0, 1, 0);
    dJointSetHinge2Axis2(j, 0, 0, 1);
    dxJointHinge2* h = static_cast<dxJointHinge2*>(j);
    dVector3 ref1;
    dVector3 ref2;
    // Copied out first, since the next axis call could overwrite the originals.
    dCopyVector3(ref1, h->ref1);
    dCopyVector3(ref2, h->ref2);
    // Axis 2 now equals axis 1. Their cross product is zero and gives no direction to build
    // references from, so the earlier ones must survive unchanged.
    dJointSetHinge2Axis2(j, 0, 1, 0);
    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ(h->ref1[i], ref1[i]);
        EXPECT_EQ(h->ref2[i], ref2[i]);
    }
}

// A hinge-2 tied to the static world (no second body) must not touch a missing body.
TEST_F(dxJointHinge2Test, MissingBodiesGiveNoRowsAndNoCrash)
{
    dxBody* car = body(0, 0, 0);
    dxJoint* h2 = dJointCreateHinge2(m_pWorld, nullptr);
    dJointAttach(h2, car, nullptr);
    dJointSetHinge2Anchor(h2, 1, 0, 0);
    dJointSetHinge2Axis1(h2, 0, 1, 0);
    dJointSetHinge2Axis2(h2, 0, 0, 1);
    EXPECT_EQ(dJointGetHinge2Angle1(h2), 0);
    // The nines are markers: the getter must leave the output alone when there is no second body.
    dVector3 axis = {9, 9, 9, 0};
    dJointGetHinge2Axis2(h2, axis);
    EXPECT_EQ(axis[0], 9);
    sOdeRows rows;
    rows.build(h2, 100, 0.2f);
    EXPECT_EQ(rows.info1.m, 0);

    // This slider is never attached, so here both bodies are missing.
    dxJoint* sl = dJointCreateSlider(m_pWorld, nullptr);
    dJointSetSliderAxis(sl, 1, 0, 0);
    EXPECT_EQ(dJointGetSliderPosition(sl), 0);
    rows.build(sl, 100, 0.2f);
    EXPECT_EQ(rows.info1.m, 0);

    car->lvel[0] = 1;
    dxProcessIslands(m_pWorld, 0.01f);
    // With no rows the joint does not hold the car, which moves freely: velocity 1 for 0.01
    // seconds is 0.01.
    EXPECT_NEAR(car->pos[0], 0.01f, 1e-6f);
}

TEST_F(dxJointFixedTest, WithoutSecondBodyPullsBackToTheStoredPosition)
{
    dxBody* a = body(1, 2, 3);
    dxJoint* j = dJointCreateFixed(m_pWorld, nullptr);
    dJointAttach(j, a, nullptr);
    // Stores the current position as the target, so it must come after the attach and before the
    // body is moved.
    dJointSetFixed(j);
    dBodySetPosition(a, 1.5f, 2, 3);
    sOdeRows rows;
    rows.build(j, 100, 0.2f);
    ASSERT_EQ(rows.info1.m, 6);
    // The gain is 100 * 0.2 = 20 and the body is 0.5 too far along x, so the row asks for a
    // velocity of -10.
    EXPECT_NEAR(rows.c[0], 20 * -0.5f, 1e-5f);
    EXPECT_NEAR(rows.c[1], 0, 1e-5f);
    // Each step corrects only a part of the error, so many steps are needed to come within 0.001.
    for (int i = 0; i < 100; i++)
        dxProcessIslands(m_pWorld, 0.01f);
    EXPECT_NEAR(a->pos[0], 1, 1e-3f);
}

TEST_F(dxJointUniversalTest, NullAndMotorClassesReportTheirRows)
{
    dxBody* a = body(0, 0, 0);
    dxBody* b = body(1, 0, 0);
    // The three joints below tie the same two bodies, but rows are built for one joint at a time,
    // so the others do not affect the counts.
    sOdeRows rows;

    dxJoint* u = createJoint(m_pWorld, nullptr, &dx_universal_class);
    dJointAttach(u, a, b);
    rows.build(u, 100, 0.2f);
    EXPECT_EQ(rows.info1.m, 4);
    EXPECT_EQ(dJointGetType(u), dJointTypeUniversal);
    EXPECT_NEAR(rows.row(3)[5], 1, 1e-6f) << "keeps x and y perpendicular: about z";
    // A motor on one of the two axes adds a single row to the four that hold the joint.
    static_cast<dxJointUniversal*>(u)->limot2.set(dParamFMax, 1);
    rows.build(u, 100, 0.2f);
    EXPECT_EQ(rows.info1.m, 5);

    dxJoint* n = createJoint(m_pWorld, nullptr, &dx_null_class);
    dJointAttach(n, a, b);
    rows.build(n, 100, 0.2f);
    EXPECT_EQ(rows.info1.m, 0);

    dxJoint* m = createJoint(m_pWorld, nullptr, &dx_amotor_class);
    dJointAttach(m, a, b);
    rows.build(m, 100, 0.2f);
    // An angular motor starts with no axes, so attaching it alone adds no rows.
    EXPECT_EQ(rows.info1.m, 0);
    dxJointAMotor* am = static_cast<dxJointAMotor*>(m);
    // One axis is switched on, tied to the first body by rel 1 and pointing along y. Index 4 of
    // the row, rotation about y, must therefore be 1, and the right-hand side is the motor
    // velocity 3.
    am->num = 1;
    am->rel[0] = 1;
    am->axis[0][1] = 1;
    am->limot[0].set(dParamFMax, 2);
    am->limot[0].set(dParamVel, 3);
    rows.build(m, 100, 0.2f);
    ASSERT_EQ(rows.info1.m, 1);
    EXPECT_EQ(rows.row(0)[4], 1);
    EXPECT_EQ(rows.c[0], 3);

    // The whole set steps without trouble (the null joint's rows are never asked for).
    dxProcessIslands(m_pWorld, 0.01f);
}
