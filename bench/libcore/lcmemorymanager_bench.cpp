// Tracked allocation through the memory manager against plain malloc/free, with one thread and
// after a second thread has started.
#include <benchmark/benchmark.h>

#include "lcglobals.h"
#include "lcmemorymanager.h"

#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
constexpr int k_BATCH = 256; // blocks live at once, freed in allocation order

void BM_MemoryManagerAllocFree(benchmark::State& rState)
{
    lcGlobals* pGlobals = new lcGlobals;
    lcMemoryManager& rMemory = *lcMemoryManager::g_pMemory;
    const uint32_t uSize = static_cast<uint32_t>(rState.range(0));
    std::vector<void*> apBlocks(k_BATCH);
    for (auto _ : rState)
    {
        for (int i = 0; i < k_BATCH; ++i)
        {
            apBlocks[i] =
                rMemory.Alloc(uSize, __FILE__, __LINE__, k_ALLOCATOR_DEFAULT, k_MEMKIND_RAW);
        }
        benchmark::DoNotOptimize(apBlocks.data());
        for (int i = 0; i < k_BATCH; ++i)
        {
            rMemory.Free(apBlocks[i]);
        }
    }
    rState.SetItemsProcessed(rState.iterations() * k_BATCH);
    delete pGlobals;
}

void BM_MallocFree(benchmark::State& rState)
{
    const size_t uSize = static_cast<size_t>(rState.range(0));
    std::vector<void*> apBlocks(k_BATCH);
    for (auto _ : rState)
    {
        for (int i = 0; i < k_BATCH; ++i)
        {
            apBlocks[i] = std::malloc(uSize);
        }
        benchmark::DoNotOptimize(apBlocks.data());
        for (int i = 0; i < k_BATCH; ++i)
        {
            std::free(apBlocks[i]);
        }
    }
    rState.SetItemsProcessed(rState.iterations() * k_BATCH);
}

// The same once the process has had a second thread: malloc's locks then need atomic operations,
// the manager's biased lock does not on the thread that made it. Registered last, since the
// process never goes back.
void BM_MemoryManagerAllocFreeAfterThread(benchmark::State& rState)
{
    std::thread tOther([] {});
    tOther.join();
    BM_MemoryManagerAllocFree(rState);
}

void BM_MallocFreeAfterThread(benchmark::State& rState)
{
    BM_MallocFree(rState);
}

// One requested size per pool, each filling its node (size + 32-byte header).
void PoolSizes(benchmark::internal::Benchmark* pBenchmark)
{
    for (int64_t iNode = 32; iNode <= 65536; iNode *= 2)
    {
        pBenchmark->Arg(iNode - 32);
    }
}
} // namespace

BENCHMARK(BM_MemoryManagerAllocFree)->Apply(PoolSizes);
BENCHMARK(BM_MallocFree)->Apply(PoolSizes);
BENCHMARK(BM_MemoryManagerAllocFreeAfterThread)->Apply(PoolSizes);
BENCHMARK(BM_MallocFreeAfterThread)->Apply(PoolSizes);
