/*
 * Checks lcFileSystem against real files in a temporary folder: path building, reading and
 * writing, folder creation, name lookup and the handle table. A relative name goes under the root,
 * its components are matched to the disk without regard to case, and the opened file takes a slot
 * in that file system's own table. WriteText and std::filesystem prepare and inspect files without
 * going through the code under test, while ReadAll goes through it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "coreservices.h"
#include "lcfilesystem.h"
#include "lcglobals.h"
#include "testtempdir.h"

namespace
{
void WriteText(const std::filesystem::path& sPath, const std::string& sText)
{
    if (sPath.has_parent_path())
    {
        std::filesystem::create_directories(sPath.parent_path());
    }
    std::ofstream(sPath, std::ios::binary) << sText;
}

std::string ReadAll(lcFileSystem& rSystem, const char* pName)
{
    lcFileHandle* pHandle = rSystem.Open(lcStringAlloc(pName), 1);
    if (pHandle == nullptr)
    {
        // A marker text, so a missing file can't be mistaken for an empty one.
        return "<none>";
    }
    std::string sText(static_cast<size_t>(rSystem.GetSize(pHandle)), '\0');
    // The text shrinks to the count Read returns, so a short read shows as a shorter string and
    // not as trailing zeros.
    sText.resize(static_cast<size_t>(rSystem.Read(sText.data(), sText.size(), pHandle)));
    rSystem.Close(pHandle);
    return sText;
}
} // namespace

TEST(lcFileSystem, WritesReadsSeeksAndSizesUnderItsRoot)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    lcFileSystem tDisk;
    EXPECT_STREQ(tDisk.GetName().GetText(), "ANSI");
    tDisk.SetRoot(lcStringAlloc("Root/"));
    EXPECT_STREQ(tDisk.GetRoot().GetText(), "Root/");
    EXPECT_STREQ(tDisk.GetFullPath(lcStringAlloc("a.bin")).GetText(), "Root/a.bin");

    // Root/ does not exist yet, so opening for writing (mode 2) has to create it.
    lcFileHandle* pOut = tDisk.Open(lcStringAlloc("a.bin"), 2);
    ASSERT_NE(pOut, nullptr);
    EXPECT_EQ(tDisk._GetCurrentHandle(), pOut);
    EXPECT_EQ(tDisk.Write("0123456789", 10, pOut), 10u);
    EXPECT_TRUE(tDisk.Close(pOut));
    EXPECT_EQ(tDisk._GetCurrentHandle(), nullptr) << "a closed handle is not left current";
    EXPECT_TRUE(std::filesystem::exists("Root/a.bin"));

    lcFileHandle* pIn = tDisk.Open(lcStringAlloc("a.bin"), 1);
    ASSERT_NE(pIn, nullptr);
    EXPECT_STREQ(pIn->m_sName.GetText(), "a.bin") << "the handle keeps the name without root";
    EXPECT_TRUE(tDisk.Seek(pIn, 3, 0));
    EXPECT_EQ(tDisk.GetSize(pIn), 10u);
    EXPECT_EQ(tDisk.Tell(pIn), 3u) << "GetSize leaves the position where it was";
    char aText[4] = {};
    EXPECT_EQ(tDisk.Read(aText, 3, pIn), 3u);
    EXPECT_STREQ(aText, "345");
    // Origin 2 counts from the end: -2 in 10 bytes is position 8, so a read of 3 gets 2 bytes. The
    // short read does not count as an error.
    EXPECT_TRUE(tDisk.Seek(pIn, -2, 2));
    EXPECT_EQ(tDisk.Read(aText, 3, pIn), 2u);
    EXPECT_EQ(tDisk.Error(pIn), 0);
    EXPECT_TRUE(tDisk.Close(pIn));
    // A missing file gives null without a report, which the next check covers.
    EXPECT_EQ(tDisk.Open(lcStringAlloc("missing.bin"), 1), nullptr);
    EXPECT_TRUE(tServices.GetReports().empty()) << tServices.DescribeReports();
}

// The per-user files are named by absolute paths: every file system must use them as they are,
// never under its root, even where a file of that joined name exists.
TEST(lcFileSystem, AbsoluteNamesAreUsedAsTheyAre)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    const std::string sAbsolute = (tDir.GetPath() / "user/Options.ini").string();
    WriteText(sAbsolute, "user");
    // The decoy sits where root and absolute name would be joined, so a wrong join would find a
    // file and read "decoy" in place of "user".
    WriteText("Data/" + sAbsolute, "decoy");
    lcFileSystem tDisk;
    tDisk.SetRoot(lcStringAlloc("Data/"));
    EXPECT_EQ(std::string(tDisk.GetFullPath(lcStringAlloc(sAbsolute.c_str())).GetText()),
              sAbsolute);
    EXPECT_EQ(ReadAll(tDisk, sAbsolute.c_str()), "user");

    // user/Save does not exist yet: writing by an absolute name creates folders as well.
    const std::string sNew = (tDir.GetPath() / "user/Save/New.ini").string();
    lcFileHandle* pOut = tDisk.Open(lcStringAlloc(sNew.c_str()), 2);
    ASSERT_NE(pOut, nullptr);
    EXPECT_EQ(tDisk.Write("new", 3, pOut), 3u);
    EXPECT_TRUE(tDisk.Close(pOut));
    EXPECT_TRUE(std::filesystem::exists(sNew));
    EXPECT_TRUE(tDisk.FileExists(lcStringAlloc(sNew.c_str())));
    EXPECT_FALSE(std::filesystem::exists("Data/" + sNew));
}

TEST(lcFileSystem, WriteCreatesEveryMissingFolder)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    lcFileSystem tDisk;
    // One exists beforehand, so the first case has to create Two and then Three inside it.
    std::filesystem::create_directory("One");
    const struct
    {
        const char* m_pName;
        const char* m_pFolder;
    } aCases[] = {
        {"One/Two/Three/deep.txt", "One/Two/Three"}, // two folders missing
        {"One/direct.txt", "One"},
        {"top.txt", ""}, // no '/': no folder
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_pName);
        lcFileHandle* pHandle = tDisk.Open(lcStringAlloc(rCase.m_pName), 2);
        ASSERT_NE(pHandle, nullptr);
        tDisk.Close(pHandle);
        EXPECT_TRUE(std::filesystem::is_regular_file(rCase.m_pName));
    }
    EXPECT_TRUE(tServices.GetReports().empty()) << tServices.DescribeReports();
}

TEST(lcFileSystem, NamesResolveIgnoringCaseComponentByComponent)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    lcFileSystem tDisk;
    WriteText("Bin/Settings/CarBug2.ini", "bug");
    std::filesystem::create_directories("Save/User");

    // The spellings are exact, then differ in one folder, then in every part, and the last adds a
    // leading "./".
    const char* aSpellings[] = {"Bin/Settings/CarBug2.ini", "Bin/settings/CarBug2.ini",
                                "bin/SETTINGS/carbug2.INI", "./bin/settings/carbug2.ini"};
    for (const char* pName : aSpellings)
    {
        SCOPED_TRACE(pName);
        EXPECT_TRUE(tDisk.FileExists(lcStringAlloc(pName)));
        EXPECT_EQ(ReadAll(tDisk, pName), "bug");
    }
    EXPECT_FALSE(tDisk.FileExists(lcStringAlloc("bin/settings/carbug3.ini")));
    // One component without a match is enough to fail: bin finds Bin, but there is no folder for
    // "other".
    EXPECT_FALSE(tDisk.FileExists(lcStringAlloc("bin/other/carbug2.ini")));

    // A written name lands in the existing folders, only the missing tail is made as spelled.
    lcFileHandle* pHandle = tDisk.Open(lcStringAlloc("save/user/demos/last_replay.dem"), 2);
    ASSERT_NE(pHandle, nullptr);
    tDisk.Close(pHandle);
    EXPECT_TRUE(std::filesystem::exists("Save/User/demos/last_replay.dem"));
    // save and user match Save and User, and just demos is new. On a case-sensitive disk a second
    // folder "save" would show up here.
    EXPECT_FALSE(std::filesystem::exists("save"));

    // An absolute root resolves the same way.
    tDisk.SetRoot(lcStringAlloc((std::filesystem::current_path() / "BIN" / "").string().c_str()));
    // BIN in the root resolves to Bin too. The empty last part of the path above adds the '/' that
    // ends the root.
    EXPECT_EQ(ReadAll(tDisk, "settings/CARBUG2.ini"), "bug");
}

TEST(lcFileSystem, HandleTableHoldsThreeHundredAndReusesTheLowestSlot)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    lcFileSystem tDisk;
    WriteText("f.bin", "x");
    std::vector<lcFileHandle*> aHandles;
    // The same file may be open many times over. Each open takes the next slot, so aHandles[i]
    // sits in slot i.
    for (int32_t i = 0; i < lcFileSystem::k_MAX_HANDLES; ++i)
    {
        aHandles.push_back(tDisk.Open(lcStringAlloc("f.bin"), 1));
        ASSERT_NE(aHandles.back(), nullptr) << i;
    }
    EXPECT_EQ(tDisk.Open(lcStringAlloc("f.bin"), 1), nullptr);
    EXPECT_TRUE(
        tServices.HasReport(E_ERRORCHANNEL_ERROR, "Too much files already opened on FS ANSI"));
    EXPECT_EQ(tDisk.CountOpenHandles(), lcFileSystem::k_MAX_HANDLES);

    tDisk.Close(aHandles[7]);
    tDisk.Close(aHandles[3]);
    // Slot 7 was freed first, yet the lowest free slot, 3, is taken and 7 stays empty.
    lcFileHandle* pAgain = tDisk.Open(lcStringAlloc("f.bin"), 1);
    ASSERT_NE(pAgain, nullptr);
    EXPECT_EQ(tDisk.GetHandleAt(3), pAgain);
    EXPECT_EQ(tDisk.GetHandleAt(7), nullptr);
    // The rest stay open and are closed by the destructor.
}

TEST(lcFileSystem, DeletingAnUnknownHandleIsReportedAndDeletesNothing)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    lcFileSystem tDisk;
    WriteText("f.bin", "x");
    lcFileSystem tOther;
    lcFileHandle* pHandle = tOther.Open(lcStringAlloc("f.bin"), 1);
    ASSERT_NE(pHandle, nullptr);
    // Each file system knows just the handles in its own table. This one is in tOther's, so tDisk
    // has to leave it open for tOther to close.
    tDisk.DeleteHandle(pHandle);
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ERROR, "unknown file handler"));
    EXPECT_TRUE(pHandle->IsOpen());
    EXPECT_TRUE(tOther.Close(pHandle));
}
