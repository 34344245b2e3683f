/*
 * Queues messages for one peer in containers and sends them in passes. Send fills the containers;
 * Update resends overdue reliable ones, numbers and flushes the new ones, then adds probes,
 * round-trip answers and acknowledgements to the first unreliable container or to an extra one,
 * and sends these. A reliable container stays in the resend list until ReceiveAcks finds its
 * sequence, while an unreliable one is retired after a single pass. Acknowledgements and probe
 * answers feed m_sRTTInfo, whose m_iRTO is the resend delay. Retired containers become spares for
 * NewContainer.
 */
#include "lnendpointsender.h"

#include "lcglobals.h"
#include "lnendpoint.h"
#include "lnpacketcontainer.h"

#include <algorithm>

namespace
{
// Negative like an error, but it means that the socket could not take the data now, so
// SendContainer tells it apart from real failures.
constexpr int32_t k_SEND_WOULD_BLOCK = int32_t(0x80000000u);
// Samples from echoed 32-bit times further back than this are treated as garbage.
constexpr uint32_t k_MAX_RTT_SAMPLE_MS = 60000;
}

lnEndPointSender::lnEndPointSender()
{
    m_aStats[E_SENDER_STATS_RELIABLE_SENT].SetName("Reliable Sent");
    m_aStats[E_SENDER_STATS_UNRELIABLE_SENT].SetName("Unreliable Sent");
    m_aStats[E_SENDER_STATS_RELIABLE_FROM_USER].SetName("Reliable from user to sent");
    m_aStats[E_SENDER_STATS_UNRELIABLE_FROM_USER].SetName("Unreliable from user to sent");
}

lnEndPointSender::~lnEndPointSender()
{
    FreeAll(m_aReliable);
    FreeAll(m_aUnreliable);
    for (lnResendEntry& rEntry : m_aResends)
        lnPacketContainer::Destroy(rEntry.m_pContainer);
    m_aResends.clear();
    FreeAll(m_aSpare);
    LC_TRACE("min RTT = %d, max RTT = %d", int32_t(m_sRTTInfo.m_iMin), int32_t(m_sRTTInfo.m_iMax));
}

void lnEndPointSender::Link(lnEndPoint* pEndPoint, lnEndPointReceiver* pReceiver)
{
    m_pEndPoint = pEndPoint;
    m_pReceiver = pReceiver;
}

void lnEndPointSender::FreeAll(std::vector<lnPacketContainer*>& raContainers)
{
    for (lnPacketContainer*& rpContainer : raContainers)
        lnPacketContainer::Destroy(rpContainer);
    raContainers.clear();
}

lnPacketContainer* lnEndPointSender::NewContainer(uint32_t uFlags)
{
    if (m_aSpare.empty())
        return lnPacketContainer::Create(uFlags);
    lnPacketContainer* pContainer = m_aSpare.back();
    m_aSpare.pop_back();
    // Retire leaves a spare as it was, so Init has to prepare it for its new use.
    pContainer->Init(uFlags);
    return pContainer;
}

// Takes the container out of the caller's hands: below the limit it becomes a spare and the
// caller's pointer is set to null, otherwise it is destroyed.
void lnEndPointSender::Retire(lnPacketContainer*& rpContainer)
{
    // A burst of acknowledged containers feeds the next burst without the allocator.
    if (rpContainer && m_aSpare.size() < k_MAX_SPARE_CONTAINERS)
    {
        m_aSpare.push_back(rpContainer);
        rpContainer = nullptr;
    }
    lnPacketContainer::Destroy(rpContainer);
}

