#pragma once
// Shared pieces of the transport tests: a recording activity, a clock the test drives,
// raw loopback sockets and a pump that lets loopback datagrams land between passes.
#include "lnactivity.h"
#include "lnendpoint.h"
#include "lnnetwork.h"
#include "lnpacket.h"
#include "lnpacketcontainer.h"
#include "lnsocketudp.h"

#include <winsock2.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

struct sReceived
{
    int32_t m_iFrom;
    bool m_bReliable;
    uint32_t m_uId;
    std::vector<uint8_t> m_aPayload;
};

// Keeps everything the transport tells; owned by the network object once opened, so the
// test reads it through a pointer taken before Open.
class cTestActivity : public lnActivity
{
public:
    void Started(lnSocketUDP* pSocket, int32_t iID) override { m_aStarted.push_back(iID); }
    void NewConnection(int32_t iID) override { m_aNew.push_back(iID); }
    void EndConnection(int32_t iID) override { m_aEnded.push_back(iID); }
    void ReceiveMessage(lnPacket* pMessage, lnEndPoint* pEndPoint) override
    {
        m_aReceived.push_back({pEndPoint->GetID(), pMessage->IsReliable(), pMessage->GetPacketID(),
                               std::vector<uint8_t>(pMessage->GetPayload(),
                                                    pMessage->GetPayload() + pMessage->GetPayloadSize())});
    }
    void Update() override {}

    std::vector<int32_t> m_aStarted, m_aNew, m_aEnded;
    std::vector<sReceived> m_aReceived;
};

struct sTestClock
{
    int64_t m_iNow = 1000000;
    static int64_t Read(void* pContext) { return static_cast<sTestClock*>(pContext)->m_iNow; }
};

inline sockaddr_in LoopbackAddress(uint16_t uPort)
{
    sockaddr_in sAddress;
    std::memset(&sAddress, 0, sizeof(sAddress));
    sAddress.sin_family = AF_INET;
    sAddress.sin_port = htons(uPort);
    sAddress.sin_addr.s_addr = inet_addr("127.0.0.1");
    return sAddress;
}

// A plain non-blocking UDP socket on 127.0.0.1, for hand-made datagrams and the relay.
class cRawSocket
{
public:
    cRawSocket()
    {
        WSADATA sData;
        WSAStartup(MAKEWORD(2, 2), &sData);
        m_uSocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in sAddress = LoopbackAddress(0);
        bind(m_uSocket, reinterpret_cast<sockaddr*>(&sAddress), sizeof(sAddress));
        int iLength = sizeof(m_sAddress);
        getsockname(m_uSocket, reinterpret_cast<sockaddr*>(&m_sAddress), &iLength);
        u_long uOn = 1;
        ioctlsocket(m_uSocket, FIONBIO, &uOn);
    }
    ~cRawSocket()
    {
        closesocket(m_uSocket);
        WSACleanup();
    }
    cRawSocket(const cRawSocket&) = delete;
    cRawSocket& operator=(const cRawSocket&) = delete;

    void SendTo(const void* pData, size_t uSize, const sockaddr_in& rTo)
    {
        sendto(m_uSocket, static_cast<const char*>(pData), int(uSize), 0,
               reinterpret_cast<const sockaddr*>(&rTo), sizeof(rTo));
    }
    void SendTo(const std::vector<uint8_t>& aData, uint16_t uPort)
    {
        SendTo(aData.data(), aData.size(), LoopbackAddress(uPort));
    }
    // One datagram, or false when none waits.
    bool Receive(std::vector<uint8_t>& raData, sockaddr_in* pFrom)
    {
        raData.resize(2048);
        int iLength = sizeof(*pFrom);
        int iReceived = recvfrom(m_uSocket, reinterpret_cast<char*>(raData.data()), 2048, 0,
                                 reinterpret_cast<sockaddr*>(pFrom), &iLength);
        if (iReceived < 0)
            return false;
        raData.resize(size_t(iReceived));
        return true;
    }
    uint16_t GetPort() const { return ntohs(m_sAddress.sin_port); }
    const sockaddr_in& GetAddress() const { return m_sAddress; }
    SOCKET GetHandle() const { return m_uSocket; }

private:
    SOCKET m_uSocket;
    sockaddr_in m_sAddress;
};

