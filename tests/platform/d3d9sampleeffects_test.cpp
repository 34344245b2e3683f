// The fifteen effect files of the sample data load and carry the techniques and parameters the
// renderer fetches.
#include "d3d9testdevice.h"

#include <filesystem>
#include "sourcetree.h"
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace
{
// The effect files are read from the "linear" subfolder of this folder, while the includes they
// ask for are resolved against the folder itself.
const std::filesystem::path k_sEffects = SourceTree() / "tools/sampledata/effects";

// Returns the bytes of the whole file. A file that cannot be opened gives an empty string and no
// error, so a caller that cares has to test for emptiness, as the include handler below does.
std::string ReadFile(const std::filesystem::path& rPath)
{
    std::ifstream sFile(rPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(sFile)), std::istreambuf_iterator<char>());
}

// One pass of the effect's technique over a strip of two triangles.
template <class tVertex>
void DrawStrip(IDirect3DDevice9* pDevice, ID3DXEffect* pEffect, DWORD uFvf,
               const tVertex (&aStrip)[4])
{
    // Pass 0 alone runs, whatever number Begin reports. The caller selects the technique and sets
    // the parameters first, because BeginPass is what sends them to the device.
    UINT uPasses = 0;
    pEffect->Begin(&uPasses, 0);
    pEffect->BeginPass(0);
    pDevice->SetFVF(uFvf);
    // Four strip vertices make two triangles. The stride is the size of the deduced vertex type,
    // so the fields of tVertex must lie in the order and size that uFvf describes, or the device
    // reads the colours and coordinates from the wrong offsets.
    pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, aStrip, sizeof(tVertex));
    pEffect->EndPass();
    pEffect->End();
}

// Includes come from the effects folder itself, as they come from "Bin/shaders/".
class cFolderInclude : public ID3DXInclude
{
public:
    // The include type and the parent's data are ignored: a name means the same file whichever
    // file asks for it. The pointer handed out leads into the string kept in m_aOpen, because the
    // caller reads the text after this call has returned.
    HRESULT Open(D3DXINCLUDE_TYPE, LPCSTR pName, LPCVOID, LPCVOID* ppData, UINT* pBytes) override
    {
        m_aOpen.push_back(ReadFile(k_sEffects / pName));
        // A missing file and an empty one look alike here, and both are refused.
        if (m_aOpen.back().empty())
            return E_FAIL;
        *ppData = m_aOpen.back().data();
        *pBytes = (UINT)m_aOpen.back().size();
        return S_OK;
    }
    // Nothing is freed on closing. The texts stay in m_aOpen until the handler is destroyed, so a
    // handler shared by a whole test grows by one string with each include opened.
    HRESULT Close(LPCVOID) override { return S_OK; }
    std::vector<std::string> m_aOpen;
};

// One row of the table: the file's name without folder or extension, the techniques that must
// exist, and the parameters that must be found by name. An empty parameter list is allowed and
// skips the lookup by name.
struct sEffectFile
{
    const char* m_pFile;
    std::vector<const char*> m_aTechniques;
    std::vector<const char*> m_aParameters;
};

