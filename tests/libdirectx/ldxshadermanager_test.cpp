/*
 * Exercises the shader manager on a started Direct3D 9 device with the effect files under
 * Bin/shaders: loading, choosing techniques by key, uploading parameters, materials and lights,
 * restoring device states, and opening include files. The fixture takes the manager of the started
 * device, while tests of damaged effects rewrite the files with Edit and load them through a
 * second manager, m_sOther. Uploaded values are read back from the effect itself, and failures
 * show up as reports collected by m_sCore. Tests that count messages therefore clear the older
 * reports first.
 */
#include "ldxshadermanager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "coreservices.h"
#include "d3dx9.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "ldxdevice.h"
#include "ldxmaterial.h"
#include "ldxmaterialcar.h"
#include "ldxshader.h"
#include "ldxshaderinclude.h"
#include "ldxshaderposteffect.h"
#include "ldxshadertimewarp.h"
#include "ldxshaderzfog.h"
#include "ldxstarteddevice.h"
#include "lgmaterial.h"
#include "lgmatrix.h"
#include "testtempdir.h"

namespace
{
// A started device whose shader manager loaded the sample effects, and a second manager for
// effect files changed by a test.
class ldxShaderManagerTest : public ::testing::Test
{
protected:
    // A skip here keeps the test body from running, so no test meets the null m_pShaders; TearDown
    // still runs and has to cope with a device that did not start.
    void SetUp() override
    {
        if (!m_sGraphics.Start(64, 48))
            GTEST_SKIP() << "no display (run under xvfb-run)";
        m_pShaders = m_sGraphics.m_pDevice->GetShaderManager();
    }
    void TearDown() override
    {
        // m_sOther is initialised only by the tests that edit files, hence the check. It is closed
        // here, while the device it was given still exists.
        if (m_sOther.IsInit())
            m_sOther.Close();
        for (lgMaterial* p : m_apMaterials)
            LC_DELETE(p);
    }
    // Rewrites an installed effect file: every occurrence of the text replaced.
    static void Edit(const char* pFile, const std::string& sFrom, const std::string& sTo)
    {
        // The path is relative, so the edit reaches the files under the current working directory.
        // Binary mode on both streams keeps every other byte of the file as it was.
        const std::filesystem::path sPath = std::filesystem::path("Bin/shaders/linear") / pFile;
        std::ifstream tIn(sPath, std::ios::binary);
        std::string s((std::istreambuf_iterator<char>(tIn)), std::istreambuf_iterator<char>());
        tIn.close();
        // The search resumes behind the inserted text. Several replacements contain the text they
        // replace, such as "technique T_Texture" becoming "technique T_Texture invalid", and
        // resuming at u would find the same place forever.
        for (size_t u = s.find(sFrom); u != std::string::npos; u = s.find(sFrom, u + sTo.size()))
            s.replace(u, sFrom.size(), sTo);
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before a manager loads it.
        std::ofstream(sPath, std::ios::binary) << s;
    }
    // The fixture keeps ownership: the material is recorded here and deleted in TearDown, so a
    // test must not delete it.
    ldxMaterial* Make()
    {
        ldxMaterial* p = static_cast<ldxMaterial*>(m_sGraphics.m_pDevice->CreateMaterial());
        m_apMaterials.push_back(p);
        return p;
    }
    // Reads a parameter back from the effect, which shows what SetParams and its kin really wrote.
    // T has to match the parameter's size and layout; v starts zeroed because the result of
    // GetValue is not checked.
    template <typename T> T Value(E_SHADER eShader, const char* pName)
    {
        T v{};
        m_pShaders->GetShader(eShader)->GetEffect()->GetValue(pName, &v, sizeof(v));
        return v;
    }
    // The returned handle is compared as text with technique names, so the tests depend on it
    // pointing at the name.
    const char* CurrentTechnique(E_SHADER eShader)
    {
        return m_pShaders->GetShader(eShader)->GetEffect()->GetCurrentTechnique();
    }

