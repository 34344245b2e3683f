#pragma once
#include <cstdint>

#include "ldxshader.h" // base class

// Self-illuminated shiny surfaces (signs, lamps): the texture glows by its self-illumination
// and mirrors the environment map ("ShinyIllum.fx").
class ldxShaderShinyIllum : public ldxShader
{
public:
    void SetMaterial(const lgMaterial& rMaterial) override;
    void InitHandles() override;

private:
    const char* m_hAmbient = nullptr;
    const char* m_hTexture = nullptr;
    const char* m_hEnvMap = nullptr;
    const char* m_hEnvMapCoeff = nullptr;
    const char* m_hLights = nullptr;
};
