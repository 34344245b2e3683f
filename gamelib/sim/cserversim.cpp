#include "cserversim.h"

#include <cstring>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "sorder.h"
#include "srequestbase.h"

cServerSim::~cServerSim()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
}

void cServerSim::Init(cOrderInbox* pOrderInbox, cWorldAccess* pWorldAccess, cEngines* pEngines,
                      cClientSim* pClientSim, cRequestInbox* pRequestInbox)
{
    if (m_bInit)
    {
        Close();
    }
    m_pOrderInbox = pOrderInbox;
    m_pWorldAccess = pWorldAccess;
    m_pEngines = pEngines;
    m_pClientSim = pClientSim;
    m_pRequestInbox = pRequestInbox;
    m_iGameStatus = 0;
    for (sServerPlayer& rPlayer : m_asPlayers)
    {
        rPlayer = sServerPlayer();
    }
    m_bInit = true;
}

void cServerSim::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
}

void cServerSim::ReceiveRequest(sRequestBase* pRequest)
{
    switch (pRequest->m_eRequestType)
    {
    case E_REQUESTTYPE_PLAYERINFO:
        OnPlayerInfo(pRequest);
        break;
    case E_REQUESTTYPE_REMOVEPLAYER:
        OnRemovePlayer(pRequest);
        break;
    case E_REQUESTTYPE_GAMESTATUS:
        OnGameStatus(pRequest);
        break;
    case E_REQUESTTYPE_CARCONTROL:
        OnCarControl(pRequest);
        break;
    default:
        break;
    }
    FreeRequest(pRequest);
}

void cServerSim::OnPlayerInfo(const sRequestBase* pRequest)
{
    const sRequestPlayerInfo* pInfo = RequestAs<sRequestPlayerInfo>(pRequest);
    if (pInfo == nullptr)
    {
        return;
    }
    if (pInfo->m_iSlot < 0 || pInfo->m_iSlot >= static_cast<int32_t>(k_PLAYER_COUNT))
    {
        LC_TRACE("player request for slot %d refused", pInfo->m_iSlot);
        return;
    }
    sServerPlayer& rPlayer = m_asPlayers[pInfo->m_iSlot];
    rPlayer = sServerPlayer();
    rPlayer.m_iState = 1;
    rPlayer.m_iWorkstation = pInfo->m_iWorkstation;
    rPlayer.m_iLocalIndex = pInfo->m_iLocalPlayer;
    rPlayer.m_bComputer = pInfo->m_bComputerDriver != 0;
}

void cServerSim::OnRemovePlayer(const sRequestBase* pRequest)
{
    if (pRequest->m_ePlayer < k_PLAYER_COUNT)
    {
        m_asPlayers[pRequest->m_ePlayer] = sServerPlayer();
    }
}

// Pause is refused in network play; every accepted status goes to every machine as order 68.
void cServerSim::OnGameStatus(const sRequestBase* pRequest)
{
    const sRequestGameStatus* pStatus = RequestAs<sRequestGameStatus>(pRequest);
    if (pStatus == nullptr)
    {
        return;
    }
    if (pStatus->m_iStatus == 4 && m_pEngines->nGetNetStatus() != E_NET_STATUS_SOLO)
    {
        return;
    }
    m_iGameStatus = pStatus->m_iStatus;
    sOrder* pOrder = NewOrder(sOrderGameStatus::k_TYPE, sizeof(sOrderGameStatus));
    if (pOrder == nullptr)
    {
        return;
    }
    static_cast<sOrderGameStatus*>(pOrder)->m_iStatus = pStatus->m_iStatus;
    static_cast<sOrderGameStatus*>(pOrder)->m_iWorkstation = pStatus->m_iWorkstation;
    SendOrder(pOrder, 0);
}

void cServerSim::SendOrder(sOrder* pOrder, int32_t iMethod)
{
    LC_ASSERT(pOrder->GetSize() < 1200);
    pOrder->StampServer(
        static_cast<uint32_t>(m_pEngines->GetDataBank()->GetLocalGameParams().m_iSimLoop));
    if (iMethod == 0 || iMethod == 1 || iMethod == 4)
    {
        DeliverLocally(pOrder);
        return;
    }
    FreeOrder(pOrder);
}

void cServerSim::DeliverLocally(sOrder* pOrder)
{
    m_pClientSim->PreProcessOrder(pOrder);
    m_pWorldAccess->ProcessOrder(pOrder);
    m_pClientSim->ProcessOrder(pOrder);
}

// Control 0 releases every control; the others are pressed (1) or released (0).
void cServerSim::OnCarControl(const sRequestBase* pRequest)
{
    const sRequestCarControl* pControl = RequestAs<sRequestCarControl>(pRequest);
    if (pControl == nullptr || pRequest->m_ePlayer >= k_PLAYER_COUNT)
    {
        return;
    }
    const int32_t iControl = pControl->m_iControl;
    const uint8_t uPressed = pControl->m_uPressed;
    sServerPlayer& rPlayer = m_asPlayers[pRequest->m_ePlayer];
    rPlayer.m_uControlLoop = pRequest->m_uLoop;
    if (iControl == 0)
    {
        std::memset(rPlayer.m_auControls, 0, sizeof(rPlayer.m_auControls));
    }
    else if (iControl > 0 && iControl < static_cast<int32_t>(sServerPlayer::k_CONTROL_COUNT))
    {
        rPlayer.m_auControls[iControl] = uPressed != 0 ? 1 : 0;
    }
}
