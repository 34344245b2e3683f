/*
 * Checks the zip catalog, a table of entry names that ignores letter case, against archives the
 * tests write themselves with minizip. Each archive is closed before it is opened for reading, and
 * BuildCatalog then walks its directory for the number of entries it is told. Lookups go through
 * FileExist, or through GoToEntry, which also moves the reader to the entry found. The hash
 * function is checked on its own.
 */
#include <gtest/gtest.h>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <string>

#include "coreservices.h"
#include "lcglobals.h"
#include "lzcatalogzip.h"
#include "testtempdir.h"

// Each step multiplies by 5 and adds the character: "AB" gives 5 * 65 + 66 = 391. 0xE9 is 233
// unsigned but 233 - 256 = -23 as a signed char, which wraps to 4294967273.
TEST(lzCatalogZip, HashIsFiveTimesPlusSignedCharacter)
{
    EXPECT_EQ(lzCatalogZip::Hash(""), 0u);
    EXPECT_EQ(lzCatalogZip::Hash("A"), 65u);
    EXPECT_EQ(lzCatalogZip::Hash("AB"), 5u * 65u + 66u);
    // Characters above 127 count as negative.
    EXPECT_EQ(lzCatalogZip::Hash("\xE9"), static_cast<uint32_t>(-23));
}

TEST(lzCatalogZip, UpperCaseKeysAndTheFirstOfEqualNamesStays)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    zipFile pWriter = zipOpen64("t.zip", APPEND_STATUS_CREATE);
    ASSERT_NE(pWriter, nullptr);
    const char* aNames[] = {"Bin/Settings/a.ini", "BIN/SETTINGS/A.INI", "Graph/x.png"};
    const char* aData[] = {"first", "second!", "x"};
    for (int i = 0; i < 3; ++i)
    {
        zip_fileinfo sInfo = {};
        zipOpenNewFileInZip(pWriter, aNames[i], &sInfo, nullptr, 0, nullptr, 0, nullptr, 0, 0);
        zipWriteInFileInZip(pWriter, aData[i], static_cast<unsigned>(std::string(aData[i]).size()));
        zipCloseFileInZip(pWriter);
    }
    // Writes the central directory, without which the archive could not be opened below.
    zipClose(pWriter, nullptr);

    unzFile pReader = unzOpen64("t.zip");
    ASSERT_NE(pReader, nullptr);
    lzCatalogZip tCatalog;
    // Three entries are read but two remain, because the first two names differ only in letter
    // case.
    ASSERT_TRUE(tCatalog.BuildCatalog(pReader, 3));
    EXPECT_EQ(tCatalog.GetSize(), 2u);
    EXPECT_TRUE(tCatalog.FileExist(lcStringAlloc("bin/settings/A.ini")));
    EXPECT_TRUE(tCatalog.FileExist(lcStringAlloc("GRAPH/X.PNG")));
    EXPECT_FALSE(tCatalog.FileExist(lcStringAlloc("Graph/x.pn")));
    ASSERT_TRUE(tCatalog.GoToEntry(pReader, lcStringAlloc("bin/SETTINGS/a.ini")));
    unz_file_info64 sInfo;
    ASSERT_EQ(unzGetCurrentFileInfo64(pReader, &sInfo, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
    // "first" has 5 bytes and "second!" has 7, so the size tells which entry was kept.
    EXPECT_EQ(sInfo.uncompressed_size, 5u) << "the first in the directory";

    // The second call reports the assert yet still walks the directory: the fourth entry does not
    // exist, and minizip's end-of-list code -100 ends up in the error report.
    EXPECT_FALSE(tCatalog.BuildCatalog(pReader, 4)) << "the directory ends early";
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ASSERT,
                                    "Build catalog can only be called once (close first before calling it)"));
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ERROR,
                                    "BuildCatalog : Error -100 using unzGetCurrentFileInfo"));
    unzClose(pReader);
}

TEST(lzCatalogZip, LargeCatalogsFindEveryNameInAnyCase)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    zipFile pWriter = zipOpen64("t.zip", APPEND_STATUS_CREATE);
    ASSERT_NE(pWriter, nullptr);
    const int k_iEntries = 300; // enough buckets for the letter case to change the bucket
    for (int i = 0; i < k_iEntries; ++i)
    {
        const std::string sName = "Graph/HUD/Off/Menu_Bouton_" + std::to_string(i) + "_On.png";
        zip_fileinfo sInfo = {};
        zipOpenNewFileInZip(pWriter, sName.c_str(), &sInfo, nullptr, 0, nullptr, 0, nullptr, 0, 0);
        zipWriteInFileInZip(pWriter, sName.data(), static_cast<unsigned>(sName.size()));
        zipCloseFileInZip(pWriter);
    }
    zipClose(pWriter, nullptr);

    unzFile pReader = unzOpen64("t.zip");
    ASSERT_NE(pReader, nullptr);
    lzCatalogZip tCatalog;
    ASSERT_TRUE(tCatalog.BuildCatalog(pReader, k_iEntries));
    // The full count shows that no two different names were merged.
    EXPECT_EQ(tCatalog.GetSize(), static_cast<uint32_t>(k_iEntries));
    for (int i = 0; i < k_iEntries; ++i)
    {
        const std::string sName = "graph/hud/off/menu_bouton_" + std::to_string(i) + "_ON.PNG";
        EXPECT_TRUE(tCatalog.FileExist(lcStringAlloc(sName.c_str()))) << sName;
    }
    unzClose(pReader);
}
