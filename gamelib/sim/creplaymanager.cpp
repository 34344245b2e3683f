#include "creplaymanager.h"

#include "lcglobals.h"

cReplayManager::~cReplayManager()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
    m_asGhostRecordInfos.FreeStorage();
}

void cReplayManager::Init()
{
    if (m_bInit)
    {
        Close();
    }
    m_eMode = E_REPLAY_NONE;
    m_bInit = true;
}

void cReplayManager::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    m_asGhostRecordInfos.FreeStorage();
}

void cReplayManager::AddGhostRecordInfo(uint32_t uCarID)
{
    if (m_eMode != E_REPLAY_GHOST_RECORD && m_eMode != E_REPLAY_GHOST_RECORD_PLAY)
    {
        return;
    }
    sGhostInfos sInfos;
    sInfos.m_uCarID = uCarID;
    m_asGhostRecordInfos.Add(sInfos);
}
