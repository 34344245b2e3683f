/*
 * Follows an ini file through the cache of g_pIniManager: opening, sharing, releasing, refusing
 * and freeing at teardown. Open and OpenRemote give out one parsed lcIni per name and count its
 * users, and a release drops one use until the last takes the entry away. The manager is used
 * while a cTestCoreServices object lives, which also collects the reports that the tests count.
 * Files are written into a temporary folder, and the remote test also redirects XDG_DATA_HOME.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcstreammem.h"
#include "steam_api.h"
#include "testtempdir.h"

namespace
{
void WriteFile(const std::string& sName, const std::string& sText)
{
    // Binary mode writes the line ends as given, and the stream closes on return, so the text is
    // complete before a test opens the file.
    std::ofstream tFile(sName, std::ios::binary);
    tFile << sText;
}
} // namespace

TEST(lcIniManager, OpenSharesOneParsedFileUntilTheLastRelease)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    WriteFile("Rules.ini", "[Game]\nSpeed = 3\n");
    lcIni* pFirst = g_pIniManager->Open("Rules.ini");
    ASSERT_NE(pFirst, nullptr);
    EXPECT_STREQ(pFirst->GetName().GetText(), "Rules.ini");
    WriteFile("Rules.ini", "[Game]\nSpeed = 4\n");
    lcIni* pSecond = g_pIniManager->Open("RULES.INI");
    EXPECT_EQ(pSecond, pFirst) << "the cache answers; nothing is read again";
    EXPECT_EQ(pSecond->GetInt("Game", "Speed"), 3);
    // Two opens made two uses: the first release leaves the entry at index 0, the second removes
    // it and the lookup gives -1.
    EXPECT_TRUE(g_pIniManager->ReleaseCurrent());
    EXPECT_EQ(g_pIniManager->FindEntry(lcStringAlloc::FromLiteral("rules.ini")), 0);
    EXPECT_TRUE(g_pIniManager->ReleaseCurrent());
    EXPECT_EQ(g_pIniManager->FindEntry(lcStringAlloc::FromLiteral("rules.ini")), -1);
    EXPECT_EQ(g_pIniManager->GetEntryCount(), 0u);

    lcIni* pAgain = g_pIniManager->Open("Rules.ini");
    ASSERT_NE(pAgain, nullptr);
    EXPECT_EQ(pAgain->GetInt("Game", "Speed"), 4);
    EXPECT_TRUE(g_pIniManager->Release(pAgain));
    EXPECT_FALSE(g_pIniManager->Release(pAgain));
}

TEST(lcIniManager, MissingOrBrokenFilesGiveNullSilently)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    // A line that starts with a semicolon fails the parse; like a missing file it gives null,
    // without a report.
    WriteFile("Broken.ini", "[A]\n;no\n");
    EXPECT_EQ(g_pIniManager->Open("Missing.ini"), nullptr);
    EXPECT_EQ(g_pIniManager->Open("Broken.ini"), nullptr);
    EXPECT_EQ(g_pIniManager->GetEntryCount(), 0u);
    EXPECT_TRUE(tServices.GetReports().empty());
    EXPECT_FALSE(g_pIniManager->ReleaseCurrent());
}

TEST(lcIniManager, TextsOverTheSizeLimitAreRefusedWithOneReport)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    const std::string sHead = "[Game]\nSpeed = 3\n";
    const struct
    {
        const char* m_pWhat;
        size_t m_uSize;
        bool m_bRead;
    } aCases[] = {
        {"at the limit", lcIni::k_MAX_TEXT_BYTES, true},
        {"one byte over", lcIni::k_MAX_TEXT_BYTES + 1u, false},
        {"64 MiB", 64u << 20, false},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_pWhat);
        tServices.ClearReports();
        // A comment pads the text: the size, not the syntax, decides.
        std::string sText = sHead + "//";
        // One byte is held back for the line end: 19 bytes of head and slashes, size - 20 of
        // padding and 1 line end give exactly the size.
        sText.append(rCase.m_uSize - sText.size() - 1, 'x');
        sText += "\n";
        WriteFile("Options.ini", sText);
        lcIni* pIni = g_pIniManager->Open("Options.ini");
        EXPECT_EQ(pIni != nullptr, rCase.m_bRead);
        // Readers that get null ask whether the size was the reason, to stay silent then.
        EXPECT_EQ(lcIniManager::IsOverTextLimit(lcStringAlloc("Options.ini")), !rCase.m_bRead);
        if (pIni != nullptr)
        {
            EXPECT_EQ(pIni->GetInt("Game", "Speed"), 3);
            EXPECT_TRUE(g_pIniManager->Release(pIni));
            EXPECT_TRUE(tServices.GetReports().empty()) << tServices.DescribeReports();
            continue;
        }
        EXPECT_EQ(tServices.GetReports().size(), 1u) << tServices.DescribeReports();
        EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ERROR, "Options.ini"));
        // The window, the language and the data bank each open the options: one report still.
        EXPECT_EQ(g_pIniManager->Open("Options.ini"), nullptr);
        EXPECT_EQ(tServices.GetReports().size(), 1u) << tServices.DescribeReports();
        lcStreamMem tText;
        // The stream is filled by hand through its buffer and then set to read mode, so Parse
        // meets the limit without the manager's Open in front.
        tText.Open(static_cast<uint32_t>(sText.size()), 0, false);
        std::memcpy(tText.GetBuffer(), sText.data(), sText.size());
        tText.m_eMode = lcStream::E_IO_MODE_READ;
        lcIni tDirect;
        EXPECT_FALSE(tDirect.Parse(tText)) << "a text handed over directly is refused too";
    }
    EXPECT_EQ(g_pIniManager->GetEntryCount(), 0u);
    EXPECT_FALSE(lcIniManager::IsOverTextLimit(lcStringAlloc("Missing.ini")));
}

TEST(lcIniManager, DestroyingTheManagerFreesFilesStillInUse)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    WriteFile("a.ini", "[A]\nk=1\n");
    // Two uses stay open on purpose, so freeing has to ignore the use count.
    ASSERT_NE(g_pIniManager->Open("a.ini"), nullptr);
    ASSERT_NE(g_pIniManager->Open("a.ini"), nullptr);
    // The services' teardown fails the test if the cached file leaks.
}

TEST(lcIniManager, OpenRemoteReadsTheUserRemoteStorage)
{
    cTestTempDir tDir;
    const char* pOldXdg = std::getenv("XDG_DATA_HOME");
    // The old value is copied, because setenv may make the pointer from getenv invalid.
    const std::string sOldXdg = pOldXdg != nullptr ? pOldXdg : "";
    // Set before the services start, and the inner block ends them before the variable is put
    // back.
    setenv("XDG_DATA_HOME", tDir.GetPath().c_str(), 1);
    {
        cTestCoreServices tServices;
        const std::string sText = "[Profile]\nLevel = 12\n";
        ASSERT_TRUE(SteamRemoteStorage()->FileWrite("Player1", sText.data(),
                                                    static_cast<int32>(sText.size())));
        lcIni* pIni = g_pIniManager->OpenRemote(lcStringAlloc::FromLiteral("Player1"));
        ASSERT_NE(pIni, nullptr);
        EXPECT_EQ(pIni->GetInt("Profile", "Level"), 12);
        // The name matches without regard to case, so the cached file is returned again.
        EXPECT_EQ(g_pIniManager->OpenRemote(lcStringAlloc::FromLiteral("player1")), pIni);
        EXPECT_EQ(g_pIniManager->OpenRemote(lcStringAlloc::FromLiteral("Nobody")), nullptr);
        ASSERT_TRUE(SteamRemoteStorage()->FileWrite("Empty", "", 0));
        EXPECT_EQ(g_pIniManager->OpenRemote(lcStringAlloc::FromLiteral("Empty")), nullptr);
    }
    // A variable that was not set before is removed again, which differs from leaving it empty.
    if (pOldXdg != nullptr)
    {
        setenv("XDG_DATA_HOME", sOldXdg.c_str(), 1);
    }
    else
    {
        unsetenv("XDG_DATA_HOME");
    }
}
