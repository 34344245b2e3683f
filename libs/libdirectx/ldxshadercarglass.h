#pragma once
#include <cstdint>

#include "ldxshader.h" // base class

// Car windows: a tinted, see-through surface whose reflection grows towards grazing angles
// ("CarGlass.fx"), two ranged lights.
class ldxShaderCarGlass : public ldxShader
{
public:
    void SetMaterial(const lgMaterial& rMaterial) override;
    // Only a set of two ranged lights (248 bytes).
    void SetLights(const float* pLightSet, uint32_t uRangedLights) override;
    void InitHandles() override;

private:
    const char* m_hAmbient = nullptr;
    const char* m_hDiffuse = nullptr;
    const char* m_hGloss = nullptr;
    const char* m_hLevel = nullptr;
    const char* m_hTexture = nullptr;
    const char* m_hEnvMap = nullptr;
    const char* m_hEnvMapCoeff = nullptr;
    const char* m_hLights = nullptr;
};
