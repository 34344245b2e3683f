// The collision pass feeding the dynamics, as the game's engines run it each step: clean both
// main spaces, collide the motion space with itself and with the static space, turn contacts
// into contact joints, step the world, empty the contact group.
#include <gtest/gtest.h>

#include "collision_quadtreespace.h"
#include "collisiontest.h"
#include "joint.h"
#include "step.h"
#include "world.h"

namespace
{
const dVector3 k_CENTRE = {0, 0, 0, 0};
const dVector3 k_EXTENTS = {100, 50, 100, 0};

void setBoxMass(dxBody* b, dReal m, dReal lx, dReal ly, dReal lz)
{
    dMass mass;
    dMassSetZero(&mass);
    mass.mass = m;
    // Entries 0, 5 and 10 are the diagonal of a matrix stored with four values per row. For the
    // chassis (mass 1, 2 by 0.4 by 1) the first is (0.16 + 1) / 12, about 0.097.
    mass.I[0] = m / 12 * (ly * ly + lz * lz);
    mass.I[5] = m / 12 * (lx * lx + lz * lz);
    mass.I[10] = m / 12 * (lx * lx + ly * ly);
    dBodySetMass(b, &mass);
}

void setSphereMass(dxBody* b, dReal m, dReal r)
{
    dMass mass;
    dMassSetZero(&mass);
    mass.mass = m;
    // Inertia of a solid sphere, 2/5 m r²: a wheel of mass 0.2 and radius 0.35 gets 0.0098 about
    // each axis.
    mass.I[0] = mass.I[5] = mass.I[10] = 0.4f * m * r * r;
    dBodySetMass(b, &mass);
}

struct sCarWorld
{
    dxWorld* world = dWorldCreate();
    dxJointGroup* contacts = dJointGroupCreate();
    dSpaceID motion = dQuadTreeSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 4);
    dSpaceID statics = dQuadTreePlusSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 4);
    dxBody* chassis = nullptr;
    dxBody* wheels[4] = {};
    dxJoint* hinges[4] = {};
    int contactCount = 0;

    sCarWorld()
    {
        dSpaceLinkTrees(motion, statics);
        world->gravity[1] = -9.81f;
        dCreatePlane(statics, 0, 1, 0, 0);
        buildCar();
    }
    ~sCarWorld()
    {
        // The contact joints and the geoms go first, since both refer to bodies that belong to the
        // world.
        dJointGroupDestroy(contacts);
        dSpaceDestroy(motion);
        dSpaceDestroy(statics);
        dWorldDestroy(world);
    }

    void buildCar()
    {
        chassis = dBodyCreate(world);
        dBodySetPosition(chassis, 0, 0.8f, 0);
        setBoxMass(chassis, 1.0f, 2.0f, 0.4f, 1.0f);
        dGeomSetBody(dCreateBox(motion, 2.0f, 0.4f, 1.0f), chassis);

        // A capsule cabin lying along the car, held above the box by a geom transform.
        dGeomID cabin = dCreateGeomTransform(motion);
        // Created outside any space, because the transform stands in for it there. Its axis starts
        // along z, so the quarter turn about y lays it along x; its position is relative to the
        // chassis.
        dGeomID capsule = dCreateCCylinder(nullptr, 0.2f, 0.8f);
        rotateGeom(capsule, 0, 1, 0, dPI / 2);
        placeGeom(capsule, 0, 0.35f, 0);
        dGeomTransformSetGeom(cabin, capsule);
        dGeomTransformSetCleanup(cabin, 1);
        dGeomSetBody(cabin, chassis);

        const dReal x[4] = {0.7f, 0.7f, -0.7f, -0.7f};
        const dReal z[4] = {0.65f, -0.65f, 0.65f, -0.65f};
        for (int i = 0; i < 4; i++)
        {
            wheels[i] = dBodyCreate(world);
            dBodySetPosition(wheels[i], x[i], 0.35f, z[i]);
            setSphereMass(wheels[i], 0.2f, 0.35f);
            dGeomSetBody(dCreateSphere(motion, 0.35f), wheels[i]);

            dxJoint* j = dJointCreateHinge2(world, nullptr);
            // The joint is attached before its anchor and axes are set, because these are stored
            // relative to the attached bodies.
            dJointAttach(j, chassis, wheels[i]);
            dJointSetHinge2Anchor(j, x[i], 0.35f, z[i]);
            dJointSetHinge2Axis1(j, 0, 1, 0);
            dJointSetHinge2Axis2(j, 0, 0, 1);
            auto* h2 = static_cast<dxJointHinge2*>(j);
            h2->limot1.set(dParamLoStop, 0); // no steering
            h2->limot1.set(dParamHiStop, 0);
            // With a step of 0.01 these act as a spring and damper: stiffness 0.4 / (0.01 * 0.01)
            // = 4000, damping (1 - 0.4) / 0.01 = 60. Changing the step therefore changes the
            // suspension.
            h2->susp_erp = 0.4f;
            h2->susp_cfm = 0.01f;
            hinges[i] = j;
        }
    }

    void drive(dReal wheelSpeed, dReal torque)
    {
        for (dxJoint* j : hinges)
        {
            auto* h2 = static_cast<dxJointHinge2*>(j);
            h2->limot2.set(dParamVel, wheelSpeed);
            h2->limot2.set(dParamFMax, torque);
        }
    }

    static void nearCallback(void* data, dGeomID o1, dGeomID o2)
    {
        auto* self = static_cast<sCarWorld*>(data);
        dxBody* b1 = dGeomGetBody(o1);
        dxBody* b2 = dGeomGetBody(o2);
        // Each wheel sphere starts out overlapping the chassis box: its centre is about 0.29 from
        // the nearest box edge, less than its radius of 0.35. Without this skip, contacts would
        // push against the hinges.
        if (b1 && b2 && dAreConnectedExcluding(b1, b2))
            return;
        dContact contact[8];
        // The stride lets dCollide fill just the geom part of each dContact; the surface part is
        // still uninitialised and is cleared below.
        int n = dCollide(o1, o2, 8, &contact[0].geom, sizeof(dContact));
        for (int i = 0; i < n; i++)
        {
            contact[i].surface = {};
            contact[i].surface.mode =
                dContactSoftERP | dContactSoftCFM | dContactApprox1_1 | dContactApprox1_2;
            contact[i].surface.mu = 1.5f;
            contact[i].surface.soft_erp = 0.5f;
            contact[i].surface.soft_cfm = 0.001f;
            dJointAttach(dJointCreateContact(self->world, self->contacts, &contact[i]), b1, b2);
            self->contactCount++;
        }
    }

    void step(dReal dt)
    {
        dSpaceClean(motion);
        dSpaceClean(statics);
        dSpaceCollide(motion, this, &nearCallback);
        dSpaceCollide2(motion, statics, this, &nearCallback);
        dxProcessIslands(world, dt);
        // Contact joints describe one step only; left in the group, they would pile up with those
        // made in the next.
        dJointGroupEmpty(contacts);
    }
};
} // namespace

