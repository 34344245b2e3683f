/*
 * Runs a race against the clock in which balls are pushed into one hole. Init hooks ball-and-hole
 * contacts into the collision table, and Reset clears the scores and recreates the balls through
 * CreateBall. Each ball carries its team and a creation tag, which OnBallInHole reads back to find
 * who has finished. Balls that stray or whose player respawns are put back at a start, and the
 * ball that dropped is destroyed. The resident ids in m_asBalls and m_uHoleID tie these steps
 * together, with 0 standing for no object.
 */
#include "cchallengegolf.h"

#include "cclientsim.h"
#include "cengines.h"
#include "cplayermanager.h"
#include "cresidentcandy.h"
#include "cresidentprimitive.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "globalsbase.h"
#include "lcglobals.h"
#include "lcstring.h"
#include "screationorders.h"
#include "sorder.h"

namespace
{
constexpr int32_t k_GOLF_REPORT_CONTACTS = 2;
} // namespace

// The dispatch table calls a static function with the dispatcher as an argument, so this adapter
// turns it back into the golf object. The static_cast is unchecked: BallHole may only be
// registered in a cChallengeGolf's table.
struct cChallengeGolfCallbacks
{
    static bool BallHole(uint32_t uBall, uint32_t uHole, const sCollisionReport* pReport,
                         cCollisionDispatcher* pSelf)
    {
        return static_cast<cChallengeGolf*>(pSelf)->OnBallInHole(uBall, uHole, pReport);
    }
};

cChallengeGolf::~cChallengeGolf()
{
    m_asBalls.FreeStorage();
}

void cChallengeGolf::Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
                          cPlayerManager* pPlayerManager, cClientSim* pClientSim)
{
    cChallenge::Init(pWorldAccess, pEngines, pServerSim, pPlayerManager, pClientSim);
    // The pair is registered in both orders because either resident may be reported first.
    // BallHole expects the ball first in both cases; only the flag differs between the entries.
    m_aCallbacks[E_RESIDENT_PRIMITIVE][E_RESIDENT_CANDY] = {&cChallengeGolfCallbacks::BallHole,
                                                            false};
    m_aCallbacks[E_RESIDENT_CANDY][E_RESIDENT_PRIMITIVE] = {&cChallengeGolfCallbacks::BallHole,
                                                            true};
}

void cChallengeGolf::Close()
{
    // Teardown mirrors Init: this class's records go first, the base last.
    m_asBalls.FreeStorage();
    cChallenge::Close();
}

void cChallengeGolf::SetHole(uint32_t uID)
{
    LC_ASSERT(m_uHoleID == 0, "!m_uHoleID.Exist()");
    // 0 means no hole. RemoveObject sets it back to 0, after which another hole can be registered.
    m_uHoleID = uID;
    AddOwnResident(uID);
}

// The result refers into m_asBalls, so it must not be kept across a change of that array.
// uFallback is not range-checked and has to be a valid index.
const lgMatrix& cChallengeGolf::StartFor(uint32_t ePlayer, uint32_t uFallback) const
{
    const int32_t iSlot = m_pPlayerManager->GetPlayerTeam(ePlayer);
    // With 3 balls, place 1 gives ball 1's start, while places -1 and 5 both fall back to record
    // uFallback.
    const bool bIn = iSlot >= 0 && static_cast<uint32_t>(iSlot) < m_asBalls.GetSize();
    if (!bIn)
    {
        // Fewer balls than start places: the ball keeps its own start.
        LC_TRACE("no golf ball start for start place %d", iSlot);
    }
    return m_asBalls[bIn ? static_cast<uint32_t>(iSlot) : uFallback].m_mStart;
}