void lnEndPointSender::Send(const void* pPayload, uint32_t uSize, bool bReliable, uint32_t uId)
{
    bool bAdded = false;
    // Only the newest reliable container is tried: filling a gap in an older one would let this
    // message overtake earlier ones.
    if (bReliable)
        bAdded = !m_aReliable.empty() && m_aReliable.back()->AddMessage(pPayload, uSize, uId);
    else
    {
        // Unreliable messages keep no order, so the first container with room takes the message.
        for (lnPacketContainer* pContainer : m_aUnreliable)
        {
            if (pContainer->AddMessage(pPayload, uSize, uId))
            {
                bAdded = true;
                break;
            }
        }
    }
    if (!bAdded)
    {
        lnPacketContainer* pContainer = NewContainer(bReliable ? k_FLAGS_RELIABLE : k_FLAGS_UNRELIABLE);
        if (!pContainer)
            return;
        // A message too large for any container is lost; the empty container still leaves.
        pContainer->AddMessage(pPayload, uSize, uId);
        (bReliable ? m_aReliable : m_aUnreliable).push_back(pContainer);
    }
    // Send is given no time, so the bytes are booked at the endpoint's last update; they are those
    // of the payload alone.
    m_aStats[bReliable ? E_SENDER_STATS_RELIABLE_FROM_USER : E_SENDER_STATS_UNRELIABLE_FROM_USER]
        .Add(m_pEndPoint ? m_pEndPoint->GetLastUpdateTime() : 0, uSize);
}

bool lnEndPointSender::SendContainer(lnPacketContainer* pContainer, int64_t iNow)
{
    LC_ASSERT(pContainer->IsValid(), "Container is not valid on Id %d",
              m_pEndPoint ? m_pEndPoint->GetID() : -1);
    // Read before the send: after a system call, every block touched again costs.
    const uint32_t uSize = pContainer->GetTotalSize();
    const bool bReliable = pContainer->IsReliable();
    int32_t iResult = m_pEndPoint->Transmit(*pContainer);
    // Would-block counts as sent: a reliable container goes out again from the resend list, an
    // unreliable one is lost.
    if (iResult < 0 && iResult != k_SEND_WOULD_BLOCK)
        return false;
    if (bReliable)
    {
        m_aStats[E_SENDER_STATS_RELIABLE_SENT].Add(iNow, uSize);
        // A reliable container puts off the next probe, as its acknowledgement gives a round-trip
        // sample too.
        m_iLastReliableOrProbe = iNow;
    }
    else
    {
        m_aStats[E_SENDER_STATS_UNRELIABLE_SENT].Add(iNow, uSize);
    }
    return true;
}

bool lnEndPointSender::ResendAndFlushReliable(int64_t iNow)
{
    m_bCongestion = false;
    if (!m_aResends.empty())
    {
        // The oldest entry speaks for the list: after too many sends of it, or with too many
        // entries waiting, the peer is given up. The congestion limits below do not fail the pass;
        // they make Update drop unreliable containers.
        const lnResendEntry& rOldest = m_aResends.front();
        if (rOldest.m_uNbSends > k_MAX_SENDS_BEFORE_FAILURE || m_aResends.size() > k_MAX_RESENDS_WAITING)
            return false;
        if (rOldest.m_uNbSends > k_CONGESTION_SENDS || m_aResends.size() > k_CONGESTION_WAITING)
            m_bCongestion = true;
        for (lnResendEntry& rEntry : m_aResends)
        {
            // With a delay of 200 and a send at 1000, the container is due from 1201 on, and the
            // new time restarts the wait. Its trailer is not rewritten, so the peer knows the
            // repeat by its sequence.
            if (iNow > rEntry.m_Time + m_sRTTInfo.m_iRTO)
            {
                ++rEntry.m_uNbSends;
                rEntry.m_Time = iNow;
                if (!SendContainer(rEntry.m_pContainer, iNow))
                    return false;
            }
        }
    }
    // Every container moves to the resend list before it leaves, so none is lost on failure.
    // The two arrays trade their storage back and forth: no allocation per pass.
    std::vector<lnPacketContainer*>& aFlush = m_aFlush;
    aFlush.clear();
    aFlush.swap(m_aReliable);
    bool bResult = true;
    for (lnPacketContainer* pContainer : aFlush)
    {
        // The number is given only when the container leaves, so Send can add messages until then
        // and numbers rise in the order of the list. The trailer closes the container and must be
        // its last message.
        ++m_uSequence;
        uint8_t aTrailer[12];
        lnWriteU32(aTrailer, k_RELIABLE_MARKER);
        lnWriteU32(aTrailer + 4, m_uSequence);
        lnWriteU32(aTrailer + 8, uint32_t(iNow));
        LC_ASSERT(pContainer->GetFlags() == k_FLAGS_RELIABLE);
        pContainer->AddMessage(aTrailer, sizeof(aTrailer), ePacket_ReliableData);
        LC_ASSERT(pContainer->GetTotalSize() < 1264, "size is %d", int32_t(pContainer->GetTotalSize()));
        LC_ASSERT(pContainer->HasValidTrailer());
        // Counted as one send from the start, even if an earlier failure in this loop keeps it
        // from going out; a later pass would then resend it.
        m_aResends.push_back({pContainer, m_uSequence, iNow, 1, false});
        if (bResult && !SendContainer(pContainer, iNow))
            bResult = false;
    }
    aFlush.clear();
    return bResult;
}