TEST(dxProcessIslands, ACarOfPrimitivesDrivesOnAPlane)
{
    cTestCoreServices services;
    sCarWorld car;

    // Settle on the wheels, then drive for three seconds.
    for (int i = 0; i < 50; i++)
        car.step(0.01f);
    EXPECT_GT(car.contactCount, 0);
    EXPECT_NEAR(car.chassis->pos[0], 0, 0.05f) << "resting, not rolling away";
    dReal settledY = car.chassis->pos[1];
    EXPECT_GT(settledY, 0.5f) << "held up by the wheels";

    // The wheel axis is +z: a positive speed rolls the car towards +x.
    car.drive(12, 2);
    for (int i = 0; i < 300; i++)
        car.step(0.01f);

    // A wheel speed of 12 on a radius of 0.35 is 4.2 per second, or about 12.6 in three seconds
    // without slip; 5 leaves room for speeding up.
    EXPECT_GT(car.chassis->pos[0], 5.0f) << "drove forward along x";
    EXPECT_LT(dFabs(car.chassis->pos[2]), 0.5f) << "kept straight";
    // Element 5 is the y part of the body's own y axis, so 0.9 allows a tilt of about 26 degrees.
    EXPECT_GT(car.chassis->R[5], 0.9f) << "upright: its up axis still points up";
    EXPECT_NEAR(car.chassis->pos[1], settledY, 0.2f);
    for (dxBody* w : car.wheels)
    {
        EXPECT_GT(w->pos[1], 0.25f) << "wheels on the plane, not through it";
        EXPECT_LT(w->pos[1], 0.5f);
    }
}
