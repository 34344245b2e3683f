/*
 * Exercises the memory manager through its public calls and then looks behind the returned
 * pointers at the 32-byte header in front of each block. A request travels from the manager to an
 * allocator and on to a pool of fixed-size nodes, or to the C heap when it is too big. Tests
 * compare pool bytes, allocator counters and live block counts before and after, because the
 * services hold blocks of their own. Errors are observed as reports recorded by the test services.
 * The fixture brings the services up for each test; the leak test builds and destroys its own
 * globals instead.
 */
#include <gtest/gtest.h>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcmemextern.h"
#include "lcmemoryallocator.h"
#include "lcmemoryhashtable.h"
#include "lcmemorymanager.h"
#include "lcstlallocator.h"

#include <cstring>
#include <thread>
#include <vector>

namespace
{
// The header ends exactly where the user data starts, so p must be the pointer the manager
// returned, not one inside the block.
const sMemoryBlockHeader* HeaderOf(const void* p)
{
    return reinterpret_cast<const sMemoryBlockHeader*>(static_cast<const unsigned char*>(p) - 32);
}

// The line sits in bits 6 to 18 of the flags, 13 bits wide, so values run from 0 to 8191.
uint32_t LineOf(const void* p)
{
    return (HeaderOf(p)->m_uFlags >> 6) & 0x1FFFu;
}

// Bits 4 and 5 hold the kind; the four bits below them hold the allocator index.
uint32_t KindOf(const void* p)
{
    return (HeaderOf(p)->m_uFlags >> 4) & 0x3u;
}

// The services are a member, so they are complete before SetUp runs and the baseline taken there
// includes their own blocks. Each test then sees pool figures that start at zero.
class lcMemoryManagerTest : public ::testing::Test
{
protected:
    lcMemoryManager& Memory() { return *lcMemoryManager::g_pMemory; }
    const lcMemoryAllocator& Allocator(uint32_t uIndex) { return *Memory().GetAllocator(uIndex); }
    // Bytes in use in a pool of the Default Allocator beyond those of the services themselves.
    uint32_t PoolBytes(uint32_t uPool)
    {
        // Unsigned subtraction: a pool that fell below its baseline would show up as a huge
        // number, not as a negative one.
        return AbsolutePoolBytes(uPool) - m_aBasePoolBytes[uPool];
    }
    uint32_t AbsolutePoolBytes(uint32_t uPool)
    {
        return Allocator(k_ALLOCATOR_DEFAULT).GetPool(uPool).GetBytesInUse();
    }
    void* Raw(uint32_t uSize, int32_t iLine = 1)
    {
        return Memory().Alloc(uSize, "raw.cpp", iLine, k_ALLOCATOR_DEFAULT, k_MEMKIND_RAW);
    }

    cTestCoreServices m_tServices;
    uint32_t m_aBasePoolBytes[lcMemoryAllocator::k_POOL_COUNT] = {};

    void SetUp() override
    {
        for (uint32_t k = 0; k < lcMemoryAllocator::k_POOL_COUNT; ++k)
        {
            m_aBasePoolBytes[k] = AbsolutePoolBytes(k);
        }
    }
};

// Pairs a requested size, without the header, with the pool expected to serve it.
struct sSizeClassCase
{
    uint32_t m_uSize;
    int32_t m_iPool; // -1: C heap
};

// Sizes sit on both sides of the class limits. Pool k has nodes of 32 << k bytes and the header
// takes 32 of them: 32 + 32 = 64 fits pool 1, 33 + 32 = 65 needs pool 2, and 65505 + 32 = 65537
// exceeds the largest node.
constexpr sSizeClassCase k_SIZE_CLASSES[] = {
    {0, 0},                                         // header only: the 32-byte node
    {1, 1},      {32, 1},     {33, 2},              // 65 bytes with the header: 128
    {40, 2},     {96, 2},     {97, 3}, {65504, 11}, // 65,536 exactly
    {65505, -1}, {70000, -1},
};

// Keeps a count of living instances in an int owned by the test, which must outlive the object.
// The virtual destructor lets a delete through this base run the derived one.
class cCountingObject
{
public:
    explicit cCountingObject(int* pLive) : m_pLive(pLive) { ++*m_pLive; }
    virtual ~cCountingObject() { --*m_pLive; }

private:
    int* m_pLive;
};

// A second base puts the derived object's address apart from the base pointer.
class cOtherBase
{
public:
    virtual ~cOtherBase() = default;
    int m_iPadding = 0;
};

// The order of the bases matters: cOtherBase comes first, so the cCountingObject part starts at an
// offset inside the object.
class cDerivedObject : public cOtherBase, public cCountingObject
{
public:
    explicit cDerivedObject(int* pLive) : cCountingObject(pLive) {}
    char m_aPayload[100] = {};
};
} // namespace