// Two tests walk this table, so a new row is loaded, drawn and checked for its sampler states
// without further code. The lists hold what has to be present; a technique or parameter that a
// file has beyond them goes unnoticed.
const std::vector<sEffectFile> k_aFiles = {
    {"BasicShaders",
     {"T_Default", "T_Texture", "T_TextureAnime", "T_TextureAnimeClamp", "T_LightMap",
      "T_TextureLightMap", "T_TextureAnimeLightMap", "T_TextureAnimeClampLightMap",
      "T_LightMapLight", "T_TextureLightMapLight", "T_TextureAnimeLightMapLight",
      "T_TextureAnimeClampLightMapLight", "T_TextureSpecular", "T_TextureSpecularMap",
      "T_TextureLightMapLightSpecular", "T_TextureLightMapSpecularMap",
      "T_TextureLightMapLightSpecularMap"},
     {"g_MaterialAmbientColor", "g_MaterialDiffuseColor", "g_MaterialTexture",
      "g_MaterialSpecularGloss", "g_MaterialSpecularLevel", "g_MaterialSpecularMap", "g_Lights"}},
    {"BasicEnvMap",
     {"T_Default", "T_Texture", "T_TextureAnime", "T_Specular", "T_TextureSpecular"},
     {"g_MaterialAmbientColor", "g_MaterialSpecular", "g_MaterialTexture", "g_EnvMap",
      "g_EnvMapCoeff", "g_Lights"}},
    {"BasicBumpMap",
     {"T_Default", "T_Texture", "T_TextureSpecular", "T_TextureSpecularMap", "T_DefaultLightMap",
      "T_TextureLightMap", "T_TextureLightMapSpecular", "T_TextureLightMapSpecularMap"},
     {"g_MaterialAmbientColor", "g_MaterialDiffuseColor", "g_MaterialTexture",
      "g_MaterialSpecularGloss", "g_MaterialSpecularLevel", "g_Lights", "g_BumpTexture",
      "g_fBumpUVScale"}},
    {"BasicBumpEnvMap",
     {"T_Default", "T_Texture", "T_TextureSpecular", "T_TextureSpecularMap"},
     {"g_MaterialAmbientColor", "g_MaterialDiffuseColor", "g_MaterialTexture",
      "g_MaterialSpecularGloss", "g_MaterialSpecularLevel", "g_Lights", "g_BumpTexture",
      "g_fBumpUVScale", "g_EnvMap", "g_EnvMapCoeff"}},
    {"Immediate3D",
     {"T_Default", "T_Texture", "T_Sprite2D", "T_ShadowDefault", "T_ShadowTexture",
      "T_SkyBoxDefault", "T_SkyBoxTexture", "T_FXRayDefault", "T_FXRayTexture", "T_ShapeDefault",
      "T_Shape2DDefault", "T_LensFlareTexture"},
     {"g_Texture", "g_Alpha", "g_Color"}},
    {"Water",
     {"T_High"},
     {"g_NormalMap", "g_EnvMap", "g_BumpHeight", "g_TextureScale", "g_BumpSpeed", "g_FresnelBias",
      "g_FresnelPower", "g_HdrMultiplier", "g_DeepColor", "g_ShallowColor", "g_ReflectionColor",
      "g_ReflectionAmount", "g_WaterAmount", "g_WaveAmp", "g_WaveFreq"}},
    {"Bubble",
     {"T_Texture", "T_TextureLow", "T_TextureAnime", "T_TextureAnimeLow", "T_Default",
      "T_DefaultLow"},
     {"g_MaterialAmbientColor", "g_MaterialTexture", "g_EnvMap", "g_OpacityRange", "g_MinOpacity",
      "g_wave_directions_in_X", "g_wave_directions_in_Y", "g_waveSpeed", "g_waveHeights"}},
    {"Car",
     {"T_Default", "T_Texture"},
     {"g_MaterialDiffuseColor", "g_MaterialSpecularGloss", "g_MaterialSpecularLevel",
      "g_MaterialTexture", "g_EnvMap", "g_EnvMapCoeff", "g_Lights", "g_MaterialColor1",
      "g_MaterialColor2", "g_MaterialColor3", "g_MaterialTextureScale"}},
    {"CarGlass",
     {"T_Default", "T_Texture", "T_Specular", "T_TextureSpecular"},
     {"g_MaterialAmbientColor", "g_MaterialDiffuseColor", "g_MaterialSpecularGloss",
      "g_MaterialSpecularLevel", "g_MaterialTexture", "g_EnvMap", "g_EnvMapCoeff", "g_Lights"}},
    {"ShinyIllum",
     {"T_Default", "T_DefaultLM", "T_Texture", "T_TextureLM"},
     {"g_MaterialAmbientColor", "g_MaterialTexture", "g_EnvMap", "g_EnvMapCoeff", "g_Lights"}},
    {"ShadowMap", {"T_ShadowMap", "T_ShadowDepthMap"}, {}},
    {"TimeWarp", {"T_Texture"}, {"g_Texture", "g_Rate", "g_CompRate"}},
    {"PostEffect",
     {"T_TextureVoid", "T_TextureBlur"},
     {"g_Texture", "g_PixelKernel", "g_TexelKernel"}},
    {"Reflection", {"T_Pre", "T_Post"}, {}},
    {"ZFog", {"T_Texture"}, {"g_Texture", "g_Density", "g_Start", "g_Range", "g_Color"}},
};