// Puts one control message into the first waiting unreliable container, or else into an extra one
// made on demand. Only position 0 is tried, because Update exempts just that container from the
// congestion drop. Returns the container used, or null when none could be made.
lnPacketContainer* lnEndPointSender::AddControl(const lnPacket& rPacket, uint32_t uNbUnreliable,
                                                lnPacketContainer*& rpExtra,
                                                bool* pFirstCarriesControl)
{
    if (uNbUnreliable > 0 && m_aUnreliable[0]->AddMessage(rPacket))
    {
        *pFirstCarriesControl = true;
        return m_aUnreliable[0];
    }
    if (!rpExtra)
        rpExtra = NewContainer(k_FLAGS_UNRELIABLE);
    if (rpExtra)
    {
        bool bSent = rpExtra->AddMessage(rPacket);
        LC_ASSERT(bSent);
    }
    return rpExtra;
}

// Places the pending acknowledgements in the first unreliable container, then in the extra one,
// then in new ones while some are left. Those that find no place are dropped: the peer, not seeing
// them, resends its container and is acknowledged then.
bool lnEndPointSender::SendAcks(uint32_t uNbUnreliable, lnPacketContainer*& rpExtra,
                                bool* pFirstCarriesControl, int64_t iNow, bool* pResult)
{
    uint32_t uNbAcks = uint32_t(m_aAcks.size());
    uint32_t uPlaced = 0;
    if (uNbAcks > 0 && uNbUnreliable > 0)
    {
        uPlaced = m_aUnreliable[0]->AddAcks(m_aAcks.data(), uNbAcks);
        *pFirstCarriesControl = *pFirstCarriesControl || uPlaced > 0;
    }
    while (uPlaced < uNbAcks)
    {
        // The extra container may already hold a probe or answers. Clearing the caller's pointer
        // tells Update that it is dealt with here and must not be sent again.
        lnPacketContainer* pContainer = rpExtra ? rpExtra : NewContainer(k_FLAGS_UNRELIABLE);
        rpExtra = nullptr;
        if (!pContainer)
            break;
        uint32_t uTaken = pContainer->AddAcks(m_aAcks.data() + uPlaced, uNbAcks - uPlaced);
        uPlaced += uTaken;
        *pResult = SendContainer(pContainer, iNow);
        Retire(pContainer);
        if (uTaken == 0)
            break;
    }
    m_aAcks.clear();
    return true;
}

