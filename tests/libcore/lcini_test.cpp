/*
 * Pins down the grammar and lookup rules of lcIni by parsing small texts held in memory. The tests
 * turn a byte string into a lcIni through Parse, then ask it by section and key name, or move its
 * cursors and read the current value. Those cursors are shared state: a lookup by name leaves the
 * section and key where it found them, and the next search goes on from there, so the order of
 * calls changes the answers. The last test feeds randomly damaged texts through the same path.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcinisection.h"
#include "lcstreammem.h"
#include "p3d.h"
#include "testinitext.h"

namespace
{
lcIni* Parse(const std::string& sBytes)
{
    return ParseIniText(sBytes);
}

// The same text as UTF-16 with a byte-order mark; each byte becomes one unit.
std::string Utf16(const std::string& sText, bool bBigEndian)
{
    std::string s = bBigEndian ? std::string("\xFE\xFF", 2) : std::string("\xFF\xFE", 2);
    for (const char c : sText)
    {
        // The zero half is built with an explicit count, since a literal holding just a zero byte
        // would convert to an empty string. 'A' becomes 00 41 in big-endian and 41 00 in
        // little-endian order.
        s += bBigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
    }
    return s;
}

std::string Value(lcIni* pIni, const char* pSection, const char* pKey)
{
    return pIni->GetString(pSection, pKey).GetText();
}
} // namespace

TEST(lcIni, ValuesBareQuotedAndCommented)
{
    cTestCoreServices tServices;
    lcIni* pIni = Parse("[Main]\r\nWidth = 640\r\nName = \"My car\" // comment\r\n"
                        "Bare = My car  // comment\r\nTabs=\ta\tb\r\n[Other]\nk v w\n");
    ASSERT_NE(pIni, nullptr);
    EXPECT_EQ(pIni->GetInt("Main", "Width"), 640);
    EXPECT_EQ(Value(pIni, "Main", "Name"), "My car");
    // A quoted value ends at its closing quote, so the comment behind it is dropped; a bare value
    // runs to the line end and keeps the slashes as text.
    EXPECT_EQ(Value(pIni, "Main", "Bare"), "My car  // comment");
    EXPECT_EQ(Value(pIni, "Main", "Tabs"), "a b") << "a tab in a value becomes a space";
    EXPECT_EQ(Value(pIni, "other", "K"), "v w") << "the '=' is optional, names ignore case";
}

TEST(lcIni, SyntaxThatFailsTheWholeFile)
{
    cTestCoreServices tServices;
    struct sCase
    {
        const char* m_pName;
        std::string m_sText;
        bool m_bParses;
    };
    // In the semicolon, hash and lone-key cases a valid k=1 follows, yet the parse still returns
    // null: one bad line costs the whole file, not just itself.
    const sCase aCases[] = {
        {"semicolon line", "[A]\n;comment\nk=1\n", false},
        {"hash line", "[A]\n# comment\nk=1\n", false},
        {"key alone on its line", "[A]\nkey\nk=1\n", false},
        {"quote without end", "[A]\nk=\"abc\n", false},
        {"underscore starts a token", "[A]\n_k=1\n", false},
        {"tab in a section name", "[A\tB]\nk=1\n", false},
        {"'=' before any key", "=1\n[A]\n", false},
        {"block comment", "/* one\ntwo */[A]\nk=1\n", true},
        {"slash star slash", "/*/[A]\nk=1\n", true},
        {"empty file", "", true},
        {"underscore inside a key", "[A]\nk_1=2\n", true},
        {"section name with spaces and slashes", "[Bin/Some Thing]\nk=1\n", true},
    };
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pName);
        lcIni* pIni = Parse(c.m_sText);
        EXPECT_EQ(pIni != nullptr, c.m_bParses);
        if (pIni != nullptr)
        {
            g_pIniManager->Release(pIni);
        }
    }
    EXPECT_EQ(g_pIniManager->GetEntryCount(), 0u) << "a failed parse caches nothing";
}

TEST(lcIni, LastLineWithoutLineEndInEveryEncoding)
{
    cTestCoreServices tServices;
    // The value is ended by the end of the text, so the reader has to store k=5 there and not just
    // at a line end.
    const std::string sText = "[S]\nk=5";
    struct sCase
    {
        const char* m_pName;
        std::string m_sBytes;
    };
    const sCase aCases[] = {
        {"8-bit", sText}, {"UTF-16LE", Utf16(sText, false)}, {"UTF-16BE", Utf16(sText, true)}};
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pName);
        lcIni* pIni = Parse(c.m_sBytes);
        ASSERT_NE(pIni, nullptr);
        EXPECT_EQ(pIni->GetInt("S", "k"), 5);
    }
}

