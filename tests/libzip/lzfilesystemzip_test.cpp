/*
 * Exercises reading game data from the archive DATA.ZIP mounted beside the loose files of Data/. A
 * fixture writes both below the current directory, mounts them and keeps the expected texts, so
 * the tests that use it only open names and compare bytes. The archive is reached through the file
 * manager's lookup, directly through its own file system and, in the last test, through file
 * streams and the INI manager. The collected reports are a second result: a failure must leave its
 * message, and an ordinary read must leave no error.
 */
#include <gtest/gtest.h>

#include <minizip/zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "coreservices.h"
#include "lcfilemanager.h"
#include "lcfilesystem.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcstreamfile.h"
#include "lzcatalogzip.h"
#include "lzfilesystemzip.h"
#include "testtempdir.h"

namespace
{
struct sEntry
{
    const char* m_pName;
    std::string m_sData;
    // Chooses between deflate at best compression and method 0, which stores the bytes as they
    // are, so that both ways of reading an entry are covered.
    bool m_bDeflate;
};

// Writes the entries in the given order into a new archive. It returns void because the ASSERT
// macros return from the function they stand in; a failure therefore ends only this function, and
// the constructor that called it runs on to the mount.
void WriteZip(const char* pPath, const std::vector<sEntry>& aEntries)
{
    zipFile pZip = zipOpen64(pPath, APPEND_STATUS_CREATE);
    ASSERT_NE(pZip, nullptr);
    for (const sEntry& rEntry : aEntries)
    {
        zip_fileinfo sInfo = {};
        ASSERT_EQ(zipOpenNewFileInZip(pZip, rEntry.m_pName, &sInfo, nullptr, 0, nullptr, 0, nullptr,
                                      rEntry.m_bDeflate ? Z_DEFLATED : 0,
                                      rEntry.m_bDeflate ? Z_BEST_COMPRESSION : 0),
                  ZIP_OK);
        if (!rEntry.m_sData.empty())
        {
            zipWriteInFileInZip(pZip, rEntry.m_sData.data(),
                                static_cast<unsigned>(rEntry.m_sData.size()));
        }
        zipCloseFileInZip(pZip);
    }
    zipClose(pZip, nullptr);
}

// Gives the same text for the same seed, so the expected contents can be made again at will.
// Unsigned arithmetic wraps at 32 bits, and the letter comes from the bits above the lowest 16.
// With seed 1 the first x is 214013 + 2531011 = 2745024, shifted 41, and 41 % 7 = 6 gives 'g';
// seed 2 starts with 45 % 7 = 3, 'd'.
std::string Pattern(uint32_t uSeed, size_t uSize)
{
    std::string sText(uSize, '\0');
    uint32_t x = uSeed;
    for (char& c : sText)
    {
        x = x * 214013u + 2531011u;
        c = static_cast<char>('a' + ((x >> 16) % 7)); // compressible, but not trivially
    }
    return sText;
}

std::string ReadThrough(lcFileSystem* pSystem, const char* pName)
{
    lcFileHandle* pHandle = pSystem->Open(lcStringAlloc(pName), 1);
    if (pHandle == nullptr)
    {
        return "<none>";
    }
    std::string sText(static_cast<size_t>(pSystem->GetSize(pHandle)), '\0');
    sText.resize(static_cast<size_t>(
        sText.empty() ? 0 : pSystem->Read(sText.data(), sText.size(), pHandle)));
    pSystem->Close(pHandle);
    return sText;
}

// Data/ with a loose file and DATA.ZIP holding a stored and a deflated entry, mounted.
struct sMounted
{
    // The paths are relative and the global file manager must exist, so the tests create the
    // directory and the services first; as locals go in reverse order, both also outlast this
    // object. Shared.ini exists in both places with different texts, which tells the tests which
    // one was read.
    sMounted()
        : m_sRules(Pattern(1, 3000)), m_sTrack(Pattern(2, 70000)), m_sArchived("from the archive")
    {
        std::filesystem::create_directories("Data/Bin/Settings");
        std::ofstream("Data/Bin/Settings/Shared.ini", std::ios::binary) << "loose";
        WriteZip("Data/DATA.ZIP", {{"Bin/Settings/CoreRules2.ini", m_sRules, false},
                                   {"Bin/Settings/Shared.ini", m_sArchived, true},
                                   {"GFX/models/track.ldo", m_sTrack, true},
                                   {"Empty.txt", "", false},
                                   {"Bin/Settings/Rules.ini", "[Simulation]\r\nLoopDelaySim=0.02\r\n", true}});
        m_bMounted = MountDataArchive(lcStringAlloc("Data/"));
        // Borrowed from the file manager and not deleted here. The cast is not checked at run
        // time; a null result stays null.
        m_pZip = static_cast<lzFileSystemZip*>(g_pFileManager->GetFileSystemByName(lcStringAlloc("ZIP")));
    }

