#include "corderinbox.h"

#include <cstring>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cnet.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "sorder.h"

cOrderInbox::~cOrderInbox()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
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

namespace
{
void NormalizeGameParams(sOrder* pOrder)
{
    if (pOrder->GetType() != sOrderGameParams::k_TYPE)
    {
        return;
    }
    sGameParams& rParams = static_cast<sOrderGameParams*>(pOrder)->m_sGameParams;
    NormalizeBool(rParams.m_bChanged);
    for (sGamePlayer& rPlayer : rParams.sPlayers)
    {
        NormalizeBool(rPlayer.m_sPlayerInfo.m_bActive);
    }
}
} // namespace

void cOrderInbox::ReceiveOrder(sOrder* pOrder)
{
    if (!CheckOrderSize(pOrder))
    {
        FreeOrder(pOrder);
        return;
    }
    NormalizeGameParams(pOrder);
    if (!m_pEngines->GetNet()->IsNetworkClient())
    {
        pOrder->StampServer(
            static_cast<uint32_t>(m_pEngines->GetDataBank()->GetLocalGameParams().m_iSimLoop));
    }
    m_pClientSim->PreProcessOrder(pOrder);
    m_pWorldAccess->ProcessOrder(pOrder);
    m_pClientSim->ProcessOrder(pOrder);
}
