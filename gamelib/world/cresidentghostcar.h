#pragma once
#include <cstdint>

#include "cresidentobject.h" // cResidentObject, the base

// A recorded car shown as a ghost: a body and four wheels from the ghost mesh file, no
// collision and no physics, moved only by the orders the replay manager plays back.
class cResidentGhostCar : public cResidentObject
{
public:
    static constexpr uint32_t k_WHEELS = 4; // front left, front right, rear left, rear right

    ~cResidentGhostCar() override; // "close before destroy"
    void Init(cWorldControllers* pWorldControllers, int32_t eCar);
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;

    const P3d& GetBodyOffset() const { return m_vBodyOffset; }
    const P3d& GetWheelRest(uint32_t uWheel) const { return m_avWheelRest[uWheel]; }

private:
    // Atomics: the two built-in ones, the body, then the four wheels.
    static constexpr uint32_t k_FIRST_WHEEL = 3;
    void ProcessSetMatrixReset(const sOrder* pOrder);
    void ProcessCarState(const sOrder* pOrder); // order 118: a packed car state

    bool m_bInit = false;
    P3d m_vBodyOffset = P3d(0, 0, 0); // the car frame relative to the body's centre
    P3d m_avWheelRest[k_WHEELS] = {};
};
