/*
 * Carries one network session from opening to closing on top of m_tNetwork. SetStatus ends any
 * running session, then opens a server at once or runs the blocking Connect loop for a client;
 * m_eStatus leaves solo only when that succeeded, so callers read it back. While a session is
 * open, Update has to be called regularly: it drives the transport, then the activity, and on a
 * server drops peers without a seat. The activity's stats records double as the broadcast list:
 * AddWorkstation makes one, Send looks for it and DisconnectClient removes it.
 */
#include "cnet.h"

#include <winsock2.h>

#include "cnetactivity.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lnendpoint.h"
#include "lnsocketudp.h"
#include "sorder.h"
#include "srequestbase.h"
#include "windows.h"

namespace
{
constexpr uint32_t k_ORDER_VOICE = 121;
constexpr uint32_t k_REQUEST_VOICE = 42;

void YieldProcessor(void*)
{
    // A zero sleep gives the rest of the time slice to another ready thread and returns at once
    // when there is none, so the connect loop keeps polling without a fixed delay.
    Sleep(0);
}
} // namespace

cNet::cNet() = default;

cNet::~cNet()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
    if (m_tNetwork.GetActivity() != nullptr)
    {
        CloseSession();
    }
}

void cNet::Init()
{
    if (m_bInit)
    {
        Close();
    }
    m_eStatus = E_NET_STATUS_SOLO;
    m_bInit = true;
}

void cNet::Close()
{
    SetStatus(E_NET_STATUS_SOLO);
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
}

cNetActivity* cNet::GetActivity() const
{
    return static_cast<cNetActivity*>(m_tNetwork.GetActivity());
}

int32_t cNet::GetMyWorkstationID() const
{
    const lnSocketUDP* pSocket = m_tNetwork.GetOpenSocket();
    return GetActivity() != nullptr && pSocket != nullptr ? pSocket->GetID() : -1;
}

uint16_t cNet::GetBoundPort() const
{
    const lnSocketUDP* pSocket = m_tNetwork.GetOpenSocket();
    return pSocket != nullptr ? pSocket->GetLocalPort() : 0;
}

bool cNet::SetRemote(const char* pAddress, uint16_t uPort)
{
    const unsigned long uAddress = inet_addr(pAddress);
    if (pAddress == nullptr || uAddress == INADDR_NONE)
    {
        return false;
    }
    SetRemote(static_cast<uint32_t>(uAddress), uPort);
    return true;
}

void cNet::Update()
{
    m_tNetwork.Update();
    // Fetched after the transport pass, so the activity works on the endpoints and round-trip
    // times that pass left behind.
    if (cNetActivity* pActivity = GetActivity())
    {
        pActivity->Update();
        CloseSeatlessClients(*pActivity);
    }
}

// A server's peer takes a seat (the player manager registers its workstation) soon after it
// came, or leaves: idle connections cannot hold every id against newcomers.
void cNet::CloseSeatlessClients(cNetActivity& rActivity)
{
    lnSocketUDP* pSocket = m_tNetwork.GetOpenSocket();
    if (m_eStatus != E_NET_STATUS_SERVER || pSocket == nullptr)
    {
        return;
    }
    const int64_t iNow = m_tNetwork.GetTime();
    for (uint32_t i = 0; i < pSocket->GetNbEndPoints(); ++i)
    {
        const lnEndPoint* pEndPoint = pSocket->GetEndPoint(i);
        const int32_t iID = pEndPoint->GetID();
        // A stats record is what counts as a seat. The comparison is strict: a peer that is 20000
        // ms old stays, one of 20001 ms goes.
        if (!rActivity.HasEndpointStats(static_cast<uint32_t>(iID)) &&
            iNow - pEndPoint->GetCreationTime() > k_SEAT_DEADLINE_MS)
        {
            LC_LOG("Workstation %d closed: no seat taken within %d s", iID,
                   static_cast<int32_t>(k_SEAT_DEADLINE_MS / 1000));
            DisconnectClient(iID);
            return; // the list changed; the others go in the next passes
        }
    }
}

bool cNet::OpenSession()
{
    m_eStatus = E_NET_STATUS_SOLO;
    cNetActivity* pActivity = LC_NEW(cNetActivity)();
    if (pActivity == nullptr)
    {
        return false;
    }
    // Set before Open so that the activity measures time on the transport's clock from its first
    // call, also when that clock was replaced through SetClock.
    pActivity->SetClock(&m_tNetwork);
    if (!m_tNetwork.Open(pActivity, m_uLocalPort))
    {
        // The transport takes the activity over only when Open succeeds; after a failure it still
        // belongs to this function and would leak.
        LC_DELETE(pActivity);
        return false;
    }
    return true;
}

