#pragma once
#include <cstdint>

class cPNJ;
class cResidentCar;
struct sIABalance;

// Steering and speed of a computer driver: every server step it steers toward its cPNJ's
// target and keeps under a speed limit set at each game start by the difficulty, slowing for
// the road's expected speed and, below the hard difficulty, for a lead over the best human. It
// sends the control orders a pad would (70, value 50). Server step only.
class cPNJDriver
{
public:
    static constexpr int32_t k_CONTROL_ACCELERATE = 1;
    static constexpr int32_t k_CONTROL_BRAKE = 2;
    static constexpr int32_t k_CONTROL_LEFT = 7;
    static constexpr int32_t k_CONTROL_RIGHT = 8;

    virtual ~cPNJDriver(); // "close before destroy"
    void Init(cPNJ* pPNJ); // the owner; refill flag cleared
    void Close();

    // 0.4 x the car's BoostMaxSpeed, by difficulty: 1 and 2 scaled by their ratio plus a random
    // part of MaxAddedRandom, 3 unbounded (the largest float), others the base.
    void ResetSpeedLimit();
    void Drive();

    float GetSpeedLimit() const { return m_fSpeedLimit; }
    int32_t GetLastSteering() const { return m_iLastSteering; }
    bool IsRefilling() const { return m_bRefill; }
    // The limit the last step drove to: the stored one after catch-up.
    float GetCatchUpLimit() const { return m_fCatchUpLimit; }
    // The limit this step: the stored one, lowered for a lead of own - best over the best human
    // (fractions of the road) below difficulty 3, never under MinIASpeed.
    static float CatchUpLimit(float fLimit, int32_t iDifficulty, float fOwn, float fBest,
                              const sIABalance& rBalance);
    // The car has been reversing long enough for the steering sides to swap.
    bool IsBackingUp(const cResidentCar& rCar) const;

private:
    void Steer(const cResidentCar& rCar);
    void Throttle(const cResidentCar& rCar);
    float RoadMaximum() const;
    float TurningSpeed(const cResidentCar& rCar) const; // the most the turn to the target allows
    float BestHumanAdvancement() const;

    bool m_bInit = false;
    cPNJ* m_pPNJ = nullptr;      // borrowed; owns this driver
    bool m_bRefill = false;      // the tank is being refilled
    float m_fSpeedLimit = 0.0f;  // motion units per second
    int32_t m_iLastSteering = 0; // 0 none, 7 or 8
    float m_fCatchUpLimit = 0.0f; // the limit of the last throttle step
};
