#pragma once
#include <cstdint>

#include "cpnjgolflineup.h"  // cPNJGolfLineUp, held by value
#include "cpnjpathturning.h" // cPNJPathTurning, held by value
#include "lcdelegate.h"      // lcDelegate, held by value
#include "lcstlallocator.h"  // lcStlAllocator, the lists' storage
#include "lcstringfixed.h"   // lcStringFixed, held by value
#include "p3d.h"             // P3d, held by value

#include <vector>

class cChallenge;
class cClientGraphManager;
class cClientRoadAnalyzer;
class cClientSim;
class cEngines;
class cPNJ;
class cPNJDriver;
class cResident;
class cResNode;
class cServerSim;
struct sIABalance;
struct sOrder;

// One motivation of a computer driver: its weight, name, and what its evaluator found.
struct sAIMotivDatas
{
    float m_fWeight = 0.0f;
    lcStringFixed<126> m_sName;
    P3d m_vTarget;   // where the driver steers when this motivation wins
    P3d m_vAimPoint; // what the motivation is about (object, ball, zone)
    float m_fScore = -1.0f;
};

// What a computer driver drives to: for the race style of the current challenge a list of
// weighted motivations, each with an evaluator, all evaluated every server step; the target
// of the best goes to the driver. Weights come from "IABalance.ini" (the data bank). The
// evaluators of the road, the game zone, the repulsors and the players (death-match attack,
// duel block, the chase's hunt and flight) look at the road graph, the contacts and the players;
// those of the challenges' objects ask the server challenge for its hit objects, goals and
// pick-up timers (balloons and candies, treasures, vases, the objects to dodge or clean, the
// car-ball, snooker and golf balls, the bonus pick-ups). Server step only.
class cPNJRoadMap
{
public:
    // The evaluator kinds of the motivation table.
    enum E_EVALUATOR : int32_t
    {
        E_EVALUATOR_ROAD,
        E_EVALUATOR_PICKUP,
        E_EVALUATOR_GAME_ZONE,
        E_EVALUATOR_REPULSORS,
        E_EVALUATOR_BALLOONS,
        E_EVALUATOR_CANDIES,
        E_EVALUATOR_VASES,
        E_EVALUATOR_DODGE,
        E_EVALUATOR_HUNT,
        E_EVALUATOR_FLEE,
        E_EVALUATOR_BLOCK,
        E_EVALUATOR_DEATHMATCH,
        E_EVALUATOR_GOLF,
        E_EVALUATOR_SNOOKER,
        E_EVALUATOR_CARBALL,
        E_EVALUATOR_CLEAN,
        E_EVALUATOR_MAX
    };

    virtual ~cPNJRoadMap(); // "close before destroy"
    // Closes first; the planner takes the car's turning radius.
    void Init(cPNJDriver* pDriver, cEngines* pEngines, cServerSim* pServerSim,
              cClientSim* pClientSim, cPNJ* pPNJ, int32_t ePlayer, int32_t eCar,
              float fTurningRadius);
    void Close();
    // The client's road graph and analyser (borrowed), until the client simulation owns them.
    void SetRoad(cClientGraphManager* pGraph, cClientRoadAnalyzer* pAnalyzer);

    // Rebuilds the motivation list for the style (E_RACESTYLES); iTeam decides the duel side
    // (1: blocks the players of team 0). Above 19: "unknown race style", an empty list.
    void SetRaceStyle(int32_t eRaceStyle, int32_t iTeam, const sIABalance& rBalance);
    // Every motivation in order; the best score above -1 (ties: the earlier) gives the target.
    void EvaluateMotivations(double dEngineTime);
    // Every server step before the driver: a car off the road (road race styles) asks for a
    // respawn when the race allows one; a car that moved less than 0.5 in a second of play asks
    // for one too, or else backs up for 1.5 s.
    void CheckRespawn();
    // 80 (a wrong checkpoint of this driver's car asks for a respawn when allowed) and 124 (the
    // car settings are read again: the planner takes the new turning radius).
    void ProcessOrder(const sOrder* pOrder);

