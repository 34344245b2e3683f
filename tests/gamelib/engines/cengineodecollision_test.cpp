// The collision engine through its own operations only: scenes stepped with the physics
// engine, what the pass reports for each report flag, the order of the reports, spaces, and
// the bookkeeping of objects (bounds, matrices, static state, destruction).
#include "lgresourcecache.h"
#include "cengineodecollision.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cfloat>
#include <cmath>

#include "enginestestscene.h"
#include "collision_trimesh.h"
#include "objects.h"

namespace
{
class cEngineODECollisionTest : public ::testing::Test
{
protected:
    uint32_t Sphere(const sCollisionObjectSettings& s, float fRadius, const P3d& fAt)
    {
        const uint32_t uID = m_tScene.NewID();
        m_tScene.m_pCollision->CreateSphere(uID, s, fRadius);
        m_tScene.Place(uID, fAt);
        return uID;
    }
    uint32_t StaticMesh(const char* pFile, std::vector<sTestMeshPart> aParts,
                        uint32_t uCollide = k_BODY | k_PROBE)
    {
        m_tScene.FileModel(pFile, std::move(aParts));
        const uint32_t uID = m_tScene.NewID();
        m_tScene.m_pCollision->CreateMesh(uID, Solid(k_GROUND, uCollide, true), pFile, "", true);
        return uID;
    }

    cTestCoreServices m_tServices;
    cEnginesTestScene m_tScene;
};

sCollisionObjectSettings Probe(uint32_t uFlags, uint32_t uReportBits = k_GROUND)
{
    sCollisionObjectSettings s =
        Settings(E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL, k_PROBE, k_GROUND | k_PROBE);
    s.m_uReportFlags = uFlags;
    s.m_uReportBits = uReportBits;
    return s;
}
} // namespace

// A box dropped on a static mesh floor falls, lands and rests on it flat, without sinking.
TEST_F(cEngineODECollisionTest, BoxDroppedOnAMeshGroundRests)
{
    StaticMesh("floor.ldo", {FloorPart(10.0f, 0.0f)});
    const uint32_t uBox = m_tScene.NewID();
    sCollisionObjectSettings s = Solid(k_BODY, k_GROUND);
    s.m_fFriction = 1.0f;
    m_tScene.m_pCollision->CreateBox(uBox, s, P3d(1.0f, 1.0f, 1.0f));
    m_tScene.Place(uBox, P3d(0.5f, 2.0f, -0.5f));
    m_tScene.AddBody(uBox, BoxBody(P3d(1.0f, 1.0f, 1.0f), 1.0f));

    float fLowest = 10.0f;
    for (int32_t i = 0; i < 200; ++i)
    {
        m_tScene.Step();
        fLowest = std::fmin(fLowest, m_tScene.PositionOf(uBox).y);
    }
    sPhysicObjectState sState;
    m_tScene.m_pPhysics->GetPhysicObjectState(uBox, sState);
    EXPECT_NEAR(sState.m_mMatrix.GetPosition().y, 0.5f, 0.02f);
    EXPECT_NEAR(sState.m_mMatrix.GetPosition().x, 0.5f, 0.02f);
    EXPECT_GT(fLowest, 0.45f) << "sank into the floor";
    EXPECT_LT(std::fabs(sState.m_vLinearVelocity.y), 0.05f);
    EXPECT_GT(sState.m_mMatrix(1, 1), 0.999f) << "tipped over";
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tServices.DescribeReports();
}

// A ray down into three stacked triangles: with the closest hit it reports one point, on the
// top triangle; without it every layer is hit.
TEST_F(cEngineODECollisionTest, RayQueryReturnsTheNearestTriangle)
{
    // Triangle 0 at y = 0, 1 at y = 2 (the top), 2 at y = 1.
    const uint32_t uMesh = StaticMesh(
        "layers.ldo", {{{P3d(0, 0, 0), P3d(0, 0, 4), P3d(4, 0, 0), P3d(0, 2, 0), P3d(0, 2, 4),
                         P3d(4, 2, 0), P3d(0, 1, 0), P3d(0, 1, 4), P3d(4, 1, 0)},
                        {0, 1, 2, 3, 4, 5, 6, 7, 8}}});
    for (const bool bClosest : {true, false})
    {
        SCOPED_TRACE(bClosest ? "closest hit" : "every hit");
        const uint32_t uRay = m_tScene.NewID();
        m_tScene.m_pCollision->CreateRay(uRay, Probe(k_REPORT_CONTACTS | k_REPORT_POINTS), 20.0f,
                                         bClosest, false, false);
        lgMatrix m;
        m.SetFromDirection(P3d(0.0f, -1.0f, 0.0f), P3d(1.0f, 7.0f, 0.5f));
        m_tScene.m_pCollision->SetObjectMatrix(uRay, m);
        m_tScene.m_pCollision->ComputeCollisions();

        const auto aReports = m_tScene.ReportsOf(uRay, uMesh);
        ASSERT_EQ(aReports.size(), 1u);
        const lcArray<sContactPoint>& rPoints = aReports[0]->m_asContactPoints;
        ASSERT_EQ(rPoints.GetSize(), bClosest ? 1u : 3u);
        float fHighest = -1.0f;
        for (uint32_t i = 0; i < rPoints.GetSize(); ++i)
        {
            EXPECT_NEAR(rPoints[i].m_vPosition.x, 1.0f, 1e-4f);
            EXPECT_NEAR(std::fabs(rPoints[i].m_vNormal.y), 1.0f, 1e-4f);
            fHighest = std::fmax(fHighest, rPoints[i].m_vPosition.y);
        }
        EXPECT_NEAR(rPoints[0].m_vPosition.y, bClosest ? 2.0f : rPoints[0].m_vPosition.y, 1e-4f);
        EXPECT_NEAR(fHighest, 2.0f, 1e-4f);
        m_tScene.m_pCollision->DestroyObject(uRay);
    }
}

