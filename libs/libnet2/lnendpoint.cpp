/*
 * Joins the sending and receiving halves of one peer and gives them its address. The constructor
 * links the halves to each other, since the receiver queues acknowledgements in the sender; Set
 * then makes the endpoint usable and Close ends it. Finished containers come back from the sender
 * through Transmit, which turns the stored bytes into a socket address.
 */
#include "lnendpoint.h"

#include "lcglobals.h"
#include "lnengine.h"

#include <winsock2.h>

#include <cstring>

lnEndPoint::lnEndPoint(int64_t iNow)
{
    m_sSender.Link(this, &m_sReceiver);
    m_sReceiver.Link(this, &m_sSender, iNow);
    m_iLastUpdate = iNow;
    m_iCreated = iNow;
}

lnEndPoint::~lnEndPoint()
{
    Close();
}

void lnEndPoint::Set(uintptr_t uSocket, const void* pPeerAddress16, int32_t iID)
{
    m_uSocket = uSocket;
    std::memcpy(m_aPeerAddress, pPeerAddress16, sizeof(m_aPeerAddress));
    m_iID = iID;
    m_bInit = true;
}

bool lnEndPoint::Update(std::vector<lnPacket*>* paMessages, int64_t iNow)
{
    m_iLastUpdate = iNow;
    // A lost peer ends the pass here: nothing more is sent to it.
    if (paMessages && !m_sReceiver.Update(*paMessages, iNow))
        return false;
    return m_sSender.Update(iNow);
}

bool lnEndPoint::UpdateReceiver(std::vector<lnPacket*>& raMessages, int64_t iNow)
{
    m_iLastUpdate = iNow;
    return m_sReceiver.Update(raMessages, iNow);
}

bool lnEndPoint::UpdateReceiver(std::vector<lnPacketContainer*>& raContainers,
                                std::vector<lnPacket*>& raKept, int64_t iNow)
{
    m_iLastUpdate = iNow;
    return m_sReceiver.Update(raContainers, raKept, iNow);
}

bool lnEndPoint::UpdateSender(int64_t iNow)
{
    return m_sSender.Update(iNow);
}

void lnEndPoint::SendEnd(int64_t iNow)
{
    const uint32_t uLast = m_sReceiver.GetLastDelivered();
    // Zero is taken as no delivery yet, with nothing to acknowledge.
    if (uLast != 0)
        m_sSender.AddAck(uLast, uint32_t(iNow));
    // Reliable: the container's sequence, which lies in the peer's receive window, is what
    // tells the peer that this end is ours and not a stranger's forgery of our address.
    m_sSender.Send(nullptr, 0, true, ePacket_EndOfConnection);
    // The null array skips the receiver, so messages still waiting there are not handed over.
    Update(nullptr, iNow);
}

void lnEndPoint::Close()
{
    // The destructor calls this too, so a second call must do nothing.
    if (!m_bInit)
        return;
    LC_TRACE("Closing endpoint %d", m_iID);
    m_sSender.Clear();
    m_sReceiver.Clear();
    m_bInit = false;
}

void lnEndPoint::CountReceived(int64_t iNow, uint32_t uBytes)
{
    LC_ASSERT(m_bInit);
    m_sReceiver.GetStats().Add(iNow, uBytes);
}

int32_t lnEndPoint::Transmit(const lnPacketContainer& rContainer)
{
    sockaddr_in sPeer;
    std::memcpy(&sPeer, m_aPeerAddress, sizeof(sPeer));
    return lnEngine::SendTo(SOCKET(m_uSocket), rContainer, sPeer);
}

bool lnEndPoint::IsAddress(const void* pAddress16) const
{
    // All 16 bytes count, the padding of the IPv4 address included, so both addresses must come in
    // the same form.
    return std::memcmp(m_aPeerAddress, pAddress16, sizeof(m_aPeerAddress)) == 0;
}
