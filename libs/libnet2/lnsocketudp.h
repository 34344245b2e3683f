#pragma once
// The transport's UDP socket with its peers. A server answers id requests and gives ids;
// a client asks its server for an id and accepts it only from that server.
// Every datagram passes all its checks before it changes anything. Main thread only.
#include "lnsocket.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class lnActivity;
class lnConnectionManager;
class lnEndPoint;
class lnPacket;
class lnPacketContainer;

constexpr uint32_t k_SOCKET_MODE_SERVER = 1;
constexpr uint32_t k_SOCKET_MODE_CLIENT = 2;
constexpr uint32_t k_SOCKET_READABLE = 0x100;
constexpr uint32_t k_MAX_CLIENT_ENDPOINTS = 7;
constexpr uint32_t k_MAX_NEW_ENDPOINTS_PER_SECOND = 4;
constexpr uint32_t k_MAX_BYTES_PER_PASS = 16384;
constexpr uint32_t k_MAX_DATAGRAMS_PER_PASS = 256;   // valid or not: a flood cannot hold a pass
constexpr uint32_t k_PROBE_WAIT_MS = 200;
constexpr uint32_t k_MAX_SPARE_BLOCKS = 32;   // handed-over containers kept for the next receives
constexpr uint32_t k_MAX_PROBE_ANSWERS_PER_ADDRESS = 2;   // each second
constexpr uint32_t k_MAX_PROBE_ANSWERS_PER_SECOND = 32;   // to every address together
// An end of connection is taken only when it acknowledges sequences among the last this many
// reliable containers sent to its peer.
constexpr uint32_t k_END_ACK_WINDOW = 256;

class lnSocketUDP : public lnSocket
{
public:
    lnSocketUDP(lnActivity* pActivity, lnConnectionManager* pOwner);
    ~lnSocketUDP() override;   // destroys the endpoints, shuts the handle down and closes it

    // Binds the port (0: any free one), learns the local address, goes non-blocking.
    bool Create(uint16_t uPort);
    // One socket pass: reads, then updates every endpoint. False when the socket failed.
    bool Update();
    // Tells the activity, closes and destroys the endpoint; returns the next position.
    uint32_t RemoveEndPoint(uint32_t uPosition);
    // Client side of the handshake: one AskForID straight to the server (address in network
    // order, port in host order); the socket becomes a client that accepts an id only from
    // there. False when the send failed (the last-error text says why).
    bool AskForID(uint32_t uAddress, uint16_t uPort);
    // Queues one message to the endpoint of an id, or to all with -3.
    void SendMessage(const void* pData, uint32_t uSize, int32_t iID, bool bReliable, uint32_t uId);
    // Queues EndOfConnection to every endpoint, sends it at once and destroys them all.
    void CloseEndPoints();

    void SetReadable() { m_uMode |= k_SOCKET_READABLE; }
    void SetMode(uint32_t uMode) { m_uMode = uMode; }
    uint32_t GetMode() const { return m_uMode; }
    uintptr_t GetHandle() const { return m_uHandle; }
    bool IsNonBlocking() const { return m_bNonBlocking; }
    int32_t GetID() const { return m_iID; }
    const uint8_t* GetLocalAddress() const { return m_aLocalAddress; }
    uint16_t GetLocalPort() const;   // host order
    uint32_t GetNbEndPoints() const { return uint32_t(m_aEndPoints.size()); }
    lnEndPoint* GetEndPoint(uint32_t uPosition) const { return m_aEndPoints[uPosition]; }
    lnEndPoint* FindEndPoint(int32_t iID) const;
    const std::string& GetLastError() const { return m_sLastError; }
    uint32_t GetNbPasses() const { return m_uNbPasses; }

private:
    void ProbeLocalAddress();
    bool ReceiveLoop(int64_t iNow);
    void ReceiveDatagram(const uint8_t* pFrom, int64_t iNow);   // the datagram in m_pReceiveBlock
    void ReceiveUnreliableContainer(const lnPacketContainer& rContainer, const uint8_t* pFrom,
                                    int64_t iNow);
    void ReceiveReliableContainer(lnPacketContainer* pContainer, const uint8_t* pFrom, int64_t iNow);
    bool AcceptsGivenID(const lnPacketContainer& rContainer, const uint8_t* pFrom) const;
    bool TakesProbeFrom(const uint8_t* pFrom, int64_t iNow);
    void AnswerConnectionProbe(const uint8_t* pFrom, int64_t iNow);
    void AcceptNewClient(const uint8_t* pFrom, int64_t iNow);
    void HandOver(lnEndPoint* pEndPoint);
    void HandOverMessage(lnEndPoint* pEndPoint, lnPacket* pMessage);
    void FreeHandOver();
    int32_t FindEndPointAt(const uint8_t* pAddress) const;
    lnEndPoint* CreateEndPoint(const uint8_t* pAddress, int32_t iID, int64_t iNow);
    void SetLastError(const char* pFormat, int32_t iValue);

    uint32_t m_uMode = k_SOCKET_MODE_SERVER;
    uintptr_t m_uHandle = ~uintptr_t(0);
    alignas(4) uint8_t m_aLocalAddress[16] = {};
    int32_t m_iID = 0;
    lnActivity* m_pActivity;                 // borrowed from the network object
    lnConnectionManager* m_pOwner;           // borrowed
    std::vector<lnEndPoint*> m_aEndPoints;   // owned, one per peer
    int32_t m_iNextID = 1;                   // only grows
    uint32_t m_uNbPasses = 0;
    // Scratch of one endpoint update: the reliable containers due, then the kept messages.
    std::vector<lnPacketContainer*> m_aGiven;
    std::vector<lnPacket*> m_aMessages;
    std::vector<lnPacket*> m_aSplit;         // scratch of one unreliable datagram
    lnPacketContainer* m_pReceiveBlock = nullptr;   // owned; reused until a receiver keeps it
    std::vector<lnPacketContainer*> m_aSpareBlocks; // owned; the next receive blocks
    bool m_bNonBlocking = false;
    std::string m_sLastError;
    alignas(4) uint8_t m_aAskedServer[16] = {};   // where the client asked for its id
    bool m_bAsked = false;
    std::deque<int64_t> m_aRecentEndPoints;  // creation times of the last second
    struct sProbe
    {
        uint32_t m_uAddress;   // IPv4, network order
        int64_t m_iTime;
    };
    std::deque<sProbe> m_aRecentProbes;      // probes answered in the last second
};
