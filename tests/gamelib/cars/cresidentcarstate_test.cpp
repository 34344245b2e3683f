#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "cresidentcar.h"

namespace
{
// Largest relative error of binary16 round to nearest for normal values: half a unit in the
// last of 11 significant bits.
constexpr float k_HALF_RELATIVE = 1.0f / 2048.0f;
// Below the smallest normal (2^-14) the spacing is 2^-24: half of it is absolute.
constexpr float k_HALF_ABSOLUTE = 1.0f / 33554432.0f;

float Bound(float f)
{
    return std::fabs(f) * k_HALF_RELATIVE + k_HALF_ABSOLUTE;
}

lgMatrix Rotation(const P3d& rAxis, float fAngle, const P3d& rPosition)
{
    P3d a = rAxis;
    a.Normalize();
    const float c = std::cos(fAngle), s = std::sin(fAngle), t = 1.0f - c;
    lgMatrix m;
    // Row-vector convention: rows are the rotated basis vectors.
    m.SetRow(0, P3d(t * a.x * a.x + c, t * a.x * a.y + s * a.z, t * a.x * a.z - s * a.y));
    m.SetRow(1, P3d(t * a.x * a.y - s * a.z, t * a.y * a.y + c, t * a.y * a.z + s * a.x));
    m.SetRow(2, P3d(t * a.x * a.z + s * a.y, t * a.y * a.z - s * a.x, t * a.z * a.z + c));
    m.SetPosition(rPosition);
    return m;
}

// A wheel matrix as the car's wheel meshes write it: spin about x, then a turn about y.
lgMatrix Wheel(float fSpin, float fTurn, const P3d& rPosition)
{
    lgMatrix m = Rotation(P3d(1, 0, 0), fSpin, P3d(0, 0, 0)) *
                 Rotation(P3d(0, 1, 0), fTurn, P3d(0, 0, 0));
    m.SetPosition(rPosition);
    return m;
}

float Through(float f)
{
    sPhysicObjectState s;
    s.m_vLinearVelocity = P3d(f, 0, 0);
    uint16_t a[cResidentCar::k_PACKED_BODY_STATE];
    cResidentCar::PackBodyState(s, a);
    sPhysicObjectState r;
    cResidentCar::UnpackBodyState(a, r);
    return r.m_vLinearVelocity.x;
}
} // namespace

// Values through the half floats: exact where binary16 holds them, rounded to the nearest
// step elsewhere, infinite beyond 65504.
TEST(cResidentCarStateTest, ValuesThroughHalfFloats)
{
    struct sCase
    {
        float m_fIn, m_fOut;
    };
    const sCase aCases[] = {
        {0.0f, 0.0f},
        {1.0f, 1.0f},
        {-2.5f, -2.5f},
        {0.1f, 0.0999755859375f},        // 1638/16384
        {1.0f / 3.0f, 0.333251953125f},  // 1365/4096
        {12.34f, 12.34375f},             // spacing 1/128
        {1000.3f, 1000.5f},              // spacing 0.5 from 512
        {3000.7f, 3000.0f},              // spacing 2 from 2048
        {3001.0f, 3000.0f},              // a tie goes to the even step
        {3003.0f, 3004.0f},
        {65504.0f, 65504.0f},            // the largest half
        {1e-5f, 1.0013580322265625e-05f}, // subnormal: a multiple of 2^-24
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_fIn);
        EXPECT_EQ(Through(r.m_fIn), r.m_fOut);
        EXPECT_LE(std::fabs(Through(r.m_fIn) - r.m_fIn), Bound(r.m_fIn));
    }
    EXPECT_TRUE(std::isinf(Through(70000.0f)));
    EXPECT_TRUE(std::isinf(Through(-1e9f)) && Through(-1e9f) < 0.0f);
}

