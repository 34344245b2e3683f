#pragma once
// The transport's top: one UDP socket at a time, the game's activity, and the sends of
// game records. Registers the "Network packet" allocator once. Main thread only.
#include "lnconnectionmanager.h"

#include <cstdint>

class lcStreamMem;
class lnActivity;
class lnSocketUDP;

constexpr int32_t k_SEND_TO_ALL = -3;
constexpr int32_t k_SEND_KIND_UNRELIABLE = 0;
constexpr int32_t k_SEND_KIND_RELIABLE = 1;
constexpr int32_t k_SEND_KIND_VOICE = 2;

class lnNetwork : public lnConnectionManager
{
public:
    lnNetwork();    // WSAStartup 2.2; registers the allocator when not yet done
    ~lnNetwork() override;   // WSACleanup, then the sockets and the activity are destroyed

    // Creates the socket on the port (0: any free port, as a client does) for the activity,
    // which the network object owns from now on. False when the socket cannot be made.
    bool Open(lnActivity* pActivity, uint16_t uPort);
    // Says EndOfConnection to every peer and destroys socket and activity.
    bool Close();
    // Queues one game record to the endpoint of an id, or to all with k_SEND_TO_ALL.
    void SendMessage(const void* pData, uint32_t uSize, int32_t iID, int32_t iKind);
    // The same with the bytes of a memory stream (its buffer and its size), not copied first.
    void SendMessage(lcStreamMem& rStream, int32_t iID, int32_t iKind);

    lnActivity* GetActivity() const { return m_pActivity; }
    lnSocketUDP* GetOpenSocket() const { return m_pSocket; }

private:
    lnActivity* m_pActivity = nullptr;   // owned while open
    lnSocketUDP* m_pSocket = nullptr;    // owned while open (also in the list until it fails)
};
