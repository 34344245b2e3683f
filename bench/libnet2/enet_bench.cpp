// ENet, the yardstick of the transport: the same loopback flood and ping-pong as the transport
// benchmarks beside it, with reliable packets on one channel. Built only when the benchmark
// program links ENet (bench/libnet2/enet.cmake); nothing else of the project uses it.
#ifdef QUORVEL_BENCH_ENET

#include <benchmark/benchmark.h>

#include <enet/enet.h>
#include <sys/select.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
// A server host and a client host connected to it over 127.0.0.1.
struct sEnetPair
{
    sEnetPair()
    {
        enet_initialize();
        ENetAddress sAddress;
        enet_address_set_host(&sAddress, "127.0.0.1");
        sAddress.port = 0;
        m_pServer = enet_host_create(&sAddress, 1, 1, 0, 0);
        m_pClient = enet_host_create(nullptr, 1, 1, 0, 0);
        ENetAddress sServer;
        enet_socket_get_address(m_pServer->socket, &sServer);
        enet_address_set_host(&sServer, "127.0.0.1");
        m_pToServer = enet_host_connect(m_pClient, &sServer, 1, 0);
        for (int i = 0; i < 5000 && (!m_pToClient || !m_bConnected); ++i)
            Pump(true, nullptr);
    }
    ~sEnetPair()
    {
        enet_host_destroy(m_pClient);
        enet_host_destroy(m_pServer);
        enet_deinitialize();
    }
    // Serves one host until it has nothing left to tell; counts received packets. Returns the
    // number of events.
    static uint32_t Serve(ENetHost* pHost, ENetPeer** ppConnected, uint64_t* pReceived, bool bEcho)
    {
        ENetEvent sEvent;
        uint32_t uEvents = 0;
        while (enet_host_service(pHost, &sEvent, 0) > 0)
        {
            ++uEvents;
            if (sEvent.type == ENET_EVENT_TYPE_CONNECT && ppConnected)
                *ppConnected = sEvent.peer;
            else if (sEvent.type == ENET_EVENT_TYPE_RECEIVE)
            {
                if (pReceived)
                    ++*pReceived;
                if (bEcho)
                {
                    // Sent straight back in the same datagram as the acknowledgement.
                    enet_peer_send(sEvent.peer, 0, sEvent.packet);
                    enet_host_flush(pHost);
                }
                else
                    enet_packet_destroy(sEvent.packet);
            }
        }
        return uEvents;
    }
    // One service of each host; bWait sleeps up to 1 ms on the sockets when neither host had
    // an event (the harness's own wait, as for the transport).
    void Pump(bool bWait, uint64_t* pServerReceived)
    {
        ENetPeer* pClientSide = nullptr;
        uint32_t uEvents = Serve(m_pClient, &pClientSide, &m_uClientReceived, false);
        if (pClientSide)
            m_bConnected = true;
        uEvents += Serve(m_pServer, &m_pToClient, pServerReceived, false);
        if (bWait && uEvents == 0)
        {
            fd_set sRead;
            FD_ZERO(&sRead);
            FD_SET(m_pServer->socket, &sRead);
            FD_SET(m_pClient->socket, &sRead);
            timeval sWait = {0, 1000};
            select(int(std::max(m_pServer->socket, m_pClient->socket)) + 1, &sRead, nullptr, nullptr,
                   &sWait);
        }
    }
    void SendReliable(ENetPeer* pPeer, const std::vector<uint8_t>& aPayload)
    {
        enet_peer_send(pPeer, 0, enet_packet_create(aPayload.data(), aPayload.size(), ENET_PACKET_FLAG_RELIABLE));
    }

    ENetHost* m_pServer = nullptr;
    ENetHost* m_pClient = nullptr;
    ENetPeer* m_pToServer = nullptr;   // the client's peer
    ENetPeer* m_pToClient = nullptr;   // the server's peer
    bool m_bConnected = false;
    uint64_t m_uClientReceived = 0;
};

// 64 reliable packets queued per frame, both hosts served by this thread, as for the transport.
void BM_EnetReliableThroughput(benchmark::State& rState)
{
    sEnetPair sNet;
    std::vector<uint8_t> aPayload(size_t(rState.range(0)), 0x5A);
    const uint64_t k_uBatch = 64;
    uint64_t uReceived = 0;
    for (auto _ : rState)
    {
        uint64_t uTarget = uReceived + k_uBatch;
        for (uint64_t i = 0; i < k_uBatch; ++i)
            sNet.SendReliable(sNet.m_pToServer, aPayload);
        while (uReceived < uTarget)
            sNet.Pump(true, &uReceived);
    }
    rState.SetItemsProcessed(int64_t(rState.iterations() * k_uBatch));
    rState.SetBytesProcessed(int64_t(rState.iterations() * k_uBatch * aPayload.size()));
    // Datagram bytes the sending side put on the wire per message, resends included.
    rState.counters["wire_per_msg"] = double(sNet.m_pClient->totalSentData)
                                      / double(std::max<int64_t>(1, int64_t(rState.iterations() * k_uBatch)));
}
BENCHMARK(BM_EnetReliableThroughput)->Arg(100)->Arg(1000)->UseRealTime();

// One reliable packet to the server and its reliable echo, both hosts served by this thread.
void BM_EnetReliableRoundTrip(benchmark::State& rState)
{
    sEnetPair sNet;
    std::vector<uint8_t> aPayload(size_t(rState.range(0)), 0x5A);
    for (auto _ : rState)
    {
        uint64_t uTarget = sNet.m_uClientReceived + 1;
        sNet.SendReliable(sNet.m_pToServer, aPayload);
        enet_host_flush(sNet.m_pClient);
        while (sNet.m_uClientReceived < uTarget)
        {
            sEnetPair::Serve(sNet.m_pServer, nullptr, nullptr, true);
            sEnetPair::Serve(sNet.m_pClient, nullptr, &sNet.m_uClientReceived, false);
        }
    }
    rState.SetItemsProcessed(int64_t(rState.iterations()));
}
BENCHMARK(BM_EnetReliableRoundTrip)->Arg(100)->Arg(1000)->UseRealTime();

}

#endif
