#pragma once
#include <cstdint>

#include "ldxshader.h" // base class

// The basic effect with a tangent-space normal map ("BasicBumpMap.fx"); also the base of the
// bump and environment effect.
class ldxShaderBasicBumpMap : public ldxShader
{
public:
    void SetMaterial(const lgMaterial& rMaterial) override;
    void SetLights(const float* pLightSet, uint32_t uRangedLights) override;
    void InitHandles() override;

protected:
    // The handles both bump effects share.
    void InitBumpHandles();
    const char* m_hAmbient = nullptr;
    const char* m_hDiffuse = nullptr;
    const char* m_hTexture = nullptr;
    const char* m_hGloss = nullptr;
    const char* m_hLevel = nullptr;
    const char* m_hLights = nullptr;
    const char* m_hBumpTexture = nullptr;
    const char* m_hBumpUVScale = nullptr;
};
