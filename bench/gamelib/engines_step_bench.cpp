// One level step of 200 residents: the collision pass and the physics step through the engine
// adapters (collision engine, contact setters, physics engine), against the same scene built
// and stepped with direct calls of the physics library. Both use the level's space kind (a
// quadtree linked to a static quadtree-plus), the same floor mesh, bodies, masses, contact
// surfaces and solver settings, so both move every body the same way; the per_step counters
// compare. Each iteration builds its scene untimed, then times k_STEPS steps.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "collision_quadtreespace.h"
#include "collision_std.h"
#include "collision_trimesh.h"
#include "joint.h"
#include "lcglobals.h"
#include "lcidmanager.h"
#include "lcmemorymanager.h"
#include "lgobject.h"
#include "lgobjectatomic.h"
#include "testmodeldevice.h"
#include "step.h"
#include "world.h"

namespace
{
constexpr int32_t k_RESIDENTS = 200;
constexpr int32_t k_STEPS = 200;
constexpr float k_STEP = 0.01f;
constexpr float k_GRAVITY = -9.81f;
// k_CELLS * k_CELL must equal twice k_HALF (40 * 2 = 80), or the floor would no longer be centred
// on the origin and fill the trees' box.
constexpr int32_t k_CELLS = 40;     // floor cells per side, two triangles each
constexpr float k_CELL = 2.0f;      // units
constexpr float k_HALF = 40.0f;     // the floor spans -40..40 in x and z
constexpr uint32_t k_GROUND = 0x1;  // category of the floor
constexpr uint32_t k_BODY = 0x4;    // category of the residents
constexpr float k_FRICTION = 0.3f;  // the residents' own friction on the floor
constexpr float k_HALF_SIDE = 0.5f; // residents are unit boxes
// Four floats because the library's vectors carry a padding element; the fourth is not a
// coordinate.
const float k_CENTRE[4] = {0.0f, 0.0f, 0.0f, 0.0f};
// Half sizes around k_CENTRE. The direct scene passes them as they are, while the adapter scene
// turns them into the corners -k_EXTENTS and +k_EXTENTS, which is the same box only while the
// centre is zero.
const float k_EXTENTS[4] = {k_HALF, 20.0f, k_HALF, 0.0f};
constexpr uint32_t k_DEPTH = 5;

// The floor as a model part, and its face normals for the direct scene (computed as the
// model's graph object computes them).
struct sFloor
{
    sTestMeshPart sPart;
    std::vector<P3d> afNormals;
};

// Makes 41 x 41 vertices and 3200 triangles, then builds a model from them once to read back the
// face normals. The result holds plain copies, so the model can go before the function returns.
sFloor MakeFloor()
{
    sFloor f;
    for (int32_t z = 0; z <= k_CELLS; ++z)
    {
        for (int32_t x = 0; x <= k_CELLS; ++x)
        {
            const float fX = -k_HALF + static_cast<float>(x) * k_CELL;
            const float fZ = -k_HALF + static_cast<float>(z) * k_CELL;
            // Gentle waves, so that contacts are not all alike.
            f.sPart.m_afVertices.push_back(P3d(fX, 0.1f * static_cast<float>((x + z) % 3), fZ));
        }
    }
    const uint32_t uRow = k_CELLS + 1;
    for (uint32_t z = 0; z < k_CELLS; ++z)
    {
        for (uint32_t x = 0; x < k_CELLS; ++x)
        {
            // Vertices lie row by row along x, 41 to a row. Cell x = 2, z = 1 has i = 43 and uses
            // vertices 43, 84, 44 and 44, 84, 85, both triangles wound to face up.
            const uint32_t i = z * uRow + x;
            f.sPart.m_auIndices.insert(f.sPart.m_auIndices.end(),
                                       {i, i + uRow, i + 1, i + 1, i + uRow, i + uRow + 1});
        }
    }
    lcArray<sTriangleList*> aLists;
    cTestMeshDefinition tDefinition("floor.ldo", {f.sPart});
    lgObject* pObject = tDefinition.Instantiate();
    pObject->BuildCollisionMesh(aLists);
    // The definition has a single part, so the first list is the one read and deleted. The normals
    // are copied out before that.
    for (uint32_t i = 0; i < aLists[0]->m_aNormals.GetSize(); ++i)
    {
        f.afNormals.push_back(aLists[0]->m_aNormals[i]);
    }
    LC_DELETE(aLists[0]);
    aLists.FreeAll();
    LC_DELETE(pObject);
    return f;
}

// Residents on a 20 x 10 grid three units apart, each pushed sideways so that neighbours meet.
void Resident(int32_t i, P3d& rPosition, P3d& rVelocity)
{
    // Resident 21 is column 1, row 1: x = -26, z = -11. A centre at y = 1 puts the underside of a
    // unit box at 0.5, clear of the floor's highest point at 0.2.
    rPosition = P3d(-29.0f + 3.0f * static_cast<float>(i % 20), 1.0f,
                    -14.0f + 3.0f * static_cast<float>(i / 20));
    // The product wraps modulo 2^32, as unsigned arithmetic allows, so a resident gets the same
    // push in both scenes and in every run. Each axis gets a whole number from -3 to 3: resident 0
    // gets (-3, 0, -3), resident 1 gets (2, 0, 3).
    const uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
    rVelocity =
        P3d(static_cast<float>(h % 7) - 3.0f, 0.0f, static_cast<float>((h >> 8) % 7) - 3.0f);
}

// ---- Through the adapters.
struct sAdapterScene
{
    explicit sAdapterScene(const sFloor& rFloor)
    {
        // The collision and physics engines are each initialised with a pointer to the other, so
        // both are created before either Init. The floor's model is registered before CreateMesh
        // asks for it by name.
        pEngines = LC_NEW(cEngines)();
        pDevice = LC_NEW(cTestModelDevice)();
        pDevice->AddModel("floor.ldo", {rFloor.sPart});
        pGraph = LC_NEW(cEngineGraph)();
        pGraph->Init(pEngines, pDevice);
        pCollision = LC_NEW(cEngineODECollision)();
        pPhysics = LC_NEW(cEngineODEPhysics)();
        pCollision->Init(pEngines, pPhysics, pGraph);
        pPhysics->Init(pEngines, pCollision);
        sCollisionSpaceSettings sSpace;
        sSpace.m_eSpaceType = E_COLLISION_SPACE_TYPE_QUADTREE;
        sSpace.m_bInternalCollide = true;
        sSpace.m_fTreeRootDownPoint = P3d(-k_EXTENTS[0], -k_EXTENTS[1], -k_EXTENTS[2]);
        sSpace.m_fTreeRootUpPoint = P3d(k_EXTENTS[0], k_EXTENTS[1], k_EXTENTS[2]);
        sSpace.m_uTreeDepth = k_DEPTH;
        pCollision->SetMainSpaceSettings(sSpace);
        sPhysicWorldSettings sWorld;
        sWorld.m_fGravity = P3d(0.0f, k_GRAVITY, 0.0f);
        pPhysics->SetWorldSettings(sWorld);

        uFloor = pEngines->GetObjectIDs().GetID();
        sCollisionObjectSettings sGround;
        sGround.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID;
        sGround.m_uCategoryBits = k_GROUND;
        // The masks name each other: the floor meets residents, and residents meet both the floor
        // and one another.
        sGround.m_uCollideBits = k_BODY;
        sGround.m_bStatic = true;
        pCollision->CreateMesh(uFloor, sGround, "floor.ldo", "", true);

        sCollisionObjectSettings sBox;
        sBox.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID;
        sBox.m_uCategoryBits = k_BODY;
        sBox.m_uCollideBits = k_GROUND | k_BODY;
        sBox.m_fFriction = k_FRICTION;
        sPhysicObjectSettings sBody;
        sBody.m_fMass = 1.0f;
        sBody.m_mInertia = cEngineODEPhysics::GetBoxInertia(P3d(1, 1, 1), 1.0f);
        for (int32_t i = 0; i < k_RESIDENTS; ++i)
        {
            const uint32_t uID = pEngines->GetObjectIDs().GetID();
            auID.push_back(uID);
            pCollision->CreateBox(uID, sBox, P3d(1, 1, 1));
            P3d fAt, fVelocity;
            Resident(i, fAt, fVelocity);
            lgMatrix m;
            m.SetPosition(fAt);
            pCollision->SetObjectMatrix(uID, m);
            pPhysics->AddPhysicObject(uID, sBody);
            // The body can be fetched only once AddPhysicObject has made it. The starting velocity
            // is written straight into it, as in the direct scene.
            dxBody* b = pPhysics->GetBody(uID);
            b->lvel[0] = fVelocity.x;
            b->lvel[2] = fVelocity.z;
        }
    }
    // Each resident loses its body before its collision object. The engines are all closed before
    // the first is deleted, and pEngines goes last because the others were initialised with it.
    ~sAdapterScene()
    {
        for (uint32_t uID : auID)
        {
            pPhysics->RemovePhysicObject(uID);
            pCollision->DestroyObject(uID);
        }
        pCollision->DestroyObject(uFloor);
        pPhysics->Close();
        pCollision->Close();
        pGraph->Close();
        LC_DELETE(pPhysics);
        LC_DELETE(pCollision);
        LC_DELETE(pGraph);
        LC_DELETE(pDevice);
        LC_DELETE(pEngines);
    }
    // The collision pass comes first because the physics step works on the contacts it finds.
    void Step()
    {
        pCollision->ComputeCollisions();
        pPhysics->StepWorld(k_STEP);
    }
    // Mean of x² + z² + y over the residents, one figure that shifts when any body ends elsewhere.
    // Resident 0 starts with 841 + 196 + 1 = 1038. Both scenes add in creation order, so rounding
    // does not set them apart.
    float Spread() const
    {
        float f = 0.0f;
        for (uint32_t uID : auID)
        {
            const dxBody* b = pPhysics->GetBody(uID);
            f += b->pos[0] * b->pos[0] + b->pos[2] * b->pos[2] + b->pos[1];
        }
        return f / static_cast<float>(auID.size());
    }

