// The library on the mesh scenes it is compared with Bullet on (bullet_bench.cpp runs the
// same scenes there): each iteration builds a scene untimed, then times its whole run; the
// per_step counter is the time of one step (or of one batch of rays).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "collision_quadtreespace.h"
#include "collision_std.h"
#include "collision_trimesh.h"
#include "joint.h"
#include "lcglobals.h"
#include "meshscenes.h"
#include "step.h"
#include "world.h"

using namespace meshscenes;

namespace
{
// The core services, and the mesh colliders' shared lists given back before they close.
struct sOdeSession
{
    lcGlobals globals;
    // The body runs before the member globals is destroyed, so both closing calls still have the
    // core services.
    ~sOdeSession()
    {
        dCloseTriMeshColliders();
        dCloseCollisionKernel();
    }
};

// Inertia of a solid box about its centre. The matrix has rows of four, so its diagonal is at 0, 5
// and 10. A unit box of mass 1 gets 2/12 = 1/6 on each axis.
void setBoxMass(dxBody* b, dReal m, dReal lx, dReal ly, dReal lz)
{
    dMass mass;
    dMassSetZero(&mass);
    mass.mass = m;
    mass.I[0] = m / 12 * (ly * ly + lz * lz);
    mass.I[5] = m / 12 * (lx * lx + lz * lz);
    mass.I[10] = m / 12 * (lx * lx + ly * ly);
    dBodySetMass(b, &mass);
}

// A solid sphere has 2/5 m r² on every axis: a wheel of mass 0.2 and radius 0.35 gets 0.4 * 0.2 *
// 0.1225 = 0.0098.
void setSphereMass(dxBody* b, dReal m, dReal r)
{
    dMass mass;
    dMassSetZero(&mass);
    mass.mass = m;
    mass.I[0] = mass.I[5] = mass.I[10] = 0.4f * m * r * r;
    dBodySetMass(b, &mass);
}

// Height of the highest body: the pile and the bowl settle instead of exploding or sinking.
double highestBody(dxWorld* w)
{
    // Starts far below any scene; a world without bodies returns this value.
    double top = -1e9;
    for (dxBody* b = w->firstbody; b; b = b->next)
        top = b->pos[1] > top ? b->pos[1] : top;
    return top;
}

// Every body's position, orientation and velocities folded bit by bit (FNV-1a): a change that
// should leave the physics as it was must leave this figure as it was.
void foldBits(uint32_t& h, const dReal* v, int n)
{
    for (int i = 0; i < n; i++)
    {
        uint32_t u;
        // Copies the raw bits, so even a last-bit difference, or -0 against 0, changes the hash.
        // The four bytes are the whole value only while dReal is a 32-bit float.
        std::memcpy(&u, &v[i], sizeof(u));
        h = (h ^ u) * 16777619u;
    }
}

double stateBits(dxWorld* w)
{
    uint32_t h = 2166136261u;
    auto fold = [&h](const dReal* v, int n) { foldBits(h, v, n); };
    // The fold depends on order, so the figure also changes if the world lists the same bodies in
    // another order.
    for (dxBody* b = w->firstbody; b; b = b->next)
    {
        fold(b->pos, 3);
        fold(b->q, 4);
        fold(b->lvel, 3);
        fold(b->avel, 3);
    }
    // A double holds every 32-bit integer exactly, so the counter loses no bits.
    return double(h);
}

void perStep(benchmark::State& state, int steps)
{
    // The flags multiply steps by the iterations, divide by the elapsed time and take the
    // reciprocal. With 300 steps and 2 iterations in 1.2 s that is 600 / 1.2 = 500 steps a second,
    // reported as 0.002 s.
    state.counters["per_step"] =
        benchmark::Counter(double(steps), benchmark::Counter::kIsIterationInvariantRate |
                                              benchmark::Counter::kInvert);
}

// A world, a contact group, a space for the moving geoms and one for the static ones (the
// same space when the scene has only one), stepped as the game steps.
struct sOdeScene
{
    dxWorld* world = dWorldCreate();
    dxJointGroup* contacts = dJointGroupCreate();
    dSpaceID motion;
    dSpaceID statics;
    sMesh mesh;

