#pragma once
// A car of the game's make for scene tests: a box chassis with a capsule cabin, four sphere
// wheels on hinge-2 joints (front ones steer), driven on one ground geom (a plane or a mesh)
// through dCollide, contacts made fresh every step.
#include <cmath>
#include <cstring>

#include "collision.h"
#include "collisiontest.h"
#include "joint.h"
#include "step.h"
#include "world.h"

struct sSceneCar
{
    dxWorld* world = dWorldCreate();
    dxJointGroup* contacts = dJointGroupCreate();
    dGeomID ground = nullptr; // borrowed
    dxBody* chassis = nullptr;
    dxBody* wheels[4] = {};
    dxJointHinge2* hinges[4] = {};
    dGeomID geoms[6] = {};
    dReal steerTarget = 0;
    int lastContacts = 0;
    static constexpr dReal k_WHEEL_RADIUS = 0.35f;

    // Wheels 0 and 1 are the front ones (towards +x), 0 and 2 on the +z side.
    sSceneCar(dGeomID groundGeom, dReal x, dReal y, dReal z) : ground(groundGeom)
    {
        world->gravity[1] = -9.81f;
        chassis = body(1.0f, x, y + 0.45f, z);
        dMass m;
        dMassSetZero(&m);
        m.mass = 1;
        m.I[0] = 1.0f / 12 * (0.16f + 1);
        m.I[5] = 1.0f / 12 * (4 + 1);
        m.I[10] = 1.0f / 12 * (4 + 0.16f);
        dBodySetMass(chassis, &m);
        geoms[0] = dCreateBox(nullptr, 2.0f, 0.4f, 1.0f);
        dGeomSetBody(geoms[0], chassis);
        geoms[1] = dCreateGeomTransform(nullptr);
        dGeomID capsule = dCreateCCylinder(nullptr, 0.2f, 0.8f);
        rotateGeom(capsule, 0, 1, 0, dPI / 2);
        placeGeom(capsule, 0, 0.35f, 0);
        dGeomTransformSetGeom(geoms[1], capsule);
        dGeomTransformSetCleanup(geoms[1], 1);
        dGeomSetBody(geoms[1], chassis);

        const dReal wx[4] = {0.7f, 0.7f, -0.7f, -0.7f};
        const dReal wz[4] = {0.65f, -0.65f, 0.65f, -0.65f};
        for (int i = 0; i < 4; i++)
        {
            wheels[i] = body(0.2f, x + wx[i], y, z + wz[i]);
            geoms[2 + i] = dCreateSphere(nullptr, k_WHEEL_RADIUS);
            dGeomSetBody(geoms[2 + i], wheels[i]);
            auto* j = static_cast<dxJointHinge2*>(dJointCreateHinge2(world, nullptr));
            dJointAttach(j, chassis, wheels[i]);
            dJointSetHinge2Anchor(j, x + wx[i], y, z + wz[i]);
            dJointSetHinge2Axis1(j, 0, 1, 0);
            dJointSetHinge2Axis2(j, 0, 0, 1);
            const dReal lock = i < 2 ? 0.5f : 0;
            j->limot1.set(dParamLoStop, -lock);
            j->limot1.set(dParamHiStop, lock);
            j->susp_erp = 0.4f;
            j->susp_cfm = 0.01f;
            hinges[i] = j;
        }
    }
    ~sSceneCar()
    {
        for (dGeomID g : geoms)
            dGeomDestroy(g);
        dJointGroupDestroy(contacts);
        dWorldDestroy(world);
    }

    dxBody* body(dReal mass, dReal x, dReal y, dReal z)
    {
        dxBody* b = dBodyCreate(world);
        dMass m;
        dMassSetZero(&m);
        m.mass = mass;
        m.I[0] = m.I[5] = m.I[10] = 0.4f * mass * k_WHEEL_RADIUS * k_WHEEL_RADIUS;
        dBodySetMass(b, &m);
        dBodySetPosition(b, x, y, z);
        return b;
    }

    // Axle motors: a positive speed rolls the car towards its front; speed 0 brakes.
    void drive(dReal wheelSpeed, dReal torque)
    {
        for (dxJointHinge2* j : hinges)
        {
            j->limot2.set(dParamVel, wheelSpeed);
            j->limot2.set(dParamFMax, torque);
        }
    }
    // Steering angle of the front wheels (the hinge's first angle), positive turning right:
    // towards +z when going +x.
    void steer(dReal angle) { steerTarget = angle; }

    void step(dReal dt)
    {
        for (int i = 0; i < 2; i++)
        {
            hinges[i]->limot1.set(dParamVel, 10 * (steerTarget - dJointGetHinge2Angle1(hinges[i])));
            hinges[i]->limot1.set(dParamFMax, 20);
        }
        dJointGroupEmpty(contacts);
        lastContacts = 0;
        for (dGeomID g : geoms)
        {
            dContact c[8];
            const int n = dCollide(ground, g, 8, &c[0].geom, sizeof(dContact));
            for (int i = 0; i < n; i++)
            {
                c[i].surface = {};
                c[i].surface.mode =
                    dContactSoftERP | dContactSoftCFM | dContactApprox1_1 | dContactApprox1_2;
                c[i].surface.mu = 1.5f;
                c[i].surface.soft_erp = 0.5f;
                c[i].surface.soft_cfm = 0.001f;
                dJointAttach(dJointCreateContact(world, contacts, &c[i]),
                             dGeomGetBody(c[i].geom.g1), dGeomGetBody(c[i].geom.g2));
            }
            lastContacts += n;
        }
        dxProcessIslands(world, dt);
    }

    dReal speed() const { return dSqrt(chassis->lvel[0] * chassis->lvel[0] + chassis->lvel[2] * chassis->lvel[2]); }
    // Heading in the ground plane: angle of the chassis's x axis from +x, turning towards +z.
    dReal heading() const { return std::atan2(chassis->R[8], chassis->R[0]); }
};
