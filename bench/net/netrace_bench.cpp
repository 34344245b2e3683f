// Bandwidth of a hosted race per client: the race world of the tests (eight computer drivers,
// three laps of the sample race level FrBistroDayRace) hosted on a session of the game's
// network link, with one client of this process joined over loopback and registered as a
// workstation. Every order the server sends to its workstations goes down to that client;
// the client answers with the transport's acknowledgements and probes. The counters are bytes
// of UDP payload per second of race time, down (host to client) and up (client to host).
#include <benchmark/benchmark.h>

#include "cnet.h"
#include "cnetactivity.h"
#include "coreservices.h"
#include "lnendpoint.h"
#include "lnsocketudp.h"
#include "netloopback.h"
#include "raceworld.h"
#include "sorder.h"
#include "testtempdir.h"

namespace
{
uint64_t SentBytes(cNet& rNet)
{
    lnSocketUDP* pSocket = rNet.GetNetwork().GetOpenSocket();
    uint64_t uBytes = 0;
    for (uint32_t i = 0; pSocket != nullptr && i < pSocket->GetNbEndPoints(); ++i)
    {
        const lnEndPointSender& rSender = pSocket->GetEndPoint(i)->GetSender();
        uBytes += rSender.GetStats(E_SENDER_STATS_RELIABLE_SENT).GetTotalBytes() +
                  rSender.GetStats(E_SENDER_STATS_UNRELIABLE_SENT).GetTotalBytes();
    }
    return uBytes;
}

void DrainOrders(cNet& rClient)
{
    lcArray<sOrder*>& rOrders = rClient.GetActivity()->GetReceivedOrders();
    for (uint32_t i = 0; i < rOrders.GetSize(); ++i)
    {
        FreeOrder(rOrders[i]);
    }
    rOrders.RemoveAll();
}

void BM_HostedEightCarRaceBandwidthPerClient(benchmark::State& state)
{
    double dDown = 0.0;
    double dUp = 0.0;
    double dOrders = 0.0;
    double dRace = 0.0;
    for (auto _ : state)
    {
        cTestTempDir tDir;
        cTestCoreServices tCore;
        cRaceWorld tRace("FrBistroDayRace", 3, 8, 3);
        cNet& rHost = *tRace.Engines()->GetNet();
        cNet tClient;
        tClient.Init();
        if (!HostOnFreePort(rHost) || !JoinOnLoopback(tClient, rHost))
        {
            state.SkipWithError("no loopback session");
            tClient.Close();
            break;
        }
        rHost.AddWorkstation(tClient.GetMyWorkstationID());
        const uint64_t uDownStart = SentBytes(rHost);
        const uint64_t uUpStart = SentBytes(tClient);
        const double dStart = tRace.ClockTime();
        uint64_t uOrders = 0;
        const double dLimit = 3.0 * tRace.TotalLength() / 8.0;
        const uint32_t uMaxSteps = static_cast<uint32_t>((dLimit + 30.0) / cRaceWorld::k_STEP);
        for (uint32_t u = 0; u < uMaxSteps && !tRace.AllFinished(dLimit); ++u)
        {
            tRace.Step();
            rHost.Update();
            tClient.Update();
            uOrders += tClient.GetActivity()->GetReceivedOrders().GetSize();
            DrainOrders(tClient);
        }
        const double dSeconds = tRace.ClockTime() - dStart;
        dDown += static_cast<double>(SentBytes(rHost) - uDownStart) / dSeconds;
        dUp += static_cast<double>(SentBytes(tClient) - uUpStart) / dSeconds;
        dOrders += static_cast<double>(uOrders) / dSeconds;
        dRace += dSeconds;
        tClient.Close();
        rHost.SetStatus(E_NET_STATUS_SOLO);
    }
    const double dRuns = static_cast<double>(state.iterations());
    state.counters["down_bytes_per_second"] = dDown / dRuns;
    state.counters["up_bytes_per_second"] = dUp / dRuns;
    state.counters["orders_per_second"] = dOrders / dRuns;
    state.counters["race_seconds"] = dRace / dRuns;
}

BENCHMARK(BM_HostedEightCarRaceBandwidthPerClient)->Unit(benchmark::kSecond)->Iterations(1);
} // namespace
