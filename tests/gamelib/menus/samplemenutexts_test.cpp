// The sample data's language tables hold the texts of every front-end page and in-game menu:
// in French each of them is translated, none left empty or falling back to the built-in English.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "coreservices.h"
#include "cstringmanager.h"
#include "globalsbase.h"
#include "lcstring.h"
#include "sourcetree.h"
#include "stringfilefixtures.h"

namespace
{
// Titles, buttons and descriptions of the start screen, main menu, quit page, options, profile
// pages and in-game menus, the box of a profile that was not saved, the box of an aborted
// network game and the waiting room's pad hints.
constexpr int32_t k_aiPAGE_TEXTS[] = {3,   5,   6,   7,   9,   10,  11,  16,  17,  18,  19,  20,
                                      21,  22,  23,  24,  25,  56,  57,  174, 189, 190, 197, 198,
                                      200, 201, 245, 274, 291, 292, 294, 431, 432, 433, 444, 449,
                                      450, 472};

std::string Table(const cStringManager& rStrings, int32_t iId)
{
    return Text(rStrings, iId);
}

// The keys of a level's [base] section, as the level file of the sample data holds them.
std::map<std::string, std::string> LevelBase(const std::string& sLevel)
{
    std::ifstream tFile(SourceTree() / ("tools/sampledata/data/Bin/Levels/" + sLevel + ".dam"));
    std::map<std::string, std::string> tKeys;
    std::string sLine;
    bool bBase = false;
    while (std::getline(tFile, sLine))
    {
        if (!sLine.empty() && sLine.back() == '\r')
            sLine.pop_back();
        if (!sLine.empty() && sLine[0] == '[')
        {
            bBase = sLine == "[base]";
            continue;
        }
        const size_t uAt = sLine.find('=');
        if (bBase && uAt != std::string::npos)
        {
            std::string sValue = sLine.substr(uAt + 1);
            std::transform(sValue.begin(), sValue.end(), sValue.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            tKeys[sLine.substr(0, uAt)] = sValue;
        }
    }
    return tKeys;
}

// Whether a number stands in a text as a whole number, not inside a longer one.
bool HasNumber(const std::string& sText, const std::string& sNumber)
{
    for (size_t uAt = sText.find(sNumber); uAt != std::string::npos;
         uAt = sText.find(sNumber, uAt + 1))
    {
        const size_t uEnd = uAt + sNumber.size();
        const bool bBefore = uAt > 0 && std::isdigit(static_cast<unsigned char>(sText[uAt - 1]));
        const bool bAfter =
            uEnd < sText.size() && std::isdigit(static_cast<unsigned char>(sText[uEnd]));
        if (!bBefore && !bAfter)
            return true;
    }
    return false;
}

// The sample data's English and French tables, as the string manager reads them.
class cSampleMenuTexts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tEnglish.Load(lcStringAlloc((m_sFolder + "English.csv").c_str())));
        ASSERT_TRUE(m_tFrench.Load(lcStringAlloc((m_sFolder + "French.csv").c_str())));
    }

    cTestCoreServices m_tServices;
    const std::string m_sFolder = (SourceTree() / "tools/sampledata/data/Bin/settings/").string();
    cStringManager m_tEnglish;
    cStringManager m_tFrench;
};
} // namespace

TEST_F(cSampleMenuTexts, EveryPageTextIsInTheEnglishAndFrenchTables)
{
    for (int32_t iId : k_aiPAGE_TEXTS)
    {
        SCOPED_TRACE(iId);
        EXPECT_LT(uint32_t(iId), m_tEnglish.GetEntryCount()) << "in the English file";
        EXPECT_LT(uint32_t(iId), m_tFrench.GetEntryCount()) << "in the French file";
        EXPECT_EQ(Table(m_tEnglish, iId), cStringManager::GetBuiltInText(iId));
        EXPECT_NE(Table(m_tFrench, iId), "");
        // The same word in both languages only where French says it so.
        if (iId != 5 && iId != 9) // "Arcade", "Options"
        {
            EXPECT_NE(Table(m_tFrench, iId), Table(m_tEnglish, iId)) << "translated";
        }
    }
    EXPECT_EQ(Table(m_tFrench, 3), "Retour");
}

