// A whole race with no window: eight computer drivers, three laps of the sample race level
// FrBistroDayRace, server and client simulations in one process (the race world of the tests:
// level definition, road graph, players joined and started through the server, countdown,
// then every simulation step until every car has finished). The level load is timed with the
// race. The race_seconds_per_second counter is the figure compared with the peer
// (bench/ai/race_peer.sh): race seconds simulated per second of wall time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "coreservices.h"
#include "cworld.h"
#include "cworldcontrollers.h"
#include "raceworld.h"
#include "testtempdir.h"

namespace
{
// A hash of every racer's finish time and its car's final matrix: a change meant only to make
// the race faster must leave it as it was.
uint64_t Fingerprint(const cRaceWorld& rRace)
{
    uint64_t uHash = 14695981039346656037ull;
    const auto mix = [&uHash](const void* p, size_t uBytes) {
        const unsigned char* pc = static_cast<const unsigned char*>(p);
        for (size_t u = 0; u < uBytes; ++u)
        {
            uHash = (uHash ^ pc[u]) * 1099511628211ull;
        }
    };
    for (const cRaceWorld::sRacer& r : rRace.Racers())
    {
        mix(&r.m_dFinish, sizeof(r.m_dFinish));
        const cResidentCar* pCar = rRace.Car(r);
        if (pCar != nullptr)
        {
            const lgMatrix& m = pCar->GetMatrix();
            mix(&m, sizeof(m));
        }
    }
    return uHash;
}

void BM_EightDriversThreeLaps(benchmark::State& state)
{
    double dRaceSeconds = 0.0;
    double dWallSeconds = 0.0;
    double dCpuSeconds = 0.0;
    int32_t iUnfinished = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        cTestTempDir tDir;
        cTestCoreServices tCore;
        const auto tStart = std::chrono::steady_clock::now();
        const std::clock_t tCpuStart = std::clock();
        state.ResumeTiming();
        {
            cRaceWorld::sMode sMode;
            sMode.m_bLinkSampleData = true; // the game reads its data where it lies
            cRaceWorld tRace("FrBistroDayRace", 3, 8, 3, sMode);
            // No window: no view draws the head-up displays or follows the chase cameras.
            tRace.WorldAccess()->GetWorld()->GetWorldControllers()->SetHeadless(true);
            tRace.RunUntilFinished(3.0 * tRace.TotalLength() / 8.0);
            state.PauseTiming();
            dRaceSeconds += tRace.ClockTime();
            std::fprintf(stderr, "race fingerprint %016llx\n",
                         static_cast<unsigned long long>(Fingerprint(tRace)));
            for (const cRaceWorld::sRacer& r : tRace.Racers())
            {
                iUnfinished += r.m_dFinish < 0.0 ? 1 : 0;
            }
            state.ResumeTiming();
        }
        state.PauseTiming();
        dWallSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
        dCpuSeconds += static_cast<double>(std::clock() - tCpuStart) / CLOCKS_PER_SEC;
        state.ResumeTiming();
    }
    state.counters["race_seconds"] = dRaceSeconds / static_cast<double>(state.iterations());
    state.counters["race_seconds_per_second"] = dRaceSeconds / dWallSeconds;
    // The same per second of this process's processor time: the figure on a loaded machine.
    state.counters["race_seconds_per_cpu_second"] = dRaceSeconds / dCpuSeconds;
    state.counters["unfinished_cars"] = iUnfinished;
}

BENCHMARK(BM_EightDriversThreeLaps)->Unit(benchmark::kSecond)->Iterations(1);
} // namespace
