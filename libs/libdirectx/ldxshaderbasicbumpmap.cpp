/*
 * Feeds material, normal map and light data to the bump effect through parameter handles that
 * InitHandles fetches once. The handles sit in protected members, so the derived environment
 * effect fills them with InitBumpHandles and reuses SetMaterial and SetLights.
 */
#include "ldxshaderbasicbumpmap.h"

#include "d3dx9.h"
#include "lcglobals.h"
#include "ldxmaterial.h"
#include "ldxmaterialbump.h"
#include "lgmaterial.h"

namespace
{
// Two keys may name one technique: 2 and 6 both select T_DefaultLightMap.
const ldxShader::sTechniqueEntry k_aTECHNIQUES[] = {
    {4, "T_Default", nullptr},
    {5, "T_Texture", nullptr},
    {21, "T_TextureSpecular", "T_Texture"},
    {53, "T_TextureSpecularMap", "T_Texture"},
    {2, "T_DefaultLightMap", nullptr},
    {6, "T_DefaultLightMap", nullptr},
    {3, "T_TextureLightMap", nullptr},
    {7, "T_TextureLightMap", nullptr},
    {23, "T_TextureLightMapSpecular", "T_TextureLightMap"},
    {19, "T_TextureLightMapSpecular", "T_TextureLightMap"},
    {55, "T_TextureLightMapSpecularMap", "T_TextureLightMap"},
    {51, "T_TextureLightMapSpecularMap", "T_TextureLightMap"}};
} // namespace

void ldxShaderBasicBumpMap::InitHandles()
{
    RegisterTechniques(k_aTECHNIQUES, sizeof(k_aTECHNIQUES) / sizeof(k_aTECHNIQUES[0]));
    InitBumpHandles();
}

void ldxShaderBasicBumpMap::InitBumpHandles()
{
    m_hAmbient = FetchParam("g_MaterialAmbientColor");
    m_hDiffuse = FetchParam("g_MaterialDiffuseColor");
    m_hTexture = FetchParam("g_MaterialTexture");
    m_hGloss = FetchParam("g_MaterialSpecularGloss");
    m_hLevel = FetchParam("g_MaterialSpecularLevel");
    m_hLights = FetchParam("g_Lights");
    m_hBumpTexture = FetchParam("g_BumpTexture");
    m_hBumpUVScale = FetchParam("g_fBumpUVScale");
}

void ldxShaderBasicBumpMap::SetMaterial(const lgMaterial& rMaterial)
{
    SetAmbient(m_hAmbient, rMaterial);
    SetMaterialTexture(m_hTexture, rMaterial);
    // The static_cast is unchecked, so the material passed in must really be an ldxMaterial; the
    // dynamic_cast gives null when its block is of another kind.
    const ldxMaterialBump* pBump =
        dynamic_cast<const ldxMaterialBump*>(static_cast<const ldxMaterial&>(rMaterial).GetBlock());
    // Without a bump block the normal map and UV scale are not written here, and the effect keeps
    // the values it holds.
    if (pBump != nullptr)
    {
        SetTexture(m_hBumpTexture, pBump->m_pNormalMap);
        SetFloats(m_hBumpUVScale, pBump->m_afBumpUVScale, 2);
    }
    SetSpecular(m_hGloss, m_hLevel, rMaterial);
}

// Uploads k_LIGHT_SET_ONE floats whatever uRangedLights says, so pLightSet must hold at least that
// many.
void ldxShaderBasicBumpMap::SetLights(const float* pLightSet, uint32_t uRangedLights)
{
    (void)uRangedLights;
    LC_ASSERT(m_hLights);
    if (m_hLights != nullptr)
        SetFloats(m_hLights, pLightSet, k_LIGHT_SET_ONE);
}
