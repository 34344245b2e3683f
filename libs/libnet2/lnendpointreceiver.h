#pragma once
// Receiving side of one peer: acknowledges reliable containers and hands their messages over
// strictly in sequence, answers round-trip probes, keeps user and voice messages until the
// next pass, and declares the peer lost after 13500 ms of silence.
#include "lnreceivedpacketslist.h"
#include "lnstats.h"

#include <cstdint>
#include <vector>

class lnEndPoint;
class lnEndPointSender;
class lnPacket;
class lnPacketContainer;

constexpr uint32_t k_SILENCE_LIMIT_MS = 13500;
constexpr uint32_t k_MAX_KEPT_UNRELIABLE = 512;   // user and voice messages kept between two passes

class lnEndPointReceiver
{
public:
    lnEndPointReceiver();
    ~lnEndPointReceiver();
    lnEndPointReceiver(const lnEndPointReceiver&) = delete;
    lnEndPointReceiver& operator=(const lnEndPointReceiver&) = delete;

    void Link(lnEndPoint* pEndPoint, lnEndPointSender* pSender, int64_t iNow);
    // A checked reliable container: true when taken over (stored or destroyed here),
    // false when the caller keeps and frees it.
    bool ReceiveReliableContainer(lnPacketContainer* pContainer, int64_t iNow);
    // A checked message of ids 6, 7, 10, 11, 12: true when consumed (the caller frees it),
    // false when kept until the next update.
    bool ReceiveUnreliableMessage(lnPacket* pMessage, int64_t iNow);
    // Appends the messages handed over (reliable ones in sequence, then the kept ones) to an
    // empty array; the caller owns them. False once the peer has been silent too long.
    bool Update(std::vector<lnPacket*>& raMessages, int64_t iNow);
    // The same hand-over without copies: the reliable containers due, in sequence, go to
    // raContainers (their messages are read in place, the trailer left out) and the kept
    // messages to raKept. Both arrays are empty on entry; the caller owns what they receive.
    bool Update(std::vector<lnPacketContainer*>& raContainers, std::vector<lnPacket*>& raKept,
                int64_t iNow);
    void Clear();

    int64_t GetLastReceiveTime() const { return m_iLastReceive; }
    uint32_t GetLastDelivered() const { return m_sReceived.GetLastDelivered(); }
    uint32_t GetNbStored() const { return m_sReceived.GetNbStored(); }
    const lnStats& GetStats() const { return m_sStats; }
    lnStats& GetStats() { return m_sStats; }

private:
    lnEndPoint* m_pEndPoint = nullptr;       // owner
    lnEndPointSender* m_pSender = nullptr;   // sibling
    int64_t m_iLastReceive = 0;
    lnReceivedPacketsList m_sReceived;
    std::vector<lnPacket*> m_aKept;          // owned, arrival order
    lnStats m_sStats;
    bool m_bInit = false;
};
