/*
 * Decides where a computer driver steers and when he is put back on the road. SetRaceStyle turns
 * the race style into a list of weighted motivations, each bound to an evaluator method;
 * EvaluateMotivations runs them and hands the target of the highest score to the driver.
 * Evaluators can draw on shared helpers that walk the road graph, rate a point by angle and path
 * length, or line the car up to push an object. CheckRespawn watches for a car that is off the
 * road, outside the game area or stuck, and the stuck time it sets makes the next evaluations
 * drive in reverse. Init comes first, then SetRoad and SetRaceStyle, since Init on an open map
 * closes it and so empties the lists.
 */
#include "cpnjroadmap.h"

#include <algorithm>
#include <cfloat>

#include "cchallenge.h"
#include "cclientgraphmanager.h"
#include "cclientroadanalyzer.h"
#include "cclientsim.h"
#include "cpnj.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cplayermanager.h"
#include "cresidentcar.h"
#include "cserversim.h"
#include "srequestbase.h"
#include "sorder.h"
#include "cresident.h"
#include "cresnode.h"
#include "cworldaccess.h"
#include "globals.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lcnodemodule.h"
#include "sdatabankrecords.h"
#include "sgraphorders.h"
#include "slevelinfo.h"

namespace
{
// One motivation: its label, the evaluator that scores it, and a pointer to the balance field
// holding its weight, so that the table stays constant while the weight is read from whichever
// balance is passed in.
struct sMotivationRow
{
    const char* m_pName;
    cPNJRoadMap::E_EVALUATOR m_eEvaluator;
    float sIABalance::*m_pWeight;
};

// The rows of one race style. Rows past m_uCount are zero-filled, with null names and weights, and
// must not be read.
struct sStyleRow
{
    uint32_t m_uCount;
    sMotivationRow m_asRows[5];
};

using E = cPNJRoadMap;
// The road-following row shared by the race styles that have a course to drive along.
constexpr sMotivationRow k_RACE = {"Race", E::E_EVALUATOR_ROAD, &sIABalance::BasicRoadMotivation};

// The motivations of each race style in list order; duel (18) is decided by the team.
const sStyleRow k_aSTYLES[20] = {
    {0, {}}, // promenade
    {2, {k_RACE, {"Pickup", E::E_EVALUATOR_PICKUP, &sIABalance::RacePickUpMotivation}}},
    {3,
     {{"Balloon", E::E_EVALUATOR_BALLOONS, &sIABalance::BalloonMotivation},
      {"Pickup", E::E_EVALUATOR_PICKUP, &sIABalance::BalloonPickUpMotivation},
      {"Repulsors", E::E_EVALUATOR_REPULSORS, &sIABalance::BalloonAvoidRepulsors}}},
    {2,
     {{"Pickup", E::E_EVALUATOR_PICKUP, &sIABalance::FootPickUpMotivation},
      {"Ball", E::E_EVALUATOR_CARBALL, &sIABalance::FootMotivation}}},
    {2,
     {{"Ball", E::E_EVALUATOR_SNOOKER, &sIABalance::SnookerMotivation},
      {"Pickup", E::E_EVALUATOR_PICKUP, &sIABalance::SnookerPickUpMotivation}}},
    {2,
     {{"Pickup", E::E_EVALUATOR_PICKUP, &sIABalance::GolfPickUpMotivation},
      {"Golf", E::E_EVALUATOR_GOLF, &sIABalance::GolfBallMotivation}}},
    {2, {k_RACE, {"Pickup", E::E_EVALUATOR_PICKUP, &sIABalance::RacePickUpMotivation}}},
    {2,
     {{"Clean", E::E_EVALUATOR_CLEAN, &sIABalance::CleanMotivation},
      {"Pickup", E::E_EVALUATOR_PICKUP, &sIABalance::CleanPickUpMotivation}}},
    {3,
     {k_RACE,
      {"Vase", E::E_EVALUATOR_VASES, &sIABalance::MingMotivation},
      {"Pickup", E::E_EVALUATOR_PICKUP, &sIABalance::MingPickUpMotivation}}},
    {2, {k_RACE, {"Pickup", E::E_EVALUATOR_PICKUP, &sIABalance::RacePickUpMotivation}}},
    {3,
     {{"Avoid", E::E_EVALUATOR_DODGE, &sIABalance::KeepAwayMotivation},
      {"Pickup", E::E_EVALUATOR_PICKUP, &sIABalance::KeepAwayPickUpMotivation},
      {"Repulsors", E::E_EVALUATOR_REPULSORS, &sIABalance::KeepAwayAvoidRepulsors}}},
    {4,
     {{"Attack", E::E_EVALUATOR_DEATHMATCH, &sIABalance::DeathMatchMotivation},
      {"Pickup", E::E_EVALUATOR_PICKUP, &sIABalance::DeathMatchPickUpMotivation},
      {"GameZone", E::E_EVALUATOR_GAME_ZONE, &sIABalance::DeathMatchStayInGameArea},
      {"Repulsors", E::E_EVALUATOR_REPULSORS, &sIABalance::DeathMatchAvoidRepulsors}}},
    {3,
     {k_RACE,
      {"Pickup", E::E_EVALUATOR_PICKUP, &sIABalance::SlopePickUpMotivation},
      {"GameZone", E::E_EVALUATOR_GAME_ZONE, &sIABalance::SlopeStayInGameZone}}},
    {2, {k_RACE, {"Pickup", E::E_EVALUATOR_PICKUP, &sIABalance::RacePickUpMotivation}}},
    {2, {k_RACE, {"Pickup", E::E_EVALUATOR_PICKUP, &sIABalance::RacePickUpMotivation}}},
    {4,
     {{"Candy", E::E_EVALUATOR_CANDIES, &sIABalance::CandiesMotivation},
      {"Pickup", E::E_EVALUATOR_PICKUP, &sIABalance::CandiesPickUpMotivation},
      {"GameZone", E::E_EVALUATOR_GAME_ZONE, &sIABalance::CandiesStayInGameZone},
      {"Repulsors", E::E_EVALUATOR_REPULSORS, &sIABalance::CandiesAvoidRepulsors}}},
    {2, {k_RACE, {"Pickup", E::E_EVALUATOR_PICKUP, &sIABalance::RacePickUpMotivation}}},
    {5,
     {{"Attack", E::E_EVALUATOR_HUNT, &sIABalance::CopsHunterMotivation},
      {"Avoid", E::E_EVALUATOR_FLEE, &sIABalance::CopsChasedMotivation},
      {"Pickup", E::E_EVALUATOR_PICKUP, &sIABalance::CopsPickUpMotivation},
      {"GameZone", E::E_EVALUATOR_GAME_ZONE, &sIABalance::CopsStayInGameZone},
      {"Repulsors", E::E_EVALUATOR_REPULSORS, &sIABalance::CopsAvoidRepulsors}}},
    {1, {k_RACE}}, // duel, any team but 1
    {2, {k_RACE, {"Pickup", E::E_EVALUATOR_PICKUP, &sIABalance::RacePickUpMotivation}}},
};
// Takes the place of row 18 for the blocking team: it has no road motivation, so this driver goes
// for his opponent instead of the course.
const sStyleRow k_DUEL_BLOCKER = {
    3,
    {{"Attack", E::E_EVALUATOR_BLOCK, &sIABalance::BlockerMotivation},
     {"Pickup", E::E_EVALUATOR_PICKUP, &sIABalance::BlockerPickUpMotivation},
     {"Repulsors", E::E_EVALUATOR_REPULSORS, &sIABalance::BlockerAvoidRepulsors}}};
// Must stay the index of the duel row in k_aSTYLES, because SetRaceStyle compares the style with
// it before indexing the table.
constexpr int32_t k_STYLE_DUEL = 18;
constexpr int32_t k_TEAM_BLOCKER = 1; // E_PLAYER_TEAM_2
constexpr int32_t k_VALIDATION_WRONG_CHECKPOINT = 10;
// A push: how far around the object the car goes when in front of it, and the lane and cone
// behind it in which the car follows the line through it.
constexpr float k_PUSH_BEHIND = 10.0f;
constexpr float k_PUSH_LANE = 1.0f;
constexpr float k_PUSH_CONE = 0.15f;
constexpr float k_PUSH_LOOK_AHEAD = 8.0f;  // along the line, to join it
constexpr float k_PUSH_THROUGH = 20.0f;    // past the object on the line, to head along it
constexpr float k_PUSH_RUN_UP = 6.0f;      // the nearest the joining point comes to the object
// A cosine of 0.9 allows about 26 degrees between the car's forward axis and the line.
constexpr float k_PUSH_HEADING = 0.9f;     // the car's heading along the line (cosine)
// Measured from the run-up point, not from the object; a car nearer than this and not yet heading
// along the line starts to retreat.
constexpr float k_PUSH_TURN_ROOM = 10.0f;  // about the car's turning circle
constexpr float k_PUSH_RETREAT = 25.0f;    // room to come round onto the line
// How far inside the game area's sides a push target stays: past them lie the pitch's walls or
// the table's cushions, where a car driving at the target would stand pressed for ever.
constexpr float k_PUSH_AREA_MARGIN = 4.0f;
} // namespace

