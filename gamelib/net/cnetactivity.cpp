/*
 * Queues what a session receives and steers how much may be sent to each workstation.
 * ReceiveMessage checks a record from the transport, copies it and queues it as an order on a
 * client or as a request on a server; Started must have set that role first. EndConnection queues
 * a record made here when a peer is lost. Update compares each registered endpoint's
 * retransmission time-out with a limit and applies BlockStep, RestartStep or ClimbStep to its
 * rate. Both halves share m_aStats: a record there means the workstation is registered.
 */
#include "cnetactivity.h"

#include <algorithm>
#include <cstring>

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lnconnectionmanager.h"
#include "lnendpoint.h"
#include "lnengine.h"
#include "lnpacket.h"
#include "lnsocketudp.h"
#include "sorder.h"
#include "srequestbase.h"

namespace
{
float ClampUpstream(float fValue)
{
    return std::clamp(fValue, cNetActivity::k_MIN_UPSTREAM, cNetActivity::k_MAX_UPSTREAM);
}

// The records the game streams unreliably: car states, tracked states and voice (requests 36 to
// 39 and 42; orders 106, 114, 116, 117 and 121). Any other record comes in a reliable
// container, whose sequence lies in the connection's window: one that came unreliably is a
// stranger's forgery of the peer's address, and is refused.
bool TravelsUnreliably(bool bOrder, uint32_t uType)
{
    if (bOrder)
    {
        return uType == 106 || uType == 114 || uType == 116 || uType == 117 || uType == 121;
    }
    return (uType >= 36 && uType <= 39) || uType == 42;
}

// "Server lost", addressed to the world, as the server would mark it.
constexpr uint32_t k_SERVER_LOST_WORD0 = 0x0000083Fu;
constexpr uint32_t k_SERVER_LOST_WORD1 = 11u;
// "Workstation lost" from the server's own player slot, 12 bytes.
constexpr uint32_t k_WORKSTATION_LOST_WORD0 = 0x000C0B1Bu;
} // namespace

cNetActivity::~cNetActivity()
{
    // Records still queued belong to the activity, so each is freed before the arrays that point
    // to them.
    for (uint32_t i = 0; i < m_apRequests.GetSize(); ++i)
    {
        FreeRequest(m_apRequests[i]);
    }
    for (uint32_t i = 0; i < m_apOrders.GetSize(); ++i)
    {
        FreeOrder(m_apOrders[i]);
    }
    m_apRequests.FreeStorage();
    m_aiRequestSenders.FreeStorage();
    m_apOrders.FreeStorage();
    m_aStats.FreeStorage();
    m_aiLogged.FreeStorage();
}

int64_t cNetActivity::Now() const
{
    // Step times and change times are compared with later readings, so the clock should be set
    // before the first Update and not exchanged afterwards.
    return m_pClock != nullptr ? m_pClock->GetTime() : lnEngine::GetTimeMs();
}

void cNetActivity::Started(lnSocketUDP* pSocket, int32_t iID)
{
    if (iID == 0)
    {
        LC_TRACE("Server started");
        m_Status = eServer;
        return;
    }
    LC_TRACE("Client started with ID %d", iID);
    // Registers the given id. Update passes over an endpoint whose id has no record, so its rate
    // would not be steered without this.
    GetEndpointStats(static_cast<uint32_t>(iID));
    m_Status = eClient;
}

void cNetActivity::ReceiveRequest(sRequestBase* pRequest, int32_t iWorkstation)
{
    // The two arrays run in parallel: the sender at an index belongs to the request at the same
    // index, so entries have to be added and removed in pairs.
    m_apRequests.Add(pRequest);
    m_aiRequestSenders.Add(iWorkstation);
}

void cNetActivity::ReceiveOrder(sOrder* pOrder)
{
    // Takes over the block; the destructor frees it if it is still queued by then.
    m_apOrders.Add(pOrder);
}

