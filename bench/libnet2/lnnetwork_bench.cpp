// Loopback throughput and round trip of the transport's send and receive passes, beside the
// same traffic as bare UDP datagrams (the ceiling); ENet's side is in enet_bench.cpp. Both ends
// run in this thread, so a figure is the work of both sides of the path.
#include <benchmark/benchmark.h>

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lnactivity.h"
#include "lnendpoint.h"
#include "lnnetwork.h"
#include "lnpacket.h"
#include "lnsocketudp.h"

#include <winsock2.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
int32_t Silent(const lcErrorReport&)
{
    return 0;
}

// Counts what arrives; on the echoing side sends every reliable message straight back.
class cBenchActivity : public lnActivity
{
public:
    void ReceiveMessage(lnPacket* pMessage, lnEndPoint* pEndPoint) override
    {
        ++m_uReceived;
        if (m_pEcho)
            m_pEcho->SendMessage(pMessage->GetPayload(), pMessage->GetPayloadSize(), pEndPoint->GetID(),
                                 k_SEND_KIND_RELIABLE);
    }
    void Update() override {}
    uint64_t m_uReceived = 0;
    lnNetwork* m_pEcho = nullptr;
};

void Wait(std::initializer_list<SOCKET> aSockets)
{
    fd_set sRead;
    FD_ZERO(&sRead);
    for (SOCKET s : aSockets)
        FD_SET(s, &sRead);
    timeval sWait = {0, 1000};
    select(0, &sRead, nullptr, nullptr, &sWait);
}

// A server and a connected client in this process, with the error channels silenced.
struct sPair
{
    sPair(bool bEcho)
    {
        for (int32_t iChannel : {0, 1, 2, 8})
            m_pGlobals->SetChannel(iChannel, &Silent, m_pGlobals->GetChannel(iChannel)->m_pName);
        m_pServer = std::make_unique<lnNetwork>();
        m_pClient = std::make_unique<lnNetwork>();
        m_pServerActivity = LC_NEW(cBenchActivity)();
        m_pClientActivity = LC_NEW(cBenchActivity)();
        if (bEcho)
            m_pServerActivity->m_pEcho = m_pServer.get();
        m_pServer->Open(m_pServerActivity, 0);
        m_pClient->Open(m_pClientActivity, 0);
        uint16_t uPort = m_pServer->GetOpenSocket()->GetLocalPort();
        for (int i = 0; i < 5000 && m_pClient->GetOpenSocket()->GetID() == 0; ++i)
        {
            if (i % 50 == 0)
                m_pClient->GetOpenSocket()->AskForID(inet_addr("127.0.0.1"), uPort);
            Pump();
        }
    }
    ~sPair()
    {
        m_pClient.reset();
        m_pServer.reset();
        delete m_pGlobals;
    }
    // One pass each; bWait sleeps up to 1 ms on the sockets when neither pass handed a message
    // over (the harness's own wait: a pass that made progress goes straight on, as ENet's does).
    void Pump(bool bWait = true)
    {
        uint64_t uBefore = m_pServerActivity->m_uReceived + m_pClientActivity->m_uReceived;
        m_pClient->Update();
        m_pServer->Update();
        if (bWait && m_pServerActivity->m_uReceived + m_pClientActivity->m_uReceived == uBefore)
            Wait({SOCKET(m_pServer->GetOpenSocket()->GetHandle()), SOCKET(m_pClient->GetOpenSocket()->GetHandle())});
    }

    lcGlobals* m_pGlobals = new lcGlobals;
    std::unique_ptr<lnNetwork> m_pServer, m_pClient;
    cBenchActivity* m_pServerActivity = nullptr;
    cBenchActivity* m_pClientActivity = nullptr;
};

// Reliable messages of the given size, 64 queued per frame, until all have been handed over.
void BM_TransportReliableThroughput(benchmark::State& rState)
{
    sPair sNet(false);
    std::vector<uint8_t> aPayload(size_t(rState.range(0)), 0x5A);
    const uint64_t k_uBatch = 64;
    for (auto _ : rState)
    {
        uint64_t uTarget = sNet.m_pServerActivity->m_uReceived + k_uBatch;
        for (uint64_t i = 0; i < k_uBatch; ++i)
            sNet.m_pClient->SendMessage(aPayload.data(), uint32_t(aPayload.size()), k_SEND_TO_ALL,
                                        k_SEND_KIND_RELIABLE);
        while (sNet.m_pServerActivity->m_uReceived < uTarget)
            sNet.Pump();
    }
    rState.SetItemsProcessed(int64_t(rState.iterations() * k_uBatch));
    rState.SetBytesProcessed(int64_t(rState.iterations() * k_uBatch * aPayload.size()));
    // Datagram bytes the sending side put on the wire per message, resends included.
    const lnEndPointSender& rSender = sNet.m_pClient->GetOpenSocket()->GetEndPoint(0)->GetSender();
    rState.counters["wire_per_msg"] = double(rSender.GetStats(E_SENDER_STATS_RELIABLE_SENT).GetTotalBytes()
                                             + rSender.GetStats(E_SENDER_STATS_UNRELIABLE_SENT).GetTotalBytes())
                                      / double(std::max<int64_t>(1, int64_t(rState.iterations() * k_uBatch)));
}
BENCHMARK(BM_TransportReliableThroughput)->Arg(100)->Arg(1000)->UseRealTime();