// Checks the class twice: as computed by GetSizeClass, and as seen in the pool whose byte count
// moves when a block of that size is taken.
TEST_F(lcMemoryManagerTest, SizeClassesChooseTheSmallestFittingNode)
{
    for (const sSizeClassCase& rCase : k_SIZE_CLASSES)
    {
        SCOPED_TRACE(rCase.m_uSize);
        EXPECT_EQ(lcMemoryManager::GetSizeClass(rCase.m_uSize), rCase.m_iPool);
        uint32_t aBefore[lcMemoryAllocator::k_POOL_COUNT];
        for (uint32_t k = 0; k < lcMemoryAllocator::k_POOL_COUNT; ++k)
        {
            aBefore[k] = PoolBytes(k);
        }
        void* p = Raw(rCase.m_uSize);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        // Filling the full requested size would overwrite whatever follows if the node were too
        // small.
        std::memset(p, 0xAB, rCase.m_uSize);
        for (uint32_t k = 0; k < lcMemoryAllocator::k_POOL_COUNT; ++k)
        {
            // A pool counts whole nodes, so 40 bytes add 32 << 2 = 128. For the C heap the index
            // is -1, which matches no k, and every pool must stay unchanged.
            const uint32_t uExpected = static_cast<int32_t>(k) == rCase.m_iPool ? 32u << k : 0u;
            EXPECT_EQ(PoolBytes(k) - aBefore[k], uExpected) << "pool " << k;
        }
        Memory().Free(p);
        for (uint32_t k = 0; k < lcMemoryAllocator::k_POOL_COUNT; ++k)
        {
            EXPECT_EQ(PoolBytes(k), aBefore[k]) << "pool " << k;
        }
    }
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_MEMORY_ERROR), 0)
        << m_tServices.DescribeReports();
}

// The growth doubles each time the pool runs out: blocks of 2, 4, 8 and 16 nodes give totals of 2,
// 6, 14 and 30. Hence the 3rd, 7th and 15th allocations each obtain a new block.
TEST_F(lcMemoryManagerTest, PoolsGrowByTwoFourThenEight)
{
    const lcMemoryNodeAlloc& rPool =
        Allocator(k_ALLOCATOR_DEFAULT).GetPool(9); // 16 KB nodes, unused
    ASSERT_EQ(rPool.GetBlockCount(), 0u);
    std::vector<void*> apBlocks;
    struct sStep
    {
        uint32_t m_uAllocations; // total after this step
        uint32_t m_uBlocks;      // C-heap blocks obtained
        uint32_t m_uGrowth;      // nodes of the last growth
    };
    const sStep aSteps[] = {{1, 1, 2}, {2, 1, 2},  {3, 2, 4},  {6, 2, 4},
                            {7, 3, 8}, {14, 3, 8}, {15, 4, 16}};
    for (const sStep& rStep : aSteps)
    {
        while (apBlocks.size() < rStep.m_uAllocations)
        {
            // 10000 + 32 = 10032 bytes do not fit 8192, so each request takes a 16384-byte node of
            // pool 9.
            apBlocks.push_back(Raw(10000));
        }
        SCOPED_TRACE(rStep.m_uAllocations);
        EXPECT_EQ(rPool.GetBlockCount(), rStep.m_uBlocks);
        EXPECT_EQ(rPool.GetGrowthCount(), rStep.m_uGrowth);
    }
    for (void* p : apBlocks)
    {
        Memory().Free(p);
    }
    // Freed nodes are reused: the pool does not grow again.
    for (int i = 0; i < 14; ++i)
    {
        apBlocks[i] = Raw(10000);
    }
    EXPECT_EQ(rPool.GetBlockCount(), 4u);
    // The peak stays at the 15 nodes held earlier, although 14 are in use now.
    EXPECT_EQ(rPool.GetPeakBytesInUse(), 15u * 16384u);
    for (int i = 0; i < 14; ++i)
    {
        Memory().Free(apBlocks[i]);
    }
}