    // Member order matters: destruction runs backwards, so m_sOther goes before the device, the
    // device before the core services that collect its reports, and the temporary directory last.
    cTestTempDir m_sTemp;
    cTestCoreServices m_sCore;
    sStartedDevice m_sGraphics;
    // Borrowed from the started device and not deleted by the fixture.
    ldxShaderManager* m_pShaders = nullptr;
    ldxShaderManager m_sOther;
    std::vector<lgMaterial*> m_apMaterials;
};

// Wraps the array in a struct because Value returns T by value, which a plain array does not
// allow.
struct sFloat4
{
    float m_af[4];
};
} // namespace

TEST_F(ldxShaderManagerTest, EveryEffectLoadsAtStartUpAndEveryKeyOfItsClassSelectsATechnique)
{
    ASSERT_NE(m_pShaders, nullptr);
    EXPECT_TRUE(m_sCore.GetReports().empty()) << m_sCore.DescribeReports();
    for (uint32_t i = 0; i < ldxShaderManager::k_NUM_SHADERS; ++i)
    {
        const E_SHADER e = static_cast<E_SHADER>(i);
        SCOPED_TRACE(ldxShaderManager::GetFileName(i));
        const ldxShader* p = m_pShaders->GetShader(e);
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->GetEffect(), nullptr);
        // Without this check an effect with an empty technique table would pass, as the loop below
        // would not run at all.
        ASSERT_GT(p->GetTechniques().GetSize(), 0u);
        for (uint32_t t = 0; t < p->GetTechniques().GetSize(); ++t)
        {
            const ldxShader::sTechnique& r = p->GetTechniques()[t];
            EXPECT_TRUE(m_pShaders->SetTechnique(e, r.m_uKey)) << r.m_pName;
            EXPECT_STREQ(CurrentTechnique(e), r.m_pName);
            // Begin returns the number of passes, one for every listed technique. Between Begin
            // and End the manager names this shader as current; outside the pair it answers -1.
            EXPECT_EQ(m_pShaders->Begin(e), 1u) << r.m_pName;
            EXPECT_EQ(m_pShaders->GetCurrent(), static_cast<int32_t>(i));
            m_pShaders->End(e);
            EXPECT_EQ(m_pShaders->GetCurrent(), -1);
        }
    }
    // Keys listed together share one technique; the table's first entry of a key wins.
    EXPECT_TRUE(m_pShaders->SetTechnique(E_SHADER_BASIC, 19));
    const char* p19 = CurrentTechnique(E_SHADER_BASIC);
    EXPECT_TRUE(m_pShaders->SetTechnique(E_SHADER_BASIC, 23));
    // Compares the handles as pointers, not as text: keys 19 and 23 must reach the very same
    // technique.
    EXPECT_EQ(CurrentTechnique(E_SHADER_BASIC), p19);
    EXPECT_TRUE(m_sCore.GetReports().empty()) << m_sCore.DescribeReports();
}