// What each report flag brings, for a probe over a ramp whose box it overlaps (hovering) or
// whose surface it touches. The ramp asks for nothing itself.
TEST_F(cEngineODECollisionTest, ReportFlagsDecideWhatThePairReports)
{
    // Rises from y = 0 at x = -5 to y = 2 at x = 5.
    const uint32_t uRamp = StaticMesh(
        "ramp.ldo",
        {{{P3d(-5, 0, -5), P3d(-5, 0, 5), P3d(5, 2, 5), P3d(5, 2, -5)}, {0, 1, 3, 1, 2, 3}}});
    struct sCase
    {
        const char* m_pName;
        uint32_t m_uFlags;
        uint32_t m_uReportBits;
        bool m_bTouching;
        bool m_bReport;
        bool m_bPoints;
        bool m_bTriangles;
    };
    const sCase aCases[] = {
        {"1 hovering: the boxes are enough", 1, k_GROUND, false, true, false, false},
        {"2 hovering: no contact, no report", 2, k_GROUND, false, false, false, false},
        {"2 touching", 2, k_GROUND, true, true, false, false},
        {"1|2 touching: contacts decide", 3, k_GROUND, true, true, false, false},
        {"2|4 touching: triangles", 6, k_GROUND, true, true, false, true},
        {"2|8 touching: points", 10, k_GROUND, true, true, true, false},
        {"2|4|8 touching: both", 14, k_GROUND, true, true, true, true},
        {"4 alone touching: nothing", 4, k_GROUND, true, false, false, false},
        {"0 touching: nothing", 0, k_GROUND, true, false, false, false},
        {"2 touching, report bits miss the ramp", 2, k_BODY, true, false, false, false},
    };
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pName);
        // Ramp height at x = -4 is 0.2.
        const uint32_t uProbe = Sphere(Probe(c.m_uFlags, c.m_uReportBits), 0.2f,
                                       P3d(-4.0f, c.m_bTouching ? 0.3f : 1.5f, 0.0f));
        m_tScene.m_pCollision->ComputeCollisions();
        const auto aReports = m_tScene.ReportsOf(uProbe, uRamp);
        ASSERT_EQ(aReports.size(), c.m_bReport ? 1u : 0u);
        if (c.m_bReport)
        {
            const sCollisionReport& r = *aReports[0];
            EXPECT_EQ(r.m_uFlags, c.m_uFlags);
            EXPECT_EQ(r.m_asContactPoints.GetSize() > 0, c.m_bPoints);
            EXPECT_EQ(r.m_asTriangles.GetSize() > 0, c.m_bTriangles);
            EXPECT_EQ(r.m_uMeshObjectID, c.m_bTriangles ? uRamp : 0u);
            for (uint32_t i = 0; i < r.m_asContactPoints.GetSize(); ++i)
            {
                EXPECT_NEAR(r.m_asContactPoints[i].m_vPosition.x, -4.0f, 0.2f);
            }
            for (uint32_t i = 0; i < r.m_asTriangles.GetSize(); ++i)
            {
                // World coordinates of a ramp triangle, and its normal leaning back up the ramp.
                const sContactTriangle& t = r.m_asTriangles[i];
                for (const P3d& v : t.m_avVertices)
                {
                    EXPECT_NEAR(v.y, (v.x + 5.0f) * 0.2f, 1e-4f);
                }
                EXPECT_GT(t.m_vNormal.y, 0.9f);
                EXPECT_LT(t.m_vNormal.x, 0.0f);
            }
        }
        m_tScene.m_pCollision->DestroyObject(uProbe);
    }
}

