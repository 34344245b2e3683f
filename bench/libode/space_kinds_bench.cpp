// One collision pass over 5000 moving boxes and spheres, in each kind of space the library
// offers: clean the motion space, find its touching pairs and those with 2000 static boxes in
// a static space, and collide each pair into contacts. The plus trees only serve as the static
// half linked to a moving tree, so their case is a moving tree linked to a plus tree; the
// other kinds pair two spaces of the same kind.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "collision_octreespace.h"
#include "collision_quadtreespace.h"
#include "collision_std.h"
#include "lcglobals.h"
#include "odemath.h"

namespace
{
constexpr int k_GEOMS = 5000;
const dVector3 k_CENTRE = {0, 0, 0, 0};
const dVector3 k_EXTENTS = {100, 25, 100, 0};

struct sPassCount
{
    int64_t iPairs = 0;
    int64_t iContacts = 0;
};

void collidePair(void* data, dGeomID a, dGeomID b)
{
    auto* count = static_cast<sPassCount*>(data);
    dContactGeom contacts[8];
    count->iPairs++;
    count->iContacts += dCollide(a, b, 8, contacts, sizeof(dContactGeom));
}

enum E_SPACE
{
    E_SPACE_SIMPLE,
    E_SPACE_HASH,
    E_SPACE_QUADTREE,
    E_SPACE_QUADTREE_PLUS,
    E_SPACE_OCTREE,
    E_SPACE_OCTREE_PLUS,
    E_SPACE_MAX
};

dSpaceID makeSpace(int kind)
{
    switch (kind)
    {
    case E_SPACE_SIMPLE: return dSimpleSpaceCreate(nullptr);
    case E_SPACE_HASH: return dHashSpaceCreate(nullptr);
    case E_SPACE_QUADTREE: return dQuadTreeSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 5);
    case E_SPACE_QUADTREE_PLUS: return dQuadTreePlusSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 5);
    case E_SPACE_OCTREE: return dOctTreeSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 3);
    default: return dOctTreePlusSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 3);
    }
}

// The moving space of a kind: a plus tree's moving partner is the plain tree of its shape.
int movingKind(int kind)
{
    if (kind == E_SPACE_QUADTREE_PLUS)
        return E_SPACE_QUADTREE;
    if (kind == E_SPACE_OCTREE_PLUS)
        return E_SPACE_OCTREE;
    return kind;
}

// 5000 geoms scattered over a 190 x 40 x 190 volume (about three touching pairs per hundred
// geoms), every one moved before each pass.
void BM_CollisionPass(benchmark::State& state)
{
    lcGlobals globals;
    const int kind = int(state.range(0));
    dSpaceID space = makeSpace(movingKind(kind));
    dSpaceID statics = makeSpace(kind);
    if (kind != movingKind(kind))
        dSpaceLinkTrees(space, statics);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> across(-95, 95), up(-20, 20);
    const bool withStatics = state.range(1) != 0;
    for (int i = 0; withStatics && i < 2000; i++)
        dGeomSetPosition(dCreateBox(statics, 3, 3, 3), across(rng), up(rng), across(rng));
    dSpaceClean(statics);
    std::vector<dGeomID> geoms;
    for (int i = 0; i < k_GEOMS; i++)
    {
        dGeomID g = (i % 2) ? dCreateSphere(space, 0.6f) : dCreateBox(space, 1.5f, 1.0f, 2.0f);
        dGeomSetPosition(g, across(rng), up(rng), across(rng));
        geoms.push_back(g);
    }
    sPassCount count;
    int frame = 0;
    for (auto _ : state)
    {
        for (size_t i = 0; i < geoms.size(); i++)
        {
            const dReal* p = dGeomGetPosition(geoms[i]);
            const dReal d = ((frame + int(i)) & 1) ? 0.05f : -0.05f;
            dGeomSetPosition(geoms[i], p[0] + d, p[1], p[2] - d);
        }
        frame++;
        dSpaceClean(space);
        dSpaceCollide(space, &count, &collidePair);
        if (withStatics)
            dSpaceCollide2(space, statics, &count, &collidePair);
    }
    const double passes = double(state.iterations());
    state.counters["pairs"] = double(count.iPairs) / passes;
    state.counters["contacts"] = double(count.iContacts) / passes;
    dSpaceDestroy(space);
    dSpaceDestroy(statics);
}
// Args: space kind, statics (0: the moving space alone; plus trees need their statics).
void passCases(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"space", "statics"});
    for (int kind = 0; kind < E_SPACE_MAX; kind++)
    {
        if (kind == movingKind(kind))
            b->Args({kind, 0});
        b->Args({kind, 1});
    }
}
BENCHMARK(BM_CollisionPass)->Apply(passCases)->Unit(benchmark::kMillisecond);
} // namespace
