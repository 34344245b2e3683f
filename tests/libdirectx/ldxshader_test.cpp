// Each of the fifteen effects drawn on a test object (a lit sphere, or the whole screen for the
// screen effects) and compared with its reference picture in tests/libdirectx/reference/
// (effect_<name>.png, 96 x 96): a pixel differs when a channel is off by more than 8, and at
// most 1% of the pixels may differ. Rewrite the references after a reviewed change of the
// effects with (from build/):
//   QUORVEL_UPDATE_REFERENCES=1 xvfb-run -a -s "-screen 0 1280x1024x24" ctest -R ldxShaderTest
#include "ldxshader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "coreservices.h"
#include "d3dx9.h"
#include "lcmemorymanager.h"
#include "ldxdevice.h"
#include "ldxdrawtest.h"
#include "ldxlightmanager.h"
#include "ldxmaterial.h"
#include "ldxmaterialbubble.h"
#include "ldxmaterialcar.h"
#include "ldxmaterialwater.h"
#include "ldxshadermanager.h"
#include "ldxshaderposteffect.h"
#include "ldxshadertimewarp.h"
#include "ldxshaderzfog.h"
#include "ldxstarteddevice.h"
#include "lgmatrix.h"
#include "testtempdir.h"

namespace
{
// Side of the square render target in pixels. The device, the default DrawScreen quad, the centre
// pixel sampled in the colour test and the time warp copy are sized from it, so a new value also
// needs new reference pictures.
constexpr uint32_t k_SIZE = 96;

// One vertex of the test sphere, tightly packed at 68 bytes. The byte offsets in BuildSphere's
// declaration (0, 12, 24, 28, 36, 44, 56) repeat this member order, and sizeof(sVertex) is the
// stride of the draw, so a member added or moved here must be moved there too.
struct sVertex
{
    float m_afPosition[3];
    float m_afNormal[3];
    D3DCOLOR m_uColor;
    float m_afUv[2];
    float m_afUv2[2];
    float m_afTangent[3];
    float m_afBinormal[3];
};

// A vertex already in screen coordinates. The order position with rhw, colour, texture coordinates
// is the one Direct3D 9 fixes for the FVF flags that DrawScreen sets.
struct sScreenVertex
{
    float x, y, z, rhw;
    D3DCOLOR m_uColor;
    float u, v;
};

// Copies the sixteen floats unchanged, so the matrix keeps D3DX's row-vector layout. That is why
// SetUp multiplies world, view and projection from left to right.
lgMatrix FromD3dx(const D3DXMATRIX& m)
{
    lgMatrix r;
    std::memcpy(r.GetData(), &m, sizeof(float) * 16);
    return r;
}

// A started device with the sample effects, the device's light manager holding an ambient, a
// directional and a point light, a sphere, and the textures the effects sample.
class ldxShaderTest : public ::testing::Test
{
protected:
    // Starts the device first, because the helpers below it all create their objects through that
    // device. Without a display the skip leaves SetUp at once and the test body does not run.
    void SetUp() override
    {
        if (!m_sGraphics.Start(k_SIZE, k_SIZE))
            GTEST_SKIP() << "no display (run under xvfb-run)";
        m_pD3d = m_sGraphics.m_pDevice->GetD3dDevice();
        m_pShaders = m_sGraphics.m_pDevice->GetShaderManager();
        ASSERT_NE(m_pShaders, nullptr);
        BuildSphere();
        BuildTextures();
        BuildLights();
        D3DXMATRIX mView, mProjection, mWorld;
        // The eye is about 2.86 units from the centre of the unit sphere. With a field of view of
        // 1 radian the sphere fills roughly two thirds of the picture's height, which leaves
        // background around it and puts the middle pixel on the sphere.
        const D3DXVECTOR3 vEye(0.0f, 1.2f, -2.6f), vAt(0, 0, 0), vUp(0, 1, 0);
        D3DXMatrixLookAtLH(&mView, &vEye, &vAt, &vUp);
        D3DXMatrixPerspectiveFovLH(&mProjection, 1.0f, 1.0f, 0.1f, 50.0f);
        D3DXMatrixRotationY(&mWorld, 0.6f);
        m_mWorld = FromD3dx(mWorld);
        m_mView = FromD3dx(mView);
        m_mAll = m_mWorld * m_mView * FromD3dx(mProjection);
        m_afEye[0] = vEye.x, m_afEye[1] = vEye.y, m_afEye[2] = vEye.z;
        // The view direction is the negated eye position scaled to length 1, about (0, -0.42,
        // 0.91). This holds because vAt is the origin; moving vAt would require subtracting it
        // here.
        const float fLength = std::sqrt(vEye.x * vEye.x + vEye.y * vEye.y + vEye.z * vEye.z);
        for (int i = 0; i < 3; ++i)
            m_afDirection[i] = -m_afEye[i] / fLength;
    }
    // GoogleTest calls this after a skipped SetUp as well, hence the test for a null device. The
    // clean-up happens here rather than in destructors so that the device in m_sGraphics is still
    // alive for it.
    void TearDown() override
    {
        if (m_sGraphics.m_pDevice == nullptr)
            return;
        // The same ids 1 to 3 that BuildLights added.
        for (int32_t i = 1; i <= 3; ++i)
            m_sGraphics.m_pDevice->GetLightManager()->RemoveLight(i);
        // Covers the textures and the cube; m_pChecker, m_pEnv and their neighbours are plain
        // pointers to the same objects and must not be released again.
        for (IUnknown* p : m_apResources)
            p->Release();
        if (m_pDeclaration != nullptr)
            m_pDeclaration->Release();
        for (lgMaterial* p : m_apMaterials)
            LC_DELETE(p);
    }

