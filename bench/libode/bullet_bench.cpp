// Bullet on the mesh scenes of mesh_scenes_bench.cpp, as the yardstick of our library: same
// meshes, bodies, masses, friction, step and solver iterations; sleeping is off on both sides.
// Built only when bullet.cmake found Bullet.
#ifdef QUORVEL_BENCH_BULLET
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "meshscenes.h"

using namespace meshscenes;

namespace
{
// Bullet multiplies the friction of the two bodies in a contact, so 1.0 on both sides gives 1.0 at
// the contact.
constexpr float k_FRICTION = 1.0f;

// The rate flag multiplies the step count by the iterations and divides by the measured time; the
// invert flag turns that into seconds per step. With 100 steps, 2 iterations and 0.4 s, the
// counter reads 0.4 / 200 = 2 ms.
void perStep(benchmark::State& state, int steps)
{
    state.counters["per_step"] =
        benchmark::Counter(double(steps), benchmark::Counter::kIsIterationInvariantRate |
                                              benchmark::Counter::kInvert);
}

// A static triangle mesh over the scene's arrays, which must outlive it.
struct sBulletMesh
{
    // Declared first so that it is destroyed last: the array below points into its vectors, and
    // the shape points at the array.
    sMesh mesh;
    std::unique_ptr<btTriangleIndexVertexArray> pArray;
    std::unique_ptr<btBvhTriangleMeshShape> pShape;

    explicit sBulletMesh(sMesh&& m) : mesh(std::move(m))
    {
        // The pointers are taken from the member, after the move, not from the argument. Strides
        // are in bytes, and the vertex count is a third of the floats: 12 floats make 4 vertices.
        pArray = std::make_unique<btTriangleIndexVertexArray>(
            mesh.triangles(), mesh.aIndices.data(), int(3 * sizeof(int)),
            int(mesh.aVerts.size() / 3), mesh.aVerts.data(), int(3 * sizeof(float)));
        pShape = std::make_unique<btBvhTriangleMeshShape>(pArray.get(), true);
    }
};

struct sBulletWorld
{
    // Member order matters: the world holds pointers to the four objects above it, so it must be
    // built after them and destroyed before them.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> aShapes;
    std::vector<std::unique_ptr<btRigidBody>> aBodies;
    // Declared after the bodies, so the constraints, which refer to them, are freed first.
    std::vector<std::unique_ptr<btTypedConstraint>> aConstraints;
    sBulletMesh ground;

    explicit sBulletWorld(sMesh&& mesh) : ground(std::move(mesh))
    {
        world.setGravity(btVector3(0, k_GRAVITY, 0));
        world.getSolverInfo().m_numIterations = 20; // as our world's default
        // Our contacts solve two friction directions; Bullet's default solves one.
        world.getSolverInfo().m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS;
        addBody(ground.pShape.get(), 0, btTransform::getIdentity());
    }
    // Bodies, shapes and ground are declared after the world and so die before it; everything is
    // taken out here while still alive. Constraints go first, because removing one also updates
    // the two bodies it joins.
    ~sBulletWorld()
    {
        for (auto& c : aConstraints)
            world.removeConstraint(c.get());
        for (auto& b : aBodies)
            world.removeRigidBody(b.get());
    }

    // Takes ownership of the shape until the scene ends. Bodies and compound shapes hold only
    // plain pointers, so one kept shape can serve many bodies.
    btCollisionShape* keep(btCollisionShape* shape)
    {
        aShapes.emplace_back(shape);
        return shape;
    }

    // A mass of 0 makes a static body with zero inertia, as for the ground. For a moving body the
    // inertia comes from the shape unless an override is given. The scene owns the body; the
    // returned pointer is valid until the scene is deleted.
    btRigidBody* addBody(btCollisionShape* shape, float mass, const btTransform& at,
                         const btVector3* inertiaOverride = nullptr)
    {
        btVector3 inertia(0, 0, 0);
        if (inertiaOverride)
            inertia = *inertiaOverride;
        else if (mass > 0)
            shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        // There is no motion state, so the starting pose has to come from here.
        info.m_startWorldTransform = at;
        info.m_friction = k_FRICTION;
        aBodies.push_back(std::make_unique<btRigidBody>(info));
        btRigidBody* body = aBodies.back().get();
        if (mass > 0)
            body->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body);
        return body;
    }

    // Height of the highest centre among the moving bodies, not of their top surface; static
    // bodies have an inverse mass of 0 and are skipped. Without a moving body the result is -1e9.
    double highestBody() const
    {
        double top = -1e9;
        for (const auto& b : aBodies)
            if (b->getInvMass() > 0)
                top = std::max(top, double(b->getWorldTransform().getOrigin().y()));
        return top;
    }
};

// Each iteration steps a fresh scene, with building, checking and deleting kept off the clock.
// build hands over ownership of the scene; check only reads it, and its counters keep the values
// of the last iteration.
template <class Build, class Check>
void runScene(benchmark::State& state, int steps, Build build, Check check)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        sBulletWorld* scene = build();
        state.ResumeTiming();
        // With 0 substeps Bullet advances exactly one step of k_STEP, instead of dividing the time
        // into its own fixed steps.
        for (int i = 0; i < steps; i++)
            scene->world.stepSimulation(k_STEP, 0);
        state.PauseTiming();
        check(scene);
        delete scene;
        state.ResumeTiming();
    }
    perStep(state, steps);
}

