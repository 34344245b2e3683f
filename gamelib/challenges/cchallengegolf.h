#pragma once
#include <cstdint>

#include "cchallenge.h"         // cChallenge, the base
#include "sdescriptordatas.h"   // sPhysicObjectDatas, held by value

// One ball of the level: its start and what makes it, created anew by every Reset.
struct sGolfBall
{
    uint32_t m_iObjID = 0; // resident id, 0 while not on the course
    lgMatrix m_mStart;
    lcStringFixed<126> m_sName;
    sPhysicObjectDatas m_sDatas; // uOwner: the team that pushes it, below 8
};

// The rules of golf, a race against the clock: each team in play has its ball (a primitive of
// creation origin 5) and the level one hole (a validation box). When a team's ball drops into
// the hole every member in play of that team finishes with the time since the game's start;
// the fastest ranks first. A respawn puts the ball of the player's team back at its start. The
// base time limit finishes the others. Main thread only.
class cChallengeGolf : public cChallenge
{
public:
    static constexpr int32_t k_CREATION_ORIGIN = 5;
    static constexpr float k_NOT_FINISHED = 3.4028234663852886e+38f;

    ~cChallengeGolf() override;
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
              cPlayerManager* pPlayerManager, cClientSim* pClientSim) override;
    void Close() override;
    void Reset(bool bPartial) override;
    bool RemoveObject(uint32_t uID) override;
    // The base dispatch; then a ball that has left the game area goes back to its start, as in
    // car-ball and snooker: a ball fallen off the course would otherwise keep its team from
    // ever finishing.
    void ProcessCollisions() override;
    void ComputeGameArea() override;
    void OnLongLoad(bool bFreeze) override;
    bool CheckValidity(lcStringAlloc& rError) override;
    void OnPlayerRespawn(uint32_t ePlayer) override;
    void GetScoring(sChallengeScoring& rScoring) override;
    uint32_t GetHitObjectsNumber() override { return m_asBalls.GetSize(); }
    uint32_t GetHitObject(uint32_t& rOut, uint32_t uIndex) override;
    int32_t GetHitObjectTeam(int32_t& rOut, uint32_t uIndex) override;
    bool IsAhead(uint32_t eA, uint32_t eB) override;

    // The client loader's registrations.
    void AddBall(const sGolfBall& rBall) { m_asBalls.Add(rBall); }
    void SetHole(uint32_t uID);
    // Puts ball i on the course for the player of its team (n players in game; 0: for player i).
    void CreateBall(uint32_t uIndex, uint32_t uPlayersInGame);
    const lcArray<sGolfBall>& GetBalls() const { return m_asBalls; }
    uint32_t GetHoleID() const { return m_uHoleID; }

private:
    friend struct cChallengeGolfCallbacks;

    bool OnBallInHole(uint32_t uBall, uint32_t uHole, const sCollisionReport* pReport);
    // The start of the ball record of the player's start place; record uFallback's when the
    // level has fewer balls than start places.
    const lgMatrix& StartFor(uint32_t ePlayer, uint32_t uFallback) const;

    lcArray<sGolfBall> m_asBalls;
    uint32_t m_uHoleID = 0;
};
