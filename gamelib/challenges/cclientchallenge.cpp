#include "cclientchallenge.h"

#include "lcglobals.h"

cClientChallenge::~cClientChallenge()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
}

void cClientChallenge::Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cClientSim* pClientSim)
{
    m_pWorldAccess = pWorldAccess;
    m_pEngines = pEngines;
    m_pClientSim = pClientSim;
    m_bInit = true;
}

void cClientChallenge::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
}

void cClientChallenge::ProcessOrder(const sOrder* pOrder)
{
    (void)pOrder;
}
