#pragma once
// A race on the sample level FrBistroDayRace, run by the server with no window: the client race
// challenge creates the level's checkpoints through the level loader and registers them with
// the server's race rules; cars pass checkpoints by being placed on them, with a collision pass
// and a server step each time.
#include "cchallengerace.h"
#include "cclientchallengeloader.h"
#include "cclientchallengerace.h"
#include "cengineodecollision.h"
#include "cresidentcar.h"
#include "cresidentcheckpoint.h"
#include "lgmatrix.h"
#include "../sim/serversimfixture.h"

namespace
{
class cRaceFixture : public cServerSimFixture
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

    // Players 0..n-1 of their own teams join, the level loads and the countdown runs to go.
    void StartRace(uint32_t uPlayers, float fLaps)
    {
        Params().m_sRaceParams.m_fWinningParam = fLaps;
        Post(NewRequest(sRequestGameStatus(k_LOCAL, 1)));
        for (uint32_t u = 0; u < uPlayers; ++u)
        {
            Join(static_cast<int32_t>(u), k_LOCAL, false);
        }
        Post(NewRequest(sRequestCreateWorld(2)));
        cClientSim* pClient = m_pLooper->GetClientSim();
        m_tClient.Init(m_pLooper->GetWorldAccess(), m_pEngines, pClient);
        pClient->GetChallengeLoader()->BindClientChallenge(&m_tClient);
        // As the client challenge manager does: the client challenge sees the level's orders.
        pClient->GetChallengeLoader()->SetOrderObserver(&ForwardToClient, &m_tClient);
        LoadLevelObjects(m_pszLevel);
        Post(NewRequest(sRequestGameStatus(k_LOCAL, 3)));
        Post(NewRequest(sRequestStartGame(1, 0)));
        m_uPlayers = uPlayers;
        CountDown();
    }
    // The challenge of the race style, then the level's objects: the client simulation hands
    // the load order's file to the level loader, which lets the engines tick once.
    void LoadLevelObjects(const char* pFile)
    {
        m_pEngines->SetClock(&TickingClock, &m_tClock);
        Post(NewRequest(sRequestLevelObjectFile(pFile)));
        m_pEngines->SetClock(&sFakeClock::Read, &m_tClock);
        m_pEngines->ReadClock();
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
    cChallengeRace* Race() const
    {
        return dynamic_cast<cChallengeRace*>(m_pServer->GetChallengeManager()->GetChallenge());
    }
    cResidentCar* Car(uint32_t uPlayer) const
    {
        return dynamic_cast<cResidentCar*>(
            m_pLooper->GetWorldAccess()->GetResident(m_pPlayers->GetPlayerData(uPlayer).m_uCarID));
    }
    // The car stands at the position, then one collision pass and one server step run.
    void PlaceCar(uint32_t uPlayer, const P3d& rPosition)
    {
        sOrderSetMatrix* pOrder = NewOrderOf<sOrderSetMatrix>(Car(uPlayer)->GetResidentID());
        lgMatrix m;
        m.SetPosition(rPosition);
        m.SetChanged(true);
        PutPackedMatrix(pOrder->m_aMatrix, m);
        pOrder->m_uReset = 1;
        m_pServer->SendOrder(pOrder, 0);
        m_pEngines->GetCollision()->ComputeCollisions();
        m_pServer->UpdateSimLoop();
    }
    P3d CheckpointPosition(uint32_t uID) const
    {
        return m_pLooper->GetWorldAccess()->GetResident(uID)->GetMatrix().GetPosition() +
               P3d(0.0f, 1.0f, 0.0f);
    }
    void Pass(uint32_t uPlayer, uint32_t uCheckpoint)
    {
        PlaceCar(uPlayer, CheckpointPosition(uCheckpoint));
    }
    // Away from every checkpoint, in the game area.
    void Park(uint32_t uPlayer)
    {
        PlaceCar(uPlayer, P3d(-150.0f + 10.0f * uPlayer, 1.0f, -150.0f));
    }

    cClientChallengeRace m_tClient;
    const char* m_pszLevel = "FrBistroDayRace.ini"; // the level object file StartRace loads
    uint32_t m_uPlayers = 0;
};
} // namespace
