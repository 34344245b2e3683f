/*
 * Runs materials against a started device, its texture cache and .ldm files on disk, and checks
 * the values, textures and style bits that result. The usual path is to write a file with
 * WriteLdm, create a material of the same name with Make, and call a setter such as SetWater or
 * SetSpecular, which finds the file by that name and fills the material or its effect block. The
 * file therefore has to exist before the setter runs. One test takes the path through a stream
 * record instead. Without a display the tests are skipped.
 */
#include "ldxmaterial.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "coreservices.h"
#include "lcmemorymanager.h"
#include "lcstreammem.h"
#include "ldxdevice.h"
#include "ldxmaterialbubble.h"
#include "ldxmaterialbump.h"
#include "ldxmaterialcar.h"
#include "ldxmaterialwater.h"
#include "ldxscenetestdata.h"
#include "ldxstarteddevice.h"
#include "lgtexture.h"
#include "testtempdir.h"

namespace
{
// A started device and cache, the test textures, and material files written on demand.
class ldxMaterialTest : public ::testing::Test
{
protected:
    // A skip in SetUp keeps the test body from running, but TearDown is still called and then
    // finds no materials to delete.
    void SetUp() override
    {
        if (!m_sGraphics.Start(64, 48))
            GTEST_SKIP() << "no display (run under xvfb-run)";
        // The folder has to be set before a material loads a texture such as road.png.
        m_sGraphics.m_pDevice->GetTextureFolder().AssignText(k_pTEST_TEXTURES);
        WriteTestLevel();
    }
    void TearDown() override
    {
        // The materials have to go while m_sGraphics is alive, since they hold textures from its
        // cache.
        for (ldxMaterial* p : m_apMaterials)
            LC_DELETE(p);
    }
    static void WriteLdm(const char* pName, const std::string& sText)
    {
        // The path is relative to the current directory. Directories that already exist are no
        // error, so several files can be written in one test.
        std::filesystem::create_directories("GFX/Models/Materials");
        // The temporary stream closes at the end of the statement, so the whole text is in the
        // file before a setter reads it. A file of the same name is overwritten.
        std::ofstream(std::string("GFX/Models/Materials/") + pName + ".ldm") << sText;
    }
    ldxMaterial* Make(const char* pName)
    {
        // The static cast relies on this device creating ldxMaterial objects.
        ldxMaterial* p = static_cast<ldxMaterial*>(m_sGraphics.m_pDevice->CreateMaterial());
        p->m_sName.AssignText(pName);
        m_apMaterials.push_back(p);
        return p;
    }

    // Members are destroyed in reverse order, so the device goes before the core services, and the
    // temporary directory goes last.
    cTestTempDir m_sTemp;
    cTestCoreServices m_sCore;
    sStartedDevice m_sGraphics;
    std::vector<ldxMaterial*> m_apMaterials;
};
} // namespace

TEST_F(ldxMaterialTest, SpecularAndEnvironmentSectionsCompleteTheMaterial)
{
    WriteLdm("Shiny", "[Specular]\nGlossiness = 0.8\nLevel = 0.3\nLevelMap = curb.tga\n"
                      "[Env]\nCoeff = 0.7\nEnvMap = road.dds\n");
    ldxMaterial* p = Make("Shiny");
    // The 0.5 given here loses to Glossiness = 0.8 from the file. The same call also brings in the
    // level and its map.
    p->SetSpecular(0.5f);
    EXPECT_FLOAT_EQ(p->m_fSpecularGlossiness, 0.8f);
    EXPECT_FLOAT_EQ(p->GetSpecularLevel(), 0.3f);
    ASSERT_NE(p->GetSpecMap(), nullptr);
    EXPECT_STREQ(p->GetSpecMap()->GetName().GetText(), "curb"); // extension cut
    EXPECT_EQ(p->m_Style & (lgMaterial::k_STYLE_SPECULAR | lgMaterial::k_STYLE_SPECULAR_MAP),
              lgMaterial::k_STYLE_SPECULAR | lgMaterial::k_STYLE_SPECULAR_MAP);
    // The file's [Env] wins over the object record's map and coefficient.
    p->SetEnvMap(0.2f, lcStringAlloc("curb"));
    EXPECT_FLOAT_EQ(p->m_fEnvCoefficient, 0.7f);
    ASSERT_NE(p->GetEnvMap(), nullptr);
    EXPECT_STREQ(p->GetEnvMap()->GetName().GetText(), "road");
    // Glossiness 0 clears the bit and keeps the value.
    p->SetSpecular(0.0f);
    EXPECT_EQ(p->m_Style & lgMaterial::k_STYLE_SPECULAR, 0u);
    EXPECT_FLOAT_EQ(p->m_fSpecularGlossiness, 0.8f);

    // Without a file the given values hold.
    ldxMaterial* q = Make("Plain");
    q->SetSpecular(0.5f);
    q->SetEnvMap(0.2f, lcStringAlloc("curb"));
    EXPECT_FLOAT_EQ(q->m_fSpecularGlossiness, 0.5f);
    EXPECT_FLOAT_EQ(q->m_fEnvCoefficient, 0.2f);
    EXPECT_STREQ(q->GetEnvMap()->GetName().GetText(), "curb");
    EXPECT_EQ(q->GetSpecMap(), nullptr);
}