// Nothing is closed here: the owner has to call Close first, which also closes the path planner
// held by value.
cPNJRoadMap::~cPNJRoadMap()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
}

void cPNJRoadMap::Init(cPNJDriver* pDriver, cEngines* pEngines, cServerSim* pServerSim,
                       cClientSim* pClientSim, cPNJ* pPNJ, int32_t ePlayer, int32_t eCar,
                       float fTurningRadius)
{
    // Closing first lets the same object be initialised again for a new game. It also drops the
    // motivations, so SetRaceStyle has to follow; the road pointers are left as they were.
    if (m_bInit)
    {
        Close();
    }
    m_pDriver = pDriver;
    m_pEngines = pEngines;
    m_pServerSim = pServerSim;
    m_pClientSim = pClientSim;
    m_pPNJ = pPNJ;
    m_ePlayer = ePlayer;
    m_eCar = eCar;
    m_tPathTurning.Init(pClientSim, pEngines, pDriver);
    m_tPathTurning.SetCarParams(fTurningRadius);
    // Clears what the stuck check remembers, so that a new game does not begin in reverse or
    // compare the car with a position from the last one.
    m_dStuckTime = 0.0;
    m_iStuckCounter = 0;
    m_vLastCheckPosition = P3d();
    m_bInit = true;
}

