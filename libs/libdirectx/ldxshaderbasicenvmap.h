#pragma once
#include <cstdint>

#include "ldxshader.h" // base class

// The basic effect with a cube environment map ("BasicEnvMap.fx").
class ldxShaderBasicEnvMap : public ldxShader
{
public:
    void SetMaterial(const lgMaterial& rMaterial) override;
    void SetLights(const float* pLightSet, uint32_t uRangedLights) override;
    void InitHandles() override;

private:
    const char* m_hAmbient = nullptr;
    const char* m_hSpecular = nullptr;
    const char* m_hTexture = nullptr;
    const char* m_hEnvMap = nullptr;
    const char* m_hEnvMapCoeff = nullptr;
    const char* m_hLights = nullptr;
};
