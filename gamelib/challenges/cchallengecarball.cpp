/*
 * Plays a ball game in which a goal scores for the team stored with it. Contacts reach
 * OnBallInGoal through the dispatcher; it adds the points and calls OnTimeLimit, which either
 * finishes the challenge or puts the players out and notes the time. ProcessCollisions watches
 * that time and, after k_RESUME_DELAY, posts a reset request, and Reset returns the ball to its
 * start. Reset also works out m_uWinningScore, so it has to run before the first goal. The ball's
 * id is zero whenever there is no ball.
 */
#include "cchallengecarball.h"

#include "cdatabank.h"
#include "cengines.h"
#include "cplayermanager.h"
#include "cresidentcandy.h"
#include "cresidentprimitive.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "globalsbase.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lcstring.h"
#include "sorder.h"
#include "srequestbase.h"

namespace
{
constexpr int32_t k_METHOD_LOCAL_CLIENT = 4;
// Goals whose team is this value or higher accept the ball without scoring for anybody.
constexpr uint32_t k_TEAM_NONE = 8;
} // namespace

// Static functions that fit the plain function pointers of the callback table. Each casts the
// dispatcher back to the challenge that registered it in Init.
struct cChallengeCarBallCallbacks
{
    static bool BallGoal(uint32_t uBall, uint32_t uGoal, const sCollisionReport* pReport,
                         cCollisionDispatcher* pSelf)
    {
        return static_cast<cChallengeCarBall*>(pSelf)->OnBallInGoal(uBall, uGoal, pReport);
    }
    static bool CarGoal(uint32_t uCar, uint32_t uGoal, const sCollisionReport* pReport,
                        cCollisionDispatcher* pSelf)
    {
        return static_cast<cChallengeCarBall*>(pSelf)->OnCarInGoal(uCar, uGoal, pReport);
    }
};

cChallengeCarBall::~cChallengeCarBall()
{
    m_asGoals.FreeStorage();
}

void cChallengeCarBall::Init(cWorldAccess* pWorldAccess, cEngines* pEngines,
                             cServerSim* pServerSim, cPlayerManager* pPlayerManager,
                             cClientSim* pClientSim)
{
    cChallenge::Init(pWorldAccess, pEngines, pServerSim, pPlayerManager, pClientSim);
    // Zero is only a placeholder until Reset reads the parameter; a first goal before that would
    // give a score of 1 and break the assertion in OnBallInGoal.
    m_uWinningScore = 0;
    m_dGoalTime = k_NONE;
    // Every pair is entered in both type orders with the same handler, which expects the ball or
    // the car first and the goal second. The flag marks the reversed entry.
    m_aCallbacks[E_RESIDENT_PRIMITIVE][E_RESIDENT_CANDY] = {&cChallengeCarBallCallbacks::BallGoal,
                                                            false};
    m_aCallbacks[E_RESIDENT_CANDY][E_RESIDENT_PRIMITIVE] = {&cChallengeCarBallCallbacks::BallGoal,
                                                            true};
    m_aCallbacks[E_RESIDENT_CAR][E_RESIDENT_CANDY] = {&cChallengeCarBallCallbacks::CarGoal, false};
    m_aCallbacks[E_RESIDENT_CANDY][E_RESIDENT_CAR] = {&cChallengeCarBallCallbacks::CarGoal, true};
}

void cChallengeCarBall::Close()
{
    m_asGoals.FreeStorage();
    cChallenge::Close();
}

void cChallengeCarBall::SetBall(uint32_t uID, const lgMatrix& rStart)
{
    // There is one ball at a time. RemoveObject sets the id back to zero, after which another ball
    // may be set.
    LC_ASSERT(m_sBall.m_iObjID == 0, "!m_sBall.m_iObjID.Exist()");
    m_sBall.m_iObjID = uID;
    m_sBall.m_mStart = rStart;
    AddOwnResident(uID);
}

void cChallengeCarBall::AddGoal(uint32_t uID, uint32_t eTeam)
{
    sCarBallGoal sGoal;
    sGoal.m_iObjID = uID;
    sGoal.m_eTeam = eTeam;
    m_asGoals.Add(sGoal);
    AddOwnResident(uID);
}

