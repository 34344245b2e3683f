/*
 * Routes requests to the server simulation, over the network on a network client and by a direct
 * call elsewhere. The posting methods first write the current simulation loop into the request,
 * except the two PostToServer forms, which pass it on unchanged. Init must run before any post,
 * since the routes use the engines and the simulations it hands over.
 */
#include "crequestinbox.h"

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cserversim.h"
#include "lcglobals.h"
#include "srequestbase.h"

cRequestInbox::~cRequestInbox()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cRequestInbox::Init(cEngines* pEngines, cServerSim* pServerSim, cClientSim* pClientSim)
{
    if (m_bInit)
    {
        Close();
    }
    m_pEngines = pEngines;
    m_pServerSim = pServerSim;
    m_pClientSim = pClientSim;
    m_bInit = true;
}

void cRequestInbox::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
}

void cRequestInbox::Stamp(sRequestBase* pRequest) const
{
    cDataBank* pDataBank = m_pEngines != nullptr ? m_pEngines->GetDataBank() : nullptr;
    if (pDataBank != nullptr)
    {
        pRequest->m_uLoop = static_cast<uint32_t>(pDataBank->GetLocalGameParams().m_iSimLoop);
    }
}

bool cRequestInbox::IsNetworkClient() const
{
    return m_pEngines != nullptr && m_pEngines->GetNet()->IsNetworkClient();
}

void cRequestInbox::PostInputRequest(sRequestBase* pRequest)
{
    LC_ASSERT(m_bInit);
    Stamp(pRequest);
    if (IsNetworkClient())
    {
        // The network send leaves the request alive, so the same object can then go to the local
        // client simulation, which gets the controls without waiting for the server.
        m_pEngines->GetNet()->SendRequest(pRequest, true);
        m_pClientSim->ProcessLocalRequest(pRequest);
        return;
    }
    m_pServerSim->ReceiveRequest(pRequest, m_pEngines->nGetMyWorkstationID());
}

void cRequestInbox::PostRequest(sRequestBase* pRequest, bool bReliable)
{
    LC_ASSERT(m_bInit);
    LC_ASSERT(pRequest->m_eRequestType != E_REQUESTTYPE_NONE);
    Stamp(pRequest);
    if (IsNetworkClient())
    {
        m_pEngines->GetNet()->SendRequest(pRequest, bReliable);
        // On this route no simulation takes the request over, so it is freed here after the send.
        FreeRequest(pRequest);
        return;
    }
    m_pServerSim->ReceiveRequest(pRequest, m_pEngines->nGetMyWorkstationID());
}

void cRequestInbox::PostToServer(sRequestBase* pRequest, int32_t iWorkstation)
{
    LC_ASSERT(m_bInit);
    m_pServerSim->ReceiveRequest(pRequest, iWorkstation);
}

void cRequestInbox::PostToServer(sRequestBase* pRequest)
{
    PostToServer(pRequest, m_pEngines->nGetMyWorkstationID());
}

void cRequestInbox::PostLocalRequest(sRequestBase* pRequest)
{
    LC_ASSERT(m_bInit);
    Stamp(pRequest);
    m_pClientSim->ProcessLocalRequest(pRequest);
}