    // Builds a unit sphere as an unindexed triangle list: 16 rows by 24 columns by 6 corners gives
    // 2304 vertices, or 768 triangles. In the rows touching the poles one triangle of a cell
    // collapses to a line and draws nothing.
    void BuildSphere()
    {
        const int k_ROWS = 16, k_COLUMNS = 24;
        // On a unit sphere around the origin the normal equals the position. The tangent points
        // the way u grows and the binormal the way v grows, matching the x right, y down
        // convention of the normal map. The tangent depends on fPhi alone, so it keeps length 1 at
        // the poles.
        auto Vertex = [](int r, int c)
        {
            const float fTheta = 3.1415927f * r / k_ROWS, fPhi = 6.2831853f * c / k_COLUMNS;
            const float s = std::sin(fTheta);
            sVertex v = {
                {s * std::cos(fPhi), std::cos(fTheta), s * std::sin(fPhi)},
                {s * std::cos(fPhi), std::cos(fTheta), s * std::sin(fPhi)},
                0xFFFFFFFF,
                {2.0f * c / k_COLUMNS, 1.0f * r / k_ROWS},
                {1.0f * c / k_COLUMNS, 1.0f * r / k_ROWS},
                {-std::sin(fPhi), 0.0f, std::cos(fPhi)},
                {std::cos(fTheta) * std::cos(fPhi), -s, std::cos(fTheta) * std::sin(fPhi)}};
            return v;
        };
        // Bit 0 of k steps to the next row and bit 1 to the next column, so 0, 1, 2 and 1, 3, 2
        // are the two halves of a cell. The last column is computed as column 24 and not wrapped
        // to 0: its first u ends at 2.0 after 1.917, where wrapping would squeeze the whole
        // texture backwards into that strip.
        for (int r = 0; r < k_ROWS; ++r)
            for (int c = 0; c < k_COLUMNS; ++c)
                for (int k : {0, 1, 2, 1, 3, 2})
                    m_aSphere.push_back(Vertex(r + (k & 1), c + (k >> 1)));
        // The two texture coordinate sets are told apart by the usage index in the last field: set
        // 0 runs twice around the sphere, set 1 once.
        const D3DVERTEXELEMENT9 aElements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
            {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
            {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
            {0, 36, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 1},
            {0, 44, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
            {0, 56, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BINORMAL, 0},
            D3DDECL_END()};
        ASSERT_EQ(m_pD3d->CreateVertexDeclaration(aElements, &m_pDeclaration), D3D_OK);
    }
    // Creates a square texture with a single mip level and asks f for each texel as 0xAARRGGBB.
    // The fixture holds the reference and releases it in TearDown, so callers just borrow the
    // pointer. The check is an EXPECT because an ASSERT cannot be used in a function that returns
    // a value.
    IDirect3DTexture9* MakeTexture(uint32_t uSize,
                                   const std::function<uint32_t(uint32_t, uint32_t)>& f)
    {
        IDirect3DTexture9* p = nullptr;
        EXPECT_EQ(m_pD3d->CreateTexture(uSize, uSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &p,
                                        nullptr),
                  D3D_OK);
        D3DLOCKED_RECT s;
        p->LockRect(0, &s, nullptr, 0);
        // Rows are stepped by s.Pitch in bytes, since the driver may make a row longer than uSize
        // * 4.
        for (uint32_t y = 0; y < uSize; ++y)
            for (uint32_t x = 0; x < uSize; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s.pBits) + y * s.Pitch)[x] =
                    f(x, y);
        p->UnlockRect(0);
        m_apResources.push_back(p);
        return p;
    }
    void BuildTextures()
    {
        // Squares of 8 texels: texel (0, 0) gives an even sum and is blue, texel (8, 0) an odd one
        // and is amber.
        m_pChecker = MakeTexture(64, [](uint32_t x, uint32_t y)
                                 { return ((x / 8 + y / 8) & 1) ? 0xFFE8C040u : 0xFF3060B0u; });
        // Bumps: a grid of domes in tangent space (x right, y down the texture), alpha the
        // specular level.
        m_pNormals = MakeTexture(
            64,
            [](uint32_t x, uint32_t y)
            {
                // Each dome covers 16 x 16 texels. Subtracting 7.5 puts its centre between texels
                // 7 and 8, so offsets run evenly from -7.5 to 7.5.
                const float dx = (x % 16) - 7.5f, dy = (y % 16) - 7.5f;
                const float r = std::sqrt(dx * dx + dy * dy) / 7.5f;
                float nx = 0, ny = 0;
                // The factor 0.8 limits the tilt: inside the dome nx and ny together stay below
                // 0.8 in length, so nz stays above 0.6 and the normal has length 1. Outside the
                // circle the normal is straight up.
                if (r < 1.0f)
                    nx = dx / 7.5f * 0.8f, ny = dy / 7.5f * 0.8f;
                const float nz = std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny));
                // Maps -1..1 to 0..255. A flat texel becomes 0x408080FF, because 127.5 rounds up
                // to 128. Texel (13, 8) has nx 0.587, ny 0.053 and nz 0.808, and becomes
                // 0xFFCA86E7.
                auto B = [](float f) { return (uint32_t)std::lround((f * 0.5f + 0.5f) * 255.0f); };
                return (r < 1.0f ? 0xFF000000u : 0x40000000u) | (B(nx) << 16) | (B(ny) << 8) |
                       B(nz);
            });
        // Red grows with x and green with y, from 80 to 230, so a lightmap that is flipped or has
        // its axes swapped changes the picture. The largest value still fits its byte and cannot
        // spill into the next channel.
        m_pLightmap = MakeTexture(
            16, [](uint32_t x, uint32_t y)
            { return 0xFF000000u | ((80 + x * 10) << 16) | ((80 + y * 10) << 8) | 120u; });
        // Depth in 24 bits, red high: growing from left to right.
        m_pDepth = MakeTexture(64,
                               [](uint32_t x, uint32_t)
                               {
                                   // The product reaches 63 * 0xFFFFFF, about 1.06 billion, and so
                                   // fits in 32 bits. Multiplying before dividing keeps the
                                   // precision, and column 63 gets exactly 0xFFFFFF.
                                   const uint32_t d = x * 0xFFFFFFu / 63u;
                                   return 0xFF000000u | d;
                               });
        IDirect3DCubeTexture9* pCube = nullptr;
        ASSERT_EQ(
            m_pD3d->CreateCubeTexture(16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pCube, nullptr),
            D3D_OK);
        // In Direct3D's face order +X, -X, +Y, -Y, +Z, -Z: blue above, brown below and pale tints
        // around. Different colours make a reflection that picks the wrong face visible.
        const uint32_t aFaces[6] = {0xFFB0C8E0u, 0xFF90A8C0u, 0xFF60A0FFu,
                                    0xFF5A4632u, 0xFFC0D0E8u, 0xFF80A0C0u};
        for (uint32_t f = 0; f < 6; ++f)
        {
            D3DLOCKED_RECT s;
            pCube->LockRect(static_cast<D3DCUBEMAP_FACES>(f), 0, &s, nullptr, 0);
            // Checks of 4 texels; the darker ones drop the low five bits of each colour channel,
            // so the brown 0x5A4632 becomes 0x404020. The pattern shows distortion that a flat
            // face would hide.
            for (uint32_t y = 0; y < 16; ++y)
                for (uint32_t x = 0; x < 16; ++x)
                    reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s.pBits) + y * s.Pitch)[x] =
                        ((x / 4 + y / 4) & 1) ? aFaces[f] : (aFaces[f] & 0xFFE0E0E0u);
            pCube->UnlockRect(static_cast<D3DCUBEMAP_FACES>(f), 0);
        }
        m_pEnv = pCube;
        m_apResources.push_back(pCube);
    }
    // Adds an ambient light (1), a directional light (2) and a point light (3), then gathers their
    // values into m_afLights, which DrawSphere hands to the effects. One settings record is
    // reused, so whatever a light does not set carries over from the one before: the point light
    // keeps the white specular colour of the directional one.
    void BuildLights()
    {
        ldxLightManager* p = m_sGraphics.m_pDevice->GetLightManager();
        sLightSettings s;
        s.m_eLightShape = E_LIGHTSHAPE_AMBIENT;
        s.m_uColor = 0xFF403830u;
        p->AddLight(1, s);
        s.m_eLightShape = E_LIGHTSHAPE_DIRECTIONAL;
        s.m_uColor = 0xFFC8D8E8u;
        s.m_uSpecularColor = 0xFFFFFFFFu;
        p->AddLight(2, s);
        p->SetLightPlacement(2, P3d(), P3d(0.6f, -0.6f, 0.5f));
        s.m_eLightShape = E_LIGHTSHAPE_POINT;
        s.m_eLightingMethod = E_LIGHTINGMETHOD_DYNAMIC;
        s.m_uColor = 0xFF2040FFu;
        s.m_fRadius = 3.0f;
        p->AddLight(3, s);
        p->SetLightPlacement(3, P3d(-1.3f, 0.4f, -0.8f), P3d());
        // Comes last, once the lights have been added and placed. The origin and 1.0 are the
        // centre and radius of the test sphere, and the same 2 is passed to SetLights along with
        // the array.
        p->SelectLights(m_afLights, 2, P3d(), 1.0f, true, 1, true);
    }
    // Makes a material whose style is exactly uStyle, replacing what the device gave it. The
    // fixture deletes it in TearDown; tests must not.
    ldxMaterial* Material(uint32_t uStyle)
    {
        ldxMaterial* p = static_cast<ldxMaterial*>(m_sGraphics.m_pDevice->CreateMaterial());
        p->m_Style = uStyle;
        m_apMaterials.push_back(p);
        return p;
    }
    // Sets a texture straight on the effect by parameter name, so a test needs no texture files.
    // An unknown name yields a null handle, SetTexture then fails, and the message shows the name.
    void SetTexture(E_SHADER e, const char* pName, IDirect3DBaseTexture9* pTexture)
    {
        ID3DXEffect* pEffect = m_pShaders->GetShader(e)->GetEffect();
        ASSERT_EQ(pEffect->SetTexture(pEffect->GetParameterByName(nullptr, pName), pTexture),
                  D3D_OK)
            << pName;
    }
    // Resets the stencil to 0 along with colour and depth; the reflection test counts on that when
    // it looks for the value 1.
    void Clear(D3DCOLOR uColor)
    {
        m_pD3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, uColor,
                      1.0f, 0);
    }
    // The sphere through the effect and key, lit by the test's lights.
    void DrawSphere(E_SHADER e, uint32_t uKey)
    {
        // A key without a technique ends the draw here, and the test is marked as failed.
        ASSERT_TRUE(m_pShaders->SetTechnique(e, uKey));
        m_pShaders->SetCamera(e, m_afEye, m_afDirection);
        m_pShaders->SetMatrices(e, m_mWorld, m_mView, m_mAll);
        m_pShaders->SetLights(e, m_afLights, 2);
        // The triangles are not wound for a particular facing, so culling is switched off.
        m_pD3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Set on every call, because DrawScreen replaces the vertex format with its own FVF.
        m_pD3d->SetVertexDeclaration(m_pDeclaration);
        RunPasses(e,
                  [&]
                  {
                      m_pD3d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)m_aSphere.size() / 3,
                                              m_aSphere.data(), sizeof(sVertex));
                  });
    }
    // Every pass of the effect's current technique around the draw.
    void RunPasses(E_SHADER e, const std::function<void()>& fDraw)
    {
        // fDraw runs once per pass, so it must submit the same geometry each time. The textures,
        // matrices and material have to be set before this call.
        const uint32_t uPasses = m_pShaders->Begin(e);
        // Zero passes would leave the target untouched and show up merely as a wrong picture; this
        // names the cause.
        ASSERT_GT(uPasses, 0u);
        ID3DXEffect* pEffect = m_pShaders->GetShader(e)->GetEffect();
        for (uint32_t p = 0; p < uPasses; ++p)
        {
            pEffect->BeginPass(p);
            pEffect->CommitChanges();
            fDraw();
            pEffect->EndPass();
        }
        m_pShaders->End(e);
    }
    // A quad over the whole target through the effect and key.
    void DrawScreen(E_SHADER e, uint32_t uKey, float fSize = (float)k_SIZE)
    {
        ASSERT_TRUE(m_pShaders->SetTechnique(e, uKey));
        // Direct3D 9 puts pixel centres at whole coordinates, so a quad from -0.5 to 95.5 covers
        // pixels 0 to 95 exactly and lines texels up with pixels. A size of 40 covers pixels 0 to
        // 39 in the top left corner.
        const float a = -0.5f, b = fSize - 0.5f;
        // Triangle strip order: bottom left, bottom right, top left, top right. With rhw 1 the
        // positions are taken as they are, without any matrix.
        const sScreenVertex aQuad[4] = {{a, b, 0, 1, 0xFFFFFFFF, 0, 1},
                                        {b, b, 0, 1, 0xFFFFFFFF, 1, 1},
                                        {a, a, 0, 1, 0xFFFFFFFF, 0, 0},
                                        {b, a, 0, 1, 0xFFFFFFFF, 1, 0}};
        m_pD3d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        RunPasses(
            e,
            [&] { m_pD3d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, aQuad, sizeof(sScreenVertex)); });
    }
    // The checker over the whole target, for the see-through effects.
    void DrawBackground()
    {
        // Clears the target itself, so it has to come before the object under test is drawn. The
        // white ambient colour leaves the checker's own colours unchanged.
        Clear(0xFF202020);
        SetTexture(E_SHADER_IMMEDIATE3D, "g_Texture", m_pChecker);
        ldxMaterial* p = Material(0);
        p->m_afAmbient[0] = p->m_afAmbient[1] = p->m_afAmbient[2] = p->m_afAmbient[3] = 1.0f;
        m_pShaders->SetMaterial(E_SHADER_IMMEDIATE3D, *p);
        DrawScreen(E_SHADER_IMMEDIATE3D, 0x2000000); // T_Sprite2D
    }
    // Compares the target as it is at this moment, so a test with several pictures has to clear
    // and redraw between calls. Anything reported to the core services up to now also fails the
    // test, even when the picture matches.
    void Expect(const char* pName)
    {
        EXPECT_TRUE(m_sCore.GetReports().empty()) << m_sCore.DescribeReports();
        ExpectReference(m_pD3d, ReadRenderTarget(m_pD3d), std::string("effect_") + pName, 8, 0.01,
                        m_sBuildFolder);
    }

    std::filesystem::path m_sBuildFolder = std::filesystem::current_path(); // before m_sTemp
    cTestTempDir m_sTemp;
    cTestCoreServices m_sCore;
    // Members are destroyed in reverse order, so the device goes away while m_sCore and m_sTemp
    // still exist. Keep it below them.
    sStartedDevice m_sGraphics;
    IDirect3DDevice9* m_pD3d = nullptr;
    ldxShaderManager* m_pShaders = nullptr;
    std::vector<sVertex> m_aSphere;
    IDirect3DVertexDeclaration9* m_pDeclaration = nullptr;
    // Holds one reference for each texture created by the test; the typed pointers further down
    // are shortcuts into this list.
    std::vector<IUnknown*> m_apResources;
    std::vector<lgMaterial*> m_apMaterials;
    IDirect3DTexture9* m_pChecker = nullptr;
    IDirect3DTexture9* m_pNormals = nullptr;
    IDirect3DTexture9* m_pLightmap = nullptr;
    IDirect3DTexture9* m_pDepth = nullptr;
    IDirect3DCubeTexture9* m_pEnv = nullptr;
    float m_afLights[62] = {};
    lgMatrix m_mWorld, m_mView, m_mAll;
    float m_afEye[3] = {}, m_afDirection[3] = {};
};

