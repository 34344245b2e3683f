/*
 * Checks the string and array serializers against in-memory streams, byte by byte. The same call
 * serves both directions: the stream's mode decides whether a value is written out or filled in,
 * so m_eMode is set after Open and before the first transfer. Fill prepares a stream for reading
 * and Bytes copies out what a write left behind. The services object collects reports and is built
 * first in each test, so it outlives the streams and strings.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcserialize.h"
#include "lcstreammem.h"
#include "lcstring.h"

namespace
{
// Copies straight into the buffer instead of calling Write, so the position stays at the start for
// the read that follows. An empty vector skips the copy, since its data pointer may be null.
void Fill(lcStreamMem& rStream, const std::vector<uint8_t>& aBytes)
{
    rStream.Open(static_cast<uint32_t>(aBytes.size()), 0, false);
    if (!aBytes.empty())
    {
        std::memcpy(rStream.GetBuffer(), aBytes.data(), aBytes.size());
    }
    rStream.m_eMode = lcStream::E_IO_MODE_READ;
}

std::vector<uint8_t> Bytes(lcStreamMem& rStream)
{
    return std::vector<uint8_t>(rStream.GetBuffer(), rStream.GetBuffer() + rStream.Size());
}
} // namespace

TEST(lcSerialize, StringFormatBothWays)
{
    cTestCoreServices tServices;
    lcStreamMem sOut;
    sOut.Open(0, 0, true);
    sOut.m_eMode = lcStream::E_IO_MODE_WRITE;
    lcStringAlloc sText = lcStringAlloc::FromLiteral("abc");
    EXPECT_TRUE(SerializeString(sOut, sText));
    EXPECT_EQ(Bytes(sOut), (std::vector<uint8_t>{3, 'a', 'b', 'c', 0}));

    lcStreamMem sIn;
    Fill(sIn, {3, 'a', 'b', 'c', 0});
    lcStringAlloc sRead;
    EXPECT_TRUE(SerializeString(sIn, sRead));
    EXPECT_STREQ(sRead.GetText(), "abc");
    EXPECT_EQ(sRead.GetLength(), 3u);
}

TEST(lcSerialize, StringReadNeverRunsPastItsLength)
{
    cTestCoreServices tServices;
    struct sCase
    {
        std::vector<uint8_t> m_aBytes;
        const char* m_pText;
    };
    // The expected text ends at the first zero, the stated length or the end of the stream,
    // whichever comes first; SerializeString returns true in all of these cases.
    const sCase aCases[] = {
        {{3, 'a', 0, 'c', 0}, "a"},                 // a zero inside ends the text
        {{3, 'a', 'b', 'c', 'X', 'Y', 'Z'}, "abc"}, // no terminator in the stream
        {{5, 'a', 'b'}, "ab"},                      // stream ends early
        {{0, 0}, ""},
        {{}, ""},
    };
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pText);
        lcStreamMem s;
        Fill(s, c.m_aBytes);
        lcStringAlloc sRead = lcStringAlloc::FromLiteral("previous");
        EXPECT_TRUE(SerializeString(s, sRead));
        EXPECT_STREQ(sRead.GetText(), c.m_pText);
        EXPECT_EQ(sRead.GetLength(), std::strlen(c.m_pText));
    }
}

TEST(lcSerialize, OverLongStringIsReportedAndCutTo255)
{
    cTestCoreServices tServices;
    const std::string sLong(300, 'z');
    lcStringAlloc sText;
    sText.AssignText(sLong.c_str());
    lcStreamMem s;
    s.Open(0, 0, true);
    s.m_eMode = lcStream::E_IO_MODE_WRITE;
    SerializeString(s, sText);
    const std::vector<uint8_t> aBytes = Bytes(s);
    // One length byte, 255 characters and the terminator make 257; a single byte cannot state a
    // length above 255.
    ASSERT_EQ(aBytes.size(), 257u);
    EXPECT_EQ(aBytes[0], 255);
    EXPECT_EQ(aBytes[256], 0);
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_TRACE), 1);

    lcStreamMem sBack;
    Fill(sBack, aBytes);
    lcStringAlloc sRead;
    SerializeString(sBack, sRead);
    EXPECT_EQ(std::string(sRead.GetText()), sLong.substr(0, 255));
}

TEST(lcSerialize, ArraysStopAtTheFirstShortTransfer)
{
    cTestCoreServices tServices;
    lcStreamMem s;
    // Nine bytes hold two whole little-endian values and one byte of a third, so the call must
    // fail while the first two values stay filled in.
    Fill(s, {1, 0, 0, 0, 2, 0, 0, 0, 3});
    uint32_t aValues[3] = {9, 9, 9};
    EXPECT_FALSE(SerializeU32Array(s, aValues, 3));
    EXPECT_EQ(aValues[0], 1u);
    EXPECT_EQ(aValues[1], 2u);

    lcStreamMem sOut;
    sOut.Open(0, 0, true);
    sOut.m_eMode = lcStream::E_IO_MODE_WRITE;
    uint32_t aOut[2] = {0x04030201, 0x08070605};
    EXPECT_TRUE(SerializeU32Array(sOut, aOut, 2));
    uint8_t aRaw[2] = {0xAA, 0xBB};
    EXPECT_TRUE(SerializeByteArray(sOut, aRaw, 2));
    // A count of zero succeeds and adds nothing: 8 + 2 + 0 + 1 gives the 11 bytes compared below.
    EXPECT_TRUE(SerializeByteArray(sOut, aRaw, 0));
    EXPECT_TRUE(SerializeRaw(sOut, aRaw, 1));
    EXPECT_EQ(Bytes(sOut), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0xAA, 0xBB, 0xAA}));

    lcStreamMem sShort;
    Fill(sShort, {1});
    EXPECT_FALSE(SerializeRaw(sShort, aRaw, 2));
}
