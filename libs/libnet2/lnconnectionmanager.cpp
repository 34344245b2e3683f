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

void lnConnectionManager::Update()
{
    if (m_aSockets.empty())
        return;
    fd_set sRead;
    FD_ZERO(&sRead);
    for (uintptr_t uHandle : m_aReadSet)
        FD_SET(SOCKET(uHandle), &sRead);
    timeval sZero = {0, 0};
    if (sRead.fd_count > 0 && select(0, &sRead, nullptr, nullptr, &sZero) == SOCKET_ERROR)
    {
        LC_ERROR("Select Error : %d", WSAGetLastError());
        FD_ZERO(&sRead);
    }
    if (m_aSockets.size() >= 2)
        std::rotate(m_aSockets.begin(), m_aSockets.begin() + 1, m_aSockets.end());
    for (uint32_t i = 0; i < m_aSockets.size();)
    {
        lnSocketUDP* pSocket = m_aSockets[i];
        if (FD_ISSET(SOCKET(pSocket->GetHandle()), &sRead))
            pSocket->SetReadable();
        if (!pSocket->Update())
        {
            RemoveSocket(i);
            continue;
        }
        ++i;
    }
}