constexpr uint32_t k_TEXTURED = lgMaterial::k_STYLE_TEXTURED,
                   k_SPECULAR = lgMaterial::k_STYLE_SPECULAR, k_ENV = lgMaterial::k_STYLE_ENV_MAP;
} // namespace

TEST_F(ldxShaderTest, BasicLitTexturedSpecularAndLightmapped)
{
    Clear(0xFF202020);
    ldxMaterial* p = Material(k_TEXTURED | k_SPECULAR);
    p->m_fSpecularGlossiness = 24.0f;
    p->m_fSpecularLevel = 0.8f;
    m_pShaders->SetMaterial(E_SHADER_BASIC, *p);
    SetTexture(E_SHADER_BASIC, "g_MaterialTexture", m_pChecker);
    SetTexture(E_SHADER_BASIC, "g_LightMap", m_pLightmap);
    DrawSphere(E_SHADER_BASIC, 21); // T_TextureSpecular
    Expect("basic");
    Clear(0xFF202020);
    // Uses the material and textures set above: the effect keeps its parameters between draws, and
    // the key alone selects the lightmapped technique.
    DrawSphere(E_SHADER_BASIC, 7); // T_TextureLightMapLight
    Expect("basic_lightmap");
}

TEST_F(ldxShaderTest, EnvironmentMappedMaterialMirrorsTheCube)
{
    Clear(0xFF202020);
    ldxMaterial* p = Material(k_TEXTURED | k_SPECULAR | k_ENV);
    p->m_fSpecularGlossiness = 40.0f;
    p->m_fEnvCoefficient = 0.6f;
    m_pShaders->SetMaterial(E_SHADER_BASICENVMAP, *p);
    SetTexture(E_SHADER_BASICENVMAP, "g_MaterialTexture", m_pChecker);
    SetTexture(E_SHADER_BASICENVMAP, "g_EnvMap", m_pEnv);
    DrawSphere(E_SHADER_BASICENVMAP, 21);
    Expect("basicenvmap");
}