TEST(lcIni, Utf16ReadsAsItsNarrowEquivalent)
{
    cTestCoreServices tServices;
    std::string sBytes = Utf16("[Name]\nText = \"caf", false);
    // The count keeps the zero byte, which would otherwise end the literal. Low byte first, E9 00
    // is the unit 00E9, and it reads back as the single byte E9.
    sBytes += std::string("\xE9\x00", 2); // U+00E9
    // Drops the second byte-order mark, which would otherwise stand in the middle of the text.
    sBytes += Utf16("\"\n", false).substr(2);
    lcIni* pIni = Parse(sBytes);
    ASSERT_NE(pIni, nullptr);
    EXPECT_TRUE(pIni->IsUtf16());
    EXPECT_EQ(Value(pIni, "Name", "Text"), "caf\xE9");
}

TEST(lcIni, KeyWithoutValueTakesTheNextLine)
{
    cTestCoreServices tServices;
    lcIni* pIni = Parse("[S]\na =\nb = 1\n");
    ASSERT_NE(pIni, nullptr);
    // With nothing behind the '=', the value is taken from the next line whole, its own '='
    // included.
    EXPECT_EQ(Value(pIni, "S", "a"), "b = 1");
    // The same with the '=' glued to the key and CR LF line ends, as a language file may hold
    // it: the next key is swallowed. An empty text is written as "" to avoid this.
    lcIni* pGlued = Parse("[Korean]\r\ncsv=\r\nfontfile=kr.fnt\r\n");
    ASSERT_NE(pGlued, nullptr);
    EXPECT_EQ(Value(pGlued, "Korean", "csv"), "fontfile=kr.fnt");
    EXPECT_FALSE(pGlued->FindKey("fontfile"));
    lcIni* pQuoted = Parse("[Korean]\r\ncsv=\"\"\r\nfontfile=kr.fnt\r\n");
    ASSERT_NE(pQuoted, nullptr);
    EXPECT_EQ(Value(pQuoted, "Korean", "csv"), "");
    EXPECT_EQ(Value(pQuoted, "Korean", "fontfile"), "kr.fnt");
    lcIni* pTwo = Parse("[S]\nx = \"1\" y = \"2\"\n");
    ASSERT_NE(pTwo, nullptr);
    EXPECT_EQ(Value(pTwo, "S", "y"), "2") << "a second key after a quoted value";
    // In the file this is q = "say \"hi\"": the backslash keeps the inner quote from ending the
    // value.
    lcIni* pEscaped = Parse("[S]\nq = \"say \\\"hi\\\"\"\n");
    ASSERT_NE(pEscaped, nullptr);
    EXPECT_EQ(Value(pEscaped, "S", "q"), "say \\\"hi\\\"") << "the escape is kept as written";
}

TEST(lcIni, CursorsFindDuplicatesInOrder)
{
    cTestCoreServices tServices;
    // Section indexes are A 0, B 1, A 2; in the first A the key indexes are Key 0, key 1, Other 2.
    lcIni* pIni = Parse("[A]\nKey=1\nkey=2\nOther=3\n[B]\nKey=4\n[A]\nKey=5\n");
    ASSERT_NE(pIni, nullptr);
    ASSERT_TRUE(pIni->FindSection("A"));
    EXPECT_TRUE(pIni->FindKey("KEY"));
    EXPECT_EQ(pIni->GetSection(0)->GetCurrentKey(), 0);
    EXPECT_TRUE(pIni->FindKey("KEY"));
    EXPECT_EQ(pIni->GetSection(0)->GetCurrentKey(), 0) << "the search starts at the last hit";
    EXPECT_TRUE(pIni->FindKey("other"));
    // Other put the cursor on 2, so the search wraps to 0 and finds Key=1; the duplicate at 1 is
    // not reached.
    EXPECT_TRUE(pIni->FindKey("key"));
    EXPECT_EQ(pIni->GetSection(0)->GetCurrentKey(), 0) << "wraps round to the first";
    EXPECT_FALSE(pIni->FindKey("missing"));
    EXPECT_EQ(pIni->GetSection(0)->GetCurrentKey(), 0) << "a miss leaves the cursor";

    // This lookup moves the section cursor to index 1, which is why the next one for A meets index
    // 2 before index 0.
    EXPECT_EQ(pIni->GetInt("B", "Key"), 4);
    EXPECT_EQ(pIni->GetInt("A", "Key"), 5) << "from section B the next A is the second one";
    EXPECT_FALSE(pIni->FindSection("C"));
    EXPECT_EQ(pIni->GetInt("A", "Key"), 5) << "a missed section leaves the cursor";

    lcIni* pOrder = Parse("[S]\nKey=1\nOther=3\nkey=2\n");
    ASSERT_NE(pOrder, nullptr);
    EXPECT_EQ(pOrder->GetInt("S", "Other"), 3);
    EXPECT_EQ(pOrder->GetInt("S", "KEY"), 2) << "the search goes on from the cursor, not the top";
}

