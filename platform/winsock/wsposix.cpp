#include "wsposix.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace
{
sockaddr_in ToPosix(const wsPosixAddress& rAddress)
{
    sockaddr_in sAddr;
    std::memset(&sAddr, 0, sizeof(sAddr));
    sAddr.sin_family = AF_INET;
    sAddr.sin_port = rAddress.m_uPort;
    sAddr.sin_addr.s_addr = rAddress.m_uAddr;
    return sAddr;
}

void FromPosix(const sockaddr_in& rAddr, wsPosixAddress* pAddress)
{
    pAddress->m_uAddr = rAddr.sin_addr.s_addr;
    pAddress->m_uPort = rAddr.sin_port;
}
}

int wsPosixSocketUdp()
{
    return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
}

int wsPosixBind(int iFd, const wsPosixAddress& rAddress)
{
    sockaddr_in sAddr = ToPosix(rAddress);
    return ::bind(iFd, reinterpret_cast<const sockaddr*>(&sAddr), sizeof(sAddr));
}

int wsPosixConnect(int iFd, const wsPosixAddress& rAddress)
{
    sockaddr_in sAddr = ToPosix(rAddress);
    return ::connect(iFd, reinterpret_cast<const sockaddr*>(&sAddr), sizeof(sAddr));
}

int wsPosixGetSockName(int iFd, wsPosixAddress* pAddress)
{
    sockaddr_in sAddr;
    socklen_t uLen = sizeof(sAddr);
    std::memset(&sAddr, 0, sizeof(sAddr));
    if (::getsockname(iFd, reinterpret_cast<sockaddr*>(&sAddr), &uLen) != 0)
        return -1;
    FromPosix(sAddr, pAddress);
    return 0;
}

int wsPosixSetOption(int iFd, E_WSPOSIX_OPTION eOption, int iValue)
{
    static const int k_aOptions[E_WSPOSIX_OPTION_MAX] = {SO_BROADCAST, SO_REUSEADDR, SO_SNDBUF,
                                                         SO_RCVBUF};
    if (eOption < 0 || eOption >= E_WSPOSIX_OPTION_MAX)
    {
        errno = ENOPROTOOPT;
        return -1;
    }
    return ::setsockopt(iFd, SOL_SOCKET, k_aOptions[eOption], &iValue, sizeof(iValue));
}

int wsPosixSetNonBlocking(int iFd, bool bNonBlocking)
{
    int iFlags = ::fcntl(iFd, F_GETFL, 0);
    if (iFlags < 0)
        return -1;
    iFlags = bNonBlocking ? (iFlags | O_NONBLOCK) : (iFlags & ~O_NONBLOCK);
    return ::fcntl(iFd, F_SETFL, iFlags);
}

int wsPosixSelect(const int* pRead, int iNbRead, uint8_t* pReadReady, const int* pWrite,
                  int iNbWrite, uint8_t* pWriteReady, const int* pExcept, int iNbExcept,
                  uint8_t* pExceptReady, int64_t iTimeoutUs)
{
    // poll() has no descriptor ceiling, unlike the C library's select().
    std::vector<pollfd> aPoll;
    aPoll.reserve(size_t(iNbRead + iNbWrite + iNbExcept));
    for (int i = 0; i < iNbRead; ++i)
        aPoll.push_back({pRead[i], POLLIN, 0});
    for (int i = 0; i < iNbWrite; ++i)
        aPoll.push_back({pWrite[i], POLLOUT, 0});
    for (int i = 0; i < iNbExcept; ++i)
        aPoll.push_back({pExcept[i], POLLPRI, 0});
    int iTimeoutMs = iTimeoutUs < 0 ? -1 : int((iTimeoutUs + 999) / 1000);
    int iResult = ::poll(aPoll.data(), aPoll.size(), iTimeoutMs);
    if (iResult < 0)
        return -1;
    for (const pollfd& rPoll : aPoll)
    {
        if (rPoll.revents & POLLNVAL)
        {
            errno = EBADF;
            return -1;
        }
    }
    int iReady = 0;
    size_t uAt = 0;
    auto mark = [&](int iCount, uint8_t* pReady, short iMask) {
        for (int i = 0; i < iCount; ++i, ++uAt)
        {
            // An error or hang-up also makes a read ready: the read then reports it.
            bool bReady = (aPoll[uAt].revents & iMask) != 0;
            pReady[i] = bReady ? 1 : 0;
            iReady += bReady ? 1 : 0;
        }
    };
    mark(iNbRead, pReadReady, POLLIN | POLLERR | POLLHUP);
    mark(iNbWrite, pWriteReady, POLLOUT | POLLERR);
    mark(iNbExcept, pExceptReady, POLLPRI);
    return iReady;
}

long wsPosixSendTo(int iFd, const void* pData, size_t uSize, const wsPosixAddress& rTo)
{
    sockaddr_in sAddr = ToPosix(rTo);
    return ::sendto(iFd, pData, uSize, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sAddr),
                    sizeof(sAddr));
}

long wsPosixRecvFrom(int iFd, void* pData, size_t uSize, wsPosixAddress* pFrom)
{
    sockaddr_in sAddr;
    socklen_t uLen = sizeof(sAddr);
    std::memset(&sAddr, 0, sizeof(sAddr));
    // MSG_TRUNC: the result is the datagram's real length, so a cut datagram can be told apart.
    long iResult = ::recvfrom(iFd, pData, uSize, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sAddr),
                              &uLen);
    if (iResult >= 0 && pFrom)
        FromPosix(sAddr, pFrom);
    return iResult;
}

int wsPosixShutdown(int iFd, int iHow)
{
    static const int k_aHow[3] = {SHUT_RD, SHUT_WR, SHUT_RDWR};
    if (iHow < 0 || iHow > 2)
    {
        errno = EINVAL;
        return -1;
    }
    return ::shutdown(iFd, k_aHow[iHow]);
}

int wsPosixClose(int iFd)
{
    return ::close(iFd);
}

int wsPosixResolve(const char* pName, uint32_t* pAddr)
{
    addrinfo sHints;
    std::memset(&sHints, 0, sizeof(sHints));
    sHints.ai_family = AF_INET;
    sHints.ai_socktype = SOCK_DGRAM;
    addrinfo* pResult = nullptr;
    if (::getaddrinfo(pName, nullptr, &sHints, &pResult) != 0 || !pResult)
        return -1;
    *pAddr = reinterpret_cast<const sockaddr_in*>(pResult->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(pResult);
    return 0;
}
