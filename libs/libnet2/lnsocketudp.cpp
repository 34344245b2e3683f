/*
 * Runs one UDP socket and the endpoints of its peers, as a server that gives out ids or as a
 * client that asks for one. After Create, each Update reads the waiting datagrams within limits,
 * then lets every endpoint put its messages in order, hands these to the activity and lets the
 * endpoint send. Reliable containers go whole to the receiver of their endpoint, while unreliable
 * ones are split and treated message by message. Endpoints appear when an id is asked for or
 * given, and they go when their update fails, the peer ends the connection or the socket closes
 * them.
 */
#include "lnsocketudp.h"

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lnactivity.h"
#include "lnconnectionmanager.h"
#include "lnendpoint.h"
#include "lnengine.h"
#include "lnpacketcontainer.h"

#include <winsock2.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int32_t k_ALL_ENDPOINTS = -3;

bool SendFailed(int32_t iResult)
{
    // A send that would block also reports a negative value, but says nothing bad about the
    // socket, so it is not a failure.
    return iResult < 0 && iResult != int32_t(k_ENGINE_WOULD_BLOCK);
}

sockaddr_in ToAddress(const uint8_t* pBytes)
{
    // Copying avoids reading a plain byte array through a sockaddr_in pointer, with its alignment
    // and aliasing rules.
    sockaddr_in sAddress;
    std::memcpy(&sAddress, pBytes, sizeof(sAddress));
    return sAddress;
}

// Messages before uFrom are not freed although the array is emptied whole, so the caller must have
// dealt with them already.
void FreeMessages(std::vector<lnPacket*>& raMessages, size_t uFrom = 0)
{
    for (size_t i = uFrom; i < raMessages.size(); ++i)
        lnPacket::Destroy(raMessages[i]);
    raMessages.clear();
}

// True when the container acknowledges reliable containers, all of them among the last ones this
// side sent: what only the peer that receives them can know, and a stranger who forges its
// address cannot. Message sizes are checked by Split.
bool AcknowledgesRecentSequences(const std::vector<lnPacket*>& raMessages, uint32_t uLastSent)
{
    bool bAny = false;
    for (const lnPacket* pMessage : raMessages)
    {
        if (!pMessage || pMessage->GetPacketID() != ePacket_AcknowledgeReliables)
            continue;   // null: a message before it, kept by the receiver
        const uint8_t* pPayload = pMessage->GetPayload();
        for (uint32_t i = 0; i < pPayload[0]; ++i)
        {
            uint32_t uSequence = lnReadU32(pPayload + 1 + k_ACK_ENTRY_SIZE * i);
            // The order of the tests matters: once the sequence is known not to exceed uLastSent,
            // the subtraction cannot wrap. A single entry outside the range rejects the whole
            // datagram, and a datagram without acknowledgements is rejected too.
            if (uSequence == 0 || uSequence > uLastSent
                || uLastSent - uSequence >= k_END_ACK_WINDOW)
                return false;
            bAny = true;
        }
    }
    return bAny;
}

bool CarriesEnd(const lnPacketContainer& rContainer)
{
    uint32_t uAt = 0;
    while (const lnPacket* pMessage = rContainer.NextMessage(uAt, false))
    {
        if (pMessage->GetPacketID() == ePacket_EndOfConnection)
            return true;
    }
    return false;
}

// The sequences the peer's next reliable containers carry, as the receiver takes them: a
// stranger who forges the peer's address cannot know them (a reset's test in TCP).
bool IsInReceiveWindow(const lnEndPoint& rEndPoint, uint32_t uSequence)
{
    const uint32_t uLast = rEndPoint.GetReceiver().GetLastDelivered();
    // The same range as lnReceivedPacketsList::IsInWindow. The two must change together, or an end
    // could pass here and then be refused by the list.
    return uSequence > uLast && uint64_t(uSequence) <= uint64_t(uLast) + k_RECEIVE_WINDOW;
}

