/*
 * Checks the binary lightmap format by building scenes in memory, writing them to a memory stream
 * and reading the bytes back. Write and Read wrap the two directions, and SampleFile supplies the
 * well-formed file that the round-trip and damage tests start from. Other tests assemble bytes by
 * hand to reach odd names and bare atomic records. The stream's mode has to be set before a
 * transfer, since it decides the direction. The reports collected by cTestCoreServices show
 * whether input was refused and why.
 */
#include "ldxlightmapscene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "coreservices.h"
#include "lcmemorymanager.h"
#include "lcstreammem.h"
#include "ldxlightmapatomic.h"
#include "ldxlightmapobject.h"

namespace
{
// A lightmap file of two objects: "Road" with two atomics (the second without coordinates) and
// "Arch" without atomics.
std::vector<uint8_t> Write(ldxLightmapScene& rScene)
{
    // Transfer takes its direction from m_eMode. The bytes are copied out while the stream is
    // still open, and a failed transfer returns an empty vector.
    lcStreamMem tStream;
    tStream.Open(0, 0, true);
    tStream.m_eMode = lcStream::E_IO_MODE_WRITE;
    std::vector<uint8_t> a;
    if (rScene.Transfer(tStream))
        a.assign(tStream.GetBuffer(), tStream.GetBuffer() + tStream.Size());
    tStream.Close();
    return a;
}

bool Read(ldxLightmapScene& rScene, const std::vector<uint8_t>& a)
{
    lcStreamMem tStream;
    // The stream works directly on the vector's bytes, so the vector must outlive it. The cast
    // only satisfies the parameter type, as reading does not change the bytes.
    tStream.OpenBorrowed(const_cast<uint8_t*>(a.data()), static_cast<uint32_t>(a.size()));
    tStream.m_eMode = lcStream::E_IO_MODE_READ;
    // The path names the file in reports; the data comes from the stream.
    return rScene.ReadFile(tStream, "gfx/Lightmaps/Test.ldl");
}

std::vector<uint8_t> SampleFile(uint32_t uPrecision)
{
    ldxLightmapScene sScene(nullptr);
    sScene.SetPrecision(uPrecision);
    ldxLightmapObject* pRoad = LC_NEW(ldxLightmapObject)();
    pRoad->SetName(lcStringAlloc("Road"));
    ldxLightmapAtomic* pAtomic = LC_NEW(ldxLightmapAtomic)();
    // These values and their complements 1 - f are exact in 16-bit floats as well, so the tests
    // can compare with == and expect identical bytes after a round trip.
    for (float f : {0.0f, 0.25f, 0.5f, 1.0f})
        pAtomic->m_aUVs.Add({f, 1.0f - f});
    pRoad->AddAtomic(pAtomic);
    // An atomic without coordinates still takes 4 bytes in the file, a count of zero.
    pRoad->AddAtomic(LC_NEW(ldxLightmapAtomic)());
    sScene.AddObject(pRoad);
    ldxLightmapObject* pArch = LC_NEW(ldxLightmapObject)();
    pArch->SetName(lcStringAlloc("Arch"));
    sScene.AddObject(pArch);
    return Write(sScene);
}
} // namespace

