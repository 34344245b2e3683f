#pragma once
// A game of one challenge mode on a sample level, run by the server with no window: the mode's
// client challenge creates the level's objects through the level loader and hands them to the
// server's rules; cars touch objects by being placed on them, with a collision pass and a server
// step and post-step each time, on a clock the test moves.
#include <initializer_list>
#include <utility>

#include "cengineodecollision.h"
#include "lgmatrix.h"
#include "challengegamefixture.h"

namespace
{
template <typename tClient> class cModeGameFixture : public cChallengeGameFixture
{
protected:
    // Players 0..n-1 join (team = slot unless given), the level of the race style loads and the
    // countdown runs to go.
    void StartGame(int32_t iRaceStyle, const char* pLevel, uint32_t uPlayers, float fWinning,
                   int32_t iRounds = 1, std::initializer_list<int32_t> aiTeams = {})
    {
        Params().m_sRaceParams.m_iRaceStyle = iRaceStyle;
        Params().m_sRaceParams.m_fWinningParam = fWinning;
        Params().m_sRaceParams.m_iRounds = iRounds;
        Post(NewRequest(sRequestGameStatus(k_LOCAL, 1)));
        for (uint32_t u = 0; u < uPlayers; ++u)
        {
            sRequestPlayerInfo sJoin;
            sJoin.m_iWorkstation = k_LOCAL;
            sJoin.m_iSlot = static_cast<int32_t>(u);
            const int32_t iTeam = u < aiTeams.size() ? aiTeams.begin()[u] : static_cast<int32_t>(u);
            sJoin.m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(iTeam);
            Post(NewRequest(sJoin), k_LOCAL);
            Params().sPlayers[u].m_sPlayerInfo.m_eTeam = E_PLAYER_TEAMS(iTeam);
        }
        Post(NewRequest(sRequestCreateWorld(2)));
        BindClient(m_tClient);
        LoadLevelObjects(pLevel);
        Post(NewRequest(sRequestGameStatus(k_LOCAL, 3)));
        Post(NewRequest(sRequestStartGame(1, 0)));
        m_uPlayers = uPlayers;
        CountDown();
    }
    cChallenge* Rules() const { return m_pServer->GetChallengeManager()->GetChallenge(); }
    cResident* Resident(uint32_t uID) const
    {
        return m_pLooper->GetWorldAccess()->GetResident(uID);
    }
    P3d PositionOf(uint32_t uID) const { return Resident(uID)->GetMatrix().GetPosition(); }
    void MoveCar(uint32_t uPlayer, const P3d& rPosition)
    {
        SendPlace(Car(uPlayer)->GetResidentID(), rPosition);
    }
    // The cars stand at their positions, then one collision pass and one server step run.
    void PlaceCars(std::initializer_list<std::pair<uint32_t, P3d>> aCars)
    {
        for (const std::pair<uint32_t, P3d>& r : aCars)
        {
            MoveCar(r.first, r.second);
        }
        Step();
    }
    void PlaceCar(uint32_t uPlayer, const P3d& rPosition) { PlaceCars({{uPlayer, rPosition}}); }
    // The server's step (contacts, time cap, drivers) and post-step (the rules' update).
    void Step()
    {
        m_pEngines->GetCollision()->ComputeCollisions();
        m_pServer->UpdateSimLoop();
        m_pServer->PostSimLoop();
    }
    // Away from every object, in the game area.
    void Park(uint32_t uPlayer)
    {
        PlaceCar(uPlayer, P3d(-150.0f + 10.0f * uPlayer, 1.0f, -150.0f));
    }
    void ParkAll()
    {
        for (uint32_t u = 0; u < m_uPlayers; ++u)
        {
            MoveCar(u, P3d(-150.0f + 10.0f * u, 1.0f, -150.0f));
        }
        Step();
    }

    tClient m_tClient;
};
} // namespace
