#pragma once
// Joint classes, creation, attachment and joint groups. The adapters also read and write the
// record fields below (anchors, axes, suspension), so their order and frames are fixed.
// "Body 1 frame" means relative to the first body's position and rotation.
#include "objects.h"
#include "contact.h" // dContact held by value in dxJointContact

// Limit-and-motor block of one joint axis. limit and limit_err are written by getInfo1 and
// read by getInfo2 of the same step.
struct dxJointLimitMotor
{
    dReal vel;
    dReal fmax; // motor on only when > 0
    dReal lostop;
    dReal histop;
    dReal fudge_factor;
    dReal normal_cfm;
    dReal stop_erp;
    dReal stop_cfm;
    dReal bounce;
    int32_t limit; // 0 free, 1 at the low stop, 2 at the high stop
    dReal limit_err;

    void init(const dxWorld* world);
    void set(int num, dReal value);
    dReal get(int num) const;
    bool testRotationalLimit(dReal angle);
    // Writes the limit or motor row when needed; 1 when a row was written.
    int addLimot(dxJoint* joint, dxJoint::Info2* info, int row, const dVector3 ax, int rotational);
};

enum
{
    dParamLoStop = 0,
    dParamHiStop,
    dParamVel,
    dParamFMax,
    dParamFudgeFactor,
    dParamBounce,
    dParamCFM,
    dParamStopERP,
    dParamStopCFM,
    dParamSuspensionERP,
    dParamSuspensionCFM,
};

struct dxJointBall : dxJoint
{
    dVector3 anchor1; // body 1 frame
    dVector3 anchor2; // body 2 frame; a world point without body 2
};

struct dxJointHinge : dxJoint
{
    dVector3 anchor1;
    dVector3 anchor2;
    dVector3 axis1;   // unit, body 1 frame
    dVector3 axis2;   // body 2 frame; world without body 2
    dQuaternion qrel; // rest relative rotation
    dxJointLimitMotor limot;
};

struct dxJointSlider : dxJoint
{
    dVector3 axis1; // body 1 frame
    dQuaternion qrel;
    dVector3 offset; // body 1 centre in body 2 frame, or world rest position
    dxJointLimitMotor limot;
};

struct dxJointHinge2 : dxJoint
{
    dVector3 anchor1;
    dVector3 anchor2;
    dVector3 axis1; // steering axis, body 1 frame
    dVector3 axis2; // wheel axis, body 2 frame
    dReal c0;       // cosine and sine of the rest angle between the axes
    dReal s0;
    dVector3 ref1; // steering-angle references, body 1 frame
    dVector3 ref2;
    dxJointLimitMotor limot1; // steering
    dxJointLimitMotor limot2; // wheel
    dReal susp_erp;
    dReal susp_cfm;
};

struct dxJointFixed : dxJoint
{
    dQuaternion qrel;
    dVector3 offset; // body 1 frame
};

struct dxJointUniversal : dxJoint
{
    dVector3 anchor1;
    dVector3 anchor2;
    dVector3 axis1;
    dVector3 axis2;
    dQuaternion qrel1;
    dQuaternion qrel2;
    dxJointLimitMotor limot1;
    dxJointLimitMotor limot2;
};

struct dxJointNull : dxJoint
{
};

enum
{
    dAMotorUser = 0,
    dAMotorEuler = 1,
};

struct dxJointAMotor : dxJoint
{
    int32_t num; // motor axes, 0 to 3
    int32_t mode;
    int32_t rel[3]; // frame of each axis: 0 world, 1 body 1, 2 body 2
    dVector3 axis[3];
    dxJointLimitMotor limot[3];
    dReal angle[3];
    dVector3 reference1;
    dVector3 reference2;
};

struct dxJointContact : dxJoint
{
    int32_t the_m;
    dContact contact;
};

// Class tables of the joint types.
extern dxJointClass dx_ball_class;
extern dxJointClass dx_hinge_class;
extern dxJointClass dx_slider_class;
extern dxJointClass dx_contact_class;
extern dxJointClass dx_universal_class;
extern dxJointClass dx_hinge2_class;
extern dxJointClass dx_fixed_class;
extern dxJointClass dx_null_class;
extern dxJointClass dx_amotor_class;