void cNetActivity::ReceiveMessage(lnPacket* pMessage, lnEndPoint* pEndPoint)
{
    const int32_t iFrom = pEndPoint != nullptr ? pEndPoint->GetID() : k_UNKNOWN_WORKSTATION;
    // A peer's record before this side knows whether it serves or joins (still asking for its
    // id) has no reader: it is dropped, not asserted on.
    if (m_Status != eClient && m_Status != eServer)
    {
        LC_TRACE("record from workstation %d dropped: the session is not open yet", iFrom);
        return;
    }
    const uint32_t uLength = pMessage->GetPayloadSize();
    const uint8_t* pBytes = pMessage->GetPayload();
    // An order's type fills the low seven bits of its first byte, a request's type the whole byte:
    // 0xF9 is order 121 on a client but request 249 on a server. An empty payload reads as type 0,
    // which is refused below in either case.
    const uint32_t uType = uLength >= 1 ? pBytes[0] & (m_Status == eClient ? 0x7Fu : 0xFFu) : 0;
    if (!pMessage->IsReliable() && !TravelsUnreliably(m_Status == eClient, uType))
    {
        Refused(iFrom);
        LC_TRACE("record %u from workstation %d refused: it came unreliably", uType, iFrom);
        return;
    }
    // The size a record claims must be the bytes that came, and its type's size.
    if (m_Status == eClient)
    {
        // The order's size is the eleven bits above the lowest byte: a first word of 0x0000083F
        // gives 8. Fewer than four bytes give 0, so the word is not read past the payload.
        const uint32_t uSize = uLength >= 4 ? (lnReadU32(pBytes) >> 8) & 0x7FFu : 0;
        sOrder sHeader;
        if (uLength >= sizeof(sOrder))
        {
            // Copied instead of cast, because the payload's address need not be aligned for an
            // sOrder.
            std::memcpy(&sHeader, pBytes, sizeof(sOrder));
        }
        // The length is tested first: CheckOrderSize must not judge a header that was left
        // unfilled because the message was too short.
        if (uLength < sizeof(sOrder) || uSize != uLength || uLength >= sOrder::k_MAX_SIZE ||
            !CheckOrderSize(&sHeader))
        {
            Refused(iFrom);
            LC_TRACE("order of size %u in a message of %u bytes from workstation %d refused", uSize,
                     uLength, iFrom);
            return;
        }
        if (GetOrderCatalogueEntry(uType).m_bLocalOnly)
        {
            Refused(iFrom);
            LC_TRACE("order %u from workstation %d refused: it is built only for a machine's own "
                     "world",
                     uType, iFrom);
            return;
        }
        // The queue needs a block of its own that outlives the packet. When the allocation fails
        // the order is lost, but it does not count as refused.
        void* pBlock = LC_ALLOC(uLength);
        if (pBlock == nullptr)
        {
            return;
        }
        std::memcpy(pBlock, pBytes, uLength);
        ReceiveOrder(static_cast<sOrder*>(pBlock));
        return;
    }
    // A request keeps its size in bytes 2 and 3 as a plain 16-bit number, unlike the packed bits
    // of an order.
    const uint32_t uSize = uLength >= 4 ? lnReadU16(pBytes + 2) : 0;
    sRequestBase sHeader;
    if (uLength >= sizeof(sRequestBase))
    {
        std::memcpy(&sHeader, pBytes, sizeof(sRequestBase));
    }
    if (uLength < sizeof(sRequestBase) || uSize != uLength || !CheckRequestSize(&sHeader))
    {
        Refused(iFrom);
        LC_TRACE("request of size %u in a message of %u bytes from workstation %d refused", uSize,
                 uLength, iFrom);
        return;
    }
    void* pBlock = LC_ALLOC(uLength);
    if (pBlock == nullptr)
    {
        return;
    }
    std::memcpy(pBlock, pBytes, uLength);
    // The sender's id comes from the connection, not from the payload, so a record cannot claim to
    // be from another workstation.
    ReceiveRequest(static_cast<sRequestBase*>(pBlock), iFrom);
}