// A pass's point lists hold that pass's contacts alone, though their blocks are kept from pass
// to pass: a pair that reported many points and stops touching leaves nothing in the list the
// next pass gives another pair, and a pair that touches again gets all its points back.
TEST_F(cEngineODECollisionTest, PointListsHoldTheirOwnPassAlone)
{
    const uint32_t uFloor = StaticMesh("floor.ldo", {FloorPart(20.0f, 0.0f)});
    const uint32_t uBox = m_tScene.NewID();
    m_tScene.m_pCollision->CreateBox(uBox, Probe(k_REPORT_CONTACTS | k_REPORT_POINTS),
                                     P3d(1.0f, 1.0f, 1.0f));
    const uint32_t uSphere =
        Sphere(Probe(k_REPORT_CONTACTS | k_REPORT_POINTS), 0.3f, P3d(5.0f, 3.0f, 0.0f));
    auto PointsOf = [&](uint32_t uID, float fX)
    {
        const auto aReports = m_tScene.ReportsOf(uID, uFloor);
        EXPECT_LE(aReports.size(), 1u);
        std::vector<P3d> aPoints;
        for (const sCollisionReport* r : aReports)
        {
            for (uint32_t i = 0; i < r->m_asContactPoints.GetSize(); ++i)
            {
                const sContactPoint& p = r->m_asContactPoints[i];
                EXPECT_NEAR(p.m_vPosition.x, fX, 0.6f);
                EXPECT_NEAR(p.m_vPosition.y, 0.0f, 0.1f);
                EXPECT_GT(p.m_vNormal.y, 0.9f);
                aPoints.push_back(p.m_vPosition);
            }
        }
        return aPoints;
    };
    auto Same = [](const std::vector<P3d>& a, const std::vector<P3d>& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                                  [](const P3d& u, const P3d& v) {
                                                      return u.x == v.x && u.y == v.y && u.z == v.z;
                                                  });
    };

    auto Pass = [&](bool bBox, bool bSphere)
    {
        m_tScene.Place(uBox, P3d(-5.0f, bBox ? 0.45f : 3.0f, 0.0f));
        m_tScene.Place(uSphere, P3d(5.0f, bSphere ? 0.25f : 3.0f, 0.0f));
        m_tScene.m_pCollision->ComputeCollisions();
        EXPECT_EQ(m_tScene.m_pCollision->GetCollisionReports().GetSize(),
                  (bBox ? 1u : 0u) + (bSphere ? 1u : 0u));
    };
    Pass(true, true);
    const std::vector<P3d> aBox = PointsOf(uBox, -5.0f);
    const std::vector<P3d> aSphere = PointsOf(uSphere, 5.0f);
    ASSERT_GT(aSphere.size(), 0u);
    ASSERT_GT(aBox.size(), aSphere.size()) << "the box's list must be the longer one";

    // Each pair alone in turn takes the list the other one filled the pass before.
    const bool aaPasses[][2] = {{true, false}, {false, true}, {true, false}, {false, false},
                                {false, true}, {true, true},  {true, true}};
    for (const auto& aTouch : aaPasses)
    {
        SCOPED_TRACE(testing::Message() << aTouch[0] << aTouch[1]);
        Pass(aTouch[0], aTouch[1]);
        EXPECT_TRUE(Same(PointsOf(uBox, -5.0f), aTouch[0] ? aBox : std::vector<P3d>()));
        EXPECT_TRUE(Same(PointsOf(uSphere, 5.0f), aTouch[1] ? aSphere : std::vector<P3d>()));
    }
    m_tScene.m_pCollision->DestroyObject(uBox);
    m_tScene.m_pCollision->DestroyObject(uSphere);
}

// The pass collides the user spaces first (highest id first), then the motion space with
// itself, then the motion space with the static space; the list keeps that order.
TEST_F(cEngineODECollisionTest, ReportsComeInPassOrder)
{
    StaticMesh("floor.ldo", {FloorPart(50.0f, 0.0f)});
    sCollisionSpaceSettings sSpace;
    sSpace.m_bInternalCollide = true;
    const uint32_t uSpaceLow = m_tScene.NewSpace(sSpace);
    const uint32_t uSpaceHigh = m_tScene.NewSpace(sSpace);
    ASSERT_LT(uSpaceLow, uSpaceHigh);
    auto Pair = [&](float fX, uint32_t uSpace)
    {
        const uint32_t a = Sphere(Probe(k_REPORT_PAIR, k_PROBE), 0.5f, P3d(fX, 5.0f, 0.0f));
        const uint32_t b = Sphere(Probe(k_REPORT_PAIR, k_PROBE), 0.5f, P3d(fX + 0.6f, 5.0f, 0.0f));
        if (uSpace != 0)
        {
            m_tScene.m_pCollision->AddObjectToSpace(a, uSpace);
            m_tScene.m_pCollision->AddObjectToSpace(b, uSpace);
        }
        return std::make_pair(a, b);
    };
    const auto pLow = Pair(-20.0f, uSpaceLow);
    const auto pHigh = Pair(-10.0f, uSpaceHigh);
    const auto pMotion = Pair(0.0f, 0);
    const uint32_t uOnGround = Sphere(Probe(k_REPORT_CONTACTS), 0.5f, P3d(20.0f, 0.4f, 0.0f));
    m_tScene.m_pCollision->ComputeCollisions();

    const lcArray<sCollisionReport>& r = m_tScene.m_pCollision->GetCollisionReports();
    auto IndexOf = [&](uint32_t a, uint32_t b)
    {
        const auto aFound = m_tScene.ReportsOf(a, b);
        EXPECT_EQ(aFound.size(), 1u) << a << " " << b;
        return aFound.empty() ? -1 : static_cast<int32_t>(aFound[0] - &r[0]);
    };
    const int32_t iHigh = IndexOf(pHigh.first, pHigh.second);
    const int32_t iLow = IndexOf(pLow.first, pLow.second);
    const int32_t iMotion = IndexOf(pMotion.first, pMotion.second);
    uint32_t uGroundReports = 0;
    int32_t iGround = -1;
    for (uint32_t i = 0; i < r.GetSize(); ++i)
    {
        if (r[i].m_uFirstObjectID == uOnGround || r[i].m_uSecondObjectID == uOnGround)
        {
            ++uGroundReports;
            iGround = static_cast<int32_t>(i);
        }
    }
    EXPECT_EQ(uGroundReports, 1u);
    EXPECT_EQ(r.GetSize(), 4u) << "one report per touching pair";
    EXPECT_LT(iHigh, iLow);
    EXPECT_LT(iLow, iMotion);
    EXPECT_LT(iMotion, iGround);
}

