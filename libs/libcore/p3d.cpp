/*
 * Scales a vector in place by one reciprocal, leaving a zero-length vector untouched.
 */
#include "p3d.h"

#include "lcmaths.h"

float P3d::Normalize()
{
    const float fLength = lcMaths::fNorme(*this);
    if (fLength != 0.0f)
    {
        const float fInverse = 1.0f / fLength;
        x *= fInverse;
        y *= fInverse;
        z *= fInverse;
    }
    return fLength;
}