TEST_F(ldxShaderTest, BumpMappedMaterialsShadeTheirNormalMap)
{
    ldxMaterial* p = Material(k_TEXTURED | k_SPECULAR | lgMaterial::k_STYLE_BUMP | k_ENV);
    p->m_fSpecularGlossiness = 30.0f;
    p->m_fSpecularLevel = 0.9f;
    p->m_fEnvCoefficient = 0.5f;
    // Each effect has its own parameters, so both are prepared here before either one draws. The
    // byte count 8 given to SetValue is the two floats of afScale.
    for (E_SHADER e : {E_SHADER_BASICBUMPMAP, E_SHADER_BASICBUMPENVMAP})
    {
        m_pShaders->SetMaterial(e, *p);
        SetTexture(e, "g_MaterialTexture", m_pChecker);
        SetTexture(e, "g_BumpTexture", m_pNormals);
        const float afScale[2] = {2.0f, 2.0f};
        ID3DXEffect* pEffect = m_pShaders->GetShader(e)->GetEffect();
        pEffect->SetValue(pEffect->GetParameterByName(nullptr, "g_fBumpUVScale"), afScale, 8);
    }
    SetTexture(E_SHADER_BASICBUMPENVMAP, "g_EnvMap", m_pEnv);
    Clear(0xFF202020);
    DrawSphere(E_SHADER_BASICBUMPMAP, 53); // T_TextureSpecularMap
    Expect("basicbumpmap");
    Clear(0xFF202020);
    DrawSphere(E_SHADER_BASICBUMPENVMAP, 21); // T_TextureSpecular
    Expect("basicbumpenvmap");
}