// Whether a block moves depends on the node it owns, not on its current size. The block starts at
// 40 + 32 = 72 bytes, in a node of 128, and stays there for every size up to 96.
TEST_F(lcMemoryManagerTest, ReallocStaysInItsNodeUntilTheClassGrows)
{
    char* p = static_cast<char*>(Raw(40)); // 128-byte node
    for (int i = 0; i < 40; ++i)
    {
        p[i] = static_cast<char>(i);
    }
    // 20 bytes (64-byte class) and 90 bytes (same class) keep the node. After shrinking to
    // 20 the block still owns its 128-byte node, so growing back to 90 does not move it.
    for (const uint32_t uNewSize : {20u, 90u, 40u})
    {
        SCOPED_TRACE(uNewSize);
        char* q = static_cast<char*>(
            Memory().Realloc(p, uNewSize, "realloc.cpp", 7, k_ALLOCATOR_DEFAULT));
        EXPECT_EQ(q, p);
        // The header follows the new size while the pool figures below keep counting the original
        // 128-byte node.
        EXPECT_EQ(HeaderOf(q)->m_uSize, uNewSize);
        EXPECT_EQ(PoolBytes(1), 0u);
        EXPECT_EQ(PoolBytes(2), 128u);
    }
    // 100 bytes need the 256-byte class: moved, header and the first 40 bytes copied.
    char* q = static_cast<char*>(Memory().Realloc(p, 100, "realloc.cpp", 8, k_ALLOCATOR_DEFAULT));
    EXPECT_NE(q, p);
    for (int i = 0; i < 40; ++i)
    {
        ASSERT_EQ(q[i], static_cast<char>(i)) << i;
    }
    // A move takes over the file and line of the Realloc call; the kind is carried along from the
    // old block.
    EXPECT_EQ(HeaderOf(q)->m_uSize, 100u);
    EXPECT_STREQ(HeaderOf(q)->m_pFile, "realloc.cpp");
    EXPECT_EQ(LineOf(q), 8u);
    EXPECT_EQ(KindOf(q), k_MEMKIND_RAW);
    EXPECT_EQ(PoolBytes(2), 0u); // the old node went back to its own pool
    EXPECT_EQ(PoolBytes(3), 256u);

    // Shrunk in place, then freed: the node returns to the pool it came from.
    q = static_cast<char*>(Memory().Realloc(q, 1, "realloc.cpp", 9, k_ALLOCATOR_DEFAULT));
    // The size is now 1, which by itself would mean pool 1 (33 bytes, a 64-byte node). Free must
    // still find pool 3, where the 256-byte node belongs; both pools are checked for that.
    Memory().Free(q);
    EXPECT_EQ(PoolBytes(1), 0u);
    EXPECT_EQ(PoolBytes(3), 0u);
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_MEMORY_ERROR), 0)
        << m_tServices.DescribeReports();
}

// Covers three paths of Realloc: heap to heap, heap to pool, and a null pointer, which acts as a
// fresh raw allocation.
TEST_F(lcMemoryManagerTest, ReallocOfHeapBlocksAndNull)
{
    unsigned char* p = static_cast<unsigned char*>(Raw(70000));
    for (uint32_t i = 0; i < 70000; ++i)
    {
        // The factor 7 is odd, so the pattern repeats after 256 bytes and a copy shifted by less
        // than that is noticed.
        p[i] = static_cast<unsigned char>(i * 7);
    }
    unsigned char* q =
        static_cast<unsigned char*>(Memory().Realloc(p, 69000, "r.cpp", 1, k_ALLOCATOR_DEFAULT));
    // The pointer is not compared with p, because the C heap may shrink in place or move the
    // block.
    ASSERT_NE(q, nullptr);
    for (uint32_t i = 0; i < 69000; ++i)
    {
        ASSERT_EQ(q[i], static_cast<unsigned char>(i * 7)) << i;
    }
    // A heap block shrinking into the pool range moves into a node.
    unsigned char* r =
        static_cast<unsigned char*>(Memory().Realloc(q, 100, "r.cpp", 2, k_ALLOCATOR_DEFAULT));
    EXPECT_EQ(PoolBytes(3), 256u);
    // Byte 99 is the last one kept; a copy that stopped short would miss it. Its value is 693
    // modulo 256 = 181.
    EXPECT_EQ(r[99], static_cast<unsigned char>(99 * 7));
    Memory().Free(r);

    void* pNew = Memory().Realloc(nullptr, 50, "r.cpp", 3, k_ALLOCATOR_DEFAULT);
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(KindOf(pNew), k_MEMKIND_RAW);
    EXPECT_EQ(HeaderOf(pNew)->m_uSize, 50u);
    Memory().Free(pNew);
}