void cChallengeGolf::CreateBall(uint32_t uIndex, uint32_t uPlayersInGame)
{
    if (uIndex >= m_asBalls.GetSize())
    {
        return;
    }
    // The old ball goes before any early return below, so a recreated ball never stands beside its
    // predecessor, and a team that has lost its players loses its ball too.
    DestroyListed(m_asBalls, uIndex);
    sGolfBall& rBall = m_asBalls[uIndex];
    uint32_t ePlayer = uIndex;
    // The count is only tested against zero. With nobody in game, ball 3 is simply placed for
    // player 3, so the balls still appear. Otherwise the lowest-numbered player in game on the
    // owning team decides the start.
    if (uPlayersInGame != 0)
    {
        ePlayer = k_PLAYER_NONE;
        for (uint32_t e = 0; e < k_MAX_PLAYERS && ePlayer == k_PLAYER_NONE; ++e)
        {
            if (IsInGame(e) && GetTeam(e) == static_cast<int32_t>(rBall.m_sDatas.uOwner))
            {
                ePlayer = e;
            }
        }
        if (ePlayer == k_PLAYER_NONE)
        {
            return; // a team without players has no ball
        }
    }
    const lgMatrix mPlacement = StartFor(ePlayer, uIndex);
    sOrderPrimitiveCreate* pOrder = NewCreationOrder<sOrderPrimitiveCreate>();
    if (pOrder == nullptr)
    {
        return;
    }
    // The id is taken only once the order exists, so a failed order leaves no id to give back.
    const uint32_t uID = m_pClientSim->GetIdManager().GetID();
    pOrder->Init(uID, rBall.m_sName, mPlacement, rBall.m_sDatas);
    // OnBallInHole compares the ball's owner with the players' teams and its creation tag with
    // k_CREATION_ORIGIN. A ball sent without these values would not count in the hole.
    pOrder->m_iOwner = static_cast<int32_t>(rBall.m_sDatas.uOwner);
    pOrder->m_iZero = k_GOLF_REPORT_CONTACTS;
    pOrder->m_iZero2 = k_CREATION_ORIGIN;
    m_pServerSim->SendOrder(pOrder, 0);
    // Later lookups for scoring, respawn and strays go through this id.
    rBall.m_iObjID = uID;
    AddOwnResident(uID);
}

void cChallengeGolf::Reset(bool bPartial)
{
    cChallenge::Reset(bPartial);
    for (float& rScore : m_afPlayerScores)
    {
        // The largest float places an unfinished player behind any real time in IsAhead, where the
        // smaller score wins.
        rScore = k_NOT_FINISHED;
    }
    const uint32_t n = CountPlayingPlayers();
    for (uint32_t u = 0; u < m_asBalls.GetSize(); ++u)
    {
        CreateBall(u, n);
    }
}

// Returns true only when the contact was a scoring one, and false when it is left unhandled.
bool cChallengeGolf::OnBallInHole(uint32_t uBall, uint32_t uHole, const sCollisionReport* pReport)
{
    const cResidentPrimitive* pBall =
        dynamic_cast<const cResidentPrimitive*>(m_pWorldAccess->GetResident(uBall));
    const cResidentCandy* pHole =
        dynamic_cast<const cResidentCandy*>(m_pWorldAccess->GetResident(uHole));
    // The null tests must stay ahead of the calls on pBall and pHole. IsBetween narrows the
    // contact to the two main objects, so touching another part of either resident does not finish
    // the team.
    if (uHole != m_uHoleID || pBall == nullptr || pHole == nullptr ||
        pBall->GetCreationTag() != k_CREATION_ORIGIN ||
        !IsBetween(pReport, pBall->GetMainObjectID(), pHole->GetMainObjectID()))
    {
        return false;
    }
    const int32_t iTeam = pBall->GetOwner();
    // A game start at 12.0 and a drop at 57.5 give a score of 45.5 seconds.
    const float t = static_cast<float>(GetGameTime() - GetManagerStartTime());
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        const int32_t iState = GetPlayerState(e);
        if (GetTeam(e) != iTeam ||
            (iState != E_PLAYER_STATE_WAITING && iState != E_PLAYER_STATE_PLAYING))
        {
            continue;
        }
        // The score must be in place before the position is updated, and the position before
        // GetPlayerRank is read for the message. Teammates all get the same t.
        m_afPlayerScores[e] = t;
        UpdatePlayerPosition(e);
        StartRunning();
        m_pPlayerManager->SetPlayerState(e, E_PLAYER_STATE_OUT);
        SendValidation(e, E_CHALLENGE_VALIDATION_FINISH, static_cast<float>(GetPlayerRank(e)), t,
                       true);
    }
    // This runs even if no member of the team was in play, so a holed ball leaves the course in
    // any case.
    for (uint32_t u = 0; u < m_asBalls.GetSize(); ++u)
    {
        if (m_asBalls[u].m_iObjID == uBall)
        {
            DestroyListed(m_asBalls, u);
        }
    }
    return true;
}

