// The motivation evaluators of the road map that look at the challenges' objects, the contacts and
// the players, and the interception score they share.
#include "cpnjroadmap.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "cclientgraphmanager.h"
#include "cclientsim.h"
#include "cchallenge.h"
#include "cchallengemanager.h"
#include "cdatabank.h"
#include "cengineodecollision.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cpnj.h"
#include "cpnjdriver.h"
#include "cplayermanager.h"
#include "catomiccarbonus.h"
#include "cclientroadanalyzer.h"
#include "cresidentbreakable.h"
#include "cresidentcar.h"
#include "cresidentdetect.h"
#include "cresidentprimitive.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "globals.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "scollisionrecords.h"

namespace
{
constexpr int32_t k_ZONE_REPULSOR = 1;
constexpr int32_t k_ZONE_GAME = 2;
constexpr int32_t k_TEAM_BLOCKER = 1; // E_PLAYER_TEAM_2
constexpr int32_t k_TEAM_NONE = 8;
constexpr uint32_t k_MAX_CANDIES = 15; // the candies a driver looks at
constexpr uint32_t k_MAX_SNOOKER_BALLS = 4; // the balls on the table a driver looks at
constexpr uint32_t k_BONUS_TYPES = 12;
constexpr float k_GOLF_LAST_PUSH = 0.62f; // beyond this share of the road the ball rolls on
// How far beyond its victim, toward the game area's nearest border, a death-match driver steers,
// and how near that border at most.
constexpr float k_DEATHMATCH_THROUGH = 6.0f;
constexpr float k_DEATHMATCH_MARGIN = 4.0f;
// A ball beyond the last push that rolls slower than this (units/s) has stopped short of the hole.
constexpr float k_GOLF_STOPPED = 0.5f;
// A ball nearer the road's end (the hole) than this has no room behind it to come round onto
// its line at speed.
constexpr float k_GOLF_NEAR_HOLE = 12.0f;
// A ball this far below the car has fallen off the course: only a respawn brings it back.
constexpr float k_GOLF_FALLEN = 10.0f;
constexpr int32_t k_GOLF_TEXT_X = 450;    // where the ball's advancement is shown
constexpr int32_t k_GOLF_TEXT_Y = 450;
} // namespace

void cPNJRoadMap::TakeShortPlan(sAIMotivDatas* pDatas, float fScore) const
{
    if (fScore > pDatas->m_fScore)
    {
        pDatas->m_fScore = fScore;
        pDatas->m_vTarget = m_tPathTurning.GetShortSteeringPoint();
        pDatas->m_vAimPoint = m_tPathTurning.GetShortDestination();
    }
}

const cResident* cPNJRoadMap::PlayerCar(int32_t ePlayer) const
{
    const sPlayerData* pData = m_pPNJ->GetPlayerData(ePlayer);
    return pData != nullptr && pData->m_iState == E_PLAYER_STATE_PLAYING && pData->m_uCarID != 0
               ? FindResident(pData->m_uCarID)
               : nullptr;
}

float cPNJRoadMap::Intercept(uint32_t uResidentID)
{
    LC_ASSERT(uResidentID != 0, "iAvoidObject.Exist()");
    const cResident* pObject = FindResident(uResidentID);
    const cResidentCar* pCar = cResidentCar::Of(FindResident(m_uCarResident));
    if (pObject == nullptr || pCar == nullptr)
    {
        return -FLT_MAX;
    }
    // The resident's first body (a car's chassis) gives the velocity.
    sPhysicObjectState asStates[sStampedFrame::k_STATES];
    auto* pBodies =
        dynamic_cast<cResidentObject*>(m_pGraph->GetWorldAccess()->GetResident(uResidentID));
    if (pBodies != nullptr)
    {
        pBodies->GetPhysicState(asStates);
    }
    const P3d O = pObject->GetMatrix().GetPosition();
    const P3d v = asStates[0].m_vLinearVelocity;
    const P3d P = pCar->GetMatrix().GetPosition();
    const P3d F = pCar->GetMatrix().GetRow(2);
    const P3d S = pCar->GetMatrix().GetRow(0);
    const float a = lcMaths::fDotProduct(v, S);
    const float fSpeed = lcMaths::fNorme(pCar->GetVelocity());
    if (a == 0.0f || fSpeed == 0.0f)
    {
        return -FLT_MAX; // no crossing, or a standing car: no interception
    }
    const float s = lcMaths::fDotProduct(P - O, S) / a;
    if (s < 0.0f)
    {
        return -FLT_MAX;
    }
    const float q = lcMaths::fDotProduct(O + v * s - P, F);
    if (q < 0.0f)
    {
        return -FLT_MAX;
    }
    m_tPathTurning.PlanTo(pCar->GetMatrix(), P + F + S * a);
    const float fDelay = std::fabs(q / fSpeed - s);
    return fDelay > 0.0f ? 1.0f / fDelay : FLT_MAX;
}

