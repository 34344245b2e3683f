#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "coreservices.h"
#include "cpnj.h"
#include "cpnjpathturning.h"
#include "cpnjroadmap.h"
#include "lgmatrix.h"
#include "raceworld.h"
#include "testtempdir.h"

namespace
{
constexpr float k_PI = 3.14159265f;
constexpr float k_EPS = 2e-3f;

// A car at the origin heading along +z; its left (side axis) is +x.
lgMatrix CarAtOrigin()
{
    return lgMatrix();
}

void ExpectPoint(const P3d& rActual, const P3d& rExpected)
{
    EXPECT_NEAR(rActual.x, rExpected.x, k_EPS);
    EXPECT_NEAR(rActual.y, rExpected.y, k_EPS);
    EXPECT_NEAR(rActual.z, rExpected.z, k_EPS);
}

class cPlanner
{
public:
    explicit cPlanner(float fRadius)
    {
        m_tPlanner.Init(nullptr, nullptr, nullptr);
        m_tPlanner.SetCarParams(fRadius);
    }
    ~cPlanner() { m_tPlanner.Close(); }
    cPNJPathTurning* operator->() { return &m_tPlanner; }

private:
    cPNJPathTurning m_tPlanner;
};
} // namespace

// Expected values worked out by hand from the circle geometry (R is the turning radius, the
// left circle's centre is at (R, 0, 0), the right one's at (-R, 0, 0)).
TEST(cPNJPathTurning, ShortPlanStaysGoesStraightOrTurnsOnTheNearCircle)
{
    cTestCoreServices tServices;
    struct sRow
    {
        const char* m_pName;
        float m_fRadius;
        P3d m_vDestination;
        float m_fLength;
        P3d m_vSteering;
        bool m_bTurnLeft;
    };
    const sRow aRows[] = {
        // Within 10 units, whatever the direction: no move.
        {"near, behind", 5.0f, P3d(3.0f, 0.0f, -4.0f), 0.0f, P3d(), false},
        {"straight ahead", 5.0f, P3d(0.0f, 0.0f, 50.0f), 50.0f, P3d(0.0f, 0.0f, 50.0f), false},
        {"within 30 degrees", 5.0f, P3d(10.0f, 0.0f, 20.0f), std::sqrt(500.0f),
         P3d(10.0f, 0.0f, 20.0f), false},
        // Q - C = (15, 0, 0): tangent sqrt(15^2 - 5^2), arc pi - acos(1/3).
        {"left turn", 5.0f, P3d(20.0f, 0.0f, 0.0f),
         (k_PI - std::acos(1.0f / 3.0f)) * 5.0f + std::sqrt(200.0f),
         P3d(5.0f + 5.0f / 3.0f, 0.0f, 5.0f * std::sqrt(8.0f) / 3.0f), true},
        // Q - C = (-15, 0, 5): tangent 15, the car leaves the right circle after a quarter turn.
        {"right turn", 5.0f, P3d(-20.0f, 0.0f, 5.0f), 2.5f * k_PI + 15.0f, P3d(-5.0f, 0.0f, 5.0f),
         false},
        // Q lies inside the left circle: the right circle (centre (-10, 0, 0)) is taken.
        {"inside the left circle", 10.0f, P3d(12.0f, 0.0f, 4.0f),
         (std::acos(10.0f / std::sqrt(500.0f)) - std::atan(4.0f / 22.0f)) * 10.0f + 20.0f,
         P3d(-4.0f, 0.0f, -8.0f), false},
    };
    for (const sRow& rRow : aRows)
    {
        SCOPED_TRACE(rRow.m_pName);
        cPlanner tPlanner(rRow.m_fRadius);
        tPlanner->PlanTo(CarAtOrigin(), rRow.m_vDestination);
        EXPECT_NEAR(tPlanner->GetShortLength(), rRow.m_fLength, k_EPS);
        ExpectPoint(tPlanner->GetShortSteeringPoint(), rRow.m_vSteering);
        ExpectPoint(tPlanner->GetShortDestination(), rRow.m_vDestination);
        EXPECT_EQ(tPlanner->IsShortTurningLeft(), rRow.m_bTurnLeft);
    }
    EXPECT_EQ(tServices.CountReports(1), 0) << tServices.DescribeReports();
}

