#include "corderinbox.h"

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cnet.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "sorder.h"

cOrderInbox::~cOrderInbox()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
}

void cOrderInbox::Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cClientSim* pClientSim)
{
    if (m_bInit)
    {
        Close();
    }
    m_pWorldAccess = pWorldAccess;
    m_pEngines = pEngines;
    m_pClientSim = pClientSim;
    m_bInit = true;
}

void cOrderInbox::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
}

void cOrderInbox::ReceiveOrder(sOrder* pOrder)
{
    if (!CheckOrderSize(pOrder))
    {
        FreeOrder(pOrder);
        return;
    }
    if (!m_pEngines->GetNet()->IsNetworkClient())
    {
        pOrder->StampServer(
            static_cast<uint32_t>(m_pEngines->GetDataBank()->GetLocalGameParams().m_iSimLoop));
    }
    m_pClientSim->PreProcessOrder(pOrder);
    m_pWorldAccess->ProcessOrder(pOrder);
    m_pClientSim->ProcessOrder(pOrder);
}