uint32_t cPNJRoadMap::FindContactZone(int32_t iKind, P3d& rContact) const
{
    const cResidentCar* pCar = cResidentCar::Of(FindResident(m_uCarResident));
    const cWorldAccess* pWorld = m_pGraph != nullptr ? m_pGraph->GetWorldAccess() : nullptr;
    if (pCar == nullptr || pWorld == nullptr)
    {
        return 0;
    }
    const P3d P = pCar->GetMatrix().GetPosition();
    const lcArray<sCollisionReport>& rReports = m_pEngines->GetCollision()->GetCollisionReports();
    uint32_t uZone = 0;
    float fNearest = FLT_MAX;
    for (uint32_t i = 0; i < rReports.GetSize(); ++i)
    {
        const sCollisionReport& r = rReports[i];
        const bool bFirst = pCar->OwnsObject(r.m_uFirstObjectID);
        if (!bFirst && !pCar->OwnsObject(r.m_uSecondObjectID))
        {
            continue;
        }
        const uint32_t uOtherObject = bFirst ? r.m_uSecondObjectID : r.m_uFirstObjectID;
        if (uOtherObject == 0)
        {
            continue; // a contact with no object on the other side is no zone
        }
        const uint32_t uOther = m_pEngines->GetObject(uOtherObject);
        const auto* pDetect = dynamic_cast<const cResidentDetect*>(pWorld->GetResident(uOther));
        if (pDetect == nullptr || pDetect->GetZoneRole() != iKind)
        {
            continue;
        }
        for (uint32_t k = 0; k < r.m_asContactPoints.GetSize(); ++k)
        {
            const float d = lcMaths::fNorme(r.m_asContactPoints[k].m_vPosition - P);
            if (d < fNearest)
            {
                fNearest = d;
                uZone = uOther;
                rContact = r.m_asContactPoints[k].m_vPosition;
            }
        }
    }
    return uZone;
}

// Back toward the middle of the game zone the car touches.
uint32_t cPNJRoadMap::EvaluateGameZone(sAIMotivDatas* pDatas)
{
    P3d vContact;
    const cResident* pZone = FindResident(FindContactZone(k_ZONE_GAME, vContact));
    if (pZone != nullptr)
    {
        pDatas->m_fScore = pDatas->m_fWeight;
        pDatas->m_vTarget = pZone->GetMatrix().GetPosition();
        pDatas->m_vAimPoint = pDatas->m_vTarget;
    }
    return 0;
}

// Away from the repulsor the car touches: the car's position mirrored about the zone's centre.
uint32_t cPNJRoadMap::EvaluateRepulsors(sAIMotivDatas* pDatas)
{
    P3d vContact;
    const cResident* pZone = FindResident(FindContactZone(k_ZONE_REPULSOR, vContact));
    const cResident* pCar = FindResident(m_uCarResident);
    if (pZone != nullptr && pCar != nullptr)
    {
        pDatas->m_fScore = pDatas->m_fWeight;
        pDatas->m_vTarget =
            pCar->GetMatrix().GetPosition() * 2.0f - pZone->GetMatrix().GetPosition();
        pDatas->m_vAimPoint = pDatas->m_vTarget;
    }
    return 0;
}

