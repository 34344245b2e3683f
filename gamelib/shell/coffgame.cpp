#include "coffgame.h"

#include "cgamelib.h"
#include "clooper.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "srequestbase.h"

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

void cOffgame::Validate()
{
    constexpr int32_t k_FIRST_CHALLENGE_BUTTON = 6;
    const int32_t iChallenge = m_iHighlighted - k_FIRST_CHALLENGE_BUTTON;
    m_iHighlighted = -1;
    if (!m_szCommandLineLevel.IsEmpty())
    {
        const lcStringAlloc sLevel(m_szCommandLineLevel);
        m_szCommandLineLevel.Free();
        LeaveToGame(sLevel);
    }
    else if (m_eLauncher == 1 && GetChallengeName(iChallenge) != nullptr && iChallenge >= 0)
    {
        lcStringAlloc sLevel;
        sLevel.AssignText(GetChallengeName(iChallenge));
        LeaveToGame(sLevel);
    }
}

// The level is loaded through the server, its lightmaps and scene prepared, then the game starts.
void cOffgame::LeaveToGame(const lcStringAlloc& rLevel)
{
    cLooper* pLooper = g_pGameLib != nullptr ? g_pGameLib->GetLooper() : nullptr;
    if (pLooper == nullptr)
    {
        return;
    }
    lcStringAlloc sPath;
    sPath.AssignText("Bin/Levels/");
    sPath.Append(rLevel);
    sPath.AppendText(".dam");
    pLooper->PostLoadLevel(sPath);
    pLooper->PostRequest(NewRequest(sRequestLevelLoaded()));
    pLooper->PostRequest(NewRequest(sRequestOptimizeScene()));
    g_pGameLib->StartGame(1);
}