// A file that cannot be made into an effect is reported once; a technique or parameter an
// effect leaves out only gives a null handle, which the start-up traces by name without a box.
TEST_F(ldxShaderManagerTest, StartUpReportsABrokenFileAndTracesMissingTechniquesAndParameters)
{
    Edit("Water.fxo", "technique", "tech nique");                    // a syntax error
    // The line end in the searched text limits the edit to the technique named exactly T_Texture;
    // longer names that start the same way stay untouched.
    Edit("Car.fxo", "technique T_Texture\n", "technique T_Other\n"); // a technique missing
    Edit("ZFog.fxo", "technique T_Texture", "technique T_Texture invalid");
    Edit("TimeWarp.fxo", "g_CompRate", "g_OtherRate"); // a parameter missing
    // Drops whatever came before, so that the counts below belong to the second manager's start-up
    // alone.
    m_sCore.ClearReports();
    m_sOther.Init(m_sGraphics.m_pDevice);
    // Water alone makes the result false. A technique that fails validation does not, as the
    // fallback test shows, where LoadAll returns true with two techniques refused.
    EXPECT_FALSE(m_sOther.LoadAll());
    const struct
    {
        int32_t m_iChannel;
        const char* m_pText;
    } aReports[] = {{E_ERRORCHANNEL_ASSERT, "Failed loading shader Bin/shaders/linear/Water.fxo"},
                    {E_ERRORCHANNEL_TRACE, "Effect Car.fx has no technique T_Texture"},
                    {E_ERRORCHANNEL_TRACE, "Effect ZFog.fx: technique T_Texture does not validate"},
                    {E_ERRORCHANNEL_TRACE, "Effect TimeWarp.fx has no parameter g_CompRate"}};
    for (const auto& r : aReports)
        EXPECT_TRUE(m_sCore.HasReport(r.m_iChannel, r.m_pText)) << r.m_pText << "\n"
                                                                << m_sCore.DescribeReports();
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_sCore.DescribeReports();
    // Four files were damaged but only the one that fails to compile raises an assert; the other
    // three are traced.
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ASSERT), 1) << m_sCore.DescribeReports();
    // The effects that lack a technique or a parameter still draw what they have.
    const ldxShader* pWarp = m_sOther.GetShader(E_SHADER_TIMEWARP);
    ASSERT_NE(pWarp, nullptr);
    ASSERT_GT(pWarp->GetTechniques().GetSize(), 0u);
    EXPECT_TRUE(m_sOther.SetTechnique(E_SHADER_TIMEWARP, pWarp->GetTechniques()[0].m_uKey));
    EXPECT_EQ(m_sOther.Begin(E_SHADER_TIMEWARP), 1u);
    m_sOther.End(E_SHADER_TIMEWARP);
    // The water shader stays in its slot without an effect: it begins nothing.
    ASSERT_NE(m_sOther.GetShader(E_SHADER_WATER), nullptr);
    EXPECT_EQ(m_sOther.GetShader(E_SHADER_WATER)->GetEffect(), nullptr);
    // Begin and SetTechnique now both meet the missing effect, and the count further down expects
    // a single assert from the two together.
    m_sCore.ClearReports();
    EXPECT_EQ(m_sOther.Begin(E_SHADER_WATER), 0u);
    EXPECT_FALSE(m_sOther.SetTechnique(E_SHADER_WATER, 13));
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ASSERT, "Load shader first"));
    ASSERT_FALSE(m_sCore.GetReports().empty());
    EXPECT_EQ(m_sCore.GetReports().back().m_sExpression, "m_apShaders[_eShader]");
    // Every draw asks for its shader: the missing effect is asserted once, not once a draw.
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ASSERT), 1) << m_sCore.DescribeReports();
    EXPECT_EQ(m_sOther.Begin(E_SHADER_WATER), 0u);
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ASSERT), 1) << m_sCore.DescribeReports();
    // Begin has gone quiet by now, yet OnLostDevice is still expected to report the slot without
    // an effect.
    m_sCore.ClearReports();
    m_sOther.OnLostDevice();
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ASSERT, "Load shader first"));
}

TEST_F(ldxShaderManagerTest, RefusedTechniquesFallBackAndUnknownKeysKeepTheCurrentOne)
{
    Edit("Bubble.fxo", "technique T_Texture\n", "technique T_Texture invalid\n");
    Edit("BasicShaders.fxo", "technique T_TextureLightMapSpecularMap\n",
         "technique T_TextureLightMapSpecularMap invalid\n");
    m_sOther.Init(m_sGraphics.m_pDevice);
    m_sCore.ClearReports();
    // A refused technique leaves the load successful, because its keys can be served by another
    // technique of the same effect.
    EXPECT_TRUE(m_sOther.LoadAll()) << m_sCore.DescribeReports();
    // Expected choices once the two techniques are refused. The last row matters beyond itself: it
    // leaves T_TextureSpecularMap current, which the unknown key below must not change.
    const struct
    {
        E_SHADER m_eShader;
        uint32_t m_uKey;
        const char* m_pTechnique;
    } aRows[] = {{E_SHADER_BUBBLE, 5, "T_TextureLow"},
                 {E_SHADER_BUBBLE, 13, "T_TextureAnime"},
                 {E_SHADER_BASIC, 51, "T_TextureLightMapLightSpecularMap"},
                 {E_SHADER_BASIC, 53, "T_TextureSpecularMap"}};
    for (const auto& r : aRows)
    {
        SCOPED_TRACE(r.m_uKey);
        EXPECT_TRUE(m_sOther.SetTechnique(r.m_eShader, r.m_uKey));
        EXPECT_STREQ(m_sOther.GetShader(r.m_eShader)->GetEffect()->GetCurrentTechnique(),
                     r.m_pTechnique);
    }
    // Key 1 is no technique of the basic effect: reported, the previous one stays.
    EXPECT_FALSE(m_sOther.SetTechnique(E_SHADER_BASIC, 1));
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ASSERT, "Technique not found"));
    EXPECT_STREQ(m_sOther.GetShader(E_SHADER_BASIC)->GetEffect()->GetCurrentTechnique(),
                 "T_TextureSpecularMap");
    // A second load keeps the first shader.
    ldxShader* pFirst = m_sOther.GetShader(E_SHADER_BASIC);
    // Loading again must not replace the object, or pointers handed out by GetShader earlier would
    // dangle.
    m_sOther.Load(E_SHADER_BASIC);
    EXPECT_EQ(m_sOther.GetShader(E_SHADER_BASIC), pFirst);
}

