#pragma once
#include <cstdint>

#include "lcarray.h"    // lcArray, the received lists held by value
#include "lnactivity.h" // lnActivity, the transport's event sink

class lnConnectionManager;
struct sOrder;
struct sRequestBase;

// Per registered workstation (on a client: its link to the server): the blocked flag that
// follows the endpoint's retransmission time-out, and the upstream estimate.
struct sEndpointStats
{
    uint32_t m_uWorkstationID = 0;
    // rNetInfos
    uint8_t m_bBlocked = 0;
    int64_t m_iBlockedChangeTime = 0;
    // rStream
    float m_fMaxUpstream = 128000.0f;
    float m_fUpstreamStep = 1000.0f;
    float m_fProbeTimer = 2000.0f;
    float m_fUpstream = 128000.0f;
    float m_fRestartUpstream = 128000.0f;
    uint8_t bLastProcessedBlockedStatus = 0;
    int64_t m_iLastStepTime = 0;

    bool IsBlocked() const { return m_bBlocked != 0; }
};

// The session's event sink: queues what the transport received for the main loop (orders on
// a client, requests with their sender on the server), turns a lost connection into a
// message of the game, keeps the broadcast list and runs upstream control on it. Owned by
// the transport's network object while a session is open. Main thread only.
class cNetActivity : public lnActivity
{
public:
    enum E_STATUS
    {
        eNone = 0,
        eServer = 1,
        eClient = 2,
        eAskingForID = 4
    };

    static constexpr int32_t k_UNKNOWN_WORKSTATION = -2;
    static constexpr int64_t k_BLOCKING_RTO_MS = 650;
    static constexpr float k_MIN_UPSTREAM = 1500.0f;
    static constexpr float k_MAX_UPSTREAM = 128000.0f;

    ~cNetActivity() override; // frees every record still queued

    void Started(lnSocketUDP* pSocket, int32_t iID) override;
    void NewConnection(int32_t iID) override {}
    void EndConnection(int32_t iID) override;
    // Copies a received order (client) or request (server) into its own block after its
    // size is checked against the bytes received and its type's catalogue.
    void ReceiveMessage(lnPacket* pMessage, lnEndPoint* pEndPoint) override;
    void Update() override;

    sEndpointStats& GetEndpointStats(uint32_t uID); // found or appended
    void RemoveEndpointStats(uint32_t uID);
    bool HasEndpointStats(uint32_t uID) const;
    const lcArray<sEndpointStats>& GetBroadcastList() const { return m_aStats; }
    bool IsAnyWorkstationBlocked() const;
    void ResetStats();

    // The main loop takes these lists over (the records with them) and empties them.
    // The sender of each received request, as the transport names it, at the same index.
    lcArray<sRequestBase*>& GetReceivedRequests() { return m_apRequests; }
    lcArray<int32_t>& GetReceivedRequestSenders() { return m_aiRequestSenders; }
    lcArray<sOrder*>& GetReceivedOrders() { return m_apOrders; }
    // The queues themselves: they take the record.
    void ReceiveRequest(sRequestBase* pRequest, int32_t iWorkstation = k_UNKNOWN_WORKSTATION);
    void ReceiveOrder(sOrder* pOrder);

    // The clock of the transport that owns this activity (its milliseconds); null: the
    // transport's own clock.
    void SetClock(const lnConnectionManager* pClock) { m_pClock = pClock; }

    // Records refused on arrival (size or catalogue), for the logs and the tests.
    uint32_t GetRefusedCount() const { return m_uRefused; }

    E_STATUS m_Status = eNone;

private:
    bool BlockStep(sEndpointStats& rStats, float fMeasured);
    void RestartStep(sEndpointStats& rStats, int64_t iNow);
    void ClimbStep(sEndpointStats& rStats, int64_t iNow);
    int64_t Now() const;
    void Refused(int32_t iFrom);

    const lnConnectionManager* m_pClock = nullptr; // borrowed: the owning network object
    int64_t m_iStartTime = 0;
    lcArray<sRequestBase*> m_apRequests; // owned records, arrival order
    lcArray<int32_t> m_aiRequestSenders; // their workstations
    lcArray<sOrder*> m_apOrders;         // owned records, arrival order
    lcArray<sEndpointStats> m_aStats;    // broadcast list, registration order
    uint32_t m_uRefused = 0;
    lcArray<int32_t> m_aiLogged; // peers whose first refusal was logged
};