// Where a death-match driver steers to hit its victim: beyond the victim toward the game area's
// nearest border, so that the victim is shoved out rather than about, but never nearer that
// border than a margin, so that the driver does not follow it out. The victim itself without a
// game area.
P3d cPNJRoadMap::ThroughVictim(const P3d& rVictim) const
{
    const cChallenge* pChallenge = CurrentChallenge();
    if (pChallenge == nullptr)
    {
        return rVictim;
    }
    const P3d& rMin = pChallenge->GetGameAreaMin();
    const P3d& rMax = pChallenge->GetGameAreaMax();
    if (!(rMax.x - rMin.x > 2.0f * k_DEATHMATCH_MARGIN &&
          rMax.z - rMin.z > 2.0f * k_DEATHMATCH_MARGIN))
    {
        return rVictim;
    }
    const float afGaps[4] = {rVictim.x - rMin.x, rMax.x - rVictim.x, rVictim.z - rMin.z,
                             rMax.z - rVictim.z};
    uint32_t uNearest = 0;
    for (uint32_t u = 1; u < 4; ++u)
    {
        uNearest = afGaps[u] < afGaps[uNearest] ? u : uNearest;
    }
    P3d v = rVictim;
    float& rAxis = uNearest < 2 ? v.x : v.z;
    const float fLow = (uNearest < 2 ? rMin.x : rMin.z) + k_DEATHMATCH_MARGIN;
    const float fHigh = (uNearest < 2 ? rMax.x : rMax.z) - k_DEATHMATCH_MARGIN;
    rAxis += uNearest % 2 == 0 ? -k_DEATHMATCH_THROUGH : k_DEATHMATCH_THROUGH;
    rAxis = std::min(std::max(rAxis, fLow), fHigh);
    return v;
}

// The playing cars of other teams, the more lives they have left the more attractive, each hit
// through toward the border nearest to it.
uint32_t cPNJRoadMap::EvaluateDeathMatch(sAIMotivDatas* pDatas)
{
    const int32_t iTeam = m_pPNJ->GetGamePlayer(m_ePlayer).m_sPlayerInfo.m_eTeam.Get();
    const float fRank = m_pEngines->GetDataBank()->m_sIABalance.DeathMatchRankMotivation + 1.0f;
    for (int32_t ePlayer = 0; ePlayer < 8; ++ePlayer)
    {
        const cResident* pCar = PlayerCar(ePlayer);
        if (pCar == nullptr || m_pPNJ->GetGamePlayer(ePlayer).m_sPlayerInfo.m_eTeam.Get() == iTeam)
        {
            continue;
        }
        const P3d vVictim = pCar->GetMatrix().GetPosition();
        const float fGo = GoToPoint(ThroughVictim(vVictim));
        const float fScore = pDatas->m_fWeight * fRank * m_pPNJ->GetAdvancement(ePlayer) * fGo;
        if (fScore > pDatas->m_fScore)
        {
            TakeShortPlan(pDatas, fScore);
            pDatas->m_vAimPoint = vVictim;
        }
    }
    return 0;
}

// A blocker of the duel (team value 1) goes for the playing cars of team value 0.
uint32_t cPNJRoadMap::EvaluateBlock(sAIMotivDatas* pDatas)
{
    LC_ASSERT(m_pPNJ->GetGamePlayer(m_ePlayer).m_sPlayerInfo.m_eTeam.Get() == k_TEAM_BLOCKER,
              "pGameParams->sPlayers[m_ePlayer].m_sPlayerInfo.m_eTeam == "
              "E_PLAYER_TEAMS::E_PLAYER_TEAM_2");
    for (int32_t ePlayer = 0; ePlayer < 8; ++ePlayer)
    {
        const cResident* pCar = PlayerCar(ePlayer);
        if (pCar != nullptr && m_pPNJ->GetGamePlayer(ePlayer).m_sPlayerInfo.m_eTeam.Get() == 0)
        {
            TakeShortPlan(pDatas, pDatas->m_fWeight * GoToObject(pCar->GetResidentID()));
        }
    }
    return 0;
}

