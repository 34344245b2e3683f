/*
 * Checks how texture names become file paths, how the cache shares and counts loaded textures, and
 * how large a file the device's read buffer accepts. The fixture starts a device, points its
 * texture folder at maps/ and borrows the device and cache from the started object. Tests put
 * their files on disk first, then ask by name and compare the path, size, count or report.
 */
#include "ldxtexture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "coreservices.h"
#include "d3d9testing.h"
#include "ldxdevice.h"
#include "ldxscenetestdata.h"
#include "ldxstarteddevice.h"
#include "testtempdir.h"

namespace
{
class ldxTextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip returns before the pointers are set, and GoogleTest then leaves out the test
        // body, so no test meets them null.
        if (!m_sGraphics.Start(64, 48))
            GTEST_SKIP() << "no display (run under xvfb-run)";
        m_pDevice = m_sGraphics.m_pDevice;
        m_pCache = m_sGraphics.m_pCache;
        m_pDevice->GetTextureFolder().AssignText("maps/");
    }
    lgTexture* Get(const char* pName, uint32_t uDimension = 2)
    {
        // Each successful call adds one use of the name, so two calls need two ReleaseTexture
        // calls to bring the count back to 0.
        return m_pCache->GetTexture(lcStringAlloc(pName), uDimension, true);
    }

    // Members are destroyed in reverse order, so the device goes before the core services and the
    // folder.
    cTestTempDir m_sTemp;
    cTestCoreServices m_sCore;
    sStartedDevice m_sGraphics;
    ldxDevice* m_pDevice = nullptr;       // m_sGraphics'
    lgResourceCache* m_pCache = nullptr;  // m_sGraphics'
};
} // namespace

TEST_F(ldxTextureTest, NamesChooseTheirFile)
{
    std::filesystem::create_directories("maps");
    std::ofstream("maps/wood.dds").put('x');
    std::ofstream("maps/stone.png").put('x');
    // With wood.dds on disk, wood resolves to it, while stone falls to .png. A .PNG ending is kept
    // even with no such file, .tga counts as part of the name, and the dot in a.b/ is not taken
    // for an extension.
    const struct
    {
        const char* m_pName;
        const char* m_pPath;
    } aCases[] = {{"wood", "maps/wood.dds"},          {"stone", "maps/stone.png"},
                  {"wood.PNG", "maps/wood.PNG"},      {"wood.tga", "maps/wood.tga.png"},
                  {"a.b/stone", "maps/a.b/stone.png"}};
    for (const auto& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        EXPECT_STREQ(
            ldxTexture::ChoosePath(lcStringAlloc("maps/"), lcStringAlloc(r.m_pName)).GetText(),
            r.m_pPath);
    }
}

TEST_F(ldxTextureTest, ImagesKeepTheirSizeAndMissingOnesShowThePlaceholder)
{
    // Neither side is a power of two, so rounding to 512x256 or 256x128 would show in the size
    // checks.
    sTestImage sWide{300, 200, std::vector<uint8_t>(300 * 200 * 4, 128)};
    WriteTestPng("maps/wide.png", sWide);
    WriteTestPng("maps/maps/NoTexture.png", TestPicture(4, 1));
    lgTexture* pWide = Get("wide");
    ASSERT_NE(pWide, nullptr);
    EXPECT_EQ(pWide->GetWidth(), 300u);
    EXPECT_EQ(pWide->GetHeight(), 200u);

    lgTexture* pMissing = Get("nothing");
    ASSERT_NE(pMissing, nullptr);
    // The texture keeps the name asked for, while its width of 4 comes from the placeholder
    // picture.
    EXPECT_STREQ(pMissing->GetName().GetText(), "nothing");
    EXPECT_EQ(pMissing->GetWidth(), 4u);
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ERROR,
                                  "Texture maps/nothing.png not found, trying to load NoTexture"));

    // Shared by name; the second release deletes it.
    EXPECT_EQ(Get("wide"), pWide);
    EXPECT_EQ(m_pCache->GetTextureCount(lcStringAlloc("wide")), 2u);
    m_pCache->ReleaseTexture(pWide);
    EXPECT_EQ(m_pCache->GetTextureCount(lcStringAlloc("wide")), 1u);
    m_pCache->ReleaseTexture(pWide);
    EXPECT_EQ(m_pCache->GetTextureCount(lcStringAlloc("wide")), 0u);

    // A texture the cache did not make is ignored.
    ldxTexture sForeign;
    m_pCache->ReleaseTexture(&sForeign);

    // An unknown dimension is reported and loads as a plain texture when the file holds no cube.
    EXPECT_NE(Get("wide", 1), nullptr);
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ASSERT, "unsupported dimension 1 on wide"));
    EXPECT_EQ(m_sCore.GetReports().back().m_sExpression, "(NbDimension==2) || (NbDimension == 3)");
}

TEST_F(ldxTextureTest, FileBufferTakesNineMebibytesAndRefusesOneByteMore)
{
    const uint32_t uLimit = ldxDevice::k_IO_BUFFER_SIZE;
    std::filesystem::create_directories("maps");
    // The comma operator first creates the empty file, which resize_file needs to exist, then
    // yields its path.
    std::filesystem::resize_file((std::ofstream("maps/full.bin"), "maps/full.bin"), uLimit);
    std::filesystem::resize_file((std::ofstream("maps/over.bin"), "maps/over.bin"), uLimit + 1);
    uint32_t uSize = 1;
    EXPECT_NE(m_pDevice->ReadFileToBuffer(lcStringAlloc("maps/full.bin"), uSize), nullptr);
    EXPECT_EQ(uSize, uLimit);
    EXPECT_EQ(m_pDevice->ReadFileToBuffer(lcStringAlloc("maps/over.bin"), uSize), nullptr);
    // The refusal also resets the size, replacing the 9437184 left by the read before.
    EXPECT_EQ(uSize, 0u);
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ASSERT,
                                  "Texture file size too big : 9437185. Limit is 9437184"));
    EXPECT_EQ(m_sCore.GetReports().back().m_sExpression, "*_pFileSize < m_MaxSizeForIOFileBuffer");
}
