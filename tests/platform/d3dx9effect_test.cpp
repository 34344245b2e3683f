/*
 * Checks the effect interface against small effect texts written out in this file, with no data
 * from disk. A text goes through Load, which creates the effect and hands back the result code and
 * error message; RunEffect then draws a quad in every pass, and the tests read pixels or device
 * states to see what took effect. Quads are placed side by side so that one target can hold
 * several results. Device states outlast a draw unless the effect saves them, so the order of
 * draws inside a test matters.
 */
#include "d3d9testdevice.h"

#include <cmath>
#include <cstring>
#include <map>
#include <string>

namespace
{
struct sTlVertex // FVF 0x144: pre-transformed, diffuse, one texture coordinate
{
    float x, y, z, rhw;
    D3DCOLOR c;
    float u, v;
};

// Covers the pixels from x0 up to but not including x1, and the same in y. The half-pixel shift
// puts the edges between pixel centres: 0 to 32 becomes -0.5 to 31.5, which is columns 0 to 31.
// Call it between BeginPass and EndPass, or the effect's programs are not the ones that draw.
void DrawQuad(IDirect3DDevice9* pDevice, float x0, float y0, float x1, float y1, D3DCOLOR c,
              float z = 0.5f, float fRhw = 1.0f)
{
    sTlVertex a[4] = {{x0 - 0.5f, y0 - 0.5f, z, fRhw, c, 0, 0},
                      {x1 - 0.5f, y0 - 0.5f, z, fRhw, c, 1, 0},
                      {x0 - 0.5f, y1 - 0.5f, z, fRhw, c, 0, 1},
                      {x1 - 0.5f, y1 - 0.5f, z, fRhw, c, 1, 1}};
    pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, a, sizeof(sTlVertex));
}

// Two techniques: one colours with a parameter found by semantic, one in two additive passes.
const char* const k_pTwoTechniques = R"(
// comment lines are skipped
param float4 g_Color : MatColor = 1 0 0 1
param float g_Scale = 1
param float4x4 g_Unused : WorldViewProjection
code VS
out vec4 vColor;
void main() { gl_Position = vec4(0.0); vColor = inColor; }
endcode
code PS_Color
void main() { FragColor = g_Color * g_Scale; }
endcode
code PS_Quarter
void main() { FragColor = vec4(0.25, 0.0, 0.0, 1.0); }
endcode
technique T_Colour
pass P0
vertex VS
fragment PS_Color
technique T_TwoPasses
pass P0
vertex VS
fragment PS_Quarter
pass P1
vertex VS
fragment PS_Quarter
state ALPHABLENDENABLE TRUE
state SRCBLEND ONE
state DESTBLEND ONE
technique T_Refused invalid
pass P0
vertex VS
fragment PS_Quarter
)";

// The caller owns the effect returned, which is null on failure. By default the effect does not
// save device states; pass other flags to have Begin and End restore them. pResult and pErrors may
// be null, and *pErrors is written only if there is an error buffer.
ID3DXEffect* Load(IDirect3DDevice9* pDevice, const std::string& rText,
                  ID3DXInclude* pInclude = nullptr, DWORD uFlags = D3DXFX_DONOTSAVESTATE,
                  HRESULT* pResult = nullptr, std::string* pErrors = nullptr)
{
    ID3DXEffect* pEffect = nullptr;
    ID3DXBuffer* pErrorBuffer = nullptr;
    HRESULT hr = D3DXCreateEffect(pDevice, rText.data(), (UINT)rText.size(), nullptr, pInclude,
                                  uFlags, nullptr, &pEffect, &pErrorBuffer);
    if (pResult != nullptr)
        *pResult = hr;
    // The buffer is released even when the caller does not want its text.
    if (pErrorBuffer != nullptr)
    {
        if (pErrors != nullptr)
            *pErrors = static_cast<const char*>(pErrorBuffer->GetBufferPointer());
        pErrorBuffer->Release();
    }
    return pEffect;
}

// Draws the same rectangle once per pass, at the same depth, so additive passes pile up on the
// same pixels. The technique must be chosen beforehand. The assertion on Begin leaves only this
// helper; the calling test goes on.
void RunEffect(IDirect3DDevice9* pDevice, ID3DXEffect* pEffect, float x0, float y0, float x1,
               float y1, D3DCOLOR c = 0xFFFFFFFF, float z = 0.5f)
{
    UINT uPasses = 0;
    ASSERT_EQ(pEffect->Begin(&uPasses, 0), D3D_OK);
    for (UINT i = 0; i < uPasses; ++i)
    {
        pEffect->BeginPass(i);
        DrawQuad(pDevice, x0, y0, x1, y1, c, z);
        pEffect->EndPass();
    }
    pEffect->End();
}

