// Island stepper cost at scale: a thousand bodies in a hundred separate stacks, and two hundred
// bodies held together by contacts into one island. Contacts are remade each step from the
// bodies' places, as the collision pass would, so the time per step includes making them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "joint.h"
#include "lcglobals.h"
#include "step.h"
#include "world.h"

namespace
{
constexpr int k_STACK = 10; // boxes per column
constexpr dReal k_STEP = 0.01f;

void setUnitBoxMass(dxBody* b)
{
    dMass m;
    dMassSetZero(&m);
    m.mass = 1;
    m.I[0] = m.I[5] = m.I[10] = 1.0f / 6.0f;
    dBodySetMass(b, &m);
}

void addContact(dxWorld* w, dxJointGroup* g, dxBody* a, dxBody* b, const dReal* pos,
                const dReal* normal, dReal depth)
{
    dContact c;
    memset(&c, 0, sizeof(c));
    c.surface.mode = dContactApprox1_1 | dContactApprox1_2;
    c.surface.mu = 0.8f;
    for (int i = 0; i < 3; i++)
    {
        c.geom.pos[i] = pos[i];
        c.geom.normal[i] = normal[i];
    }
    c.geom.depth = depth > 0 ? depth : 0;
    dJointAttach(dJointCreateContact(w, g, &c), a, b);
}

// Columns of unit boxes; column c stands at x = 2c (apart) or x = 1.0c (touching its
// neighbour, which joins every column into one island).
struct sColumns
{
    dxWorld* world = dWorldCreate();
    dxJointGroup* group = dJointGroupCreate();
    std::vector<std::vector<dxBody*>> aColumns;
    bool bTouching;

    sColumns(int columns, bool touching) : bTouching(touching)
    {
        world->gravity[1] = -9.81f;
        for (int c = 0; c < columns; c++)
        {
            aColumns.emplace_back();
            for (int k = 0; k < k_STACK; k++)
            {
                dxBody* b = dBodyCreate(world);
                setUnitBoxMass(b);
                dBodySetPosition(b, dReal(c) * (touching ? 1.0f : 2.0f), 0.5f + dReal(k),
                                 dReal(c / 10) * 3.0f * (touching ? 0 : 1));
                aColumns.back().push_back(b);
            }
        }
    }
    ~sColumns()
    {
        dJointGroupDestroy(group);
        dWorldDestroy(world);
    }

    void makeContacts()
    {
        const dReal up[3] = {0, 1, 0};
        const dReal side[3] = {-1, 0, 0};
        for (size_t c = 0; c < aColumns.size(); c++)
        {
            for (int k = 0; k < k_STACK; k++)
            {
                dxBody* b = aColumns[c][k];
                dxBody* below = k ? aColumns[c][k - 1] : nullptr;
                const dReal floor = below ? below->pos[1] + 0.5f : 0;
                for (int corner = 0; corner < 4; corner++)
                {
                    const dReal p[3] = {b->pos[0] + ((corner & 1) ? 0.5f : -0.5f), floor,
                                        b->pos[2] + ((corner & 2) ? 0.5f : -0.5f)};
                    addContact(world, group, b, below, p, up, floor - (b->pos[1] - 0.5f));
                }
                if (bTouching && c > 0)
                {
                    dxBody* left = aColumns[c - 1][k];
                    const dReal p[3] = {b->pos[0] - 0.5f, b->pos[1], b->pos[2]};
                    addContact(world, group, b, left, p, side, left->pos[0] + 0.5f - (b->pos[0] - 0.5f));
                }
            }
        }
    }

    void step()
    {
        dJointGroupEmpty(group);
        makeContacts();
        dxProcessIslands(world, k_STEP);
    }
};

void runColumns(benchmark::State& state, int columns, bool touching)
{
    lcGlobals globals;
    sColumns scene(columns, touching);
    for (auto _ : state)
        scene.step();
    state.counters["bodies"] = double(columns * k_STACK);
    state.SetItemsProcessed(state.iterations() * columns * k_STACK);
}

// 100 stacks of 10: a thousand bodies in a hundred islands.
void BM_StepHundredIslands(benchmark::State& state) { runColumns(state, 100, false); }
BENCHMARK(BM_StepHundredIslands)->Unit(benchmark::kMicrosecond);

// 20 touching stacks of 10: two hundred contact-jointed bodies in one island.
void BM_StepOneContactIsland(benchmark::State& state) { runColumns(state, 20, true); }
BENCHMARK(BM_StepOneContactIsland)->Unit(benchmark::kMicrosecond);
} // namespace
