/*
 * Checks the binary layout of a font file and how a font loads it, damaged input included. Fill
 * builds a font in memory, Write turns it into bytes through Transfer, and Read loads bytes
 * through ReadFile, so a test can patch the bytes in between with Put or inspect them with Get.
 * The offsets follow from the layout: five 4-byte values, the highest code at 20, 16-bit table
 * entries from 22, then a 32-bit glyph count and glyph records of 52 bytes.
 */
#include "lgabcfont.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcstreammem.h"

namespace
{
// A font of codes 0..uHighest and uGlyphs glyphs, each cell one line (16 px) high.
void Fill(lgABCFont& rFont, uint32_t uHighest, uint32_t uGlyphs)
{
    rFont.m_FontHeight = 16.0f;
    for (uint32_t i = 0; i < uGlyphs; ++i)
    {
        sGlyph sItem{};
        // A different value in each glyph makes a shifted or repeated record show up when the
        // bytes are compared.
        sItem.m_auKept[0] = 0xA0000000u + i;
        sItem.m_iAdvanceA = static_cast<int16_t>(5 + i % 7);
        sItem.m_iAdvanceB = 1;
        // This must stay out of the advance: glyph 0 advances by 5 + 1 = 6, not by 3, as the style
        // test checks.
        sItem.m_iUnusedA = -3;
        sItem.x = static_cast<int32_t>(i * 9);
        sItem.y = 2;
        sItem.width = 9;
        sItem.h = 16;
        rFont.m_Glyphs.Add(sItem);
    }
    // Index uHighest must be valid, so the table has uHighest + 1 entries: 128 for a highest code
    // of 127.
    rFont.m_aCharTable.EnsureIndex(uHighest);
    // Code 32 gets glyph 0, and codes without a glyph get 0 too. With 96 glyphs 'A' (65) gets 33
    // and code 127 gets 95; with only 4 glyphs code 36 is already past the end and gets 0.
    for (uint32_t uCode = 0; uCode <= uHighest; ++uCode)
        rFont.m_aCharTable[uCode] =
            static_cast<uint16_t>(uCode >= 32 && uCode - 32 < uGlyphs ? uCode - 32 : 0);
}

std::vector<uint8_t> Write(lgABCFont& rFont)
{
    lcStreamMem tOut;
    tOut.Open(0, 0, true);
    tOut.m_eMode = lcStream::E_IO_MODE_WRITE;
    EXPECT_TRUE(rFont.Transfer(tOut));
    // Tell marks the end of what was written. The bytes are copied before Close, since the result
    // must outlive the stream.
    std::vector<uint8_t> aBytes(tOut.GetBuffer(), tOut.GetBuffer() + tOut.Tell());
    tOut.Close();
    return aBytes;
}

// The stream borrows the bytes, so they must last as long as tIn does; the by-value parameter is
// destroyed after it.
bool Read(std::vector<uint8_t> aBytes, lgABCFont& rFont)
{
    lcStreamMem tIn;
    tIn.OpenBorrowed(aBytes.data(), static_cast<uint32_t>(aBytes.size()));
    tIn.m_eMode = lcStream::E_IO_MODE_READ;
    // The data comes from the stream; the path is the name that a refusal gives in its report.
    return rFont.ReadFile(tIn, "gfx/fonts/test.abc");
}

// Overwrites sizeof(T) bytes at uAt, which must lie inside the vector, as nothing checks it.
// memcpy is used because offsets such as 278 are not aligned for a 32-bit value. Callers name T
// where the literal's own type is wider: 0xFFFF as an int would write four bytes, not two.
template <typename T> void Put(std::vector<uint8_t>& rBytes, size_t uAt, T tValue)
{
    std::memcpy(rBytes.data() + uAt, &tValue, sizeof(T));
}

// Keeps the same range rule as Put. T cannot be deduced, so each call names the type stored at
// that offset.
template <typename T> T Get(const std::vector<uint8_t>& aBytes, size_t uAt)
{
    T tValue;
    std::memcpy(&tValue, aBytes.data() + uAt, sizeof(T));
    return tValue;
}
} // namespace

