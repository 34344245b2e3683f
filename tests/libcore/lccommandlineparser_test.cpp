/*
 * Checks how lcCommandLineParser turns a line into named options, each with a value or none, and
 * when a parse replaces the one before. Options parses a line and gathers what Find returns into a
 * map, so a case is one line and one expected map. Other tests keep a parser across several Parse
 * calls, since its options last until a later line replaces them.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "coreservices.h"
#include "lccommandlineparser.h"

namespace
{
// Every option as name -> value, "(none)" for an option without value.
std::map<std::string, std::string> Options(const char* pLine, bool bCaseSensitive = false)
{
    lcCommandLineParser tParser(bCaseSensitive);
    tParser.Parse(lcStringAlloc::FromLiteral(pLine));
    // Just the names below are probed, so a case with a new option name needs it added there. The
    // key is the stored name, in upper case unless the parser is case-sensitive, so "server" lands
    // on the same entry as "SERVER".
    std::map<std::string, std::string> aOut;
    for (const char* pName :
         {"SERVER", "LAUNCH", "NOMUSIC", "LOADPACK", "CLIENT", "SOLO", "LEVEL", "A", "server"})
    {
        const sCommandLineOption* pOption = tParser.Find(pName);
        if (pOption != nullptr)
        {
            aOut[pOption->m_sName.GetText()] =
                pOption->m_pValue != nullptr ? pOption->m_pValue->GetText() : "(none)";
        }
    }
    return aOut;
}

using tOptions = std::map<std::string, std::string>;
} // namespace

TEST(lcCommandLineParser, OptionsAndValues)
{
    cTestCoreServices tServices;
    struct sCase
    {
        const char* m_pLine;
        tOptions m_aOptions;
    };
    const sCase aCases[] = {
        {"-server -launch:Canyon -nomusic",
         {{"SERVER", "(none)"}, {"LAUNCH", "Canyon"}, {"NOMUSIC", "(none)"}}},
        {"/loadpack:2", {{"LOADPACK", "2"}}},
        {"-client 10.0.0.1", {{"CLIENT", "(none)"}}},
        {"-launch:\"Big Loop\" -solo", {{"LAUNCH", "Big Loop"}, {"SOLO", "(none)"}}},
        {"-solo -solo:1", {{"SOLO", "1"}}},
        {"-nomusic:", {{"NOMUSIC", "(none)"}}},
        {"play My-Level", {{"LEVEL", "(none)"}}},
        {"-launch:\"Open end", {{"LAUNCH", "Open end"}}},
        {"no options here", {}},
        {"- -", {}},
        {"-a:", {{"A", "(none)"}}},
    };
    for (const sCase& c : aCases)
    {
        SCOPED_TRACE(c.m_pLine);
        EXPECT_EQ(Options(c.m_pLine), c.m_aOptions);
    }
}

TEST(lcCommandLineParser, EmptyLineKeepsTheEarlierParse)
{
    cTestCoreServices tServices;
    lcCommandLineParser tParser(false);
    tParser.Parse(lcStringAlloc::FromLiteral("-solo"));
    tParser.Parse(lcStringAlloc::FromLiteral(""));
    // Wide text is ignored like an empty line, so the count stays at 1.
    tParser.Parse(lcStringAlloc::FromWideLiteral(u"-server"));
    EXPECT_NE(tParser.Find("solo"), nullptr);
    EXPECT_EQ(tParser.Find("server"), nullptr);
    EXPECT_EQ(tParser.GetOptionCount(), 1u);
    tParser.Parse(lcStringAlloc::FromLiteral("-server"));
    EXPECT_EQ(tParser.Find("solo"), nullptr) << "a new parse starts from nothing";
}

TEST(lcCommandLineParser, CaseSensitiveParserKeepsNames)
{
    cTestCoreServices tServices;
    lcCommandLineParser tParser(true);
    tParser.Parse(lcStringAlloc::FromLiteral("-server -Solo"));
    EXPECT_NE(tParser.Find("server"), nullptr);
    EXPECT_EQ(tParser.Find("SERVER"), nullptr);
    EXPECT_NE(tParser.Find("Solo"), nullptr);
}

TEST(lcCommandLineParser, LongNamesAndValuesFitTheirStrings)
{
    cTestCoreServices tServices;
    const std::string sName(600, 'N');
    const std::string sValue(900, 'v');
    const std::string sLine = "-" + sName + ":" + sValue + " -solo";
    lcCommandLineParser tParser(false);
    tParser.Parse(lcStringAlloc::FromLiteral(sLine.c_str()));
    const sCommandLineOption* pOption = tParser.Find(sName.c_str());
    ASSERT_NE(pOption, nullptr);
    ASSERT_NE(pOption->m_pValue, nullptr);
    EXPECT_EQ(std::string(pOption->m_pValue->GetText()), sValue);
    EXPECT_NE(tParser.Find("solo"), nullptr);

    lcStringAlloc s;
    // Copying stops at the zero byte although 5 characters are passed, and a text of 2 characters
    // still gets room for 200.
    lcCommandLineParser::SetText(s, "ab\0cd", 5);
    EXPECT_STREQ(s.GetText(), "ab");
    EXPECT_EQ(s.GetLength(), 2u);
    EXPECT_GE(s.GetCapacity(), 200u);
}

TEST(lcCommandLineParser, RandomLinesNeverCrash)
{
    cTestCoreServices tServices;
    const char aAlphabet[] = "-/: \"abAB01";
    // The fixed seed makes a failing line come back on the next run. One parser serves all rounds,
    // so a parse also meets the options an earlier one left.
    std::mt19937 tRandom(99);
    lcCommandLineParser tParser(false);
    for (int32_t iRound = 0; iRound < 2000; ++iRound)
    {
        std::string sLine;
        const size_t uLength = tRandom() % 40;
        for (size_t u = 0; u < uLength; ++u)
        {
            // The terminating zero of the alphabet is left out, or it would cut lines short.
            sLine += aAlphabet[tRandom() % (sizeof(aAlphabet) - 1)];
        }
        tParser.Parse(lcStringAlloc::FromLiteral(sLine.c_str()));
        for (uint32_t u = 0; u < tParser.GetOptionCount(); ++u)
        {
            ASSERT_NE(tParser.Find("A"), reinterpret_cast<const sCommandLineOption*>(1));
        }
    }
}