cChallenge* cPNJRoadMap::CurrentChallenge() const
{
    cChallengeManager* pManager =
        m_pServerSim != nullptr ? m_pServerSim->GetChallengeManager() : nullptr;
    return pManager != nullptr ? pManager->GetChallenge() : nullptr;
}

// Balloons and candies that change hands: another team's are worth twice a free one, the own
// team's nothing.
uint32_t cPNJRoadMap::EvaluateBalloons(sAIMotivDatas* pDatas)
{
    cChallenge* pChallenge = CurrentChallenge();
    if (pChallenge == nullptr)
    {
        return 0;
    }
    const int32_t iTeam = m_pPNJ->GetGamePlayer(m_ePlayer).m_sPlayerInfo.m_eTeam.Get();
    const uint32_t uCount = pChallenge->GetHitObjectsNumber();
    for (uint32_t u = 0; u < uCount; ++u)
    {
        uint32_t uObject = 0;
        int32_t iOwner = k_TEAM_NONE;
        pChallenge->GetHitObject(uObject, u);
        pChallenge->GetHitObjectTeam(iOwner, u);
        const float fFactor = iOwner >= k_TEAM_NONE ? 1.0f : (iOwner == iTeam ? 0.0f : 2.0f);
        TakeShortPlan(pDatas, pDatas->m_fWeight * GoToObject(uObject) * fFactor);
    }
    return 0;
}

// The nearest and straightest of the first hit objects (treasures) still to take.
uint32_t cPNJRoadMap::EvaluateCandies(sAIMotivDatas* pDatas)
{
    cChallenge* pChallenge = CurrentChallenge();
    if (pChallenge == nullptr)
    {
        return 0;
    }
    const uint32_t uCount = pChallenge->GetHitObjectsNumber();
    for (uint32_t u = 0; u < uCount && u < k_MAX_CANDIES; ++u)
    {
        uint32_t uObject = 0;
        pChallenge->GetHitObject(uObject, u);
        TakeShortPlan(pDatas, pDatas->m_fWeight * GoToObject(uObject));
    }
    return 0;
}

// Towards the spot behind the hit object from which a push sends it to the goal.
float cPNJRoadMap::PushToGoal(uint32_t uHitObject, uint32_t uGoal)
{
    const cResident* pHit = FindResident(uHitObject);
    const cResident* pGoal = FindResident(uGoal);
    LC_ASSERT(pHit != nullptr, "pHit");
    LC_ASSERT(pGoal != nullptr, "pGoal");
    if (pHit == nullptr || pGoal == nullptr)
    {
        return 0.0f;
    }
    LC_ASSERT(dynamic_cast<const cResidentPrimitive*>(pHit) != nullptr,
              "pObj->GetResidentType() == E_RESIDENT_PRIMITIVE");
    return PushToPoint(pHit->GetMatrix().GetPosition(), pGoal->GetMatrix().GetPosition());
}

void cPNJRoadMap::TakeFullPlan(sAIMotivDatas* pDatas, float fScore) const
{
    if (fScore > pDatas->m_fScore)
    {
        pDatas->m_fScore = fScore;
        pDatas->m_vTarget = m_vPushTarget;
        pDatas->m_vAimPoint = m_tPathTurning.GetFullDestination();
    }
}

// The ball into a goal of the driver's own team, whose members score there.
uint32_t cPNJRoadMap::EvaluateCarBall(sAIMotivDatas* pDatas)
{
    cChallenge* pChallenge = CurrentChallenge();
    if (pChallenge == nullptr)
    {
        return 0;
    }
    LC_ASSERT(pChallenge->GetHitObjectsNumber() == 1,
              "m_pServerSim->GetChallengeManager()->GetHitObjectsNumber() == 1");
    uint32_t uBall = 0;
    pChallenge->GetHitObject(uBall, 0);
    if (uBall == 0)
    {
        return 0;
    }
    const int32_t iTeam = m_pPNJ->GetGamePlayer(m_ePlayer).m_sPlayerInfo.m_eTeam.Get();
    for (uint32_t u = 0; u < pChallenge->GetGoalsNumber(); ++u)
    {
        int32_t iGoalTeam = k_TEAM_NONE;
        uint32_t uGoal = 0;
        pChallenge->GetGoalTeam(iGoalTeam, u);
        pChallenge->GetGoal(uGoal, u);
        if (iGoalTeam == iTeam && uGoal != 0)
        {
            TakeFullPlan(pDatas, pDatas->m_fWeight * PushToGoal(uBall, uGoal));
        }
    }
    return 0;
}