// The address of the default route, learned without sending anything; 127.0.0.1 without one.
uint32_t DefaultRouteAddress()
{
    uint32_t uAddress = htonl(INADDR_LOOPBACK);
    SOCKET uProbe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (uProbe == INVALID_SOCKET)
        return uAddress;
    sockaddr_in sFar;
    std::memset(&sFar, 0, sizeof(sFar));
    sFar.sin_family = AF_INET;
    sFar.sin_port = htons(9);
    sFar.sin_addr.s_addr = inet_addr("192.0.2.1");
    sockaddr_in sNear;
    int iLength = sizeof(sNear);
    // Connecting a datagram socket sends nothing. It makes the system choose a route and a local
    // address, which getsockname then reads.
    if (connect(uProbe, reinterpret_cast<const sockaddr*>(&sFar), sizeof(sFar)) == 0
        && getsockname(uProbe, reinterpret_cast<sockaddr*>(&sNear), &iLength) == 0
        && sNear.sin_addr.s_addr != INADDR_ANY)
        uAddress = uint32_t(sNear.sin_addr.s_addr);
    closesocket(uProbe);
    return uAddress;
}
}

lnSocketUDP::lnSocketUDP(lnActivity* pActivity, lnConnectionManager* pOwner)
    : m_pActivity(pActivity), m_pOwner(pOwner)
{
}

lnSocketUDP::~lnSocketUDP()
{
    // The endpoints were given the socket handle, so they go before it is closed.
    for (lnEndPoint*& rpEndPoint : m_aEndPoints)
        LC_DELETE(rpEndPoint);
    m_aEndPoints.clear();
    FreeHandOver();
    FreeMessages(m_aSplit);
    lnPacketContainer::Destroy(m_pReceiveBlock);
    for (lnPacketContainer*& rpBlock : m_aSpareBlocks)
        lnPacketContainer::Destroy(rpBlock);
    // All ones is the value of INVALID_SOCKET: then there is nothing to shut down.
    if (m_uHandle != ~uintptr_t(0))
    {
        shutdown(SOCKET(m_uHandle), SD_BOTH);
        closesocket(SOCKET(m_uHandle));
    }
}

uint16_t lnSocketUDP::GetLocalPort() const
{
    // The stored address keeps its port in network order.
    return ntohs(ToAddress(m_aLocalAddress).sin_port);
}

void lnSocketUDP::SetLastError(const char* pFormat, int32_t iValue)
{
    char aText[128];
    lcSnprintf(aText, sizeof(aText), pFormat, iValue);
    m_sLastError = aText;
}

bool lnSocketUDP::Create(uint16_t uPort)
{
    sockaddr_in sLocal;
    SOCKET uHandle = lnEngine::CreateSocket(&sLocal, uPort);
    if (uHandle == INVALID_SOCKET)
        return false;
    m_uHandle = uHandle;
    std::memcpy(m_aLocalAddress, &sLocal, sizeof(sLocal));
    // The probe has to come after the local address is stored, since it starts from that address
    // and writes its result back. Its wait is bounded by select, so it does not need the
    // non-blocking mode set below.
    ProbeLocalAddress();
    u_long uOn = 1;
    // A failure here is logged and remembered in m_bNonBlocking, but Create still succeeds.
    m_bNonBlocking = ioctlsocket(uHandle, FIONBIO, &uOn) == 0;
    if (!m_bNonBlocking)
        LC_ERROR("set non blocking socket error %d", WSAGetLastError());
    LC_TRACE("Socket 0x%x created on port %d", uint32_t(m_uHandle), int32_t(GetLocalPort()));
    return true;
}

