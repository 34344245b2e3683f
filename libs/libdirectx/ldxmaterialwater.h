#pragma once

#include "ldxmaterialblock.h" // base class

class lgTexture;

// Parameters of the water effect ([Water] of the material file).
class ldxMaterialWater : public ldxMaterialBlock
{
public:
    ~ldxMaterialWater() override; // "!m_pNormalMap && !m_pEnvMap" when textures are still held
    // Also makes the material alpha-blended when it has transparency.
    void Load(ldxMaterial& rMaterial, lcIni* pFile) override;
    void Release(lgResourceCache* pCache) override;

    lgTexture* m_pNormalMap = nullptr; // from the cache
    lgTexture* m_pEnvMap = nullptr;    // from the cache
    float m_afDeepColor[4] = {};
    float m_afShallowColor[4] = {};
    float m_afReflectionColor[4] = {};
    float m_afTextureScale[2] = {};
    float m_afBumpSpeed[2] = {};
    float m_fBumpHeight = 0.0f;
    float m_fFresnelBias = 0.0f;
    float m_fFresnelPower = 0.0f;
    float m_fHdrMultiplier = 0.0f;
    float m_fReflectionAmount = 0.0f;
    float m_fWaterAmount = 0.0f;
    float m_fWaveAmp = 0.0f;
    float m_fWaveFreq = 0.0f;
    bool m_bHasTransparency = false;
};