// The first balls on the table: one of the driver's team towards a pocket, else just to it.
uint32_t cPNJRoadMap::EvaluateSnooker(sAIMotivDatas* pDatas)
{
    cChallenge* pChallenge = CurrentChallenge();
    if (pChallenge == nullptr)
    {
        return 0;
    }
    const int32_t iTeam = m_pPNJ->GetGamePlayer(m_ePlayer).m_sPlayerInfo.m_eTeam.Get();
    const uint32_t uBalls = pChallenge->GetHitObjectsNumber();
    const uint32_t uGoals = pChallenge->GetGoalsNumber();
    uint32_t uSeen = 0;
    for (uint32_t u = 0; u < uBalls && uSeen < k_MAX_SNOOKER_BALLS; ++u)
    {
        uint32_t uBall = 0;
        int32_t iOwner = k_TEAM_NONE;
        pChallenge->GetHitObject(uBall, u);
        if (uBall == 0)
        {
            continue;
        }
        ++uSeen;
        pChallenge->GetHitObjectTeam(iOwner, u);
        for (uint32_t g = 0; g < uGoals && iOwner == iTeam; ++g)
        {
            uint32_t uGoal = 0;
            pChallenge->GetGoal(uGoal, g);
            TakeFullPlan(pDatas, pDatas->m_fWeight * PushToGoal(uBall, uGoal));
        }
    }
    // The fallback is tried for each goal: the same candidates, so one pass when there is a goal
    // and none on a table without one.
    if (pDatas->m_fScore > 0.0f || uGoals == 0)
    {
        return 0;
    }
    for (uint32_t u = 0; u < uBalls; ++u)
    {
        uint32_t uBall = 0;
        int32_t iOwner = k_TEAM_NONE;
        pChallenge->GetHitObject(uBall, u);
        pChallenge->GetHitObjectTeam(iOwner, u);
        if (uBall != 0 && iOwner == iTeam)
        {
            TakeShortPlan(pDatas, pDatas->m_fWeight * GoToObject(uBall));
        }
    }
    return 0;
}

// The nearest and straightest bonus pick-up on show, the less attractive the more bonuses the
// car already holds; negative when none is on show.
uint32_t cPNJRoadMap::EvaluatePickUp(sAIMotivDatas* pDatas)
{
    cChallenge* pChallenge = CurrentChallenge();
    const cResidentCar* pCar = pChallenge != nullptr ? m_pPNJ->GetCar() : nullptr;
    if (pCar == nullptr)
    {
        return 0;
    }
    const sIABalance& rBalance = m_pEngines->GetDataBank()->m_sIABalance;
    float fRatio = 1.0f;
    switch (m_pPNJ->GetRaceParams().m_iDifficulty)
    {
    case 1: fRatio = rBalance.EasyPickupRatio; break;
    case 2: fRatio = rBalance.MediumPickupRatio; break;
    case 3: fRatio = rBalance.HardPickupRatio; break;
    default: LC_ASSERT(false, "unknown difficulty"); break;
    }
    float fHeld = 1.0f;
    if (const cAtomicCarBonus* pBonus = pCar->GetBonusAtom())
    {
        for (int32_t e = 0; e < static_cast<int32_t>(k_BONUS_TYPES); ++e)
        {
            fHeld += static_cast<float>(pBonus->GetEntry(e).m_sState.m_uAmount);
        }
    }
    const lcArray<sPickUpBonusTimer>& rTimers = pChallenge->GetPickUpBonusTimers();
    for (uint32_t u = 0; u < rTimers.GetSize(); ++u)
    {
        if (rTimers[u].m_tDue >= static_cast<double>(FLT_MAX) && rTimers[u].m_uResidentID != 0)
        {
            TakeShortPlan(pDatas, GoToObject(rTimers[u].m_uResidentID));
        }
    }
    if (rTimers.GetSize() > 0)
    {
        pDatas->m_fScore = pDatas->m_fWeight * fRatio * 10.0f / fHeld * pDatas->m_fScore;
    }
    return 0;
}