// Returns the index in m_asGoals, or -1 for an id that is not a goal; callers must test the sign
// before using it as an index.
int32_t cChallengeCarBall::FindGoal(uint32_t uID) const
{
    for (uint32_t u = 0; u < m_asGoals.GetSize(); ++u)
    {
        if (m_asGoals[u].m_iObjID == uID)
        {
            return static_cast<int32_t>(u);
        }
    }
    return -1;
}

// After a goal OnTimeLimit puts these players out, so they no longer count as in play while the
// game pauses.
bool cChallengeCarBall::IsInPlay(uint32_t ePlayer) const
{
    const int32_t iState = GetPlayerState(ePlayer);
    return iState == E_PLAYER_STATE_WAITING || iState == E_PLAYER_STATE_PLAYING;
}

// Scores a goal once even if the ball stays in contact with it. The first call ends by putting
// every player in play out through OnTimeLimit; later contacts then find nobody in play, add
// nothing and do not restart the pause.
bool cChallengeCarBall::OnBallInGoal(uint32_t uBall, uint32_t uGoal,
                                     const sCollisionReport* pReport)
{
    const cResidentPrimitive* pBall =
        dynamic_cast<const cResidentPrimitive*>(m_pWorldAccess->GetResident(uBall));
    const cResidentCandy* pGoal =
        dynamic_cast<const cResidentCandy*>(m_pWorldAccess->GetResident(uGoal));
    const int32_t iGoal = FindGoal(uGoal);
    // Accepts only the challenge's own ball and a listed goal with the right role, and the report
    // must concern their main bodies rather than other parts.
    if (uBall != m_sBall.m_iObjID || pBall == nullptr || pGoal == nullptr || iGoal < 0 ||
        pGoal->GetRole() != k_CREATION_ORIGIN ||
        !IsBetween(pReport, pBall->GetMainObjectID(), pGoal->GetMainObjectID()))
    {
        return false;
    }
    const uint32_t eTeam = m_asGoals[static_cast<uint32_t>(iGoal)].m_eTeam;
    if (eTeam >= k_TEAM_NONE)
    {
        return true;
    }
    bool bInPlay = false;
    bool bWon = false;
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        if (!IsInPlay(e))
        {
            continue;
        }
        bInPlay = true;
        if (GetTeam(e) != static_cast<int32_t>(eTeam))
        {
            continue;
        }
        // Scores grow by whole steps of one, so comparing them with the winning score by equality
        // is exact. With a winning score of 5, a team at 4 wins here.
        m_afPlayerScores[e] += 1.0f;
        LC_ASSERT(m_afPlayerScores[e] <= static_cast<float>(m_uWinningScore),
                  "pChallenge->m_afPlayerScores[i] <= pChallenge->m_uWinningScore");
        bWon = bWon || m_afPlayerScores[e] == static_cast<float>(m_uWinningScore);
        UpdatePlayerPosition(e);
        // The last argument turns false from the winning point on. As bWon is kept across the
        // loop, team mates handled after the first winner get false as well.
        SendValidation(e, E_CHALLENGE_VALIDATION_POINT, static_cast<float>(GetPlayerRank(e)),
                       m_afPlayerScores[e], !bWon);
    }
    // The other teams hear of a lost point only while the game goes on; after a winning goal
    // OnTimeLimit sends them the END validation instead.
    if (!bWon)
    {
        for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
        {
            if (IsInPlay(e) && GetTeam(e) != static_cast<int32_t>(eTeam))
            {
                SendValidation(e, E_CHALLENGE_VALIDATION_POINT_LOST, 0.0f, 0.0f, true);
            }
        }
    }
    if (bInPlay)
    {
        OnTimeLimit();
    }
    return true;
}

bool cChallengeCarBall::OnCarInGoal(uint32_t uCar, uint32_t uGoal,
                                    const sCollisionReport* pReport)
{
    const cResidentCandy* pGoal =
        dynamic_cast<const cResidentCandy*>(m_pWorldAccess->GetResident(uGoal));
    // The contact has to be with the car's body box, so a touch by another part of the car does
    // not count.
    if (pGoal == nullptr || pGoal->GetRole() != k_CREATION_ORIGIN ||
        !IsBetween(pReport, GetCarBodyBox(uCar), pGoal->GetMainObjectID()))
    {
        return false;
    }
    const uint32_t ePlayer = m_pPlayerManager->GetPlayerFromCar(uCar);
    if (ePlayer < k_MAX_PLAYERS)
    {
        // The consequence is posted to the server as a request instead of being carried out during
        // the dispatch.
        m_pServerSim->PostToSelf(NewRequest(sRequest47(static_cast<uint8_t>(ePlayer))));
    }
    return true;
}