TEST(lcIni, SameNamedSectionsWalkedByIndex)
{
    cTestCoreServices tServices;
    lcIni* pIni = Parse("[Graph]\nNodes = 2\n[node]\nId = 7\n[edge]\nTo = 1\n[node]\nId = 9\n");
    ASSERT_NE(pIni, nullptr);
    EXPECT_EQ(pIni->GetCurrentSectionIndex(), 0);
    std::vector<int32_t> aIds;
    // A search by name stops at the selected section if it matches, so repeated FindSection calls
    // would stay on the first node; walking by index reaches both.
    for (uint32_t u = 0; u < pIni->GetSectionCount(); ++u)
    {
        ASSERT_TRUE(pIni->SelectSection(u));
        EXPECT_EQ(pIni->GetCurrentSectionIndex(), static_cast<int32_t>(u));
        // The name is tested first, so FindKey runs just in node sections; its hit sets the key
        // that GetCurrentValue reads.
        if (pIni->GetSection(u)->GetName().EqualsNoCase(lcStringAlloc::FromLiteral("node")) &&
            pIni->FindKey("Id"))
        {
            aIds.push_back(atoi(pIni->GetCurrentValue().GetText()));
        }
    }
    EXPECT_EQ(aIds, (std::vector<int32_t>{7, 9}));
    EXPECT_FALSE(pIni->SelectSection(4));
    EXPECT_EQ(pIni->GetCurrentSectionIndex(), 3) << "a bad index changes nothing";
    EXPECT_TRUE(pIni->FindSection("node"));
    EXPECT_EQ(pIni->GetCurrentSectionIndex(), 3) << "the search starts at the selected section";
}

TEST(lcIni, ZeroCharacterEndsTheTextAtOnce)
{
    cTestCoreServices tServices;
    // The count of 22 takes in the text behind the zero byte, which a plain literal would lose.
    // Parsing stops at that byte: z is already stored, the open quoted k reads as empty, and y is
    // not seen, so its default -1 comes back.
    lcIni* pIni = Parse(std::string("[A]\nz=0\nk=\"ab\0cd\"\ny=1\n", 22));
    ASSERT_NE(pIni, nullptr) << "the end of text is a success in any state";
    EXPECT_EQ(Value(pIni, "A", "k"), "");
    EXPECT_EQ(pIni->GetIntDefault("A", "y", -1), -1);
    EXPECT_EQ(pIni->GetInt("A", "z"), 0);
}

TEST(lcIni, GettersAndDefaults)
{
    cTestCoreServices tServices;
    lcIni* pIni = Parse("[S]\nf = 2.5\ni = -7\nempty =\n[T]\n");
    ASSERT_NE(pIni, nullptr);
    EXPECT_FLOAT_EQ(pIni->GetFloat("S", "f"), 2.5f);
    EXPECT_EQ(pIni->GetFloat("S", "missing"), 0.0f);
    EXPECT_EQ(pIni->GetFloatDefault("S", "missing", 3.5f), 3.5f);
    EXPECT_EQ(pIni->GetFloatDefault("S", "f", 3.5f), 2.5f);
    EXPECT_EQ(pIni->GetIntDefault("S", "i", 9), -7);
    EXPECT_EQ(pIni->GetIntDefault("X", "i", 9), 9);
    EXPECT_EQ(pIni->GetInt("X", "i"), 0);
    EXPECT_EQ(Value(pIni, "T", "nothing"), "");
    EXPECT_EQ(pIni->GetIntDefault(lcStringAlloc::FromWideLiteral(u"s"),
                                  lcStringAlloc::FromLiteral("I"), 9),
              -7);
    EXPECT_EQ(pIni->GetFloat(lcStringAlloc::FromLiteral("S"), lcStringAlloc::FromLiteral("f")),
              2.5f);
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_TRACE), 0) << "getters report nothing";
}

