#pragma once
#include <cstdint>

#include "cchallenge.h" // cChallenge, the base

// One pin of the lane: a breakable of the challenge's creation origin.
struct sBowlingPin
{
    uint32_t m_iObjID = 0; // resident id
    lgMatrix m_mStart;     // where every set-up puts it
    uint8_t m_bStanding = 1; // not yet counted as broken
};

// The rules of bowling, played in throws. In a throw every player slides his car down the lane
// towards the pins; his throw ends when he touches a pin, leaves the game area or the throw time
// (the winning parameter) runs out. Every pin that breaks scores one point for each playing
// member of the last team to touch it (the pin's owner, kept by the client). When everything
// has come to rest the throw ends; half a second later a partial reset sets the standing pins
// straight (all of them when none stands) for the next throw. After the level's number of
// rounds the game ends, ranked by pins. Main thread only.
class cChallengeBowling : public cChallenge
{
public:
    static constexpr int32_t k_CREATION_ORIGIN = 5;
    static constexpr double k_NONE = 3.4028234663852886e+38;
    static constexpr double k_NEXT_THROW_DELAY = 0.5; // seconds from a throw's end to the reset
    static constexpr double k_REST_DELAY = 2.0;       // from the last slide to the rest test
    static constexpr double k_HIT_DELAY = 2.5;        // after a touch, and per falling pin
    static constexpr float k_REST_SPEED = 0.05f;

    ~cChallengeBowling() override;
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
              cPlayerManager* pPlayerManager, cClientSim* pClientSim) override;
    void Close() override;
    void ProcessCollisions() override;
    void Update() override;
    void Reset(bool bPartial) override;
    bool RemoveObject(uint32_t uID) override;
    void ComputeGameArea() override;
    bool CheckValidity(lcStringAlloc& rError) override;
    void OnTimeLimit() override; // the end of a throw
    void GetScoring(sChallengeScoring& rScoring) override;
    uint32_t GetHitObjectsNumber() override { return m_asPins.GetSize(); }
    uint32_t GetHitObject(uint32_t& rOut, uint32_t uIndex) override;
    bool IsAhead(uint32_t eA, uint32_t eB) override;

    // The client loader's registration of a pin it created.
    void AddPin(uint32_t uID, const lgMatrix& rStart);
    const lcArray<sBowlingPin>& GetPins() const { return m_asPins; }
    uint32_t GetThrow() const { return m_uThrow; }
    double GetNextThrowTime() const { return m_tNextThrowTime; }
    double GetLastHitTime() const { return m_tLastHitTime; }

private:
    friend struct cChallengeBowlingCallbacks;

    bool OnCarPin(uint32_t uCar, uint32_t uPin, const sCollisionReport* pReport);
    void EndPlayerThrow(uint32_t ePlayer, bool bValidate);
    void FinishSliders();          // every player still in his throw ends it
    bool IsAnySliding() const;     // a player in state 2 or 3
    bool IsAnyPinStanding() const;
    bool IsAnythingMoving() const; // the rest test over the pins and their pieces
    void CountBrokenPins();
    void SetUpPin(uint32_t uIndex);
    float SpeedOf(uint32_t uBodyID) const;

    lcArray<sBowlingPin> m_asPins;
    double m_tLastHitTime = -1.0;
    double m_tNextThrowTime = k_NONE;
    uint32_t m_uThrow = 0;
};