// Serves includes from memory. The pointers it gives out lead into the strings of m_mFiles, so the
// map must not be changed while an include is open.
class cTestInclude : public ID3DXInclude
{
public:
    HRESULT Open(D3DXINCLUDE_TYPE eType, LPCSTR pName, LPCVOID pParentData, LPCVOID* ppData,
                 UINT* pBytes) override
    {
        // An unknown name fails before the counter is touched, so only successful opens have to be
        // matched by a close.
        auto it = m_mFiles.find(pName);
        if (it == m_mFiles.end())
            return E_FAIL;
        *ppData = it->second.data();
        *pBytes = (UINT)it->second.size();
        ++m_iOpen;
        return S_OK;
    }
    HRESULT Close(LPCVOID pData) override
    {
        --m_iOpen;
        return S_OK;
    }
    std::map<std::string, std::string> m_mFiles;
    // Opens minus closes: zero after loading means that each include was closed again.
    int m_iOpen = 0;
};
} // namespace

// The target is split into three columns: 0 to 31 for parameters set before Begin, 32 to 47 for
// parameters changed inside a pass, and 48 to 63 for two additive passes.
TEST(ID3DXEffect, TechniquesAndParametersByNameAndSemanticTakeEffect)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    ID3DXEffect* pEffect = Load(sDev.Get(), k_pTwoTechniques);
    ASSERT_NE(pEffect, nullptr);

    D3DXHANDLE hColour = pEffect->GetTechniqueByName("T_Colour");
    D3DXHANDLE hTwo = pEffect->GetTechniqueByName("T_TwoPasses");
    ASSERT_NE(hColour, nullptr);
    ASSERT_NE(hTwo, nullptr);
    EXPECT_EQ(pEffect->GetTechniqueByName("T_Missing"), nullptr);
    EXPECT_EQ(pEffect->ValidateTechnique(hColour), D3D_OK);
    // T_Refused carries the word "invalid" in the text. It can still be looked up and does not
    // stop the file from loading, but validation turns it down.
    EXPECT_EQ(pEffect->ValidateTechnique(pEffect->GetTechniqueByName("T_Refused")), E_FAIL);

    D3DXHANDLE hColor = pEffect->GetParameterBySemantic(nullptr, "MatColor");
    ASSERT_NE(hColor, nullptr);
    // Name and semantic lead to the same handle, so a value set through one is seen through the
    // other.
    EXPECT_EQ(hColor, pEffect->GetParameterByName(nullptr, "g_Color"));
    EXPECT_EQ(pEffect->GetParameterBySemantic(nullptr, "Time"), nullptr);
    D3DXPARAMETER_DESC sDesc;
    ASSERT_EQ(pEffect->GetParameterDesc(hColor, &sDesc), D3D_OK);
    // A float4 is four floats of 4 bytes.
    EXPECT_EQ(sDesc.Bytes, 16u);

    sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    sDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(pEffect->SetTechnique(hColour), D3D_OK);
    D3DXVECTOR4 vGreen(0, 1, 0, 1);
    pEffect->SetVector(hColor, &vGreen);
    // Green at half scale gives 255 * 0.5, about 0x80, hence the 0x008000 expected in the first
    // column.
    pEffect->SetFloat(pEffect->GetParameterByName(nullptr, "g_Scale"), 0.5f);
    // A null handle is accepted by every setter and changes nothing.
    EXPECT_EQ(pEffect->SetFloat(nullptr, 3.0f), D3D_OK);
    EXPECT_EQ(pEffect->SetTexture(nullptr, nullptr), D3D_OK);
    RunEffect(sDev.Get(), pEffect, 0, 0, 32, 48);

    // Set inside the pass, sent by CommitChanges.
    UINT uPasses = 0;
    pEffect->Begin(&uPasses, 0);
    pEffect->BeginPass(0);
    D3DXVECTOR4 vBlue(0, 0, 1, 1);
    pEffect->SetVector(hColor, &vBlue);
    pEffect->SetFloat(pEffect->GetParameterByName(nullptr, "g_Scale"), 1.0f);
    // The pass has already sent green at half scale. Without this call the draw could still use
    // those values instead of full blue.
    pEffect->CommitChanges();
    DrawQuad(sDev.Get(), 32, 0, 48, 48, 0xFFFFFFFF);
    pEffect->EndPass();
    pEffect->End();

    ASSERT_EQ(pEffect->SetTechnique(hTwo), D3D_OK);
    // This draw comes last because its second pass leaves additive blending switched on, which
    // would add any later quad to what lies beneath it.
    RunEffect(sDev.Get(), pEffect, 48, 0, 64, 48);

    EXPECT_TRUE(ColorNear(sDev.Pixel(10, 10), 0x008000, 2));
    EXPECT_TRUE(ColorNear(sDev.Pixel(40, 10), 0x0000FF, 2));
    // Two additive passes of 0.25 red: 0.5.
    EXPECT_TRUE(ColorNear(sDev.Pixel(56, 10), 0x800000, 2));
    // The second pass's blend state stays (this effect does not save states).
    DWORD uBlend = 0;
    sDev->GetRenderState(D3DRS_ALPHABLENDENABLE, &uBlend);
    EXPECT_EQ(uBlend, (DWORD)TRUE);
    // The test holds the only reference, so the count must fall to zero.
    EXPECT_EQ(pEffect->Release(), 0u);
}

