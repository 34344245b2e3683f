/*
 * Runs a hunt in which teams capture candies by touch and score by holding the full set. During
 * dispatch the callback only notes, per team, the index of a touched candy; ProcessCollisions then
 * settles all notes together, so the order of contacts between teams does not decide who gets a
 * candy. Ownership lives in the candy residents: it is changed by orders through SendOwner and
 * read back with GetCandyOwner. TakeCandy awards the points and reports a win, on which EndWon
 * closes the game.
 */
#include "cchallengegetthecandies.h"

#include "cdatabank.h"
#include "cengines.h"
#include "cplayermanager.h"
#include "cresidentcandy.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "globalsbase.h"
#include "lcglobals.h"
#include "lcstring.h"
#include "sorder.h"

// A friend of the class, needed because OnTouch is private.
struct cChallengeGetTheCandiesCallbacks
{
    static bool CarCandy(uint32_t uCar, uint32_t uCandy, const sCollisionReport* pReport,
                         cCollisionDispatcher* pSelf)
    {
        return static_cast<cChallengeGetTheCandies*>(pSelf)->OnTouch(uCar, uCandy, pReport);
    }
};

cChallengeGetTheCandies::~cChallengeGetTheCandies()
{
    m_auCandies.FreeStorage();
}

void cChallengeGetTheCandies::Init(cWorldAccess* pWorldAccess, cEngines* pEngines,
                                   cServerSim* pServerSim, cPlayerManager* pPlayerManager,
                                   cClientSim* pClientSim)
{
    // The base goes first, so the table entries below replace whatever it put in these two slots.
    cChallenge::Init(pWorldAccess, pEngines, pServerSim, pPlayerManager, pClientSim);
    for (uint32_t u = 0; u < k_MAX_PLAYERS; ++u)
    {
        m_auPreviousTouch[u] = 0;
        m_auTouch[u] = 0;
    }
    m_uWinningScore = 0;
    m_aCallbacks[E_RESIDENT_CAR][E_RESIDENT_CANDY] = {&cChallengeGetTheCandiesCallbacks::CarCandy,
                                                      false};
    m_aCallbacks[E_RESIDENT_CANDY][E_RESIDENT_CAR] = {&cChallengeGetTheCandiesCallbacks::CarCandy,
                                                      true};
}

void cChallengeGetTheCandies::Close()
{
    m_auCandies.FreeStorage();
    cChallenge::Close();
}

// An index past the end, a resident that is not a candy and an owner outside 0 to 7 all come back
// as 8, so callers need to test for one value only.
int32_t cChallengeGetTheCandies::GetCandyOwner(uint32_t uIndex) const
{
    const cResidentCandy* pCandy =
        uIndex < m_auCandies.GetSize()
            ? dynamic_cast<const cResidentCandy*>(m_pWorldAccess->GetResident(m_auCandies[uIndex]))
            : nullptr;
    const int32_t iOwner = pCandy != nullptr ? pCandy->GetOwner() : k_OWNER_NONE;
    return iOwner >= 0 && iOwner < k_OWNER_NONE ? iOwner : k_OWNER_NONE;
}

bool cChallengeGetTheCandies::OnTouch(uint32_t uCar, uint32_t uCandy,
                                      const sCollisionReport* pReport)
{
    const cResidentCandy* pCandy =
        dynamic_cast<const cResidentCandy*>(m_pWorldAccess->GetResident(uCandy));
    // Candies with another role are left alone, even if a car hits them.
    if (pCandy == nullptr || pCandy->GetRole() != static_cast<int32_t>(k_CREATION_ORIGIN))
    {
        return false;
    }
    const uint32_t ePlayer = PlayerTouching(uCar, pCandy->GetMainObjectID(), pReport);
    if (ePlayer >= k_MAX_PLAYERS)
    {
        return false;
    }
    const int32_t iTeam = GetTeam(ePlayer);
    for (uint32_t u = 0; u < m_auCandies.GetSize(); ++u)
    {
        if (m_auCandies[u] == uCandy && iTeam >= 0 && iTeam < static_cast<int32_t>(k_MAX_PLAYERS))
        {
            // A team has one slot per step, shared by its members: if they touch candies 2 and 5
            // in the same step, the contact dispatched last is the one kept.
            m_auTouch[iTeam] = u;
            return true;
        }
    }
    return false;
}

void cChallengeGetTheCandies::SendOwner(uint32_t uCandy, int32_t iOwner)
{
    sOrderOwner* pOrder = NewOrderOf<sOrderOwner>(uCandy);
    // Without an order nothing is sent and the owner stays as it was.
    if (pOrder != nullptr)
    {
        pOrder->m_iOwner = iOwner;
        m_pServerSim->SendOrder(pOrder, 0);
    }
}