    std::string m_sRules;
    std::string m_sTrack;
    std::string m_sArchived;
    bool m_bMounted = false;
    lzFileSystemZip* m_pZip = nullptr;
};
} // namespace

TEST(lzFileSystemZip, MountFindsLooseFilesBeforeTheArchive)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    sMounted tData;
    ASSERT_TRUE(tData.m_bMounted) << tServices.DescribeReports();
    ASSERT_NE(tData.m_pZip, nullptr);
    // Index 0 is the data folder and index 1 the archive. For a name that both hold,
    // FindFileSystem gives index 0 below, which shows the order of the search.
    EXPECT_EQ(tData.m_pZip->GetIndex(), 1);
    EXPECT_EQ(tData.m_pZip->GetCatalog()->GetSize(), 5u);
    const lcStringAlloc sRoot = g_pFileManager->GetFileSystem(0)->GetRoot();
    EXPECT_EQ(std::string(sRoot.GetText()), std::filesystem::current_path().string() + "/Data/");

    lcFileSystem* pShared = g_pFileManager->FindFileSystem(lcStringAlloc("Bin/Settings/Shared.ini"));
    EXPECT_EQ(pShared, g_pFileManager->GetFileSystem(0));
    EXPECT_EQ(ReadThrough(pShared, "Bin/Settings/Shared.ini"), "loose");
    EXPECT_EQ(ReadThrough(tData.m_pZip, "Bin/Settings/Shared.ini"), tData.m_sArchived);

    lcFileSystem* pRules = g_pFileManager->FindFileSystem(lcStringAlloc("bin/settings/corerules2.INI"));
    EXPECT_EQ(pRules, tData.m_pZip) << "catalog lookups ignore case";
    EXPECT_EQ(ReadThrough(pRules, "BIN/SETTINGS/CoreRules2.ini"), tData.m_sRules);
    EXPECT_EQ(ReadThrough(tData.m_pZip, "gfx/MODELS/Track.ldo"), tData.m_sTrack);
    EXPECT_EQ(g_pFileManager->FindFileSystem(lcStringAlloc("Bin/Settings/None.ini")), nullptr);
    EXPECT_EQ(tData.m_pZip->Open(lcStringAlloc("Bin/Settings/CoreRules2.ini"), 2), nullptr);
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_ERROR), 0) << tServices.DescribeReports();
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_ASSERT), 0) << tServices.DescribeReports();
}

// One entry is stored and the other deflated, and the reads switch between them every 100 bytes,
// so each handle must keep a position of its own. Thirty rounds make 3000 bytes: the whole rules
// file, but only the start of the 70000-byte track.
TEST(lzFileSystemZip, TwoHandlesReadAlternatelyEachTheirOwnBytes)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    sMounted tData;
    ASSERT_TRUE(tData.m_bMounted);
    lzFileSystemZip* pZip = tData.m_pZip;
    lcFileHandle* pRules = pZip->Open(lcStringAlloc("Bin/Settings/CoreRules2.ini"), 1);
    lcFileHandle* pTrack = pZip->Open(lcStringAlloc("GFX/models/track.ldo"), 1);
    ASSERT_NE(pRules, nullptr);
    ASSERT_NE(pTrack, nullptr);
    std::string sRules, sTrack;
    char aBuffer[100];
    for (int i = 0; i < 30; ++i)
    {
        sRules.append(aBuffer, static_cast<size_t>(pZip->Read(aBuffer, 100, pRules)));
        sTrack.append(aBuffer, static_cast<size_t>(pZip->Read(aBuffer, 100, pTrack)));
    }
    EXPECT_EQ(sRules, tData.m_sRules);
    EXPECT_EQ(sTrack, tData.m_sTrack.substr(0, 3000));
    EXPECT_EQ(pZip->Tell(pTrack), 3000u);

    // After the current handle closes no entry is open; the other handle still seeks and reads.
    EXPECT_TRUE(pZip->Close(pTrack));
    EXPECT_TRUE(pZip->Seek(pRules, 10, 0));
    EXPECT_EQ(pZip->Read(aBuffer, 5, pRules), 5u);
    EXPECT_EQ(std::string(aBuffer, 5), tData.m_sRules.substr(10, 5));
    EXPECT_TRUE(pZip->Close(pRules));
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_ERROR), 0) << tServices.DescribeReports();
}