TEST(ID3DXEffect, BeginAndEndRestoreTheStatesThePassesChange)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    // Leaving out D3DXFX_DONOTSAVESTATE is the point here: Begin then saves the states and End
    // puts them back.
    ID3DXEffect* pEffect = Load(sDev.Get(), k_pTwoTechniques, nullptr, D3DXFX_NOT_CLONEABLE);
    ASSERT_NE(pEffect, nullptr);
    pEffect->SetTechnique(pEffect->GetTechniqueByName("T_TwoPasses"));
    // The second pass sets the source blend to ONE, which is also the device's default. Starting
    // from SRCALPHA makes a true restore distinguishable both from no restore and from a reset to
    // the default.
    sDev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    RunEffect(sDev.Get(), pEffect, 0, 0, 8, 8);
    DWORD uBlend = 0, uSrc = 0;
    sDev->GetRenderState(D3DRS_ALPHABLENDENABLE, &uBlend);
    sDev->GetRenderState(D3DRS_SRCBLEND, &uSrc);
    EXPECT_EQ(uBlend, (DWORD)FALSE);
    EXPECT_EQ(uSrc, (DWORD)D3DBLEND_SRCALPHA);
    pEffect->Release();
}

TEST(ID3DXEffect, IncludesComeThroughTheIncludeHandler)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    cTestInclude sInclude;
    // The included text brings a parameter and a function in a shared block. The fragment code of
    // the main text calls that function, so the effect can only work if both were merged in.
    sInclude.m_mFiles["Common.fxh"] = "param float4 g_Tint : Tint = 0 1 1 1\n"
                                      "shared\nvec4 Tinted() { return g_Tint; }\nendcode\n";
    std::string sText = "include \"Common.fxh\"\n"
                        "code VS\nvoid main() { gl_Position = vec4(0.0); }\nendcode\n"
                        "code PS\nvoid main() { FragColor = Tinted(); }\nendcode\n"
                        "technique T_Default\npass P0\nvertex VS\nfragment PS\n";
    ID3DXEffect* pEffect = Load(sDev.Get(), sText, &sInclude);
    ASSERT_NE(pEffect, nullptr);
    // The handler must have been closed as often as it was opened by the time loading is over.
    EXPECT_EQ(sInclude.m_iOpen, 0);
    EXPECT_NE(pEffect->GetParameterBySemantic(nullptr, "Tint"), nullptr);
    sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    sDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // No technique was selected, so this draw relies on the effect starting with its only one.
    RunEffect(sDev.Get(), pEffect, 0, 0, 64, 48);
    // The default of g_Tint, 0 1 1 1, is never overwritten and comes out as cyan.
    EXPECT_TRUE(ColorNear(sDev.Pixel(5, 5), 0x00FFFF, 1));
    pEffect->Release();
}