    // The road point ahead of a tracked object: look-ahead 20 (speed < 15) or 40 along the
    // links, preferring the branch of the greatest way motivation, and on a circuit over the
    // lap line onto the road's start; in golf, whose road runs from the tees to the hole, the
    // road's end past its last node. 1 when found; else 0 with the point 40 ahead of the object.
    float FollowRoad(float fSpeed, uint32_t uResidentID, P3d& rOut) const;

    // Scores of reaching a place, higher for nearer and straighter: 1 / (100 x the angle off
    // the car's heading + the plan's length); a point straight ahead within the plan's no-move
    // distance scores infinity. The short plan (GoToPoint) or the full plan arriving
    // at H heading for G (PushToPoint) stays in the planner for the evaluator to take.
    float GoToPoint(const P3d& rPoint);
    float GoToObject(uint32_t uResidentID); // 0 is reported and scores 0
    // The plan scores the push; the driver is steered onto the line from G through H, behind H,
    // and along it through H once lined up (PushTarget): steering along the plan's arcs made a
    // real car, whose turning circle is not the plan's, circle the object for ever.
    float PushToPoint(const P3d& rH, const P3d& rG);
    // PushToPoint from the hit object (a primitive) to the goal; 0 when either is missing.
    float PushToGoal(uint32_t uHitObject, uint32_t uGoal);
    // 1 / |q / |V| - s| for an object whose path crosses the car's side plane s seconds from now,
    // q ahead of the car (the short plan then heads for P + F + a S); the largest negative float
    // when it never crosses ahead, and when the object moves along the car (a = 0) or the car
    // stands (|V| = 0). 0 is reported ("iAvoidObject.Exist()").
    float Intercept(uint32_t uResidentID);
    // The detection zone of the kind (1 repulsor, 2 game zone) in contact with the car whose
    // contact point lies nearest to it, and that point; 0 when none.
    uint32_t FindContactZone(int32_t iKind, P3d& rContact) const;

