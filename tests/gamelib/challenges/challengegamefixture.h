#pragma once
// A game of a challenge run by the server with no window, with the mode's client challenge
// bound to the level loader as the client challenge manager binds it: the client sees the
// level's orders and registers the level's objects with the server's rules. Cars act by being
// placed; the countdown is acknowledged by every player and the clock moves on a fake.
#include "cclientchallenge.h"
#include "cclientchallengeloader.h"
#include "cresidentcar.h"
#include "../sim/serversimfixture.h"

namespace
{
class cChallengeGameFixture : public cServerSimFixture
{
protected:
    void TearDown() override
    {
        if (m_pBoundClient != nullptr && m_pBoundClient->IsInit())
        {
            m_pLooper->GetClientSim()->GetChallengeLoader()->BindClientChallenge(nullptr);
            m_pLooper->GetClientSim()->GetChallengeLoader()->SetOrderObserver(nullptr, nullptr);
            m_pBoundClient->Close();
        }
        cServerSimFixture::TearDown();
    }

    // The client challenge (owned by the test) starts and sees the level loader's orders.
    void BindClient(cClientChallenge& rClient)
    {
        cClientSim* pClient = m_pLooper->GetClientSim();
        rClient.Init(m_pLooper->GetWorldAccess(), m_pEngines, pClient);
        pClient->GetChallengeLoader()->BindClientChallenge(&rClient);
        pClient->GetChallengeLoader()->SetOrderObserver(&ForwardToClient, &rClient);
        m_pBoundClient = &rClient;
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
    // Players 0..m_uPlayers-1 acknowledge every step of the countdown to go.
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
    cResidentCar* Car(uint32_t uPlayer) const
    {
        return dynamic_cast<cResidentCar*>(
            m_pLooper->GetWorldAccess()->GetResident(m_pPlayers->GetPlayerData(uPlayer).m_uCarID));
    }

    uint32_t m_uPlayers = 0;
    cClientChallenge* m_pBoundClient = nullptr; // borrowed: the test's own client challenge
};
} // namespace