// The body state's layout: velocity, angular velocity, position, quaternion w, x, y, z.
TEST(cResidentCarStateTest, BodyStateLayout)
{
    sPhysicObjectState s;
    s.m_vLinearVelocity = P3d(1, 2, -2);
    s.m_vAngularVelocity = P3d(0.5f, 3, 4);
    // A half turn about x, exactly: quaternion (0, 1, 0, 0).
    s.m_mMatrix.SetRow(1, P3d(0, -1, 0));
    s.m_mMatrix.SetRow(2, P3d(0, 0, -1));
    s.m_mMatrix.SetPosition(P3d(-1, 0.5f, 2));
    uint16_t a[cResidentCar::k_PACKED_BODY_STATE];
    cResidentCar::PackBodyState(s, a);
    const uint16_t aExpected[cResidentCar::k_PACKED_BODY_STATE] = {
        0x3C00, 0x4000, 0xC000, 0x3800, 0x4200, 0x4400, 0xBC00, 0x3800, 0x4000, 0, 0x3C00, 0, 0};
    for (uint32_t i = 0; i < cResidentCar::k_PACKED_BODY_STATE; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i], aExpected[i]);
    }
}

// Many random bodies: every value within the half-float bound, the matrix within the bound
// that a quaternion of half floats gives.
TEST(cResidentCarStateTest, BodyRoundTripWithinBound)
{
    std::srand(7);
    auto Draw = [](float fRange) { return (static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX) * 2.0f - 1.0f) * fRange; };
    for (int32_t iCase = 0; iCase < 500; ++iCase)
    {
        sPhysicObjectState s;
        s.m_vLinearVelocity = P3d(Draw(60), Draw(60), Draw(60));
        s.m_vAngularVelocity = P3d(Draw(50), Draw(50), Draw(50));
        s.m_mMatrix = Rotation(P3d(Draw(1), Draw(1), Draw(1) + 0.01f), Draw(3.1f),
                               P3d(Draw(3000), Draw(200), Draw(3000)));
        uint16_t a[cResidentCar::k_PACKED_BODY_STATE];
        cResidentCar::PackBodyState(s, a);
        sPhysicObjectState r;
        cResidentCar::UnpackBodyState(a, r);
        for (uint32_t k = 0; k < 3; ++k)
        {
            const float* pIn = &s.m_vLinearVelocity.x;
            const float* pOut = &r.m_vLinearVelocity.x;
            EXPECT_LE(std::fabs(pOut[k] - pIn[k]), Bound(pIn[k]));
            pIn = &s.m_vAngularVelocity.x;
            pOut = &r.m_vAngularVelocity.x;
            EXPECT_LE(std::fabs(pOut[k] - pIn[k]), Bound(pIn[k]));
            EXPECT_LE(std::fabs(r.m_mMatrix(3, k) - s.m_mMatrix(3, k)), Bound(s.m_mMatrix(3, k)));
        }
        // Each quaternion component is off by at most 2^-12 (|q| <= 1); a rotation element is a
        // sum of products of two components with weights adding to 4: at most 4 x 2 x 2^-12.
        for (uint32_t i = 0; i < 3; ++i)
        {
            for (uint32_t j = 0; j < 3; ++j)
            {
                EXPECT_LE(std::fabs(r.m_mMatrix(i, j) - s.m_mMatrix(i, j)), 0.0021f)
                    << iCase << " " << i << j;
            }
        }
        EXPECT_EQ(r.m_mMatrix(0, 3), 0.0f);
        EXPECT_EQ(r.m_mMatrix(3, 3), 1.0f);
    }
}