TEST(ID3DXEffect, BadFilesFailWithInvalidDataAndAReason)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    // A good pair of programs and a good technique. Most cases below add one defect to these
    // pieces, so the failure can be put down to that defect.
    const std::string sCode = "code VS\nvoid main() { gl_Position = vec4(0.0); }\nendcode\n"
                              "code PS\nvoid main() { FragColor = vec4(1.0); }\nendcode\n";
    const std::string sPass = "technique T\npass P\nvertex VS\nfragment PS\n";
    // The label goes into the trace. The text is a std::string because the "binary" case contains
    // a zero byte: its length is given explicitly, as a plain C string would end at that byte.
    struct sCase
    {
        const char* m_pWhat;
        std::string m_sText;
    } aCases[] = {
        {"empty", ""},
        {"binary", std::string("\x01\x02\0\x03garbage", 10)},
        {"no technique", sCode},
        {"unknown statement", sCode + "frobnicate\n" + sPass},
        {"unknown type", "param float5 g_X\n" + sCode + sPass},
        {"bad array", "param float g_X[0]\n" + sCode + sPass},
        {"twice", "param float g_X\nparam float g_X\n" + sCode + sPass},
        {"bad default", "param float g_X = 1 2\n" + sCode + sPass},
        {"unclosed code", "code VS\nvoid main() {}\n"},
        {"missing code", sCode + "technique T\npass P\nvertex VS\nfragment PS_Missing\n"},
        {"pass outside", sCode + "pass P\n"},
        {"state outside", "state ZENABLE TRUE\n" + sCode + sPass},
        {"unknown state", sCode + sPass + "state ZORK TRUE\n"},
        {"bad state value", sCode + sPass + "state CULLMODE SIDEWAYS\n"},
        {"sampler without texture", "param float g_X\nsampler2D s = g_X\n" + sCode + sPass},
        {"glsl error", "code VS\nvoid main() { gl_Position = nonsense; }\nendcode\n"
                       "code PS\nvoid main() { FragColor = vec4(1.0); }\nendcode\n" +
                           sPass},
        {"include without handler", "include \"Missing.fxh\"\n" + sCode + sPass},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pWhat);
        // Starts as success, so a loader that never wrote a result would fail the comparison
        // below.
        HRESULT hr = S_OK;
        std::string sErrors;
        // No include handler is passed, which is what makes the last case fail.
        ID3DXEffect* pEffect = Load(sDev.Get(), r.m_sText, nullptr, 0, &hr, &sErrors);
        EXPECT_EQ(pEffect, nullptr);
        EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
        EXPECT_FALSE(sErrors.empty());
        if (pEffect != nullptr)
            pEffect->Release();
    }
    // The same pieces put together load.
    ID3DXEffect* pEffect = Load(sDev.Get(), sCode + sPass);
    // This is the control: if the good pieces did not load, the failures above would prove nothing
    // about the defects.
    EXPECT_NE(pEffect, nullptr);
    if (pEffect != nullptr)
        pEffect->Release();
}

