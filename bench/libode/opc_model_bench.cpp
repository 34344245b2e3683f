// Tree library speed: building the box tree of a 20,000-triangle track and querying it with
// the shapes the game uses (wheel spheres, car boxes, suspension rays).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "lcglobals.h"
#include "opc_meshinterface.h"
#include "opc_model.h"
#include "opc_obbcollider.h"
#include "opc_raycollider.h"
#include "opc_spherecollider.h"

using namespace Opcode;

namespace
{
// sGrid fills the vertex and index arrays and points a MeshInterface at them, TrackCreate wraps
// that in build settings, and Model::Build makes the tree. BM_BuildTrackModel times a fresh model
// per iteration, its destruction included. The query benchmarks build one model untimed and then
// time single collider calls at places from QueryPoint. The grid is declared before the model
// everywhere, because the settings point at its mesh and it has to outlive the tree.
constexpr int k_CELLS = 100; // 100 x 100 cells, two triangles each

struct sGrid
{
    std::vector<float> aVerts;
    std::vector<uint32_t> aIndices;
    MeshInterface mesh;

    sGrid()
    {
        for (int z = 0; z <= k_CELLS; ++z)
            for (int x = 0; x <= k_CELLS; ++x)
                aVerts.insert(aVerts.end(),
                              {float(x), 0.5f * std::sin(x * 0.3f) * std::cos(z * 0.2f), float(z)});
        for (int z = 0; z < k_CELLS; ++z)
        {
            for (int x = 0; x < k_CELLS; ++x)
            {
                // A row has 101 vertices, so cell (0, 0) gives triangles 0, 101, 1 and 1, 101,
                // 102, which share the diagonal from 1 to 101.
                const uint32_t i = uint32_t(z * (k_CELLS + 1) + x), row = k_CELLS + 1;
                aIndices.insert(aIndices.end(), {i, i + row, i + 1, i + 1, i + row, i + row + 1});
            }
        }
        mesh.SetNbTriangles(udword(aIndices.size() / 3));
        mesh.SetNbVertices(udword(aVerts.size() / 3));
        // The pointers are taken once both arrays are complete, since a later insert could move
        // their storage.
        mesh.SetPointers(reinterpret_cast<const IndexedTriangle*>(aIndices.data()), aVerts.data());
    }
};

ModelCreate TrackCreate(const sGrid& grid)
{
    ModelCreate create;
    create.mIMesh = &grid.mesh;
    // Splitting goes on until a leaf holds a single triangle.
    create.mSettings.mLimit = 1;
    create.mSettings.mRules = SPLIT_SPLATTER_POINTS | SPLIT_BEST_AXIS | SPLIT_GEOM_CENTER;
    return create;
}

// Query positions that walk over the track.
Point QueryPoint(int64_t i)
{
    // x runs from 1.3 to 97.3 and z from 2.7 to 90.7, so queries stay over the 100 x 100 track. i
    // = 3 gives 111 % 97 = 14 and 159 % 89 = 70, hence (15.3, 72.7). The pattern repeats after 97
    // * 89 = 8633 queries.
    return Point(float((i * 37) % 97) + 1.3f, 0.2f, float((i * 53) % 89) + 2.7f);
}
} // namespace

static void BM_BuildTrackModel(benchmark::State& state)
{
    lcGlobals globals;
    sGrid grid;
    for (auto _ : state)
    {
        Model model;
        benchmark::DoNotOptimize(model.Build(TrackCreate(grid)));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(grid.mesh.GetNbTriangles()));
}
BENCHMARK(BM_BuildTrackModel)->Unit(benchmark::kMillisecond);

static void BM_SphereQuery(benchmark::State& state)
{
    lcGlobals globals;
    sGrid grid;
    Model model;
    model.Build(TrackCreate(grid));
    SphereCollider collider;
    SphereCache cache;
    int64_t i = 0;
    for (auto _ : state)
    {
        collider.Collide(cache, Sphere(QueryPoint(i++), 0.4f), &model);
        benchmark::DoNotOptimize(collider.GetNbTouchedPrimitives());
    }
    cache.TouchedPrimitives.Empty();
}
BENCHMARK(BM_SphereQuery);

static void BM_BoxQuery(benchmark::State& state)
{
    lcGlobals globals;
    sGrid grid;
    Model model;
    model.Build(TrackCreate(grid));
    OBBCollider collider;
    OBBCache cache;
    OBB box;
    box.mExtents = Point(1.0f, 0.5f, 2.0f);
    int64_t i = 0;
    for (auto _ : state)
    {
        // Turns the box about y in 64 steps of 0.1 rad, up to 6.3, just over a full turn.
        const float a = float(i % 64) * 0.1f;
        box.mRot.Identity();
        box.mRot.m[0][0] = std::cos(a);
        box.mRot.m[0][2] = -std::sin(a);
        box.mRot.m[2][0] = std::sin(a);
        box.mRot.m[2][2] = std::cos(a);
        box.mCenter = QueryPoint(i++);
        collider.Collide(cache, box, &model);
        benchmark::DoNotOptimize(collider.GetNbTouchedPrimitives());
    }
    cache.TouchedPrimitives.Empty();
}
BENCHMARK(BM_BoxQuery);

static void BM_RayQuery(benchmark::State& state)
{
    lcGlobals globals;
    sGrid grid;
    Model model;
    model.Build(TrackCreate(grid));
    RayCollider collider;
    CollisionFaces faces;
    collider.SetDestination(&faces);
    // The rays start at y = 1.5 and the surface lies between -0.5 and 0.5, so hits are 1 to 2
    // units away: the limit of 2 still reaches the lowest point. Argument 0 runs without a limit.
    collider.SetMaxDist(state.range(0) ? 2.0f : MAX_FLOAT);
    collider.SetClosestHit(true);
    int64_t i = 0;
    for (auto _ : state)
    {
        const Point p = QueryPoint(i++);
        collider.Collide(Ray(Point(p.x, 1.5f, p.z), Point(0.0f, -1.0f, 0.0f)), &model);
        benchmark::DoNotOptimize(faces.GetNbFaces());
    }
    faces.Empty();
}
BENCHMARK(BM_RayQuery)->Arg(0)->Arg(1);