// U-turns with R = 5, car at the origin heading +z, arriving heading -z. Each variant's length
// is tangent + |first arc| R + |second arc| R, worked out from the four circles by hand.
TEST(cPNJPathTurning, FullPlanComparesTheFourArcLineArcVariants)
{
    cTestCoreServices tServices;
    const float q = 0.5f * k_PI * 5.0f;     // a quarter turn on a circle of radius 5
    const float fCross = std::sqrt(300.0f); // inner tangent between centres 20 apart
    struct sRow
    {
        const char* m_pName;
        P3d m_vDestination;
        float m_afLengths[4]; // LL, RL, LR, RR; -1 when the variant fails
        float m_afFirstArcs[4];
        int32_t m_iBest;
        P3d m_vSteering;
    };
    const float k_DEG = k_PI / 180.0f;
    const sRow aRows[] = {
        // Car circles at x = 5 (left) and -5 (right); destination circles at 15 (left), 25.
        {"U-turn to the left",
         P3d(20.0f, 0.0f, 0.0f),
         {10.0f + 2.0f * q, fCross + (300.0f + 120.0f) * k_DEG * 5.0f,
          fCross + (120.0f + 300.0f) * k_DEG * 5.0f, 30.0f + 6.0f * q},
         {90.0f * k_DEG, -300.0f * k_DEG, 120.0f * k_DEG, -270.0f * k_DEG},
         cPNJPathTurning::E_VARIANT_LL,
         P3d(5.0f - 5.0f * std::cos(30.0f * k_DEG), 0.0f, 2.5f)},
        // The mirror image: the right-right variant wins with the same length.
        {"U-turn to the right",
         P3d(-20.0f, 0.0f, 0.0f),
         {30.0f + 6.0f * q, fCross + (120.0f + 300.0f) * k_DEG * 5.0f,
          fCross + (300.0f + 120.0f) * k_DEG * 5.0f, 10.0f + 2.0f * q},
         {270.0f * k_DEG, -120.0f * k_DEG, 300.0f * k_DEG, -90.0f * k_DEG},
         cPNJPathTurning::E_VARIANT_RR,
         P3d(-5.0f + 5.0f * std::cos(30.0f * k_DEG), 0.0f, 2.5f)},
        // Destination circles at 3 and 13: the crossing pairs lie 8 < 2R apart and fail.
        {"crossing circles overlap",
         P3d(8.0f, 0.0f, 0.0f),
         {2.0f + 6.0f * q, -1.0f, -1.0f, 18.0f + 6.0f * q},
         {270.0f * k_DEG, 0.0f, 0.0f, -270.0f * k_DEG},
         cPNJPathTurning::E_VARIANT_LL,
         P3d(5.0f - 5.0f * std::cos(30.0f * k_DEG), 0.0f, 2.5f)},
    };
    const char* const k_aNames[] = {"LL", "RL", "LR", "RR"};
    for (const sRow& rRow : aRows)
    {
        SCOPED_TRACE(rRow.m_pName);
        cPlanner tPlanner(5.0f);
        tPlanner->PlanArrive(CarAtOrigin(), rRow.m_vDestination, P3d(0.0f, 0.0f, -1.0f));
        for (int32_t i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(k_aNames[i]);
            EXPECT_NEAR(tPlanner->GetVariantLength(i), rRow.m_afLengths[i], k_EPS);
            if (rRow.m_afLengths[i] >= 0.0f)
            {
                EXPECT_NEAR(tPlanner->GetVariantFirstArc(i), rRow.m_afFirstArcs[i], k_EPS);
            }
        }
        EXPECT_EQ(tPlanner->GetBestVariant(), rRow.m_iBest);
        EXPECT_NEAR(tPlanner->GetFullLength(), rRow.m_afLengths[rRow.m_iBest], k_EPS);
        ExpectPoint(tPlanner->GetFullSteeringPoint(), rRow.m_vSteering);
        ExpectPoint(tPlanner->GetFullDestination(), rRow.m_vDestination);
    }
    EXPECT_EQ(tServices.CountReports(1), 0) << tServices.DescribeReports();
}

TEST(cPNJPathTurning, FullPlanGoesStraightOrStaysWhenTheHeadingsAgree)
{
    cTestCoreServices tServices;
    struct sRow
    {
        const char* m_pName;
        P3d m_vDestination;
        P3d m_vHeading;
        float m_fLength;
        P3d m_vSteering;
    };
    const sRow aRows[] = {
        {"40 ahead, same heading", P3d(0.0f, 0.0f, 40.0f), P3d(0.0f, 0.0f, 1.0f), 40.0f,
         P3d(0.0f, 0.0f, 40.0f)},
        {"5 ahead", P3d(0.0f, 0.0f, 5.0f), P3d(0.0f, 0.0f, 1.0f), 0.0f, P3d()},
        // Both angles above 30 degrees, but near, little aside and headings within 60 degrees.
        {"near and aside", P3d(5.0f, 0.0f, 2.0f), P3d(0.5f, 0.0f, 1.0f), 0.0f, P3d()},
    };
    for (const sRow& rRow : aRows)
    {
        SCOPED_TRACE(rRow.m_pName);
        cPlanner tPlanner(5.0f);
        tPlanner->PlanArrive(CarAtOrigin(), rRow.m_vDestination, rRow.m_vHeading);
        EXPECT_EQ(tPlanner->GetBestVariant(), cPNJPathTurning::E_VARIANT_LL);
        EXPECT_NEAR(tPlanner->GetFullLength(), rRow.m_fLength, k_EPS);
        ExpectPoint(tPlanner->GetFullSteeringPoint(), rRow.m_vSteering);
        EXPECT_EQ(tPlanner->GetVariantLength(cPNJPathTurning::E_VARIANT_RR), -1.0f);
    }
    // A heading of length 0 is reported and planning goes on.
    cPlanner tPlanner(5.0f);
    tPlanner->PlanArrive(CarAtOrigin(), P3d(0.0f, 0.0f, 40.0f), P3d());
    EXPECT_TRUE(tServices.HasReport(1, "")) << tServices.DescribeReports();
}

