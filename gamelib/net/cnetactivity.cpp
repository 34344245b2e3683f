#include "cnetactivity.h"

#include "sorder.h"
#include "srequestbase.h"

cNetActivity::~cNetActivity()
{
    for (uint32_t i = 0; i < m_apRequests.GetSize(); ++i)
    {
        FreeRequest(m_apRequests[i]);
    }
    for (uint32_t i = 0; i < m_apOrders.GetSize(); ++i)
    {
        FreeOrder(m_apOrders[i]);
    }
    m_apRequests.FreeStorage();
    m_aiRequestSenders.FreeStorage();
    m_apOrders.FreeStorage();
}