TEST_F(ldxShaderManagerTest, ParameterRecordsReachTheirEffects)
{
    // Fog without a texture: colour, density and the depth window in 24-bit depth units.
    ldxShaderZFog::sParams* pFog =
        static_cast<ldxShaderZFog::sParams*>(m_pShaders->GetShader(E_SHADER_ZFOG)->CreateParams());
    *pFog = {nullptr, 0.5f, 0.25f, {0.1f, 0.2f, 0.3f, 1.0f}};
    m_pShaders->SetParams(E_SHADER_ZFOG, pFog);
    // The depth window runs from the start value to the far end: 0.25 gives a start of 16448.25
    // and a range of 49344.75, which add up to 65793.
    EXPECT_FLOAT_EQ(Value<float>(E_SHADER_ZFOG, "g_Start"), 0.25f * 65793.0f);
    EXPECT_FLOAT_EQ(Value<float>(E_SHADER_ZFOG, "g_Range"), 65793.0f * 0.75f);
    EXPECT_FLOAT_EQ(Value<float>(E_SHADER_ZFOG, "g_Density"), 0.5f);
    EXPECT_FLOAT_EQ(Value<sFloat4>(E_SHADER_ZFOG, "g_Color").m_af[2], 0.3f);
    // With a texture only the texture is set.
    IDirect3DTexture9* pTexture = nullptr;
    ASSERT_EQ(m_sGraphics.m_pDevice->GetD3dDevice()->CreateTexture(
                  4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture, nullptr),
              D3D_OK);
    *pFog = {pTexture, 0.9f, 0.5f, {1, 1, 1, 1}};
    m_pShaders->SetParams(E_SHADER_ZFOG, pFog);
    // The record now holds density 0.9 and start 0.5, so reading the old 0.5 and 0.25 proves that
    // those fields were ignored.
    EXPECT_FLOAT_EQ(Value<float>(E_SHADER_ZFOG, "g_Density"), 0.5f);
    EXPECT_FLOAT_EQ(Value<float>(E_SHADER_ZFOG, "g_Start"), 0.25f * 65793.0f);
    LC_FREE(pFog);

    // Blur: the pixel kernel over the target's size becomes the texel kernel; another mode only
    // sets the texture.
    ldxShaderPostEffect* pPost =
        static_cast<ldxShaderPostEffect*>(m_pShaders->GetShader(E_SHADER_POSTEFFECT));
    ASSERT_GT(pPost->GetKernelCount(), 1u);
    // Each kernel entry is a pair of floats, x then y, hence twice the kernel count; the byte
    // sizes passed to GetValue are four per float.
    std::vector<float> aPixel(2 * pPost->GetKernelCount()), aTexel(aPixel.size());
    pPost->GetEffect()->GetValue("g_PixelKernel", aPixel.data(), aPixel.size() * 4);
    ldxShaderPostEffect::sParams sPost = {2, pTexture, 64, 32};
    m_pShaders->SetParams(E_SHADER_POSTEFFECT, &sPost);
    pPost->GetEffect()->GetValue("g_TexelKernel", aTexel.data(), aTexel.size() * 4);
    // Mode 2 leaves the texel kernel at zero, so the values compared after the switch to mode 1
    // come from that second call.
    for (float f : aTexel)
        EXPECT_EQ(f, 0.0f);
    sPost.m_uMode = 1;
    m_pShaders->SetParams(E_SHADER_POSTEFFECT, &sPost);
    pPost->GetEffect()->GetValue("g_TexelKernel", aTexel.data(), aTexel.size() * 4);
    for (size_t i = 0; i < aPixel.size(); i += 2)
    {
        // Even elements are x offsets divided by the width, odd ones y offsets divided by the
        // height. An offset of 4 would become 0.0625 across and 0.125 down; the unequal sizes 64
        // and 32 reveal swapped axes.
        EXPECT_FLOAT_EQ(aTexel[i], aPixel[i] / 64.0f);
        EXPECT_FLOAT_EQ(aTexel[i + 1], aPixel[i + 1] / 32.0f);
    }

    // Time warp: the rate and its complement; a rate outside [0, 1] is reported and written.
    ldxShaderTimeWarp::sParams sWarp = {pTexture, 0.25f};
    m_pShaders->SetParams(E_SHADER_TIMEWARP, &sWarp);
    EXPECT_FLOAT_EQ(Value<float>(E_SHADER_TIMEWARP, "g_Rate"), 0.25f);
    EXPECT_FLOAT_EQ(Value<float>(E_SHADER_TIMEWARP, "g_CompRate"), 0.75f);
    m_sCore.ClearReports();
    sWarp.m_fRate = 1.5f;
    m_pShaders->SetParams(E_SHADER_TIMEWARP, &sWarp);
    EXPECT_EQ(m_sCore.CountReports(E_ERRORCHANNEL_ASSERT), 1);
    ASSERT_FALSE(m_sCore.GetReports().empty());
    // The expected text is the asserted condition as written in the source, so rewording that
    // condition means changing this string too.
    EXPECT_EQ(m_sCore.GetReports().back().m_sExpression,
              "sParams->m_fRate>=0.f && sParams->m_fRate<=1.f");
    // The rate is not clamped: 1 - 1.5 gives -0.5.
    EXPECT_FLOAT_EQ(Value<float>(E_SHADER_TIMEWARP, "g_CompRate"), -0.5f);
    pTexture->Release();
}

