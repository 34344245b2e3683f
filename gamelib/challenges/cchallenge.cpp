#include "cchallenge.h"

#include "cserversim.h"
#include "lcglobals.h"
#include "sorder.h"

cChallenge::~cChallenge()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
    m_aLevelObjects.FreeStorage();
}

void cChallenge::AddLevelObject(uint32_t uID)
{
    m_aLevelObjects.Add(uID);
}

void cChallenge::DestroyLevelObjects()
{
    for (uint32_t i = 0; i < m_aLevelObjects.GetSize(); ++i)
    {
        sOrderDestroy* pOrder = NewOrderOf<sOrderDestroy>();
        if (pOrder != nullptr)
        {
            pOrder->m_uResidentID = m_aLevelObjects[i];
            m_pServerSim->SendOrder(pOrder, 0);
        }
    }
    m_aLevelObjects.RemoveAll();
}

void cChallenge::Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
                      cPlayerManager* pPlayerManager, cClientSim* pClientSim)
{
    if (m_bInit)
    {
        Close();
    }
    m_pWorldAccess = pWorldAccess;
    m_pEngines = pEngines;
    m_pServerSim = pServerSim;
    m_pPlayerManager = pPlayerManager;
    m_pClientSim = pClientSim;
    m_eStatus = E_CHALLENGE_STATUS_READY;
    m_tTimeCap = -1.0;
    m_bInit = true;
}

void cChallenge::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
}

void cChallenge::Reset(bool bPartial)
{
    m_eStatus = E_CHALLENGE_STATUS_READY;
}

void cChallenge::Start(uint32_t ePlayer)
{
    m_eStatus = E_CHALLENGE_STATUS_STARTED;
}

bool cChallenge::CheckPlayerCars(sGameParams& rParams)
{
    return false;
}

void cChallenge::GetRespawnPoint(uint32_t ePlayer, uint32_t& rResident)
{
    rResident = 0;
}

void cChallenge::OnValidationRequest(uint32_t ePlayer, int32_t iValidation)
{
    LC_ERROR("Function should be defined or redefined");
}

void cChallenge::OnTimeLimit()
{
    m_eStatus = E_CHALLENGE_STATUS_FINISHED;
}
