#include "lgresourcecache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "coreservices.h"
#include "ldxdevice.h"
#include "ldxobjectfiletestdata.h"
#include "lglensflare.h"
#include "lgobjectmain.h"
#include "lgobject.h"
#include "lgtexture.h"
#include "testtempdir.h"

namespace
{
// Object files on disk under GFX/models/ of a fresh folder, read through the file manager by a
// device that was never started (no textures load).
class lgResourceCacheTest : public ::testing::Test
{
protected:
    // A file of definitions whose node 1 carries the given names.
    void WriteFile(const char* pFile, const std::vector<const char*>& aObjects,
                   bool bDamageLast = false)
    {
        std::vector<lgObjectMain*> aDefinitions;
        for (const char* pObject : aObjects)
        {
            ldxObjectMain* p = LC_NEW(ldxObjectMain)();
            p->AddMaterial(TestMaterial("M", nullptr, 0xFFFFFFFFu));
            p->AddAtomic(TestQuad(1.0f, 0, 1));
            p->AddNode(0, lgMatrix(), lcStringAlloc(pObject));
            aDefinitions.push_back(p);
        }
        std::vector<uint8_t> aBytes = WriteObjectFile(aDefinitions);
        for (lgObjectMain* p : aDefinitions)
            LC_DELETE(p);
        if (bDamageLast)
            aBytes.resize(aBytes.size() - 3);
        const std::filesystem::path sPath = std::filesystem::path("GFX/models") / pFile;
        std::filesystem::create_directories(sPath.parent_path());
        std::ofstream(sPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(aBytes.data()), (std::streamsize)aBytes.size());
    }
    lgObject* Get(const char* pFile, const char* pObject)
    {
        return m_pCache->GetObject(lcStringAlloc(pFile), lcStringAlloc(pObject));
    }

    cTestTempDir m_sTemp;
    cTestCoreServices m_sCore;
    sUnstartedDevice m_sDevice;
    lgResourceCache* m_pCache = m_sDevice.m_pCache;
};
} // namespace

TEST_F(lgResourceCacheTest, OneLoadGivesDistinctInstancesAndTheLastReleaseFreesTheLine)
{
    WriteFile("geometry/car.ldo", {"Body", "Wheel"});
    lgObject* a = Get("geometry/car.ldo", "Wheel");
    std::filesystem::remove("GFX/models/geometry/car.ldo"); // a second load would fail
    lgObject* b = Get("GEOMETRY/CAR.LDO", "wheel");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetCachePosition(), 0);
    EXPECT_EQ(b->GetCachePosition(), 1);
    EXPECT_EQ(m_pCache->GetLineCount(), 2u);
    EXPECT_EQ(m_pCache->GetLineInstanceCount(1), 2u);
    EXPECT_STREQ(a->GetMainObject()->GetObjectName().GetText(), "Wheel");

    EXPECT_EQ(Get("geometry/car.ldo", "Door"), nullptr);
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ERROR, "No object Door in file geometry/car.ldo"));

    m_pCache->ReleaseObject(a);
    EXPECT_NE(m_pCache->GetLineDefinition(1), nullptr);
    m_pCache->ReleaseObject(b);
    EXPECT_EQ(m_pCache->GetLineDefinition(1), nullptr);
    // The file still has a line ("Body"), so the freed object is now "not in the file".
    EXPECT_EQ(m_pCache->FindLine(lcStringAlloc("geometry/car.ldo"), lcStringAlloc("Wheel")), -2);

    // A new file's line fills the hole before the array grows.
    WriteFile("geometry/tree.ldo", {"Tree"});
    lgObject* c = Get("geometry/tree.ldo", "");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetMainObject()->GetCacheIndex(), 1);
    EXPECT_EQ(m_pCache->GetLineCount(), 2u);
    m_pCache->ReleaseObject(c);
}

TEST_F(lgResourceCacheTest, FreeObjectsDeletesLiveInstancesWithoutAReport)
{
    WriteFile("a.ldo", {"A"});
    ASSERT_NE(Get("a.ldo", "A"), nullptr);
    ASSERT_NE(Get("a.ldo", "A"), nullptr);
    m_pCache->FreeObjects();
    EXPECT_EQ(m_pCache->GetLineCount(), 0u);
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_sCore.DescribeReports();
    // Reloaded on the next request.
    lgObject* p = Get("a.ldo", "A");
    ASSERT_NE(p, nullptr);
    m_pCache->ReleaseObject(p);
}

