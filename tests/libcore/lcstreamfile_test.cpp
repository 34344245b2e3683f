/*
 * Exercises file streams on disk through a write, close, reopen and read cycle, then through a
 * failed open. Each test has its own temporary folder and a services object whose collected
 * reports are checked at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "coreservices.h"
#include "lcglobals.h"
#include "lcstreamfile.h"
#include "testtempdir.h"

TEST(lcStreamFile, WriteCreatesFoldersAndReadsBack)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    lcStreamFile tOut;
    ASSERT_TRUE(
        tOut.Open(lcStringAlloc::FromLiteral("Save/Settings/a.bin"), lcStream::E_IO_MODE_WRITE));
    EXPECT_EQ(tOut.Write("hello", 5), 5u);
    EXPECT_EQ(tOut.Tell(), 5);
    tOut.Close();
    EXPECT_EQ(tOut.m_eMode, lcStream::E_IO_MODE_WRITE) << "close keeps the mode";
    EXPECT_STREQ(tOut.GetName().GetText(), "Save/Settings/a.bin");

    lcStreamFile tIn;
    ASSERT_TRUE(
        tIn.Open(lcStringAlloc::FromLiteral("Save/Settings/a.bin"), lcStream::E_IO_MODE_READ));
    EXPECT_EQ(tIn.Size(), 5u);
    // Two back from the end of 5 bytes is position 3, so asking for 3 bytes yields only "lo"; the
    // zeroed array supplies the terminator.
    EXPECT_TRUE(tIn.Seek(-2, 2));
    char aText[4] = {};
    EXPECT_EQ(tIn.Read(aText, 3), 2u);
    EXPECT_STREQ(aText, "lo");
    EXPECT_FALSE(tIn.Seek(0, 7));
    EXPECT_TRUE(tServices.GetReports().empty());
}

TEST(lcStreamFile, MissingFileFailsAndKeepsTheOldName)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    lcStreamFile tFile;
    ASSERT_TRUE(tFile.Open(lcStringAlloc::FromLiteral("x.bin"), lcStream::E_IO_MODE_WRITE));
    // The failed open leaves the stream closed, although it was open on x.bin, and the write
    // report below therefore carries that older name.
    EXPECT_FALSE(tFile.Open(lcStringAlloc::FromLiteral("missing.bin"), lcStream::E_IO_MODE_READ));
    EXPECT_FALSE(tFile.IsOpen());
    EXPECT_STREQ(tFile.GetName().GetText(), "x.bin");
    EXPECT_EQ(tFile.Read(nullptr, 4), 0u);
    EXPECT_EQ(tFile.Write("ab", 2), 0u);
    EXPECT_TRUE(
        tServices.HasReport(E_ERRORCHANNEL_ERROR, "x.bin: size written = 0, size asked = 2"));
}
