/*
 * Ties technique keys to the techniques of one effect and copies material and light values into
 * its parameters. InitHandles runs from the base class's Load, and the setters then rely on the
 * handles it stored.
 */
#include "ldxshaderbasic.h"

#include "d3dx9.h"
#include "lcglobals.h"
#include "lgmaterial.h"

namespace
{
// Keys are sums of bits: 1 texture, 2 lightmap, 4 light, 8 texture animation, 16 specular, 32
// specular map, and the top bit for clamping. So 55 is 32+16+4+2+1. Keys 19 and 23 share one
// technique, and 51 turns to the technique of 55 when its own is refused.
const ldxShader::sTechniqueEntry k_aTECHNIQUES[] = {
    {4, "T_Default", nullptr},
    {5, "T_Texture", nullptr},
    {13, "T_TextureAnime", nullptr},
    {0x8000000d, "T_TextureAnimeClamp", nullptr},
    {2, "T_LightMap", nullptr},
    {3, "T_TextureLightMap", nullptr},
    {11, "T_TextureAnimeLightMap", nullptr},
    {0x8000000b, "T_TextureAnimeClampLightMap", nullptr},
    {6, "T_LightMapLight", nullptr},
    {7, "T_TextureLightMapLight", nullptr},
    {15, "T_TextureAnimeLightMapLight", nullptr},
    {0x8000000f, "T_TextureAnimeClampLightMapLight", nullptr},
    {21, "T_TextureSpecular", nullptr},
    {53, "T_TextureSpecularMap", nullptr},
    {19, "T_TextureLightMapLightSpecular", nullptr},
    {51, "T_TextureLightMapSpecularMap", "T_TextureLightMapLightSpecularMap"},
    {23, "T_TextureLightMapLightSpecular", nullptr},
    {55, "T_TextureLightMapLightSpecularMap", nullptr}};
} // namespace

void ldxShaderBasic::InitHandles()
{
    RegisterTechniques(k_aTECHNIQUES, sizeof(k_aTECHNIQUES) / sizeof(k_aTECHNIQUES[0]));
    m_hAmbient = FetchParam("g_MaterialAmbientColor");
    m_hDiffuse = FetchParam("g_MaterialDiffuseColor");
    m_hTexture = FetchParam("g_MaterialTexture");
    m_hTextureAgain = FetchParam("g_MaterialTexture");
    m_hGloss = FetchParam("g_MaterialSpecularGloss");
    m_hLevel = FetchParam("g_MaterialSpecularLevel");
    m_hSpecularMap = FetchParam("g_MaterialSpecularMap");
    m_hLights = FetchParam("g_Lights");
}

void ldxShaderBasic::SetMaterial(const lgMaterial& rMaterial)
{
    SetAmbient(m_hAmbient, rMaterial);
    SetMaterialTexture(m_hTexture, rMaterial);
    SetSpecular(m_hGloss, m_hLevel, rMaterial);
    // With no specular map the parameter keeps its earlier texture.
    if ((rMaterial.m_Style & lgMaterial::k_STYLE_SPECULAR) && rMaterial.GetSpecMap() != nullptr)
        SetTexture(m_hSpecularMap, rMaterial.GetSpecMap());
}

void ldxShaderBasic::SetLights(const float* pLightSet, uint32_t uRangedLights)
{
    (void)uRangedLights;
    LC_ASSERT(m_hLights);
    // Sends 50 floats (200 bytes) whatever the light count, so a set of 62 has its last 12 left
    // out.
    if (m_hLights != nullptr)
        SetFloats(m_hLights, pLightSet, k_LIGHT_SET_ONE);
}
