/*
 * Implements the vector and angle helpers that are not inline, and forwards the random generator
 * to srand_msvc and rand_msvc.
 */
#include "lcmaths.h"

#include <cmath>

#include <windows.h>

float lcMaths::fSqrt(float fX)
{
    return std::sqrt(fX);
}

float lcMaths::fAbs(float fX)
{
    return std::fabs(fX);
}

float lcMaths::fATan2(float fY, float fX)
{
    return std::atan2(fY, fX);
}

P3d lcMaths::CrossProduct(const P3d& a, const P3d& b)
{
    return P3d(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float lcMaths::fSignedAngle(const P3d& a, const P3d& b, const P3d& rReference)
{
    const float f = fNorme(a) * fNorme(b);
    if (f == 0.0f)
    {
        return 0.0f;
    }
    const P3d c = CrossProduct(a, b);
    const float fSide = fDotProduct(rReference, c);
    const float fSign = fSide > 0.0f ? 1.0f : (fSide < 0.0f ? -1.0f : 0.0f);
    // With a = (1, 0, 0), b = (0, 0, 1) and reference (0, 1, 0), c is (0, -1, 0), so the result is
    // atan2(-1, 0) = -pi/2.
    return fATan2(fSign * fNorme(c) / f, fDotProduct(a, b) / f);
}

P3d lcMaths::BuildBasis(const P3d& rDirection, P3d& rForward, P3d& rThird, P3d& rSide)
{
    rForward = rDirection;
    rForward.Normalize();
    if (fAbs(rForward.x) < 0.1f && fAbs(rForward.z) < 0.1f)
    {
        rSide = P3d(1.0f, 0.0f, 0.0f);
    }
    else
    {
        // Has no y part and is at right angles to forward: (0, 0, 1) gives side (1, 0, 0) and
        // third axis (0, 1, 0).
        rSide = P3d(rForward.z, 0.0f, -rForward.x);
        rSide.Normalize();
    }
    rThird = CrossProduct(rForward, rSide);
    return rThird;
}

void lcSrand(uint32_t uSeed)
{
    srand_msvc(uSeed);
}

int32_t lcRand()
{
    return rand_msvc();
}