bool lnEndPointSender::Update(int64_t iNow)
{
    // Reliable traffic goes first, as this call also sets m_bCongestion, on which the unreliable
    // containers below depend.
    if (!ResendAndFlushReliable(iNow))
        return false;
    bool bResult = true;
    uint32_t uNbUnreliable = uint32_t(m_aUnreliable.size());
    lnPacketContainer* pExtra = nullptr;
    bool bFirstCarriesControl = false;
    // A probe is due only after a full period without a reliable send or another probe.
    bool bProbe = iNow > m_iLastReliableOrProbe + k_PROBE_PERIOD_MS;
    // One packet serves the probe and the answers in turn, so AddControl must have put its content
    // into a container before it is filled again or destroyed.
    lnPacket* pControl = bProbe || !m_aRTTAnswers.empty() ? lnPacket::Create() : nullptr;
    if (pControl && bProbe)
    {
        uint8_t aProbe[8];
        lnWriteU32(aProbe, m_uProbe++);
        lnWriteU32(aProbe + 4, uint32_t(iNow));
        m_iLastReliableOrProbe = iNow;
        pControl->Set(ePacket_CheckRTT, false, aProbe, sizeof(aProbe));
        AddControl(*pControl, uNbUnreliable, pExtra, &bFirstCarriesControl);
    }
    if (pControl && !m_aRTTAnswers.empty())
    {
        // With more than 8 answers waiting, those at positions k - 9 to k - 2 leave.
        size_t uCount = m_aRTTAnswers.size();
        size_t uFirst = uCount <= k_MAX_RTT_ANSWERS_SENT ? 0 : uCount - 9;
        size_t uSent = uCount <= k_MAX_RTT_ANSWERS_SENT ? uCount : k_MAX_RTT_ANSWERS_SENT;
        pControl->SetRTTAnswers(m_aRTTAnswers.data() + uFirst, uint32_t(uSent));
        AddControl(*pControl, uNbUnreliable, pExtra, &bFirstCarriesControl);
    }
    m_aRTTAnswers.clear();
    lnPacket::Destroy(pControl);
    // Acknowledgements come after the control messages: they can be split over several containers,
    // while a control message needs its room in one piece.
    SendAcks(uNbUnreliable, pExtra, &bFirstCarriesControl, iNow, &bResult);
    if (pExtra)
    {
        bResult = SendContainer(pExtra, iNow);
        Retire(pExtra);
    }
    for (uint32_t i = 0; i < uNbUnreliable; ++i)
    {
        lnPacketContainer* pContainer = m_aUnreliable[i];
        // Under congestion the unreliable containers are dropped, except the first one when it
        // carries a probe, answers or acknowledgements.
        if (!m_bCongestion || (i == 0 && bFirstCarriesControl))
        {
            LC_ASSERT(pContainer->IsValid());
            bResult = SendContainer(pContainer, iNow);
        }
    }
    // Sent or not, they are given back now: nothing unreliable waits for a later pass.
    for (lnPacketContainer*& rpContainer : m_aUnreliable)
        Retire(rpContainer);
    m_aUnreliable.clear();
    for (lnStats& rStats : m_aStats)
        rStats.Add(iNow, 0);
    return bResult;
}

void lnEndPointSender::Clear()
{
    FreeAll(m_aReliable);
    FreeAll(m_aUnreliable);
    m_aAcks.clear();
    m_aRTTAnswers.clear();
    if (!m_aResends.empty())
        LC_TRACE("reliable message to resend left %d", int32_t(m_aResends.size()));
    for (lnResendEntry& rEntry : m_aResends)
        lnPacketContainer::Destroy(rEntry.m_pContainer);
    m_aResends.clear();
    FreeAll(m_aSpare);
    for (lnStats& rStats : m_aStats)
        rStats.Dump();
}

bool lnEndPointSender::AddAck(uint32_t uSequence, uint32_t uTime)
{
    // A sequence is listed once per pass. A false result, for a repeat or a full list, makes the
    // receiver leave the container to its caller.
    for (const sAckEntry& rEntry : m_aAcks)
    {
        if (rEntry.m_uSequence == uSequence)
            return false;
    }
    if (m_aAcks.size() >= k_MAX_PENDING_ACKS)
        return false;
    m_aAcks.push_back({uSequence, uTime});
    return true;
}

