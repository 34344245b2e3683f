/*
 * Follows cLanguageManager from the choice of a language to the texts and font file in use.
 * ChooseLanguage decides from the options or the interface language, InitLanguage reads that
 * language's section of localization.ini and loads the string file named there, and texts the file
 * lacks come from the built-in English. The files are written or copied under relative paths
 * before the manager is started. One manager serves several languages in turn, with Close between
 * two InitLanguage calls.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include "sourcetree.h"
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
class cLanguageManagerTest : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order, so the manager goes first, while the services and
    // the directory still exist.
    cTestTempDir m_tDir;
    cTestCoreServices m_tServices;
    cLanguageManager m_tLanguage;
};
} // namespace

TEST_F(cLanguageManagerTest, LanguageChoiceFromDebugOptionOrInterface)
{
    struct sCase
    {
        bool m_bDebug;
        const char* m_pDebugName;
        // A Windows language identifier, such as 0x040C for French or 0x0407 for German.
        uint16_t uUiLanguage;
        int32_t m_iLanguage;
        int32_t m_iWrap;
    };
    // With the debug flag set the name decides alone: it is found in lower or upper case, and
    // "Klingon" gives English although the interface is French (0x040C). With the flag clear the
    // name is ignored, so "korean" with 0x040C gives French. The wrap width is 11 for Korean, 10
    // for Traditional Chinese and Japanese, and 23 for the rest of the table.
    const sCase aCases[] = {
        {true, "korean", 0x0409, E_LANGUAGES::E_LANGUAGE_KOREAN, 11},
        {true, "TCHINESE", 0x040C, E_LANGUAGES::E_LANGUAGE_TCHINESE, 10},
        {true, "Klingon", 0x040C, E_LANGUAGES::E_LANGUAGE_ENGLISH, 23},
        {true, "Default", 0x040C, E_LANGUAGES::E_LANGUAGE_DEFAULT, 23},
        {false, "korean", 0x040C, E_LANGUAGES::E_LANGUAGE_FRENCH, 23},
        {false, "", 0x0804, E_LANGUAGES::E_LANGUAGE_ENGLISH, 23}, // Chinese interface
        {false, "", 0x0411, E_LANGUAGES::E_LANGUAGE_JAPANESE, 10},
        {false, "", 0x0407, E_LANGUAGES::E_LANGUAGE_GERMAN, 23},
        {false, "", 0x0413, E_LANGUAGES::E_LANGUAGE_DUTCH, 23},
        {false, "", 0x0416, E_LANGUAGES::E_LANGUAGE_PORTUGUESE, 23},
        {false, "", 0x0410, E_LANGUAGES::E_LANGUAGE_ITALIAN, 23},
        {false, "", 0x040A, E_LANGUAGES::E_LANGUAGE_SPANISH, 23},
    };
    for (const sCase& rCase : aCases)
    {
        sGameOptions sOptions;
        sOptions.m_bUseDebugLanguage = rCase.m_bDebug;
        sOptions.m_sDebugLanguage.AssignText(rCase.m_pDebugName);
        const E_LANGUAGES eLanguage = cLanguageManager::ChooseLanguage(sOptions, rCase.uUiLanguage);
        EXPECT_EQ(eLanguage.Get(), rCase.m_iLanguage) << rCase.m_pDebugName << rCase.uUiLanguage;
        EXPECT_EQ(cLanguageManager::GetWrapWidth(eLanguage), rCase.m_iWrap);
    }
    EXPECT_STREQ(cLanguageManager::GetLanguageFolder(E_LANGUAGES::E_LANGUAGE_FRENCH), "FR/");
    EXPECT_STREQ(cLanguageManager::GetLanguageFolder(E_LANGUAGES::E_LANGUAGE_ENGLISH), "");
    EXPECT_STREQ(cLanguageManager::GetLanguageFolder(-1), "");
}

TEST_F(cLanguageManagerTest, LocalizationFileNamesStringAndFontFiles)
{
    // The sections cover different situations: English names no files, French names both, and
    // German names a string file that is not written. Korean, used at the end, has no section.
    WriteFile("Bin/settings/localization.ini",
              "[English]\ncsv=\nfontfile=\n[French]\ncsv=French.csv\nfontfile=fr.fnt\n"
              "[German]\ncsv=Missing.csv\n");
    // The exclamation mark sets this text apart from the built-in "Quorvel", so the checks below
    // can tell which source answered.
    WriteFile("Bin/settings/French.csv", Utf16(k_sHEADER + u"0\t\t\t\t\n1\t\tQuorvel!\t\t\n"));

    m_tLanguage.InitLanguage(E_LANGUAGES::E_LANGUAGE_ENGLISH);
    EXPECT_TRUE(m_tLanguage.m_bInit);
    EXPECT_FALSE(m_tLanguage.GetStrings().IsLoaded()); // no csv: English
    EXPECT_TRUE(m_tLanguage.GetFontFile().IsEmpty());
    EXPECT_EQ(Text(m_tLanguage.GetStrings(), 1), "Quorvel");

    m_tLanguage.Close();
    m_tLanguage.InitLanguage(E_LANGUAGES::E_LANGUAGE_FRENCH);
    EXPECT_EQ(m_tLanguage.GetLanguage().Get(), E_LANGUAGES::E_LANGUAGE_FRENCH);
    // The ini file holds the bare name; the manager puts the settings folder in front.
    EXPECT_STREQ(m_tLanguage.GetFontFile().GetText(), "Bin/settings/fr.fnt");
    EXPECT_EQ(Text(m_tLanguage.GetStrings(), 1), "Quorvel!");
    // French.csv has lines for ids 0 and 1 only, so id 2 comes from the built-in table.
    EXPECT_EQ(Text(m_tLanguage.GetStrings(), 2), "Start");

    m_tLanguage.Close();
    // Cleared so that the trace looked for below can only come from the German start.
    m_tServices.ClearReports();
    m_tLanguage.InitLanguage(E_LANGUAGES::E_LANGUAGE_GERMAN);
    EXPECT_TRUE(m_tServices.HasReport(E_ERRORCHANNEL_TRACE, "Bin/settings/Missing.csv not found"));
    // The missing file leaves the built-in text, and nothing of the French table loaded before
    // Close remains.
    EXPECT_EQ(Text(m_tLanguage.GetStrings(), 1), "Quorvel");

    m_tLanguage.Close();
    m_tLanguage.InitLanguage(E_LANGUAGES::E_LANGUAGE_KOREAN); // no section at all
    EXPECT_FALSE(m_tLanguage.GetStrings().IsLoaded());
}

TEST_F(cLanguageManagerTest, InitTakesTheDebugLanguageOfTheOptions)
{
    // Init reads both files itself, so they must exist before the call. The lower-case name in the
    // options still has to lead to the [Korean] section.
    WriteFile("Default/Settings/Options.ini",
              "[Debug]\nUseDebugLanguage=1\nDebugLanguage=korean\n");
    WriteFile("Bin/settings/localization.ini", "[Korean]\nfontfile=kr.fnt\ncsv=\n");
    m_tLanguage.Init();
    EXPECT_EQ(m_tLanguage.GetLanguage().Get(), E_LANGUAGES::E_LANGUAGE_KOREAN);
    EXPECT_EQ(cLanguageManager::GetWrapWidth(m_tLanguage.GetLanguage()), 11);
    EXPECT_STREQ(m_tLanguage.GetFontFile().GetText(), "Bin/settings/kr.fnt");
}

TEST_F(cLanguageManagerTest, SampleStringFilesLoad)
{
    const std::filesystem::path sData =
        SourceTree() / "tools/sampledata/data";
    // Copied because the manager reads relative paths; the tests then work on the copy and not on
    // the source tree.
    std::filesystem::copy(sData / "Bin", "Bin", std::filesystem::copy_options::recursive);

    // The English file repeats the built-in texts, line for line.
    cStringManager tEnglish;
    ASSERT_TRUE(tEnglish.Load(lcStringAlloc::FromLiteral("Bin/settings/English.csv")));
    ASSERT_EQ(tEnglish.GetEntryCount(), 495u);
    // The file covers ids 0 to 494. The built-in table has one more, 495, which is not compared
    // here.
    for (int32_t i = 0; i < 495; ++i)
    {
        EXPECT_EQ(Text(tEnglish, i), cStringManager::GetBuiltInText(i)) << i;
    }

    m_tLanguage.InitLanguage(E_LANGUAGES::E_LANGUAGE_FRENCH);
    // A missing or unreadable string file would be traced, so a count of zero shows that the files
    // named for French were found.
    EXPECT_EQ(m_tServices.CountReports(E_ERRORCHANNEL_TRACE), 0) << m_tServices.DescribeReports();
    EXPECT_EQ(m_tLanguage.GetStrings().GetEntryCount(), 495u);
    EXPECT_EQ(Text(m_tLanguage.GetStrings(), 3), "Retour");
    // A text with line feeds inside stays one entry; split at them, it would shift the ids behind
    // it.
    EXPECT_EQ(Text(m_tLanguage.GetStrings(), 25), " Joueur 1\n Joueur 2\n Joueur 3\n Joueur 4");
    m_tLanguage.Close();
    m_tLanguage.InitLanguage(E_LANGUAGES::E_LANGUAGE_ENGLISH);
    // English.csv was loaded by name above, yet choosing English loads no string file and leaves
    // the built-in texts in use.
    EXPECT_FALSE(m_tLanguage.GetStrings().IsLoaded());
}
