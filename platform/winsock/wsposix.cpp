#include "wsposix.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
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

// Receives are served from one recvmmsg per burst: on this machine the system call itself costs
// more than the datagram's trip through the kernel.
constexpr unsigned k_BATCH_DATAGRAMS = 64;
// A datagram longer than a slot is cut in it; only a read of at most this many bytes is batched.
constexpr size_t k_BATCH_SLOT_BYTES = 2048;

// The datagrams read from one socket and not yet handed out, oldest first.
struct sReceiveBatch
{
    sReceiveBatch()
    {
        std::memset(m_aHeaders, 0, sizeof(m_aHeaders));
        for (unsigned i = 0; i < k_BATCH_DATAGRAMS; ++i)
        {
            m_aSlots[i] = {m_aBytes[i], k_BATCH_SLOT_BYTES};
            m_aHeaders[i].msg_hdr.msg_iov = &m_aSlots[i];
            m_aHeaders[i].msg_hdr.msg_iovlen = 1;
            m_aHeaders[i].msg_hdr.msg_name = &m_aFrom[i];
        }
    }
    sReceiveBatch(const sReceiveBatch&) = delete;
    sReceiveBatch& operator=(const sReceiveBatch&) = delete;

    uint8_t m_aBytes[k_BATCH_DATAGRAMS][k_BATCH_SLOT_BYTES];   // left uninitialised
    sockaddr_in m_aFrom[k_BATCH_DATAGRAMS];   // the kernel writes all 16 bytes
    iovec m_aSlots[k_BATCH_DATAGRAMS];
    mmsghdr m_aHeaders[k_BATCH_DATAGRAMS];    // msg_len: the datagram's own length, also when cut
    unsigned m_uNext = 0;
    unsigned m_uCount = 0;
    bool m_bReading = false;   // a thread fills it outside the lock: nobody else touches it then
};

std::mutex g_tBatchLock;
std::unordered_map<int, std::shared_ptr<sReceiveBatch>> g_aBatches;   // by descriptor

// Null when nothing of the socket waits here. Called with g_tBatchLock held.
sReceiveBatch* Waiting(int iFd)
{
    auto it = g_aBatches.find(iFd);
    return it != g_aBatches.end() && !it->second->m_bReading &&
                   it->second->m_uNext < it->second->m_uCount
               ? it->second.get()
               : nullptr;
}

void Forget(int iFd)
{
    std::lock_guard<std::mutex> tLock(g_tBatchLock);
    g_aBatches.erase(iFd);
}

// One recvmmsg into the batch; false with errno set when nothing came.
bool ReadBatch(int iFd, sReceiveBatch* pBatch)
{
    pBatch->m_uNext = 0;
    pBatch->m_uCount = 0;
    for (mmsghdr& rHeader : pBatch->m_aHeaders)
        rHeader.msg_hdr.msg_namelen = sizeof(sockaddr_in);
    // MSG_TRUNC: each length is the datagram's own. MSG_WAITFORONE: a blocking socket waits for
    // the first datagram only.
    int iCount = ::recvmmsg(iFd, pBatch->m_aHeaders, k_BATCH_DATAGRAMS, MSG_TRUNC | MSG_WAITFORONE,
                            nullptr);
    if (iCount <= 0)
        return false;
    pBatch->m_uCount = unsigned(iCount);
    return true;
}

// Hands the oldest datagram of the batch out as recvfrom would.
long TakeOne(sReceiveBatch* pBatch, void* pData, size_t uSize, wsPosixAddress* pFrom)
{
    unsigned uAt = pBatch->m_uNext++;
    size_t uLength = pBatch->m_aHeaders[uAt].msg_len;
    std::memcpy(pData, pBatch->m_aBytes[uAt], std::min({uLength, uSize, k_BATCH_SLOT_BYTES}));
    if (pFrom)
        FromPosix(pBatch->m_aFrom[uAt], pFrom);
    // Cut in its slot, then asked for whole by a larger read: it can only be told as too long.
    if (uLength > k_BATCH_SLOT_BYTES && uSize >= uLength)
        return long(uSize) + 1;
    return long(uLength);
}
}

int wsPosixSocketUdp()
{
    int iFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (iFd >= 0)
        Forget(iFd);   // a descriptor closed behind our back may come back
    return iFd;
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
    // A socket with datagrams waiting here is readable whatever the kernel says.
    std::vector<uint8_t> aWaiting(size_t(iNbRead), 0);
    bool bAnyWaiting = false;
    {
        std::lock_guard<std::mutex> tLock(g_tBatchLock);
        for (int i = 0; i < iNbRead; ++i)
        {
            aWaiting[size_t(i)] = Waiting(pRead[i]) ? 1 : 0;
            bAnyWaiting = bAnyWaiting || aWaiting[size_t(i)];
        }
    }
    int iTimeoutMs = iTimeoutUs < 0 ? -1 : int((iTimeoutUs + 999) / 1000);
    int iResult = ::poll(aPoll.data(), aPoll.size(), bAnyWaiting ? 0 : iTimeoutMs);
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
    for (int i = 0; i < iNbRead; ++i)
    {
        if (aWaiting[size_t(i)] && !pReadReady[i])
        {
            pReadReady[i] = 1;
            ++iReady;
        }
    }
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
    std::unique_lock<std::mutex> tLock(g_tBatchLock);
    sReceiveBatch* pBatch = Waiting(iFd);
    if (!pBatch && uSize <= k_BATCH_SLOT_BYTES)
    {
        std::shared_ptr<sReceiveBatch>& rEntry = g_aBatches[iFd];
        if (!rEntry)
            rEntry = std::make_shared<sReceiveBatch>();
        // Filled outside the lock, so that a blocking read holds no other socket up; a second
        // thread reading the socket meanwhile goes to the kernel alone below. The batch stays in
        // the table: a close or a new socket on the descriptor drops it, not what this read took.
        if (!rEntry->m_bReading)
        {
            std::shared_ptr<sReceiveBatch> pRead = rEntry;
            pRead->m_bReading = true;
            tLock.unlock();
            bool bRead = ReadBatch(iFd, pRead.get());
            int iError = errno;
            tLock.lock();
            pRead->m_bReading = false;
            if (!bRead)
            {
                errno = iError;
                return -1;
            }
            return TakeOne(pRead.get(), pData, uSize, pFrom);
        }
    }
    if (pBatch)
        return TakeOne(pBatch, pData, uSize, pFrom);
    tLock.unlock();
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
    if (iHow == 0 || iHow == 2)
        Forget(iFd);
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
    Forget(iFd);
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
