// Filing and sorting 5000 render cells per frame through the persistent render queue, against a
// queue rebuilt by sorting every frame (std::sort by effect, technique and material, then the
// transparent cells back to front). Target: under 0.5 ms per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "lcglobals.h"
#include "ldxrendergraph.h"
#include "ldxshadergraph.h"
#include "ldxsortedgraph.h"

namespace
{
constexpr uint32_t k_CELLS = 5000;
constexpr uint32_t k_TRANSPARENT = 500; // one cell in ten
constexpr uint32_t k_MATERIALS = 64;

// The memory manager the graphs allocate from; declared before the queue, so it outlives it.
struct sGlobals
{
    lcGlobals* m_pGlobals = new lcGlobals;
    ~sGlobals() { delete m_pGlobals; }
};

struct sQueue
{
    std::vector<sRenderCell> m_aCells = std::vector<sRenderCell>(k_CELLS);
    std::vector<float> m_aDistance = std::vector<float>(k_CELLS);
    char m_aMaterials[k_MATERIALS] = {};
    ldxShaderGraph m_aShaders[10];
    ldxSortedGraph m_sTransparent;
    std::mt19937 m_tRandom{7};

    sQueue()
    {
        std::uniform_int_distribution<uint32_t> tShader(0, 9), tTechnique(0, 7),
            tMaterial(0, k_MATERIALS - 1);
        std::uniform_real_distribution<float> tDistance(1.0f, 500.0f);
        for (uint32_t i = 0; i < k_CELLS; ++i)
        {
            sRenderCell& r = m_aCells[i];
            r.m_uShader = tShader(m_tRandom);
            r.m_uTechnique = tTechnique(m_tRandom);
            r.m_sMatParams.m_pMaterial =
                reinterpret_cast<const lgMaterial*>(&m_aMaterials[tMaterial(m_tRandom)]);
            r.m_pNode = i < k_TRANSPARENT ? static_cast<ldxRenderGraph*>(&m_sTransparent)
                                          : &m_aShaders[r.m_uShader];
            m_aDistance[i] = tDistance(m_tRandom);
        }
    }
    // The camera moves: every distance drifts a little.
    void Move()
    {
        std::uniform_real_distribution<float> tDrift(-0.5f, 0.5f);
        for (float& f : m_aDistance)
            f = std::max(0.1f, f + tDrift(m_tRandom));
    }
    void File(uint32_t i)
    {
        sRenderCell& r = m_aCells[i];
        if (!r.IsLinked())
        {
            r.m_fSortKey = m_aDistance[i];
            r.m_pNode->Add(&r);
        }
        else if (r.m_fSortKey != m_aDistance[i] && i < k_TRANSPARENT)
            r.m_pNode->Refile(&r, m_aDistance[i]);
    }
};

// Every cell leaves the queue and is filed again with a fresh distance (the whole scene
// re-enters the view).
void BM_QueueRefileEveryCell(benchmark::State& rState)
{
    sGlobals sCore;
    sQueue s;
    for (auto _ : rState)
    {
        s.Move();
        for (sRenderCell& r : s.m_aCells)
            if (r.IsLinked())
                ldxRenderGraph::Remove(&r);
        for (uint32_t i = 0; i < k_CELLS; ++i)
            s.File(i);
    }
    rState.counters["cells"] = k_CELLS;
}
BENCHMARK(BM_QueueRefileEveryCell)->Unit(benchmark::kMicrosecond);

// A playing frame: the camera moves (every transparent cell takes its new distance) and one
// object in ten leaves the view while another enters.
void BM_QueueMovingCamera(benchmark::State& rState)
{
    sGlobals sCore;
    sQueue s;
    for (uint32_t i = 0; i < k_CELLS; ++i)
        s.File(i);
    uint32_t uFrame = 0;
    for (auto _ : rState)
    {
        s.Move();
        const uint32_t uLeaving = uFrame++ % 10;
        for (uint32_t i = 0; i < k_CELLS; ++i)
        {
            if (i % 10 == uLeaving)
            {
                if (s.m_aCells[i].IsLinked())
                    ldxRenderGraph::Remove(&s.m_aCells[i]);
            }
            else
                s.File(i);
        }
    }
    rState.counters["cells"] = k_CELLS;
}
BENCHMARK(BM_QueueMovingCamera)->Unit(benchmark::kMicrosecond);

// The yardstick: a flat list sorted each frame by effect, technique and material, the
// transparent cells after them, back to front.
void BM_SortEveryFrameWithStdSort(benchmark::State& rState)
{
    sGlobals sCore;
    sQueue s;
    std::vector<sRenderCell*> aOrder(k_CELLS);
    for (auto _ : rState)
    {
        s.Move();
        for (uint32_t i = 0; i < k_CELLS; ++i)
        {
            s.m_aCells[i].m_fSortKey = s.m_aDistance[i];
            aOrder[i] = &s.m_aCells[i];
        }
        const ldxRenderGraph* pSorted = &s.m_sTransparent;
        std::sort(aOrder.begin(), aOrder.end(),
                  [pSorted](const sRenderCell* a, const sRenderCell* b)
                  {
                      const bool bA = a->m_pNode == pSorted, bB = b->m_pNode == pSorted;
                      if (bA != bB)
                          return bB;
                      if (bA)
                          return a->m_fSortKey > b->m_fSortKey;
                      if (a->m_uShader != b->m_uShader)
                          return a->m_uShader < b->m_uShader;
                      if (a->m_uTechnique != b->m_uTechnique)
                          return a->m_uTechnique < b->m_uTechnique;
                      return a->m_sMatParams.m_pMaterial < b->m_sMatParams.m_pMaterial;
                  });
        benchmark::DoNotOptimize(aOrder.data());
    }
    rState.counters["cells"] = k_CELLS;
}
BENCHMARK(BM_SortEveryFrameWithStdSort)->Unit(benchmark::kMicrosecond);
} // namespace
