/*
 * Gives three of four objects a mirror, files five render cells into a layer graph under the
 * reflector id of their object, and checks the order within the lists and how far the list array
 * grew.
 */
#include "ldxlayergraph.h"

#include <gtest/gtest.h>

#include "coreservices.h"
#include "ldxobject.h"
#include "ldxreflectionmanager.h"
#include "ldxrendercells.h"
#include "ldxstarteddevice.h"
#include "lgreflector.h"
#include "testtempdir.h"

TEST(ldxLayerGraph, CellsGoToTheListOfTheirReflectorIdAndTheArrayGrowsToReachIt)
{
    cTestTempDir sTemp;
    cTestCoreServices sCore;
    sStartedDevice sGraphics;
    if (!sGraphics.Start(32, 32))
        GTEST_SKIP() << "no display (run under xvfb-run)";
    // Three mirrors of one plane with three blend colours: reflectors 1, 2 and 3.
    ldxObject aObjects[4];
    lgReflector sMirror;
    sMirror.m_vNormal = P3d(0.0f, 1.0f, 0.0f);
    const int aiOrder[3] = {2, 3, 1};
    for (int i = 0; i < 3; ++i)
    {
        sMirror.m_BlendColor.red = static_cast<uint8_t>(10 * (i + 1));
        ASSERT_TRUE(aObjects[aiOrder[i]].SetReflector(sMirror));
    }
    ASSERT_EQ(aObjects[1].GetLayer(), 3u);
    aObjects[2].UpdateReflector(P3d(0.0f, 1.0f, 0.0f)); // the layer is the id, inside or not
    // Ids follow the order of the SetReflector calls, so objects 2, 3 and 1 hold ids 1, 2 and 3,
    // while object 0 stays in layer 0. Cell 0 belongs to object 1, so the very first Add must
    // already reach list 3.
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
    // A new cell goes to the head of its list, so cell 4 precedes cell 1.
    EXPECT_EQ(s.Order(sGraph.GetFirst(0)), (std::vector<int>{4, 1}));
    EXPECT_EQ(s.Order(sGraph.GetFirst(1)), (std::vector<int>{2}));
    EXPECT_EQ(s.Order(sGraph.GetFirst(2)), (std::vector<int>{}));
    EXPECT_EQ(s.Order(sGraph.GetFirst(3)), (std::vector<int>{3, 0}));
    sGraphics.m_pDevice->GetReflectionManager()->ClearRequests();
}