// The pass lists its self-colliding user spaces once: a space made after a pass is collided in
// the next one, and one destroyed since is left out.
TEST_F(cEngineODECollisionTest, UserSpacesMadeOrDestroyedBetweenPassesAreSeen)
{
    cEngineODECollision& rCollision = *m_tScene.m_pCollision;
    rCollision.ComputeCollisions();
    sCollisionSpaceSettings sSpace;
    sSpace.m_bInternalCollide = true;
    uint32_t uSpace = 0;
    rCollision.CreateSpace(uSpace, sSpace, 0);
    ASSERT_NE(uSpace, 0u);
    const uint32_t a = Sphere(Probe(k_REPORT_PAIR, k_PROBE), 0.5f, P3d(0.0f, 5.0f, 0.0f));
    const uint32_t b = Sphere(Probe(k_REPORT_PAIR, k_PROBE), 0.5f, P3d(0.6f, 5.0f, 0.0f));
    rCollision.AddObjectToSpace(a, uSpace);
    rCollision.AddObjectToSpace(b, uSpace);
    rCollision.ComputeCollisions();
    EXPECT_EQ(m_tScene.ReportsOf(a, b).size(), 1u) << "the new space collided within itself";

    rCollision.RemoveObjectFromSpace(a, uSpace);
    rCollision.RemoveObjectFromSpace(b, uSpace);
    rCollision.DestroySpace(uSpace);
    rCollision.ComputeCollisions();
    EXPECT_TRUE(m_tScene.ReportsOf(a, b).empty()) << "their space is gone, and they are in none";
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tServices.DescribeReports();
}

// Every contact's position and normal, the immaterial pair makes no joint, and both report
// flags meet in the report; a pair without report flags still pushes.
TEST_F(cEngineODECollisionTest, TriggerReportsWithoutPushingAndSolidsPushWithoutReporting)
{
    StaticMesh("floor.ldo", {FloorPart(10.0f, 0.0f)}, k_BODY);
    const uint32_t uBox = m_tScene.NewID();
    m_tScene.m_pCollision->CreateBox(uBox, Solid(k_BODY, k_GROUND | k_PROBE), P3d(1, 1, 1));
    m_tScene.Place(uBox, P3d(0.0f, 0.5f, 0.0f));
    m_tScene.AddBody(uBox, BoxBody(P3d(1, 1, 1), 1.0f));
    const uint32_t uZone = m_tScene.NewID();
    m_tScene.m_pCollision->CreateBox(uZone, Probe(k_REPORT_CONTACTS | k_REPORT_POINTS, k_BODY),
                                     P3d(3, 3, 3));
    m_tScene.Place(uZone, P3d(0.0f, 1.0f, 0.0f));

    for (int32_t i = 0; i < 50; ++i)
    {
        m_tScene.Step();
    }
    const auto aReports = m_tScene.ReportsOf(uBox, uZone);
    ASSERT_EQ(aReports.size(), 1u);
    EXPECT_EQ(aReports[0]->m_uFlags, k_REPORT_CONTACTS | k_REPORT_POINTS);
    EXPECT_GT(aReports[0]->m_asContactPoints.GetSize(), 0u);
    EXPECT_NEAR(m_tScene.PositionOf(uBox).y, 0.5f, 0.02f)
        << "the zone pushed, or the floor did not";
    EXPECT_EQ(m_tScene.m_pCollision->GetCollisionReports().GetSize(), 1u)
        << "box and floor ask for no reports";
}

// A sleeping object that alone asks for reports gets none; when the other side asks as well,
// the pair is reported.
TEST_F(cEngineODECollisionTest, SleepingRequesterAloneGetsNoReport)
{
    for (const uint32_t uOtherFlags : {0u, 1u})
    {
        SCOPED_TRACE(uOtherFlags);
        sCollisionObjectSettings sA = Solid(k_BODY, k_BODY);
        sA.m_uReportFlags = k_REPORT_PAIR;
        sA.m_uReportBits = k_BODY;
        const uint32_t uA = Sphere(sA, 0.5f, P3d(0, 10, 0));
        m_tScene.AddBody(uA, BoxBody(P3d(1, 1, 1), 1.0f));
        sCollisionObjectSettings sB = sA;
        sB.m_uReportFlags = uOtherFlags;
        const uint32_t uB = Sphere(sB, 0.5f, P3d(0.8f, 10, 0));
        m_tScene.m_pPhysics->GetBody(uA)->flags |= 0x4; // asleep
        m_tScene.m_pCollision->ComputeCollisions();
        EXPECT_EQ(m_tScene.ReportsOf(uA, uB).size(), uOtherFlags != 0 ? 1u : 0u);
        m_tScene.m_pPhysics->RemovePhysicObject(uA);
        m_tScene.m_pCollision->DestroyObject(uA);
        m_tScene.m_pCollision->DestroyObject(uB);
    }
}

