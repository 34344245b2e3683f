/*
 * Checks that the graph chains its cells by descending sort key, a new cell going in front of
 * those with an equal key. sTestCells holds the cells and turns the chain from GetFirst into a
 * list of their indices, which the tests compare. Refile is held against the longer way: Remove, a
 * new key, Add.
 */
#include "ldxsortedgraph.h"

#include <gtest/gtest.h>

#include "coreservices.h"
#include "ldxrendercells.h"

namespace
{
struct sSortRow
{
    const char* m_pName;
    std::vector<float> m_aKeys; // cell i is added with key i, in this order
    std::vector<int> m_aExpected;
};
} // namespace

TEST(ldxSortedGraph, CellsAreKeptFarthestFirstAndTheLaterOfEqualKeysFirst)
{
    cTestCoreServices sCore;
    // In the fifth row cells 0 and 2 share key 4, cells 1 and 4 share key 2; the later of each
    // pair leads, giving 2, 0, 4, 1, 3.
    const sSortRow aRows[] = {
        {"increasing distances", {1, 2, 3}, {2, 1, 0}},
        {"decreasing distances", {3, 2, 1}, {0, 1, 2}},
        {"mixed", {5, 1, 9, 3}, {2, 0, 3, 1}},
        {"equal keys: later first", {2, 2, 2}, {2, 1, 0}},
        {"equal among others", {4, 2, 4, 1, 2}, {2, 0, 4, 1, 3}},
        {"zero and negative", {0, -1, 0.5f}, {2, 0, 1}},
    };
    for (const sSortRow& r : aRows)
    {
        SCOPED_TRACE(r.m_pName);
        sTestCells s(r.m_aKeys.size());
        ldxSortedGraph sGraph;
        for (size_t i = 0; i < r.m_aKeys.size(); ++i)
            sGraph.Add(s.Cell((uint32_t)i, 0, 0, r.m_aKeys[i]));
        EXPECT_EQ(s.Order(sGraph.GetFirst()), r.m_aExpected);
    }
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0);
}

TEST(ldxSortedGraph, RefileGivesThePlaceOfRemoveAndAddAgain)
{
    cTestCoreServices sCore;
    // Keys 10, 8, 6, 4, 2 (cells 0..4); each row moves one cell to a new key.
    struct sRow
    {
        int m_iCell;
        float m_fKey;
    };
    // {1, 4} meets the key of cell 3 and goes before it: 0, 2, 1, 3, 4. {2, 6} and {0, 10} refile
    // a cell under the key it already has.
    const sRow aRows[] = {{4, 11}, {0, 1}, {2, 7}, {2, 6}, {1, 4}, {3, 10}, {2, 5.5f}, {0, 10}};
    for (const sRow& r : aRows)
    {
        SCOPED_TRACE(testing::Message() << "cell " << r.m_iCell << " to " << r.m_fKey);
        sTestCells sMoved(5), sOracle(5);
        ldxSortedGraph sGraph, sExpected;
        for (uint32_t i = 0; i < 5; ++i)
        {
            sGraph.Add(sMoved.Cell(i, 0, 0, 10.0f - 2.0f * (float)i));
            sExpected.Add(sOracle.Cell(i, 0, 0, 10.0f - 2.0f * (float)i));
        }
        sGraph.Refile(&sMoved.m_aCells[r.m_iCell], r.m_fKey);
        // The key is changed while the cell is out of the graph, because Add finds the place by
        // it.
        ldxRenderGraph::Remove(&sOracle.m_aCells[r.m_iCell]);
        sOracle.m_aCells[r.m_iCell].m_fSortKey = r.m_fKey;
        sExpected.Add(&sOracle.m_aCells[r.m_iCell]);
        EXPECT_EQ(sMoved.Order(sGraph.GetFirst()), sOracle.Order(sExpected.GetFirst()));
        EXPECT_EQ(sMoved.m_aCells[r.m_iCell].m_fSortKey, r.m_fKey);
    }
}

TEST(ldxSortedGraph, RemovingAnUnlinkedCellIsReportedAndDeletingTheGraphUnlinksItsCells)
{
    cTestCoreServices sCore;
    // Declared outside the block, so the cells outlive the graph and can be asked afterwards
    // whether its destructor unlinked them.
    sTestCells s(2);
    {
        ldxSortedGraph sGraph;
        sGraph.Add(s.Cell(0, 0, 0, 1.0f));
        ldxRenderGraph::Remove(s.Cell(1, 0, 0));
        EXPECT_TRUE(sCore.HasReport(E_ERRORCHANNEL_ASSERT, "Add cell to graph before removing it"));
        EXPECT_EQ(s.Order(sGraph.GetFirst()), std::vector<int>{0});
        // A linked cell cannot be added twice.
        sGraph.Add(&s.m_aCells[0]);
        EXPECT_EQ(s.Order(sGraph.GetFirst()), std::vector<int>{0});
    }
    EXPECT_FALSE(s.m_aCells[0].IsLinked());
}
