/*
 * Plays a race between a running and a chasing team on top of the lap race base. Contacts of cars
 * with checkpoints reach a callback that lets through the expected passes of runners, and OnPass
 * then moves the player's checkpoint index, laps and score. Reset names the chasers as winners in
 * advance and a runner who completes the laps overturns that. IsAhead reads the winner, so it must
 * be settled before OnTimeLimit updates the positions and finishes the game.
 */
#include "cchallengeduel.h"

#include "cdatabank.h"
#include "cengines.h"
#include "cplayermanager.h"
#include "globalsbase.h"
#include "lcglobals.h"

struct cChallengeDuelCallbacks
{
    static bool CarCheckpoint(uint32_t uCar, uint32_t uCheckpoint, const sCollisionReport* pReport,
                              cCollisionDispatcher* pSelf)
    {
        cChallengeDuel* p = static_cast<cChallengeDuel*>(pSelf);
        const uint32_t ePlayer = p->m_pPlayerManager->GetPlayerFromCar(uCar);
        // The range test comes first, because OnPass indexes the per-player arrays with this
        // number unchecked.
        if (ePlayer >= cChallenge::k_MAX_PLAYERS || !p->IsRunner(ePlayer) ||
            !p->IsExpectedPass(ePlayer, uCar, uCheckpoint, pReport))
        {
            return false;
        }
        p->OnPass(ePlayer, uCheckpoint);
        return true;
    }
};

void cChallengeDuel::Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
                          cPlayerManager* pPlayerManager, cClientSim* pClientSim)
{
    // The base goes first, so the two table entries set below replace whatever it left in those
    // slots. Both orders of the pair lead to one function, which takes the car as its first
    // argument.
    cChallengeRace::Init(pWorldAccess, pEngines, pServerSim, pPlayerManager, pClientSim);
    m_eWinnerTeam = E_PLAYER_TEAMS::E_PLAYER_TEAM_NONE;
    m_eRunnerTeam = E_PLAYER_TEAMS::E_PLAYER_TEAM_1;
    m_eChaserTeam = E_PLAYER_TEAMS::E_PLAYER_TEAM_2;
    m_aCallbacks[E_RESIDENT_CAR][E_RESIDENT_CHECKPOINT] = {&cChallengeDuelCallbacks::CarCheckpoint,
                                                           false};
    m_aCallbacks[E_RESIDENT_CHECKPOINT][E_RESIDENT_CAR] = {&cChallengeDuelCallbacks::CarCheckpoint,
                                                           true};
}

void cChallengeDuel::Reset(bool bPartial)
{
    cChallengeRace::Reset(bPartial);
    const sRaceParams& rRace = m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams;
    // A negative round count becomes 0; cast directly, -1 would turn into 4294967295 laps.
    m_uLapsToDo = rRace.m_iRounds > 0 ? static_cast<uint32_t>(rRace.m_iRounds) : 0;
    m_tTimeCap = rRace.m_fWinningParam;
    m_eWinnerTeam = m_eChaserTeam;
}

void cChallengeDuel::Start(uint32_t ePlayer)
{
    m_eStatus = E_CHALLENGE_STATUS_STARTED;
    // The index names the next checkpoint due, so a runner at 0 moves on to 1. Chasers have no lap
    // clock or index to start.
    if (ePlayer < k_MAX_PLAYERS && IsRunner(ePlayer))
    {
        m_atLapStart[ePlayer] = GetGameTime();
        m_auPlayerCheckpoint[ePlayer] += 1; // the start counts as passed
    }
}

bool cChallengeDuel::CheckPlayerCars(sGameParams& rParams)
{
    bool bChanged = false;
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        sPlayerInfo& rInfo = rParams.sPlayers[u].m_sPlayerInfo;
        if (!rInfo.m_bActive)
        {
            continue;
        }
        const E_CAR_TYPES eType = rInfo.m_eTeam.Get() == m_eRunnerTeam
                                      ? rParams.m_sRaceParams.m_eCarType
                                      : E_CAR_TYPES(E_CAR_TYPES::E_CAR_TYPE_RACE);
        const E_CARS eCar = GetCountryCar(rInfo.eCountry, eType);
        // Only a differing car is written, so the result tells the caller whether rParams was
        // altered.
        if (eCar.Get() != rInfo.eCar.Get())
        {
            rInfo.eCar = eCar;
            bChanged = true;
        }
    }
    return bChanged;
}