// Destroying or disabling an object during the step zeroes its id in the step's reports; the
// first pass after Init removes the 256 empty reports.
TEST_F(cEngineODECollisionTest, ReportsForgetObjectsDestroyedOrDisabledDuringTheStep)
{
    EXPECT_EQ(m_tScene.m_pCollision->GetCollisionReports().GetSize(), 256u);
    const uint32_t uA = Sphere(Probe(k_REPORT_PAIR, k_PROBE), 0.5f, P3d(0, 0, 0));
    const uint32_t uB = Sphere(Probe(k_REPORT_PAIR, k_PROBE), 0.5f, P3d(0.5f, 0, 0));
    const uint32_t uC = Sphere(Probe(k_REPORT_PAIR, k_PROBE), 0.5f, P3d(-0.5f, 0, 0));
    m_tScene.m_pCollision->ComputeCollisions();
    const lcArray<sCollisionReport>& r = m_tScene.m_pCollision->GetCollisionReports();
    ASSERT_EQ(r.GetSize(), 3u);
    m_tScene.m_pCollision->DestroyObject(uA);
    m_tScene.m_pCollision->EnableObject(uB, false);
    for (uint32_t i = 0; i < r.GetSize(); ++i)
    {
        EXPECT_NE(r[i].m_uFirstObjectID, uA);
        EXPECT_NE(r[i].m_uSecondObjectID, uA);
        EXPECT_NE(r[i].m_uFirstObjectID, uB);
        EXPECT_NE(r[i].m_uSecondObjectID, uB);
    }
    m_tScene.m_pCollision->ComputeCollisions();
    EXPECT_EQ(r.GetSize(), 0u) << "a disabled geom takes no part";
    m_tScene.m_pCollision->EnableObject(uB, true);
    m_tScene.m_pCollision->ComputeCollisions();
    EXPECT_EQ(m_tScene.ReportsOf(uB, uC).size(), 1u);
}

// Geoms taken out of a user space collide with nothing until they are added again; two geoms
// of a space without internal collision never meet, but each meets the static world.
TEST_F(cEngineODECollisionTest, UserSpacesDecideWhoMeets)
{
    const uint32_t uFloor = StaticMesh("floor.ldo", {FloorPart(10.0f, 0.0f)});
    const uint32_t uSpace = m_tScene.NewSpace(sCollisionSpaceSettings());
    const uint32_t uA = Sphere(Probe(k_REPORT_CONTACTS, k_GROUND | k_PROBE), 0.5f, P3d(0, 0.4f, 0));
    const uint32_t uB =
        Sphere(Probe(k_REPORT_CONTACTS, k_GROUND | k_PROBE), 0.5f, P3d(0.5f, 0.4f, 0));
    m_tScene.m_pCollision->AddObjectToSpace(uA, uSpace);
    m_tScene.m_pCollision->AddObjectToSpace(uB, uSpace);
    m_tScene.m_pCollision->ComputeCollisions();
    EXPECT_EQ(m_tScene.ReportsOf(uA, uB).size(), 0u);
    EXPECT_EQ(m_tScene.ReportsOf(uA, uFloor).size(), 1u);
    EXPECT_EQ(m_tScene.ReportsOf(uB, uFloor).size(), 1u);

    m_tScene.m_pCollision->RemoveObjectFromSpace(uA, uSpace);
    m_tScene.m_pCollision->ComputeCollisions();
    EXPECT_EQ(m_tScene.ReportsOf(uA, uFloor).size(), 0u) << "outside every space";
    EXPECT_EQ(m_tScene.ReportsOf(uB, uFloor).size(), 1u);
    m_tScene.m_pCollision->AddObjectToSpace(uA, uSpace);
    m_tScene.m_pCollision->ComputeCollisions();
    EXPECT_EQ(m_tScene.ReportsOf(uA, uFloor).size(), 1u);
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tServices.DescribeReports();
}

// A car makes a space at every race start and destroys it at the end: over many races the ids,
// and every table indexed by them, must stay flat.
TEST_F(cEngineODECollisionTest, DestroyedSpacesGiveTheirIdsBack)
{
    cEngineODECollision& rCollision = *m_tScene.m_pCollision;
    uint32_t uHighest = 0;
    for (uint32_t uRace = 0; uRace < 1000; ++uRace)
    {
        uint32_t uSpace = 0;
        rCollision.CreateSpace(uSpace, sCollisionSpaceSettings(), 0);
        ASSERT_NE(uSpace, 0u);
        uHighest = std::max(uHighest, uSpace);
        rCollision.DestroySpace(uSpace);
    }
    EXPECT_LT(uHighest, 150u) << "ids come back once a hundred wait";
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tServices.DescribeReports();
}