// Returns an effect the caller must release, or null when creation fails. The result code is
// dropped, so callers judge by the pointer and print *pErrors, which is written only when the
// library hands back an error buffer and otherwise keeps its old content.
ID3DXEffect* LoadFile(IDirect3DDevice9* pDevice, const char* pFile, cFolderInclude* pInclude,
                      std::string* pErrors)
{
    // "Water", for example, becomes "linear/Water.fxo" under the effects folder.
    std::string sText = ReadFile(k_sEffects / "linear" / (std::string(pFile) + ".fxo"));
    ID3DXEffect* pEffect = nullptr;
    ID3DXBuffer* pErrorBuffer = nullptr;
    // With D3DXFX_DONOTSAVESTATE, Begin and End neither save nor restore device states, so what
    // one effect sets is still there when the next one draws. The sampler test further down
    // depends on this.
    D3DXCreateEffect(pDevice, sText.data(), (UINT)sText.size(), nullptr, pInclude,
                     D3DXFX_DONOTSAVESTATE | D3DXFX_NOT_CLONEABLE, nullptr, &pEffect,
                     &pErrorBuffer);
    // The buffer is an object of its own with its own reference. Its text is copied out first,
    // since the pointer is no longer valid after the release.
    if (pErrorBuffer != nullptr)
    {
        *pErrors = static_cast<const char*>(pErrorBuffer->GetBufferPointer());
        pErrorBuffer->Release();
    }
    return pEffect;
}
} // namespace

// One device and one include handler serve all the files in turn. Each effect is released at the
// end of its round, because the device's destructor expects no reference to be left.
TEST(ID3DXEffectFiles, EveryFileLoadsWithItsTechniquesAndParameters)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    cFolderInclude sInclude;
    for (const sEffectFile& r : k_aFiles)
    {
        SCOPED_TRACE(r.m_pFile);
        std::string sErrors;
        ID3DXEffect* pEffect = LoadFile(sDev.Get(), r.m_pFile, &sInclude, &sErrors);
        ASSERT_NE(pEffect, nullptr) << sErrors;
        for (const char* pTechnique : r.m_aTechniques)
        {
            // These checks do not stop the test, so one run reports all the missing names of a
            // file. The trace set above adds the file's name to each message.
            D3DXHANDLE h = pEffect->GetTechniqueByName(pTechnique);
            EXPECT_NE(h, nullptr) << pTechnique;
            EXPECT_EQ(pEffect->ValidateTechnique(h), D3D_OK) << pTechnique;
        }
        for (const char* pParameter : r.m_aParameters)
            EXPECT_NE(pEffect->GetParameterByName(nullptr, pParameter), nullptr) << pParameter;
        // This is asked of every file, including "ShadowMap" and "Reflection", whose parameter
        // lists are empty.
        EXPECT_NE(pEffect->GetParameterBySemantic(nullptr, "WorldViewProjection"), nullptr);
        // Not every row lists lights, so the size is checked only where the parameter exists.
        D3DXHANDLE hLights = pEffect->GetParameterByName(nullptr, "g_Lights");
        if (hLights != nullptr)
        {
            D3DXPARAMETER_DESC sDesc;
            pEffect->GetParameterDesc(hLights, &sDesc);
            // 248 bytes are 62 floats, more than the 50 floats the next test writes into the same
            // parameter.
            EXPECT_EQ(sDesc.Bytes, 248u); // room for two ranged lights
        }
        // Every technique's programs draw (each variant links on first use).
        for (const char* pTechnique : r.m_aTechniques)
        {
            // A D3DXHANDLE is a string pointer, and D3DX accepts a name in place of a handle, so
            // no lookup is needed here.
            pEffect->SetTechnique(pTechnique);
            UINT uPasses = 0;
            pEffect->Begin(&uPasses, 0);
            pEffect->BeginPass(0);
            // Each vertex is four floats, which gives the stride of 16 passed below. There is no
            // colour, normal or texture coordinate, so the technique has to draw without them.
            // Only the result of the call is checked, not the pixels.
            float aTriangle[3][4] = {{0, 0, 0.5f, 1}, {10, 0, 0.5f, 1}, {0, 10, 0.5f, 1}};
            sDev->SetFVF(D3DFVF_XYZRHW);
            EXPECT_EQ(sDev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, aTriangle, 16), D3D_OK);
            pEffect->EndPass();
            pEffect->End();
        }
        pEffect->Release();
    }
}

