// The Winsock half of the stand-in: Winsock records and error codes over the POSIX half.
#include "winsock2.h"

#include "wsposix.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
// Kept per thread, so a failure on one thread does not overwrite the code another is about to
// read. Successful calls leave the old value in place, so it says something only right after a
// failure return.
thread_local int t_iLastError = 0;
std::atomic<int> g_iStartups{0};   // WSAStartup calls not yet matched by WSACleanup

// Several errno values fold into one Winsock code, and one not listed, such as the ENOPROTOOPT
// that wsPosixSetOption can set, becomes WSASYSCALLFAILURE.
int MapErrno(int iErrno)
{
    switch (iErrno)
    {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where both names have the same value, a second case label would not compile.
    case EWOULDBLOCK:
#endif
    case EINPROGRESS:
        return WSAEWOULDBLOCK;
    case EINTR: return WSAEINTR;
    case EBADF:
    case ENOTSOCK: return WSAENOTSOCK;
    case EACCES:
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNRESET: return WSAECONNRESET;
    case ENOBUFS:
    case ENOMEM: return WSAENOBUFS;
    case ENOTCONN: return WSAENOTCONN;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    default: return WSASYSCALLFAILURE;
    }
}

// The constant result lets a caller record the code and return in one expression.
int Fail(int iWsaError)
{
    t_iLastError = iWsaError;
    return SOCKET_ERROR;
}

// Must run right after the failed wsPosix call, since another library call in between may change
// errno.
int FailErrno()
{
    return Fail(MapErrno(errno));
}

bool Started()
{
    return g_iStartups.load() > 0;
}

// Callers report a false result as WSAEFAULT, whether the pointer is null, the length is below 16
// or the family is not AF_INET. Address and port are copied without swapping, as both records hold
// network order.
bool ToAddress(const sockaddr* pName, int iLen, wsPosixAddress* pAddress)
{
    if (!pName || iLen < int(sizeof(sockaddr_in)))
        return false;
    const sockaddr_in* pIn = reinterpret_cast<const sockaddr_in*>(pName);
    if (pIn->sin_family != AF_INET)
        return false;
    pAddress->m_uAddr = pIn->sin_addr.s_addr;
    pAddress->m_uPort = pIn->sin_port;
    return true;
}

// Writes 16 bytes to pName, so getsockname and recvfrom check the caller's length first.
void FromAddress(const wsPosixAddress& rAddress, sockaddr* pName, int* pLen)
{
    sockaddr_in sIn;
    std::memset(&sIn, 0, sizeof(sIn));
    sIn.sin_family = AF_INET;
    sIn.sin_port = rAddress.m_uPort;
    sIn.sin_addr.s_addr = rAddress.m_uAddr;
    std::memcpy(pName, &sIn, sizeof(sIn));
    if (pLen)
        *pLen = int(sizeof(sIn));
}

// INVALID_SOCKET and other values beyond the int range become -1, a number no open descriptor has.
int Fd(SOCKET s)
{
    return s > SOCKET(0x7fffffff) ? -1 : int(s);
}

// Fills the POSIX list of one set; false when the set is malformed.
bool TakeSet(const fd_set* pSet, int* pFds, int* pCount)
{
    *pCount = 0;
    if (!pSet)
        return true;
    // The caller owns fd_count; a larger value would overrun the FD_SETSIZE arrays in select.
    if (pSet->fd_count > FD_SETSIZE)
        return false;
    // Entry i of the list stays handle i of the set; KeepReady relies on that match to read the
    // flags.
    for (u_int i = 0; i < pSet->fd_count; ++i)
        pFds[(*pCount)++] = Fd(pSet->fd_array[i]);
    return true;
}

// Packs the ready handles to the front in place. uKept cannot pass i, so no handle is overwritten
// before it is read: {5, 7, 9} with flags {1, 0, 1} becomes {5, 9} and a count of 2.
void KeepReady(fd_set* pSet, const uint8_t* pReady)
{
    if (!pSet)
        return;
    u_int uKept = 0;
    for (u_int i = 0; i < pSet->fd_count; ++i)
    {
        if (pReady[i])
            pSet->fd_array[uKept++] = pSet->fd_array[i];
    }
    pSet->fd_count = uKept;
}
}

int __WSAFDIsSet(SOCKET s, fd_set* pSet)
{
    // The second bound keeps the search inside the array when fd_count is out of range.
    for (u_int i = 0; i < pSet->fd_count && i < FD_SETSIZE; ++i)
    {
        if (pSet->fd_array[i] == s)
            return 1;
    }
    return 0;
}