TEST_F(ldxMaterialTest, BlocksTakeTheirKeysAndTheTableDefaultsForMissingOnes)
{
    struct sRow
    {
        const char* m_pName;
        const char* m_pFile; // null: no file
        // Lambdas without captures convert to this plain function pointer. A failed ASSERT in one
        // returns from the lambda alone, so the remaining rows still run.
        void (*m_pCheck)(const ldxMaterial&);
    };
    const sRow aRows[] = {
        {"water: missing keys keep their defaults, not the previous key's value",
         "[Water]\nFresnelPower = 7\nDeepColor = 255,0,51,255\nHasTransparency = 1\n",
         [](const ldxMaterial& r)
         {
             const ldxMaterialWater* p = dynamic_cast<const ldxMaterialWater*>(r.GetBlock());
             ASSERT_NE(p, nullptr);
             EXPECT_FLOAT_EQ(p->m_fFresnelPower, 7.0f);
             EXPECT_FLOAT_EQ(p->m_fBumpHeight, 0.2f);
             EXPECT_FLOAT_EQ(p->m_fHdrMultiplier, 10.77f);
             EXPECT_FLOAT_EQ(p->m_fWaveFreq, 0.108f);
             // Colours are written as 0 to 255 and kept as fractions, here 51 / 255 = 0.2.
             EXPECT_FLOAT_EQ(p->m_afDeepColor[2], 0.2f);
             // ShallowColor is missing from the file. A leftover of DeepColor, whose first value
             // is 255, would show up as 1 instead of 0.
             EXPECT_FLOAT_EQ(p->m_afShallowColor[0], 0.0f);
             EXPECT_NE(r.m_Style & lgMaterial::k_STYLE_ALPHA, 0u);
         }},
        {"water without a file", nullptr,
         [](const ldxMaterial& r)
         {
             const ldxMaterialWater* p = dynamic_cast<const ldxMaterialWater*>(r.GetBlock());
             ASSERT_NE(p, nullptr);
             EXPECT_FLOAT_EQ(p->m_fWaterAmount, 1.0f);
             // Water alone does not make a material blended; in the row above it was
             // HasTransparency = 1 that set this bit.
             EXPECT_EQ(r.m_Style & lgMaterial::k_STYLE_ALPHA, 0u);
         }},
        {"bubble at 0.99 is blended", "[Bubble]\nMinOpacity = 0.99\nWaveSpeed = 1,2,3,4\n",
         [](const ldxMaterial& r)
         {
             const ldxMaterialBubble* p = dynamic_cast<const ldxMaterialBubble*>(r.GetBlock());
             ASSERT_NE(p, nullptr);
             EXPECT_FLOAT_EQ(p->m_afWaveSpeed[3], 4.0f);
             EXPECT_FLOAT_EQ(p->m_afWaveHeights[0], 0.0f);
             EXPECT_FLOAT_EQ(p->m_fOpacityRange, 1.0f);
             // Together with the next row this places the limit for blending between 0.99 and
             // 0.995.
             EXPECT_NE(r.m_Style & lgMaterial::k_STYLE_ALPHA, 0u);
         }},
        {"bubble at 0.995 is not", "[Bubble]\nMinOpacity = 0.995\n",
         [](const ldxMaterial& r) { EXPECT_EQ(r.m_Style & lgMaterial::k_STYLE_ALPHA, 0u); }},
        {"car without TextureScale reads 0", "[Car]\nLuminosity = 0.4\n",
         [](const ldxMaterial& r)
         {
             const ldxMaterialCar* p = dynamic_cast<const ldxMaterialCar*>(r.GetBlock());
             ASSERT_NE(p, nullptr);
             EXPECT_FLOAT_EQ(p->m_fLuminosity, 0.4f);
             EXPECT_FLOAT_EQ(p->m_fTextureScale, 0.0f);
         }},
        {"car without a file takes the table defaults", nullptr,
         [](const ldxMaterial& r)
         {
             const ldxMaterialCar* p = dynamic_cast<const ldxMaterialCar*>(r.GetBlock());
             ASSERT_NE(p, nullptr);
             EXPECT_FLOAT_EQ(p->m_fTextureScale, 0.0f);
             EXPECT_FLOAT_EQ(p->m_fLuminosity, 0.0f);
             EXPECT_FLOAT_EQ(p->m_fColorInterpolationRate, 0.0f);
         }},
        {"bump with one texture for both",
         "[Bump]\nNormalMap = road.png\nBumpUVScale = 2,3\n[Specular]\nLevelMap = road.png\n",
         [](const ldxMaterial& r)
         {
             const ldxMaterialBump* p = dynamic_cast<const ldxMaterialBump*>(r.GetBlock());
             ASSERT_NE(p, nullptr);
             EXPECT_FLOAT_EQ(p->m_afBumpUVScale[1], 3.0f);
             // This row never calls SetSpecular, so SetBump itself has to fetch the [Specular]
             // map. Both keys name road.png, and the cache must hand out the same texture for
             // them.
             EXPECT_EQ(p->m_pNormalMap, r.GetSpecMap());
             EXPECT_NE(r.m_Style & lgMaterial::k_STYLE_SPECULAR_MAP, 0u);
         }},
    };
    // Runs parallel to aRows, one entry per row in the same order, while the loop below is bounded
    // by aRows alone. A new row needs its entry here, or the index runs past the end of this
    // array.
    const uint32_t aSwitch[] = {lgMaterial::k_STYLE_WATER,     lgMaterial::k_STYLE_WATER,
                                lgMaterial::k_STYLE_BUBBLE,    lgMaterial::k_STYLE_BUBBLE,
                                lgMaterial::k_STYLE_CAR_PAINT, lgMaterial::k_STYLE_CAR_PAINT,
                                lgMaterial::k_STYLE_BUMP};
    for (size_t i = 0; i < std::size(aRows); ++i)
    {
        SCOPED_TRACE(aRows[i].m_pName);
        // The number gives every row its own file name. With a shared name, the rows without a
        // file would find the one written for the row before.
        const std::string sName = "Block" + std::to_string(i);
        if (aRows[i].m_pFile != nullptr)
            WriteLdm(sName.c_str(), aRows[i].m_pFile);
        ldxMaterial* p = Make(sName.c_str());
        switch (aSwitch[i])
        {
        case lgMaterial::k_STYLE_WATER:
            p->SetWater(true);
            break;
        case lgMaterial::k_STYLE_BUBBLE:
            p->SetBubble(true);
            break;
        case lgMaterial::k_STYLE_CAR_PAINT:
            p->SetCarPaint(true);
            break;
        // Bump is the one effect left for the default, so a further effect in aSwitch needs its
        // own case.
        default:
            p->SetBump(true);
            break;
        }
        EXPECT_NE(p->m_Style & aSwitch[i], 0u);
        aRows[i].m_pCheck(*p);
    }
    // Covers all rows at once. The bump row must stay quiet too, because its two maps are one
    // texture.
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_sCore.DescribeReports();
}

