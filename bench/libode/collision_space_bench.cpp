// Collision pass cost: a motion space of moving boxes and spheres cleaned and collided with
// itself and with a static space, for each kind of space the game can choose; and the box-box
// collider, the most frequent expensive pair.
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
// Each space benchmark creates two empty spaces and hands them to runSpaces, which fills them,
// times the clean-and-collide loop and destroys them. The tree variants link their two trees
// before any geom goes in. countPair only counts the candidate pairs the spaces report, so no
// contact is computed in those runs. BM_BoxBox leaves spaces out and calls dCollide directly on
// one overlapping pair.
const dVector3 k_CENTRE = {0, 0, 0, 0};
const dVector3 k_EXTENTS = {200, 50, 200, 0};

void countPair(void* data, dGeomID, dGeomID)
{
    ++*static_cast<int*>(data);
}

void runSpaces(benchmark::State& state, dSpaceID motion, dSpaceID statics)
{
    // The fixed seed gives every space kind the same layout, so their times compare. Positions
    // stay within 180 of the origin, inside the trees' 200 on either side.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-180, 180);
    std::vector<dGeomID> moving;
    for (int i = 0; i < state.range(0); i++)
    {
        dGeomID g = (i % 2) ? dCreateSphere(motion, 0.5f) : dCreateBox(motion, 2, 1, 4);
        dGeomSetPosition(g, u(rng), 0.5f, u(rng));
        moving.push_back(g);
    }
    for (int i = 0; i < 2000; i++)
        dGeomSetPosition(dCreateBox(statics, 3, 3, 3), u(rng), 1.5f, u(rng));
    dCreatePlane(statics, 0, 1, 0, 0);
    // The static geoms don't move again, so this one clean is enough and the timed loop cleans
    // only motion.
    dSpaceClean(statics);

    int pairs = 0;
    int frame = 0;
    for (auto _ : state)
    {
        // Every moving geom moves a little each step.
        for (size_t i = 0; i < moving.size(); i++)
        {
            const dReal* p = dGeomGetPosition(moving[i]);
            // Over three successive frames a geom moves +0.1, -0.05 and -0.05, which cancels but
            // for rounding, so the crowd neither spreads nor drifts however many iterations run.
            dGeomSetPosition(moving[i], p[0] + ((frame + i) % 3 == 0 ? 0.1f : -0.05f), p[1], p[2]);
        }
        frame++;
        dSpaceClean(motion);
        dSpaceCollide(motion, &pairs, &countPair);
        dSpaceCollide2(motion, statics, &pairs, &countPair);
    }
    benchmark::DoNotOptimize(pairs);
    dSpaceDestroy(motion);
    dSpaceDestroy(statics);
}

void BM_HashSpaces(benchmark::State& state)
{
    lcGlobals globals;
    runSpaces(state, dHashSpaceCreate(nullptr), dHashSpaceCreate(nullptr));
}
BENCHMARK(BM_HashSpaces)->Arg(100)->Arg(500);

void BM_LinkedQuadTrees(benchmark::State& state)
{
    lcGlobals globals;
    dSpaceID motion = dQuadTreeSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 5);
    dSpaceID statics = dQuadTreePlusSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 5);
    dSpaceLinkTrees(motion, statics);
    runSpaces(state, motion, statics);
}
BENCHMARK(BM_LinkedQuadTrees)->Arg(100)->Arg(500);

void BM_LinkedOctTrees(benchmark::State& state)
{
    lcGlobals globals;
    dSpaceID motion = dOctTreeSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 3);
    dSpaceID statics = dOctTreePlusSpaceCreate(nullptr, k_CENTRE, k_EXTENTS, 3);
    dSpaceLinkTrees(motion, statics);
    runSpaces(state, motion, statics);
}
BENCHMARK(BM_LinkedOctTrees)->Arg(100)->Arg(500);

void BM_BoxBox(benchmark::State& state)
{
    lcGlobals globals;
    dGeomID a = dCreateBox(nullptr, 1, 1, 1);
    dGeomID b = dCreateBox(nullptr, 1, 1, 1);
    dMatrix3 R;
    dRFromAxisAndAngle(R, 0.3f, 1, 0.2f, 0.4f);
    dGeomSetRotation(b, R);
    // The centres are 0.95 apart in y, less than the two half heights of 0.5 together, so the
    // boxes overlap and the collider has contacts to build.
    dGeomSetPosition(b, 0.2f, 0.95f, 0.1f);
    dContact contacts[8];
    int total = 0;
    for (auto _ : state)
        total += dCollide(a, b, 8, &contacts[0].geom, sizeof(dContact));
    benchmark::DoNotOptimize(total);
    dGeomDestroy(a);
    dGeomDestroy(b);
}
BENCHMARK(BM_BoxBox);
} // namespace
