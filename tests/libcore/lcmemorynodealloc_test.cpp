#include <gtest/gtest.h>

#include "lcmemorynodealloc.h"

#include <cstdint>
#include <vector>

namespace
{
uintptr_t Address(const void* p)
{
    return reinterpret_cast<uintptr_t>(p);
}
} // namespace

// A block's nodes come out in address order once the free list is empty, and a node given back
// is taken again before the block's untouched ones.
TEST(lcMemoryNodeAlloc, NodesInAddressOrderAfterTheFreeList)
{
    lcMemoryNodeAlloc tPool;
    tPool.SetNodeSize(64);
    void* pFirst = tPool.Take(); // growth of 2
    void* pSecond = tPool.Take();
    EXPECT_EQ(Address(pSecond), Address(pFirst) + 64);
    EXPECT_EQ(tPool.GetBlockCount(), 1u);

    std::vector<void*> apNodes{tPool.Take()}; // growth of 4: a new block
    EXPECT_EQ(tPool.GetBlockCount(), 2u);
    EXPECT_EQ(tPool.GetGrowthCount(), 4u);
    apNodes.push_back(tPool.Take());
    EXPECT_EQ(Address(apNodes[1]), Address(apNodes[0]) + 64);

    tPool.Give(pFirst);
    EXPECT_EQ(tPool.Take(), pFirst); // the free list first
    void* pThird = tPool.Take();     // then where the block left off
    EXPECT_EQ(Address(pThird), Address(apNodes[1]) + 64);
    tPool.Give(pSecond);
    tPool.Give(pThird);
    EXPECT_EQ(tPool.Take(), pThird); // newest given back first
    EXPECT_EQ(tPool.Take(), pSecond);
    EXPECT_EQ(Address(tPool.Take()), Address(pThird) + 64); // the block's last node
    EXPECT_EQ(tPool.GetBlockCount(), 2u);
    tPool.Take(); // growth of 8
    EXPECT_EQ(tPool.GetBlockCount(), 3u);
    EXPECT_EQ(tPool.GetGrowthCount(), 8u);
    EXPECT_EQ(tPool.GetBytesInUse(), 7u * 64u);
    EXPECT_EQ(tPool.GetPeakBytesInUse(), 7u * 64u);
}