TEST(lzFileSystemZip, SeeksStayWithinTheEntry)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    sMounted tData;
    ASSERT_TRUE(tData.m_bMounted);
    lzFileSystemZip* pZip = tData.m_pZip;
    lcFileHandle* pTrack = pZip->Open(lcStringAlloc("GFX/models/track.ldo"), 1);
    ASSERT_NE(pTrack, nullptr);
    const uint64_t uSize = tData.m_sTrack.size();
    char aBuffer[16];

    EXPECT_TRUE(pZip->Seek(pTrack, 20000, 0)) << "forward past several skip buffers";
    ASSERT_EQ(pZip->Read(aBuffer, 4, pTrack), 4u);
    EXPECT_EQ(std::string(aBuffer, 4), tData.m_sTrack.substr(20000, 4));
    // Mode 1 counts from the current position: the read of 4 bytes ended at 20004, so one back is
    // 20003.
    EXPECT_TRUE(pZip->Seek(pTrack, -1, 1)) << "backwards reopens the entry";
    EXPECT_EQ(pZip->Tell(pTrack), 20003u);
    ASSERT_EQ(pZip->Read(aBuffer, 2, pTrack), 2u);
    EXPECT_EQ(std::string(aBuffer, 2), tData.m_sTrack.substr(20003, 2));

    EXPECT_TRUE(pZip->Seek(pTrack, 0, 2));
    EXPECT_EQ(pZip->Tell(pTrack), uSize);
    EXPECT_TRUE(pZip->Eof(pTrack));
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_ERROR), 0) << tServices.DescribeReports();
    // The end itself, 70000, was a valid target above; 70001 is the first one refused. The error
    // count is checked before this point because the refusals from here on report errors.
    EXPECT_FALSE(pZip->Seek(pTrack, static_cast<int64_t>(uSize) + 1, 0));
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ERROR, "Seek is going outside boundaries of file"));
    EXPECT_FALSE(pZip->Seek(pTrack, -1, 0));
    EXPECT_FALSE(pZip->Seek(pTrack, 0, 3));
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ERROR, "Unknown seek mode 3"));
    EXPECT_EQ(pZip->Tell(pTrack), uSize) << "failed seeks leave the position";

    tServices.ClearReports();
    EXPECT_EQ(pZip->Read(aBuffer, 0, pTrack), 0u);
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_TRACE,
                                    "Performance warning : don't read 0 byte on zip file"));
    EXPECT_EQ(pZip->Tell(pTrack), uSize);
    pZip->Close(pTrack);
}

// Open gives a handle even for a name the catalog lacks, so a null check on it does not reveal an
// absent entry; FindFileSystem is the call that answers with null. Reads from either handle return
// 0 bytes, and the reports tell the two cases apart.
TEST(lzFileSystemZip, EmptyAndUnknownEntriesOpenWithAssertions)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    sMounted tData;
    ASSERT_TRUE(tData.m_bMounted);
    lzFileSystemZip* pZip = tData.m_pZip;
    lcFileHandle* pEmpty = pZip->Open(lcStringAlloc("Empty.txt"), 1);
    ASSERT_NE(pEmpty, nullptr);
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_ASSERT), 1) << tServices.DescribeReports();
    char aBuffer[4];
    EXPECT_EQ(pZip->Read(aBuffer, 4, pEmpty), 0u);
    pZip->Close(pEmpty);

    tServices.ClearReports();
    lcFileHandle* pUnknown = pZip->Open(lcStringAlloc("Nowhere.txt"), 1);
    ASSERT_NE(pUnknown, nullptr);
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ASSERT, "Nowhere.txt not in zip ???"));
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ERROR, "file Nowhere.txt not found in the zipfile"));
    EXPECT_EQ(pZip->GetSize(pUnknown), 0u);
    EXPECT_EQ(pZip->Read(aBuffer, 4, pUnknown), 0u);
    pZip->Close(pUnknown);
}