void cNet::CloseSession()
{
    if (m_tNetwork.GetActivity() != nullptr)
    {
        m_tNetwork.Close();
    }
}

void cNet::SetStatus(E_NET_STATUS eStatus)
{
    // Asking for the current status does nothing, so a running server is not restarted this way.
    // Going from LAN to Internet client is a change and connects again.
    if (eStatus == m_eStatus)
    {
        return;
    }
    LC_TRACE("Net Status from %d to %d", static_cast<int32_t>(m_eStatus),
             static_cast<int32_t>(eStatus));
    if (m_eStatus != E_NET_STATUS_SOLO)
    {
        CloseSession();
    }
    switch (eStatus)
    {
    case E_NET_STATUS_SERVER:
        if (!OpenSession())
        {
            // OpenSession has already put the status to solo, which is how the caller learns of
            // the failure.
            return;
        }
        // Id 0 makes the activity a server. Until it has a role, its ReceiveMessage drops every
        // record.
        GetActivity()->Started(m_tNetwork.GetOpenSocket(), 0);
        m_eStatus = E_NET_STATUS_SERVER;
        break;
    case E_NET_STATUS_CLIENT_LAN:
    case E_NET_STATUS_CLIENT_INTERNET:
        Connect(eStatus == E_NET_STATUS_CLIENT_LAN);
        break;
    default:
        m_eStatus = E_NET_STATUS_SOLO;
        break;
    }
}

bool cNet::Connect(bool bLan)
{
    if (!OpenSession())
    {
        return false;
    }
    // Without a valid server there is nobody to ask: back to solo at once.
    LC_ASSERT(IsRemoteValid(), "m_RemoteIP.IsValid()");
    if (!IsRemoteValid())
    {
        CloseSession();
        return false;
    }
    lnSocketUDP* pSocket = m_tNetwork.GetOpenSocket();
    cNetActivity* pActivity = GetActivity();
    const int64_t iStart = m_tNetwork.GetTime();
    const int64_t iDeadline = iStart + k_CONNECT_TIMEOUT_MS;
    // One below the start, so the first pass asks at once. With a start of 1000 the next request
    // is due after 1050, that is from 1051 on.
    int64_t iNext = iStart - 1;
    int64_t iNow = iStart;
    while (iNow < iDeadline)
    {
        if (iNext < iNow)
        {
            // Started is what turns this into eClient. The test right after Update leaves the loop
            // on success, so a later request cannot overwrite the new role.
            pActivity->m_Status = cNetActivity::eAskingForID;
            // A failure is kept in the socket's error text; the next period asks again.
            pSocket->AskForID(m_RemoteIP, m_uRemotePort);
            iNext = iNow + k_ASK_FOR_ID_PERIOD_MS;
        }
        Update();
        (m_pYield != nullptr ? m_pYield : &YieldProcessor)(m_pYieldContext);
        if (pActivity->m_Status == cNetActivity::eClient)
        {
            m_eStatus = bLan ? E_NET_STATUS_CLIENT_LAN : E_NET_STATUS_CLIENT_INTERNET;
            return true;
        }
        // The deadline is read from the transport's clock: a replaced clock has to advance, for
        // instance in the yield function, or an unanswered loop does not end.
        iNow = m_tNetwork.GetTime();
    }
    LC_TRACE("no answer from the server within %d ms", static_cast<int32_t>(k_CONNECT_TIMEOUT_MS));
    CloseSession();
    return false;
}

void cNet::Send(const void* pData, uint32_t uSize, int32_t iTarget, int32_t iKind, int32_t iExcept)
{
    cNetActivity* pActivity = GetActivity();
    lnSocketUDP* pSocket = m_tNetwork.GetOpenSocket();
    if (pActivity == nullptr || pSocket == nullptr)
    {
        return;
    }
    // A single target needs only a live endpoint, not a stats record, so a peer can be answered
    // before it is registered. iExcept plays no part here, and an unknown target is silently
    // skipped.
    if (iTarget != k_TARGET_ALL && iTarget != k_TARGET_ALL_TOO)
    {
        if (pSocket->FindEndPoint(iTarget) != nullptr)
        {
            m_tNetwork.SendMessage(pData, uSize, iTarget, iKind);
        }
        return;
    }
    // Only the workstations the player manager registered hear the broadcast.
    for (uint32_t i = 0; i < pSocket->GetNbEndPoints(); ++i)
    {
        const int32_t iID = pSocket->GetEndPoint(i)->GetID();
        if (iID != iExcept && pActivity->HasEndpointStats(static_cast<uint32_t>(iID)))
        {
            m_tNetwork.SendMessage(pData, uSize, iID, iKind);
        }
    }
}

