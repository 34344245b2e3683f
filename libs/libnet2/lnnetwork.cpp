/*
 * Ties the life of Winsock, one UDP socket and one activity together. Open builds the socket and
 * links it with the activity, SendMessage hands records to that socket, and Close tears both down.
 * The socket is also entered in the inherited list, so it has to leave that list before it is
 * deleted.
 */
#include "lnnetwork.h"

#include "lcglobals.h"
#include "lcmemoryallocator.h"
#include "lcmemorymanager.h"
#include "lcstreammem.h"
#include "lnactivity.h"
#include "lnpacket.h"
#include "lnsocketudp.h"

#include <winsock2.h>

#include <algorithm>
#include <cstring>

namespace
{
const char k_NETWORK_PACKET[] = "Network packet";

// Once per run; again only when the memory manager itself was rebuilt since.
void RegisterPacketAllocator()
{
    lcMemoryManager* pMemory = lcMemoryManager::g_pMemory;
    if (!pMemory)
        return;
    // The remembered index outlives the memory manager, so it is believed only if it is in range
    // and still names this allocator. An index of 5 in a rebuilt manager with 3 allocators leads
    // to a new registration.
    uint32_t uIndex = g_uNetworkPacketAllocator;
    if (uIndex != 0 && uIndex < pMemory->GetAllocatorCount()
        && std::strcmp(pMemory->GetAllocator(uIndex)->GetName(), k_NETWORK_PACKET) == 0)
        return;
    g_uNetworkPacketAllocator = pMemory->AddAllocator(new lcMemoryAllocator(k_NETWORK_PACKET));
}
}

lnNetwork::lnNetwork()
{
    WSADATA sData;
    int iError = WSAStartup(MAKEWORD(2, 2), &sData);
    if (iError != 0)
        LC_ERROR("WSAStartup failed, error %d", iError);
    else if (sData.wVersion != MAKEWORD(2, 2))
        LC_ERROR("Failed to get proper version of Winsock, got %d.%d", int32_t(LOBYTE(sData.wVersion)),
                 int32_t(HIBYTE(sData.wVersion)));
    RegisterPacketAllocator();
}

lnNetwork::~lnNetwork()
{
    WSACleanup();
    if (m_pSocket)
    {
        // The socket may already have left the list, so it is looked up rather than assumed
        // present.
        auto it = std::find(m_aSockets.begin(), m_aSockets.end(), m_pSocket);
        if (it != m_aSockets.end())
            RemoveSocket(uint32_t(it - m_aSockets.begin()));
        LC_DELETE(m_pSocket);
    }
    LC_DELETE(m_pActivity);
}

bool lnNetwork::Open(lnActivity* pActivity, uint16_t uPort)
{
    LC_ASSERT(m_pActivity == NULL);
    if (m_pActivity)
        return false;
    lnSocketUDP* pSocket = LC_NEW(lnSocketUDP)(pActivity, this);
    if (!pSocket)
        return false;
    if (!pSocket->Create(uPort))
    {
        LC_DELETE(pSocket);
        return false;
    }
    AddSocket(pSocket);
    m_pSocket = pSocket;
    // Ownership passes only here, after every failing path: when Open returns false, the activity
    // still belongs to the caller.
    m_pActivity = pActivity;
    pActivity->SetSocket(pSocket);
    return true;
}

bool lnNetwork::Close()
{
    LC_ASSERT(m_pActivity);
    LC_ASSERT(m_pSocket, "pSocket");
    if (m_pSocket)
    {
        // Endpoints are closed while the socket still exists to carry their farewell. The activity
        // goes last, since the socket was constructed with a pointer to it.
        m_pSocket->CloseEndPoints();
        auto it = std::find(m_aSockets.begin(), m_aSockets.end(), m_pSocket);
        if (it != m_aSockets.end())
            RemoveSocket(uint32_t(it - m_aSockets.begin()));
        LC_DELETE(m_pSocket);
    }
    LC_DELETE(m_pActivity);
    return true;
}

void lnNetwork::SendMessage(const void* pData, uint32_t uSize, int32_t iID, int32_t iKind)
{
    LC_ASSERT(m_pActivity);
    LC_ASSERT(m_pSocket, "pSocket");
    if (!m_pActivity || !m_pSocket)
        return;
    // Only kind 1 is reliable. Voice gets its own packet id and goes unreliably, and an unknown
    // kind ends up as an unreliable user message.
    bool bReliable = iKind == k_SEND_KIND_RELIABLE;
    uint32_t uId = iKind == k_SEND_KIND_VOICE ? ePacket_VoiceMessage : ePacket_UserMessage;
    m_pSocket->SendMessage(pData, uSize, iID, bReliable, uId);
}

void lnNetwork::SendMessage(lcStreamMem& rStream, int32_t iID, int32_t iKind)
{
    SendMessage(rStream.GetBuffer(), rStream.Size(), iID, iKind);
}