TEST(ldxLightmapScene, BothPrecisionsWriteReadWriteTheSameBytes)
{
    cTestCoreServices sCore;
    for (uint32_t uPrecision : {16u, 32u})
    {
        SCOPED_TRACE(uPrecision);
        // A pair takes 2 x precision / 8 bytes, so the four pairs take 16 bytes at precision 16
        // and 32 bytes at precision 32, which makes files of 52 and 68 bytes.
        const std::vector<uint8_t> a = SampleFile(uPrecision);
        // precision, count; "Road": 4 + 1 + 5, atomics 4 + 4 pairs, 4; "Arch": 4 + 1 + 5.
        EXPECT_EQ(a.size(), 8u + 10 + 4 + 4 * uPrecision / 4 + 4 + 10);
        // No precision is set on this scene. It has to come from the file, or the rewritten bytes
        // could not match for both 16 and 32.
        ldxLightmapScene sScene(nullptr);
        ASSERT_TRUE(Read(sScene, a)) << sCore.DescribeReports();
        ASSERT_EQ(sScene.GetObjectCount(), 2u);
        EXPECT_STREQ(sScene.GetObject(1)->GetName().GetText(), "Arch");
        const auto* pAtomic =
            static_cast<const ldxLightmapAtomic*>(sScene.GetObject(0)->GetAtomic(0));
        ASSERT_EQ(pAtomic->m_aUVs.GetSize(), 4u);
        EXPECT_EQ(pAtomic->m_aUVs[1].m_fU, 0.25f);
        EXPECT_EQ(pAtomic->m_aUVs[3].m_fV, 0.0f);
        EXPECT_EQ(Write(sScene), a);
    }
    // Half float 0x3C00 is 1.0.
    const std::vector<uint8_t> aHalf = SampleFile(16);
    // Offset 34 is U of the fourth pair: 8 header bytes, 10 for Road's atomic count and name, 4
    // for the coordinate count and three pairs of 4 bytes. The low byte comes first.
    EXPECT_EQ(aHalf[8 + 10 + 4 + 12], 0x00);
    EXPECT_EQ(aHalf[8 + 10 + 4 + 13], 0x3C);
}

TEST(ldxLightmapScene, DamagedFilesAreRefusedWithOneReportAndKeepWhatCameBefore)
{
    cTestCoreServices sCore;
    const std::vector<uint8_t> aGood = SampleFile(32);
    // Cuts the 68-byte file at every length from 0 to 67. Length 67 lacks just the zero after
    // "Arch" and must still be refused.
    for (size_t uLength = 0; uLength < aGood.size(); ++uLength)
    {
        SCOPED_TRACE(uLength);
        sCore.ClearReports();
        ldxLightmapScene sScene(nullptr);
        EXPECT_FALSE(Read(sScene, std::vector<uint8_t>(aGood.begin(), aGood.begin() + uLength)));
        // Exactly one error, so a failure deep inside an atomic must not be reported again on the
        // way out.
        EXPECT_EQ(sCore.CountReports(E_ERRORCHANNEL_ERROR), 1) << sCore.DescribeReports();
        EXPECT_TRUE(
            sCore.HasReport(E_ERRORCHANNEL_ERROR, "Lightmap file gfx/Lightmaps/Test.ldl refused: "))
            << sCore.DescribeReports();
    }
    struct sCase
    {
        const char* m_pName;
        size_t m_uAt;
        std::vector<uint8_t> m_aBytes;
        const char* m_pReport;
    };
    // The offsets address the file of SampleFile(32): precision at 0, object count at 4, Road's
    // atomic count at 8, its name at 12 to 17 and the first coordinate count at 18. Numbers are
    // little-endian, so {0x50, 0xC3, 0, 0} asks for 50000 objects. Nine pairs of 8 bytes would
    // need 72 bytes, more than the whole file.
    const std::vector<sCase> aCases = {
        {"precision 24", 0, {24}, "Invalid precision type in lightmap file"},
        {"object count beyond the file", 4, {0, 0, 1}, "objects beyond the file"},
        {"object count at the array bound", 4, {0x50, 0xC3, 0, 0}, "objects beyond the file"},
        {"atomic count beyond the file", 8, {0, 0, 0, 1}, "atomics beyond the file"},
        {"coordinate count beyond the file", 18, {9}, "coordinates beyond the file"},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        std::vector<uint8_t> aBad = aGood;
        std::copy(r.m_aBytes.begin(), r.m_aBytes.end(), aBad.begin() + r.m_uAt);
        sCore.ClearReports();
        ldxLightmapScene sScene(nullptr);
        EXPECT_FALSE(Read(sScene, aBad));
        EXPECT_EQ(sCore.GetReports().size(), 1u) << sCore.DescribeReports();
        EXPECT_TRUE(sCore.HasReport(E_ERRORCHANNEL_ERROR, r.m_pReport)) << sCore.DescribeReports();
        EXPECT_TRUE(sCore.HasReport(E_ERRORCHANNEL_ERROR, "gfx/Lightmaps/Test.ldl refused"));
        // The damage lies in the header or in the first object, so the second object is not
        // reached.
        EXPECT_LE(sScene.GetObjectCount(), 1u);
    }
}

