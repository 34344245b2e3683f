/*
 * Turns contacts between a car and a treasure into team points, and ends the game when the count
 * of treasures left reaches zero. Contacts found during DispatchCollisions go through CarPickUp to
 * OnCarTouchTreasure, which only marks the treasure, counts a find for the team and sends the
 * order that hides it. ProcessCollisions then pays the step's finds to the team's members in play
 * and clears them. The treasure ids and their taken marks are parallel arrays, so whatever adds or
 * removes an entry must touch both. Reset has to run after the treasures are registered, because
 * it sets the count of those left.
 */
#include "cchallengetreasurehunt.h"

#include "cengines.h"
#include "cplayermanager.h"
#include "cresidentpickup.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "globalsbase.h"
#include "lcglobals.h"
#include "lcstring.h"
#include "sorder.h"

struct cChallengeTreasureHuntCallbacks
{
    static bool CarPickUp(uint32_t uCar, uint32_t uPickUp, const sCollisionReport* pReport,
                          cCollisionDispatcher* pSelf)
    {
        cChallengeTreasureHunt* p = static_cast<cChallengeTreasureHunt*>(pSelf);
        // The base reaction goes first, and a true result from it means that the contact never
        // reaches the treasure rules.
        if (p->m_pfnBasePickUp != nullptr && p->m_pfnBasePickUp(uCar, uPickUp, pReport, pSelf))
        {
            return true; // a defi or achievement marker
        }
        return p->OnCarTouchTreasure(uCar, uPickUp, pReport);
    }
};

cChallengeTreasureHunt::~cChallengeTreasureHunt()
{
    m_auTreasures.FreeStorage();
    m_abTaken.FreeStorage();
}

void cChallengeTreasureHunt::Init(cWorldAccess* pWorldAccess, cEngines* pEngines,
                                  cServerSim* pServerSim, cPlayerManager* pPlayerManager,
                                  cClientSim* pClientSim)
{
    cChallenge::Init(pWorldAccess, pEngines, pServerSim, pPlayerManager, pClientSim);
    m_uTreasuresLeft = 0;
    for (uint32_t& rFinds : m_auTeamFinds)
    {
        rFinds = 0;
    }
    // The treasure reaction stands in for the base's car/pick-up entry and calls it first.
    m_pfnBasePickUp = m_aCallbacks[E_RESIDENT_CAR][E_RESIDENT_PICKUP].m_pfnCallback;
    // The base entry is saved before this overwrite: read afterwards, it would be CarPickUp
    // itself, which would then call itself without end. The same function serves both orders of
    // the pair, with only the flag differing.
    m_aCallbacks[E_RESIDENT_CAR][E_RESIDENT_PICKUP] = {&cChallengeTreasureHuntCallbacks::CarPickUp,
                                                       false};
    m_aCallbacks[E_RESIDENT_PICKUP][E_RESIDENT_CAR] = {&cChallengeTreasureHuntCallbacks::CarPickUp,
                                                       true};
}

void cChallengeTreasureHunt::Close()
{
    m_auTreasures.FreeStorage();
    m_abTaken.FreeStorage();
    cChallenge::Close();
}

// Does not raise m_uTreasuresLeft. Until the next Reset counts the list, a new treasure can be
// touched without being counted as left.
void cChallengeTreasureHunt::AddTreasure(uint32_t uID)
{
    m_auTreasures.Add(uID);
    m_abTaken.Add(0);
}

// Linear search that gives the first match, or -1 for an id that is not a registered treasure.
// RemoveObject relies on -1 to hand other objects to the base.
int32_t cChallengeTreasureHunt::IndexOf(uint32_t uID) const
{
    for (uint32_t u = 0; u < m_auTreasures.GetSize(); ++u)
    {
        if (m_auTreasures[u] == uID)
        {
            return static_cast<int32_t>(u);
        }
    }
    return -1;
}

bool cChallengeTreasureHunt::OnCarTouchTreasure(uint32_t uCar, uint32_t uPickUp,
                                                const sCollisionReport* pReport)
{
    const cResidentPickUp* pPickUp =
        dynamic_cast<const cResidentPickUp*>(m_pWorldAccess->GetResident(uPickUp));
    // The cast gives null both for a missing resident and for one of another class, so this one
    // test covers both.
    if (pPickUp == nullptr || pPickUp->GetRole() != k_PICKUP_TREASURE)
    {
        return false;
    }
    const uint32_t ePlayer = PlayerTouching(uCar, pPickUp->GetMainObjectID(), pReport);
    if (ePlayer >= k_MAX_PLAYERS)
    {
        return false;
    }
    // A treasure already hidden by these rules (a second car, or a touch before the hide
    // reached the world) counts no more.
    const int32_t iIndex = IndexOf(uPickUp);
    // The test for zero left also protects the unsigned subtraction below from wrapping.
    if (iIndex < 0 || m_abTaken[static_cast<uint32_t>(iIndex)] != 0 || m_uTreasuresLeft == 0)
    {
        return false;
    }
    const int32_t iTeam = GetTeam(ePlayer);
    // The team becomes an index into m_auTeamFinds, so a player without a valid team takes nothing
    // and the treasure stays available.
    if (iTeam < 0 || iTeam >= static_cast<int32_t>(k_MAX_PLAYERS))
    {
        return false;
    }
    m_abTaken[static_cast<uint32_t>(iIndex)] = 1;
    // Only counted here; points wait for ProcessCollisions, so several finds in one step give each
    // player a single message.
    m_auTeamFinds[iTeam] += 1;
    m_uTreasuresLeft -= 1;
    SendToResident(NewOrderOf<sOrderPickUpTaken>(uPickUp));
    return true;
}

