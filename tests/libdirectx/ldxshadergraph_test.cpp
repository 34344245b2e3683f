/*
 * Checks how render cells are filed in a graph: Add sorts a cell by technique key into a group,
 * then by material into a linked list inside that group. Groups keep the order in which their keys
 * first arrived, materials follow their addresses, and the newest cell leads its list. The cells
 * belong to the test helper and the graph only links them, so they have to outlive the graph.
 */
#include "ldxshadergraph.h"

#include <gtest/gtest.h>

#include "coreservices.h"
#include "ldxrendercells.h"
#include "ldxtechniquegroup.h"

namespace
{
struct sCellIn
{
    uint32_t m_uTechnique;
    uint32_t m_uMaterial;
};
struct sGroupOut
{
    uint32_t m_uKey;
    std::vector<std::vector<int>> m_aLists; // per material, in material address order
};
// Cells go in as technique and material index and are expected back by their position in m_aCells.
// In the third row, materials 2, 0, 2, 1 give {1}, {3}, {2, 0}: material 0 holds cell 1, material
// 1 cell 3, material 2 cells 2 and 0.
struct sGroupRow
{
    const char* m_pName;
    std::vector<sCellIn> m_aCells;
    std::vector<sGroupOut> m_aExpected;
};
} // namespace

TEST(ldxShaderGraph, GroupsFollowTheFirstAppearanceOfEachTechniqueAndListsEachMaterialNewestFirst)
{
    cTestCoreServices sCore;
    const sGroupRow aRows[] = {
        {"one technique, one material", {{1, 0}, {1, 0}, {1, 0}}, {{1, {{2, 1, 0}}}}},
        {"groups in order of appearance",
         {{3, 0}, {1, 0}, {3, 0}, {0, 0}},
         {{3, {{2, 0}}}, {1, {{1}}}, {0, {{3}}}}},
        {"materials by address inside a group",
         {{1, 2}, {1, 0}, {1, 2}, {1, 1}},
         {{1, {{1}, {3}, {2, 0}}}}},
        {"a flag makes another group",
         {{0x1, 0}, {0x5, 0}, {0x40000001, 0}, {0x5, 1}},
         {{0x1, {{0}}}, {0x5, {{1}, {3}}}, {0x40000001, {{2}}}}},
    };
    for (const sGroupRow& r : aRows)
    {
        SCOPED_TRACE(r.m_pName);
        sTestCells s(r.m_aCells.size());
        ldxShaderGraph sGraph;
        for (size_t i = 0; i < r.m_aCells.size(); ++i)
            sGraph.Add(s.Cell((uint32_t)i, r.m_aCells[i].m_uTechnique, r.m_aCells[i].m_uMaterial));
        ASSERT_EQ(sGraph.GetGroupCount(), r.m_aExpected.size());
        for (uint32_t g = 0; g < sGraph.GetGroupCount(); ++g)
        {
            const ldxTechniqueGroup* pGroup = sGraph.GetGroup(g);
            EXPECT_EQ(pGroup->GetKey(), r.m_aExpected[g].m_uKey);
            std::vector<std::vector<int>> aLists;
            for (const auto& rEntry : pGroup->GetMaterials())
                aLists.push_back(s.Order(rEntry.second->m_pNext));
            EXPECT_EQ(aLists, r.m_aExpected[g].m_aLists);
        }
    }
}

TEST(ldxShaderGraph, EmptiedListsArePrunedAndTheGraphUnlinksItsCellsWhenDeleted)
{
    cTestCoreServices sCore;
    sTestCells s(3);
    {
        ldxShaderGraph sGraph;
        sGraph.Add(s.Cell(0, 1, 0));
        sGraph.Add(s.Cell(1, 1, 1));
        sGraph.Add(s.Cell(2, 1, 1));
        // Removal needs only the cell and leaves its emptied list in the group, so the size stays
        // 2 until Prune.
        ldxRenderGraph::Remove(&s.m_aCells[0]);
        ldxTechniqueGroup* pGroup = sGraph.GetGroup(0);
        EXPECT_EQ(pGroup->GetMaterials().size(), 2u);
        pGroup->Prune();
        ASSERT_EQ(pGroup->GetMaterials().size(), 1u);
        EXPECT_EQ(pGroup->GetMaterials().begin()->first, s.Material(1));
        // Filed again after pruning: a new head for its material.
        sGraph.Add(&s.m_aCells[0]);
        EXPECT_EQ(pGroup->GetMaterials().size(), 2u);
    }
    for (const sRenderCell& c : s.m_aCells)
        EXPECT_FALSE(c.IsLinked());
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0);
}