void lnSocketUDP::ProbeLocalAddress()
{
    // Broadcast a probe to our own port: its source, seen on arrival, is our address. The
    // wait is bounded, and without an answer the default route's address stands in.
    sockaddr_in sLocal = ToAddress(m_aLocalAddress);
    lnPacketContainer* pBlock = lnPacketContainer::Create(k_FLAGS_BROADCAST);
    // Without a block the address that CreateSocket filled in stays as it is.
    if (!pBlock)
        return;
    // The factors are multiplied as unsigned values, where an overflow wraps. A signed overflow
    // would be undefined.
    int64_t iValue = int64_t(int32_t(uint32_t(std::rand()) * uint32_t(std::rand())));
    pBlock->AddMessage(&iValue, sizeof(iValue), ePacket_GetIP);
    int32_t iSent = lnEngine::SendTo(SOCKET(m_uHandle), *pBlock, sLocal);
    bool bLearned = false;
    if (SendFailed(iSent))
        SetLastError("GetIP returns an error %d : no local IP", iSent);
    else
    {
        auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(k_PROBE_WAIT_MS);
        while (!bLearned)
        {
            // The time left is worked out anew on each round, so unrelated datagrams that arrive
            // meanwhile do not prolong the wait.
            auto tLeft = std::chrono::duration_cast<std::chrono::microseconds>(
                tEnd - std::chrono::steady_clock::now());
            if (tLeft.count() <= 0)
                break;
            fd_set sRead;
            FD_ZERO(&sRead);
            FD_SET(SOCKET(m_uHandle), &sRead);
            timeval sWait = {long(tLeft.count() / 1000000), long(tLeft.count() % 1000000)};
            // Winsock ignores the first argument. 0 means that the time is up and a negative
            // result is an error, and both end the wait.
            if (select(0, &sRead, nullptr, nullptr, &sWait) != 1)
                break;
            sockaddr_in sFrom;
            // The probe has been sent, so its block can be overwritten by what arrives.
            int32_t iReceived = lnEngine::ReceiveFrom(SOCKET(m_uHandle), pBlock, &sFrom);
            if (iReceived < 0)
                break;
            // The shift leaves the reliable bit above the 4-bit id, so the comparison also demands
            // that this bit is clear. The port must be our own and the probe the only message.
            bLearned = sFrom.sin_port == sLocal.sin_port && pBlock->Check(uint32_t(iReceived))
                       && pBlock->GetNbPackets() == 1
                       && lnReadU16(pBlock->GetBytes() + k_CONTAINER_HEADER_SIZE) >> 11 == ePacket_GetIP;
            if (bLearned)
                sLocal = sFrom;
        }
    }
    // Only the address is replaced, and the port stays the one CreateSocket reported.
    if (!bLearned)
        sLocal.sin_addr.s_addr = DefaultRouteAddress();
    std::memcpy(m_aLocalAddress, &sLocal, sizeof(sLocal));
    lnPacketContainer::Destroy(pBlock);
}

bool lnSocketUDP::Update()
{
    ++m_uNbPasses;
    int64_t iNow = m_pOwner->GetTime();
    // On a socket error the pass ends here, before any endpoint is updated.
    if (!ReceiveLoop(iNow))
        return false;
    // The order turns by one on each pass, from A B C to B C A, so that no endpoint is served
    // first every time.
    if (m_aEndPoints.size() >= 2)
        std::rotate(m_aEndPoints.begin(), m_aEndPoints.begin() + 1, m_aEndPoints.end());
    // The index moves on only when an endpoint stays. After a removal the next one has slid into
    // the same position.
    for (uint32_t i = 0; i < m_aEndPoints.size();)
    {
        lnEndPoint* pEndPoint = m_aEndPoints[i];
        FreeHandOver();
        if (!pEndPoint->UpdateReceiver(m_aGiven, m_aMessages, iNow))
        {
            // What a failing receiver had already given is dropped here and does not reach the
            // activity.
            FreeHandOver();
            i = RemoveEndPoint(i);
            continue;
        }
        // Handed over before the sender's pass: answers of the game leave at once.
        HandOver(pEndPoint);
        if (!pEndPoint->UpdateSender(iNow))
        {
            i = RemoveEndPoint(i);
            continue;
        }
        ++i;
    }
    return true;
}

