#pragma once
#include <cstdint>

#include "lcstring.h" // lcStringAlloc, the remote address held by value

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

// The game's network session. This first version holds the status and the activity; the
// transport is not opened, so a solo game never sends. Lives from cEngines::Init to Shutdown.
class cNet
{
public:
    cNet(const char* pAddress, uint16_t uPort, E_NET_STATUS eStatus);
    virtual ~cNet(); // reports "close before destroy" when still started; deletes the activity
    void Init();     // closes first when started; status solo
    void Close();

    E_NET_STATUS GetStatus() const { return m_eStatus; }
    void SetStatus(E_NET_STATUS eStatus) { m_eStatus = eStatus; }
    bool IsNetworkClient() const
    {
        return m_eStatus == E_NET_STATUS_CLIENT_LAN || m_eStatus == E_NET_STATUS_CLIENT_INTERNET;
    }
    cNetActivity* GetActivity() const { return m_pActivity; }
    void SetActivity(cNetActivity* pActivity); // takes ownership, deletes the previous one
    // Sends the request to the server; the caller keeps the record. A record over 1024 bytes
    // is traced and sent all the same.
    void SendRequest(const sRequestBase* pRequest, bool bReliable);
    // Server side: an order to one workstation (-3: every workstation of the broadcast list),
    // or to every one but iExcept; the caller keeps the record.
    void SendOrder(const sOrder* pOrder, int32_t iTarget, bool bReliable);
    void SendOrderToAllBut(const sOrder* pOrder, int32_t iExcept, bool bReliable);
    void AddWorkstation(int32_t iWorkstation); // to the broadcast list
    void DisconnectClient(int32_t iWorkstation);

private:
    lcStringAlloc m_sAddress;
    uint16_t m_uPort;
    E_NET_STATUS m_eStatus;
    cNetActivity* m_pActivity = nullptr; // owned
    bool m_bInit = false;
};
