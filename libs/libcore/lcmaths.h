#pragma once
#include <cstdint>

#include "p3d.h"

// Single-precision maths of the game. Every function is deterministic for one build
// (no contraction, no fast-math), which replays and the simulation rely on.
namespace lcMaths
{
constexpr float k_PI = 3.14159265358979323846f;

float fSqrt(float fX);
float fAbs(float fX);
float fATan2(float fY, float fX); // arc tangent of y/x in the quadrant of (x, y)

inline float fDotProduct(const P3d& a, const P3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float fNorme(const P3d& a)
{
    return fSqrt(fDotProduct(a, a));
}
P3d CrossProduct(const P3d& a, const P3d& b);

// Angle from a to b in radians, in [-pi, pi]; its sign is that of reference . (a x b).
// 0 when a or b has length 0.
float fSignedAngle(const P3d& a, const P3d& b, const P3d& rReference);

// Orthogonal frame around a direction: forward is the normalised direction, side is
// (1, 0, 0) for a nearly vertical direction; returns the third axis (forward x side).
P3d BuildBasis(const P3d& rDirection, P3d& rForward, P3d& rThird, P3d& rSide);
} // namespace lcMaths

// The C run-time generator of the original platform (the kernel stand-in's one sequence):
// x = x * 214013 + 2531011, result (x >> 16) & 0x7FFF; seeded with 0 at every start of the
// run-time services.
void lcSrand(uint32_t uSeed);
int32_t lcRand();

namespace lcMaths
{
inline void lcSrand(uint32_t uSeed)
{
    ::lcSrand(uSeed);
}
inline int32_t lcRand()
{
    return ::lcRand();
}
} // namespace lcMaths
