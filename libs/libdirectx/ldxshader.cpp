/*
 * Creates one Direct3D effect from a compiled file and writes matrices, colours, textures and
 * numbers into it through handles looked up once at load. Load has to succeed first; its last step
 * calls the derived class's InitHandles, which fills the technique table and the list of missing
 * names that FindTechnique and Validate read later. A parameter the effect lacks leaves a null
 * handle, and the setters skip null handles, so the same calls can drive effects with different
 * parameters.
 */
#include "ldxshader.h"

#include <cstring>

#include "d3dx9.h"
#include "lcglobals.h"
#include "lcstring.h"
#include "ldxdevice.h"
#include "ldxshaderinclude.h"
#include "ldxtexture.h"
#include "lgdevice.h"
#include "lgmaterial.h"
#include "lgmatrix.h"

// Technique handles belong to the effect and mean nothing after its release, so the table is
// emptied with it. The device pointer is borrowed and gets no Release.
ldxShader::~ldxShader()
{
    if (m_pEffect != nullptr)
        m_pEffect->Release();
    m_pEffect = nullptr;
    m_aTechniques.FreeAll();
    m_aMissingParams.FreeAll();
}

bool ldxShader::Load(ldxDevice* pDevice, const char* pFile, uint32_t uEffectFlag)
{
    LC_ASSERT(!m_pEffect, "Shader already loaded");
    LC_ASSERT(g_pDevice != NULL);
    // A second Load is refused and leaves the first effect in place. After a failed Load the
    // effect is still null, so another try is allowed.
    if (m_pEffect != nullptr || pDevice == nullptr || pDevice->GetD3dDevice() == nullptr)
        return false;
    m_uEffectFlag = uEffectFlag;
    m_pD3dDevice = pDevice->GetD3dDevice();
    const bool bAnisotropic =
        (pDevice->GetCaps().m_sCaps.RasterCaps & D3DPRASTERCAPS_ANISOTROPY) != 0;
    lcStringAlloc sPath;
    // The closing "so" is the %s followed by a letter o: "a.fx" without anisotropic support
    // becomes "Bin/shaders/linear/a.fxo".
    sPath.Format("Bin/shaders/%s%so", bAnisotropic ? "anisotropic/" : "linear/", pFile);
    uint32_t uSize = 0;
    const uint8_t* pData = pDevice->ReadFileToBuffer(sPath, uSize);
    ldxShaderInclude sInclude;
    // Starting from failure sends a file that could not be read down the same path as an effect
    // that could not be created.
    HRESULT hr = E_FAIL;
    if (pData != nullptr)
        hr = D3DXCreateEffect(pDevice->GetD3dDevice(), pData, uSize, nullptr, &sInclude,
                              uEffectFlag == 0 ? 0x801u : 0x800u, nullptr, &m_pEffect, nullptr);
    if (FAILED(hr))
    {
        LC_ASSERT(SUCCEEDED(hr), "Failed loading shader %s", sPath.GetText());
        m_pEffect = nullptr;
        return false;
    }
    // These lookups go by semantic, so the parameter's own name may differ from file to file. A
    // null result is not recorded, so Validate does not report it, unlike names asked for through
    // FetchParam.
    m_hSelfIllum = m_pEffect->GetParameterBySemantic(nullptr, "MatSelfIllum");
    m_hWorldViewProjection = m_pEffect->GetParameterBySemantic(nullptr, "WorldViewProjection");
    m_hWorld = m_pEffect->GetParameterBySemantic(nullptr, "World");
    m_hWorldView = m_pEffect->GetParameterBySemantic(nullptr, "WorldView");
    m_hCameraPosition = m_pEffect->GetParameterBySemantic(nullptr, "CameraPosition");
    m_hCameraDirection = m_pEffect->GetParameterBySemantic(nullptr, "CameraDirection");
    m_hLightMap = m_pEffect->GetParameterBySemantic(nullptr, "LightMap");
    m_hTextureAnime = m_pEffect->GetParameterBySemantic(nullptr, "MatTextureAnime");
    m_hTime = m_pEffect->GetParameterBySemantic(nullptr, "Time");
    m_hLightShadowMap = m_pEffect->GetParameterBySemantic(nullptr, "LightShadowMap");
    m_hLightShadowProj = m_pEffect->GetParameterBySemantic(nullptr, "LightShadowProj");
    m_iShadowLight = 0;
    // Must come after the effect exists: RegisterTechniques and FetchParam use m_pEffect without
    // testing it.
    InitHandles();
    return true;
}

