/*
 * Builds solver rows for joints whose angles are measured about two or three axes, plus an empty
 * joint that asks for none. For the first two kinds, GetInfo1 measures the angles, marks the stops
 * that are reached and counts the rows; GetInfo2 then rebuilds the world axes and writes them.
 * addLimot skips idle axes and returns how many rows it wrote, so rows stay packed and have to
 * agree with the earlier count.
 */
#include "joint.h"

#include <cmath>

#include "memory.h"

// Universal, null and angular-motor joints. No entry point creates them; they complete the
// class numbering so that every type honours the row contract.

namespace
{
dxBody* body1(const dxJoint* j)
{
    return j->node[0].body;
}
dxBody* body2(const dxJoint* j)
{
    return j->node[1].body;
}

// One stop within pi of zero is enough: lostop 0 with an infinite histop is active, while the
// initial infinite pair is not. Crossed stops count as none.
bool rotationalStopsActive(const dxJointLimitMotor& l)
{
    return (l.lostop >= -dPI || l.histop <= dPI) && l.lostop <= l.histop;
}

void getUniversalAxes(dxJointUniversal* u, dReal* a1, dReal* a2)
{
    dMultiply0_331(a1, body1(u)->R, u->axis1);
    if (body2(u))
        dMultiply0_331(a2, body2(u)->R, u->axis2);
    else
        dCopyVector3(a2, u->axis2);
}

// The quaternion of the frame whose first column is a and second the part of b normal to a.
void crossFrame(const dReal* a, const dReal* b, dQuaternion q)
{
    dMatrix3 R;
    dRSetIdentity(R);
    dRFrom2Axes(R, a[0], a[1], a[2], b[0], b[1], b[2]);
    dRtoQ(R, q);
}
} // namespace

// ---- universal ----

dReal getUniversalAngle1(dxJointUniversal* u)
{
    if (!body1(u))
        return 0;
    dReal a1[3];
    dReal a2[3];
    getUniversalAxes(u, a1, a2);
    dQuaternion qcross;
    crossFrame(a1, a2, qcross);
    dQuaternion qq;
    dQuaternion r;
    // dQMultiply1 inverts its first operand and dQMultiply2 its second, so r is the cross frame
    // seen from body 1 with the reference qrel1 taken out. What is left is the turn about axis 1.
    dQMultiply1(qq, body1(u)->q, qcross);
    dQMultiply2(r, qq, u->qrel1);
    return getHingeAngleFromRelativeQuat(r, u->axis1);
}

dReal getUniversalAngle2(dxJointUniversal* u)
{
    if (!body1(u))
        return 0;
    dReal a1[3];
    dReal a2[3];
    getUniversalAxes(u, a1, a2);
    dQuaternion qcross;
    // The axes are swapped so that axis 2, the one this angle is measured about, becomes the
    // frame's first column.
    crossFrame(a2, a1, qcross);
    dQuaternion r;
    if (body2(u))
    {
        dQuaternion qq;
        dQMultiply1(qq, body2(u)->q, qcross);
        dQMultiply2(r, qq, u->qrel2);
    }
    else
    {
        dQMultiply2(r, qcross, u->qrel2);
    }
    return -getHingeAngleFromRelativeQuat(r, u->axis2);
}

static void universalInit(dxJoint* j)
{
    dxJointUniversal* u = static_cast<dxJointUniversal*>(j);
    dSetZero(u->anchor1, 4);
    dSetZero(u->anchor2, 4);
    dSetZero(u->axis1, 4);
    u->axis1[0] = 1;
    dSetZero(u->axis2, 4);
    u->axis2[1] = 1;
    dSetZero(u->qrel1, 4);
    dSetZero(u->qrel2, 4);
    u->limot1.init(j->world);
    u->limot2.init(j->world);
}

static void universalGetInfo1(dxJoint* j, dxJoint::Info1* info)
{
    dxJointUniversal* u = static_cast<dxJointUniversal*>(j);
    info->m = 4;
    info->nub = 4;
    bool active1 = rotationalStopsActive(u->limot1);
    bool active2 = rotationalStopsActive(u->limot2);
    // addLimot reads these later; a stop reached in an earlier step would otherwise keep its row.
    u->limot1.limit = 0;
    u->limot2.limit = 0;
    if ((active1 || active2) && body1(j))
    {
        dReal angle1 = getUniversalAngle1(u);
        dReal angle2 = getUniversalAngle2(u);
        if (active1)
            u->limot1.testRotationalLimit(angle1);
        if (active2)
            u->limot2.testRotationalLimit(angle2);
    }
    if (u->limot1.limit || u->limot1.fmax > 0)
        info->m++;
    if (u->limot2.limit || u->limot2.fmax > 0)
        info->m++;
}

static void universalGetInfo2(dxJoint* j, dxJoint::Info2* info)
{
    dxJointUniversal* u = static_cast<dxJointUniversal*>(j);
    const int s = info->rowskip;
    const dReal k = info->fps * info->erp;
    setBall(j, info, u->anchor1, u->anchor2);
    dReal a1[4];
    dReal a2[4];
    getUniversalAxes(u, a1, a2);
    dReal kk = dDot(a1, a2);
    dReal d[3];
    // d is a2 without its part along a1. The vector pv, normal to both axes, is the direction
    // about which they could leave their right angle.
    for (int i = 0; i < 3; i++)
        d[i] = a2[i] - kk * a1[i];
    dReal pv[4];
    dCross(pv, a1, d);
    pv[3] = 0;
    dNormalise3(pv);
    for (int i = 0; i < 3; i++)
    {
        info->J1a[3 * s + i] = pv[i];
        if (body2(j))
            info->J2a[3 * s + i] = -pv[i];
    }
    // kk is the cosine between the axes and is zero at a right angle. At 80 degrees it is about
    // 0.17, and the negative target opens the angle again.
    info->c[3] = -k * kk;
    int r = 4 + u->limot1.addLimot(j, info, 4, a1, 1);
    u->limot2.addLimot(j, info, r, a2, 1);
}

