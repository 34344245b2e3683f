// Eight cars driving on a race track, server and client steps in one process: per simulation
// step the pre-step, the collision pass with the cars' reports, control and driving steps, the
// physics step and the post-step of every car, plus the server's packing of every car's state
// (each second step) and the client's unpacking of them into the cars' histories. The
// per_step counter is the cost of one simulation step (target: under 0.3 ms on one core).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "cdatabank.h"
#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "cengines.h"
#include "cenginegraph.h"
#include "cresidentcar.h"
#include "cresidentcontroller.h"
#include "cworld.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "sorder.h"
#include "testmodeldevice.h"

namespace
{
// The scene ties this count to two other places: the cars take the resident IDs 10 to 17, and Step
// tests that range before it indexes apCars. More cars also widen the starting row, which adds 8
// units of x per car on a slab that ends at x = 60.
constexpr uint32_t k_CARS = 8;
constexpr int32_t k_STEPS = 500;

// The race level's track as one wide ground slab at y = 0 (the sample level's own meshes need
// the graphics device).
sTestMeshPart Track()
{
    // Half sizes: the slab is 120 by 800 units. Both triangles, 0 1 3 and 1 2 3, are wound so that
    // the cross product of their edges points up (+y), the side the cars stand on.
    const float w = 60.0f, l = 400.0f;
    return {{P3d(-w, 0, -l), P3d(-w, 0, l), P3d(w, 0, l), P3d(w, 0, -l)}, {0, 1, 3, 1, 2, 3}};
}

// Builds the engines first, then the world that uses them, then the cars inside that world; the
// destructor undoes this in reverse. An lcGlobals made by the caller exists for the scene's whole
// life.
struct sCarScene
{
    sCarScene()
    {
        const std::filesystem::path sData = std::filesystem::path(QUORVEL_SOURCE_DIR) /
                                            "tools/sampledata/data";
        sDir = std::filesystem::temp_directory_path() / "quorvel_cars_bench";
        std::filesystem::create_directories(sDir);
        // Every iteration copies into the same folder, so overwrite_existing is needed: without it
        // the second copy would throw on the first file already there.
        std::filesystem::copy(sData, sDir, std::filesystem::copy_options::recursive |
                                               std::filesystem::copy_options::overwrite_existing);
        // The change holds for the whole process and is not undone. QUORVEL_SOURCE_DIR therefore
        // has to be absolute, or the next iteration would look for it below the copy.
        std::filesystem::current_path(sDir);
        pEngines = LC_NEW(cEngines)();
        pEngines->StartServices();
        tModels.SetAnyFileModel({CubePart(0.5f)});
        tModels.AddModel("bench/track.ldo", {Track()});
        pEngines->GetGraph()->Init(pEngines, &tModels);
        sCollisionSpaceSettings sSpaces;
        sSpaces.m_bInternalCollide = true;
        pEngines->GetCollision()->SetMainSpaceSettings(sSpaces);
        sPhysicWorldSettings w;
        w.m_fGravity = P3d(0.0f, -9.81f, 0.0f);
        pEngines->GetPhysics()->SetWorldSettings(w);
        // The same 0.01 s that Step passes to StepPhysicsWorld; the two values belong together.
        pEngines->GetDataBank()->SetLoopDelays(0.01, 0.01);
        pWorldAccess = LC_NEW(cWorldAccess)();
        pWorldAccess->Init(pEngines, 1.0f);
        uGround = pEngines->GetObjectIDs().GetID();
        sCollisionObjectSettings s;
        s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID;
        s.m_uCategoryBits = 1;
        s.m_uCollideBits = 0x18;
        s.m_fFriction = 1.0f;
        s.m_bStatic = true;
        pEngines->GetCollision()->CreateMesh(uGround, s, "bench/track.ldo", "", false);
        pEngines->GetCollision()->SetObjectMatrix(uGround, lgMatrix());
        for (uint32_t i = 0; i < k_CARS; ++i)
        {
            // Step gets the car's index back by subtracting this 10, so both places must change
            // together.
            const uint32_t uID = 10 + i;
            sOrder* pOrder = NewOrder(51, 25, 0);
            const int32_t a[4] = {static_cast<int32_t>(uID), static_cast<int32_t>(i % 13), 0, 0};
            // The four words fill bytes 8 to 23 of the 25 byte order; the last byte is not written
            // here. Copying bytes avoids any demand on the payload's alignment.
            std::memcpy(reinterpret_cast<uint8_t*>(pOrder) + 8, a, sizeof(a));
            pWorldAccess->ProcessOrder(pOrder);
            FreeOrder(pOrder);
            cResidentCar* p = dynamic_cast<cResidentCar*>(Table()->GetResident(uID));
            lgMatrix m;
            // The row runs from x = -28 to x = 28 in steps of 8, 50 units inside the slab's edge
            // at z = -400. The distance counter adds the same 350 back.
            m.SetPosition(P3d(-28.0f + 8.0f * static_cast<float>(i), 0.3f, -350.0f));
            p->SetMatrix(m, true);
            p->SetPhysicEnabled(true);
            p->SetTakesServerStates(true);
            apCars.push_back(p);
        }
    }
    // The residents and the ground go while the world and the engines still exist, and the engines
    // go last. The loop covers every ID of the table, not just the eight cars' IDs.
    ~sCarScene()
    {
        for (uint32_t uID = 0; uID < Table()->GetSize(); ++uID)
        {
            Table()->DestroyResident(uID);
        }
        pEngines->DestroyObject(uGround);
        pWorldAccess->Close();
        LC_DELETE(pWorldAccess);
        pEngines->Shutdown();
        LC_DELETE(pEngines);
    }
    cResidentController* Table() const
    {
        return pWorldAccess->GetWorld()->GetResidentController();
    }
    // A size of 8 leaves no room for a payload, since payloads start at byte 8. The order is freed
    // as soon as the car has processed it.
    void Send(cResidentCar* p, uint32_t uType, uint32_t uSize)
    {
        sOrder* pOrder = NewOrder(uType, uSize, p->GetResidentID());
        p->ProcessOrder(pOrder);
        FreeOrder(pOrder);
    }
    void Step()
    {
        // Raised before use, so the first step is loop 1 and the state exchange below first runs
        // in loop 2: 250 times in 500 steps.
        ++uLoop;
        pEngines->GetDataBank()->GetLocalGameParams().m_iSimLoop = static_cast<int32_t>(uLoop);
        for (cResidentCar* p : apCars)
        {
            Send(p, 72, 8);
        }
        pEngines->GetCollision()->ComputeCollisions();
        const lcArray<sCollisionReport>& r = pEngines->GetCollision()->GetCollisionReports();
        for (uint32_t i = 0; i < r.GetSize(); ++i)
        {
            // An owner of 0 counts as none, and then the second object's owner is taken. When both
            // objects have an owner, only the first one's car hears of the contact.
            const uint32_t uOwner = pEngines->GetObject(r[i].m_uFirstObjectID) != 0
                                        ? pEngines->GetObject(r[i].m_uFirstObjectID)
                                        : pEngines->GetObject(r[i].m_uSecondObjectID);
            // Also guards the index: owner 13 reaches apCars[3], while 0 or an ID past 17 is
            // dropped.
            if (uOwner >= 10 && uOwner < 10 + k_CARS)
            {
                apCars[uOwner - 10]->OnCollision(r[i]);
            }
        }
        for (uint32_t i = 0; i < k_CARS; ++i)
        {
            // The 13 bytes are the 8 before the payload, one word and one byte at offset 12. Each
            // car gets this control just before its driving order of the same step.
            sOrder* pOrder = NewOrder(70, 13, apCars[i]->GetResidentID());
            const int32_t iControl = 1;
            std::memcpy(reinterpret_cast<uint8_t*>(pOrder) + 8, &iControl, 4);
            reinterpret_cast<uint8_t*>(pOrder)[12] = 255;
            apCars[i]->ProcessOrder(pOrder);
            FreeOrder(pOrder);
            Send(apCars[i], 73, 8);
        }
        pEngines->StepPhysicsWorld(0.01);
        for (cResidentCar* p : apCars)
        {
            Send(p, 75, 9);
        }
        if (uLoop % 2 == 0)
        {
            // Server: every car's state packed into a car-state order; client: received.
            for (cResidentCar* p : apCars)
            {
                sPhysicObjectState as[5];
                p->GetPhysicState(as);
                // Of the 50 bytes, 42 follow the first 8, room for 21 packed 16-bit words.
                sOrder* pOrder = NewOrder(118, 50, p->GetResidentID());
                // The loop number sits above the four low bits, which are left for the mark: loop
                // 2 gives 0x20 before the mark is added.
                pOrder->m_uWord1 = (uLoop << 4) | sOrder::k_MARK_SERVER;
                cResidentCar::PackState(
                    as, reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(pOrder) + 8),
                    p->GetAppliedThrottle(), p->GetAppliedSteering());
                p->ProcessOrder(pOrder);
                FreeOrder(pOrder);
                p->DropFramesBefore(uLoop);
            }
        }
    }