// An authoring check: an effect may leave out an optional technique or parameter, which then
// has a null handle, so what is missing goes to the trace and never to a report box. A file that
// could not be created was reported by its load.
bool ldxShader::Validate(const char* pFile) const
{
    if (m_pEffect == nullptr)
        return false;
    bool bValid = true;
    // The loop carries on after a failure so that one run traces everything. For a row that took
    // its fallback, the name traced is the fallback's.
    for (uint32_t i = 0; i < m_aTechniques.GetSize(); ++i)
    {
        const sTechnique& r = m_aTechniques[i];
        if (r.m_hTechnique == nullptr)
        {
            LC_TRACE("Effect %s has no technique %s", pFile, r.m_pName);
            bValid = false;
        }
        else if (FAILED(m_pEffect->ValidateTechnique(r.m_hTechnique)))
        {
            LC_TRACE("Effect %s: technique %s does not validate", pFile, r.m_pName);
            bValid = false;
        }
    }
    for (uint32_t i = 0; i < m_aMissingParams.GetSize(); ++i)
    {
        LC_TRACE("Effect %s has no parameter %s", pFile, m_aMissingParams[i]);
        bValid = false;
    }
    return bValid;
}

// The whole key must match, and the first row wins if a key is repeated. A row that is found can
// still hold a null handle. The pointer refers into the table, so it must not be kept across a
// change to it.
const ldxShader::sTechnique* ldxShader::FindTechnique(uint32_t uKey) const
{
    for (uint32_t i = 0; i < m_aTechniques.GetSize(); ++i)
        if (m_aTechniques[i].m_uKey == uKey)
            return &m_aTechniques[i];
    return nullptr;
}

void ldxShader::SetShadowLight(int32_t iLight, const lgMatrix& rWorld)
{
    (void)iLight, (void)rWorld;
}

void ldxShader::Begin(uint32_t& rPasses)
{
    // Zeroed first, so a caller's pass loop runs no times when there is no effect.
    rPasses = 0;
    LC_ASSERT(m_pEffect, "Load shader first");
    if (m_pEffect == nullptr)
        return;
    UINT uPasses = 0;
    // With flags 0, D3DX saves the device state here and restores it in End, so a successful Begin
    // needs its End.
    const HRESULT Hr = m_pEffect->Begin(&uPasses, 0);
    LC_ASSERT(SUCCEEDED(Hr));
    rPasses = uPasses;
}

void ldxShader::End()
{
    if (m_pEffect != nullptr)
        m_pEffect->End();
}

void ldxShader::RegisterTechniques(const sTechniqueEntry* pTable, uint32_t uCount)
{
    for (uint32_t i = 0; i < uCount; ++i)
    {
        const sTechniqueEntry& r = pTable[i];
        sTechnique s = {r.m_uKey, m_pEffect->GetTechniqueByName(r.m_pName), r.m_pName};
        // The null test comes first, so only a real handle is validated. The fallback is taken
        // unchecked and the row is added even with a null handle, which lets Validate report it by
        // name.
        if (r.m_pFallback != nullptr &&
            (s.m_hTechnique == nullptr || FAILED(m_pEffect->ValidateTechnique(s.m_hTechnique))))
            s = {r.m_uKey, m_pEffect->GetTechniqueByName(r.m_pFallback), r.m_pFallback};
        m_aTechniques.Add(s);
    }
}

const char* ldxShader::FetchParam(const char* pName)
{
    const char* h = m_pEffect->GetParameterByName(nullptr, pName);
    // Only the pointer is stored, so the name must outlive this object, as a literal does. A
    // missing name fetched twice is listed twice.
    if (h == nullptr)
        m_aMissingParams.Add(pName);
    return h;
}

// Reads four floats. A handle is non-null only once an effect is loaded, so this helper and the
// ones below test the handle alone.
void ldxShader::SetColour(const char* hParam, const float* pRgba)
{
    if (hParam != nullptr)
        m_pEffect->SetValue(hParam, pRgba, 4 * sizeof(float));
}

