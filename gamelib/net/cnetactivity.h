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
    lcArray<sRequestBase*>& GetReceivedRequests() { return m_apRequests; }
    lcArray<sOrder*>& GetReceivedOrders() { return m_apOrders; }
    void ReceiveRequest(sRequestBase* pRequest) { m_apRequests.Add(pRequest); } // takes it
    void ReceiveOrder(sOrder* pOrder) { m_apOrders.Add(pOrder); }               // takes it

    E_STATUS m_Status = eNone;
    int32_t m_iWorkstationID = -1;

private:
    lcArray<sRequestBase*> m_apRequests; // owned records, arrival order
    lcArray<sOrder*> m_apOrders;         // owned records, arrival order
};
