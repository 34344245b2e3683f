/*
 * Holds bodies together by turning stored anchors, axes and rest poses into rows for a constraint
 * solver. Setters take world coordinates at the current pose and store them in body frames, so the
 * bodies must be attached and placed first. In a step, GetInfo1 counts the rows and marks reached
 * stops, then GetInfo2 rotates the stored values back to world space and fills the rows. The two
 * passes share the limit field of the limit-motor block, which helps decide whether an extra row
 * exists. Where a joint allows body 2 to be missing, that side is kept in world coordinates.
 */
#include "joint.h"

#include <cmath>

// Row builders of the ball, hinge, slider, hinge-2 and fixed joints, their setters and getters,
// and the limit-motor block. Body 1 is node 0's body, body 2 node 1's.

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

// Rows lie rowskip numbers apart: with rowskip 8, row 2 starts at index 16. A sign of -1 serves
// body 2 where the row measures a difference between the bodies.
void setRow(dReal* J, int row, int rowskip, const dReal* v, dReal sign = 1)
{
    J[row * rowskip + 0] = sign * v[0];
    J[row * rowskip + 1] = sign * v[1];
    J[row * rowskip + 2] = sign * v[2];
}

const dReal k_UNIT[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

} // namespace

// ---- shared helpers ----

void setAnchors(dxJoint* j, dReal x, dReal y, dReal z, dVector3 anchor1, dVector3 anchor2)
{
    dxBody* b1 = body1(j);
    if (b1)
    {
        // dMultiply1_331 multiplies by the transposed matrix, which takes a world offset into the
        // body frame. With an unrotated body 1 at (1,0,0), the world point (3,0,0) is stored as
        // (2,0,0).
        dReal q[3] = {x - b1->pos[0], y - b1->pos[1], z - b1->pos[2]};
        dMultiply1_331(anchor1, b1->R, q);
        dxBody* b2 = body2(j);
        if (b2)
        {
            q[0] = x - b2->pos[0];
            q[1] = y - b2->pos[1];
            q[2] = z - b2->pos[2];
            dMultiply1_331(anchor2, b2->R, q);
        }
        else
        {
            anchor2[0] = x;
            anchor2[1] = y;
            anchor2[2] = z;
        }
    }
    anchor1[3] = 0;
    anchor2[3] = 0;
}

void setAxes(dxJoint* j, dReal x, dReal y, dReal z, dReal* axis1, dReal* axis2)
{
    dxBody* b1 = body1(j);
    if (!b1)
        return;
    dReal u[4] = {x, y, z, 0};
    dNormalise3(u);
    // Either output may be null and is then skipped; the slider passes no second axis.
    if (axis1)
    {
        dMultiply1_331(axis1, b1->R, u);
        axis1[3] = 0;
    }
    if (axis2)
    {
        dxBody* b2 = body2(j);
        if (b2)
        {
            dMultiply1_331(axis2, b2->R, u);
        }
        else
        {
            axis2[0] = x;
            axis2[1] = y;
            axis2[2] = z;
        }
        axis2[3] = 0;
    }
}

void getAnchor(dxJoint* j, dVector3 result, const dVector3 anchor1)
{
    dxBody* b1 = body1(j);
    // Without body 1 the result keeps whatever the caller had in it.
    if (!b1)
        return;
    dMultiply0_331(result, b1->R, anchor1);
    for (int i = 0; i < 3; i++)
        result[i] += b1->pos[i];
}

void getAnchor2(dxJoint* j, dVector3 result, const dVector3 anchor2)
{
    dxBody* b2 = body2(j);
    if (b2)
    {
        dMultiply0_331(result, b2->R, anchor2);
        for (int i = 0; i < 3; i++)
            result[i] += b2->pos[i];
    }
    else
    {
        dCopyVector3(result, anchor2);
    }
}

void getAxis(dxJoint* j, dVector3 result, const dVector3 axis1)
{
    dxBody* b1 = body1(j);
    if (b1)
        dMultiply0_331(result, b1->R, axis1);
}

void computeRelativeRotation(dxJoint* j, dQuaternion qrel)
{
    dxBody* b1 = body1(j);
    if (!b1)
        return;
    dxBody* b2 = body2(j);
    if (b2)
    {
        // This is inverse(q1) times q2, body 2's rotation seen from body 1. The other branch is
        // the same with q2 as identity, since a unit quaternion is inverted by negating its vector
        // part.
        dQMultiply1(qrel, b1->q, b2->q);
    }
    else
    {
        qrel[0] = b1->q[0];
        qrel[1] = -b1->q[1];
        qrel[2] = -b1->q[2];
        qrel[3] = -b1->q[3];
    }
}