TEST_F(ldxShaderManagerTest, CarPaintBlendsItsTwoColoursByTheMaterialsLuminosityAndRate)
{
    ldxMaterial* pPaint = Make();
    // Must come before GetBlock: the cast below expects the car variant of the block, which holds
    // the luminosity and the interpolation rate.
    pPaint->SetCarPaint(true);
    ldxMaterialCar* pCar = dynamic_cast<ldxMaterialCar*>(pPaint->GetBlock());
    ASSERT_NE(pCar, nullptr);
    pCar->m_fLuminosity = 0.5f;
    pCar->m_fColorInterpolationRate = 0.25f;
    // SetPaintColours is given no material, so the luminosity and rate it applies have to be set
    // by this call first.
    m_pShaders->SetMaterial(E_SHADER_CAR, *pPaint);
    const float afFirst[4] = {1.0f, 0.0f, 0.4f, 1.0f}, afThird[4] = {0.0f, 1.0f, 0.8f, 1.0f};
    m_pShaders->SetPaintColours(E_SHADER_CAR, afFirst, afThird);
    const sFloat4 s1 = Value<sFloat4>(E_SHADER_CAR, "g_MaterialColor1");
    const sFloat4 s2 = Value<sFloat4>(E_SHADER_CAR, "g_MaterialColor2");
    const sFloat4 s3 = Value<sFloat4>(E_SHADER_CAR, "g_MaterialColor3");
    // The rate weighs the third colour and the luminosity scales the blend. Red is 0.5 * (0.75 *
    // 1.0 + 0.25 * 0.0) = 0.375, and blue is 0.5 * (0.75 * 0.4 + 0.25 * 0.8) = 0.25.
    const float afMiddle[4] = {0.375f, 0.125f, 0.25f, 0.5f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(s1.m_af[i], afFirst[i] * 0.5f);
        EXPECT_FLOAT_EQ(s3.m_af[i], afThird[i] * 0.5f);
        EXPECT_FLOAT_EQ(s2.m_af[i], afMiddle[i]);
    }
    // The car takes two ranged lights only: a one-light set is refused and changes nothing.
    float afTwo[62] = {0.5f, 0.25f, 0.125f, 1.0f};
    // Marks the last of the 62 floats; together with the first one it shows that the whole block
    // arrived and later survived the refused call.
    afTwo[61] = 7.0f;
    m_pShaders->SetLights(E_SHADER_CAR, afTwo, 2);
    float afOne[50] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_sCore.ClearReports();
    m_pShaders->SetLights(E_SHADER_CAR, afOne, 1);
    EXPECT_TRUE(m_sCore.HasReport(
        E_ERRORCHANNEL_ERROR,
        "Technique to use 1 max ranged light for this shader is not implemented"));
    float afRead[62] = {};
    m_pShaders->GetShader(E_SHADER_CAR)->GetEffect()->GetValue("g_Lights", afRead, sizeof(afRead));
    EXPECT_EQ(afRead[0], 0.5f);
    EXPECT_EQ(afRead[61], 7.0f);
}

