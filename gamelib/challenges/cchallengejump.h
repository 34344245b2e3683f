#pragma once
#include <cstdint>

#include "cchallenge.h" // cChallenge, the base

// The rules of the jump: darts with cars. Each player jumps and lands on a target (a validation
// box); a landing scores 0 to 100 by its distance to the target's centre (across the ground in
// mode 0, along the target's third axis relative to its size otherwise) and leaves a light marker
// in the team's impact-cross style. A jump ends when everybody has landed or its time (the
// winning parameter) runs out; three seconds later a partial reset brings everybody back for the
// next one. After the level's number of rounds the game ends, ranked by points. Markers stay
// from jump to jump. Main thread only.
class cChallengeJump : public cChallenge
{
public:
    static constexpr double k_NONE = 3.4028234663852886e+38;
    static constexpr double k_NEXT_JUMP_DELAY = 3.0; // seconds from a jump's end to the reset

    ~cChallengeJump() override;
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
              cPlayerManager* pPlayerManager, cClientSim* pClientSim) override;
    void Close() override; // destroys every marker
    void Update() override;
    void Reset(bool bPartial) override;
    bool RemoveObject(uint32_t uID) override;
    bool CheckValidity(lcStringAlloc& rError) override;
    void OnTimeLimit() override; // the end of a jump
    void GetScoring(sChallengeScoring& rScoring) override;
    bool IsAhead(uint32_t eA, uint32_t eB) override;

    // The client loader's registration of the target.
    void SetTarget(uint32_t uID, uint32_t uScoreComputingMode);
    uint32_t GetTargetID() const { return m_uTargetID; }
    uint32_t GetJump() const { return m_uJump; }
    double GetNextJumpTime() const { return m_tNextJumpTime; }
    const lcArray<uint32_t>& GetMarkers() const { return m_auMarkers; }
    // The points of a landing at rCar, 0 to 100.
    int32_t ComputePoints(const P3d& rCar) const;

private:
    friend struct cChallengeJumpCallbacks;

    bool OnLanding(uint32_t uCar, uint32_t uTarget, const sCollisionReport* pReport);
    void PlaceMarker(uint32_t ePlayer, const P3d& rCar);
    void DestroyMarkers();

    double m_tNextJumpTime = k_NONE;
    uint32_t m_uJump = 0;
    uint32_t m_uTargetID = 0;
    lcArray<uint32_t> m_auMarkers;
    uint32_t m_uScoreComputingMode = 0;
};
