// Per-user folders and screenshot names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "coreservices.h"
#include "lwfileutils.h"
#include "testtempdir.h"
#include "windows.h"

namespace
{
// Points XDG_DATA_HOME at a temporary folder for the length of one test, so the folder and name
// functions work on files the test itself created, and restores the environment afterwards.
class lwFileUtils : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // HOME is saved as well because a test unsets it.
        for (const char* pName : {"XDG_DATA_HOME", "HOME"})
        {
            const char* pValue = getenv(pName);
            // The value is copied, since a later setenv may invalidate what getenv returned; the
            // flag keeps an unset variable apart from an empty one, so that TearDown can unset it
            // again.
            m_aSaved.push_back({pName, pValue != nullptr, pValue != nullptr ? pValue : ""});
        }
        setenv("XDG_DATA_HOME", m_tDir.GetPath().c_str(), 1);
        m_sShots = m_tDir.GetPath() / "Nimbrost/Quorvel/Save/Screenshots";
        std::filesystem::create_directories(m_sShots);
        SYSTEMTIME tNow;
        GetLocalTime(&tNow);
        char aPrefix[32];
        // Two digits each for year, month and day in local time: 5 March 2031 gives "310305_".
        snprintf(aPrefix, sizeof(aPrefix), "%02d%02d%02d_", tNow.wYear - 2000, tNow.wMonth,
                 tNow.wDay);
        m_sPrefix = aPrefix;
    }
    void TearDown() override
    {
        for (const auto& rSaved : m_aSaved)
        {
            if (rSaved.m_bSet)
                setenv(rSaved.m_sName.c_str(), rSaved.m_sValue.c_str(), 1);
            else
                unsetenv(rSaved.m_sName.c_str());
        }
    }
    // Creates an empty file; the numbering tests need only its name to exist.
    void Touch(const std::string& sName)
    {
        FILE* pFile = fopen((m_sShots / sName).c_str(), "wb");
        ASSERT_NE(pFile, nullptr);
        fclose(pFile);
    }
    std::string NextName(const char* pText)
    {
        lcStringAlloc sName;
        lcStringAlloc sText;
        sText.AssignText(pText);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // result.
        EXPECT_TRUE(MakeScreenshotName(sName, sText));
        return sName.GetText();
    }

    struct sSaved
    {
        std::string m_sName;
        bool m_bSet;
        std::string m_sValue;
    };
    cTestCoreServices m_tServices;
    cTestTempDir m_tDir;
    std::vector<sSaved> m_aSaved;
    std::filesystem::path m_sShots;
    std::string m_sPrefix; // "YYMMDD_" of today
};

TEST_F(lwFileUtils, FoldersEndWithTheUserSubfolders)
{
    std::string sBase = m_tDir.GetPath().string() + "/Nimbrost/Quorvel/";
    EXPECT_EQ(std::string(GetSavedGamesFolder().GetText()), sBase);
    EXPECT_EQ(std::string(GetLocalAppDataFolder().GetText()), sBase);
    // The literal holds one backslash, which is expected back as a forward slash.
    setenv("XDG_DATA_HOME", "/games\\saved", 1);
    EXPECT_STREQ(GetSavedGamesFolder().GetText(), "/games/saved/Nimbrost/Quorvel/");
    // Whatever form the base is given in, one separator joins it to the subfolders.
    const char* apBases[] = {"/games/saved/", "/games//saved", "//games/saved//"};
    for (const char* pBase : apBases)
    {
        setenv("XDG_DATA_HOME", pBase, 1);
        EXPECT_STREQ(GetLocalAppDataFolder().GetText(), "/games/saved/Nimbrost/Quorvel/") << pBase;
    }
    setenv("XDG_DATA_HOME", "/", 1);
    EXPECT_STREQ(GetLocalAppDataFolder().GetText(), "/Nimbrost/Quorvel/");
    // With neither variable set the base is empty, so the path starts at the root.
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    EXPECT_STREQ(GetSavedGamesFolder().GetText(), "/Nimbrost/Quorvel/");
}

TEST_F(lwFileUtils, ScreenshotNumberCountsTheDaysFiles)
{
    std::string sBase = "Save/Screenshots/" + m_sPrefix + "Shot";
    EXPECT_EQ(NextName("Shot"), sBase + "000.bmp");
    Touch(m_sPrefix + "Shot000.bmp");
    Touch(m_sPrefix + "Shot001.bmp");
    Touch(m_sPrefix + "Shot002.bmp");
    // Neither this file nor the next one counts, so the three matching files lead to 003.
    Touch("990101_Shot003.bmp");       // another day
    Touch(m_sPrefix + "Other000.bmp"); // another text
    EXPECT_EQ(NextName("Shot"), sBase + "003.bmp");
}

// After a deletion the count names a file that still exists: the next free number is used.
TEST_F(lwFileUtils, ScreenshotNameNeverOverwrites)
{
    // Three files give the count 3, but 003 is taken, so the search moves on to 004; the gap at
    // 001 is not filled.
    Touch(m_sPrefix + "Shot000.bmp");
    Touch(m_sPrefix + "Shot002.bmp");
    Touch(m_sPrefix + "Shot003.bmp");
    EXPECT_EQ(NextName("Shot"), "Save/Screenshots/" + m_sPrefix + "Shot004.bmp");
}

TEST_F(lwFileUtils, ScreenshotNumberGrowsToFourDigits)
{
    // Numbers 000 to 999 are taken; three digits are a minimum width, so the next name gets 1000
    // uncut.
    for (int32_t i = 0; i < 1000; ++i)
    {
        char aName[64];
        snprintf(aName, sizeof(aName), "%sShot%03d.bmp", m_sPrefix.c_str(), i);
        Touch(aName);
    }
    EXPECT_EQ(NextName("Shot"), "Save/Screenshots/" + m_sPrefix + "Shot1000.bmp");
}
} // namespace
