#pragma once
#include <cstdint>

#include "ldxshader.h" // base class

// Soap bubbles: an iridescent rim over a view-dependent opacity, waves running over the surface
// ("Bubble.fx").
class ldxShaderBubble : public ldxShader
{
public:
    void SetMaterial(const lgMaterial& rMaterial) override;
    void InitHandles() override;

private:
    const char* m_hAmbient = nullptr;
    const char* m_hTexture = nullptr;
    const char* m_hEnvMap = nullptr;
    const char* m_hOpacityRange = nullptr;
    const char* m_hMinOpacity = nullptr;
    const char* m_hWaveX = nullptr;
    const char* m_hWaveY = nullptr;
    const char* m_hWaveSpeed = nullptr;
    const char* m_hWaveHeights = nullptr;
};
