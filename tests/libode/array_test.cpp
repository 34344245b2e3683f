/*
 * Checks how the arrays obtain, keep and release storage, using the memory manager's live block
 * count to see allocations. A heap-backed array must round its capacity up to a power of two and
 * hold on to one block until it is destroyed. A local array must stay in its built-in buffer, and
 * outgrowing that buffer must end the process, which is tested in a child process.
 */
#include "array.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "coreservices.h"
#include "lcmemorymanager.h"
#include "expectedboxes.h"

TEST(dArrayBase, GrowsByPowersOfTwoAndNeverShrinks)
{
    cTestCoreServices services;
    lcMemoryManager* mem = lcMemoryManager::g_pMemory;
    const uint32_t blocks0 = mem->GetLiveBlockCount();
    {
        dArray<int32_t> a;
        a.setSize(5);
        EXPECT_EQ(a.size, 5);
        EXPECT_EQ(a.anum, 8);
        EXPECT_EQ(mem->GetLiveBlockCount(), blocks0 + 1);
        for (int i = 0; i < 5; i++)
            a[i] = 100 + i;

        void* before = a.data;
        // Eight elements exactly fill the capacity that 5 was rounded up to, so the block must
        // stay put; 9 is the first size that needs 16.
        a.setSize(8);
        EXPECT_EQ(a.anum, 8);
        EXPECT_EQ(a.data, before) << "no reallocation within capacity";

        a.setSize(9);
        EXPECT_EQ(a.anum, 16);
        EXPECT_EQ(a.size, 9);
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(a[i], 100 + i) << "contents kept across growth";

        a.setSize(0);
        EXPECT_EQ(a.size, 0);
        EXPECT_EQ(a.anum, 16);
        EXPECT_NE(a.data, nullptr);

        a.setSize(-1);
        EXPECT_EQ(a.size, 0) << "negative size changes nothing";
        EXPECT_EQ(a.anum, 16);

        a.setSize(1);
        EXPECT_EQ(a.anum, 16);
        EXPECT_EQ(mem->GetLiveBlockCount(), blocks0 + 1);
    }
    EXPECT_EQ(mem->GetLiveBlockCount(), blocks0) << "storage released with the array";
}

TEST(dArrayBase, LocalArrayUsesItsOwnStorageUpToItsCapacity)
{
    cTestCoreServices services;
    const uint32_t blocks0 = lcMemoryManager::g_pMemory->GetLiveBlockCount();
    dLocalArray<int32_t, 4> a;
    a.setSize(4);
    EXPECT_EQ(a.data, static_cast<void*>(a.storage));
    EXPECT_EQ(lcMemoryManager::g_pMemory->GetLiveBlockCount(), blocks0);
}

TEST(dArrayBaseDeathTest, GrowingALocalArrayIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const cExpectedBoxes tBoxes("ODE INTERNAL ERROR");
    auto grow = []
    {
        dLocalArray<int32_t, 4> a;
        a.setSize(5);
    };
    EXPECT_EXIT(grow(), testing::ExitedWithCode(3),
                "ODE INTERNAL ERROR 0.*setSize\\(\\) out of space in LOCAL array");
}
