/*
 * Small float vector whose operators cover the arithmetic of the collision tests. The dot product
 * is spelled | and the cross product ^, and both bind looser than +, - and the comparisons, so an
 * expression mixing them needs parentheses, as in (n | v) + d.
 */
#pragma once
#include "stdafx.h"

namespace Opcode
{
// Three floats, also addressed by axis index 0, 1, 2.
class Point
{
public:
    Point() = default;
    Point(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}

    // Index 0 gives x, 1 gives y, and every other value gives z.
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

    Point operator+(const Point& p) const { return Point(x + p.x, y + p.y, z + p.z); }
    Point operator-(const Point& p) const { return Point(x - p.x, y - p.y, z - p.z); }
    Point operator-() const { return Point(-x, -y, -z); }
    Point operator*(float s) const { return Point(x * s, y * s, z * s); }
    Point& operator+=(const Point& p)
    {
        x += p.x;
        y += p.y;
        z += p.z;
        return *this;
    }
    // Exact comparison with no tolerance: 0.0 equals -0.0, and a NaN component makes a point
    // unequal even to itself.
    bool operator==(const Point& p) const { return x == p.x && y == p.y && z == p.z; }

    // Dot product, summed x, then y, then z.
    float operator|(const Point& p) const { return x * p.x + y * p.y + z * p.z; }
    // Cross product.
    Point operator^(const Point& p) const
    {
        return Point(y * p.z - z * p.y, z * p.x - x * p.z, x * p.y - y * p.x);
    }
    float SquareMagnitude() const { return x * x + y * y + z * z; }

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
} // namespace Opcode