// The lit effects take an untextured material's base colour and alpha from its ambient colour,
// where a material record's colour word lands: a half-transparent red sphere blended over white
// shows pink at its centre, neither grey (the default diffuse colour) nor opaque red.
TEST_F(ldxShaderTest, UntexturedMaterialsShowTheirStoredColourAndAlpha)
{
    struct sCase
    {
        E_SHADER m_eShader;
        const char* m_pName;
    };
    const sCase aCases[] = {{E_SHADER_BASIC, "basic"},
                            {E_SHADER_BASICBUMPMAP, "bump"},
                            {E_SHADER_BASICBUMPENVMAP, "bump and environment"},
                            {E_SHADER_CARGLASS, "car glass"}};
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        ldxMaterial* p = Material(0);
        // The colour word has red in its lowest byte, unlike the D3DCOLOR values given to Clear,
        // where red sits above green and blue.
        p->SetAmbientColor(0x800000FFu); // red, alpha 128
        m_pShaders->SetMaterial(r.m_eShader, *p);
        if (r.m_eShader == E_SHADER_BASICBUMPMAP || r.m_eShader == E_SHADER_BASICBUMPENVMAP)
            SetTexture(r.m_eShader, "g_BumpTexture", m_pNormals);
        Clear(0xFFFFFFFF);
        // Blending is turned on around the draw and off again after it, so the state does not
        // reach the next case.
        m_pD3d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        m_pD3d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        m_pD3d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        DrawSphere(r.m_eShader, 4); // T_Default
        m_pD3d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        const sTestImage tImage = ReadRenderTarget(m_pD3d);
        // Byte offset of pixel (48, 48): 4 * (48 * 96 + 48) = 18624, with red, green, blue and
        // alpha following.
        const size_t i = 4 * (static_cast<size_t>(k_SIZE / 2) * k_SIZE + k_SIZE / 2);
        const int32_t red = tImage.m_aRgba[i], green = tImage.m_aRgba[i + 1];
        const int32_t blue = tImage.m_aRgba[i + 2];
        EXPECT_GT(red, green + 40) << red << "," << green << "," << blue;
        // Alpha 128 lets 127/255 of the white through, about 127 in green and blue, to which a
        // pure red surface adds little. An opaque red sphere would leave them near 0.
        EXPECT_NEAR(green, 128, 28) << "half of the white behind shows through";
        EXPECT_NEAR(blue, 128, 28);
    }
    // This test compares no reference picture, so it checks the reports itself, as Expect would
    // have done.
    EXPECT_TRUE(m_sCore.GetReports().empty()) << m_sCore.DescribeReports();
}

