// Eight cars on the sample race level FrBistroDayRace, server and client simulations in one
// process (the race world of the tests: the level's objects and road graph, eight players
// joined and started through the server, computer drivers at the wheel). Once the countdown is
// over, the per_step counter is the cost of one whole simulation step: the cars' pre-step, the
// collision pass with their reports, the server step with the drivers' controls and the state
// orders, the driving steps, the physics step, the post-steps and the road analyser. Target:
// under 0.3 ms of one core. The level's meshes need a graphics device, so the race world's
// ground is one slab under the level.
#include <benchmark/benchmark.h>

#include "coreservices.h"
#include "raceworld.h"
#include "testtempdir.h"

namespace
{
constexpr int32_t k_STEPS = 2000; // 20 race seconds

void BM_EightCarsOnARaceLevel(benchmark::State& state)
{
    double dMoved = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        cTestTempDir tDir;
        cTestCoreServices tCore;
        {
            cRaceWorld tRace("FrBistroDayRace", 3, 8, 3);
            tRace.RunUntilStart();
            state.ResumeTiming();
            for (int32_t i = 0; i < k_STEPS; ++i)
            {
                tRace.Step();
            }
            state.PauseTiming();
            dMoved = 0.0;
            for (const cRaceWorld::sRacer& r : tRace.Racers())
            {
                dMoved += r.m_iLaps + r.m_fLastFraction;
            }
        }
        state.ResumeTiming();
    }
    state.counters["laps_of_all_cars"] = dMoved; // shows that the cars drove
    state.counters["per_step"] = benchmark::Counter(
        static_cast<double>(k_STEPS),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_EightCarsOnARaceLevel)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
} // namespace