TEST(ID3DXEffect, AlphaTestAndTableFogApplyAfterEveryEffect)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    std::string sText = "code VS\nout vec4 vColor;\n"
                        "void main() { gl_Position = vec4(0.0); vColor = inColor; }\nendcode\n"
                        "code PS\nin vec4 vColor;\nvoid main() { FragColor = vColor; }\nendcode\n"
                        "technique T\npass P\nvertex VS\nfragment PS\n";
    // The programs pass the vertex colour straight through, so any change in the pixels comes from
    // the device's alpha test or fog and not from the effect.
    ID3DXEffect* pEffect = Load(sDev.Get(), sText);
    ASSERT_NE(pEffect, nullptr);
    sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    sDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

    // Alpha test GREATER 0x80: alpha 0x81 passes, 0x80 and 0x40 do not.
    sDev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    sDev->SetRenderState(D3DRS_ALPHAREF, 0x80);
    sDev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    // The squares are 8 pixels wide and lie side by side; the checks read their centres at columns
    // 4, 12, 20 and 28.
    RunEffect(sDev.Get(), pEffect, 0, 0, 8, 8, 0x81FF0000);
    RunEffect(sDev.Get(), pEffect, 8, 0, 16, 8, 0x80FF0000);
    RunEffect(sDev.Get(), pEffect, 16, 0, 24, 8, 0x40FF0000);
    // With the test off, the same alpha of 0x40 must draw. This shows that the test removed the
    // third square, and not something else about its colour.
    sDev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    RunEffect(sDev.Get(), pEffect, 24, 0, 32, 8, 0x40FF0000);
    EXPECT_TRUE(ColorNear(sDev.Pixel(4, 4), 0xFF0000, 1));
    EXPECT_TRUE(ColorNear(sDev.Pixel(12, 4), 0x000000, 1));
    EXPECT_TRUE(ColorNear(sDev.Pixel(20, 4), 0x000000, 1));
    EXPECT_TRUE(ColorNear(sDev.Pixel(28, 4), 0xFF0000, 1));

    // Linear table fog over depth 0..1: z = 0.25 keeps 3/4 of the colour, z = 0.75 a quarter.
    sDev->SetRenderState(D3DRS_FOGENABLE, TRUE);
    sDev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    sDev->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
    float fStart = 0.0f, fEnd = 1.0f, fDensity = 2.0f;
    DWORD uStart, uEnd, uDensity;
    // SetRenderState takes a DWORD, but these fog states expect the bits of a float. A plain
    // conversion would turn 1.0 into the integer 1, which read as a float is almost zero.
    std::memcpy(&uStart, &fStart, 4);
    std::memcpy(&uEnd, &fEnd, 4);
    std::memcpy(&uDensity, &fDensity, 4);
    sDev->SetRenderState(D3DRS_FOGSTART, uStart);
    sDev->SetRenderState(D3DRS_FOGEND, uEnd);
    // At z = 0.25 red keeps 0.75 * 255, about 0xBF, and the blue fog adds 0.25 * 255, about 0x40.
    // At z = 0.75 the two change places. This row starts at y = 16, clear of the alpha-test
    // squares.
    RunEffect(sDev.Get(), pEffect, 0, 16, 8, 24, 0xFFFF0000, 0.25f);
    RunEffect(sDev.Get(), pEffect, 8, 16, 16, 24, 0xFFFF0000, 0.75f);
    // EXP with density 2 at z = 0.5: factor e^-1.
    sDev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_EXP);
    sDev->SetRenderState(D3DRS_FOGDENSITY, uDensity);
    // The factor is e^-(2 * 0.5), about 0.368, so red is about 0x5E and blue takes the rest, 0xA1.
    RunEffect(sDev.Get(), pEffect, 16, 16, 24, 24, 0xFFFF0000, 0.5f);
    // The last square shows that fog ends with its switch, although the fog mode and density stay
    // set.
    sDev->SetRenderState(D3DRS_FOGENABLE, FALSE);
    RunEffect(sDev.Get(), pEffect, 24, 16, 32, 24, 0xFFFF0000, 0.5f);
    EXPECT_TRUE(ColorNear(sDev.Pixel(4, 20), 0xBF0040, 2));
    EXPECT_TRUE(ColorNear(sDev.Pixel(12, 20), 0x4000BF, 2));
    EXPECT_TRUE(ColorNear(sDev.Pixel(20, 20), 0x5E00A1, 2));
    EXPECT_TRUE(ColorNear(sDev.Pixel(28, 20), 0xFF0000, 1));
    pEffect->Release();
}

