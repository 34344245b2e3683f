#include "coffgame.h"

#include "lcglobals.h"

cOffgame::~cOffgame()
{
    LC_ASSERT(m_bInit == false);
}

void cOffgame::Init(cClientSim* pClientSim, cEngines* pEngines, cRequestInbox* pRequestInbox,
                    cServerSim* pServerSim)
{
    LC_ASSERT(m_bInit == false);
    m_pClientSim = pClientSim;
    m_pEngines = pEngines;
    m_pRequestInbox = pRequestInbox;
    m_pServerSim = pServerSim;
    m_bInit = true;
}

void cOffgame::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
}

void cOffgame::SetRenderRect(int32_t iBottom, int32_t iTop, int32_t iLeft, int32_t iRight)
{
    m_aiRect[0] = iBottom;
    m_aiRect[1] = iTop;
    m_aiRect[2] = iLeft;
    m_aiRect[3] = iRight;
}
