/*
 * Uploads car paint in two steps. SetMaterial sends the texture, specular and reflection data and
 * keeps the luminosity and interpolation rate of the car block; SetPaintColours later combines
 * these with the two paint colours. SetMaterial must therefore come first, or the colours are
 * scaled with the values of an earlier material.
 */
#include "ldxshadercar.h"

#include "d3dx9.h"
#include "lcglobals.h"
#include "ldxmaterial.h"
#include "ldxmaterialcar.h"
#include "lgmaterial.h"

namespace
{
const ldxShader::sTechniqueEntry k_aTECHNIQUES[] = {{20, "T_Default", nullptr},
                                                    {21, "T_Texture", nullptr}};
} // namespace

void ldxShaderCar::InitHandles()
{
    // The count is written out, so a row added to the table needs it raised too.
    RegisterTechniques(k_aTECHNIQUES, 2);
    m_hDiffuse = FetchParam("g_MaterialDiffuseColor");
    m_hGloss = FetchParam("g_MaterialSpecularGloss");
    m_hLevel = FetchParam("g_MaterialSpecularLevel");
    m_hTexture = FetchParam("g_MaterialTexture");
    m_hEnvMap = FetchParam("g_EnvMap");
    m_hEnvMapCoeff = FetchParam("g_EnvMapCoeff");
    m_hLights = FetchParam("g_Lights");
    m_hColor1 = FetchParam("g_MaterialColor1");
    m_hColor2 = FetchParam("g_MaterialColor2");
    m_hColor3 = FetchParam("g_MaterialColor3");
    m_hTextureScale = FetchParam("g_MaterialTextureScale");
}

void ldxShaderCar::SetMaterial(const lgMaterial& rMaterial)
{
    SetMaterialTexture(m_hTexture, rMaterial);
    SetSpecular(m_hGloss, m_hLevel, rMaterial);
    SetEnvironment(m_hEnvMap, m_hEnvMapCoeff, rMaterial);
    const ldxMaterialCar* p =
        dynamic_cast<const ldxMaterialCar*>(static_cast<const ldxMaterial&>(rMaterial).GetBlock());
    // Without a car block the stored luminosity, rate and the effect's texture scale stay those of
    // the last car material.
    if (p == nullptr)
        return;
    m_fLuminosity = p->m_fLuminosity;
    m_fRate = p->m_fColorInterpolationRate;
    const float afScale[2] = {p->m_fTextureScale, p->m_fTextureScale};
    SetFloats(m_hTextureScale, afScale, 2);
}

void ldxShaderCar::SetLights(const float* pLightSet, uint32_t uRangedLights)
{
    // Other light counts upload nothing, and g_Lights keeps its earlier content.
    if (uRangedLights != 2)
    {
        LC_ERROR("Technique to use 1 max ranged light for this shader is not implemented");
        return;
    }
    SetFloats(m_hLights, pLightSet, k_LIGHT_SET_TWO);
}

// Derives the middle colour from the two ends after scaling all four components by the luminosity.
// With 0.2 and 0.8, luminosity 0.5 and rate 0.25, the ends become 0.1 and 0.4 and the middle 0.1 +
// 0.3 * 0.25 = 0.175. A luminosity of 0, the initial value, makes all three colours zero.
void ldxShaderCar::SetPaintColours(const float* pFirst, const float* pThird)
{
    float af1[4], af2[4], af3[4];
    for (uint32_t i = 0; i < 4; ++i)
    {
        af1[i] = pFirst[i] * m_fLuminosity;
        af3[i] = pThird[i] * m_fLuminosity;
        af2[i] = af1[i] + (af3[i] - af1[i]) * m_fRate;
    }
    SetColour(m_hColor1, af1);
    SetColour(m_hColor3, af3);
    SetColour(m_hColor2, af2);
}