TEST_F(lcMemoryManagerTest, HeaderRecordsSourceKindSerialAndLineModulo8192)
{
    const uint32_t uCounter = Allocator(k_ALLOCATOR_STRING).GetAllocationCounter();
    void* p = Memory().Alloc(10, "source.cpp", 8200, k_ALLOCATOR_STRING, k_MEMKIND_OBJECT);
    const sMemoryBlockHeader* pHeader = HeaderOf(p);
    EXPECT_EQ(pHeader->m_uSize, 10u);
    EXPECT_STREQ(pHeader->m_pFile, "source.cpp");
    EXPECT_EQ(pHeader->m_uSerial, uCounter);
    EXPECT_EQ(pHeader->m_uFlags & 0xFu, k_ALLOCATOR_STRING);
    EXPECT_EQ(KindOf(p), k_MEMKIND_OBJECT);
    EXPECT_EQ(LineOf(p), 8u);
    // The bits above the line must stay clear, which shows that the oversized line did not spill
    // over.
    EXPECT_EQ(pHeader->m_uFlags >> 19, 0u);
    Memory().Free(p);

    // 8191 sets every line bit, so a change of kind that touched its neighbours would be visible.
    void* q = Raw(10, 8191);
    EXPECT_EQ(LineOf(q), 8191u);
    EXPECT_EQ(KindOf(q), k_MEMKIND_RAW);
    Memory().SetObjectKind(q);
    EXPECT_EQ(KindOf(q), k_MEMKIND_OBJECT);
    EXPECT_EQ(LineOf(q), 8191u);
    Memory().Free(q);
}

// The two levels count differently: the allocator adds the 32-byte header (100 + 32 = 132), the
// manager counts the requested 100. Neither counts the 256-byte node.
TEST_F(lcMemoryManagerTest, StatisticsReturnAfterFreeAndKeepPeaks)
{
    const lcMemoryAllocator& rDefault = Allocator(k_ALLOCATOR_DEFAULT);
    const uint32_t uBytes = rDefault.GetCurrentBytes();
    const uint32_t uBlocks = rDefault.GetCurrentBlocks();
    const uint32_t uCounter = rDefault.GetAllocationCounter();
    const uint32_t uPeakBytes = rDefault.GetPeakBytes();
    const uint32_t uPeakBlocks = rDefault.GetPeakBlocks();
    const uint32_t uManagerBytes = Memory().GetCurrentBytes();

    void* p = Raw(100);
    EXPECT_EQ(rDefault.GetCurrentBytes(), uBytes + 132);
    EXPECT_EQ(Memory().GetCurrentBytes(), uManagerBytes + 100); // headers not counted
    Memory().Free(p);

    EXPECT_EQ(rDefault.GetCurrentBytes(), uBytes);
    EXPECT_EQ(rDefault.GetCurrentBlocks(), uBlocks);
    // The allocation counter is not lowered by Free, so it can serve as a source of serials.
    EXPECT_EQ(rDefault.GetAllocationCounter(), uCounter + 1);
    // Peaks are compared with >= because the services may already have reached a higher one before
    // this test.
    EXPECT_GE(rDefault.GetPeakBytes(), uPeakBytes);
    EXPECT_GE(rDefault.GetPeakBytes(), uBytes + 132);
    EXPECT_GE(rDefault.GetPeakBlocks(), uPeakBlocks);
    EXPECT_GE(rDefault.GetPeakBlocks(), uBlocks + 1);
    EXPECT_EQ(Memory().GetCurrentBytes(), uManagerBytes);
    EXPECT_GE(Memory().GetPeakBytes(), uManagerBytes + 100);
}

