/*
 * Covers the growable string in its three states: without a buffer, borrowing a caller's text, and
 * owning a block, with narrow or wide characters. Changing a borrowed string copies the text
 * first, so the tests compare the source as well as the result. Owned capacity starts at 128 and
 * is checked apart from the length. Split and WordWrap deliver their results in an lcStringVector,
 * which Pieces flattens into standard strings so that a whole result can be compared at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcstring.h"

namespace
{
// Builds each piece from its pointer and stated length, so a length that disagrees with the text
// shows up as a mismatch.
std::vector<std::string> Pieces(const lcStringVector& rVector)
{
    std::vector<std::string> aOut;
    for (uint32_t u = 0; u < rVector.Size(); ++u)
    {
        aOut.emplace_back(rVector[u].GetText(), rVector[u].GetLength());
    }
    return aOut;
}

std::u16string WideOf(const lcStringAlloc& s)
{
    return std::u16string(s.GetWideText(), s.GetLength());
}
} // namespace

TEST(lcStringAlloc, ReserveRoundsUpTo128ByteBlocks)
{
    cTestCoreServices tServices;
    struct sCase
    {
        uint32_t m_uAsked;
        uint32_t m_uCapacity;
    };
    // Requests round up to whole blocks: 129 needs two, giving 256, and 300 needs three, giving
    // 384.
    const sCase aCases[] = {{1, 128}, {128, 128}, {129, 256}, {300, 384}};
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(c.m_uAsked);
        lcStringAlloc s;
        EXPECT_EQ(s.Reserve(c.m_uAsked), c.m_uCapacity);
        EXPECT_EQ(s.GetCapacity(), c.m_uCapacity);
    }
    lcStringAlloc s;
    s.Reserve(300);
    EXPECT_EQ(s.Reserve(10), 384u) << "a smaller reserve never shrinks";
}

TEST(lcStringAlloc, AppendingNothingToAnEmptyStringGivesAnOwnedTerminatedBuffer)
{
    cTestCoreServices tServices;
    lcStringAlloc s;
    s.AppendText("");
    ASSERT_TRUE(s.HasBuffer());
    EXPECT_FALSE(s.IsBorrowed());
    EXPECT_EQ(s.GetCapacity(), 128u);
    EXPECT_EQ(s.GetLength(), 0u);
    EXPECT_EQ(s.GetText()[0], '\0');
}

TEST(lcStringAlloc, BorrowedTextIsCopiedBeforeAnyChange)
{
    cTestCoreServices tServices;
    char aText[] = "abcdefghij";
    lcStringAlloc s = lcStringAlloc::FromLiteral(aText);
    EXPECT_TRUE(s.IsBorrowed());
    EXPECT_EQ(s.GetText(), aText) << "borrowing costs no copy";
    EXPECT_EQ(s.GetLength(), 10u);
    s.ToUpper();
    EXPECT_FALSE(s.IsBorrowed());
    EXPECT_EQ(s.GetCapacity(), 128u);
    EXPECT_STREQ(s.GetText(), "ABCDEFGHIJ");
    EXPECT_STREQ(aText, "abcdefghij") << "the borrowed text is never written";

    lcStringAlloc t = lcStringAlloc::FromLiteral(aText);
    t.AppendText("!");
    EXPECT_STREQ(t.GetText(), "abcdefghij!");
    EXPECT_STREQ(aText, "abcdefghij");
}

TEST(lcStringAlloc, FormatAlwaysGivesNarrowTextAndGrowsUntilItFits)
{
    cTestCoreServices tServices;
    lcStringAlloc s;
    s.AppendText("x");
    // Made wide first, so that Format has to discard the wide state and not just write over narrow
    // text.
    s.ToWide();
    ASSERT_TRUE(s.IsWide());
    EXPECT_EQ(s.Format("%d", 5), 1);
    EXPECT_FALSE(s.IsWide());
    EXPECT_STREQ(s.GetText(), "5");

    const std::string sLong(300, 'q');
    // The result is 302 characters plus a terminator; 128 and 256 are too small, so doubling
    // reaches 512, where Reserve for the same size would stop at 384.
    s.Format("<%s>", sLong.c_str());
    EXPECT_EQ(s.GetLength(), 302u);
    EXPECT_EQ(std::string(s.GetText()), "<" + sLong + ">");
    EXPECT_EQ(s.GetCapacity(), 512u) << "capacity doubles from 128";

    EXPECT_EQ(s.Format(nullptr), 0) << "a null format changes nothing";
    EXPECT_EQ(s.GetLength(), 302u);
}

TEST(lcStringAlloc, AppendWidensAsNeeded)
{
    cTestCoreServices tServices;
    lcStringAlloc sWide = lcStringAlloc::FromWideLiteral(u"x");
    sWide.AppendText("ab");
    EXPECT_TRUE(sWide.IsWide());
    EXPECT_EQ(WideOf(sWide), u"xab");
    EXPECT_EQ(sWide.GetLength(), 3u);

    lcStringAlloc sNarrow;
    sNarrow.AssignText("n");
    // One wide operand turns the whole result wide. Narrowing it later maps the unit 0x00E9 to the
    // single byte 0xE9.
    sNarrow.Append(lcStringAlloc::FromWideLiteral(u"\u00e9w"));
    EXPECT_TRUE(sNarrow.IsWide());
    EXPECT_EQ(WideOf(sNarrow), u"n\u00e9w");

    sNarrow.ToNarrow();
    EXPECT_FALSE(sNarrow.IsWide());
    EXPECT_STREQ(sNarrow.GetText(), "n\xe9w");

    lcStringAlloc sSelf;
    sSelf.AssignText("ab");
    // Source and destination are the same buffer here, so the append must not read text it has
    // already extended, moved or released.
    sSelf.Append(sSelf);
    EXPECT_STREQ(sSelf.GetText(), "abab");
}

TEST(lcStringAlloc, NumbersAndConversions)
{
    cTestCoreServices tServices;
    lcStringAlloc s;
    s.AssignText("v=");
    s.AppendInt(-42);
    s.AppendText(" f=");
    s.AppendFloat(1.5f);
    EXPECT_STREQ(s.GetText(), "v=-42 f=1.500000");

    lcStringAlloc sNumber;
    sNumber.AssignText("123abc");
    EXPECT_EQ(sNumber.ToInt(), 123);
    sNumber.ToWide();
    EXPECT_EQ(sNumber.ToInt(), 123);

    // On a little-endian host each unit is swapped on assignment, 0x4100 becoming 0x0041, and the
    // zero unit ends the text.
    const uint16_t aBigEndian[] = {0x4100, 0x4200, 0}; // "AB" with swapped bytes
    lcStringAlloc sUtf16;
    sUtf16.AssignUtf16BE(aBigEndian);
    EXPECT_TRUE(sUtf16.IsWide());
    EXPECT_EQ(WideOf(sUtf16), u"AB");
}

TEST(lcStringAlloc, EqualsNoCaseNeedsSameWidthAndLength)
{
    cTestCoreServices tServices;
    struct sCase
    {
        const char* m_pA;
        const char* m_pB;
        bool m_bEqual;
    };
    const sCase aCases[] = {
        {"Hello", "hELLO", true}, {"Hello", "Hell", false}, {"abc", "abd", false}, {"", "", true}};
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(std::string(c.m_pA) + "/" + c.m_pB);
        EXPECT_EQ(
            lcStringAlloc::FromLiteral(c.m_pA).EqualsNoCase(lcStringAlloc::FromLiteral(c.m_pB)),
            c.m_bEqual);
    }
    lcStringAlloc sWide = lcStringAlloc::FromWideLiteral(u"HELLO");
    EXPECT_FALSE(sWide.EqualsNoCase(lcStringAlloc::FromLiteral("hello"))) << "widths differ";
    EXPECT_TRUE(sWide.EqualsNoCase(lcStringAlloc::FromWideLiteral(u"hello")));
    EXPECT_TRUE(lcStringAlloc().EqualsNoCase(lcStringAlloc()))
        << "two strings that never held text";
    // A string with no buffer differs from one that borrows an empty text, although both have
    // length 0.
    EXPECT_FALSE(lcStringAlloc().EqualsNoCase(lcStringAlloc::FromLiteral("")));
}

TEST(lcStringAlloc, SplitKeepsEmptyPiecesAndCutsLongRunsAt150)
{
    cTestCoreServices tServices;
    struct sCase
    {
        std::string m_sText;
        std::vector<std::string> m_aPieces;
    };
    const std::string s150(150, 'a');
    // An empty piece is kept before or between separators but not after the last one. A run of 300
    // gives two pieces of 150 with no empty remainder, whereas 150 characters followed by a
    // separator do leave an empty piece, because the cut does not consume the separator.
    const sCase aCases[] = {
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"a,", {"a"}},
        {"", {}},
        {std::string(151, 'a'), {s150, "a"}},
        {std::string(300, 'a'), {s150, s150}},
        {std::string(301, 'a'), {s150, s150, "a"}},
        {s150 + "b,c", {s150, "b", "c"}},
        {s150 + ",b", {s150, "", "b"}}, // the separator is found again after the cut
        {"1;2,3", {"1", "2", "3"}},
    };
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(c.m_sText.substr(0, 20));
        lcStringAlloc s;
        s.AssignText(c.m_sText.c_str());
        lcStringVector aVector;
        EXPECT_EQ(s.Split(aVector, ',', ';'), c.m_aPieces.size());
        EXPECT_EQ(Pieces(aVector), c.m_aPieces);
    }
    lcStringAlloc sWide = lcStringAlloc::FromWideLiteral(u"x,y");
    lcStringVector aWide;
    ASSERT_EQ(sWide.Split(aWide, ','), 2u);
    EXPECT_TRUE(aWide[1].IsWide()) << "pieces keep the width";
    EXPECT_EQ(WideOf(aWide[1]), u"y");
}

TEST(lcStringAlloc, WordWrapKeepsTrailingSpacesAndCutsLongWords)
{
    cTestCoreServices tServices;
    struct sCase
    {
        const char* m_pText;
        int32_t m_iWidth;
        std::vector<std::string> m_aLines;
    };
    // A trailing space stays on its line without counting against the width: at width 3 the line
    // "aaa " is four characters long. At width 4 the 8-letter word is cut after "abcd", and "efgh
    // " keeps its space. Empty text still gives one empty line, unlike Split, which gives no
    // piece.
    const sCase aCases[] = {
        {"aaa bbb ccc", 8, {"aaa bbb ", "ccc"}},
        {"aaa bbb ccc", 3, {"aaa ", "bbb ", "ccc"}},
        {"abcdefgh ij", 4, {"abcd", "efgh ", "ij"}},
        {"", 5, {""}},
        {"abc", 0, {"a", "b", "c"}}, // a width below 1 still advances
    };
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(std::string(c.m_pText) + " width " + std::to_string(c.m_iWidth));
        lcStringVector aVector;
        lcStringAlloc::FromLiteral(c.m_pText).WordWrap(aVector, c.m_iWidth);
        EXPECT_EQ(Pieces(aVector), c.m_aLines);
    }
}

TEST(lcStringAlloc, PathHelpers)
{
    cTestCoreServices tServices;
    struct sCase
    {
        const char* m_pPath;
        const char* m_pBase;
        const char* m_pNoExtension;
        const char* m_pExtension;
    };
    // The extension starts after the last dot, wherever that is. In "./dir/file" it is the leading
    // dot, so the path without extension is empty and the extension is "/dir/file", while
    // GetBaseName still gives "file".
    const sCase aCases[] = {
        {"a/b/name.ext", "name", "a/b/name", "ext"},
        {"plain.txt", "plain", "plain", "txt"},
        {"a.b.c", "a.b", "a.b", "c"},
        {"noext", "noext", "noext", ""},
        {"./dir/file", "file", "", "/dir/file"},
    };
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pPath);
        const lcStringAlloc s = lcStringAlloc::FromLiteral(c.m_pPath);
        EXPECT_STREQ(s.GetBaseName().GetText(), c.m_pBase);
        EXPECT_STREQ(s.RemoveExtension().GetText(), c.m_pNoExtension);
        EXPECT_STREQ(s.GetExtension().GetText(), c.m_pExtension);
    }
}

TEST(lcStringAlloc, TruncateAndReplace)
{
    cTestCoreServices tServices;
    lcStringAlloc s;
    s.AssignText("a/b/c");
    s.ReplaceChar('/', '\\');
    EXPECT_STREQ(s.GetText(), "a\\b\\c");
    s.Truncate(3);
    EXPECT_STREQ(s.GetText(), "a\\b");
    s.Truncate(10);
    EXPECT_EQ(s.GetLength(), 3u) << "a truncate beyond the length is refused";
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_TRACE), 1);

    // Writing through GetBuffer does not tell the string its new length, so UpdateLength has to
    // follow and count up to the zero.
    s.GetBuffer()[1] = '\0';
    s.UpdateLength();
    EXPECT_EQ(s.GetLength(), 1u);
}

TEST(lcStringAlloc, CopiesAndMovesOwnTheirText)
{
    cTestCoreServices tServices;
    lcStringAlloc a;
    a.AssignText("one");
    lcStringAlloc b(a);
    b.AppendText("two");
    EXPECT_STREQ(a.GetText(), "one");
    EXPECT_STREQ(b.GetText(), "onetwo");
    lcStringAlloc c(std::move(b));
    EXPECT_STREQ(c.GetText(), "onetwo");
    EXPECT_FALSE(b.HasBuffer());
    a = c;
    EXPECT_STREQ(a.GetText(), "onetwo");
    // Self-assignment must not release the text before copying it.
    a = a;
    EXPECT_STREQ(a.GetText(), "onetwo");
}