void cPNJRoadMap::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_tPathTurning.Close();
    m_aEvaluators.clear();
    m_asMotivations.clear();
    m_apNames.clear();
    m_bInit = false;
}

// Both pointers are borrowed and may be null: the road walk then finds no road, and lookups of
// residents give null.
void cPNJRoadMap::SetRoad(cClientGraphManager* pGraph, cClientRoadAnalyzer* pAnalyzer)
{
    m_pGraph = pGraph;
    m_pAnalyzer = pAnalyzer;
}

// Rebuilds the motivations from the table row of the style. The three lists are filled together
// and share one index, which is also the index kept for the golf motivation. Weights are copied
// out of the balance, so a later change to it takes effect only when this is called again.
void cPNJRoadMap::SetRaceStyle(int32_t eRaceStyle, int32_t iTeam, const sIABalance& rBalance)
{
    m_aEvaluators.clear();
    m_asMotivations.clear();
    m_apNames.clear();
    // The table has 20 rows, 0 to 19. For a style outside them the lists stay empty, and
    // evaluation then leaves the driver's target alone.
    if (eRaceStyle < 0 || eRaceStyle > 19)
    {
        LC_ASSERT(false, "unknown race style");
        return;
    }
    m_bRoadToItsEnd = eRaceStyle == E_RACESTYLE_GOLF;
    // Minus one matches no winning index, so the line-up can apply only in a style whose list
    // holds the golf evaluator.
    m_iGolfMotivation = -1;
    const sStyleRow& rStyle = eRaceStyle == k_STYLE_DUEL && iTeam == k_TEAM_BLOCKER
                                  ? k_DUEL_BLOCKER
                                  : k_aSTYLES[eRaceStyle];
    for (uint32_t u = 0; u < rStyle.m_uCount; ++u)
    {
        const sMotivationRow& rRow = rStyle.m_asRows[u];
        sAIMotivDatas sDatas;
        sDatas.m_fWeight = rBalance.*rRow.m_pWeight;
        sDatas.m_sName.AssignText(rRow.m_pName);
        sDatas.m_fScore = 0.0f;
        if (rRow.m_eEvaluator == E_EVALUATOR_GOLF)
        {
            m_iGolfMotivation = static_cast<int32_t>(u);
        }
        m_asMotivations.push_back(sDatas);
        m_apNames.push_back(rRow.m_pName);
        m_aEvaluators.push_back(MakeEvaluator(rRow.m_eEvaluator));
    }
}

// One decision step: refreshes the car's id and the reverse state, runs the evaluators in list
// order and passes the best target and aim point to the driver. The golf line-up comes last
// because it may override the reverse state set at the top.
void cPNJRoadMap::EvaluateMotivations(double dEngineTime)
{
    if (m_pServerSim != nullptr)
    {
        m_uCarResident = m_pPNJ->GetCarID(); // the car of this game start
    }
    if (m_pPNJ != nullptr)
    {
        // Any stuck time other than zero means backing up. It is read before the expiry test
        // below, so the step in which the time runs out still drives in reverse.
        m_pPNJ->SetReverse(m_dStuckTime != 0.0);
    }
    if (m_dStuckTime < dEngineTime)
    {
        m_dStuckTime = 0.0;
    }
    // Scores start at -1 and must be strictly greater to win. An evaluator that leaves its score
    // untouched is therefore never chosen, one that scores 0 can be, and on a tie the earlier row
    // of the style wins.
    int32_t iBest = -1;
    float fBest = -1.0f;
    // Cleared before the evaluators run, so that a line-up from an earlier step cannot carry over.
    m_bGolfLineUp = false;
    for (uint32_t u = 0; u < m_asMotivations.size(); ++u)
    {
        sAIMotivDatas& rDatas = m_asMotivations[u];
        rDatas.m_vTarget = P3d();
        rDatas.m_vAimPoint = P3d();
        rDatas.m_fScore = -1.0f;
        rDatas.m_sName.Clear();
        const tEvaluator tHeld = m_aEvaluators[u]; // a reference while it runs
        tHeld.Call(&rDatas);
        if (rDatas.m_fScore > fBest)
        {
            iBest = static_cast<int32_t>(u);
            fBest = rDatas.m_fScore;
        }
    }
    if (iBest >= 0 && m_pPNJ != nullptr)
    {
        m_pPNJ->SetTarget(m_asMotivations[static_cast<uint32_t>(iBest)].m_vTarget);
        m_pPNJ->SetAimPoint(m_asMotivations[static_cast<uint32_t>(iBest)].m_vAimPoint);
    }
    ApplyGolfLineUp(iBest);
}