// Bowling: the vases still standing.
uint32_t cPNJRoadMap::EvaluateVases(sAIMotivDatas* pDatas)
{
    cChallenge* pChallenge = CurrentChallenge();
    if (pChallenge == nullptr)
    {
        return 0;
    }
    for (uint32_t u = 0; u < pChallenge->GetHitObjectsNumber(); ++u)
    {
        uint32_t uObject = 0;
        pChallenge->GetHitObject(uObject, u);
        const cResident* pVase = FindResident(uObject);
        const auto* pBreakable = dynamic_cast<const cResidentBreakable*>(pVase);
        if (pVase != nullptr &&
            (pBreakable == nullptr || pBreakable->GetState() == E_BREAKABLE_STATE_INTACT))
        {
            TakeShortPlan(pDatas,
                          pDatas->m_fWeight * GoToPoint(pVase->GetMatrix().GetPosition()));
        }
    }
    return 0;
}

// Keep-away: out of the way of the hit objects whose path crosses the car's soonest.
uint32_t cPNJRoadMap::EvaluateDodge(sAIMotivDatas* pDatas)
{
    cChallenge* pChallenge = CurrentChallenge();
    if (pChallenge == nullptr)
    {
        return 0;
    }
    for (uint32_t u = 0; u < pChallenge->GetHitObjectsNumber(); ++u)
    {
        uint32_t uObject = 0;
        pChallenge->GetHitObject(uObject, u);
        if (uObject != 0)
        {
            TakeShortPlan(pDatas, pDatas->m_fWeight * Intercept(uObject));
        }
    }
    return 0;
}

uint32_t cPNJRoadMap::TargetPlayer(cChallenge* pChallenge) const
{
    uint32_t eTarget = cChallenge::k_PLAYER_NONE;
    pChallenge->GetTargetPlayer(eTarget);
    return eTarget;
}

// Chase: the hunters go for the chased player's car.
uint32_t cPNJRoadMap::EvaluateHunt(sAIMotivDatas* pDatas)
{
    cChallenge* pChallenge = CurrentChallenge();
    if (pChallenge == nullptr)
    {
        return 0;
    }
    const uint32_t eTarget = TargetPlayer(pChallenge);
    if (eTarget == static_cast<uint32_t>(m_ePlayer) || eTarget >= cChallenge::k_MAX_PLAYERS)
    {
        return 0;
    }
    const cResident* pCar = PlayerCar(static_cast<int32_t>(eTarget));
    if (pCar != nullptr)
    {
        TakeShortPlan(pDatas, pDatas->m_fWeight * GoToObject(pCar->GetResidentID()));
    }
    return 0;
}

// Chase: the chased player keeps out of the hunters' paths.
uint32_t cPNJRoadMap::EvaluateFlee(sAIMotivDatas* pDatas)
{
    cChallenge* pChallenge = CurrentChallenge();
    if (pChallenge == nullptr || TargetPlayer(pChallenge) != static_cast<uint32_t>(m_ePlayer))
    {
        return 0;
    }
    for (int32_t ePlayer = 0; ePlayer < 8; ++ePlayer)
    {
        const cResident* pCar = ePlayer != m_ePlayer ? PlayerCar(ePlayer) : nullptr;
        if (pCar != nullptr)
        {
            TakeShortPlan(pDatas, pDatas->m_fWeight * Intercept(pCar->GetResidentID()));
        }
    }
    return 0;
}