void cChallengeDuel::GetRespawnPoint(uint32_t ePlayer, uint32_t& rResident)
{
    rResident = 0;
    if (ePlayer >= k_MAX_PLAYERS || !IsRunner(ePlayer) || m_auCheckpoints.GetSize() == 0)
    {
        return;
    }
    // The respawn is the entry before the next one due: index 3 gives entry 2, while index 0, with
    // nothing passed yet, gives entry 0.
    const uint32_t uNext = m_auPlayerCheckpoint[ePlayer];
    LC_ASSERT(m_auCheckpoints.GetSize() > uNext,
              "m_auCheckpoints.size() > m_auPlayerCheckpoint[ePlayer]");
    if (uNext < m_auCheckpoints.GetSize())
    {
        rResident = m_auCheckpoints[uNext == 0 ? 0 : uNext - 1];
    }
}

void cChallengeDuel::OnTimeLimit()
{
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        const int32_t iState = GetPlayerState(u);
        // This range test relies on the order of the state enum: a state inserted between waiting
        // and disconnected would be included too.
        if (iState >= E_PLAYER_STATE_WAITING && iState <= E_PLAYER_STATE_DISCONNECTED)
        {
            UpdatePlayerPosition(u);
        }
    }
    FinishChallenge();
}

void cChallengeDuel::GetScoring(sChallengeScoring& rScoring)
{
    const int32_t iRounds = m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_iRounds;
    rScoring.m_iCount = iRounds;
    for (int32_t& rValue : rScoring.m_aiValues)
    {
        rValue = 0;
    }
    rScoring.m_bShowScores = true;
    rScoring.m_eRankingKind = E_CHAMPION_TYPES::E_CHAMPION_TYPE_TIME;
    rScoring.m_bBiggerIsBetter = true;
    rScoring.m_bCarResetsAllowed = true;
    rScoring.m_iResultType = 0;
}

bool cChallengeDuel::IsAhead(uint32_t eA, uint32_t eB)
{
    const int32_t eTeamA = GetTeam(eA);
    // Team mates are each ahead of the other, which makes them tie; this is not a strict order.
    return eTeamA == GetTeam(eB) || eTeamA == m_eWinnerTeam;
}

void cChallengeDuel::OnPass(uint32_t ePlayer, uint32_t uCheckpoint)
{
    const double t = GetGameTime();
    const uint32_t n = m_auCheckpoints.GetSize();
    // Read before the index moves: with 4 checkpoints, index 3 is the lap line.
    const bool bLapLine = m_auPlayerCheckpoint[ePlayer] == n - 1;
    bool bCompleted = false;
    double tLap = 0.0;
    if (bLapLine)
    {
        tLap = t - m_atLapStart[ePlayer];
        m_atLapStart[ePlayer] = t;
        m_auLaps[ePlayer] += 1;
        bCompleted = m_auLaps[ePlayer] == m_uLapsToDo;
        if (bCompleted)
        {
            m_pPlayerManager->SetPlayerState(ePlayer, E_PLAYER_STATE_OUT);
            m_atFinishTimes[ePlayer] = t;
        }
        // When the first and last entries are the same checkpoint, this pass also serves as entry
        // 0, so a lap over 4 entries runs 1, 2, 3. Otherwise entry 0 has to be passed again.
        m_auPlayerCheckpoint[ePlayer] = m_auCheckpoints[0] == m_auCheckpoints[n - 1] ? 1 : 0;
    }
    else
    {
        m_auPlayerCheckpoint[ePlayer] += 1;
    }
    m_afPlayerScores[ePlayer] = static_cast<float>(t - GetManagerStartTime());
    SendValidation(ePlayer, E_CHALLENGE_VALIDATION_RACE_CHECKPOINT, static_cast<float>(uCheckpoint),
                   0.0f, !bLapLine);
    if (bLapLine)
    {
        SendValidation(ePlayer, E_CHALLENGE_VALIDATION_LAP, static_cast<float>(m_auLaps[ePlayer]),
                       static_cast<float>(tLap), !bCompleted);
    }
    if (!bCompleted)
    {
        return;
    }
    uint32_t uDone = 0;
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        uDone += IsRunner(u) && m_auLaps[u] == m_uLapsToDo ? 1 : 0;
    }
    if (uDone > 0)
    {
        // One runner with all laps done is enough. The winner is set before the call, since the
        // ranking depends on it.
        m_eWinnerTeam = m_eRunnerTeam;
        OnTimeLimit();
    }
}
