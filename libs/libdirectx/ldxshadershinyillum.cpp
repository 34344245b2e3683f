/*
 * Binds a glowing, reflecting material to its effect. InitHandles stores the parameter handles,
 * and SetMaterial passes ambient colour, texture and environment map through them, so InitHandles
 * has to run first.
 */
#include "ldxshadershinyillum.h"

#include "d3dx9.h"
#include "lcglobals.h"
#include "lgmaterial.h"

namespace
{
// Bit 0 of the key selects the textured variant: 4 becomes 5, and 2 becomes 3 for the LM pair.
const ldxShader::sTechniqueEntry k_aTECHNIQUES[] = {{4, "T_Default", nullptr},
                                                    {2, "T_DefaultLM", nullptr},
                                                    {5, "T_Texture", nullptr},
                                                    {3, "T_TextureLM", nullptr}};
} // namespace

void ldxShaderShinyIllum::InitHandles()
{
    RegisterTechniques(k_aTECHNIQUES, sizeof(k_aTECHNIQUES) / sizeof(k_aTECHNIQUES[0]));
    m_hAmbient = FetchParam("g_MaterialAmbientColor");
    m_hTexture = FetchParam("g_MaterialTexture");
    m_hEnvMap = FetchParam("g_EnvMap");
    m_hEnvMapCoeff = FetchParam("g_EnvMapCoeff");
    m_hLights = FetchParam("g_Lights");
}

void ldxShaderShinyIllum::SetMaterial(const lgMaterial& rMaterial)
{
    SetAmbient(m_hAmbient, rMaterial);
    SetMaterialTexture(m_hTexture, rMaterial);
    SetEnvironment(m_hEnvMap, m_hEnvMapCoeff, rMaterial);
}
