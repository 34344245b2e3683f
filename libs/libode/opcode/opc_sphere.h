/*
 * Plain centre and radius pair; a default sphere has radius 0.
 */
#pragma once
#include "opc_point.h"

namespace Opcode
{
class Sphere
{
public:
    Sphere() = default;
    Sphere(const Point& center, float radius) : mCenter(center), mRadius(radius) {}

    Point mCenter;
    float mRadius = 0.0f;
};
} // namespace Opcode