    cEngines* pEngines;
    cTestModelDevice* pDevice;
    cEngineGraph* pGraph;
    cEngineODECollision* pCollision;
    cEngineODEPhysics* pPhysics;
    uint32_t uFloor;
    std::vector<uint32_t> auID;
};

// ---- With direct library calls: what the adapters do for this scene, written out.
struct sDirectScene
{
    explicit sDirectScene(const sFloor& rFloor)
    {
        world = dWorldCreate();
        // The adapter scene does not set these values itself, so they have to equal what its
        // physics engine applies, or the two spreads drift apart.
        world->contactp.max_vel = 50.0f;
        world->contactp.min_depth = 0.0f;
        world->qs.num_iterations = 20;
        world->gravity[1] = k_GRAVITY;
        contacts = dJointGroupCreate();
        motion = dQuadTreeSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, k_DEPTH);
        statics = dQuadTreePlusSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, k_DEPTH);
        dSpaceLinkTrees(motion, statics);
        // With cleanup off, destroying a space leaves its geoms alone, so the destructor destroys
        // every geom itself.
        dSpaceSetCleanup(motion, 0);
        dSpaceSetCleanup(statics, 0);
        // The vertex and normal vectors are handed over as plain runs of floats, so they must not
        // be empty. rFloor outlives the scene: RunScene keeps it through all iterations.
        floor = dCreateTriMeshFromArrays(
            statics, &rFloor.sPart.m_afVertices[0].x,
            static_cast<int>(rFloor.sPart.m_afVertices.size()),
            reinterpret_cast<const int*>(rFloor.sPart.m_auIndices.data()),
            static_cast<int>(rFloor.sPart.m_auIndices.size()), &rFloor.afNormals[0].x);
        floor->category_bits = k_GROUND;
        floor->collide_bits = k_BODY;
        for (int32_t i = 0; i < k_RESIDENTS; ++i)
        {
            P3d fAt, fVelocity;
            Resident(i, fAt, fVelocity);
            dxBody* b = dBodyCreate(world);
            dMass m;
            dMassSetZero(&m);
            m.mass = 1.0f;
            // The inertia of a unit box of mass 1 about each axis is (1 + 1) / 12 = 1/6, the case
            // the adapter scene asks GetBoxInertia for.
            m.I[0] = m.I[5] = m.I[10] = 1.0f / 6.0f;
            dBodySetMass(b, &m);
            // Assigned rather than or-ed, so any flag that dBodyCreate had set is cleared.
            b->flags = dxBodyContactWhenDisabled;
            // The starting pushes stay well below this cap: 3 on both axes is a speed of about
            // 4.2.
            b->max_linear_speed = 30.0f;
            b->max_angular_speed = 30.0f;
            dBodySetPosition(b, fAt.x, fAt.y, fAt.z);
            b->lvel[0] = fVelocity.x;
            b->lvel[2] = fVelocity.z;
            dxGeom* g = dCreateBox(motion, 1, 1, 1);
            g->category_bits = k_BODY;
            g->collide_bits = k_GROUND | k_BODY;
            dGeomSetBody(g, b);
            boxes.push_back(g);
            bodies.push_back(b);
        }
    }
    // The geoms go before their spaces and the contact group before the world. The bodies need no
    // call of their own, because dWorldDestroy frees those still in the world.
    ~sDirectScene()
    {
        for (dxGeom* g : boxes)
        {
            dGeomDestroy(g);
        }
        dGeomDestroy(floor);
        dJointGroupDestroy(contacts);
        dSpaceDestroy(motion);
        dSpaceDestroy(statics);
        dWorldDestroy(world);
        dCloseTriMeshColliders();
        dCloseCollisionKernel();
    }
    // Called by the library for each pair that may touch. It is static because the library takes a
    // plain function pointer; the scene comes back through pData.
    static void NearCallback(void* pData, dxGeom* g1, dxGeom* g2)
    {
        sDirectScene* s = static_cast<sDirectScene*>(pData);
        dxBody* b1 = dGeomGetBody(g1);
        dxBody* b2 = dGeomGetBody(g2);
        // The floor has no body, so pairs with it always go on to the contact test.
        if (b1 != nullptr && b2 != nullptr && (b1 == b2 || dAreConnectedExcluding(b1, b2)))
        {
            return;
        }
        dContact c[8];
        // Takes at most 8 contacts. dCollide writes only the geom member of each entry, so the
        // stride is the size of a whole dContact and the surface is still unset afterwards.
        const int n = dCollide(g1, g2, 8, &c[0].geom, sizeof(dContact));
        const bool bGround = b1 == nullptr || b2 == nullptr;
        for (int i = 0; i < n; ++i)
        {
            // Clears every surface field. Between two residents mu thus stays 0, and they slide on
            // each other without friction.
            c[i].surface = dSurfaceParameters();
            if (bGround)
            {
                // The approximation flags scale the friction limit by the normal force, which
                // makes mu a true coefficient: at 0.3, a contact pressed with 10 resists sliding
                // with up to 3.
                c[i].surface.mode = dContactApprox1_1 | dContactApprox1_2;
                c[i].surface.mu = k_FRICTION;
            }
            else
            {
                c[i].surface.mode = dContactBounce;
                // Half of the approach speed is given back, so boxes meeting at 2 part at 1; below
                // bounce_vel they do not bounce.
                c[i].surface.bounce = 0.5f;
                c[i].surface.bounce_vel = 0.1f;
            }
            dJointAttach(dJointCreateContact(s->world, s->contacts, &c[i]), b1, b2);
        }
    }
    void Step()
    {
        // The last step's contact joints must go first, or they would still hold bodies that have
        // since moved apart.
        dJointGroupEmpty(contacts);
        dSpaceClean(motion);
        dSpaceClean(statics);
        // This call finds pairs among the residents, the next one pairs of a resident and the
        // floor. Both have to run before the world is stepped, since they create the joints it
        // solves.
        dSpaceCollide(motion, this, &NearCallback);
        dSpaceCollide2(motion, statics, this, &NearCallback);
        dGeomTriMeshStoreTransform(floor);
        dxProcessIslands(world, k_STEP);
    }
    float Spread() const
    {
        float f = 0.0f;
        for (const dxBody* b : bodies)
        {
            f += b->pos[0] * b->pos[0] + b->pos[2] * b->pos[2] + b->pos[1];
        }
        return f / static_cast<float>(bodies.size());
    }

    dxWorld* world;
    dxJointGroup* contacts;
    dxSpace* motion;
    dxSpace* statics;
    dxGeom* floor;
    // Runs parallel to bodies: entry i of both belongs to resident i.
    std::vector<dxGeom*> boxes;
    std::vector<dxBody*> bodies;
};

