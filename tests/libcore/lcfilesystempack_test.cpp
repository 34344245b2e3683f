/*
 * Tests a file system that serves named entries out of one pack file. Each test builds pack images
 * in memory, writes them to data2.bin and opens them through the file manager's first disk file
 * system. Good images come from the pack writer; damaged ones are made by overwriting fields at
 * offsets worked out from the table layout, or are put together by hand. The global services must
 * exist first, because the disk comes from g_pFileManager.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "coreservices.h"
#include "lcfilemanager.h"
#include "lcfilesystem.h"
#include "lcfilesystempack.h"
#include "lcglobals.h"
#include "lcstreammem.h"
#include "testtempdir.h"

namespace
{
using tBytes = std::vector<uint8_t>;

// The text repeats every 23 characters, 'a' to 'w' or 'A' to 'W'. Bytes read from the wrong entry
// differ in case, and a wrong offset shows unless it is off by a multiple of 23.
std::string Pattern(char cFirst, size_t uSize)
{
    std::string sText(uSize, '\0');
    for (size_t i = 0; i < uSize; ++i)
    {
        sText[i] = static_cast<char>(cFirst + static_cast<char>(i % 23));
    }
    return sText;
}

// A pack of two entries written by the pack writer.
tBytes MakePack(const std::string& sFirst, const std::string& sSecond)
{
    const sPackSource aSources[] = {{"Sounds/2d/lap.wav", sFirst.data(), sFirst.size()},
                                    {"Sounds/music/Menu.ogg", sSecond.data(), sSecond.size()}};
    lcStreamMem tStream;
    tStream.m_eMode = lcStream::E_IO_MODE_WRITE;
    EXPECT_TRUE(lcFileSystemPack::WritePack(&tStream, aSources, 2));
    const uint32_t uSize = tStream.Size();
    tBytes aBytes(uSize);
    tStream.Seek(0, 0);
    tStream.m_eMode = lcStream::E_IO_MODE_READ;
    tStream.Read(aBytes.data(), uSize);
    return aBytes;
}

// A pack with one entry of 4 bytes whose name has uLength characters, written by hand.
tBytes OneEntry(uint8_t uLength)
{
    // The magic takes bytes 0 to 3 and the data 4 to 7, so the table starts at 8, with the
    // little-endian entry count 1.
    tBytes aBytes = {0xAA, 0xCC, 0xBB, 0xAA, 1, 2, 3, 4, 1, 0, 0, 0};
    const uint64_t aFields[2] = {4, 4};
    const uint8_t* pFields = reinterpret_cast<const uint8_t*>(aFields);
    aBytes.insert(aBytes.end(), pFields, pFields + 16);
    aBytes.push_back(uLength);
    aBytes.insert(aBytes.end(), uLength, 'n');
    aBytes.push_back(0);
    aBytes.insert(aBytes.end(), {8, 0, 0, 0});
    return aBytes;
}

void WriteFile(const char* pName, const tBytes& aBytes)
{
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // a test opens it.
    std::ofstream(pName, std::ios::binary)
        .write(reinterpret_cast<const char*>(aBytes.data()), static_cast<std::streamsize>(aBytes.size()));
}

uint32_t TableOffset(const tBytes& aBytes)
{
    uint32_t uTable = 0;
    std::memcpy(&uTable, aBytes.data() + aBytes.size() - 4, 4);
    return uTable;
}

// Writes the pack on construction but leaves opening to Open, so a test can look at the closed
// pack first. The texts stay available for comparison with what is read back. The disk pointer is
// borrowed from the file manager and not freed here.
struct sPackFixture
{
    sPackFixture() : m_sFirst(Pattern('a', 120)), m_sSecond(Pattern('A', 300))
    {
        WriteFile("data2.bin", MakePack(m_sFirst, m_sSecond));
        m_pDisk = g_pFileManager->GetFileSystem(0);
    }
    bool Open() { return m_tPack.OpenPack(lcStringAlloc("data2.bin"), m_pDisk); }

    std::string m_sFirst;
    std::string m_sSecond;
    lcFileSystem* m_pDisk;
    lcFileSystemPack m_tPack;
};
} // namespace

TEST(lcFileSystemPack, WrittenPackOpensWithItsEntriesInTableOrder)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    sPackFixture tFixture;
    const tBytes aBytes = MakePack(tFixture.m_sFirst, tFixture.m_sSecond);
    EXPECT_EQ(aBytes[0], 0xAA);
    EXPECT_EQ(aBytes[1], 0xCC);
    EXPECT_EQ(aBytes[2], 0xBB);
    EXPECT_EQ(aBytes[3], 0xAA);
    EXPECT_EQ(TableOffset(aBytes), 4u + 120u + 300u);

    EXPECT_STREQ(tFixture.m_tPack.GetName().GetText(), "PACK");
    ASSERT_TRUE(tFixture.Open());
    ASSERT_EQ(tFixture.m_tPack.GetEntryCount(), 2u);
    EXPECT_STREQ(tFixture.m_tPack.GetEntry(0).m_sName.GetText(), "Sounds/2d/lap.wav");
    EXPECT_EQ(tFixture.m_tPack.GetEntry(0).m_uOffset, 4u);
    EXPECT_EQ(tFixture.m_tPack.GetEntry(1).m_uOffset, 124u);
    EXPECT_EQ(tFixture.m_tPack.GetEntry(1).m_uSize, 300u);
    // Lookup ignores case but needs the whole name, extension included.
    EXPECT_TRUE(tFixture.m_tPack.FileExists(lcStringAlloc("SOUNDS/2D/LAP.WAV")));
    EXPECT_FALSE(tFixture.m_tPack.FileExists(lcStringAlloc("Sounds/2d/lap")));
    EXPECT_EQ(tFixture.m_tPack.Open(lcStringAlloc("nothing.wav"), 1), nullptr);
    EXPECT_EQ(tFixture.m_tPack.Open(lcStringAlloc("Sounds/2d/lap.wav"), 2), nullptr);
    EXPECT_TRUE(tServices.GetReports().empty()) << tServices.DescribeReports();
}

TEST(lcFileSystemPack, TwoHandlesReadAlternatelyAndReadsStopAtTheEntryEnd)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    sPackFixture tFixture;
    ASSERT_TRUE(tFixture.Open());
    lcFileSystemPack& rPack = tFixture.m_tPack;
    lcFileHandle* pFirst = rPack.Open(lcStringAlloc("sounds/2d/LAP.wav"), 1);
    lcFileHandle* pSecond = rPack.Open(lcStringAlloc("Sounds/music/menu.ogg"), 1);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(rPack.GetSize(pFirst), 120u);
    EXPECT_EQ(rPack.GetSize(pSecond), 300u);

    std::string sFirst, sSecond;
    char aBuffer[50];
    for (int i = 0; i < 6; ++i)
    {
        // Six rounds of 20 and 50 bytes cover exactly 120 and 300. Since the two handles take
        // turns on one pack, each read has to continue from its own handle's position, or the
        // texts would mix.
        sFirst.append(aBuffer, static_cast<size_t>(rPack.Read(aBuffer, 20, pFirst)));
        sSecond.append(aBuffer, static_cast<size_t>(rPack.Read(aBuffer, 50, pSecond)));
    }
    EXPECT_EQ(sFirst, tFixture.m_sFirst);
    EXPECT_EQ(sSecond, tFixture.m_sSecond);

    char aLarge[100];
    EXPECT_TRUE(rPack.Seek(pFirst, 90, 0));
    // Only 120 - 90 = 30 bytes are left, so the request for 100 is cut to 30.
    EXPECT_EQ(rPack.Read(aLarge, 100, pFirst), 30u);
    EXPECT_EQ(std::string(aLarge, 30), tFixture.m_sFirst.substr(90));
    EXPECT_EQ(rPack.Read(aLarge, 100, pFirst), 0u) << "a read at the end";

    EXPECT_FALSE(rPack.Seek(pFirst, -1, 0));
    // Mode 2 counts from the end of the entry, so distance 0 lands on 120. In mode 0 a negative
    // target is refused.
    EXPECT_TRUE(rPack.Seek(pFirst, 0, 2));
    EXPECT_EQ(rPack.Tell(pFirst), 120u);
    EXPECT_FALSE(rPack.Seek(pFirst, 5, 7));
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ERROR, "Unknown seek mode 7"));

    // Past the end the seek keeps its result, but no read moves a byte beyond the entry.
    EXPECT_TRUE(rPack.Seek(pFirst, 130, 0));
    // Position 130 would be byte 134 of the pack, ten bytes into the second entry, which starts at
    // 124.
    EXPECT_EQ(rPack.Read(aLarge, 100, pFirst), 0u) << "the next entry's bytes are not this one's";
    EXPECT_EQ(rPack.Tell(pFirst), 130u);
    EXPECT_TRUE(rPack.Close(pFirst));
    EXPECT_TRUE(rPack.Close(pSecond));
    EXPECT_EQ(rPack._GetCurrentHandle(), nullptr) << "a closed handle is not left current";
}

TEST(lcFileSystemPack, EntriesReachingPastTheTableAreRefusedWithOneReport)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    sPackFixture tFixture;
    const tBytes aGood = MakePack(tFixture.m_sFirst, tFixture.m_sSecond);
    const uint32_t uTable = TableOffset(aGood);
    const size_t uFirstOffset = uTable + 4;
    // An entry is offset, size, name length, name and a closing zero. The first name has 17
    // characters, so its entry takes 35 bytes and the second starts at 428 + 35 = 463.
    const size_t uSecondOffset = uFirstOffset + (8 + 8 + 1 + 17 + 1);
    const uint64_t uSecondStart = 4 + tFixture.m_sFirst.size();
    // Each case overwrites one 8-byte field of the second entry. Its largest valid size is 424 -
    // 124 = 300, so the first case stores 301. The wrapping size gives 124 + (2^64 - 11) = 113 in
    // 64 bits, which a plain comparison of the sum with the table offset would accept. With offset
    // 2 the end, 302, still lies before the table, so only a check of the start can refuse it.
    const struct
    {
        const char* m_pWhat;
        size_t m_uAt;
        uint64_t m_uValue;
    } aCases[] = {
        {"size one byte into the table", uSecondOffset + 8, uTable - uSecondStart + 1},
        {"size 2^40", uSecondOffset + 8, 1ull << 40},
        {"size 2^62", uSecondOffset + 8, 1ull << 62},
        {"size wrapping the offset", uSecondOffset + 8, ~0ull - 10},
        {"offset inside the magic", uSecondOffset, 2},
        {"offset past the table", uSecondOffset, uTable + 8},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_pWhat);
        tServices.ClearReports();
        tBytes aBytes = aGood;
        std::memcpy(aBytes.data() + rCase.m_uAt, &rCase.m_uValue, 8);
        WriteFile("data2.bin", aBytes);
        lcFileSystemPack tPack;
        // One bad entry does not fail the whole pack; it is left out and the count drops to 1.
        ASSERT_TRUE(tPack.OpenPack(lcStringAlloc("data2.bin"), tFixture.m_pDisk));
        EXPECT_EQ(tPack.GetEntryCount(), 1u);
        EXPECT_EQ(tPack.Open(lcStringAlloc("Sounds/music/Menu.ogg"), 1), nullptr);
        // The failed Open just above is included, so it must not add a report of its own.
        EXPECT_EQ(tServices.GetReports().size(), 1u) << tServices.DescribeReports();
        EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ERROR, "1 entries lie outside the pack"));
        // The refused name is known as refused (any case), so its readers need not report it again.
        EXPECT_TRUE(tPack.WasRefused(lcStringAlloc("sounds/MUSIC/menu.ogg")));
        EXPECT_FALSE(tPack.WasRefused(lcStringAlloc("Sounds/2d/lap.wav")));
        EXPECT_FALSE(tPack.WasRefused(lcStringAlloc("Sounds/music/Race.ogg")));
        // The sound beside it still plays.
        lcFileHandle* pFirst = tPack.Open(lcStringAlloc("Sounds/2d/lap.wav"), 1);
        ASSERT_NE(pFirst, nullptr);
        std::string sRead(200, '\0');
        sRead.resize(tPack.Read(sRead.data(), sRead.size(), pFirst));
        EXPECT_EQ(sRead, tFixture.m_sFirst);
        EXPECT_TRUE(tPack.Close(pFirst));
    }
    // An entry ending exactly where the table starts is whole.
    tBytes aBytes = aGood;
    const uint64_t uExact = uTable - uSecondStart;
    std::memcpy(aBytes.data() + uSecondOffset + 8, &uExact, 8);
    WriteFile("data2.bin", aBytes);
    lcFileSystemPack tPack;
    tServices.ClearReports();
    ASSERT_TRUE(tPack.OpenPack(lcStringAlloc("data2.bin"), tFixture.m_pDisk));
    EXPECT_EQ(tPack.GetEntryCount(), 2u);
    EXPECT_FALSE(tPack.WasRefused(lcStringAlloc("Sounds/music/Menu.ogg")));
    EXPECT_EQ(tServices.GetReports().size(), 0u) << tServices.DescribeReports();
}

TEST(lcFileSystemPack, DamagedPacksAreRefusedWithoutHugeAllocations)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    const tBytes aGood = MakePack(Pattern('a', 120), Pattern('A', 300));
    const uint32_t uTable = TableOffset(aGood);
    auto Patch = [&](size_t uAt, const void* pValue, size_t uSize) {
        tBytes aBytes = aGood;
        std::memcpy(aBytes.data() + uAt, pValue, uSize);
        return aBytes;
    };
    const uint32_t uHugeCount = 0x7FFFFFFF;
    // Goes over the first entry's length byte, which sits after the count, offset and size at
    // uTable + 4 + 16.
    const uint8_t uLongName = 254;
    const uint32_t uFarTable = 1u << 30;
    // Differs from the real magic in the lowest byte, which is the first one in the file.
    const uint32_t uWrongMagic = 0xAABBCCAB;
    const struct
    {
        const char* m_pWhat;
        tBytes m_aBytes;
        bool m_bReported; // a damaged table is reported; a file that is no pack is not
    } aCases[] = {
        {"empty file", tBytes(), false},
        {"three bytes", tBytes(aGood.begin(), aGood.begin() + 3), false},
        {"wrong magic", Patch(0, &uWrongMagic, 4), false},
        {"table offset past the end", Patch(aGood.size() - 4, &uFarTable, 4), true},
        {"lying entry count", Patch(uTable, &uHugeCount, 4), true},
        {"name longer than 253", Patch(uTable + 4 + 16, &uLongName, 1), true},
        {"single entry named with 254 characters", OneEntry(254), true},
        {"table cut short", [&] {
             // Removes the 4-byte table offset and the last 6 bytes of the table, then appends the
             // offset again. The table is still found, but the second entry's name ends too early.
             tBytes aBytes(aGood.begin(), aGood.end() - 10);
             aBytes.insert(aBytes.end(), reinterpret_cast<const uint8_t*>(&uTable),
                           reinterpret_cast<const uint8_t*>(&uTable) + 4);
             return aBytes;
         }(),
         true},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_pWhat);
        tServices.ClearReports();
        WriteFile("data2.bin", rCase.m_aBytes);
        lcFileSystemPack tPack;
        EXPECT_FALSE(tPack.OpenPack(lcStringAlloc("data2.bin"), g_pFileManager->GetFileSystem(0)));
        EXPECT_EQ(tPack.GetEntryCount(), 0u);
        EXPECT_EQ(tServices.HasReport(E_ERRORCHANNEL_ERROR, "damaged table of contents"),
                  rCase.m_bReported);
        EXPECT_EQ(g_pFileManager->GetFileSystem(0)->CountOpenHandles(), 0) << "host handle closed";
    }
    lcFileSystemPack tPack;
    EXPECT_FALSE(tPack.OpenPack(lcStringAlloc("missing.bin"), g_pFileManager->GetFileSystem(0)));

    // The longest name the table holds still opens.
    WriteFile("data2.bin", OneEntry(253));
    // The same object opens a pack after its earlier failed attempt, and 253 is one below the
    // refused length.
    ASSERT_TRUE(tPack.OpenPack(lcStringAlloc("data2.bin"), g_pFileManager->GetFileSystem(0)));
    EXPECT_EQ(tPack.GetEntry(0).m_sName.GetLength(), 253u);
}
