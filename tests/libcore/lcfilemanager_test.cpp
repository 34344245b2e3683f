/*
 * Checks how the file manager picks a file system: by index, by name, by search for a file, or as
 * the one set for writing. sTwoDisks puts two disk file systems over different folders, with one
 * file name in both and one in the second alone, so the result tells which was chosen. It works on
 * g_pFileManager and relative paths, so the tests build tDir and tServices before it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "coreservices.h"
#include "lcfilemanager.h"
#include "lcfilesystem.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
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

// File system 0 (from the run-time services) rooted at "Loose/", then a second disk one rooted
// at "Other/".
struct sTwoDisks
{
    sTwoDisks()
    {
        g_pFileManager->GetFileSystem(0)->SetRoot(lcStringAlloc("Loose/"));
        lcFileSystem* pOther = LC_NEW(lcFileSystem)();
        pOther->SetRoot(lcStringAlloc("Other/"));
        // Registering gives the next index, here 1. The test never deletes pOther; it stays with
        // the manager.
        g_pFileManager->Register(pOther);
        WriteText("Loose/both.txt", "loose");
        WriteText("Other/both.txt", "other");
        WriteText("Other/only.txt", "only");
    }
    lcFileSystem* Disk(int32_t i) { return g_pFileManager->GetFileSystem(i); }
};
} // namespace

TEST(lcFileManager, RunTimeServicesRegisterDiskFileSystemZero)
{
    cTestCoreServices tServices;
    ASSERT_NE(g_pFileManager, nullptr);
    ASSERT_EQ(g_pFileManager->GetFileSystemCount(), 1);
    lcFileSystem* pDisk = g_pFileManager->GetFileSystem(0);
    EXPECT_EQ(pDisk->GetIndex(), 0);
    // Names match without regard to case: the file system calls itself ANSI.
    EXPECT_EQ(g_pFileManager->GetFileSystemByName(lcStringAlloc("ansi")), pDisk);
    EXPECT_EQ(g_pFileManager->GetFileSystemByName(lcStringAlloc("ZIP")), nullptr);
    EXPECT_EQ(g_pFileManager->GetFileSystem(1), nullptr);
    // There is no file system for writing until SetWriteFileSystem picks one.
    EXPECT_EQ(g_pFileManager->GetWriteFileSystem(), nullptr);
}

TEST(lcFileManager, SearchTakesTheFirstFileSystemThatHoldsTheName)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    sTwoDisks tDisks;
    EXPECT_EQ(tDisks.Disk(1)->GetIndex(), 1);
    EXPECT_EQ(g_pFileManager->FindFileSystem(lcStringAlloc("both.txt")), tDisks.Disk(0));
    EXPECT_EQ(g_pFileManager->FindFileSystem(lcStringAlloc("ONLY.txt")), tDisks.Disk(1));
    EXPECT_EQ(g_pFileManager->FindFileSystem(lcStringAlloc("none.txt")), nullptr);

    // A disabled file system is skipped, except file system 0, which is always asked first.
    tDisks.Disk(1)->SetEnabled(false);
    EXPECT_EQ(g_pFileManager->FindFileSystem(lcStringAlloc("only.txt")), nullptr);
    tDisks.Disk(0)->SetEnabled(false);
    // Both are disabled by now, yet file system 0 still answers.
    EXPECT_EQ(g_pFileManager->FindFileSystem(lcStringAlloc("both.txt")), tDisks.Disk(0));
}

TEST(lcFileManager, WriteFileSystemIsTheOneNamedByItsIndex)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    sTwoDisks tDisks;
    g_pFileManager->SetWriteFileSystem(1);
    EXPECT_EQ(g_pFileManager->GetWriteFileSystem(), tDisks.Disk(1));
    // Mode 2 opens for writing, and the handle records the index of the file system that made it.
    lcFileHandle* pHandle = g_pFileManager->GetWriteFileSystem()->Open(lcStringAlloc("w.txt"), 2);
    ASSERT_NE(pHandle, nullptr);
    EXPECT_EQ(pHandle->m_iFileSystem, 1);
    g_pFileManager->GetWriteFileSystem()->Close(pHandle);
    EXPECT_TRUE(std::filesystem::exists("Other/w.txt"));
}