// Free and Realloc look a pointer up before using it, so an unknown one leads to reports and
// leaves counters and memory alone.
TEST_F(lcMemoryManagerTest, UnknownPointerIsReportedTwiceAndNothingFreed)
{
    alignas(16) unsigned char aForeign[64] = {};
    void* pKnown = Raw(16);
    const uint32_t uLive = Memory().GetLiveBlockCount();
    const uint32_t uBytes = Memory().GetCurrentBytes();
    // The first address has room for a header in front of it inside aForeign. The second is where
    // the data of the node after pKnown would start: 16 + 32 = 48 bytes take a 64-byte node. It is
    // aligned like a real block but was not handed out.
    void* apUnknown[] = {aForeign + 32, static_cast<unsigned char*>(pKnown) + 64};
    for (void* pUnknown : apUnknown)
    {
        m_tServices.ClearReports();
        Memory().Free(pUnknown);
        EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_MEMORY_ERROR), 2)
            << m_tServices.DescribeReports();
        EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_MEMORY_ERROR, "not found in hash map..."));
        EXPECT_EQ(Memory().Realloc(pUnknown, 8, "x.cpp", 1, k_ALLOCATOR_DEFAULT), nullptr);
        // Reports add up: two from Free and two more from Realloc.
        EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_MEMORY_ERROR), 4);
        EXPECT_EQ(Memory().GetLiveBlockCount(), uLive);
        EXPECT_EQ(Memory().GetCurrentBytes(), uBytes);
    }
    for (unsigned char c : aForeign)
    {
        ASSERT_EQ(c, 0); // never written
    }
    Memory().Free(pKnown);
}

// 0xFFFFFFF0 + 32 wraps to 16 in 32 bits, which would look like a request for the smallest node.
TEST_F(lcMemoryManagerTest, RequestsThatCannotBeServedAreReported)
{
    const uint32_t uBlocks = Allocator(k_ALLOCATOR_DEFAULT).GetCurrentBlocks();
    // Adding the header would wrap 32 bits: refused instead of served from a tiny node.
    EXPECT_EQ(Raw(0xFFFFFFF0u), nullptr);
    EXPECT_TRUE(
        m_tServices.HasReport(E_ERRORCHANNEL_MEMORY_ERROR, "Problem allocating 4294967280 bytes"))
        << m_tServices.DescribeReports();
    // The counters keep the failed request.
    EXPECT_EQ(Allocator(k_ALLOCATOR_DEFAULT).GetCurrentBlocks(), uBlocks + 1);

    // A failed move keeps the old block as it was.
    m_tServices.ClearReports();
    char* p = static_cast<char*>(Raw(10));
    std::strcpy(p, "kept");
    // The null result must not replace p, which stays a live block that the caller still has to
    // free.
    EXPECT_EQ(Memory().Realloc(p, 0xFFFFFFF0u, "x.cpp", 1, k_ALLOCATOR_DEFAULT), nullptr);
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_MEMORY_ERROR), 1);
    EXPECT_STREQ(p, "kept");
    EXPECT_EQ(HeaderOf(p)->m_uSize, 10u);
    Memory().Free(p);
    // The count is unchanged after Free, so the old block was still registered after the failed
    // move.
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_MEMORY_ERROR), 1)
        << m_tServices.DescribeReports();
}

