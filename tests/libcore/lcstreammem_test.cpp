/*
 * Pins down the position and size rules of the memory stream: where a seek may land, how a write
 * past the end behaves in a fixed and in a growing stream, and how reads run out. The third
 * argument of Open selects growth. A fixed stream cuts the write and returns the shorter count,
 * while a growing one extends its size and position together.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcstreammem.h"

TEST(lcStreamMem, SeekBounds)
{
    cTestCoreServices tServices;
    lcStreamMem s;
    s.Open(10, 0, false);
    struct sCase
    {
        int32_t m_iOffset;
        int32_t m_iOrigin;
        bool m_bOk;
        int32_t m_iPosition;
    };
    // The cases share one 10-byte stream, so each relative seek starts where the case before
    // ended: 7 + 2 is 9, another 2 would be 11 and is refused without moving, and -9 returns to 0.
    // Position 10, just past the last byte, is allowed. The unknown origin 5 is accepted and leads
    // to 0.
    const sCase aCases[] = {
        {4, 0, true, 4}, {0, 5, true, 0},  {11, 0, false, 0}, {10, 0, true, 10}, {-3, 2, true, 7},
        {2, 1, true, 9}, {2, 1, false, 9}, {-9, 1, true, 0},  {-1, 0, false, 0}, {1, 2, false, 0},
    };
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_iOffset << " from " << c.m_iOrigin);
        EXPECT_EQ(s.Seek(c.m_iOffset, c.m_iOrigin), c.m_bOk);
        EXPECT_EQ(s.Tell(), c.m_iPosition);
    }
}

TEST(lcStreamMem, WritePastTheEndIsCutOrGrowsExactly)
{
    cTestCoreServices tServices;
    const uint8_t aEight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    lcStreamMem sFixed;
    sFixed.Open(10, 0, false);
    sFixed.Seek(6, 0);
    EXPECT_EQ(sFixed.Write(aEight, 8), 4u);
    EXPECT_EQ(sFixed.Size(), 10u);
    EXPECT_EQ(sFixed.Write(aEight, 8), 0u);
    EXPECT_EQ(std::memcmp(sFixed.GetBuffer() + 6, aEight, 4), 0);

    lcStreamMem sGrowing;
    sGrowing.Open(10, 0, true);
    sGrowing.Seek(6, 0);
    // Writing 8 bytes at position 6 needs 14, so the size becomes 14 with no rounding up.
    EXPECT_EQ(sGrowing.Write(aEight, 8), 8u);
    EXPECT_EQ(sGrowing.Size(), 14u);
    EXPECT_EQ(sGrowing.Tell(), 14);
    EXPECT_EQ(std::memcmp(sGrowing.GetBuffer() + 6, aEight, 8), 0);

    lcStreamMem sEmpty;
    sEmpty.Open(0, 0, true);
    EXPECT_EQ(sEmpty.Size(), 0u);
    EXPECT_EQ(sEmpty.Write(aEight, 3), 3u);
    EXPECT_EQ(sEmpty.Size(), 3u) << "the first write allocates exactly the bytes written";
}

TEST(lcStreamMem, ReadStopsAtTheEnd)
{
    cTestCoreServices tServices;
    lcStreamMem s;
    s.Open(0, 0, true);
    s.Write("abcdef", 6);
    s.Seek(0, 0);
    char aOut[8] = {};
    EXPECT_EQ(s.Read(aOut, 4), 4u);
    EXPECT_EQ(s.Read(aOut + 4, 4), 2u);
    EXPECT_STREQ(aOut, "abcdef");
    EXPECT_EQ(s.Read(aOut, 4), 0u);
    s.Close();
    EXPECT_EQ(s.Size(), 0u);
    EXPECT_EQ(s.Read(aOut, 4), 0u);
    EXPECT_EQ(s.m_eMode, lcStream::E_IO_MODE_NONE) << "open and close leave the mode alone";
}
