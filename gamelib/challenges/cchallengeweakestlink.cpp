/*
 * Runs a race in which the last driver is put out as the one just ahead of him completes a lap.
 * CarCheckpoint filters the contacts through IsExpectedPass, then OnPass advances the player's
 * checkpoint and lap, updates his position and decides on eliminations and on the end. LastDriving
 * and Eliminate read the position list, so it must be updated before they are called. Reset fixes
 * the number of laps from the players then playing.
 */
#include "cchallengeweakestlink.h"

#include "cplayermanager.h"
#include "cresidentcheckpoint.h"
#include "cworldaccess.h"
#include "globalsbase.h"

struct cChallengeWeakestLinkCallbacks
{
    static bool CarCheckpoint(uint32_t uCar, uint32_t uCheckpoint, const sCollisionReport* pReport,
                              cCollisionDispatcher* pSelf)
    {
        cChallengeWeakestLink* p = static_cast<cChallengeWeakestLink*>(pSelf);
        const uint32_t ePlayer = p->m_pPlayerManager->GetPlayerFromCar(uCar);
        // This test must come first, because OnPass uses the player number as an array index
        // without checking it.
        if (!p->IsExpectedPass(ePlayer, uCar, uCheckpoint, pReport))
        {
            return false;
        }
        p->OnPass(ePlayer, uCheckpoint);
        return true;
    }
};

void cChallengeWeakestLink::Init(cWorldAccess* pWorldAccess, cEngines* pEngines,
                                 cServerSim* pServerSim, cPlayerManager* pPlayerManager,
                                 cClientSim* pClientSim)
{
    cChallengeRace::Init(pWorldAccess, pEngines, pServerSim, pPlayerManager, pClientSim);
    // Set after the base Init, so that nothing written there to these two entries remains in
    // force.
    m_aCallbacks[E_RESIDENT_CAR][E_RESIDENT_CHECKPOINT] = {
        &cChallengeWeakestLinkCallbacks::CarCheckpoint, false};
    m_aCallbacks[E_RESIDENT_CHECKPOINT][E_RESIDENT_CAR] = {
        &cChallengeWeakestLinkCallbacks::CarCheckpoint, true};
}

// One player fewer per lap leaves one at the end: 4 players need 3 laps. With one player or none
// the result is still 1.
uint32_t cChallengeWeakestLink::LapsForPlayers() const
{
    const uint32_t uPlaying = CountPlayingPlayers();
    return uPlaying > 1 ? uPlaying - 1 : 1;
}

void cChallengeWeakestLink::Reset(bool bPartial)
{
    cChallengeRace::Reset(bPartial);
    // Follows the base Reset so that this lap count is the one that stays. It is not recomputed as
    // players drop out.
    m_uLapsToDo = LapsForPlayers();
}

void cChallengeWeakestLink::GetScoring(sChallengeScoring& rScoring)
{
    rScoring.m_iCount = static_cast<int32_t>(LapsForPlayers());
    for (int32_t& rValue : rScoring.m_aiValues)
    {
        rValue = 0;
    }
    rScoring.m_bShowScores = true;
    rScoring.m_eRankingKind = E_CHAMPION_TYPES::E_CHAMPION_TYPE_TIME;
    rScoring.m_bBiggerIsBetter = false;
    rScoring.m_bCarResetsAllowed = true;
    rScoring.m_iResultType = 1;
}

// Walks the positions from the back and skips players who are not waiting or playing: with order
// 2, 0, 3, 1 and player 1 out, it gives 3. With nobody driving it gives k_PLAYER_NONE.
uint32_t cChallengeWeakestLink::LastDriving() const
{
    for (uint32_t u = m_lePlayerPositions.GetSize(); u > 0; --u)
    {
        const int32_t iState = GetPlayerState(m_lePlayerPositions[u - 1]);
        if (iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING)
        {
            return m_lePlayerPositions[u - 1];
        }
    }
    return k_PLAYER_NONE;
}

uint32_t cChallengeWeakestLink::CountDriving() const
{
    uint32_t uCount = 0;
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        const int32_t iState = GetPlayerState(u);
        uCount += iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING ? 1 : 0;
    }
    return uCount;
}

