/*
 * Loads small graph texts through the fixture and checks what comes out: occupied slots, links,
 * depths, node data, residents and the reports raised on the way. The tests go from a sound chain
 * to damaged files, then to positions that refuse the graph, and end with loading by an order and
 * by a loader without a server. Reports gather in the shared m_tCore, so the tests that loop over
 * rows clear them before a load and destroy the graph after it.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "cdatabank.h"
#include "graphtestfixture.h"
#include "lcglobals.h"
#include "lcinimanager.h"

namespace
{
// Three nodes in a row with links 0 -> 1 and 1 -> 2. Node 1 to node 2 also climbs by 1, so that
// link is the square root of 101 long. The headings mix upper and lower case on purpose of the
// checks below, and [foo] is the one section that should be reported. Several keys are left out so
// that defaults can be seen.
const char* const k_CHAIN = "[node]\nID=0\nPosition=0,0,0\nSpeedMax=0\nSpeedMin=0\n\n"
                            "[node]\nID=1\nPosition=0,0,10\nRoadWidth=7\nMotivOil=3\n\n"
                            "[NODE]\nID=2\nPosition=0,1,20\nWayMotiv=100\nRandomMotiv=4\n\n"
                            "[foo]\n\n"
                            "[edge]\nIn=0\nOut=1\n\n"
                            "[Edge]\nIn=1\nOut=2\n";
} // namespace

TEST_F(cGraphTest, FileNodesBecomeResidentsAndAChainOfDepths)
{
    sWorldSettings& rWorld = m_pEngines->GetDataBank()->m_sWorldSettings;
    // Fallbacks that differ from the values in the file, set before the load so that a node which
    // takes them can be recognised.
    rWorld.m_fAISpeedMin = 12.0f;
    rWorld.m_fRoadWidth = 25.0f;
    LoadGraph(k_CHAIN);
    ASSERT_EQ(m_pGraph->GetNodeCount(), 3u);
    const float afZ[] = {0.0f, 10.0f, 20.0f};
    for (uint32_t u = 0; u < 3; ++u)
    {
        SCOPED_TRACE(u);
        // In a plain chain the depth equals the slot: node 0 has nothing before it, node 1 follows
        // it and node 2 follows node 1.
        EXPECT_EQ(m_pGraph->GetNode(u)->GetDepth(), u);
        EXPECT_EQ(NodeResidentPosition(u).z, afZ[u]);
        const cResident* pResident =
            m_pWorldAccess->GetResident(m_pGraph->GetNode(u)->GetResidentID());
        ASSERT_NE(pResident, nullptr);
        EXPECT_EQ(pResident->GetResidentType(), E_RESIDENT_GRAPHNODE);
        // The lookup must also work backwards, from the resident's id to the slot.
        EXPECT_EQ(m_pGraph->FindNodeIndex(m_pGraph->GetNode(u)->GetResidentID()), u);
    }
    EXPECT_EQ(NodeResidentPosition(2).y, 1.0f);
    // A SpeedMax of 0 stays 0; a SpeedMin of 0 takes the level's; a missing RoadWidth too.
    const sGraphNodeInfo& r0 = *m_pGraph->GetNode(0)->GetInfo();
    EXPECT_EQ(GraphNodeInfo::GetSpeedMax(r0), 0.0f);
    EXPECT_EQ(GraphNodeInfo::GetSpeedMin(r0), 12.0f);
    EXPECT_EQ(GraphNodeInfo::GetRoadWidth(r0), 25.0f);
    const sGraphNodeInfo& r1 = *m_pGraph->GetNode(1)->GetInfo();
    EXPECT_EQ(GraphNodeInfo::GetRoadWidth(r1), 7.0f);
    // MotivOil is found again under bonus type 1.
    EXPECT_EQ(GraphNodeInfo::GetBonusMotivation(r1, 1), 3.0f);
    const sGraphNodeInfo& r2 = *m_pGraph->GetNode(2)->GetInfo();
    EXPECT_EQ(GraphNodeInfo::GetWayMotiv(r2), 100.0f);
    EXPECT_EQ(GraphNodeInfo::GetRandomMotiv(r2), 4);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "Unknown section : foo in graph file"))
        << m_tCore.DescribeReports();
    // The unknown section is the only problem allowed, so [NODE] and [Edge] have to be accepted
    // like their lower-case forms.
    EXPECT_EQ(CountProblems(), 1) << m_tCore.DescribeReports();
}

// Damaged files: every bad node or edge is reported and skipped, the rest loads, and the graph
// stays acyclic.
TEST_F(cGraphTest, DamagedFilesAreRepairedByDroppingWhatIsBroken)
{
    struct sRow
    {
        const char* m_pName;
        const char* m_pText;
        std::vector<int32_t> m_aiSlots; // slots holding nodes afterwards
        uint32_t m_uLinks;
        const char* m_pReport; // null: none expected
    };
    // In the cycle row, 0 -> 1 and 1 -> 2 stay and 2 -> 0 is dropped, leaving 2 links; neither
    // that nor a self-link brings a report. Slots end at 4095, so 4096 is refused. ID -1 asks for
    // the first free slot: with 0 and 1 taken it becomes 2, which is why the edge from 1 to 2
    // finds it. A missing ID, In or Out counts as 0.
    const sRow aRows[] = {
        {"two nodes with the same id",
         "[node]\nID=1\nPosition=0,0,0\n[node]\nID=1\nPosition=0,0,9\n",
         {1},
         0,
         "Unable to create node"},
        {"an edge closing a cycle",
         "[node]\nID=0\nPosition=0,0,0\n[node]\nID=1\nPosition=0,0,9\n[node]\nID=2\n"
         "Position=0,0,19\n[edge]\nIn=0\nOut=1\n[edge]\nIn=1\nOut=2\n[edge]\nIn=2\nOut=0\n",
         {0, 1, 2},
         2,
         nullptr},
        {"an edge to itself",
         "[node]\nID=0\nPosition=0,0,0\n[edge]\nIn=0\nOut=0\n",
         {0},
         0,
         nullptr},
        {"an edge to a missing node",
         "[node]\nID=0\nPosition=0,0,0\n[edge]\nIn=0\nOut=7\n[edge]\nIn=-3\nOut=0\n",
         {0},
         0,
         "names an empty slot"},
        {"a slot far past the end",
         "[node]\nID=2147483647\nPosition=0,0,0\n[node]\nID=4096\n"
         "Position=0,0,0\n[node]\nID=4095\nPosition=1,0,0\n",
         {4095},
         0,
         "outside -1..4095"},
        {"a negative slot", "[node]\nID=-2\nPosition=0,0,0\n", {}, 0, "outside -1..4095"},
        {"the next free slot",
         "[node]\nID=0\nPosition=0,0,0\n[node]\nID=1\nPosition=0,0,9\n[node]\nID=-1\n"
         "Position=0,0,18\nRoadWidth=3\n[edge]\nIn=1\nOut=2\n",
         {0, 1, 2},
         1,
         nullptr},
        {"an edge without keys links node 0 to itself",
         "[node]\nPosition=0,0,0\n[edge]\n",
         {0},
         0,
         nullptr},
    };
    for (const sRow& rRow : aRows)
    {
        SCOPED_TRACE(rRow.m_pName);
        // Without this, a report from one row could satisfy the check of a later one, or break a
        // row that expects none.
        m_tCore.ClearReports();
        LoadGraph(rRow.m_pText);
        std::vector<int32_t> aiSlots;
        // Walks the whole table, not the node count, because slots may be empty: the row that
        // keeps only slot 4095 has one node at the far end.
        for (uint32_t u = 0; u < m_pGraph->GetGraph()->GetTableSize(); ++u)
        {
            if (m_pGraph->GetNode(u) != nullptr)
            {
                aiSlots.push_back(static_cast<int32_t>(u));
                // A node that survives the repair must be complete, with its own data and a
                // resident in the world.
                EXPECT_NE(m_pGraph->GetNode(u)->GetInfo(), nullptr) << "slot " << u;
                EXPECT_NE(m_pWorldAccess->GetResident(m_pGraph->GetNode(u)->GetResidentID()),
                          nullptr);
            }
        }
        EXPECT_EQ(aiSlots, rRow.m_aiSlots);
        EXPECT_EQ(CountLinks(), rRow.m_uLinks);
        if (rRow.m_pReport != nullptr)
        {
            EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, rRow.m_pReport))
                << m_tCore.DescribeReports();
        }
        else
        {
            EXPECT_EQ(CountProblems(), 0) << m_tCore.DescribeReports();
        }
        m_pGraph->DestroyGraph();
    }
    // The node that took the next free slot got its own data.
    LoadGraph(aRows[6].m_pText);
    // Index 6 is the row named "the next free slot"; a row added above it would make this read
    // another graph.
    EXPECT_EQ(GraphNodeInfo::GetRoadWidth(*m_pGraph->GetNode(2)->GetInfo()), 3.0f);
}

// A node at a non-finite position would poison every distance of the race: the whole graph is
// refused with one report, and the race runs without computer drivers.
TEST_F(cGraphTest, ANodeAtANonFinitePositionRefusesTheWholeGraphWithOneReport)
{
    // 1e39 is a finite number in the text but lies above the largest float, about 3.4e38. The
    // first row also has a slot out of range, yet the single report must be about the refusal.
    const struct
    {
        const char* m_pWhat;
        const char* m_pNode;
    } aRows[] = {
        {"nan", "[node]\nID=2147483647\nPosition=nan,0,0\n"},
        {"infinity", "[node]\nID=5\nPosition=0,inf,0\n"},
        {"past the float range", "[node]\nID=5\nPosition=0,0,1e39\n"},
        {"negative infinity", "[node]\nID=5\nPosition=0,0,-inf\n"},
    };
    for (const auto& rRow : aRows)
    {
        SCOPED_TRACE(rRow.m_pWhat);
        m_tCore.ClearReports();
        // The bad node comes last, after a chain that would load by itself, so the checks show
        // that the good nodes and links before it do not survive either.
        LoadGraph(std::string(k_CHAIN) + rRow.m_pNode);
        EXPECT_EQ(m_pGraph->GetNodeCount(), 0u);
        EXPECT_EQ(CountLinks(), 0u);
        // Counts reports of any kind. The chain still contains [foo], so the refusal has to come
        // without the unknown-section report as well.
        EXPECT_EQ(m_tCore.GetReports().size(), 1u) << m_tCore.DescribeReports();
        EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "Bin/Levels/Test.gra"));
        EXPECT_EQ(g_pIniManager->GetEntryCount(), 0u) << "the file is released";
        m_pGraph->DestroyGraph();
    }
}

TEST_F(cGraphTest, ChallengeLoadOrderReadsTheLevelsGraphAndDestroyEmptiesIt)
{
    WriteTestFile("Bin/Levels/Arena.gra", k_CHAIN);
    auto* pLoad = NewOrderOf<sOrderChallengeLoad>();
    const char k_NAME[] = "Arena.v2.ini";
    // The name field holds a 16-bit length followed by the characters without a terminator, hence
    // the 1 taken off. Only the last extension is exchanged: "Arena.v2.ini" leads to
    // "Arena.v2.gra", not to the "Arena.gra" written above.
    uint16_t uLength = sizeof(k_NAME) - 1;
    std::memcpy(pLoad->m_aChallengeName, &uLength, 2);
    std::memcpy(pLoad->m_aChallengeName + 2, k_NAME, sizeof(k_NAME) - 1);
    m_pGraph->ProcessOrder(pLoad);
    EXPECT_EQ(m_pGraph->GetNodeCount(), 0u) << "Arena.v2.gra does not exist";
    // Only the length changes; "ini" still lies in the buffer behind it, so the reader has to go
    // by the length.
    uLength = 9; // "Arena.v2."
    std::memcpy(pLoad->m_aChallengeName, &uLength, 2);
    m_pGraph->ProcessOrder(pLoad);
    EXPECT_EQ(m_pGraph->GetNodeCount(), 0u);
    // "Arena.ini" also has 9 characters, so the length already stored fits. This name leads to the
    // file that exists.
    std::memcpy(pLoad->m_aChallengeName + 2, "Arena.ini", 9);
    m_pGraph->ProcessOrder(pLoad);
    FreeOrder(pLoad);
    ASSERT_EQ(m_pGraph->GetNodeCount(), 3u);
    EXPECT_EQ(CountLinks(), 2u);
    m_pGraph->DestroyGraph();
    EXPECT_EQ(m_pGraph->GetNodeCount(), 0u);
    // Destroying must empty the depths and the slot table too, not just bring the node count to 0.
    EXPECT_EQ(m_pGraph->GetGraph()->GetDepthCount(), 0u);
    EXPECT_EQ(m_pGraph->GetGraph()->GetTableSize(), 0u);
}

// A graph that the client simulation's loader builds alone (no server bound) is measured as one
// built through the server: the road's length follows each node and link.
TEST_F(cGraphTest, AGraphLoadedWithoutAServerIsMeasured)
{
    WriteTestFile("Bin/Levels/Test.gra", k_CHAIN);
    // This manager belongs to the client simulation and is not the fixture's m_pGraph, so the test
    // destroys its graph itself.
    cClientGraphManager* pOwn = m_pClientSim->GetGraphManager();
    pOwn->GetLoader()->Load(lcStringAlloc::FromLiteral("Test.gra"));
    ASSERT_EQ(pOwn->GetNodeCount(), 3u);
    // 10 for the first link and about 10.05 for the rising one, 20.05 in all.
    EXPECT_NEAR(m_pClientSim->GetRoadAnalyzer()->GetTotalLength(), 10.0f + std::sqrt(101.0f),
                0.001f);
    pOwn->DestroyGraph();
    EXPECT_EQ(pOwn->GetNodeCount(), 0u);
}