// A null texture is passed on and clears the parameter. The cast is unchecked: the texture must
// really be an ldxTexture.
void ldxShader::SetTexture(const char* hParam, const lgTexture* pTexture)
{
    if (hParam != nullptr)
        m_pEffect->SetTexture(
            hParam, pTexture != nullptr ? static_cast<const ldxTexture*>(pTexture)->GetD3dTexture()
                                        : nullptr);
}

void ldxShader::SetFloat(const char* hParam, float fValue)
{
    if (hParam != nullptr)
        m_pEffect->SetFloat(hParam, fValue);
}

void ldxShader::SetFloats(const char* hParam, const float* pValues, uint32_t uCount)
{
    if (hParam != nullptr)
        m_pEffect->SetValue(hParam, pValues, uCount * sizeof(float));
}

void ldxShader::SetAmbient(const char* hAmbient, const lgMaterial& rMaterial)
{
    SetColour(hAmbient, rMaterial.m_afAmbient);
    SetFloat(m_hSelfIllum, rMaterial.m_fSelfIllum);
}

void ldxShader::SetMaterialTexture(const char* hTexture, const lgMaterial& rMaterial)
{
    // Without the style bit the parameter keeps what an earlier material set; SetSpecular and
    // SetEnvironment behave the same way.
    if (rMaterial.m_Style & lgMaterial::k_STYLE_TEXTURED)
        SetTexture(hTexture, rMaterial.GetTexture());
}

void ldxShader::SetSpecular(const char* hGloss, const char* hLevel, const lgMaterial& rMaterial)
{
    if ((rMaterial.m_Style & lgMaterial::k_STYLE_SPECULAR) == 0)
        return;
    SetFloat(hGloss, rMaterial.m_fSpecularGlossiness);
    SetFloat(hLevel, rMaterial.m_fSpecularLevel);
}

void ldxShader::SetEnvironment(const char* hEnvMap, const char* hCoeff, const lgMaterial& rMaterial)
{
    if ((rMaterial.m_Style & lgMaterial::k_STYLE_ENV_MAP) == 0)
        return;
    SetTexture(hEnvMap, rMaterial.GetEnvMap());
    SetFloat(hCoeff, rMaterial.m_fEnvCoefficient);
}

void ldxShader::SetMatrices(const lgMatrix& rWorld, const lgMatrix& rView, const lgMatrix& rAll)
{
    if (m_pEffect == nullptr)
        return;
    if (m_hWorldViewProjection != nullptr)
        m_pEffect->SetMatrix(m_hWorldViewProjection,
                             reinterpret_cast<const D3DXMATRIX*>(rAll.GetData()));
    if (m_hWorld != nullptr)
        m_pEffect->SetMatrix(m_hWorld, reinterpret_cast<const D3DXMATRIX*>(rWorld.GetData()));
    if (m_hWorldView != nullptr)
    {
        // Multiplied only for effects that ask for it. The combined matrix, by contrast, arrives
        // ready made from the caller.
        const lgMatrix mWorldView = rWorld * rView;
        m_pEffect->SetMatrix(m_hWorldView,
                             reinterpret_cast<const D3DXMATRIX*>(mWorldView.GetData()));
    }
}

void ldxShader::SetCamera(const float* pEye, const float* pDirection)
{
    if (m_pEffect == nullptr)
        return;
    SetFloats(m_hCameraPosition, pEye, 3);
    SetFloats(m_hCameraDirection, pDirection, 3);
}

void ldxShader::SetLightMap(IDirect3DBaseTexture9* pTexture)
{
    if (m_pEffect != nullptr && m_hLightMap != nullptr)
        m_pEffect->SetTexture(m_hLightMap, pTexture);
}

void ldxShader::SetTextureAnime(const lgMatrix& rMatrix)
{
    if (m_pEffect != nullptr && m_hTextureAnime != nullptr)
        m_pEffect->SetMatrix(m_hTextureAnime,
                             reinterpret_cast<const D3DXMATRIX*>(rMatrix.GetData()));
}

void ldxShader::SetTime(float fSeconds)
{
    if (m_pEffect != nullptr)
        SetFloat(m_hTime, fSeconds);
}

// Writes the same parameter as SetAmbient, so an override for one object has to follow the
// material's values.
void ldxShader::SetSelfIllum(float fSelfIllum)
{
    if (m_pEffect != nullptr)
        SetFloat(m_hSelfIllum, fSelfIllum);
}
