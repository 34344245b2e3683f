#include <gtest/gtest.h>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcmemoryhashtable.h"
#include "lcmemorymanager.h"

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Headers laid out like pool nodes of one size: uStride bytes apart, 32-byte aligned.
class cHeaderRun
{
public:
    cHeaderRun(uint32_t uCount, uint32_t uStride)
        : m_uStride(uStride),
          m_pBytes(new unsigned char[static_cast<size_t>(uCount) * uStride + 32]) // untouched
    {
        const auto uBase = reinterpret_cast<uintptr_t>(m_pBytes.get());
        m_pFirst = reinterpret_cast<unsigned char*>((uBase + 31) & ~uintptr_t{31});
    }
    sMemoryBlockHeader* At(uint32_t u)
    {
        return reinterpret_cast<sMemoryBlockHeader*>(m_pFirst + static_cast<size_t>(u) * m_uStride);
    }

private:
    uint32_t m_uStride;
    std::unique_ptr<unsigned char[]> m_pBytes;
    unsigned char* m_pFirst = nullptr;
};

// The longest chain of the table.
uint32_t LongestChain(const lcMemoryHashTable& rTable)
{
    uint32_t uLongest = 0;
    for (uint32_t u = 0; u < rTable.GetBucketCount(); ++u)
    {
        uint32_t uLength = 0;
        for (const sMemoryBlockHeader* p = rTable.GetBucket(u); p != nullptr; p = p->m_pNext)
        {
            ++uLength;
        }
        uLongest = uLength > uLongest ? uLength : uLongest;
    }
    return uLongest;
}
} // namespace

// Many live blocks must not turn every removal into a long chain walk: the buckets follow the
// number of headers, and every header stays findable across each doubling.
TEST(lcMemoryHashTable, BucketsGrowWithTheHeadersAndKeepEveryOne)
{
    cTestCoreServices tServices;
    struct sCase
    {
        uint32_t m_uStride; // 64-byte nodes next to each other, pages, 64 KB nodes
        uint32_t m_uCount;
    };
    const sCase aCases[] = {{64, 40000}, {4096, 5000}, {65536, 4500}};
    for (const sCase& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_uStride);
        lcMemoryHashTable tTable;
        EXPECT_EQ(tTable.GetBucketCount(), lcMemoryHashTable::k_BUCKET_COUNT);
        cHeaderRun tRun(rCase.m_uCount, rCase.m_uStride);
        for (uint32_t u = 0; u < rCase.m_uCount; ++u)
        {
            tTable.Insert(tRun.At(u));
        }
        EXPECT_EQ(tTable.GetCount(), rCase.m_uCount);
        EXPECT_GE(tTable.GetBucketCount(), rCase.m_uCount);
        EXPECT_LE(LongestChain(tTable), 8u); // same-stride addresses still spread
        // Oldest first: the order that once walked whole chains.
        for (uint32_t u = 0; u < rCase.m_uCount; ++u)
        {
            ASSERT_TRUE(tTable.Remove(tRun.At(u))) << u;
        }
        EXPECT_EQ(tTable.GetCount(), 0u);
        EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_MEMORY_ERROR), 0);
    }
}

// Through the manager: tens of thousands of live blocks of mixed sizes keep their data and
// statistics, free in allocation order, and an unknown pointer is still reported.
TEST(lcMemoryHashTable, ManagerWithManyLiveBlocks)
{
    cTestCoreServices tServices;
    lcMemoryManager& rMemory = *lcMemoryManager::g_pMemory;
    const uint32_t uLive = rMemory.GetLiveBlockCount();
    const uint32_t uBytes = rMemory.GetCurrentBytes();
    std::vector<unsigned char*> apBlocks;
    for (uint32_t u = 0; u < 30000; ++u)
    {
        const uint32_t uSize = 1 + (u * 37) % 300 + (u % 1000 == 0 ? 70000 : 0);
        auto* p = static_cast<unsigned char*>(
            rMemory.Alloc(uSize, "many.cpp", 1, k_ALLOCATOR_DEFAULT, k_MEMKIND_RAW));
        ASSERT_NE(p, nullptr);
        std::memset(p, static_cast<int>(u & 0xFF), uSize);
        apBlocks.push_back(p);
    }
    EXPECT_EQ(rMemory.GetLiveBlockCount(), uLive + 30000);
    alignas(32) unsigned char aForeign[64] = {};
    rMemory.Free(aForeign + 32);
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_MEMORY_ERROR), 2);
    EXPECT_EQ(rMemory.GetLiveBlockCount(), uLive + 30000);
    for (uint32_t u = 0; u < apBlocks.size(); ++u)
    {
        ASSERT_EQ(apBlocks[u][0], static_cast<unsigned char>(u & 0xFF));
        rMemory.Free(apBlocks[u]);
    }
    EXPECT_EQ(rMemory.GetLiveBlockCount(), uLive);
    EXPECT_EQ(rMemory.GetCurrentBytes(), uBytes);
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_MEMORY_ERROR), 2);
}