// A golf driver lining up behind his ball drives slowly and backs up where he cannot turn; when
// stuck he does the opposite for the stuck time, unless turning on the spot, whose runs come
// back to where they began and end by themselves when blocked.
void cPNJRoadMap::ApplyGolfLineUp(int32_t iBest)
{
    // Wanting to line up is not enough: the golf motivation must also have won this step,
    // otherwise a driver on his way to a pickup would be slowed down too.
    const bool bLineUp = m_bGolfLineUp && iBest >= 0 && iBest == m_iGolfMotivation;
    if (!bLineUp)
    {
        // A line-up that was interrupted starts afresh the next time.
        m_tGolfLineUp.Reset();
    }
    if (m_pPNJ == nullptr || !m_bRoadToItsEnd)
    {
        return;
    }
    // Set on each golf step, so that the cap is lifted again as soon as the line-up ends.
    m_pPNJ->SetSpeedCap(bLineUp ? m_tGolfLineUp.GetSpeed() : cPNJGolfLineUp::k_UNBOUNDED);
    if (bLineUp)
    {
        // A parked driver stands still: no backing up when he does not move.
        const bool bStuck = m_dStuckTime != 0.0 && !m_tGolfLineUp.IsTurning() &&
                            !m_tGolfLineUp.IsParked();
        // The two flags are combined as an exclusive or: stuck while driving forward gives
        // reverse, stuck while backing up gives forward, and when not stuck the line-up's own
        // direction stands.
        m_pPNJ->SetReverse(bStuck != m_tGolfLineUp.IsBackingUp());
    }
}

cPNJRoadMap::tEvaluator cPNJRoadMap::MakeEvaluator(E_EVALUATOR eEvaluator)
{
    typedef uint32_t (cPNJRoadMap::*tFunction)(sAIMotivDatas*);
    // Indexed by the enumerator's value, so the order here has to follow E_EVALUATOR; a new
    // evaluator needs its entry at the same position in both.
    static constexpr tFunction k_aFUNCTIONS[E_EVALUATOR_MAX] = {
        &cPNJRoadMap::EvaluateRoad,     &cPNJRoadMap::EvaluatePickUp,
        &cPNJRoadMap::EvaluateGameZone, &cPNJRoadMap::EvaluateRepulsors,
        &cPNJRoadMap::EvaluateBalloons, &cPNJRoadMap::EvaluateCandies,
        &cPNJRoadMap::EvaluateVases,    &cPNJRoadMap::EvaluateDodge,
        &cPNJRoadMap::EvaluateHunt,     &cPNJRoadMap::EvaluateFlee,
        &cPNJRoadMap::EvaluateBlock,    &cPNJRoadMap::EvaluateDeathMatch,
        &cPNJRoadMap::EvaluateGolf,     &cPNJRoadMap::EvaluateSnooker,
        &cPNJRoadMap::EvaluateCarBall,  &cPNJRoadMap::EvaluateClean,
    };
    return tEvaluator(this, k_aFUNCTIONS[eEvaluator]);
}

// Scores the road as the weight times what FollowRoad returns: the full weight when the road gives
// a target, 0 when it does not. Even at 0 the target is filled in, so a car that has lost the road
// still has a point to drive at if nothing scores higher.
uint32_t cPNJRoadMap::EvaluateRoad(sAIMotivDatas* pDatas)
{
    const cResident* pCar = FindResident(m_uCarResident);
    if (!IsPlaying() || pCar == nullptr)
    {
        pDatas->m_fScore = 0.0f;
        return 0;
    }
    const cResidentCar* pDriven = cResidentCar::Of(pCar);
    const float fSpeed = pDriven != nullptr ? lcMaths::fNorme(pDriven->GetVelocity()) : 0.0f;
    const float fFound = FollowRoad(fSpeed, m_uCarResident, pDatas->m_vTarget);
    pDatas->m_vAimPoint = pDatas->m_vTarget;
    pDatas->m_fScore = pDatas->m_fWeight * fFound;
    return 0;
}