TEST_F(cEngineODECollisionTest, PrimitivesGetTheirBounds)
{
    struct sCase
    {
        const char* m_pName;
        int32_t m_ePrimitive;
        P3d m_fSize; // box: sides; sphere: radius; capsule/cylinder: radius, length; ray: length
        P3d m_fSphereCenter;
        float m_fSphereRadius;
        P3d m_fBoxLengths;
    };
    const sCase aCases[] = {
        {"box", E_PRIMITIVES::E_PRIMITIVE_BOX, P3d(2, 3, 6), P3d(), 3.5f, P3d(2, 3, 6)},
        {"sphere", E_PRIMITIVES::E_PRIMITIVE_SPHERE, P3d(1.5f, 0, 0), P3d(), 1.5f, P3d(3, 3, 3)},
        {"capsule", E_PRIMITIVES::E_PRIMITIVE_CAPSULE, P3d(1, 4, 0), P3d(), 3.0f, P3d(2, 2, 6)},
        {"cylinder", E_PRIMITIVES::E_PRIMITIVE_CYLINDER, P3d(1, 4, 0), P3d(), 2.0f, P3d(2, 2, 4)},
        {"ray", E_PRIMITIVES::E_PRIMITIVE_RAY, P3d(10, 0, 0), P3d(0, 0, 5), 5.0f, P3d(0, 0, 10)},
        {"plane", E_PRIMITIVES::E_PRIMITIVE_PLANE, P3d(), P3d(), FLT_MAX,
         P3d(FLT_MAX, FLT_MAX, FLT_MAX)},
    };
    cEngineODECollision& e = *m_tScene.m_pCollision;
    const sCollisionObjectSettings s = Solid(k_BODY, k_GROUND);
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pName);
        const uint32_t uID = m_tScene.NewID();
        switch (c.m_ePrimitive)
        {
        case E_PRIMITIVES::E_PRIMITIVE_BOX:
            e.CreateBox(uID, s, c.m_fSize);
            break;
        case E_PRIMITIVES::E_PRIMITIVE_SPHERE:
            e.CreateSphere(uID, s, c.m_fSize.x);
            break;
        case E_PRIMITIVES::E_PRIMITIVE_CAPSULE:
            e.CreateCapsule(uID, s, c.m_fSize.x, c.m_fSize.y);
            break;
        case E_PRIMITIVES::E_PRIMITIVE_CYLINDER:
            e.CreateCylinder(uID, s, c.m_fSize.x, c.m_fSize.y);
            break;
        case E_PRIMITIVES::E_PRIMITIVE_RAY:
            e.CreateRay(uID, s, c.m_fSize.x, false, false, false);
            break;
        default:
            e.CreatePlane(uID, s);
            break;
        }
        EXPECT_EQ(e.GetObjectType(uID), c.m_ePrimitive);
        P3d fCenter, fLengths;
        float fRadius = 0.0f;
        e.GetBoundingSphere(uID, fCenter, fRadius);
        EXPECT_EQ(fCenter, c.m_fSphereCenter);
        EXPECT_FLOAT_EQ(fRadius, c.m_fSphereRadius);
        e.GetBoundingBox(uID, fCenter, fLengths);
        EXPECT_NEAR(fLengths.x, c.m_fBoxLengths.x, 1e-4f);
        EXPECT_NEAR(fLengths.y, c.m_fBoxLengths.y, 1e-4f);
        EXPECT_NEAR(fLengths.z, c.m_fBoxLengths.z, 1e-4f);
    }
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ERROR,
                                      "Cylinders are not supported yet. Use capsules if possible"));
    // A dummy has no bounds, and a primitive without collision is refused.
    const uint32_t uDummy = m_tScene.NewID();
    e.CreateDummy(uDummy);
    float fRadius = 1.0f;
    P3d fCenter;
    e.GetBoundingSphere(uDummy, fCenter, fRadius);
    EXPECT_TRUE(
        m_tServices.HasReport(E_ERRORCHANNEL_ASSERT, "No bounding sphere for dummy objects"));
    const uint32_t uNone = m_tScene.NewID();
    e.CreateSphere(uNone, sCollisionObjectSettings(), 1.0f);
    EXPECT_TRUE(m_tServices.HasReport(
        E_ERRORCHANNEL_ASSERT, "Creating this collision primitive whithout collision is useless"));
}

