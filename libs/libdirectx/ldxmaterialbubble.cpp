/*
 * Fills the bubble parameters from [Bubble] and derives the material's alpha blending from the
 * minimum opacity.
 */
#include "ldxmaterialbubble.h"

#include "lcini.h"
#include "ldxmaterial.h"

void ldxMaterialBubble::Load(ldxMaterial& rMaterial, lcIni* pFile)
{
    if (pFile != nullptr)
    {
        ldxMaterial::ReadValues(*pFile, "Bubble", "WaveDirectionsX", m_afWaveDirectionsX, 4);
        ldxMaterial::ReadValues(*pFile, "Bubble", "WaveDirectionsY", m_afWaveDirectionsY, 4);
        ldxMaterial::ReadValues(*pFile, "Bubble", "WaveSpeed", m_afWaveSpeed, 4);
        ldxMaterial::ReadValues(*pFile, "Bubble", "WaveHeights", m_afWaveHeights, 4);
        m_fOpacityRange = pFile->GetFloatDefault("Bubble", "OpacityRange", 1.0f);
        m_fMinOpacity = pFile->GetFloatDefault("Bubble", "MinOpacity", -0.01f);
    }
    // The default of -0.01 blends, also without a file; a MinOpacity of 1 clears the blending bit.
    rMaterial.SetAlphaBlended(m_fMinOpacity <= 0.99f);
}
