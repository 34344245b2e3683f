#pragma once

#include "ldxmaterialblock.h" // base class

// Parameters of the bubble effect ([Bubble] of the material file).
class ldxMaterialBubble : public ldxMaterialBlock
{
public:
    // Also makes the material alpha-blended when the minimum opacity is at most 0.99.
    void Load(ldxMaterial& rMaterial, lcIni* pFile) override;

    float m_fOpacityRange = 1.0f;
    float m_fMinOpacity = -0.01f;
    float m_afWaveDirectionsX[4] = {};
    float m_afWaveDirectionsY[4] = {};
    float m_afWaveSpeed[4] = {};
    float m_afWaveHeights[4] = {};
};
