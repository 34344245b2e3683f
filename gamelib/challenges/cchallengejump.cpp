/*
 * Scores cars by how close they land to a target, over several jumps. A contact reaches OnLanding
 * through the collision table; it takes the player out, adds the points from ComputePoints and
 * leaves a marker light. OnTimeLimit closes a jump, whether the last player has landed or the time
 * cap has run out. Update then waits for the delay and requests a reset, and Reset restores the
 * time cap while a partial one keeps the jump number and the markers.
 */
#include "cchallengejump.h"

#include <cmath>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "cplayermanager.h"
#include "cresidentcandy.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "globalsbase.h"
#include "lcglobals.h"
#include "lcstring.h"
#include "lglightmanager.h"
#include "screationorders.h"
#include "sorder.h"
#include "srequestbase.h"

// Adapts the table's plain function pointer to the private OnLanding. The cast is unchecked, so
// CarTarget belongs only in a cChallengeJump's table.
struct cChallengeJumpCallbacks
{
    static bool CarTarget(uint32_t uCar, uint32_t uTarget, const sCollisionReport* pReport,
                          cCollisionDispatcher* pSelf)
    {
        return static_cast<cChallengeJump*>(pSelf)->OnLanding(uCar, uTarget, pReport);
    }
};

cChallengeJump::~cChallengeJump()
{
    m_auMarkers.FreeStorage();
}

void cChallengeJump::Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
                          cPlayerManager* pPlayerManager, cClientSim* pClientSim)
{
    cChallenge::Init(pWorldAccess, pEngines, pServerSim, pPlayerManager, pClientSim);
    // A negative cap means no time limit; Reset reads the real one from the game parameters.
    m_tTimeCap = -1.0;
    m_uJump = 0;
    m_tNextJumpTime = k_NONE;
    m_uScoreComputingMode = 0;
    // Both orders of the pair are registered, with the flag telling them apart, since CarTarget
    // expects the car first.
    m_aCallbacks[E_RESIDENT_CAR][E_RESIDENT_CANDY] = {&cChallengeJumpCallbacks::CarTarget, false};
    m_aCallbacks[E_RESIDENT_CANDY][E_RESIDENT_CAR] = {&cChallengeJumpCallbacks::CarTarget, true};
}

void cChallengeJump::Close()
{
    // DestroyMarkers sends orders and releases ids through the simulations, so it has to run
    // before the base closes.
    DestroyMarkers();
    m_auMarkers.FreeStorage();
    cChallenge::Close();
}

void cChallengeJump::DestroyMarkers()
{
    for (uint32_t u = 0; u < m_auMarkers.GetSize(); ++u)
    {
        sOrderDestroy* pOrder = NewOrderOf<sOrderDestroy>();
        if (pOrder != nullptr)
        {
            pOrder->m_uResidentID = m_auMarkers[u];
            m_pServerSim->SendOrder(pOrder, 0);
        }
        m_pClientSim->GetIdManager().ReleaseID(m_auMarkers[u]);
    }
    // Emptying the list keeps a second call, such as Close after a full Reset, from releasing the
    // same ids twice.
    m_auMarkers.RemoveAll();
}

void cChallengeJump::SetTarget(uint32_t uID, uint32_t uScoreComputingMode)
{
    LC_ASSERT(m_uTargetID == 0, "!m_uTargetID.Exist()");
    m_uTargetID = uID;
    m_uScoreComputingMode = uScoreComputingMode;
    AddOwnResident(uID);
}

