#include "cnet.h"

#include "cnetactivity.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "srequestbase.h"

cNet::cNet(const char* pAddress, uint16_t uPort, E_NET_STATUS eStatus)
    : m_uPort(uPort), m_eStatus(eStatus)
{
    m_sAddress.AssignText(pAddress);
}

cNet::~cNet()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
    LC_DELETE(m_pActivity);
}

void cNet::Init()
{
    if (m_bInit)
    {
        Close();
    }
    m_eStatus = E_NET_STATUS_SOLO;
    m_bInit = true;
}

void cNet::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    LC_DELETE(m_pActivity);
    m_bInit = false;
}

void cNet::SetActivity(cNetActivity* pActivity)
{
    LC_DELETE(m_pActivity);
    m_pActivity = pActivity;
}

// The transport joins with the session; until a session opens nothing leaves this machine.
void cNet::SendRequest(const sRequestBase* pRequest, bool bReliable)
{
    if (pRequest->m_uSize > 1024)
    {
        LC_TRACE("sending too large request of type %d size %d",
                 static_cast<int32_t>(pRequest->m_eRequestType),
                 static_cast<int32_t>(pRequest->m_uSize));
    }
}

void cNet::SendOrder(const sOrder* pOrder, int32_t iTarget, bool bReliable) {}

void cNet::SendOrderToAllBut(const sOrder* pOrder, int32_t iExcept, bool bReliable) {}

void cNet::AddWorkstation(int32_t iWorkstation) {}

void cNet::DisconnectClient(int32_t iWorkstation) {}
