#pragma once
#include <cstdint>

#include "lcarray.h" // lcArray, the received lists held by value

struct sOrder;
struct sRequestBase;

// The network activity of a session: what the transport received this frame, waiting for the
// main loop. This first version only queues; the session fills it. Main thread only.
class cNetActivity
{
public:
    enum E_STATUS
    {
        eNone = 0,
        eServer,
        eClient
    };

    virtual ~cNetActivity(); // frees every record still queued
    void Update() {}

    // The main loop takes these lists over (the records with them) and empties them.
    // The sender of each received request, as the transport names it, at the same index.
    lcArray<sRequestBase*>& GetReceivedRequests() { return m_apRequests; }
    lcArray<int32_t>& GetReceivedRequestSenders() { return m_aiRequestSenders; }
    lcArray<sOrder*>& GetReceivedOrders() { return m_apOrders; }
    void ReceiveRequest(sRequestBase* pRequest, int32_t iWorkstation = k_UNKNOWN_WORKSTATION)
    {
        m_apRequests.Add(pRequest); // takes it
        m_aiRequestSenders.Add(iWorkstation);
    }
    void ReceiveOrder(sOrder* pOrder) { m_apOrders.Add(pOrder); } // takes it

    static constexpr int32_t k_UNKNOWN_WORKSTATION = -2;

    E_STATUS m_Status = eNone;
    int32_t m_iWorkstationID = -1;

private:
    lcArray<sRequestBase*> m_apRequests; // owned records, arrival order
    lcArray<int32_t> m_aiRequestSenders; // their workstations
    lcArray<sOrder*> m_apOrders;         // owned records, arrival order
};
