/*
 * Sends a bubble material to its effect in two stages: first the texture or colour and the
 * environment map, chosen by style flags, then the opacity and wave values from the material's
 * bubble block. InitHandles fetches the handles both stages need.
 */
#include "ldxshaderbubble.h"

#include "d3dx9.h"
#include "lcglobals.h"
#include "ldxmaterial.h"
#include "ldxmaterialbubble.h"
#include "lgmaterial.h"

namespace
{
const ldxShader::sTechniqueEntry k_aTECHNIQUES[] = {{5, "T_Texture", "T_TextureLow"},
                                                    {13, "T_TextureAnime", "T_TextureAnimeLow"},
                                                    {12, "T_Default", "T_DefaultLow"}};
} // namespace

void ldxShaderBubble::InitHandles()
{
    RegisterTechniques(k_aTECHNIQUES, sizeof(k_aTECHNIQUES) / sizeof(k_aTECHNIQUES[0]));
    m_hAmbient = FetchParam("g_MaterialAmbientColor");
    m_hTexture = FetchParam("g_MaterialTexture");
    m_hEnvMap = FetchParam("g_EnvMap");
    m_hOpacityRange = FetchParam("g_OpacityRange");
    m_hMinOpacity = FetchParam("g_MinOpacity");
    m_hWaveX = FetchParam("g_wave_directions_in_X");
    m_hWaveY = FetchParam("g_wave_directions_in_Y");
    m_hWaveSpeed = FetchParam("g_waveSpeed");
    m_hWaveHeights = FetchParam("g_waveHeights");
}

void ldxShaderBubble::SetMaterial(const lgMaterial& rMaterial)
{
    // Texture and ambient colour exclude each other: a textured material leaves
    // g_MaterialAmbientColor as it was, and an untextured one leaves the texture.
    if (rMaterial.m_Style & lgMaterial::k_STYLE_TEXTURED)
        SetTexture(m_hTexture, rMaterial.GetTexture());
    else
        SetColour(m_hAmbient, rMaterial.m_afAmbient);
    if (rMaterial.m_Style & lgMaterial::k_STYLE_ENV_MAP)
        SetTexture(m_hEnvMap, rMaterial.GetEnvMap());
    const ldxMaterialBubble* p = dynamic_cast<const ldxMaterialBubble*>(
        static_cast<const ldxMaterial&>(rMaterial).GetBlock());
    // A material without a bubble block stops here, with its texture or colour already set and the
    // opacity and waves of the effect unchanged.
    if (p == nullptr)
        return;
    SetFloat(m_hOpacityRange, p->m_fOpacityRange);
    SetFloat(m_hMinOpacity, p->m_fMinOpacity);
    // SetColour serves as the vector upload for the wave data; these arrays are directions, speeds
    // and heights, not colours.
    SetColour(m_hWaveX, p->m_afWaveDirectionsX);
    SetColour(m_hWaveY, p->m_afWaveDirectionsY);
    SetColour(m_hWaveSpeed, p->m_afWaveSpeed);
    SetColour(m_hWaveHeights, p->m_afWaveHeights);
}
