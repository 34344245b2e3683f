/*
 * Counts lives per player and per team, takes one when a car leaves the game area, and closes a
 * team when its lives run out. Reset hands out the lives; Update then runs LifeStep, where
 * LoseLife charges the leavers and CheckTeams closes teams at zero, and lastly sends due respawns.
 * A player's score is his remaining lives, while ranking compares the team totals. The sign of
 * m_atRespawnTime carries state: zero or above is the time a life was lost with the respawn
 * pending, below zero is the negated time from which protection runs.
 */
#include "cchallengedeathmatch.h"

#include "cdatabank.h"
#include "cengines.h"
#include "cplayermanager.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "globalsbase.h"
#include "lcstring.h"
#include "srequestbase.h"

void cChallengeDeathMatch::Init(cWorldAccess* pWorldAccess, cEngines* pEngines,
                                cServerSim* pServerSim, cPlayerManager* pPlayerManager,
                                cClientSim* pClientSim)
{
    cChallenge::Init(pWorldAccess, pEngines, pServerSim, pPlayerManager, pClientSim);
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        m_atRespawnTime[u] = -GetGameTime();
        m_aiTeamLives[u] = -1;
    }
}

int32_t cChallengeDeathMatch::TeamLives(uint32_t ePlayer) const
{
    const int32_t eTeam = GetTeam(ePlayer);
    // Players without a valid team get -1, the value of unused and closed teams, and so rank below
    // every team with lives left.
    return eTeam >= 0 && eTeam < static_cast<int32_t>(k_MAX_PLAYERS) ? m_aiTeamLives[eTeam] : -1;
}

void cChallengeDeathMatch::Reset(bool bPartial)
{
    cChallenge::Reset(bPartial);
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        // -1 marks a team that is not taking part; 0 is kept for one that has just lost its last
        // life and waits for CheckTeams.
        m_aiTeamLives[u] = -1;
    }
    const float fLives =
        m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_fWinningParam;
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        m_afPlayerScores[u] = fLives;
        m_atRespawnTime[u] = -GetGameTime();
        const int32_t eTeam = GetTeam(u);
        if (IsInGame(u) && eTeam >= 0 && eTeam < static_cast<int32_t>(k_MAX_PLAYERS))
        {
            int32_t& rLives = m_aiTeamLives[eTeam];
            // The first member replaces the -1 instead of adding to it: with 3 lives each, two
            // members take the team from -1 to 3 and then to 6.
            rLives =
                rLives < 0 ? static_cast<int32_t>(fLives) : rLives + static_cast<int32_t>(fLives);
        }
    }
    // Ranking needs a loop of its own, since IsAhead compares team totals that are complete only
    // after every member has been added.
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        if (IsInGame(u))
        {
            UpdatePlayerPosition(u);
        }
    }
}

void cChallengeDeathMatch::Update()
{
    cChallenge::Update();
    if (m_eStatus == E_CHALLENGE_STATUS_READY || m_eStatus == E_CHALLENGE_STATUS_FINISHED)
    {
        return;
    }
    LifeStep();
    const double t = GetGameTime();
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        if (m_atRespawnTime[u] >= 0.0 && t - m_atRespawnTime[u] >= k_RESPAWN_DELAY)
        {
            // Negating the time clears the pending respawn, so the request goes out once, and
            // starts the protection at the same moment.
            m_atRespawnTime[u] = -t;
            m_pServerSim->ReceiveRequest(NewRequest(sRequest47(static_cast<uint8_t>(u))),
                                         m_pServerSim->GetLocalWorkstation());
        }
    }
}

void cChallengeDeathMatch::LifeStep()
{
    const double t = GetGameTime();
    // Without a game area nobody can leave it, so no car is tested, but the teams are still
    // checked.
    for (uint32_t u = 0; u < k_MAX_PLAYERS && m_uGameAreaID != 0; ++u)
    {
        const int32_t iState = GetPlayerState(u);
        // A player waiting for his respawn is skipped, or his car lying outside would cost a life
        // every step. For the others the sum is the time since the respawn: at 20 s with -17.5
        // stored it is 2.5 s.
        if ((iState != E_PLAYER_STATE_WAITING && iState != E_PLAYER_STATE_PLAYING) ||
            m_atRespawnTime[u] >= 0.0 || t + m_atRespawnTime[u] < k_PROTECTION)
        {
            continue;
        }
        const cResident* pCar =
            m_pWorldAccess->GetResident(m_pPlayerManager->GetPlayerData(u).m_uCarID);
        if (pCar != nullptr && IsOutOfGameArea(pCar->GetMatrix().GetPosition()))
        {
            LoseLife(u);
        }
    }
    CheckTeams();
}

void cChallengeDeathMatch::RankOtherTeams(uint32_t ePlayer)
{
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        const int32_t iState = GetPlayerState(u);
        // The state test is a range, so it depends on the order of the enum values from waiting to
        // disconnected.
        if (GetTeam(u) != GetTeam(ePlayer) && iState >= E_PLAYER_STATE_WAITING &&
            iState <= E_PLAYER_STATE_DISCONNECTED)
        {
            UpdatePlayerPosition(u);
        }
    }
}

