#include "cnet.h"

#include "cnetactivity.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"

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

void cNet::SendRequest(const sRequestBase* pRequest, bool bReliable)
{
    (void)pRequest;
    (void)bReliable;
}
