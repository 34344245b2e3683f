/*
 * Decides when a local player has earned an achievement. A value fed to a rule's Check, together
 * with the data bank and the client state, moves small counters or marks until m_bAchieved turns
 * true; Check then leaves the rule alone until Reset. Three rules read the sign of the value as a
 * message: zero starts afresh, a negative value reports an event during play and a positive one is
 * a result. CreateAchievements builds the set for one player.
 */
#include "cquorvelachievement.h"

#include "cdatabank.h"
#include "cengines.h"
#include "lcmemorymanager.h"

namespace
{
// Folds missing engines and a missing data bank into one null, so the rules need a single test.
cDataBank* DataBankOf(cEngines* pEngines)
{
    return pEngines != nullptr ? pEngines->GetDataBank() : nullptr;
}

int32_t CurrentChallenge(cDataBank& rBank)
{
    return rBank.m_sGameParams.m_eChallenge;
}
} // namespace

// Recounts the profile at each call and keeps no progress of its own. States above the minimum
// count too: with (11, 2), eight challenges at state 2 and three at state 4 make 11 and unlock.
void cAchievementMedals::Check(float /*fValue*/, cEngines* pEngines,
                               const sAchievementClientState& /*rState*/)
{
    cDataBank* pBank = DataBankOf(pEngines);
    if (m_bAchieved || pBank == nullptr)
    {
        return;
    }
    const sPlayerProfile& rProfile = pBank->GetPlayerProfile(m_uLocalIndex);
    int32_t iCount = 0;
    for (int32_t iState : rProfile.m_aiChallenges)
    {
        iCount += iState >= m_iMinState ? 1 : 0;
    }
    m_bAchieved = iCount >= m_iCount;
}

// A negative value blocks the unlock until the next zero or Reset: 0 then a matching positive
// value unlocks, but 0, -1 and the same positive value does not.
void cAchievementCantPickThis::Check(float fValue, cEngines* pEngines,
                                     const sAchievementClientState& rState)
{
    cDataBank* pBank = DataBankOf(pEngines);
    if (m_bAchieved || pBank == nullptr ||
        CurrentChallenge(*pBank) != E_CHALLENGES::E_CHALLENGE_FRBISTRONIGHTRACE)
    {
        return;
    }
    if (fValue == 0.0f)
    {
        m_bMark = false;
    }
    else if (fValue < 0.0f)
    {
        m_bMark = true;
    }
    else if (!m_bMark && m_uLocalIndex < 4 && rState.m_fReferenceValue != 0.0f &&
             rState.m_fReferenceValue == rState.m_afValidatedValue[m_uLocalIndex])
    {
        // The index test keeps the read inside the four validated values, as 4 means no player
        // assigned. The floats are compared exactly, so a value merely close to the reference does
        // not count.
        m_bAchieved = true;
    }
}

// Uses the mark as cAchievementCantPickThis does, but the result is a place: only exactly 1
// unlocks, and a 2 changes neither mark nor flag.
void cAchievement8Ball::Check(float fValue, cEngines* pEngines,
                              const sAchievementClientState& /*rState*/)
{
    cDataBank* pBank = DataBankOf(pEngines);
    if (m_bAchieved || pBank == nullptr || CurrentChallenge(*pBank) != m_eChallenge)
    {
        return;
    }
    if (fValue == 0.0f)
    {
        m_bMark = false;
    }
    else if (fValue < 0.0f)
    {
        m_bMark = true;
    }
    else if (!m_bMark && fValue == 1.0f)
    {
        m_bAchieved = true;
    }
}

// The profile's five slots remember the challenges played together; the fifth new one unlocks.
void cAchievementRealFun::Check(float fValue, cEngines* pEngines,
                                const sAchievementClientState& /*rState*/)
{
    cDataBank* pBank = DataBankOf(pEngines);
    if (m_bAchieved || pBank == nullptr || !(fValue > 1.0f))
    {
        return;
    }
    const int32_t iCurrent = CurrentChallenge(*pBank);
    sPlayerProfile& rProfile = pBank->GetPlayerProfile(m_uLocalIndex);
    bool bKnown = false;
    // Slots fill from the front and E_CHALLENGE_MAX marks a free one. They live in the profile, so
    // Reset does not forget them.
    for (E_CHALLENGES& rSlot : rProfile.m_aeFunChallenges)
    {
        if (rSlot.Get() == iCurrent)
        {
            bKnown = true;
        }
        else if (rSlot.Get() == E_CHALLENGES::E_CHALLENGE_MAX)
        {
            // A free slot met once the challenge is known means the set is incomplete. With A, B
            // and three free slots, C takes the third and the fourth ends the call; with only the
            // fifth free, the loop runs out after filling it and the rule unlocks.
            if (bKnown)
            {
                return;
            }
            rSlot = E_CHALLENGES(iCurrent);
            bKnown = true;
        }
    }
    m_bAchieved = true;
}

// Needs no data bank. The count must be exactly 5 when a positive value comes, so a sixth find
// spoils the result until a zero restarts the count.
void cAchievementObjectHunt::Check(float fValue, cEngines* /*pEngines*/,
                                   const sAchievementClientState& /*rState*/)
{
    if (m_bAchieved)
    {
        return;
    }
    if (fValue == 0.0f)
    {
        m_iCount = 0;
    }
    else if (fValue < 0.0f)
    {
        ++m_iCount;
    }
    else if (m_iCount == 5)
    {
        m_bAchieved = true;
    }
}