// Walks the road graph from the link the object is on until the look-ahead is used up, and gives
// the position of the node where it runs out. Returns 1 when the road supplied the point;
// otherwise 0, with a point 40 units straight ahead of the object.
float cPNJRoadMap::FollowRoad(float fSpeed, uint32_t uResidentID, P3d& rOut) const
{
    // Below a speed of 15 the car looks 20 units ahead, from there on 40, so that a fast car
    // reacts to bends earlier.
    const float fLookAhead = fSpeed < 15.0f ? 20.0f : 40.0f;
    const sTrackedObject* pRecord =
        m_pAnalyzer != nullptr ? m_pAnalyzer->FindTracked(uResidentID) : nullptr;
    LC_ASSERT(pRecord != nullptr, "object not tracked");
    const lcNode* pStart = pRecord != nullptr && pRecord->m_iSlot >= 0 && m_pGraph != nullptr
                               ? m_pGraph->GetNode(static_cast<uint32_t>(pRecord->m_iSlot))
                               : nullptr;
    const auto* pNode =
        pStart != nullptr ? static_cast<const cResNode*>(pStart->GetOutgoingNode(pRecord->m_uLink))
                          : nullptr;
    const cWorldAccess* pWorld = m_pGraph != nullptr ? m_pGraph->GetWorldAccess() : nullptr;
    if (pNode != nullptr && pWorld != nullptr)
    {
        // What is left of the current link: on a link 50 long at 0.7 of its length 15 remain, so a
        // look-ahead of 40 leaves 25 to spend beyond its end node.
        const float fRemaining = pRecord->m_fLength * (1.0f - pRecord->m_fT);
        const cResident* pEnd = pWorld->GetResident(pNode->GetResidentID());
        if (fLookAhead < fRemaining && pEnd != nullptr)
        {
            // The aim is the end node itself, not a point at the look-ahead distance along the
            // link.
            rOut = pEnd->GetMatrix().GetPosition();
            return 1.0f;
        }
        float fBudget = fLookAhead - fRemaining;
        bool bWrapped = false;
        while (pEnd != nullptr && fBudget > 0.0f)
        {
            const cResNode* pNext = nullptr;
            if (pNode->GetOutgoing().empty() && m_bRoadToItsEnd)
            {
                // The road's end is the goal (a golf hole): past it, the aim is the end itself.
                rOut = pEnd->GetMatrix().GetPosition();
                return 1.0f;
            }
            if (pNode->GetOutgoing().empty())
            {
                // A lap's end: the road goes on over the start line, once per look-ahead.
                pNext = bWrapped ? nullptr : LapContinuation(pEnd->GetMatrix().GetPosition());
                bWrapped = true;
                if (pNext == nullptr)
                {
                    break;
                }
            }
            else
            {
                // Picks the branch with the highest value. Branch 0 is the default, taken when no
                // branch has node information or a value above zero.
                uint32_t uChosen = 0;
                float fBestValue = 0.0f;
                for (uint32_t u = 0; u < pNode->GetOutgoing().size(); ++u)
                {
                    const auto* pBranch = static_cast<const cResNode*>(pNode->GetOutgoingNode(u));
                    const sGraphNodeInfo* pInfo = pBranch->GetInfo();
                    if (pInfo == nullptr)
                    {
                        continue;
                    }
                    const int32_t iRandom = GraphNodeInfo::GetRandomMotiv(*pInfo);
                    // The fixed motive plus a random share: a way motive of 2 with a random motive
                    // of 3 gives 2, 3 or 4. The test for a positive random motive also prevents a
                    // modulo by zero. The draw is made again on each walk over the fork.
                    const float fValue =
                        GraphNodeInfo::GetWayMotiv(*pInfo) +
                        (iRandom > 0 ? static_cast<float>(lcRand() % iRandom) : 0.0f);
                    if (fValue > fBestValue)
                    {
                        fBestValue = fValue;
                        uChosen = u;
                    }
                }
                pNext = static_cast<const cResNode*>(pNode->GetOutgoingNode(uChosen));
            }
            const cResident* pNextResident = pWorld->GetResident(pNext->GetResidentID());
            if (pNextResident == nullptr)
            {
                break;
            }
            const P3d vNext = pNextResident->GetMatrix().GetPosition();
            const float d = lcMaths::fNorme(vNext - pEnd->GetMatrix().GetPosition());
            if (d > fBudget)
            {
                // With 25 left and the next nodes 10 and then 30 away, the first step leaves 15
                // and the second is longer than that, so the second node becomes the aim.
                rOut = vNext;
                return 1.0f;
            }
            fBudget -= d;
            pNode = pNext;
            pEnd = pNextResident;
        }
    }
    const cResident* pObject = pWorld != nullptr ? pWorld->GetResident(uResidentID) : nullptr;
    LC_ASSERT(pObject != nullptr, "pObject");
    if (pObject != nullptr)
    {
        rOut = pObject->GetMatrix().GetPosition() + pObject->GetMatrix().GetRow(2) * 40.0f;
    }
    return 0.0f;
}

