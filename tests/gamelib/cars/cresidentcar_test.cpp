#include "cartestworld.h"

#include <algorithm>

namespace
{
lgMatrix Turned(const P3d& rAxis, float fAngle, const P3d& rPosition)
{
    const float c = std::cos(fAngle), s = std::sin(fAngle), t = 1.0f - c;
    const P3d& a = rAxis;
    lgMatrix m;
    m.SetRow(0, P3d(t * a.x * a.x + c, t * a.x * a.y + s * a.z, t * a.x * a.z - s * a.y));
    m.SetRow(1, P3d(t * a.x * a.y - s * a.z, t * a.y * a.y + c, t * a.y * a.z + s * a.x));
    m.SetRow(2, P3d(t * a.x * a.z + s * a.y, t * a.y * a.z - s * a.x, t * a.z * a.z + c));
    m.SetPosition(rPosition);
    return m;
}
} // namespace

class cResidentCarTest : public cCarTestWorld
{
protected:
    void SetUp() override
    {
        cCarTestWorld::SetUp();
        AddGround("test/slab.ldo", {Slab(400.0f, 400.0f, 400.0f)});
    }
    void Stick(cResidentCar* p, bool bOn)
    {
        sOrder* pStick = NewOrder(82, 13, p->GetResidentID());
        const float fFactor = 15.0f;
        std::memcpy(reinterpret_cast<uint8_t*>(pStick) + 8, &fFactor, 4);
        reinterpret_cast<uint8_t*>(pStick)[12] = bOn ? 1 : 0;
        p->ProcessOrder(pStick);
        FreeOrder(pStick);
    }
    // Holds a speed by throttle pulses (the car coasts between them), steering as given.
    void Cruise(cResidentCar* p, float fSpeed, int32_t iSteering, uint32_t uSteps)
    {
        for (uint32_t i = 0; i < uSteps; ++i)
        {
            Step({p}, p->GetForwardSpeed() < fSpeed ? 255 : 0, iSteering);
        }
    }
};

// Full throttle on a straight: the boost tank empties, then the basic gear holds the car at its
// top speed (BasicMaxSpeed, a display value, x 0.4); the car never passes its speed limit.
TEST_F(cResidentCarTest, FullThrottleReachesTopSpeed)
{
    for (E_CARS eCar : {E_CARS(E_CARS::E_CAR_BUG), E_CARS(E_CARS::E_CAR_HUNTER),
                        E_CARS(E_CARS::E_CAR_KOENIGSEGG)})
    {
        SCOPED_TRACE(eCar.Get());
        cResidentCar* p = MakeCar(5, eCar, P3d(0, 0.3f, -300));
        ASSERT_NE(p, nullptr);
        const sCarPhysic& t = p->GetTuning();
        float fMax = 0.0f;
        for (int32_t i = 0; i < 1200; ++i)
        {
            Step({p}, 255, 0);
            fMax = std::max(fMax, p->GetForwardSpeed());
        }
        const float fTop = t.fBasicMaxSpeed * cResidentCar::k_SPEED_SCALE;
        EXPECT_EQ(p->GetTank(), 0.0f);
        // Pre-boost while the tank lasts, then the basic gear: the car keeps the speed it
        // reached between the two gears' tops.
        const float fPreBoost = t.fPreBoostMaxSpeed * cResidentCar::k_SPEED_SCALE;
        EXPECT_GE(p->GetForwardSpeed(), fTop * 0.95f);
        EXPECT_LE(fMax, fPreBoost * 1.02f);
        EXPECT_LE(fMax, std::min(50.0f, t.fMaxSpeed * cResidentCar::k_SPEED_SCALE));
        const P3d v = Position(p);
        EXPECT_GT(v.z + 300.0f, 80.0f);
        EXPECT_LT(std::fabs(v.x), 0.1f * (v.z + 300.0f)); // a straight line
        EXPECT_GT(p->GetMatrix().GetRow(1).y, 0.99f);
        Table()->DestroyResident(5);
    }
    EXPECT_FALSE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "physic object"));
}

// The brake stops a car at top speed within a few metres, and released the auto-brake holds it.
TEST_F(cResidentCarTest, BrakingStopsTheCar)
{
    cResidentCar* p = MakeCar(5, E_CARS::E_CAR_BUG, P3d(0, 0.3f, -300));
    Run(p, 700, 255, 0);
    const float fSpeed = p->GetForwardSpeed();
    ASSERT_GT(fSpeed, 10.0f);
    const float z0 = Position(p).z;
    uint32_t uSteps = 0;
    while (p->GetForwardSpeed() > 0.0f && uSteps < 1000)
    {
        Step({p}, -255, 0);
        ++uSteps;
    }
    EXPECT_LT(uSteps, 300u); // under 3 seconds
    EXPECT_LT(Position(p).z - z0, fSpeed * 3.0f * 0.5f + 1.0f);
    Run(p, 300, 0, 0);
    EXPECT_LT(p->GetSpeed(), 0.1f);
    const float z1 = Position(p).z;
    Run(p, 100, 0, 0);
    EXPECT_NEAR(Position(p).z, z1, 0.05f); // held, not creeping
}