TEST(ldxLightmapScene, NamesKeepTheTextUpToTheFirstZeroWhateverTheTerminator)
{
    cTestCoreServices sCore;
    struct sCase
    {
        const char* m_pName;
        std::vector<uint8_t> m_aName; // length byte, text, terminator
        const char* m_pRead;
    };
    // The length byte, not a zero inside the text, decides how far the reader moves on: {5, 'a',
    // 'b', 0, 'c', 'd', 0} uses up 7 bytes although only two characters are kept.
    const std::vector<sCase> aCases = {
        {"zero inside", {5, 'a', 'b', 0, 'c', 'd', 0}, "ab"},
        {"wrong terminator", {4, 'R', 'o', 'a', 'd', 'x'}, "Road"},
        {"zero inside and wrong terminator", {3, 'a', 0, 'c', 0xFF}, "a"},
        {"empty", {0, 0}, ""},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        std::vector<uint8_t> aFile = {32, 0, 0, 0, 2, 0, 0, 0};
        for (int i = 0; i < 2; ++i)
        {
            aFile.insert(aFile.end(), {0, 0, 0, 0}); // no atomics
            aFile.insert(aFile.end(), r.m_aName.begin(), r.m_aName.end());
        }
        sCore.ClearReports();
        ldxLightmapScene sScene(nullptr);
        ASSERT_TRUE(Read(sScene, aFile)) << sCore.DescribeReports();
        EXPECT_EQ(sCore.GetReports().size(), 0u) << sCore.DescribeReports();
        ASSERT_EQ(sScene.GetObjectCount(), 2u); // the second object starts where the name ends
        EXPECT_STREQ(sScene.GetObject(1)->GetName().GetText(), r.m_pRead);
        // Written back as the text it holds, with a zero terminator.
        const std::vector<uint8_t> aWritten = Write(sScene);
        // For "ab" this is 8 + 2 x (4 + 2 + 2) = 24 bytes against 30 in the input, because the
        // text behind the inner zero is not written back.
        ASSERT_EQ(aWritten.size(), 8u + 2 * (4 + 2 + std::strlen(r.m_pRead)));
        EXPECT_EQ(aWritten[12], std::strlen(r.m_pRead));
        EXPECT_EQ(aWritten[13 + std::strlen(r.m_pRead)], 0);
    }
}

TEST(ldxLightmapScene, AWideNameIsWrittenAsItsNarrowText)
{
    cTestCoreServices sCore;
    ldxLightmapScene sScene(nullptr);
    ldxLightmapObject* pObject = LC_NEW(ldxLightmapObject)();
    lcStringAlloc sName;
    sName.AssignText("Road");
    // The file stores one byte per character, so the writer has to convert a wide name before it
    // takes length and text.
    sName.ToWide();
    pObject->SetName(sName);
    sScene.AddObject(pObject);
    const std::vector<uint8_t> a = Write(sScene);
    // The name starts at 12, after 8 header bytes and the object's 4-byte atomic count.
    const std::vector<uint8_t> aName(a.begin() + 12, a.end());
    EXPECT_EQ(aName, (std::vector<uint8_t>{4, 'R', 'o', 'a', 'd', 0}));
    EXPECT_EQ(sCore.GetReports().size(), 0u) << sCore.DescribeReports();
}

TEST(ldxLightmapScene, ANameOverTwoHundredFiftyFiveCharactersIsReportedAndCut)
{
    cTestCoreServices sCore;
    ldxLightmapScene sScene(nullptr);
    ldxLightmapObject* pObject = LC_NEW(ldxLightmapObject)();
    pObject->SetName(lcStringAlloc(std::string(300, 'n').c_str()));
    sScene.AddObject(pObject);
    const std::vector<uint8_t> a = Write(sScene);
    // The length is stored in one byte, so 255 is the most it can state. The 300 characters are
    // cut to that and the file is 269 bytes long.
    ASSERT_EQ(a.size(), 8u + 4 + 1 + 255 + 1);
    EXPECT_EQ(a[12], 255);
    EXPECT_EQ(a.back(), 0);
    EXPECT_EQ(sCore.GetReports().size(), 1u) << sCore.DescribeReports();
    EXPECT_TRUE(sCore.HasReport(E_ERRORCHANNEL_ERROR, "String of 300 characters"));
    ldxLightmapScene sRead(nullptr);
    // The length byte has to match the cut text, or reading the file back would fail here.
    ASSERT_TRUE(Read(sRead, a));
    EXPECT_EQ(sRead.GetObject(0)->GetName().GetLength(), 255u);
}