void cChallengeGolf::OnPlayerRespawn(uint32_t ePlayer)
{
    const int32_t iState = GetPlayerState(ePlayer);
    if (ePlayer >= k_MAX_PLAYERS ||
        (iState != E_PLAYER_STATE_WAITING && iState != E_PLAYER_STATE_PLAYING))
    {
        return;
    }
    const int32_t iTeam = GetTeam(ePlayer);
    for (uint32_t u = 0; u < m_asBalls.GetSize(); ++u)
    {
        const sGolfBall& rBall = m_asBalls[u];
        // Skips balls that are not on the course and those of other teams.
        if (rBall.m_iObjID == 0 || static_cast<int32_t>(rBall.m_sDatas.uOwner) != iTeam)
        {
            continue;
        }
        PlaceAtStart(rBall.m_iObjID, StartFor(ePlayer, u));
    }
}

void cChallengeGolf::ProcessCollisions()
{
    cChallenge::ProcessCollisions();
    // Without a game area there is nothing a ball could have left, and before the start no ball is
    // moved back.
    if (m_eStatus == E_CHALLENGE_STATUS_READY || m_uGameAreaID == 0)
    {
        return;
    }
    for (uint32_t u = 0; u < m_asBalls.GetSize(); ++u)
    {
        PlaceAtStart(m_asBalls[u].m_iObjID, m_asBalls[u].m_mStart, true);
    }
}

bool cChallengeGolf::RemoveObject(uint32_t uID)
{
    // The test against 0 matters: with no hole registered m_uHoleID is 0 too, and an id of 0 would
    // match it.
    if (uID != 0 && uID == m_uHoleID)
    {
        DestroyChallengeResident(uID);
        m_uHoleID = 0;
        return true;
    }
    return RemoveListed(m_asBalls, uID) || cChallenge::RemoveObject(uID);
}

void cChallengeGolf::ComputeGameArea()
{
    cChallenge::ComputeGameArea();
    TakeStartMatrices(m_asBalls);
}

void cChallengeGolf::OnLongLoad(bool bFreeze)
{
    // Freezing hides the balls and unfreezing shows them again.
    SetObjectsVisible(m_asBalls, !bFreeze);
}

bool cChallengeGolf::CheckValidity(lcStringAlloc& rError)
{
    // Each pair holds a condition that must be true and the message for when it is not.
    return CheckNeeds({{m_asBalls.GetSize() != 0, "Missing balls"},
                       {m_uHoleID != 0, "Missing hole"},
                       {m_uGameAreaID != 0, "Missing game area"}},
                      rError);
}

void cChallengeGolf::GetScoring(sChallengeScoring& rScoring)
{
    rScoring.m_iCount = 1;
    for (uint32_t k = 0; k < 9; ++k)
    {
        int32_t iCount = 0;
        for (uint32_t u = 0; u < m_asBalls.GetSize(); ++u)
        {
            // Entry k counts the balls of team k: balls of teams 0 and 3 give 1, 0, 0, 1 and then
            // zeros. Owners are below 8, so entry 8 stays 0.
            iCount += m_asBalls[u].m_sDatas.uOwner == k ? 1 : 0;
        }
        rScoring.m_aiValues[k] = iCount;
    }
    rScoring.m_bShowScores = true;
    rScoring.m_eRankingKind = E_CHAMPION_TYPES::E_CHAMPION_TYPE_TIME;
    // Scores are times, so the smaller wins; this has to agree with IsAhead.
    rScoring.m_bBiggerIsBetter = false;
    rScoring.m_bCarResetsAllowed = true;
    rScoring.m_iResultType = 1;
}

uint32_t cChallengeGolf::GetHitObject(uint32_t& rOut, uint32_t uIndex)
{
    LC_ASSERT(uIndex < m_asBalls.GetSize(), "_Index<m_CurrentSize");
    rOut = uIndex < m_asBalls.GetSize() ? m_asBalls[uIndex].m_iObjID : 0;
    return rOut;
}

int32_t cChallengeGolf::GetHitObjectTeam(int32_t& rOut, uint32_t uIndex)
{
    LC_ASSERT(uIndex < m_asBalls.GetSize(), "_Index<m_CurrentSize");
    // 8 is one past the last team and marks an index without a ball.
    rOut = uIndex < m_asBalls.GetSize() ? static_cast<int32_t>(m_asBalls[uIndex].m_sDatas.uOwner)
                                        : 8;
    return rOut;
}

bool cChallengeGolf::IsAhead(uint32_t eA, uint32_t eB)
{
    // 30.5 is ahead of 41.0. Equal scores count as ahead in both directions, so this is no strict
    // ordering for a sort. The mask keeps the index within 0 to 7.
    return m_afPlayerScores[eB & 7] >= m_afPlayerScores[eA & 7];
}
