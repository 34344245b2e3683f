#pragma once
#include "opc_point.h"

namespace Opcode
{
// Axis-aligned box in centre-extents form; extents are half sizes, never negative.
class AABB
{
public:
    void SetMinMax(const Point& min, const Point& max)
    {
        mCenter = (max + min) * 0.5f;
        mExtents = (max - min) * 0.5f;
    }
    Point GetMin() const { return mCenter - mExtents; }
    Point GetMax() const { return mCenter + mExtents; }

    Point mCenter;
    Point mExtents;
};
} // namespace Opcode