void lnSocketUDP::FreeHandOver()
{
    for (lnPacketContainer*& rpContainer : m_aGiven)
        lnPacketContainer::Destroy(rpContainer);
    m_aGiven.clear();
    FreeMessages(m_aMessages);
}

void lnSocketUDP::HandOver(lnEndPoint* pEndPoint)
{
    // Reliable messages are read in place in their containers, in sequence; a container
    // handed over is kept as a receive block: the next datagrams need no allocation.
    for (lnPacketContainer*& rpContainer : m_aGiven)
    {
        uint32_t uAt = 0;
        lnPacket* pMessage = nullptr;
        // The walk stops at an EndOfConnection, so messages behind it in the same container are
        // not handed over.
        while ((pMessage = rpContainer->NextMessage(uAt, false)) != nullptr
               && pMessage->GetPacketID() != ePacket_EndOfConnection)
            HandOverMessage(pEndPoint, pMessage);
        // The messages just handed over point into this block, so it can be reused only after the
        // last of them. The pointer is cleared because the spare list now owns the block.
        if (m_aSpareBlocks.size() < k_MAX_SPARE_BLOCKS)
        {
            m_aSpareBlocks.push_back(rpContainer);
            rpContainer = nullptr;
        }
        else
            lnPacketContainer::Destroy(rpContainer);
    }
    m_aGiven.clear();
    // These messages own a block each, unlike the ones read in place above, and are freed as soon
    // as they have been handed over.
    for (lnPacket*& rpMessage : m_aMessages)
    {
        HandOverMessage(pEndPoint, rpMessage);
        lnPacket::Destroy(rpMessage);
    }
    m_aMessages.clear();
}

void lnSocketUDP::HandOverMessage(lnEndPoint* pEndPoint, lnPacket* pMessage)
{
    uint32_t uId = pMessage->GetPacketID();
    // Only a client takes an id, and only from its server's endpoint.
    if (uId == ePacket_GivesID && (m_uMode & 0xFF) == k_SOCKET_MODE_CLIENT && pMessage->GetSize() == 6)
    {
        // The activity hears of its id here, when the message comes up in sequence, and not when
        // ReceiveReliableContainer first reads the id to create the endpoint.
        m_iID = int32_t(lnReadU32(pMessage->GetPayload()));
        LC_TRACE("My ID is now %d", m_iID);
        if (m_pActivity)
            m_pActivity->Started(this, m_iID);
    }
    else if ((uId == ePacket_UserMessage || uId == ePacket_VoiceMessage) && m_pActivity)
    {
        // The message is freed or its block reused after this call, so the activity must copy
        // whatever it wants to keep.
        m_pActivity->ReceiveMessage(pMessage, pEndPoint);
    }
}

uint32_t lnSocketUDP::RemoveEndPoint(uint32_t uPosition)
{
    lnEndPoint* pEndPoint = m_aEndPoints[uPosition];
    // The activity is told while the endpoint still exists and is still in the array, because its
    // id is read from it.
    if (m_pActivity)
        m_pActivity->EndConnection(pEndPoint->GetID());
    LC_DELETE(pEndPoint);
    m_aEndPoints.erase(m_aEndPoints.begin() + uPosition);
    // The position now holds the following endpoint, if there is one. Indexes above it that were
    // taken earlier are off by one.
    return uPosition;
}

