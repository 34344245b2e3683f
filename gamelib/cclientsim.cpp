/*
 * Consumes the orders and requests handed to it, forwarding a game status to the looper on the
 * way, and clears and presents one empty device frame per FrameUpdate, between an Init and a Close
 * that share a single initialised flag.
 */
#include "cclientsim.h"

#include "cengines.h"
#include "clooper.h"
#include "lcglobals.h"
#include "ldxdevice.h"
#include "sorder.h"
#include "srequestbase.h"

cClientSim::~cClientSim()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
}

void cClientSim::Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cRequestInbox* pRequestInbox,
                      cLooper* pLooper, int32_t eLauncher)
{
    if (m_bInit)
    {
        Close();
    }
    m_pWorldAccess = pWorldAccess;
    m_pEngines = pEngines;
    m_pRequestInbox = pRequestInbox;
    m_pLooper = pLooper;
    m_eLauncher = eLauncher;
    m_uOrdersProcessed = 0;
    m_uFramesRendered = 0;
    m_bInit = true;
}

void cClientSim::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
}

void cClientSim::ProcessOrder(sOrder* pOrder)
{
    ++m_uOrdersProcessed;
    // Type and size are both checked before the cast, so a shorter order is not read as a game
    // status. An order that fails the test is still freed below.
    if (pOrder->GetType() == sOrderGameStatus::k_TYPE && pOrder->GetResidentID() == 0 &&
        pOrder->GetSize() == sizeof(sOrderGameStatus) && m_pLooper != nullptr)
    {
        m_pLooper->SetGameStatus(static_cast<const sOrderGameStatus*>(pOrder)->m_iStatus);
    }
    FreeOrder(pOrder);
}

void cClientSim::ProcessLocalRequest(sRequestBase* pRequest)
{
    FreeRequest(pRequest);
}

void cClientSim::FrameUpdate()
{
    ++m_uFramesRendered;
    ldxDevice* pDevice = m_pEngines != nullptr ? m_pEngines->GetDevice() : nullptr;
    // The frame has already been counted here, even when it cannot be drawn.
    if (pDevice == nullptr || !pDevice->CheckDevice())
    {
        return;
    }
    pDevice->Clear();
    pDevice->BeginScene();
    pDevice->EndScene();
    pDevice->Present();
}
