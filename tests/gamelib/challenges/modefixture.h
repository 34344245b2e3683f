#pragma once
// A game of any race style on a sample level, run by the server with no window: the client
// simulation's challenge manager makes the mode's client class, which loads the level's objects
// and registers them with the server's rules; cars act by being placed, with a collision pass
// and a server step each time, and the clock moves by whole seconds.
#include "cclientchallengemanager.h"
#include "racefixture.h"

namespace
{
class cModeFixture : public cRaceFixture
{
protected:
    // Players 0..n-1 (teams from aiTeams, else their own) join a game of the style, the level
    // loads and the countdown runs to go.
    void StartMode(int32_t iStyle, const char* pLevel, uint32_t uPlayers, float fWinning,
                   const int32_t* aiTeams = nullptr)
    {
        Params().m_sRaceParams.m_iRaceStyle = iStyle;
        Params().m_sRaceParams.m_fWinningParam = fWinning;
        Post(NewRequest(sRequestGameStatus(k_LOCAL, 1)));
        for (uint32_t u = 0; u < uPlayers; ++u)
        {
            sRequestPlayerInfo sJoin;
            sJoin.m_iWorkstation = k_LOCAL;
            sJoin.m_iSlot = static_cast<int32_t>(u);
            sJoin.m_bComputerDriver = 0;
            sJoin.m_iLocalPlayer = static_cast<int32_t>(u % 4); // split screen: one pad each
            Post(NewRequest(sJoin), k_LOCAL);
            // The lobby's team choice, as the team screens leave it.
            if (aiTeams != nullptr)
            {
                Params().sPlayers[u].m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(aiTeams[u]);
            }
        }
        Post(NewRequest(sRequestCreateWorld(2)));
        LoadLevelObjects(pLevel);
        Post(NewRequest(sRequestGameStatus(k_LOCAL, 3)));
        Post(NewRequest(sRequestStartGame(1, 0)));
        m_uPlayers = uPlayers;
        CountDown();
    }
    cChallenge* Server() const { return m_pServer->GetChallengeManager()->GetChallenge(); }
    cClientChallenge* Client() const
    {
        return m_pLooper->GetClientSim()->GetChallengeManager()->GetChallenge();
    }
    P3d PositionOf(uint32_t uID) const
    {
        return m_pLooper->GetWorldAccess()->GetResident(uID)->GetMatrix().GetPosition();
    }
    void ExpectNoReports()
    {
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
    }
};
} // namespace
