#pragma once
#include <cstdint>

#include "cresidentobject.h" // cResidentObject, the base; sPhysicObjectState, sStampedFrame

// The world resident of one car: a chassis and four wheels on suspension joints, driven by
// control orders, exchanged as packed half-float states. Main thread only.
class cResidentCar : public cResidentObject
{
public:
    static constexpr uint32_t k_WHEELS = 4; // front left, front right, rear left, rear right
    static constexpr uint32_t k_PACKED_CAR_STATE = 21;  // half floats
    static constexpr uint32_t k_PACKED_BODY_STATE = 13; // half floats

    // A car's five states (chassis, then the wheels relative to the car) and its two demands
    // as 21 IEEE binary16 values. Index 11 carries the front wheels' turn about the car's up
    // axis in degrees, read from wheel 1's matrix, so that both sides agree on one meaning.
    static void PackState(const sPhysicObjectState* pStates, uint16_t* pOut, float fThrottle,
                          float fSteering);
    // Wheels take x and z from the anchors (car space, wheel order), their height from the
    // state; every wheel spins with the front left wheel's rate. The quaternion is used as it
    // comes (not renormalised).
    static void UnpackState(const uint16_t* pIn, sPhysicObjectState* pStates, float& rThrottle,
                            float& rSteering, const P3d* pAnchors);
    // One body: velocity, angular velocity, position, quaternion w, x, y, z.
    static void PackBodyState(const sPhysicObjectState& rState, uint16_t* pOut);
    static void UnpackBodyState(const uint16_t* pIn, sPhysicObjectState& rState);
    // False when any value of a packed state is not finite: such a state is dropped.
    static bool IsPackedStateFinite(const uint16_t* pIn, uint32_t uCount);
};