TEST(lgABCFont, WritesTheFileLayoutAndReadsItBack)
{
    cTestCoreServices sCore;
    lgABCFont tFont;
    Fill(tFont, 127, 96);
    tFont.m_bFirstStyle = true;
    const std::vector<uint8_t> aBytes = Write(tFont);
    // Codes 0 to 127 take 256 bytes, so the count is at 22 + 256 = 278 and the glyphs start at
    // 282; 96 records of 52 bytes bring the file to 5274.
    ASSERT_EQ(aBytes.size(), 282u + 96u * 52u);
    EXPECT_EQ(Get<uint32_t>(aBytes, 0), 5u);
    EXPECT_EQ(Get<float>(aBytes, 4), 16.0f);
    // The file stores the highest code, not the number of entries: 127 for a table of 128.
    EXPECT_EQ(Get<uint16_t>(aBytes, 20), 127u);
    EXPECT_EQ(Get<uint16_t>(aBytes, 22 + 2 * 'A'), 'A' - 32);
    EXPECT_EQ(Get<uint32_t>(aBytes, 278), 96u);         // glyph count
    EXPECT_EQ(Get<uint32_t>(aBytes, 282), 0xA0000000u); // first glyph record
    EXPECT_EQ(Get<int32_t>(aBytes, 282 + 52 + 36), 9);  // second glyph's cell x

    lgABCFont tAgain;
    ASSERT_TRUE(Read(aBytes, tAgain)) << sCore.DescribeReports();
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ERROR), 0);
    EXPECT_TRUE(tAgain.m_bFirstStyle);
    EXPECT_FALSE(tAgain.m_bSecondStyle);
    ASSERT_EQ(tAgain.m_Glyphs.GetSize(), 96u);
    ASSERT_EQ(tAgain.m_aCharTable.GetSize(), 128u);
    // The byte comparison relies on a glyph in memory having the 52 bytes of its file record.
    EXPECT_EQ(std::memcmp(tAgain.m_Glyphs.GetData(), tFont.m_Glyphs.GetData(), 96 * 52), 0);
    // Writing the loaded font again also covers the header values that are not compared one by
    // one.
    EXPECT_EQ(Write(tAgain), aBytes);
}

TEST(lgABCFont, StyleFlagsTravelAsTheirFloats)
{
    cTestCoreServices sCore;
    struct sCase
    {
        bool m_bFirst, m_bSecond;
        float m_fFirst, m_fSecond;
    };
    // The second float depends on both flags: 2 with the second flag, otherwise 1 with the first,
    // otherwise 0. A stored 1 must therefore not read back as the second flag, which the
    // true/false row checks.
    const sCase k_aCases[] = {{false, false, 0.0f, 0.0f},
                              {true, false, 1.0f, 1.0f},
                              {false, true, 0.0f, 2.0f},
                              {true, true, 1.0f, 2.0f}};
    for (const sCase& rCase : k_aCases)
    {
        lgABCFont tFont;
        Fill(tFont, 40, 4);
        tFont.m_bFirstStyle = rCase.m_bFirst;
        tFont.m_bSecondStyle = rCase.m_bSecond;
        const std::vector<uint8_t> aBytes = Write(tFont);
        EXPECT_EQ(Get<float>(aBytes, 8), rCase.m_fFirst);
        EXPECT_EQ(Get<float>(aBytes, 12), rCase.m_fSecond);
        // The last header float is the height less the other two: 16 - 1 - 2 = 13 with both flags
        // set.
        EXPECT_EQ(Get<float>(aBytes, 16), 16.0f - rCase.m_fFirst - rCase.m_fSecond);
        lgABCFont tAgain;
        ASSERT_TRUE(Read(aBytes, tAgain));
        EXPECT_EQ(tAgain.m_bFirstStyle, rCase.m_bFirst);
        EXPECT_EQ(tAgain.m_bSecondStyle, rCase.m_bSecond);
        // The first style flag adds one pixel to every advance.
        EXPECT_EQ(tAgain.GetAdvance(tAgain.m_Glyphs[0]), 6 + (rCase.m_bFirst ? 1 : 0));
    }
}

