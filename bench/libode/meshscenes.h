#pragma once
// The scenes both physics engines are timed on: triangle meshes as plain arrays and the
// placement of every body, so that each engine builds exactly the same world.
#include <cmath>
#include <cstdint>
#include <vector>

namespace meshscenes
{
constexpr float k_STEP = 0.01f;
constexpr float k_GRAVITY = -9.81f;

struct sMesh
{
    std::vector<float> aVerts; // x, y, z triples
    std::vector<int> aIndices; // three per triangle, counter-clockwise seen from above
    int triangles() const { return int(aIndices.size() / 3); }
};

// A grid of cellsX x cellsZ cells (two triangles each) of the given cell size starting at
// (x0, z0), with height y = height(x, z).
template <class F>
sMesh grid(int cellsX, int cellsZ, float cell, float x0, float z0, F height)
{
    sMesh m;
    for (int z = 0; z <= cellsZ; ++z)
        for (int x = 0; x <= cellsX; ++x)
        {
            const float px = x0 + float(x) * cell, pz = z0 + float(z) * cell;
            m.aVerts.insert(m.aVerts.end(), {px, height(px, pz), pz});
        }
    const int row = cellsX + 1;
    for (int z = 0; z < cellsZ; ++z)
        for (int x = 0; x < cellsX; ++x)
        {
            const int i = z * row + x;
            m.aIndices.insert(m.aIndices.end(), {i, i + row, i + 1, i + 1, i + row, i + row + 1});
        }
    return m;
}

// Scene 1: 200 unit boxes dropped in a 5 x 5 x 8 block, slightly turned, onto a flat mesh.
constexpr int k_PILE_BOXES = 200;
constexpr int k_PILE_STEPS = 300;
inline sMesh pileFloor() { return grid(20, 20, 2.0f, -20, -20, [](float, float) { return 0.0f; }); }
inline void pileBox(int i, float pos[3], float& angle)
{
    pos[0] = float(i % 5) * 1.2f - 2.4f + 0.1f * float((i / 25) % 2);
    pos[1] = 1.0f + float(i / 25) * 1.2f;
    pos[2] = float((i / 5) % 5) * 1.2f - 2.4f;
    angle = 0.1f * float(i % 7);
}

// Scene 2: 1000 spheres of radius 0.5 in a 10 x 10 x 10 block over a paraboloid bowl.
constexpr int k_BOWL_SPHERES = 1000;
constexpr int k_BOWL_STEPS = 300;
constexpr float k_BOWL_RADIUS = 0.5f;
inline sMesh bowl()
{
    return grid(40, 40, 1.0f, -20, -20, [](float x, float z) { return 0.03f * (x * x + z * z); });
}
inline void bowlSphere(int i, float pos[3])
{
    pos[0] = float(i % 10) * 1.1f - 4.95f;
    pos[1] = 2.0f + float(i / 100) * 1.1f;
    pos[2] = float((i / 10) % 10) * 1.1f - 4.95f;
}

// Scene 3: the car on a 100 x 100 undulating track of 20,000 triangles, driven straight for
// ten simulated seconds. Chassis box 2 x 0.4 x 1 (mass 1), capsule cabin (r 0.2, length 0.8)
// along x above it, four sphere wheels (r 0.35, mass 0.2) on hinge-2 joints.
constexpr int k_CAR_STEPS = 1000;
inline sMesh track()
{
    return grid(100, 100, 1.0f, -10, -50,
                [](float x, float z) { return 0.15f * std::sin(x * 0.3f) * std::cos(z * 0.2f); });
}
constexpr float k_CAR_Y = 0.8f;
constexpr float k_WHEEL_X[4] = {0.7f, 0.7f, -0.7f, -0.7f};
constexpr float k_WHEEL_Z[4] = {0.65f, -0.65f, 0.65f, -0.65f};
constexpr float k_WHEEL_Y = 0.35f;
constexpr float k_WHEEL_SPEED = 12.0f;
constexpr float k_WHEEL_TORQUE = 2.0f;

// Scene 4: 100,000 rays down onto a 250 x 200 mesh of 100,000 triangles.
constexpr int k_RAYS = 100000;
inline sMesh rayMesh()
{
    return grid(250, 200, 1.0f, 0, 0,
                [](float x, float z) { return std::sin(x * 0.37f) + std::cos(z * 0.23f); });
}
inline void rayStart(int i, float pos[3])
{
    const uint32_t h = uint32_t(i) * 2654435761u;
    pos[0] = float(h % 24900u) * 0.01f + 0.5f;
    pos[1] = 5.0f;
    pos[2] = float((h >> 16) % 19900u) * 0.01f + 0.5f;
}
constexpr float k_RAY_LENGTH = 10.0f;
} // namespace meshscenes