// The scene's end state goes out as a counter: both ways must agree on it.
template <class tScene> void RunScene(benchmark::State& state)
{
    lcGlobals* pGlobals = new lcGlobals;
    // Built once, outside the timing, and shared read-only by every iteration, so each scene
    // starts from the same floor.
    const sFloor sFloorData = MakeFloor();
    float fSpread = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        tScene* pScene = new tScene(sFloorData);
        state.ResumeTiming();
        for (int32_t i = 0; i < k_STEPS; ++i)
        {
            pScene->Step();
        }
        state.PauseTiming();
        // Read before the scene is deleted. Every iteration starts from the same state, so keeping
        // only the last value loses nothing.
        fSpread = pScene->Spread();
        delete pScene;
        state.ResumeTiming();
    }
    state.counters["spread"] = fSpread;
    // An iteration of 100 ms would show as 0.5 ms per step, since each one runs 200 steps.
    state.counters["per_step"] = benchmark::Counter(static_cast<double>(k_STEPS),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    delete pGlobals;
}

void BM_LevelStepThroughAdapters(benchmark::State& state)
{
    RunScene<sAdapterScene>(state);
}

void BM_LevelStepDirect(benchmark::State& state)
{
    RunScene<sDirectScene>(state);
}

// Alternated, so that a change of load on the shared machine touches both alike.
BENCHMARK(BM_LevelStepDirect)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
// Five iterations of 200 steps make each per_step figure a mean over 1000 steps, as for the direct
// scene; keep the two registrations equal.
BENCHMARK(BM_LevelStepThroughAdapters)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3);
} // namespace
