#pragma once
#include <cstdint>

#include "cchallenge.h"       // cChallenge, the base
#include "sdescriptordatas.h" // sPhysicObjectOwnersDatas, held by value

// One ball of the level: its start (and height limit), what makes it, and its owner for the
// number of players, recreated by every Reset.
struct sSnookerBall
{
    uint32_t m_iObjID = 0; // resident id, 0 while off the table
    lgMatrix m_mStart;
    lcStringFixed<126> m_sName;
    sPhysicObjectOwnersDatas m_sDatas; // owner per number of players; 9: not used
    uint32_t m_eOwner = 8;             // set at each creation
};

struct sSnookerHole
{
    uint32_t m_iObjID = 0;
    uint32_t m_eTeam = 8; // the owner the level gives it
};

// The rules of snooker: balls (primitives of creation origin 5) owned by teams chosen by the
// number of players, and holes (validation boxes). A team's ball potted into a hole without
// owner scores one point for every member in play of that team; the team that has potted all
// its balls ends the game. A potted ball without owner voids the ball-game feats. Balls never
// rise above their start and are put back when they leave the game area. Main thread only.
class cChallengeSnooker : public cChallenge
{
public:
    static constexpr int32_t k_CREATION_ORIGIN = 5;

    ~cChallengeSnooker() override;
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
              cPlayerManager* pPlayerManager, cClientSim* pClientSim) override;
    void Close() override;
    void ProcessCollisions() override;
    void Reset(bool bPartial) override;
    bool RemoveObject(uint32_t uID) override;
    void ComputeGameArea() override;
    void OnLongLoad(bool bFreeze) override;
    bool CheckValidity(lcStringAlloc& rError) override;
    void GetScoring(sChallengeScoring& rScoring) override;
    uint32_t GetHitObjectsNumber() override { return m_asBalls.GetSize(); }
    uint32_t GetHitObject(uint32_t& rOut, uint32_t uIndex) override;
    int32_t GetHitObjectTeam(int32_t& rOut, uint32_t uIndex) override;
    uint32_t GetGoalsNumber() override { return m_asHoles.GetSize(); }
    uint32_t GetGoal(uint32_t& rOut, uint32_t uIndex) override;
    bool IsAhead(uint32_t eA, uint32_t eB) override;

    // The client loader's registrations.
    void AddBall(const sSnookerBall& rBall) { m_asBalls.Add(rBall); }
    void AddHole(uint32_t uID, uint32_t eTeam);
    // Puts ball i on the table for n players in game (f: all in one team).
    void CreateBall(uint32_t uIndex, uint32_t uPlayersInGame, bool bSingleTeam);
    const lcArray<sSnookerBall>& GetBalls() const { return m_asBalls; }
    const lcArray<sSnookerHole>& GetHoles() const { return m_asHoles; }
    uint32_t GetTeamBalls(uint32_t eTeam) const { return m_auTeamBalls[eTeam & 7]; }

private:
    friend struct cChallengeSnookerCallbacks;

    bool OnBallInHole(uint32_t uBall, uint32_t uHole, const sCollisionReport* pReport);
    bool TeamInGame(uint32_t eTeam) const;    // a player in state 2, 3 or 4
    bool TeamInPlay(uint32_t eTeam) const;    // a player in state 2 or 3
    void SendOwner(uint32_t uID, uint32_t eOwner);

    uint32_t m_auTeamBalls[k_MAX_PLAYERS] = {};
    lcArray<sSnookerBall> m_asBalls;
    lcArray<sSnookerHole> m_asHoles;
};