// The first start begins the running phase; a later one does not restart its clock.
void cChallengeGetTheCandies::Start(uint32_t ePlayer)
{
    if (m_eStatus == E_CHALLENGE_STATUS_READY || m_eStatus == E_CHALLENGE_STATUS_STARTED)
    {
        cChallenge::Start(ePlayer);
        StartRunning();
    }
}

void cChallengeGetTheCandies::ProcessCollisions()
{
    if (m_eStatus == E_CHALLENGE_STATUS_READY)
    {
        return;
    }
    DispatchCollisions();
    // The status is read again after the dispatch: if it is back at ready, the touches gathered
    // are not settled.
    if (m_eStatus == E_CHALLENGE_STATUS_READY)
    {
        return;
    }
    const uint32_t uNone = m_auCandies.GetSize();
    bool bWon = false;
    bool bEnded = false;
    for (uint32_t d = 0; d < uNone; ++d)
    {
        // The value c ends as the one team touching the candy, 8 for no team or 9 for several.
        // Teams 2 and 5 together take it from 8 to 2 and then to 9, where further teams leave it.
        int32_t c = k_OWNER_NONE;
        for (uint32_t i = 0; i < k_MAX_PLAYERS; ++i)
        {
            if (m_auTouch[i] == d)
            {
                c = c == k_OWNER_NONE ? static_cast<int32_t>(i) : k_OWNER_NONE + 1;
            }
        }
        // A candy touched by its own holder needs no order. The 9 cannot be mistaken for an owner,
        // as GetCandyOwner returns 8 at most.
        if (c == k_OWNER_NONE || c == GetCandyOwner(d))
        {
            continue;
        }
        if (c == k_OWNER_NONE + 1)
        {
            SendOwner(m_auCandies[d], k_OWNER_NONE); // contested
            continue;
        }
        // The game ends with the candy that wins it: the candies after it in the same step
        // still change hands, but nobody in play is left to score or be told, and the finish
        // is told once.
        if (m_auPreviousTouch[c] != m_auTouch[c])
        {
            TakeCandy(d, c, bWon);
            if (bWon && !bEnded)
            {
                EndWon();
                bEnded = true;
            }
        }
    }
    for (uint32_t i = 0; i < k_MAX_PLAYERS; ++i)
    {
        // The touches become the previous ones and the slots are emptied for the next dispatch;
        // the candy count is no valid index and so means none.
        m_auPreviousTouch[i] = m_auTouch[i];
        m_auTouch[i] = uNone;
    }
}

// A fresh touch hands the candy over; the team holding every candy scores.
void cChallengeGetTheCandies::TakeCandy(uint32_t uIndex, int32_t iTeam, bool& rbWon)
{
    SendOwner(m_auCandies[uIndex], iTeam);
    // The order is applied to the world at once on the host; the owner is read back from it.
    bool bAll = true;
    for (uint32_t u = 0; u < m_auCandies.GetSize(); ++u)
    {
        // The candy just taken is counted without reading its owner, so the result rests on the
        // owners of the other candies. With a single candy in the level, each capture completes
        // the set.
        bAll = bAll && (u == uIndex || GetCandyOwner(u) == iTeam);
    }
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        const int32_t iState = GetPlayerState(e);
        if (GetTeam(e) != iTeam ||
            (iState != E_PLAYER_STATE_WAITING && iState != E_PLAYER_STATE_PLAYING) || !bAll)
        {
            continue;
        }
        m_afPlayerScores[e] += 1.0f;
        UpdatePlayerPosition(e);
        // The equality holds because scores move in steps of 1 towards a whole number: a winning
        // score of 3 is met exactly after 1 and 2. The flag is set here but not cleared, so it
        // stays true for the rest of the step.
        if (m_afPlayerScores[e] == static_cast<float>(m_uWinningScore))
        {
            rbWon = true;
        }
    }
    if (bAll)
    {
        // This comes after bAll is worked out and the points are given, since the orders wipe the
        // ownership both depend on.
        for (uint32_t u = 0; u < m_auCandies.GetSize(); ++u)
        {
            SendOwner(m_auCandies[u], k_OWNER_NONE);
        }
    }
    // A second loop over the team, so that every member's score and the win flag are final before
    // the first message quotes a rank or score.
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        const int32_t iState = GetPlayerState(e);
        if (GetTeam(e) != iTeam ||
            (iState != E_PLAYER_STATE_WAITING && iState != E_PLAYER_STATE_PLAYING))
        {
            continue;
        }
        SendValidation(e, E_CHALLENGE_VALIDATION_CANDY, 0.0f, 0.0f, !bAll);
        if (bAll)
        {
            SendValidation(e, E_CHALLENGE_VALIDATION_POINT, static_cast<float>(GetPlayerRank(e)),
                           m_afPlayerScores[e], !rbWon);
        }
    }
}

