/*
 * Sorts what arrives from one peer and hands it over in the next Update. Reliable containers are
 * acknowledged through the sibling sender and wait in the received list for their turn; probes,
 * their answers and acknowledgements go to the sender at once; user and voice messages are kept in
 * arrival order. Arrivals move the last receive time, which Update compares with the silence
 * limit. Link must come first, since it sets the sender that arrivals use.
 */
#include "lnendpointreceiver.h"

#include "lcglobals.h"
#include "lnendpointsender.h"
#include "lnpacket.h"
#include "lnpacketcontainer.h"

lnEndPointReceiver::lnEndPointReceiver()
{
    m_sStats.SetName("Receiver");
}

lnEndPointReceiver::~lnEndPointReceiver()
{
    for (lnPacket*& rpPacket : m_aKept)
        lnPacket::Destroy(rpPacket);
}

void lnEndPointReceiver::Link(lnEndPoint* pEndPoint, lnEndPointSender* pSender, int64_t iNow)
{
    m_pEndPoint = pEndPoint;
    m_pSender = pSender;
    m_iLastReceive = iNow;
    m_bInit = true;
}

bool lnEndPointReceiver::ReceiveReliableContainer(lnPacketContainer* pContainer, int64_t iNow)
{
    // Set before the checks: a repeated or too early container still shows that the peer is alive.
    m_iLastReceive = iNow;
    if (!pContainer->HasValidTrailer())
        return false;
    uint32_t uSequence = pContainer->GetReliableSequence();
    if (m_sReceived.IsInWindow(uSequence))
    {
        // The acknowledgement comes first: if the sender refuses it, because the sequence is
        // already pending or its list is full, the container is left to the caller. After a full
        // list the peer sees no acknowledgement and sends it again.
        if (!m_pSender->AddAck(uSequence, uint32_t(iNow)))
            return false;
        return m_sReceived.Store(pContainer, uSequence, iNow);
    }
    // A resend of a container already handed over: acknowledge it again. Beyond the
    // window: neither stored nor acknowledged, the peer sends it again later.
    if (m_sReceived.IsDelivered(uSequence))
        m_pSender->AddAck(uSequence, uint32_t(iNow));
    return false;
}

bool lnEndPointReceiver::ReceiveUnreliableMessage(lnPacket* pMessage, int64_t iNow)
{
    m_iLastReceive = iNow;
    switch (pMessage->GetPacketID())
    {
    case ePacket_CheckRTT:
    {
        const uint8_t* pPayload = pMessage->GetPayload();
        // The probe's number and send time go back unchanged, with our time of receipt as the
        // third value.
        m_pSender->AddRTTAnswer({lnReadU32(pPayload), lnReadU32(pPayload + 4), uint32_t(iNow)});
        return true;
    }
    case ePacket_CheckRTT_Answer:
        m_pSender->ReceiveRTTAnswers(*pMessage, iNow);
        return true;
    case ePacket_AcknowledgeReliables:
        m_pSender->ReceiveAcks(*pMessage, iNow);
        return true;
    case ePacket_UserMessage:
    case ePacket_VoiceMessage:
        // Bounded: a flood between two passes cannot pin more than this many blocks.
        if (m_aKept.size() >= k_MAX_KEPT_UNRELIABLE)
            return true;
        m_aKept.push_back(pMessage);
        return false;
    default:
        return true;
    }
}

bool lnEndPointReceiver::Update(std::vector<lnPacket*>& raMessages, int64_t iNow)
{
    LC_ASSERT(raMessages.empty());
    std::vector<lnPacketContainer*> aContainers;
    std::vector<lnPacket*> aKept;
    bool bAlive = Update(aContainers, aKept, iNow);
    for (lnPacketContainer*& rpContainer : aContainers)
    {
        rpContainer->Split(raMessages, false);
        lnPacketContainer::Destroy(rpContainer);
    }
    raMessages.insert(raMessages.end(), aKept.begin(), aKept.end());
    return bAlive;
}

bool lnEndPointReceiver::Update(std::vector<lnPacketContainer*>& raContainers,
                                std::vector<lnPacket*>& raKept, int64_t iNow)
{
    LC_ASSERT(m_bInit);
    // The swaps below would carry anything left in these arrays into the receiver's own lists, to
    // be handed over in the next pass.
    LC_ASSERT(raContainers.empty() && raKept.empty());
    m_sReceived.Deliver();
    // The two arrays trade their storage: no allocation per pass.
    raContainers.swap(m_sReceived.GetContainersToGive());
    // Stored containers passed their checks: each ends with its ReliableData trailer.
    for (const lnPacketContainer* pContainer : raContainers)
        LC_ASSERT(pContainer->HasValidTrailer());
    raKept.swap(m_aKept);
    m_sStats.Add(iNow, 0);
    // Checked after the swaps, so the caller owns what it received even when the result is false.
    // With the last arrival at 1000, a pass at 14500 still succeeds and one at 14501 fails.
    if (iNow > m_iLastReceive + k_SILENCE_LIMIT_MS)
    {
        LC_TRACE("No message received for %d s : disconnect endpoint", int32_t(k_SILENCE_LIMIT_MS / 1000));
        return false;
    }
    return true;
}

void lnEndPointReceiver::Clear()
{
    if (!m_bInit)
        return;
    m_sReceived.Clear();
    for (lnPacket*& rpPacket : m_aKept)
        lnPacket::Destroy(rpPacket);
    // The emptied list leaves the destructor nothing to free a second time.
    m_aKept.clear();
    m_sStats.Dump();
    m_bInit = false;
}