// The reader takes only a read-mode stream; the tools write through the write direction, so a
// write-mode stream reaches the writer and never the check.
TEST(ldxLightmapScene, AnAtomicIsReadOnlyFromAReadModeStream)
{
    cTestCoreServices sCore;
    // Two pairs at precision 32: the count, then (0, 1) and (0.5, 0) as little-endian floats,
    // where 0x3F800000 is 1 and 0x3F000000 is 0.5.
    const std::vector<uint8_t> aRecord = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F,
                                          0, 0, 0, 0x3F, 0, 0, 0, 0};
    struct sCase
    {
        const char* m_pName;
        int32_t m_eMode;
        bool m_bThroughSlot; // the record slot rather than Read itself
        bool m_bRead;
    };
    const sCase aCases[] = {
        {"read mode", lcStream::E_IO_MODE_READ, false, true},
        {"read mode through the slot", lcStream::E_IO_MODE_READ, true, true},
        {"write mode", lcStream::E_IO_MODE_WRITE, false, false},
        {"no mode", lcStream::E_IO_MODE_NONE, false, false},
        {"no mode through the slot", lcStream::E_IO_MODE_NONE, true, false},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        sCore.ClearReports();
        std::vector<uint8_t> aBytes = aRecord;
        lcStreamMem tStream;
        tStream.OpenBorrowed(aBytes.data(), static_cast<uint32_t>(aBytes.size()));
        tStream.m_eMode = r.m_eMode;
        ldxLightmapAtomic sAtomic;
        // A pair from before the call makes both outcomes visible: a successful read replaces it,
        // giving 2 pairs and not 3, and a refused read leaves it alone.
        sAtomic.m_aUVs.Add({7.0f, 8.0f});
        // A stream without a mode that comes in through Transfer must end at the same check as a
        // direct Read.
        const bool bRead =
            r.m_bThroughSlot ? sAtomic.Transfer(tStream, 32) : sAtomic.Read(tStream, 32);
        EXPECT_EQ(bRead, r.m_bRead);
        EXPECT_EQ(aBytes, aRecord); // nothing written over the file
        if (r.m_bRead)
        {
            EXPECT_EQ(sCore.GetReports().size(), 0u) << sCore.DescribeReports();
            ASSERT_EQ(sAtomic.m_aUVs.GetSize(), 2u);
            EXPECT_EQ(sAtomic.m_aUVs[0].m_fV, 1.0f);
            EXPECT_EQ(sAtomic.m_aUVs[1].m_fU, 0.5f);
            continue;
        }
        const std::vector<sTestReport> aReports = sCore.GetReports();
        ASSERT_EQ(aReports.size(), 1u) << sCore.DescribeReports();
        EXPECT_EQ(aReports[0].m_iChannel, E_ERRORCHANNEL_ASSERT);
        EXPECT_EQ(aReports[0].m_sExpression, "_pStream->GetMode() == lcStream::E_IO_MODE_READ");
        // The mode is checked before the first byte is consumed, so the stream has not moved.
        EXPECT_EQ(tStream.Tell(), 0);
        ASSERT_EQ(sAtomic.m_aUVs.GetSize(), 1u); // unchanged
        EXPECT_EQ(sAtomic.m_aUVs[0].m_fU, 7.0f);
    }
    // A lightmap file with coordinates writes without a report.
    sCore.ClearReports();
    EXPECT_FALSE(SampleFile(16).empty());
    EXPECT_EQ(sCore.GetReports().size(), 0u) << sCore.DescribeReports();
}
