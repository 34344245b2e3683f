/*
 * Scores a run past gates that count once each in whatever order, ended for a player by the
 * finish. OnCheckpoint records the pass, time and rank but only flags a finisher;
 * ProcessCollisions acts on those flags after the dispatch and ends the game once the last driver
 * is in. Reset has to run before a game, since it reads the time cap and clears the passes and
 * flags.
 */
#include "cchallengeslalom.h"

#include "cdatabank.h"
#include "cengines.h"
#include "cplayermanager.h"
#include "globalsbase.h"

void cChallengeSlalom::Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
                            cPlayerManager* pPlayerManager, cClientSim* pClientSim)
{
    cChallengeFreeRide::Init(pWorldAccess, pEngines, pServerSim, pPlayerManager, pClientSim);
    for (uint8_t& rFinished : m_abFinished)
    {
        rFinished = 0;
    }
}

void cChallengeSlalom::Reset(bool bPartial)
{
    cChallenge::Reset(bPartial);
    m_tTimeCap = m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_fWinningParam;
    ClearPasses();
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        m_abFinished[u] = 0;
        if (IsInGame(u))
        {
            m_auLastCheckpoint[u] = m_uStart;
            // The start counts as a pass, hence the minus one in the value OnCheckpoint reports.
            m_auCounter[u] += 1;
        }
    }
}

void cChallengeSlalom::OnCheckpoint(uint32_t ePlayer, uint32_t uCheckpoint)
{
    const bool bFinish = uCheckpoint == m_uFinish;
    if (bFinish)
    {
        if (m_abFinished[ePlayer] != 0)
        {
            return;
        }
        m_abFinished[ePlayer] = 1;
    }
    else if (!MarkPassed(ePlayer, uCheckpoint))
    {
        return;
    }
    // The ceiling is start, gates and finish: with 5 listed gates the counter stops at 7.
    if (m_auCounter[ePlayer] < m_asCheckPoints.GetSize() + 2)
    {
        m_auCounter[ePlayer] += 1;
    }
    m_auLastCheckpoint[ePlayer] = uCheckpoint;
    // The score is written before the position update, and the rank is read after it.
    m_afPlayerScores[ePlayer] = static_cast<float>(GetGameTime() - GetManagerStartTime());
    UpdatePlayerPosition(ePlayer);
    SendValidation(ePlayer, E_CHALLENGE_VALIDATION_POINT,
                   static_cast<float>(GetPlayerRank(ePlayer)),
                   static_cast<float>(m_auCounter[ePlayer]) - 1.0f, !bFinish);
}

void cChallengeSlalom::ProcessCollisions()
{
    if (m_eStatus == E_CHALLENGE_STATUS_READY)
    {
        return;
    }
    DispatchCollisions();
    if (m_eStatus == E_CHALLENGE_STATUS_READY)
    {
        return;
    }
    bool bClosed = false;
    bool bDriving = false;
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        const int32_t iState = GetPlayerState(u);
        if (iState != E_PLAYER_STATE_WAITING && iState != E_PLAYER_STATE_PLAYING)
        {
            continue;
        }
        if (m_abFinished[u] != 0)
        {
            // The OUT state keeps this player out of later calls, so his finish time is written
            // once.
            m_pPlayerManager->SetPlayerState(u, E_PLAYER_STATE_OUT);
            m_atFinishTimes[u] = GetGameTime();
            bClosed = true;
        }
        else
        {
            bDriving = true;
        }
    }
    // Needs someone closed in this very call, so a game without players does not end here.
    if (bClosed && !bDriving && m_eStatus != E_CHALLENGE_STATUS_FINISHED)
    {
        OnTimeLimit();
    }
}

void cChallengeSlalom::GetScoring(sChallengeScoring& rScoring)
{
    rScoring.m_iCount = static_cast<int32_t>(m_asCheckPoints.GetSize()) + 1;
    for (int32_t& rValue : rScoring.m_aiValues)
    {
        rValue = 0;
    }
    rScoring.m_bShowScores = true;
    rScoring.m_eRankingKind = E_CHAMPION_TYPES::E_CHAMPION_TYPE_TIME;
    rScoring.m_bBiggerIsBetter = true;
    rScoring.m_bCarResetsAllowed = true;
    rScoring.m_iResultType = 2;
}