// The first refusal of each peer goes to the log; the others are traced only, so that a
// hostile peer cannot fill the log file.
void cNetActivity::Refused(int32_t iFrom)
{
    // Counts each refusal, while the list below holds an id at most once. Messages without an
    // endpoint share the one entry of k_UNKNOWN_WORKSTATION.
    ++m_uRefused;
    for (uint32_t i = 0; i < m_aiLogged.GetSize(); ++i)
    {
        if (m_aiLogged[i] == iFrom)
        {
            return;
        }
    }
    m_aiLogged.Add(iFrom);
    LC_LOG("Malformed records from workstation %d refused", iFrom);
}

void cNetActivity::EndConnection(int32_t iID)
{
    const uint32_t uID = static_cast<uint32_t>(iID);
    // Read before the removal, since the server branch depends on it: a workstation that
    // DisconnectClient already took off the list shows as unregistered here and yields no request.
    const bool bRegistered = HasEndpointStats(uID);
    RemoveEndpointStats(uID);
    if (m_Status == eClient)
    {
        LC_TRACE("Server lost");
        // A client gets this order whether or not a record existed, so the loss of its server
        // reaches the reader of the order queue like any received order.
        sOrder* pOrder = static_cast<sOrder*>(LC_ALLOC(sizeof(sOrder)));
        if (pOrder != nullptr)
        {
            pOrder->m_uWord0 = k_SERVER_LOST_WORD0;
            pOrder->m_uWord1 = k_SERVER_LOST_WORD1;
            ReceiveOrder(pOrder);
        }
        return;
    }
    // An end before the session opened (still asking for its id) is the connect's own failure.
    if (m_Status != eServer || !bRegistered)
    {
        return;
    }
    uint8_t* pBlock = static_cast<uint8_t*>(LC_ALLOC(12));
    if (pBlock == nullptr)
    {
        return;
    }
    // The upper half, 0x000C, is the request's size and has to match the 12 bytes allocated above.
    lnWriteU32(pBlock, k_WORKSTATION_LOST_WORD0);
    lnWriteU32(pBlock + 4, 0);
    lnWriteU32(pBlock + 8, uID);
    // Made here, not received: it comes from this machine, so that the server's check of
    // what a remote workstation may send lets it through. The payload names the lost one.
    lnSocketUDP* pSocket = GetSocket();
    ReceiveRequest(reinterpret_cast<sRequestBase*>(pBlock), pSocket != nullptr ? pSocket->GetID() : 0);
}

// Finds or creates, so a mere query registers the workstation; use HasEndpointStats to ask without
// that effect. The reference points into m_aStats and must not be kept across calls that add or
// remove records.
sEndpointStats& cNetActivity::GetEndpointStats(uint32_t uID)
{
    for (uint32_t i = 0; i < m_aStats.GetSize(); ++i)
    {
        if (m_aStats[i].m_uWorkstationID == uID)
        {
            return m_aStats[i];
        }
    }
    sEndpointStats sStats;
    sStats.m_uWorkstationID = uID;
    m_aStats.Add(sStats);
    return m_aStats.Last();
}

bool cNetActivity::HasEndpointStats(uint32_t uID) const
{
    for (uint32_t i = 0; i < m_aStats.GetSize(); ++i)
    {
        if (m_aStats[i].m_uWorkstationID == uID)
        {
            return true;
        }
    }
    return false;
}

void cNetActivity::RemoveEndpointStats(uint32_t uID)
{
    for (uint32_t i = 0; i < m_aStats.GetSize(); ++i)
    {
        if (m_aStats[i].m_uWorkstationID == uID)
        {
            // The end of the range is exclusive, so one record goes. Ids are unique, as
            // GetEndpointStats adds only missing ones, and the search can stop.
            m_aStats.RemoveRange(i, i + 1);
            return;
        }
    }
}

bool cNetActivity::IsAnyWorkstationBlocked() const
{
    for (uint32_t i = 0; i < m_aStats.GetSize(); ++i)
    {
        if (m_aStats[i].IsBlocked())
        {
            return true;
        }
    }
    return false;
}

