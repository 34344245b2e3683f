#pragma once
// Sessions of the game's network link over loopback in one process, on ports the system
// picks: a host, and clients that join it while the host answers between their passes.
#include <winsock2.h>

#include <initializer_list>

#include "cnet.h"
#include "lnsocketudp.h"

// Hosts on a free port; false when no socket could be opened.
inline bool HostOnFreePort(cNet& rHost)
{
    rHost.SetLocalPort(0);
    rHost.SetStatus(E_NET_STATUS_SERVER);
    return rHost.GetStatus() == E_NET_STATUS_SERVER;
}

// Joins rHost by address from rClient (a client opens on port 0). The host is pumped in the
// client's connect loop, as its own process would do in parallel.
inline bool JoinOnLoopback(cNet& rClient, cNet& rHost,
                           E_NET_STATUS eStatus = E_NET_STATUS_CLIENT_LAN)
{
    rClient.SetLocalPort(0);
    rClient.SetRemote("127.0.0.1", rHost.GetBoundPort());
    rClient.SetConnectYield([](void* pHost) { static_cast<cNet*>(pHost)->Update(); }, &rHost);
    rClient.SetStatus(eStatus);
    rClient.SetConnectYield(nullptr, nullptr);
    return rClient.GetStatus() == eStatus;
}

// Waits (a few ms at most) until one of the sessions' sockets is readable, so that loopback
// datagrams have landed before the next pass. Not a time-out of the code under test.
inline void WaitForLoopback(std::initializer_list<cNet*> aSessions, long iMicroseconds = 2000)
{
    fd_set sRead;
    FD_ZERO(&sRead);
    for (cNet* pNet : aSessions)
    {
        if (const lnSocketUDP* pSocket = pNet->GetNetwork().GetOpenSocket())
        {
            FD_SET(SOCKET(pSocket->GetHandle()), &sRead);
        }
    }
    timeval sWait = {0, iMicroseconds};
    if (sRead.fd_count > 0)
    {
        select(0, &sRead, nullptr, nullptr, &sWait);
    }
}
