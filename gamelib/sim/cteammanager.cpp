/*
 * Assigns eight player slots to teams and moves players between teams under a per-team seat limit.
 * Empty slots carry a team too, so a joining player uses the one already there. Adding a player
 * only marks the slot, while removing one or changing a team runs Rebalance, which reads those
 * marks and teams and so must come after their update.
 */
#include "cteammanager.h"

#include "lcglobals.h"

void cTeamManager::Reset()
{
    m_uTeamCount = k_SLOTS;
    m_uSeatsPerTeam = 1;
    for (uint32_t u = 0; u < k_SLOTS; ++u)
    {
        m_aeSeatTeams[u] = E_PLAYER_TEAMS(static_cast<int32_t>(u));
        m_abPlayerExist[u] = false;
    }
    // Copies the seat teams, so the loop above must have filled them first.
    ResetTeamsToDefaults();
    m_bChallengeInit = false;
}

void cTeamManager::ResetGame()
{
    m_uTeamCount = k_SLOTS;
    m_uSeatsPerTeam = 1;
    for (uint32_t u = 0; u < k_SLOTS; ++u)
    {
        m_aeSeatTeams[u] = E_PLAYER_TEAMS(static_cast<int32_t>(u));
    }
    ResetTeamsToDefaults();
}

void cTeamManager::ResetTeamsToDefaults()
{
    for (uint32_t u = 0; u < k_SLOTS; ++u)
    {
        m_aeTeams[u] = m_aeSeatTeams[u];
    }
}

E_PLAYER_TEAMS cTeamManager::AddPlayer(uint32_t uPlayer)
{
    const uint32_t ePlayer = uPlayer % k_SLOTS;
    LC_ASSERT(!m_abPlayerExist[ePlayer]);
    m_abPlayerExist[ePlayer] = true;
    return m_aeTeams[ePlayer];
}

void cTeamManager::RemovePlayer(uint32_t uPlayer)
{
    m_abPlayerExist[uPlayer % k_SLOTS] = false;
    Rebalance();
}

bool cTeamManager::IsBalanced(const E_PLAYER_TEAMS* pTeams) const
{
    uint32_t auCount[k_SLOTS] = {};
    for (uint32_t u = 0; u < k_SLOTS; ++u)
    {
        const int32_t iTeam = pTeams[u];
        // The range check comes first because the team indexes auCount below.
        if (iTeam < 0 || static_cast<uint32_t>(iTeam) >= m_uTeamCount)
        {
            return false;
        }
        if (++auCount[iTeam] > m_uSeatsPerTeam)
        {
            return false;
        }
    }
    return true;
}

E_PLAYER_TEAMS cTeamManager::SwitchTeam(uint32_t uPlayer, bool bUp)
{
    const uint32_t ePlayer = uPlayer % k_SLOTS;
    LC_ASSERT(m_bChallengeInit);
    LC_ASSERT(m_abPlayerExist[ePlayer]);
    // The search loop below stops only at a team with room or back at the player's own team, so
    // that team must lie below the team count.
    if (!IsBalanced(m_aeTeams))
    {
        LC_ERROR("error on team , reset teams before switch");
        ResetTeamsToDefaults();
    }
    uint32_t auPlayers[k_SLOTS] = {};
    for (uint32_t u = 0; u < k_SLOTS; ++u)
    {
        // Only occupied slots count, so a team held by an empty slot still has room.
        if (m_abPlayerExist[u])
        {
            ++auPlayers[m_aeTeams[u] % k_SLOTS];
        }
    }
    const uint32_t uOwn = static_cast<uint32_t>(m_aeTeams[ePlayer].Get()) % k_SLOTS;
    uint32_t uTeam = uOwn;
    do
    {
        // With 8 teams, up from 7 gives 0 and down from 0 gives (0 + 8 - 1) % 8 = 7; adding the
        // count first keeps the unsigned value from dropping below zero.
        uTeam = bUp ? (uTeam + 1) % m_uTeamCount : (uTeam + m_uTeamCount - 1) % m_uTeamCount;
    } while (uTeam != uOwn && auPlayers[uTeam] >= m_uSeatsPerTeam);
    // Back at the start: players fill every other team, so nothing changes.
    if (uTeam == uOwn)
    {
        return m_aeTeams[ePlayer];
    }
    m_aeTeams[ePlayer] = E_PLAYER_TEAMS(static_cast<int32_t>(uTeam));
    // Gives the empty slot that held the new team another seat. When a lone player in slot 0 goes
    // from team 0 to 1, slot 1 ends on team 0.
    Rebalance();
    if (!IsBalanced(m_aeTeams))
    {
        LC_ERROR("error on team switch, reset teams");
        ResetTeamsToDefaults();
    }
    return m_aeTeams[ePlayer];
}