void cNetActivity::ResetStats()
{
    LC_TRACE("Net Stats Reset");
    for (uint32_t i = 0; i < m_aStats.GetSize(); ++i)
    {
        sEndpointStats& r = m_aStats[i];
        r.m_fMaxUpstream = k_MAX_UPSTREAM;
        r.m_fUpstreamStep = 1000.0f;
        r.m_fProbeTimer = 2000.0f;
        r.m_fUpstream = k_MAX_UPSTREAM;
        r.m_fRestartUpstream = k_MAX_UPSTREAM;
        r.m_iLastStepTime = 0;
        // A workstation whose block was already handled stays at zero. Its restart rate is now the
        // maximum, so RestartStep will bring it back at that rate.
        if (r.bLastProcessedBlockedStatus)
        {
            r.m_fUpstream = 0.0f;
        }
    }
}

void cNetActivity::Update()
{
    const int64_t iNow = Now();
    if (m_iStartTime == 0)
    {
        m_iStartTime = iNow;
    }
    lnSocketUDP* pSocket = GetSocket();
    if (pSocket == nullptr)
    {
        return;
    }
    bool bRestartTiming = false;
    for (uint32_t uEndPoint = 0; uEndPoint < pSocket->GetNbEndPoints(); ++uEndPoint)
    {
        lnEndPoint* pEndPoint = pSocket->GetEndPoint(uEndPoint);
        const uint32_t uID = static_cast<uint32_t>(pEndPoint->GetID());
        // Tested first because GetEndpointStats would create the record, and with it put a peer
        // without a seat on the broadcast list.
        if (!HasEndpointStats(uID))
        {
            continue;
        }
        sEndpointStats& rStats = GetEndpointStats(uID);
        const lnEndPointSender& rSender = pEndPoint->GetSender();
        const int64_t iRTO = rSender.GetRTTInfo().m_iRTO;
        const uint32_t uRate = rSender.GetStats(E_SENDER_STATS_RELIABLE_SENT).GetWindowBytes() +
                               rSender.GetStats(E_SENDER_STATS_UNRELIABLE_SENT).GetWindowBytes();
        const double dSeconds = static_cast<double>(iNow) / 1000.0;
        // The flag and its time change only when the time-out crosses the limit, so
        // m_iBlockedChangeTime tells when the present state began. A time-out equal to the limit
        // counts as unblocked.
        if (iRTO <= k_BLOCKING_RTO_MS && rStats.IsBlocked())
        {
            LC_TRACE("%f : unblocked %d with %d bytes / s", dSeconds, static_cast<int32_t>(iRTO),
                     static_cast<int32_t>(uRate));
            rStats.m_iBlockedChangeTime = iNow;
            rStats.m_bBlocked = 0;
        }
        else if (iRTO > k_BLOCKING_RTO_MS && !rStats.IsBlocked())
        {
            LC_TRACE("%f : blocked %d with %d bytes / s", dSeconds, static_cast<int32_t>(iRTO),
                     static_cast<int32_t>(uRate));
            rStats.m_iBlockedChangeTime = iNow;
            rStats.m_bBlocked = 1;
        }
        const bool bBlocked = rStats.IsBlocked();
        const bool bProcessed = rStats.bLastProcessedBlockedStatus != 0;
        // The current flag is compared with the one last acted on, so a block and a release are
        // each handled once. Blocked and already handled matches no branch: the rate stays at zero
        // until the release.
        if (bBlocked && !bProcessed)
        {
            // The call stands on the right of |= so that it runs for each newly blocked
            // workstation, even when an earlier one has set the flag.
            bRestartTiming |= BlockStep(rStats, ClampUpstream(static_cast<float>(uRate)));
        }
        else if (!bBlocked && bProcessed)
        {
            RestartStep(rStats, iNow);
        }
        else if (!bBlocked && !bProcessed)
        {
            ClimbStep(rStats, iNow);
        }
    }
    // One block at the ceiling restarts the waiting time of all workstations. Done after the loop,
    // it also overrides step times set during this pass, so nobody climbs straight after the
    // block.
    if (bRestartTiming)
    {
        const int64_t iAgain = Now();
        for (uint32_t i = 0; i < m_aStats.GetSize(); ++i)
        {
            m_aStats[i].m_iLastStepTime = iAgain;
        }
    }
}