// All players in play are put out and the status is set before the first finish message goes out.
// The second loop picks players by the out state, so those who were out earlier are told as well,
// with the same time.
void cChallengeGetTheCandies::EndWon()
{
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        const int32_t iState = GetPlayerState(e);
        if (iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING)
        {
            m_pPlayerManager->SetPlayerState(e, E_PLAYER_STATE_OUT);
        }
    }
    m_eStatus = E_CHALLENGE_STATUS_FINISHED;
    const float t = static_cast<float>(GetGameTime() - GetManagerStartTime());
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        if (GetPlayerState(e) == E_PLAYER_STATE_OUT)
        {
            SendValidation(e, E_CHALLENGE_VALIDATION_FINISH, static_cast<float>(GetPlayerRank(e)),
                           t, true);
        }
    }
}

void cChallengeGetTheCandies::Reset(bool bPartial)
{
    cChallenge::Reset(bPartial);
    LC_ASSERT(m_auCandies.GetSize() > 0, "m_auCandies.size()>0");
    for (uint32_t u = 0; u < m_auCandies.GetSize(); ++u)
    {
        // Candies that are already neutral need no order.
        if (GetCandyOwner(u) != k_OWNER_NONE)
        {
            SendOwner(m_auCandies[u], k_OWNER_NONE);
        }
    }
    // The fraction is cut, so 3.7 asks for 3 points, in line with scores that grow by whole
    // points.
    const float fWinning =
        m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_fWinningParam;
    // Below 1 no score could ever equal it and the game would never end.
    m_uWinningScore = fWinning >= 1.0f ? static_cast<uint32_t>(fWinning) : 1;
    for (uint32_t i = 0; i < k_MAX_PLAYERS; ++i)
    {
        m_auPreviousTouch[i] = 0;
        // The candy count stands for no touch, so the candies must be registered before Reset
        // runs.
        m_auTouch[i] = m_auCandies.GetSize();
    }
}

bool cChallengeGetTheCandies::RemoveObject(uint32_t uID)
{
    for (uint32_t u = 0; u < m_auCandies.GetSize(); ++u)
    {
        if (m_auCandies[u] == uID)
        {
            // One entry is removed and the candies after it move down an index, which keeps the
            // level order.
            m_auCandies.RemoveRange(u, u + 1);
            DestroyChallengeResident(uID);
            return true;
        }
    }
    return cChallenge::RemoveObject(uID);
}

bool cChallengeGetTheCandies::CheckValidity(lcStringAlloc& rError)
{
    return CheckNeeds({{m_auCandies.GetSize() != 0, "Missing candies"},
                       {m_uGameAreaID != 0, "Missing game area"}},
                      rError);
}

void cChallengeGetTheCandies::GetScoring(sChallengeScoring& rScoring)
{
    const float fWinning =
        m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_fWinningParam;
    // A parameter of 0 or less gives a count of 0; 3.7 gives 3.
    rScoring.m_iCount = fWinning > 0.0f ? static_cast<int32_t>(fWinning) : 0;
    for (int32_t& rValue : rScoring.m_aiValues)
    {
        rValue = static_cast<int32_t>(m_auCandies.GetSize());
    }
    rScoring.m_bShowScores = true;
    rScoring.m_eRankingKind = E_CHAMPION_TYPES::E_CHAMPION_TYPE_TIME;
    rScoring.m_bBiggerIsBetter = false;
    rScoring.m_bCarResetsAllowed = true;
    rScoring.m_iResultType = 2;
}

uint32_t cChallengeGetTheCandies::GetHitObject(uint32_t& rOut, uint32_t uIndex)
{
    LC_ASSERT(uIndex < m_auCandies.GetSize(), "_Index<m_CurrentSize");
    // Past the end the ID is 0, and the same value goes out through both rOut and the return.
    rOut = uIndex < m_auCandies.GetSize() ? m_auCandies[uIndex] : 0;
    return rOut;
}

int32_t cChallengeGetTheCandies::GetHitObjectTeam(int32_t& rOut, uint32_t uIndex)
{
    LC_ASSERT(uIndex < m_auCandies.GetSize(), "_Index<m_CurrentSize");
    // GetCandyOwner checks the index itself and gives 8 past the end.
    rOut = GetCandyOwner(uIndex);
    return rOut;
}

bool cChallengeGetTheCandies::IsAhead(uint32_t eA, uint32_t eB)
{
    // Only the score counts, with no time to break a tie: equal scores put both players ahead of
    // each other.
    return m_afPlayerScores[eA & 7] >= m_afPlayerScores[eB & 7];
}