TEST(lgABCFont, DamagedFilesAreRefusedWithAReportAndLeaveTheFontEmpty)
{
    cTestCoreServices sCore;
    lgABCFont tFont;
    Fill(tFont, 127, 96); // glyph count at 278, glyphs from 282
    const std::vector<uint8_t> aGood = Write(tFont);
    struct sCase
    {
        const char* m_pName;
        void (*m_pDamage)(std::vector<uint8_t>&);
    };
    // The cuts at 10, 100 and 280 bytes end inside the first style float, the code table and the
    // glyph count. A count of 97 asks for one glyph more than the file holds. The huge count tests
    // the arithmetic: 0x40000000 * 52 is 13 * 2^32, which wraps to 0 in 32 bits and would look as
    // if it fitted.
    const sCase k_aCases[] = {
        {"empty", [](std::vector<uint8_t>& r) { r.clear(); }},
        {"cut in the header", [](std::vector<uint8_t>& r) { r.resize(10); }},
        {"cut in the table", [](std::vector<uint8_t>& r) { r.resize(100); }},
        {"cut before the count", [](std::vector<uint8_t>& r) { r.resize(280); }},
        {"cut in the last glyph", [](std::vector<uint8_t>& r) { r.pop_back(); }},
        {"table beyond the file", [](std::vector<uint8_t>& r) { Put<uint16_t>(r, 20, 0xFFFF); }},
        {"table of 50000 codes, all there",
         [](std::vector<uint8_t>& r)
         {
             // The codes fit in the file, but no array holds that many.
             Put<uint16_t>(r, 20, 49999);
             // At 100026 bytes the file holds all the codes and a count of zero, so the refusal
             // must come from the table's size and not from a short read.
             r.resize(22 + 2 * 50000 + 4, 0);
         }},
        {"count beyond the file", [](std::vector<uint8_t>& r) { Put<uint32_t>(r, 278, 97); }},
        {"huge count", [](std::vector<uint8_t>& r) { Put<uint32_t>(r, 278, 0x40000000u); }},
        {"NaN height", [](std::vector<uint8_t>& r)
         { Put<float>(r, 4, std::numeric_limits<float>::quiet_NaN()); }},
        {"height beyond any texture", [](std::vector<uint8_t>& r) { Put<float>(r, 4, 1e30f); }},
    };
    for (const sCase& rCase : k_aCases)
    {
        SCOPED_TRACE(rCase.m_pName);
        sCore.ClearReports();
        // Each case damages a fresh copy, so the changes do not add up.
        std::vector<uint8_t> aBytes = aGood;
        rCase.m_pDamage(aBytes);
        lgABCFont tRead;
        EXPECT_FALSE(Read(aBytes, tRead));
        EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ERROR), 1) << sCore.DescribeReports();
        EXPECT_TRUE(sCore.HasReport(E_ERRORCHANNEL_ERROR, "Font file gfx/fonts/test.abc refused"))
            << sCore.DescribeReports();
        EXPECT_TRUE(tRead.IsEmpty());
        EXPECT_EQ(tRead.m_aCharTable.GetSize(), 0u);
        // An emptied table has no entry 0 to fall back on, so the lookup must give null.
        EXPECT_EQ(tRead.FindGlyph('A'), nullptr);
    }
}

