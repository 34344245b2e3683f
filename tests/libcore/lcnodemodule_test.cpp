/*
 * Tests a graph of nodes kept in numbered slots, joined by directed links that may not form a
 * cycle. A node's depth is the length of the longest path leading to it, and the module lists its
 * nodes by depth. Adding or removing a link changes the depths of everything below it, so the
 * tests compare depths and depth lists after each step. Nodes and links come from the memory
 * manager; the services are therefore declared before the module in each test, and are destroyed
 * after it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "coreservices.h"
#include "lcmemorymanager.h"
#include "lcnodemodule.h"

namespace
{
// The factory handed to the module, which calls it with the slot index whenever it needs a node.
lcNode* MakeNode(uint32_t uIndex)
{
    return LC_NEW(lcNode)(uIndex);
}

// Counts unlink calls and destructions in counters owned by the test.
struct sLinkCounts
{
    int m_iUnlinks = 0;
    int m_iDestroyed = 0;
};

// The counters live outside the link because they are read after the link has been destroyed.
class cCountedLink : public lcNodeLink
{
public:
    explicit cCountedLink(sLinkCounts* pCounts) : m_pCounts(pCounts) {}
    ~cCountedLink() override { ++m_pCounts->m_iDestroyed; }
    void OnUnlink(lcNode*, lcNode*) override { ++m_pCounts->m_iUnlinks; }

private:
    sLinkCounts* m_pCounts;
};

lcNodeLink* NewLink()
{
    return LC_NEW(lcNodeLink)();
}

// Links and destroys the link object when refused, as the module's callers do.
bool Link(lcNodeModule& rModule, uint32_t uFrom, uint32_t uTo)
{
    // An accepted link belongs to the module, a refused one stays with the caller. Deleting it
    // after a success would destroy it twice.
    lcNodeLink* pLink = NewLink();
    const bool bAdded = rModule.AddLink(uFrom, uTo, pLink);
    if (!bAdded)
    {
        LC_DELETE(pLink);
    }
    return bAdded;
}

std::vector<uint32_t> DepthList(const lcNodeModule& rModule, uint32_t uDepth)
{
    std::vector<uint32_t> a;
    for (uint32_t k = 0; k < rModule.GetNodeCountAtDepth(uDepth); ++k)
    {
        a.push_back(rModule.GetNodeIndexAtDepth(uDepth, k));
    }
    return a;
}

// Slots 0 to uCount - 1 must all be taken, since GetNode gives null for an empty one.
std::vector<uint32_t> Depths(const lcNodeModule& rModule, uint32_t uCount)
{
    std::vector<uint32_t> a;
    for (uint32_t u = 0; u < uCount; ++u)
    {
        a.push_back(rModule.GetNode(u)->GetDepth());
    }
    return a;
}
} // namespace

TEST(lcNodeModule, AddNodePastTheEndFreesTheSkippedSlotsAndRefusesATakenOne)
{
    cTestCoreServices tServices;
    lcNodeModule tModule(MakeNode);
    lcNode* pNode = tModule.AddNode(5);
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->GetIndex(), 5u);
    EXPECT_EQ(pNode->GetDepth(), 0u);
    EXPECT_EQ(std::vector<uint32_t>(tModule.GetFreeList().begin(), tModule.GetFreeList().end()),
              (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    // The next slot comes from the back of the free list: 4 now, 3 once slot 4 is taken, and 5
    // after node 5 is removed and its slot appended.
    EXPECT_EQ(tModule.GetNextFreeSlot(), 4u);
    EXPECT_EQ(tModule.GetNode(3), nullptr);
    EXPECT_EQ(tModule.AddNode(5), nullptr); // the factory's node is destroyed: no leak
    ASSERT_NE(tModule.AddNode(4), nullptr);
    EXPECT_EQ(tModule.GetNextFreeSlot(), 3u);
    tModule.RemoveNode(5);
    EXPECT_EQ(tModule.GetNextFreeSlot(), 5u); // the most recently freed slot first
    EXPECT_EQ(DepthList(tModule, 0), (std::vector<uint32_t>{4}));
}

TEST(lcNodeModule, LinksDeepenTheirEndsAndCyclesAreRefused)
{
    cTestCoreServices tServices;
    lcNodeModule tModule(MakeNode);
    for (uint32_t u = 0; u < 3; ++u)
    {
        tModule.AddNode(u);
    }
    EXPECT_FALSE(Link(tModule, 1, 1)) << "a link to itself";
    ASSERT_TRUE(Link(tModule, 0, 1));
    EXPECT_EQ(DepthList(tModule, 0), (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(DepthList(tModule, 1), (std::vector<uint32_t>{1}));
    EXPECT_FALSE(Link(tModule, 1, 0)) << "A to B to A";
    ASSERT_TRUE(Link(tModule, 1, 2));
    ASSERT_TRUE(Link(tModule, 0, 2));
    // Node 2 has two parents, 0 and 1. The longer path 0 -> 1 -> 2 decides, so its depth is 2
    // despite the direct link from 0.
    EXPECT_EQ(Depths(tModule, 3), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_FALSE(Link(tModule, 2, 0));
    // A refused link must leave the depths as they were.
    EXPECT_EQ(Depths(tModule, 3), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(tModule.GetNode(2)->GetIncoming().size(), 2u);
    EXPECT_EQ(tModule.GetNode(0)->GetOutgoing().size(), 2u);
    EXPECT_FALSE(Link(tModule, 0, 7)) << "an empty slot";
    EXPECT_EQ(tServices.CountReports(1), 0) << tServices.DescribeReports();
}

// Cutting 2 -> 3 leaves 0 as the one parent of 3, so 3 rises from depth 3 to 1 and takes 4 along
// from 4 to 2.
TEST(lcNodeModule, RemovingAParentLinkLowersTheDescendantsAndKeepsTheDepthLists)
{
    cTestCoreServices tServices;
    lcNodeModule tModule(MakeNode);
    for (uint32_t u = 0; u < 5; ++u)
    {
        tModule.AddNode(u);
    }
    // 0 -> 1 -> 2 -> 3 -> 4, and 0 -> 3 as a second parent of 3.
    for (uint32_t u = 0; u < 4; ++u)
    {
        ASSERT_TRUE(Link(tModule, u, u + 1));
    }
    ASSERT_TRUE(Link(tModule, 0, 3));
    EXPECT_EQ(Depths(tModule, 5), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(tModule.RemoveLink(tModule.GetNode(3), tModule.GetNode(2))); // either order
    EXPECT_EQ(Depths(tModule, 5), (std::vector<uint32_t>{0, 1, 2, 1, 2}));
    // The number of levels does not shrink; the deepest one just becomes empty.
    EXPECT_EQ(tModule.GetDepthCount(), 5u);
    EXPECT_EQ(DepthList(tModule, 1), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(DepthList(tModule, 2), (std::vector<uint32_t>{2, 4}));
    EXPECT_EQ(tModule.GetNodeCountAtDepth(4), 0u);
    EXPECT_FALSE(tModule.RemoveLink(tModule.GetNode(3), tModule.GetNode(2)));
}

// Each link is told of its removal once per end. Node 1 has three links, which makes 6 calls and 3
// destructions; the link 0 -> 3 survives and keeps node 3 at depth 1.
TEST(lcNodeModule, RemovingANodeUnlinksEachLinkTwiceAndDestroysItOnce)
{
    cTestCoreServices tServices;
    sLinkCounts sCounts;
    {
        lcNodeModule tModule(MakeNode);
        for (uint32_t u = 0; u < 4; ++u)
        {
            tModule.AddNode(u);
        }
        const uint32_t aLinks[][2] = {{0, 1}, {1, 2}, {1, 3}, {0, 3}};
        for (const auto& rLink : aLinks)
        {
            ASSERT_TRUE(tModule.AddLink(rLink[0], rLink[1], LC_NEW(cCountedLink)(&sCounts)));
        }
        tModule.RemoveNode(1);
        EXPECT_EQ(sCounts.m_iUnlinks, 6);
        EXPECT_EQ(sCounts.m_iDestroyed, 3);
        EXPECT_EQ(tModule.GetNode(1), nullptr);
        // Just slot 0 is asked for, as slot 1 is empty now.
        EXPECT_EQ(Depths(tModule, 1), (std::vector<uint32_t>{0}));
        EXPECT_EQ(tModule.GetNode(2)->GetDepth(), 0u);
        EXPECT_EQ(tModule.GetNode(3)->GetDepth(), 1u);
    }
    // The module's destruction removes the last link cleanly.
    EXPECT_EQ(sCounts.m_iUnlinks, 8);
    EXPECT_EQ(sCounts.m_iDestroyed, 4);
}

// A ladder of diamonds has 2^60 paths from its top to its bottom; a search that remembers the
// nodes it has seen answers at once and refuses the closing link without any dialog.
TEST(lcNodeModule, CycleSearchOverManyPathsIsCompleteAndQuick)
{
    cTestCoreServices tServices;
    lcNodeModule tModule(MakeNode);
    constexpr uint32_t k_LAYERS = 60;
    tModule.AddNode(0);
    for (uint32_t u = 0; u < k_LAYERS; ++u)
    {
        // Each diamond runs from node 3u over 3u + 1 and 3u + 2 to 3u + 3, which is the top of the
        // next one. That adds two levels per layer: node 180 ends at depth 120.
        const uint32_t uTop = 3 * u;
        for (uint32_t k = 1; k <= 3; ++k)
        {
            tModule.AddNode(uTop + k);
        }
        ASSERT_TRUE(Link(tModule, uTop, uTop + 1));
        ASSERT_TRUE(Link(tModule, uTop, uTop + 2));
        ASSERT_TRUE(Link(tModule, uTop + 1, uTop + 3));
        ASSERT_TRUE(Link(tModule, uTop + 2, uTop + 3));
    }
    const uint32_t uBottom = 3 * k_LAYERS;
    EXPECT_EQ(tModule.GetNode(uBottom)->GetDepth(), 2 * k_LAYERS);
    EXPECT_FALSE(Link(tModule, uBottom, 0));
    // Node 1 reaches node 179 through the whole ladder, so this link would close a cycle too.
    EXPECT_FALSE(Link(tModule, uBottom - 1, 1));
    // The same two ends as the first refused link, but pointing downwards, which closes nothing.
    EXPECT_TRUE(Link(tModule, 0, uBottom));
    EXPECT_EQ(tServices.GetReports().size(), 0u) << tServices.DescribeReports();
}