bool cNetActivity::BlockStep(sEndpointStats& rStats, float fMeasured)
{
    LC_ASSERT(rStats.IsBlocked());
    LC_ASSERT(!rStats.bLastProcessedBlockedStatus);
    // The new ceiling is 70 % of what was really being sent: 10000 bytes a second give a ceiling
    // of 7000 and a restart rate of about 2333, where the clamp limits allow.
    const float fNew = ClampUpstream(fMeasured * 0.7f);
    bool bAtCeiling = false;
    // Compared with the old ceiling, so this has to come before both values are overwritten below.
    // Blocking at or above it means the last probe went too far, and the wait before the next one
    // doubles, from 2000 to 4000 ms for example, up to the cap.
    if (rStats.m_fUpstream >= rStats.m_fMaxUpstream)
    {
        rStats.m_fProbeTimer = std::min(rStats.m_fProbeTimer * 2.0f, k_MAX_UPSTREAM);
        LC_TRACE("Activity %d blocked at %f : Timer set to %f",
                 static_cast<int32_t>(rStats.m_uWorkstationID), rStats.m_fUpstream,
                 rStats.m_fProbeTimer);
        bAtCeiling = true;
    }
    else
    {
        LC_TRACE("Activity %d blocked at %f : Upstream = %f",
                 static_cast<int32_t>(rStats.m_uWorkstationID), rStats.m_fUpstream, fNew);
    }
    rStats.m_fMaxUpstream = fNew;
    rStats.bLastProcessedBlockedStatus = 1;
    rStats.m_fUpstream = 0.0f;
    rStats.m_fRestartUpstream = ClampUpstream(fNew / 3.0f);
    return bAtCeiling;
}

void cNetActivity::RestartStep(sEndpointStats& rStats, int64_t iNow)
{
    LC_ASSERT(!rStats.IsBlocked());
    LC_ASSERT(rStats.bLastProcessedBlockedStatus);
    rStats.bLastProcessedBlockedStatus = 0;
    // Taken over before it is cleared. From here ClimbStep raises the rate again, counting its
    // wait from the moment of release.
    rStats.m_fUpstream = rStats.m_fRestartUpstream;
    rStats.m_fRestartUpstream = 0.0f;
    rStats.m_iLastStepTime = iNow;
    LC_TRACE("Activity %d unblocked : Upstream = %f, Max Upstream = %f",
             static_cast<int32_t>(rStats.m_uWorkstationID), rStats.m_fUpstream,
             rStats.m_fMaxUpstream);
}

void cNetActivity::ClimbStep(sEndpointStats& rStats, int64_t iNow)
{
    const float fCandidate = rStats.m_fUpstream + rStats.m_fUpstreamStep;
    // A step past the ceiling is a probe and waits for the longer probe timer. The ceiling itself
    // stays, so each further step above it is a probe as well; a candidate exactly at the ceiling
    // is still an ordinary step.
    if (fCandidate > rStats.m_fMaxUpstream)
    {
        if (static_cast<float>(iNow) >
            static_cast<float>(rStats.m_iLastStepTime) + rStats.m_fProbeTimer)
        {
            rStats.m_iLastStepTime = iNow;
            rStats.m_fUpstream = ClampUpstream(fCandidate);
        }
        return;
    }
    // Below the ceiling a step is due once more than 2000 ms have passed. From 2333 with a step of
    // 1000 and a ceiling of 7000 the rate goes through 3333, 4333 and 5333 to 6333; the next
    // candidate, 7333, is a probe.
    if (rStats.m_iLastStepTime + 2000 < iNow)
    {
        rStats.m_iLastStepTime = iNow;
        rStats.m_fUpstream = ClampUpstream(fCandidate);
    }
}