bool lnSocketUDP::ReceiveLoop(int64_t iNow)
{
    // The low byte of the mode holds client or server, and this is a separate bit. It is cleared
    // below once the socket has nothing left to read or fails.
    if (!(m_uMode & k_SOCKET_READABLE))
        return true;
    uint32_t uValidBytes = 0;
    // Two limits end a pass. Only datagrams that pass Check add to the bytes, so a stream of bad
    // ones is stopped by the number of reads.
    for (uint32_t uReads = 0; uValidBytes < k_MAX_BYTES_PER_PASS; ++uReads)
    {
        if (uReads >= k_MAX_DATAGRAMS_PER_PASS)
            return true;   // still readable: the next pass goes on reading
        // One block serves every receive until a receiver keeps a datagram in it.
        if (!m_pReceiveBlock && !m_aSpareBlocks.empty())
        {
            m_pReceiveBlock = m_aSpareBlocks.back();
            m_aSpareBlocks.pop_back();
        }
        if (!m_pReceiveBlock)
            m_pReceiveBlock = lnPacketContainer::CreateEmpty();
        // The readable bit stays set, so the next pass tries again to get a block.
        if (!m_pReceiveBlock)
            return true;
        sockaddr_in sFrom;
        int32_t iReceived = lnEngine::ReceiveFrom(SOCKET(m_uHandle), m_pReceiveBlock, &sFrom);
        // The queue is empty, which is the normal end of a pass.
        if (iReceived == int32_t(k_ENGINE_WOULD_BLOCK))
        {
            m_uMode &= ~k_SOCKET_READABLE;
            return true;
        }
        if (iReceived < 0)
        {
            m_uMode &= ~k_SOCKET_READABLE;
            SetLastError("Received failed with error %d", WSAGetLastError());
            LC_TRACE("something wrong happen on the socket");
            return false;
        }
        // A refused datagram leaves the block in place, and the next receive overwrites it.
        if (iReceived == 0 || !m_pReceiveBlock->Check(uint32_t(iReceived)))
            continue;
        uValidBytes += uint32_t(iReceived);
        uint8_t aFrom[16];
        std::memcpy(aFrom, &sFrom, sizeof(aFrom));
        ReceiveDatagram(aFrom, iNow);
    }
    return true;
}

void lnSocketUDP::ReceiveDatagram(const uint8_t* pFrom, int64_t iNow)
{
    if (std::memcmp(pFrom, m_aLocalAddress, 16) == 0)
        return;   // our own broadcast
    if (m_pReceiveBlock->IsReliable())
    {
        // The block goes to the receiver, which keeps or frees it.
        lnPacketContainer* pContainer = m_pReceiveBlock;
        // The member is cleared before the block is passed on, so that ReceiveLoop takes another
        // one and does not write into a container that a receiver may have kept.
        m_pReceiveBlock = nullptr;
        ReceiveReliableContainer(pContainer, pFrom, iNow);
        return;
    }
    ReceiveUnreliableContainer(*m_pReceiveBlock, pFrom, iNow);
}

int32_t lnSocketUDP::FindEndPointAt(const uint8_t* pAddress) const
{
    for (uint32_t i = 0; i < m_aEndPoints.size(); ++i)
    {
        if (m_aEndPoints[i]->IsAddress(pAddress))
            return int32_t(i);
    }
    return -1;
}

lnEndPoint* lnSocketUDP::FindEndPoint(int32_t iID) const
{
    for (lnEndPoint* pEndPoint : m_aEndPoints)
    {
        if (pEndPoint->GetID() == iID)
            return pEndPoint;
    }
    return nullptr;
}

lnEndPoint* lnSocketUDP::CreateEndPoint(const uint8_t* pAddress, int32_t iID, int64_t iNow)
{
    lnEndPoint* pEndPoint = LC_NEW(lnEndPoint)(iNow);
    pEndPoint->Set(m_uHandle, pAddress, iID);
    m_aEndPoints.push_back(pEndPoint);
    // The array holds pointers, so the one returned stays good when the array grows or is rotated.
    return pEndPoint;
}

