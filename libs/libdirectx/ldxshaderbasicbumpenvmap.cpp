/*
 * Extends the bump effect with an environment map: the base class uploads the material and light
 * data, and this class adds the map and its coefficient. InitHandles must run before SetMaterial,
 * which passes on the handles fetched there.
 */
#include "ldxshaderbasicbumpenvmap.h"

#include "d3dx9.h"
#include "lcglobals.h"
#include "lgmaterial.h"

namespace
{
const ldxShader::sTechniqueEntry k_aTECHNIQUES[] = {{4, "T_Default", nullptr},
                                                    {5, "T_Texture", nullptr},
                                                    {21, "T_TextureSpecular", "T_Texture"},
                                                    {53, "T_TextureSpecularMap", "T_Texture"}};
} // namespace

void ldxShaderBasicBumpEnvMap::InitHandles()
{
    // The base InitHandles is not called, since it would register the base's own technique table;
    // InitBumpHandles fetches just the shared handles.
    RegisterTechniques(k_aTECHNIQUES, sizeof(k_aTECHNIQUES) / sizeof(k_aTECHNIQUES[0]));
    InitBumpHandles();
    m_hEnvMap = FetchParam("g_EnvMap");
    m_hEnvMapCoeff = FetchParam("g_EnvMapCoeff");
}

void ldxShaderBasicBumpEnvMap::SetMaterial(const lgMaterial& rMaterial)
{
    ldxShaderBasicBumpMap::SetMaterial(rMaterial);
    SetTexture(m_hEnvMap, rMaterial.GetEnvMap());
    SetFloat(m_hEnvMapCoeff, rMaterial.m_fEnvCoefficient);
}
