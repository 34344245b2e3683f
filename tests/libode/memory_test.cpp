/*
 * Checks the library's allocation calls against the live block count of the memory manager, then
 * the text of its messages and its fatal error path. The allocation test needs the services alive
 * throughout, as the manager it queries comes from them.
 */
#include "memory.h"

#include <gtest/gtest.h>

#include "coreservices.h"
#include "lcmemorymanager.h"
#include "expectedboxes.h"

TEST(dAlloc, BlocksComeFromTheMemoryManager)
{
    cTestCoreServices services;
    lcMemoryManager* mem = lcMemoryManager::g_pMemory;
    const uint32_t blocks0 = mem->GetLiveBlockCount();
    void* p = dAlloc(100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(mem->GetLiveBlockCount(), blocks0 + 1);
    memset(p, 0xAB, 100);
    // Growing must release the old block if the contents move, so the live count stays one above
    // the start.
    p = dRealloc(p, 100, 5000);
    ASSERT_NE(p, nullptr);
    // Byte 99 is the last one of the old block.
    EXPECT_EQ(static_cast<unsigned char*>(p)[99], 0xAB) << "contents kept";
    EXPECT_EQ(mem->GetLiveBlockCount(), blocks0 + 1);
    dFree(p, 5000);
    EXPECT_EQ(mem->GetLiveBlockCount(), blocks0);

    // A null pointer reallocates as a fresh block.
    p = dRealloc(nullptr, 0, 16);
    ASSERT_NE(p, nullptr);
    dFree(p, 16);
}

TEST(dMessage, WritesTheNumberedLineOnStandardError)
{
    struct sCase
    {
        int m_iNum;
        const char* m_pExpected;
    };
    const sCase cases[] = {
        {0, "\nODE Message: warning: destroying world containing grouped joints\n"},
        {3, "\nODE Message 3: warning: destroying world containing grouped joints\n"},
    };
    for (const sCase& c : cases)
    {
        // Captured anew for each case, so outputs do not mix. Number 0 is left out of the printed
        // line.
        testing::internal::CaptureStderr();
        dMessage(c.m_iNum, "warning: %s", "destroying world containing grouped joints");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.m_pExpected);
    }
}

TEST(dDebugDeathTest, ShowsTheBoxAndEndsAbnormally)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const cExpectedBoxes tBoxes("ODE INTERNAL ERROR");
    EXPECT_EXIT(dDebug(7, "broken %s %d", "invariant", 42), testing::ExitedWithCode(3),
                "ODE INTERNAL ERROR 7.*broken invariant 42");
}