    // The mesh is moved into the member before its array pointers are taken, so they point at
    // storage the scene owns. The arrays go only after the destructor body has destroyed the
    // spaces and the mesh geom in them.
    sOdeScene(dSpaceID m, dSpaceID s, sMesh&& meshData) : motion(m), statics(s), mesh(std::move(meshData))
    {
        world->gravity[1] = k_GRAVITY;
        dCreateTriMeshFromArrays(statics, mesh.aVerts.data(), int(mesh.aVerts.size() / 3),
                                 mesh.aIndices.data(), int(mesh.aIndices.size()), nullptr);
    }
    ~sOdeScene()
    {
        dJointGroupDestroy(contacts);
        // A scene with one space holds it under both names, and it must be destroyed only once.
        if (statics != motion)
            dSpaceDestroy(statics);
        dSpaceDestroy(motion);
        dWorldDestroy(world);
    }

    // Called by the spaces for each pair that may touch; data is the scene that step() passed in.
    // It turns the pair's contact points into joints in the contacts group, which the island step
    // then solves.
    static void nearCallback(void* data, dGeomID o1, dGeomID o2)
    {
        auto* self = static_cast<sOdeScene*>(data);
        dxBody* b1 = dGeomGetBody(o1);
        dxBody* b2 = dGeomGetBody(o2);
        // Equal bodies cover two geoms of one body, such as chassis box and cabin, and two geoms
        // without a body, both null. The joint test needs two real bodies; it drops pairs like
        // chassis and wheel, which a hinge-2 already holds.
        if (b1 == b2 || (b1 && b2 && dAreConnectedExcluding(b1, b2)))
            return;
        dContact contact[8];
        // dCollide fills only the geom part of each dContact, so the stride is the size of the
        // whole struct. It returns at most 8, and 0 when the geoms don't touch.
        const int n = dCollide(o1, o2, 8, &contact[0].geom, sizeof(dContact));
        for (int i = 0; i < n; i++)
        {
            // The array starts uninitialised, so the surface is cleared before the mode flags and
            // the fields they switch on are set.
            contact[i].surface = {};
            contact[i].surface.mode =
                dContactSoftERP | dContactSoftCFM | dContactApprox1_1 | dContactApprox1_2;
            contact[i].surface.mu = 1.0f;
            contact[i].surface.soft_erp = 0.5f;
            contact[i].surface.soft_cfm = 0.001f;
            dJointAttach(dJointCreateContact(self->world, self->contacts, &contact[i]), b1, b2);
        }
    }

