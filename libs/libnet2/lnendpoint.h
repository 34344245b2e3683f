#pragma once
// One peer of a socket: its address, its id, and its sending and receiving sides.
// Created by the socket only (a server per client, a client for its server).
#include "lnendpointreceiver.h"
#include "lnendpointsender.h"

#include <cstdint>
#include <vector>

class lnPacket;
class lnPacketContainer;

class lnEndPoint
{
public:
    lnEndPoint(int64_t iNow);
    ~lnEndPoint();   // closes, then destroys receiver and sender
    lnEndPoint(const lnEndPoint&) = delete;
    lnEndPoint& operator=(const lnEndPoint&) = delete;

    // The socket sets these, then marks the endpoint initialised.
    void Set(uintptr_t uSocket, const void* pPeerAddress16, int32_t iID);
    // Receiver first (with an array), then sender; false when the peer must be dropped.
    bool Update(std::vector<lnPacket*>* paMessages, int64_t iNow);
    // The two halves of Update, for a caller that hands the messages over in between, so
    // that what the game answers leaves in the same pass. False: drop the peer.
    bool UpdateReceiver(std::vector<lnPacket*>& raMessages, int64_t iNow);
    // The receiver's hand-over without copies (lnEndPointReceiver::Update).
    bool UpdateReceiver(std::vector<lnPacketContainer*>& raContainers, std::vector<lnPacket*>& raKept,
                        int64_t iNow);
    bool UpdateSender(int64_t iNow);
    void Close();
    // Queues EndOfConnection in a reliable container (the peer takes an end only when its
    // sequence lies in its receive window) and an acknowledgement of the last reliable
    // container delivered from the peer, then runs one pass to send them.
    void SendEnd(int64_t iNow);
    void CountReceived(int64_t iNow, uint32_t uBytes);
    // Sends one finished container to the peer: the lnEngine::SendTo result.
    int32_t Transmit(const lnPacketContainer& rContainer);

    bool IsAddress(const void* pAddress16) const;
    const uint8_t* GetAddress() const { return m_aPeerAddress; }
    int32_t GetID() const { return m_iID; }
    int64_t GetLastUpdateTime() const { return m_iLastUpdate; }
    int64_t GetCreationTime() const { return m_iCreated; }
    bool IsInit() const { return m_bInit; }
    lnEndPointSender& GetSender() { return m_sSender; }
    lnEndPointReceiver& GetReceiver() { return m_sReceiver; }
    const lnEndPointSender& GetSender() const { return m_sSender; }
    const lnEndPointReceiver& GetReceiver() const { return m_sReceiver; }

private:
    uintptr_t m_uSocket = 0;              // handle of the owning socket (borrowed)
    alignas(4) uint8_t m_aPeerAddress[16] = {};   // IPv4 socket address, as received
    int32_t m_iID = -1;
    lnEndPointSender m_sSender;
    lnEndPointReceiver m_sReceiver;
    int64_t m_iLastUpdate = 0;
    int64_t m_iCreated = 0;
    bool m_bInit = false;
};