TEST(lzFileSystemZip, MissingOrDamagedArchivesAreReported)
{
    cTestTempDir tDir;
    const struct
    {
        const char* m_pWhat;
        const char* m_pContent; // null: no archive
    } aCases[] = {
        {"missing", nullptr},
        {"not a zip", "this is not an archive at all"},
        {"cut central directory", "PK\x05\x06\x00\x00\x00\x00\x05\x00\x05\x00\xFF\xFF\x00\x00\x10\x00\x00\x00\x00\x00"},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_pWhat);
        cTestCoreServices tServices;
        std::filesystem::create_directories("Data");
        // The directory outlives the rounds, so the archive of the round before has to go. On the
        // first round there is none, and remove then just returns false.
        std::filesystem::remove("Data/DATA.ZIP");
        if (rCase.m_pContent != nullptr)
        {
            std::ofstream("Data/DATA.ZIP", std::ios::binary) << rCase.m_pContent;
        }
        EXPECT_FALSE(MountDataArchive(lcStringAlloc("Data/")));
        EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ERROR, "Cannot load file DATA.ZIP"));
        // The retry message belongs to the absent file alone: both sides are true only for the row
        // with null content.
        EXPECT_EQ(tServices.HasReport(E_ERRORCHANNEL_ASSERT,
                                      "DATA.ZIP file not found (will retry once after this message)"),
                  rCase.m_pContent == nullptr);
        EXPECT_EQ(g_pFileManager->GetFileSystemCount(), 1);
        EXPECT_EQ(g_pFileManager->GetFileSystem(0)->CountOpenHandles(), 0);
    }
}

TEST(lzFileSystemZip, FileStreamsAndTheIniManagerReadThroughTheMount)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    sMounted tData;
    ASSERT_TRUE(tData.m_bMounted);
    const struct
    {
        const char* m_pName;
        std::string m_sExpected;
    } aCases[] = {
        {"Bin/Settings/Shared.ini", "loose"},
        {"bin/settings/CORERULES2.ini", tData.m_sRules},
        {"GFX/models/track.ldo", tData.m_sTrack},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_pName);
        lcStreamFile tStream;
        ASSERT_TRUE(tStream.Open(lcStringAlloc(rCase.m_pName), lcStream::E_IO_MODE_READ));
        std::string sText(tStream.Size(), '\0');
        EXPECT_EQ(tStream.Read(sText.data(), static_cast<uint32_t>(sText.size())), sText.size());
        EXPECT_EQ(sText, rCase.m_sExpected);
    }

    // Rules files reach the INI reader from the archive, settings from the data folder.
    lcIni* pRules = g_pIniManager->Open("bin/settings/rules.ini");
    ASSERT_NE(pRules, nullptr);
    // The default of 0 differs from the stored 0.02, so a key that is not found fails the check.
    EXPECT_FLOAT_EQ(pRules->GetFloatDefault("Simulation", "LoopDelaySim", 0.0f), 0.02f);
    g_pIniManager->Release(pRules);
    std::filesystem::create_directories("Data/Default/Settings");
    // Written after the mount and still found, so loose files are looked up when they are asked
    // for and not in a list made at mounting.
    std::ofstream("Data/Default/Settings/Options.ini", std::ios::binary) << "[Graph]\r\nWindowWidth=800\r\n";
    lcIni* pOptions = g_pIniManager->Open("Default/Settings/Options.ini");
    ASSERT_NE(pOptions, nullptr);
    EXPECT_EQ(pOptions->GetIntDefault("Graph", "WindowWidth", 0), 800);
    g_pIniManager->Release(pOptions);
    EXPECT_EQ(g_pIniManager->Open("Bin/Settings/Missing.ini"), nullptr);
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_ERROR), 0) << tServices.DescribeReports();
}
