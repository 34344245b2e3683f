#pragma once
// What the game learns from the transport. The game derives its own activity from this;
// the network object owns it from Open to Close. Main thread only.
#include <cstdint>

class lnEndPoint;
class lnPacket;
class lnSocketUDP;

class lnActivity
{
public:
    virtual ~lnActivity();
    // A ConnectionAvailable arrived: address in network order, port in host order.
    virtual void ServerAvailable(uint32_t uAddress, uint16_t uPort);
    // Server: by the game after Open, with id 0. Client: when its id has been given.
    virtual void Started(lnSocketUDP* pSocket, int32_t iID);
    virtual void NewConnection(int32_t iID);
    virtual void EndConnection(int32_t iID);
    // The message block (header included) is valid during the call only.
    virtual void ReceiveMessage(lnPacket* pMessage, lnEndPoint* pEndPoint);
    virtual void Update() = 0;

    void SetSocket(lnSocketUDP* pSocket) { m_pSocket = pSocket; }
    lnSocketUDP* GetSocket() const { return m_pSocket; }

private:
    lnSocketUDP* m_pSocket = nullptr;   // borrowed from the network object while open
};