void cChallengeDeathMatch::LoseLife(uint32_t ePlayer)
{
    const int32_t eTeam = GetTeam(ePlayer) & 7;
    // The team total must drop before the positions are updated below, because IsAhead ranks by
    // it.
    m_aiTeamLives[eTeam] -= 1;
    m_afPlayerScores[ePlayer] -= 1.0f;
    RankOtherTeams(ePlayer);
    SendValidation(ePlayer, E_CHALLENGE_VALIDATION_POINT,
                   static_cast<float>(GetPlayerRank(ePlayer)), m_afPlayerScores[ePlayer],
                   m_aiTeamLives[eTeam] != 0);
    if (m_afPlayerScores[ePlayer] <= 0.0f)
    {
        m_pPlayerManager->SetPlayerState(ePlayer, E_PLAYER_STATE_OUT);
        // The time is kept now, but the final result goes out only when the whole team is closed,
        // which may be much later if team mates still have lives.
        m_atFinishTimes[ePlayer] = GetGameTime();
    }
    else
    {
        m_atRespawnTime[ePlayer] = GetGameTime();
    }
}

void cChallengeDeathMatch::CheckTeams()
{
    bool bClosed = false;
    for (uint32_t eTeam = 0; eTeam < k_MAX_PLAYERS; ++eTeam)
    {
        if (m_aiTeamLives[eTeam] != 0)
        {
            continue;
        }
        for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
        {
            if (GetTeam(u) == static_cast<int32_t>(eTeam) &&
                GetPlayerState(u) == E_PLAYER_STATE_OUT && m_atFinishTimes[u] >= 0.0)
            {
                SendValidation(
                    u, E_CHALLENGE_VALIDATION_FINISH, static_cast<float>(GetPlayerRank(u)),
                    static_cast<float>(m_atFinishTimes[u] - GetManagerStartTime()), true);
                // Clearing the time keeps the final result from being sent a second time.
                m_atFinishTimes[u] = -1.0;
            }
        }
        // Moving from 0 to -1 makes each team close only once.
        m_aiTeamLives[eTeam] = -1;
        bClosed = true;
    }
    // The end is examined only after a team has closed, so a game with a single team is not over
    // at its first step.
    if (bClosed)
    {
        EndCheck();
    }
}

void cChallengeDeathMatch::EndCheck()
{
    if (m_eStatus == E_CHALLENGE_STATUS_FINISHED)
    {
        return;
    }
    const int32_t eRaceMode =
        m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_eRaceMode.Get();
    if (eRaceMode != E_RACEMODES::E_RACEMODE_TIME_ATTACK)
    {
        uint32_t uAlive = 0;
        for (int32_t iLives : m_aiTeamLives)
        {
            uAlive += iLives > 0 ? 1 : 0;
        }
        // Outside time attack, play goes on while two teams have lives: with totals 4, 0 and 2 it
        // continues, with 4, -1 and -1 it ends.
        if (uAlive >= 2)
        {
            return;
        }
    }
    else
    {
        // In time attack the number of teams does not matter; the game lasts as long as anyone is
        // waiting or playing.
        for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
        {
            const int32_t iState = GetPlayerState(u);
            if (iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING)
            {
                return;
            }
        }
    }
    OnTimeLimit();
}

void cChallengeDeathMatch::OnPlayerDisconnected(uint32_t ePlayer)
{
    if (ePlayer >= k_MAX_PLAYERS)
    {
        return;
    }
    const int32_t eTeam = GetTeam(ePlayer) & 7;
    // All lives the leaver still had go with him: a team of 5 losing a player with 2 keeps 3. If
    // that brings it to 0, CheckTeams below closes it at once.
    m_aiTeamLives[eTeam] -= static_cast<int32_t>(m_afPlayerScores[ePlayer]);
    m_afPlayerScores[ePlayer] = 0.0f;
    RankOtherTeams(ePlayer);
    SendValidation(ePlayer, E_CHALLENGE_VALIDATION_POINT,
                   static_cast<float>(GetPlayerRank(ePlayer)), 0.0f, false);
    CheckTeams();
}

bool cChallengeDeathMatch::CheckValidity(lcStringAlloc& rError)
{
    return CheckNeeds({{m_uGameAreaID != 0, "Missing game area"}}, rError);
}

void cChallengeDeathMatch::GetScoring(sChallengeScoring& rScoring)
{
    const float fLives =
        m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_fWinningParam;
    // The fraction is dropped, so 3.5 reports 3; zero, negative and not-a-number values report 0.
    rScoring.m_iCount = fLives > 0.0f ? static_cast<int32_t>(static_cast<uint32_t>(fLives)) : 0;
    for (int32_t& rValue : rScoring.m_aiValues)
    {
        rValue = 0;
    }
    rScoring.m_bShowScores = true;
    rScoring.m_eRankingKind = E_CHAMPION_TYPES::E_CHAMPION_TYPE_SCORE;
    rScoring.m_bBiggerIsBetter = true;
    rScoring.m_bCarResetsAllowed = false;
    rScoring.m_iResultType = 0;
}

bool cChallengeDeathMatch::IsAhead(uint32_t eA, uint32_t eB)
{
    // Team mates always compare as equal, and on equal totals each player counts as ahead of the
    // other.
    return TeamLives(eA) >= TeamLives(eB);
}
