/*
 * Sends car window materials to their effect with the shared upload helpers of the base class:
 * ambient, texture, specular and environment values in SetMaterial, a two-light set in SetLights.
 * Both rely on the handles from InitHandles. No state is kept between materials here, unlike in
 * the car paint shader.
 */
#include "ldxshadercarglass.h"

#include "d3dx9.h"
#include "lcglobals.h"
#include "lgmaterial.h"

namespace
{
const ldxShader::sTechniqueEntry k_aTECHNIQUES[] = {{4, "T_Default", nullptr},
                                                    {5, "T_Texture", nullptr},
                                                    {20, "T_Specular", "T_Default"},
                                                    {21, "T_TextureSpecular", "T_Texture"}};
} // namespace

void ldxShaderCarGlass::InitHandles()
{
    RegisterTechniques(k_aTECHNIQUES, sizeof(k_aTECHNIQUES) / sizeof(k_aTECHNIQUES[0]));
    m_hAmbient = FetchParam("g_MaterialAmbientColor");
    m_hDiffuse = FetchParam("g_MaterialDiffuseColor");
    m_hGloss = FetchParam("g_MaterialSpecularGloss");
    m_hLevel = FetchParam("g_MaterialSpecularLevel");
    m_hTexture = FetchParam("g_MaterialTexture");
    m_hEnvMap = FetchParam("g_EnvMap");
    m_hEnvMapCoeff = FetchParam("g_EnvMapCoeff");
    m_hLights = FetchParam("g_Lights");
}

void ldxShaderCarGlass::SetMaterial(const lgMaterial& rMaterial)
{
    SetAmbient(m_hAmbient, rMaterial);
    SetMaterialTexture(m_hTexture, rMaterial);
    SetSpecular(m_hGloss, m_hLevel, rMaterial);
    SetEnvironment(m_hEnvMap, m_hEnvMapCoeff, rMaterial);
}

// Accepts exactly two ranged lights, because the upload reads k_LIGHT_SET_TWO floats from
// pLightSet. A call with another count, such as 1, reports an error and leaves the lights in the
// effect as they were.
void ldxShaderCarGlass::SetLights(const float* pLightSet, uint32_t uRangedLights)
{
    if (uRangedLights != 2)
    {
        LC_ERROR("Technique to use 1 max ranged light for this shader is not implemented");
        return;
    }
    SetFloats(m_hLights, pLightSet, k_LIGHT_SET_TWO);
}
