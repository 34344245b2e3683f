#pragma once
// A race on the sample level FrBistroDayRace, run by the server with no window: the client race
// challenge creates the level's checkpoints through the level loader and registers them with
// the server's race rules; cars pass checkpoints by being placed on them, with a collision pass
// and a server step each time.
#include "cchallengerace.h"
#include "cclientchallengerace.h"
#include "cengineodecollision.h"
#include "cresidentcar.h"
#include "cresidentcheckpoint.h"
#include "lgmatrix.h"
#include "challengegamefixture.h"

namespace
{
class cRaceFixture : public cChallengeGameFixture
{
protected:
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
        BindClient(m_tClient);
        LoadLevelObjects(m_pszLevel);
        Post(NewRequest(sRequestGameStatus(k_LOCAL, 3)));
        Post(NewRequest(sRequestStartGame(1, 0)));
        m_uPlayers = uPlayers;
        CountDown();
    }
    cChallengeRace* Race() const
    {
        return dynamic_cast<cChallengeRace*>(m_pServer->GetChallengeManager()->GetChallenge());
    }
    // The car stands at the position, then one collision pass and one server step run.
    void PlaceCar(uint32_t uPlayer, const P3d& rPosition)
    {
        SendPlace(Car(uPlayer)->GetResidentID(), rPosition);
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
};
} // namespace