// Golf: the own ball pushed along the road, until it is close enough to the hole's end of it.
uint32_t cPNJRoadMap::EvaluateGolf(sAIMotivDatas* pDatas)
{
    cChallenge* pChallenge = CurrentChallenge();
    if (pChallenge == nullptr || m_pAnalyzer == nullptr)
    {
        return 0;
    }
    const int32_t iTeam = m_pPNJ->GetGamePlayer(m_ePlayer).m_sPlayerInfo.m_eTeam.Get();
    const cResident* pCar = FindResident(m_uCarResident);
    // Simulation time: the steps of a frame all read the frame's engine time.
    const double dNow =
        static_cast<double>(m_pEngines->GetDataBank()->GetLocalGameParams().m_iSimLoop) *
        m_pEngines->GetDataBank()->GetLoopDelaySim();
    bool bOwnBall = false;
    for (uint32_t u = 0; u < pChallenge->GetHitObjectsNumber(); ++u)
    {
        uint32_t uBall = 0;
        int32_t iOwner = k_TEAM_NONE;
        pChallenge->GetHitObjectTeam(iOwner, u);
        pChallenge->GetHitObject(uBall, u);
        const cResident* pBall = FindResident(uBall);
        const sTrackedObject* pRecord = m_pAnalyzer->FindTracked(uBall);
        bOwnBall = bOwnBall || (iOwner == iTeam && pBall != nullptr);
        if (iOwner != iTeam || pBall == nullptr || pRecord == nullptr)
        {
            continue;
        }
        char acText[48];
        std::snprintf(acText, sizeof(acText), "advancement : %f",
                      static_cast<double>(pRecord->m_sPosition.m_fClampedAdvancement));
        m_pEngines->GetGraph()->AddDebugText(acText, k_GOLF_TEXT_X, k_GOLF_TEXT_Y);
        sPhysicObjectState asStates[sStampedFrame::k_STATES];
        if (auto* pBody = dynamic_cast<cResidentObject*>(m_pGraph->GetWorldAccess()->GetResident(uBall)))
        {
            pBody->GetPhysicState(asStates);
        }
        const float fSpeed = lcMaths::fNorme(asStates[0].m_vLinearVelocity);
        const P3d vBall = pBall->GetMatrix().GetPosition();
        const bool bLost = m_tGolfLineUp.IsLost(vBall, dNow);
        if (pCar != nullptr && m_pServerSim != nullptr && IsRespawnAllowed() &&
            (bLost || vBall.y < pCar->GetMatrix().GetPosition().y - k_GOLF_FALLEN))
        {
            // Put back, the car takes its side's ball back to the tee with it.
            RequestRespawn();
            return 0;
        }
        // Past the last push the ball is left to roll into the hole; one that stopped short of
        // it is pushed again, or it would lie there for the rest of the game.
        if (pRecord->m_sPosition.m_fClampedAdvancement > k_GOLF_LAST_PUSH &&
            fSpeed >= k_GOLF_STOPPED)
        {
            return 0;
        }
        P3d vAhead;
        FollowRoad(fSpeed, uBall, vAhead);
        const float fScore = pDatas->m_fWeight * PushToPoint(vBall, vAhead);
        P3d vToHole = vAhead - vBall;
        vToHole.y = 0.0f;
        // Near the hole, or with a board behind the ball, there is no room to come round onto
        // the line at speed.
        const bool bNearHole = pRecord->m_sPosition.m_fClampedAdvancement > k_GOLF_LAST_PUSH &&
                               lcMaths::fNorme(vToHole) < k_GOLF_NEAR_HOLE;
        if (pCar != nullptr &&
            m_tGolfLineUp.IsWanted(bNearHole, fSpeed, pCar->GetMatrix().GetPosition(), vBall,
                                   m_dStuckTime != 0.0, dNow))
        {
            const auto* pDriven = dynamic_cast<const cResidentCar*>(pCar);
            const bool bSwapped = pDriven != nullptr && m_pDriver != nullptr &&
                                  m_pDriver->IsBackingUp(*pDriven);
            m_tGolfLineUp.Plan(pCar->GetMatrix(), vBall, vAhead, bSwapped, dNow);
            m_vPushTarget = m_tGolfLineUp.GetTarget();
            m_bGolfLineUp = true;
        }
        TakeFullPlan(pDatas, fScore);
    }
    // Without a ball of his side on the course the driver would roam it, knocking the others'
    // balls about: he keeps out of play.
    if (!bOwnBall && pCar != nullptr && IsPlaying())
    {
        m_tGolfLineUp.Park(pCar->GetMatrix());
        m_bGolfLineUp = true;
        pDatas->m_fScore = 0.0f;
        pDatas->m_vTarget = m_tGolfLineUp.GetTarget();
        pDatas->m_vAimPoint = pDatas->m_vTarget;
    }
    return 0;
}

