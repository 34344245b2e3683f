#pragma once
#include <cstdint>

// Vector of three floats: positions, directions, angles and sizes everywhere in the game.
// Plain data (12 bytes), copied as bytes inside records and orders.
struct P3d
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    P3d() = default;
    P3d(float fX, float fY, float fZ) : x(fX), y(fY), z(fZ) {}

    // Divides by the length when it is not 0; returns the length before normalising.
    float Normalize();

    P3d operator+(const P3d& r) const { return P3d(x + r.x, y + r.y, z + r.z); }
    P3d operator-(const P3d& r) const { return P3d(x - r.x, y - r.y, z - r.z); }
    P3d operator*(float f) const { return P3d(x * f, y * f, z * f); }
    bool operator==(const P3d& r) const { return x == r.x && y == r.y && z == r.z; }
};
static_assert(sizeof(P3d) == 12, "P3d travels in records as three floats");