// Serves both a goal and the end of the time. Without a winner both lead to the same pause,
// followed by a partial reset.
void cChallengeCarBall::OnTimeLimit()
{
    bool bWon = false;
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        // Tests every player in the game, not just those in play, so a winner who is already out
        // is still found.
        bWon = bWon || (IsInGame(e) && m_afPlayerScores[e] == static_cast<float>(m_uWinningScore));
    }
    if (bWon)
    {
        const float fWinning =
            m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_fWinningParam;
        for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
        {
            if (IsInPlay(e))
            {
                // Sent before FinishChallenge, to winners and losers alike. A winning parameter of
                // 5 gives the value 8.
                SendValidation(e, E_CHALLENGE_VALIDATION_END, 2.0f * fWinning - 2.0f,
                               m_afPlayerScores[e], false);
            }
        }
        FinishChallenge();
        return;
    }
    // Starts the pause that ProcessCollisions measures.
    m_dGoalTime = GetGameTime();
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        if (IsInPlay(e))
        {
            m_pPlayerManager->SetPlayerState(e, E_PLAYER_STATE_OUT);
        }
    }
    m_eStatus = E_CHALLENGE_STATUS_FINISHED;
}

void cChallengeCarBall::PutBallBack()
{
    PlaceAtStart(m_sBall.m_iObjID, m_sBall.m_mStart);
}

void cChallengeCarBall::ProcessCollisions()
{
    // Dispatching goes on in the FINISHED status too, so contacts during the pause still reach the
    // handlers, which rely on IsInPlay to ignore them for scoring.
    if (m_eStatus != E_CHALLENGE_STATUS_READY)
    {
        DispatchCollisions();
    }
    if (m_dGoalTime != k_NONE && GetGameTime() - m_dGoalTime > k_RESUME_DELAY)
    {
        // Cleared before posting, otherwise each later pass would post another reset until Reset
        // itself cleared it.
        m_dGoalTime = k_NONE;
        m_pServerSim->PostToSelf(NewRequest(sRequestGameReset(1)));
    }
    const cResident* pBall =
        m_sBall.m_iObjID != 0 ? m_pWorldAccess->GetResident(m_sBall.m_iObjID) : nullptr;
    // A ball outside the area goes back to its start without a pause and without touching the
    // scores. This repeats on each pass for as long as its matrix still lies outside.
    if (m_eStatus != E_CHALLENGE_STATUS_READY && pBall != nullptr && m_uGameAreaID != 0 &&
        IsOutOfGameArea(pBall->GetMatrix().GetPosition()))
    {
        PutBallBack();
    }
}

void cChallengeCarBall::Reset(bool bPartial)
{
    cChallenge::Reset(bPartial);
    m_dGoalTime = k_NONE;
    const float fWinning =
        m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_fWinningParam;
    // Below 1 no score could ever equal it: every goal would reset the play for ever.
    m_uWinningScore = fWinning >= 1.0f ? static_cast<uint32_t>(fWinning) : 1;
    PutBallBack();
    // The team count below is taken only at a full reset, not after each goal.
    if (bPartial)
    {
        return;
    }
    uint32_t auTeams[2] = {0, 0};
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        const int32_t iTeam = GetTeam(e);
        // Players of any other team are left out, so they do not upset a two against two. Two
        // against one sends the order.
        if (IsInGame(e) && (iTeam == 0 || iTeam == 1))
        {
            auTeams[iTeam] += 1;
        }
    }
    if (auTeams[0] != 2 || auTeams[1] != 2)
    {
        SendToResident(NewOrderOf<sOrder110>()); // only two against two counts for the feats
    }
}