void WSAFdSetAdd(SOCKET s, fd_set* pSet)
{
    if (__WSAFDIsSet(s, pSet) || pSet->fd_count >= FD_SETSIZE)
        return;
    pSet->fd_array[pSet->fd_count++] = s;
}

void WSAFdSetRemove(SOCKET s, fd_set* pSet)
{
    for (u_int i = 0; i < pSet->fd_count; ++i)
    {
        if (pSet->fd_array[i] == s)
        {
            // The last handle fills the gap, so order is not kept: removing 5 from {5, 7, 9}
            // leaves {9, 7}.
            pSet->fd_array[i] = pSet->fd_array[pSet->fd_count - 1];
            --pSet->fd_count;
            return;
        }
    }
}

// Errors are the return value itself and do not go through WSAGetLastError.
int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData)
{
    if (!lpWSAData)
        return WSAEFAULT;
    BYTE uMajor = LOBYTE(wVersionRequested);
    BYTE uMinor = HIBYTE(wVersionRequested);
    // The major version is the low byte. 1.1 is the lowest accepted; 1.0 is refused.
    if (uMajor < 1 || (uMajor == 1 && uMinor < 1))
        return WSAVERNOTSUPPORTED;
    std::memset(lpWSAData, 0, sizeof(*lpWSAData));
    // A request above 2.2 is answered with 2.2, a lower one with itself: 3.0 gets 2.2, 1.1 stays
    // 1.1.
    bool bAbove = uMajor > 2 || (uMajor == 2 && uMinor > 2);
    lpWSAData->wVersion = bAbove ? MAKEWORD(2, 2) : wVersionRequested;
    lpWSAData->wHighVersion = MAKEWORD(2, 2);
    lpWSAData->iMaxSockets = 0;
    lpWSAData->iMaxUdpDg = 0;
    std::snprintf(lpWSAData->szDescription, sizeof(lpWSAData->szDescription),
                  "WinSock 2.0 over POSIX sockets");
    std::snprintf(lpWSAData->szSystemStatus, sizeof(lpWSAData->szSystemStatus), "Running");
    // Counted only on success, so a refused startup needs no WSACleanup.
    ++g_iStartups;
    return 0;
}

int WSACleanup()
{
    int iCount = g_iStartups.load();
    // A failed exchange reloads iCount, so the loop retries with the current count and cannot take
    // it below zero. On success iCount keeps the value before the decrement, so the last matching
    // cleanup sees 1 and returns 0.
    while (iCount > 0 && !g_iStartups.compare_exchange_weak(iCount, iCount - 1))
    {
    }
    if (iCount <= 0)
        return Fail(WSANOTINITIALISED);
    return 0;
}

int WSAGetLastError()
{
    return t_iLastError;
}

void WSASetLastError(int iError)
{
    t_iLastError = iError;
}

SOCKET socket(int af, int type, int protocol)
{
    // The comma drops the int result of Fail and yields INVALID_SOCKET, which is what callers of
    // socket compare with.
    if (!Started())
        return Fail(WSANOTINITIALISED), INVALID_SOCKET;
    if (af != AF_INET)
        return Fail(WSAEAFNOSUPPORT), INVALID_SOCKET;
    if (type != SOCK_DGRAM || (protocol != IPPROTO_UDP && protocol != 0))
        return Fail(WSAEPROTONOSUPPORT), INVALID_SOCKET;
    int iFd = wsPosixSocketUdp();
    if (iFd < 0)
        return FailErrno(), INVALID_SOCKET;
    return SOCKET(iFd);
}

int bind(SOCKET s, const sockaddr* name, int namelen)
{
    wsPosixAddress sAddress;
    if (!ToAddress(name, namelen, &sAddress))
        return Fail(WSAEFAULT);
    return wsPosixBind(Fd(s), sAddress) == 0 ? 0 : FailErrno();
}

int connect(SOCKET s, const sockaddr* name, int namelen)
{
    wsPosixAddress sAddress;
    if (!ToAddress(name, namelen, &sAddress))
        return Fail(WSAEFAULT);
    return wsPosixConnect(Fd(s), sAddress) == 0 ? 0 : FailErrno();
}