// Players first keep a seat of their own team, then take the best other seat; empty slots
// take what is left, in index order.
void cTeamManager::Rebalance()
{
    bool abSeatUsed[k_SLOTS] = {};
    bool abPlaced[k_SLOTS] = {};
    for (uint32_t uPlayer = 0; uPlayer < k_SLOTS; ++uPlayer)
    {
        for (uint32_t uSeat = 0; m_abPlayerExist[uPlayer] && uSeat < k_SLOTS; ++uSeat)
        {
            if (!abSeatUsed[uSeat] && m_aeSeatTeams[uSeat] == m_aeTeams[uPlayer])
            {
                abSeatUsed[uSeat] = abPlaced[uPlayer] = true;
                break;
            }
        }
    }
    for (uint32_t uPlayer = 0; uPlayer < k_SLOTS; ++uPlayer)
    {
        if (m_abPlayerExist[uPlayer] && !abPlaced[uPlayer])
        {
            const int32_t iMatchIndex = ChooseSeat(abSeatUsed);
            LC_ASSERT(iMatchIndex >= 0);
            if (iMatchIndex >= 0)
            {
                abSeatUsed[iMatchIndex] = true;
            }
            abPlaced[uPlayer] = true;
        }
    }
    for (uint32_t uPlayer = 0; uPlayer < k_SLOTS; ++uPlayer)
    {
        for (uint32_t uSeat = 0; !abPlaced[uPlayer] && uSeat < k_SLOTS; ++uSeat)
        {
            if (!abSeatUsed[uSeat])
            {
                abSeatUsed[uSeat] = abPlaced[uPlayer] = true;
                m_aeTeams[uPlayer] = m_aeSeatTeams[uSeat];
            }
        }
    }
}

// Finds the team with the most free seats, the lowest number winning a tie, and returns its
// highest free seat. In the default layout with seats 0 and 1 used, teams 2 to 7 tie at one free
// seat, so seat 2 is returned.
int32_t cTeamManager::ChooseSeat(const bool* pSeatUsed) const
{
    int32_t aiMargin[k_SLOTS] = {};
    for (uint32_t uSeat = 0; uSeat < k_SLOTS; ++uSeat)
    {
        if (!pSeatUsed[uSeat])
        {
            ++aiMargin[m_aeSeatTeams[uSeat] % k_SLOTS];
        }
    }
    uint32_t uTeamToRemove = 0;
    for (uint32_t uTeam = 1; uTeam < k_SLOTS; ++uTeam)
    {
        if (aiMargin[uTeam] > aiMargin[uTeamToRemove])
        {
            uTeamToRemove = uTeam;
        }
    }
    LC_ASSERT(aiMargin[uTeamToRemove] > 0);
    for (int32_t iSeat = k_SLOTS - 1; iSeat >= 0; --iSeat)
    {
        if (!pSeatUsed[iSeat] && m_aeSeatTeams[iSeat] == static_cast<int32_t>(uTeamToRemove))
        {
            return iSeat;
        }
    }
    return -1;
}