dxJointClass dx_universal_class = {sizeof(dxJointUniversal), &universalInit, &universalGetInfo1,
                                   &universalGetInfo2, dJointTypeUniversal};

// ---- null ----

static void nullGetInfo1(dxJoint*, dxJoint::Info1* info)
{
    // With zero rows there is nothing for the second pass to fill, so that pass reports an error
    // if it is reached.
    info->m = 0;
    info->nub = 0;
}

static void nullGetInfo2(dxJoint*, dxJoint::Info2*)
{
    dDebug(0, "this should never get called");
}

dxJointClass dx_null_class = {sizeof(dxJointNull), nullptr, &nullGetInfo1, &nullGetInfo2,
                              dJointTypeNull};

// ---- angular motor ----

static void amotorInit(dxJoint* j)
{
    dxJointAMotor* a = static_cast<dxJointAMotor*>(j);
    a->num = 0;
    a->mode = dAMotorUser;
    for (int i = 0; i < 3; i++)
    {
        a->rel[i] = 0;
        dSetZero(a->axis[i], 4);
        a->limot[i].init(j->world);
        a->angle[i] = 0;
    }
    dSetZero(a->reference1, 4);
    dSetZero(a->reference2, 4);
}

static void amotorComputeGlobalAxes(dxJointAMotor* a, dReal ax[3][4])
{
    dxBody* b1 = body1(a);
    dxBody* b2 = body2(a);
    if (a->mode == dAMotorEuler)
    {
        dMultiply0_331(ax[0], b1->R, a->axis[0]);
        if (b2)
            dMultiply0_331(ax[2], b2->R, a->axis[2]);
        else
            dCopyVector3(ax[2], a->axis[2]);
        // The middle axis is derived as the common normal of the outer two. They need not be
        // perpendicular, so the product has to be normalised.
        dCross(ax[1], ax[2], ax[0]);
        ax[1][3] = 0;
        dNormalise3(ax[1]);
        return;
    }
    for (int i = 0; i < 3; i++)
    {
        // Here rel 1 means body 1's frame and 2 means body 2's. Other values, and 2 without a
        // second body, are taken as world axes.
        if (a->rel[i] == 1)
            dMultiply0_331(ax[i], b1->R, a->axis[i]);
        else if (a->rel[i] == 2 && b2)
            dMultiply0_331(ax[i], b2->R, a->axis[i]);
        else
            dCopyVector3(ax[i], a->axis[i]);
    }
}

static void amotorComputeEulerAngles(dxJointAMotor* a, dReal ax[3][4])
{
    dReal rf1[3];
    dReal rf2[3];
    dMultiply0_331(rf1, body1(a)->R, a->reference1);
    if (body2(a))
        dMultiply0_331(rf2, body2(a)->R, a->reference2);
    else
        dCopyVector3(rf2, a->reference2);
    dReal t[3];
    dCross(t, ax[0], rf1);
    // Angle 0 is zero when axis 2 lies along rf1, angle 1 when axis 2 is perpendicular to axis 0,
    // and angle 2 when rf2 lies along axis 1 cross axis 2.
    a->angle[0] = -dAtan2(dDot(ax[2], t), dDot(ax[2], rf1));
    dCross(t, ax[0], ax[1]);
    a->angle[1] = -dAtan2(dDot(ax[2], ax[0]), dDot(ax[2], t));
    dCross(t, ax[1], ax[2]);
    a->angle[2] = -dAtan2(dDot(rf2, ax[1]), dDot(rf2, t));
}

static void amotorGetInfo1(dxJoint* j, dxJoint::Info1* info)
{
    dxJointAMotor* a = static_cast<dxJointAMotor*>(j);
    info->m = 0;
    info->nub = 0;
    if (!body1(j))
        return;
    if (a->mode == dAMotorEuler)
    {
        dReal ax[3][4];
        amotorComputeGlobalAxes(a, ax);
        amotorComputeEulerAngles(a, ax);
    }
    for (int i = 0; i < a->num && i < 3; i++)
    {
        // Outside Euler mode nothing here measures the angle, so the value stored in the joint is
        // tested as it stands.
        a->limot[i].testRotationalLimit(a->angle[i]);
        if (a->limot[i].limit || a->limot[i].fmax > 0)
            info->m++;
    }
}

static void amotorGetInfo2(dxJoint* j, dxJoint::Info2* info)
{
    dxJointAMotor* a = static_cast<dxJointAMotor*>(j);
    dReal ax[3][4];
    amotorComputeGlobalAxes(a, ax);
    dReal rows[3][4];
    if (a->mode == dAMotorEuler)
    {
        // Each row is perpendicular to the other two axes, so a spin about those does not show up
        // in it. With plain ax[0], a turn about axis 2 would leak in whenever the two are not at a
        // right angle.
        dCross(rows[0], ax[1], ax[2]);
        dCopyVector3(rows[1], ax[1]);
        dCross(rows[2], ax[0], ax[1]);
    }
    else
    {
        for (int i = 0; i < 3; i++)
            dCopyVector3(rows[i], ax[i]);
    }
    int r = 0;
    for (int i = 0; i < a->num && i < 3; i++)
        r += a->limot[i].addLimot(j, info, r, rows[i], 1);
}

dxJointClass dx_amotor_class = {sizeof(dxJointAMotor), &amotorInit, &amotorGetInfo1,
                                &amotorGetInfo2, dJointTypeAMotor};
