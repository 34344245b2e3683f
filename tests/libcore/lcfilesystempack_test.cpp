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
    std::ofstream(pName, std::ios::binary)
        .write(reinterpret_cast<const char*>(aBytes.data()), static_cast<std::streamsize>(aBytes.size()));
}

uint32_t TableOffset(const tBytes& aBytes)
{
    uint32_t uTable = 0;
    std::memcpy(&uTable, aBytes.data() + aBytes.size() - 4, 4);
    return uTable;
}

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
        sFirst.append(aBuffer, static_cast<size_t>(rPack.Read(aBuffer, 20, pFirst)));
        sSecond.append(aBuffer, static_cast<size_t>(rPack.Read(aBuffer, 50, pSecond)));
    }
    EXPECT_EQ(sFirst, tFixture.m_sFirst);
    EXPECT_EQ(sSecond, tFixture.m_sSecond);

    char aLarge[100];
    EXPECT_TRUE(rPack.Seek(pFirst, 90, 0));
    EXPECT_EQ(rPack.Read(aLarge, 100, pFirst), 30u);
    EXPECT_EQ(std::string(aLarge, 30), tFixture.m_sFirst.substr(90));
    EXPECT_EQ(rPack.Read(aLarge, 100, pFirst), 0u) << "a read at the end";

    EXPECT_FALSE(rPack.Seek(pFirst, -1, 0));
    EXPECT_TRUE(rPack.Seek(pFirst, 0, 2));
    EXPECT_EQ(rPack.Tell(pFirst), 120u);
    EXPECT_FALSE(rPack.Seek(pFirst, 5, 7));
    EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ERROR, "Unknown seek mode 7"));

    // Past the end the seek keeps its result, but no read moves a byte beyond the entry.
    EXPECT_TRUE(rPack.Seek(pFirst, 130, 0));
    EXPECT_EQ(rPack.Read(aLarge, 100, pFirst), 0u) << "the next entry's bytes are not this one's";
    EXPECT_EQ(rPack.Tell(pFirst), 130u);
    EXPECT_TRUE(rPack.Close(pFirst));
    EXPECT_TRUE(rPack.Close(pSecond));
    EXPECT_EQ(rPack._GetCurrentHandle(), nullptr) << "a closed handle is not left current";
}

TEST(lcFileSystemPack, SizeIsTheTablesWhateverTheHostFileHolds)
{
    cTestTempDir tDir;
    cTestCoreServices tServices;
    sPackFixture tFixture;
    tBytes aBytes = MakePack(tFixture.m_sFirst, tFixture.m_sSecond);
    // The second entry claims more bytes than the file has.
    const uint32_t uTable = TableOffset(aBytes);
    const size_t uSecondSize = uTable + 4 + (8 + 8 + 1 + 17 + 1) + 8;
    const uint64_t uClaim = 5000;
    std::memcpy(aBytes.data() + uSecondSize, &uClaim, 8);
    WriteFile("data2.bin", aBytes);
    ASSERT_TRUE(tFixture.Open());
    lcFileHandle* pHandle = tFixture.m_tPack.Open(lcStringAlloc("Sounds/music/Menu.ogg"), 1);
    ASSERT_NE(pHandle, nullptr);
    EXPECT_EQ(tFixture.m_tPack.GetSize(pHandle), 5000u);
    std::vector<char> aBuffer(6000);
    EXPECT_LT(tFixture.m_tPack.Read(aBuffer.data(), aBuffer.size(), pHandle), 5000u);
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
    const uint8_t uLongName = 254;
    const uint32_t uFarTable = 1u << 30;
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
    ASSERT_TRUE(tPack.OpenPack(lcStringAlloc("data2.bin"), g_pFileManager->GetFileSystem(0)));
    EXPECT_EQ(tPack.GetEntry(0).m_sName.GetLength(), 253u);
}