// Finds where the road goes on after a lap's end: among the links leaving the nodes at depth 0,
// the one passing nearest to the given end and within its own road width. Returns the node at the
// far end of that link, which lies beyond the start line, or null when no link is close enough.
const cResNode* cPNJRoadMap::LapContinuation(const P3d& rEnd) const
{
    const lcNodeModule* pGraph = m_pGraph != nullptr ? m_pGraph->GetGraph() : nullptr;
    const cWorldAccess* pWorld = m_pGraph != nullptr ? m_pGraph->GetWorldAccess() : nullptr;
    if (pGraph == nullptr || pWorld == nullptr || pGraph->GetDepthCount() == 0)
    {
        return nullptr;
    }
    const cResNode* pBest = nullptr;
    float fNearest = FLT_MAX;
    for (uint32_t k = 0; k < pGraph->GetNodeCountAtDepth(0); ++k)
    {
        const lcNode* pStart = pGraph->GetNode(pGraph->GetNodeIndexAtDepth(0, k));
        const cResident* pFrom =
            pStart != nullptr
                ? pWorld->GetResident(static_cast<const cResNode*>(pStart)->GetResidentID())
                : nullptr;
        for (uint32_t u = 0; pFrom != nullptr && u < pStart->GetOutgoing().size(); ++u)
        {
            const auto* pTo = static_cast<const cResNode*>(pStart->GetOutgoingNode(u));
            const cResident* pToResident = pWorld->GetResident(pTo->GetResidentID());
            if (pToResident == nullptr)
            {
                continue;
            }
            const P3d A = pFrom->GetMatrix().GetPosition();
            const P3d d = pToResident->GetMatrix().GetPosition() - A;
            const float fLength2 = lcMaths::fDotProduct(d, d);
            // Two nodes at the same place give no direction, and the projection below would divide
            // by zero.
            if (fLength2 == 0.0f)
            {
                continue;
            }
            // The foot of the end point on the link, held between its two nodes: on a link 20
            // long, an end 5 units before the start gives -0.25, which becomes 0, and the distance
            // is then taken to the start node.
            const float t = std::clamp(lcMaths::fDotProduct(rEnd - A, d) / fLength2, 0.0f, 1.0f);
            const float fDistance = lcMaths::fNorme(rEnd - (A + d * t));
            // A node without information has no known width, so its link is accepted at any
            // distance and only has to be the nearest.
            const float fWidth =
                pTo->GetInfo() != nullptr ? GraphNodeInfo::GetRoadWidth(*pTo->GetInfo()) : FLT_MAX;
            if (fDistance < fWidth && fDistance < fNearest)
            {
                fNearest = fDistance;
                pBest = pTo;
            }
        }
    }
    return pBest;
}

// Id 0 stands for no resident and gives null, as does a road map without a graph or world; callers
// have to test the result.
const cResident* cPNJRoadMap::FindResident(uint32_t uResidentID) const
{
    const cWorldAccess* pWorld = m_pGraph != nullptr ? m_pGraph->GetWorldAccess() : nullptr;
    return pWorld != nullptr && uResidentID != 0 ? pWorld->GetResident(uResidentID) : nullptr;
}

// Rates a point by how easily the car gets there: the inverse of the path length plus 100 units
// per radian between the car's forward axis and the point. A path of 50 straight ahead gives 1/50
// = 0.02; the same length at a right angle gives 1/(157 + 50), about 0.005.
float cPNJRoadMap::Attraction(const P3d& rPoint, float fPlanLength) const
{
    const cResident* pCar = FindResident(m_uCarResident);
    LC_ASSERT(pCar != nullptr, "pCar");
    if (pCar == nullptr)
    {
        return 0.0f;
    }
    const P3d D = rPoint - pCar->GetMatrix().GetPosition();
    const P3d F = pCar->GetMatrix().GetRow(2);
    const float fLengths = lcMaths::fNorme(D) * lcMaths::fNorme(F);
    // The angle comes from the lengths of the cross and dot products, so it has no sign: left and
    // right count the same, from 0 ahead to pi behind. A point at the car's own position counts as
    // straight ahead.
    const float a = fLengths == 0.0f
                        ? 0.0f
                        : lcMaths::fATan2(lcMaths::fNorme(lcMaths::CrossProduct(D, F)) / fLengths,
                                          lcMaths::fDotProduct(D, F) / fLengths);
    return 1.0f / (100.0f * a + fPlanLength);
}

// Rates a point that may be reached with any heading, by the short plan. The plan has to be made
// before its length is read, as the planner keeps just the last one.
float cPNJRoadMap::GoToPoint(const P3d& rPoint)
{
    const cResident* pCar = FindResident(m_uCarResident);
    if (pCar != nullptr)
    {
        m_tPathTurning.PlanTo(pCar->GetMatrix(), rPoint);
    }
    return Attraction(rPoint, m_tPathTurning.GetShortLength());
}

float cPNJRoadMap::GoToObject(uint32_t uResidentID)
{
    LC_ASSERT(uResidentID != 0, "iHitObject.Exist()");
    const cResident* pObject = FindResident(uResidentID);
    return pObject != nullptr ? GoToPoint(pObject->GetMatrix().GetPosition()) : 0.0f;
}

// Rates pushing the object at rH towards rG. The score uses the full plan, which arrives at the
// object heading for the goal, while the point to steer at is worked out separately and left in
// m_vPushTarget. Without a car that point keeps its former value and the score is 0.
float cPNJRoadMap::PushToPoint(const P3d& rH, const P3d& rG)
{
    const cResident* pCar = FindResident(m_uCarResident);
    P3d vHeading = rG - rH;
    const float fLength = lcMaths::fNorme(vHeading);
    // When object and goal coincide the heading stays a zero vector instead of being divided by
    // zero.
    if (fLength > 0.0f)
    {
        vHeading = vHeading * (1.0f / fLength);
    }
    if (pCar != nullptr)
    {
        m_tPathTurning.PlanArrive(pCar->GetMatrix(), rH, vHeading);
        m_vPushTarget = InsideGameArea(PushTarget(pCar->GetMatrix(), rH, vHeading));
    }
    return Attraction(rH, m_tPathTurning.GetFullLength());
}