    // The order matters: collision fills the contacts group, dxProcessIslands uses those joints,
    // and only then is the group emptied, so no contact carries over into the next step.
    void step()
    {
        dSpaceClean(motion);
        dSpaceCollide(motion, this, &nearCallback);
        // With a single space, the dSpaceCollide above has already paired the bodies with the
        // mesh; a second pass is needed only for separate spaces.
        if (statics != motion)
        {
            dSpaceClean(statics);
            dSpaceCollide2(motion, statics, this, &nearCallback);
        }
        dxProcessIslands(world, k_STEP);
        dJointGroupEmpty(contacts);
    }
};

// Check reports the scene's end state (as counters) before it is destroyed.
template <class Build, class Check>
void runScene(benchmark::State& state, int steps, Build build, Check check)
{
    // Declared outside the loop so that it outlives every scene and closes the colliders only
    // after the last one is deleted.
    sOdeSession session;
    for (auto _ : state)
    {
        state.PauseTiming();
        // build returns a scene made with new; this loop owns it, lets check read it and then
        // deletes it.
        sOdeScene* scene = build();
        state.ResumeTiming();
        for (int i = 0; i < steps; i++)
            scene->step();
        state.PauseTiming();
        check(scene);
        delete scene;
        state.ResumeTiming();
    }
    perStep(state, steps);
}

void BM_OdeBoxPile(benchmark::State& state)
{
    runScene(state, k_PILE_STEPS, [] {
        dSpaceID space = dHashSpaceCreate(nullptr);
        // Passing the same space twice puts the mesh and the boxes together, so step() makes one
        // collision pass.
        auto* s = new sOdeScene(space, space, pileFloor());
        for (int i = 0; i < k_PILE_BOXES; i++)
        {
            float p[3], angle;
            pileBox(i, p, angle);
            dxBody* b = dBodyCreate(s->world);
            dBodySetPosition(b, p[0], p[1], p[2]);
            dMatrix3 R;
            dRFromAxisAndAngle(R, 0, 1, 0, angle);
            dBodySetRotation(b, R);
            setBoxMass(b, 1, 1, 1, 1);
            dGeomSetBody(dCreateBox(space, 1, 1, 1), b);
        }
        return s;
    }, [&](sOdeScene* s) {
        // Assigned rather than added, so the reported figures are those of the last iteration's
        // scene.
        state.counters["top_y"] = highestBody(s->world);
        state.counters["state"] = stateBits(s->world);
    });
}
BENCHMARK(BM_OdeBoxPile)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_OdeSphereBowl(benchmark::State& state)
{
    runScene(state, k_BOWL_STEPS, [] {
        dSpaceID space = dHashSpaceCreate(nullptr);
        auto* s = new sOdeScene(space, space, bowl());
        for (int i = 0; i < k_BOWL_SPHERES; i++)
        {
            float p[3];
            bowlSphere(i, p);
            dxBody* b = dBodyCreate(s->world);
            dBodySetPosition(b, p[0], p[1], p[2]);
            setSphereMass(b, 1, k_BOWL_RADIUS);
            dGeomSetBody(dCreateSphere(space, k_BOWL_RADIUS), b);
        }
        return s;
    }, [&](sOdeScene* s) {
        state.counters["top_y"] = highestBody(s->world);
        state.counters["state"] = stateBits(s->world);
    });
}
BENCHMARK(BM_OdeSphereBowl)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_OdeCarOnTrack(benchmark::State& state)
{
    // The trees span x from -20 to 100 and z from -60 to 60, which covers the track's -10 to 90
    // and -50 to 50 with 10 to spare on each side.
    const dVector3 centre = {40, 0, 0, 0};
    const dVector3 extents = {60, 25, 60, 0};
    // Set by the build step and read by the check, which runs before the scene and its bodies are
    // deleted.
    dxBody* chassis = nullptr;
    runScene(state, k_CAR_STEPS, [&] {
        dSpaceID motion = dQuadTreeSpaceCreate(nullptr, centre, extents, 4);
        dSpaceID statics = dQuadTreePlusSpaceCreate(nullptr, centre, extents, 4);
        dSpaceLinkTrees(motion, statics);
        auto* s = new sOdeScene(motion, statics, track());
        chassis = dBodyCreate(s->world);
        dBodySetPosition(chassis, 0, k_CAR_Y, 0);
        setBoxMass(chassis, 1.0f, 2.0f, 0.4f, 1.0f);
        dGeomSetBody(dCreateBox(motion, 2.0f, 0.4f, 1.0f), chassis);
        // The transform lets the capsule sit at an offset from the chassis body. The capsule
        // itself is in no space; the transform stands for it there and, with cleanup set, destroys
        // it along with itself.
        dGeomID cabin = dCreateGeomTransform(motion);
        dGeomID capsule = dCreateCCylinder(nullptr, 0.2f, 0.8f);
        dMatrix3 R;
        // A capsule's length runs along its own z axis; the quarter turn about y lays it along x.
        dRFromAxisAndAngle(R, 0, 1, 0, dPI / 2);
        dGeomSetRotation(capsule, R);
        dGeomSetPosition(capsule, 0, 0.35f, 0);
        dGeomTransformSetGeom(cabin, capsule);
        dGeomTransformSetCleanup(cabin, 1);
        dGeomSetBody(cabin, chassis);
        for (int i = 0; i < 4; i++)
        {
            dxBody* w = dBodyCreate(s->world);
            dBodySetPosition(w, k_WHEEL_X[i], k_WHEEL_Y, k_WHEEL_Z[i]);
            setSphereMass(w, 0.2f, 0.35f);
            dGeomSetBody(dCreateSphere(motion, 0.35f), w);
            dxJoint* j = dJointCreateHinge2(s->world, nullptr);
            // Attach before setting the anchor and axes: the joint stores them relative to its
            // bodies, taken from their places at that moment.
            dJointAttach(j, chassis, w);
            dJointSetHinge2Anchor(j, k_WHEEL_X[i], k_WHEEL_Y, k_WHEEL_Z[i]);
            dJointSetHinge2Axis1(j, 0, 1, 0);
            dJointSetHinge2Axis2(j, 0, 0, 1);
            auto* h2 = static_cast<dxJointHinge2*>(j);
            // Both stops at 0 lock the steering axis, so the wheels keep pointing straight ahead.
            h2->limot1.set(dParamLoStop, 0);
            h2->limot1.set(dParamHiStop, 0);
            h2->susp_erp = 0.4f;
            h2->susp_cfm = 0.01f;
            // The motor on the spin axis aims for 12 rad/s with its torque capped. At radius 0.35
            // that is 4.2 units a second without slip, or about 42 over 1000 steps of 0.01.
            h2->limot2.set(dParamVel, k_WHEEL_SPEED);
            h2->limot2.set(dParamFMax, k_WHEEL_TORQUE);
        }
        return s;
    }, [&](sOdeScene* s) {
        state.counters["end_x"] = chassis->pos[0];
        state.counters["end_y"] = chassis->pos[1];
        state.counters["state"] = stateBits(s->world);
    });
}
BENCHMARK(BM_OdeCarOnTrack)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_OdeRayBatch(benchmark::State& state)
{
    sOdeSession session;
    const sMesh mesh = rayMesh();
    dGeomID geom = dCreateTriMeshFromArrays(nullptr, mesh.aVerts.data(), int(mesh.aVerts.size() / 3),
                                            mesh.aIndices.data(), int(mesh.aIndices.size()), nullptr);
    dGeomID ray = dCreateRay(nullptr, k_RAY_LENGTH);
    dGeomRaySetClosestHit(ray, 1);
    dMatrix3 down; // the ray casts along its z axis: turn z to -y
    dRFromAxisAndAngle(down, 1, 0, 0, dPI / 2);
    dGeomSetRotation(ray, down);
    int64_t hits = 0;
    uint32_t bits = 2166136261u;
    for (auto _ : state)
    {
        // Restarted for each batch, so the final figure covers one batch and doesn't depend on the
        // iteration count. hits does add up, and is divided by the iterations at the end.
        bits = 2166136261u;
        for (int i = 0; i < k_RAYS; i++)
        {
            float p[3];
            rayStart(i, p);
            dGeomSetPosition(ray, p[0], p[1], p[2]);
            dContactGeom c;
            const int n = dCollide(ray, geom, 1, &c, sizeof(c));
            hits += n;
            // A miss leaves c unfilled, so only hits are folded.
            if (n)
            {
                foldBits(bits, c.pos, 3);
                foldBits(bits, c.normal, 3);
                foldBits(bits, &c.depth, 1);
            }
        }
    }
    state.counters["hits"] = double(hits) / double(state.iterations());
    state.counters["state"] = double(bits); // every hit's point, normal and depth
    perStep(state, 1);
    dGeomDestroy(ray);
    dGeomDestroy(geom);
}
BENCHMARK(BM_OdeRayBatch)->Unit(benchmark::kMillisecond);
} // namespace