TEST_F(ldxShaderManagerTest, ImmediateEffectGivesTheCallerItsStatesBack)
{
    IDirect3DDevice9* pDevice = m_sGraphics.m_pDevice->GetD3dDevice();
    // Culling and blending start at values that differ from the technique's own, so both the
    // change inside the pass and the restoring after End can be seen.
    pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    pDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    ASSERT_TRUE(m_pShaders->SetTechnique(E_SHADER_IMMEDIATE3D, 0x2000000)); // T_Sprite2D
    ASSERT_EQ(m_pShaders->Begin(E_SHADER_IMMEDIATE3D), 1u);
    ID3DXEffect* pEffect = m_pShaders->GetShader(E_SHADER_IMMEDIATE3D)->GetEffect();
    // The states are read between BeginPass and EndPass, where the technique's settings are in
    // force.
    pEffect->BeginPass(0);
    DWORD uCull = 0, uBlend = 0;
    pDevice->GetRenderState(D3DRS_CULLMODE, &uCull);
    pDevice->GetRenderState(D3DRS_ALPHABLENDENABLE, &uBlend);
    EXPECT_EQ(uCull, (DWORD)D3DCULL_NONE);
    EXPECT_EQ(uBlend, (DWORD)TRUE);
    pEffect->EndPass();
    m_pShaders->End(E_SHADER_IMMEDIATE3D);
    DWORD uZ = 0;
    pDevice->GetRenderState(D3DRS_CULLMODE, &uCull);
    pDevice->GetRenderState(D3DRS_ALPHABLENDENABLE, &uBlend);
    pDevice->GetRenderState(D3DRS_ZENABLE, &uZ);
    EXPECT_EQ(uCull, (DWORD)D3DCULL_CW);
    EXPECT_EQ(uBlend, (DWORD)FALSE);
    EXPECT_EQ(uZ, (DWORD)TRUE);
}

