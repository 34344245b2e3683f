/*
 * Records resident ids between Init and Close and hands them back to the client simulation's id
 * manager. ReleaseNodeIDs has to run before Close, which expects an empty list, and also before a
 * second Init, since that closes first.
 */
#include "cservergraphmanager.h"

#include "cclientsim.h"
#include "lcglobals.h"

cServerGraphManager::~cServerGraphManager()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
}

void cServerGraphManager::Init(cServerSim* pServerSim, cClientSim* pClientSim,
                               cWorldAccess* pWorldAccess, cEngines* pEngines)
{
    if (m_bInit)
    {
        Close();
    }
    m_pServerSim = pServerSim;
    m_pClientSim = pClientSim;
    m_pWorldAccess = pWorldAccess;
    m_pEngines = pEngines;
    m_bInit = true;
}

void cServerGraphManager::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    LC_ASSERT(m_auNodeId.GetSize() == 0, "Destroy graph before closing");
    m_auNodeId.FreeAll();
}

void cServerGraphManager::ReleaseNodeIDs()
{
    // With no client simulation the ids are only forgotten.
    for (uint32_t u = 0; u < m_auNodeId.GetSize(); ++u)
    {
        if (m_pClientSim != nullptr)
        {
            m_pClientSim->GetIdManager().ReleaseID(m_auNodeId[u]);
        }
    }
    m_auNodeId.FreeAll();
}