int getsockname(SOCKET s, sockaddr* name, int* namelen)
{
    if (!name || !namelen || *namelen < int(sizeof(sockaddr_in)))
        return Fail(WSAEFAULT);
    wsPosixAddress sAddress;
    if (wsPosixGetSockName(Fd(s), &sAddress) != 0)
        return FailErrno();
    FromAddress(sAddress, name, namelen);
    return 0;
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen)
{
    if (level != SOL_SOCKET)
        return Fail(WSAEINVAL);
    if (!optval || optlen < 1)
        return Fail(WSAEFAULT);
    E_WSPOSIX_OPTION eOption;
    switch (optname)
    {
    case SO_BROADCAST: eOption = E_WSPOSIX_OPTION_BROADCAST; break;
    case SO_REUSEADDR: eOption = E_WSPOSIX_OPTION_REUSEADDR; break;
    case SO_SNDBUF: eOption = E_WSPOSIX_OPTION_SNDBUF; break;
    case SO_RCVBUF: eOption = E_WSPOSIX_OPTION_RCVBUF; break;
    default: return Fail(WSAEINVAL);
    }
    // Winsock takes a BOOL option as one byte or a whole int.
    int iValue = 0;
    // Lengths 2 and 3 also use just the first byte. The unsigned cast reads 0xFF as 255, not -1.
    if (optlen >= int(sizeof(int)))
        std::memcpy(&iValue, optval, sizeof(int));
    else
        iValue = static_cast<unsigned char>(optval[0]);
    return wsPosixSetOption(Fd(s), eOption, iValue) == 0 ? 0 : FailErrno();
}

int ioctlsocket(SOCKET s, long cmd, u_long* argp)
{
    if (cmd != FIONBIO)
        return Fail(WSAEINVAL);
    if (!argp)
        return Fail(WSAEFAULT);
    return wsPosixSetNonBlocking(Fd(s), *argp != 0) == 0 ? 0 : FailErrno();
}

// On failure the caller's sets stay as they were; on a timeout they come back empty with a result
// of 0.
int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds,
           const timeval* timeout)
{
    int aRead[FD_SETSIZE], aWrite[FD_SETSIZE], aExcept[FD_SETSIZE];
    int iNbRead, iNbWrite, iNbExcept;
    if (!TakeSet(readfds, aRead, &iNbRead) || !TakeSet(writefds, aWrite, &iNbWrite)
        || !TakeSet(exceptfds, aExcept, &iNbExcept))
        return Fail(WSAEINVAL);
    if (iNbRead + iNbWrite + iNbExcept == 0)
        return Fail(WSAEINVAL);     // Winsock refuses a select on nothing
    int64_t iTimeoutUs = -1;
    if (timeout)
    {
        // Negative parts are refused because a total below zero means waiting without limit to
        // wsPosixSelect.
        if (timeout->tv_sec < 0 || timeout->tv_usec < 0)
            return Fail(WSAEINVAL);
        // Widened before multiplying: 1 s and 500000 us give 1500000. wsPosixSelect rounds up to
        // whole milliseconds, so 1 us waits up to 1 ms instead of just polling.
        iTimeoutUs = int64_t(timeout->tv_sec) * 1000000 + timeout->tv_usec;
    }
    // Filled by wsPosixSelect, one flag per handle, only when it succeeds; the failure return must
    // therefore come before KeepReady.
    uint8_t aReadReady[FD_SETSIZE], aWriteReady[FD_SETSIZE], aExceptReady[FD_SETSIZE];
    int iResult = wsPosixSelect(aRead, iNbRead, aReadReady, aWrite, iNbWrite, aWriteReady,
                                aExcept, iNbExcept, aExceptReady, iTimeoutUs);
    if (iResult < 0)
        return FailErrno();
    KeepReady(readfds, aReadReady);
    KeepReady(writefds, aWriteReady);
    KeepReady(exceptfds, aExceptReady);
    // A handle ready in two sets counts twice.
    return iResult;
}

int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int tolen)
{
    wsPosixAddress sAddress;
    // A null buffer is accepted with length 0, which sends an empty datagram. A negative length
    // must stop here, as size_t would turn it into a huge one.
    if (!ToAddress(to, tolen, &sAddress) || (!buf && len > 0) || len < 0)
        return Fail(WSAEFAULT);
    long iSent = wsPosixSendTo(Fd(s), buf, size_t(len), sAddress);
    return iSent < 0 ? FailErrno() : int(iSent);
}

int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromlen)
{
    if (!buf || len <= 0)
        return Fail(WSAEFAULT);
    if (from && (!fromlen || *fromlen < int(sizeof(sockaddr_in))))
        return Fail(WSAEFAULT);
    wsPosixAddress sAddress = {0, 0};
    // The result is the datagram's own length, even when cut: 600 bytes read with len 512 copy 512
    // and return 600, which the check below reports as WSAEMSGSIZE.
    long iReceived = wsPosixRecvFrom(Fd(s), buf, size_t(len), &sAddress);
    if (iReceived < 0)
        return FailErrno();
    // Done before the length check, so the sender is known for a cut datagram too.
    if (from)
        FromAddress(sAddress, from, fromlen);
    // Winsock fills the buffer with the first part of a longer datagram and fails.
    if (iReceived > len)
        return Fail(WSAEMSGSIZE);
    return int(iReceived);
}

