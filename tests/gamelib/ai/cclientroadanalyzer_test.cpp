/*
 * Builds small roads from nodes and edges, places one tracked car on them and checks which link
 * the analyzer assigns, how far along the road the car is and whether it faces the right way.
 * ComputeAdvancement has to follow the building of the links, since it supplies the lengths that
 * later placements are measured against. The tracked object keeps its link between placements, so
 * in several tests the order of the placements is part of what is tested.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "cclientroadanalyzer.h"
#include "graphtestfixture.h"

namespace
{
// Kept apart from the ids of the node residents, which start at 100 in these tests.
constexpr uint32_t k_CAR = 200; // resident id of the tracked object
}

class cRoadAnalyzerTest : public cGraphTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because Init is handed its world, client simulation,
        // engines and graph. TearDown goes the other way, closing the analyzer while they still
        // exist.
        cGraphTest::SetUp();
        m_tAnalyzer.Init(m_pWorldAccess, m_pClientSim, m_pEngines, m_pGraph);
    }
    void TearDown() override
    {
        m_tAnalyzer.Close();
        cGraphTest::TearDown();
    }
    // The tracked object: a resident placed with its forward axis along the heading.
    void PlaceCar(const P3d& rPosition, const P3d& rHeading)
    {
        lgMatrix mCar;
        mCar.SetFromDirection(rHeading, rPosition);
        PlaceTracked(m_tAnalyzer, k_CAR, mCar);
    }
    // 0 -> 1 -> 2 along +z, 10 apart, road width 5.
    void BuildLine()
    {
        for (int32_t i = 0; i < 3; ++i)
        {
            AddNode(i, 100 + static_cast<uint32_t>(i), P3d(0.0f, 0.0f, 10.0f * i), 5.0f);
        }
        AddEdge(0, 1);
        AddEdge(1, 2);
        m_tAnalyzer.ComputeAdvancement();
    }
    // Dereferences the lookup without a test, so PlaceCar must have run and the car must still be
    // tracked.
    const sTrackedObject& Car() const { return *m_tAnalyzer.FindTracked(k_CAR); }

    cClientRoadAnalyzer m_tAnalyzer;
};

TEST_F(cRoadAnalyzerTest, AdvancementAlongALineOfLinks)
{
    BuildLine();
    EXPECT_EQ(m_tAnalyzer.GetTotalLength(), 20.0f);
    const float afAdvancement[] = {0.0f, 10.0f, 20.0f};
    for (uint32_t u = 0; u < 3; ++u)
    {
        EXPECT_EQ(m_pGraph->GetNode(u)->GetAdvancement(), afAdvancement[u]);
    }
    struct sRow
    {
        const char* m_pName;
        P3d m_vPosition;
        P3d m_vHeading;
        // In this table 0 is the right way, 1 is facing against the link and 2 is off the road.
        int32_t m_iState;
        int32_t m_iSlot; // start of the link found
        float m_fAdvancement;
        float m_fClamped;
        float m_fT;
        float m_fSegmentDistance;
    };
    const P3d vAhead(0.0f, 0.0f, 1.0f);
    // At z = 15 the car is halfway along 1 -> 2, so T is 0.5 and the advancement (10 + 5) / 20 =
    // 0.75. At z = 21 T rises to 1.1 and the advancement to 21 / 20 = 1.05; only the clamped value
    // stops at 1, and the distance is the 1 left to the end node.
    const sRow aRows[] = {
        {"halfway between 1 and 2", P3d(0.0f, 0.0f, 15.0f), vAhead, 0, 1, 0.75f, 0.75f, 0.5f, 0.0f},
        {"aside on the first link", P3d(3.0f, 0.0f, 4.0f), vAhead, 0, 0, 0.2f, 0.2f, 0.4f, 3.0f},
        {"1 beyond the last node", P3d(0.0f, 0.0f, 21.0f), vAhead, 0, 1, 1.05f, 1.0f, 1.1f, 1.0f},
        {"facing against the link", P3d(1.0f, 0.0f, 15.0f), P3d(0.0f, 0.0f, -1.0f), 1, 1, 0.75f,
         0.75f, 0.5f, 1.0f},
        {"across the road counts as the right way", P3d(1.0f, 0.0f, 15.0f), P3d(1.0f, 0.0f, 0.0f),
         0, 1, 0.75f, 0.75f, 0.5f, 1.0f},
        // Off the road: the reset position, the previous link kept.
        {"far from every link", P3d(30.0f, 0.0f, 15.0f), vAhead, 2, 1, 0.0f, 0.0f, 0.5f, FLT_MAX},
        {"back on the first link", P3d(0.0f, 0.0f, 2.0f), vAhead, 0, 0, 0.1f, 0.1f, 0.2f, 0.0f},
    };
    // The rows share one tracked object and must keep their order: the car far from the road is
    // expected to hold slot 1 and T 0.5 from the row before it.
    for (const sRow& rRow : aRows)
    {
        SCOPED_TRACE(rRow.m_pName);
        PlaceCar(rRow.m_vPosition, rRow.m_vHeading);
        const sTrackedObject& r = Car();
        EXPECT_EQ(r.m_sPosition.m_iState, rRow.m_iState);
        EXPECT_EQ(r.m_iSlot, rRow.m_iSlot);
        EXPECT_NEAR(r.m_sPosition.m_fAdvancement, rRow.m_fAdvancement, 1e-5f);
        EXPECT_NEAR(r.m_sPosition.m_fClampedAdvancement, rRow.m_fClamped, 1e-5f);
        EXPECT_NEAR(r.m_fT, rRow.m_fT, 1e-5f);
        if (rRow.m_fSegmentDistance == FLT_MAX)
        {
            EXPECT_EQ(r.m_sPosition.m_fSegmentDistance, FLT_MAX);
        }
        else
        {
            EXPECT_NEAR(r.m_sPosition.m_fSegmentDistance, rRow.m_fSegmentDistance, 1e-5f);
        }
        // The public lookup must return the tracked object's own position record, not a copy.
        EXPECT_EQ(m_tAnalyzer.GetTrackedInfo(k_CAR), &r.m_sPosition);
    }
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
}

TEST_F(cRoadAnalyzerTest, RightWayWinsOverWrongWayAndWayMotivationChoosesTheBranch)
{
    // Two parallel roads 2 apart: 0 -> 1 along +z at x = 0, 3 -> 4 along -z at x = 2.
    AddNode(0, 100, P3d(0.0f, 0.0f, 0.0f), 5.0f);
    AddNode(1, 101, P3d(0.0f, 0.0f, 10.0f), 5.0f);
    AddNode(3, 103, P3d(2.0f, 0.0f, 10.0f), 5.0f);
    AddNode(4, 104, P3d(2.0f, 0.0f, 0.0f), 5.0f);
    AddEdge(0, 1);
    AddEdge(3, 4);
    m_tAnalyzer.ComputeAdvancement();
    // The car is 0.9 from the road along +z and 1.1 from the one along -z. It faces -z, so the
    // farther road wins.
    PlaceCar(P3d(0.9f, 0.0f, 5.0f), P3d(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(Car().m_iSlot, 3);
    EXPECT_EQ(Car().m_sPosition.m_iState, 0);

    // A fork after node 1: straight on to 5, or aside to 6 whose WayMotiv is 100.
    AddNode(5, 105, P3d(0.0f, 0.0f, 20.0f), 5.0f);
    AddNode(6, 106, P3d(4.0f, 0.0f, 20.0f), 5.0f, 100.0f);
    AddEdge(1, 5);
    AddEdge(1, 6);
    m_tAnalyzer.ComputeAdvancement();
    // Placed before the fork first, so that the next placement passes node 1 and has to choose a
    // branch.
    PlaceCar(P3d(0.0f, 0.0f, 8.0f), P3d(0.0f, 0.0f, 1.0f));
    ASSERT_EQ(Car().m_iSlot, 0);
    PlaceCar(P3d(0.0f, 0.0f, 12.0f), P3d(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(Car().m_iSlot, 1);
    // At z = 12 the car is right on the line to node 5 and about 0.74 from the line to node 6, so
    // distance alone would choose 5.
    EXPECT_EQ(m_pGraph->GetNode(1)->GetOutgoingNode(Car().m_uLink)->GetIndex(), 6u)
        << "the branch with the way motivation, though driven farther from its centre line";
}

TEST_F(cRoadAnalyzerTest, PassingTheLastNodeOfALapWrapsToTheStart)
{
    // A square lap 0 -> 1 -> 2 -> 3, node 3 back beside the start, road width 6.
    const P3d aCorners[] = {P3d(0, 0, 0), P3d(0, 0, 10), P3d(10, 0, 10), P3d(10, 0, 0)};
    for (int32_t i = 0; i < 4; ++i)
    {
        AddNode(i, 100 + static_cast<uint32_t>(i), aCorners[i], 6.0f);
    }
    // Nothing links 3 back to 0, so the road is 30 long and not 40; the wrap has to happen without
    // a closing link.
    AddEdge(0, 1);
    AddEdge(1, 2);
    AddEdge(2, 3);
    m_tAnalyzer.ComputeAdvancement();
    EXPECT_EQ(m_tAnalyzer.GetTotalLength(), 30.0f);
    PlaceCar(P3d(10.0f, 0.0f, 5.0f), P3d(0.0f, 0.0f, -1.0f));
    ASSERT_EQ(Car().m_iSlot, 2);
    // Two full links and half of the third: 10 + 10 + 5 = 25 of 30.
    EXPECT_NEAR(Car().m_sPosition.m_fAdvancement, 25.0f / 30.0f, 1e-5f);
    // Heading along -x is square to the first link, which counts as the right way. The car is 1
    // along that link, so the advancement falls from 25/30 to 1/30.
    PlaceCar(P3d(2.0f, 0.0f, 1.0f), P3d(-1.0f, 0.0f, 0.0f));
    EXPECT_EQ(Car().m_iSlot, 0);
    EXPECT_NEAR(Car().m_sPosition.m_fAdvancement, 1.0f / 30.0f, 1e-5f);
}

TEST_F(cRoadAnalyzerTest, EmptyGraphsZeroLinksAndUntrackedObjects)
{
    // No nodes exist yet: placing a car must still work and give state 0 at advancement 0.
    PlaceCar(P3d(1.0f, 0.0f, 1.0f), P3d(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(Car().m_sPosition.m_iState, 0);
    EXPECT_EQ(Car().m_sPosition.m_fAdvancement, 0.0f);
    // Two nodes at the same place: the link is never measured, no division by zero.
    AddNode(0, 100, P3d(0.0f, 0.0f, 0.0f), 5.0f);
    AddNode(1, 101, P3d(0.0f, 0.0f, 0.0f), 5.0f);
    AddEdge(0, 1);
    m_tAnalyzer.ComputeAdvancement();
    PlaceCar(P3d(0.0f, 0.0f, 0.0f), P3d(0.0f, 0.0f, 1.0f));
    // The link of length 0 cannot be chosen and the car had no link before, so the slot stays at
    // -1.
    EXPECT_EQ(Car().m_sPosition.m_iState, 2);
    EXPECT_EQ(Car().m_iSlot, -1);
    EXPECT_TRUE(std::isfinite(Car().m_sPosition.m_fAdvancement));
    EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tAnalyzer.GetTrackedInfo(7), nullptr);
    m_tAnalyzer.UntrackObject(7);
    m_tAnalyzer.TrackObject(0);
    // The lookup of unknown id 7, its removal and the tracking of id 0 bring the count from 0 to
    // 3.
    EXPECT_EQ(CountProblems(), 3) << m_tCore.DescribeReports();
    m_tAnalyzer.UntrackObject(k_CAR);
    // Once untracked, the car is gone from the lookup, so Car() must not be called after this.
    EXPECT_EQ(m_tAnalyzer.FindTracked(k_CAR), nullptr);
}