// A point on the object's line to the goal, a look-ahead beyond the car's foot on it but not
// nearer the object than a run-up, so that the car joins the line and meets the object heading
// for the goal; through the object once the car is on the line behind it and heads along it;
// around the object on the car's side when the car is in front of it.
P3d cPNJRoadMap::PushTarget(const lgMatrix& rCar, const P3d& rH, const P3d& rHeading)
{
    // The way to the object is split into a part along the push line, positive when the car is
    // behind the object, and a part across it, which points from the car towards the line.
    const P3d vToObject = rH - rCar.GetPosition();
    const float fAlong = lcMaths::fDotProduct(vToObject, rHeading);
    const P3d vAcross = vToObject - rHeading * fAlong;
    const float fAcross = lcMaths::fNorme(vAcross);
    const bool bHeading = lcMaths::fDotProduct(rCar.GetRow(2), rHeading) > k_PUSH_HEADING;
    if (fAlong > 0.0f && fAcross < k_PUSH_LANE + fAlong * k_PUSH_CONE && bHeading)
    {
        return rH + rHeading * k_PUSH_THROUGH; // far along the line: the car's front along it
    }
    if (fAlong > k_PUSH_LANE)
    {
        // Too near the run-up to turn onto the line there: back along the line until there is
        // room to come round onto it.
        const P3d vRunUp = rH - rHeading * k_PUSH_RUN_UP;
        const float fFromRunUp = lcMaths::fNorme(vRunUp - rCar.GetPosition());
        // The retreat has two limits so that it does not flicker: it begins within 10 units of the
        // run-up point, but once begun it lasts until the car is 25 units behind the object or
        // heads along the line.
        m_bPushRetreat = !bHeading && (fFromRunUp < k_PUSH_TURN_ROOM ||
                                       (m_bPushRetreat && fAlong < k_PUSH_RETREAT));
        if (m_bPushRetreat)
        {
            // 6 + 25 = 31 units behind the object, farther back than the distance at which the
            // retreat ends, so the car does not arrive before it is over.
            return vRunUp - rHeading * k_PUSH_RETREAT;
        }
        // A car 30 units behind aims at 30 - 8 = 22 units before the object; one 10 units behind
        // would get 2 and is held at the run-up of 6.
        return rH - rHeading * std::max(k_PUSH_RUN_UP, fAlong - k_PUSH_LOOK_AHEAD);
    }
    // Turned round, the across part points to the side the car is already on, so it does not cross
    // in front of the object. A car exactly on the line has no side and takes a horizontal
    // perpendicular to the heading.
    const P3d vSide =
        fAcross > 0.0f ? vAcross * (-1.0f / fAcross) : P3d(rHeading.z, 0.0f, -rHeading.x);
    return rH + (vSide - rHeading) * k_PUSH_BEHIND;
}

// Moves a point inside the game area, less the margin, in x and z; the height is left alone.
// Without a challenge or a game area the point is returned unchanged.
P3d cPNJRoadMap::InsideGameArea(const P3d& rPoint) const
{
    const cChallenge* pChallenge = CurrentChallenge();
    if (pChallenge == nullptr || pChallenge->GetGameAreaID() == 0)
    {
        return rPoint;
    }
    const P3d& rMin = pChallenge->GetGameAreaMin();
    const P3d& rMax = pChallenge->GetGameAreaMax();
    // If the area is narrower than twice the margin the limits cross over, and the middle is used:
    // sides at 0 and 6 give limits 4 and 2, hence 3.
    auto Clamp = [](float f, float fMin, float fMax)
    { return fMin < fMax ? std::min(std::max(f, fMin), fMax) : 0.5f * (fMin + fMax); };
    P3d v = rPoint;
    v.x = Clamp(v.x, rMin.x + k_PUSH_AREA_MARGIN, rMax.x - k_PUSH_AREA_MARGIN);
    v.z = Clamp(v.z, rMin.z + k_PUSH_AREA_MARGIN, rMax.z - k_PUSH_AREA_MARGIN);
    return v;
}

// With a server simulation the driver himself is asked; otherwise the player's state in the client
// simulation decides.
bool cPNJRoadMap::IsPlaying() const
{
    if (m_pServerSim != nullptr)
    {
        return m_pPNJ->IsPlaying();
    }
    return m_pClientSim != nullptr && m_pClientSim->GetPlayerState(m_ePlayer) == 3;
}

bool cPNJRoadMap::IsRespawnAllowed() const
{
    return m_pPNJ->GetRaceParams().m_sScoring.m_bCarResetsAllowed;
}