TEST_F(lgResourceCacheTest, DamagedFileFilesNothingAndMissingFileIsReported)
{
    // A damaged file: one report from its reader, however many times it is asked for, until
    // the objects are freed (the next level).
    WriteFile("bad.ldo", {"First", "Second"}, true);
    EXPECT_EQ(Get("bad.ldo", "First"), nullptr);
    EXPECT_EQ(Get("Bad.ldo", "Second"), nullptr);
    EXPECT_EQ(Get("bad.ldo", ""), nullptr);
    EXPECT_EQ(m_pCache->GetLineCount(), 0u);
    EXPECT_EQ(m_sCore.GetReports().size(), 1u) << m_sCore.DescribeReports();
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ERROR, "Object file bad.ldo refused: "));
    m_pCache->FreeObjects();
    EXPECT_EQ(Get("bad.ldo", "First"), nullptr);
    EXPECT_EQ(m_sCore.GetReports().size(), 2u) << m_sCore.DescribeReports();
    // A missing file: "not found", once.
    m_sCore.ClearReports();
    EXPECT_EQ(Get("missing.ldo", ""), nullptr);
    EXPECT_EQ(Get("missing.ldo", "Other"), nullptr);
    EXPECT_EQ(m_sCore.GetReports().size(), 1u) << m_sCore.DescribeReports();
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ERROR, "not found missing.ldo:"));
    // A file as large as the object buffer is refused, not a reason to end the program.
    WriteFile("big.ldo", {"Big"});
    std::filesystem::resize_file("GFX/models/big.ldo", ldxDevice::k_IO_BUFFER_SIZE);
    m_sCore.ClearReports();
    EXPECT_EQ(Get("big.ldo", ""), nullptr);
    const std::vector<sTestReport> aReports = m_sCore.GetReports();
    ASSERT_EQ(aReports.size(), 1u) << m_sCore.DescribeReports();
    EXPECT_EQ(aReports[0].m_iChannel, E_ERRORCHANNEL_ERROR);
    EXPECT_NE(aReports[0].m_sMessage.find("GFX/models/big.ldo too big : 9437184"), std::string::npos);
    EXPECT_EQ(aReports[0].m_sExpression, "FileSize < m_MaxSizeForIOFileBuffer");
}

TEST_F(lgResourceCacheTest, ReleasingOneOfTwoInstancesKeepsTheDefinition)
{
    WriteFile("a.ldo", {"A"});
    lgObject* a = Get("a.ldo", "A");
    lgObject* b = Get("a.ldo", "A");
    ASSERT_NE(b, nullptr);
    m_pCache->ReleaseObject(a);
    EXPECT_EQ(m_pCache->GetLineInstanceCount(0), 1u);
    m_pCache->ReleaseObject(b);
    EXPECT_EQ(m_pCache->GetLineDefinition(0), nullptr);
}

TEST_F(lgResourceCacheTest, TexturesAreCountedAndAForeignTextureIsIgnored)
{
    // A placeholder of 1x1 is enough to make a texture object; the device is not started, so
    // only the file step runs: without Direct3D the texture cannot be created.
    EXPECT_EQ(m_pCache->GetTexture(lcStringAlloc("wood"), 2, true), nullptr);
    // Every report of the cache goes through the error channel.
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ERROR, "wood not found"));
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_sCore.DescribeReports();
    EXPECT_EQ(m_sCore.GetReports().back().m_sExpression, "pTexture");
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ERROR, "Texture wood.png not found"));
    EXPECT_EQ(m_pCache->GetTextureCount(lcStringAlloc("wood")), 0u);
    // Asked again (a font drawn every frame): no new report until the next level; a texture of
    // that name in another folder is another file.
    const size_t uReports = m_sCore.GetReports().size();
    EXPECT_EQ(m_pCache->GetTexture(lcStringAlloc("Wood"), 2, true), nullptr);
    EXPECT_EQ(m_sCore.GetReports().size(), uReports) << m_sCore.DescribeReports();
    lcStringAlloc& rFolder = m_sDevice.m_pDevice->GetTextureFolder();
    const lcStringAlloc sKept(rFolder);
    rFolder.AssignText("gfx/fonts/");
    EXPECT_EQ(m_pCache->GetTexture(lcStringAlloc("wood"), 2, true), nullptr);
    rFolder = sKept;
    EXPECT_GT(m_sCore.GetReports().size(), uReports);
    m_sCore.ClearReports();
    m_pCache->FreeObjects();
    EXPECT_EQ(m_pCache->GetTexture(lcStringAlloc("wood"), 2, true), nullptr);
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ERROR, "wood not found"));
}

// Flares of one texture, size and colour share one definition built by the device; another
// colour gets its own. Every instance is in lens-flare mode, and the last release frees the line.
TEST_F(lgResourceCacheTest, LensFlaresOfOneLookShareTheirDefinition)
{
    lgLensFlare sFlare;
    sFlare.m_sTextureName.AssignText("Flares/Lamp.png");
    sFlare.m_afLengths[0] = 4.0f, sFlare.m_afLengths[1] = 2.0f;
    sFlare.m_uColor = 0xFFFFFFFFu;
    lgLensFlare sSame = sFlare;
    sSame.m_fConeAngle = 30.0f; // not part of the look
    lgLensFlare sRed = sFlare;
    sRed.m_uColor = 0xFF0000FFu;

    lgObject* a = m_pCache->GetLensFlareObject(sFlare);
    lgObject* b = m_pCache->GetLensFlareObject(sSame);
    lgObject* c = m_pCache->GetLensFlareObject(sRed);
    ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr) << m_sCore.DescribeReports();
    EXPECT_EQ(a->GetMainObject(), b->GetMainObject());
    EXPECT_NE(a->GetMainObject(), c->GetMainObject());
    EXPECT_EQ(m_pCache->GetLineCount(), 2u);
    EXPECT_TRUE(a->HasState(lgObject::k_STATE_LENS_FLARE));
    EXPECT_NEAR(a->GetMainObject()->m_fSphereRadius, 2.236068f, 1e-4f);
    EXPECT_STREQ(a->GetMainObject()->GetFileName().GetText(), sFlare.GetKey().GetText());

    for (lgObject* p : {a, b, c})
        m_pCache->ReleaseObject(p);
    EXPECT_EQ(m_pCache->GetLineDefinition(0), nullptr);
    EXPECT_EQ(m_pCache->GetLineDefinition(1), nullptr);
}
