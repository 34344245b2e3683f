#include "cclientsim.h"

#include "cclientchallengeloader.h"
#include "cclientgraphloader.h"
#include "cclientgraphmanager.h"
#include "cclientroadanalyzer.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenu.h"
#include "coffgame.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lgdevice.h"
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
    m_bNetworkPauseMenu = false;
    m_tOutputInterpreter.Init(pEngines);
    m_tIdManager.Reset();
    m_pChallengeLoader = LC_NEW(cClientChallengeLoader)();
    m_pChallengeLoader->Init(pEngines, this, pWorldAccess);
    m_pGraphManager = LC_NEW(cClientGraphManager)();
    m_pGraphManager->Init(pWorldAccess, this, pEngines);
    m_pRoadAnalyzer = LC_NEW(cClientRoadAnalyzer)();
    m_pRoadAnalyzer->Init(pWorldAccess, this, pEngines, m_pGraphManager);
    m_bInit = true;
}

void cClientSim::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    if (m_tOutputInterpreter.m_bInit)
    {
        m_tOutputInterpreter.Close();
    }
    if (m_pChallengeLoader != nullptr)
    {
        m_pChallengeLoader->Close();
        LC_DELETE(m_pChallengeLoader);
    }
    if (m_pRoadAnalyzer != nullptr)
    {
        m_pRoadAnalyzer->Close();
        LC_DELETE(m_pRoadAnalyzer);
    }
    if (m_pGraphManager != nullptr)
    {
        m_pGraphManager->Close();
        LC_DELETE(m_pGraphManager);
    }
    m_bInit = false;
}

// The world creation order says whether the host's loader sends the level objects to every
// workstation.
void cClientSim::PreProcessOrder(sOrder* pOrder)
{
    if (pOrder->GetType() != sOrderWorldCreate::k_TYPE || pOrder->GetResidentID() != 0)
    {
        return;
    }
    const sOrderWorldCreate* pWorld = OrderAs<sOrderWorldCreate>(pOrder);
    if (pWorld != nullptr && m_pChallengeLoader != nullptr)
    {
        m_pChallengeLoader->SetNetworked(pWorld->m_uServerLoading != 0);
    }
    if (pWorld != nullptr && m_pGraphManager != nullptr)
    {
        m_pGraphManager->GetLoader()->SetNetworked(pWorld->m_uServerLoading != 0);
    }
}

void cClientSim::ProcessLevelOrder(const sOrder* pOrder)
{
    lcStringFixed<126> sName;
    switch (pOrder->GetType())
    {
    case sOrderWorldCreate::k_TYPE:
        if (const sOrderWorldCreate* pWorld = OrderAs<sOrderWorldCreate>(pOrder))
        {
            m_uWorldID = pWorld->m_uWorldID;
        }
        break;
    case sOrderLevelLoad::k_TYPE:
        if (const sOrderLevelLoad* pLevel = OrderAs<sOrderLevelLoad>(pOrder))
        {
            GetPackedString(pLevel->m_aLevelName, 126, pOrder->GetSize() - 8, sName);
            g_pGameLib->LoadMap(lcStringAlloc(sName.GetText()));
        }
        break;
    case sOrderLightmapLoad::k_TYPE:
        g_pGameLib->LoadLightmaps();
        break;
    case sOrderChallengeLoad::k_TYPE:
        if (const sOrderChallengeLoad* pChallenge = OrderAs<sOrderChallengeLoad>(pOrder))
        {
            GetPackedString(pChallenge->m_aChallengeName, 126, pOrder->GetSize() - 8, sName);
            m_pChallengeLoader->Load(lcStringAlloc(sName.GetText()));
        }
        break;
    case sOrderDestroy::k_TYPE:
    {
        const sOrderDestroy* pDestroy = OrderAs<sOrderDestroy>(pOrder);
        if (pDestroy != nullptr && m_uWorldID != 0 && pDestroy->m_uResidentID == m_uWorldID)
        {
            m_uWorldID = 0;
            g_pGameLib->OnMapUnloaded();
        }
        break;
    }
    default:
        break;
    }
}

void cClientSim::ProcessRoadOrder(const sOrder* pOrder)
{
    switch (pOrder->GetType())
    {
    case sOrderRoadGraphData::k_TYPE:
        m_pGraphManager->ProcessOrder(pOrder);
        break;
    case sOrderChallengeLoad::k_TYPE: // an unbound loader builds the graph here at once
    case sOrderGraphNodeCreate::k_TYPE:
    case sOrderRoadGraphLink::k_TYPE:
        m_pGraphManager->ProcessOrder(pOrder);
        m_pRoadAnalyzer->ComputeAdvancement();
        break;
    case sOrderCarCreate::k_TYPE:
        if (const sOrderCarCreate* pCar = OrderAs<sOrderCarCreate>(pOrder))
        {
            m_pRoadAnalyzer->TrackObject(pCar->m_uID);
        }
        break;
    case sOrderDestroy::k_TYPE:
        if (const sOrderDestroy* pDestroy = OrderAs<sOrderDestroy>(pOrder))
        {
            if (m_pRoadAnalyzer->FindTracked(pDestroy->m_uResidentID) != nullptr)
            {
                m_pRoadAnalyzer->UntrackObject(pDestroy->m_uResidentID);
            }
            else if (pDestroy->m_uResidentID != 0 && pDestroy->m_uResidentID == m_uWorldID)
            {
                m_pGraphManager->DestroyGraph();
            }
        }
        break;
    default:
        break;
    }
}

