/*
 * Drives the transport's sockets in single passes. AddSocket enters a socket in the list and its
 * handle in the read set; Update rotates the list, marks the sockets that may be read and runs
 * each one's own pass, taking out those that fail. Blocking sockets must first be reported by
 * select, while non-blocking ones need only have their handle in the read set.
 */
#include "lnconnectionmanager.h"

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lnengine.h"
#include "lnsocketudp.h"

#include <winsock2.h>

#include <algorithm>

lnConnectionManager::~lnConnectionManager()
{
    for (lnSocketUDP*& rpSocket : m_aSockets)
        LC_DELETE(rpSocket);
    m_aSockets.clear();
    m_aReadSet.clear();
}

void lnConnectionManager::SetClock(lnClockFunction pClock, void* pContext)
{
    m_pClock = pClock;
    m_pClockContext = pContext;
}

int64_t lnConnectionManager::GetTime() const
{
    return m_pClock ? m_pClock(m_pClockContext) : lnEngine::GetTimeMs();
}

void lnConnectionManager::AddSocket(lnSocketUDP* pSocket)
{
    m_aSockets.push_back(pSocket);
    uintptr_t uHandle = pSocket->GetHandle();
    // A handle is entered once, and no more of them than an fd_set can hold; a socket left out is
    // still updated but not marked readable.
    if (std::find(m_aReadSet.begin(), m_aReadSet.end(), uHandle) == m_aReadSet.end()
        && m_aReadSet.size() < FD_SETSIZE)
        m_aReadSet.push_back(uHandle);
}

void lnConnectionManager::RemoveSocket(uint32_t uPosition)
{
    if (uPosition >= m_aSockets.size())
        return;
    uintptr_t uHandle = m_aSockets[uPosition]->GetHandle();
    m_aReadSet.erase(std::remove(m_aReadSet.begin(), m_aReadSet.end(), uHandle), m_aReadSet.end());
    m_aSockets.erase(m_aSockets.begin() + uPosition);
}

bool lnConnectionManager::IsPolled(uintptr_t uHandle) const
{
    return std::find(m_aReadSet.begin(), m_aReadSet.end(), uHandle) != m_aReadSet.end();
}

void lnConnectionManager::Update()
{
    if (m_aSockets.empty())
        return;
    // A non-blocking socket is simply read: its receive says would-block when nothing waits,
    // which is the answer select would give, one system call sooner. Only a socket that
    // could not be made non-blocking is polled first, so that a pass never waits.
    fd_set sRead;
    FD_ZERO(&sRead);
    for (lnSocketUDP* pSocket : m_aSockets)
    {
        if (!pSocket->IsNonBlocking() && IsPolled(pSocket->GetHandle()))
            FD_SET(SOCKET(pSocket->GetHandle()), &sRead);
    }
    timeval sZero = {0, 0};
    // Winsock refuses a select without any socket, so an empty set skips the call.
    if (sRead.fd_count > 0 && select(0, &sRead, nullptr, nullptr, &sZero) == SOCKET_ERROR)
    {
        LC_ERROR("Select Error : %d", WSAGetLastError());
        // After an error the set tells nothing, so blocking sockets count as not readable in this
        // pass.
        FD_ZERO(&sRead);
    }
    // A, B, C becomes B, C, A, so that the sockets take turns at going first.
    if (m_aSockets.size() >= 2)
        std::rotate(m_aSockets.begin(), m_aSockets.begin() + 1, m_aSockets.end());
    for (uint32_t i = 0; i < m_aSockets.size();)
    {
        lnSocketUDP* pSocket = m_aSockets[i];
        uintptr_t uHandle = pSocket->GetHandle();
        if (pSocket->IsNonBlocking() ? IsPolled(uHandle) : FD_ISSET(SOCKET(uHandle), &sRead) != 0)
            pSocket->SetReadable();
        if (!pSocket->Update())
        {
            RemoveSocket(i);
            // The next socket has moved into position i, so i stays.
            continue;
        }
        ++i;
    }
}
