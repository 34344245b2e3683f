/*
 * Creates balls for the teams taking part and gives points when they drop into holes. Reset clears
 * the team counts, recreates the balls, which raises the counts again, and then adjusts the owners
 * shown by the holes. During play, ProcessCollisions dispatches contacts to OnBallInHole through
 * the static callback, and that method updates counts, scores and ranks and may end the game. The
 * ball records outlive their objects, so the next Reset can build every ball again from its
 * record.
 */
#include "cchallengesnooker.h"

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
constexpr int32_t k_SNOOKER_REPORT_CONTACTS = 2;
// Owners 0 to 7 are teams, so a comparison with this value separates team balls from neutral and
// unused ones.
constexpr uint32_t k_OWNER_NONE = 8;
constexpr uint32_t k_OWNER_UNUSED = 9; // the ball is not played with this number of players
} // namespace

// Static adapter between the callback table and the member function. The downcast holds because
// Init enters it only in the table of a cChallengeSnooker.
struct cChallengeSnookerCallbacks
{
    static bool BallHole(uint32_t uBall, uint32_t uHole, const sCollisionReport* pReport,
                         cCollisionDispatcher* pSelf)
    {
        return static_cast<cChallengeSnooker*>(pSelf)->OnBallInHole(uBall, uHole, pReport);
    }
};

cChallengeSnooker::~cChallengeSnooker()
{
    m_asBalls.FreeStorage();
    m_asHoles.FreeStorage();
}

void cChallengeSnooker::Init(cWorldAccess* pWorldAccess, cEngines* pEngines,
                             cServerSim* pServerSim, cPlayerManager* pPlayerManager,
                             cClientSim* pClientSim)
{
    cChallenge::Init(pWorldAccess, pEngines, pServerSim, pPlayerManager, pClientSim);
    for (uint32_t& rCount : m_auTeamBalls)
    {
        rCount = 0;
    }
    // Either type can come first in a contact, so both orders are registered for the one callback,
    // which takes the ball before the hole.
    m_aCallbacks[E_RESIDENT_PRIMITIVE][E_RESIDENT_CANDY] = {&cChallengeSnookerCallbacks::BallHole,
                                                            false};
    m_aCallbacks[E_RESIDENT_CANDY][E_RESIDENT_PRIMITIVE] = {&cChallengeSnookerCallbacks::BallHole,
                                                            true};
}

void cChallengeSnooker::Close()
{
    m_asBalls.FreeStorage();
    m_asHoles.FreeStorage();
    cChallenge::Close();
}

void cChallengeSnooker::AddHole(uint32_t uID, uint32_t eTeam)
{
    sSnookerHole sHole;
    sHole.m_iObjID = uID;
    sHole.m_eTeam = eTeam;
    m_asHoles.Add(sHole);
    AddOwnResident(uID);
}

bool cChallengeSnooker::TeamInGame(uint32_t eTeam) const
{
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        if (IsInGame(e) && GetTeam(e) == static_cast<int32_t>(eTeam))
        {
            return true;
        }
    }
    return false;
}

// Goes by the player state: a member who is already out does not count, unlike a test of team
// membership alone.
bool cChallengeSnooker::TeamInPlay(uint32_t eTeam) const
{
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        const int32_t iState = GetPlayerState(e);
        if (GetTeam(e) == static_cast<int32_t>(eTeam) &&
            (iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING))
        {
            return true;
        }
    }
    return false;
}

void cChallengeSnooker::SendOwner(uint32_t uID, uint32_t eOwner)
{
    sOrderOwner* pOrder = NewOrderOf<sOrderOwner>(uID);
    if (pOrder != nullptr)
    {
        pOrder->m_iOwner = static_cast<int32_t>(eOwner);
        m_pServerSim->SendOrder(pOrder, 0);
    }
}