void lnSocketUDP::ReceiveUnreliableContainer(const lnPacketContainer& rContainer,
                                             const uint8_t* pFrom, int64_t iNow)
{
    int32_t iAt = FindEndPointAt(pFrom);
    lnEndPoint* pEndPoint = iAt >= 0 ? m_aEndPoints[uint32_t(iAt)] : nullptr;
    if (pEndPoint)
        pEndPoint->CountReceived(iNow, rContainer.GetTotalSize());
    // A member scratch array: no allocation per datagram. Nothing called below reads a
    // datagram of this socket, so it is not reentered.
    std::vector<lnPacket*>& aMessages = m_aSplit;
    // The array is shared by all datagrams, so it is emptied before Split appends to it.
    FreeMessages(aMessages);
    rContainer.Split(aMessages);
    bool bProbeAnswered = false;
    for (size_t i = 0; i < aMessages.size(); ++i)
    {
        lnPacket*& rpMessage = aMessages[i];
        switch (rpMessage->GetPacketID())
        {
        case ePacket_AskingForConnection:
            // One answer per datagram at most, and few per address: no reflection.
            if ((m_uMode & 0xFF) == k_SOCKET_MODE_SERVER && !bProbeAnswered)
            {
                bProbeAnswered = true;
                AnswerConnectionProbe(pFrom, iNow);
            }
            break;
        case ePacket_ConnectionAvailable:
            if (m_pActivity)
            {
                const uint8_t* pPayload = rpMessage->GetPayload();
                uint32_t uAddress;
                // The address stays in network order, as AnswerConnectionProbe copied it, while
                // the port was converted to host order there.
                std::memcpy(&uAddress, pPayload, 4);
                m_pActivity->ServerAvailable(uAddress, lnReadU16(pPayload + 4));
            }
            break;
        case ePacket_AskForID:
            // A repeated request from a known peer changes nothing, so a client that asks twice
            // gets one endpoint. After an acceptance the lookup is done again, which lets the
            // remaining messages of this datagram find the new endpoint.
            if (!pEndPoint)
            {
                AcceptNewClient(pFrom, iNow);
                iAt = FindEndPointAt(pFrom);
                pEndPoint = iAt >= 0 ? m_aEndPoints[uint32_t(iAt)] : nullptr;
            }
            break;
        case ePacket_EndOfConnection:
            if (pEndPoint
                && !AcknowledgesRecentSequences(aMessages, pEndPoint->GetSender().GetSequence()))
                LC_TRACE("end of connection of %d ignored: it acknowledges nothing we sent lately",
                         pEndPoint->GetID());
            else if (pEndPoint)
            {
                // The endpoint is gone after this, so the rest of the datagram is not looked at.
                // Messages before i have already been freed or passed to the receiver, hence the
                // start at i.
                RemoveEndPoint(uint32_t(iAt));
                FreeMessages(aMessages, i);
                return;
            }
            break;
        case ePacket_CheckRTT:
        case ePacket_CheckRTT_Answer:
        case ePacket_AcknowledgeReliables:
        case ePacket_UserMessage:
        case ePacket_VoiceMessage:
            if (pEndPoint && !pEndPoint->GetReceiver().ReceiveUnreliableMessage(rpMessage, iNow))
                rpMessage = nullptr;   // kept by the receiver
            break;
        // A GivesID ends up here and is ignored: an id is accepted only from a reliable container.
        default:
            break;
        }
        lnPacket::Destroy(rpMessage);
    }
    aMessages.clear();
}

bool lnSocketUDP::TakesProbeFrom(const uint8_t* pFrom, int64_t iNow)
{
    // Entries are appended in time order, so the oldest is in front. A probe answered at 5000 ms
    // stops counting at 6000.
    while (!m_aRecentProbes.empty() && m_aRecentProbes.front().m_iTime + 1000 <= iNow)
        m_aRecentProbes.pop_front();
    if (m_aRecentProbes.size() >= k_MAX_PROBE_ANSWERS_PER_SECOND)
        return false;
    uint32_t uAddress;
    std::memcpy(&uAddress, pFrom + 4, 4);   // sin_addr: every port of a host counts as one
    uint32_t uFromThere = 0;
    for (const sProbe& rProbe : m_aRecentProbes)
        uFromThere += rProbe.m_uAddress == uAddress ? 1 : 0;
    if (uFromThere >= k_MAX_PROBE_ANSWERS_PER_ADDRESS)
        return false;
    // Only probes that get an answer are recorded, so refused ones do not lengthen the wait of
    // their address.
    m_aRecentProbes.push_back({uAddress, iNow});
    return true;
}