// With the sample AI detection zone, a 20 x 5 x 20 box, at (0, 0, 200), a full plan turns only
// on circles that lie inside it (outer point and the points R ahead and behind).
TEST(cPNJPathTurning, DetectionZonesKeepTheFullPlanOnCirclesInsideThem)
{
    cTestTempDir tDir;
    cTestCoreServices tCore;
    cRaceWorld::sMode sMode;
    sMode.m_sObjects = "[Detect]\nPosition=0,0,200\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
                       "Filename=\"AIDetect.ini\"\n";
    cRaceWorld tRace("FrBistroDayRace", 3, 1, 1, sMode);
    tRace.RunUntilStart();
    cPNJPathTurning& rPlanner = tRace.Driver(tRace.Racers()[0])->GetRoadMap()->GetPathTurning();
    rPlanner.SetCarParams(2.0f);
    // Heading +z, the destination 4 to the left facing back: a U-turn on small circles.
    const P3d vBack(0.0f, 0.0f, -1.0f);
    struct sRow
    {
        P3d m_vCar;
        bool m_bPlanned;
    };
    const sRow aRows[] = {{P3d(0.0f, 0.0f, 200.0f), true}, {P3d(0.0f, 0.0f, 0.0f), false},
                          {P3d(9.0f, 0.0f, 200.0f), false}};
    for (const sRow& r : aRows)
    {
        SCOPED_TRACE(r.m_vCar.x * 1000.0f + r.m_vCar.z);
        lgMatrix mCar;
        mCar.SetPosition(r.m_vCar);
        rPlanner.PlanArrive(mCar, r.m_vCar + P3d(4.0f, 0.0f, -5.0f), vBack);
        EXPECT_EQ(rPlanner.GetBestVariant() >= 0, r.m_bPlanned);
        if (!r.m_bPlanned)
        {
            ExpectPoint(rPlanner.GetFullSteeringPoint(), r.m_vCar);
        }
    }
}

// Kept as written: the crossing variants turn about the up axis of the last short plan's car
// frame. After a short plan from a car rolled 60 degrees, the same U-turn's crossing lengths
// change while the same-side ones do not.
TEST(cPNJPathTurning, CrossingVariantsTurnAboutTheLastShortPlansUpAxis)
{
    cTestCoreServices tServices;
    const P3d vDestination(20.0f, 0.0f, 0.0f);
    const P3d vBack(0.0f, 0.0f, -1.0f);
    cPlanner tLevel(5.0f);
    tLevel->PlanArrive(CarAtOrigin(), vDestination, vBack);
    cPlanner tAfterRoll(5.0f);
    lgMatrix mRolled;
    const float fRoll = k_PI / 3.0f;
    mRolled.SetRow(0, P3d(std::cos(fRoll), std::sin(fRoll), 0.0f));
    mRolled.SetRow(1, P3d(-std::sin(fRoll), std::cos(fRoll), 0.0f));
    tAfterRoll->PlanTo(mRolled, P3d(0.0f, 0.0f, 50.0f));
    tAfterRoll->PlanArrive(CarAtOrigin(), vDestination, vBack);
    for (int32_t i : {cPNJPathTurning::E_VARIANT_LL, cPNJPathTurning::E_VARIANT_RR})
    {
        EXPECT_NEAR(tAfterRoll->GetVariantLength(i), tLevel->GetVariantLength(i), k_EPS) << i;
    }
    for (int32_t i : {cPNJPathTurning::E_VARIANT_RL, cPNJPathTurning::E_VARIANT_LR})
    {
        ASSERT_GT(tLevel->GetVariantLength(i), 0.0f) << i;
        EXPECT_GT(std::fabs(tAfterRoll->GetVariantLength(i) - tLevel->GetVariantLength(i)), 0.5f)
            << i;
    }
}