void lnEndPointSender::AddRTTAnswer(const sRTTAnswer& rAnswer)
{
    // Beyond the limit a probe goes unanswered, so a burst of them between two passes cannot grow
    // the list.
    if (m_aRTTAnswers.size() < k_MAX_PENDING_RTT_ANSWERS)
        m_aRTTAnswers.push_back(rAnswer);
}

void lnEndPointSender::ReceiveAcks(const lnPacket& rAcks, int64_t iNow)
{
    // Size checked on arrival: 3 + 8 n with n in 1..127.
    const uint8_t* pPayload = rAcks.GetPayload();
    uint32_t uCount = std::min<uint32_t>(pPayload[0], k_MAX_ACKS_PER_BLOCK);
    // The resend list holds rising sequence numbers (they are given in order and never
    // reordered): each acknowledgement finds its entry by a binary search and marks it. Then
    // one pass, oldest first, samples and retires the marked entries in the order of the list.
    size_t uFirst = m_aResends.size();
    for (uint32_t i = 0; i < uCount; ++i)
    {
        uint32_t uAcked = lnReadU32(pPayload + 1 + k_ACK_ENTRY_SIZE * i);
        auto it = std::lower_bound(m_aResends.begin(), m_aResends.end(), uAcked,
                                   [](const lnResendEntry& rEntry, uint32_t uSequence) {
                                       return rEntry.m_uSequence < uSequence;
                                   });
        // A number already retired, never sent or repeated in this block is passed over, so no
        // container is sampled or retired twice.
        if (it == m_aResends.end() || it->m_uSequence != uAcked || it->m_bAcknowledged)
            continue;
        it->m_bAcknowledged = true;
        uFirst = std::min(uFirst, size_t(it - m_aResends.begin()));
    }
    // With 5, 6, 7, 8 waiting and 6 and 8 acknowledged, uFirst is 1: 6 is retired, 7 moves to
    // position 1, 8 is retired, and the resize to 2 leaves 5 and 7. When nothing was found, uFirst
    // is the size and the list stays as it is.
    size_t uKept = uFirst;
    for (size_t i = uFirst; i < m_aResends.size(); ++i)
    {
        lnResendEntry& rEntry = m_aResends[i];
        if (!rEntry.m_bAcknowledged)
        {
            m_aResends[uKept++] = rEntry;
            continue;
        }
        LC_ASSERT(rEntry.m_Time > 0 || iNow >= rEntry.m_Time);
        // Measured from the latest send, since a resend rewrites m_Time.
        m_sRTTInfo.AddSample(iNow, rEntry.m_Time);
        Retire(rEntry.m_pContainer);
    }
    m_aResends.resize(uKept);
}

void lnEndPointSender::ReceiveRTTAnswers(const lnPacket& rAnswers, int64_t iNow)
{
    // Size checked on arrival: 3 + 12 n.
    const uint8_t* pPayload = rAnswers.GetPayload();
    uint32_t uCount = pPayload[0];
    // An entry has 12 bytes: probe number, echoed send time, the peer's time of receipt. The send
    // time thus starts at 1 + 4 = 5, after the count byte and the number.
    for (uint32_t i = 0; i < uCount; ++i)
    {
        // The echoed time holds our clock's low 32 bits: rebuild the 64-bit send time.
        uint32_t uSendTime = lnReadU32(pPayload + 5 + 12 * i);
        // Unsigned subtraction survives the wrap of the clock: sent at 0xFFFFFFF0 and received at
        // 5 gives 21. A time slightly ahead of the clock gives a huge value and is rejected below.
        uint32_t uAgo = uint32_t(iNow) - uSendTime;
        if (uAgo <= k_MAX_RTT_SAMPLE_MS)
            m_sRTTInfo.AddSample(iNow, iNow - int64_t(uAgo));
    }
}