// A car: each wheel keeps its own height, takes x and z from the anchors, spins with the front
// left wheel's rate; the front wheels come back turned, the rear wheels straight.
TEST(cResidentCarStateTest, CarRoundTrip)
{
    sPhysicObjectState as[5];
    as[0].m_vLinearVelocity = P3d(3, -1, 25);
    as[0].m_vAngularVelocity = P3d(0, 0.75f, 0);
    as[0].m_mMatrix = Rotation(P3d(0, 1, 0), 0.5f, P3d(3000.7f, 12.5f, -40.25f));
    const float afHeights[4] = {0.25f, 0.375f, 0.3125f, 0.5f};
    const float fTurn = 20.0f * 0.017453292f;
    for (uint32_t i = 0; i < 4; ++i)
    {
        as[1 + i].m_vAngularVelocity = P3d(40.0f + i, 1, 2);
        as[1 + i].m_mMatrix = Wheel(1.0f + i, i < 2 ? fTurn : 0.0f, P3d(9, afHeights[i], 9));
    }
    uint16_t a[cResidentCar::k_PACKED_CAR_STATE];
    cResidentCar::PackState(as, a, 0.75f, -0.5f);
    const P3d avAnchors[4] = {P3d(-0.8f, 0.35f, 1.3f), P3d(0.8f, 0.35f, 1.3f),
                              P3d(-0.8f, 0.35f, -1.3f), P3d(0.8f, 0.35f, -1.3f)};
    sPhysicObjectState ar[5];
    float fThrottle = 0, fSteering = 0;
    cResidentCar::UnpackState(a, ar, fThrottle, fSteering, avAnchors);
    EXPECT_EQ(fThrottle, 0.75f);
    EXPECT_EQ(fSteering, -0.5f);
    EXPECT_EQ(ar[0].m_mMatrix(3, 0), 3000.0f); // binary16 spacing 2 above 2048
    EXPECT_EQ(ar[0].m_mMatrix(3, 1), 12.5f);
    EXPECT_EQ(ar[0].m_mMatrix(3, 2), -40.25f);
    EXPECT_EQ(ar[0].m_vLinearVelocity.z, 25.0f);
    EXPECT_EQ(ar[0].m_vAngularVelocity.y, 0.75f);
    EXPECT_NEAR(ar[0].m_mMatrix(2, 0), as[0].m_mMatrix(2, 0), 0.002f);
    for (uint32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const lgMatrix& m = ar[1 + i].m_mMatrix;
        EXPECT_EQ(m(3, 0), avAnchors[i].x);
        EXPECT_EQ(m(3, 1), afHeights[i]);
        EXPECT_EQ(m(3, 2), avAnchors[i].z);
        EXPECT_EQ(ar[1 + i].m_vLinearVelocity.z, 25.0f);
        EXPECT_EQ(ar[1 + i].m_vAngularVelocity.x, 40.0f);
        EXPECT_EQ(ar[1 + i].m_vAngularVelocity.y, 0.0f);
        // Side axis: turned by 20 degrees about up for the front wheels, straight at the rear.
        const float fExpected = i < 2 ? fTurn : 0.0f;
        EXPECT_NEAR(m(0, 0), std::cos(fExpected), 1e-3f);
        EXPECT_NEAR(m(0, 2), -std::sin(fExpected), 1e-3f);
        EXPECT_NEAR(m(1, 1), 1.0f, 1e-6f);
    }
    // A turn the other way comes back the other way.
    for (uint32_t i = 0; i < 2; ++i)
    {
        as[1 + i].m_mMatrix = Wheel(2.0f, -fTurn, P3d(0, 0.3f, 0));
    }
    cResidentCar::PackState(as, a, 0, 0);
    cResidentCar::UnpackState(a, ar, fThrottle, fSteering, avAnchors);
    EXPECT_NEAR(ar[1].m_mMatrix(0, 2), std::sin(fTurn), 1e-3f);
    EXPECT_NEAR(ar[2].m_mMatrix(0, 2), std::sin(fTurn), 1e-3f);
}

TEST(cResidentCarStateTest, NonFiniteStatesAreRecognised)
{
    sPhysicObjectState as[5];
    uint16_t a[cResidentCar::k_PACKED_CAR_STATE];
    cResidentCar::PackState(as, a, 1.0f, 0.0f);
    EXPECT_TRUE(cResidentCar::IsPackedStateFinite(a, cResidentCar::k_PACKED_CAR_STATE));
    as[0].m_vLinearVelocity.y = 1e6f; // beyond 65504
    cResidentCar::PackState(as, a, 1.0f, 0.0f);
    EXPECT_FALSE(cResidentCar::IsPackedStateFinite(a, cResidentCar::k_PACKED_CAR_STATE));
    as[0].m_vLinearVelocity.y = 0.0f;
    cResidentCar::PackState(as, a, std::nanf(""), 0.0f);
    EXPECT_FALSE(cResidentCar::IsPackedStateFinite(a, cResidentCar::k_PACKED_CAR_STATE));
}