// The race's messages shown as text where their picture is missing keep their three lines in
// every table: the low-power warning tells what to do, the unlock names what was unlocked.
TEST_F(cSampleMenuTexts, ThreeLineRaceMessagesKeepEveryLine)
{
    const struct
    {
        int32_t m_iId;
        const char* m_pEnglish;
    } k_aCASES[] = {{228, "Low Power.\nRelease\nAccelerator button."},
                    {235, "Congratulations.\nNew battle\nunlocked."}};
    for (const auto& r : k_aCASES)
    {
        SCOPED_TRACE(r.m_iId);
        EXPECT_EQ(std::string(cStringManager::GetBuiltInText(r.m_iId)), r.m_pEnglish);
        EXPECT_EQ(Table(m_tEnglish, r.m_iId), r.m_pEnglish);
        const std::string sFrench = Table(m_tFrench, r.m_iId);
        EXPECT_EQ(std::count(sFrench.begin(), sFrench.end(), '\n'), 2) << sFrench;
        EXPECT_NE(sFrench, r.m_pEnglish) << "translated";
    }
}

// The waiting room and the arcade show challenge c's name (id 81 + c) and its rules (id 127 + c).
// Both are in both tables, translated in French, and the rules quote the figures the level is
// played with: laps, goals, lives, points, seconds, throws or jumps from its [base] section.
TEST_F(cSampleMenuTexts, EveryChallengeRulesTextQuotesItsLevelFigures)
{
    // The [base] keys each race style's rules give as figures.
    const std::map<std::string, std::vector<std::string>> k_tFIGURES = {
        {"race", {"WinningParam"}},
        {"carball", {"WinningParam"}},
        {"getthecandies", {"WinningParam"}},
        {"deathmatch", {"WinningParam"}},
        {"chase", {"WinningParam"}},
        {"keepaway", {"WinningParam"}},
        {"slalom", {"WinningParam"}},
        {"slipperyslope", {"WinningParam"}},
        {"bowling", {"WinningParam", "Rounds"}},
        {"jump", {"WinningParam", "Rounds"}},
        {"duel", {"WinningParam", "Rounds"}},
        {"downhill", {}},
        {"snooker", {}},
        {"golf", {}},
        {"cleanarea", {}},
        {"treasurehunt", {}},
        {"waterescape", {}},
        {"weakestlink", {}},
        {"freeride", {}}};
    for (int32_t c = 0; c < 46; ++c)
    {
        const std::string sLevel = GetChallengeName(c);
        SCOPED_TRACE(sLevel);
        for (int32_t iId : {81 + c, 127 + c})
        {
            ASSERT_LT(uint32_t(iId), m_tEnglish.GetEntryCount()) << "in the English file";
            ASSERT_LT(uint32_t(iId), m_tFrench.GetEntryCount()) << "in the French file";
            EXPECT_EQ(Table(m_tEnglish, iId), cStringManager::GetBuiltInText(iId)) << iId;
            EXPECT_NE(Table(m_tFrench, iId), "") << iId;
        }
        const std::string sRules = cStringManager::GetBuiltInText(127 + c);
        const std::string sFrench = Table(m_tFrench, 127 + c);
        EXPECT_NE(sFrench, sRules) << "translated";
        const std::map<std::string, std::string> tBase = LevelBase(sLevel);
        ASSERT_EQ(tBase.count("RaceStyle"), 1u);
        const auto it = k_tFIGURES.find(tBase.at("RaceStyle"));
        ASSERT_NE(it, k_tFIGURES.end()) << tBase.at("RaceStyle");
        for (const std::string& sKey : it->second)
        {
            ASSERT_EQ(tBase.count(sKey), 1u) << sKey;
            const std::string sFigure = std::to_string(std::atoi(tBase.at(sKey).c_str()));
            EXPECT_TRUE(HasNumber(sRules, sFigure)) << sKey << " " << sFigure << ": " << sRules;
            EXPECT_TRUE(HasNumber(sFrench, sFigure)) << sKey << " " << sFigure << ": " << sFrench;
        }
    }
}

namespace
{
// The records of a string file as a translator's spreadsheet reads them: TAB-separated fields,
// one record a line, quotes protecting TABs, line feeds and doubled quotes inside a field.
std::vector<std::vector<std::u16string>> ReadRecords(const std::string& sPath)
{
    std::ifstream tFile(sPath, std::ios::binary);
    const std::string sBytes((std::istreambuf_iterator<char>(tFile)),
                             std::istreambuf_iterator<char>());
    std::vector<std::vector<std::u16string>> aRecords;
    if (sBytes.size() < 2 || sBytes[0] != '\xFF' || sBytes[1] != '\xFE')
    {
        return aRecords;
    }
    std::vector<std::u16string> aFields;
    std::u16string sField;
    bool bQuoted = false;
    for (size_t u = 2; u + 1 < sBytes.size(); u += 2)
    {
        const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(sBytes[u]) |
                                                 static_cast<unsigned char>(sBytes[u + 1]) << 8);
        const bool bNextQuote = u + 3 < sBytes.size() && sBytes[u + 2] == '"' && sBytes[u + 3] == 0;
        if (bQuoted)
        {
            if (c == u'"' && bNextQuote)
            {
                sField += u'"';
                u += 2;
            }
            else if (c == u'"')
            {
                bQuoted = false;
            }
            else
            {
                sField += c;
            }
        }
        else if (c == u'"' && sField.empty())
        {
            bQuoted = true;
        }
        else if (c == u'\t' || c == u'\n')
        {
            if (!sField.empty() && sField.back() == u'\r')
            {
                sField.pop_back();
            }
            aFields.push_back(sField);
            sField.clear();
            if (c == u'\n')
            {
                aRecords.push_back(aFields);
                aFields.clear();
            }
        }
        else
        {
            sField += c;
        }
    }
    EXPECT_TRUE(sField.empty() && aFields.empty()) << sPath << ": the last line ends with LF";
    return aRecords;
}