// Works from the target's current matrix, so a target that has moved is scored where it stands
// now.
int32_t cChallengeJump::ComputePoints(const P3d& rCar) const
{
    const cResident* pTarget = m_pWorldAccess->GetResident(m_uTargetID);
    if (pTarget == nullptr)
    {
        return 0;
    }
    const P3d t = pTarget->GetMatrix().GetPosition();
    const P3d d = rCar - t;
    int32_t iPoints = 0;
    if (m_uScoreComputingMode == 0)
    {
        // Height is ignored and each whole unit costs a point: 12.7 units truncate to 12 and give
        // 88. The cap of 1e6 keeps the float within int range, as converting a larger one is
        // undefined.
        const float fDistance = std::sqrt(d.x * d.x + d.z * d.z);
        iPoints = 100 - static_cast<int32_t>(std::fmin(fDistance, 1e6f));
    }
    else
    {
        const P3d a = pTarget->GetMatrix().GetRow(2);
        P3d vCentre, vLengths;
        m_pEngines->GetCollision()->GetBoundingBox(pTarget->GetMainObjectID(), vCentre, vLengths);
        // Half the box's extent along the axis. For axis (0, 0, 1) and lengths (4, 2, 10), s is 5;
        // a car 2 units along the axis scales to 40 and scores 60. Offsets across the axis cost
        // nothing.
        const float s = 0.5f * (std::fabs(vLengths.x * a.x) + std::fabs(vLengths.y * a.y) +
                                std::fabs(vLengths.z * a.z));
        const float fAlong = std::fabs(d.x * a.x + d.y * a.y + d.z * a.z);
        // A target without length along its axis scores only a landing on its centre plane.
        const float fScaled = s > 0.0f ? fAlong * (100.0f / s) : (fAlong > 0.0f ? 1e6f : 0.0f);
        iPoints = 100 - static_cast<int32_t>(std::fmin(fScaled, 1e6f));
    }
    // Distances are not negative, so only the lower bound needs clamping.
    return iPoints > 0 ? iPoints : 0;
}

bool cChallengeJump::OnLanding(uint32_t uCar, uint32_t uTarget, const sCollisionReport* pReport)
{
    const cResidentCandy* pTarget =
        dynamic_cast<const cResidentCandy*>(m_pWorldAccess->GetResident(uTarget));
    // Only the car's body box touching the target's main object counts as a landing.
    if (uTarget != m_uTargetID || pTarget == nullptr ||
        !IsBetween(pReport, GetCarBodyBox(uCar), pTarget->GetMainObjectID()))
    {
        return false;
    }
    const uint32_t ePlayer = m_pPlayerManager->GetPlayerFromCar(uCar);
    // Requiring PLAYING makes a landing count once: the state turns to OUT just below, so further
    // contacts from the same car are turned away here. The range test comes first, so that no
    // state is asked for an invalid player.
    if (ePlayer >= k_MAX_PLAYERS || GetPlayerState(ePlayer) != E_PLAYER_STATE_PLAYING)
    {
        return false;
    }
    m_pPlayerManager->SetPlayerState(ePlayer, E_PLAYER_STATE_OUT);
    // OnTimeLimit takes a negative finish time as not landed, so setting it here spares this
    // player the zero-point message.
    m_atFinishTimes[ePlayer] = GetGameTime();
    const P3d c = m_pWorldAccess->GetResident(uCar)->GetMatrix().GetPosition();
    const int32_t iPoints = ComputePoints(c);
    // Points add up from jump to jump: landings of 88 and 60 give 148.
    m_afPlayerScores[ePlayer] += static_cast<float>(iPoints);
    UpdatePlayerPosition(ePlayer);
    // Sent before the end-of-jump test, because OnTimeLimit hands m_uJump on to EndRound and the
    // message must carry the jump just landed.
    SendValidation(ePlayer, E_CHALLENGE_VALIDATION_END, static_cast<float>(m_uJump),
                   static_cast<float>(iPoints), true);
    PlaceMarker(ePlayer, c);
    bool bAnyInPlay = false;
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        const int32_t iState = GetPlayerState(e);
        // Waiting players keep the jump open as well. The player who has just landed is already
        // OUT and does not count.
        bAnyInPlay = bAnyInPlay || iState == E_PLAYER_STATE_WAITING ||
                     iState == E_PLAYER_STATE_PLAYING;
    }
    if (m_eStatus != E_CHALLENGE_STATUS_FINISHED && !bAnyInPlay)
    {
        m_tTimeCap = -1.0; // the time-cap test must not end this jump a second time
        OnTimeLimit();
    }
    return true;
}

