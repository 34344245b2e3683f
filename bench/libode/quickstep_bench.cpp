// World step cost: contact-heavy islands (boxes resting on a ground of hand-made contacts, the
// game's most common case) and a long jointed chain.
#include <benchmark/benchmark.h>

#include <cstring>

#include "joint.h"
#include "lcglobals.h"
#include "step.h"
#include "world.h"

namespace
{
// Both benchmarks step hand-built worlds with no collision pass. BM_RestingBoxes empties its joint
// group and calls addGroundContacts for every body before each step, so remaking the contacts is
// timed too; these tie a body only to the static world, so each box is its own island.
// BM_HingeChain keeps its joints and steps a single island.
void addGroundContacts(dxWorld* w, dxJointGroup* g, dxBody* b)
{
    dSurfaceParameters s = {};
    s.mode = dContactApprox1_1 | dContactApprox1_2;
    s.mu = 0.8f;
    for (int corner = 0; corner < 4; corner++)
    {
        dContact c;
        memset(&c, 0, sizeof(c));
        c.surface = s;
        c.geom.pos[0] = b->pos[0] + ((corner & 1) ? 0.5f : -0.5f);
        c.geom.pos[2] = b->pos[2] + ((corner & 2) ? 0.5f : -0.5f);
        c.geom.normal[1] = 1;
        // The bottom face is 0.5 below the centre: a box sunk to y = 0.49 gets depth 0.01, while
        // one above 0.5 would go negative and is held at 0.
        c.geom.depth = 0.5f - b->pos[1];
        if (c.geom.depth < 0)
            c.geom.depth = 0;
        dJointAttach(dJointCreateContact(w, g, &c), b, nullptr);
    }
}

void BM_RestingBoxes(benchmark::State& state)
{
    lcGlobals globals;
    dxWorld* w = dWorldCreate();
    w->gravity[1] = -9.81f;
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; i++)
    {
        dxBody* b = dBodyCreate(w);
        dBodySetPosition(b, static_cast<dReal>(i % 10) * 2, 0.5f, static_cast<dReal>(i / 10) * 2);
    }
    dxJointGroup* g = dJointGroupCreate();
    for (auto _ : state)
    {
        dJointGroupEmpty(g);
        for (dxBody* b = w->firstbody; b; b = b->next)
            addGroundContacts(w, g, b);
        dxProcessIslands(w, 0.01f);
    }
    state.SetItemsProcessed(state.iterations() * n);
    dJointGroupDestroy(g);
    dWorldDestroy(w);
}
BENCHMARK(BM_RestingBoxes)->Arg(1)->Arg(16)->Arg(100);

void BM_HingeChain(benchmark::State& state)
{
    lcGlobals globals;
    dxWorld* w = dWorldCreate();
    w->gravity[1] = -9.81f;
    const int n = static_cast<int>(state.range(0));
    dxBody* prev = nullptr;
    for (int i = 0; i < n; i++)
    {
        dxBody* b = dBodyCreate(w);
        dBodySetPosition(b, static_cast<dReal>(i), 10, 0);
        dxJoint* j = dJointCreateHinge(w, nullptr);
        // The first body has no predecessor, so null hinges it to the static world and the chain
        // hangs from x = -0.5. Each later anchor lies midway between two bodies.
        dJointAttach(j, b, prev);
        dJointSetHingeAnchor(j, static_cast<dReal>(i) - 0.5f, 10, 0);
        dJointSetHingeAxis(j, 0, 0, 1);
        prev = b;
    }
    for (auto _ : state)
        dxProcessIslands(w, 0.01f);
    state.SetItemsProcessed(state.iterations() * n);
    dWorldDestroy(w);
}
BENCHMARK(BM_HingeChain)->Arg(20);
} // namespace