// Draws two pictures side by side on one target, a sprite at the top left and a mesh in the right
// half, then reads one pixel inside each and one that neither covers.
TEST(ID3DXEffectFiles, SpritesAndTexturedMeshesDrawThroughTheSampleEffects)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    cFolderInclude sInclude;
    std::string sErrors;
    ID3DXEffect* pImmediate = LoadFile(sDev.Get(), "Immediate3D", &sInclude, &sErrors);
    ID3DXEffect* pBasic = LoadFile(sDev.Get(), "BasicShaders", &sInclude, &sErrors);
    ASSERT_NE(pImmediate, nullptr) << sErrors;
    ASSERT_NE(pBasic, nullptr) << sErrors;
    // A 1 x 1 texture of one colour.
    IDirect3DTexture9* pTexture = nullptr;
    // With a single texel, filtering and texture coordinates cannot change the sampled colour, so
    // the expected pixels depend only on the texture being bound and used.
    ASSERT_EQ(sDev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture, nullptr),
              D3D_OK);
    D3DLOCKED_RECT sLocked;
    // The texel 0xFF20C040 is opaque, with red 0x20, green 0xC0 and blue 0x40. It is a single row,
    // so the pitch is not needed.
    pTexture->LockRect(0, &sLocked, nullptr, 0);
    *static_cast<uint32_t*>(sLocked.pBits) = 0xFF20C040;
    pTexture->UnlockRect(0);
    // The black backdrop is what the check at column 10, row 30 must still find.
    sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);

    // Sprite: pre-transformed quad, texture times vertex colour.
    pImmediate->SetTechnique(pImmediate->GetTechniqueByName("T_Sprite2D"));
    pImmediate->SetTexture(pImmediate->GetParameterByName(nullptr, "g_Texture"), pTexture);
    // The fields follow the order the FVF prescribes: position with rhw, colour, then texture
    // coordinate, 28 bytes in all. Direct3D 9 puts pixel centres on whole numbers, so edges at
    // -0.5 and 31.5 cover columns 0 to 31 exactly, and -0.5 to 23.5 covers rows 0 to 23. White
    // vertices leave the texel's colour as it is.
    struct sSprite
    {
        float x, y, z, rhw;
        D3DCOLOR c;
        float u, v;
    } aSprite[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                    {31.5f, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                    {-0.5f, 23.5f, 0, 1, 0xFFFFFFFF, 0, 1},
                    {31.5f, 23.5f, 0, 1, 0xFFFFFFFF, 1, 1}};
    DrawStrip(sDev.Get(), pImmediate, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, aSprite);

    // Textured mesh in the right half: identity world-view-projection, white ambient light.
    pBasic->SetTechnique(pBasic->GetTechniqueByName("T_Texture"));
    pBasic->SetTexture(pBasic->GetParameterByName(nullptr, "g_MaterialTexture"), pTexture);
    D3DXMATRIX mIdentity;
    D3DXMatrixIdentity(&mIdentity);
    // Under an identity matrix the vertex positions are already clip coordinates. The left edge at
    // x = 0.1 lands at (0.1 + 1) / 2 * 64 = 35.2, so the mesh starts right of the sprite and
    // reaches the target's right edge.
    pBasic->SetMatrix(pBasic->GetParameterBySemantic(nullptr, "WorldViewProjection"), &mIdentity);
    pBasic->SetMatrix(pBasic->GetParameterBySemantic(nullptr, "World"), &mIdentity);
    float afLights[50] = {1, 1, 1, 1}; // ambient only
    // The 200 bytes are the whole array, 50 floats of 4 bytes; the elements after the first four
    // are zero.
    pBasic->SetValue(pBasic->GetParameterByName(nullptr, "g_Lights"), afLights, 200);
    // Position, normal, colour and texture coordinate take 12 + 12 + 4 + 8 = 36 bytes, in the
    // order of the FVF passed to the draw.
    struct sMesh
    {
        float x, y, z, nx, ny, nz;
        D3DCOLOR c;
        float u, v;
    } aMesh[4] = {{0.1f, 1, 0.5f, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                  {1, 1, 0.5f, 0, 0, 1, 0xFFFFFFFF, 1, 0},
                  {0.1f, -1, 0.5f, 0, 0, 1, 0xFFFFFFFF, 0, 1},
                  {1, -1, 0.5f, 0, 0, 1, 0xFFFFFFFF, 1, 1}};
    // Without culling, the winding of the strip cannot decide whether the mesh appears.
    sDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    DrawStrip(sDev.Get(), pBasic, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, aMesh);

    // One read serves all three checks. The index is row * 64 + column, as the device has its
    // default size of 64 x 48.
    std::vector<uint32_t> a = sDev.Read();
    EXPECT_TRUE(ColorNear(a[10 * 64 + 10], 0x20C040, 2));
    // Row 30 lies below the sprite's last row, 23, and column 10 lies left of the mesh. Nothing
    // may have touched this pixel, hence the tolerance of zero.
    EXPECT_TRUE(ColorNear(a[30 * 64 + 10], 0x000000, 0));
    EXPECT_TRUE(ColorNear(a[30 * 64 + 50], 0x20C040, 2));
    pTexture->Release();
    pImmediate->Release();
    pBasic->Release();
}

// The game makes its effects without state saving, so a sampler that leaves its addressing or
// filtering unsaid takes whatever the effect drawn before left: the blur pass's clamped
// addressing smeared every tiled road texture of the following frames. Every sampler of every
// technique must set its whole state over a device left in states no effect asks for.
TEST(ID3DXEffectFiles, EverySamplerSetsItsFilteringAndAddressingWhateverCameBefore)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    cFolderInclude sInclude;
    const D3DSAMPLERSTATETYPE aStates[] = {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER,
                                           D3DSAMP_ADDRESSU,  D3DSAMP_ADDRESSV,  D3DSAMP_ADDRESSW};
    constexpr DWORD k_LEFTOVER = 0x7E; // no filter nor address mode has this value
    for (const sEffectFile& r : k_aFiles)
    {
        SCOPED_TRACE(r.m_pFile);
        // Samplers take the stages in the order the file declares them.
        const std::string sText =
            ReadFile(k_sEffects / "linear" / (std::string(r.m_pFile) + ".fxo"));
        // Counts the lines that begin with "sampler", typed names such as sampler2D included; the
        // newline in the search text keeps out mentions further along a line. Three such lines
        // give 3, and stages 0, 1 and 2 are then checked.
        DWORD uSamplers = 0;
        for (size_t u = sText.find("\nsampler"); u != std::string::npos;
             u = sText.find("\nsampler", u + 1))
            ++uSamplers;
        std::string sErrors;
        ID3DXEffect* pEffect = LoadFile(sDev.Get(), r.m_pFile, &sInclude, &sErrors);
        ASSERT_NE(pEffect, nullptr) << sErrors;
        for (const char* pTechnique : r.m_aTechniques)
        {
            SCOPED_TRACE(pTechnique);
            // The leftovers are written again before each technique. The effect does not restore
            // states, so the values set by the technique before would otherwise hide one that this
            // technique leaves unset.
            for (DWORD s = 0; s < uSamplers; ++s)
                for (D3DSAMPLERSTATETYPE e : aStates)
                    sDev->SetSamplerState(s, e, k_LEFTOVER);
            pEffect->SetTechnique(pTechnique);
            UINT uPasses = 0;
            pEffect->Begin(&uPasses, 0);
            for (UINT p = 0; p < uPasses; ++p)
            {
                // BeginPass applies the states, so they can be read back without drawing. The
                // leftovers are not renewed between passes: a state that an earlier pass of the
                // same technique has set counts for the later ones too.
                pEffect->BeginPass(p);
                for (DWORD s = 0; s < uSamplers; ++s)
                    for (D3DSAMPLERSTATETYPE e : aStates)
                    {
                        DWORD uValue = 0;
                        sDev->GetSamplerState(s, e, &uValue);
                        EXPECT_NE(uValue, k_LEFTOVER) << "stage " << s << ", state " << e;
                    }
                pEffect->EndPass();
            }
            pEffect->End();
        }
        pEffect->Release();
    }
}

