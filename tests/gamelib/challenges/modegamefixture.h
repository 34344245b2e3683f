#pragma once
// A game of one challenge mode on a sample level, run by the server with no window: the mode's
// client challenge creates the level's objects through the level loader and hands them to the
// server's rules; cars touch objects by being placed on them, with a collision pass and a server
// step and post-step each time, on a clock the test moves.
#include <initializer_list>
#include <utility>

#include "cclientchallengeloader.h"
#include "cengineodecollision.h"
#include "cresidentcar.h"
#include "lgmatrix.h"
#include "../sim/serversimfixture.h"

namespace
{
template <typename tClient> class cModeGameFixture : public cServerSimFixture
{
protected:
    void TearDown() override
    {
        if (m_tClient.IsInit())
        {
            m_pLooper->GetClientSim()->GetChallengeLoader()->BindClientChallenge(nullptr);
            m_pLooper->GetClientSim()->GetChallengeLoader()->SetOrderObserver(nullptr, nullptr);
            m_tClient.Close();
        }
        cServerSimFixture::TearDown();
    }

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
        cClientSim* pClient = m_pLooper->GetClientSim();
        m_tClient.Init(m_pLooper->GetWorldAccess(), m_pEngines, pClient);
        pClient->GetChallengeLoader()->BindClientChallenge(&m_tClient);
        pClient->GetChallengeLoader()->SetOrderObserver(&ForwardToClient, &m_tClient);
        m_pEngines->SetClock(&TickingClock, &m_tClock);
        Post(NewRequest(sRequestLevelObjectFile(pLevel)));
        m_pEngines->SetClock(&sFakeClock::Read, &m_tClock);
        m_pEngines->ReadClock();
        Post(NewRequest(sRequestGameStatus(k_LOCAL, 3)));
        Post(NewRequest(sRequestStartGame(1, 0)));
        m_uPlayers = uPlayers;
        CountDown();
    }
    static void ForwardToClient(void* pContext, const sOrder& rOrder)
    {
        static_cast<cClientChallenge*>(pContext)->ProcessOrder(&rOrder);
    }
    static double TickingClock(void* pContext)
    {
        return static_cast<sFakeClock*>(pContext)->m_dNow += 0.01;
    }
    void CountDown()
    {
        for (int32_t iStep : {-2, -3})
        {
            for (uint32_t u = 0; u < m_uPlayers; ++u)
            {
                Acknowledge(static_cast<int32_t>(u), iStep);
            }
        }
        for (int32_t iStep = 3; iStep > 0; --iStep)
        {
            for (uint32_t u = 0; u < m_uPlayers; ++u)
            {
                Acknowledge(static_cast<int32_t>(u), iStep);
            }
            Advance(1.1);
        }
    }
    cChallenge* Rules() const { return m_pServer->GetChallengeManager()->GetChallenge(); }
    cResidentCar* Car(uint32_t uPlayer) const
    {
        return dynamic_cast<cResidentCar*>(
            m_pLooper->GetWorldAccess()->GetResident(m_pPlayers->GetPlayerData(uPlayer).m_uCarID));
    }
    cResident* Resident(uint32_t uID) const
    {
        return m_pLooper->GetWorldAccess()->GetResident(uID);
    }
    P3d PositionOf(uint32_t uID) const { return Resident(uID)->GetMatrix().GetPosition(); }
    void MoveCar(uint32_t uPlayer, const P3d& rPosition)
    {
        sOrderSetMatrix* pOrder = NewOrderOf<sOrderSetMatrix>(Car(uPlayer)->GetResidentID());
        lgMatrix m;
        m.SetPosition(rPosition);
        m.SetChanged(true);
        PutPackedMatrix(pOrder->m_aMatrix, m);
        pOrder->m_uReset = 1;
        m_pServer->SendOrder(pOrder, 0);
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
    uint32_t m_uPlayers = 0;
};
} // namespace