TEST_F(ldxShaderManagerTest, MaterialsChooseTheirEffectByStyleAndShaderLevel)
{
    const uint32_t k_CAR = lgMaterial::k_STYLE_CAR_PAINT, k_BUMP = lgMaterial::k_STYLE_BUMP,
                   k_ENV = lgMaterial::k_STYLE_ENV_MAP, k_WATER = lgMaterial::k_STYLE_WATER;
    // Rows combine styles to fix their precedence. Car paint wins at level 3, but at level 2 the
    // same material falls to bump mapping, and bump alone at level 1 to the basic effect. Shiny
    // illumination beats car glass, car glass beats bubble, and bubble and skybox beat water.
    // Water needs m_bWater as well; without it the environment map or the basic effect is used.
    const struct
    {
        uint32_t m_uStyle;
        uint32_t m_uLevel;
        bool m_bWater;
        E_SHADER m_eShader;
    } aRows[] = {
        {k_CAR | k_BUMP, 3, true, E_SHADER_CAR},
        {k_CAR | k_BUMP, 2, true, E_SHADER_BASICBUMPMAP},
        {k_CAR | k_BUMP | k_ENV, 2, true, E_SHADER_BASICBUMPENVMAP},
        {k_CAR, 2, true, E_SHADER_BASIC},
        {k_BUMP, 1, true, E_SHADER_BASIC},
        {lgMaterial::k_STYLE_SHINY_ILLUM | lgMaterial::k_STYLE_CAR_GLASS, 0, true,
         E_SHADER_SHINYILLUM},
        {lgMaterial::k_STYLE_CAR_GLASS | lgMaterial::k_STYLE_BUBBLE, 0, true, E_SHADER_CARGLASS},
        {lgMaterial::k_STYLE_BUBBLE | k_WATER, 3, true, E_SHADER_BUBBLE},
        {k_WATER, 3, true, E_SHADER_WATER},
        {k_WATER, 3, false, E_SHADER_BASIC},
        {k_WATER | k_ENV, 3, false, E_SHADER_BASICENVMAP},
        {k_WATER | lgMaterial::k_STYLE_SKYBOX, 2, true, E_SHADER_IMMEDIATE3D},
        {lgMaterial::k_STYLE_LENS_FLARE, 3, true, E_SHADER_IMMEDIATE3D},
        {lgMaterial::k_STYLE_LIGHT_RAY | k_ENV, 3, true, E_SHADER_IMMEDIATE3D},
        {k_ENV, 0, true, E_SHADER_BASICENVMAP},
    };
    lgMaterial* p = Make();
    for (const auto& r : aRows)
    {
        SCOPED_TRACE(r.m_uStyle);
        p->m_Style = r.m_uStyle;
        EXPECT_EQ(ldxShaderManager::ChooseShader(*p, r.m_uLevel, r.m_bWater), r.m_eShader);
    }
    // E_SHADER_MAX lies past the last real shader: the factory answers null and reports it.
    EXPECT_EQ(ldxShaderManager::CreateShader(E_SHADER_MAX), nullptr);
    EXPECT_TRUE(m_sCore.HasReport(E_ERRORCHANNEL_ASSERT, "Unmanaged shader"));
}

TEST_F(ldxShaderManagerTest, IncludesComeFromTheShaderFolderAndAreFreedOnClose)
{
    ldxShaderInclude sInclude;
    LPCVOID pData = nullptr;
    UINT uBytes = 0;
    ASSERT_EQ(sInclude.Open(D3DXINC_LOCAL, "Common.fxh", nullptr, &pData, &uBytes), S_OK);
    const uint64_t uSize = std::filesystem::file_size("Bin/shaders/Common.fxh");
    EXPECT_EQ(uBytes, uSize);
    EXPECT_EQ(std::string(static_cast<const char*>(pData), 2), "//");
    // The failed Open must leave pData alone, since the first buffer is closed through it below.
    // The open count stays at 1 too.
    EXPECT_EQ(sInclude.Open(D3DXINC_LOCAL, "Missing.fxh", nullptr, &pData, &uBytes), E_FAIL);
    EXPECT_EQ(sInclude.GetOpenCount(), 1u);
    int iForeign = 0;
    // A pointer that did not come from Open is refused.
    EXPECT_EQ(sInclude.Close(&iForeign), E_FAIL);
    LPCVOID pSecond = nullptr;
    // Opening the same file twice gives two separate buffers: closing the first leaves the second
    // open, and closing the first again fails.
    ASSERT_EQ(sInclude.Open(D3DXINC_LOCAL, "Common.fxh", nullptr, &pSecond, &uBytes), S_OK);
    EXPECT_EQ(sInclude.Close(pData), S_OK);
    EXPECT_EQ(sInclude.Close(pData), E_FAIL);
    EXPECT_EQ(sInclude.Close(pSecond), S_OK);
    EXPECT_EQ(sInclude.GetOpenCount(), 0u);
}