void cPNJRoadMap::TakeCleanCandidate(sAIMotivDatas* pDatas, cChallenge* pChallenge,
                                     const P3d& rPosition, const P3d& rVelocity, uint32_t uObject)
{
    if (pChallenge->IsOutOfGameArea(rPosition + rVelocity * 20.0f))
    {
        return; // already on its way out
    }
    TakeShortPlan(pDatas, pDatas->m_fWeight *
                              (uObject != 0 ? GoToObject(uObject) : GoToPoint(rPosition)));
}

// Clean area: the objects and pieces still in the area that are not on their way out of it.
uint32_t cPNJRoadMap::EvaluateClean(sAIMotivDatas* pDatas)
{
    cChallenge* pChallenge = CurrentChallenge();
    if (pChallenge == nullptr)
    {
        return 0;
    }
    for (uint32_t u = 0; u < pChallenge->GetHitObjectsNumber(); ++u)
    {
        uint32_t uObject = 0;
        pChallenge->GetHitObject(uObject, u);
        cResident* pResident = uObject != 0 ? m_pGraph->GetWorldAccess()->GetResident(uObject)
                                            : nullptr;
        if (pResident == nullptr)
        {
            continue;
        }
        sPhysicObjectState asStates[sStampedFrame::k_STATES];
        if (pResident->GetResidentType() == E_RESIDENT_PRIMITIVE)
        {
            if (!pChallenge->GetHitObjectFlag(u, 0))
            {
                static_cast<cResidentObject*>(pResident)->GetPhysicState(asStates);
                TakeCleanCandidate(pDatas, pChallenge, pResident->GetMatrix().GetPosition(),
                                   asStates[0].m_vLinearVelocity, uObject);
            }
        }
        else if (pResident->GetResidentType() == E_RESIDENT_BREAKABLE)
        {
            auto* pBreakable = static_cast<cResidentBreakable*>(pResident);
            const uint32_t uPieces = pBreakable->GetPieceCount();
            LC_ASSERT(uPieces < 6, "uNbPieces < 6");
            pBreakable->GetPhysicState(asStates);
            if (pBreakable->GetState() == E_BREAKABLE_STATE_INTACT)
            {
                // Whole, the pieces ride on the one body, each at its rest place in it.
                const lgMatrix& rWhole = pResident->GetMatrix();
                const P3d vVelocity = asStates[0].m_vLinearVelocity;
                for (uint32_t j = 0; j < uPieces && j < sStampedFrame::k_STATES; ++j)
                {
                    asStates[j].m_mMatrix.SetPosition(
                        rWhole.TransformCoord(pBreakable->GetPiece(j).m_mRest.GetPosition()));
                    asStates[j].m_vLinearVelocity = vVelocity;
                }
            }
            for (uint32_t j = 0; j < uPieces && j < sStampedFrame::k_STATES; ++j)
            {
                if (!pChallenge->GetHitObjectFlag(u, j))
                {
                    TakeCleanCandidate(pDatas, pChallenge, asStates[j].m_mMatrix.GetPosition(),
                                       asStates[j].m_vLinearVelocity, 0);
                }
            }
        }
        else
        {
            LC_ASSERT(false, "unmanaged resident type for clean the table");
        }
    }
    return 0;
}