dReal getHingeAngleFromRelativeQuat(const dQuaternion q, const dVector3 axis)
{
    // A unit quaternion holds the cosine of half the angle in q[0] and the sine times the axis in
    // the rest, so s is the sine without its sign.
    dReal s = dSqrt(q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    dReal theta;
    // q and -q are the same rotation, so a vector part that points against the axis is handled by
    // negating q[0]. With q[0] at 0.707, a part of 0.707 along the axis gives pi/2; a part of
    // -0.707 gives 3pi/2, which wraps to -pi/2.
    if (q[1] * axis[0] + q[2] * axis[1] + q[3] * axis[2] >= 0)
        theta = 2 * dAtan2(s, q[0]);
    else
        theta = 2 * dAtan2(s, -q[0]);
    if (theta > dPI)
        theta -= 2 * dPI;
    // The quaternion turns body 1's frame into body 2's, but the angle reported is that of body 1
    // relative to body 2. It runs from -pi up to, but not including, pi.
    return -theta;
}

dReal getHingeAngle(dxBody* b1, dxBody* b2, const dVector3 axis, const dQuaternion qrest)
{
    dQuaternion qrel;
    dQuaternion q;
    if (b2)
    {
        dQMultiply1(qrel, b1->q, b2->q);
        // Multiplying by the inverse of qrest takes the rest pose out, so the angle is zero at the
        // pose where qrest was recorded. dQMultiply3 inverts both operands, which covers a missing
        // body 2.
        dQMultiply2(q, qrel, qrest);
    }
    else
    {
        dQMultiply3(q, b1->q, qrest);
    }
    return getHingeAngleFromRelativeQuat(q, axis);
}

// Rows 0-2: the anchor points of both bodies coincide.
void setBall(dxJoint* j, dxJoint::Info2* info, const dVector3 anchor1, const dVector3 anchor2)
{
    dxBody* b1 = body1(j);
    dxBody* b2 = body2(j);
    const int s = info->rowskip;
    // k turns a position error into a speed, with erp as the share of the error to remove in one
    // step. At fps 60 and erp 0.2, k is 12, and a gap of 0.01 asks for 0.12.
    const dReal k = info->fps * info->erp;
    dReal a1[3];
    dMultiply0_331(a1, b1->R, anchor1);
    dReal a2[3] = {0, 0, 0};
    if (b2)
        dMultiply0_331(a2, b2->R, anchor2);
    for (int i = 0; i < 3; i++)
    {
        dReal t[3];
        setRow(info->J1l, i, s, k_UNIT[i]);
        // The anchor's speed along a direction e is e dot v plus (a1 cross e) dot w, so this
        // product is the angular part of the row.
        dCross(t, a1, k_UNIT[i]);
        setRow(info->J1a, i, s, t);
        if (b2)
        {
            setRow(info->J2l, i, s, k_UNIT[i], -1);
            dCross(t, a2, k_UNIT[i]);
            setRow(info->J2a, i, s, t, -1);
            info->c[i] = k * (a2[i] + b2->pos[i] - a1[i] - b1->pos[i]);
        }
        else
        {
            info->c[i] = k * (anchor2[i] - a1[i] - b1->pos[i]);
        }
    }
}

// Rows 0-2 along a world unit axis and its plane space; row 0 takes its own erp.
void setBall2(dxJoint* j, dxJoint::Info2* info, const dVector3 anchor1, const dVector3 anchor2,
              const dReal* axis, dReal erp1)
{
    dxBody* b1 = body1(j);
    dxBody* b2 = body2(j);
    const int s = info->rowskip;
    const dReal k = info->fps * info->erp;
    dReal q1[3];
    dReal q2[3];
    // q1 and q2 complete the axis to a perpendicular triple. Movement along the axis then appears
    // in row 0 alone, which can be softened without loosening the other two.
    dPlaneSpace(axis, q1, q2);
    const dReal* dirs[3] = {axis, q1, q2};
    dReal a1[3];
    dMultiply0_331(a1, b1->R, anchor1);
    dReal a2[3] = {0, 0, 0};
    if (b2)
        dMultiply0_331(a2, b2->R, anchor2);
    dReal p1[3];
    dReal p2[3];
    for (int i = 0; i < 3; i++)
    {
        p1[i] = a1[i] + b1->pos[i];
        p2[i] = b2 ? a2[i] + b2->pos[i] : anchor2[i];
    }
    for (int r = 0; r < 3; r++)
    {
        dReal t[3];
        setRow(info->J1l, r, s, dirs[r]);
        dCross(t, a1, dirs[r]);
        setRow(info->J1a, r, s, t);
        if (b2)
        {
            setRow(info->J2l, r, s, dirs[r], -1);
            dCross(t, a2, dirs[r]);
            setRow(info->J2a, r, s, t, -1);
        }
    }
    info->c[0] = info->fps * erp1 * (dDot(axis, p2) - dDot(axis, p1));
    info->c[1] = k * (dDot(q1, p2) - dDot(q1, p1));
    info->c[2] = k * (dDot(q2, p2) - dDot(q2, p1));
}

// Three rows from 'start' that hold the rest relative rotation qrel.
void setFixedOrientation(dxJoint* j, dxJoint::Info2* info, const dQuaternion qrel, int start)
{
    dxBody* b1 = body1(j);
    dxBody* b2 = body2(j);
    const int s = info->rowskip;
    const dReal k = info->fps * info->erp;
    for (int i = 0; i < 3; i++)
    {
        setRow(info->J1a, start + i, s, k_UNIT[i]);
        if (b2)
            setRow(info->J2a, start + i, s, k_UNIT[i], -1);
    }
    dQuaternion qerr;
    if (b2)
    {
        dQuaternion qq;
        dQMultiply1(qq, b1->q, b2->q);
        dQMultiply2(qerr, qq, qrel);
    }
    else
    {
        dQMultiply3(qerr, b1->q, qrel);
    }
    // A negative q[0] describes the long way round, so the vector part is flipped to pick the
    // shorter turn. q[0] itself stays as it is because nothing reads it afterwards.
    if (qerr[0] < 0)
    {
        qerr[1] = -qerr[1];
        qerr[2] = -qerr[2];
        qerr[3] = -qerr[3];
    }
    dReal e[3];
    dMultiply0_331(e, b1->R, qerr + 1);
    // For a small error the vector part is about half the angle times the axis, hence the factor
    // 2: 0.1 rad gives 0.05, and doubling restores 0.1.
    for (int i = 0; i < 3; i++)
        info->c[start + i] = 2 * k * e[i];
}

// ---- limit-motor block ----

void dxJointLimitMotor::init(const dxWorld* world)
{
    vel = 0;
    fmax = 0;
    // Infinite stops and zero force leave the block idle, so a new joint gets no extra row. The
    // world's erp and cfm are copied here, so changing them later does not reach an existing
    // joint.
    lostop = -dInfinity;
    histop = dInfinity;
    fudge_factor = 1;
    normal_cfm = world->global_cfm;
    stop_erp = world->global_erp;
    stop_cfm = world->global_cfm;
    bounce = 0;
    limit = 0;
    limit_err = 0;
}

void dxJointLimitMotor::set(int num, dReal value)
{
    switch (num)
    {
    case dParamLoStop:
        lostop = value;
        break;
    case dParamHiStop:
        histop = value;
        break;
    case dParamVel:
        vel = value;
        break;
    case dParamFMax:
        // A negative force is dropped and the old value kept, as is a fudge factor outside 0 to 1.
        // The stops are not compared with each other here, so a caller may pass through a crossed
        // pair while setting them one by one.
        if (value >= 0)
            fmax = value;
        break;
    case dParamFudgeFactor:
        if (value >= 0 && value <= 1)
            fudge_factor = value;
        break;
    case dParamBounce:
        bounce = value;
        break;
    case dParamCFM:
        normal_cfm = value;
        break;
    case dParamStopERP:
        stop_erp = value;
        break;
    case dParamStopCFM:
        stop_cfm = value;
        break;
    default:
        break;
    }
}

dReal dxJointLimitMotor::get(int num) const
{
    switch (num)
    {
    case dParamLoStop:
        return lostop;
    case dParamHiStop:
        return histop;
    case dParamVel:
        return vel;
    case dParamFMax:
        return fmax;
    case dParamFudgeFactor:
        return fudge_factor;
    case dParamBounce:
        return bounce;
    case dParamCFM:
        return normal_cfm;
    case dParamStopERP:
        return stop_erp;
    case dParamStopCFM:
        return stop_cfm;
    default:
        return 0;
    }
}

bool dxJointLimitMotor::testRotationalLimit(dReal angle)
{
    // limit 1 marks the low stop and 2 the high one; limit_err is the signed overshoot. A lostop
    // of -0.5 and an angle of -0.6 give limit 1 and error -0.1. With equal stops one of the two
    // branches takes whatever angle comes, so the axis stays held.
    if (angle <= lostop)
    {
        limit = 1;
        limit_err = angle - lostop;
        return true;
    }
    if (angle >= histop)
    {
        limit = 2;
        limit_err = angle - histop;
        return true;
    }
    // limit_err keeps its old value; addLimot reads it only while limit is set.
    limit = 0;
    return false;
}

// Stops beyond +-pi (or crossed stops) leave a rotational axis free.
static bool rotationalStopsActive(const dxJointLimitMotor& l)
{
    return (l.lostop >= -dPI || l.histop <= dPI) && l.lostop <= l.histop;
}

int dxJointLimitMotor::addLimot(dxJoint* joint, dxJoint::Info2* info, int row, const dVector3 ax,
                                int rotational)
{
    // The result is 1 when the row is filled and 0 when there is nothing to do, so callers can
    // place the next row. This test has to match the one GetInfo1 counts by, or a row is written
    // that was not reserved.
    bool powered = fmax > 0;
    if (!powered && limit == 0)
        return 0;
    dxBody* b1 = body1(joint);
    dxBody* b2 = body2(joint);
    const int s = info->rowskip;
    dReal t[3] = {0, 0, 0};
    if (rotational)
    {
        setRow(info->J1a, row, s, ax);
        if (b2)
            setRow(info->J2a, row, s, ax, -1);
    }
    else
    {
        setRow(info->J1l, row, s, ax);
        if (b2)
        {
            setRow(info->J2l, row, s, ax, -1);
            // Decouple the torque: the force acts at the midpoint between the bodies.
            dReal cvec[3];
            for (int i = 0; i < 3; i++)
                cvec[i] = 0.5f * (b2->pos[i] - b1->pos[i]);
            // Seen from body 2, the arm to the midpoint is -cvec and the force is -ax. The two
            // minus signs cancel, so both bodies take the same torque t.
            dCross(t, cvec, ax);
            setRow(info->J1a, row, s, t);
            setRow(info->J2a, row, s, t);
        }
    }

    // Equal stops lock the axis, so the motor is dropped and the row belongs to the stop.
    if (limit && lostop == histop)
        powered = false;

    if (powered)
    {
        info->cfm[row] = normal_cfm;
        if (!limit)
        {
            info->c[row] = vel;
            info->lo[row] = -fmax;
            info->hi[row] = fmax;
        }
        else
        {
            // Against a stop the motor force is applied directly, outside the solver.
            dReal fm = (vel > 0) ? -fmax : fmax;
            // Body 1 receives -fm, so a positive vel pushes it along ax. Driving away from a stop
            // is scaled by fudge_factor to soften the jump: fmax 10, vel 2, the low stop and
            // factor 0.5 give fm -5, so body 1 gets +5 along ax and body 2 gets -5.
            if ((limit == 1 && vel > 0) || (limit == 2 && vel < 0))
                fm *= fudge_factor;
            if (rotational)
            {
                for (int i = 0; i < 3; i++)
                {
                    // This adds to the body's accumulator, so running GetInfo2 twice in one step
                    // would apply the motor force twice.
                    b1->tacc[i] += -fm * ax[i];
                    if (b2)
                        b2->tacc[i] += fm * ax[i];
                }
            }
            else
            {
                for (int i = 0; i < 3; i++)
                {
                    b1->facc[i] += -fm * ax[i];
                    if (b2)
                    {
                        b2->facc[i] += fm * ax[i];
                        b1->tacc[i] += -fm * t[i];
                        b2->tacc[i] += -fm * t[i];
                    }
                }
            }
        }
    }

    if (limit)
    {
        // The stop takes the row over from the motor, including its cfm. An error of -0.1 with
        // stop_erp 0.2 and fps 60 gives a target of 1.2, back out of the low stop.
        info->c[row] = -(stop_erp * info->fps * limit_err);
        info->cfm[row] = stop_cfm;
        if (lostop == histop)
        {
            // Locked stops may push both ways. An ordinary stop pushes only back into the range,
            // as the one-sided bounds below show.
            info->lo[row] = -dInfinity;
            info->hi[row] = dInfinity;
            return 1;
        }
        if (limit == 1)
        {
            info->lo[row] = 0;
            info->hi[row] = dInfinity;
        }
        else
        {
            info->lo[row] = -dInfinity;
            info->hi[row] = 0;
        }
        if (bounce > 0)
        {
            // v is body 1's speed relative to body 2 along ax. At the low stop, -4 with bounce 0.5
            // asks for 2, which beats a correction of 1.2. At the high stop the signs turn, so the
            // more negative target wins.
            dReal v = rotational ? dDot(ax, b1->avel) : dDot(ax, b1->lvel);
            if (b2)
                v -= rotational ? dDot(ax, b2->avel) : dDot(ax, b2->lvel);
            if (limit == 1 && v < 0)
            {
                dReal newc = -bounce * v;
                if (newc > info->c[row])
                    info->c[row] = newc;
            }
            else if (limit == 2 && v > 0)
            {
                dReal newc = -bounce * v;
                if (newc < info->c[row])
                    info->c[row] = newc;
            }
        }
    }
    return 1;
}

// ---- ball ----

static void ballInit(dxJoint* j)
{
    dxJointBall* b = static_cast<dxJointBall*>(j);
    dSetZero(b->anchor1, 4);
    dSetZero(b->anchor2, 4);
}

static void ballGetInfo1(dxJoint*, dxJoint::Info1* info)
{
    // None of the three rows has a force limit, so nub equals m.
    info->m = 3;
    info->nub = 3;
}

static void ballGetInfo2(dxJoint* j, dxJoint::Info2* info)
{
    dxJointBall* b = static_cast<dxJointBall*>(j);
    setBall(j, info, b->anchor1, b->anchor2);
}

void dJointSetBallAnchor(dxJoint* j, dReal x, dReal y, dReal z)
{
    dxJointBall* b = static_cast<dxJointBall*>(j);
    setAnchors(j, x, y, z, b->anchor1, b->anchor2);
}

void dJointGetBallAnchor(dxJoint* j, dVector3 result)
{
    dxJointBall* b = static_cast<dxJointBall*>(j);
    // In a reversed joint the body sits in node 0 although it was given as the second. The
    // caller's first side is then side 2, which holds the fixed world point.
    if (j->flags & dJOINT_REVERSE)
        getAnchor2(j, result, b->anchor2);
    else
        getAnchor(j, result, b->anchor1);
}

dxJointClass dx_ball_class = {sizeof(dxJointBall), &ballInit, &ballGetInfo1, &ballGetInfo2,
                              dJointTypeBall};

// ---- hinge ----

static void hingeInit(dxJoint* j)
{
    dxJointHinge* h = static_cast<dxJointHinge*>(j);
    dSetZero(h->anchor1, 4);
    dSetZero(h->anchor2, 4);
    dSetZero(h->axis1, 4);
    h->axis1[0] = 1;
    dSetZero(h->axis2, 4);
    h->axis2[0] = 1;
    dSetZero(h->qrel, 4);
    h->limot.init(j->world);
}

static void hingeGetInfo1(dxJoint* j, dxJoint::Info1* info)
{
    dxJointHinge* h = static_cast<dxJointHinge*>(j);
    info->nub = 5;
    // A motor needs the sixth row in every step, a stop only while it is reached, so the count can
    // change from step to step.
    info->m = (h->limot.fmax > 0) ? 6 : 5;
    if (rotationalStopsActive(h->limot) && body1(j))
    {
        dReal angle = getHingeAngle(body1(j), body2(j), h->axis1, h->qrel);
        if (h->limot.testRotationalLimit(angle))
            info->m = 6;
    }
    else
    {
        // addLimot does not check the stops again, so a value left from when they were active
        // would still produce a sixth row.
        h->limot.limit = 0;
    }
}

static void hingeGetInfo2(dxJoint* j, dxJoint::Info2* info)
{
    dxJointHinge* h = static_cast<dxJointHinge*>(j);
    dxBody* b1 = body1(j);
    dxBody* b2 = body2(j);
    const int s = info->rowskip;
    const dReal k = info->fps * info->erp;
    setBall(j, info, h->anchor1, h->anchor2);

    dReal ax1[4];
    dMultiply0_331(ax1, b1->R, h->axis1);
    dReal p[3];
    dReal q[3];
    // p and q span the plane normal to the hinge axis. Blocking relative turns about both leaves
    // the spin about the axis free.
    dPlaneSpace(ax1, p, q);
    setRow(info->J1a, 3, s, p);
    setRow(info->J1a, 4, s, q);
    dReal ax2[3];
    if (b2)
    {
        setRow(info->J2a, 3, s, p, -1);
        setRow(info->J2a, 4, s, q, -1);
        dMultiply0_331(ax2, b2->R, h->axis2);
    }
    else
    {
        dCopyVector3(ax2, h->axis2);
    }
    dReal b[3];
    // The cross product points along the turn that brings body 1's axis onto body 2's, and its
    // length is the sine of the misalignment. Being 0.01 rad off about p, with k 12, gives c[3]
    // 0.12.
    dCross(b, ax1, ax2);
    info->c[3] = k * dDot(b, p);
    info->c[4] = k * dDot(b, q);
    h->limot.addLimot(j, info, 5, ax1, 1);
}

void dJointSetHingeAnchor(dxJoint* j, dReal x, dReal y, dReal z)
{
    dxJointHinge* h = static_cast<dxJointHinge*>(j);
    setAnchors(j, x, y, z, h->anchor1, h->anchor2);
    // Moving the anchor records the rest rotation anew, so the current pose becomes angle zero,
    // just as in the axis setter.
    computeRelativeRotation(j, h->qrel);
}

void dJointSetHingeAxis(dxJoint* j, dReal x, dReal y, dReal z)
{
    dxJointHinge* h = static_cast<dxJointHinge*>(j);
    setAxes(j, x, y, z, h->axis1, h->axis2);
    computeRelativeRotation(j, h->qrel);
}

void dJointGetHingeAnchor(dxJoint* j, dVector3 result)
{
    dxJointHinge* h = static_cast<dxJointHinge*>(j);
    if (j->flags & dJOINT_REVERSE)
        getAnchor2(j, result, h->anchor2);
    else
        getAnchor(j, result, h->anchor1);
}

// Also serves the hinge-2 and universal first axis: all keep axis1 at the same place.
void dJointGetHingeAxis(dxJoint* j, dVector3 result)
{
    // The cast has to match the concrete struct, so the type is checked first; types not listed
    // are read as a hinge.
    switch (dJointGetType(j))
    {
    case dJointTypeHinge2:
        getAxis(j, result, static_cast<dxJointHinge2*>(j)->axis1);
        break;
    case dJointTypeUniversal:
        getAxis(j, result, static_cast<dxJointUniversal*>(j)->axis1);
        break;
    default:
        getAxis(j, result, static_cast<dxJointHinge*>(j)->axis1);
        break;
    }
}

dReal dJointGetHingeAngle(dxJoint* j)
{
    dxJointHinge* h = static_cast<dxJointHinge*>(j);
    if (!body1(j))
        return 0;
    dReal angle = getHingeAngle(body1(j), body2(j), h->axis1, h->qrel);
    // A reversed joint holds the bodies in the opposite order to the caller's, which turns the
    // sense of the angle.
    return (j->flags & dJOINT_REVERSE) ? -angle : angle;
}

dxJointClass dx_hinge_class = {sizeof(dxJointHinge), &hingeInit, &hingeGetInfo1, &hingeGetInfo2,
                               dJointTypeHinge};

// ---- slider ----

static void sliderInit(dxJoint* j)
{
    dxJointSlider* sl = static_cast<dxJointSlider*>(j);
    dSetZero(sl->axis1, 4);
    sl->axis1[0] = 1;
    dSetZero(sl->qrel, 4);
    dSetZero(sl->offset, 4);
    sl->limot.init(j->world);
}

dReal dJointGetSliderPosition(dxJoint* j)
{
    dxJointSlider* sl = static_cast<dxJointSlider*>(j);
    dxBody* b1 = body1(j);
    if (!b1)
        return 0;
    dReal ax[3];
    dMultiply0_331(ax, b1->R, sl->axis1);
    dReal d[3];
    dxBody* b2 = body2(j);
    if (b2)
    {
        dReal o[3];
        dMultiply0_331(o, b2->R, sl->offset);
        // Subtracts the recorded place of body 1 from its current one. The position is zero when
        // the axis is set, and 0.5 after body 1 slides 0.5 along it relative to body 2.
        for (int i = 0; i < 3; i++)
            d[i] = b1->pos[i] - o[i] - b2->pos[i];
    }
    else
    {
        for (int i = 0; i < 3; i++)
            d[i] = b1->pos[i] - sl->offset[i];
    }
    return dDot(ax, d);
}

static void sliderGetInfo1(dxJoint* j, dxJoint::Info1* info)
{
    dxJointSlider* sl = static_cast<dxJointSlider*>(j);
    // Cleared before the early return, so a stop reached in an earlier step does not linger.
    sl->limot.limit = 0;
    if (!body1(j))
    {
        info->m = 0;
        info->nub = 0;
        return;
    }
    info->nub = 5;
    info->m = (sl->limot.fmax > 0) ? 6 : 5;
    // Travel is a length, so the stops are compared with infinity rather than pi. Crossed stops
    // are ignored.
    if ((sl->limot.lostop > -dInfinity || sl->limot.histop < dInfinity) &&
        sl->limot.lostop <= sl->limot.histop)
    {
        dReal x = dJointGetSliderPosition(j);
        if (x <= sl->limot.lostop)
        {
            sl->limot.limit = 1;
            sl->limot.limit_err = x - sl->limot.lostop;
            info->m = 6;
        }
        else if (x >= sl->limot.histop)
        {
            sl->limot.limit = 2;
            sl->limot.limit_err = x - sl->limot.histop;
            info->m = 6;
        }
    }
}

static void sliderGetInfo2(dxJoint* j, dxJoint::Info2* info)
{
    dxJointSlider* sl = static_cast<dxJointSlider*>(j);
    dxBody* b1 = body1(j);
    dxBody* b2 = body2(j);
    const int s = info->rowskip;
    const dReal k = info->fps * info->erp;
    // Rows 0-2 block relative rotation and rows 3 and 4 movement across the axis, which leaves row
    // 5 for a motor or stop along it.
    setFixedOrientation(j, info, sl->qrel, 0);

    dReal ax1[4];
    dMultiply0_331(ax1, b1->R, sl->axis1);
    dReal p[3];
    dReal q[3];
    dPlaneSpace(ax1, p, q);
    setRow(info->J1l, 3, s, p);
    setRow(info->J1l, 4, s, q);
    dReal d[3];
    if (b2)
    {
        dReal cvec[3];
        for (int i = 0; i < 3; i++)
            cvec[i] = b2->pos[i] - b1->pos[i];
        dReal t[3];
        dCross(t, cvec, p);
        // Half of cvec cross p puts the force at the midpoint between the bodies, as in addLimot,
        // so both take the same torque.
        for (int i = 0; i < 3; i++)
            t[i] *= 0.5f;
        setRow(info->J1a, 3, s, t);
        setRow(info->J2a, 3, s, t);
        dCross(t, cvec, q);
        for (int i = 0; i < 3; i++)
            t[i] *= 0.5f;
        setRow(info->J1a, 4, s, t);
        setRow(info->J2a, 4, s, t);
        setRow(info->J2l, 3, s, p, -1);
        setRow(info->J2l, 4, s, q, -1);
        dReal o[3];
        dMultiply0_331(o, b2->R, sl->offset);
        // d runs from body 1 to its recorded place. Travel along the axis drops out of c[3] and
        // c[4] because p and q are perpendicular to it.
        for (int i = 0; i < 3; i++)
            d[i] = cvec[i] + o[i];
    }
    else
    {
        for (int i = 0; i < 3; i++)
            d[i] = sl->offset[i] - b1->pos[i];
    }
    info->c[3] = k * dDot(p, d);
    info->c[4] = k * dDot(q, d);
    sl->limot.addLimot(j, info, 5, ax1, 0);
}

void dJointSetSliderAxis(dxJoint* j, dReal x, dReal y, dReal z)
{
    dxJointSlider* sl = static_cast<dxJointSlider*>(j);
    dxBody* b1 = body1(j);
    if (!b1)
        return;
    // Axis, rest rotation and offset all come from the present pose, so calling this again makes
    // the current position zero.
    setAxes(j, x, y, z, sl->axis1, nullptr);
    computeRelativeRotation(j, sl->qrel);
    dxBody* b2 = body2(j);
    if (b2)
    {
        dReal c[3];
        for (int i = 0; i < 3; i++)
            c[i] = b1->pos[i] - b2->pos[i];
        // The offset is kept in body 2's frame so that it turns with body 2.
        dMultiply1_331(sl->offset, b2->R, c);
    }
    else
    {
        dCopyVector3(sl->offset, b1->pos);
    }
    sl->offset[3] = 0;
}

void dJointGetSliderAxis(dxJoint* j, dVector3 result)
{
    getAxis(j, result, static_cast<dxJointSlider*>(j)->axis1);
}

dxJointClass dx_slider_class = {sizeof(dxJointSlider), &sliderInit, &sliderGetInfo1,
                                &sliderGetInfo2, dJointTypeSlider};

// ---- hinge-2 (car wheels: axis 1 steering in the car body, axis 2 the wheel's spin) ----

static void hinge2Init(dxJoint* j)
{
    dxJointHinge2* h = static_cast<dxJointHinge2*>(j);
    dSetZero(h->anchor1, 4);
    dSetZero(h->anchor2, 4);
    dSetZero(h->axis1, 4);
    h->axis1[0] = 1;
    dSetZero(h->axis2, 4);
    h->axis2[1] = 1;
    h->c0 = 0;
    h->s0 = 0;
    dSetZero(h->ref1, 4);
    h->ref1[0] = 1;
    dSetZero(h->ref2, 4);
    h->ref2[1] = 1;
    h->limot1.init(j->world);
    h->limot2.init(j->world);
    h->susp_erp = j->world->global_erp;
    h->susp_cfm = j->world->global_cfm;
}

static bool hasBothBodies(const dxJoint* j)
{
    return body1(j) && body2(j);
}

static dReal measureHinge2Angle(dxJointHinge2* h)
{
    dReal a1[3];
    // Carries axis 2 through world space into body 1's frame, where ref1 and ref2 are fixed. Its
    // direction in their plane is the steering angle: along ref1 it is 0, along ref2 it is -pi/2.
    dMultiply0_331(a1, body2(h)->R, h->axis2);
    dReal a2[3];
    dMultiply1_331(a2, body1(h)->R, a1);
    return -dAtan2(dDot(h->ref2, a2), dDot(h->ref1, a2));
}

static void makeHinge2V1andV2(dxJointHinge2* h)
{
    if (!hasBothBodies(h))
        return;
    dReal a1[4];
    dReal a2[4];
    dMultiply0_331(a1, body1(h)->R, h->axis1);
    dMultiply0_331(a2, body2(h)->R, h->axis2);
    a1[3] = 0;
    a2[3] = 0;
    bool zero1 = a1[0] == 0 && a1[1] == 0 && a1[2] == 0;
    bool zero2 = a2[0] == 0 && a2[1] == 0 && a2[2] == 0;
    bool same = a1[0] == a2[0] && a1[1] == a2[1] && a1[2] == a2[2];
    // Zero or identical axes span no plane to measure in, so the previous references stay.
    if (zero1 || zero2 || same)
        return;
    dReal d = dDot(a1, a2);
    // What is left of axis 2 across axis 1 becomes ref1, and the normal to both becomes ref2. The
    // steering angle is therefore zero at the pose where this runs, which includes a call to the
    // anchor setter.
    for (int i = 0; i < 3; i++)
        a2[i] -= d * a1[i];
    dNormalise3(a2);
    dMultiply1_331(h->ref1, body1(h)->R, a2);
    dReal a3[3];
    dCross(a3, a1, a2);
    dMultiply1_331(h->ref2, body1(h)->R, a3);
    h->ref1[3] = 0;
    h->ref2[3] = 0;
}

static void hinge2RestAngle(dxJointHinge2* h)
{
    dReal a1[3];
    dReal a2[3];
    dMultiply0_331(a1, body1(h)->R, h->axis1);
    dMultiply0_331(a2, body2(h)->R, h->axis2);
    dReal w[3];
    dCross(w, a1, a2);
    // The rest angle between the axes is kept as sine and cosine, so GetInfo2 can compare angles
    // without an arctangent.
    h->s0 = dLength(w);
    h->c0 = dDot(a1, a2);
}

static void hinge2GetInfo1(dxJoint* j, dxJoint::Info1* info)
{
    dxJointHinge2* h = static_cast<dxJointHinge2*>(j);
    // The stops of axis 2 are not tested here, so limot2 can add a motor row but no stop row.
    h->limot2.limit = 0;
    // Each axis lives on its own body, so with one body missing the joint asks for no rows and
    // GetInfo2 has nothing to fill.
    if (!hasBothBodies(j))
    {
        h->limot1.limit = 0;
        info->m = 0;
        info->nub = 0;
        return;
    }
    info->m = 4;
    info->nub = 4;
    if (rotationalStopsActive(h->limot1))
        h->limot1.testRotationalLimit(measureHinge2Angle(h));
    else
        h->limot1.limit = 0;
    if (h->limot1.limit || h->limot1.fmax > 0)
        info->m++;
    if (h->limot2.fmax > 0)
        info->m++;
}

static void hinge2GetInfo2(dxJoint* j, dxJoint::Info2* info)
{
    dxJointHinge2* h = static_cast<dxJointHinge2*>(j);
    dxBody* b1 = body1(j);
    dxBody* b2 = body2(j);
    const int s = info->rowskip;
    const dReal k = info->fps * info->erp;
    dReal ax1[4];
    dReal ax2[4];
    dMultiply0_331(ax1, b1->R, h->axis1);
    dMultiply0_331(ax2, b2->R, h->axis2);
    ax1[3] = 0;
    ax2[3] = 0;
    dReal qv[4];
    dCross(qv, ax1, ax2);
    qv[3] = 0;
    // The length is the sine of the angle between the axes, so it has to be taken before qv is
    // normalised.
    dReal st = dLength(qv);
    dReal ct = dDot(ax1, ax2);
    dNormalise3(qv);

    // Row 0 runs along the steering axis and takes susp_erp here and susp_cfm at the end. The
    // suspension can thus be soft while the other two directions keep the joint's erp.
    setBall2(j, info, h->anchor1, h->anchor2, ax1, h->susp_erp);
    setRow(info->J1a, 3, s, qv);
    setRow(info->J2a, 3, s, qv, -1);
    // The bracket is the sine of the current angle minus the rest angle. A rest of 90 degrees (c0
    // 0, s0 1) and a current 80 give about -0.174, and the negative target opens the angle again.
    info->c[3] = k * (h->c0 * st - h->s0 * ct);
    int r = 4 + h->limot1.addLimot(j, info, 4, ax1, 1);
    h->limot2.addLimot(j, info, r, ax2, 1);
    info->cfm[0] = h->susp_cfm;
}

void dJointSetHinge2Anchor(dxJoint* j, dReal x, dReal y, dReal z)
{
    dxJointHinge2* h = static_cast<dxJointHinge2*>(j);
    setAnchors(j, x, y, z, h->anchor1, h->anchor2);
    makeHinge2V1andV2(h);
}

void dJointSetHinge2Axis1(dxJoint* j, dReal x, dReal y, dReal z)
{
    dxJointHinge2* h = static_cast<dxJointHinge2*>(j);
    if (!hasBothBodies(j))
        return;
    dReal u[4] = {x, y, z, 0};
    dNormalise3(u);
    dMultiply1_331(h->axis1, body1(j)->R, u);
    h->axis1[3] = 0;
    // Both helpers read both axes, so each axis setter calls them; the last call then fits the
    // final pair, whichever axis was set first.
    hinge2RestAngle(h);
    makeHinge2V1andV2(h);
}

void dJointSetHinge2Axis2(dxJoint* j, dReal x, dReal y, dReal z)
{
    dxJointHinge2* h = static_cast<dxJointHinge2*>(j);
    if (!hasBothBodies(j))
        return;
    dReal u[4] = {x, y, z, 0};
    dNormalise3(u);
    dMultiply1_331(h->axis2, body2(j)->R, u);
    h->axis2[3] = 0;
    hinge2RestAngle(h);
    makeHinge2V1andV2(h);
}

void dJointGetHinge2Anchor(dxJoint* j, dVector3 result)
{
    dxJointHinge2* h = static_cast<dxJointHinge2*>(j);
    if (j->flags & dJOINT_REVERSE)
        getAnchor2(j, result, h->anchor2);
    else
        getAnchor(j, result, h->anchor1);
}

void dJointGetHinge2Axis1(dxJoint* j, dVector3 result)
{
    getAxis(j, result, static_cast<dxJointHinge2*>(j)->axis1);
}

void dJointGetHinge2Axis2(dxJoint* j, dVector3 result)
{
    dxBody* b2 = body2(j);
    // Without body 2 the result is left as the caller passed it.
    if (b2)
        dMultiply0_331(result, b2->R, static_cast<dxJointHinge2*>(j)->axis2);
}

dReal dJointGetHinge2Angle1(dxJoint* j)
{
    if (!hasBothBodies(j))
        return 0;
    return measureHinge2Angle(static_cast<dxJointHinge2*>(j));
}

dxJointClass dx_hinge2_class = {sizeof(dxJointHinge2), &hinge2Init, &hinge2GetInfo1,
                                &hinge2GetInfo2, dJointTypeHinge2};

// ---- fixed ----

static void fixedInit(dxJoint* j)
{
    dxJointFixed* f = static_cast<dxJointFixed*>(j);
    dSetZero(f->qrel, 4);
    dSetZero(f->offset, 4);
}

static void fixedGetInfo1(dxJoint*, dxJoint::Info1* info)
{
    info->m = 6;
    info->nub = 6;
}

static void fixedGetInfo2(dxJoint* j, dxJoint::Info2* info)
{
    dxJointFixed* f = static_cast<dxJointFixed*>(j);
    dxBody* b1 = body1(j);
    dxBody* b2 = body2(j);
    const int s = info->rowskip;
    const dReal k = info->fps * info->erp;
    // Orientation goes into rows 3-5 because the loop below uses rows 0-2 for position.
    setFixedOrientation(j, info, f->qrel, 3);
    dReal o[3];
    dMultiply0_331(o, b1->R, f->offset);
    for (int i = 0; i < 3; i++)
    {
        setRow(info->J1l, i, s, k_UNIT[i]);
        if (b2)
        {
            dReal t[3];
            // At rest o points from body 2 to body 1, so body 1's arm to body 2's centre is -o,
            // and (-o) cross e equals e cross o. The force acts at body 2's centre, which is why
            // body 2 gets no angular part.
            dCross(t, k_UNIT[i], o);
            setRow(info->J1a, i, s, t);
            setRow(info->J2l, i, s, k_UNIT[i], -1);
            // With a recorded offset of 2 along x and the bodies now 1.9 apart, the error is -1.9
            // + 2 = 0.1, which moves body 1 away again.
            info->c[i] = k * (b2->pos[i] - b1->pos[i] + o[i]);
        }
        else
        {
            info->c[i] = k * (f->offset[i] - b1->pos[i]);
        }
    }
}

void dJointSetFixed(dxJoint* j)
{
    dxJointFixed* f = static_cast<dxJointFixed*>(j);
    dxBody* b1 = body1(j);
    if (!b1)
        return;
    computeRelativeRotation(j, f->qrel);
    dxBody* b2 = body2(j);
    if (b2)
    {
        dReal c[3];
        for (int i = 0; i < 3; i++)
            c[i] = b1->pos[i] - b2->pos[i];
        // Unlike the slider's, this offset is kept in body 1's frame, because GetInfo2 rotates it
        // back with b1->R.
        dMultiply1_331(f->offset, b1->R, c);
    }
    else
    {
        dCopyVector3(f->offset, b1->pos);
    }
    f->offset[3] = 0;
}

dxJointClass dx_fixed_class = {sizeof(dxJointFixed), &fixedInit, &fixedGetInfo1, &fixedGetInfo2,
                               dJointTypeFixed};