// The eliminated player is out with his time; so is every new last player who is a lap behind
// the one just ahead of him.
void cChallengeWeakestLink::Eliminate(uint32_t ePlayer)
{
    while (ePlayer < k_MAX_PLAYERS)
    {
        // Must come before LastDriving, which would otherwise find the same player again. Each
        // turn takes one driver away, so the loop ends.
        m_pPlayerManager->SetPlayerState(ePlayer, E_PLAYER_STATE_OUT);
        SendValidation(ePlayer, E_CHALLENGE_VALIDATION_FINISH,
                       static_cast<float>(GetPlayerRank(ePlayer)),
                       static_cast<float>(GetGameTime() - GetManagerStartTime()), true);
        const uint32_t eLast = LastDriving();
        ePlayer = k_PLAYER_NONE;
        // Starts at 1 because the first position has nobody ahead. If the new last driver has 1
        // lap and the player before him 2, he goes out as well; with equal laps the loop stops.
        for (uint32_t u = 1; u < m_lePlayerPositions.GetSize() && eLast < k_MAX_PLAYERS; ++u)
        {
            if (m_lePlayerPositions[u] == eLast &&
                m_auLaps[eLast] < m_auLaps[m_lePlayerPositions[u - 1]])
            {
                ePlayer = eLast;
            }
        }
    }
}

void cChallengeWeakestLink::OnPass(uint32_t ePlayer, uint32_t uCheckpoint)
{
    const double t = GetGameTime();
    const uint32_t n = m_auCheckpoints.GetSize();
    // The stored value is the index of the checkpoint expected next, so reaching the last index
    // completes the lap.
    const bool bLapLine = m_auPlayerCheckpoint[ePlayer] == n - 1;
    double tLap = 0.0;
    if (bLapLine)
    {
        tLap = t - m_atLapStart[ePlayer];
        m_atLapStart[ePlayer] = t;
        m_auLaps[ePlayer] += 1;
        // When the list starts and ends with the same checkpoint, this crossing also serves as the
        // first of the new lap. Ids 7, 8, 9, 7 continue at index 1, while 7, 8, 9 continue at
        // index 0.
        m_auPlayerCheckpoint[ePlayer] = m_auCheckpoints[0] == m_auCheckpoints[n - 1] ? 1 : 0;
    }
    else
    {
        m_auPlayerCheckpoint[ePlayer] += 1;
    }
    // The score is the time of the latest pass, and must be stored before the position is updated
    // from it.
    m_afPlayerScores[ePlayer] = static_cast<float>(t - GetManagerStartTime());
    UpdatePlayerPosition(ePlayer);
    bool bCompleted = false;
    bool bEnds = false;
    if (bLapLine)
    {
        bCompleted = m_auLaps[ePlayer] == m_uLapsToDo;
        const uint32_t eLast = LastDriving();
        bool bFollows = false;
        for (uint32_t u = 0; u + 1 < m_lePlayerPositions.GetSize(); ++u)
        {
            // True when the crossing player is directly ahead of the last driver. With order 2, 0,
            // 3 and 3 last, a crossing by 0 puts 3 out, but one by 2 does not.
            bFollows |= m_lePlayerPositions[u] == ePlayer && m_lePlayerPositions[u + 1] == eLast;
        }
        if (eLast == ePlayer)
        {
            // The last driver has crossed the line himself, as a lone player does at the end of
            // his lap, and this ends the challenge.
            bEnds = true;
        }
        else if (bFollows)
        {
            Eliminate(eLast);
            // The lapped ones go with him, the crossing player too when the leader has finished:
            // with nobody left driving the challenge ends as well.
            bEnds = CountDriving() <= 1;
        }
    }
    // Sent after the elimination, so the final flag of the lap message below can already reflect
    // whether the challenge ends.
    SendValidation(ePlayer, E_CHALLENGE_VALIDATION_RACE_CHECKPOINT, static_cast<float>(uCheckpoint),
                   0.0f, !bLapLine);
    if (bLapLine)
    {
        SendValidation(ePlayer, E_CHALLENGE_VALIDATION_LAP, static_cast<float>(m_auLaps[ePlayer]),
                       static_cast<float>(tLap), !bCompleted && !bEnds);
    }
    if (bCompleted)
    {
        // Completing the laps takes the player out of driving, but the others go on unless bEnds
        // is set.
        m_pPlayerManager->SetPlayerState(ePlayer, E_PLAYER_STATE_OUT);
        SendValidation(ePlayer, E_CHALLENGE_VALIDATION_FINISH,
                       static_cast<float>(GetPlayerRank(ePlayer)), m_afPlayerScores[ePlayer], true);
    }
    if (bEnds)
    {
        // Left to the end, so the messages of this pass go out before the challenge is closed.
        OnTimeLimit();
    }
}