TEST_F(ldxMaterialTest, SwitchingABlockOffReleasesItsTexturesAndClearsOnlyItsBit)
{
    WriteLdm("Lake", "[Water]\nNormalMap = road.png\nEnvMap = curb.png\n");
    ldxMaterial* p = Make("Lake");
    p->SetWater(false); // no block: only the bit
    EXPECT_EQ(p->GetBlock(), nullptr);
    p->SetWater(true);
    const ldxMaterialWater* pWater = dynamic_cast<const ldxMaterialWater*>(p->GetBlock());
    ASSERT_NE(pWater, nullptr);
    ASSERT_NE(pWater->m_pNormalMap, nullptr);
    // The cache knows road.png as "road". The count of 1 shows that the block holds the texture,
    // so the 0 after switching off shows that it was given back.
    EXPECT_EQ(m_sGraphics.m_pCache->GetTextureCount(lcStringAlloc("road")), 1u);
    p->SetWater(false);
    EXPECT_EQ(p->GetBlock(), nullptr);
    EXPECT_EQ(p->m_Style & lgMaterial::k_STYLE_WATER, 0u);
    EXPECT_EQ(m_sGraphics.m_pCache->GetTextureCount(lcStringAlloc("road")), 0u);
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_sCore.DescribeReports();
}