void cNet::SendRequest(const sRequestBase* pRequest, bool bReliable)
{
    LC_ASSERT(IsNetworkClient(), "server don't send request");
    if (pRequest->m_uSize > k_LARGE_REQUEST)
    {
        LC_TRACE("sending too large request of type %d size %d",
                 static_cast<int32_t>(pRequest->m_eRequestType),
                 static_cast<int32_t>(pRequest->m_uSize));
    }
    // Voice has a send kind of its own, whatever bReliable says; the two order senders below
    // follow the same rule.
    const int32_t iKind = pRequest->m_eRequestType == k_REQUEST_VOICE
                              ? k_SEND_KIND_VOICE
                              : (bReliable ? k_SEND_KIND_RELIABLE : k_SEND_KIND_UNRELIABLE);
    if (GetActivity() != nullptr)
    {
        m_tNetwork.SendMessage(pRequest, pRequest->m_uSize, k_SEND_TO_ALL, iKind);
    }
}

void cNet::SendOrder(const sOrder* pOrder, int32_t iTarget, bool bReliable)
{
    const int32_t iKind = pOrder->GetType() == k_ORDER_VOICE
                              ? k_SEND_KIND_VOICE
                              : (bReliable ? k_SEND_KIND_RELIABLE : k_SEND_KIND_UNRELIABLE);
    // The -1 excludes nobody when iTarget asks for a broadcast; it is also the id
    // GetMyWorkstationID gives when there is no session.
    Send(pOrder, pOrder->GetSize(), iTarget, iKind, -1);
}

void cNet::SendToWorkstations(const sOrder* pOrder, bool bReliable, int32_t iExcept)
{
    LC_ASSERT(GetActivity() != nullptr, "m_pActivity");
    const int32_t iKind = pOrder->GetType() == k_ORDER_VOICE
                              ? k_SEND_KIND_VOICE
                              : (bReliable ? k_SEND_KIND_RELIABLE : k_SEND_KIND_UNRELIABLE);
    Send(pOrder, pOrder->GetSize(), k_TARGET_ALL, iKind, iExcept);
}

void cNet::AddWorkstation(int32_t iWorkstation)
{
    LC_TRACE("Adding workstation %d to the broadcast list", iWorkstation);
    LC_ASSERT(GetStatus() == E_NET_STATUS_SERVER, "only server registers workstations");
    if (cNetActivity* pActivity = GetActivity())
    {
        // Called for its side effect: it creates the record when the id has none. Adding a
        // workstation twice therefore changes nothing.
        pActivity->GetEndpointStats(static_cast<uint32_t>(iWorkstation));
    }
}

void cNet::DisconnectClient(int32_t iWorkstation)
{
    cNetActivity* pActivity = GetActivity();
    if (pActivity == nullptr)
    {
        return;
    }
    // Removed first: a client dropped on purpose yields no workstation-lost request.
    pActivity->RemoveEndpointStats(static_cast<uint32_t>(iWorkstation));
    lnSocketUDP* pSocket = m_tNetwork.GetOpenSocket();
    LC_ASSERT(pSocket != nullptr, "pSocket");
    if (pSocket == nullptr)
    {
        return;
    }
    // The endpoint is searched by id because RemoveEndPoint takes an index. If the peer is already
    // gone, removing its stats record was all there was to do.
    for (uint32_t i = 0; i < pSocket->GetNbEndPoints(); ++i)
    {
        lnEndPoint* pEndPoint = pSocket->GetEndPoint(i);
        if (pEndPoint->GetID() != iWorkstation)
        {
            continue;
        }
        // The goodbye has to go out while the endpoint exists, as the removal below destroys it.
        pEndPoint->SendEnd(m_tNetwork.GetTime());
        // Tells the activity (which finds no record now) and destroys the endpoint.
        pSocket->RemoveEndPoint(i);
        return;
    }
}
