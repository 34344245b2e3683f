#include "lcmaths.h"

#include <cmath>

namespace
{
// State of the process-wide generator that stands in for the C run-time's rand().
uint32_t s_uRandState = 0;
}   // namespace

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
        rSide = P3d(rForward.z, 0.0f, -rForward.x);
        rSide.Normalize();
    }
    rThird = CrossProduct(rForward, rSide);
    return rThird;
}

void lcSrand(uint32_t uSeed)
{
    s_uRandState = uSeed;
}

int32_t lcRand()
{
    s_uRandState = s_uRandState * 214013u + 2531011u;
    return static_cast<int32_t>((s_uRandState >> 16) & 0x7FFFu);
}