    uint32_t GetMotivationCount() const { return static_cast<uint32_t>(m_asMotivations.size()); }
    const sAIMotivDatas& GetMotivation(uint32_t u) const { return m_asMotivations[u]; }
    // The motivation's name in the style's table: the record's own name is cleared at each
    // evaluation.
    const char* GetMotivationName(uint32_t u) const { return m_apNames[u]; }
    void SetStuckTime(double dTime) { m_dStuckTime = dTime; }
    double GetStuckTime() const { return m_dStuckTime; }
    cPNJPathTurning& GetPathTurning() { return m_tPathTurning; }
    const cPNJGolfLineUp& GetGolfLineUp() const { return m_tGolfLineUp; }
    // The road evaluator's object: the car of the driver's player (0 until the cars exist).
    void SetCarResident(uint32_t uResidentID) { m_uCarResident = uResidentID; }

private:
    typedef lcDelegate<sAIMotivDatas*, uint32_t> tEvaluator;
    uint32_t EvaluateRoad(sAIMotivDatas* pDatas);
    uint32_t EvaluateGameZone(sAIMotivDatas* pDatas);
    uint32_t EvaluateRepulsors(sAIMotivDatas* pDatas);
    uint32_t EvaluateDeathMatch(sAIMotivDatas* pDatas);
    P3d ThroughVictim(const P3d& rVictim) const;
    uint32_t EvaluateBlock(sAIMotivDatas* pDatas);
    uint32_t EvaluateBalloons(sAIMotivDatas* pDatas);
    uint32_t EvaluateCandies(sAIMotivDatas* pDatas);
    uint32_t EvaluateCarBall(sAIMotivDatas* pDatas);
    uint32_t EvaluateSnooker(sAIMotivDatas* pDatas);
    uint32_t EvaluatePickUp(sAIMotivDatas* pDatas);
    uint32_t EvaluateVases(sAIMotivDatas* pDatas);
    uint32_t EvaluateDodge(sAIMotivDatas* pDatas);
    uint32_t EvaluateHunt(sAIMotivDatas* pDatas);
    uint32_t EvaluateFlee(sAIMotivDatas* pDatas);
    uint32_t EvaluateGolf(sAIMotivDatas* pDatas);
    uint32_t EvaluateClean(sAIMotivDatas* pDatas);
    // The clean evaluator's candidate: a point whose place 20 s ahead at its velocity lies in
    // the game area.
    void TakeCleanCandidate(sAIMotivDatas* pDatas, cChallenge* pChallenge, const P3d& rPosition,
                            const P3d& rVelocity, uint32_t uObject);
    uint32_t TargetPlayer(cChallenge* pChallenge) const; // the chase's target; 9 none
    cChallenge* CurrentChallenge() const;                // the server's; null when none
    // A candidate of score fScore replaces the record's when higher, taking the short plan.
    void TakeShortPlan(sAIMotivDatas* pDatas, float fScore) const;
    void TakeFullPlan(sAIMotivDatas* pDatas, float fScore) const; // the arrive plan
    const cResident* PlayerCar(int32_t ePlayer) const;            // null unless the player plays
    tEvaluator MakeEvaluator(E_EVALUATOR eEvaluator);
    const cResident* FindResident(uint32_t uResidentID) const;
    // Where the road goes on from its end, which has no link onward: the end node of the start
    // link (from a node without incoming links) passing nearest the end, within that link's road
    // width, as the road analyser follows a car over a lap line; null for a one-way road.
    const cResNode* LapContinuation(const P3d& rEnd) const;
    float Attraction(const P3d& rPoint, float fPlanLength) const;
    bool IsPlaying() const; // the driver's player's state is 3
    P3d PushTarget(const lgMatrix& rCar, const P3d& rH, const P3d& rHeading);
    // The point moved in across x and z to lie a car's length inside the challenge's game area;
    // unchanged without one.
    P3d InsideGameArea(const P3d& rPoint) const;
    bool IsRespawnAllowed() const;
    void RequestRespawn();
    void CheckStuck(const P3d& rPosition);
    void ApplyGolfLineUp(int32_t iBest); // after the best motivation is chosen

    bool m_bInit = false;
    bool m_bRoadToItsEnd = false; // golf: the road ends at the hole, it is no lap
    cServerSim* m_pServerSim = nullptr;         // borrowed
    cClientSim* m_pClientSim = nullptr;         // borrowed
    cPNJDriver* m_pDriver = nullptr;            // borrowed
    cEngines* m_pEngines = nullptr;             // borrowed
    cPNJ* m_pPNJ = nullptr;                     // borrowed; owns this road map
    cClientGraphManager* m_pGraph = nullptr;    // borrowed
    cClientRoadAnalyzer* m_pAnalyzer = nullptr; // borrowed
    int32_t m_ePlayer = 0;
    int32_t m_eCar = 0;
    uint32_t m_uCarResident = 0;
    cPNJPathTurning m_tPathTurning;
    std::vector<tEvaluator, lcStlAllocator<tEvaluator>> m_aEvaluators;         // one per motivation
    std::vector<sAIMotivDatas, lcStlAllocator<sAIMotivDatas>> m_asMotivations; // same order
    std::vector<const char*, lcStlAllocator<const char*>> m_apNames;           // same order
    double m_dStuckTime = 0.0;   // engine time until which the driver backs up; 0 not stuck
    int32_t m_iStuckCounter = 0; // steps since the last stuck check
    P3d m_vLastCheckPosition;    // the car's position at the last stuck check
    P3d m_vPushTarget;           // where the last PushToPoint steers the car
    bool m_bPushRetreat = false; // backing off along the push line to come round onto it
    // Golf: lining up behind a ball that lies still past the last push, and whether the golf
    // evaluator did so this step.
    cPNJGolfLineUp m_tGolfLineUp;
    bool m_bGolfLineUp = false;
    int32_t m_iGolfMotivation = -1; // its index in the list; -1 outside golf
};
