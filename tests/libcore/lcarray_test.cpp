/*
 * Pins down how lcArray grows, removes, checks indices and moves. cTestCoreServices stands first
 * in each test because the reports that refused calls send to the assert channel are read back
 * through it; a refused call leaves size and elements as they were. Contents copies the elements
 * out by index, so a whole array compares in one line.
 */
#include <gtest/gtest.h>

#include <vector>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcarray.h"

namespace
{
std::vector<int32_t> Contents(const lcArray<int32_t>& rArray)
{
    std::vector<int32_t> a;
    for (uint32_t u = 0; u < rArray.GetSize(); ++u)
    {
        a.push_back(rArray[u]);
    }
    return a;
}
} // namespace

TEST(lcArray, AddDoublesFromTwoAndReserveIsExact)
{
    cTestCoreServices tServices;
    lcArray<int32_t> a;
    // Capacity after each add: a full block doubles, so the 3rd add goes from 2 to 4, the 5th to 8
    // and the 9th to 16.
    const uint32_t aExpected[] = {2, 2, 4, 4, 8, 8, 8, 8, 16};
    for (uint32_t u = 0; u < 9; ++u)
    {
        a.Add(static_cast<int32_t>(u));
        EXPECT_EQ(a.GetCapacity(), aExpected[u]) << "after add " << u + 1;
    }
    EXPECT_EQ(a.GetSize(), 9u);
    a.Reserve(5);
    EXPECT_EQ(a.GetCapacity(), 16u);
    // Reserve takes the number as it is: 17 gives 17, where growth by adding would give 32.
    a.Reserve(17);
    EXPECT_EQ(a.GetCapacity(), 17u);
    EXPECT_EQ(Contents(a), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(lcArray, RemoveRangeKeepsOrder)
{
    cTestCoreServices tServices;
    lcArray<int32_t> a;
    for (int32_t i = 0; i < 5; ++i)
    {
        a.Add(i);
    }
    // The end index is exclusive: (1, 3) removes the elements at 1 and 2.
    a.RemoveRange(1, 3);
    EXPECT_EQ(Contents(a), (std::vector<int32_t>{0, 3, 4}));
    a.RemoveRange(2, 3);
    EXPECT_EQ(Contents(a), (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_ASSERT), 0);

    a.RemoveRange(2, 1);
    a.RemoveRange(0, 5);
    EXPECT_EQ(Contents(a), (std::vector<int32_t>{0, 3})) << "bad ranges change nothing";
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ASSERT, "_StartIndex<=_EndIndex"));
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ASSERT, "_EndIndex<=m_CurrentSize"));
}

TEST(lcArray, IndexOutsideIsReportedAndNeverTouchesTheElements)
{
    cTestCoreServices tServices;
    lcArray<int32_t> a;
    a.Add(7);
    a.Add(8);
    a[2] = 99; // refused: writes to scratch
    a[1000000] = 99;
    EXPECT_EQ(Contents(a), (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(a.GetSize(), 2u);
    // The 99s written through refused indices must not show up here, so scratch can't simply be
    // read back.
    EXPECT_EQ(a[5], 0) << "a refused index reads zero";
    EXPECT_GE(tServices.CountReports(E_ERRORCHANNEL_ASSERT), 1);
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ASSERT, "_Index<m_CurrentSize"));

    lcArray<int32_t> aEmpty;
    tServices.ClearReports();
    EXPECT_EQ(aEmpty.Last(), 0);
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ASSERT, "m_CurrentSize > 0"));
}

TEST(lcArray, EnsureIndexFillsWithZeroBytes)
{
    cTestCoreServices tServices;
    lcArray<int32_t> a;
    a.Add(5);
    a.EnsureIndex(3);
    EXPECT_EQ(Contents(a), (std::vector<int32_t>{5, 0, 0, 0}));
    a.EnsureIndex(1);
    EXPECT_EQ(a.GetSize(), 4u);
    a.RemoveAll();
    EXPECT_EQ(a.GetSize(), 0u);
    // RemoveAll keeps the block for reuse, FreeAll gives it back.
    EXPECT_EQ(a.GetCapacity(), 4u);
    a.FreeAll();
    EXPECT_EQ(a.GetCapacity(), 0u);
    EXPECT_EQ(a.GetData(), nullptr);
}

TEST(lcArray, SizeLimitIsReportedWhenDestroyed)
{
    cTestCoreServices tServices;
    {
        // The inner scope runs the destructor before the check. Index 49999 makes the size 50000,
        // the first to break the limit; 49998 below makes 49999 and passes.
        lcArray<uint8_t> a;
        a.EnsureIndex(49999);
    }
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ASSERT, "m_CurrentSize<50000"));
    tServices.ClearReports();
    {
        lcArray<uint8_t> a;
        a.EnsureIndex(49998);
    }
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_ASSERT), 0);
}

TEST(lcArray, AddingAnOwnElementSurvivesTheGrowth)
{
    cTestCoreServices tServices;
    lcArray<int64_t> a;
    a.Add(11);
    a.Add(22);
    // Two elements fill the capacity of 2, so this add is forced to grow.
    a.Add(a[0]); // the block moves while the element is copied
    ASSERT_EQ(a.GetSize(), 3u);
    EXPECT_EQ(a[2], 11);
    lcArray<int64_t> b(std::move(a));
    EXPECT_EQ(b.GetSize(), 3u);
    EXPECT_EQ(a.GetSize(), 0u);
}