// Across a quad that recedes from w = 1 (depth 0) at its left edge to w = 4 (depth 1) at its
// right, the linear fog of each pixel follows that pixel's own depth: eye depth w, which grows
// faster than the screen's x, or depth z/w, which grows with it.
TEST(ID3DXEffect, LinearFogFollowsEachPixelsDepthAcrossARecedingQuad)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    const std::string sText =
        "code VS\nout vec4 vColor;\n"
        "void main() { gl_Position = vec4(0.0); vColor = inColor; }\nendcode\n"
        "code PS\nin vec4 vColor;\nvoid main() { FragColor = vColor; }\nendcode\n"
        "technique T\npass P\nvertex VS\nfragment PS\n";
    ID3DXEffect* pEffect = Load(sDev.Get(), sText);
    ASSERT_NE(pEffect, nullptr);
    struct sCase
    {
        bool m_bEye; // a w-friendly projection: fog over w, else over z/w
        float m_fStart, m_fEnd;
    };
    // The fog range matches the depth range of each case: w runs from 1 to 4, z/w from 0 to 1. Fog
    // therefore goes from none at the left edge to full at the right in both.
    const sCase aCases[] = {{true, 1.0f, 4.0f}, {false, 0.0f, 1.0f}};
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_bEye ? "eye depth" : "depth");
        // The vertices are already transformed, so this matrix does not move them. It is set
        // because Direct3D 9 chooses between w and z/w for table fog by its fourth column: a one
        // in _34 makes w follow z, a one in _44 keeps w constant.
        D3DMATRIX mProjection = {};
        mProjection._11 = mProjection._22 = mProjection._33 = 1.0f;
        (r.m_bEye ? mProjection._34 : mProjection._44) = 1.0f;
        sDev->SetTransform(D3DTS_PROJECTION, &mProjection);
        sDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        sDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Depth testing is off so that no pixel can be rejected for its depth; only the fogged
        // colour counts.
        sDev->SetRenderState(D3DRS_ZENABLE, FALSE);
        sDev->SetRenderState(D3DRS_FOGENABLE, TRUE);
        sDev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
        sDev->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
        DWORD uStart, uEnd;
        std::memcpy(&uStart, &r.m_fStart, 4);
        std::memcpy(&uEnd, &r.m_fEnd, 4);
        sDev->SetRenderState(D3DRS_FOGSTART, uStart);
        sDev->SetRenderState(D3DRS_FOGEND, uEnd);
        const D3DCOLOR c = 0xFFFF0000;
        // The fourth value is 1/w, so 0.25 means w = 4 at the right edge. DrawQuad cannot draw
        // this, as it gives all four corners the same depth and 1/w.
        const sTlVertex a[4] = {{-0.5f, -0.5f, 0.0f, 1.0f, c, 0, 0},
                                {63.5f, -0.5f, 1.0f, 0.25f, c, 1, 0},
                                {-0.5f, 7.5f, 0.0f, 1.0f, c, 0, 1},
                                {63.5f, 7.5f, 1.0f, 0.25f, c, 1, 1}};
        UINT uPasses = 0;
        ASSERT_EQ(pEffect->Begin(&uPasses, 0), D3D_OK);
        pEffect->BeginPass(0);
        sDev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
        sDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, a, sizeof(sTlVertex));
        pEffect->EndPass();
        pEffect->End();
        sDev->SetRenderState(D3DRS_FOGENABLE, FALSE);
        for (int x : {4, 20, 40, 60})
        {
            // 1/w and z/w run straight across the screen.
            const float s = (x + 0.5f) / 64.0f;
            // 1/w falls evenly from 1 to 0.25, that is 1 - 0.75 * s, and w is its reciprocal. At x
            // = 40, s is about 0.633 and w about 1.90, not the 2.90 that an even rise of w would
            // give.
            const float fDepth = r.m_bEye ? 1.0f / (1.0f - 0.75f * s) : s;
            // At x = 40 the eye-depth case keeps (4 - 1.90) / 3, about 0.70, so red is 178. The
            // other case keeps 1 - 0.633, about 0.37, so red is 94. A mix-up of the two depths is
            // far outside the tolerance of 2.
            const float f = (r.m_fEnd - fDepth) / (r.m_fEnd - r.m_fStart);
            const uint32_t uRed = (uint32_t)std::lround(255.0f * f);
            // Fog replaces red with blue, so the two channels add up to 255.
            EXPECT_TRUE(ColorNear(sDev.Pixel(x, 4), (uRed << 16) | (255u - uRed), 2)) << x;
        }
    }
    pEffect->Release();
}

TEST(ID3DXEffect, FilesWithLinesMissingFailCleanly)
{
    cD3d9TestDevice sDev;
    D3D9_REQUIRE_DEVICE(sDev);
    // Dropping any one line of a good file either still loads or fails with a reason.
    std::vector<std::string> aLines;
    std::string sLine;
    // Splits the text at its newlines. The text ends with one, so no last line is left behind in
    // sLine. It also begins with one, which makes the first entry an empty line.
    for (const char* p = k_pTwoTechniques; *p != '\0'; ++p)
    {
        if (*p == '\n')
        {
            aLines.push_back(sLine);
            sLine.clear();
        }
        else
            sLine += *p;
    }
    int iFailed = 0;
    for (size_t uDrop = 0; uDrop < aLines.size(); ++uDrop)
    {
        std::string sText;
        // Rebuilds the text with its lines in their old order and one of them left out.
        for (size_t i = 0; i < aLines.size(); ++i)
            if (i != uDrop)
                sText += aLines[i] + "\n";
        HRESULT hr = S_OK;
        std::string sErrors;
        ID3DXEffect* pEffect = Load(sDev.Get(), sText, nullptr, 0, &hr, &sErrors);
        // Both outcomes are allowed, since some lines, such as the comment, are not needed. What
        // is ruled out is any other error code, or a refusal without a message.
        EXPECT_TRUE(hr == D3D_OK || (hr == D3DXERR_INVALIDDATA && !sErrors.empty()))
            << "without line " << uDrop << ": " << aLines[uDrop];
        if (pEffect != nullptr)
            pEffect->Release();
        else
            ++iFailed;
    }
    // Some lines must matter, or the loop would show nothing about failing. Without "technique
    // T_Colour", for one, the first pass has no technique before it.
    EXPECT_GT(iFailed, 0);
}
