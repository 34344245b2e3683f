#pragma once
// Our stand-in of Winsock 2: only the calls, records and constants the game uses.
// Sockets are real UDP sockets underneath; errors come back as the WSAE* values.
//
// <cstdlib> comes first on purpose: with the GNU C library it already declares the
// POSIX select() and its fd_set; the Winsock fd_set below shadows that name so that
// game code sees only the Winsock record, and the select() below overloads on it.
#include <cstdlib>
#include "win32_types.h"

typedef unsigned char u_char;
typedef unsigned short u_short;
typedef unsigned int u_int;
// u_long is the C library's own (already declared through <cstdlib>); only 32 bits are used.
typedef UINT_PTR SOCKET;

#define INVALID_SOCKET ((SOCKET)(~0))
#define SOCKET_ERROR (-1)

#define AF_INET 2
#define SOCK_DGRAM 2
#define IPPROTO_UDP 17

#define INADDR_ANY ((ULONG)0x00000000)
#define INADDR_LOOPBACK ((ULONG)0x7f000001)
#define INADDR_BROADCAST ((ULONG)0xffffffff)
#define INADDR_NONE ((ULONG)0xffffffff)

#define SOL_SOCKET 0xffff
#define SO_REUSEADDR 0x0004
#define SO_BROADCAST 0x0020
#define SO_SNDBUF 0x1001
#define SO_RCVBUF 0x1002

#define FIONBIO ((long)0x8004667EL)

#define SD_RECEIVE 0
#define SD_SEND 1
#define SD_BOTH 2

// Error codes of WSAGetLastError.
#define WSABASEERR 10000
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAENOTSOCK 10038
#define WSAEMSGSIZE 10040
#define WSAEPROTONOSUPPORT 10043
#define WSAEOPNOTSUPP 10045
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAENOTCONN 10057
#define WSAECONNREFUSED 10061
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSASYSCALLFAILURE 10107

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

typedef struct WSAData
{
    WORD wVersion;
    WORD wHighVersion;
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
} WSADATA, *LPWSADATA;

// IPv4 address in network order: first octet in the lowest byte.
struct in_addr
{
    union
    {
        struct
        {
            u_char s_b1, s_b2, s_b3, s_b4;
        } S_un_b;
        ULONG S_addr;
    } S_un;
};
#define s_addr S_un.S_addr

struct sockaddr
{
    u_short sa_family;
    char sa_data[14];
};

struct sockaddr_in
{
    short sin_family;
    u_short sin_port;       // network order
    struct in_addr sin_addr;
    char sin_zero[8];
};
static_assert(sizeof(sockaddr_in) == 16, "sockaddr_in is 16 bytes on the wire of the game");
static_assert(sizeof(sockaddr) == 16, "sockaddr is 16 bytes");

struct hostent
{
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;
};
#define h_addr h_addr_list[0]

// Winsock descriptor set: a count and the handles themselves, at most 64.
#undef FD_SETSIZE
#define FD_SETSIZE 64
struct WSAFDSET
{
    u_int fd_count;
    SOCKET fd_array[FD_SETSIZE];
};
#define fd_set WSAFDSET

int __WSAFDIsSet(SOCKET s, fd_set* pSet);

#undef FD_ZERO
#undef FD_SET
#undef FD_CLR
#undef FD_ISSET
#define FD_ZERO(set) (((fd_set*)(set))->fd_count = 0)
#define FD_ISSET(s, set) __WSAFDIsSet((SOCKET)(s), (fd_set*)(set))
#define FD_SET(s, set) WSAFdSetAdd((SOCKET)(s), (fd_set*)(set))
#define FD_CLR(s, set) WSAFdSetRemove((SOCKET)(s), (fd_set*)(set))
void WSAFdSetAdd(SOCKET s, fd_set* pSet);        // ignored when present or full
void WSAFdSetRemove(SOCKET s, fd_set* pSet);

// struct timeval {tv_sec, tv_usec} is the C library's own, declared through <cstdlib>.

int WSAStartup(WORD wVersionRequested, LPWSADATA lpWSAData);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int iError);

SOCKET socket(int af, int type, int protocol);
int bind(SOCKET s, const struct sockaddr* name, int namelen);
int connect(SOCKET s, const struct sockaddr* name, int namelen);
int getsockname(SOCKET s, struct sockaddr* name, int* namelen);
int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen);
int ioctlsocket(SOCKET s, long cmd, u_long* argp);
// nfds is ignored, as by Winsock. On return each set holds only its ready handles.
int select(int nfds, fd_set* readfds, fd_set* writefds, fd_set* exceptfds,
           const struct timeval* timeout);
int sendto(SOCKET s, const char* buf, int len, int flags, const struct sockaddr* to, int tolen);
int recvfrom(SOCKET s, char* buf, int len, int flags, struct sockaddr* from, int* fromlen);
int shutdown(SOCKET s, int how);
int closesocket(SOCKET s);

u_short htons(u_short hostshort);
u_short ntohs(u_short netshort);
u_long htonl(u_long hostlong);
u_long ntohl(u_long netlong);
u_long inet_addr(const char* cp);             // INADDR_NONE when not a dotted address
char* inet_ntoa(struct in_addr in);          // per-thread buffer, valid until the next call
struct hostent* gethostbyname(const char* name);   // per-thread record, IPv4 only
