/*
 * Turns Winsock's calls and error codes into the few results the transport acts on. Text is
 * resolved to an IPv4 address, a bound UDP socket is made, and whole containers then travel
 * through it as single datagrams. Conditions that pass by themselves, such as a full send buffer
 * or a departed peer, are kept apart from real socket errors. Winsock must be started before any
 * look-up or socket call, and an error code is read right after the failing call, before another
 * can replace it.
 */
#include "lnengine.h"

#include "lcglobals.h"
#include "lcstring.h"
#include "lnpacketcontainer.h"

#include <windows.h>
#include <winsock2.h>

#include <cstring>

namespace
{
// The low 16 bits of the error go under 0x8007, whose top bit makes the result negative: 10054
// (0x2746) becomes 0x80072746. Callers can thus tell an error from a byte count by its sign.
int32_t ToHResult(int iError)
{
    return int32_t(0x80070000u | (uint32_t(iError) & 0xFFFFu));
}

const char* AddressText(const sockaddr_in& rAddress, char (&aText)[24])
{
    const in_addr& rIn = rAddress.sin_addr;
    lcSnprintf(aText, sizeof(aText), "%d.%d.%d.%d", rIn.S_un.S_un_b.s_b1, rIn.S_un.S_un_b.s_b2,
               rIn.S_un.S_un_b.s_b3, rIn.S_un.S_un_b.s_b4);
    return aText;
}
}

namespace lnEngine
{
bool ResolveIP(const char* pText, uint32_t* pAddress)
{
    u_long uAddress = inet_addr(pText);
    if (uAddress != INADDR_NONE)
    {
        *pAddress = uint32_t(uAddress);
        return true;
    }
    LC_ERROR("INADDR_NONE for %s", pText);
    hostent* pHost = gethostbyname(pText);
    // Exactly four bytes are copied below, so an address of another length is refused. The host
    // entry belongs to Winsock and must not be kept or freed.
    if (!pHost || !pHost->h_addr_list || !pHost->h_addr_list[0] || pHost->h_length != 4)
    {
        LC_ERROR("not an IP ? for %s", pText);
        return false;
    }
    std::memcpy(pAddress, pHost->h_addr_list[0], 4);
    return true;
}

bool ResolveIP(const lcStringAlloc& rText, uint32_t* pAddress)
{
    LC_ASSERT(!rText.IsWide());
    if (rText.IsWide())
        return false;
    return ResolveIP(rText.GetText(), pAddress);
}

SOCKET CreateSocket(sockaddr_in* pLocal, uint16_t uPort)
{
    SOCKET uSocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (uSocket == INVALID_SOCKET)
    {
        LC_ERROR("CREATE SOCKET ERROR %d on UDP port %d", WSAGetLastError(), int32_t(uPort));
        return INVALID_SOCKET;
    }
    sockaddr_in sAddress;
    std::memset(&sAddress, 0, sizeof(sAddress));
    sAddress.sin_family = AF_INET;
    sAddress.sin_port = htons(uPort);
    sAddress.sin_addr.s_addr = INADDR_ANY;
    if (bind(uSocket, reinterpret_cast<const sockaddr*>(&sAddress), sizeof(sAddress)) != 0)
    {
        LC_ERROR("BIND ERROR %d on port %d for socket %d", WSAGetLastError(), int32_t(uPort),
                 int32_t(uSocket));
        shutdown(uSocket, SD_BOTH);
        closesocket(uSocket);
        return INVALID_SOCKET;
    }
    int iOn = 1;
    if (setsockopt(uSocket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&iOn),
                   sizeof(iOn))
        != 0)
    {
        LC_ERROR("SETSOCKOPT %d on port %d", WSAGetLastError(), int32_t(uPort));
        shutdown(uSocket, SD_BOTH);
        closesocket(uSocket);
        return INVALID_SOCKET;
    }
    // Reading the name back replaces a requested port 0 with the one bind picked. pLocal is
    // written only on success, so a failed call leaves it untouched.
    int iLength = sizeof(sAddress);
    if (getsockname(uSocket, reinterpret_cast<sockaddr*>(&sAddress), &iLength) == 0)
        sAddress.sin_addr.s_addr = INADDR_ANY;
    *pLocal = sAddress;
    return uSocket;
}

int32_t SendTo(SOCKET uSocket, const lnPacketContainer& rContainer, const sockaddr_in& rTo)
{
    // The redirect works on a copy, which leaves the caller's address alone and keeps its port for
    // the broadcast.
    sockaddr_in sTo = rTo;
    if (rContainer.GetFlags() == k_FLAGS_BROADCAST)
        sTo.sin_addr.s_addr = INADDR_BROADCAST;
    int iLength = int(rContainer.GetTotalSize());
    int iSent = sendto(uSocket, reinterpret_cast<const char*>(rContainer.GetBytes()), iLength, 0,
                       reinterpret_cast<const sockaddr*>(&sTo), sizeof(sTo));
    if (iSent == SOCKET_ERROR)
    {
        int iError = WSAGetLastError();
        // A full send buffer counts as sent: the datagram is dropped like one lost on the way, and
        // a reliable container goes out again through the sender's resends.
        if (iError == WSAEWOULDBLOCK)
            return iLength;
        char aText[24];
        LC_TRACE("sentto %s failed err = %d", AddressText(sTo, aText), iError);
        return ToHResult(iError);
    }
    if (iSent < iLength)
    {
        LC_ERROR("UDP socket sent less than a single datagram (%d was sent instead of %d bytes)",
                 iSent, iLength);
        return 0;
    }
    return iSent;
}

int32_t ReceiveFrom(SOCKET uSocket, lnPacketContainer* pBlock, sockaddr_in* pFrom)
{
    int iFromLength = sizeof(*pFrom);
    std::memset(pFrom, 0, sizeof(*pFrom));
    int iReceived = recvfrom(uSocket, reinterpret_cast<char*>(pBlock->GetBytes()),
                             int(k_NET_BLOCK_SIZE), 0, reinterpret_cast<sockaddr*>(pFrom),
                             &iFromLength);
    if (iReceived != SOCKET_ERROR)
        return iReceived;
    int iError = WSAGetLastError();
    // As int32_t this is the lowest negative number, so a caller must compare with it before
    // taking a negative result as failure.
    if (iError == WSAEWOULDBLOCK)
        return int32_t(k_ENGINE_WOULD_BLOCK);
    // A peer that has gone (port unreachable) or a datagram too long for any container
    // is no reason to give up the socket: it counts as no datagram.
    if (iError == WSAECONNRESET || iError == WSAECONNREFUSED || iError == WSAEMSGSIZE)
        return 0;
    LC_ERROR("Failed to recvfrom() socket, error %d", iError);
    return -1;
}

int64_t GetTimeMs()
{
    // Read from the performance counter directly: the transport compares its times only
    // with its own clock, so any origin does.
    LARGE_INTEGER tCount, tFrequency;
    tCount.QuadPart = 0;
    tFrequency.QuadPart = 0;
    QueryPerformanceCounter(&tCount);
    QueryPerformanceFrequency(&tFrequency);
    if (tFrequency.QuadPart <= 0)
        return 0;
    // Whole seconds and the remainder are scaled separately, because count * 1000 could overflow
    // on a large counter. With 10000000 ticks per second, a count of 25000000 gives 2 * 1000 +
    // 5000000 * 1000 / 10000000 = 2500.
    return tCount.QuadPart / tFrequency.QuadPart * 1000
           + tCount.QuadPart % tFrequency.QuadPart * 1000 / tFrequency.QuadPart;
}
}