// Matrices round-trip through every kind of object: a plane keeps its normal and distance, a
// dummy its frame, a body-bound object with a centre offset its own matrix.
TEST_F(cEngineODECollisionTest, ObjectMatricesRoundTrip)
{
    cEngineODECollision& e = *m_tScene.m_pCollision;
    const uint32_t uPlane = m_tScene.NewID();
    e.CreatePlane(uPlane, Solid(k_GROUND, k_BODY, true));
    lgMatrix m;
    m.SetRow(2, P3d(0, 2, 0));
    m.SetPosition(P3d(0, 3, 0));
    e.SetObjectMatrix(uPlane, m);
    lgMatrix mOut;
    e.GetObjectMatrix(uPlane, mOut);
    EXPECT_EQ(mOut.GetRow(2), P3d(0, 1, 0));
    EXPECT_EQ(mOut.GetPosition(), P3d(0, 3, 0));

    const uint32_t uDummy = m_tScene.NewID();
    e.CreateDummy(uDummy);
    lgMatrix mFrame;
    mFrame.SetFromDirection(P3d(1, 0, 1), P3d(4, 5, 6));
    e.SetObjectMatrix(uDummy, mFrame);
    e.GetObjectMatrix(uDummy, mOut);
    for (uint32_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ(mOut.GetData()[i], mFrame.GetData()[i]);
    }

    // The body's centre lies half a unit along the object's own z axis.
    const uint32_t uBox = m_tScene.NewID();
    e.CreateBox(uBox, Solid(k_BODY, k_GROUND), P3d(1, 1, 2));
    lgMatrix mBox;
    mBox.SetFromDirection(P3d(1, 0, 0), P3d(2, 3, 4));
    e.SetObjectMatrix(uBox, mBox);
    sPhysicObjectSettings sBody = BoxBody(P3d(1, 1, 2), 2.0f);
    sBody.m_fCenterOffset = P3d(0, 0, 0.5f);
    m_tScene.AddBody(uBox, sBody);
    e.GetObjectMatrix(uBox, mOut);
    for (uint32_t i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(mOut.GetData()[i], mBox.GetData()[i], 1e-5f) << i;
    }
    const dxBody* pBody = m_tScene.m_pPhysics->GetBody(uBox);
    ASSERT_NE(pBody, nullptr);
    EXPECT_NEAR(pBody->pos[0], 2.5f, 1e-5f);
    EXPECT_NEAR(pBody->pos[1], 3.0f, 1e-5f);
    EXPECT_NEAR(pBody->pos[2], 4.0f, 1e-5f);
    lgMatrix mMoved;
    mMoved.SetFromDirection(P3d(0, 0, -1), P3d(-1, 0, 1));
    e.SetObjectMatrix(uBox, mMoved);
    e.GetObjectMatrix(uBox, mOut);
    for (uint32_t i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(mOut.GetData()[i], mMoved.GetData()[i], 1e-5f) << i;
    }
    EXPECT_NEAR(pBody->pos[2], 0.5f, 1e-5f);
}

// The static flag moves the geoms between the two main spaces: two static objects never meet.
TEST_F(cEngineODECollisionTest, SetStaticMovesGeomsBetweenMainSpaces)
{
    const uint32_t uA = Sphere(Probe(k_REPORT_PAIR, k_PROBE), 0.5f, P3d(0, 0, 0));
    const uint32_t uB = Sphere(Probe(k_REPORT_PAIR, k_PROBE), 0.5f, P3d(0.5f, 0, 0));
    m_tScene.m_pCollision->SetStatic(uA, true);
    m_tScene.m_pCollision->SetStatic(uA, true); // unchanged: nothing moves
    m_tScene.m_pCollision->ComputeCollisions();
    EXPECT_EQ(m_tScene.ReportsOf(uA, uB).size(), 1u) << "motion meets static";
    m_tScene.m_pCollision->SetStatic(uB, true);
    m_tScene.m_pCollision->ComputeCollisions();
    EXPECT_EQ(m_tScene.ReportsOf(uA, uB).size(), 0u) << "static never meets static";
    EXPECT_TRUE(m_tScene.m_pCollision->GetCollisionObjectSettings(uB).m_bStatic);
}

// A model without collision triangles falls back to the cube; without a cube either, the object
// is registered without geometry instead of trying again for ever.
TEST_F(cEngineODECollisionTest, MeshFallsBackToTheCubeOnce)
{
    cEngineODECollision& e = *m_tScene.m_pCollision;
    m_tScene.FileModel("empty.ldo", {});
    const uint32_t uNoCube = m_tScene.NewID();
    e.CreateMesh(uNoCube, Solid(k_GROUND, k_BODY, true), "empty.ldo", "", true);
    EXPECT_TRUE(e.HasObject(uNoCube));
    EXPECT_EQ(e.GetObjectType(uNoCube), E_PRIMITIVES::E_PRIMITIVE_NONE);
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_ASSERT,
                                      "collision object not found, giving generic cube instead"));
    e.DestroyObject(uNoCube);
    // The cache forgets the files it could not read when a level unloads: the next one may have them.
    ASSERT_NE(m_tScene.m_pDevice->GetResourceCache(), nullptr);
    m_tScene.m_pDevice->GetResourceCache()->FreeObjects();

    m_tScene.FileModel(
        "geometry/cube.ldo",
        {{{P3d(-1, -1, -1), P3d(-1, -1, 1), P3d(1, -1, 1), P3d(1, -1, -1)}, {0, 1, 3, 1, 2, 3}}});
    const uint32_t uCube = m_tScene.NewID();
    e.CreateMesh(uCube, Solid(k_GROUND, k_BODY | k_PROBE, true), "missing.ldo", "", true);
    P3d fCenter, fLengths;
    e.GetBoundingBox(uCube, fCenter, fLengths);
    EXPECT_EQ(fLengths, P3d(2, 0, 2)) << "the cube's own bounds";
    const uint32_t uProbe = Sphere(Probe(k_REPORT_CONTACTS), 0.2f, P3d(0, -0.9f, 0));
    e.ComputeCollisions();
    EXPECT_EQ(m_tScene.ReportsOf(uProbe, uCube).size(), 1u) << "the cube collides";
}

