#include "srequestbase.h"

sRequestLevelObjectFile::sRequestLevelObjectFile(const char* pFileName)
    : sRequestBase(3, E_PLAYERS::E_PLAYER_SERVER, 136)
{
    m_sFileName.AssignText(pFileName);
}

sRequestLoadLevel::sRequestLoadLevel(const char* pLevelPath)
    : sRequestBase(6, E_PLAYERS::E_PLAYER_SERVER, 136)
{
    m_sLevelPath.AssignText(pLevelPath);
}

sRequestPlayerInfo::sRequestPlayerInfo() : sRequestBase(14, E_PLAYERS::E_PLAYER_NONE, 112) {}

sRequestGameParams::sRequestGameParams(const sGameParams& rParams)
    : sRequestBase(22, E_PLAYERS::E_PLAYER_SERVER, 1080), m_sGameParams(rParams)
{
}

sRequestStartGame::sRequestStartGame(uint8_t uStart, uint8_t uValue)
    : sRequestBase(25, E_PLAYERS::E_PLAYER_SERVER, 12), m_uStart(uStart), m_uValue(uValue)
{
}

sRequestGameStatus::sRequestGameStatus(int32_t iWorkstation, int32_t iStatus)
    : sRequestBase(26, E_PLAYERS::E_PLAYER_SERVER, 16), m_iStatus(iStatus),
      m_iWorkstation(iWorkstation)
{
}

void FreeRequest(sRequestBase* pRequest)
{
    void* pBlock = pRequest;
    LC_FREE(pBlock);
}