void lnSocketUDP::AnswerConnectionProbe(const uint8_t* pFrom, int64_t iNow)
{
    if (!TakesProbeFrom(pFrom, iNow))
        return;
    lnPacketContainer* pAnswer = lnPacketContainer::Create(k_FLAGS_UNRELIABLE);
    if (!pAnswer)
        return;
    sockaddr_in sLocal = ToAddress(m_aLocalAddress);
    // 4 bytes of address and 2 of port, with the message header, make the 8 bytes that
    // IsMessageSizeExact asks for.
    uint8_t aPayload[6];
    std::memcpy(aPayload, &sLocal.sin_addr.s_addr, 4);
    lnWriteU16(aPayload + 4, ntohs(sLocal.sin_port));
    pAnswer->AddMessage(aPayload, sizeof(aPayload), ePacket_ConnectionAvailable);
    int32_t iResult = lnEngine::SendTo(SOCKET(m_uHandle), *pAnswer, ToAddress(pFrom));
    if (SendFailed(iResult))
        SetLastError("Direct Sending 'Connection Available' failed with error %d", iResult);
    lnPacketContainer::Destroy(pAnswer);
}

void lnSocketUDP::AcceptNewClient(const uint8_t* pFrom, int64_t iNow)
{
    // Only a server gives ids, to at most 7 clients, and makes at most 4 a second.
    if ((m_uMode & 0xFF) != k_SOCKET_MODE_SERVER || m_aEndPoints.size() >= k_MAX_CLIENT_ENDPOINTS)
        return;
    // The same sliding second as for probes: an acceptance at 5000 ms makes room again at 6000.
    while (!m_aRecentEndPoints.empty() && m_aRecentEndPoints.front() + 1000 <= iNow)
        m_aRecentEndPoints.pop_front();
    if (m_aRecentEndPoints.size() >= k_MAX_NEW_ENDPOINTS_PER_SECOND)
        return;
    m_aRecentEndPoints.push_back(iNow);
    int32_t iID = m_iNextID;
    lnEndPoint* pEndPoint = CreateEndPoint(pFrom, iID, iNow);
    uint8_t aPayload[4];
    lnWriteU32(aPayload, uint32_t(iID));
    // The id is queued as a reliable message before the activity is told, so it precedes whatever
    // the activity sends from NewConnection.
    pEndPoint->GetSender().Send(aPayload, sizeof(aPayload), true, ePacket_GivesID);
    if (m_pActivity)
        m_pActivity->NewConnection(iID);
    ++m_iNextID;
}

bool lnSocketUDP::AcceptsGivenID(const lnPacketContainer& rContainer, const uint8_t* pFrom) const
{
    // Only the server this client asked, only before it has an id.
    if ((m_uMode & 0xFF) != k_SOCKET_MODE_CLIENT || !m_bAsked || m_iID != 0
        || std::memcmp(pFrom, m_aAskedServer, 16) != 0 || rContainer.GetNbPackets() != 2)
        return false;
    // Check has shown that the last of the two messages is the trailer, so only the first is
    // examined: a 2-byte header and a 4-byte id.
    uint16_t uHeader = lnReadU16(rContainer.GetBytes() + k_CONTAINER_HEADER_SIZE);
    return ((uHeader >> 11) & 0xF) == ePacket_GivesID && (uHeader & 0x7FF) == 6;
}