TEST_F(ldxShaderTest, ImmediateShapesTakeTheirColourTextureAndAlpha)
{
    Clear(0xFF202020);
    ldxMaterial* p = Material(k_TEXTURED);
    p->m_afAmbient[0] = 1.0f, p->m_afAmbient[1] = 0.8f, p->m_afAmbient[2] = 0.6f;
    p->m_afAmbient[3] = 1.0f;
    m_pShaders->SetMaterial(E_SHADER_IMMEDIATE3D, *p);
    ldxShader* pShader = m_pShaders->GetShader(E_SHADER_IMMEDIATE3D);
    void* pParams = pShader->CreateParams();
    // Names the fields of the record that CreateParams returns, a texture pointer followed by a
    // float. The order must match the effect's own record, since the cast checks nothing.
    struct sImmediate
    {
        IDirect3DBaseTexture9* m_pTexture;
        float m_fAlpha;
    }* pRecord = static_cast<sImmediate*>(pParams);
    pRecord->m_pTexture = m_pChecker;
    pRecord->m_fAlpha = 0.5f;
    m_pShaders->SetParams(E_SHADER_IMMEDIATE3D, pParams);
    // The record is freed before the draw, which therefore depends on what SetParams has already
    // taken from it.
    LC_FREE(pParams);
    DrawSphere(E_SHADER_IMMEDIATE3D, 0x10000000); // T_ShapeDefault: half see-through, untextured
    // T_Sprite2D in the corner, after the shape: its colour and alpha stayed with the shape.
    DrawScreen(E_SHADER_IMMEDIATE3D, 0x2000000, 40.0f);
    Expect("immediate3d");
}

TEST_F(ldxShaderTest, WaterWavesMirrorTheEnvironmentOverItsDepthColours)
{
    DrawBackground();
    ldxMaterial* p = Material(lgMaterial::k_STYLE_TEXTURED);
    p->SetWater(true);
    // The water values live in a block that is present once SetWater(true) has run. The cast gives
    // null if the block is of another kind, and the assertion then stops the test before the
    // writes.
    ldxMaterialWater* pWater = dynamic_cast<ldxMaterialWater*>(p->GetBlock());
    ASSERT_NE(pWater, nullptr);
    const float afDeep[4] = {0.0f, 0.15f, 0.3f, 1.0f}, afShallow[4] = {0.1f, 0.5f, 0.55f, 1.0f};
    std::memcpy(pWater->m_afDeepColor, afDeep, 16);
    std::memcpy(pWater->m_afShallowColor, afShallow, 16);
    const float afWhite[4] = {1, 1, 1, 1}, afScale[2] = {2, 2}, afSpeed[2] = {0.05f, 0.03f};
    std::memcpy(pWater->m_afReflectionColor, afWhite, 16);
    std::memcpy(pWater->m_afTextureScale, afScale, 8);
    std::memcpy(pWater->m_afBumpSpeed, afSpeed, 8);
    pWater->m_fBumpHeight = 0.6f;
    pWater->m_fFresnelBias = 0.1f;
    pWater->m_fFresnelPower = 3.0f;
    pWater->m_fHdrMultiplier = 1.2f;
    pWater->m_fReflectionAmount = 0.8f;
    pWater->m_fWaterAmount = 0.7f;
    pWater->m_fWaveAmp = 0.05f;
    pWater->m_fWaveFreq = 8.0f;
    m_pShaders->SetMaterial(E_SHADER_WATER, *p);
    SetTexture(E_SHADER_WATER, "g_NormalMap", m_pNormals);
    SetTexture(E_SHADER_WATER, "g_EnvMap", m_pEnv);
    // A fixed time freezes the waves, so the picture is the same on every run.
    m_pShaders->GetShader(E_SHADER_WATER)->SetTime(0.7f);
    m_pD3d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    DrawSphere(E_SHADER_WATER, 13);
    m_pD3d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    Expect("water");
}

TEST_F(ldxShaderTest, BubbleSkinIsClearInTheMiddleAndIridescentAtItsRim)
{
    DrawBackground();
    ldxMaterial* p = Material(k_ENV);
    p->m_afAmbient[0] = p->m_afAmbient[1] = p->m_afAmbient[2] = p->m_afAmbient[3] = 1.0f;
    p->SetBubble(true);
    ldxMaterialBubble* pBubble = dynamic_cast<ldxMaterialBubble*>(p->GetBlock());
    ASSERT_NE(pBubble, nullptr);
    // Smallest opacity plus range makes 1.0, the upper end of the opacity scale.
    pBubble->m_fMinOpacity = 0.1f;
    pBubble->m_fOpacityRange = 0.9f;
    // Read downwards as four waves: directions (1, 0), (0, 1), (2, 1) and (-1, 2), each with its
    // speed and height.
    const float afX[4] = {1, 0, 2, -1}, afY[4] = {0, 1, 1, 2}, afSpeed[4] = {1, 2, 3, 4},
                afHeights[4] = {0.03f, 0.02f, 0.02f, 0.01f};
    std::memcpy(pBubble->m_afWaveDirectionsX, afX, 16);
    std::memcpy(pBubble->m_afWaveDirectionsY, afY, 16);
    std::memcpy(pBubble->m_afWaveSpeed, afSpeed, 16);
    std::memcpy(pBubble->m_afWaveHeights, afHeights, 16);
    m_pShaders->SetMaterial(E_SHADER_BUBBLE, *p);
    SetTexture(E_SHADER_BUBBLE, "g_EnvMap", m_pEnv);
    m_pShaders->GetShader(E_SHADER_BUBBLE)->SetTime(0.5f);
    m_pD3d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    DrawSphere(E_SHADER_BUBBLE, 12); // T_Default
    m_pD3d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    Expect("bubble");
}

