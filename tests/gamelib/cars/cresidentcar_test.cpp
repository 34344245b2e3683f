#include "cartestworld.h"

#include <algorithm>
#include <string>

#include "lcfilemanager.h"
#include "sourcetree.h"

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

// The sample data's own track parts, built as the level loader builds them (descriptors, model
// files and chaining from the sample set), on the floor of the sample universe FrBistrot (200 m
// square, its top at height 0, from -100 to 100 in x and z).
class cResidentCarTest : public cCarTestWorld
{
protected:
    void SetUp() override
    {
        cCarTestWorld::SetUp();
        UseSampleModels({"geometry/Track_Straight.ldo", "geometry/Track_Straight_col.ldo",
                         "geometry/Track_Looping.ldo", "geometry/Track_Looping_col.ldo"});
        // The materials read look for their pictures, which the test device does not load.
        m_tCore.ClearReports();
        sOrderWorldCreate* pWorld = NewOrderOf<sOrderWorldCreate>();
        pWorld->m_iUniverse = 0; // FrBistrot
        pWorld->m_uWorldID = 1;
        m_pWorldAccess->ProcessOrder(pWorld);
        FreeOrder(pWorld);
        ASSERT_NE(Table()->GetResident(1), nullptr);
    }
    // A road of sample straights (20 m each, 8 m wide between curbs): the first placed at
    // rStart, the others chained at the previous one's exit, as unplaced level sections are.
    void Road(const P3d& rStart, uint32_t uParts)
    {
        AddTrackPart("TrackStraight.ini", At(rStart));
        for (uint32_t i = 1; i < uParts; ++i)
        {
            AddTrackPart("TrackStraight.ini", sComDatas());
        }
        const P3d vLast = Table()->GetResident(m_uLastTrackPart)->GetMatrix().GetPosition();
        ASSERT_NEAR(vLast.z, rStart.z + 20.0f * static_cast<float>(uParts - 1), 0.01f)
            << "each straight follows the previous one's exit";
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

// Full throttle on a road of sample straights beyond the floor: the boost tank empties, then the
// basic gear holds the car at its top speed (BasicMaxSpeed, a display value, x 0.4); the car
// never passes its speed limit, and it stays on the road across every joint of the parts.
TEST_F(cResidentCarTest, FullThrottleReachesTopSpeed)
{
    Road(P3d(0, 0, 110), 16);
    for (E_CARS eCar : {E_CARS(E_CARS::E_CAR_BUG), E_CARS(E_CARS::E_CAR_HUNTER),
                        E_CARS(E_CARS::E_CAR_KOENIGSEGG)})
    {
        SCOPED_TRACE(eCar.Get());
        cResidentCar* p = MakeCar(5, eCar, P3d(0, 0.3f, 113));
        ASSERT_NE(p, nullptr);
        const sCarPhysic& t = p->GetTuning();
        float fMax = 0.0f, fLowest = 1.0f;
        for (int32_t i = 0; i < 1200; ++i)
        {
            Step({p}, 255, 0);
            fMax = std::max(fMax, p->GetForwardSpeed());
            fLowest = std::min(fLowest, Position(p).y);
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
        EXPECT_GT(v.z - 113.0f, 80.0f);
        EXPECT_LT(std::fabs(v.x), 1.0f); // a straight line down the middle of the road
        EXPECT_GT(fLowest, -0.1f) << "the road carries the car all the way";
        EXPECT_GT(p->GetMatrix().GetRow(1).y, 0.99f);
        Table()->DestroyResident(5);
    }
    EXPECT_FALSE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "physic object"));
}

// The brake stops a car at top speed within a few metres, and released the auto-brake holds it.
TEST_F(cResidentCarTest, BrakingStopsTheCar)
{
    Road(P3d(0, 0, 110), 8);
    cResidentCar* p = MakeCar(5, E_CARS::E_CAR_BUG, P3d(0, 0.3f, 113));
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
    EXPECT_GT(Position(p).y, -0.1f);
    EXPECT_LT(Position(p).z, 270.0f) << "stopped on the road";
}

// A steady steer on the universe's floor drives a circle; the faster the car, the tighter the
// circle. Left and right turn opposite ways.
TEST_F(cResidentCarTest, SteadySteerCircleTightensWithSpeed)
{
    float fPrevious = FLT_MAX;
    for (float fSpeed : {1.5f, 2.5f, 3.5f, 5.0f})
    {
        SCOPED_TRACE(fSpeed);
        cResidentCar* p = MakeCar(5, E_CARS::E_CAR_BUG, P3d(0, 0.3f, -30));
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
        EXPECT_GT(Position(p).y, -0.1f) << "on the floor";
        fPrevious = fRadius;
        // The other way round: the same circle mirrored.
        Table()->DestroyResident(5);
        cResidentCar* q = MakeCar(5, E_CARS::E_CAR_BUG, P3d(0, 0.3f, -30));
        Cruise(q, fSpeed, 0, 300);
        Cruise(q, fSpeed, -150, 500);
        EXPECT_LT(q->GetYawRate() * fYaw, 0.0f);
        Table()->DestroyResident(5);
    }
}

// A car dropped on its roof on a sample straight turns back onto its wheels, on the road.
TEST_F(cResidentCarTest, FlippedCarRecovers)
{
    Road(P3d(0, 0, 110), 2);
    for (const P3d& rAxis : {P3d(0, 0, 1), P3d(1, 0, 0)})
    {
        cResidentCar* p = MakeCar(5, E_CARS::E_CAR_BUG, P3d(0, 0.3f, 120));
        Place(p, Turned(rAxis, 3.1f, P3d(0, 1.5f, 120)), true);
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
        EXPECT_GT(Position(p).y, -0.1f);
        EXPECT_LT(std::fabs(Position(p).x), 4.0f) << "on the road";
        Table()->DestroyResident(5);
    }
}

// The day race's own loop (sections Road1, Road2 and Loop of its object file, the loop chained
// at the second straight's exit) with two straights chained after it. The sample loop has a
// radius of 8 m and moves its road 9 m sideways over the turn, so the driver steers along it:
// the scripted controls aim at the middle of the road 6 m ahead. The loop's box sticks the car to
// the track on the way in and lets it go on the way out. The car goes over the top on its
// wheels, upside down, never leaves the road for more than a few steps, and comes out upright
// on the straights after the loop.
TEST_F(cResidentCarTest, DrivesThroughALoop)
{
    constexpr float k_RADIUS = 8.0f, k_SHIFT = 9.0f, k_TURN = 6.2831853f;
    AddLevelSection("FrBistroDayRace.ini", "Road1");
    AddLevelSection("FrBistroDayRace.ini", "Road2");
    const uint32_t uLoop = AddLevelSection("FrBistroDayRace.ini", "Loop");
    AddTrackPart("TrackStraight.ini", sComDatas());
    AddTrackPart("TrackStraight.ini", sComDatas());
    const P3d vLoop = Table()->GetResident(uLoop)->GetMatrix().GetPosition();
    ASSERT_NEAR(vLoop.z, 80.0f, 0.01f) << "the loop follows the second straight";
    EXPECT_NEAR(Table()->GetResident(m_uLastTrackPart)->GetMatrix().GetPosition().x, k_SHIFT, 0.01f)
        << "the road goes on beside the loop's entry";
    cResidentCar* p = MakeCar(5, E_CARS::E_CAR_BUG, P3d(0, 0.3f, 41));
    ASSERT_NE(p, nullptr);
    m_tCore.ClearReports(); // the test models have no car parts
    float fTurn = 0.0f; // how far round the loop the car has come (radians)
    P3d vLast = Position(p);
    bool bTopOnWheels = false, bBack = false;
    uint32_t uOffRoad = 0, uLongestOff = 0;
    for (uint32_t i = 0; i < 1500 && !bBack; ++i)
    {
        const P3d v = Position(p);
        const P3d l = v - vLoop;
        float t = std::atan2(l.z, k_RADIUS - l.y);
        if (t < 0.0f)
        {
            t = fTurn > 3.0f ? t + k_TURN : 0.0f;
        }
        if (fTurn > 5.5f && l.y < 2.0f)
        {
            t = k_TURN;
        }
        fTurn = std::max(fTurn, t);
        const float fArc = fTurn > 0.0f ? fTurn * k_RADIUS : std::min(0.0f, l.z);
        const float fAhead = std::clamp((fArc + 6.0f) / k_RADIUS, 0.0f, k_TURN);
        const float fTarget = vLoop.x + k_SHIFT * fAhead / k_TURN;
        // Positive steering turns the car towards its side axis' negative end.
        const float fSide = p->GetMatrix().GetRow(0).x;
        const float fError = (fTarget - v.x) * fSide;
        const float fDrift = (v.x - vLast.x) * fSide / 0.01f;
        vLast = v;
        Step({p}, 255, static_cast<int32_t>(std::clamp(40.0f * fDrift - 100.0f * fError, -255.0f, 255.0f)));
        const bool bInLoop = fTurn > 0.0f && fTurn < k_TURN;
        uOffRoad = bInLoop && !p->HasWheelContact() ? uOffRoad + 1 : 0;
        uLongestOff = std::max(uLongestOff, uOffRoad);
        if (v.y > 2.0f * k_RADIUS - 2.0f && p->HasWheelContact() &&
            p->GetMatrix().GetRow(1).y < -0.9f)
        {
            bTopOnWheels = true;
        }
        bBack = fTurn >= k_TURN && l.z > 25.0f;
    }
    EXPECT_TRUE(bTopOnWheels) << "upside down at the top, held by its wheels";
    EXPECT_LT(uLongestOff, 10u) << "steps in the loop without a wheel on the road";
    ASSERT_TRUE(bBack) << "round the loop to the straights after it, turned " << fTurn;
    const P3d v = Position(p);
    EXPECT_GT(p->GetMatrix().GetRow(1).y, 0.9f);
    EXPECT_NEAR(v.y, 0.0f, 0.3f);
    EXPECT_NEAR(v.x, vLoop.x + k_SHIFT, 4.0f) << "on the road after the loop";
    EXPECT_GT(p->GetForwardSpeed(), 3.0f);
    EXPECT_EQ(m_uLoopOrders, 2u) << "stuck to the track in the loop's box and let go after it";
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

// Each of the thirteen cars of the data bank finds in the sample data what its file names: its
// model with the body and wheel objects, the pictures of its lamps' flares and its engine sound.
TEST_F(cResidentCarTest, EveryCarFindsItsModelLampsAndEngineInTheSampleData)
{
    const std::string sManifest = ReadTestFile(SourceTree() / "tools/sampledata/manifest.txt");
    for (int32_t c = 0; c < E_CARS::E_CAR_MAX; ++c)
    {
        SCOPED_TRACE(c);
        const sCarData& rCar = m_pEngines->GetDataBank()->GetCarData(c);
        const char* pModel = rCar.m_sMesh.m_asEntries[0].m_sName.GetText();
        ASSERT_NE(pModel[0], 0) << "a model";
        const std::vector<std::string> aObjects = SampleObjectNames(pModel);
        EXPECT_GE(aObjects.size(), 3u) << pModel << " reads";
        for (const lcStringFixed<126>* pClump :
             {&rCar.m_sMesh.BodyClump, &rCar.m_sMesh.FrontWheelClump, &rCar.m_sMesh.RearWheelClump})
        {
            EXPECT_NE(std::find(aObjects.begin(), aObjects.end(), pClump->GetText()), aObjects.end())
                << pModel << " holds " << pClump->GetText();
        }
        uint32_t uFlares = 0;
        for (const sCarLensFlare& r : rCar.m_sLight.m_asLensFlares)
        {
            if (r.Filename.GetLength() == 0)
                continue;
            ++uFlares;
            lcStringAlloc sPicture;
            sPicture.AssignText("Graph/Maps/high/");
            sPicture.AppendText(r.Filename.GetText());
            EXPECT_NE(g_pFileManager->FindFileSystem(sPicture), nullptr) << sPicture.GetText();
        }
        EXPECT_EQ(uFlares, 8u) << "head, brake and reversing lamps";
        const std::string sEngine = std::string("Sounds/") + rCar.m_sSound.EngineFilename.GetText();
        EXPECT_NE(sManifest.find("pack    " + sEngine), std::string::npos) << sEngine;
    }
}
