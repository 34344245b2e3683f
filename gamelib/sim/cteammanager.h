#pragma once
#include <cstdint>

#include "globalsbase.h" // E_PLAYER_TEAMS, held by value

// Assigns the eight player slots to teams on the server: a layout of seats (one default team
// per seat), the current team of every slot and which slots hold a player. Owned by the player
// manager for the life of the server simulation. Main thread only.
class cTeamManager
{
public:
    static constexpr uint32_t k_SLOTS = 8;

    cTeamManager() { Reset(); }
    // 8 teams of one seat, default seat teams 0..7, current = defaults, no player.
    void Reset();
    // Before a new game: the seat layout and the current teams go back to their initial
    // values, so a team chosen in one game is not carried into the next; the players stay.
    void ResetGame();
    E_PLAYER_TEAMS AddPlayer(uint32_t uPlayer); // marks the slot; its current team
    void RemovePlayer(uint32_t uPlayer);        // clears the slot's mark, then rebalances
    // Every team below the count named at most seats-per-team times, none at or above it.
    bool IsBalanced(const E_PLAYER_TEAMS* pTeams) const;
    E_PLAYER_TEAMS SwitchTeam(uint32_t uPlayer, bool bUp); // the player's team afterwards
    void Rebalance();
    int32_t ChooseSeat(const bool* pSeatUsed) const; // a free seat, -1 when none
    E_PLAYER_TEAMS GetTeam(uint32_t uPlayer) const { return m_aeTeams[uPlayer % k_SLOTS]; }
    bool HasPlayer(uint32_t uPlayer) const { return m_abPlayerExist[uPlayer % k_SLOTS]; }

private:
    void ResetTeamsToDefaults();

    uint32_t m_uTeamCount = 8;
    uint32_t m_uSeatsPerTeam = 1;
    E_PLAYER_TEAMS m_aeSeatTeams[k_SLOTS];
    E_PLAYER_TEAMS m_aeTeams[k_SLOTS];
    bool m_abPlayerExist[k_SLOTS] = {};
    bool m_bChallengeInit = false; // no layout but the reset one is ever installed
};