TEST_F(ldxShaderTest, CarPaintTurnsFromItsFirstToItsThirdColour)
{
    Clear(0xFF202020);
    ldxMaterial* p = Material(k_SPECULAR | k_ENV);
    p->m_fSpecularGlossiness = 50.0f;
    p->m_fSpecularLevel = 1.0f;
    p->m_fEnvCoefficient = 0.7f;
    p->SetCarPaint(true);
    ldxMaterialCar* pCar = dynamic_cast<ldxMaterialCar*>(p->GetBlock());
    ASSERT_NE(pCar, nullptr);
    pCar->m_fLuminosity = 1.0f;
    pCar->m_fColorInterpolationRate = 0.5f;
    m_pShaders->SetMaterial(E_SHADER_CAR, *p);
    SetTexture(E_SHADER_CAR, "g_EnvMap", m_pEnv);
    const float afFirst[4] = {0.9f, 0.1f, 0.1f, 1.0f}, afThird[4] = {0.1f, 0.1f, 0.8f, 1.0f};
    // The two paint colours go to the effect separately from the material, as a red and a blue far
    // enough apart for the turn between them to show.
    m_pShaders->SetPaintColours(E_SHADER_CAR, afFirst, afThird);
    DrawSphere(E_SHADER_CAR, 20);
    Expect("car");
}

TEST_F(ldxShaderTest, CarGlassIsSeeThroughAndMirrorsAtGrazingAngles)
{
    DrawBackground();
    ldxMaterial* p = Material(k_SPECULAR | k_ENV);
    // The fourth value is the alpha, 0.3, which lets most of the checker behind show through the
    // blending.
    const float afTint[4] = {0.2f, 0.3f, 0.35f, 0.3f};
    std::memcpy(p->m_afAmbient, afTint, 16);
    p->m_fSpecularGlossiness = 60.0f;
    p->m_fSpecularLevel = 1.0f;
    p->m_fEnvCoefficient = 0.9f;
    m_pShaders->SetMaterial(E_SHADER_CARGLASS, *p);
    SetTexture(E_SHADER_CARGLASS, "g_EnvMap", m_pEnv);
    m_pD3d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    DrawSphere(E_SHADER_CARGLASS, 20); // T_Specular
    m_pD3d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    Expect("carglass");
}

TEST_F(ldxShaderTest, ShinyIllumGlowsAndMirrors)
{
    Clear(0xFF202020);
    ldxMaterial* p = Material(k_TEXTURED | k_ENV);
    p->m_fSelfIllum = 0.9f;
    p->m_fEnvCoefficient = 0.6f;
    m_pShaders->SetMaterial(E_SHADER_SHINYILLUM, *p);
    SetTexture(E_SHADER_SHINYILLUM, "g_MaterialTexture", m_pChecker);
    SetTexture(E_SHADER_SHINYILLUM, "g_EnvMap", m_pEnv);
    DrawSphere(E_SHADER_SHINYILLUM, 5);
    Expect("shinyillum");
}

TEST_F(ldxShaderTest, ShadowMapDrawsTheSilhouetteAndItsDepth)
{
    Clear(0xFF808080);
    DrawSphere(E_SHADER_SHADOWMAP, 0);
    Expect("shadowmap");
    // Cleared to black for the second picture, so that the first silhouette and its grey
    // background are gone before the depth is drawn.
    Clear(0xFF000000);
    DrawSphere(E_SHADER_SHADOWMAP, 0x80000000); // T_ShadowDepthMap
    Expect("shadowdepthmap");
}

TEST_F(ldxShaderTest, TimeWarpBlendsTheCopiedFrameWithItsStreak)
{
    Clear(0xFF202020);
    ldxMaterial* p = Material(k_TEXTURED);
    m_pShaders->SetMaterial(E_SHADER_BASIC, *p);
    SetTexture(E_SHADER_BASIC, "g_MaterialTexture", m_pChecker);
    DrawSphere(E_SHADER_BASIC, 5);
    // The effect needs the finished frame as a texture, and a target cannot be sampled while it is
    // being drawn to, so the frame is copied into a texture of the same size.
    IDirect3DTexture9* pCopy = nullptr;
    ASSERT_EQ(m_pD3d->CreateTexture(k_SIZE, k_SIZE, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                    D3DPOOL_DEFAULT, &pCopy, nullptr),
              D3D_OK);
    // Handed to the fixture before the next assertion, so the texture is released even if the copy
    // fails.
    m_apResources.push_back(pCopy);
    IDirect3DSurface9 *pTarget = nullptr, *pSurface = nullptr;
    m_pD3d->GetRenderTarget(0, &pTarget);
    pCopy->GetSurfaceLevel(0, &pSurface);
    ASSERT_EQ(m_pD3d->StretchRect(pTarget, nullptr, pSurface, nullptr, D3DTEXF_NONE), D3D_OK);
    // GetSurfaceLevel and GetRenderTarget both add a reference, which has to be given back here.
    pSurface->Release();
    pTarget->Release();
    ldxShaderTimeWarp::sParams sWarp = {pCopy, 0.6f};
    m_pShaders->SetParams(E_SHADER_TIMEWARP, &sWarp);
    DrawScreen(E_SHADER_TIMEWARP, 1);
    Expect("timewarp");
}