std::string Narrow(const std::u16string& s)
{
    std::string sOut;
    for (char16_t c : s)
    {
        sOut += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return sOut;
}
} // namespace

// English.csv is the translators' template: the French file holds the same ids in the same
// order, its English column repeats the template's (a stale one hides which text a translation
// is for), and "Nb char" counts the translation's characters.
TEST_F(cSampleMenuTexts, FrenchTableFollowsTheEnglishTemplateRowForRow)
{
    const auto aEnglish = ReadRecords(m_sFolder + "English.csv");
    const auto aFrench = ReadRecords(m_sFolder + "French.csv");
    ASSERT_EQ(aEnglish.size(), 496u); // the header, then ids 0..494
    ASSERT_EQ(aFrench.size(), aEnglish.size());
    for (size_t r = 0; r < aEnglish.size(); ++r)
    {
        ASSERT_EQ(aEnglish[r].size(), 5u) << "English line " << r;
        ASSERT_EQ(aFrench[r].size(), 5u) << "French line " << r;
        SCOPED_TRACE(Narrow(aEnglish[r][0]));
        EXPECT_EQ(aFrench[r][0], aEnglish[r][0]) << "id";
        EXPECT_TRUE(aFrench[r][1] == aEnglish[r][1])
            << "English column: " << Narrow(aFrench[r][1]) << " for " << Narrow(aEnglish[r][1]);
        if (r == 0)
        {
            EXPECT_EQ(Narrow(aFrench[r][3]), "Nb char");
            continue;
        }
        EXPECT_EQ(Narrow(aEnglish[r][0]), std::to_string(r - 1));
        EXPECT_EQ(Narrow(aFrench[r][3]), std::to_string(aFrench[r][2].size()))
            << Narrow(aFrench[r][2]);
        for (char16_t c : aFrench[r][2])
        {
            EXPECT_LT(uint32_t(c), 0x100u) << "the game's texts are Latin-1";
        }
    }
}

// A French player reads French everywhere: a French text equal to the English one is a word
// French spells the same way, a name, or a key's name (ids 326-471, kept as the input layer
// names the keys).
TEST_F(cSampleMenuTexts, EveryFrenchTextIsTranslatedButSharedWordsAndKeyNames)
{
    ASSERT_EQ(m_tFrench.GetEntryCount(), m_tEnglish.GetEntryCount());
    // "", the game's name, "OK", "Arcade", "Options", "Textures", "Client Internet", "PRO",
    // "Amateur", "Duel", "Golf", "Bobsleigh", "Croquet", "Hockey", "SCORE", "TOTAL", "Boost",
    // "Mine", "Turbo", "Points", "Champion", "Pause", "Page", "Orange".
    const std::vector<int32_t> k_aSAME = {0,   1,   4,   5,   9,   45,  69,  78,
                                          79,  87,  92,  96,  101, 123, 210, 218,
                                          226, 229, 233, 251, 252, 256, 290, 297};
    for (int32_t i = 0; i < int32_t(m_tEnglish.GetEntryCount()); ++i)
    {
        const bool bKeyName = i >= 326 && i <= 471 && i != 431 && i != 432 && i != 433 &&
                              i != 444 && i != 449 && i != 450;
        const bool bSame = std::find(k_aSAME.begin(), k_aSAME.end(), i) != k_aSAME.end();
        if (bKeyName)
        {
            continue;
        }
        SCOPED_TRACE(i);
        if (bSame)
        {
            EXPECT_EQ(Table(m_tFrench, i), Table(m_tEnglish, i)) << "the same word in French";
        }
        else
        {
            EXPECT_NE(Table(m_tFrench, i), Table(m_tEnglish, i)) << "translated";
        }
    }
}
