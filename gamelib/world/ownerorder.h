#pragma once
#include "lcglobals.h" // LC_TRACE
#include "sorder.h"    // sOrderOwner

constexpr int32_t k_OWNER_TEAM_NONE = 8; // order 95 to a team's object: no team

// Order 95's owner names one of the eight players or teams, or none (iNone: 8 for a team, 9 for
// a player); another value, from a peer that may lie, is traced and refused.
inline bool IsOwnerInRange(const sOrderOwner* pOrder, int32_t iNone)
{
    if (pOrder->m_iOwner >= 0 && pOrder->m_iOwner <= iNone)
    {
        return true;
    }
    LC_TRACE("order 95 refused: owner %d", pOrder->m_iOwner);
    return false;
}