// Goes through the server's request handling in the name of the local workstation. The player's
// number travels as 8 bits. Needs the server simulation, so callers must be on the server side.
void cPNJRoadMap::RequestRespawn()
{
    m_pServerSim->ReceiveRequest(NewRequest(sRequest47(static_cast<uint8_t>(m_ePlayer))),
                                 m_pServerSim->GetLocalWorkstation());
}

void cPNJRoadMap::CheckRespawn()
{
    const cResidentCar* pCar = m_pPNJ->GetCar();
    if (pCar == nullptr)
    {
        return;
    }
    // Taken from the car itself, so the tracking lookup below uses the current car even if no
    // evaluation has run since it changed.
    m_uCarResident = pCar->GetResidentID();
    const sTrackedObject* pRecord =
        m_pAnalyzer != nullptr ? m_pAnalyzer->FindTracked(m_uCarResident) : nullptr;
    LC_ASSERT(pRecord != nullptr, "object not tracked");
    // A golf driver goes round his ball wherever it rolled, beside the lane too: put back, he
    // would take his ball back to the tee with him (the game area still bounds him).
    const int32_t iStyle = m_pPNJ->GetRaceParams().m_iRaceStyle;
    const bool bOffRoad =
        IsRoadRaceStyle(iStyle) && iStyle != E_RACESTYLE_GOLF && pRecord != nullptr &&
        pRecord->m_sPosition.m_iState == cClientRoadAnalyzer::E_ROAD_STATE_OFF_ROAD;
    const bool bOutside =
        m_pClientSim != nullptr && m_pClientSim->CheckCarInGameArea(m_ePlayer) == 2;
    // A car off the road or outside the game area is put back at once; one request a step.
    if ((bOffRoad || bOutside) && IsRespawnAllowed())
    {
        RequestRespawn();
    }
    if (m_pPNJ->IsPlaying())
    {
        CheckStuck(pCar->GetMatrix().GetPosition());
    }
    else
    {
        // Time spent not playing does not count towards the one-second stuck check.
        m_iStuckCounter = 0;
    }
}

// Once per second of play: a car that moved less than 0.5 is respawned when the race allows
// it, else backs up for 1.5 s (once per stuck period). The step is at least 1 ms.
void cPNJRoadMap::CheckStuck(const P3d& rPosition)
{
    const double dStep = m_pEngines->GetDataBank()->GetLoopDelaySim();
    // Truncated to whole milliseconds; the lower bound of 1 keeps the division below from dividing
    // by zero. A step of 0.02 s gives 20 ms, so the position is compared every 50 calls.
    const int32_t iStepMs = std::max(1, static_cast<int32_t>(dStep * 1000.0));
    if (m_iStuckCounter == 1000 / iStepMs)
    {
        if (lcMaths::fNorme(rPosition - m_vLastCheckPosition) < 0.5f)
        {
            // A golf driver put back would take his ball back to the tee: he backs up instead.
            if (IsRespawnAllowed() &&
                m_pPNJ->GetRaceParams().m_iRaceStyle != E_RACESTYLE_GOLF)
            {
                RequestRespawn();
            }
            else if (m_dStuckTime == 0.0)
            {
                m_dStuckTime = m_pEngines->GetEngineTime() + 1.5;
            }
        }
        m_vLastCheckPosition = rPosition;
        m_iStuckCounter = 0;
    }
    ++m_iStuckCounter;
}

// Reacts to two orders: a reload of the car data, after which the planner needs the turning radius
// again, and a validation telling that this driver's car took a wrong checkpoint, which puts him
// back if the race allows it.
void cPNJRoadMap::ProcessOrder(const sOrder* pOrder)
{
    if (pOrder->GetType() == sOrderCarsReload::k_TYPE)
    {
        // A car number outside the table gives a radius of 0 instead of reading past its ends.
        const float fRadius =
            m_eCar >= 0 && m_eCar < E_CARS::E_CAR_MAX
                ? m_pEngines->GetDataBank()->m_asCarData[m_eCar].m_sPhysic.fTurningRadius
                : 0.0f;
        m_tPathTurning.SetCarParams(fRadius);
        return;
    }
    const sOrderValidation* pValidation =
        pOrder->GetType() == sOrderValidation::k_TYPE ? OrderAs<sOrderValidation>(pOrder) : nullptr;
    if (pValidation == nullptr || pOrder->GetResidentID() == 0)
    {
        return;
    }
    // The order names a car, not a player, so its owner is looked up; validations for other
    // players' cars are ignored.
    const uint32_t eOwner =
        m_pServerSim->GetPlayerManager()->GetPlayerFromCar(pOrder->GetResidentID());
    LC_ASSERT(eOwner != E_PLAYERS::E_PLAYER_NONE, "eOwner != E_PLAYERS::E_PLAYER_NONE");
    if (eOwner == static_cast<uint32_t>(m_ePlayer) &&
        pValidation->m_iKind == k_VALIDATION_WRONG_CHECKPOINT && IsRespawnAllowed())
    {
        RequestRespawn();
    }
}
