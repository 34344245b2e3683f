// Back-to-back games in one process on one set of engines and one main loop, as the game goes
// from challenge to challenge: the game stopped and its map unloaded, the next level loaded and
// played. The levels and their race styles cycle (a race of computer drivers, then the party
// modes on their sample levels). After each game it prints the memory manager's tracked bytes,
// the process's resident set, an object id taken then (it rises when ids leak) and the debug
// traces of that
// game; at the end the least-squares slope of the tracked bytes and of the resident set per game
// over the games after the first cycle. QUORVEL_SOAK_GAMES sets the number of games (200 by
// default), QUORVEL_SOAK_SECONDS the game seconds each game is played (30).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "raceworld.h"
#include "testtempdir.h"

namespace
{
struct sGameKind
{
    const char* m_pLevel;
    int32_t m_eChallenge; // E_CHALLENGE_MAX: a race of the level's own definition
};

// The race first, then one level of each party mode with a sample level of its own.
const sGameKind k_aGAMES[] = {
    {"FrBistroDayRace", E_CHALLENGES::E_CHALLENGE_MAX},
    {nullptr, E_CHALLENGES::E_CHALLENGE_FRA_MUSEE_BOWLING},
    {nullptr, E_CHALLENGES::E_CHALLENGE_UKMINIGOLFGOLF},
    {nullptr, E_CHALLENGES::E_CHALLENGE_UKSTAIRSGETCANDIES},
    {nullptr, E_CHALLENGES::E_CHALLENGE_FRBISTROPOOL},
    {nullptr, E_CHALLENGES::E_CHALLENGE_GER_REMP_ESCAPE},
    {nullptr, E_CHALLENGES::E_CHALLENGE_UKMINIGOLFJUMP},
    {nullptr, E_CHALLENGES::E_CHALLENGE_FRBISTROBABYFOOT},
};
constexpr uint32_t k_DRIVERS = 4;

// The mode of a game: a race on the level's road, or the challenge's own objects and rules.
std::string ModeOf(const sGameKind& rKind, cRaceWorld::sMode& rMode)
{
    rMode = cRaceWorld::sMode();
    // The breakables' files hold the whole object and its pieces, as the builder makes them.
    rMode.m_aNamedModels = {
        {"geometry/Pin.ldo", {"Pin", "Pin1", "Pin2"}},
        {"geometry/Crate.ldo", {"Crate", "Crate1", "Crate2", "Crate3", "Crate4"}}};
    if (rKind.m_eChallenge == E_CHALLENGES::E_CHALLENGE_MAX)
    {
        return rKind.m_pLevel;
    }
    const std::string sName = GetChallengeName(rKind.m_eChallenge);
    const std::filesystem::path sLevels = SampleDataFolder() / "Bin/Levels";
    sLevelInfo sLevel;
    cDataBank::LoadLevelInfo(lcStringAlloc((sLevels / (sName + ".dam")).string().c_str()), sLevel);
    rMode.m_iRaceStyle = sLevel.m_iRaceStyle;
    rMode.m_fWinningParam = sLevel.m_sRules.m_fWinningParam;
    rMode.m_iRounds = sLevel.m_sRules.m_iRounds;
    rMode.m_eChallenge = rKind.m_eChallenge;
    rMode.m_sObjects = ReadTestFile(sLevels / (sName + ".ini"));
    rMode.m_aiTeams = {0, 1, 0, 1};
    return sName;
}

double ResidentKiB()
{
    std::ifstream tStatm("/proc/self/statm");
    long lPages = 0, lResident = 0;
    tStatm >> lPages >> lResident;
    return static_cast<double>(lResident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

// Least-squares slope of y over its index.
double Slope(const std::vector<double>& rY)
{
    const double n = static_cast<double>(rY.size());
    if (rY.size() < 2)
    {
        return 0.0;
    }
    double dSumX = 0, dSumY = 0, dSumXY = 0, dSumXX = 0;
    for (size_t i = 0; i < rY.size(); ++i)
    {
        const double x = static_cast<double>(i);
        dSumX += x;
        dSumY += rY[i];
        dSumXY += x * rY[i];
        dSumXX += x * x;
    }
    return (n * dSumXY - dSumX * dSumY) / (n * dSumXX - dSumX * dSumX);
}

uint32_t CountTraces(const cTestCoreServices& rCore, const char* pText)
{
    uint32_t uCount = 0;
    for (const sTestReport& r : rCore.GetReports())
    {
        uCount += r.m_iChannel == E_ERRORCHANNEL_TRACE &&
                          r.m_sMessage.find(pText) != std::string::npos
                      ? 1
                      : 0;
    }
    return uCount;
}

uint32_t EnvCount(const char* pName, uint32_t uDefault)
{
    const char* pValue = std::getenv(pName);
    return pValue != nullptr && std::atoi(pValue) > 0 ? static_cast<uint32_t>(std::atoi(pValue))
                                                      : uDefault;
}

void BM_SoakOfGames(benchmark::State& state)
{
    const uint32_t uGames = EnvCount("QUORVEL_SOAK_GAMES", 200);
    const double dSeconds = EnvCount("QUORVEL_SOAK_SECONDS", 30);
    const uint32_t uKinds = sizeof(k_aGAMES) / sizeof(k_aGAMES[0]);
    for (auto _ : state)
    {
        cTestTempDir tDir;
        cTestCoreServices tCore;
        std::unique_ptr<cRaceWorld> pWorld;
        std::vector<double> aTracked, aResident;
        std::printf("game level tracked_bytes rss_kib object_id traces dummy_traces "
                    "ownerless_piece_traces\n");
        for (uint32_t uGame = 0; uGame < uGames; ++uGame)
        {
            cRaceWorld::sMode sMode;
            const std::string sLevel = ModeOf(k_aGAMES[uGame % uKinds], sMode);
            if (pWorld == nullptr)
            {
                pWorld = std::make_unique<cRaceWorld>(sLevel.c_str(), 3, k_DRIVERS, 1, sMode);
            }
            else
            {
                pWorld->NextRace(sLevel.c_str(), 3, k_DRIVERS, 1, sMode);
            }
            pWorld->RunUntilStart();
            for (uint32_t u = 0; u < dSeconds / cRaceWorld::k_STEP; ++u)
            {
                pWorld->Step();
            }
            const double dTracked = lcMemoryManager::g_pMemory->GetCurrentBytes();
            const double dResident = ResidentKiB();
            if (uGame >= uKinds) // the first cycle fills the caches
            {
                aTracked.push_back(dTracked);
                aResident.push_back(dResident);
            }
            // An id taken and given back: it keeps rising when the games leak ids.
            lcIdManager& rIDs = pWorld->Engines()->GetObjectIDs();
            const uint32_t uProbe = rIDs.GetID();
            rIDs.ReleaseID(uProbe);
            std::printf("%u %s %.0f %.0f %u %d %u %u\n", uGame, sLevel.c_str(), dTracked,
                        dResident, uProbe,
                        tCore.CountReports(E_ERRORCHANNEL_TRACE),
                        CountTraces(tCore, "not found on car mesh"),
                        CountTraces(tCore, "piece without owner"));
            std::fflush(stdout);
            tCore.ClearReports();
            // The test device keeps every debug text drawn (about 11 KiB a game): not the game's.
            pWorld->Device().m_aDebugTexts.clear();
            pWorld->Device().m_aDebugTexts.shrink_to_fit();
        }
        pWorld.reset();
        state.counters["games"] = uGames;
        state.counters["tracked_bytes_per_game"] = Slope(aTracked);
        state.counters["rss_kib_per_game"] = Slope(aResident);
        std::printf("slopes over games %u..%u: tracked %.1f bytes/game, rss %.1f KiB/game\n",
                    uKinds, uGames - 1, Slope(aTracked), Slope(aResident));
    }
}

BENCHMARK(BM_SoakOfGames)->Unit(benchmark::kSecond)->Iterations(1);
} // namespace
