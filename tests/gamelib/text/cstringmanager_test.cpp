/*
 * Checks how cStringManager reads a tab-separated UTF-16 string file and when it answers from its
 * built-in English texts instead. The fixture's Load writes the given bytes to a file and loads
 * it, and Text reads a text back by id. Ids come from the position of a line, so whatever ends,
 * splits or cuts a line also decides the ids behind it. Files that are refused or cut short are
 * recognised by the traces they leave in the test services.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ciniloader.h"
#include "clanguagemanager.h"
#include "coreservices.h"
#include "cstringmanager.h"
#include "lcglobals.h"
#include "lcstring.h"
#include "stringfilefixtures.h"
#include "testtempdir.h"

namespace
{
class cStringManagerTest : public ::testing::Test
{
protected:
    cTestTempDir m_tDir;
    cTestCoreServices m_tServices;
    cStringManager m_tStrings;

    // Each call overwrites the same file and loads it into the same manager, so a second call in a
    // test also checks that a new load replaces the former table.
    bool Load(const std::string& sBytes)
    {
        WriteFile("strings.csv", sBytes);
        return m_tStrings.Load(lcStringAlloc::FromLiteral("strings.csv"));
    }
};
} // namespace

TEST_F(cStringManagerTest, BuiltInTableCoversEveryIdOnce)
{
    // Ids run from 0 to 495 inclusive, 496 texts in all; 496 is the first id that gives null.
    for (int32_t i = 0; i <= 495; ++i)
    {
        EXPECT_NE(cStringManager::GetBuiltInText(i), nullptr) << i;
    }
    EXPECT_EQ(cStringManager::GetBuiltInText(496), nullptr);
    EXPECT_STREQ(cStringManager::GetBuiltInText(495), "The end");
    EXPECT_STREQ(cStringManager::GetBuiltInText(2), "Start");
    EXPECT_STREQ(cStringManager::GetBuiltInText(28), "Brake / Reverse");
    EXPECT_STREQ(cStringManager::GetBuiltInText(180), "NPC");
    EXPECT_STREQ(cStringManager::GetBuiltInText(0), "");
    for (int32_t i = 1; i < 495; ++i)
    {
        EXPECT_NE(std::string(cStringManager::GetBuiltInText(i)), "") << i;
    }
}

TEST_F(cStringManagerTest, LinesGiveTheTextsOfTheirPositionAndMissingIdsFallBack)
{
    // The id column is not what counts: the third line is id 2 whatever it says.
    ASSERT_TRUE(Load(Utf16(k_sHEADER + u"0\t\t\t\t\n"
                                       u"1\tQuorvel\tQuorvel FR\t7\tname\r\n"
                                       u"77\tStart\t\"D\u00e9marrer\"\t5\t\n"
                                       u"3\tBack\t\"Il a dit \"\"non\"\"\"\t\t\n"
                                       u"4\tOK\t\u30aa\u30b1\t\t\n")));
    EXPECT_TRUE(m_tStrings.IsLoaded());
    ASSERT_EQ(m_tStrings.GetEntryCount(), 5u);
    EXPECT_EQ(Text(m_tStrings, 0), "");
    // The third column is the text used, not the English second one. This line ends in CR LF and
    // the next in LF alone, and both are accepted.
    EXPECT_EQ(Text(m_tStrings, 1), "Quorvel FR");
    EXPECT_EQ(Text(m_tStrings, 2), "D\xe9marrer"); // Latin-1 kept narrow
    // U+00E9 fits in one byte, so the text stays narrow. The katakana of entry 4 do not fit, which
    // makes that entry wide.
    EXPECT_FALSE(m_tStrings.GetEntry(2)->IsWide());
    // Only the enclosing quotes are removed; the doubled quotes inside stay doubled.
    EXPECT_EQ(Text(m_tStrings, 3), "Il a dit \"\"non\"\"");
    EXPECT_TRUE(m_tStrings.GetEntry(4)->IsWide());
    lcStringAlloc sWide;
    m_tStrings.GetString(4, sWide);
    ASSERT_TRUE(sWide.IsWide());
    EXPECT_EQ(std::u16string(sWide.GetWideText()), u"\u30aa\u30b1");
    EXPECT_EQ(Text(m_tStrings, 5), "Arcade"); // past the file: built-in English
    EXPECT_EQ(Text(m_tStrings, 494).substr(0, 6), "French");
}

TEST_F(cStringManagerTest, QuotedLineFeedsTabsAndOldApostrophes)
{
    // The line feed inside the quotes does not end the line. If it did, "it's" would no longer be
    // id 1.
    ASSERT_TRUE(Load(Utf16(k_sHEADER + u"0\tA\t\"two\nlines\"\t\t\n"
                                       u"1\tB\tit\u0019s\tx\n"
                                       u"2\tC\t\"a\tb\"\t\n")));
    EXPECT_EQ(Text(m_tStrings, 0), "two\nlines");
    // The control character U+0019 is read as a plain apostrophe.
    EXPECT_EQ(Text(m_tStrings, 1), "it's");
    EXPECT_EQ(Text(m_tStrings, 2), "a"); // a TAB separates fields, also inside quotes
}

TEST_F(cStringManagerTest, LastLineWithoutLineFeedAndEmptyLineEndTheFile)
{
    // A line counts only once its line feed is found, so "one" is dropped and id 1 falls back to
    // the built-in text.
    ASSERT_TRUE(Load(Utf16(k_sHEADER + u"0\t\tzero\t\t\n1\t\tone\t\t")));
    EXPECT_EQ(m_tStrings.GetEntryCount(), 1u);
    EXPECT_EQ(Text(m_tStrings, 1), "Quorvel");

    // The empty line ends the table, and the line behind it is never read. Two entries here would
    // mean that reading had gone on.
    ASSERT_TRUE(Load(Utf16(k_sHEADER + u"0\t\tzero\t\t\n\n2\t\ttwo\t\t\n")));
    EXPECT_EQ(m_tStrings.GetEntryCount(), 1u);
}

TEST_F(cStringManagerTest, FileProblemsAreTracedAndLeaveTheBuiltInTexts)
{
    struct sCase
    {
        const char* m_pName;
        std::string m_sBytes;
        const char* m_pReport;
    };
    // The second case gives its length of 4 because the bytes contain a zero, at which a string
    // built from the bare literal would stop. The first has no byte order mark at all, and the
    // third has no bytes to hold one.
    const sCase aCases[] = {
        {"8-bit text", "ID\tEnglish\tTranslation\n0\t\tzero\n",
         "strings.csv is not an Unicode file"},
        {"big-endian mark", std::string("\xFE\xFF\0A", 4), "is not an Unicode file"},
        {"empty file", "", "is not an Unicode file"},
    };
    for (const sCase& rCase : aCases)
    {
        // Without this a report left by the case before could satisfy the check.
        m_tServices.ClearReports();
        EXPECT_FALSE(Load(rCase.m_sBytes)) << rCase.m_pName;
        EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_TRACE, rCase.m_pReport)) << rCase.m_pName;
        EXPECT_FALSE(m_tStrings.IsLoaded()) << rCase.m_pName;
        EXPECT_EQ(Text(m_tStrings, 3), "Back") << rCase.m_pName;
    }
    m_tServices.ClearReports();
    EXPECT_FALSE(m_tStrings.Load(lcStringAlloc::FromLiteral("missing.csv")));
    EXPECT_TRUE(
        m_tServices.HasReport(E_ERRORCHANNEL_TRACE, "localized file missing.csv not found"));
}

TEST_F(cStringManagerTest, OverlongLinesAreCutNotOverrun)
{
    // The line is cut at 7999 characters, and the rest is skipped up to its line feed. If the tail
    // were read as a line of its own, "next" would not be id 1.
    std::u16string sLong(9000, u'x');
    ASSERT_TRUE(Load(Utf16(k_sHEADER + u"0\t\t" + sLong + u"\n1\t\tnext\t\t\n")));
    ASSERT_EQ(m_tStrings.GetEntryCount(), 2u);
    EXPECT_EQ(m_tStrings.GetEntry(0)->GetLength(), 7996u); // 7999 minus "0\t\t"
    EXPECT_EQ(Text(m_tStrings, 1), "next");
}

// No array holds 50,000 texts: a table of more lines keeps the first 49,999 with one trace, and
// tears down without the arrays' bound check.
TEST_F(cStringManagerTest, ATableOfFiftyThousandLinesKeepsTheFirst49999)
{
    std::u16string sLines = k_sHEADER;
    // Three lines more than the table keeps, so a trace for each dropped line would show as three
    // and not one. The repeated id 0 does no harm, as the position counts.
    for (int32_t i = 0; i < 50002; ++i)
        sLines += u"0\tx\ty\n";
    ASSERT_TRUE(Load(Utf16(sLines)));
    EXPECT_EQ(m_tStrings.GetEntryCount(), 49999u);
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_TRACE), 1) << m_tServices.DescribeReports();
    EXPECT_TRUE(
        m_tServices.HasReport(E_ERRORCHANNEL_TRACE, "strings.csv has more than 49999 texts"));
    // Cleared before the asserts are counted, so that the count also covers the release of the
    // full table.
    m_tStrings.Clear();
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tServices.DescribeReports();
}
