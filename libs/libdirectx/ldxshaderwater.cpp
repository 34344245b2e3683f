/*
 * Copies the water block of a material into the effect's parameters. InitHandles fetches the
 * handles in the order of a name table, and SetMaterial addresses them by fixed index, so the
 * table and the calls must change together.
 */
#include "ldxshaderwater.h"

#include "d3dx9.h"
#include "lcglobals.h"
#include "ldxmaterial.h"
#include "ldxmaterialwater.h"
#include "lgmaterial.h"

namespace
{
const ldxShader::sTechniqueEntry k_aTECHNIQUES[] = {{13, "T_High", nullptr}};
// The position is the contract: entry 3 is the texture scale, so SetMaterial writes the scale
// through m_ahParams[3]. Inserting a name in the middle shifts every later index.
const char* const k_apPARAMS[15] = {"g_NormalMap",    "g_EnvMap",          "g_BumpHeight",
                                    "g_TextureScale", "g_BumpSpeed",       "g_FresnelBias",
                                    "g_FresnelPower", "g_HdrMultiplier",   "g_DeepColor",
                                    "g_ShallowColor", "g_ReflectionColor", "g_ReflectionAmount",
                                    "g_WaterAmount",  "g_WaveAmp",         "g_WaveFreq"};
} // namespace

void ldxShaderWater::InitHandles()
{
    RegisterTechniques(k_aTECHNIQUES, 1);
    for (uint32_t i = 0; i < 15; ++i)
        m_ahParams[i] = FetchParam(k_apPARAMS[i]);
}

void ldxShaderWater::SetMaterial(const lgMaterial& rMaterial)
{
    // The static cast is unchecked, so the material must really be an ldxMaterial; only the type
    // of its block is tested at run time.
    const ldxMaterialWater* p = dynamic_cast<const ldxMaterialWater*>(
        static_cast<const ldxMaterial&>(rMaterial).GetBlock());
    // A block of another type, or none, sets nothing, and the effect keeps the values of the last
    // water material.
    if (p == nullptr)
        return;
    SetTexture(m_ahParams[0], p->m_pNormalMap);
    SetTexture(m_ahParams[1], p->m_pEnvMap);
    SetFloat(m_ahParams[2], p->m_fBumpHeight);
    SetFloats(m_ahParams[3], p->m_afTextureScale, 2);
    SetFloats(m_ahParams[4], p->m_afBumpSpeed, 2);
    SetFloat(m_ahParams[5], p->m_fFresnelBias);
    SetFloat(m_ahParams[6], p->m_fFresnelPower);
    SetFloat(m_ahParams[7], p->m_fHdrMultiplier);
    SetColour(m_ahParams[8], p->m_afDeepColor);
    SetColour(m_ahParams[9], p->m_afShallowColor);
    SetColour(m_ahParams[10], p->m_afReflectionColor);
    SetFloat(m_ahParams[11], p->m_fReflectionAmount);
    SetFloat(m_ahParams[12], p->m_fWaterAmount);
    SetFloat(m_ahParams[13], p->m_fWaveAmp);
    SetFloat(m_ahParams[14], p->m_fWaveFreq);
}