// The sky samples its face through a sampler of its own, on the stage the basic effects' clamped
// sampler also takes: the face must reach it whatever texture an earlier effect left there.
TEST(ID3DXEffectFiles, TheSkyShowsItsFaceWhateverTextureTheStagesHeld)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    cFolderInclude sInclude;
    std::string sErrors;
    ID3DXEffect* pImmediate = LoadFile(sDev.Get(), "Immediate3D", &sInclude, &sErrors);
    ASSERT_NE(pImmediate, nullptr) << sErrors;
    // Makes a 1 x 1 texture of the given colour. The caller owns the reference and releases it at
    // the end of the test.
    const auto OneTexel = [&sDev](uint32_t uColour)
    {
        IDirect3DTexture9* p = nullptr;
        sDev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &p, nullptr);
        D3DLOCKED_RECT sLocked;
        p->LockRect(0, &sLocked, nullptr, 0);
        *static_cast<uint32_t*>(sLocked.pBits) = uColour;
        p->UnlockRect(0);
        return p;
    };
    IDirect3DTexture9* pFace = OneTexel(0x4020C040); // a face's alpha never shows
    // Magenta is far from the expected colour in every channel, so a sky that samples a leftover
    // stage cannot pass by chance.
    IDirect3DTexture9* pLeftover = OneTexel(0xFFFF00FF);
    ASSERT_NE(pFace, nullptr);
    ASSERT_NE(pLeftover, nullptr);
    // The leftover goes on the first four stages before the effect runs, so the face can only show
    // if the effect binds it to the stage its sampler reads.
    for (DWORD s = 0; s < 4; ++s)
        sDev->SetTexture(s, pLeftover);
    sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);

    pImmediate->SetTechnique(pImmediate->GetTechniqueByName("T_SkyBoxTexture"));
    pImmediate->SetTexture(pImmediate->GetParameterByName(nullptr, "g_Texture"), pFace);
    // Halving red alone shows that g_Color is multiplied in: the face's red 0x20 becomes 0x10,
    // while green 0xC0 and blue 0x40 stay, which gives the expected 0x10C040.
    const D3DXVECTOR4 vHalfRed(0.5f, 1.0f, 1.0f, 1.0f);
    pImmediate->SetVector(pImmediate->GetParameterByName(nullptr, "g_Color"), &vHalfRed);
    D3DXMATRIX mIdentity;
    D3DXMatrixIdentity(&mIdentity);
    pImmediate->SetMatrix(pImmediate->GetParameterBySemantic(nullptr, "WorldViewProjection"),
                          &mIdentity);
    // The vertex colours are all zero, so a technique that multiplied by them would draw black.
    // With the identity matrix, corners at -1 and 1 fill the whole target.
    struct sVertex
    {
        float x, y, z;
        D3DCOLOR c;
        float u, v;
    } aQuad[4] = {{-1, 1, 0.5f, 0x00000000, 0, 0},
                  {1, 1, 0.5f, 0x00000000, 1, 0},
                  {-1, -1, 0.5f, 0x00000000, 0, 1},
                  {1, -1, 0.5f, 0x00000000, 1, 1}};
    DrawStrip(sDev.Get(), pImmediate, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, aQuad);

    const std::vector<uint32_t> a = sDev.Read();
    // The centre and points near two opposite corners, at (32, 24), (2, 2) and (61, 45), show that
    // the face covers the target. The casts give the list a single element type, which the loop
    // needs to deduce it.
    for (size_t p : {size_t(24 * 64 + 32), size_t(2 * 64 + 2), size_t(45 * 64 + 61)})
        EXPECT_TRUE(ColorNear(a[p], 0x10C040, 2)) << "pixel " << p;
    pFace->Release();
    pLeftover->Release();
    pImmediate->Release();
}