void cChallengeCarBall::Start(uint32_t ePlayer)
{
    const sGameParams& rParams = m_pEngines->GetDataBank()->GetLocalGameParams();
    // The kick is given only from the READY status. As the last line sets STARTED, further calls
    // for other players do not push the ball again.
    if (m_eStatus == E_CHALLENGE_STATUS_READY && m_sBall.m_iObjID != 0 &&
        rParams.m_eChallenge.Get() == E_CHALLENGES::E_CHALLENGE_FRBISTROBABYFOOT)
    {
        // The table-football kick-off: the ball leaves the centre to one side.
        const float fSign = lcRand() % 100 < 50 ? 1.0f : -1.0f;
        // The force lies between 3000 and 4999 and acts along the first axis only; the sign above
        // picks either side with about equal chance.
        const float fPower = 3000.0f + static_cast<float>(lcRand() % 2000);
        sOrderPush* pKick = NewOrderOf<sOrderPush>(m_sBall.m_iObjID);
        if (pKick != nullptr)
        {
            pKick->m_afForce[0] = fSign * fPower;
            pKick->m_afForce[1] = 0.0f;
            pKick->m_afForce[2] = 0.0f;
            pKick->m_uFlag = 0;
            m_pServerSim->SendOrder(pKick, k_METHOD_LOCAL_CLIENT);
        }
    }
    m_eStatus = E_CHALLENGE_STATUS_STARTED;
}

bool cChallengeCarBall::RemoveObject(uint32_t uID)
{
    // The zero test matters because a missing ball also has id zero. Goals are tried next, and
    // whatever is left goes to the base class.
    if (uID != 0 && uID == m_sBall.m_iObjID)
    {
        DestroyChallengeResident(uID);
        m_sBall.m_iObjID = 0;
        return true;
    }
    return RemoveListed(m_asGoals, uID) || cChallenge::RemoveObject(uID);
}

void cChallengeCarBall::ComputeGameArea()
{
    cChallenge::ComputeGameArea();
    const cResident* pBall =
        m_sBall.m_iObjID != 0 ? m_pWorldAccess->GetResident(m_sBall.m_iObjID) : nullptr;
    if (pBall != nullptr)
    {
        // Replaces the matrix given to SetBall with the ball's present one, so this must run while
        // the ball stands at its kick-off place.
        m_sBall.m_mStart = pBall->GetMatrix();
    }
}

bool cChallengeCarBall::CheckValidity(lcStringAlloc& rError)
{
    return CheckNeeds({{m_asGoals.GetSize() != 0, "Missing goals"},
                       {m_sBall.m_iObjID != 0, "Missing ball"},
                       {m_uGameAreaID != 0, "Missing game area"}},
                      rError);
}

void cChallengeCarBall::GetScoring(sChallengeScoring& rScoring)
{
    const float fWinning =
        m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_fWinningParam;
    // Zero or a negative parameter gives 0 here, whereas Reset never lets the winning score fall
    // below 1.
    rScoring.m_iCount = fWinning > 0.0f ? static_cast<int32_t>(fWinning) : 0;
    for (int32_t& rValue : rScoring.m_aiValues)
    {
        rValue = 0;
    }
    rScoring.m_bShowScores = false;
    rScoring.m_eRankingKind = E_CHAMPION_TYPES::E_CHAMPION_TYPE_TIME;
    rScoring.m_bBiggerIsBetter = false;
    rScoring.m_bCarResetsAllowed = true;
    rScoring.m_iResultType = 2;
}

uint32_t cChallengeCarBall::GetHitObject(uint32_t& rOut, uint32_t uIndex)
{
    // The ball is the only object to hit, so every index gives the same id, or zero when there is
    // no ball.
    rOut = m_sBall.m_iObjID;
    return rOut;
}

uint32_t cChallengeCarBall::GetGoal(uint32_t& rOut, uint32_t uIndex)
{
    LC_ASSERT(uIndex < m_asGoals.GetSize(), "_Index<m_CurrentSize");
    rOut = uIndex < m_asGoals.GetSize() ? m_asGoals[uIndex].m_iObjID : 0;
    return rOut;
}

int32_t cChallengeCarBall::GetGoalTeam(int32_t& rOut, uint32_t uIndex)
{
    LC_ASSERT(uIndex < m_asGoals.GetSize(), "_Index<m_CurrentSize");
    // The fallback equals k_TEAM_NONE, so an index out of range reads as a goal without a team.
    rOut = uIndex < m_asGoals.GetSize() ? static_cast<int32_t>(m_asGoals[uIndex].m_eTeam) : 8;
    return rOut;
}

bool cChallengeCarBall::IsAhead(uint32_t eA, uint32_t eB)
{
    // Masking keeps the index within 0 to 7. Players with equal scores are each ahead of the
    // other.
    return m_afPlayerScores[eA & 7] >= m_afPlayerScores[eB & 7];
}