void cChallengeJump::PlaceMarker(uint32_t ePlayer, const P3d& rCar)
{
    sOrderLightCreate* pOrder = NewCreationOrder<sOrderLightCreate>();
    if (pOrder == nullptr)
    {
        return;
    }
    const uint32_t uID = m_pClientSim->GetIdManager().GetID();
    lgMatrix mPlacement;
    // The light's third axis points straight down from 5 units above the car: a car at (10, 2, -3)
    // gets its light at (10, 7, -3).
    mPlacement.SetRow(2, P3d(0.0f, -1.0f, 0.0f));
    mPlacement.SetPosition(P3d(rCar.x, rCar.y + 5.0f, rCar.z));
    sLightSettings sLight;
    sLight.m_fConeAngle = 1.5f;
    sLight.m_fRadius = 20.0f;
    sLight.m_uColor = 0xff000000u;
    sLight.m_eLightShape = 0;
    sLight.m_eLightingMethod = 4;
    const int32_t iTeam = GetTeam(ePlayer);
    // A player without a valid team still gets a marker, only without the team's layout text.
    // Despite its name, m_asUnused[0] is where that text goes.
    if (iTeam >= 0 && iTeam < static_cast<int32_t>(k_MAX_PLAYERS))
    {
        sLight.m_asUnused[0].AssignText(
            m_pEngines->GetDataBank()->m_asTeamLayout[iTeam][0].GetText());
    }
    pOrder->Init(uID, mPlacement, sLight, lcStringFixed<126>());
    m_pServerSim->SendOrder(pOrder, 0);
    // This list is the record by which DestroyMarkers later finds the lights.
    m_auMarkers.Add(uID);
}

void cChallengeJump::OnTimeLimit()
{
    if (EndRound(m_uJump, m_tNextJumpTime))
    {
        return;
    }
    for (uint32_t e = 0; e < k_MAX_PLAYERS; ++e)
    {
        // When everybody has landed, nobody passes this test. After a timeout it picks out those
        // still without a landing, who are told of 0 points.
        if (IsInGame(e) && m_atFinishTimes[e] < 0.0)
        {
            SendValidation(e, E_CHALLENGE_VALIDATION_JUMP, static_cast<float>(GetPlayerRank(e)),
                           0.0f, false);
        }
    }
}

void cChallengeJump::Update()
{
    cChallenge::Update();
    // A time of 40.0 leads to a reset at the first update later than 43.0. The time is cleared
    // before posting, so the request goes out once.
    if (m_tNextJumpTime != k_NONE && GetGameTime() - m_tNextJumpTime > k_NEXT_JUMP_DELAY)
    {
        m_tNextJumpTime = k_NONE;
        m_pServerSim->PostToSelf(NewRequest(sRequestGameReset(1)));
    }
}

void cChallengeJump::Reset(bool bPartial)
{
    cChallenge::Reset(bPartial);
    // Read again at each reset because OnLanding may have switched the cap off with -1.
    m_tTimeCap = m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_fWinningParam;
    m_tNextJumpTime = k_NONE;
    if (!bPartial)
    {
        m_uJump = 0;
        DestroyMarkers();
    }
}

bool cChallengeJump::RemoveObject(uint32_t uID)
{
    // Without the test against 0, an id of 0 would match a missing target.
    if (uID != 0 && uID == m_uTargetID)
    {
        DestroyChallengeResident(uID);
        m_uTargetID = 0;
        return true;
    }
    return cChallenge::RemoveObject(uID);
}

bool cChallengeJump::CheckValidity(lcStringAlloc& rError)
{
    return CheckNeeds(
        {{m_uTargetID != 0, "Missing target"}, {m_uGameAreaID != 0, "Missing game area"}}, rError);
}

void cChallengeJump::GetScoring(sChallengeScoring& rScoring)
{
    const int32_t iRounds = m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_iRounds;
    // The highest possible total, at 100 points a jump: 3 rounds give 300. A round count of zero
    // or less is taken as one round.
    rScoring.m_iCount = (iRounds > 0 ? iRounds : 1) * 100;
    for (int32_t& rValue : rScoring.m_aiValues)
    {
        rValue = 0;
    }
    rScoring.m_bShowScores = true;
    rScoring.m_eRankingKind = E_CHAMPION_TYPES::E_CHAMPION_TYPE_SCORE;
    rScoring.m_bBiggerIsBetter = true;
    rScoring.m_bCarResetsAllowed = true;
    rScoring.m_iResultType = 4;
}

bool cChallengeJump::IsAhead(uint32_t eA, uint32_t eB)
{
    // The higher total is ahead, and a tie is ahead both ways, which rules this out as a strict
    // sort order.
    return m_afPlayerScores[eA & 7] >= m_afPlayerScores[eB & 7];
}