    std::filesystem::path sDir;
    cEngines* pEngines;
    cTestModelDevice tModels;
    cWorldAccess* pWorldAccess;
    uint32_t uGround = 0;
    uint32_t uLoop = 0;
    // Entry i is the car with resident ID 10 + i. The pointers are borrowed: the resident table
    // destroys the cars.
    std::vector<cResidentCar*> apCars;
};

void BM_EightCarsStep(benchmark::State& state)
{
    lcGlobals* pGlobals = new lcGlobals;
    float fDistance = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        sCarScene* pScene = new sCarScene;
        state.ResumeTiming();
        for (int32_t i = 0; i < k_STEPS; ++i)
        {
            pScene->Step();
        }
        state.PauseTiming();
        // Has to be read before the scene is deleted. It holds the first car's way along z, and
        // the last iteration's value is the one reported.
        fDistance = pScene->apCars[0]->GetMatrix().GetPosition().z + 350.0f;
        delete pScene;
        state.ResumeTiming();
    }
    state.counters["distance"] = fDistance;
    // The inverted rate is time divided by steps: an iteration of 100 ms would show as 0.2 ms per
    // step.
    state.counters["per_step"] = benchmark::Counter(static_cast<double>(k_STEPS),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    delete pGlobals;
}

BENCHMARK(BM_EightCarsStep)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
} // namespace
