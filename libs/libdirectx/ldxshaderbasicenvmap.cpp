/*
 * Uploads ambient colour, texture, glossiness, environment map and one light set to an effect that
 * reflects its surroundings. InitHandles registers the techniques and fetches the handles, which
 * SetMaterial and SetLights then use, so it has to come first.
 */
#include "ldxshaderbasicenvmap.h"

#include "d3dx9.h"
#include "lcglobals.h"
#include "lgmaterial.h"

namespace
{
const ldxShader::sTechniqueEntry k_aTECHNIQUES[] = {{4, "T_Default", nullptr},
                                                    {5, "T_Texture", nullptr},
                                                    {13, "T_TextureAnime", nullptr},
                                                    {20, "T_Specular", nullptr},
                                                    {21, "T_TextureSpecular", "T_Texture"}};
} // namespace

void ldxShaderBasicEnvMap::InitHandles()
{
    RegisterTechniques(k_aTECHNIQUES, sizeof(k_aTECHNIQUES) / sizeof(k_aTECHNIQUES[0]));
    m_hAmbient = FetchParam("g_MaterialAmbientColor");
    m_hSpecular = FetchParam("g_MaterialSpecular");
    m_hTexture = FetchParam("g_MaterialTexture");
    m_hEnvMap = FetchParam("g_EnvMap");
    m_hEnvMapCoeff = FetchParam("g_EnvMapCoeff");
    m_hLights = FetchParam("g_Lights");
}

void ldxShaderBasicEnvMap::SetMaterial(const lgMaterial& rMaterial)
{
    SetAmbient(m_hAmbient, rMaterial);
    SetMaterialTexture(m_hTexture, rMaterial);
    // Glossiness is written just for materials with the specular style; for others the effect
    // keeps the value of an earlier material, so their technique should not depend on it.
    if (rMaterial.m_Style & lgMaterial::k_STYLE_SPECULAR)
        SetFloat(m_hSpecular, rMaterial.m_fSpecularGlossiness);
    SetEnvironment(m_hEnvMap, m_hEnvMapCoeff, rMaterial);
}

// The light count is ignored: k_LIGHT_SET_ONE floats are read from pLightSet in each case, and a
// missing g_Lights parameter asserts and uploads nothing.
void ldxShaderBasicEnvMap::SetLights(const float* pLightSet, uint32_t uRangedLights)
{
    (void)uRangedLights;
    LC_ASSERT(m_hLights);
    if (m_hLights != nullptr)
        SetFloats(m_hLights, pLightSet, k_LIGHT_SET_ONE);
}
