#pragma once
#include <cstdint>

#include "cchallenge.h" // cChallenge, the base

// The rules of the treasure hunt: treasures (pick-ups of kind 5) are hidden in the level; a car
// that drives into one takes it and every member in play of its team scores one point. The game
// ends when no treasure is left, or at the end delay of the running phase. A treasure counts
// once, however many cars reach it before it disappears: the rules keep their own taken marks,
// set when they hide it and cleared by every Reset. Main thread only.
class cChallengeTreasureHunt : public cChallenge
{
public:
    static constexpr int32_t k_PICKUP_TREASURE = 5;

    ~cChallengeTreasureHunt() override;
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
              cPlayerManager* pPlayerManager, cClientSim* pClientSim) override;
    void Close() override;
    void ProcessCollisions() override;
    void Reset(bool bPartial) override;
    bool RemoveObject(uint32_t uID) override;
    bool CheckValidity(lcStringAlloc& rError) override;
    void GetScoring(sChallengeScoring& rScoring) override;
    uint32_t GetHitObjectsNumber() override { return m_uTreasuresLeft; }
    // The index-th treasure (level order) still shown.
    uint32_t GetHitObject(uint32_t& rOut, uint32_t uIndex) override;
    bool IsAhead(uint32_t eA, uint32_t eB) override;

    // The client loader's registration, in level order.
    void AddTreasure(uint32_t uID);
    const lcArray<uint32_t>& GetTreasures() const { return m_auTreasures; }
    uint32_t GetTreasuresLeft() const { return m_uTreasuresLeft; }

private:
    friend struct cChallengeTreasureHuntCallbacks;

    bool OnCarTouchTreasure(uint32_t uCar, uint32_t uPickUp, const sCollisionReport* pReport);
    int32_t IndexOf(uint32_t uID) const;

    uint32_t m_uTreasuresLeft = 0;
    uint32_t m_auTeamFinds[k_MAX_PLAYERS] = {}; // per team, in the current step
    lcArray<uint32_t> m_auTreasures;
    lcArray<uint8_t> m_abTaken; // by treasure index: hidden by these rules since the last Reset
    tCollisionCallback m_pfnBasePickUp = nullptr; // the base's defi and achievement markers
};
