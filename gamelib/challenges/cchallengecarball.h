#pragma once
#include <cstdint>

#include "cchallenge.h" // cChallenge, the base

struct sCarBallBall
{
    uint32_t m_iObjID = 0; // resident id of the ball; 0 none
    lgMatrix m_mStart;     // where every Reset and every exit of the game area put it back
};

struct sCarBallGoal
{
    uint32_t m_iObjID = 0; // resident id of the goal's validation box
    uint32_t m_eTeam = 8;  // the owner team, whose members score when the ball enters
};

// The rules of car-ball, football with cars: one ball (a primitive) and goals (validation boxes)
// owned by teams, both of creation origin 5. The ball in a goal scores one point for every member
// in play of the goal's owner team; a goal that does not decide the game stops the play and two
// seconds later a partial reset puts cars and ball back for a new count-down. The first member
// to reach the winning score ends the game. A car driving into a goal is respawned; the ball is
// put back whenever it leaves the game area. Main thread only.
class cChallengeCarBall : public cChallenge
{
public:
    static constexpr double k_NONE = 3.4028234663852886e+38;
    static constexpr double k_RESUME_DELAY = 2.0; // seconds from a goal to the reset
    static constexpr int32_t k_CREATION_ORIGIN = 5;

    ~cChallengeCarBall() override;
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
              cPlayerManager* pPlayerManager, cClientSim* pClientSim) override;
    void Close() override;
    void ProcessCollisions() override;
    void Reset(bool bPartial) override;
    void Start(uint32_t ePlayer) override;
    bool RemoveObject(uint32_t uID) override;
    void ComputeGameArea() override;
    bool CheckValidity(lcStringAlloc& rError) override;
    void OnTimeLimit() override; // the end of a goal
    void GetScoring(sChallengeScoring& rScoring) override;
    uint32_t GetHitObjectsNumber() override { return 1; }
    uint32_t GetHitObject(uint32_t& rOut, uint32_t uIndex) override;
    uint32_t GetGoalsNumber() override { return m_asGoals.GetSize(); }
    uint32_t GetGoal(uint32_t& rOut, uint32_t uIndex) override;
    int32_t GetGoalTeam(int32_t& rOut, uint32_t uIndex) override;
    bool IsAhead(uint32_t eA, uint32_t eB) override;

    // The client loader's registrations.
    void SetBall(uint32_t uID, const lgMatrix& rStart);
    void AddGoal(uint32_t uID, uint32_t eTeam);
    const sCarBallBall& GetBall() const { return m_sBall; }
    const lcArray<sCarBallGoal>& GetGoals() const { return m_asGoals; }
    uint32_t GetWinningScore() const { return m_uWinningScore; }
    double GetGoalTime() const { return m_dGoalTime; }

private:
    friend struct cChallengeCarBallCallbacks;

    bool OnBallInGoal(uint32_t uBall, uint32_t uGoal, const sCollisionReport* pReport);
    bool OnCarInGoal(uint32_t uCar, uint32_t uGoal, const sCollisionReport* pReport);
    int32_t FindGoal(uint32_t uID) const;
    void PutBallBack();
    bool IsInPlay(uint32_t ePlayer) const; // state 2 or 3

    uint32_t m_uWinningScore = 0;
    sCarBallBall m_sBall;
    lcArray<sCarBallGoal> m_asGoals;
    double m_dGoalTime = k_NONE;
};