// An allocator's index is its place in the order of registration, and callers pass that index to
// Alloc. The three built-in ones therefore have to come first and in this order.
TEST_F(lcMemoryManagerTest, AllocatorsAreRegisteredInOrder)
{
    ASSERT_EQ(Memory().GetAllocatorCount(), 3u);
    EXPECT_STREQ(Allocator(0).GetName(), "Default Allocator");
    EXPECT_STREQ(Allocator(1).GetName(), "STL Allocator");
    EXPECT_STREQ(Allocator(2).GetName(), "String Allocator");
    lcMemoryAllocator* pPackets = new lcMemoryAllocator;
    EXPECT_STREQ(pPackets->GetName(), "!Unnamed allocator!");
    pPackets->SetName("Network packet");
    EXPECT_EQ(Memory().AddAllocator(pPackets), 3u);
    void* p = Memory().Alloc(20, "net.cpp", 1, 3, k_MEMKIND_RAW);
    EXPECT_EQ(HeaderOf(p)->m_uFlags & 0xFu, 3u);
    EXPECT_EQ(Allocator(3).GetCurrentBlocks(), 1u);
    Memory().Free(p);
    EXPECT_EQ(Allocator(3).GetCurrentBlocks(), 0u);

    // The header has room for 16 allocators; a 17th is refused.
    for (uint32_t u = 4; u < 16; ++u)
    {
        EXPECT_EQ(Memory().AddAllocator(new lcMemoryAllocator("extra")), u);
    }
    // The four index bits hold 0 to 15. A refused allocator yields the default's index, which is
    // still usable for Alloc; the report is what tells the caller about the refusal.
    EXPECT_EQ(Memory().AddAllocator(new lcMemoryAllocator("one too many")), k_ALLOCATOR_DEFAULT);
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_MEMORY_ERROR, "one too many"));
    EXPECT_EQ(Memory().GetAllocatorCount(), 16u);
}

// The macros add construction, destruction and clearing of the pointer to the plain calls.
// Clearing makes a second LC_DELETE or LC_FREE harmless.
TEST_F(lcMemoryManagerTest, MacrosConstructDestroyAndClear)
{
    int iLive = 0;
    cCountingObject* pObject = new cDerivedObject(&iLive); // plain heap: not ours
    delete pObject;

    const uint32_t uLive = Memory().GetLiveBlockCount();
    cCountingObject* pBase = LC_NEW(cDerivedObject)(&iLive);
    ASSERT_NE(pBase, nullptr);
    EXPECT_EQ(iLive, 1);
    EXPECT_EQ(Memory().GetLiveBlockCount(), uLive + 1);
    // dynamic_cast to void* gives the start of the complete object, where the header lies directly
    // in front. pBase itself points further inside, so HeaderOf(pBase) would read the wrong bytes.
    EXPECT_EQ(KindOf(dynamic_cast<void*>(pBase)), k_MEMKIND_OBJECT);
    LC_DELETE(pBase); // through the base pointer: the whole block is found
    EXPECT_EQ(pBase, nullptr);
    EXPECT_EQ(iLive, 0);
    LC_DELETE(pBase); // null-safe
    EXPECT_EQ(Memory().GetLiveBlockCount(), uLive);

    char* pBuffer = static_cast<char*>(LC_ALLOC(10));
    // From 42 bytes with the header to 5032 the class changes, so the block moves and the result
    // must be assigned back. LC_REALLOC keeps the pointer type, hence no cast.
    pBuffer = LC_REALLOC(pBuffer, 5000);
    EXPECT_EQ(HeaderOf(pBuffer)->m_uSize, 5000u);
    LC_FREE(pBuffer);
    EXPECT_EQ(pBuffer, nullptr);
    LC_FREE(pBuffer);
    EXPECT_EQ(Memory().GetLiveBlockCount(), uLive);
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_MEMORY_ERROR), 0)
        << m_tServices.DescribeReports();
}

// The inner scope ends the vector's life before its allocator is checked for leftovers.
TEST_F(lcMemoryManagerTest, StlAllocatorAndExternHooksUseTheirAllocators)
{
    {
        std::vector<int, lcStlAllocator<int>> aValues;
        for (int i = 0; i < 1000; ++i)
        {
            aValues.push_back(i);
        }
        // One block remains however often the vector grew, since each old buffer is given back
        // after the move.
        EXPECT_EQ(Allocator(k_ALLOCATOR_STL).GetCurrentBlocks(), 1u);
        EXPECT_EQ(aValues[999], 999);
    }
    EXPECT_EQ(Allocator(k_ALLOCATOR_STL).GetCurrentBlocks(), 0u);

    void* p = lcMemExternAlloc(64);
    ASSERT_NE(p, nullptr);
    // The hook has no caller position to record, so it stamps a fixed name and line.
    EXPECT_STREQ(HeaderOf(p)->m_pFile, "lcmemextern");
    EXPECT_EQ(LineOf(p), 11u);
    EXPECT_EQ(KindOf(p), k_MEMKIND_RAW);
    lcMemExternFree(p);
    lcMemExternFree(nullptr);
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_MEMORY_ERROR), 0)
        << m_tServices.DescribeReports();
}