void cChallengeTreasureHunt::ProcessCollisions()
{
    if (m_eStatus == E_CHALLENGE_STATUS_READY)
    {
        return;
    }
    DispatchCollisions();
    // Callbacks have run since the first test, so the status is read again and nothing is scored
    // if the challenge is back to ready.
    if (m_eStatus == E_CHALLENGE_STATUS_READY)
    {
        return;
    }
    const uint32_t uLeft = m_uTreasuresLeft;
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        const int32_t iTeam = GetTeam(e);
        const uint32_t n =
            iTeam >= 0 && iTeam < static_cast<int32_t>(k_MAX_PLAYERS) ? m_auTeamFinds[iTeam] : 0;
        const int32_t iState = GetPlayerState(e);
        if (n == 0 || (iState != E_PLAYER_STATE_WAITING && iState != E_PLAYER_STATE_PLAYING))
        {
            continue;
        }
        // Every member gets the full number, not a share: a team of two that finds 3 treasures in
        // a step gains 3 points for each player.
        m_afPlayerScores[e] += static_cast<float>(n);
        // The position is updated from the new score before the rank is read for the message.
        UpdatePlayerPosition(e);
        SendValidation(e, E_CHALLENGE_VALIDATION_POINT, static_cast<float>(GetPlayerRank(e)),
                       m_afPlayerScores[e], uLeft != 0);
    }
    if (uLeft == 0)
    {
        // Comes after the point messages, so the last find is scored before the game ends.
        OnTimeLimit();
    }
    // Finds belong to a single step; left in place they would be paid again in the next one.
    for (uint32_t& rFinds : m_auTeamFinds)
    {
        rFinds = 0;
    }
}

void cChallengeTreasureHunt::Reset(bool bPartial)
{
    cChallenge::Reset(bPartial);
    for (uint32_t u = 0; u < m_auTreasures.GetSize(); ++u)
    {
        const cResidentPickUp* pPickUp =
            dynamic_cast<const cResidentPickUp*>(m_pWorldAccess->GetResident(m_auTreasures[u]));
        // Either sign is enough: the order that hides a treasure may not have reached the world
        // yet, in which case IsTaken is still false while the mark is set.
        if ((pPickUp != nullptr && pPickUp->IsTaken()) || m_abTaken[u] != 0)
        {
            SendToResident(NewOrderOf<sOrder104>(m_auTreasures[u]));
        }
        m_abTaken[u] = 0;
    }
    m_uTreasuresLeft = m_auTreasures.GetSize();
}

bool cChallengeTreasureHunt::RemoveObject(uint32_t uID)
{
    const int32_t iIndex = IndexOf(uID);
    if (iIndex < 0)
    {
        return cChallenge::RemoveObject(uID);
    }
    const uint32_t u = static_cast<uint32_t>(iIndex);
    // A taken treasure has already left the count. With 5 treasures and 2 taken, 3 are left:
    // removing a taken one keeps 3, removing a shown one gives 2.
    if (m_abTaken[u] == 0 && m_uTreasuresLeft > 0)
    {
        m_uTreasuresLeft -= 1;
    }
    // The same index goes from both arrays, so the later treasures keep their own marks.
    m_auTreasures.RemoveRange(u, u + 1);
    m_abTaken.RemoveRange(u, u + 1);
    DestroyChallengeResident(uID);
    return true;
}

bool cChallengeTreasureHunt::CheckValidity(lcStringAlloc& rError)
{
    return CheckNeeds({{m_auTreasures.GetSize() != 0, "Missing treasures"},
                       {m_uGameAreaID != 0, "Missing game area"}},
                      rError);
}

void cChallengeTreasureHunt::GetScoring(sChallengeScoring& rScoring)
{
    const int32_t iCount = static_cast<int32_t>(m_auTreasures.GetSize());
    rScoring.m_iCount = iCount;
    for (int32_t& rValue : rScoring.m_aiValues)
    {
        rValue = 0;
    }
    rScoring.m_aiValues[8] = iCount;
    rScoring.m_bShowScores = true;
    rScoring.m_eRankingKind = E_CHAMPION_TYPES::E_CHAMPION_TYPE_TIME;
    rScoring.m_bBiggerIsBetter = false;
    rScoring.m_bCarResetsAllowed = true;
    rScoring.m_iResultType = 2;
}

// The index skips taken treasures: with marks 0, 1, 0, 0, index 1 gives the third treasure. It
// must be below GetHitObjectsNumber; otherwise the assertion is reached and the result is 0.
uint32_t cChallengeTreasureHunt::GetHitObject(uint32_t& rOut, uint32_t uIndex)
{
    rOut = 0;
    uint32_t uShown = 0;
    for (uint32_t u = 0; u < m_auTreasures.GetSize(); ++u)
    {
        if (m_abTaken[u] != 0)
        {
            continue;
        }
        if (uShown == uIndex)
        {
            rOut = m_auTreasures[u];
            return rOut;
        }
        ++uShown;
    }
    LC_ASSERT(false, "_Index<m_CurrentSize");
    return rOut;
}

// Equal scores count as ahead in both directions. The mask keeps the indices within 0 to 7.
bool cChallengeTreasureHunt::IsAhead(uint32_t eA, uint32_t eB)
{
    return m_afPlayerScores[eA & 7] >= m_afPlayerScores[eB & 7];
}