void cClientSim::PostSimLoop()
{
    if (m_pRoadAnalyzer != nullptr)
    {
        m_pRoadAnalyzer->LocateAll();
    }
}

void cClientSim::ProcessOrder(sOrder* pOrder)
{
    ++m_uOrdersProcessed;
    if (pOrder->GetResidentID() == 0 && m_pGraphManager != nullptr)
    {
        ProcessRoadOrder(pOrder); // before the level's own handling, which may end the world
    }
    if (pOrder->GetResidentID() == 0 && g_pGameLib != nullptr && m_pChallengeLoader != nullptr)
    {
        ProcessLevelOrder(pOrder);
    }
    if (pOrder->GetType() == sOrderGameStatus::k_TYPE && pOrder->GetResidentID() == 0 &&
        m_pLooper != nullptr)
    {
        const sOrderGameStatus* pStatus = OrderAs<sOrderGameStatus>(pOrder);
        if (pStatus != nullptr)
        {
            m_pLooper->SetGameStatus(pStatus->m_iStatus);
        }
    }
    FreeOrder(pOrder);
}

// Menu commands, pointer and raw input requests go to the front end's current page.
void cClientSim::ProcessLocalRequest(sRequestBase* pRequest)
{
    cOffgame* pOffgame = m_pLooper != nullptr ? m_pLooper->GetOffgame() : nullptr;
    if (pOffgame != nullptr && pOffgame->IsInit() && pRequest != nullptr)
    {
        switch (pRequest->m_eRequestType)
        {
        case sRequestMenuCommand::k_TYPE:
            if (const sRequestMenuCommand* p = RequestAs<sRequestMenuCommand>(pRequest))
            {
                pOffgame->OnMenuOrder(p->m_iCommand, p->m_iParameter);
            }
            break;
        case sRequestMouseEvent::k_TYPE:
            if (const sRequestMouseEvent* p = RequestAs<sRequestMouseEvent>(pRequest))
            {
                const sMenuPointer sPointer = {
                    {p->m_iX, p->m_iY, p->m_iWidth, p->m_iHeight, p->m_iButtons}};
                pOffgame->OnPointer(sPointer);
            }
            break;
        case sRequestInputEvent::k_TYPE:
            if (const sRequestInputEvent* p = RequestAs<sRequestInputEvent>(pRequest))
            {
                pOffgame->OnInputEvent(p->m_sEvent);
            }
            break;
        default:
            break;
        }
    }
    FreeRequest(pRequest);
}

void cClientSim::FrameUpdate()
{
    ++m_uFramesRendered;
    lgDevice* pDevice = m_pEngines != nullptr ? m_pEngines->GetDevice() : nullptr;
    if (pDevice == nullptr || !pDevice->CheckDevice())
    {
        return;
    }
    pDevice->Clear();
    pDevice->BeginScene();
    pDevice->EndScene();
    pDevice->Present();
}

int32_t cClientSim::GetPlayerState(int32_t ePlayer) const
{
    return ePlayer >= 0 && ePlayer < 8 ? m_aiPlayerStates[ePlayer] : 0;
}

void cClientSim::SetPlayerState(int32_t ePlayer, int32_t iState)
{
    if (ePlayer >= 0 && ePlayer < 8)
    {
        m_aiPlayerStates[ePlayer] = iState;
    }
}

void cClientSim::SwitchView(bool bPrevious)
{
    m_iViewedPlayer = (m_iViewedPlayer + (bPrevious ? 7 : 1)) % 8;
}

uint32_t cClientSim::GetPlayerCarID(int32_t ePlayer) const
{
    (void)ePlayer;
    return 0; // the cars join with the world's residents
}

int32_t cClientSim::GetChallengePack(int32_t iChallenge) const
{
    return iChallenge >= 0 && iChallenge < E_CHALLENGES::E_CHALLENGE_MAX ? 0 : -1;
}

bool cClientSim::IsLocalPlayer(int32_t ePlayer) const
{
    return GetLocalIndex(ePlayer) < 4;
}

uint32_t cClientSim::GetLocalIndex(int32_t ePlayer) const
{
    for (uint32_t u = 0; u < 4 && ePlayer >= 0 && ePlayer < 8 && m_pEngines != nullptr; ++u)
    {
        if (m_pEngines->GetDataBank()->m_aeLocalPlayers[u].Get() == ePlayer)
        {
            return u;
        }
    }
    return 4;
}

int32_t cClientSim::GetLocalPlayer(uint32_t uLocalIndex) const
{
    return uLocalIndex < 4 && m_pEngines != nullptr
               ? m_pEngines->GetDataBank()->m_aeLocalPlayers[uLocalIndex].Get()
               : 9;
}

int32_t cClientSim::GetPlayerFromCar(uint32_t uCarID) const
{
    for (int32_t e = 0; e < 8; ++e)
    {
        if (GetPlayerCarID(e) == uCarID)
        {
            return e;
        }
    }
    return 9;
}

bool cClientSim::IsActiveViewCamera(int32_t ePlayer) const
{
    return IsLocalPlayer(ePlayer);
}