// Builds one ball from its record for the given number of players. The owner is settled first,
// since it decides whether the ball exists, which model it uses and whose count it raises.
void cChallengeSnooker::CreateBall(uint32_t uIndex, uint32_t uPlayersInGame, bool bSingleTeam)
{
    if (uIndex >= m_asBalls.GetSize())
    {
        return;
    }
    // The previous object goes first, because its id in the record is overwritten below.
    DestroyListed(m_asBalls, uIndex);
    sSnookerBall& rBall = m_asBalls[uIndex];
    uint32_t eOwner = k_OWNER_NONE;
    if (uPlayersInGame != 0)
    {
        // The owner table has a column per number of players: 3 players read column 2, more than 8
        // read column 7, and a single team reads column 0.
        const uint32_t uColumn = bSingleTeam ? 0 : (uPlayersInGame <= 8 ? uPlayersInGame - 1 : 7);
        eOwner = rBall.m_sDatas.m_auOwners[uColumn];
        if (eOwner < k_OWNER_NONE && !TeamInGame(eOwner))
        {
            // A ball of an absent team is normally left out. With a single team, an absent owner 0
            // becomes 1 instead, so the ball is still played.
            eOwner = eOwner == 0 && bSingleTeam ? 1 : k_OWNER_UNUSED;
        }
    }
    rBall.m_eOwner = eOwner;
    if (eOwner == k_OWNER_UNUSED)
    {
        return;
    }
    // A copy, so that the file name and owner chosen for this round do not alter the record.
    sPhysicObjectDatas sDatas = rBall.m_sDatas.m_sPhysic;
    if (eOwner < k_OWNER_NONE && rBall.m_sDatas.m_asFileNames[eOwner].GetLength() > 0)
    {
        sDatas.m_sFileName = rBall.m_sDatas.m_asFileNames[eOwner];
    }
    sDatas.uOwner = eOwner;
    sOrderPrimitiveCreate* pOrder = NewCreationOrder<sOrderPrimitiveCreate>();
    if (pOrder == nullptr)
    {
        return;
    }
    // The id is taken here rather than awaited from the server, so the record and the clamp order
    // below can use it at once. The creation order is sent before the clamp that refers to it.
    const uint32_t uID = m_pClientSim->GetIdManager().GetID();
    pOrder->Init(uID, rBall.m_sName, rBall.m_mStart, sDatas);
    pOrder->m_iOwner = static_cast<int32_t>(eOwner);
    pOrder->m_iZero = k_SNOOKER_REPORT_CONTACTS;
    pOrder->m_iZero2 = k_CREATION_ORIGIN;
    m_pServerSim->SendOrder(pOrder, 0);
    rBall.m_iObjID = uID;
    AddOwnResident(uID);
    // Neutral balls belong to no team's count and so cannot end the game by running out.
    if (eOwner < k_OWNER_NONE)
    {
        m_auTeamBalls[eOwner] += 1;
    }
    sOrderHeightClamp* pClamp = NewOrderOf<sOrderHeightClamp>(uID);
    if (pClamp != nullptr)
    {
        pClamp->m_uOn = 1;
        // The limit is the height of the ball's own starting position.
        pClamp->m_fHeightLimit = rBall.m_mStart.GetPosition().y;
        m_pServerSim->SendOrder(pClamp, 0);
    }
}

