#pragma once
#include <cstdint>

#include "cchallenge.h" // cChallenge, the base

// The rules of the candy hunt: candies (validation boxes of creation origin 5) are scattered
// over the level; a team takes one by driving into it, two teams touching it in one step make it
// neutral again. A team that holds every candy scores one point per member in play and all
// candies turn neutral; the first member to reach the winning score ends the game. Touches are
// gathered by the pair callback while the step's contacts are dispatched and settled at the end
// of the same step. The hunt is timed from its start: no set may ever be completed (a team can
// take back every candy it loses), so the end delay bounds every game. Main thread only.
class cChallengeGetTheCandies : public cChallenge
{
public:
    static constexpr int32_t k_OWNER_NONE = 8;
    static constexpr uint32_t k_CREATION_ORIGIN = 5; // the candies this challenge made

    ~cChallengeGetTheCandies() override;
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
              cPlayerManager* pPlayerManager, cClientSim* pClientSim) override;
    void Close() override;
    void ProcessCollisions() override;
    void Start(uint32_t ePlayer) override;
    void Reset(bool bPartial) override;
    bool RemoveObject(uint32_t uID) override;
    bool CheckValidity(lcStringAlloc& rError) override;
    void GetScoring(sChallengeScoring& rScoring) override;
    uint32_t GetHitObjectsNumber() override { return m_auCandies.GetSize(); }
    uint32_t GetHitObject(uint32_t& rOut, uint32_t uIndex) override;
    int32_t GetHitObjectTeam(int32_t& rOut, uint32_t uIndex) override;
    bool IsAhead(uint32_t eA, uint32_t eB) override;

    // The client loader's registration, in level order.
    void AddCandy(uint32_t uID) { m_auCandies.Add(uID); }
    const lcArray<uint32_t>& GetCandies() const { return m_auCandies; }
    uint32_t GetWinningScore() const { return m_uWinningScore; }
    int32_t GetCandyOwner(uint32_t uIndex) const; // 8 none

private:
    friend struct cChallengeGetTheCandiesCallbacks;

    bool OnTouch(uint32_t uCar, uint32_t uCandy, const sCollisionReport* pReport);
    void SendOwner(uint32_t uCandy, int32_t iOwner);
    void TakeCandy(uint32_t uIndex, int32_t iTeam, bool& rbWon);
    void EndWon();

    uint32_t m_auPreviousTouch[k_MAX_PLAYERS] = {}; // per team, candy index of the last step
    uint32_t m_auTouch[k_MAX_PLAYERS] = {};         // per team; the candy count is none
    uint32_t m_uWinningScore = 0;
    lcArray<uint32_t> m_auCandies;
};