// The format allows these; a code whose glyph index lies beyond the glyphs is skipped when drawn.
TEST(lgABCFont, OddButWellFormedFilesLoadAsStored)
{
    cTestCoreServices sCore;
    lgABCFont tFont;
    Fill(tFont, 127, 96);
    const std::vector<uint8_t> aGood = Write(tFont);
    struct sCase
    {
        const char* m_pName;
        void (*m_pChange)(std::vector<uint8_t>&);
        uint32_t m_uGlyphs;
    };
    // Index 96 is the first one past 96 glyphs. The last two offsets reach the width of glyph 5
    // and the x of glyph 95, the last.
    const sCase k_aCases[] = {
        {"no glyph",
         [](std::vector<uint8_t>& r)
         {
             // The records are dropped along with the count, so the file ends right behind the
             // count.
             Put<uint32_t>(r, 278, 0);
             r.resize(282);
         },
         0},
        {"index equal to the count",
         [](std::vector<uint8_t>& r) { Put<uint16_t>(r, 22 + 2 * 'A', 96); }, 96},
        {"zero height", [](std::vector<uint8_t>& r) { Put<float>(r, 4, 0.0f); }, 96},
        {"negative height", [](std::vector<uint8_t>& r) { Put<float>(r, 4, -16.0f); }, 96},
        {"negative cell width",
         [](std::vector<uint8_t>& r) { Put<int32_t>(r, 282 + 52 * 5 + 44, -9); }, 96},
        {"negative cell x",
         [](std::vector<uint8_t>& r) { Put<int32_t>(r, 282 + 52 * 95 + 36, -1); }, 96},
    };
    for (const sCase& rCase : k_aCases)
    {
        SCOPED_TRACE(rCase.m_pName);
        sCore.ClearReports();
        std::vector<uint8_t> aBytes = aGood;
        rCase.m_pChange(aBytes);
        lgABCFont tRead;
        EXPECT_TRUE(Read(aBytes, tRead));
        EXPECT_TRUE(sCore.GetReports().empty()) << sCore.DescribeReports();
        EXPECT_EQ(tRead.m_aCharTable.GetSize(), 128u);
        EXPECT_EQ(tRead.m_Glyphs.GetSize(), rCase.m_uGlyphs);
        // 'A' has no glyph when its index is out of range or there are none.
        const bool bA = rCase.m_uGlyphs > 0 && tRead.m_aCharTable['A'] < rCase.m_uGlyphs;
        // An index of 33 is below 96 and finds a glyph; 96 is not, and with no glyphs even 33
        // gives null.
        EXPECT_EQ(tRead.FindGlyph('A') != nullptr, bA);
    }
}

TEST(lgABCFont, EveryTruncationIsRefusedWithOneReportNamingTheFile)
{
    cTestCoreServices sCore;
    lgABCFont tFont;
    // A small font keeps the loop short: 22 + 41 * 2 + 4 + 3 * 52 = 264 bytes, so lengths 0 to 263
    // are tried and the whole file, which would load, is left out.
    Fill(tFont, 40, 3);
    const std::vector<uint8_t> aGood = Write(tFont);
    for (size_t uLength = 0; uLength < aGood.size(); ++uLength)
    {
        SCOPED_TRACE(uLength);
        sCore.ClearReports();
        lgABCFont tRead;
        EXPECT_FALSE(Read(std::vector<uint8_t>(aGood.begin(), aGood.begin() + uLength), tRead));
        EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ERROR), 1) << sCore.DescribeReports();
        EXPECT_TRUE(sCore.HasReport(E_ERRORCHANNEL_ERROR, "Font file gfx/fonts/test.abc refused: "))
            << sCore.DescribeReports();
        EXPECT_TRUE(tRead.IsEmpty());
    }
}

TEST(lgABCFont, AnotherVersionIsAnAssertionAndStillReads)
{
    cTestCoreServices sCore;
    lgABCFont tFont;
    Fill(tFont, 64, 10);
    std::vector<uint8_t> aBytes = Write(tFont);
    // Only the version changes, from 5 to 4; the rest keeps its layout, so all 10 glyphs must
    // still arrive.
    Put<uint32_t>(aBytes, 0, 4);
    lgABCFont tRead;
    EXPECT_TRUE(Read(aBytes, tRead));
    EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ASSERT), 1) << sCore.DescribeReports();
    EXPECT_EQ(tRead.m_Glyphs.GetSize(), 10u);
}

TEST(lgABCFont, CodesBeyondTheTableUseTheGlyphOfCodeZero)
{
    cTestCoreServices sCore;
    lgABCFont tFont;
    Fill(tFont, 127, 40);
    // Glyph 7 sets code 0 apart from the other codes without a glyph, which keep index 0.
    tFont.m_aCharTable[0] = 7;
    // 128 is the first code past a table of 0 to 127. It takes entry 0 and so ends at glyph 7.
    EXPECT_EQ(tFont.FindGlyph(128), &tFont.m_Glyphs[7]);
    EXPECT_EQ(tFont.FindGlyph(0x263A), &tFont.m_Glyphs[7]);
    EXPECT_EQ(tFont.FindGlyph('A'), &tFont.m_Glyphs['A' - 32]);
}