// A steady steer drives a circle; the faster the car, the tighter the circle. Left and right
// turn opposite ways.
TEST_F(cResidentCarTest, SteadySteerCircleTightensWithSpeed)
{
    float fPrevious = FLT_MAX;
    for (float fSpeed : {1.5f, 2.5f, 3.5f})
    {
        SCOPED_TRACE(fSpeed);
        cResidentCar* p = MakeCar(5, E_CARS::E_CAR_BUG, P3d(0, 0.3f, 0));
        Cruise(p, fSpeed, 0, 300);
        Cruise(p, fSpeed, 150, 500);
        float fYaw = 0.0f, fMoved = 0.0f;
        for (uint32_t i = 0; i < 400; ++i)
        {
            Cruise(p, fSpeed, 150, 1);
            fYaw += p->GetYawRate();
            fMoved += p->GetSpeed();
        }
        const float fRadius = fMoved / std::fabs(fYaw);
        EXPECT_LT(fRadius, fPrevious);
        EXPECT_GT(fRadius, 1.0f);
        EXPECT_GT(p->GetMatrix().GetRow(1).y, 0.95f);
        fPrevious = fRadius;
        // The other way round: the same circle mirrored.
        Table()->DestroyResident(5);
        cResidentCar* q = MakeCar(5, E_CARS::E_CAR_BUG, P3d(0, 0.3f, 0));
        Cruise(q, fSpeed, 0, 300);
        Cruise(q, fSpeed, -150, 500);
        EXPECT_LT(q->GetYawRate() * fYaw, 0.0f);
        Table()->DestroyResident(5);
    }
}

// A car dropped on its roof turns back onto its wheels.
TEST_F(cResidentCarTest, FlippedCarRecovers)
{
    for (const P3d& rAxis : {P3d(0, 0, 1), P3d(1, 0, 0)})
    {
        cResidentCar* p = MakeCar(5, E_CARS::E_CAR_BUG, P3d(0, 0.3f, 0));
        Place(p, Turned(rAxis, 3.1f, P3d(0, 1.5f, 0)), true);
        Send(p, 80, 21); // countdown 0: the start releases the car
        bool bWasUpsideDown = false;
        for (uint32_t i = 0; i < 700; ++i)
        {
            Step({p}, 0, 0);
            bWasUpsideDown = bWasUpsideDown || p->IsUpsideDown();
        }
        EXPECT_TRUE(bWasUpsideDown);
        EXPECT_GT(p->GetMatrix().GetRow(1).y, 0.9f);
        EXPECT_TRUE(p->HasWheelContact());
        EXPECT_FALSE(p->IsUpsideDown());
        Table()->DestroyResident(5);
    }
}

namespace
{
// A loop of radius fRadius standing on the ground at z = fZ, its inner face the track.
sTestMeshPart Loop(float fRadius, float fHalfWidth, float fZ, uint32_t uSegments)
{
    sTestMeshPart t;
    for (uint32_t i = 0; i <= uSegments; ++i)
    {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(uSegments);
        const float y = fRadius - fRadius * std::cos(a);
        const float z = fZ + fRadius * std::sin(a);
        t.m_afVertices.push_back(P3d(-fHalfWidth, y, z));
        t.m_afVertices.push_back(P3d(fHalfWidth, y, z));
    }
    for (uint32_t i = 0; i < uSegments; ++i)
    {
        const uint32_t a = 2 * i, b = a + 1, d = a + 2, c = a + 3;
        t.m_auIndices.insert(t.m_auIndices.end(), {a, d, b, d, c, b});
    }
    return t;
}
} // namespace

// A car at speed drives round a loop on its wheels: over the top without falling, back onto
// the ground upright. The loop's own resident tells the car to stick to it (order 82).
TEST_F(cResidentCarTest, DrivesThroughALoop)
{
    constexpr float k_RADIUS = 8.0f;
    AddGround("test/loop.ldo", {Loop(k_RADIUS, 2.5f, 20.0f, 96)});
    cResidentCar* p = MakeCar(5, E_CARS::E_CAR_BUG, P3d(0, 0.3f, -120));
    bool bTop = false, bTopOnWheels = false, bBack = false, bStick = false;
    float fHighest = 0.0f;
    for (uint32_t i = 0; i < 3000 && !bBack; ++i)
    {
        const P3d v = Position(p);
        // The loop zone (its approach included): the car sticks to the track, as the loop
        // resident orders it.
        const bool bInside = v.z > -60.0f && v.z < 20.0f + k_RADIUS;
        if (bInside != bStick)
        {
            bStick = bInside;
            Stick(p, bStick);
        }
        Step({p}, 255, 0);
        fHighest = std::max(fHighest, v.y);
        if (v.y > 2.0f * k_RADIUS - 1.5f)
        {
            bTop = true;
            bTopOnWheels = bTopOnWheels || (p->HasWheelContact() && p->GetMatrix().GetRow(1).y < -0.9f);
        }
        bBack = bTop && Position(p).y < 0.5f;
    }
    EXPECT_TRUE(bTop) << fHighest;
    EXPECT_TRUE(bTopOnWheels); // upside down at the top, held by its wheels
    EXPECT_TRUE(bBack);
    Run(p, 20, 255, 0);
    EXPECT_GT(p->GetMatrix().GetRow(1).y, 0.9f);
    EXPECT_GT(p->GetForwardSpeed(), 3.0f);
}