// SD_RECEIVE and SD_BOTH also drop datagrams already read ahead for the socket. A how outside 0 to
// 2 ends as WSAEINVAL.
int shutdown(SOCKET s, int how)
{
    return wsPosixShutdown(Fd(s), how) == 0 ? 0 : FailErrno();
}

// wsPosixClose drops the read-ahead datagrams before closing, so a new socket given the same
// descriptor does not receive them.
int closesocket(SOCKET s)
{
    return wsPosixClose(Fd(s)) == 0 ? 0 : FailErrno();
}

u_short htons(u_short hostshort)
{
    // The cast cuts off what the left shift pushes above 16 bits: 0x1234 becomes 0x3412.
    return u_short((hostshort >> 8) | (hostshort << 8));
}

u_short ntohs(u_short netshort)
{
    // Swapping two bytes is its own inverse.
    return htons(netshort);
}

u_long htonl(u_long hostlong)
{
    // The masks keep the result to 32 bits where u_long is wider: 0x7f000001 becomes 0x0100007f.
    return ((hostlong & 0xffu) << 24) | ((hostlong & 0xff00u) << 8) | ((hostlong >> 8) & 0xff00u)
           | ((hostlong >> 24) & 0xffu);
}

u_long ntohl(u_long netlong)
{
    return htonl(netlong);
}

u_long inet_addr(const char* cp)
{
    // Dotted decimal a.b.c.d only; anything else is INADDR_NONE.
    if (!cp)
        return INADDR_NONE;
    u_long aParts[4];
    int iPart = 0;
    const char* p = cp;
    while (iPart < 4)
    {
        // Each part needs at least one digit, so "1..2.3" is refused.
        if (*p < '0' || *p > '9')
            return INADDR_NONE;
        u_long uValue = 0;
        int iDigits = 0;
        while (*p >= '0' && *p <= '9')
        {
            uValue = uValue * 10 + u_long(*p - '0');
            // Checked after each digit, so uValue cannot overflow. Leading zeros stay decimal:
            // "010" is 10, while "0001" is too long.
            if (++iDigits > 3 || uValue > 255)
                return INADDR_NONE;
            ++p;
        }
        aParts[iPart++] = uValue;
        if (iPart < 4)
        {
            if (*p != '.')
                return INADDR_NONE;
            ++p;
        }
    }
    if (*p != '\0')
        return INADDR_NONE;
    return aParts[0] | (aParts[1] << 8) | (aParts[2] << 16) | (aParts[3] << 24);
}

char* inet_ntoa(in_addr in)
{
    thread_local char t_aText[16];
    std::snprintf(t_aText, sizeof(t_aText), "%u.%u.%u.%u", in.S_un.S_un_b.s_b1,
                  in.S_un.S_un_b.s_b2, in.S_un.S_un_b.s_b3, in.S_un.S_un_b.s_b4);
    return t_aText;
}

// The record and all it points to are thread-local, so the caller must not free them and must copy
// what it needs before this thread's next call.
hostent* gethostbyname(const char* name)
{
    thread_local char t_aName[256];
    thread_local char t_aAddress[4];
    thread_local char* t_aAddressList[2];
    thread_local char* t_aAliases[1];
    thread_local hostent t_sHost;
    if (!Started())
        return Fail(WSANOTINITIALISED), nullptr;
    uint32_t uAddr = 0;
    // The resolver reports failure without a useful errno, hence one fixed code instead of
    // FailErrno.
    if (!name || wsPosixResolve(name, &uAddr) != 0)
        return Fail(WSAHOST_NOT_FOUND), nullptr;
    std::snprintf(t_aName, sizeof(t_aName), "%s", name);
    // The list entry is four raw bytes in network order, not text.
    std::memcpy(t_aAddress, &uAddr, 4);
    t_aAddressList[0] = t_aAddress;
    // The null entry ends the list for callers that walk it.
    t_aAddressList[1] = nullptr;
    t_aAliases[0] = nullptr;
    t_sHost.h_name = t_aName;
    t_sHost.h_aliases = t_aAliases;
    t_sHost.h_addrtype = AF_INET;
    t_sHost.h_length = 4;
    t_sHost.h_addr_list = t_aAddressList;
    return &t_sHost;
}
