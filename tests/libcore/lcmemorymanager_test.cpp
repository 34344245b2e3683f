#include <gtest/gtest.h>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcmemoryallocator.h"
#include "lcmemorymanager.h"

#include <cstring>

TEST(lcMemoryManager, AllocFreeReallocKeepData)
{
    cTestCoreServices tServices;
    lcMemoryManager& rMemory = *lcMemoryManager::g_pMemory;
    const uint32_t uLiveBefore = rMemory.GetLiveBlockCount();
    char* p = static_cast<char*>(rMemory.Alloc(40, __FILE__, __LINE__, k_ALLOCATOR_DEFAULT, k_MEMKIND_RAW));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    std::memset(p, 'x', 40);
    p = static_cast<char*>(rMemory.Realloc(p, 100000, __FILE__, __LINE__, k_ALLOCATOR_DEFAULT));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[39], 'x');
    rMemory.Free(p);
    EXPECT_EQ(rMemory.GetLiveBlockCount(), uLiveBefore);
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_MEMORY_ERROR), 0) << tServices.DescribeReports();
}