// Mesh-mesh motion is measured from the previous pass: each pass leaves every mesh geom's
// current transform as its previous one, meshes made after earlier passes (a new id, or the id
// of a destroyed mesh) included.
TEST_F(cEngineODECollisionTest, PassStoresEachMeshTransform)
{
    m_tScene.FileModel("block.ldo", {CubePart(1.0f)});
    cEngineODECollision& e = *m_tScene.m_pCollision;
    const auto mesh = [this, &e](uint32_t uMesh, const P3d& fAt) {
        e.CreateMesh(uMesh, Solid(k_BODY, k_GROUND), "block.ldo", "", true);
        m_tScene.Place(uMesh, fAt);
        return static_cast<const dxTriMesh*>(e.GetCollisionRecord(uMesh).m_aGeomID[0]);
    };
    const auto stored = [](const dxTriMesh* pGeom) { return pGeom->Data->last_trans.GetTrans(); };
    const uint32_t uMesh = m_tScene.NewID();
    const dxTriMesh* pGeom = mesh(uMesh, P3d(3.0f, 4.0f, 5.0f));
    EXPECT_NE(stored(pGeom).x, 3.0f) << "not stored before a pass";
    e.ComputeCollisions();
    EXPECT_EQ(stored(pGeom).x, 3.0f);
    EXPECT_EQ(stored(pGeom).y, 4.0f);
    EXPECT_EQ(stored(pGeom).z, 5.0f);

    const uint32_t uLater = m_tScene.NewID();
    const dxTriMesh* pLater = mesh(uLater, P3d(-7.0f, 1.0f, 2.0f));
    e.DestroyObject(uMesh);
    e.ComputeCollisions();
    EXPECT_EQ(stored(pLater).x, -7.0f) << "a mesh made after a pass";
    const dxTriMesh* pAgain = mesh(uMesh, P3d(9.0f, 1.0f, 2.0f));
    m_tScene.Place(uLater, P3d(-8.0f, 1.0f, 2.0f));
    e.ComputeCollisions();
    EXPECT_EQ(stored(pAgain).x, 9.0f) << "a mesh made on a destroyed mesh's id";
    EXPECT_EQ(stored(pLater).x, -8.0f);
}

// The tables start with 256 free records and grow to the largest id; a ray asked for both the
// closest hit and the first contact searches the closest hit only.
TEST_F(cEngineODECollisionTest, TablesGrowToTheIdAndRayFlagsFollowTheirRule)
{
    cEngineODECollision& e = *m_tScene.m_pCollision;
    EXPECT_EQ(e.GetObjectCount(), 256u);
    e.CreateDummy(300);
    EXPECT_EQ(e.GetObjectCount(), 301u);
    EXPECT_EQ(e.GetObjectType(300), E_PRIMITIVES::E_PRIMITIVE_DUMMY);
    e.DestroyObject(300);
    EXPECT_FALSE(e.HasObject(300));

    struct sCase
    {
        bool m_bClosest, m_bFirst, m_bCull;
        uint32_t m_uFlags;
    };
    const sCase aCases[] = {
        {true, true, false, RAY_CLOSEST_HIT},
        {false, true, true, RAY_FIRSTCONTACT | RAY_BACKFACECULL},
        {false, false, false, 0},
    };
    for (const sCase& c : aCases)
    {
        const uint32_t uRay = m_tScene.NewID();
        e.CreateRay(uRay, Probe(0), 5.0f, c.m_bClosest, c.m_bFirst, c.m_bCull);
        const uint32_t uFlags = e.GetCollisionRecord(uRay).m_aGeomID[0]->gflags &
                                (RAY_CLOSEST_HIT | RAY_FIRSTCONTACT | RAY_BACKFACECULL);
        EXPECT_EQ(uFlags, c.m_uFlags);
        EXPECT_EQ(e.GetRayLength(uRay), 5.0f);
    }
}

// Planes and static objects get no body; the refusal is reported and nothing is bound.
TEST_F(cEngineODECollisionTest, PlanesAndStaticObjectsGetNoBody)
{
    const uint32_t uPlane = m_tScene.NewID();
    m_tScene.m_pCollision->CreatePlane(uPlane, Solid(k_GROUND, k_BODY));
    const uint32_t uStatic = m_tScene.NewID();
    m_tScene.m_pCollision->CreateBox(uStatic, Solid(k_GROUND, k_BODY, true), P3d(1, 1, 1));
    m_tScene.m_pPhysics->AddPhysicObject(uPlane, BoxBody(P3d(1, 1, 1), 1.0f));
    m_tScene.m_pPhysics->AddPhysicObject(uStatic, BoxBody(P3d(1, 1, 1), 1.0f));
    EXPECT_FALSE(m_tScene.m_pPhysics->HasPhysicObject(uPlane));
    EXPECT_FALSE(m_tScene.m_pPhysics->HasPhysicObject(uStatic));
    EXPECT_TRUE(
        m_tServices.HasReport(E_ERRORCHANNEL_ASSERT, "Plane objects can't have physic properties"));
    EXPECT_TRUE(m_tServices.HasReport(
        E_ERRORCHANNEL_ASSERT, "Collision objects defined as static can't have physic properties"));
}