// One reliable message to the server and its reliable echo back.
void BM_TransportReliableRoundTrip(benchmark::State& rState)
{
    sPair sNet(true);
    std::vector<uint8_t> aPayload(size_t(rState.range(0)), 0x5A);
    for (auto _ : rState)
    {
        uint64_t uTarget = sNet.m_pClientActivity->m_uReceived + 1;
        sNet.m_pClient->SendMessage(aPayload.data(), uint32_t(aPayload.size()), k_SEND_TO_ALL,
                                    k_SEND_KIND_RELIABLE);
        sNet.m_pClient->Update();   // the message leaves
        // Passes back to back, as a busy game loop would run them: the server's, which echoes,
        // then the client's, until the echo is handed over.
        while (sNet.m_pClientActivity->m_uReceived < uTarget)
        {
            sNet.m_pServer->Update();
            sNet.m_pClient->Update();
        }
    }
    rState.SetItemsProcessed(int64_t(rState.iterations()));
}
BENCHMARK(BM_TransportReliableRoundTrip)->Arg(100)->Arg(1000)->UseRealTime();

// Bare datagrams between two sockets: the same flood of 64 and the same ping-pong.
struct sRawPair
{
    sRawPair()
    {
        WSADATA sData;
        WSAStartup(MAKEWORD(2, 2), &sData);
        for (int i = 0; i < 2; ++i)
        {
            m_aSocket[i] = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
            sockaddr_in sAddress;
            std::memset(&sAddress, 0, sizeof(sAddress));
            sAddress.sin_family = AF_INET;
            sAddress.sin_addr.s_addr = inet_addr("127.0.0.1");
            bind(m_aSocket[i], reinterpret_cast<sockaddr*>(&sAddress), sizeof(sAddress));
            int iLength = sizeof(m_aAddress[i]);
            getsockname(m_aSocket[i], reinterpret_cast<sockaddr*>(&m_aAddress[i]), &iLength);
            u_long uOn = 1;
            ioctlsocket(m_aSocket[i], FIONBIO, &uOn);
        }
    }
    ~sRawPair()
    {
        closesocket(m_aSocket[0]);
        closesocket(m_aSocket[1]);
        WSACleanup();
    }
    void Send(int iFrom, const std::vector<uint8_t>& a)
    {
        sendto(m_aSocket[iFrom], reinterpret_cast<const char*>(a.data()), int(a.size()), 0,
               reinterpret_cast<const sockaddr*>(&m_aAddress[1 - iFrom]), sizeof(sockaddr_in));
    }
    uint64_t ReceiveAll(int iAt)
    {
        char aBuffer[2048];
        uint64_t uCount = 0;
        while (recvfrom(m_aSocket[iAt], aBuffer, sizeof(aBuffer), 0, nullptr, nullptr) > 0)
            ++uCount;
        return uCount;
    }
    SOCKET m_aSocket[2];
    sockaddr_in m_aAddress[2];
};

void BM_RawUdpThroughput(benchmark::State& rState)
{
    sRawPair sNet;
    std::vector<uint8_t> aPayload(size_t(rState.range(0)), 0x5A);
    const uint64_t k_uBatch = 64;
    for (auto _ : rState)
    {
        for (uint64_t i = 0; i < k_uBatch; ++i)
            sNet.Send(0, aPayload);
        uint64_t uGot = 0;
        while (uGot < k_uBatch)
        {
            uGot += sNet.ReceiveAll(1);
            if (uGot < k_uBatch)
                Wait({sNet.m_aSocket[1]});
        }
    }
    rState.SetItemsProcessed(int64_t(rState.iterations() * k_uBatch));
    rState.SetBytesProcessed(int64_t(rState.iterations() * k_uBatch * aPayload.size()));
}
BENCHMARK(BM_RawUdpThroughput)->Arg(100)->Arg(1000)->UseRealTime();

void BM_RawUdpRoundTrip(benchmark::State& rState)
{
    sRawPair sNet;
    std::vector<uint8_t> aPayload(size_t(rState.range(0)), 0x5A);
    for (auto _ : rState)
    {
        sNet.Send(0, aPayload);
        while (sNet.ReceiveAll(1) == 0)
        {
        }
        sNet.Send(1, aPayload);
        while (sNet.ReceiveAll(0) == 0)
        {
        }
    }
    rState.SetItemsProcessed(int64_t(rState.iterations()));
}
BENCHMARK(BM_RawUdpRoundTrip)->Arg(100)->Arg(1000)->UseRealTime();
}
