// The sample data's language tables hold the texts of every front-end page and in-game menu:
// in French each of them is translated, none left empty or falling back to the built-in English.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "coreservices.h"
#include "cstringmanager.h"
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
} // namespace

TEST(cSampleMenuTexts, EveryPageTextIsInTheEnglishAndFrenchTables)
{
    cTestCoreServices tServices;
    const std::string sFolder = (SourceTree() / "tools/sampledata/data/Bin/settings/").string();
    cStringManager tEnglish;
    cStringManager tFrench;
    ASSERT_TRUE(tEnglish.Load(lcStringAlloc((sFolder + "English.csv").c_str())));
    ASSERT_TRUE(tFrench.Load(lcStringAlloc((sFolder + "French.csv").c_str())));
    for (int32_t iId : k_aiPAGE_TEXTS)
    {
        SCOPED_TRACE(iId);
        EXPECT_LT(uint32_t(iId), tEnglish.GetEntryCount()) << "in the English file";
        EXPECT_LT(uint32_t(iId), tFrench.GetEntryCount()) << "in the French file";
        EXPECT_EQ(Table(tEnglish, iId), cStringManager::GetBuiltInText(iId));
        EXPECT_NE(Table(tFrench, iId), "");
        // The same word in both languages only where French says it so.
        if (iId != 5 && iId != 9) // "Arcade", "Options"
        {
            EXPECT_NE(Table(tFrench, iId), Table(tEnglish, iId)) << "translated";
        }
    }
    EXPECT_EQ(Table(tFrench, 3), "Retour");
}

// The race's messages shown as text where their picture is missing keep their three lines in
// every table: the low-power warning tells what to do, the unlock names what was unlocked.
TEST(cSampleMenuTexts, ThreeLineRaceMessagesKeepEveryLine)
{
    cTestCoreServices tServices;
    const std::string sFolder = (SourceTree() / "tools/sampledata/data/Bin/settings/").string();
    cStringManager tEnglish;
    cStringManager tFrench;
    ASSERT_TRUE(tEnglish.Load(lcStringAlloc((sFolder + "English.csv").c_str())));
    ASSERT_TRUE(tFrench.Load(lcStringAlloc((sFolder + "French.csv").c_str())));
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
        EXPECT_EQ(Table(tEnglish, r.m_iId), r.m_pEnglish);
        const std::string sFrench = Table(tFrench, r.m_iId);
        EXPECT_EQ(std::count(sFrench.begin(), sFrench.end(), '\n'), 2) << sFrench;
        EXPECT_NE(sFrench, r.m_pEnglish) << "translated";
    }
}
