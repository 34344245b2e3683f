/*
 * Pump empties the front socket, where clients send, and then each client's link socket, where the
 * server's answers arrive. Every datagram read goes through Forward, where one random roll decides
 * what happens to it. Both directions share the random sequence and a single slot for a held
 * datagram.
 */
#pragma once
// A UDP relay between clients and one server on 127.0.0.1, with a fixed seed: it drops a
// share of the datagrams, duplicates and reorders others. Each client gets its own upstream
// socket, so the server still tells the clients apart. Pumped by the test, never waits.
#include <winsock2.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

class cUdpRelay
{
public:
    // The percentages are consecutive slices of one roll from 0 to 99, so a sum above 100 cuts the
    // later slices short.
    cUdpRelay(uint16_t uServerPort, uint32_t uSeed, uint32_t uDropPercent = 10,
              uint32_t uDuplicatePercent = 10, uint32_t uReorderPercent = 10)
        : m_uServerPort(uServerPort), m_tRandom(uSeed), m_uDrop(uDropPercent),
          m_uDuplicate(uDuplicatePercent), m_uReorder(uReorderPercent)
    {
        WSADATA sData;
        WSAStartup(MAKEWORD(2, 2), &sData);
        m_uFront = Open();
    }
    ~cUdpRelay()
    {
        closesocket(m_uFront);
        for (sLink& r : m_aLinks)
            closesocket(r.m_uSocket);
        WSACleanup();
    }
    cUdpRelay(const cUdpRelay&) = delete;
    cUdpRelay& operator=(const cUdpRelay&) = delete;

    // Forwards everything waiting, both ways.
    void Pump()
    {
        std::vector<uint8_t> aData;
        sockaddr_in sFrom;
        // Upstream may grow m_aLinks here; the loop over the links starts only afterwards, so its
        // references stay valid.
        while (Receive(m_uFront, aData, &sFrom))
            Forward(aData, Upstream(sFrom), Loopback(m_uServerPort));
        for (sLink& r : m_aLinks)
            while (Receive(r.m_uSocket, aData, &sFrom))
                Forward(aData, m_uFront, r.m_sClient);
    }
    uint16_t GetPort() const
    {
        sockaddr_in s;
        int iLength = sizeof(s);
        getsockname(m_uFront, reinterpret_cast<sockaddr*>(&s), &iLength);
        return ntohs(s.sin_port);
    }

    // A datagram sent twice counts as forwarded and duplicated; a held one counts only as
    // reordered, even once sent.
    uint32_t m_uForwarded = 0, m_uDropped = 0, m_uDuplicated = 0, m_uReordered = 0;

private:
    struct sLink
    {
        sockaddr_in m_sClient;
        SOCKET m_uSocket;
    };
    static sockaddr_in Loopback(uint16_t uPort)
    {
        sockaddr_in s;
        std::memset(&s, 0, sizeof(s));
        s.sin_family = AF_INET;
        s.sin_port = htons(uPort);
        s.sin_addr.s_addr = inet_addr("127.0.0.1");
        return s;
    }
    // Port 0 lets the system choose a free port, which GetPort reads back. Non-blocking mode lets
    // Pump stop when nothing waits.
    static SOCKET Open()
    {
        SOCKET u = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in s = Loopback(0);
        bind(u, reinterpret_cast<sockaddr*>(&s), sizeof(s));
        u_long uOn = 1;
        ioctlsocket(u, FIONBIO, &uOn);
        return u;
    }
    static bool Receive(SOCKET u, std::vector<uint8_t>& raData, sockaddr_in* pFrom)
    {
        raData.resize(2048);
        int iLength = sizeof(*pFrom);
        const int iGot = recvfrom(u, reinterpret_cast<char*>(raData.data()), 2048, 0,
                                  reinterpret_cast<sockaddr*>(pFrom), &iLength);
        // An empty datagram gives 0 and is still relayed; only a negative result ends the caller's
        // loop.
        if (iGot < 0)
            return false;
        raData.resize(size_t(iGot));
        return true;
    }
    static void Send(SOCKET u, const std::vector<uint8_t>& aData, const sockaddr_in& rTo)
    {
        sendto(u, reinterpret_cast<const char*>(aData.data()), int(aData.size()), 0,
               reinterpret_cast<const sockaddr*>(&rTo), sizeof(rTo));
    }
    SOCKET Upstream(const sockaddr_in& rClient)
    {
        for (sLink& r : m_aLinks)
            if (r.m_sClient.sin_port == rClient.sin_port &&
                r.m_sClient.sin_addr.s_addr == rClient.sin_addr.s_addr)
                return r.m_uSocket;
        m_aLinks.push_back({rClient, Open()});
        return m_aLinks.back().m_uSocket;
    }
    void Forward(const std::vector<uint8_t>& aData, SOCKET uOut, const sockaddr_in& rTo)
    {
        // With the default percentages, 0-9 drops, 10-19 holds, 20-29 sends twice and 30-99 sends
        // once. While the slot is taken, a roll of 15 falls through and sends twice, since 15 is
        // also below 30.
        const uint32_t uRoll = m_tRandom() % 100;
        if (uRoll < m_uDrop)
        {
            ++m_uDropped;
            return;
        }
        if (uRoll < m_uDrop + m_uReorder && !m_bHeld)
        {
            // Held back and sent after the next datagram.
            ++m_uReordered;
            m_aHeld = aData;
            m_uHeldOut = uOut;
            m_sHeldTo = rTo;
            m_bHeld = true;
            return;
        }
        Send(uOut, aData, rTo);
        ++m_uForwarded;
        if (uRoll < m_uDrop + m_uReorder + m_uDuplicate)
        {
            ++m_uDuplicated;
            Send(uOut, aData, rTo);
        }
        // The held datagram keeps its own socket and target because the current one may be going
        // the other way. A drop returns earlier, so it does not release the slot.
        if (m_bHeld)
        {
            Send(m_uHeldOut, m_aHeld, m_sHeldTo);
            m_bHeld = false;
        }
    }

    uint16_t m_uServerPort;
    std::mt19937 m_tRandom;
    uint32_t m_uDrop, m_uDuplicate, m_uReorder;
    SOCKET m_uFront;
    std::vector<sLink> m_aLinks;
    std::vector<uint8_t> m_aHeld;
    bool m_bHeld = false;
    SOCKET m_uHeldOut = 0;
    sockaddr_in m_sHeldTo;
};