// Creation from the heap (group null) or from a joint group's arenas.
dxJoint* createJoint(dxWorld* w, dxJointGroup* group, dxJointClass* vtable);
dxJoint* dJointCreateBall(dxWorld* w, dxJointGroup* group);
dxJoint* dJointCreateHinge(dxWorld* w, dxJointGroup* group);
dxJoint* dJointCreateSlider(dxWorld* w, dxJointGroup* group);
dxJoint* dJointCreateContact(dxWorld* w, dxJointGroup* group, const dContact* c);
dxJoint* dJointCreateHinge2(dxWorld* w, dxJointGroup* group);
dxJoint* dJointCreateFixed(dxWorld* w, dxJointGroup* group);

void dJointDestroy(dxJoint* j); // a grouped joint is left alone
void dJointAttach(dxJoint* j, dxBody* body1, dxBody* body2);
void removeJointReferencesFromAttachedBodies(dxJoint* j);
int dJointGetType(dxJoint* j);
int dAreConnectedExcluding(dxBody* a, dxBody* b); // joined by a joint other than a contact

dxJointGroup* dJointGroupCreate();
void dJointGroupEmpty(dxJointGroup* group);
void dJointGroupDestroy(dxJointGroup* group);

// Setters capture the bodies' current poses; attach the bodies first.
void dJointSetBallAnchor(dxJoint* j, dReal x, dReal y, dReal z);
void dJointGetBallAnchor(dxJoint* j, dVector3 result);
void dJointSetHingeAnchor(dxJoint* j, dReal x, dReal y, dReal z);
void dJointSetHingeAxis(dxJoint* j, dReal x, dReal y, dReal z);
void dJointGetHingeAnchor(dxJoint* j, dVector3 result);
void dJointGetHingeAxis(dxJoint* j, dVector3 result);
dReal dJointGetHingeAngle(dxJoint* j);
void dJointSetSliderAxis(dxJoint* j, dReal x, dReal y, dReal z);
void dJointGetSliderAxis(dxJoint* j, dVector3 result);
dReal dJointGetSliderPosition(dxJoint* j);
void dJointSetHinge2Anchor(dxJoint* j, dReal x, dReal y, dReal z);
void dJointSetHinge2Axis1(dxJoint* j, dReal x, dReal y, dReal z);
void dJointSetHinge2Axis2(dxJoint* j, dReal x, dReal y, dReal z);
void dJointGetHinge2Anchor(dxJoint* j, dVector3 result);
void dJointGetHinge2Axis1(dxJoint* j, dVector3 result);
void dJointGetHinge2Axis2(dxJoint* j, dVector3 result);
dReal dJointGetHinge2Angle1(dxJoint* j);
void dJointSetFixed(dxJoint* j);

// Angles of the universal joint (0 without body 1).
dReal getUniversalAngle1(dxJointUniversal* j);
dReal getUniversalAngle2(dxJointUniversal* j);

// Helpers shared by the joint classes' row builders.
void setAnchors(dxJoint* j, dReal x, dReal y, dReal z, dVector3 anchor1, dVector3 anchor2);
void setAxes(dxJoint* j, dReal x, dReal y, dReal z, dReal* axis1, dReal* axis2);
void getAnchor(dxJoint* j, dVector3 result, const dVector3 anchor1);
void getAnchor2(dxJoint* j, dVector3 result, const dVector3 anchor2);
void getAxis(dxJoint* j, dVector3 result, const dVector3 axis1);
dReal getHingeAngleFromRelativeQuat(const dQuaternion q, const dVector3 axis);
dReal getHingeAngle(dxBody* b1, dxBody* b2, const dVector3 axis, const dQuaternion qrest);
void setBall(dxJoint* j, dxJoint::Info2* info, const dVector3 anchor1, const dVector3 anchor2);
void setFixedOrientation(dxJoint* j, dxJoint::Info2* info, const dQuaternion qrel, int start);