TEST_F(ldxMaterialTest, DamagedFilesAreReportedAndReadAsEmpty)
{
    struct sRow
    {
        const char* m_pName;
        std::string m_sFile;
        bool m_bUnreadable; // the INI reader refuses it (else it reads what it can)
    };
    // The junk text is given with its length of 8 because it begins with a zero byte, which would
    // end a plain C string at once.
    const sRow aRows[] = {
        {"a key alone on its line", "[Water]\nFresnelPower\n", true},
        {"binary junk", std::string("\x00\xff\x13[\x01=\n\xfe", 8), false},
        {"values that are not numbers", "[Water]\nFresnelPower = x\nWaveAmp = 1e99\n", false},
    };
    for (const sRow& r : aRows)
    {
        SCOPED_TRACE(r.m_pName);
        // Reports pile up in the fixture, so without this the first row's "cannot be read" would
        // still be found in the later rows.
        m_sCore.ClearReports();
        WriteLdm("Broken", r.m_sFile);
        ldxMaterial* p = Make("Broken");
        p->SetWater(true);
        p->SetSpecular(0.5f);
        const ldxMaterialWater* pWater = dynamic_cast<const ldxMaterialWater*>(p->GetBlock());
        ASSERT_NE(pWater, nullptr);
        // None of these files supplies a glossiness, so the value passed in must hold, even when
        // the file could not be parsed.
        EXPECT_FLOAT_EQ(p->m_fSpecularGlossiness, 0.5f);
        EXPECT_EQ(m_sCore.HasReport(E_ERRORCHANNEL_ERROR,
                                    "GFX/Models/Materials/Broken.ldm cannot be read"),
                  r.m_bUnreadable)
            << m_sCore.DescribeReports();
        EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_sCore.DescribeReports();
        if (r.m_bUnreadable)
        {
            // A refused file counts as empty and leaves the default of 4. The other rows do not
            // pin the number, only that a block exists and nothing asserts.
            EXPECT_FLOAT_EQ(pWater->m_fFresnelPower, 4.0f);
        }
        std::filesystem::remove("GFX/Models/Materials/Broken.ldm");
    }
}

TEST_F(ldxMaterialTest, BumpWithTwoTexturesIsReported)
{
    WriteLdm("Bumpy", "[Bump]\nNormalMap = road.png\n[Specular]\nLevelMap = curb.png\n");
    ldxMaterial* p = Make("Bumpy");
    // The normal map is road and the specular map is curb, so the comparison made while switching
    // bump on fails and is reported.
    p->SetBump(true);
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ASSERT,
                                  "Bumpy : Bump material must use same texture for normal map "
                                  "datas and specular map datas"));
    // Pins the text of the failed condition as well, and requires it to be the last report.
    EXPECT_EQ(m_sCore.GetReports().back().m_sExpression,
              "pdxMaterial->GetSpecMap() == m_pNormalMap");
}

TEST_F(ldxMaterialTest, ARecordsStyleBitsSwitchItsEffectsOnWhenRead)
{
    WriteLdm("Pond", "[Water]\nHasTransparency = 1\n");
    ldxMaterial* pOut = Make("Pond");
    // The bits are set by hand and not through SetWater, so this call builds no water block in
    // pOut. The block found in pIn below has to come from reading the record.
    pOut->m_Style |= lgMaterial::k_STYLE_WATER | lgMaterial::k_STYLE_CAR_GLASS;
    lcStreamMem tStream;
    tStream.Open(0, 0, true);
    tStream.m_eMode = lcStream::E_IO_MODE_WRITE;
    ASSERT_TRUE(pOut->ReadWrite(tStream));
    // ReadWrite follows m_eMode, so the same stream now serves for reading, once it is back at the
    // start of the record.
    tStream.m_eMode = lcStream::E_IO_MODE_READ;
    tStream.Seek(0, 0);
    ldxMaterial* pIn = Make("");
    // The record's name has to be in place before the water effect is switched on, because the
    // name selects Pond.ldm.
    ASSERT_TRUE(pIn->ReadWrite(tStream));
    EXPECT_STREQ(pIn->m_sName.GetText(), "Pond");
    EXPECT_NE(dynamic_cast<const ldxMaterialWater*>(pIn->GetBlock()), nullptr);
    // The file's transparency made it blended.
    EXPECT_NE(pIn->m_Style & lgMaterial::k_STYLE_ALPHA, 0u);
    // The second effect bit of the record must survive next to the water block.
    EXPECT_NE(pIn->m_Style & lgMaterial::k_STYLE_CAR_GLASS, 0u);
    tStream.Close();
}