void lnSocketUDP::ReceiveReliableContainer(lnPacketContainer* pContainer, const uint8_t* pFrom,
                                           int64_t iNow)
{
    int32_t iAt = FindEndPointAt(pFrom);
    lnEndPoint* pEndPoint = iAt >= 0 ? m_aEndPoints[uint32_t(iAt)] : nullptr;
    if (!pEndPoint)
    {
        if (!AcceptsGivenID(*pContainer, pFrom))
        {
            lnPacketContainer::Destroy(pContainer);
            return;
        }
        // The id lies behind 6 bytes of container header and 2 of message header. Once it is not
        // 0, AcceptsGivenID refuses any further offer.
        m_iID = int32_t(lnReadU32(pContainer->GetBytes() + k_CONTAINER_HEADER_SIZE + 2));
        // iAt stays -1 for an endpoint created here. That does no harm below, because such a
        // container holds just a GivesID and the trailer, so bEnd is false.
        pEndPoint = CreateEndPoint(pFrom, m_iID, iNow);
    }
    pEndPoint->CountReceived(iNow, pContainer->GetTotalSize());
    // Worked out now, because the container may no longer be ours once the receiver has taken it.
    const bool bEnd = CarriesEnd(*pContainer);
    if (bEnd && !IsInReceiveWindow(*pEndPoint, pContainer->GetReliableSequence()))
    {
        // What a blind forger of the peer's address sends: neither taken nor acknowledged.
        LC_TRACE("end of connection of %d ignored: its sequence %u is outside the window",
                 pEndPoint->GetID(), pContainer->GetReliableSequence());
        lnPacketContainer::Destroy(pContainer);
        return;
    }
    // On false the container is still ours to free. On true it belongs to the receiver and must
    // not be touched again.
    if (!pEndPoint->GetReceiver().ReceiveReliableContainer(pContainer, iNow))
        lnPacketContainer::Destroy(pContainer);
    if (bEnd)
    {
        // The peer's last words that are in sequence reach the game, then the peer goes.
        FreeHandOver();
        // The result is not needed, since the endpoint is removed in either case.
        pEndPoint->UpdateReceiver(m_aGiven, m_aMessages, iNow);
        HandOver(pEndPoint);
        RemoveEndPoint(uint32_t(iAt));
    }
}

bool lnSocketUDP::AskForID(uint32_t uAddress, uint16_t uPort)
{
    sockaddr_in sServer;
    // AcceptsGivenID compares all 16 bytes with the sender's address, so the padding has to be
    // zero and not whatever was on the stack.
    std::memset(&sServer, 0, sizeof(sServer));
    sServer.sin_family = AF_INET;
    sServer.sin_port = htons(uPort);
    // uAddress is expected in network order and uPort in host order, the same forms in which
    // ServerAvailable reports them.
    sServer.sin_addr.s_addr = uAddress;
    std::memcpy(m_aAskedServer, &sServer, sizeof(sServer));
    m_bAsked = true;
    m_uMode = k_SOCKET_MODE_CLIENT;
    lnPacketContainer* pAsk = lnPacketContainer::Create(k_FLAGS_UNRELIABLE);
    if (!pAsk)
        return false;
    // The request has no payload: its 2-byte header is the whole message.
    pAsk->AddMessage(nullptr, 0, ePacket_AskForID);
    int32_t iResult = lnEngine::SendTo(SOCKET(m_uHandle), *pAsk, sServer);
    lnPacketContainer::Destroy(pAsk);
    // A send that would block counts as success here, so true does not prove that the request has
    // left.
    if (SendFailed(iResult))
    {
        SetLastError("On client, unreliable 'ask for ID' failed with error %d", iResult);
        return false;
    }
    return true;
}

void lnSocketUDP::SendMessage(const void* pData, uint32_t uSize, int32_t iID, bool bReliable,
                              uint32_t uId)
{
    for (lnEndPoint* pEndPoint : m_aEndPoints)
    {
        // An id that matches no endpoint sends nothing, and the caller is not told.
        if (iID == k_ALL_ENDPOINTS || pEndPoint->GetID() == iID)
            pEndPoint->GetSender().Send(pData, uSize, bReliable, uId);
    }
}

void lnSocketUDP::CloseEndPoints()
{
    int64_t iNow = m_pOwner->GetTime();
    for (lnEndPoint*& rpEndPoint : m_aEndPoints)
    {
        // The end is sent while the endpoint still exists. Unlike RemoveEndPoint, this path does
        // not call EndConnection on the activity.
        rpEndPoint->SendEnd(iNow);
        LC_DELETE(rpEndPoint);
    }
    m_aEndPoints.clear();
}