void cAchievementLoaded::Check(float /*fValue*/, cEngines* pEngines,
                               const sAchievementClientState& rState)
{
    cDataBank* pBank = DataBankOf(pEngines);
    if (m_bAchieved || pBank == nullptr)
    {
        return;
    }
    const sPlayerProfile& rProfile = pBank->GetPlayerProfile(m_uLocalIndex);
    for (int32_t b = 0; b < 12; ++b)
    {
        if (rProfile.m_aiBonus[b] != 0)
        {
            continue;
        }
        // A bonus still at zero in the profile may be queued but not committed. With bonus 7 at
        // zero and the other eleven set, a queued entry of kind 2 for this player with id 7
        // completes the set.
        bool bPending = false;
        for (uint32_t u = 0; u < rState.m_uPendingCount && !bPending; ++u)
        {
            const sPendingUnlock& r = rState.m_pPending[u];
            bPending = r.m_iKind == 2 && r.m_iLocalPlayer == static_cast<int32_t>(m_uLocalIndex) &&
                       r.m_iId == b;
        }
        if (!bPending)
        {
            return;
        }
    }
    m_bAchieved = true;
}

// Every game start and counter reset sends a zero: two zeros without a result break the chain.
void cAchievementChainRacing::Check(float fValue, cEngines* pEngines,
                                    const sAchievementClientState& /*rState*/)
{
    cDataBank* pBank = DataBankOf(pEngines);
    if (m_bAchieved || pBank == nullptr ||
        CurrentChallenge(*pBank) != E_CHALLENGES::E_CHALLENGE_USTOYRACE)
    {
        return;
    }
    // A result sets the mark, the next zero uses it up, and a zero that finds no mark clears the
    // count. So result, 0, result gives 2, while result, 0, 0, result gives 1.
    if (fValue != 0.0f)
    {
        ++m_iCount;
        m_bMark = true;
        m_bAchieved = m_iCount >= 20;
        return;
    }
    if (!m_bMark)
    {
        m_iCount = 0;
    }
    m_bMark = false;
}

// Chains wins with the same mark as cAchievementChainRacing, but a non-zero value other than 1
// also ends the chain. Games that fail the conditions below return before the count is touched, so
// they neither extend nor break it.
void cAchievementHero::Check(float fValue, cEngines* pEngines,
                             const sAchievementClientState& rState)
{
    cDataBank* pBank = DataBankOf(pEngines);
    if (m_bAchieved || pBank == nullptr ||
        CurrentChallenge(*pBank) != E_CHALLENGES::E_CHALLENGE_USTOYCLOCK ||
        pBank->m_sGameParams.m_sRaceParams.m_iDifficulty != 3)
    {
        return;
    }
    int32_t iComputerDrivers = 0;
    for (bool bLocalPNJ : rState.m_abLocalPNJ)
    {
        iComputerDrivers += bLocalPNJ ? 1 : 0;
    }
    if (iComputerDrivers < 5)
    {
        return;
    }
    if (fValue == 0.0f)
    {
        m_iCount = m_bMark ? m_iCount : 0;
        m_bMark = false;
        return;
    }
    m_iCount = fValue == 1.0f ? m_iCount + 1 : 0;
    m_bAchieved = m_iCount >= 5;
    m_bMark = true;
}

void cAchievementUltraFastFood::Check(float fValue, cEngines* pEngines,
                                      const sAchievementClientState& /*rState*/)
{
    cDataBank* pBank = DataBankOf(pEngines);
    if (m_bAchieved || pBank == nullptr)
    {
        return;
    }
    m_bAchieved =
        CurrentChallenge(*pBank) == E_CHALLENGES::E_CHALLENGE_FRBISTRODAYRACE && fValue < 75.0f;
}

// The array index is the achievement's number, so these lines must stay in step with the
// enumeration. Entries 4 and 8 are the same rule but separate objects, each with its own count.
void CreateAchievements(cAchievement* apAchievements[E_ACHIEVEMENTS::NUMBER])
{
    apAchievements[0] = LC_NEW(cAchievementMedals)(11, 2);
    apAchievements[1] = LC_NEW(cAchievementCantPickThis)();
    apAchievements[2] = LC_NEW(cAchievement8Ball)(E_CHALLENGES::E_CHALLENGE_FRBISTROPOOL);
    apAchievements[3] = LC_NEW(cAchievementRealFun)();
    apAchievements[4] = LC_NEW(cAchievementObjectHunt)();
    apAchievements[5] = LC_NEW(cAchievementLoaded)();
    apAchievements[6] = LC_NEW(cAchievementChainRacing)();
    apAchievements[7] = LC_NEW(cAchievementMedals)(20, 3);
    apAchievements[8] = LC_NEW(cAchievementObjectHunt)();
    apAchievements[9] = LC_NEW(cAchievementMedals)(46, 4);
    apAchievements[10] = LC_NEW(cAchievementHero)();
    apAchievements[11] = LC_NEW(cAchievementUltraFastFood)();
    apAchievements[12] = LC_NEW(cAchievement8Ball)(E_CHALLENGES::E_CHALLENGE_FRBISTROBABYFOOT);
}
