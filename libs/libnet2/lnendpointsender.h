#pragma once
// Sending side of one peer: batches the messages queued between network passes into
// containers, numbers reliable containers and resends them until acknowledged, probes the
// round trip, and carries the acknowledgements and probe answers owed to the peer.
#include "lnpacket.h"
#include "lnrttinfo.h"
#include "lnstats.h"

#include <cstdint>
#include <vector>

class lnEndPoint;
class lnEndPointReceiver;
class lnPacketContainer;

enum E_SENDER_STATS
{
    E_SENDER_STATS_RELIABLE_SENT = 0,
    E_SENDER_STATS_UNRELIABLE_SENT = 1,
    E_SENDER_STATS_RELIABLE_FROM_USER = 2,
    E_SENDER_STATS_UNRELIABLE_FROM_USER = 3,
    E_SENDER_STATS_MAX
};

constexpr uint32_t k_MAX_PENDING_ACKS = 1024;   // acknowledgements owed; more are not taken
constexpr uint32_t k_MAX_PENDING_RTT_ANSWERS = 64;   // probe answers owed; more are ignored
constexpr uint32_t k_MAX_SENDS_BEFORE_FAILURE = 300;
constexpr uint32_t k_MAX_RESENDS_WAITING = 1000;
constexpr uint32_t k_CONGESTION_SENDS = 9;
constexpr uint32_t k_CONGESTION_WAITING = 30;
constexpr uint32_t k_PROBE_PERIOD_MS = 200;
constexpr uint32_t k_MAX_SPARE_CONTAINERS = 32;   // acknowledged containers kept for new ones

struct lnResendEntry
{
    lnPacketContainer* m_pContainer;   // owned
    uint32_t m_uSequence;
    int64_t m_Time;                    // time of the last send
    uint32_t m_uNbSends;               // 1 after the first send
    bool m_bAcknowledged;              // only while an acknowledgement message is read
};

class lnEndPointSender
{
public:
    lnEndPointSender();
    ~lnEndPointSender();   // clears; traces "min RTT = %d, max RTT = %d"
    lnEndPointSender(const lnEndPointSender&) = delete;
    lnEndPointSender& operator=(const lnEndPointSender&) = delete;

    void Link(lnEndPoint* pEndPoint, lnEndPointReceiver* pReceiver);
    // Queues one message (payload copied; null with size 0 is an empty message).
    void Send(const void* pPayload, uint32_t uSize, bool bReliable, uint32_t uId);
    // One pass: resends, new reliable containers, probe, answers, acks, unreliable ones.
    // False when the peer must be dropped (resends exhausted or a send failure).
    bool Update(int64_t iNow);
    void Clear();

    // Queues an acknowledgement; false when one for this sequence is queued or the queue
    // is full (the container is then not taken, and the peer will send it again).
    bool AddAck(uint32_t uSequence, uint32_t uTime);
    void AddRTTAnswer(const sRTTAnswer& rAnswer);
    // Retires the resend entries that an AcknowledgeReliables message names.
    void ReceiveAcks(const lnPacket& rAcks, int64_t iNow);
    // Feeds the samples of a CheckRTT_Answer message to the estimate.
    void ReceiveRTTAnswers(const lnPacket& rAnswers, int64_t iNow);

    const lnRTTInfo& GetRTTInfo() const { return m_sRTTInfo; }
    const lnStats& GetStats(E_SENDER_STATS eStats) const { return m_aStats[eStats]; }
    uint32_t GetNbResends() const { return uint32_t(m_aResends.size()); }
    uint32_t GetNbPendingAcks() const { return uint32_t(m_aAcks.size()); }
    bool IsCongested() const { return m_bCongestion; }
    uint32_t GetSequence() const { return m_uSequence; }

private:
    bool ResendAndFlushReliable(int64_t iNow);
    bool SendContainer(lnPacketContainer* pContainer, int64_t iNow);
    lnPacketContainer* AddControl(const lnPacket& rPacket, uint32_t uNbUnreliable,
                                  lnPacketContainer*& rpExtra, bool* pFirstCarriesControl);
    bool SendAcks(uint32_t uNbUnreliable, lnPacketContainer*& rpExtra, bool* pFirstCarriesControl,
                  int64_t iNow, bool* pResult);
    void FreeAll(std::vector<lnPacketContainer*>& raContainers);
    lnPacketContainer* NewContainer(uint32_t uFlags);
    void Retire(lnPacketContainer*& rpContainer);

    lnEndPointReceiver* m_pReceiver = nullptr;   // sibling, same lifetime
    lnEndPoint* m_pEndPoint = nullptr;           // owner
    uint32_t m_uSequence = 0;                    // last sequence number given
    std::vector<lnPacketContainer*> m_aReliable;     // being filled, owned
    std::vector<lnPacketContainer*> m_aUnreliable;   // being filled, owned
    std::vector<lnPacketContainer*> m_aFlush;        // scratch of one flush, empty between
    std::vector<sAckEntry> m_aAcks;                  // at most one per sequence
    std::vector<sRTTAnswer> m_aRTTAnswers;
    std::vector<lnResendEntry> m_aResends;           // oldest first
    std::vector<lnPacketContainer*> m_aSpare;        // owned, emptied, for the next containers
    lnRTTInfo m_sRTTInfo;
    int64_t m_iLastReliableOrProbe = 0;
    uint32_t m_uProbe = 0;
    bool m_bCongestion = false;
    lnStats m_aStats[E_SENDER_STATS_MAX];
};
