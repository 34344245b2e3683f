#pragma once
// The POSIX half of the Winsock stand-in. Plain types only, so that the Winsock names of
// winsock2.h and the POSIX names of <sys/socket.h> never meet in one file.
// Every call returns -1 on failure and leaves errno set; the Winsock half maps it.
#include <cstddef>
#include <cstdint>

struct wsPosixAddress
{
    uint32_t m_uAddr;   // network order
    uint16_t m_uPort;   // network order
};

enum E_WSPOSIX_OPTION
{
    E_WSPOSIX_OPTION_BROADCAST = 0,
    E_WSPOSIX_OPTION_REUSEADDR = 1,
    E_WSPOSIX_OPTION_SNDBUF = 2,
    E_WSPOSIX_OPTION_RCVBUF = 3,
    E_WSPOSIX_OPTION_MAX
};

int wsPosixSocketUdp();
int wsPosixBind(int iFd, const wsPosixAddress& rAddress);
int wsPosixConnect(int iFd, const wsPosixAddress& rAddress);
int wsPosixGetSockName(int iFd, wsPosixAddress* pAddress);
int wsPosixSetOption(int iFd, E_WSPOSIX_OPTION eOption, int iValue);
int wsPosixSetNonBlocking(int iFd, bool bNonBlocking);
// Waits on the handles of three lists (any may be empty); pReady* get 1 for a ready handle.
// iTimeoutUs < 0 waits without limit. Returns the number of ready handles.
int wsPosixSelect(const int* pRead, int iNbRead, uint8_t* pReadReady, const int* pWrite,
                  int iNbWrite, uint8_t* pWriteReady, const int* pExcept, int iNbExcept,
                  uint8_t* pExceptReady, int64_t iTimeoutUs);
long wsPosixSendTo(int iFd, const void* pData, size_t uSize, const wsPosixAddress& rTo);
long wsPosixRecvFrom(int iFd, void* pData, size_t uSize, wsPosixAddress* pFrom);
int wsPosixShutdown(int iFd, int iHow);
int wsPosixClose(int iFd);
// First IPv4 address of a host name; 0 on success, -1 when not found.
int wsPosixResolve(const char* pName, uint32_t* pAddr);