void cChallengeSnooker::Reset(bool bPartial)
{
    cChallenge::Reset(bPartial);
    // Must come before the balls are created, since CreateBall adds to these counts.
    for (uint32_t& rCount : m_auTeamBalls)
    {
        rCount = 0;
    }
    const uint32_t n = CountPlayingPlayers();
    int32_t iTeam = -1;
    bool bSingle = n > 0;
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        if (IsInGame(e))
        {
            // True only while every player seen so far has the same team: teams 2, 2, 2 keep it
            // true, 2, 3, 3 make it false for good. Without players it starts false.
            bSingle = bSingle && (iTeam < 0 || iTeam == GetTeam(e));
            iTeam = GetTeam(e);
        }
    }
    for (uint32_t u = 0; u < m_asBalls.GetSize(); ++u)
    {
        CreateBall(u, n, bSingle);
    }
    for (uint32_t u = 0; u < m_asHoles.GetSize(); ++u)
    {
        const sSnookerHole& rHole = m_asHoles[u];
        const cResidentCandy* pHole =
            dynamic_cast<const cResidentCandy*>(m_pWorldAccess->GetResident(rHole.m_iObjID));
        const int32_t iShown = pHole != nullptr ? pHole->GetOwner() : 8;
        // Anything outside 0 to 7, as well as a missing hole, becomes 8, so the comparisons below
        // send an order only when the shown owner has to change.
        const uint32_t c = iShown >= 0 && iShown < 8 ? static_cast<uint32_t>(iShown) : 8;
        // With no players at all the holes keep their teams' marks.
        if (rHole.m_eTeam < k_OWNER_NONE && (TeamInGame(rHole.m_eTeam) || n == 0))
        {
            if (c != rHole.m_eTeam)
            {
                SendOwner(rHole.m_iObjID, rHole.m_eTeam);
            }
        }
        else if (c < k_OWNER_NONE)
        {
            SendOwner(rHole.m_iObjID, k_OWNER_NONE); // the hole of an absent team
        }
    }
    for (uint32_t& rCount : m_auTeamBalls)
    {
        rCount = rCount == 0 ? 1 : rCount; // a team without balls never ends the game
    }
}

bool cChallengeSnooker::OnBallInHole(uint32_t uBall, uint32_t uHole,
                                     const sCollisionReport* pReport)
{
    const cResidentPrimitive* pBall =
        dynamic_cast<const cResidentPrimitive*>(m_pWorldAccess->GetResident(uBall));
    const cResidentCandy* pHole =
        dynamic_cast<const cResidentCandy*>(m_pWorldAccess->GetResident(uHole));
    // Only a ball and a hole marked as the challenge's own count, and the contact must be between
    // their main objects.
    if (pBall == nullptr || pHole == nullptr || pBall->GetCreationTag() != k_CREATION_ORIGIN ||
        pHole->GetRole() != k_CREATION_ORIGIN ||
        !IsBetween(pReport, pBall->GetMainObjectID(), pHole->GetMainObjectID()))
    {
        return false;
    }
    const int32_t iHoleOwner = pHole->GetOwner();
    if (iHoleOwner < 0 || iHoleOwner >= static_cast<int32_t>(k_OWNER_NONE))
    {
        const int32_t c = pBall->GetOwner();
        if (c < 0 || c >= static_cast<int32_t>(k_OWNER_NONE))
        {
            SendToResident(NewOrderOf<sOrder110>());
        }
        else
        {
            const uint32_t eTeam = static_cast<uint32_t>(c);
            // The count is unsigned, so it is held at 0 instead of wrapping round.
            m_auTeamBalls[eTeam] -= m_auTeamBalls[eTeam] > 0 ? 1 : 0;
            // The team just potted decides: another team's empty count, with nobody in play,
            // must not keep every later team from ending the game.
            const bool bOver = m_auTeamBalls[eTeam] == 0 && TeamInPlay(eTeam);
            for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
            {
                const int32_t iState = GetPlayerState(e);
                if (GetTeam(e) != c ||
                    (iState != E_PLAYER_STATE_WAITING && iState != E_PLAYER_STATE_PLAYING))
                {
                    continue;
                }
                // Every member in play of the ball's team gets the point, whoever pushed it: a
                // team of three gains one each. The ball's owner decides, not the driver.
                m_afPlayerScores[e] += 1.0f;
                UpdatePlayerPosition(e);
                SendValidation(e, E_CHALLENGE_VALIDATION_POINT,
                               static_cast<float>(GetPlayerRank(e)), m_afPlayerScores[e], !bOver);
            }
            // Comes after the loop, so all members have their point and rank before the game ends.
            if (bOver)
            {
                OnTimeLimit();
            }
        }
    }
    // The ball is destroyed last, because its owner is read above.
    for (uint32_t u = 0; u < m_asBalls.GetSize(); ++u)
    {
        if (m_asBalls[u].m_iObjID == uBall)
        {
            DestroyListed(m_asBalls, u);
        }
    }
    return true;
}

