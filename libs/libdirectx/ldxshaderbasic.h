#pragma once
#include <cstdint>

#include "ldxshader.h" // base class

// The basic lit material effect ("BasicShaders.fx"): textures, lightmaps, texture animation,
// specular level and map, directional and ranged lights.
class ldxShaderBasic : public ldxShader
{
public:
    void SetMaterial(const lgMaterial& rMaterial) override;
    void SetLights(const float* pLightSet, uint32_t uRangedLights) override;
    void InitHandles() override;

private:
    const char* m_hAmbient = nullptr;
    const char* m_hDiffuse = nullptr;
    const char* m_hTexture = nullptr;
    const char* m_hTextureAgain = nullptr; // the same parameter, fetched twice
    const char* m_hGloss = nullptr;
    const char* m_hLevel = nullptr;
    const char* m_hSpecularMap = nullptr;
    const char* m_hLights = nullptr;
};