// Waits (at most a few ms) until one of the handles is readable, so that datagrams sent
// on loopback have landed before the next pass. Not a time-out of the code under test.
inline void WaitForTraffic(const std::vector<uintptr_t>& aHandles, long iMicroseconds = 2000)
{
    fd_set sRead;
    FD_ZERO(&sRead);
    for (uintptr_t uHandle : aHandles)
        FD_SET(SOCKET(uHandle), &sRead);
    timeval sWait = {0, iMicroseconds};
    if (sRead.fd_count > 0)
        select(0, &sRead, nullptr, nullptr, &sWait);
}

// Builds datagrams by hand, the way a foreign peer would.
inline std::vector<uint8_t> Datagram(uint32_t uFlags,
                                     const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& aMessages,
                                     uint32_t uSequence = 0)
{
    lnPacketContainer* p = lnPacketContainer::Create(uFlags);
    for (const auto& rMessage : aMessages)
        p->AddMessage(rMessage.second.data(), uint32_t(rMessage.second.size()), rMessage.first);
    if (uFlags == k_FLAGS_RELIABLE)
    {
        uint8_t aTrailer[12];
        lnWriteU32(aTrailer, k_RELIABLE_MARKER);
        lnWriteU32(aTrailer + 4, uSequence);
        lnWriteU32(aTrailer + 8, 0);
        p->AddMessage(aTrailer, 12, ePacket_ReliableData);
    }
    std::vector<uint8_t> aBytes(p->GetBytes(), p->GetBytes() + p->GetTotalSize());
    lnPacketContainer::Destroy(p);
    return aBytes;
}

inline std::vector<uint8_t> U32Bytes(uint32_t uValue)
{
    return {uint8_t(uValue), uint8_t(uValue >> 8), uint8_t(uValue >> 16), uint8_t(uValue >> 24)};
}

// A UDP relay with a fixed seed: it drops, duplicates and reorders what passes through.
// Each client gets its own upstream socket, so the server still tells the clients apart.
class cLossyRelay
{
public:
    cLossyRelay(uint16_t uServerPort, uint32_t uSeed) : m_uServerPort(uServerPort), m_tRandom(uSeed) {}

    void Pump()
    {
        std::vector<uint8_t> aData;
        sockaddr_in sFrom;
        while (m_tFront.Receive(aData, &sFrom))
            Forward(aData, Upstream(sFrom), LoopbackAddress(m_uServerPort));
        for (auto& rLink : m_aLinks)
            while (rLink.m_pSocket->Receive(aData, &sFrom))
                Forward(aData, m_tFront, rLink.m_sClient);
    }
    uint16_t GetPort() const { return m_tFront.GetPort(); }
    std::vector<uintptr_t> Handles() const
    {
        std::vector<uintptr_t> a = {m_tFront.GetHandle()};
        for (const auto& rLink : m_aLinks)
            a.push_back(rLink.m_pSocket->GetHandle());
        return a;
    }
    uint32_t m_uDropped = 0, m_uDuplicated = 0, m_uReordered = 0;

private:
    struct sLink
    {
        sockaddr_in m_sClient;
        std::unique_ptr<cRawSocket> m_pSocket;
    };
    cRawSocket& Upstream(const sockaddr_in& rClient)
    {
        for (auto& rLink : m_aLinks)
            if (std::memcmp(&rLink.m_sClient, &rClient, sizeof(rClient)) == 0)
                return *rLink.m_pSocket;
        m_aLinks.push_back({rClient, std::make_unique<cRawSocket>()});
        return *m_aLinks.back().m_pSocket;
    }
    void Forward(const std::vector<uint8_t>& aData, cRawSocket& rOut, const sockaddr_in& rTo)
    {
        uint32_t uRoll = m_tRandom() % 100;
        if (uRoll < 25)
        {
            ++m_uDropped;
            return;
        }
        if (uRoll < 35 && m_aHeld.empty())
        {
            // Held back and sent after the next datagram.
            ++m_uReordered;
            m_aHeld = aData;
            m_pHeldOut = &rOut;
            m_sHeldTo = rTo;
            return;
        }
        rOut.SendTo(aData.data(), aData.size(), rTo);
        if (uRoll < 45)
        {
            ++m_uDuplicated;
            rOut.SendTo(aData.data(), aData.size(), rTo);
        }
        if (!m_aHeld.empty())
        {
            m_pHeldOut->SendTo(m_aHeld.data(), m_aHeld.size(), m_sHeldTo);
            m_aHeld.clear();
        }
    }

    uint16_t m_uServerPort;
    std::mt19937 m_tRandom;
    cRawSocket m_tFront;
    std::vector<sLink> m_aLinks;
    std::vector<uint8_t> m_aHeld;
    cRawSocket* m_pHeldOut = nullptr;
    sockaddr_in m_sHeldTo;
};