TEST_F(ldxShaderTest, BlurPostEffectSoftensTheChecker)
{
    Clear(0xFF000000);
    // The two 64s equal the width and height of the checker; change them together with
    // BuildTextures.
    ldxShaderPostEffect::sParams sPost = {1, m_pChecker, 64, 64};
    m_pShaders->SetParams(E_SHADER_POSTEFFECT, &sPost);
    DrawScreen(E_SHADER_POSTEFFECT, 0x40000001); // T_TextureBlur
    Expect("posteffect_blur");
}

TEST_F(ldxShaderTest, ReflectionMarksTheMirrorInTheStencilAndPushesItsDepthAway)
{
    Clear(0xFF202020);
    DrawSphere(E_SHADER_REFLECTION, 0x80000000); // T_Pre: nothing visible, stencil 1
    // Show the mark: red where the stencil holds 1.
    m_pD3d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    m_pD3d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    m_pD3d->SetRenderState(D3DRS_STENCILREF, 1);
    // KEEP leaves the mark in place, because the second reflection draw below is limited to the
    // same pixels.
    m_pD3d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    ldxMaterial* p = Material(0);
    p->m_afAmbient[0] = 0.9f, p->m_afAmbient[1] = 0.2f, p->m_afAmbient[2] = 0.1f;
    p->m_afAmbient[3] = 1.0f;
    m_pShaders->SetMaterial(E_SHADER_IMMEDIATE3D, *p);
    DrawScreen(E_SHADER_IMMEDIATE3D, 0x8000000); // T_Shape2DDefault
    // T_Post on the marked pixels leaves the depth at the far plane (viewport depth range 1..1).
    D3DVIEWPORT9 sViewport;
    m_pD3d->GetViewport(&sViewport);
    // With MinZ raised to MaxZ the viewport maps any depth to that one value. The saved viewport
    // is put back after the draw.
    D3DVIEWPORT9 sFar = sViewport;
    sFar.MinZ = sFar.MaxZ;
    m_pD3d->SetViewport(&sFar);
    DrawSphere(E_SHADER_REFLECTION, 0x40000000);
    m_pD3d->SetViewport(&sViewport);
    m_pD3d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    Expect("reflection");
}

// The depth grows from 0 at the left edge to the far plane at the right: no fog over the first
// quarter, then a steady rise to the density at the far plane.
TEST_F(ldxShaderTest, DepthFogRisesFromItsStartInItsColour)
{
    DrawBackground();
    // Read before the fog is drawn, because the fog goes over the same target and FogIn needs the
    // colours from before and after.
    const sTestImage sBackground = ReadRenderTarget(m_pD3d);
    ldxShaderZFog::sParams sFog = {nullptr, 0.9f, 0.25f, {0.7f, 0.75f, 0.85f, 1.0f}};
    m_pShaders->SetParams(E_SHADER_ZFOG, &sFog); // density, start (0..1), colour
    // The record above holds a null texture, so the depth picture is bound by name, after
    // SetParams.
    SetTexture(E_SHADER_ZFOG, "g_Texture", m_pDepth);
    DrawScreen(E_SHADER_ZFOG, 1);
    const sTestImage sFogged = ReadRenderTarget(m_pD3d);
    // The fog's share in a column, from the blue channel where the background differs enough.
    const auto FogIn = [&](float fAcross)
    {
        const uint32_t x = static_cast<uint32_t>(fAcross * (sFogged.m_uWidth - 1));
        double dSum = 0.0;
        uint32_t uCount = 0;
        for (uint32_t y = 0; y < sFogged.m_uHeight; ++y)
        {
            const size_t i = 4 * (static_cast<size_t>(y) * sFogged.m_uWidth + x) + 2;
            const double dBack = sBackground.m_aRgba[i], dFog = 0.85 * 255.0;
            // The fog's blue is 216.75. The checker's blue values are 64 and 176, which differ
            // from it by 152.75 and 40.75, so both kinds of square just pass the limit of 40.
            if (std::abs(dFog - dBack) > 40.0)
                dSum += (sFogged.m_aRgba[i] - dBack) / (dFog - dBack), ++uCount;
        }
        // With no usable pixel the result is -1, which is outside the expected ranges below and so
        // fails the test.
        return uCount > 0 ? dSum / uCount : -1.0;
    };
    EXPECT_NEAR(FogIn(0.1f), 0.0, 0.05) << "nearer than the start";
    // Worked out: (0.625 - 0.25) / (1 - 0.25) = 0.5 of the way, times the density 0.9, gives 0.45.
    EXPECT_NEAR(FogIn(0.625f), 0.45, 0.1) << "half way from the start to the far plane";
    EXPECT_NEAR(FogIn(1.0f), 0.9, 0.05) << "the density at the far plane";
    Expect("zfog");
}
