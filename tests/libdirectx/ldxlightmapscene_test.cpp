#include "ldxlightmapscene.h"

#include <gtest/gtest.h>

#include <cstring>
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
    tStream.OpenBorrowed(const_cast<uint8_t*>(a.data()), static_cast<uint32_t>(a.size()));
    tStream.m_eMode = lcStream::E_IO_MODE_READ;
    return rScene.Transfer(tStream);
}

std::vector<uint8_t> SampleFile(uint32_t uPrecision)
{
    ldxLightmapScene sScene(nullptr);
    sScene.SetPrecision(uPrecision);
    ldxLightmapObject* pRoad = LC_NEW(ldxLightmapObject)();
    pRoad->SetName(lcStringAlloc("Road"));
    ldxLightmapAtomic* pAtomic = LC_NEW(ldxLightmapAtomic)();
    for (float f : {0.0f, 0.25f, 0.5f, 1.0f})
        pAtomic->m_aUVs.Add({f, 1.0f - f});
    pRoad->AddAtomic(pAtomic);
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
        const std::vector<uint8_t> a = SampleFile(uPrecision);
        // precision, count; "Road": 4 + 1 + 5, atomics 4 + 4 pairs, 4; "Arch": 4 + 1 + 5.
        EXPECT_EQ(a.size(), 8u + 10 + 4 + 4 * uPrecision / 4 + 4 + 10);
        ldxLightmapScene sScene(nullptr);
        ASSERT_TRUE(Read(sScene, a)) << sCore.DescribeReports();
        ASSERT_EQ(sScene.GetObjectCount(), 2u);
        EXPECT_STREQ(sScene.GetObject(1)->GetName().GetText(), "Arch");
        const auto* pAtomic = static_cast<const ldxLightmapAtomic*>(sScene.GetObject(0)->GetAtomic(0));
        ASSERT_EQ(pAtomic->m_aUVs.GetSize(), 4u);
        EXPECT_EQ(pAtomic->m_aUVs[1].m_fU, 0.25f);
        EXPECT_EQ(pAtomic->m_aUVs[3].m_fV, 0.0f);
        EXPECT_EQ(Write(sScene), a);
    }
    // Half float 0x3C00 is 1.0.
    const std::vector<uint8_t> aHalf = SampleFile(16);
    EXPECT_EQ(aHalf[8 + 10 + 4 + 12], 0x00);
    EXPECT_EQ(aHalf[8 + 10 + 4 + 13], 0x3C);
}

TEST(ldxLightmapScene, DamagedFilesAreRefusedAndKeepWhatCameBefore)
{
    cTestCoreServices sCore;
    const std::vector<uint8_t> aGood = SampleFile(32);
    for (size_t uLength = 0; uLength < aGood.size(); ++uLength)
    {
        SCOPED_TRACE(uLength);
        ldxLightmapScene sScene(nullptr);
        EXPECT_FALSE(Read(sScene, std::vector<uint8_t>(aGood.begin(), aGood.begin() + uLength)));
    }
    struct sCase
    {
        const char* m_pName;
        size_t m_uAt;
        std::vector<uint8_t> m_aBytes;
        const char* m_pReport;
    };
    const std::vector<sCase> aCases = {
        {"precision 24", 0, {24}, "Invalid precision type in lightmap file"},
        {"object count beyond the file", 4, {0, 0, 1}, "objects beyond the file"},
        {"atomic count beyond the file", 8, {0, 0, 0, 1}, "atomics beyond the file"},
        {"coordinate count beyond the file", 18, {9}, "coordinates beyond the file"},
        {"name without its terminator", 17, {'x'}, nullptr},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        std::vector<uint8_t> aBad = aGood;
        std::copy(r.m_aBytes.begin(), r.m_aBytes.end(), aBad.begin() + r.m_uAt);
        sCore.ClearReports();
        ldxLightmapScene sScene(nullptr);
        EXPECT_FALSE(Read(sScene, aBad));
        if (r.m_pReport != nullptr)
        {
            EXPECT_TRUE(sCore.HasReport(r.m_uAt == 0 ? E_ERRORCHANNEL_ASSERT : E_ERRORCHANNEL_ERROR,
                                        r.m_pReport))
                << sCore.DescribeReports();
        }
        EXPECT_LE(sScene.GetObjectCount(), 1u);
    }
}
