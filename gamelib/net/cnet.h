#pragma once
#include <cstdint>

#include "lnnetwork.h" // lnNetwork, the transport held by value

class cNetActivity;
struct sOrder;
struct sRequestBase;

enum E_NET_STATUS : int32_t
{
    E_NET_STATUS_SOLO = 0,
    E_NET_STATUS_SERVER,
    E_NET_STATUS_CLIENT_LAN,
    E_NET_STATUS_CLIENT_INTERNET,
    E_NET_STATUS_MAX
};

// The game's single link to the UDP transport: opens it as a server or connects as a client,
// sends requests up and orders down as transport user messages, drops a client on demand.
// The session's activity (owned by the transport while a session is open) queues what came.
// Lives from cEngines::StartServices to its shutdown. Main thread only.
class cNet
{
public:
    static constexpr uint16_t k_DEFAULT_PORT = 3404;
    static constexpr int64_t k_ASK_FOR_ID_PERIOD_MS = 50;
    static constexpr int64_t k_CONNECT_TIMEOUT_MS = 5000;
    static constexpr int64_t k_SEAT_DEADLINE_MS = 20000; // a server's peer without a seat leaves
    static constexpr uint32_t k_LARGE_REQUEST = 1024;
    static constexpr int32_t k_TARGET_ALL = -3;
    static constexpr int32_t k_TARGET_ALL_TOO = -2;
    static constexpr uint32_t k_INVALID_ADDRESS = 0xFFFFFFFFu;

    // What the connect loop does between two passes; by default it yields the processor.
    typedef void (*tYieldFunction)(void* pContext);

    cNet();
    virtual ~cNet(); // reports "close before destroy" when still started
    void Init();     // closes first when started; status solo
    void Close();    // back to solo

    // Opens the transport as a server, connects as a client (blocking, at most 5 s) or
    // closes the session; callers read GetStatus to learn what was reached.
    void SetStatus(E_NET_STATUS eStatus);
    E_NET_STATUS GetStatus() const { return m_eStatus; }
    bool IsNetworkClient() const
    {
        return m_eStatus == E_NET_STATUS_CLIENT_LAN || m_eStatus == E_NET_STATUS_CLIENT_INTERNET;
    }
    cNetActivity* GetActivity() const;
    int32_t GetMyWorkstationID() const; // 0 on the server, the given id on a client, else -1
    // One transport pass (receive, hand over, resend, time-outs), then the activity's update.
    void Update();

    // Client: the request to the server; the caller keeps the record. A record over 1024
    // bytes is traced and sent all the same.
    void SendRequest(const sRequestBase* pRequest, bool bReliable);
    // Server: an order to one workstation, or (-3, -2) to every workstation of the broadcast
    // list; the caller keeps the record.
    void SendOrder(const sOrder* pOrder, int32_t iTarget, bool bReliable);
    // Server: to every workstation of the broadcast list but one.
    void SendToWorkstations(const sOrder* pOrder, bool bReliable, int32_t iExcept);
    void AddWorkstation(int32_t iWorkstation); // to the broadcast list
    void DisconnectClient(int32_t iWorkstation);

    void SetLocalPort(uint16_t uPort) { m_uLocalPort = uPort; } // 0: any free port
    uint16_t GetLocalPort() const { return m_uLocalPort; }
    uint16_t GetBoundPort() const; // the port the open socket has, 0 without one
    // The server a client joins: address in network order (first octet lowest), host port.
    void SetRemote(uint32_t uAddress, uint16_t uPort)
    {
        m_RemoteIP = uAddress;
        m_uRemotePort = uPort;
    }
    bool SetRemote(const char* pAddress, uint16_t uPort); // dotted IPv4; false when not one
    bool IsRemoteValid() const { return m_RemoteIP != k_INVALID_ADDRESS; }

    // The transport's clock (tests drive it) and what the connect loop does between passes.
    void SetClock(lnClockFunction pClock, void* pContext) { m_tNetwork.SetClock(pClock, pContext); }
    void SetConnectYield(tYieldFunction pYield, void* pContext)
    {
        m_pYield = pYield;
        m_pYieldContext = pContext;
    }
    lnNetwork& GetNetwork() { return m_tNetwork; }

private:
    bool Connect(bool bLan);
    bool OpenSession();   // a fresh activity on the local port; false: solo, nothing left
    void CloseSession();  // every endpoint told, socket and activity gone
    void CloseSeatlessClients(cNetActivity& rActivity); // server: past the seat deadline
    void Send(const void* pData, uint32_t uSize, int32_t iTarget, int32_t iKind, int32_t iExcept);

    bool m_bInit = false;
    lnNetwork m_tNetwork;
    E_NET_STATUS m_eStatus = E_NET_STATUS_SOLO;
    uint16_t m_uLocalPort = k_DEFAULT_PORT;
    uint32_t m_RemoteIP = k_INVALID_ADDRESS;
    uint16_t m_uRemotePort = 0;
    tYieldFunction m_pYield = nullptr;
    void* m_pYieldContext = nullptr;
};