TEST(lcIni, VectorReadsOfTheCurrentKey)
{
    cTestCoreServices tServices;
    lcIni* pIni = Parse("[V]\nFirst = 9,9,9\nPos = 1.5, -2,3\nShort = 4\nQuad = 1,2,3,4\n");
    ASSERT_NE(pIni, nullptr);
    ASSERT_TRUE(pIni->FindSection("V"));
    P3d v;
    ASSERT_TRUE(pIni->FindKey("Pos"));
    pIni->ReadVector3(v);
    EXPECT_EQ(v, P3d(1.5f, -2.0f, 3.0f));

    ASSERT_TRUE(pIni->FindKey("Short"));
    pIni->ReadVector3(v);
    EXPECT_EQ(v, P3d(4.0f, 0.0f, 0.0f)) << "missing pieces read as 0";

    int32_t aInts[4] = {};
    ASSERT_TRUE(pIni->FindKey("Quad"));
    pIni->ReadInt4(aInts);
    EXPECT_EQ(aInts[3], 4);
    float aTwo[2] = {};
    pIni->ReadVector2(aTwo);
    EXPECT_EQ(aTwo[1], 2.0f);

    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_TRACE), 0);
    EXPECT_FALSE(pIni->FindKey("Absent"));
    // The failed search is remembered: the read gives its default and reports Absent, where the
    // older hit Quad would have given 1,2,3.
    pIni->ReadVector3(v, P3d(7, 8, 9));
    EXPECT_EQ(v, P3d(7, 8, 9)) << "a failed search never converts another key";
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_TRACE), 1);
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_TRACE, "Absent"));
    float aFour[4] = {5, 5, 5, 5};
    pIni->ReadVector4(aFour);
    EXPECT_EQ(aFour[0], 0.0f);
}

TEST(lcIni, DamagedFilesNeverCrash)
{
    // Random byte changes of a valid file, in both encodings: every parse either fails or gives
    // a file whose getters answer; the sanitizer build checks every access.
    cTestCoreServices tServices;
    const std::string sValid = "[Main]\r\nWidth = 640\r\nName = \"My car\" // c\r\n/* b */\r\n"
                               "[Car]\nPos = 1,2,3\nTeams=Team1\tTeam2\n";
    const std::string aSources[] = {sValid, Utf16(sValid, false), Utf16(sValid, true)};
    // The fixed seed repeats the same damage in every run, so a failing round can be reproduced.
    std::mt19937 tRandom(1234);
    int32_t iParsed = 0;
    for (int32_t iRound = 0; iRound < 3000; ++iRound)
    {
        std::string sBytes = aSources[iRound % 3];
        const int32_t iChanges = 1 + static_cast<int32_t>(tRandom() % 4);
        for (int32_t i = 0; i < iChanges; ++i)
        {
            const size_t uAt = tRandom() % sBytes.size();
            switch (tRandom() % 3)
            {
            case 0:
                sBytes[uAt] = static_cast<char>(tRandom() & 0xFF);
                break;
            case 1:
                sBytes.erase(uAt, 1 + tRandom() % 8);
                break;
            default:
                // The literal holds exactly 12 characters, the zero byte among them, so the index
                // 0 to 11 reaches each one and not the terminator.
                sBytes.insert(uAt, 1, "[]=\"/*\r\n\0 \t\\"[tRandom() % 12]);
                break;
            }
            // An empty text would make the next tRandom() % sBytes.size() divide by zero.
            if (sBytes.empty())
            {
                sBytes = "x";
            }
        }
        lcIni* pIni = Parse(sBytes);
        if (pIni == nullptr)
        {
            continue;
        }
        ++iParsed;
        // The answers are ignored, since damage may change them; the calls just have to stay
        // within the text.
        pIni->GetInt("Main", "Width");
        pIni->GetString("Main", "Name");
        P3d v;
        pIni->FindSection("Car");
        pIni->FindKey("Pos");
        pIni->ReadVector3(v);
        g_pIniManager->Release(pIni);
    }
    EXPECT_GT(iParsed, 0);
    EXPECT_EQ(g_pIniManager->GetEntryCount(), 0u);
}
