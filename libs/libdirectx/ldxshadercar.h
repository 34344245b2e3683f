#pragma once
#include <cstdint>

#include "ldxshader.h" // base class

// Car paint: two paint colours blended by the angle of view, specular highlights and a clear-coat
// reflection of the environment map, two ranged lights ("Car.fx").
class ldxShaderCar : public ldxShader
{
public:
    void SetMaterial(const lgMaterial& rMaterial) override;
    // Only a set of two ranged lights (248 bytes).
    void SetLights(const float* pLightSet, uint32_t uRangedLights) override;
    void SetPaintColours(const float* pFirst, const float* pThird) override;
    void InitHandles() override;

private:
    const char* m_hDiffuse = nullptr;
    const char* m_hGloss = nullptr;
    const char* m_hLevel = nullptr;
    const char* m_hTexture = nullptr;
    const char* m_hEnvMap = nullptr;
    const char* m_hEnvMapCoeff = nullptr;
    const char* m_hLights = nullptr;
    const char* m_hColor1 = nullptr;
    const char* m_hColor2 = nullptr;
    const char* m_hColor3 = nullptr;
    const char* m_hTextureScale = nullptr;
    float m_fRate = 0.0f;       // colour interpolation rate of the last car material
    float m_fLuminosity = 0.0f; // of the last car material
};