// Both threads share one allocator and its pools. Each frees its oldest block on every third
// round, so takes and returns interleave: 667 of the 2000 blocks go back in the loop, the other
// 1333 at the end.
TEST_F(lcMemoryManagerTest, ThreadsAllocateConcurrently)
{
    const uint32_t uLive = Memory().GetLiveBlockCount();
    auto Work = [this](int iSeed)
    {
        std::vector<unsigned char*> apBlocks;
        for (int i = 0; i < 2000; ++i)
        {
            const uint32_t uSize = static_cast<uint32_t>((i * 37 + iSeed) % 3000);
            unsigned char* p = static_cast<unsigned char*>(Raw(uSize));
            std::memset(p, iSeed, uSize);
            apBlocks.push_back(p);
            if (i % 3 == 0)
            {
                Memory().Free(apBlocks.front());
                apBlocks.erase(apBlocks.begin());
            }
        }
        for (unsigned char* p : apBlocks)
        {
            Memory().Free(p);
        }
    };
    std::thread tFirst(Work, 1);
    std::thread tSecond(Work, 2);
    tFirst.join();
    tSecond.join();
    // The counters are read after both joins, when no thread changes them.
    EXPECT_EQ(Memory().GetLiveBlockCount(), uLive);
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_MEMORY_ERROR), 0);
}

// A plain TEST, because the globals must be destroyed inside the test for the leak to be reported.
TEST(lcMemoryManager, LeakAtTeardownIsReportedWithFileAndLine)
{
    // Channels 5 and 6 keep their own callbacks here; record them to see what was said.
    static std::vector<sTestReport> s_aLeaks;
    // The vector is static so that the callback needs no capture and converts to a function
    // pointer. It outlives a single run, so it is emptied first.
    s_aLeaks.clear();
    const lcErrorCallback pRecord = [](const lcErrorReport& rReport) -> int32_t
    {
        s_aLeaks.push_back(sTestReport{rReport.m_pChannel->m_iId, rReport.m_aMessage,
                                       rReport.m_pFile, rReport.m_iLine, ""});
        return 0;
    };
    lcGlobals* pGlobals = new lcGlobals;
    // Both channels must be redirected before the teardown, which is when they are used.
    pGlobals->SetChannel(E_ERRORCHANNEL_LEAK_REPORT, pRecord, "MEMORY LEAK REPORT");
    pGlobals->SetChannel(E_ERRORCHANNEL_LEAK, pRecord, "MEMORY LEAK");
    void* pLeaked = lcMemoryManager::g_pMemory->Alloc(77, "leaky/file.cpp", 4321,
                                                      k_ALLOCATOR_DEFAULT, k_MEMKIND_RAW);
    ASSERT_NE(pLeaked, nullptr);
    delete pGlobals;

    ASSERT_EQ(s_aLeaks.size(), 2u);
    EXPECT_EQ(s_aLeaks[0].m_iChannel, E_ERRORCHANNEL_LEAK_REPORT);
    EXPECT_NE(s_aLeaks[0].m_sMessage.find("1 blocks still allocated (77 bytes)"), std::string::npos)
        << s_aLeaks[0].m_sMessage;
    EXPECT_EQ(s_aLeaks[1].m_iChannel, E_ERRORCHANNEL_LEAK);
    EXPECT_EQ(s_aLeaks[1].m_sFile, "leaky/file.cpp");
    EXPECT_EQ(s_aLeaks[1].m_iLine, 4321);
    EXPECT_NE(s_aLeaks[1].m_sMessage.find("leaky/file.cpp(4321) : 77 bytes"), std::string::npos)
        << s_aLeaks[1].m_sMessage;
    EXPECT_EQ(g_pGlobals, nullptr);
    EXPECT_EQ(lcMemoryManager::g_pMemory, nullptr);
}
