#include "ldxlayergraph.h"

#include <gtest/gtest.h>

#include "coreservices.h"
#include "ldxobject.h"
#include "ldxrendercells.h"

TEST(ldxLayerGraph, CellsGoToTheListOfTheirReflectorIdAndTheArrayGrowsToReachIt)
{
    cTestCoreServices sCore;
    ldxObject aObjects[3];
    aObjects[1].SetReflector(3, true);
    aObjects[2].SetReflector(1, false); // the layer is the id, inside or not
    const int aCellObjects[] = {1, 0, 2, 1, 0};
    sTestCells s(5);
    ldxLayerGraph sGraph;
    for (uint32_t i = 0; i < 5; ++i)
    {
        sRenderCell* p = s.Cell(i, 0, 0);
        p->m_pObject = &aObjects[aCellObjects[i]];
        sGraph.Add(p);
    }
    ASSERT_EQ(sGraph.GetLayerCount(), 4u);
    EXPECT_EQ(s.Order(sGraph.GetFirst(0)), (std::vector<int>{4, 1}));
    EXPECT_EQ(s.Order(sGraph.GetFirst(1)), (std::vector<int>{2}));
    EXPECT_EQ(s.Order(sGraph.GetFirst(2)), (std::vector<int>{}));
    EXPECT_EQ(s.Order(sGraph.GetFirst(3)), (std::vector<int>{3, 0}));
}
