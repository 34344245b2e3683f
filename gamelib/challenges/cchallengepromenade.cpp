/*
 * Sets the scoring rules of free driving: times rank, lower is better, resets allowed.
 */
#include "cchallengepromenade.h"

#include "globalsbase.h"

void cChallengePromenade::GetScoring(sChallengeScoring& rScoring)
{
    rScoring.m_eRankingKind = E_CHAMPION_TYPES::E_CHAMPION_TYPE_TIME;
    rScoring.m_bBiggerIsBetter = false;
    rScoring.m_bCarResetsAllowed = true;
    rScoring.m_iResultType = 0;
}
