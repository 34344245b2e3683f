#pragma once
#include <cstdint>

#include "cchallenge.h" // cChallenge, the base

// The rules of a chase: one player at a time is the chased one and gathers time while he stays
// so; a car whose roof meets his roof takes the role over, after 1.5 s of protection for the
// new chased player. The first whose time reaches the chase duration (the winning parameter,
// seconds) wins at once. Cars leaving the game area are put back every step. Scores are the
// seconds each player spent chased. Main thread only.
class cChallengeChase : public cChallenge
{
public:
    static constexpr double k_PROTECTION = 1.5; // seconds a new chased player cannot be caught

    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
              cPlayerManager* pPlayerManager, cClientSim* pClientSim) override;
    void ProcessCollisions() override;
    void Reset(bool bPartial) override; // draws the first chased player among those in the game
    void Start(uint32_t ePlayer) override;
    bool RemoveObject(uint32_t uID) override;
    bool CheckValidity(lcStringAlloc& rError) override;
    void OnTimeLimit() override; // finishes everyone with the scores as they stand
    void GetScoring(sChallengeScoring& rScoring) override;
    void GetTargetPlayer(uint32_t& rOut) override; // the chased player
    bool IsAhead(uint32_t eA, uint32_t eB) override;

    // The client loader's registration; a second indicator is reported and ignored.
    void SetChasedIndicator(uint32_t uID);
    uint32_t GetChasedIndicator() const { return m_uChasedIndicator; }
    uint32_t GetChased() const { return m_eChased; }

private:
    friend struct cChallengeChaseCallbacks;

    void OnCarCar(uint32_t uCarA, uint32_t uCarB, const sCollisionReport* pReport);
    void AnnounceChasedCar(uint32_t ePlayer); // world order 109, method 0
    void PutBackLeavers();

    uint32_t m_eChased = k_PLAYER_NONE;
    double m_tChaseDuration = -1.0;  // seconds, at every Reset
    double m_tChasedSince = -1.0;    // game time; -1 until the chased player starts
    uint32_t m_uChasedIndicator = 0; // an own resident; 0 none
};