void cChallengeSnooker::ProcessCollisions()
{
    if (m_eStatus == E_CHALLENGE_STATUS_READY)
    {
        return;
    }
    DispatchCollisions();
    // The dispatch may have changed the status, so it is tested again; without a game area the
    // balls are not checked against their starts.
    if (m_eStatus == E_CHALLENGE_STATUS_READY || m_uGameAreaID == 0)
    {
        return;
    }
    for (uint32_t u = 0; u < m_asBalls.GetSize(); ++u)
    {
        PlaceAtStart(m_asBalls[u].m_iObjID, m_asBalls[u].m_mStart, true);
    }
}

bool cChallengeSnooker::RemoveObject(uint32_t uID)
{
    // The search stops at the first list that holds the id, and the base is asked only when
    // neither does.
    return RemoveListed(m_asBalls, uID) || RemoveListed(m_asHoles, uID) ||
           cChallenge::RemoveObject(uID);
}

void cChallengeSnooker::ComputeGameArea()
{
    cChallenge::ComputeGameArea();
    TakeStartMatrices(m_asBalls);
}

void cChallengeSnooker::OnLongLoad(bool bFreeze)
{
    // The balls are hidden while the load freezes the game and shown again afterwards.
    SetObjectsVisible(m_asBalls, !bFreeze);
}

bool cChallengeSnooker::CheckValidity(lcStringAlloc& rError)
{
    return CheckNeeds({{m_asBalls.GetSize() != 0, "Missing balls"},
                       {m_asHoles.GetSize() != 0, "Missing holes"},
                       {m_uGameAreaID != 0, "Missing game area"}},
                      rError);
}

void cChallengeSnooker::GetScoring(sChallengeScoring& rScoring)
{
    uint32_t uLargest = 0;
    for (uint32_t k = 0; k < k_MAX_PLAYERS; ++k)
    {
        // The overall count is the largest team's: counts of 3, 5 and 1 give 5. These are the live
        // counts, which fall during play, and a team without balls shows the 1 set by Reset.
        uLargest = m_auTeamBalls[k] > uLargest ? m_auTeamBalls[k] : uLargest;
        rScoring.m_aiValues[k] = static_cast<int32_t>(m_auTeamBalls[k]);
    }
    rScoring.m_iCount = static_cast<int32_t>(uLargest);
    rScoring.m_aiValues[8] = 0;
    rScoring.m_bShowScores = true;
    rScoring.m_eRankingKind = E_CHAMPION_TYPES::E_CHAMPION_TYPE_TIME;
    rScoring.m_bBiggerIsBetter = false;
    rScoring.m_bCarResetsAllowed = true;
    rScoring.m_iResultType = 2;
}

uint32_t cChallengeSnooker::GetHitObject(uint32_t& rOut, uint32_t uIndex)
{
    rOut = uIndex < m_asBalls.GetSize() ? m_asBalls[uIndex].m_iObjID : 0;
    return rOut;
}

int32_t cChallengeSnooker::GetHitObjectTeam(int32_t& rOut, uint32_t uIndex)
{
    // An index out of range reads as neutral, 8; a ball left out of this round reports 9.
    rOut = uIndex < m_asBalls.GetSize() ? static_cast<int32_t>(m_asBalls[uIndex].m_eOwner) : 8;
    return rOut;
}

uint32_t cChallengeSnooker::GetGoal(uint32_t& rOut, uint32_t uIndex)
{
    LC_ASSERT(uIndex < m_asHoles.GetSize(), "_Index<m_CurrentSize");
    rOut = uIndex < m_asHoles.GetSize() ? m_asHoles[uIndex].m_iObjID : 0;
    return rOut;
}

bool cChallengeSnooker::IsAhead(uint32_t eA, uint32_t eB)
{
    // More points lead, and with equal points each player counts as ahead of the other.
    return m_afPlayerScores[eA & 7] >= m_afPlayerScores[eB & 7];
}