void BM_BulletBoxPile(benchmark::State& state)
{
    runScene(state, k_PILE_STEPS, [] {
        auto* s = new sBulletWorld(pileFloor());
        // Bullet takes half extents, so this is a box of side 1, shared by the whole pile.
        btCollisionShape* box = s->keep(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)));
        for (int i = 0; i < k_PILE_BOXES; i++)
        {
            float p[3], angle;
            pileBox(i, p, angle);
            s->addBody(box, 1, btTransform(btQuaternion(btVector3(0, 1, 0), angle), btVector3(p[0], p[1], p[2])));
        }
        return s;
    }, [&](sBulletWorld* s) { state.counters["top_y"] = s->highestBody(); });
}
BENCHMARK(BM_BulletBoxPile)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BulletSphereBowl(benchmark::State& state)
{
    runScene(state, k_BOWL_STEPS, [] {
        auto* s = new sBulletWorld(bowl());
        btCollisionShape* sphere = s->keep(new btSphereShape(k_BOWL_RADIUS));
        for (int i = 0; i < k_BOWL_SPHERES; i++)
        {
            float p[3];
            bowlSphere(i, p);
            s->addBody(sphere, 1, btTransform(btQuaternion::getIdentity(), btVector3(p[0], p[1], p[2])));
        }
        return s;
    }, [&](sBulletWorld* s) { state.counters["top_y"] = s->highestBody(); });
}
BENCHMARK(BM_BulletSphereBowl)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_BulletCarOnTrack(benchmark::State& state)
{
    // Set by the build lambda and read by the check lambda, which runs before the scene that owns
    // the body is deleted.
    btRigidBody* chassis = nullptr;
    runScene(state, k_CAR_STEPS, [&] {
        auto* s = new sBulletWorld(track());
        auto* body = static_cast<btCompoundShape*>(s->keep(new btCompoundShape()));
        btCollisionShape* box = s->keep(new btBoxShape(btVector3(1.0f, 0.2f, 0.5f)));
        body->addChildShape(btTransform::getIdentity(), box);
        // The height excludes the round ends, so the capsule is 0.8 + 2 * 0.2 = 1.2 long. It spans
        // y 0.15 to 0.55 and overlaps the box, whose top is at 0.2.
        body->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.35f, 0)),
                            s->keep(new btCapsuleShapeX(0.2f, 0.8f)));
        btVector3 inertia;
        // For full sides of 2, 0.4 and 1 and mass 1 this gives about 0.097, 0.417 and 0.347 around
        // x, y and z.
        box->calculateLocalInertia(1.0f, inertia); // the box alone, as on our side
        chassis = s->addBody(body, 1.0f, btTransform(btQuaternion::getIdentity(), btVector3(0, k_CAR_Y, 0)), &inertia);
        btCollisionShape* wheel = s->keep(new btSphereShape(0.35f));
        for (int i = 0; i < 4; i++)
        {
            btVector3 at(k_WHEEL_X[i], k_WHEEL_Y, k_WHEEL_Z[i]);
            btRigidBody* w = s->addBody(wheel, 0.2f, btTransform(btQuaternion::getIdentity(), at));
            btVector3 steer(0, 1, 0), spin(0, 0, 1);
            // The anchor and both axes are in world space, so chassis and wheel must already stand
            // in their starting poses. In the constraint's numbering, 2 is the travel along the
            // steering axis and 3 the rotation around the spin axis.
            auto* h2 = new btHinge2Constraint(*chassis, *w, at, steer, spin);
            h2->setLowerLimit(0); // no steering
            h2->setUpperLimit(0);
            h2->setStiffness(2, 4000.0f); // the suspension of our side's hinge-2
            h2->setDamping(2, 60.0f);
            h2->enableMotor(3, true);
            h2->setTargetVelocity(3, k_WHEEL_SPEED);
            // Caps the motor's effort, so the wheel reaches its target speed only as far as this
            // torque allows.
            h2->setMaxMotorForce(3, k_WHEEL_TORQUE);
            s->aConstraints.emplace_back(h2);
            // The flag turns off collision between the chassis and this wheel.
            s->world.addConstraint(h2, true);
        }
        return s;
    }, [&](sBulletWorld*) {
        state.counters["end_x"] = chassis->getWorldTransform().getOrigin().x();
        state.counters["end_y"] = chassis->getWorldTransform().getOrigin().y();
    });
}
BENCHMARK(BM_BulletCarOnTrack)->Unit(benchmark::kMillisecond)->Iterations(2);

// Only collision queries are timed, so a plain collision world without a solver is enough; the
// mesh is built once, before the loop.
void BM_BulletRayBatch(benchmark::State& state)
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    sBulletMesh mesh(rayMesh());
    btCollisionObject object;
    object.setCollisionShape(mesh.pShape.get());
    world.addCollisionObject(&object);
    world.updateAabbs();
    int64_t hits = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < k_RAYS; i++)
        {
            float p[3];
            rayStart(i, p);
            // Each ray points straight down: only y differs between its ends.
            const btVector3 from(p[0], p[1], p[2]), to(p[0], p[1] - k_RAY_LENGTH, p[2]);
            btCollisionWorld::ClosestRayResultCallback result(from, to);
            world.rayTest(from, to, result);
            hits += result.hasHit() ? 1 : 0;
        }
    }
    // Averaged over the iterations, so the figure is hits per batch however many batches were run.
    state.counters["hits"] = double(hits) / double(state.iterations());
    // The whole batch counts as one step, so per_step is the time of k_RAYS rays, not of one.
    perStep(state, 1);
    // The object is declared after the world and is destroyed before it, so it must leave the
    // world first.
    world.removeCollisionObject(&object);
}
BENCHMARK(BM_BulletRayBatch)->Unit(benchmark::kMillisecond);
} // namespace
#endif
